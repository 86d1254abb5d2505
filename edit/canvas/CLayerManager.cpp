/*
 * Keeps a stack of layers, bottom first, and composes them into one 24-bit canvas that a view
 * shows. Changes to a layer mark its rectangle: InvalidateArea gathers the marks and
 * UpdateComposite later repaints their union, so a change needs both steps to be seen. Mouse input
 * reaches the controller, which picks the topmost layer hit, moves or resizes it in image
 * coordinates, and tells the layer's handler and the listener. The canvas has to exist before
 * layers are marked, as the marks are clipped to it. The manager deletes its layers, but not their
 * handlers.
 */
#include "edit/canvas/CLayerManager.h"

#include "edit/canvas/CLayerView.h"
#include "edit/canvas/LayerContent.h"
#include "imaging/BlendLayerDIBs.h"
#include "imaging/BlendModes.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CompositeDIB.h"
#include "platform/gdi/GdiPaint.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

bool IsEmptyRect(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

RECT UnionRect(const RECT& a, const RECT& b)
{
    // An empty rectangle, such as that of a layer without an image, must not stretch the union to
    // its position.
    if (IsEmptyRect(a))
        return b;
    if (IsEmptyRect(b))
        return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

RECT IntersectRect(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (IsEmptyRect(r))
        return RECT{0, 0, 0, 0};
    return r;
}

// The copy of a highlighted, selected layer: every pixel under its mask halfway to the highlight.
// Whether the layer is put down as a plain copy of its pixels over the whole area: what lies
// below it there is overwritten.
bool HidesBelow(const CLayer& layer, const CDIB& canvas, const RECT& area)
{
    // A true answer lets UpdateComposite skip the clearing and the layers below, so whatever could
    // let them show through (a mask, another blend mode, a tint) must give false. The opacity test
    // passes at 100, which gives 255, and fails at 99, which gives 252.
    if (!layer.IsVisible() || (layer.IsSelected() && layer.GetHighlightSelection()) || layer.GetMask().IsValid() ||
        layer.GetBlendMode() != BlendNormal || layer.GetOpacity() * 255 / 100 != 255)
        return false;
    const CDIBPtr image = layer.GetImage();
    const CDIB* dib = image.IsValid();
    if (!dib || dib->GetBitCount() != canvas.GetBitCount() || !dib->GetScanLine(0))
        return false;
    const POINT at = layer.GetPosition();
    return at.x <= area.left && at.y <= area.top &&
           static_cast<long long>(at.x) + dib->GetWidth() >= area.right &&
           static_cast<long long>(at.y) + dib->GetHeight() >= area.bottom;
}

CDIBPtr TintedCopy(const CLayer& layer)
{
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    const CDIBPtr image = layer.GetImage();
    if (!factory || !image.IsValid() || image->GetBitCount() != 24)
        return {};
    CDIBPtr copy = factory->CopyDIB(image);
    if (!copy.IsValid())
        return {};
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    const BYTE hb = GetBValue(highlight), hg = GetGValue(highlight), hr = GetRValue(highlight);
    const CDIBPtr mask = layer.GetMask();
    const bool maskFits = mask.IsValid() && mask->GetBitCount() == 8 && mask->GetWidth() == copy->GetWidth() &&
                          mask->GetHeight() == copy->GetHeight();
    for (int row = 0; row < copy->GetHeight(); ++row) {
        BYTE* pixels = copy->GetScanLine(row);
        const BYTE* m = maskFits ? mask->GetScanLine(row) : nullptr;
        for (int x = 0; x < copy->GetWidth(); ++x) {
            if (m && m[x] == 0)
                continue;
            pixels[3 * x] = static_cast<BYTE>(hb / 2 + pixels[3 * x] / 2);
            pixels[3 * x + 1] = static_cast<BYTE>(hg / 2 + pixels[3 * x + 1] / 2);
            pixels[3 * x + 2] = static_cast<BYTE>(hr / 2 + pixels[3 * x + 2] / 2);
        }
    }
    return copy;
}

} // namespace

// ---- CLayerManager ------------------------------------------------------------------------------

CLayerManager::CLayerManager(CLayerView* view) : m_view(view)
{
    m_controller = std::make_unique<CLayerController>(this, view);
    if (m_view) {
        m_view->SetLayerController(m_controller.get());
        m_view->SetLayerManager(this);
    }
}

CLayerManager::~CLayerManager()
{
    // The layers go first, while the controller still exists, because RemoveLayer calls it.
    while (!m_layers.empty())
        RemoveLayer(m_layers.front());
    if (m_view) {
        // A stack removed in the middle of a drag gives the pointer back.
        if (m_view->GetSafeHwnd() && GetCapture() == m_view->GetSafeHwnd())
            ReleaseCapture();
        m_view->SetLayerManager(nullptr);
        m_view->SetLayerController(nullptr);
        if (m_canvas.IsValid() && m_view->GetImage() == m_canvas)
            m_view->SetImage(CDIBPtr(), TRUE, TRUE);
    }
    m_controller.reset();
    m_canvas = CDIBPtr();
}

// Puts a new canvas into the view; a size of 0 or less leaves none. Nothing is marked dirty here,
// so layers have to be added or invalidated afterwards to appear.
void CLayerManager::CreateCanvas(int width, int height)
{
    if (m_view)
        m_view->SetImage(CDIBPtr(), TRUE, TRUE);
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    m_canvas = factory && width > 0 && height > 0 ? factory->GetDIB(width, height, 24) : CDIBPtr();
    if (m_view)
        m_view->SetImage(m_canvas, TRUE, TRUE);
}

// The new layer goes on top at (0, 0) and belongs to the manager until RemoveLayer deletes it.
// With ownsContent the content is deleted along with the layer. The area is just marked, so
// nothing shows before UpdateComposite.
CLayer* CLayerManager::AddLayer(CLayerContent* content, CLayerHandler* handler, BOOL ownsContent)
{
    auto* layer = new CLayer(content, this, ownsContent);
    layer->SetPosition(POINT{0, 0});
    layer->SetVisible(TRUE);
    layer->SetHandler(handler);
    m_layers.push_back(layer);
    const RECT r = layer->GetRect();
    InvalidateArea(&r);
    return layer;
}

void CLayerManager::InvalidateArea(const RECT* rect)
{
    if (!rect)
        return;
    // m_dirty is out of date once UpdateComposite has lowered the flag, so it joins the union only
    // while the flag is up. Marks {0,0,50,40} and {100,0,150,40} become {0,0,150,40}, the gap
    // included.
    RECT dirty = m_dirtyFlag ? UnionRect(m_dirty, *rect) : *rect;
    const RECT canvas = m_canvas.IsValid() ? m_canvas->GetRect() : RECT{0, 0, 0, 0};
    m_dirty = IntersectRect(dirty, canvas);
    m_dirtyFlag = TRUE;
}

void CLayerManager::UpdateComposite()
{
    if (!m_dirtyFlag)
        return;
    if (m_canvas.IsValid() && !IsEmptyRect(m_dirty)) {
        // Layers under the topmost one that hides the whole dirty area are never seen there, and
        // neither is the cleared canvas.
        std::size_t first = m_layers.size();
        // The search runs from the top. With three layers and index 1 covering the area, first
        // goes from 3 to 2, stops, and is then lowered to 1, where blending starts. A 0 straight
        // after the search means that no layer covers the area and the canvas has to be cleared.
        while (first > 0 && !HidesBelow(*m_layers[first - 1], *m_canvas, m_dirty))
            --first;
        if (first == 0) {
            const int h = m_canvas->GetHeight();
            // Rows are stored bottom-up, so image row y is scan line h - 1 - y; the span cleared
            // has 3 bytes a pixel.
            for (int y = m_dirty.top; y < m_dirty.bottom; ++y)
                std::memset(m_canvas->GetScanLine(h - 1 - y) + 3 * m_dirty.left, 0,
                            static_cast<std::size_t>(3 * (m_dirty.right - m_dirty.left)));
        } else {
            --first;
        }
        RECT clip = m_dirty;
        for (std::size_t i = first; i < m_layers.size(); ++i) {
            CLayer* layer = m_layers[i];
            if (!layer->IsVisible() || !layer->GetImage().IsValid())
                continue;
            LayerBlendParams params;
            params.X = layer->GetPosition().x;
            params.Y = layer->GetPosition().y;
            params.Mode = layer->GetBlendMode();
            params.Opacity = layer->GetOpacity();
            params.Clip = &clip;
            CDIBPtr image = layer->GetImage();
            if (layer->IsSelected() && layer->GetHighlightSelection()) {
                // The tint goes into a copy, so the layer's own pixels stay as they are for when
                // it is deselected. Where no copy can be made, as for an image that is not 24-bit,
                // the layer is left out.
                image = TintedCopy(*layer);
                if (!image.IsValid())
                    continue;
            }
            BlendLayerDIB(m_canvas, CDIBPtr(), image, layer->GetMask(), &params, nullptr, nullptr);
        }
        if (m_view) {
            m_view->InvalidateImageRect(&m_dirty, FALSE);
            if (m_view->GetSafeHwnd())
                m_view->UpdateWindow();
        }
    }
    m_dirtyFlag = FALSE;
}

void CLayerManager::RemoveLayer(CLayer* layer)
{
    if (!layer)
        return;
    const RECT r = layer->GetRect();
    InvalidateArea(&r);
    const auto it = std::find(m_layers.begin(), m_layers.end(), layer);
    if (it != m_layers.end())
        m_layers.erase(it);
    delete layer;
    // This drops the controller's active pointer to the layer and so has to come before
    // UpdateSelectionFrame, which reads the active layer's rectangle.
    m_controller->OnLayerRemoved(layer);
    m_controller->UpdateSelectionFrame();
}

void CLayerManager::RemoveAllLayers()
{
    while (!m_layers.empty())
        RemoveLayer(m_layers.front());
}

void CLayerManager::SwapLayers(CLayer* a, CLayer* b)
{
    // Both places are looked up before either is written; otherwise the second search could stop
    // at the pointer just stored. The stacking order changes, not the positions.
    const auto ia = std::find(m_layers.begin(), m_layers.end(), a);
    const auto ib = std::find(m_layers.begin(), m_layers.end(), b);
    if (ia != m_layers.end())
        *ia = b;
    if (ib != m_layers.end())
        *ib = a;
    if (a) {
        const RECT r = a->GetRect();
        InvalidateArea(&r);
    }
    if (b) {
        const RECT r = b->GetRect();
        InvalidateArea(&r);
    }
}

CLayer* CLayerManager::HitTest(POINT point) const
{
    // Backwards, as the last layer is the topmost. 25 is the mask value a pixel has to exceed to
    // count as hit.
    for (auto it = m_layers.rbegin(); it != m_layers.rend(); ++it) {
        if ((*it)->HitTest(point, 25))
            return *it;
    }
    return nullptr;
}

CLayer* CLayerManager::GetLayer(int index) const
{
    if (index < 0 || index >= GetLayerCount())
        return nullptr;
    return m_layers[static_cast<std::size_t>(index)];
}

int CLayerManager::GetSelectedCount() const
{
    return static_cast<int>(std::count_if(m_layers.begin(), m_layers.end(), [](CLayer* l) { return l->IsSelected(); }));
}

void CLayerManager::DeselectAll()
{
    for (CLayer* layer : m_layers)
        layer->SetSelected(FALSE);
}

void CLayerManager::SetListener(ILayerControllerListener* listener)
{
    m_controller->SetListener(listener);
}

// ---- CLayer -------------------------------------------------------------------------------------

CLayer::CLayer(CLayerContent* content, CLayerManager* manager, BOOL ownsContent)
    : m_ownsContent(ownsContent), m_manager(manager), m_content(content)
{
    if (m_content) {
        m_content->m_layer = this;
        m_content->Render();
    }
}

CLayer::~CLayer()
{
    if (m_ownsContent)
        delete m_content;
    // SetHandler may have given the handler to another layer since, and that link must stay.
    if (m_handler && m_handler->m_layer == this)
        m_handler->m_layer = nullptr;
}

RECT CLayer::GetRect() const
{
    return RECT{m_position.x, m_position.y, m_position.x + GetWidth(), m_position.y + GetHeight()};
}

int CLayer::GetWidth() const
{
    return m_image.IsValid() ? m_image->GetWidth() : 0;
}

int CLayer::GetHeight() const
{
    return m_image.IsValid() ? m_image->GetHeight() : 0;
}

void CLayer::Invalidate() const
{
    if (m_manager) {
        const RECT r = GetRect();
        m_manager->InvalidateArea(&r);
    }
}

void CLayer::SetPosition(POINT position)
{
    // Marked before and after the change, so that the old place is repainted as well as the new
    // one; SetCenter, SetRect and SetImage do the same.
    Invalidate();
    m_position = position;
    if (m_manager)
        m_manager->GetController()->UpdateSelectionFrame();
    Invalidate();
}

void CLayer::MoveBy(int dx, int dy)
{
    m_position.x += dx;
    m_position.y += dy;
    if (m_manager) {
        RECT r = GetRect();
        // The rectangle is already the new one, and growing it by twice the step takes in the old
        // one: a layer 50 wide, moved from 0 to 10, lies at 10 to 60 and marks -10 to 80, which
        // includes the old 0 to 50.
        r = RECT{r.left - std::abs(2 * dx), r.top - std::abs(2 * dy), r.right + std::abs(2 * dx),
                 r.bottom + std::abs(2 * dy)};
        m_manager->InvalidateArea(&r);
    }
}

POINT CLayer::GetCenter() const
{
    return POINT{m_position.x + GetWidth() / 2, m_position.y + GetHeight() / 2};
}

void CLayer::SetCenter(POINT c)
{
    Invalidate();
    m_position = POINT{c.x - GetWidth() / 2, c.y - GetHeight() / 2};
    Invalidate();
}

void CLayer::ResizeBy(int growLeft, int growTop, int growRight, int growBottom)
{
    Invalidate();
    const RECT current = GetRect();
    RECT r{current.left - growLeft, current.top - growTop, current.right + growRight, current.bottom + growBottom};
    // Layer 0 bounds the resize: when it is 100 wide, a right edge of 95 grown by 10 gives 105 and
    // is cut to 101.
    const CLayer* bottom = m_manager ? m_manager->GetLayer(0) : nullptr;
    const int W = bottom ? bottom->GetWidth() : 0, H = bottom ? bottom->GetHeight() : 0;
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, W + 1);
    r.bottom = std::min<LONG>(r.bottom, H + 1);
    // This has to see the edges before they are put in order, since a left edge beyond the right
    // one is how it knows that the drag crossed the opposite side.
    if (m_manager)
        m_manager->GetController()->UpdateHandleAfterFlip(r);
    if (r.right < r.left)
        std::swap(r.left, r.right);
    if (r.bottom < r.top)
        std::swap(r.top, r.bottom);
    m_position = POINT{r.left, r.top};
    // The layer keeps no size of its own but takes it from its image, so the new size is asked of
    // the content.
    if (m_content)
        m_content->SetSize(SIZE{r.right - r.left, r.bottom - r.top});
    Invalidate();
}

