// What screen readers see of the kit's windows: each window widget's accessible interface
// shows its views as virtual children (buttons, labels, text fields, lists as tables, menu
// bars with their menus and items, scroll bars), and text views' native widgets as their
// text fields.
//
// Threading: questions come on the GUI thread while a worker may be changing the views, so
// every answer is read under the kit lock. A virtual child keeps only the window widget
// and handler tokens, and finds its view again in the window's tree at each question: a
// view that left the window or was deleted is never reached, and its interface says it is
// no longer valid (and is deleted soon after). Actions post a message to the window's
// looper, which runs them as it would handle input; nothing calls a view from outside its
// looper. Notices of changes come from any thread and are sent from the GUI thread.

#include "Accessibility.h"

#include "LooperPrivate.h"
#include "MenuWindow.h"
#include "ViewPrivate.h"
#include "WindowPrivate.h"

#include <Alert.h>
#include <Box.h>
#include <Button.h>
#include <Control.h>
#include <ListItem.h>
#include <ListView.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <ScrollBar.h>
#include <SeparatorItem.h>
#include <StringView.h>
#include <TextControl.h>
#include <TextView.h>
#include <View.h>
#include <Window.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QWindow>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <utility>

using kit_private::AccessibleChange;
using kit_private::KitLockScope;

namespace {

// Set once a screen reader has asked about a window: only then are notices sent.
std::atomic<bool> sActive { false };

// Virtual children, by what they show. GUI thread only.
enum class Kind : int {
    View,
    MenuItem,
    Row,
    Cell,
    Header
};

// Menu items are known by themselves (items come and go while a menu is filled), rows and
// cells by their places.
struct Key {
    // The window widget the node hangs from. Together with token it finds the view again in that
    // window's tree.
    const QWidget* widget;
    Kind kind;
    // The view's token. For menu items it is the menu's, and for rows, cells and headers the
    // list's.
    int32 token;
    // The list index for rows and cells. NodeFor sets it to 0 for menu items, which are keyed by
    // item instead.
    int32 row;
    int32 column;
    // The menu item's pointer, only ever compared. Null for other kinds.
    const void* item;
    bool operator<(const Key& other) const
    {
        // Ordered field by field through std::tie, so two keys meet the same entry only when all
        // six fields match.
        return std::tie(widget, kind, token, row, column, item)
            < std::tie(other.widget, other.kind, other.token, other.row, other.column, other.item);
    }
};

// Each key maps to the id that Qt's registry gave the node. Keeping the id rather than a pointer
// lets a node already deleted be found out by looking the id up.
std::map<Key, QAccessible::Id> sNodes;

// Actions waiting for their window's looper, by the number their message carries.
std::mutex sActionsLock;
// Entries live from PostAction until the looper runs them, or until posting fails.
std::map<int64, std::function<void()>> sActions;
// Numbers start at 1 and only grow, so a message never finds another request's action.
int64 sNextAction = 0;

// Notices waiting for the GUI thread, so that a burst of changes sends one each.
std::mutex sNoticesLock;
// Window, token, change and index. The same tuple waiting already is not queued a second time.
std::set<std::tuple<const BWindow*, int32, int, int32>> sNotices;

// The view tree -------------------------------------------------------------------------

BWindow* WindowOf(const QWidget* widget)
{
    // Only the kit's window widgets have a window; any other widget gives null.
    auto* windowWidget = dynamic_cast<const KitWindowWidget*>(widget);
    return windowWidget != nullptr ? windowWidget->Window() : nullptr;
}

BView* FindInMenu(BMenu* menu, int32 token)
{
    // Submenus are reached through their items, not as child views, so they are searched depth
    // first by token.
    for (int32 index = 0; index < menu->CountItems(); index++) {
        BMenu* submenu = menu->ItemAt(index)->Submenu();
        if (submenu == nullptr)
            continue;
        if (submenu->Token() == token)
            return submenu;
        if (BView* found = FindInMenu(submenu, token))
            return found;
    }
    return nullptr;
}

// The view with that token in the tree under view, or in the menus hanging from its menus.
BView* FindIn(BView* view, int32 token)
{
    // The view itself first, then menus reached through items, then a menu field's menu, then the
    // child views in order.
    if (view == nullptr)
        return nullptr;
    if (view->Token() == token)
        return view;
    if (auto* menu = dynamic_cast<BMenu*>(view)) {
        if (BView* found = FindInMenu(menu, token))
            return found;
    }
    if (auto* field = dynamic_cast<BMenuField*>(view)) {
        if (field->Menu() != nullptr && field->Menu()->Token() == token)
            return field->Menu();
    }
    for (int32 index = 0; index < view->CountChildren(); index++) {
        if (BView* found = FindIn(view->ChildAt(index), token))
            return found;
    }
    return nullptr;
}

BView* FindView(const QWidget* widget, int32 token)
{
    BWindow* window = WindowOf(widget);
    return window != nullptr ? FindIn(window->TopView(), token) : nullptr;
}

accessible_info InfoOf(const BView* view)
{
    accessible_info info;
    view->GetAccessibleInfo(&info);
    return info;
}

// The views shown as the children of parent: hidden ones left out, a text control shown
// as its field, which takes the control's label as its name.
std::vector<BView*> ShownChildren(const BView* parent)
{
    // A null parent gives no children.
    std::vector<BView*> shown;
    if (parent == nullptr)
        return shown;
    for (int32 index = 0; index < parent->CountChildren(); index++) {
        BView* child = parent->ChildAt(index);
        // A view whose accessible role is hidden is left out along with everything under it.
        if (child->IsHidden() || InfoOf(child).role == B_ACCESSIBLE_HIDDEN)
            continue;
        // Only the text view of a text control is shown; the control's other children are not.
        if (auto* control = dynamic_cast<BTextControl*>(child)) {
            if (control->TextView() != nullptr)
                shown.push_back(control->TextView());
            continue;
        }
        // A menu field shows its menu itself.
        if (dynamic_cast<const BMenuField*>(parent) != nullptr && dynamic_cast<BMenuBar*>(child))
            continue;
        shown.push_back(child);
    }
    return shown;
}

BTextControl* ControlOfField(const BView* view)
{
    // A text view is a field only when its direct parent is a text control.
    if (dynamic_cast<const BTextView*>(view) == nullptr)
        return nullptr;
    return dynamic_cast<BTextControl*>(view->Parent());
}

QString String(const char* text)
{
    return text != nullptr ? QString::fromUtf8(text) : QString();
}

QRect ScreenRect(const BView* view)
{
    if (view->Window() == nullptr)
        return {};
    // A view outside any window has no place on screen and gives an empty rect.
    return kit_private::PixelRect(view->ConvertToScreen(view->Bounds()));
}

QString ShortcutText(const BMenuItem* item)
{
    uint32 modifiers = 0;
    // Shortcut returns the key and fills modifiers. A key of 0 means the item has none.
    char key = item->Shortcut(&modifiers);
    if (key == 0)
        return {};
    QString text;
    // The kit's command key reads as Ctrl and its control key as Meta. Command and shift with 's'
    // give "Ctrl+Shift+S".
    if ((modifiers & B_CONTROL_KEY) != 0)
        text += QStringLiteral("Meta+");
    if ((modifiers & B_COMMAND_KEY) != 0)
        text += QStringLiteral("Ctrl+");
    if ((modifiers & B_OPTION_KEY) != 0)
        text += QStringLiteral("Alt+");
    if ((modifiers & B_SHIFT_KEY) != 0)
        text += QStringLiteral("Shift+");
    return text + QString(QChar::fromLatin1(key)).toUpper();
}

// Actions ---------------------------------------------------------------------------------

// Runs action on window's looper, with the window locked, as its input is handled.
void PostAction(BWindow* window, std::function<void()> action)
{
    // The action is stored under the lock before the message goes out, so the looper finds it as
    // soon as the message arrives.
    int64 number;
    {
        std::lock_guard<std::mutex> lock(sActionsLock);
        number = ++sNextAction;
        sActions[number] = std::move(action);
    }
    BMessage message(kit_private::kAccessibleActionMessage);
    message.AddInt64("action", number);
    // When the message cannot be posted, the action is taken back out so it does not stay in
    // sActions.
    if (window->PostMessage(&message, window) != B_OK) {
        std::lock_guard<std::mutex> lock(sActionsLock);
        sActions.erase(number);
    }
}

// Runs action on the looper of the window of widget, with the view of that token, if it is
// still there by then.
void PostViewAction(const QWidget* widget, int32 token, std::function<void(BView*)> action)
{
    BWindow* window = WindowOf(widget);
    if (window == nullptr)
        return;
    // The lambda captures the token, not the view. The view is looked up again on the looper, and
    // one gone by then is skipped.
    PostAction(window, [window, token, action = std::move(action)] {
        if (BView* view = FindIn(window->TopView(), token))
            action(view);
    });
}

// A click at the middle of the view, posted as the window's input: for views the kit
// does not know, which act on the pointer.
bool PostClick(BView* view)
{
    BWindow* window = view->Window();
    if (window == nullptr)
        return false;
    // The click goes only where the view itself would take it. If its visible part is empty, or
    // another view lies over its middle, nothing is posted and the result is false.
    QRect visible = kit_private::VisibleWindowRect(view);
    if (visible.isEmpty())
        return false;
    BPoint where(visible.center().x(), visible.center().y());
    if (kit_private::ViewAt(window, where) != view)
        return false;
    // A down and then an up at the same point make one primary-button click. Only the down carries
    // the click count and the pressed button.
    for (uint32 what : { B_MOUSE_DOWN, B_MOUSE_UP }) {
        BMessage message(what);
        message.AddInt64("when", system_time());
        message.AddPoint("where", where);
        message.AddInt32("modifiers", 0);
        message.AddInt32("buttons", what == B_MOUSE_DOWN ? B_PRIMARY_MOUSE_BUTTON : 0);
        if (what == B_MOUSE_DOWN) {
            message.AddInt32("clicks", 1);
            message.AddInt32("_kit_pressed_button_", B_PRIMARY_MOUSE_BUTTON);
        }
        window->PostMessage(&message, window);
    }
    return true;
}

// Chooses a menu item as the menus would: the window's menus are brought up to date first
// (an item may be disabled by then), a radio menu marks it, and it is invoked.
void ChooseItem(BMenu* menu, const BMenuItem* chosen)
{
    BMenuItem* item = nullptr;
    // The item is matched by pointer, so one removed meanwhile is not invoked. Items that open a
    // submenu are not chosen.
    for (int32 index = 0; index < menu->CountItems() && item == nullptr; index++) {
        if (menu->ItemAt(index) == chosen)
            item = menu->ItemAt(index);
    }
    if (item == nullptr || item->Submenu() != nullptr)
        return;
    // Walks up to the top menu to tell a window's menu bar from a menu field's bar. Only a
    // window's own bar is wrapped in MenusBeginning and MenusEnded.
    const BMenu* top = menu;
    while (top->Supermenu() != nullptr)
        top = top->Supermenu();
    BWindow* window = top->Window();
    auto* bar = dynamic_cast<const BMenuBar*>(top);
    bool field = bar != nullptr && dynamic_cast<BMenuField*>(bar->Parent()) != nullptr;
    if (bar != nullptr && !field && window != nullptr)
        window->MenusBeginning();
    // Checked after MenusBeginning, which may have disabled the item.
    if (item->IsEnabled()) {
        if (menu->IsRadioMode())
            item->SetMarked(true);
        item->Invoke();
    }
    if (bar != nullptr && !field && window != nullptr)
        window->MenusEnded();
}

// Nodes -------------------------------------------------------------------------------------

QAccessibleInterface* WindowInterface(const QWidget* widget);
// Declared ahead because Node's methods and these helpers call each other.
QAccessibleInterface* ViewInterface(QWidget* widget, BView* view);
QAccessibleInterface* NodeFor(
    QWidget* widget, Kind kind, int32 token, int32 row = 0, int32 column = 0);

// A virtual child of a window widget: a view, a menu item, a list's row, cell or header.
class Node : public QAccessibleInterface,
             public QAccessibleActionInterface,
             public QAccessibleValueInterface,
             public QAccessibleTableInterface,
             public QAccessibleTableCellInterface {
public:
    // A node keeps no view pointer, only the widget through a QPointer and the tokens. Everything
    // else is resolved again at each question.
    Node(QWidget* widget, Kind kind, int32 token, int32 row, int32 column,
        const BMenuItem* item = nullptr)
        : fWidget(widget)
        , fKind(kind)
        , fToken(token)
        , fRow(row)
        , fColumn(column)
        , fItem(item)
    {
    }

    // A row node for row 5 becomes invalid once the list holds 5 items or fewer.
    bool isValid() const override
    {
        KitLockScope lock;
        if (View() == nullptr)
            return false;
        switch (fKind) {
        case Kind::View:
            return true;
        case Kind::MenuItem:
            return Item() != nullptr;
        case Kind::Row:
            return fRow < List()->CountItems();
        case Kind::Cell:
            return fRow < List()->CountItems() && fColumn < Columns();
        case Kind::Header:
            return fColumn < Columns();
        }
        return false;
    }

    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        // The native window of the widget's top-level, or null once the widget is gone.
        return fWidget != nullptr ? fWidget->window()->windowHandle() : nullptr;
    }

