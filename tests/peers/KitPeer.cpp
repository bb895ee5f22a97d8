// A kit program for tests between programs. It appends every message it receives, flattened,
// to the file named by KIT_PEER_RECORD, and answers a few test commands:
//   'ASK?'  replies 'ANS!' with "value" doubled
//   'PING'  replies 'PONG' to the sender's return address (the sender does not wait)
//   'SLNT'  keeps the message and never answers
//   'DIE!'  ends the process at once, without answering
// Built as the fake Hotline client (single launch) and as an exclusive-launch program; the
// signature comes from the build.

#include <Application.h>
#include <Message.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

class PeerApp final : public BApplication {
public:
    PeerApp()
        : BApplication(KIT_PEER_SIGNATURE)
    {
    }

    void DispatchMessage(BMessage* message, BHandler* handler) override
    {
        Record(*message);
        BApplication::DispatchMessage(message, handler);
    }

    void MessageReceived(BMessage* message) override
    {
        switch (message->what) {
        case 'ASK?':
            Answer(message);
            break;
        case 'PING':
            message->SendReply('PONG');
            break;
        case 'SLNT':
            fKept.emplace_back(DetachCurrentMessage());
            break;
        case 'DIE!':
            _exit(3);
        default:
            BApplication::MessageReceived(message);
            break;
        }
    }

private:
    static void Answer(BMessage* message)
    {
        BMessage answer('ANS!');
        answer.AddInt32("value", message->FindInt32("value") * 2);
        message->SendReply(&answer);
    }

    // One write per message, so records of two copies of the program never interleave.
    static void Record(const BMessage& message)
    {
        const char* path = getenv("KIT_PEER_RECORD");
        if (path == nullptr)
            return;
        ssize_t size = message.FlattenedSize();
        std::vector<char> data(static_cast<size_t>(size));
        if (message.Flatten(data.data(), size) != B_OK)
            return;
        int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        if (write(fd, data.data(), data.size()) < 0) { }
        close(fd);
    }

    std::vector<std::unique_ptr<BMessage>> fKept;
};

} // namespace

int main()
{
    auto* app = new PeerApp;
    app->Run();
    delete app;
    return 0;
}
