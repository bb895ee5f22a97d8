// BFilePanel on QFileDialog. The dialog is Qt's own rather than the platform's native one, so
// that it behaves the same on every desktop: not modal, reusable, and filtered by the
// panel's ref filter. It lives on the GUI thread; every method gets there first.

#include <FilePanel.h>

#include <AppDefs.h>
#include <Application.h>
#include <KitWait.h>
#include <Message.h>
#include <Node.h>
#include <NodeInfo.h>
#include <Path.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>

#include <sys/stat.h>

namespace {

// Closes the pop-ups the dialog leaves open when it ends: the list of completions under
// the file name stays open, holding the pointer, when Enter takes a typed path, and the
// next click anywhere in the program would go to it instead.
void CloseLeftPopups()
{
    // A pop-up that refuses to close ends the loop.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        if (QApplication::activePopupWidget() == popup)
            return;
    }
}

// Asks the panel's ref filter about each entry of the folder the dialog shows. Entries of
// other folders (the path above the current one) always pass, so the dialog can still
// find its way.
class RefFilterProxy final : public QSortFilterProxyModel {
public:
    // The proxy is a child of the dialog, so deleting the dialog deletes the proxy too; fPanel is
    // read on each call to pick up the current ref filter.
    RefFilterProxy(BFilePanel* panel, QFileDialog* dialog)
        : QSortFilterProxyModel(dialog)
        , fPanel(panel)
        , fDialog(dialog)
    {
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        BRefFilter* filter = fPanel->RefFilter();
        auto* model = qobject_cast<QFileSystemModel*>(sourceModel());
        if (filter == nullptr || model == nullptr)
            return true;
        // QFileSystemModel also holds the current folder's ancestors: with the dialog in /home/u,
        // the rows under / and /home pass untouched, so the path above stays reachable.
        if (QDir(model->filePath(parent)) != fDialog->directory())
            return true;
        // An entry that yields no ref or no status is shown rather than hidden. lstat keeps a
        // link's own status, as BRefFilter promises.
        const QByteArray path = model->filePath(model->index(row, 0, parent)).toUtf8();
        entry_ref ref;
        struct stat status { };
        if (get_ref_for_path(path.constData(), &ref) != B_OK
            || lstat(path.constData(), &status) != 0)
            return true;
        BNode node(path.constData());
        // The type starts empty, so the filter gets a terminated string even if GetType writes
        // nothing.
        char type[B_MIME_TYPE_LENGTH] = {};
        BNodeInfo(&node).GetType(type);
        return filter->Filter(&ref, &node, &status, type);
    }

private:
    BFilePanel* fPanel;
    QFileDialog* fDialog;
};

// An empty result means no usable path; callers fall back to the home folder or leave the
// directory as it is.
QString PathOf(const entry_ref* ref)
{
    BPath path(ref);
    return path.InitCheck() == B_OK ? QString::fromUtf8(path.Path()) : QString();
}

} // namespace

BFilePanel::BFilePanel(file_panel_mode mode, BMessenger* target, const entry_ref* startDirectory,
    uint32 nodeFlavors, bool allowMultipleSelection, BMessage* message, BRefFilter* filter,
    bool modal, bool hideWhenDone)
    : fMode(mode)
    , fNodeFlavors(nodeFlavors == 0 ? uint32(B_FILE_NODE) : nodeFlavors)
    , fAllowMultiple(allowMultipleSelection)
    , fHideWhenDone(hideWhenDone)
    , fMessage(message != nullptr ? std::make_unique<BMessage>(*message) : nullptr)
    , fFilter(filter)
{
    if (target != nullptr)
        fTarget = *target;
    // Getters here fill a local on the GUI thread and read it afterwards; every field the dialog's
    // signals touch is reached this way.
    kit_run_on_gui_thread([&] {
        BuildDialog(startDirectory);
        fDialog->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    });
}

BFilePanel::~BFilePanel()
{
    // The proxy and the signal connections go with the dialog, since both use it as their parent
    // or context.
    kit_run_on_gui_thread([this] { delete fDialog; });
}