    QAccessibleInterface* parent() const override
    {
        KitLockScope lock;
        BView* view = View();
        if (view == nullptr)
            return nullptr;
        // Menu items, rows, cells and headers belong to the view that holds them. A view's own
        // parent is worked out below.
        switch (fKind) {
        case Kind::MenuItem:
        case Kind::Row:
        case Kind::Cell:
        case Kind::Header:
            return ViewInterface(fWidget, view);
        case Kind::View:
            break;
        }
        // An open submenu's parent is the item it hangs from. A menu field's menu goes straight to
        // the field, skipping the field's bar.
        if (auto* menu = dynamic_cast<BMenu*>(view); menu != nullptr && menu->Superitem()) {
            BMenu* super = menu->Supermenu();
            auto* bar = dynamic_cast<BMenuBar*>(super);
            if (bar != nullptr && dynamic_cast<BMenuField*>(bar->Parent()) != nullptr)
                return ViewInterface(fWidget, bar->Parent());
            if (super != nullptr) {
                for (int32 index = 0; index < super->CountItems(); index++) {
                    // The parent item is found by its index in the supermenu, which NodeFor turns
                    // back into the item.
                    if (super->ItemAt(index) == menu->Superitem())
                        return NodeFor(fWidget, Kind::MenuItem, super->Token(), index);
                }
            }
        }
        // A text control's field skips the control, which is never shown itself. A view directly
        // under the top view, or without a parent, belongs to the window.
        BView* parent = view->Parent();
        if (BTextControl* control = ControlOfField(view))
            parent = control->Parent();
        BWindow* window = WindowOf(fWidget);
        if (parent == nullptr || window == nullptr || parent == window->TopView())
            return WindowInterface(fWidget);
        return ViewInterface(fWidget, parent);
    }

    int childCount() const override
    {
        KitLockScope lock;
        return static_cast<int>(Children().size());
    }

    QAccessibleInterface* child(int index) const override
    {
        KitLockScope lock;
        // A list's children are the header cells first, then the cells row by row. With 3 columns,
        // index 7 is 7 - 3 = 4, which is row 1, column 1. Without columns, each index is one row.
        if (fKind == Kind::View) {
            if (BListView* list = List(); list != nullptr && fKind == Kind::View) {
                // Large lists: cells made on demand, without listing every child.
                int32 columns = Columns();
                if (columns == 0) {
                    return index >= 0 && index < list->CountItems()
                        ? NodeFor(fWidget, Kind::Row, fToken, index)
                        : nullptr;
                }
                // columns * (items + 1) counts one header row plus one row of cells per item.
                if (index < 0 || index >= columns * (list->CountItems() + 1))
                    return nullptr;
                if (index < columns)
                    return NodeFor(fWidget, Kind::Header, fToken, 0, index);
                index -= columns;
                return NodeFor(fWidget, Kind::Cell, fToken, index / columns, index % columns);
            }
        }
        // Any other node builds its whole list of children and picks from it.
        std::vector<QAccessibleInterface*> children = Children();
        return index >= 0 && index < static_cast<int>(children.size()) ? children[index] : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        KitLockScope lock;
        // Mirrors child(): row r sits at r, header c at c, and cell (r, c) at columns + r *
        // columns + c.
        if (fKind == Kind::View && List() != nullptr) {
            auto* node = dynamic_cast<const Node*>(child);
            // A node of another list or another window gives -1.
            if (node == nullptr || node->fToken != fToken)
                return -1;
            int32 columns = Columns();
            if (node->fKind == Kind::Row)
                return node->fRow;
            if (node->fKind == Kind::Header)
                return node->fColumn;
            if (node->fKind == Kind::Cell)
                return columns + node->fRow * columns + node->fColumn;
            return -1;
        }
        std::vector<QAccessibleInterface*> children = Children();
        for (size_t index = 0; index < children.size(); index++) {
            if (children[index] == child)
                return static_cast<int>(index);
        }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        int count = childCount();
        // At most the first 512 children are tried, so a large list is not walked in full. Each
        // one is tested by its own rect.
        for (int index = 0; index < count && index < 512; index++) {
            QAccessibleInterface* candidate = child(index);
            if (candidate != nullptr && candidate->rect().contains(x, y))
                return candidate;
        }
        return nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        KitLockScope lock;
        // Only a focused list has a focus child: its current selection, as a row or as that row's
        // first cell.
        BListView* list = fKind == Kind::View ? List() : nullptr;
        if (list == nullptr || !list->IsFocus())
            return nullptr;
        int32 row = list->CurrentSelection();
        if (row < 0)
            return nullptr;
        return Columns() == 0 ? NodeFor(fWidget, Kind::Row, fToken, row)
                              : NodeFor(fWidget, Kind::Cell, fToken, row, 0);
    }

