// Drags of messages on Qt's drag and drop. Inside the program the dragged message travels
// as it is; out of it, on X11, the drag offers XDND direct save (the file manager names a
// folder, the kit tells the dragging window) and a list of files (text/uri-list) written by
// the window into a private folder, for file managers without direct save.
//
// Threading: everything here runs on the GUI thread. Qt runs a drag in a nested event loop,
// so the kit starts it from the event loop, never inside a looper's message: the loopers,
// the dragging window's among them, go on handling messages throughout. The file manager's
// requests for the data come from the event loop too, after the release; answering one runs
// the drop notice in a nested wait (kit_wait_while), bounded in time.

#include "DragSession.h"

#include <AppDefs.h>
#include <Handler.h>
#include <KitWait.h>
#include <Looper.h>
#include <View.h>
#include <Window.h>

#include "LooperPrivate.h"
#include "WindowPrivate.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPixmap>
#include <QPointer>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>

#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>

namespace kit_private {

const char kDropPointField[] = "_old_drop_point_";

namespace {

    // The private message that tells the kit a looper has got past a drop notice.
    constexpr uint32 kMsgNoticeHandled = '_KNH';

    // How long the dragging window has to handle the notice of a drop out of the program.
    constexpr bigtime_t kExchangeTimeout = 10000000;
    // The same for a drop on the window itself, which waits for nothing.
    constexpr bigtime_t kNoticeTimeout = 30000000;
    // How often a running drag checks that a button is still held.
    constexpr int kButtonPollMs = 100;
    // How many looks in a row (a second's worth) must find no button held before the kit
    // ends a drag itself.
    constexpr int kLooksBeforeCancel = 10;

    const char kDirectSaveFormat[] = "XdndDirectSave0";
    const char kUriListFormat[] = "text/uri-list";
    const char kInternalFormat[] = "application/x-kit-drag-message";

    // One drop notice on its way: shared by the looper that answers the "Path" request and
    // the handler that learns when the target is past the notice.
    struct Exchange {
        bool hasFolder = false;
        entry_ref folder;
        bool folderTaken = false;
        bool handled = false;
        bool finished = false;
        BMessenger answer;
        BHandler* marker = nullptr;
    };

    bool IsPathRequest(const BMessage& request)
    {
        int32 count = 0;
        if (request.what != B_GET_PROPERTY || request.GetInfo("specifiers", nullptr, &count) != B_OK
            || count < 1)
            return false;
        BMessage specifier;
        const char* property = nullptr;
        return request.FindMessage("specifiers", count - 1, &specifier) == B_OK
            && specifier.what == B_DIRECT_SPECIFIER
            && specifier.FindString("property", &property) == B_OK && strcmp(property, "Path") == 0;
    }

    // Answers the target's request for the folder of the drop, as the file manager would.
    class DropAnswer final : public BLooper {
    public:
        explicit DropAnswer(std::shared_ptr<Exchange> exchange)
            : BLooper("drop answer")
            , fExchange(std::move(exchange))
        {
        }

        void MessageReceived(BMessage* message) override
        {
            if (!IsPathRequest(*message)) {
                BLooper::MessageReceived(message);
                return;
            }
            BMessage reply(B_REPLY);
            if (fExchange->hasFolder && !fExchange->finished) {
                reply.AddRef("result", &fExchange->folder);
                reply.AddInt32("error", B_OK);
                fExchange->folderTaken = true;
            } else {
                reply.AddInt32("error", B_ENTRY_NOT_FOUND);
            }
            message->SendReply(&reply);
        }

    private:
        std::shared_ptr<Exchange> fExchange;
    };

    void Finish(const std::shared_ptr<Exchange>& exchange);

    // Lives in the target's looper for one notice; the message it is sent after the notice
    // arrives once the looper has handled the notice.
    class NoticeMarker final : public BHandler {
    public:
        explicit NoticeMarker(std::shared_ptr<Exchange> exchange)
            : BHandler("drop notice marker")
            , fExchange(std::move(exchange))
        {
        }

        void MessageReceived(BMessage* message) override
        {
            if (message->what != kMsgNoticeHandled) {
                BHandler::MessageReceived(message);
                return;
            }
            fExchange->handled = true;
            kit_wake_waiters();
            // Its own looper is handling this message: the marker goes once that is over.
            std::shared_ptr<Exchange> exchange = fExchange;
            QTimer::singleShot(0, QCoreApplication::instance(), [exchange] { Finish(exchange); });
        }

    private:
        std::shared_ptr<Exchange> fExchange;
    };