void CLayer::SetRect(const RECT* rect)
{
    if (!rect)
        return;
    Invalidate();
    RECT r = *rect;
    if (m_manager)
        m_manager->GetController()->UpdateHandleAfterFlip(r);
    if (r.right < r.left)
        std::swap(r.left, r.right);
    if (r.bottom < r.top)
        std::swap(r.top, r.bottom);
    m_position = POINT{r.left, r.top};
    if (m_content)
        m_content->SetSize(SIZE{r.right - r.left, r.bottom - r.top});
    Invalidate();
}

void CLayer::SetImage(CDIBPtr image, CDIBPtr mask)
{
    Invalidate();
    m_image = std::move(image);
    m_mask = std::move(mask);
    Invalidate();
}

void CLayer::SetVisible(BOOL visible)
{
    m_visible = visible;
    Invalidate();
}

void CLayer::SetBlendMode(int mode)
{
    m_blendMode = mode;
    Invalidate();
}

void CLayer::SetOpacity(int percent, BOOL invalidate)
{
    m_opacity = percent;
    if (invalidate)
        Invalidate();
}

void CLayer::SetSelected(BOOL selected)
{
    // The highlight is the part of a selection that changes canvas pixels; without it the
    // selection shows in the view's frame and the canvas can stay.
    if (m_highlight && (selected != 0) != (m_selected != 0))
        Invalidate();
    m_selected = selected;
    if (m_manager)
        m_manager->GetController()->OnLayerSelected(this, selected);
}