    QString text(QAccessible::Text type) const override
    {
        KitLockScope lock;
        BView* view = View();
        if (view == nullptr)
            return {};
        // Menu items, rows, cells and headers answer from their item or list. Views fall through
        // to accessible info and their class.
        switch (fKind) {
        case Kind::MenuItem: {
            BMenuItem* item = Item();
            if (item == nullptr)
                return {};
            if (type == QAccessible::Name)
                return String(item->Label());
            if (type == QAccessible::Accelerator)
                return ShortcutText(item);
            return {};
        }
        // A row has fColumn 0, so it reads as the first cell's text.
        case Kind::Row:
        case Kind::Cell:
            if (type == QAccessible::Name)
                return QString::fromStdString(List()->AccessibleCellText(fRow, fColumn));
            return {};
        case Kind::Header:
            if (type == QAccessible::Name)
                return QString::fromStdString(List()->AccessibleColumnName(fColumn));
            return {};
        case Kind::View:
            break;
        }
        accessible_info info = InfoOf(view);
        if (type == QAccessible::Description)
            return String(info.description.String());
        if (type == QAccessible::Value) {
            // A menu field's value is the label of its marked item, empty when none is marked.
            if (auto* field = dynamic_cast<BMenuField*>(view)) {
                BMenuItem* marked
                    = field->Menu() != nullptr ? field->Menu()->FindMarked() : nullptr;
                return marked != nullptr ? String(marked->Label()) : QString();
            }
            if (auto* string = dynamic_cast<BStringView*>(view))
                return String(string->Text());
            return {};
        }
        if (type != QAccessible::Name)
            return {};
        // A name given through accessible info wins. Otherwise the label is taken by what the view
        // is, tried in this order, so a text control's field takes the control's label first.
        if (info.name.Length() > 0)
            return String(info.name.String());
        if (BTextControl* control = ControlOfField(view))
            return String(control->Label());
        if (auto* control = dynamic_cast<BControl*>(view))
            return String(control->Label());
        if (auto* string = dynamic_cast<BStringView*>(view))
            return String(string->Text());
        if (auto* field = dynamic_cast<BMenuField*>(view))
            return String(field->Label());
        if (auto* menu = dynamic_cast<BMenu*>(view)) {
            if (menu->Superitem() != nullptr)
                return String(menu->Superitem()->Label());
            return {};
        }
        if (auto* box = dynamic_cast<BBox*>(view))
            return String(box->Label());
        // Text that cannot be edited is named by its content. Editable text has no name of its
        // own.
        if (auto* text = dynamic_cast<BTextView*>(view))
            return text->IsEditable() ? QString() : String(text->Text());
        return {};
    }

    // Names and values cannot be set from outside.
    void setText(QAccessible::Text, const QString&) override { }

    QRect rect() const override
    {
        KitLockScope lock;
        BView* view = View();
        if (view == nullptr)
            return {};
        switch (fKind) {
        case Kind::View:
            return ScreenRect(view);
        case Kind::MenuItem: {
            BMenuItem* item = Item();
            if (item == nullptr || view->Window() == nullptr)
                return {};
            // An item's frame is in its menu's coordinates, so it is converted through the menu
            // view.
            return kit_private::PixelRect(view->ConvertToScreen(item->Frame()));
        }
        case Kind::Row:
        case Kind::Cell: {
            if (view->Window() == nullptr)
                return {};
            // Rows and cells share their row's frame; cells are not given separate places.
            BRect frame = List()->ItemFrame(fRow);
            return kit_private::PixelRect(view->ConvertToScreen(frame));
        }
        case Kind::Header:
            // Headers have no place of their own on screen.
            return {};
        }
        return {};
    }

    QAccessible::Role role() const override
    {
        KitLockScope lock;
        BView* view = View();
        if (view == nullptr)
            return QAccessible::NoRole;
        switch (fKind) {
        case Kind::MenuItem: {
            BMenuItem* item = Item();
            return dynamic_cast<BSeparatorItem*>(item) != nullptr ? QAccessible::Separator
                                                                  : QAccessible::MenuItem;
        }
        case Kind::Row:
            return QAccessible::ListItem;
        case Kind::Cell:
            return QAccessible::Cell;
        case Kind::Header:
            return QAccessible::ColumnHeader;
        case Kind::View:
            break;
        }
        // The role from accessible info wins. DEFAULT and HIDDEN fall through to the view's class,
        // tested in this order, so a button is caught before the BControl test turns other
        // controls into check boxes.
        switch (InfoOf(view).role) {
        case B_ACCESSIBLE_PANEL:
            return QAccessible::Pane;
        case B_ACCESSIBLE_BUTTON:
            return QAccessible::Button;
        case B_ACCESSIBLE_CHECK_BOX:
            return QAccessible::CheckBox;
        case B_ACCESSIBLE_RADIO_BUTTON:
            return QAccessible::RadioButton;
        case B_ACCESSIBLE_LABEL:
            return QAccessible::StaticText;
        case B_ACCESSIBLE_STATUS:
            return QAccessible::StatusBar;
        case B_ACCESSIBLE_TOOL_BAR:
            return QAccessible::ToolBar;
        case B_ACCESSIBLE_SEPARATOR:
            return QAccessible::Separator;
        case B_ACCESSIBLE_DEFAULT:
        case B_ACCESSIBLE_HIDDEN:
            break;
        }
        if (dynamic_cast<BButton*>(view) != nullptr)
            return QAccessible::Button;
        if (dynamic_cast<BControl*>(view) != nullptr)
            return QAccessible::CheckBox;
        if (auto* text = dynamic_cast<BTextView*>(view))
            return text->IsEditable() ? QAccessible::EditableText : QAccessible::StaticText;
        if (dynamic_cast<BStringView*>(view) != nullptr)
            return QAccessible::StaticText;
        if (dynamic_cast<BScrollBar*>(view) != nullptr)
            return QAccessible::ScrollBar;
        if (dynamic_cast<BMenuField*>(view) != nullptr)
            return QAccessible::ComboBox;
        if (dynamic_cast<BMenuBar*>(view) != nullptr)
            return QAccessible::MenuBar;
        if (dynamic_cast<BMenu*>(view) != nullptr)
            return QAccessible::PopupMenu;
        if (auto* list = dynamic_cast<BListView*>(view)) {
            if (list->AccessibleColumnCount() == 0)
                return QAccessible::List;
            bool expanded = false;
            // A list with columns becomes a tree when one of its first 64 rows can expand; later
            // rows are not examined.
            for (int32 row = 0; row < list->CountItems() && row < 64; row++) {
                if (list->AccessibleRowExpandable(row, &expanded))
                    return QAccessible::Tree;
            }
            return QAccessible::Table;
        }
        if (auto* box = dynamic_cast<BBox*>(view))
            return box->Label() != nullptr ? QAccessible::Grouping : QAccessible::Pane;
        return QAccessible::Pane;
    }

