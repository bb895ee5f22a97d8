// A watcher for the alerts a program opens, BAlert and MAlert alike: it notes each one once
// and, unless held, answers it with the chosen button, pressed through its key as a user
// would.
#pragma once

#include <Alert.h>
#include <Application.h>
#include <Message.h>
#include <Messenger.h>
#include <StringView.h>
#include <TextView.h>
#include <Window.h>

#include <QByteArray>
#include <QList>
#include <QTimer>

#include <set>
#include <string>

namespace test_support {

// What an alert showed. The title is that of an MAlert, which shows it in a view of its own;
// it is empty for a plain BAlert.
struct SeenAlert {
    QByteArray title;
    QByteArray text;
    int type;
};

class AlertWatcher {
public:
    AlertWatcher()
    {
        fTimer.setInterval(20);
        QObject::connect(&fTimer, &QTimer::timeout, [this] { Look(); });
        fTimer.start();
    }

    // While held, alerts are noted and left open; they are answered once let go.
    void Hold(bool hold) { fHold = hold; }
    // The button that answers the alerts from now on; the first one until told otherwise.
    void Answer(int32 button) { fButton = button; }
    // How many alerts were shown at the last look.
    int Open() const { return fOpen; }

    QList<SeenAlert> seen;

private:
    void Look()
    {
        // The test may run between two application objects.
        if (be_app == nullptr)
            return;
        // Alerts are known by their looper's token, which is never used again: a new alert
        // may well stand at the address of one just gone.
        std::set<int32> current;
        fOpen = 0;
        for (int32 index = 0; index < be_app->CountWindows(); index++) {
            auto* alert = dynamic_cast<BAlert*>(be_app->WindowAt(index));
            // A worker may still be building it; Go shows it once it is whole.
            if (alert == nullptr || alert->IsHidden())
                continue;
            const int32 token = BMessenger(alert).LooperToken();
            current.insert(token);
            fOpen++;
            if (fAnswered.count(token) != 0)
                continue;
            if (fNoted.insert(token).second) {
                auto* title = dynamic_cast<BStringView*>(alert->FindView("TEST"));
                seen.append({ title != nullptr ? QByteArray(title->Text()) : QByteArray(),
                    alert->TextView()->Text(), int(alert->AlertType()) });
            }
            if (fHold)
                continue;
            fAnswered.insert(token);
            const char key = static_cast<char>('a' + fButton);
            alert->SetShortcut(fButton, key);
            BMessage down(B_KEY_DOWN);
            down.AddInt64("when", system_time());
            down.AddInt32("modifiers", 0);
            down.AddInt32("raw_char", key);
            down.AddString("bytes", std::string(1, key).c_str());
            alert->PostMessage(&down, alert);
        }
        // Forget alerts that are gone.
        std::erase_if(fAnswered, [&](int32 token) { return current.count(token) == 0; });
        std::erase_if(fNoted, [&](int32 token) { return current.count(token) == 0; });
    }

    QTimer fTimer;
    bool fHold = false;
    int32 fButton = 0;
    int fOpen = 0;
    std::set<int32> fAnswered;
    std::set<int32> fNoted;
};

} // namespace test_support