void CLayer::SetHandler(CLayerHandler* handler)
{
    m_handler = handler;
    if (m_handler)
        m_handler->m_layer = this;
}

void CLayer::Remove()
{
    if (m_manager)
        m_manager->RemoveLayer(this);
}

BOOL CLayer::HitTest(POINT pt, int threshold) const
{
    const RECT r = GetRect();
    if (pt.x < r.left || pt.x >= r.right || pt.y < r.top || pt.y >= r.bottom)
        return FALSE;
    if (!m_hitTestByMask || !m_mask.IsValid())
        return TRUE;
    const int x = pt.x - r.left, y = pt.y - r.top;
    // A mask that cannot be read at this point counts as not hit.
    if (m_mask->GetBitCount() != 8 || x >= m_mask->GetWidth() || y >= m_mask->GetHeight())
        return FALSE;
    return m_mask->GetScanLine(m_mask->GetHeight() - 1 - y)[x] > threshold ? TRUE : FALSE;
}

// ---- CLayerController ---------------------------------------------------------------------------

void CLayerController::SelectLayer(CLayer* layer)
{
    // The layer becomes active even when it is not selectable; null clears the active layer and
    // leaves the selected flags as they are.
    m_active = layer;
    if (!layer || !layer->IsSelectable())
        return;
    for (int i = 0; i < m_manager->GetLayerCount(); ++i) {
        CLayer* other = m_manager->GetLayer(i);
        if (other != layer && other->IsSelected())
            other->SetSelected(FALSE);
    }
    // This comes last because OnLayerSelected puts the frame round whichever layer reports, a
    // deselected one too, and the frame has to end up on this layer.
    layer->SetSelected(TRUE);
}