    QAccessible::State state() const override
    {
        KitLockScope lock;
        QAccessible::State state;
        BView* view = View();
        // A node whose view is gone reports only invalid.
        if (view == nullptr) {
            state.invalid = true;
            return state;
        }
        BWindow* window = view->Window();
        bool windowActive = window != nullptr && window->IsActive();
        if (view->IsHidden())
            state.invisible = true;
        switch (fKind) {
        case Kind::MenuItem: {
            BMenuItem* item = Item();
            if (item == nullptr)
                return state;
            state.disabled = !item->IsEnabled();
            state.focusable = !state.disabled;
            // Items are checkable in radio menus, or when marked, so a plain marked item reads as
            // checked.
            if (Menu()->IsRadioMode() || item->IsMarked()) {
                state.checkable = true;
                state.checked = item->IsMarked();
            }
            state.hasPopup = item->Submenu() != nullptr;
            return state;
        }
        case Kind::Row:
        case Kind::Cell: {
            BListView* list = List();
            state.selectable = true;
            state.focusable = true;
            state.selected = list->IsItemSelected(fRow);
            // Only the current selection of the focused list in the active window reads as
            // focused.
            state.focused = state.selected && list->IsFocus() && windowActive
                && list->CurrentSelection() == fRow;
            BListItem* item = list->ItemAt(fRow);
            state.disabled = item != nullptr && !item->IsEnabled();
            bool expanded = false;
            // Expansion belongs to a row, or in a table to its first cell.
            if ((fKind == Kind::Row || fColumn == 0)
                && list->AccessibleRowExpandable(fRow, &expanded)) {
                state.expandable = true;
                state.expanded = expanded;
                state.collapsed = !expanded;
            }
            // Both rects are in window coordinates: the row's frame moved by the list's offset,
            // against the list's visible part. A row outside it is offscreen.
            QRect visible = kit_private::VisibleWindowRect(list);
            QRect row = kit_private::PixelRect(list->ItemFrame(fRow))
                            .translated(kit_private::ViewToWindowOffset(list));
            if (!visible.intersects(row))
                state.offscreen = true;
            return state;
        }
        case Kind::Header:
            return state;
        case Kind::View:
            break;
        }
        accessible_info info = InfoOf(view);
        // Views are focusable when navigable; text views, menu fields and lists change this below.
        state.focusable = (view->Flags() & B_NAVIGABLE) != 0;
        state.focused = window != nullptr && window->CurrentFocus() == view && windowActive;
        if (!info.enabled)
            state.disabled = true;
        if (info.role == B_ACCESSIBLE_BUTTON)
            state.pressed = info.pressed;
        if (info.role == B_ACCESSIBLE_CHECK_BOX || info.role == B_ACCESSIBLE_RADIO_BUTTON) {
            state.checkable = true;
            state.checked = info.checked;
        }
        // A button's pressed state comes from its value. Other controls, except a text control's
        // field, read as checkable and checked when on.
        if (auto* button = dynamic_cast<BButton*>(view)) {
            state.pressed = button->Value() == B_CONTROL_ON;
            state.defaultButton = button->IsDefault();
        } else if (auto* control = dynamic_cast<BControl*>(view);
                   control != nullptr && ControlOfField(view) == nullptr) {
            state.checkable = true;
            state.checked = control->Value() == B_CONTROL_ON;
        }
        if (auto* control = dynamic_cast<BControl*>(view);
            control != nullptr && !control->IsEnabled())
            state.disabled = true;
        if (BTextControl* control = ControlOfField(view);
            control != nullptr && !control->IsEnabled())
            state.disabled = true;
        if (auto* text = dynamic_cast<BTextView*>(view)) {
            state.editable = text->IsEditable();
            state.readOnly = !text->IsEditable();
            state.selectableText = text->IsSelectable();
            // A text view can take focus exactly when its text can be selected.
            state.focusable = text->IsSelectable();
            state.passwordEdit = text->IsTypingHidden();
            if (ControlOfField(view) == nullptr)
                state.multiLine = true;
        }
        if (auto* menu = dynamic_cast<BMenu*>(view); menu != nullptr && !menu->IsEnabled())
            state.disabled = true;
        if (auto* field = dynamic_cast<BMenuField*>(view)) {
            state.hasPopup = true;
            state.focusable = true;
            if (field->Menu() != nullptr && !field->Menu()->IsEnabled())
                state.disabled = true;
        }
        if (auto* list = dynamic_cast<BListView*>(view)) {
            state.focusable = true;
            if (list->ListType() == B_MULTIPLE_SELECTION_LIST)
                state.multiSelectable = true;
        }
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        KitLockScope lock;
        BView* view = View();
        if (view == nullptr)
            return nullptr;
        // Every live node answers as an action interface. Values go only to scroll bars, tables
        // only to lists with columns, and table cells to cells and headers. A node whose view is
        // gone answers nothing.
        switch (type) {
        case QAccessible::ActionInterface:
            return static_cast<QAccessibleActionInterface*>(this);
        case QAccessible::ValueInterface:
            if (fKind == Kind::View && dynamic_cast<BScrollBar*>(view) != nullptr)
                return static_cast<QAccessibleValueInterface*>(this);
            return nullptr;
        case QAccessible::TableInterface:
            if (fKind == Kind::View && List() != nullptr && Columns() > 0)
                return static_cast<QAccessibleTableInterface*>(this);
            return nullptr;
        case QAccessible::TableCellInterface:
            if (fKind == Kind::Cell || fKind == Kind::Header)
                return static_cast<QAccessibleTableCellInterface*>(this);
            return nullptr;
        default:
            return nullptr;
        }
    }

    // Actions.

    QStringList actionNames() const override
    {
        KitLockScope lock;
        BView* view = View();
        if (view == nullptr)
            return {};
        // Items with a submenu, and separators, offer no action.
        switch (fKind) {
        case Kind::MenuItem: {
            BMenuItem* item = Item();
            if (item == nullptr || item->Submenu() != nullptr
                || dynamic_cast<BSeparatorItem*>(item) != nullptr)
                return {};
            return { pressAction() };
        }
        case Kind::Row:
        case Kind::Cell: {
            QStringList names { pressAction() };
            bool expanded = false;
            // Besides press, an expandable row offers expand or collapse, whichever would change
            // it.
            if ((fKind == Kind::Row || fColumn == 0)
                && List()->AccessibleRowExpandable(fRow, &expanded))
                names << (expanded ? decreaseAction() : increaseAction());
            return names;
        }
        case Kind::Header:
            return {};
        case Kind::View:
            break;
        }
        accessible_info info = InfoOf(view);
        // Views with a button-like role offer press only.
        if (info.role == B_ACCESSIBLE_BUTTON || info.role == B_ACCESSIBLE_CHECK_BOX
            || info.role == B_ACCESSIBLE_RADIO_BUTTON)
            return { pressAction() };
        // Other controls, but neither a text control nor its field, offer press, plus focus when
        // navigable.
        if (dynamic_cast<BControl*>(view) != nullptr && ControlOfField(view) == nullptr
            && dynamic_cast<BTextControl*>(view) == nullptr) {
            if ((view->Flags() & B_NAVIGABLE) != 0)
                return { pressAction(), setFocusAction() };
            return { pressAction() };
        }
        if ((view->Flags() & B_NAVIGABLE) != 0 || dynamic_cast<BTextView*>(view) != nullptr)
            return { setFocusAction() };
        return {};
    }

    // Plain English descriptions, not translated here.
    QString localizedActionDescription(const QString& name) const override
    {
        if (name == pressAction())
            return QStringLiteral("Press");
        if (name == increaseAction())
            return QStringLiteral("Expand");
        if (name == decreaseAction())
            return QStringLiteral("Collapse");
        if (name == setFocusAction())
            return QStringLiteral("Focus");
        return {};
    }

    // Nothing runs here. Each action is posted to the view's looper with tokens, indices and the
    // item pointer only.
    void doAction(const QString& name) override
    {
        KitLockScope lock;
        BView* view = View();
        if (view == nullptr)
            return;
        // Copied so that the lambda below need not capture this, since the node may be forgotten
        // before the looper runs it.
        int32 row = fRow;
        switch (fKind) {
        case Kind::MenuItem:
            if (name == pressAction()) {
                const BMenuItem* item = fItem;
                PostViewAction(fWidget, fToken,
                    [item](BView* menu) { ChooseItem(static_cast<BMenu*>(menu), item); });
            }
            return;
        case Kind::Row:
        case Kind::Cell:
            if (name == pressAction())
                selectRow(fRow);
            else if (name == increaseAction() || name == decreaseAction()) {
                bool expand = name == increaseAction();
                PostViewAction(fWidget, fToken, [row, expand](BView* list) {
                    static_cast<BListView*>(list)->AccessibleSetRowExpanded(row, expand);
                });
            }
            return;
        case Kind::Header:
            return;
        case Kind::View:
            break;
        }
        if (name == setFocusAction()) {
            PostViewAction(fWidget, fToken, [](BView* target) { target->MakeFocus(true); });
            return;
        }
        if (name != pressAction())
            return;
        accessible_info info = InfoOf(view);
        if (info.role == B_ACCESSIBLE_BUTTON || info.role == B_ACCESSIBLE_CHECK_BOX
            || info.role == B_ACCESSIBLE_RADIO_BUTTON) {
            // Views with a button-like role get a real click, so their own mouse handling runs.
            PostClick(view);
            return;
        }
        PostViewAction(fWidget, fToken, [](BView* target) {
            auto* control = dynamic_cast<BControl*>(target);
            if (control == nullptr || !control->IsEnabled())
                return;
            if (dynamic_cast<BButton*>(control) != nullptr) {
                // As the keyboard presses it: the press shows while the message goes out.
                control->SetValue(B_CONTROL_ON);
                control->Invoke();
                control->SetValue(B_CONTROL_OFF);
                return;
            }
            // Other controls toggle: on becomes off, anything else becomes on, and the control is
            // invoked.
            control->SetValue(control->Value() == B_CONTROL_ON ? B_CONTROL_OFF : B_CONTROL_ON);
            control->Invoke();
        });
    }

