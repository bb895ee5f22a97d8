// The program's own socket: a thread of its own accepts the user's programs, reads their
// frames and hands each message to its looper's queue; a message whose sender waits is
// answered on the connection it came on once its reply is given.
#include "RegistrarPrivate.h"

#include <Application.h>
#include <KitWait.h>
#include <Messenger.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

namespace kit_private::registrar {

namespace {

    // A connection that makes no progress for this long is dropped; so is one more than
    // kMaxConnections, so that silent peers cannot pile up.
    constexpr bigtime_t kIdleTimeout = 10000000;
    constexpr size_t kMaxConnections = 64;
    // How long a reply may take to reach a program that is busy reading.
    constexpr bigtime_t kReplyWriteTimeout = 10000000;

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

void RegisterAndServe(
    const std::string& folder, const char* signature, uint32 flags, const std::string& executable)
{
    std::lock_guard locker(sRegistrationLock);
    sRegistration.reset();
    sRegistration = Register(folder, signature, flags, executable);
}

} // namespace kit_private::registrar

namespace kit_private {

void RegistrarStop()
{
    std::lock_guard locker(registrar::sRegistrationLock);
    registrar::sRegistration.reset();
}

} // namespace kit_private