void CLayerController::UpdateSelectionFrame()
{
    if (!m_view)
        return;
    // Called once for the old frame and once for the new, so that both places are repainted.
    m_view->InvalidateFrameRect(FALSE);
    if (m_active) {
        const RECT r = m_active->GetRect();
        m_view->SetFrameRect(&r, (m_active->GetFlags() & CLayer::Resizable) ? TRUE : FALSE);
    } else {
        m_view->SetFrameRect(nullptr, FALSE);
    }
    m_view->InvalidateFrameRect(FALSE);
}

void CLayerController::OnLayerRemoved(CLayer* layer)
{
    if (m_active == layer)
        m_active = nullptr;
}

void CLayerController::OnLayerSelected(CLayer* layer, BOOL selected)
{
    if (m_listener)
        m_listener->OnLayerSelected(layer, selected);
    if (m_view && layer) {
        const RECT r = layer->GetRect();
        m_view->SetFrameRect(&r, (layer->GetFlags() & CLayer::Resizable) ? TRUE : FALSE);
    }
}

void CLayerController::BeginResize(int handle, POINT point)
{
    m_handle = handle;
    StartResize(point);
}

void CLayerController::UpdateHandleAfterFlip(const RECT& r)
{
    const bool flipX = r.left >= r.right, flipY = r.top >= r.bottom;
    if (!flipX && !flipY)
        return;
    // Handles run 1 to 3 along the top, 4 left, 5 right and 6 to 8 along the bottom; each table
    // gives the mirrored one. The top-left handle (1) dragged past the right edge becomes 3, past
    // the bottom 6, past both 8.
    static constexpr int kHorizontal[9] = {0, 3, 2, 1, 5, 4, 8, 7, 6};
    static constexpr int kVertical[9] = {0, 6, 7, 8, 4, 5, 1, 2, 3};
    static constexpr int kBoth[9] = {0, 8, 7, 6, 5, 4, 3, 2, 1};
    if (m_handle < 0 || m_handle > 8)
        return;
    m_handle = flipX && flipY ? kBoth[m_handle] : flipX ? kHorizontal[m_handle] : kVertical[m_handle];
}

