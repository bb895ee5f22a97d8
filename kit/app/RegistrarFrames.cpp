// Connections to other programs' sockets and the frames that carry messages over them, and
// sending a message to another program (and waiting for its reply).
#include "RegistrarPrivate.h"

#include <KitWait.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kit_private::registrar {

// The frame header, in the host's byte order (frames never leave the machine): the frame
// magic, the kind, the target looper's token (negative: the application) and the handler's
// token (B_PREFERRED_TOKEN: the looper's preferred handler). The flattened message follows.
constexpr uint32 kFrameMagic = 'KRG1';
constexpr size_t kFrameHeaderSize = 16;
// Enough to learn the message's size: the frame header, then the message's magic,
// checksum and size.
constexpr size_t kFramePrefixSize = kFrameHeaderSize + 12;
constexpr size_t kMinMessageSize = 18;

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

Bytes EncodeFrame(FrameKind kind, int32 looperToken, int32 handlerToken, const BMessage& message)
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

namespace {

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

} // namespace

FrameReader::State FrameReader::Pump(int fd)
{
    for (;;) {
        size_t wanted
            = fHeader.messageSize == 0 ? kFramePrefixSize : kFrameHeaderSize + fHeader.messageSize;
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

std::unique_ptr<BMessage> FrameReader::TakeMessage()
{
    auto message = std::make_unique<BMessage>();
    status_t status = message->Unflatten(
        fData.data() + kFrameHeaderSize, static_cast<ssize_t>(fHeader.messageSize));
    Reset();
    if (status != B_OK)
        return nullptr;
    return message;
}

void FrameReader::Reset()
{
    fData.clear();
    fData.shrink_to_fit();
    fHeader = FrameHeader();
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

} // namespace kit_private::registrar

namespace kit_private {

using namespace registrar;

namespace {

    // Connects to the team's program and writes the message to it as one frame of kind, all
    // within timeout; the connection stays open in fd for an answer.
    status_t DeliverFrame(team_id team, FrameKind kind, int32 looperToken, int32 handlerToken,
        const BMessage& message, bigtime_t timeout, FileDescriptor* fd)
    {
        std::string folder = RegistrarDirectory();
        if (folder.empty())
            return B_BAD_PORT_ID;
        Bytes frame = EncodeFrame(kind, looperToken, handlerToken, message);
        if (frame.empty())
            return B_BAD_VALUE;
        bigtime_t deadline = timeout < 0 ? -1 : system_time() + timeout;
        status_t status = Connect(folder, team, timeout, fd);
        if (status != B_OK)
            return status;
        bigtime_t left = deadline < 0 ? -1 : std::max<bigtime_t>(0, deadline - system_time());
        return WriteFrame(fd->Get(), frame, left);
    }

} // namespace

status_t SendRemote(
    team_id team, int32 looperToken, int32 handlerToken, const BMessage& message, bigtime_t timeout)
{
    FileDescriptor fd;
    return DeliverFrame(team, kFramePost, looperToken, handlerToken, message, timeout, &fd);
}

status_t SendRemoteAndWait(team_id team, int32 looperToken, int32 handlerToken,
    const BMessage& message, BMessage* reply, bigtime_t deliveryTimeout, bigtime_t replyTimeout)
{
    FileDescriptor fd;
    status_t status = DeliverFrame(
        team, kFrameRequest, looperToken, handlerToken, message, deliveryTimeout, &fd);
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

} // namespace kit_private
