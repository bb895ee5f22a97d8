// BTextView's native widget: making it, and keeping it in step with the view.

#include "TextEditWidget.h"

#include "LooperPrivate.h"
#include "ViewPrivate.h"

#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

using kit_private::kBullet;

// Returns null off the GUI thread, so code running there never touches the Qt widget; the callers
// below treat that null as a reason to defer their work to a sync.
KitTextEdit* BTextView::Native() const
{
    if (kit_private::OffGuiThread())
        return nullptr;
    return static_cast<KitTextEdit*>(Private()->native.data());
}

// Sets the stale flag and asks the window for a sync, both under the kit lock; without a widget or
// a window there is nothing to refresh, so it does nothing.
void BTextView::MarkNativeStale()
{
    if (Private()->native == nullptr || Window() == nullptr)
        return;
    kit_private::KitLockScope locked;
    fNativeStale = true;
    Window()->Private()->RequestSync();
}

// The first call makes the widget; later calls reload the text only when MarkNativeStale flagged
// it.
void BTextView::RealizeNative()
{
    if (Window() == nullptr)
        return;
    KitTextEdit* native = Native();
    if (native == nullptr) {
        CreateNative();
        return;
    }
    if (!fNativeStale)
        return;
    fNativeStale = false;
    // setPlainText replaces the whole document, so the view's selection is saved here and put back
    // by Select once the text is in.
    int32 start = fSelectionStart;
    int32 end = fSelectionEnd;
    // Hidden typing shows one bullet per code point, not per byte: toUcs4 counts characters, so
    // "héllo" (six UTF-8 bytes) shows five bullets.
    native->setPlainText(fTypingHidden
            ? QString(QString::fromUtf8(fText.c_str()).toUcs4().size(), kBullet)
            : QString::fromUtf8(fText.c_str()));
    SyncNative();
    Select(start, end);
}

void BTextView::CreateNative()
{
    // An existing widget needs no second one, and without a Qt application none can be made.
    if (Native() != nullptr || QApplication::instance() == nullptr)
        return;
    if (kit_private::OffGuiThread()) {
        // Qt widgets are made on the GUI thread: at the window's next sync.
        if (Window() != nullptr) {
            kit_private::KitLockScope locked;
            Window()->Private()->RequestSync();
        }
        return;
    }
    int32 start = fSelectionStart;
    int32 end = fSelectionEnd;
    // The widget gets its text before SetNativeWidget attaches it, then SyncNative gives it the
    // view's font, colours and flags.
    auto* native = new KitTextEdit(this);
    QString display = fTypingHidden
        ? QString(QString::fromUtf8(fText.c_str()).toUcs4().size(), kBullet)
        : QString::fromUtf8(fText.c_str());
    native->setPlainText(display);
    Private()->SetNativeWidget(native);
    SyncNative();
    Select(start, end);
}

void BTextView::SyncNative()
{
    KitTextEdit* native = Native();
    // Off the GUI thread the widget cannot be reached, so the view is flagged stale and
    // RealizeNative calls this again at the next sync.
    if (native == nullptr) {
        if (kit_private::OffGuiThread())
            MarkNativeStale();
        return;
    }
    BFont font;
    GetFont(&font);
    QFont qtFont = kit_qfont(font);
    // Each property is compared before it is set, so a sync that changes nothing leaves the widget
    // as it is.
    if (native->font() != qtFont) {
        native->setFont(qtFont);
        native->document()->setDefaultFont(qtFont);
    }
    rgb_color view = ViewColor();
    QColor base(view.red, view.green, view.blue);
    QColor text(fTextColor.red, fTextColor.green, fTextColor.blue);
    QPalette palette = native->palette();
    if (palette.color(QPalette::Base) != base || palette.color(QPalette::Text) != text) {
        palette.setColor(QPalette::Base, base);
        // The Window role takes the base colour too, so the widget's background matches the view's
        // colour.
        palette.setColor(QPalette::Window, base);
        palette.setColor(QPalette::Text, text);
        native->setPalette(palette);
    }

    // An editable view that is not selectable gets only TextEditable.
    Qt::TextInteractionFlags interaction = Qt::NoTextInteraction;
    if (fSelectable)
        interaction |= Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
    if (fEditable)
        interaction |= Qt::TextEditable;
    if (native->textInteractionFlags() != interaction)
        native->setTextInteractionFlags(interaction);
    bool passive = !fSelectable && !fEditable;
    // A view the user can neither edit nor select lets clicks through to the kit's view.
    native->setAttribute(Qt::WA_TransparentForMouseEvents, passive);
    native->setFocusPolicy(passive ? Qt::NoFocus : Qt::ClickFocus);
    native->viewport()->setCursor(fSelectable ? Qt::IBeamCursor : Qt::ArrowCursor);

    BRect bounds = Bounds();
    // Insets are floored and clamped at zero: a text rect 3.7 in from the left gives 3, one
    // reaching 2 past the edge gives 0.
    auto margin = [](float value) { return std::max(0, static_cast<int>(std::floor(value))); };
    // Lines that do not wrap run on past the text rect to the view's edge, as they do on
    // the platform; wrapped lines break at the text rect's right edge.
    native->SetMargins(margin(fTextRect.left - bounds.left), margin(fTextRect.top - bounds.top),
        Wraps() ? margin(bounds.right - fTextRect.right) : 0, 0);
    QPlainTextEdit::LineWrapMode wrap
        = Wraps() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap;
    if (native->lineWrapMode() != wrap)
        native->setLineWrapMode(wrap);
    QTextOption option = native->document()->defaultTextOption();
    Qt::Alignment align = fAlignment == B_ALIGN_RIGHT ? Qt::AlignRight
        : fAlignment == B_ALIGN_CENTER                ? Qt::AlignHCenter
                                                      : Qt::AlignLeft;
    // fTabWidth is used directly as Qt's tab stop distance in pixels.
    if (option.alignment() != align || option.tabStopDistance() != fTabWidth) {
        option.setAlignment(align);
        option.setTabStopDistance(fTabWidth);
        native->document()->setDefaultTextOption(option);
    }
}