void CLayerController::OnLButtonDown(UINT flags, POINT pt)
{
    const POINT p = m_view ? m_view->ViewToImage(pt) : pt;
    const int handle = m_view ? m_view->HitTestFrameHandle(pt) : 0;
    // Handles are tested before layers, so one that lies over another layer still resizes the
    // active one. The listener does not hear of such a press.
    if (handle >= 1 && handle <= 8) {
        m_handle = handle;
        StartResize(p);
        return;
    }
    CLayer* hit = m_manager->HitTest(p);
    if (hit && hit->IsSelectable()) {
        // Read before SelectLayer replaces the active layer: when the old or the new one is
        // tinted, the canvas has to be composed again.
        const bool previousHighlight = m_active && m_active->GetHighlightSelection();
        SelectLayer(hit);
        if (previousHighlight || hit->GetHighlightSelection())
            m_manager->UpdateComposite();
        StartMove(p);
    }
    if (m_view)
        m_view->Invalidate(FALSE);
    if (m_listener)
        m_listener->OnLButtonDown(flags, pt);
}

void CLayerController::StartMove(POINT p)
{
    if (!m_active || !(m_active->GetFlags() & CLayer::Movable))
        return;
    m_dragging = TRUE;
    m_resizeMode = FALSE;
    m_last = p;
    if (CLayerHandler* handler = m_active->GetHandler()) {
        const RECT r = m_active->GetRect();
        handler->OnBeginMove(&r);
    }
    // The capture keeps moves and the release coming when the pointer leaves the view.
    if (m_view && m_view->GetSafeHwnd())
        SetCapture(m_view->GetSafeHwnd());
}

