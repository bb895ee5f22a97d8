/*
 * Implements BNetEndpoint around a socket and an eventfd used as a wakeup. Each socket call
 * brackets its work with Enter and Leave, which count it in fUsers under fLock. Close sets
 * fClosing, shuts the socket down and signals the eventfd, so a wait in WaitFor ends. The socket
 * itself is closed by Close when no call is running, otherwise by the last Leave. The destructor
 * waits on fIdle for fUsers to reach zero before closing the wakeup. Errors are kept in fLastError
 * and turned into kit statuses; whatever a call meets once Close has begun is reported as
 * B_CANCELED.
 */
#include <NetEndpoint.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// Waits until the socket has one of the events, Close signals the wakeup, or the time-out
// (microseconds; negative for none) passes. Returns the socket's events, 0 on time-out, or
// -1 when woken up or on error (errno set).
int WaitFor(int socket, int wakeup, short events, bigtime_t timeout)
{
    // The wakeup is polled for input alongside the socket. With no wakeup (negative) only the
    // socket's entry is passed to ppoll.
    pollfd fds[2] = { { socket, events, 0 }, { wakeup, POLLIN, 0 } };
    timespec limit {};
    if (timeout >= 0) {
        // Microseconds are split into seconds and nanoseconds: 2500000 becomes 2 s and 500000000
        // ns.
        limit.tv_sec = static_cast<time_t>(timeout / 1000000);
        limit.tv_nsec = static_cast<long>((timeout % 1000000) * 1000);
    }
    // A signal restarts ppoll with the whole time-out again, not just the part that was left.
    int count;
    do
        count = ppoll(fds, wakeup >= 0 ? 2 : 1, timeout >= 0 ? &limit : nullptr, nullptr);
    while (count < 0 && errno == EINTR);
    if (count < 0)
        return -1;
    // The wakeup is checked before the socket's events. After Close the wait therefore reports
    // ECANCELED even though the shutdown also made the socket ready.
    if (wakeup >= 0 && (fds[1].revents & POLLIN) != 0) {
        errno = ECANCELED;
        return -1;
    }
    // revents may carry POLLERR or POLLHUP. These count as ready, so the caller's next socket call
    // reports the error itself.
    return fds[0].revents;
}

} // namespace

BNetEndpoint::BNetEndpoint(int type)
    : BNetEndpoint(AF_INET, type, 0)
{
}

BNetEndpoint::BNetEndpoint(int family, int type, int protocol)
{
    // SOCK_CLOEXEC keeps the socket out of programs started with exec. On failure fStatus holds
    // the error, no wakeup is made, and fWakeup stays -1.
    fSocket = socket(family, type | SOCK_CLOEXEC, protocol);
    if (fSocket < 0) {
        fLastError = errno;
        fStatus = kit_status_from_errno(errno);
        return;
    }
    // fStatus becomes B_OK only once the wakeup exists as well.
    CreateWakeup();
}

BNetEndpoint::BNetEndpoint(int socket, const BNetAddress& local, const BNetAddress& remote)
    : fSocket(socket)
    , fLocal(local)
    , fRemote(remote)
{
    CreateWakeup();
}

BNetEndpoint::~BNetEndpoint()
{
    // Close comes first, so calls blocked in other threads are released. Waiting for fUsers to
    // reach zero then keeps fWakeup open for as long as any of them may still poll it.
    Close();
    std::unique_lock locker(fLock);
    fIdle.wait(locker, [this] { return fUsers == 0; });
    if (fWakeup >= 0)
        close(fWakeup);
}

void BNetEndpoint::CreateWakeup()
{
    // Non-blocking, so the write in Close never stalls. Nothing here reads the counter back, so
    // once signalled it stays readable and every later wait ends at once.
    fWakeup = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fWakeup < 0) {
        fLastError = errno;
        fStatus = kit_status_from_errno(errno);
        // Without a wakeup, Close could not end a waiting connect, so the endpoint gives up its
        // socket and keeps the eventfd error in fStatus.
        close(fSocket);
        fSocket = -1;
        return;
    }
    fStatus = B_OK;
}

