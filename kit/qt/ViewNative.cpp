// A view's Qt side as BView reaches it through ViewGlue.h: its private state, its native
// widget's life and place, and the invalidation of its area in the window's backing store.

#include "ViewGlue.h"

#include <View.h>
#include <Window.h>

#include "LooperPrivate.h"
#include "ViewPrivate.h"
#include "WindowPrivate.h"

#include <QPointer>
#include <QWidget>

using namespace kit_private;

ViewPrivate* BView::Private() const
{
    return static_cast<ViewPrivate*>(fPrivate.get());
}

std::unique_ptr<ViewState> kit_private::MakeViewPrivate(BView* view)
{
    return std::make_unique<ViewPrivate>(view);
}

bool kit_private::HasNativeWidget(const BView* view)
{
    return view->Private()->native != nullptr;
}

void kit_private::DeleteNativeWidget(BView* view)
{
    ViewPrivate* viewPrivate = view->Private();
    if (viewPrivate->native == nullptr)
        return;
    if (OffGuiThread()) {
        // Qt objects go on the GUI thread.
        QPointer<QWidget> native = viewPrivate->native;
        PostGuiWork([native] { delete native.data(); });
        return;
    }
    delete viewPrivate->native.data();
}

void kit_private::HideNativeWidget(BView* view)
{
    ViewPrivate* viewPrivate = view->Private();
    if (viewPrivate->native != nullptr)
        viewPrivate->native->hide();
}

void kit_private::SyncNativeWidget(BView* view)
{
    view->Private()->SyncNative();
}

void kit_private::SyncNativeTree(BView* view)
{
    view->Private()->SyncNativeTree();
}

void kit_private::InvalidateVisibleArea(const BView* view)
{
    view->Window()->Private()->Invalidate(VisibleWindowRect(view));
}

void BView::Invalidate(BRect rect)
{
    if (fWindow == nullptr)
        return;
    QRect area = PixelRect(rect).translated(ViewToWindowOffset(this));
    fWindow->Private()->Invalidate(area & VisibleWindowRect(this));
}
