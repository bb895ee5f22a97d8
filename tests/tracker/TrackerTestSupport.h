// Shared by the tracker tests: an application object that keeps what queries post, and the
// watcher that notes every alert and answers it.
#pragma once

#include <AlertWatcher.h>
#include <TrackerMessages.h>

#include <Application.h>
#include <Message.h>

#include <QByteArray>
#include <QList>

#include <vector>

using test_support::AlertWatcher;
using test_support::SeenAlert;

// The application object: it keeps what the queries post, in order.
class RecordingApp final : public BApplication {
public:
    RecordingApp()
        : BApplication("application/x-vnd.quillmere-tracker-query-test")
    {
    }

    void MessageReceived(BMessage* message) override
    {
        switch (message->what) {
        case kMsgQueryStatus:
            statuses.push_back(message->FindString("text"));
            break;
        case kMsgServerRecord:
            records.push_back(*message);
            break;
        case kMsgQueryEnded:
            ends.push_back(*message);
            ended++;
            break;
        default:
            BApplication::MessageReceived(message);
            break;
        }
    }

    // Delivers posted messages from now on, while the test drives the event loop itself
    // instead of entering Run().
    void StartDelivering() { BLooper::Run(); }

    void Clear()
    {
        statuses.clear();
        records.clear();
        ends.clear();
        ended = 0;
    }

    QList<QByteArray> statuses;
    std::vector<BMessage> records;
    std::vector<BMessage> ends;
    int ended = 0;
};