int BNetEndpoint::Socket() const
{
    std::lock_guard locker(fLock);
    return fSocket;
}

int BNetEndpoint::Enter(status_t* refusal)
{
    std::lock_guard locker(fLock);
    // A closed or closing endpoint admits no new call. The refusal is recorded as EBADF, which
    // Fail reports as B_CANCELED once Close has begun.
    if (fSocket < 0 || fClosing) {
        *refusal = Fail(EBADF);
        return -1;
    }
    ++fUsers;
    return fSocket;
}

status_t BNetEndpoint::Leave(int error)
{
    std::lock_guard locker(fLock);
    // The error is recorded and the call counted out in one locked step. The destructor, waiting
    // for fUsers to reach zero, cannot free the endpoint in between.
    const status_t status = error == 0 ? B_OK : Fail(error);
    if (--fUsers == 0) {
        // The last call to leave after Close closes the socket that Close left open for it.
        if (fClosing && fSocket >= 0) {
            close(fSocket);
            fSocket = -1;
        }
        fIdle.notify_all();
    }
    return status;
}

status_t BNetEndpoint::Fail(int error)
{
    fLastError = error;
    // Whatever a call ran into once Close has begun (a shut-down socket, a reset connect,
    // the wakeup) is the close's doing: report it as such.
    if (error == ECANCELED || fClosing)
        return B_CANCELED;
    return kit_status_from_errno(error);
}

void BNetEndpoint::Close()
{
    std::lock_guard locker(fLock);
    // A second Close, or Close of an endpoint that never got a socket, does nothing.
    if (fSocket < 0 || fClosing)
        return;
    fClosing = true;
    // Shutting the socket down ends every call blocked on it in other threads; the wakeup
    // ends the waits that a shutdown does not (a connect still in progress). The socket
    // itself is closed by the last call to leave, so its number cannot be handed to another
    // file while a call still uses it.
    shutdown(fSocket, SHUT_RDWR);
    // Adds 1 to the eventfd counter. The write's result is not checked; the shutdown before it
    // already ends most waits.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(fWakeup, &one, sizeof(one));
    // With no call running the socket can be closed now; otherwise Leave closes it.
    if (fUsers == 0) {
        close(fSocket);
        fSocket = -1;
    }
}

int BNetEndpoint::Error() const
{
    std::lock_guard locker(fLock);
    return fLastError;
}

const char* BNetEndpoint::ErrorStr() const
{
    return std::strerror(Error());
}

int BNetEndpoint::SetOption(int32 option, int32 level, const void* data, unsigned int dataSize)
{
    status_t refusal;
    const int socket = Enter(&refusal);
    if (socket < 0)
        return -1;
    const int result = setsockopt(socket, level, option, data, dataSize);
    // errno is read while the arguments are evaluated, before Leave runs.
    Leave(result < 0 ? errno : 0);
    return result < 0 ? -1 : 0;
}

int BNetEndpoint::SetNonBlocking(bool on)
{
    status_t refusal;
    const int socket = Enter(&refusal);
    if (socket < 0)
        return -1;
    int flags = fcntl(socket, F_GETFL);
    int result = -1;
    if (flags >= 0)
        result = fcntl(socket, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK));
    // errno is saved before fLock is taken. If F_GETFL failed, result stays -1 and this errno is
    // the one F_GETFL set.
    const int error = errno;
    if (result >= 0) {
        std::lock_guard locker(fLock);
        // Receive reads this flag and calls recv without waiting when it is set.
        fNonBlocking = on;
    }
    Leave(result < 0 ? error : 0);
    return result < 0 ? -1 : 0;
}

int BNetEndpoint::SetReuseAddr(bool on)
{
    const int value = on ? 1 : 0;
    return SetOption(SO_REUSEADDR, SOL_SOCKET, &value, sizeof(value));
}

void BNetEndpoint::SetTimeout(bigtime_t timeout)
{
    std::lock_guard locker(fLock);
    // Every negative time-out becomes -1, which WaitFor reads as no limit.
    fTimeout = timeout < 0 ? -1 : timeout;
}

