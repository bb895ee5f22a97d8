// Drags under a real X display, driven with xdotool as a user drags: between the program's
// windows, onto the dragging window itself, and out to folder windows of two kinds of file
// manager (tests/peers): one that speaks direct save, one that only takes a list of files.
// The dragging window answers the drop notice as a program that writes files does.

#include <Application.h>
#include <Bitmap.h>
#include <Entry.h>
#include <Message.h>
#include <Path.h>
#include <PointerDrag.h>
#include <View.h>
#include <Window.h>

#include <WindowProbe.h>

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <cstring>

namespace {

constexpr int kTimeout = 20000;
const char kFileName[] = "Server One";
const char kFileContent[] = "10.0.0.1:5500";

// Starts a drag of 'DATA' when the pointer first moves with a button down, following the
// pointer until the release; records what the pointer and the drops bring.
class DragView final : public BView {
public:
    DragView(BRect frame, const char* name)
        : BView(frame, name, B_FOLLOW_NONE, B_WILL_DRAW)
    {
        SetViewColor(200, 200, 255);
    }

    void MouseDown(BPoint) override
    {
        fPressed = true;
        SetMouseEventMask(B_POINTER_EVENTS);
    }
    void MouseUp(BPoint) override
    {
        fPressed = false;
        ups++;
    }
    void MouseMoved(BPoint, uint32, const BMessage* drag) override
    {
        if (drag != nullptr && drag->what == 'DATA')
            draggedOver++;
        int32 buttons = 0;
        if (BMessage* current = Window()->CurrentMessage())
            buttons = current->FindInt32("buttons");
        if (!fPressed || buttons == 0 || fStarted)
            return;
        fStarted = true;
        BMessage message('DATA');
        message.AddString("address", "10.0.0.1");
        if (!withBitmap) {
            DragMessage(&message, Bounds());
            return;
        }
        // The bitmap is the kit's once handed over.
        auto* bitmap = new BBitmap(BRect(0, 0, 15, 15), B_RGB32);
        memset(bitmap->Bits(), 0x80, static_cast<size_t>(bitmap->BitsLength()));
        DragMessage(&message, bitmap, BPoint(8, 8));
    }
    void MessageReceived(BMessage* message) override
    {
        if (!message->WasDropped()) {
            BView::MessageReceived(message);
            return;
        }
        drops++;
        dropPoint = message->DropPoint();
        const char* address = nullptr;
        if (message->FindString("address", &address) == B_OK)
            droppedAddress = address;
    }

    bool withBitmap = false;
    int ups = 0;
    int draggedOver = 0;
    int drops = 0;
    BPoint dropPoint;
    std::string droppedAddress;

private:
    bool fPressed = false;
    bool fStarted = false;
};

// Answers the drop notice: asks for the folder and writes one file into it.
class DropWindow final : public BWindow {
public:
    explicit DropWindow(BRect frame)
        : BWindow(frame, "drops", B_TITLED_WINDOW, 0)
    {
    }

    void MessageReceived(BMessage* message) override
    {
        if (message->what != 'MNOT') {
            BWindow::MessageReceived(message);
            return;
        }
        notices++;
        message->FindPoint("_old_drop_point_", &noticePoint);
        BMessage request(B_GET_PROPERTY);
        request.AddSpecifier("Path");
        BMessage reply;
        if (message->SendReply(&request, &reply) != B_OK)
            return;
        entry_ref ref;
        if (reply.FindRef("result", &ref) != B_OK)
            return;
        BPath path(&ref);
        folder = path.Path();
        QFile file(QString::fromUtf8(path.Path()) + "/" + QString::fromUtf8(kFileName));
        if (file.open(QIODevice::WriteOnly))
            file.write(kFileContent);
    }