    QStringList keyBindingsForAction(const QString& name) const override
    {
        // Only menu items have key bindings: their shortcut, as text() gives it.
        if (fKind != Kind::MenuItem || name != pressAction())
            return {};
        QString shortcut = text(QAccessible::Accelerator);
        return shortcut.isEmpty() ? QStringList() : QStringList { shortcut };
    }

    // Values (scroll bars).

    QVariant currentValue() const override
    {
        // Only scroll bars have values; any other view gives an empty QVariant.
        KitLockScope lock;
        auto* bar = dynamic_cast<BScrollBar*>(View());
        return bar != nullptr ? QVariant(static_cast<double>(bar->Value())) : QVariant();
    }
    void setCurrentValue(const QVariant& value) override
    {
        KitLockScope lock;
        // The value is converted now; the bar is set on its looper, if still there.
        float target = static_cast<float>(value.toDouble());
        PostViewAction(fWidget, fToken, [target](BView* view) {
            if (auto* bar = dynamic_cast<BScrollBar*>(view))
                bar->SetValue(target);
        });
    }
    QVariant maximumValue() const override
    {
        KitLockScope lock;
        // Range and steps fall back to 0..0 and 1 when the view is not a scroll bar.
        float min = 0, max = 0;
        if (auto* bar = dynamic_cast<BScrollBar*>(View()))
            bar->GetRange(&min, &max);
        return static_cast<double>(max);
    }
    QVariant minimumValue() const override
    {
        KitLockScope lock;
        float min = 0, max = 0;
        if (auto* bar = dynamic_cast<BScrollBar*>(View()))
            bar->GetRange(&min, &max);
        return static_cast<double>(min);
    }
    QVariant minimumStepSize() const override
    {
        KitLockScope lock;
        float small = 1, big = 1;
        if (auto* bar = dynamic_cast<BScrollBar*>(View()))
            bar->GetSteps(&small, &big);
        return static_cast<double>(small);
    }

