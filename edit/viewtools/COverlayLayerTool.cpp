/*
 * Keeps one movable, resizable layer in step with the edit view, the session's layer stack and the
 * tool's page. SetView builds the stack and picks the starting rectangle; later changes arrive
 * through the handler callbacks and SetSize, which draw with the subclass's RenderLayer and report
 * rectangles as event 0. The position lives in the layer and the size in m_size, and CurrentRect
 * joins the two. While m_resizing is on, between OnBeginResize and OnEndResize, rendering is quick
 * and AdjustSize may alter the size. RemoveStack has to run while the subclass's members still
 * exist.
 */
#include "edit/viewtools/COverlayLayerTool.h"

#include "edit/CEditDIBView.h"
#include "edit/CEditMgr.h"
#include "edit/canvas/CLayerManager.h"
#include "edit/viewtools/ViewToolInput.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <algorithm>
#include <cstring>

// Does nothing when a subclass destructor has already removed the stack, because m_toolLayer is
// null by then.
COverlayLayerTool::~COverlayLayerTool()
{
    RemoveStack();
}

void COverlayLayerTool::RemoveStack()
{
    // The layers point at this object's parts: the stack goes before they do. Only the stack that
    // still holds the tool's layer is removed (a later tool may have built its own).
    CLayerManager* manager = Manager();
    if (!manager || !m_toolLayer)
        return;
    bool ours = false;
    // Compares addresses only: the layer may have gone with an earlier stack, so m_toolLayer must
    // not be dereferenced until it is found here.
    for (int i = 0; i < manager->GetLayerCount(); ++i)
        ours = ours || manager->GetLayer(i) == m_toolLayer;
    if (!ours)
        return;
    if (m_view && m_view->HasToolCapture())
        m_view->SetToolCapture(false);
    // The session drops its whole stack; a manager the session does not hold loses just the tool's
    // layer.
    if (m_session && m_session->GetLayerManager() == manager)
        m_session->RemoveLayers();
    else
        manager->RemoveLayer(m_toolLayer);
    m_toolLayer = nullptr;
}

// m_view is a QPointer and turns null when the view is destroyed. m_session is a plain pointer, so
// the session has to outlive the tool.
CLayerManager* COverlayLayerTool::Manager() const
{
    if (m_view)
        return m_view->GetLayerManager();
    // A view that went first leaves the stack with the session.
    return m_session ? m_session->GetLayerManager() : nullptr;
}

void COverlayLayerTool::UpdateComposite() const
{
    if (CLayerManager* manager = Manager())
        manager->UpdateComposite();
}

void COverlayLayerTool::SetView(CEditDIBView* view)
{
    if (!view)
        return;
    m_ready = false;
    // A layer the tool had on this view's stack keeps its place.
    POINT position{0, 0};
    const bool hadLayers = m_view == view && view->GetLayerManager() && m_toolLayer;
    if (hadLayers)
        position = m_toolLayer->GetPosition();
    m_view = view;
    m_session = view->GetEditMgr();
    if (m_session) {
        // Cleared before RemoveLayers, so nothing called meanwhile can reach the old layer through
        // this tool.
        m_toolLayer = nullptr;
        m_session->RemoveLayers();
        m_session->CreateLayers(view);
    }
    CLayerManager* manager = view->GetLayerManager();
    if (!manager || manager->GetLayerCount() == 0)
        return;
    CLayer* bottom = manager->GetLayer(0);
    bottom->SetSelectable(FALSE);
    CLayer* layer = manager->AddLayer(this, this, FALSE);
    layer->AddFlags(CLayer::Resizable | CLayer::Movable);
    layer->m_hitTestByMask = FALSE;
    layer->SetPosition(position);
    layer->SetSelectable(TRUE);
    layer->SetSelected(TRUE);
    manager->GetController()->SelectLayer(layer);
    m_toolLayer = layer;
    // m_toolLayer is set by now, so an override can place its own layer relative to it.
    OnLayersBuilt();
    // The middle half of the picture, or the selection's place for a tool that takes it.
    const int w2 = bottom->GetWidth() / 2, h2 = bottom->GetHeight() / 2;
    // A 400 by 300 picture gives w2 = 200 and h2 = 150, so the layer starts at 100, 75 and ends at
    // 300, 225.
    RECT start{w2 / 2, h2 / 2, w2 + w2 / 2, h2 + h2 / 2};
    m_fromSelection = false;
    RECT selection{0, 0, 0, 0};
    // StartsFromSelection is tested first because takeSelection takes the selection away. An empty
    // or inverted result leaves the middle half in force.
    if (StartsFromSelection() && view->takeSelection && view->takeSelection(selection) &&
        selection.right > selection.left && selection.bottom > selection.top) {
        start = selection;
        m_fromSelection = true;
    }
    m_tookSelection = m_fromSelection;
    // Set before SetRect, so a render reached from that call already finds the tool ready.
    m_ready = true;
    layer->SetRect(&start);
    manager->GetController()->UpdateSelectionFrame();
    view->update();
    manager->UpdateComposite();
    RECT rect = CurrentRect();
    Notify(0, &rect);
    RenderLayer(false, false, false);
}

int COverlayLayerTool::OnSetCursor(CWnd*, UINT hitTest, UINT)
{
    if (hitTest != viewtools::kHitClient || !m_view || !m_toolLayer)
        return 0;
    const POINT p = m_view->ViewToImage(m_view->GetMessagePos());
    const RECT r = m_toolLayer->GetRect();
    // Right and bottom are exclusive: a layer from 100 to 300 is hit at 299 but not at 300.
    if (p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom)
        return 0;
    m_view->setCursor(Qt::SizeAllCursor);
    return 1;
}

