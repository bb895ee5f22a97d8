// The registrar: the registrar folder, the records of executables, the socket each running
// kit application listens on, and the frames that carry messages between programs.
//
// Threading: a program's socket is served by one thread of its own, which never blocks on a
// peer (every connection is non-blocking and read as its bytes come), hands complete
// messages to the loopers' queues, and so can never hold up the GUI thread. A message whose
// sender waits for the reply is answered from a small thread that waits for that reply.

#include "Registrar.h"

#include <AppDefs.h>
#include <Application.h>
#include <AtomicReplace.h>
#include <Entry.h>
#include <FileDescriptor.h>
#include <KitWait.h>
#include <Message.h>
#include <Messenger.h>
#include <Resources.h>
#include <Roster.h>
#include <StorageUtils.h>

#include "LooperPrivate.h"

#include <QCoreApplication>
#include <QStringList>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

extern char** environ;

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

namespace kit_private {

namespace {

    using Bytes = std::vector<char>;

    // The frame header, in the host's byte order (frames never leave the machine): the frame
    // magic, the kind, the target looper's token (negative: the application) and the handler's
    // token (B_PREFERRED_TOKEN: the looper's preferred handler). The flattened message follows.
    constexpr uint32 kFrameMagic = 'KRG1';
    constexpr size_t kFrameHeaderSize = 16;
    // Enough to learn the message's size: the frame header, then the message's magic,
    // checksum and size.
    constexpr size_t kFramePrefixSize = kFrameHeaderSize + 12;
    constexpr size_t kMinMessageSize = 18;

    enum FrameKind : uint32 {
        // A message; the sender does not wait.
        kFramePost = 1,
        // A message whose sender waits on this connection for the reply.
        kFrameRequest = 2,
        // The reply to a request.
        kFrameReply = 3,
    };

    // A connection that makes no progress for this long is dropped; so is one more than
    // kMaxConnections, so that silent peers cannot pile up.
    constexpr bigtime_t kIdleTimeout = 10000000;
    constexpr size_t kMaxConnections = 64;
    // How long a hand-over or a reply may take to reach a program that is busy reading.
    constexpr bigtime_t kHandOverTimeout = 5000000;
    constexpr bigtime_t kReplyWriteTimeout = 10000000;

    // The start message of a launched program travels in a memory file whose descriptor this
    // variable names.
    constexpr const char* kLaunchFdVariable = "KIT_LAUNCH_FD";

    // The resource in which a program declares its launch flags: a little-endian uint32.
    constexpr type_code B_APP_FLAGS_TYPE = 'APPF';

    using BPrivate::FileDescriptor;

    std::string Lower(const char* text)
    {
        std::string result(text != nullptr ? text : "");
        for (char& c : result) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        return result;
    }

    bool IsSignature(const char* signature)
    {
        return signature != nullptr && strncasecmp(signature, "application/", 12) == 0
            && strlen(signature) < B_MIME_TYPE_LENGTH;
    }

    // A folder that is ours alone: a real folder (not a link), owned by us, closed to others.
    bool IsPrivateFolder(const std::string& path)
    {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return false;
        return info.st_uid == geteuid() && (info.st_mode & 077) == 0;
    }

    bool MakePrivateFolder(const std::string& path)
    {
        if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        return IsPrivateFolder(path);
    }

    std::string SocketPath(const std::string& folder, team_id team)
    {
        return folder + "/" + std::to_string(team) + ".socket";
    }

    std::string InfoPath(const std::string& folder, team_id team)
    {
        return folder + "/" + std::to_string(team) + ".info";
    }

    std::string SelfExecutable()
    {
        char path[PATH_MAX];
        ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
        if (length <= 0)
            return {};
        return std::string(path, static_cast<size_t>(length));
    }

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

    bool WriteFileAtomically(const std::string& path, const std::string& text)
    {
        return BPrivate::atomic_replace(path, text.data(), text.size(), 0600) == B_OK;
    }

    // --- Connections -------------------------------------------------------------------------

    // True when the peer of a connected local socket runs as this user.
    bool PeerIsSameUser(int fd)
    {
        struct ucred credentials;
        socklen_t length = sizeof(credentials);
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
            return false;
        return credentials.uid == geteuid();
    }

    bool FillAddress(const std::string& path, sockaddr_un* address)
    {
        memset(address, 0, sizeof(*address));
        address->sun_family = AF_UNIX;
        if (path.size() >= sizeof(address->sun_path))
            return false;
        memcpy(address->sun_path, path.c_str(), path.size() + 1);
        return true;
    }

