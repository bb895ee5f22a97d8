// A socket endpoint of the network kit (TCP by default). The endpoint owns its socket.
// Close may be called from any thread: it releases a call blocked in another thread at once,
// and the socket is closed only once no call is using it, so its number is never reused
// under a running call.
#pragma once

#include <NetAddress.h>
#include <SupportDefs.h>

#include <condition_variable>
#include <mutex>

class BNetEndpoint {
public:
    BNetEndpoint(int type = SOCK_STREAM);
    BNetEndpoint(int family, int type, int protocol);
    // Closes, then waits for calls still running in other threads to return. Those return at
    // once (B_CANCELED, or null from Accept) and no longer touch the endpoint.
    virtual ~BNetEndpoint();

    BNetEndpoint(const BNetEndpoint&) = delete;
    BNetEndpoint& operator=(const BNetEndpoint&) = delete;

    status_t InitCheck() const { return fStatus; }
    int Socket() const;

    const BNetAddress& LocalAddr() const { return fLocal; }
    const BNetAddress& RemoteAddr() const { return fRemote; }

    // Both return 0 on success and -1 on failure (with Error() set), as setsockopt does.
    int SetOption(int32 option, int32 level, const void* data, unsigned int dataSize);
    int SetNonBlocking(bool on = true);
    int SetReuseAddr(bool on = true);

    // The longest Receive waits for data, in microseconds; negative for no limit (the default).
    void SetTimeout(bigtime_t timeout);

    // The errno value of the last failed call, and its text.
    int Error() const;
    const char* ErrorStr() const;

    virtual void Close();

    virtual status_t Bind(const BNetAddress& address);
    virtual status_t Bind(int port = 0);
    virtual status_t Listen(int backlog = 5);
    // A connection from the listen queue, owned by the caller, or null. Waits at most
    // timeout milliseconds; negative waits for as long as it takes.
    virtual BNetEndpoint* Accept(int32 timeout = -1);

    // Close from another thread also ends a Connect that is still waiting for the peer.
    virtual status_t Connect(const BNetAddress& address);
    virtual status_t Connect(const char* host, unsigned short port);

    // Whether Receive would return without blocking within the given microseconds
    // (negative: wait as long as it takes).
    virtual bool IsDataPending(bigtime_t timeout = 0);

    // Bytes received (blocking until at least one has come), 0 when the peer has closed the
    // connection or the time-out passed, or a negative error code; B_CANCELED when Close
    // ended the wait.
    virtual int32 Receive(void* buffer, size_t size, int flags = 0);
    // Bytes sent, or a negative error code. A closed peer gives an error, never a signal.
    virtual int32 Send(const void* buffer, size_t size, int flags = 0);

private:
    BNetEndpoint(int socket, const BNetAddress& local, const BNetAddress& remote);

    // The socket for one call; every successful Enter needs a Leave. Once closed: -1, with
    // the refusal recorded and its status in *refusal.
    int Enter(status_t* refusal);
    // Ends a call: records its error (0: none) and returns it as a status, in the same locked
    // step that counts the call out. The destructor may free the endpoint as soon as the last
    // call has left, so a call touches no member after its Leave.
    status_t Leave(int error = 0);
    // Records a failed call's error; the caller holds fLock.
    status_t Fail(int error);
    void CreateWakeup();

    mutable std::mutex fLock;
    std::condition_variable fIdle;
    int fSocket = -1;
    int fWakeup = -1; // an eventfd that Close signals, for waits that shutdown cannot end
    int fUsers = 0; // calls running on fSocket
    bool fClosing = false;
    bool fNonBlocking = false;
    bigtime_t fTimeout = -1;
    int fLastError = 0;
    status_t fStatus = B_NO_INIT;
    BNetAddress fLocal;
    BNetAddress fRemote;
};