void CLayerController::StartResize(POINT p)
{
    if (!m_active)
        return;
    m_dragging = TRUE;
    m_last = p;
    m_resizeMode = TRUE;
    if (CLayerHandler* handler = m_active->GetHandler()) {
        const RECT r = m_active->GetRect();
        handler->OnBeginResize(&r);
    }
    if (m_view && m_view->GetSafeHwnd())
        SetCapture(m_view->GetSafeHwnd());
}

void CLayerController::OnMouseMove(UINT flags, POINT pt)
{
    const POINT p = m_view ? m_view->ViewToImage(pt) : pt;
    // Moves without a button held arrive here too; both tracking methods return at once unless a
    // drag is on.
    if (m_resizeMode)
        TrackResize(p);
    else
        TrackMove(p);
    if (m_listener)
        m_listener->OnMouseMove(flags, pt);
}

void CLayerController::TrackMove(POINT p)
{
    if (!m_dragging || !m_active)
        return;
    const int dx = p.x - m_last.x, dy = p.y - m_last.y;
    if (dx != 0 || dy != 0) {
        // The frame is put where the layer will be before UpdateComposite, as that makes the view
        // paint at once and would otherwise show the frame one step behind.
        RECT moved = m_active->GetRect();
        moved = RECT{moved.left + dx, moved.top + dy, moved.right + dx, moved.bottom + dy};
        if (m_view)
            m_view->SetFrameRect(&moved, (m_active->GetFlags() & CLayer::Resizable) ? TRUE : FALSE);
        m_active->MoveBy(dx, dy);
        m_manager->UpdateComposite();
        if (CLayerHandler* handler = m_active->GetHandler()) {
            const RECT r = m_active->GetRect();
            handler->OnMove(&r);
        }
    }
    if (m_view) {
        RECT r = m_active->GetRect();
        r = RECT{r.left - std::abs(dx), r.top - std::abs(dy), r.right + std::abs(dx), r.bottom + std::abs(dy)};
        m_view->InvalidateImageRectInflated(&r, FALSE);
    }
    // Steps count from the last point: pointer x at 10, 14 and 20 moves the layer by 4 and then by
    // 6.
    m_last = p;
}