status_t BNetEndpoint::Bind(const BNetAddress& address)
{
    sockaddr_in socketAddress {};
    // An address that never had a successful SetTo is refused before the socket is touched.
    if (address.GetAddr(socketAddress) != B_OK)
        return B_BAD_VALUE;
    status_t refusal;
    const int socket = Enter(&refusal);
    if (socket < 0)
        return refusal;
    int result
        = bind(socket, reinterpret_cast<const sockaddr*>(&socketAddress), sizeof(socketAddress));
    int error = errno;
    sockaddr_in bound {};
    socklen_t length = sizeof(bound);
    // getsockname gives the address actually bound: after Bind(0) fLocal shows the port the system
    // chose.
    if (result == 0) {
        result = getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &length);
        error = errno;
    }
    if (result == 0) {
        std::lock_guard locker(fLock);
        fLocal.SetTo(bound);
    }
    return Leave(result < 0 ? error : 0);
}

// Binds to any local address. Port 0 lets the system pick the port.
status_t BNetEndpoint::Bind(int port)
{
    return Bind(BNetAddress(static_cast<uint32>(htonl(INADDR_ANY)), port));
}

status_t BNetEndpoint::Listen(int backlog)
{
    status_t refusal;
    const int socket = Enter(&refusal);
    if (socket < 0)
        return refusal;
    const int result = listen(socket, backlog);
    return Leave(result < 0 ? errno : 0);
}

BNetEndpoint* BNetEndpoint::Accept(int32 timeout)
{
    status_t refusal;
    const int socket = Enter(&refusal);
    if (socket < 0)
        return nullptr;
    int connection = -1;
    int error = 0;
    sockaddr_in peer {};
    socklen_t length = sizeof(peer);
    // Milliseconds become microseconds for WaitFor: 1500 ms gives 1500000. Any negative value
    // waits without limit.
    const bigtime_t limit = timeout < 0 ? -1 : bigtime_t(timeout) * 1000;
    // Waiting in poll rather than blocking in accept lets Close end the wait through the shutdown
    // or the wakeup.
    const int events = WaitFor(socket, fWakeup, POLLIN, limit);
    if (events < 0) {
        error = errno;
    } else if (events == 0) {
        // A time-out is recorded as ETIMEDOUT and yields null, like any other failure.
        error = ETIMEDOUT;
    } else {
        do
            connection = accept4(socket, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
        while (connection < 0 && errno == EINTR);
        error = errno;
    }
    // Leave comes before the new endpoint is built, and the code after it uses only locals.
    Leave(connection < 0 ? error : 0);
    if (connection < 0)
        return nullptr;
    // This endpoint may be gone by now: the new one is built from the connection alone.
    sockaddr_in local {};
    length = sizeof(local);
    // The accepted socket's own local address. Should getsockname fail, local stays zeroed and
    // BNetAddress rejects it as not AF_INET.
    getsockname(connection, reinterpret_cast<sockaddr*>(&local), &length);
    auto* endpoint = new BNetEndpoint(connection, BNetAddress(local), BNetAddress(peer));
    // A failed constructor has already closed connection in CreateWakeup, so only the object is
    // deleted.
    if (endpoint->InitCheck() != B_OK) {
        delete endpoint;
        return nullptr;
    }
    return endpoint;
}

status_t BNetEndpoint::Connect(const BNetAddress& address)
{
    sockaddr_in socketAddress {};
    if (address.GetAddr(socketAddress) != B_OK)
        return B_BAD_VALUE;
    status_t refusal;
    const int socket = Enter(&refusal);
    if (socket < 0)
        return refusal;

    // Connect without blocking and wait for the outcome, so that Close can end the wait.
    const int flags = fcntl(socket, F_GETFL);
    // A socket already non-blocking is left as it is. Its connect returns EINPROGRESS to the
    // caller without waiting.
    const bool wasBlocking = flags >= 0 && (flags & O_NONBLOCK) == 0;
    if (wasBlocking)
        fcntl(socket, F_SETFL, flags | O_NONBLOCK);
    int result
        = connect(socket, reinterpret_cast<const sockaddr*>(&socketAddress), sizeof(socketAddress));
    int error = result < 0 ? errno : 0;
    // For a blocking socket the connect is awaited here. Writability ends the wait, and SO_ERROR
    // then holds the outcome, with 0 meaning connected.
    if (result < 0 && error == EINPROGRESS && wasBlocking) {
        const int events = WaitFor(socket, fWakeup, POLLOUT, -1);
        if (events < 0) {
            // ECANCELED when Close's wakeup ended the wait.
            error = errno;
        } else {
            socklen_t length = sizeof(error);
            if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) < 0)
                error = errno;
        }
        result = error == 0 ? 0 : -1;
    }
    // The original flags are restored whatever the outcome.
    if (wasBlocking)
        fcntl(socket, F_SETFL, flags);
    if (result == 0) {
        sockaddr_in local {};
        socklen_t length = sizeof(local);
        // The local address and port were chosen by the system during connect; fLocal now shows
        // them.
        getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length);
        std::lock_guard locker(fLock);
        fRemote = address;
        fLocal.SetTo(local);
    }
    return Leave(result < 0 ? error : 0);
}

