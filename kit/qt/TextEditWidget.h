// KitTextEdit: the native Qt widget of a BTextView. Kit only.
#pragma once

#include <TextView.h>
#include <Window.h>

#include "TextViewGlue.h"
#include "WindowPrivate.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>

namespace kit_private {

// What a text view that hides typing shows for each character.
inline constexpr QChar kBullet(0x2022);

} // namespace kit_private

// The native widget: shows the text and the selection and lets the desktop's input
// methods compose text, but hands every key and every edit back to its view.
class KitTextEdit final : public QPlainTextEdit {
public:
    explicit KitTextEdit(BTextView* view)
        : fView(view)
    {
        // Screen readers see the widget as the view's text field.
        setObjectName(QStringLiteral("kit-text-view"));
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setUndoRedoEnabled(false);
        setAcceptDrops(false);
        setTabChangesFocus(false);
        setAutoFillBackground(true);
        viewport()->setAutoFillBackground(true);
        document()->setDocumentMargin(0);
        setAttribute(Qt::WA_InputMethodEnabled, true);
    }

    // The view is going away; the widget follows it shortly and must not call back.
    void Detach() { fView = nullptr; }

    // Runs a cursor key through the widget's own handling (selection, word moves).
    void PassKey(QKeyEvent* event) { QPlainTextEdit::keyPressEvent(event); }

    void SetMargins(int left, int top, int right, int bottom)
    {
        QMargins margins(left, top, right, bottom);
        if (margins != fMargins) {
            fMargins = margins;
            setViewportMargins(margins);
        }
    }

protected:
    bool focusNextPrevChild(bool) override
    {
        // Tab is the kit window's to handle.
        return false;
    }

    void keyPressEvent(QKeyEvent* event) override { ForwardKey(event); }

    void keyReleaseEvent(QKeyEvent* event) override { ForwardKey(event); }

    void inputMethodEvent(QInputMethodEvent* event) override
    {
        // Composed text arrives as typing; the composition itself is only shown.
        if (!event->commitString().isEmpty()) {
            QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, event->commitString());
            ForwardKey(&typed);
        }
        QInputMethodEvent preedit(event->preeditString(), event->attributes());
        QPlainTextEdit::inputMethodEvent(&preedit);
    }

    void focusInEvent(QFocusEvent* event) override
    {
        QPlainTextEdit::focusInEvent(event);
        if (fView != nullptr && fView->Window() != nullptr && !fView->IsFocus())
            fView->Window()->PostMessage(kit_private::kMsgTakeFocus, fView);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // The middle button would paste behind the view's back.
        if (event->button() == Qt::MiddleButton) {
            event->accept();
            return;
        }
        QPlainTextEdit::mousePressEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (fView == nullptr || fView->Window() == nullptr)
            return;
        int32 start = 0;
        int32 end = 0;
        fView->GetSelection(&start, &end);
        bool editable = fView->IsEditable();
        bool copyable = start != end && !fView->IsTypingHidden();
        QMenu menu;
        auto add = [&](const char* label, uint32 command, bool enabled) {
            QAction* action = menu.addAction(QString::fromUtf8(label));
            action->setEnabled(enabled);
            QObject::connect(action, &QAction::triggered, &menu, [this, command] {
                if (fView != nullptr && fView->Window() != nullptr)
                    fView->Window()->PostMessage(command, fView);
            });
        };
        add("Undo", B_UNDO, editable && !fView->fUndo.empty());
        menu.addSeparator();
        add("Cut", B_CUT, editable && copyable);
        add("Copy", B_COPY, copyable);
        add("Paste", B_PASTE, editable);
        menu.addSeparator();
        add("Select All", B_SELECT_ALL, fView->IsSelectable());
        menu.exec(event->globalPos());
    }

    void paintEvent(QPaintEvent* event) override
    {
        if (fView != nullptr)
            fView->SyncNative();
        QPlainTextEdit::paintEvent(event);
    }

    void showEvent(QShowEvent* event) override
    {
        // Qt scrolls to the caret when the widget first shows; the view scrolls only when
        // it is told to or the user moves the caret.
        int left = horizontalScrollBar()->value();
        int top = verticalScrollBar()->value();
        QPlainTextEdit::showEvent(event);
        horizontalScrollBar()->setValue(left);
        verticalScrollBar()->setValue(top);
    }

    bool canInsertFromMimeData(const QMimeData*) const override { return false; }

    void insertFromMimeData(const QMimeData*) override { }

private:
    void ForwardKey(QKeyEvent* event)
    {
        BWindow* window = fView != nullptr ? fView->Window() : nullptr;
        if (window == nullptr || window->Private()->widget == nullptr)
            return;
        QCoreApplication::sendEvent(window->Private()->widget, event);
    }

    BTextView* fView;
    QMargins fMargins;
};