    int notices = 0;
    BPoint noticePoint;
    std::string folder;
};

bool Ended(QProcess& peer)
{
    return QTest::qWaitFor([&] { return peer.state() == QProcess::NotRunning; }, kTimeout);
}

QString Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Starts a peer's folder window below the dragging window, showing folder and logging to log.
bool StartFolderWindow(QProcess& peer, const char* program, const QString& folder,
    const QString& log, const QString& mode = QString())
{
    QStringList arguments { QStringLiteral("40"), QStringLiteral("260"), QStringLiteral("250"),
        QStringLiteral("150"), folder, log };
    if (!mode.isEmpty())
        arguments << mode;
    return peers::StartPeer(peer, QString::fromUtf8(program), arguments);
}

template <typename Check> bool Locked(BWindow* window, Check check)
{
    window->Lock();
    bool result = check();
    window->Unlock();
    return result;
}

} // namespace

class DragTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        fApp = new BApplication("application/x-vnd.kit-drag-test");
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X display");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("needs xdotool");
        // The folder of a drag to a file manager goes as soon as the drag is over.
        test_support::SetDragFolderGrace(0);
    }

    void init()
    {
        fWindow = new DropWindow(BRect(40, 40, 279, 199));
        fSource = new DragView(BRect(10, 10, 69, 49), "source");
        fTarget = new DragView(BRect(120, 80, 219, 149), "target");
        fWindow->AddChild(fSource);
        fWindow->AddChild(fTarget);
        fWindow->Show();
        QVERIFY(test_support::WaitUntilShown(fWindow, kTimeout));
        QTest::qWait(300);
    }

    void cleanup()
    {
        fWindow->Lock();
        fWindow->Quit();
    }

    void cleanupTestCase()
    {
        test_support::RemoveDragFolders();
        delete fApp;
    }

    void dropReachesAViewOfAnotherWindow_data()
    {
        QTest::addColumn<bool>("withBitmap");
        QTest::newRow("rectangle") << false;
        QTest::newRow("bitmap") << true;
    }

    void dropReachesAViewOfAnotherWindow()
    {
        QFETCH(bool, withBitmap);
        fSource->withBitmap = withBitmap;
        auto* other = new BWindow(BRect(340, 40, 539, 199), "other", B_TITLED_WINDOW, 0);
        auto* target = new DragView(BRect(20, 20, 179, 139), "other target");
        other->AddChild(target);
        other->Show();
        // Under the thread sanitizer a window can take well over a moment to be mapped; a
        // drag that starts before it is there drops on the desktop.
        QVERIFY(QTest::qWaitFor(
            [other] { return test_support::WindowWidget(other) != nullptr; }, kTimeout));
        QVERIFY(QTest::qWaitForWindowExposed(test_support::WindowWidget(other), kTimeout));
        QTest::qWait(300);

        QVERIFY(peers::DragPointer(QPoint(70, 70), QPoint(450, 120)));
        QTRY_VERIFY_WITH_TIMEOUT(Locked(other, [&] { return target->drops == 1; }), kTimeout);
        other->Lock();
        QCOMPARE(target->droppedAddress, std::string("10.0.0.1"));
        QCOMPARE(target->dropPoint, BPoint(450, 120));
        QVERIFY(target->draggedOver > 0);
        other->Quit();
        // The dragging view sees its button come up; only a drop on its own window brings the
        // dragging window the drop notice.
        QTRY_COMPARE_WITH_TIMEOUT(fSource->ups, 1, kTimeout);
        QTest::qWait(300);
        QVERIFY(Locked(fWindow, [&] { return fWindow->notices == 0 && fTarget->drops == 0; }));
        QVERIFY(!test_support::DragRunning());
    }

    void dropOnTheDraggingWindowBringsTheNotice()
    {
        QVERIFY(peers::DragPointer(QPoint(70, 70), QPoint(210, 160)));
        QTRY_VERIFY_WITH_TIMEOUT(
            Locked(fWindow, [&] { return fTarget->drops == 1 && fWindow->notices == 1; }),
            kTimeout);
        fWindow->Lock();
        QCOMPARE(fTarget->dropPoint, BPoint(210, 160));
        QCOMPARE(fWindow->noticePoint, BPoint(210, 160));
        // No folder was dropped on.
        QCOMPARE(fWindow->folder, std::string());
        fWindow->Unlock();
    }

    void dropWhileTheProgramIsBusyIsKept()
    {
        // The program is busy from the moment the pointer reaches the drop point until well
        // after the release, so the display knows of the release long before the program
        // reads it.
        const QPoint dropPoint(210, 160);
        bool froze = false;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!froze && QCursor::pos() == dropPoint) {
                froze = true;
                QThread::msleep(1500);
            }
        });
        watch.start();
        QVERIFY(peers::DragPointer(QPoint(70, 70), dropPoint));
        watch.stop();
        QVERIFY(froze);
        QTRY_VERIFY_WITH_TIMEOUT(
            Locked(fWindow, [&] { return fTarget->drops == 1 && fWindow->notices == 1; }),
            kTimeout);
    }

    void folderOfADirectSaveTargetReachesTheWindow()
    {
        QTemporaryDir folder;
        QString log = folder.filePath(QStringLiteral(".log"));
        QProcess peer;
        QVERIFY(StartFolderWindow(peer, DIRECT_SAVE_TARGET, folder.path(), log));

        QVERIFY(peers::DragPointer(QPoint(70, 70), QPoint(150, 330)));
        QVERIFY(Ended(peer));
        QString got = Read(log);
        QVERIFY2(got.contains(QStringLiteral("offered direct save")), qPrintable(got));
        QVERIFY2(got.contains(QStringLiteral("answer S")), qPrintable(got));
        QCOMPARE(
            Read(folder.filePath(QString::fromUtf8(kFileName))), QString::fromUtf8(kFileContent));
        fWindow->Lock();
        QCOMPARE(fWindow->notices, 1);
        QCOMPARE(fWindow->noticePoint, BPoint(150, 330));
        QCOMPARE(QString::fromStdString(fWindow->folder), QDir(folder.path()).canonicalPath());
        fWindow->Unlock();
    }

    void filesGoToATargetWithoutDirectSave()
    {
        QTemporaryDir folder;
        QString log = folder.filePath(QStringLiteral(".log"));
        QProcess peer;
        QVERIFY(StartFolderWindow(peer, URI_LIST_TARGET, folder.path(), log));

        QVERIFY(peers::DragPointer(QPoint(70, 70), QPoint(150, 330)));
        QVERIFY(Ended(peer));
        QString got = Read(log);
        QVERIFY2(got.contains(QStringLiteral("copied ") + QString::fromUtf8(kFileName)),
            qPrintable(got));
        QCOMPARE(
            Read(folder.filePath(QString::fromUtf8(kFileName))), QString::fromUtf8(kFileContent));
        std::string written;
        fWindow->Lock();
        QCOMPARE(fWindow->notices, 1);
        QCOMPARE(fWindow->noticePoint, BPoint(150, 330));
        written = fWindow->folder;
        fWindow->Unlock();
        // The window wrote into a private folder of the kit's, which goes once the drag is over.
        QVERIFY(!written.empty());
        QVERIFY(QString::fromStdString(written) != QDir(folder.path()).canonicalPath());
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QString::fromStdString(written)), kTimeout);
    }

    void targetThatNeverAnswersEndsTheDrag()
    {
        QTemporaryDir folder;
        QString log = folder.filePath(QStringLiteral(".log"));
        QProcess peer;
        QVERIFY(StartFolderWindow(
            peer, DIRECT_SAVE_TARGET, folder.path(), log, QStringLiteral("silent")));

        QVERIFY(peers::DragPointer(QPoint(70, 70), QPoint(150, 330)));
        QTRY_VERIFY_WITH_TIMEOUT(!test_support::DragRunning(), kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(fSource->ups, 1, kTimeout);
        QVERIFY(Locked(fWindow, [&] { return fWindow->notices == 0; }));
        peer.kill();
        peer.waitForFinished(kTimeout);
    }

private:
    BApplication* fApp = nullptr;
    DropWindow* fWindow = nullptr;
    DragView* fSource = nullptr;
    DragView* fTarget = nullptr;
};

QTEST_APPLESS_MAIN(DragTest)
#include "DragTest.moc"