status_t BNetEndpoint::Connect(const char* host, unsigned short port)
{
    // A null host is refused here, not read as any local address as BNetAddress would read it.
    if (host == nullptr)
        return B_BAD_VALUE;
    BNetAddress address(host, port);
    if (address.InitCheck() != B_OK)
        return address.InitCheck();
    return Connect(address);
}

bool BNetEndpoint::IsDataPending(bigtime_t timeout)
{
    status_t refusal;
    const int socket = Enter(&refusal);
    if (socket < 0)
        return false;
    const int events = WaitFor(socket, fWakeup, POLLIN, timeout < 0 ? -1 : timeout);
    // The wait's outcome is not recorded: a time-out or a failed wait simply gives false.
    Leave();
    return events > 0;
}

int32 BNetEndpoint::Receive(void* buffer, size_t size, int flags)
{
    status_t refusal;
    const int socket = Enter(&refusal);
    if (socket < 0)
        return refusal;
    bigtime_t timeout;
    bool nonBlocking;
    {
        std::lock_guard locker(fLock);
        timeout = fTimeout;
        nonBlocking = fNonBlocking;
    }
    ssize_t received = -1;
    int error = 0;
    // In non-blocking mode POLLIN only marks the socket as ready, so recv runs at once and may
    // fail with EAGAIN.
    const int events = nonBlocking ? POLLIN : WaitFor(socket, fWakeup, POLLIN, timeout);
    if (events < 0) {
        error = errno;
    } else if (events == 0) {
        // A time-out gives 0 bytes and records ETIMEDOUT. The status that Leave returns for it is
        // dropped below.
        received = 0; // the time-out passed
        error = ETIMEDOUT;
    } else {
        do
            received = recv(socket, buffer, size, flags);
        while (received < 0 && errno == EINTR);
        error = received < 0 ? errno : 0;
    }
    bool closing;
    {
        std::lock_guard locker(fLock);
        closing = fClosing;
    }
    // A shut-down socket reads as a peer's close: once closing, no bytes means canceled.
    if (received < 0 || (received == 0 && closing))
        return Leave(closing ? ECANCELED : error);
    // error is 0 after a normal read. After a time-out it is ETIMEDOUT, which is recorded while 0
    // is returned.
    Leave(error);
    return static_cast<int32>(received);
}

int32 BNetEndpoint::Send(const void* buffer, size_t size, int flags)
{
    status_t refusal;
    const int socket = Enter(&refusal);
    if (socket < 0)
        return refusal;
    const auto* bytes = static_cast<const char*>(buffer);
    size_t sent = 0;
    int error = 0;
    while (sent < size) {
        // MSG_NOSIGNAL turns a closed peer's SIGPIPE into an EPIPE error.
        const ssize_t count = send(socket, bytes + sent, size - sent, flags | MSG_NOSIGNAL);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        sent += static_cast<size_t>(count);
    }
    // A non-blocking socket reports what went out before it would have blocked.
    const bool failed = error != 0 && (sent == 0 || (error != EAGAIN && error != EWOULDBLOCK));
    const status_t status = Leave(failed ? error : 0);
    return failed ? status : static_cast<int32>(sent);
}