    void Finish(const std::shared_ptr<Exchange>& exchange)
    {
        if (exchange->finished)
            return;
        exchange->finished = true;
        exchange->answer.SendMessage(B_QUIT_REQUESTED);
        if (BHandler* marker = exchange->marker) {
            exchange->marker = nullptr;
            if (BLooper* looper = marker->Looper()) {
                looper->Lock();
                looper->RemoveHandler(marker);
                looper->Unlock();
            }
            delete marker;
        }
    }

    // Sends the notice and the marker after it; null when target cannot take them.
    std::shared_ptr<Exchange> Begin(const BMessenger& target, BPoint point, const entry_ref* folder)
    {
        if (!target.IsValid() || !target.IsTargetLocal())
            return nullptr;
        auto exchange = std::make_shared<Exchange>();
        if (folder != nullptr) {
            exchange->hasFolder = true;
            exchange->folder = *folder;
        }
        auto* answer = new DropAnswer(exchange);
        answer->Run();
        exchange->answer = BMessenger(answer);

        auto* marker = new NoticeMarker(exchange);
        BLooper* looper = nullptr;
        if (target.LockTarget()) {
            target.Target(&looper);
            looper->AddHandler(marker);
            looper->Unlock();
        }
        if (looper == nullptr) {
            delete marker;
            exchange->answer.SendMessage(B_QUIT_REQUESTED);
            return nullptr;
        }
        exchange->marker = marker;

        BMessage notice(kMsgDropNotice);
        notice.AddPoint(kDropPointField, point);
        if (target.SendMessage(&notice, answer) != B_OK) {
            Finish(exchange);
            return nullptr;
        }
        BMessenger(marker).SendMessage(kMsgNoticeHandled);
        return exchange;
    }

    // Drag folders ----------------------------------------------------------------------

    std::atomic<bigtime_t> sFolderGrace { 60000000 };

    std::set<std::string>& DragFolders()
    {
        static auto* folders = new std::set<std::string>;
        return *folders;
    }

    void RemoveDragFolder(const std::string& path)
    {
        if (DragFolders().erase(path) == 0)
            return;
        // Links inside are removed, never followed.
        QDir(QString::fromStdString(path)).removeRecursively();
    }

    // A new private folder (mode 0700) for the files of one drag, or "" when none can be made.
    std::string MakeDragFolder()
    {
        std::string pattern = QDir::tempPath().toStdString() + "/kit-drag-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            return std::string();
        if (DragFolders().empty()) {
            QObject::connect(
                QCoreApplication::instance(), &QObject::destroyed, [] { RemoveDragFolders(); });
        }
        DragFolders().insert(pattern);
        return pattern;
    }

    // X11 ------------------------------------------------------------------------------

    xcb_connection_t* X11Connection()
    {
        auto* x11 = qGuiApp != nullptr
            ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
            : nullptr;
        return x11 != nullptr ? x11->connection() : nullptr;
    }

    xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection,
            xcb_intern_atom(connection, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
        if (reply == nullptr)
            return XCB_ATOM_NONE;
        xcb_atom_t atom = reply->atom;
        free(reply);
        return atom;
    }

    // The window that speaks for the program in a drag: the owner of the drag's selection.
    xcb_window_t DragSourceWindow(xcb_connection_t* connection)
    {
        xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(connection,
            xcb_get_selection_owner(connection, Atom(connection, "XdndSelection")), nullptr);
        if (reply == nullptr)
            return XCB_WINDOW_NONE;
        xcb_window_t owner = reply->owner;
        free(reply);
        return owner;
    }

    // True while any pointer button is held; true too when the display cannot tell.
    bool ButtonsHeld(xcb_connection_t* connection)
    {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        if (screen == nullptr)
            return true;
        xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(
            connection, xcb_query_pointer(connection, screen->root), nullptr);
        if (reply == nullptr)
            return true;
        bool held
            = (reply->mask & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3)) != 0;
        free(reply);
        return held;
    }

    // The folder of a direct-save address that the file manager wrote ("file://host/folder/
    // name"), when it names a folder on this machine; "" otherwise.
    std::string DirectSaveFolder(const QByteArray& address)
    {
        QUrl url(QString::fromUtf8(address.trimmed()), QUrl::StrictMode);
        if (!url.isValid() || url.scheme() != QLatin1String("file"))
            return std::string();
        QString host = url.host();
        if (!host.isEmpty() && host != QLatin1String("localhost")
            && host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) != 0)
            return std::string();
        QString path = url.path(QUrl::FullyDecoded);
        if (!path.startsWith(QLatin1Char('/')))
            return std::string();
        QFileInfo folder(QFileInfo(path).absolutePath());
        if (!folder.isDir())
            return std::string();
        return folder.absoluteFilePath().toStdString();
    }

} // namespace

// The drag -----------------------------------------------------------------------------

namespace {