// For an open panel with only B_DIRECTORY_NODE, the dialog picks one folder. With
// B_FILE_NODE|B_DIRECTORY_NODE it picks existing files and folders are opened. DontResolveSymlinks
// is set only when B_SYMLINK_NODE is asked for. A save panel takes any name, existing or not.
void BFilePanel::BuildDialog(const entry_ref* startDirectory)
{
    fDialog = new QFileDialog;
    fDialog->setOption(QFileDialog::DontUseNativeDialog);
    fDialog->setProxyModel(new RefFilterProxy(this, fDialog));
    if (fMode == B_SAVE_PANEL) {
        fDialog->setWindowTitle(QStringLiteral("Save"));
        fDialog->setAcceptMode(QFileDialog::AcceptSave);
        fDialog->setFileMode(QFileDialog::AnyFile);
    } else {
        fDialog->setWindowTitle(QStringLiteral("Open"));
        fDialog->setAcceptMode(QFileDialog::AcceptOpen);
        if ((fNodeFlavors & B_FILE_NODE) == 0 && (fNodeFlavors & B_DIRECTORY_NODE) != 0) {
            fDialog->setFileMode(QFileDialog::Directory);
            fDialog->setOption(QFileDialog::ShowDirsOnly);
        } else {
            fDialog->setFileMode(
                fAllowMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        }
        fDialog->setOption(QFileDialog::DontResolveSymlinks, (fNodeFlavors & B_SYMLINK_NODE) != 0);
    }
    const QString start = startDirectory != nullptr ? PathOf(startDirectory) : QString();
    fDialog->setDirectory(start.isEmpty() ? QDir::homePath() : start);

    // The dialog is the context object, so these lambdas are dropped when it is deleted. Pop-ups
    // are closed before the message goes out, so the target's windows get the next click.
    QObject::connect(fDialog, &QFileDialog::accepted, fDialog, [this] {
        CloseLeftPopups();
        Confirmed();
    });
    QObject::connect(fDialog, &QFileDialog::rejected, fDialog, [this] {
        CloseLeftPopups();
        Cancelled();
    });
}

void BFilePanel::Show()
{
    kit_run_on_gui_thread([this] {
        // raise and activateWindow bring a reused dialog back to the front, not just make it
        // visible.
        fDialog->show();
        fDialog->raise();
        fDialog->activateWindow();
    });
}

void BFilePanel::Hide()
{
    kit_run_on_gui_thread([this] { fDialog->hide(); });
}

bool BFilePanel::IsShowing() const
{
    bool showing = false;
    kit_run_on_gui_thread([&] { showing = fDialog->isVisible(); });
    return showing;
}

// With no valid target, which includes the default messenger fTarget starts as, the message goes
// to the application.
void BFilePanel::SendMessage(const BMessenger* target, BMessage* message)
{
    if (target != nullptr && target->IsValid())
        target->SendMessage(message);
    else
        be_app_messenger.SendMessage(message);
}

void BFilePanel::WasHidden()
{
}

void BFilePanel::SetTarget(BMessenger target)
{
    kit_run_on_gui_thread([&] { fTarget = target; });
}

BMessenger BFilePanel::Messenger() const
{
    BMessenger target;
    kit_run_on_gui_thread([&] { target = fTarget; });
    return target;
}

void BFilePanel::SetMessage(BMessage* message)
{
    kit_run_on_gui_thread(
        [&] { fMessage = message != nullptr ? std::make_unique<BMessage>(*message) : nullptr; });
}

void BFilePanel::SetRefFilter(BRefFilter* filter)
{
    kit_run_on_gui_thread([&] {
        fFilter = filter;
        // proxyModel() is the RefFilterProxy set in BuildDialog; invalidate runs filterAcceptsRow
        // again on every row, so the new filter takes effect at once.
        static_cast<QSortFilterProxyModel*>(fDialog->proxyModel())->invalidate();
    });
}

BRefFilter* BFilePanel::RefFilter() const
{
    BRefFilter* filter = nullptr;
    kit_run_on_gui_thread([&] { filter = fFilter; });
    return filter;
}

void BFilePanel::SetHideWhenDone(bool hideWhenDone)
{
    kit_run_on_gui_thread([&] { fHideWhenDone = hideWhenDone; });
}

bool BFilePanel::HidesWhenDone() const
{
    bool hides = true;
    kit_run_on_gui_thread([&] { hides = fHideWhenDone; });
    return hides;
}

file_panel_mode BFilePanel::PanelMode() const
{
    return fMode;
}

void BFilePanel::SetPanelDirectory(const entry_ref* directory)
{
    // The path is found on the calling thread; an entry with no path leaves the dialog's folder
    // unchanged.
    const QString path = directory != nullptr ? PathOf(directory) : QString();
    if (!path.isEmpty())
        kit_run_on_gui_thread([&] { fDialog->setDirectory(path); });
}

void BFilePanel::SetPanelDirectory(const char* directory)
{
    if (directory != nullptr)
        kit_run_on_gui_thread([&] { fDialog->setDirectory(QString::fromUtf8(directory)); });
}

status_t BFilePanel::GetPanelDirectory(entry_ref* directory) const
{
    if (directory == nullptr)
        return B_BAD_VALUE;
    QByteArray path;
    // Only the path is read on the GUI thread; the ref is made on the caller's.
    kit_run_on_gui_thread([&] { path = fDialog->directory().absolutePath().toUtf8(); });
    return get_ref_for_path(path.constData(), directory);
}

void BFilePanel::SetSaveText(const char* text)
{
    if (text != nullptr)
        kit_run_on_gui_thread([&] { fDialog->selectFile(QString::fromUtf8(text)); });
}

void BFilePanel::SetButtonLabel(file_panel_button button, const char* label)
{
    if (label == nullptr)
        return;
    kit_run_on_gui_thread([&] {
        // Every button other than B_CANCEL_BUTTON names the accept button.
        fDialog->setLabelText(button == B_CANCEL_BUTTON ? QFileDialog::Reject : QFileDialog::Accept,
            QString::fromUtf8(label));
    });
}

void BFilePanel::Refresh()
{
    kit_run_on_gui_thread(
        [this] { static_cast<QSortFilterProxyModel*>(fDialog->proxyModel())->invalidate(); });
}

void BFilePanel::Rewind()
{
    // Only the cursor resets; fChosen keeps the last confirmed choice until the next one replaces
    // it.
    kit_run_on_gui_thread([this] { fNextChosen = 0; });
}

status_t BFilePanel::GetNextSelectedRef(entry_ref* ref)
{
    if (ref == nullptr)
        return B_BAD_VALUE;
    status_t status = B_ENTRY_NOT_FOUND;
    kit_run_on_gui_thread([&] {
        // Once the cursor passes the last ref, each further call returns B_ENTRY_NOT_FOUND until
        // Rewind.
        if (fNextChosen < fChosen.size()) {
            *ref = fChosen[fNextChosen++];
            status = B_OK;
        }
    });
    return status;
}

// Runs on the GUI thread, as the dialog's signals do.
void BFilePanel::Confirmed()
{
    // fChosen is cleared before anything can fail, so a failed confirm leaves no stale refs. A
    // save never fills it, so GetNextSelectedRef finds nothing after a save.
    const QStringList chosen = fDialog->selectedFiles();
    fChosen.clear();
    fNextChosen = 0;
    BMessage message(fMode == B_SAVE_PANEL ? B_SAVE_REQUESTED : B_REFS_RECEIVED);
    // The copy replaces the default code as well as adding its fields.
    if (fMessage != nullptr)
        message = *fMessage;

    if (fMode == B_SAVE_PANEL) {
        if (chosen.isEmpty())
            return Done();
        // Only the first path counts for a save: "/home/u/notes.txt" gives the ref of /home/u in
        // "directory" and "notes.txt" in "name".
        const QFileInfo file(chosen.first());
        entry_ref folder;
        if (get_ref_for_path(file.absolutePath().toUtf8().constData(), &folder) != B_OK)
            return Done();
        message.AddRef("directory", &folder);
        message.AddString("name", file.fileName().toUtf8().constData());
    } else {
        // Paths that yield no ref are skipped. If none yields one, nothing is sent, but Done still
        // runs.
        for (const QString& path : chosen) {
            entry_ref ref;
            if (get_ref_for_path(path.toUtf8().constData(), &ref) != B_OK)
                continue;
            fChosen.push_back(ref);
            message.AddRef("refs", &ref);
        }
        if (fChosen.empty())
            return Done();
    }
    SendMessage(&fTarget, &message);
    Done();
}

void BFilePanel::Cancelled()
{
    BMessage message(B_CANCEL);
    // "old_what" holds the code a confirm would have sent: the given message's, else
    // B_SAVE_REQUESTED or B_REFS_RECEIVED by mode.
    message.AddInt32("old_what",
        int32(fMessage != nullptr       ? fMessage->what
                : fMode == B_SAVE_PANEL ? uint32(B_SAVE_REQUESTED)
                                        : uint32(B_REFS_RECEIVED)));
    SendMessage(&fTarget, &message);
    // A rejected dialog has hidden itself whatever fHideWhenDone says, so WasHidden is always
    // called here.
    WasHidden();
}

// The dialog hides itself when the user confirms; a panel that stays shows it again.
void BFilePanel::Done()
{
    // Done also runs when a confirm sends nothing, so a panel that stays reopens even then.
    if (fHideWhenDone)
        WasHidden();
    else
        fDialog->show();
}