    // Tables (column lists): row 0 of the children is the header.

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        KitLockScope lock;
        BListView* list = List();
        if (list == nullptr || row < 0 || row >= list->CountItems() || column < 0
            || column >= Columns())
            return nullptr;
        return NodeFor(fWidget, Kind::Cell, fToken, row, column);
    }
    // Whole rows are selected, so each selected row counts every column: 2 rows of 3 columns give
    // 6.
    int selectedCellCount() const override { return selectedRowCount() * columnCount(); }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> cells;
        int columns = columnCount();
        for (int row : selectedRows()) {
            for (int column = 0; column < columns; column++)
                cells << cellAt(row, column);
        }
        return cells;
    }
    QString columnDescription(int column) const override
    {
        KitLockScope lock;
        BListView* list = List();
        return list != nullptr ? QString::fromStdString(list->AccessibleColumnName(column))
                               : QString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return static_cast<int>(selectedRows().size()); }
    int columnCount() const override
    {
        KitLockScope lock;
        return List() != nullptr ? Columns() : 0;
    }
    int rowCount() const override
    {
        KitLockScope lock;
        BListView* list = List();
        return list != nullptr ? list->CountItems() : 0;
    }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override
    {
        KitLockScope lock;
        QList<int> rows;
        BListView* list = List();
        if (list == nullptr)
            return rows;
        // CurrentSelection(i) gives the i-th selected row in turn, until a negative value ends the
        // list.
        for (int32 index = 0;; index++) {
            int32 row = list->CurrentSelection(index);
            if (row < 0)
                break;
            rows << row;
        }
        return rows;
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override
    {
        KitLockScope lock;
        BListView* list = List();
        return list != nullptr && list->IsItemSelected(row);
    }
    bool selectRow(int row) override
    {
        KitLockScope lock;
        if (List() == nullptr || row < 0)
            return false;
        // A multiple-selection list adds the row to its selection instead of replacing it.
        bool extend = List()->ListType() == B_MULTIPLE_SELECTION_LIST;
        PostViewAction(fWidget, fToken, [row, extend](BView* view) {
            auto* list = static_cast<BListView*>(view);
            // Checked again on the looper, since the list may have shrunk meanwhile.
            if (row < list->CountItems()) {
                list->Select(row, extend);
                list->ScrollToSelection();
            }
        });
        return true;
    }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override
    {
        KitLockScope lock;
        if (List() == nullptr || row < 0)
            return false;
        PostViewAction(
            fWidget, fToken, [row](BView* view) { static_cast<BListView*>(view)->Deselect(row); });
        return true;
    }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override { }

    // Cells.

    bool isSelected() const override
    {
        KitLockScope lock;
        return fKind == Kind::Cell && List() != nullptr && List()->IsItemSelected(fRow);
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override
    {
        KitLockScope lock;
        if (fKind != Kind::Cell || List() == nullptr)
            return {};
        return { NodeFor(fWidget, Kind::Header, fToken, 0, fColumn) };
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return fColumn; }
    // Headers sit above row 0, so their row index is -1.
    int rowIndex() const override { return fKind == Kind::Header ? -1 : fRow; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override
    {
        KitLockScope lock;
        BView* view = View();
        return view != nullptr ? ViewInterface(fWidget, view) : nullptr;
    }

    Kind NodeKind() const { return fKind; }
    int32 Token() const { return fToken; }

private:
    // With the kit lock held: the view this node shows or belongs to, or null once gone.
    BView* View() const { return fWidget != nullptr ? FindView(fWidget, fToken) : nullptr; }
    // The view as a menu, or null when it is not one or is gone.
    BMenu* Menu() const { return dynamic_cast<BMenu*>(View()); }
    // A menu item's item, while it is still in its menu.
    BMenuItem* Item() const
    {
        // The item is matched by pointer in its menu's current items. A removed item gives null
        // even if another now sits at its old index.
        BMenu* menu = Menu();
        for (int32 index = 0; menu != nullptr && index < menu->CountItems(); index++) {
            if (menu->ItemAt(index) == fItem)
                return menu->ItemAt(index);
        }
        return nullptr;
    }
    BListView* List() const { return dynamic_cast<BListView*>(View()); }
    int32 Columns() const
    {
        BListView* list = List();
        return list != nullptr ? list->AccessibleColumnCount() : 0;
    }

    // The children, with the kit lock held (lists answer child() themselves).
    std::vector<QAccessibleInterface*> Children() const
    {
        std::vector<QAccessibleInterface*> children;
        BView* view = View();
        if (view == nullptr)
            return children;
        switch (fKind) {
        case Kind::MenuItem: {
            BMenuItem* item = Item();
            if (item != nullptr && item->Submenu() != nullptr)
                children.push_back(NodeFor(fWidget, Kind::View, item->Submenu()->Token()));
            return children;
        }
        case Kind::Row:
        case Kind::Cell:
        case Kind::Header:
            return children;
        case Kind::View:
            break;
        }
        if (auto* list = dynamic_cast<BListView*>(view)) {
            int32 columns = Columns();
            // Without columns there is one child per item. With columns there is one per column
            // for each item plus the header row: 3 columns and 4 items give 15.
            int32 count = (columns == 0 ? 1 : columns) * (list->CountItems() + (columns ? 1 : 0));
            children.resize(static_cast<size_t>(count), nullptr);
            for (int32 index = 0; index < count; index++)
                children[static_cast<size_t>(index)] = child(index);
            return children;
        }
        if (auto* field = dynamic_cast<BMenuField*>(view)) {
            if (field->Menu() != nullptr)
                children.push_back(NodeFor(fWidget, Kind::View, field->Menu()->Token()));
            return children;
        }
        if (auto* menu = dynamic_cast<BMenu*>(view)) {
            for (int32 index = 0; index < menu->CountItems(); index++)
                children.push_back(NodeFor(fWidget, Kind::MenuItem, fToken, index));
            return children;
        }
        // Views with a button role are leaves, whatever views they contain.
        if (InfoOf(view).role == B_ACCESSIBLE_BUTTON)
            return children;
        for (BView* child : ShownChildren(view))
            children.push_back(ViewInterface(fWidget, child));
        return children;
    }

    QPointer<QWidget> fWidget;
    Kind fKind;
    int32 fToken;
    int32 fRow;
    int32 fColumn;
    const BMenuItem* fItem;
};

// Menu items are keyed by the item at that index now, with row reset to 0, so an item keeps its
// node while items before it come and go. An index past the end gives a null item.
QAccessibleInterface* NodeFor(QWidget* widget, Kind kind, int32 token, int32 row, int32 column)
{
    const BMenuItem* item = nullptr;
    if (kind == Kind::MenuItem) {
        auto* menu = dynamic_cast<BMenu*>(FindView(widget, token));
        item = menu != nullptr ? menu->ItemAt(row) : nullptr;
        row = 0;
    }
    Key key { widget, kind, token, row, column, item };
    auto found = sNodes.find(key);
    if (found != sNodes.end()) {
        // The id is checked against Qt's registry. When its interface is gone, a new node is made
        // and registered under the same key.
        if (QAccessibleInterface* node = QAccessible::accessibleInterface(found->second))
            return node;
    }
    auto* node = new Node(widget, kind, token, row, column, item);
    sNodes[key] = QAccessible::registerAccessibleInterface(node);
    return node;
}

// Forgets the nodes of a view (of every kind when rowsOnly is false; only its rows,
// cells and headers otherwise) of the window widget.
void ForgetNodes(const QWidget* widget, int32 token, bool rowsOnly)
{
    // Each entry is erased before its interface is deleted, so the map never keeps the id of a
    // deleted node.
    for (auto node = sNodes.begin(); node != sNodes.end();) {
        const Key& key = node->first;
        // With rowsOnly, a list keeps its own node while the nodes of its rows, cells and headers
        // go.
        bool rows = key.kind == Kind::Row || key.kind == Kind::Cell || key.kind == Kind::Header;
        if (key.widget == widget && key.token == token && (!rowsOnly || rows)) {
            QAccessible::Id id = node->second;
            node = sNodes.erase(node);
            if (QAccessible::accessibleInterface(id) != nullptr)
                QAccessible::deleteAccessibleInterface(id);
        } else {
            ++node;
        }
    }
}

void ForgetWindow(const QWidget* widget)
{
    for (auto node = sNodes.begin(); node != sNodes.end();) {
        if (node->first.widget == widget) {
            QAccessible::Id id = node->second;
            node = sNodes.erase(node);
            if (QAccessible::accessibleInterface(id) != nullptr)
                QAccessible::deleteAccessibleInterface(id);
        } else {
            ++node;
        }
    }
}

BTextView* TextViewWithNative(BView* view, const QObject* native);

// A text view's native widget, seen as the view's text field: its text, caret and
// selection are the widget's (whose own notices tell of typing and caret moves), its name
// the label of the text control around it, its place in the tree the view's.
class TextField final : public QAccessibleWidget,
                        public QAccessibleTextInterface,
                        public QAccessibleEditableTextInterface {
public:
    // QAccessibleWidget serves the widget's geometry and base state. The view answers name and
    // editability, and the widget its text and caret.
    explicit TextField(QPlainTextEdit* edit)
        : QAccessibleWidget(edit, QAccessible::EditableText)
        , fEdit(edit)
    {
    }

    QAccessibleInterface* parent() const override
    {
        KitLockScope lock;
        BView* view = View();
        // Before the text view is found in a window, the widget's own parent is used.
        if (view == nullptr)
            return QAccessibleWidget::parent();
        BView* parent = view->Parent();
        if (BTextControl* control = ControlOfField(view))
            parent = control->Parent();
        BWindow* window = view->Window();
        if (parent == nullptr || window == nullptr || parent == window->TopView())
            return WindowInterface(WindowWidget());
        return ViewInterface(WindowWidget(), parent);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QAccessible::Role role() const override
    {
        KitLockScope lock;
        auto* text = dynamic_cast<BTextView*>(View());
        return text == nullptr || text->IsEditable() ? QAccessible::EditableText
                                                     : QAccessible::StaticText;
    }

    QString text(QAccessible::Text type) const override
    {
        KitLockScope lock;
        BView* view = View();
        if (view == nullptr)
            return {};
        if (type == QAccessible::Name) {
            accessible_info info = InfoOf(view);
            if (info.name.Length() > 0)
                return String(info.name.String());
            if (BTextControl* control = ControlOfField(view))
                return String(control->Label());
            // Text that cannot be edited (an alert's) is read as a label is.
            auto* text = static_cast<BTextView*>(view);
            return text->IsEditable() ? QString() : String(text->Text());
        }
        // The value is the widget's text, which mirrors the view's.
        if (type == QAccessible::Value)
            return fEdit != nullptr ? fEdit->toPlainText() : QString();
        if (type == QAccessible::Description)
            return String(InfoOf(view).description.String());
        return {};
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        KitLockScope lock;
        auto* text = dynamic_cast<BTextView*>(View());
        if (text == nullptr)
            return state;
        state.editable = text->IsEditable();
        state.readOnly = !text->IsEditable();
        state.selectableText = text->IsSelectable();
        state.passwordEdit = text->IsTypingHidden();
        // A field inside a text control is a single line; any other text view is multi-line.
        state.multiLine = ControlOfField(text) == nullptr;
        if (BTextControl* control = ControlOfField(text);
            control != nullptr && !control->IsEnabled())
            state.disabled = true;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The text interface is always offered; the editable one only while the view can be
        // edited.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface) {
            KitLockScope lock;
            auto* text = dynamic_cast<BTextView*>(View());
            if (text != nullptr && text->IsEditable())
                return static_cast<QAccessibleEditableTextInterface*>(this);
            return nullptr;
        }
        return QAccessibleWidget::interface_cast(type);
    }

    // The text, caret and selection as the widget shows them.

    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        // The widget has a single selection, so only index 0 is answered.
        if (fEdit == nullptr || index != 0)
            return;
        QTextCursor cursor = fEdit->textCursor();
        *start = cursor.selectionStart();
        *end = cursor.selectionEnd();
    }
    int selectionCount() const override
    {
        return fEdit != nullptr && fEdit->textCursor().hasSelection() ? 1 : 0;
    }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override
    {
        int position = cursorPosition();
        setSelection(0, position, position);
    }
    // The widget's character offsets become byte offsets into the view's UTF-8 text. The selection
    // is then made on the looper through the view's Select.
    void setSelection(int, int start, int end) override
    {
        KitLockScope lock;
        BView* view = View();
        if (view == nullptr || fEdit == nullptr)
            return;
        int32 from = ByteOffset(start);
        int32 to = ByteOffset(end);
        PostViewAction(WindowWidget(), view->Token(), [from, to](BView* target) {
            if (auto* text = dynamic_cast<BTextView*>(target))
                text->Select(from, to);
        });
    }
    int cursorPosition() const override
    {
        return fEdit != nullptr ? fEdit->textCursor().position() : 0;
    }
    void setCursorPosition(int position) override { setSelection(0, position, position); }
    QString text(int start, int end) const override
    {
        if (fEdit == nullptr)
            return {};
        QString all = fEdit->toPlainText();
        // A negative end, or one past the text, means the end of the text.
        if (end < 0 || end > all.size())
            end = static_cast<int>(all.size());
        return all.mid(start, end - start);
    }
    int characterCount() const override
    {
        return fEdit != nullptr ? static_cast<int>(fEdit->toPlainText().size()) : 0;
    }
    QRect characterRect(int offset) const override
    {
        if (fEdit == nullptr)
            return {};
        QTextCursor cursor(fEdit->document());
        // The offset is clamped into 0..count, so any offset gives a caret rect. The rect is
        // widened to at least one average character.
        cursor.setPosition(std::clamp(offset, 0, characterCount()));
        QRect rect = fEdit->cursorRect(cursor);
        rect.setWidth(std::max(rect.width(), fEdit->fontMetrics().averageCharWidth()));
        // The rect is mapped from the viewport to global coordinates, as screen readers expect.
        return QRect(fEdit->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        if (fEdit == nullptr)
            return -1;
        return fEdit->cursorForPosition(fEdit->viewport()->mapFromGlobal(point)).position();
    }
    void scrollToSubstring(int, int) override { }
    // No attributes: the whole text is one run.
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        (void)offset;
        return {};
    }

    // Editing through the view's own calls, on its looper.

    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    // The range is deleted first, then the text inserted at its start. Replacing 1..2 of "abc"
    // with "X" gives "aXc".
    void replaceText(int start, int end, const QString& text) override
    {
        KitLockScope lock;
        BView* field = View();
        if (field == nullptr)
            return;
        int32 from = ByteOffset(start);
        int32 to = ByteOffset(end);
        // toStdString gives the text as UTF-8, the encoding the view's Insert takes here.
        std::string bytes = text.toStdString();
        PostViewAction(WindowWidget(), field->Token(), [from, to, bytes](BView* target) {
            auto* view = dynamic_cast<BTextView*>(target);
            if (view == nullptr || !view->IsEditable())
                return;
            // An empty range deletes nothing, so an insert leaves the text around it as it was.
            if (to > from)
                view->Delete(from, to);
            if (!bytes.empty())
                view->Insert(from, bytes.c_str(), static_cast<int32>(bytes.size()));
        });
    }

private:
    // The window widget the field is in, and with the kit lock held its view; found again
    // at each question, since the field may be made before its view is in a window.
    KitWindowWidget* WindowWidget() const
    {
        // Climbs the widget's parents to the nearest kit window widget.
        for (QWidget* up = fEdit != nullptr ? fEdit->parentWidget() : nullptr; up != nullptr;
             up = up->parentWidget()) {
            if (auto* widget = dynamic_cast<KitWindowWidget*>(up))
                return widget;
        }
        return nullptr;
    }
    BTextView* View() const;

    // The widget's character offset as a byte offset into the view's UTF-8 text.
    int32 ByteOffset(int offset) const
    {
        // "é1" at offset 1 gives 2, since é takes two bytes in UTF-8.
        QString all = fEdit != nullptr ? fEdit->toPlainText() : QString();
        offset = std::clamp(offset, 0, static_cast<int>(all.size()));
        return static_cast<int32>(all.left(offset).toUtf8().size());
    }

    QPointer<QPlainTextEdit> fEdit;
};

// A window widget: the window's title and kind, its views as children.
class WindowAccessible final : public QAccessibleWidget {
public:
    explicit WindowAccessible(KitWindowWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Window)
        , fWidget(widget)
    {
    }

    QAccessible::Role role() const override
    {
        KitLockScope lock;
        BWindow* window = Window();
        // Until the window is known the widget is a plain window. After that, alerts, menu windows
        // and modal feels are told apart.
        if (window == nullptr)
            return QAccessible::Window;
        if (dynamic_cast<BAlert*>(window) != nullptr)
            return QAccessible::AlertMessage;
        if (dynamic_cast<MenuWindow*>(window) != nullptr)
            return QAccessible::PopupMenu;
        switch (window->Feel()) {
        case B_MODAL_APP_WINDOW_FEEL:
        case B_MODAL_SUBSET_WINDOW_FEEL:
        case B_MODAL_ALL_WINDOW_FEEL:
            return QAccessible::Dialog;
        default:
            return QAccessible::Window;
        }
    }

    QString text(QAccessible::Text type) const override
    {
        KitLockScope lock;
        BWindow* window = Window();
        if (window == nullptr)
            return {};
        if (type == QAccessible::Name) {
            // An open menu is named as its item is.
            if (auto* menuWindow = dynamic_cast<MenuWindow*>(window)) {
                // A menu window is named by the item its menu hangs from; a top menu has no name.
                BMenu* menu = menuWindow->Menu();
                return menu != nullptr && menu->Superitem() != nullptr
                    ? String(menu->Superitem()->Label())
                    : QString();
            }
            QString title = String(window->Title());
            if (!title.isEmpty())
                return title;
            // An alert without a title is named by its text.
            if (dynamic_cast<BAlert*>(window) != nullptr) {
                // The alert's text is its first text view, searched depth first.
                if (BTextView* text = AlertText(window->TopView()))
                    return String(text->Text());
            }
            return {};
        }
        if (type == QAccessible::Description && dynamic_cast<BAlert*>(window) != nullptr) {
            if (BTextView* text = AlertText(window->TopView()))
                return String(text->Text());
        }
        return {};
    }

    int childCount() const override
    {
        KitLockScope lock;
        BWindow* window = Window();
        // The window's children are the views shown under its top view.
        return window != nullptr ? static_cast<int>(ShownChildren(window->TopView()).size()) : 0;
    }

    QAccessibleInterface* child(int index) const override
    {
        KitLockScope lock;
        BWindow* window = Window();
        if (window == nullptr)
            return nullptr;
        std::vector<BView*> children = ShownChildren(window->TopView());
        if (index < 0 || index >= static_cast<int>(children.size()))
            return nullptr;
        return ViewInterface(fWidget, children[static_cast<size_t>(index)]);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Matched by pointer, which holds because ViewInterface hands back the node registered for
        // each key.
        int count = childCount();
        for (int index = 0; index < count; index++) {
            if (this->child(index) == child)
                return index;
        }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        int count = childCount();
        // Searched from the last child down, so later siblings win where they overlap earlier
        // ones.
        for (int index = count - 1; index >= 0; index--) {
            QAccessibleInterface* candidate = child(index);
            if (candidate != nullptr && candidate->rect().contains(x, y))
                return candidate;
        }
        return nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        KitLockScope lock;
        BWindow* window = Window();
        if (window == nullptr || window->CurrentFocus() == nullptr)
            return nullptr;
        // Goes one step into the focused view, so a focused list reports its current row or cell.
        QAccessibleInterface* focus = ViewInterface(fWidget, window->CurrentFocus());
        if (QAccessibleInterface* inner = focus->focusChild())
            return inner;
        return focus;
    }

private:
    BWindow* Window() const { return fWidget != nullptr ? fWidget->Window() : nullptr; }

    static BTextView* AlertText(BView* view)
    {
        // Depth first: the first text view under view, or null.
        if (view == nullptr)
            return nullptr;
        if (auto* text = dynamic_cast<BTextView*>(view))
            return text;
        for (int32 index = 0; index < view->CountChildren(); index++) {
            if (BTextView* text = AlertText(view->ChildAt(index)))
                return text;
        }
        return nullptr;
    }

    QPointer<KitWindowWidget> fWidget;
};

QAccessibleInterface* WindowInterface(const QWidget* widget)
{
    // Goes through Qt's factory, so a window widget gets its WindowAccessible.
    return QAccessible::queryAccessibleInterface(const_cast<QWidget*>(widget));
}

// With the kit lock held: the interface of a view of the window widget, the native
// widget's for a text view that has one.
QAccessibleInterface* ViewInterface(QWidget* widget, BView* view)
{
    // A text view with a native widget placed in the window is answered by that widget's
    // TextField. Otherwise, and while the widget has no parent, it gets a node.
    if (auto* text = dynamic_cast<BTextView*>(view)) {
        QWidget* native = text->Private()->native.data();
        if (native != nullptr && native->parentWidget() != nullptr) {
            if (QAccessibleInterface* field = QAccessible::queryAccessibleInterface(native))
                return field;
        }
    }
    return NodeFor(widget, Kind::View, view->Token());
}

BTextView* TextViewWithNative(BView* view, const QObject* native)
{
    // Depth first, matching the view whose native widget is native.
    if (view == nullptr)
        return nullptr;
    if (auto* text = dynamic_cast<BTextView*>(view);
        text != nullptr && text->Private()->native == native)
        return text;
    for (int32 index = 0; index < view->CountChildren(); index++) {
        if (BTextView* text = TextViewWithNative(view->ChildAt(index), native))
            return text;
    }
    return nullptr;
}

BTextView* TextField::View() const
{
    // Found again at each question, since the view may come and go while the widget lives.
    KitWindowWidget* widget = WindowWidget();
    BWindow* window = widget != nullptr ? widget->Window() : nullptr;
    return window != nullptr ? TextViewWithNative(window->TopView(), fEdit.data()) : nullptr;
}

// Tells of a menu window opening and closing, as the menu's start and end.
class MenuWindowWatcher final : public QObject {
public:
    using QObject::QObject;

protected:
    // Only shows and hides of menu windows lead to a notice. Returning false lets every event go
    // on.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show && event->type() != QEvent::Hide)
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        KitLockScope lock;
        BWindow* window = WindowOf(widget);
        auto* menuWindow = dynamic_cast<MenuWindow*>(window);
        if (menuWindow == nullptr || menuWindow->Menu() == nullptr)
            return false;
        // The notice names the menu's node, so the start and end belong to the menu.
        QAccessibleInterface* menu = NodeFor(widget, Kind::View, menuWindow->Menu()->Token());
        QAccessibleEvent notice(menu,
            event->type() == QEvent::Show ? QAccessible::PopupMenuStart
                                          : QAccessible::PopupMenuEnd);
        QAccessible::updateAccessibility(&notice);
        return false;
    }
};

