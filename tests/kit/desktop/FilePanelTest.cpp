// BFilePanel: the user's choice in the file dialog reaches the target as the panel's
// message, the panel hides when done and can be shown again, and it lists what its filter
// lets through.

#include <AppDefs.h>
#include <Application.h>
#include <Entry.h>
#include <FilePanel.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <Path.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// In milliseconds, as the QTRY macros expect.
constexpr int kTimeout = 5000;

// Keeps a copy of every message it receives.
class RecordingLooper final : public BLooper {
public:
    RecordingLooper()
        : BLooper("panel target")
    {
    }

    // Runs on the looper's own thread once Run() is called, hence the lock. A copy is kept, not
    // the pointer, so the record outlives the looper's handling of the message.
    void MessageReceived(BMessage* message) override
    {
        std::lock_guard locker(fLock);
        fReceived.push_back(std::make_unique<BMessage>(*message));
    }

    // Taken under the lock because the test thread polls this while the looper thread appends.
    size_t Count()
    {
        std::lock_guard locker(fLock);
        return fReceived.size();
    }

    // Returns a copy, or an empty message with a zero what when nothing has arrived yet.
    BMessage Last()
    {
        std::lock_guard locker(fLock);
        return fReceived.empty() ? BMessage() : *fReceived.back();
    }

private:
    std::mutex fLock;
    std::vector<std::unique_ptr<BMessage>> fReceived;
};

// Lists only files whose names do not start with "hidden".
class NoHiddenFilter final : public BRefFilter {
public:
    bool Filter(const entry_ref* ref, BNode*, struct stat*, const char*) override
    {
        // Compares only the first six bytes, case-sensitively: "hidden.wav" is dropped, while
        // "Hidden.wav" or the Sounds folder would be listed.
        return strncmp(ref->name, "hidden", 6) != 0;
    }
};

// Gives the first visible file dialog among the top-level widgets, or nullptr when none is shown,
// for example after a panel has hidden.
QFileDialog* ShownDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget);
            dialog != nullptr && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Puts names into the dialog's name field and confirms with the Return key.
void Choose(QFileDialog* dialog, const QString& names)
{
    // Found by Qt's object name for the field, so this works only with Qt's own widget dialog and
    // not with a native one.
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(field != nullptr);
    // Pasted rather than typed: the field's completer takes the first keystroke.
    field->setText(names);
    QTest::keyClick(field, Qt::Key_Return);
}

QStringList Paths(const BMessage& message, const char* field)
{
    QStringList paths;
    entry_ref ref;
    // Reads the refs by index until FindRef fails, so a field that is absent gives an empty list.
    for (int32 i = 0; message.FindRef(field, i, &ref) == B_OK; i++)
        paths << QString::fromUtf8(BPath(&ref).Path());
    return paths;
}

} // namespace

class FilePanelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        fApp = new BApplication("application/x-vnd.kit-file-panel-test");
        fTarget = new RecordingLooper;
        // Running the looper gives it its own thread, so messages reach it while the test thread
        // waits in QTRY.
        fTarget->Run();
        QVERIFY(fFolder.isValid());
        // Empty files are enough; hidden.wav exists only to be filtered out.
        for (const char* name : { "Beep.wav", "Chime.wav", "hidden.wav" }) {
            QFile file(fFolder.filePath(QString::fromUtf8(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The folder is chosen by the folder panel and adds a fourth entry to the listing.
        QVERIFY(QDir(fFolder.path()).mkdir(QStringLiteral("Sounds")));
        QVERIFY(get_ref_for_path(fFolder.path().toUtf8().constData(), &fFolderRef) == B_OK);
    }

    void choiceArrivesAsRefsReceived()
    {
        // As the sound editor makes its panel: no target until shown, default kinds,
        // several files at once, no message of its own.
        BFilePanel panel(
            B_OPEN_PANEL, nullptr, &fFolderRef, 0, true, nullptr, nullptr, false, true);
        panel.SetTarget(BMessenger(nullptr, fTarget));
        QVERIFY(!panel.IsShowing());
        panel.Show();
        QVERIFY(panel.IsShowing());
        QFileDialog* dialog = ShownDialog();
        QVERIFY(dialog != nullptr);
        // Not modal because the constructor's modal argument is false.
        QVERIFY(!dialog->isModal());

        const size_t before = fTarget->Count();
        // Each quoted name is a separate choice in the dialog's name field.
        Choose(dialog, QStringLiteral("\"Beep.wav\" \"Chime.wav\""));
        QTRY_COMPARE_WITH_TIMEOUT(fTarget->Count(), before + 1, kTimeout);
        BMessage received = fTarget->Last();
        QCOMPARE(received.what, uint32(B_REFS_RECEIVED));
        QStringList chosen = Paths(received, "refs");
        // Sorted because the order of the refs is not fixed.
        chosen.sort();
        QCOMPARE(chosen,
            QStringList({ fFolder.filePath(QStringLiteral("Beep.wav")),
                fFolder.filePath(QStringLiteral("Chime.wav")) }));
        // Hidden after the choice because hideWhenDone was passed as true.
        QVERIFY(!panel.IsShowing());

        entry_ref ref;
        // The panel keeps the last selection: two refs come back, then B_ENTRY_NOT_FOUND.
        QCOMPARE(panel.GetNextSelectedRef(&ref), B_OK);
        QCOMPARE(panel.GetNextSelectedRef(&ref), B_OK);
        QCOMPARE(panel.GetNextSelectedRef(&ref), B_ENTRY_NOT_FOUND);

        // Shown again, it chooses again, now with a message of the program's own.
        BMessage own('MOWN');
        own.AddString("from", "panel");
        // From now on the choice arrives as this message, with what and fields kept and the refs
        // added.
        panel.SetMessage(&own);
        panel.Show();
        QVERIFY(panel.IsShowing());
        // Looked up again because the dialog shown this time may be another widget.
        Choose(ShownDialog(), QStringLiteral("Chime.wav"));
        QTRY_COMPARE_WITH_TIMEOUT(fTarget->Count(), before + 2, kTimeout);
        received = fTarget->Last();
        QCOMPARE(received.what, uint32('MOWN'));
        QCOMPARE(received.FindString("from"), "panel");
        QCOMPARE(
            Paths(received, "refs"), QStringList(fFolder.filePath(QStringLiteral("Chime.wav"))));
    }

    void typedNameLeavesNoListOfCompletionsOpen()
    {
        // Typing shows the completions under the name field; Enter takes the name and the
        // panel hides. Nothing of it may keep the pointer: the program's next click is its.
        BMessenger target(nullptr, fTarget);
        BFilePanel panel(B_OPEN_PANEL, &target, &fFolderRef);
        panel.Show();
        QFileDialog* dialog = ShownDialog();
        QVERIFY(dialog != nullptr);
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(field != nullptr);
        // The keystrokes must reach a focused field for its completer to react.
        dialog->activateWindow();
        field->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(field->hasFocus(), kTimeout);
        // The completions come from the dialog's folder model, which reads the folder on a
        // thread of its own: typed before it has, the letters would complete nothing.
        auto* model = dialog->findChild<QFileSystemModel*>();
        QVERIFY(model != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(
            model->index(fFolder.filePath(QStringLiteral("Chime.wav"))).isValid()
                && model->rowCount(model->index(fFolder.path())) > 0,
            kTimeout);
        const size_t before = fTarget->Count();
        QTest::keyClicks(field, QStringLiteral("Chi"));
        // Waits until the list of completions is actually open, so the test covers closing it.
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget() != nullptr, kTimeout);
        // The full name replaces the typed prefix, so the choice does not depend on what the
        // completion offered.
        field->setText(QStringLiteral("Chime.wav"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(fTarget->Count(), before + 1, kTimeout);
        QCOMPARE(Paths(fTarget->Last(), "refs"),
            QStringList(fFolder.filePath(QStringLiteral("Chime.wav"))));
        QVERIFY(!panel.IsShowing());
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
    }

    void folderPanelChoosesFolders()
    {
        BMessenger target(nullptr, fTarget);
        // Accepts folders only, one at a time, and does not hide when done.
        BFilePanel panel(B_OPEN_PANEL, &target, &fFolderRef, B_DIRECTORY_NODE, false, nullptr,
            nullptr, false, false);
        panel.Show();
        const size_t before = fTarget->Count();
        Choose(ShownDialog(), QStringLiteral("Sounds"));
        QTRY_COMPARE_WITH_TIMEOUT(fTarget->Count(), before + 1, kTimeout);
        QCOMPARE(Paths(fTarget->Last(), "refs"),
            QStringList(fFolder.filePath(QStringLiteral("Sounds"))));
        // This panel stays up after the choice.
        QVERIFY(panel.IsShowing());
        panel.Hide();
        QVERIFY(!panel.IsShowing());
    }

    void cancellingTellsTheTarget()
    {
        BMessenger target(nullptr, fTarget);
        BFilePanel panel(B_OPEN_PANEL, &target, &fFolderRef);
        panel.Show();
        const size_t before = fTarget->Count();
        // Escape closes the dialog without a choice.
        QTest::keyClick(ShownDialog(), Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(fTarget->Count(), before + 1, kTimeout);
        QCOMPARE(fTarget->Last().what, uint32(B_CANCEL));
        // old_what holds the what a choice would have carried; with no message set, that is
        // B_REFS_RECEIVED.
        QCOMPARE(fTarget->Last().FindInt32("old_what"), int32(B_REFS_RECEIVED));
        QVERIFY(!panel.IsShowing());
    }

    void savePanelNamesFolderAndFile()
    {
        BMessenger target(nullptr, fTarget);
        BFilePanel panel(B_SAVE_PANEL, &target, &fFolderRef);
        panel.Show();
        const size_t before = fTarget->Count();
        Choose(ShownDialog(), QStringLiteral("New Tracker"));
        QTRY_COMPARE_WITH_TIMEOUT(fTarget->Count(), before + 1, kTimeout);
        const BMessage received = fTarget->Last();
        QCOMPARE(received.what, uint32(B_SAVE_REQUESTED));
        // The save panel sends the folder as a ref and the typed name separately as a string.
        QCOMPARE(Paths(received, "directory"), QStringList(fFolder.path()));
        QCOMPARE(received.FindString("name"), "New Tracker");
    }

    void filterDecidesWhatIsListed()
    {
        NoHiddenFilter filter;
        BFilePanel panel(B_OPEN_PANEL, nullptr, &fFolderRef, 0, true, nullptr, &filter);
        // The panel hands back the very filter it was given, not a copy.
        QCOMPARE(panel.RefFilter(), &filter);
        panel.Show();
        auto* list = ShownDialog()->findChild<QListView*>(QStringLiteral("listView"));
        QVERIFY(list != nullptr);
        // Reads the rows under the list's root index, meaning the folder the dialog is showing.
        auto listed = [list] {
            QStringList names;
            const QModelIndex root = list->rootIndex();
            for (int row = 0; row < list->model()->rowCount(root); row++)
                names << list->model()->index(row, 0, root).data().toString();
            names.sort();
            return names;
        };
        // Retried because the listing fills in after the folder model reads it; hidden.wav is
        // absent and Sounds is listed.
        QTRY_COMPARE_WITH_TIMEOUT(listed(),
            QStringList({ QStringLiteral("Beep.wav"), QStringLiteral("Chime.wav"),
                QStringLiteral("Sounds") }),
            kTimeout);
        panel.SetRefFilter(nullptr);
        // Without a filter all four entries show: the three files and Sounds.
        QTRY_COMPARE_WITH_TIMEOUT(listed().size(), 4, kTimeout);
    }

    void workersMayDriveThePanel()
    {
        // A panel made, shown and asked about on another thread lives on the GUI thread.
        std::unique_ptr<BFilePanel> panel;
        std::atomic<bool> shown { false };
        std::thread worker([&] {
            panel = std::make_unique<BFilePanel>(B_OPEN_PANEL, nullptr, &fFolderRef);
            panel->SetTarget(BMessenger(nullptr, fTarget));
            panel->Show();
            shown = panel->IsShowing();
        });
        // Polled with QTRY, which runs the event loop, instead of joining at once, so the GUI
        // thread stays free to carry out the worker's calls.
        QTRY_VERIFY_WITH_TIMEOUT(shown.load(), kTimeout);
        worker.join();
        QVERIFY(ShownDialog() != nullptr);
        const size_t before = fTarget->Count();
        Choose(ShownDialog(), QStringLiteral("Beep.wav"));
        QTRY_COMPARE_WITH_TIMEOUT(fTarget->Count(), before + 1, kTimeout);
        std::atomic<bool> closed { false };
        std::thread closer([&] {
            // The panel is destroyed on another thread, with the test thread again running events
            // until this finishes.
            panel.reset();
            closed = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(closed.load(), kTimeout);
        closer.join();
        // Destroying the panel must also take its dialog off screen.
        QVERIFY(ShownDialog() == nullptr);
    }

private:
    BApplication* fApp = nullptr;
    RecordingLooper* fTarget = nullptr;
    // Removed with its contents when the test object is destroyed.
    QTemporaryDir fFolder;
    // Filled in initTestCase and used as every panel's starting folder.
    entry_ref fFolderRef;
};

QTEST_MAIN(FilePanelTest)
#include "FilePanelTest.moc"
