// Shared by the tracker tests: an application object that keeps what queries post, and the
// watcher that notes every alert and answers it.
#pragma once

#include <AlertWatcher.h>
#include <ServerRecords.h>
#include <TrackerMessages.h>

#include <Application.h>
#include <Message.h>

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <vector>

using test_support::AlertWatcher;
using test_support::SeenAlert;

// The application object: it keeps what the queries post, in order. The servers of a record
// message are kept one per message, with the message's "tracker", "parent" and "query", fields
// in the order the query adds them.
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
            KeepRecords(*message);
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
        largestRecordMessage = 0;
        ends.clear();
        ended = 0;
    }

    QList<QByteArray> statuses;
    std::vector<BMessage> records;
    // The most servers one record message held.
    int32 largestRecordMessage = 0;
    std::vector<BMessage> ends;
    int ended = 0;

private:
    void KeepRecords(const BMessage& message)
    {
        const int32 count = CountServerRecords(message);
        largestRecordMessage = std::max(largestRecordMessage, count);
        HServerRecord server;
        for (int32 index = 0; index < count && ServerRecordAt(message, index, &server); index++) {
            BMessage one(kMsgServerRecord);
            one.AddString("tracker", message.FindString("tracker"));
            AddServerRecord(
                &one, server.name, server.address, server.description, server.port, server.users);
            one.AddPointer("parent", message.FindPointer("parent"));
            one.AddInt32("query", message.FindInt32("query"));
            records.push_back(one);
        }
    }
};