QAccessibleInterface* Factory(const QString& className, QObject* object)
{
    // Matched on the QWidget class name with a dynamic_cast to the kit's window widget; other
    // widgets get null and Qt's own handling.
    if (className == QLatin1String("QWidget")) {
        auto* widget = dynamic_cast<KitWindowWidget*>(object);
        if (widget == nullptr)
            return nullptr;
        // Notices start from here on, once a screen reader has asked about a window or a text
        // view.
        sActive = true;
        // One watcher for all windows, parented to the application and made on first use.
        static MenuWindowWatcher* watcher = new MenuWindowWatcher(qApp);
        widget->installEventFilter(watcher);
        // Forgetting the window's nodes when the widget dies keeps sNodes from keying on a dead
        // widget.
        QObject::connect(widget, &QObject::destroyed, widget, [widget] { ForgetWindow(widget); });
        return new WindowAccessible(widget);
    }
    // Only the kit's text view widgets, marked by their object name, become text fields.
    if (className == QLatin1String("QPlainTextEdit")
        && object->objectName() == QLatin1String("kit-text-view")) {
        sActive = true;
        return new TextField(static_cast<QPlainTextEdit*>(object));
    }
    return nullptr;
}

// Sends the notice about the view of that token in window, on the GUI thread with the kit
// lock held.
void SendNotice(const BWindow* window, int32 token, AccessibleChange change, int32 index)
{
    // The window may have gone since the notice was queued, so the pointer is only checked here
    // before use.
    if (!kit_private::WindowExists(const_cast<BWindow*>(window)))
        return;
    QWidget* widget = window->Private()->widget;
    if (widget == nullptr)
        return;
    // A view that left: its nodes are forgotten, and no notice is sent.
    if (change == AccessibleChange::Gone) {
        ForgetNodes(widget, token, false);
        return;
    }
    BView* view = FindIn(window->TopView(), token);
    if (view == nullptr)
        return;
    // Rows changed: row, cell and header nodes are dropped and readers told to reload the whole
    // table.
    if (change == AccessibleChange::Rows) {
        ForgetNodes(widget, token, true);
        QAccessibleInterface* list = ViewInterface(widget, view);
        QAccessibleTableModelChangeEvent notice(list, QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&notice);
        return;
    }
    if (change == AccessibleChange::Focus && dynamic_cast<BMenu*>(view) != nullptr) {
        // The menus selected an item.
        auto* menu = static_cast<BMenu*>(view);
        if (index < 0 || index >= menu->CountItems())
            return;
        // The item at index gets focus as it is highlighted; an index outside the menu sends
        // nothing.
        QAccessibleEvent notice(NodeFor(widget, Kind::MenuItem, token, index), QAccessible::Focus);
        QAccessible::updateAccessibility(&notice);
        return;
    }
    if (change == AccessibleChange::State && dynamic_cast<BMenu*>(view) != nullptr) {
        // An item's mark or enabling changed: tell of the menu's items.
        auto* menu = static_cast<BMenu*>(view);
        // Every item is told that its checked and disabled states may have changed, since which
        // item changed is not known.
        for (int32 index = 0; index < menu->CountItems(); index++) {
            QAccessible::State changed;
            changed.checked = true;
            changed.disabled = true;
            QAccessibleStateChangeEvent notice(
                NodeFor(widget, Kind::MenuItem, token, index), changed);
            QAccessible::updateAccessibility(&notice);
        }
        return;
    }
    QAccessibleInterface* node = ViewInterface(widget, view);
    switch (change) {
    case AccessibleChange::Focus: {
        // A text field's widget tells of its own focus.
        if (auto* text = dynamic_cast<BTextView*>(view); text != nullptr && text->Private()->native)
            return;
        // Focus is reported only for the focused view of the active window, as it stands when the
        // notice is sent.
        if (!window->IsActive() || window->CurrentFocus() != view)
            return;
        // A view with a focus child, such as a list's current row, passes focus on to it.
        QAccessibleInterface* focus = node->focusChild() != nullptr ? node->focusChild() : node;
        QAccessibleEvent notice(focus, QAccessible::Focus);
        QAccessible::updateAccessibility(&notice);
        return;
    }
    case AccessibleChange::Name: {
        QAccessibleEvent notice(node, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&notice);
        return;
    }
    case AccessibleChange::State: {
        // Pressed, checked and disabled are all flagged, since the kind of change is not known.
        QAccessible::State changed;
        changed.pressed = true;
        changed.checked = true;
        changed.disabled = true;
        QAccessibleStateChangeEvent notice(node, changed);
        QAccessible::updateAccessibility(&notice);
        return;
    }
    case AccessibleChange::Value: {
        auto* bar = dynamic_cast<BScrollBar*>(view);
        if (bar == nullptr)
            return;
        // Only scroll bars send a value, their current one.
        QAccessibleValueChangeEvent notice(node, static_cast<double>(bar->Value()));
        QAccessible::updateAccessibility(&notice);
        return;
    }
    case AccessibleChange::Selection: {
        auto* list = dynamic_cast<BListView*>(view);
        if (list == nullptr)
            return;
        QAccessibleEvent notice(node, QAccessible::SelectionWithin);
        QAccessible::updateAccessibility(&notice);
        // The row selected now, in its first cell.
        int32 row = list->CurrentSelection();
        if (row >= 0) {
            QAccessibleInterface* cell = list->AccessibleColumnCount() == 0
                ? NodeFor(widget, Kind::Row, token, row)
                : NodeFor(widget, Kind::Cell, token, row, 0);
            QAccessibleEvent selected(cell, QAccessible::Selection);
            QAccessible::updateAccessibility(&selected);
        }
        // A focused list in the active window also moves focus to its current row or cell.
        if (list->IsFocus() && window->IsActive()) {
            if (QAccessibleInterface* current = node->focusChild()) {
                QAccessibleEvent focus(current, QAccessible::Focus);
                QAccessible::updateAccessibility(&focus);
            }
        }
        return;
    }
    case AccessibleChange::Rows:
    case AccessibleChange::Gone:
        return;
    }
}

} // namespace