    enum class ConnectResult {
        kConnected,
        kGone,
        kBusy
    };

    // One attempt to reach a program's socket without blocking.
    ConnectResult TryConnect(const std::string& folder, team_id team, FileDescriptor* result)
    {
        sockaddr_un address;
        if (team <= 0 || !FillAddress(SocketPath(folder, team), &address))
            return ConnectResult::kGone;
        FileDescriptor fd(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (fd.Get() < 0)
            return ConnectResult::kBusy;
        while (connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            if (errno == EINTR)
                continue;
            // A full backlog: the program lives but has not taken its connections yet.
            if (errno == EAGAIN)
                return ConnectResult::kBusy;
            return ConnectResult::kGone;
        }
        if (!PeerIsSameUser(fd.Get()))
            return ConnectResult::kGone;
        result->Reset(fd.Release());
        return ConnectResult::kConnected;
    }

    // Reaches a program's socket, trying again while its backlog is full until the time-out.
    status_t Connect(const std::string& folder, team_id team, bigtime_t timeout, FileDescriptor* fd)
    {
        ConnectResult result = TryConnect(folder, team, fd);
        if (result == ConnectResult::kBusy) {
            status_t waited = kit_wait_while(
                [&] {
                    result = TryConnect(folder, team, fd);
                    return result == ConnectResult::kBusy;
                },
                timeout);
            if (waited == B_TIMED_OUT)
                return B_TIMED_OUT;
        }
        return result == ConnectResult::kConnected ? B_OK : B_BAD_PORT_ID;
    }

    Bytes EncodeFrame(
        FrameKind kind, int32 looperToken, int32 handlerToken, const BMessage& message)
    {
        ssize_t size = message.FlattenedSize();
        if (size < 0 || static_cast<size_t>(size) > kMaxRemoteMessageSize)
            return {};
        Bytes frame(kFrameHeaderSize + static_cast<size_t>(size));
        uint32 header[4] = { kFrameMagic, kind, static_cast<uint32>(looperToken),
            static_cast<uint32>(handlerToken) };
        memcpy(frame.data(), header, sizeof(header));
        if (message.Flatten(frame.data() + kFrameHeaderSize, size) != B_OK)
            return {};
        return frame;
    }

    struct FrameHeader {
        uint32 kind = 0;
        int32 looperToken = -1;
        int32 handlerToken = B_NULL_TOKEN;
        size_t messageSize = 0;
    };

    // Reads the frame header and the message's size from the first kFramePrefixSize bytes;
    // false when they are not a frame that carries a flattened message of an allowed size.
    bool ParsePrefix(const char* data, FrameHeader* header)
    {
        uint32 words[4];
        memcpy(words, data, sizeof(words));
        if (words[0] != kFrameMagic)
            return false;
        header->kind = words[1];
        header->looperToken = static_cast<int32>(words[2]);
        header->handlerToken = static_cast<int32>(words[3]);
        if (header->kind != kFramePost && header->kind != kFrameRequest
            && header->kind != kFrameReply)
            return false;

        // The message's magic tells the writer's byte order, and its size follows in that order.
        const auto* message = reinterpret_cast<const uint8*>(data + kFrameHeaderSize);
        uint32 size;
        if (memcmp(message, "1BOF", 4) == 0)
            size = uint32(message[8]) | uint32(message[9]) << 8 | uint32(message[10]) << 16
                | uint32(message[11]) << 24;
        else if (memcmp(message, "FOB1", 4) == 0)
            size = uint32(message[11]) | uint32(message[10]) << 8 | uint32(message[9]) << 16
                | uint32(message[8]) << 24;
        else
            return false;
        if (size < kMinMessageSize || size > kMaxRemoteMessageSize)
            return false;
        header->messageSize = size;
        return true;
    }

    // Reads a frame from a non-blocking connection as its bytes come.
    class FrameReader {
    public:
        enum class State {
            kMore,
            kDone,
            kFailed
        };

        // Reads what the connection has; kFailed on end of connection, error or bad data.
        State Pump(int fd)
        {
            for (;;) {
                size_t wanted = fHeader.messageSize == 0 ? kFramePrefixSize
                                                         : kFrameHeaderSize + fHeader.messageSize;
                if (fData.size() == wanted) {
                    if (fHeader.messageSize != 0)
                        return State::kDone;
                    if (!ParsePrefix(fData.data(), &fHeader))
                        return State::kFailed;
                    continue;
                }
                // The buffer grows with the bytes that arrive, never ahead of them.
                size_t have = fData.size();
                size_t chunk = std::min<size_t>(wanted - have, 256 * 1024);
                fData.resize(have + chunk);
                ssize_t count = read(fd, fData.data() + have, chunk);
                fData.resize(have + static_cast<size_t>(std::max<ssize_t>(count, 0)));
                if (count > 0)
                    continue;
                if (count < 0 && errno == EINTR)
                    continue;
                if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                    return State::kMore;
                return State::kFailed;
            }
        }

        const FrameHeader& Header() const { return fHeader; }

        // The message of a complete frame, or null when it is not a well-formed message.
        std::unique_ptr<BMessage> TakeMessage()
        {
            auto message = std::make_unique<BMessage>();
            status_t status = message->Unflatten(
                fData.data() + kFrameHeaderSize, static_cast<ssize_t>(fHeader.messageSize));
            Reset();
            if (status != B_OK)
                return nullptr;
            return message;
        }

        void Reset()
        {
            fData.clear();
            fData.shrink_to_fit();
            fHeader = FrameHeader();
        }

        bool Started() const { return !fData.empty(); }

    private:
        Bytes fData;
        FrameHeader fHeader;
    };

    // Writes as much of frame as the connection takes; true once all of it is written.
    bool PumpWrite(int fd, const Bytes& frame, size_t* written, bool* failed)
    {
        while (*written < frame.size()) {
            ssize_t count
                = send(fd, frame.data() + *written, frame.size() - *written, MSG_NOSIGNAL);
            if (count > 0) {
                *written += static_cast<size_t>(count);
                continue;
            }
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return false;
            *failed = true;
            return false;
        }
        return true;
    }

    // Writes a frame to a non-blocking connection, waiting (as kit_wait_while does) while the
    // peer is slow to read.
    status_t WriteFrame(int fd, const Bytes& frame, bigtime_t timeout)
    {
        size_t written = 0;
        bool failed = false;
        status_t status = B_OK;
        if (!PumpWrite(fd, frame, &written, &failed) && !failed) {
            status = kit_wait_while(
                [&] { return !PumpWrite(fd, frame, &written, &failed) && !failed; }, timeout);
        }
        if (failed)
            return B_BAD_PORT_ID;
        return status;
    }

    // --- The program's own socket ------------------------------------------------------------

    // A message handed to a looper whose sender waits: answered on the connection it came on.
    struct PendingReply {
        std::thread thread;
        std::atomic<bool> finished { false };
    };

    struct Connection {
        int fd = -1;
        FrameReader reader;
        bigtime_t lastProgress = 0;
    };

    class Registration {
    public:
        Registration(std::string folder, int listenFd, int32 appToken)
            : fFolder(std::move(folder))
            , fListenFd(listenFd)
            , fWakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
            , fAppToken(appToken)
        {
            fThread = std::thread([this] { Serve(); });
        }

        ~Registration()
        {
            fStopping = true;
            uint64_t one = 1;
            if (write(fWakeFd.Get(), &one, sizeof(one)) < 0) { }
            fThread.join();
            kit_wake_waiters();
            for (auto& reply : fReplies)
                reply->thread.join();
            unlink(SocketPath(fFolder, getpid()).c_str());
            unlink(InfoPath(fFolder, getpid()).c_str());
        }

    private:
        void Serve()
        {
            std::vector<std::unique_ptr<Connection>> connections;
            while (!fStopping) {
                std::vector<pollfd> fds;
                fds.push_back({ fWakeFd.Get(), POLLIN, 0 });
                fds.push_back({ fListenFd.Get(), POLLIN, 0 });
                for (auto& connection : connections)
                    fds.push_back({ connection->fd, POLLIN, 0 });
                int ready = poll(fds.data(), fds.size(), connections.empty() ? -1 : 1000);
                if (ready < 0 && errno != EINTR)
                    break;
                if (fStopping)
                    break;
                bigtime_t now = system_time();
                // Connections in the order they came, so messages from one sender keep theirs.
                for (size_t index = 0; index < connections.size(); index++) {
                    Connection& connection = *connections[index];
                    bool readable = (fds[index + 2].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
                    bool keep = true;
                    if (readable)
                        keep = Read(connection, now);
                    else if (now - connection.lastProgress > kIdleTimeout)
                        keep = false;
                    if (!keep) {
                        if (connection.fd >= 0)
                            close(connection.fd);
                        connection.fd = -1;
                    }
                }
                std::erase_if(connections, [](auto& connection) { return connection->fd < 0; });
                if (fds[1].revents & POLLIN)
                    Accept(connections, now);
                ReapReplies();
            }
            for (auto& connection : connections)
                close(connection->fd);
        }

        void Accept(std::vector<std::unique_ptr<Connection>>& connections, bigtime_t now)
        {
            for (;;) {
                int fd = accept4(fListenFd.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0) {
                    if (errno == EINTR)
                        continue;
                    return;
                }
                // Only the user's own programs may talk to this one.
                if (!PeerIsSameUser(fd)
                    || connections.size() + fReplies.size() >= kMaxConnections) {
                    close(fd);
                    continue;
                }
                auto connection = std::make_unique<Connection>();
                connection->fd = fd;
                connection->lastProgress = now;
                connections.push_back(std::move(connection));
            }
        }

        // Reads what a connection has and delivers each complete message; false to drop it.
        bool Read(Connection& connection, bigtime_t now)
        {
            for (;;) {
                FrameReader::State state = connection.reader.Pump(connection.fd);
                if (state == FrameReader::State::kFailed)
                    return false;
                if (state == FrameReader::State::kMore) {
                    connection.lastProgress = now;
                    return true;
                }
                connection.lastProgress = now;
                FrameHeader header = connection.reader.Header();
                std::unique_ptr<BMessage> message = connection.reader.TakeMessage();
                if (!message || header.kind == kFrameReply)
                    return false;
                if (header.kind == kFrameRequest) {
                    // The connection now belongs to the reply.
                    Deliver(header, std::move(message), connection.fd);
                    connection.fd = -1;
                    return false;
                }
                Deliver(header, std::move(message), -1);
            }
        }

        void Deliver(const FrameHeader& header, std::unique_ptr<BMessage> message, int replyFd)
        {
            std::shared_ptr<ReplyState> state;
            if (replyFd >= 0)
                state = std::make_shared<ReplyState>();
            MessageAccess::MarkIncoming(*message, state);
            int32 looper = header.looperToken >= 0 ? header.looperToken : fAppToken;
            bool preferred = header.handlerToken == B_PREFERRED_TOKEN;
            // A message the looper cannot take dies here, and a waiting sender hears B_NO_REPLY.
            Enqueue(looper, message.release(), header.handlerToken, preferred);
            if (replyFd < 0)
                return;
            auto reply = std::make_unique<PendingReply>();
            PendingReply* pending = reply.get();
            reply->thread = std::thread([this, state, replyFd, pending] {
                AnswerWhenReplied(state, replyFd);
                pending->finished = true;
            });
            fReplies.push_back(std::move(reply));
        }

        void AnswerWhenReplied(const std::shared_ptr<ReplyState>& state, int fd)
        {
            FileDescriptor connection(fd);
            auto answered = [&] {
                std::lock_guard locker(state->lock);
                return state->answered;
            };
            kit_wait_while([&] { return !answered() && !fStopping; });
            if (!answered())
                return;
            std::unique_ptr<BMessage> reply;
            {
                std::lock_guard locker(state->lock);
                reply = std::move(state->reply);
            }
            if (!reply)
                return;
            Bytes frame = EncodeFrame(kFrameReply, -1, B_NULL_TOKEN, *reply);
            // A reply that waits for an answer of its own cannot get one back over this
            // connection: dropping it here tells the replier B_NO_REPLY instead of leaving it
            // waiting for as long as the original message lives.
            reply.reset();
            if (!frame.empty())
                (void)WriteFrame(connection.Get(), frame, kReplyWriteTimeout);
        }

        void ReapReplies()
        {
            for (auto& reply : fReplies) {
                if (reply->finished)
                    reply->thread.join();
            }
            std::erase_if(fReplies, [](auto& reply) { return !reply->thread.joinable(); });
        }

        std::string fFolder;
        FileDescriptor fListenFd;
        FileDescriptor fWakeFd;
        int32 fAppToken;
        std::atomic<bool> fStopping { false };
        std::thread fThread;
        // Touched by the serving thread only, until it has ended.
        std::vector<std::unique_ptr<PendingReply>> fReplies;
    };

    std::mutex sRegistrationLock;
    std::unique_ptr<Registration> sRegistration;

    // --- Entries of running programs ---------------------------------------------------------

    bool ReadInfo(const std::string& path, RunningApp* app)
    {
        std::ifstream file(path);
        if (!file)
            return false;
        std::string line;
        bool haveSignature = false;
        bool haveToken = false;
        while (std::getline(file, line)) {
            size_t equals = line.find('=');
            if (equals == std::string::npos)
                continue;
            std::string key = line.substr(0, equals);
            std::string value = line.substr(equals + 1);
            if (key == "signature") {
                app->signature = value;
                haveSignature = true;
            } else if (key == "flags") {
                app->flags = static_cast<uint32>(strtoul(value.c_str(), nullptr, 10));
            } else if (key == "executable") {
                app->executable = value;
            } else if (key == "looper") {
                app->looperToken = static_cast<int32>(strtol(value.c_str(), nullptr, 10));
                haveToken = true;
            }
        }
        return haveSignature && haveToken;
    }

    // True while the program of team answers on its socket; a probe costs it one connection
    // that ends at once.
    bool Alive(const std::string& folder, team_id team)
    {
        FileDescriptor fd;
        return TryConnect(folder, team, &fd) != ConnectResult::kGone;
    }

    void RemoveEntry(const std::string& folder, team_id team)
    {
        unlink(SocketPath(folder, team).c_str());
        unlink(InfoPath(folder, team).c_str());
    }

    // Every entry in the folder matching signature (all for null) and team (all for -1), the
    // oldest first. Entries of programs that no longer answer are removed; haveLock tells
    // whether the caller holds the folder's lock already.
    std::vector<RunningApp> ScanApps(
        const std::string& folder, const char* signature, team_id team, bool haveLock)
    {
        struct Found {
            RunningApp app;
            timespec changed;
        };
        std::vector<Found> found;
        std::vector<team_id> dead;
        std::string wanted = Lower(signature);
        DIR* directory = opendir(folder.c_str());
        if (directory == nullptr)
            return {};
        while (dirent* entry = readdir(directory)) {
            std::string name = entry->d_name;
            if (name.size() <= 5 || name.compare(name.size() - 5, 5, ".info") != 0)
                continue;
            char* end = nullptr;
            long number = strtol(name.c_str(), &end, 10);
            if (number <= 0 || number > INT32_MAX || std::string(end) != ".info")
                continue;
            auto entryTeam = static_cast<team_id>(number);
            if (team >= 0 && entryTeam != team)
                continue;
            RunningApp app;
            struct stat info;
            std::string path = InfoPath(folder, entryTeam);
            if (stat(path.c_str(), &info) != 0 || !ReadInfo(path, &app))
                continue;
            if (signature != nullptr && Lower(app.signature.c_str()) != wanted)
                continue;
            app.team = entryTeam;
            if (entryTeam != getpid() && !Alive(folder, entryTeam)) {
                dead.push_back(entryTeam);
                continue;
            }
            found.push_back({ app, info.st_mtim });
        }
        closedir(directory);

        if (!dead.empty()) {
            std::unique_ptr<FolderLock> lock;
            if (!haveLock)
                lock = std::make_unique<FolderLock>(folder);
            // Checked again under the lock: a new program may have taken the number meanwhile.
            for (team_id deadTeam : dead) {
                if (!Alive(folder, deadTeam))
                    RemoveEntry(folder, deadTeam);
            }
        }
        std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
            if (a.changed.tv_sec != b.changed.tv_sec)
                return a.changed.tv_sec < b.changed.tv_sec;
            return a.changed.tv_nsec < b.changed.tv_nsec;
        });
        std::vector<RunningApp> result;
        for (Found& entry : found)
            result.push_back(std::move(entry.app));
        return result;
    }