void CLayerController::TrackResize(POINT p)
{
    if (!m_dragging || !m_active)
        return;
    const int dx = p.x - m_last.x, dy = p.y - m_last.y;
    if (dx != 0 || dy != 0) {
        if (m_view)
            m_view->SetFrameRect(nullptr, TRUE);
        int gl = 0, gt = 0, gr = 0, gb = 0;
        // ResizeBy takes outward growth, so the left and top sides turn the sign: the left handle
        // dragged by dx = -5 gives gl = 5. m_handle is read anew on each move, since ResizeBy can
        // change it when the layer flips.
        switch (m_handle) {
        case 1:
            gl = -dx;
            gt = -dy;
            break;
        case 2: gt = -dy; break;
        case 3:
            gt = -dy;
            gr = dx;
            break;
        case 4: gl = -dx; break;
        case 5: gr = dx; break;
        case 6:
            gl = -dx;
            gb = dy;
            break;
        case 7: gb = dy; break;
        case 8:
            gr = dx;
            gb = dy;
            break;
        default: break;
        }
        m_active->ResizeBy(gl, gt, gr, gb);
        const RECT r = m_active->GetRect();
        if (m_view)
            m_view->SetFrameRect(&r, (m_active->GetFlags() & CLayer::Resizable) ? TRUE : FALSE);
        m_manager->UpdateComposite();
        if (CLayerHandler* handler = m_active->GetHandler())
            handler->OnResize(&r);
    }
    if (m_view) {
        RECT r = m_active->GetRect();
        r = RECT{r.left - std::abs(dx), r.top - std::abs(dy), r.right + std::abs(dx), r.bottom + std::abs(dy)};
        m_view->InvalidateImageRectInflated(&r, FALSE);
    }
    m_last = p;
}

void CLayerController::EndMove()
{
    if (m_active && m_active->GetHandler()) {
        const RECT r = m_active->GetRect();
        m_active->GetHandler()->OnEndMove(&r);
    }
}

void CLayerController::EndResize()
{
    if (m_active && m_active->GetHandler()) {
        const RECT r = m_active->GetRect();
        m_active->GetHandler()->OnEndResize(&r);
    }
}

void CLayerController::OnLButtonUp(UINT flags, POINT pt)
{
    // This ends the tracking, while m_resizeMode keeps its value because it decides below which
    // end call the handler gets.
    m_dragging = FALSE;
    if (m_view && m_view->GetSafeHwnd() && GetCapture() == m_view->GetSafeHwnd())
        ReleaseCapture();
    if (m_resizeMode)
        EndResize();
    else
        EndMove();
    if (m_listener)
        m_listener->OnLButtonUp(flags, pt);
}

void CLayerController::OnLButtonDblClk(UINT flags, POINT pt)
{
    if (m_active && m_active->GetHandler()) {
        const POINT p = m_view ? m_view->ViewToImage(pt) : pt;
        const POINT position = m_active->GetPosition();
        // The handler gets the point relative to the layer: (120, 80) on a layer at (100, 50)
        // becomes (20, 30). The listener below gets the view coordinates unchanged.
        m_active->GetHandler()->OnDoubleClick(POINT{p.x - position.x, p.y - position.y});
    }
    if (m_listener)
        m_listener->OnLButtonDblClk(flags, pt);
}

void CLayerController::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    // Keys change no layer here; without a listener they are dropped.
    if (m_listener)
        m_listener->OnKeyDown(key, repeat, flags);
}