namespace kit_private {

void InstallAccessibility()
{
    // The factory is installed once, however often this is called.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(Factory);
}

void AccessibleNotify(const BView* view, AccessibleChange change, int32 index)
{
    // Before a screen reader has asked about a window, notices are dropped at once.
    if (!sActive || view == nullptr)
        return;
    const BWindow* window = view->Window();
    if (window == nullptr)
        return;
    // A menu not in a window (a closed submenu) speaks through the window of its bar.
    int32 token = view->Token();
    // change is stored as an int so the tuple orders without an operator for the enum.
    auto key = std::make_tuple(window, token, static_cast<int>(change), index);
    {
        std::lock_guard<std::mutex> lock(sNoticesLock);
        // The same notice is already waiting; the one queued will read the view's state when it
        // runs.
        if (!sNotices.insert(key).second)
            return;
    }
    // The key is erased on the GUI thread before sending, so a change arriving while it is sent is
    // queued again rather than lost.
    PostGuiWork([key, window, token, change, index] {
        {
            std::lock_guard<std::mutex> lock(sNoticesLock);
            sNotices.erase(key);
        }
        SendNotice(window, token, change, index);
    });
}

void RunAccessibleAction(BMessage* message)
{
    // Runs on the window's looper when the message arrives. A message without a number is ignored.
    int64 number = 0;
    if (message->FindInt64("action", &number) != B_OK)
        return;
    std::function<void()> action;
    {
        std::lock_guard<std::mutex> lock(sActionsLock);
        auto found = sActions.find(number);
        // An unknown number, or one already run, does nothing.
        if (found == sActions.end())
            return;
        action = std::move(found->second);
        sActions.erase(found);
    }
    // Run after the lock is released, so an action may itself post further actions.
    action();
}

} // namespace kit_private