    // One drag of the program: its message and how the drop went.
    struct DragSession {
        DragContents contents;
        std::string suggestedName;
        bool released = false;
        QPoint dropPoint;
        bool x11 = false;
        xcb_window_t sourceWindow = XCB_WINDOW_NONE;
        // Set once the drop has been answered, so every later request gets the same data.
        bool exchanging = false;
        bool exchanged = false;
        QByteArray directSaveAnswer;
        QByteArray uriList;
        std::string folder;

        ~DragSession()
        {
            // The address a file manager wrote is of no use to anyone after the drop.
            if (x11 && sourceWindow != XCB_WINDOW_NONE) {
                if (xcb_connection_t* connection = X11Connection()) {
                    xcb_delete_property(
                        connection, sourceWindow, Atom(connection, kDirectSaveFormat));
                    xcb_flush(connection);
                }
            }
            if (folder.empty())
                return;
            std::string path = folder;
            if (QCoreApplication::instance() == nullptr || sFolderGrace <= 0) {
                RemoveDragFolder(path);
                return;
            }
            QTimer::singleShot(static_cast<int>(sFolderGrace / 1000), QCoreApplication::instance(),
                [path] { RemoveDragFolder(path); });
        }

        BPoint DropPoint()
        {
            QPoint point = released ? dropPoint : QCursor::pos();
            return BPoint(point.x(), point.y());
        }

        bool Released()
        {
            if (released)
                return true;
            // The target may ask before Qt's drag loop has ended.
            xcb_connection_t* connection = x11 ? X11Connection() : nullptr;
            return connection != nullptr && !ButtonsHeld(connection);
        }

        QByteArray DirectSave()
        {
            if (exchanged || exchanging)
                return directSaveAnswer;
            xcb_connection_t* connection = X11Connection();
            if (connection == nullptr || sourceWindow == XCB_WINDOW_NONE)
                return QByteArray("E");
            xcb_atom_t property = Atom(connection, kDirectSaveFormat);
            xcb_get_property_reply_t* reply = xcb_get_property_reply(connection,
                xcb_get_property(
                    connection, 0, sourceWindow, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
                nullptr);
            QByteArray address;
            if (reply != nullptr) {
                address = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                    xcb_get_property_value_length(reply));
                free(reply);
            }
            std::string path = DirectSaveFolder(address);
            entry_ref ref;
            if (path.empty() || get_ref_for_path(path.c_str(), &ref) != B_OK) {
                directSaveAnswer = "E";
                exchanged = true;
                return directSaveAnswer;
            }
            exchanging = true;
            bool taken = ExchangeDrop(contents.replyTarget, DropPoint(), &ref, kExchangeTimeout);
            exchanging = false;
            exchanged = true;
            directSaveAnswer = taken ? "S" : "E";
            return directSaveAnswer;
        }

        QByteArray UriList()
        {
            if (exchanged || exchanging || !Released())
                return uriList;
            exchanging = true;
            folder = MakeDragFolder();
            entry_ref ref;
            if (!folder.empty() && get_ref_for_path(folder.c_str(), &ref) == B_OK
                && ExchangeDrop(contents.replyTarget, DropPoint(), &ref, kExchangeTimeout)) {
                QDir written(QString::fromStdString(folder));
                const QFileInfoList entries = written.entryInfoList(
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDir::Name);
                for (const QFileInfo& entry : entries)
                    uriList += QUrl::fromLocalFile(entry.absoluteFilePath()).toEncoded() + "\r\n";
            }
            exchanging = false;
            exchanged = true;
            return uriList;
        }
    };

    // The data Qt carries for the drag; it lives as long as Qt's drag object, which on X11
    // outlasts the drag loop until the target has finished with the drop.
    class KitDragData final : public QMimeData {
    public:
        explicit KitDragData(std::shared_ptr<DragSession> session)
            : fSession(std::move(session))
        {
        }

        const DragContents& Contents() const { return fSession->contents; }
        DragSession& Session() const { return *fSession; }

        QStringList formats() const override
        {
            QStringList list { QLatin1String(kInternalFormat) };
            if (fSession->x11)
                list << QLatin1String(kDirectSaveFormat);
            list << QLatin1String(kUriListFormat);
            return list;
        }

    protected:
        QVariant retrieveData(const QString& format, QMetaType) const override
        {
            if (format == QLatin1String(kDirectSaveFormat) && fSession->x11)
                return fSession->DirectSave();
            if (format == QLatin1String(kUriListFormat))
                return fSession->UriList();
            return QVariant();
        }

    private:
        std::shared_ptr<DragSession> fSession;
    };

    std::atomic<bool> sDragRunning { false };

