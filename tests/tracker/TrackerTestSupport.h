// Shared by the tracker tests: an application object that keeps what queries post, and a
// watcher that notes every alert and answers it.
#pragma once

#include <TrackerMessages.h>

#include <Alert.h>
#include <Application.h>
#include <Message.h>
#include <StringView.h>
#include <TextView.h>

#include <QByteArray>
#include <QList>
#include <QTimer>

#include <set>
#include <vector>

struct SeenAlert {
    QByteArray title;
    QByteArray text;
    int type;
};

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
        ended = 0;
    }

    QList<QByteArray> statuses;
    std::vector<BMessage> records;
    int ended = 0;
};

// Notes every alert that opens and, unless held, answers it with its only button.
class AlertWatcher {
public:
    AlertWatcher()
    {
        fTimer.setInterval(20);
        QObject::connect(&fTimer, &QTimer::timeout, [this] { Look(); });
        fTimer.start();
    }

    void Hold(bool hold) { fHold = hold; }
    int Open() const { return fOpen; }

    QList<SeenAlert> seen;

private:
    void Look()
    {
        std::set<BWindow*> current;
        fOpen = 0;
        for (int32 index = 0; index < be_app->CountWindows(); index++) {
            auto* alert = dynamic_cast<BAlert*>(be_app->WindowAt(index));
            // A worker may still be building it; Go shows it once it is whole.
            if (alert == nullptr || alert->IsHidden())
                continue;
            current.insert(alert);
            fOpen++;
            if (fAnswered.count(alert) != 0)
                continue;
            if (fNoted.insert(alert).second) {
                // The program's alerts carry their title in a view of their own.
                auto* title = dynamic_cast<BStringView*>(alert->FindView("TEST"));
                seen.append({ title != nullptr ? QByteArray(title->Text()) : QByteArray(),
                    alert->TextView()->Text(), int(alert->AlertType()) });
            }
            if (fHold)
                continue;
            fAnswered.insert(alert);
            alert->SetShortcut(0, 'o');
            BMessage key(B_KEY_DOWN);
            key.AddInt64("when", system_time());
            key.AddInt32("modifiers", 0);
            key.AddInt32("raw_char", 'o');
            key.AddString("bytes", "o");
            alert->PostMessage(&key, alert);
        }
        // Forget alerts that are gone, so a new one at the same address counts again.
        std::erase_if(fAnswered, [&](BWindow* window) { return current.count(window) == 0; });
        std::erase_if(fNoted, [&](BWindow* window) { return current.count(window) == 0; });
    }

    QTimer fTimer;
    bool fHold = false;
    int fOpen = 0;
    std::set<BWindow*> fAnswered;
    std::set<BWindow*> fNoted;
};