    // --- Records of executables --------------------------------------------------------------

    std::string RecordFolder()
    {
        std::string base = BPrivate::xdg_base_folder("XDG_DATA_HOME", ".local/share");
        std::string kit = base + "/kit";
        std::error_code error;
        std::filesystem::create_directories(base, error);
        if (!MakePrivateFolder(kit))
            return {};
        std::string folder = kit + "/applications";
        return MakePrivateFolder(folder) ? folder : std::string();
    }

    // A file name for a signature: lower case, with every byte outside [a-z0-9.+_-] written as
    // %XX, so no signature can reach outside the folder.
    std::string RecordName(const char* signature)
    {
        std::string result;
        for (char c : Lower(signature)) {
            if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '_'
                || c == '-') {
                result += c;
            } else {
                char escaped[4];
                std::snprintf(escaped, sizeof(escaped), "%%%02X", static_cast<unsigned char>(c));
                result += escaped;
            }
        }
        return result;
    }

    // --- Start messages ------------------------------------------------------------------------

    // The start message BRoster::Launch handed down in a memory file, if any. The variable is
    // removed so the program's own children do not see it.
    std::unique_ptr<BMessage> TakeLaunchMessage()
    {
        const char* variable = getenv(kLaunchFdVariable);
        if (variable == nullptr)
            return nullptr;
        char* end = nullptr;
        long number = strtol(variable, &end, 10);
        bool valid = end != variable && *end == '\0' && number > 2 && number < INT32_MAX;
        unsetenv(kLaunchFdVariable);
        if (!valid)
            return nullptr;
        FileDescriptor fd(static_cast<int>(number));
        struct stat info;
        if (fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0
            || static_cast<size_t>(info.st_size) > kMaxRemoteMessageSize)
            return nullptr;
        Bytes data(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (done < data.size()) {
            ssize_t count = pread(fd.Get(), data.data() + done, data.size() - done, off_t(done));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return nullptr;
            done += static_cast<size_t>(count);
        }
        auto message = std::make_unique<BMessage>();
        if (message->Unflatten(data.data(), static_cast<ssize_t>(data.size())) != B_OK)
            return nullptr;
        return message;
    }

    // Hands this program's start to the running copy: its arguments as B_ARGV_RECEIVED, then
    // its start message. False when the running copy could not be reached.
    bool HandOver(const RunningApp& running, const BMessage* start)
    {
        QStringList arguments = QCoreApplication::arguments();
        if (arguments.size() > 1) {
            BMessage argv(B_ARGV_RECEIVED);
            argv.AddInt32("argc", static_cast<int32>(arguments.size()));
            for (const QString& argument : arguments)
                argv.AddString("argv", argument.toUtf8().constData());
            char folder[PATH_MAX];
            if (getcwd(folder, sizeof(folder)) != nullptr)
                argv.AddString("cwd", folder);
            if (SendRemote(
                    running.team, running.looperToken, B_PREFERRED_TOKEN, argv, kHandOverTimeout)
                != B_OK)
                return false;
        }
        if (start != nullptr
            && SendRemote(
                   running.team, running.looperToken, B_PREFERRED_TOKEN, *start, kHandOverTimeout)
                != B_OK)
            return false;
        return true;
    }

    // Opens this program's socket and writes its entry; called with the folder locked.
    std::unique_ptr<Registration> Register(const std::string& folder, const char* signature,
        uint32 flags, const std::string& executable)
    {
        int32 appToken = be_app_messenger.LooperToken();
        std::string socketPath = SocketPath(folder, getpid());
        sockaddr_un address;
        if (!FillAddress(socketPath, &address))
            return nullptr;
        FileDescriptor fd(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (fd.Get() < 0)
            return nullptr;
        // Our process id is ours alone among the living: a file by that name is left over.
        RemoveEntry(folder, getpid());
        if (bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            return nullptr;
        chmod(socketPath.c_str(), 0600);
        if (listen(fd.Get(), 64) != 0) {
            unlink(socketPath.c_str());
            return nullptr;
        }
        std::ostringstream info;
        info << "signature=" << signature << "\nflags=" << flags << "\nexecutable=" << executable
             << "\nlooper=" << appToken << "\n";
        if (!WriteFileAtomically(InfoPath(folder, getpid()), info.str())) {
            unlink(socketPath.c_str());
            return nullptr;
        }
        return std::make_unique<Registration>(folder, fd.Release(), appToken);
    }

} // namespace

std::string RegistrarDirectory()
{
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        if (!IsPrivateFolder(runtime))
            return {};
        std::string folder = std::string(runtime) + "/kit-registrar";
        return MakePrivateFolder(folder) ? folder : std::string();
    }
    std::string folder = "/tmp/kit-registrar-" + std::to_string(geteuid());
    return MakePrivateFolder(folder) ? folder : std::string();
}

std::vector<RunningApp> FindRunningApps(const char* signature, team_id team)
{
    std::string folder = RegistrarDirectory();
    if (folder.empty())
        return {};
    return ScanApps(folder, signature, team, false);
}

bool FindRunningApp(team_id team, RunningApp* app)
{
    std::string folder = RegistrarDirectory();
    if (folder.empty() || team <= 0)
        return false;
    std::vector<RunningApp> apps = ScanApps(folder, nullptr, team, false);
    if (apps.empty())
        return false;
    if (app != nullptr)
        *app = apps.front();
    return true;
}

std::string RecordedExecutable(const char* signature)
{
    if (!IsSignature(signature))
        return {};
    std::string folder = RecordFolder();
    if (folder.empty())
        return {};
    std::ifstream file(folder + "/" + RecordName(signature));
    std::string path;
    if (!file || !std::getline(file, path) || path.empty() || path[0] != '/')
        return {};
    return path;
}

status_t RecordExecutable(const char* signature, const char* path)
{
    if (!IsSignature(signature) || path == nullptr || path[0] == '\0')
        return B_BAD_VALUE;
    char absolute[PATH_MAX];
    if (realpath(path, absolute) == nullptr)
        return B_ENTRY_NOT_FOUND;
    if (access(absolute, X_OK) != 0)
        return B_NOT_ALLOWED;
    if (RecordedExecutable(signature) == absolute)
        return B_OK;
    std::string folder = RecordFolder();
    if (folder.empty())
        return B_NOT_ALLOWED;
    return WriteFileAtomically(folder + "/" + RecordName(signature), std::string(absolute) + "\n")
        ? B_OK
        : B_ERROR;
}

uint32 DeclaredLaunchFlags()
{
    size_t size = 0;
    const void* data
        = kit_program_resources()->LoadResource(B_APP_FLAGS_TYPE, "BEOS:APP_FLAGS", &size);
    if (data == nullptr || size != 4)
        return B_MULTIPLE_LAUNCH;
    const auto* bytes = static_cast<const uint8*>(data);
    return uint32(bytes[0]) | uint32(bytes[1]) << 8 | uint32(bytes[2]) << 16
        | uint32(bytes[3]) << 24;
}

void RegistrarStart(const char* signature)
{
    std::unique_ptr<BMessage> start = TakeLaunchMessage();
    uint32 flags = DeclaredLaunchFlags();
    std::string executable = SelfExecutable();
    if (IsSignature(signature) && !executable.empty())
        (void)RecordExecutable(signature, executable.c_str());

    std::string folder = RegistrarDirectory();
    if (IsSignature(signature) && !folder.empty()) {
        // A copy that cannot reach the running one (it died meanwhile) tries again, and its
        // dead entry is gone by then.
        for (int attempt = 0; attempt < 3; attempt++) {
            FolderLock lock(folder);
            uint32 launch = flags & B_LAUNCH_MASK;
            const RunningApp* running = nullptr;
            std::vector<RunningApp> apps;
            if (launch != B_MULTIPLE_LAUNCH) {
                apps = ScanApps(folder, signature, -1, true);
                for (const RunningApp& app : apps) {
                    if (app.team == getpid())
                        continue;
                    // Single launch: one copy per executable; exclusive: one per signature.
                    if (launch == B_EXCLUSIVE_LAUNCH || app.executable == executable) {
                        running = &app;
                        break;
                    }
                }
            }
            if (running != nullptr) {
                lock.Unlock();
                if (HandOver(*running, start.get())) {
                    fflush(nullptr);
                    _exit(0);
                }
                continue;
            }
            std::lock_guard locker(sRegistrationLock);
            sRegistration.reset();
            sRegistration = Register(folder, signature, flags, executable);
            break;
        }
    }
    if (start && be_app != nullptr)
        be_app->PostMessage(start.get());
}

void RegistrarStop()
{
    std::lock_guard locker(sRegistrationLock);
    sRegistration.reset();
}

status_t SpawnWithMessage(const std::string& executable, const BMessage* message, team_id* team)
{
    if (team != nullptr)
        *team = -1;
    if (executable.empty())
        return B_LAUNCH_FAILED_APP_NOT_FOUND;

    FileDescriptor memory;
    std::string variable;
    if (message != nullptr) {
        ssize_t size = message->FlattenedSize();
        if (size < 0 || static_cast<size_t>(size) > kMaxRemoteMessageSize)
            return B_BAD_VALUE;
        Bytes data(static_cast<size_t>(size));
        if (message->Flatten(data.data(), size) != B_OK)
            return B_BAD_VALUE;
        memory.Reset(memfd_create("kit-launch-message", MFD_CLOEXEC));
        if (memory.Get() < 0)
            return B_NO_MEMORY;
        size_t done = 0;
        while (done < data.size()) {
            ssize_t count = write(memory.Get(), data.data() + done, data.size() - done);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return B_NO_MEMORY;
            done += static_cast<size_t>(count);
        }
        variable = std::string(kLaunchFdVariable) + "=" + std::to_string(memory.Get());
    }

    std::vector<char*> environment;
    for (char** entry = environ; *entry != nullptr; entry++) {
        if (strncmp(*entry, kLaunchFdVariable, strlen(kLaunchFdVariable)) == 0
            && (*entry)[strlen(kLaunchFdVariable)] == '=')
            continue;
        environment.push_back(*entry);
    }
    if (!variable.empty())
        environment.push_back(variable.data());
    environment.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Duplicating a descriptor onto itself clears its close-on-exec flag in the child only.
    if (memory.Get() >= 0)
        posix_spawn_file_actions_adddup2(&actions, memory.Get(), memory.Get());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The program gets a process group of its own, so the launcher's terminal signals and
    // its end do not take it along.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);

    std::string program = executable;
    char* argv[] = { program.data(), nullptr };
    pid_t child = -1;
    int error
        = posix_spawn(&child, program.c_str(), &actions, &attributes, argv, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return error == ENOENT ? B_LAUNCH_FAILED_APP_NOT_FOUND : B_LAUNCH_FAILED_EXECUTABLE;

    // Someone must collect its exit, or it stays a zombie until we end.
    std::thread([child] {
        int ignored = 0;
        while (waitpid(child, &ignored, 0) < 0 && errno == EINTR) { }
    }).detach();
    if (team != nullptr)
        *team = static_cast<team_id>(child);
    return B_OK;
}

status_t SendRemote(
    team_id team, int32 looperToken, int32 handlerToken, const BMessage& message, bigtime_t timeout)
{
    std::string folder = RegistrarDirectory();
    if (folder.empty())
        return B_BAD_PORT_ID;
    Bytes frame = EncodeFrame(kFramePost, looperToken, handlerToken, message);
    if (frame.empty())
        return B_BAD_VALUE;
    bigtime_t deadline = timeout < 0 ? -1 : system_time() + timeout;
    FileDescriptor fd;
    status_t status = Connect(folder, team, timeout, &fd);
    if (status != B_OK)
        return status;
    bigtime_t left = deadline < 0 ? -1 : std::max<bigtime_t>(0, deadline - system_time());
    return WriteFrame(fd.Get(), frame, left);
}

status_t SendRemoteAndWait(team_id team, int32 looperToken, int32 handlerToken,
    const BMessage& message, BMessage* reply, bigtime_t deliveryTimeout, bigtime_t replyTimeout)
{
    std::string folder = RegistrarDirectory();
    if (folder.empty())
        return B_BAD_PORT_ID;
    Bytes frame = EncodeFrame(kFrameRequest, looperToken, handlerToken, message);
    if (frame.empty())
        return B_BAD_VALUE;
    bigtime_t deadline = deliveryTimeout < 0 ? -1 : system_time() + deliveryTimeout;
    FileDescriptor fd;
    status_t status = Connect(folder, team, deliveryTimeout, &fd);
    if (status == B_OK) {
        bigtime_t left = deadline < 0 ? -1 : std::max<bigtime_t>(0, deadline - system_time());
        status = WriteFrame(fd.Get(), frame, left);
    }
    if (status != B_OK)
        return status;

    FrameReader reader;
    FrameReader::State state = reader.Pump(fd.Get());
    if (state == FrameReader::State::kMore) {
        status = kit_wait_while(
            [&] {
                state = reader.Pump(fd.Get());
                return state == FrameReader::State::kMore;
            },
            replyTimeout);
        if (status == B_TIMED_OUT)
            return B_TIMED_OUT;
    }
    std::unique_ptr<BMessage> answer;
    if (state == FrameReader::State::kDone && reader.Header().kind == kFrameReply)
        answer = reader.TakeMessage();
    if (!answer) {
        // The program went away (or answered with garbage) before it replied.
        *reply = BMessage(B_NO_REPLY);
        return B_BAD_PORT_ID;
    }
    MessageAccess::MarkReply(*answer);
    *reply = *answer;
    return B_OK;
}

void SetReplyAddress(BMessage& message, team_id team, int32 looperToken, int32 handlerToken)
{
    MessageAccess::SetReplyAddress(message, team, looperToken, handlerToken);
}

bool IsRemoteAlive(team_id team)
{
    std::string folder = RegistrarDirectory();
    return !folder.empty() && Alive(folder, team);
}

} // namespace kit_private