    // Offers direct save: the name the file manager is to complete with its folder, on the
    // window that speaks for the program in the drag.
    void OfferDirectSave(DragSession& session)
    {
        xcb_connection_t* connection = X11Connection();
        if (connection == nullptr)
            return;
        session.sourceWindow = DragSourceWindow(connection);
        if (session.sourceWindow == XCB_WINDOW_NONE)
            return;
        const std::string& name = session.suggestedName;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, session.sourceWindow,
            Atom(connection, kDirectSaveFormat), Atom(connection, "text/plain"), 8,
            static_cast<uint32_t>(name.size()), name.data());
        xcb_flush(connection);
    }

    void RunDrag(const std::shared_ptr<DragSession>& session, const QImage& image, QPoint hotSpot)
    {
        if (sDragRunning)
            return;
        sDragRunning = true;
        // The application object is the drag's source: a window that quits meanwhile takes
        // nothing of the drag with it.
        auto* drag = new QDrag(QCoreApplication::instance());
        drag->setMimeData(new KitDragData(session));
        if (!image.isNull()) {
            drag->setPixmap(QPixmap::fromImage(image));
            drag->setHotSpot(hotSpot);
        }
        // Qt ends a drag at the release of the button; should it miss the release (the
        // button was up before the drag began), the drag ends after a few looks. The display
        // knows of a release before the event loop has read it, so one look is not enough:
        // a drop under load would be cancelled.
        QTimer poll;
        poll.setInterval(kButtonPollMs);
        bool offered = false;
        int looksWithoutButtons = 0;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            xcb_connection_t* connection = X11Connection();
            if (connection == nullptr)
                return;
            if (!offered) {
                offered = true;
                OfferDirectSave(*session);
            }
            looksWithoutButtons = ButtonsHeld(connection) ? 0 : looksWithoutButtons + 1;
            if (looksWithoutButtons >= kLooksBeforeCancel)
                QDrag::cancel();
        });
        if (session->x11) {
            poll.start();
            QTimer::singleShot(0, &poll, [&] {
                if (!offered) {
                    offered = true;
                    OfferDirectSave(*session);
                }
            });
        }
        drag->exec(Qt::CopyAction, Qt::CopyAction);
        poll.stop();
        session->released = true;
        session->dropPoint = QCursor::pos();
        sDragRunning = false;

        // The dragging window saw the button go down but, the drag having taken the pointer,
        // never saw it come up.
        BMessage up(B_MOUSE_UP);
        up.AddInt64("when", system_time());
        up.AddInt32("buttons", 0);
        up.AddInt32("modifiers", 0);
        up.AddBool("_kit_drag_ended_", true);
        session->contents.sourceWindow.SendMessage(&up);
    }

} // namespace

void StartDrag(
    BView* view, const BMessage& message, const QImage& image, QPoint hotSpot, BHandler* replyTo)
{
    BWindow* window = view->Window();
    auto session = std::make_shared<DragSession>();
    session->contents.message = message;
    session->contents.replyTarget = replyTo != nullptr ? BMessenger(replyTo) : BMessenger(window);
    session->contents.sourceWindow = BMessenger(window);
    session->contents.offset = BPoint(hotSpot.x(), hotSpot.y());
    const char* name = nullptr;
    session->suggestedName = message.FindString("be:clip_name", &name) == B_OK && name[0] != '\0'
            && strchr(name, '/') == nullptr
        ? name
        : "Untitled";
    session->x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    // Started from the event loop: see the threading note at the top.
    QTimer::singleShot(0, QCoreApplication::instance(),
        [session, image, hotSpot] { RunDrag(session, image, hotSpot); });
}

bool DragRunning()
{
    return sDragRunning;
}

const DragContents* DragContentsOf(const QMimeData* data)
{
    auto* kitData = dynamic_cast<const KitDragData*>(data);
    return kitData != nullptr ? &kitData->Contents() : nullptr;
}

void NotifyDrop(const BMessenger& target, BPoint point, const entry_ref* folder, bigtime_t timeout)
{
    std::shared_ptr<Exchange> exchange = Begin(target, point, folder);
    if (!exchange)
        return;
    QTimer::singleShot(static_cast<int>(timeout / 1000), QCoreApplication::instance(),
        [exchange] { Finish(exchange); });
}

bool ExchangeDrop(
    const BMessenger& target, BPoint point, const entry_ref* folder, bigtime_t timeout)
{
    std::shared_ptr<Exchange> exchange = Begin(target, point, folder);
    if (!exchange)
        return false;
    kit_wait_while([&] { return !exchange->handled; }, timeout);
    bool taken = exchange->handled && exchange->folderTaken;
    Finish(exchange);
    return taken;
}

void SetDragFolderGrace(bigtime_t grace)
{
    sFolderGrace = grace;
}

void RemoveDragFolders()
{
    std::set<std::string> folders = DragFolders();
    for (const std::string& path : folders)
        RemoveDragFolder(path);
}

} // namespace kit_private
