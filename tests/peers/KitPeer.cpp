// A kit program for tests between programs. It appends every message it receives, flattened,
// to the file named by KIT_PEER_RECORD, and answers a few test commands:
//   'ASK?'  replies 'ANS!' with "value" doubled
//   'ASK2'  replies 'ANS!' and waits for an answer to that reply; then posts itself 'DONE'
//           with the answer's code in "answer"
//   'PING'  replies 'PONG' to the sender's return address (the sender does not wait)
//   'SLNT'  keeps the message and never answers
//   'DIE!'  ends the process at once, without answering
//   'FWRD'  sends 'FWDD' to the messenger in "target", with "self", a messenger to itself
// Built as the fake Hotline client (single launch) and as an exclusive-launch program; the
// signature comes from the build.

#include <Application.h>
#include <Message.h>
#include <Messenger.h>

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
        case 'ASK2':
            AnswerAndWait(message);
            break;
        case 'PING':
            message->SendReply('PONG');
            break;
        case 'SLNT':
            fKept.emplace_back(DetachCurrentMessage());
            break;
        case 'DIE!':
            _exit(3);
        case 'FWRD':
            Forward(*message);
            break;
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

    void AnswerAndWait(BMessage* message)
    {
        BMessage answer('ANS!');
        BMessage back;
        if (message->SendReply(&answer, &back) != B_OK)
            return;
        BMessage done('DONE');
        done.AddInt32("answer", static_cast<int32>(back.what));
        PostMessage(&done);
    }

    void Forward(const BMessage& message)
    {
        BMessenger target;
        if (message.FindMessenger("target", &target) != B_OK)
            return;
        BMessage forwarded('FWDD');
        forwarded.AddMessenger("self", BMessenger(this));
        target.SendMessage(&forwarded);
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