void COverlayLayerTool::GetLayerRect(RECT* out) const
{
    if (out)
        *out = CurrentRect();
}

RECT COverlayLayerTool::CurrentRect() const
{
    if (!m_toolLayer)
        return RECT{0, 0, 0, 0};
    const POINT p = m_toolLayer->GetPosition();
    return RECT{p.x, p.y, p.x + m_size.cx, p.y + m_size.cy};
}

void COverlayLayerTool::SetSize(SIZE size)
{
    // An equal size still goes on while the layer has no valid image; otherwise a first request
    // for the default 100 by 100 would leave it without pixels.
    if (size.cx == m_size.cx && size.cy == m_size.cy && m_toolLayer && m_toolLayer->GetImage().IsValid())
        return;
    const SIZE old = m_size;
    // Only a resize drag consults AdjustSize; other sizes are kept as given, apart from the
    // minimum of one pixel (0 by 40 becomes 1 by 40).
    SIZE kept = m_resizing ? AdjustSize(size, old) : size;
    kept.cx = std::max<LONG>(1, kept.cx);
    kept.cy = std::max<LONG>(1, kept.cy);
    m_size = kept;
    RenderLayer(false, m_resizing, false);
    // Until there are pixels the layer is a clear rectangle of its size, so it can be hit and moved.
    if (m_toolLayer) {
        const CDIBPtr image = m_toolLayer->GetImage();
        // RenderLayer may leave no image or one of another size; either is replaced by a zeroed
        // picture and mask of m_size.
        if (!image.IsValid() || image->GetWidth() != m_size.cx || image->GetHeight() != m_size.cy) {
            if (!CDIBFactory::Acquire())
                CDIBFactory::CreateInstance();
            CDIBFactoryRef factory = CDIBFactory::Acquire();
            CDIBPtr clear = factory->GetDIB(m_size.cx, m_size.cy, 24);
            CDIBPtr mask = factory->GetGreyDIB(m_size.cx, m_size.cy);
            if (clear.IsValid() && mask.IsValid()) {
                std::memset(clear->GetBits(), 0, clear->GetImageSize());
                std::memset(mask->GetBits(), 0, mask->GetImageSize());
                SetLayerImage(clear, mask);
            }
        }
    }
    // The caller knows only the size it proposed, so the rectangle really kept is repainted when
    // the two differ.
    if (m_view && (kept.cx != size.cx || kept.cy != size.cy)) {
        const RECT r = CurrentRect();
        m_view->InvalidateImageRectInflated(&r, TRUE);
    }
}

void COverlayLayerTool::TakeRect(const RECT& wanted)
{
    if (!m_toolLayer || !m_view)
        return;
    RECT r = wanted;
    if (r.right < r.left)
        std::swap(r.left, r.right);
    if (r.bottom < r.top)
        std::swap(r.top, r.bottom);
    // Held to the picture; a rectangle wholly outside it keeps its size at the nearest edge. The
    // sizes are taken in 64 bits: a stored rectangle may span more than a LONG holds.
    const int W = m_view->GetImageWidth(), H = m_view->GetImageHeight();
    // From -2000000000 to 2000000000 is 4000000000, beyond a LONG, yet it clamps to the limit. An
    // empty span becomes one pixel, and max(1, limit) keeps the clamp's bounds in order for a
    // picture of size zero.
    const auto extent = [](LONG from, LONG to, int limit) {
        return static_cast<LONG>(std::clamp<long long>(static_cast<long long>(to) - from, 1, std::max(1, limit)));
    };
    const LONG w = extent(r.left, r.right, W);
    const LONG h = extent(r.top, r.bottom, H);
    // In a picture 400 wide, both 350 to 450 and 500 to 600 become 300 to 400.
    r.left = std::clamp<LONG>(r.left, 0, std::max<LONG>(0, W - w));
    r.top = std::clamp<LONG>(r.top, 0, std::max<LONG>(0, H - h));
    r.right = r.left + w;
    r.bottom = r.top + h;
    const RECT old = CurrentRect();
    if (r.left == old.left && r.top == old.top && r.right == old.right && r.bottom == old.bottom)
        return;
    // The frame is off during the move, and the old and new places are both invalidated so that no
    // trace of the layer stays behind.
    m_view->SetFrameRect(nullptr, TRUE);
    m_view->InvalidateImageRectInflated(&old, FALSE);
    m_toolLayer->SetRect(&r);
    OnLayerMoved();
    m_view->SetFrameRect(&r, (m_toolLayer->GetFlags() & CLayer::Resizable) ? TRUE : FALSE);
    m_view->InvalidateImageRectInflated(&r, FALSE);
}

void COverlayLayerTool::OnEndMove(const RECT* rect)
{
    if (!rect)
        return;
    RECT r = *rect;
    Notify(0, &r);
}

void COverlayLayerTool::OnResize(const RECT* rect)
{
    if (!rect)
        return;
    RECT r = *rect;
    Notify(0, &r);
    OnLayerMoved();
}

void COverlayLayerTool::OnEndResize(const RECT* rect)
{
    const bool wasResizing = m_resizing;
    // Cleared before the final render, so a SetSize reached from it neither adjusts the size nor
    // renders quickly.
    m_resizing = false;
    if (wasResizing)
        RenderLayer(false, false, true);
    if (rect) {
        // Reports the size actually kept, which AdjustSize may have made different from the
        // controller's rectangle.
        RECT r = CurrentRect();
        Notify(0, &r);
    }
}
