// Private to the registrar's files: what they share. Registrar.cpp starts and launches
// programs; RegistrarEntries.cpp keeps the registrar folder and the entries of running
// programs; RegistrarRecords.cpp the records of executables; RegistrarFrames.cpp connects to
// programs and carries frames; RegistrarServer.cpp serves the program's own socket.
#pragma once

#include "Registrar.h"

#include <FileDescriptor.h>
#include <Message.h>

#include "LooperPrivate.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/un.h>

#include <cerrno>

#include <memory>
#include <string>
#include <vector>

// What the registrar must set on messages that cross between programs, beyond the public
// API: where replies go, and that the sender is remote and perhaps waiting.
struct kit_private::MessageAccess {
    static void SetReplyAddress(BMessage& message, team_id team, int32 looper, int32 handler)
    {
        message.fReplyTeam = team;
        message.fReplyPort = looper;
        message.fReplyTarget = handler;
        message.fReplyPreferred = handler == B_PREFERRED_TOKEN;
    }

    static void MarkIncoming(BMessage& message, const std::shared_ptr<ReplyState>& state)
    {
        message.fIsSourceRemote = true;
        message.fWasDelivered = false;
        message.fReplySent = false;
        if (state) {
            message.fReplyChannel = std::make_shared<ReplyTicket>(state);
            message.fIsSourceWaiting = true;
            message.fReplyRequired = true;
        }
    }

    static void MarkReply(BMessage& message)
    {
        message.fIsReply = true;
        message.fWasDelivered = true;
        message.fIsSourceRemote = true;
    }
};

namespace kit_private::registrar {

using Bytes = std::vector<char>;

// The kinds of frame (see RegistrarFrames.cpp for the frame's layout).
enum FrameKind : uint32 {
    // A message; the sender does not wait.
    kFramePost = 1,
    // A message whose sender waits on this connection for the reply.
    kFrameRequest = 2,
    // The reply to a request.
    kFrameReply = 3,
};

using BPrivate::FileDescriptor;

// #pragma mark - The registrar folder and its entries (RegistrarEntries.cpp)

std::string Lower(const char* text);
bool IsSignature(const char* signature);
// A folder that is ours alone: a real folder (not a link), owned by us, closed to others.
bool IsPrivateFolder(const std::string& path);
bool MakePrivateFolder(const std::string& path);
std::string SocketPath(const std::string& folder, team_id team);
std::string InfoPath(const std::string& folder, team_id team);

// The registrar folder's lock, taken while a program registers or clears dead entries, so
// two copies of an exclusive program starting together cannot both become the running one.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder)
        : fFd(open((folder + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600))
    {
        if (fFd.Get() >= 0) {
            while (flock(fFd.Get(), LOCK_EX) != 0 && errno == EINTR) { }
        }
    }

    void Unlock() { fFd.Reset(); }

private:
    FileDescriptor fFd;
};

bool WriteFileAtomically(const std::string& path, const std::string& text);

// True while the program of team answers on its socket; a probe costs it one connection
// that ends at once.
bool Alive(const std::string& folder, team_id team);
void RemoveEntry(const std::string& folder, team_id team);
// Every entry in the folder matching signature (all for null) and team (all for -1), the
// oldest first. Entries of programs that no longer answer are removed; haveLock tells
// whether the caller holds the folder's lock already.
std::vector<RunningApp> ScanApps(
    const std::string& folder, const char* signature, team_id team, bool haveLock);

// #pragma mark - Connections and frames (RegistrarFrames.cpp)

// True when the peer of a connected local socket runs as this user.
bool PeerIsSameUser(int fd);
bool FillAddress(const std::string& path, sockaddr_un* address);

enum class ConnectResult {
    kConnected,
    kGone,
    kBusy
};

// One attempt to reach a program's socket without blocking.
ConnectResult TryConnect(const std::string& folder, team_id team, FileDescriptor* result);
// Reaches a program's socket, trying again while its backlog is full until the time-out.
status_t Connect(const std::string& folder, team_id team, bigtime_t timeout, FileDescriptor* fd);

Bytes EncodeFrame(FrameKind kind, int32 looperToken, int32 handlerToken, const BMessage& message);

struct FrameHeader {
    uint32 kind = 0;
    int32 looperToken = -1;
    int32 handlerToken = B_NULL_TOKEN;
    size_t messageSize = 0;
};

// Reads a frame from a non-blocking connection as its bytes come.
class FrameReader {
public:
    enum class State {
        kMore,
        kDone,
        kFailed
    };

    // Reads what the connection has; kFailed on end of connection, error or bad data.
    State Pump(int fd);

    const FrameHeader& Header() const { return fHeader; }

    // The message of a complete frame, or null when it is not a well-formed message.
    std::unique_ptr<BMessage> TakeMessage();

    void Reset();

    bool Started() const { return !fData.empty(); }

private:
    Bytes fData;
    FrameHeader fHeader;
};

// Writes a frame to a non-blocking connection, waiting (as kit_wait_while does) while the
// peer is slow to read.
status_t WriteFrame(int fd, const Bytes& frame, bigtime_t timeout);

// #pragma mark - The program's own socket (RegistrarServer.cpp)

// Drops the program's registration, if any, then opens its socket, writes its entry and
// serves the socket; called with the folder locked. Without a socket the program stays
// unregistered.
void RegisterAndServe(
    const std::string& folder, const char* signature, uint32 flags, const std::string& executable);

} // namespace kit_private::registrar
