/*
 * Shared ground of the drawing tools: access to the host's view, session, settings and colours,
 * and the life of a stroke's working image. BeginDraw shows a 24-bit copy of the view's image and
 * remembers what was there; the tool paints on the copy, EndDraw returns a duplicate of it, and
 * DiscardDraw puts the remembered image back. CommitStroke then records the result with the
 * session's host and hands it to the tool's host, the view and the session. The tool's host may be
 * null, and the lookups then fall back to empty values or defaults.
 */
#include "edit/drawing/CDrawingTool.h"

#include "edit/CEditDIBView.h"
#include "edit/CEditMgr.h"
#include "edit/CViewTabManager.h"
#include "edit/EditOperations.h"
#include "edit/IHostAppCB.h"
#include "edit/drawing/DIBSurface.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CompositeDIB.h"
#include "imaging/filters/effects/DrawingInstructions.h"
#include "platform/lang/LanguageBundle.h"

#include <QCursor>
#include <QGuiApplication>

#include <cmath>
#include <memory>

namespace {

// One source serves all tools; being a function-local static, it is made on first use.
CDrawingTool::KeyState& KeySource()
{
    static CDrawingTool::KeyState source;
    return source;
}

} // namespace

std::u16string DrawingString(unsigned id)
{
    return orquil::lang::LoadString(id);
}

CDrawingTool::CDrawingTool(IDrawingToolHostApp* host, int toolType) : m_nToolType(toolType), m_pHost(host) {}

CDrawingTool::~CDrawingTool()
{
    SetBusyCursor(false);
}

void CDrawingTool::SetKeyStateSource(KeyState source)
{
    KeySource() = std::move(source);
}

CDrawingTool::KeyState CDrawingTool::GetKeyStateSource()
{
    return KeySource();
}

// A source that has been set answers alone. Without one, Qt is asked, but only if an application
// object exists; keys other than the four listed count as up.
bool CDrawingTool::IsKeyDown(int virtualKey)
{
    if (KeySource())
        return KeySource()(virtualKey);
    if (!qGuiApp)
        return false;
    switch (virtualKey) {
    case VK_SHIFT:
        return (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0;
    case VK_CONTROL:
        return (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
    case VK_LBUTTON:
        return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
    case VK_RBUTTON:
        return (QGuiApplication::mouseButtons() & Qt::RightButton) != 0;
    default:
        return false;
    }
}

// Never null: without a host, or when the host has no settings, the tool's own are used. Callers
// may write through the pointer, as the soft line does with its limits.
DrawingToolSettings* CDrawingTool::GetSettings()
{
    if (m_pHost)
        if (DrawingToolSettings* settings = m_pHost->GetToolSettings())
            return settings;
    return &m_OwnSettings;
}

// The view is looked up anew on each call, so a tool does not go on using a pointer from before
// the edited view changed. Null without a host or tab manager.
CEditDIBView* CDrawingTool::RefreshView()
{
    m_pView = nullptr;
    if (!m_pHost)
        return nullptr;
    if (IViewTabManager* tabs = m_pHost->GetViewTabManager())
        m_pView = tabs->GetEditedView();
    return m_pView;
}

CDIBPtr CDrawingTool::GetViewImage()
{
    CEditDIBView* view = RefreshView();
    return view ? view->GetImage() : CDIBPtr();
}

SIZE CDrawingTool::GetViewImageSize()
{
    const CDIBPtr image = GetViewImage();
    return image.IsValid() ? SIZE{image->GetWidth(), image->GetHeight()} : SIZE{0, 0};
}

int CDrawingTool::GetViewPixelFormat()
{
    const CDIBPtr image = GetViewImage();
    return image.IsValid() ? image->GetPixelFormat() : 0;
}

// An eighth of the image diagonal, at least 1: 800 × 600 has a diagonal of 1000 and gives 125.
// With no image the size is 0 × 0 and the result 1. The casts come before the products so that
// large sides cannot overflow an int.
int CDrawingTool::GetBrushSizeLimit()
{
    const SIZE size = GetViewImageSize();
    const double diagonal = std::sqrt(static_cast<double>(size.cx) * size.cx + static_cast<double>(size.cy) * size.cy);
    const int limit = static_cast<int>(diagonal / 8.0);
    return limit < 2 ? 1 : limit;
}

// A tool without a host counts as shown, but a host without a tab manager does not.
bool CDrawingTool::IsPreviewTabShown()
{
    if (!m_pHost)
        return true;
    IViewTabManager* tabs = m_pHost->GetViewTabManager();
    return tabs && tabs->GetCurrentTab() == ViewTabIndices::edited;
}

CDIBPtr CDrawingTool::GetEditManagerImage()
{
    CEditMgr* session = m_pHost ? m_pHost->GetEditManager() : nullptr;
    if (!session)
        return {};
    CDIBPtr image;
    session->GetDisplayImage(&image, 0);
    return image;
}

CDIBPtr CDrawingTool::CopyEditManagerImage()
{
    const CDIBPtr image = GetEditManagerImage();
    if (!image.IsValid())
        return {};
    if (!CDIBFactory::Acquire())
        CDIBFactory::CreateInstance();
    return CDIBFactory::Acquire()->CopyDIB(image);
}

CDIBPtr CDrawingTool::GetViewSelectionMask()
{
    CEditMgr* session = m_pHost ? m_pHost->GetEditManager() : nullptr;
    return session ? session->GetMask() : CDIBPtr();
}

// Right and bottom edges are outside. Without a valid image the size is 0 × 0, so no point is
// inside.
bool CDrawingTool::PtInImage(POINT point)
{
    const SIZE size = GetViewImageSize();
    return point.x >= 0 && point.y >= 0 && point.x < size.cx && point.y < size.cy;
}

// The rectangle is not used; the whole image is handed over again. The secondary image is chosen
// only while it is still this tool's working image.
void CDrawingTool::InvalidateImageRect(const RECT& /*rect*/, bool updateNow)
{
    CEditDIBView* view = RefreshView();
    if (!view)
        return;
    // The view keeps a display copy of its image: hand it the image again so it shows the strokes
    // drawn into it since.
    if (m_pWorking.IsValid() && m_bDrawSecondary && view->GetSecondaryImage() == m_pWorking)
        view->SetSecondaryImage(m_pWorking);
    else
        view->SetImage(view->GetImage());
    if (updateNow)
        view->repaint();
}

void CDrawingTool::ReportCloneSourceSet()
{
    constexpr unsigned kCloneSourceSetText = 28965;
    if (CEditMgr* session = m_pHost ? m_pHost->GetEditManager() : nullptr)
        session->SendTextToSheet(DrawingString(kCloneSourceSetText));
}

// Qt keeps override cursors on a stack, so each push needs exactly one pop; m_bBusy sees to that.
// Calls do not nest: after two calls with true, a single false restores the cursor. The destructor
// relies on this to undo a cursor left on.
void CDrawingTool::SetBusyCursor(bool on)
{
    if (on) {
        if (m_bBusy)
            return;
        m_bBusy = 1;
        if (qGuiApp)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    } else if (m_bBusy) {
        m_bBusy = 0;
        if (qGuiApp)
            QGuiApplication::restoreOverrideCursor();
    }
}

// Each edge is limited on one side only, so a rectangle wholly outside comes out inverted: left
// 120 and right 150 at width 100 become 120 and 100. Test for emptiness before using the result as
// a size.
void CDrawingTool::ClampRectToImage(RECT& rect, int width, int height)
{
    if (rect.left < 0)
        rect.left = 0;
    if (rect.top < 0)
        rect.top = 0;
    if (rect.right > width)
        rect.right = width;
    if (rect.bottom > height)
        rect.bottom = height;
}

COLORREF CDrawingTool::GetPrimaryColor()
{
    return m_pHost ? m_pHost->GetPrimaryColor() : 0x000000;
}

COLORREF CDrawingTool::GetSecondaryColor()
{
    return m_pHost ? m_pHost->GetSecondaryColor() : 0xFFFFFF;
}

// Forgets a surface that is still open without putting the old image back, so call DiscardDraw
// first. When there is no image or the copy fails, the result is null and the view stays as it
// was. The primary image is the source of the copy even when the secondary one is replaced.
CDIBPtr CDrawingTool::BeginDraw(bool secondary)
{
    m_pWorking = {};
    CEditDIBView* view = RefreshView();
    const CDIBPtr image = view ? view->GetImage() : CDIBPtr();
    if (!image.IsValid())
        return {};
    m_pWorking = drawing::Copy24(image);
    if (!m_pWorking.IsValid())
        return {};
    m_pBeforeDraw = secondary ? view->GetSecondaryImage() : image;
    m_bDrawSecondary = secondary;
    if (secondary)
        view->SetSecondaryImage(m_pWorking);
    else
        view->SetImage(m_pWorking);
    return m_pWorking;
}

void CDrawingTool::DiscardDraw()
{
    if (!m_pWorking.IsValid())
        return;
    // The old image goes back only if the view still shows the working image; one set by someone
    // else in the meantime is left alone.
    if (CEditDIBView* view = RefreshView()) {
        if (m_bDrawSecondary && view->GetSecondaryImage() == m_pWorking)
            view->SetSecondaryImage(m_pBeforeDraw);
        else if (!m_bDrawSecondary && view->GetImage() == m_pWorking)
            view->SetImage(m_pBeforeDraw);
    }
    m_pWorking = {};
    m_pBeforeDraw = {};
}

// The surface stays open and in the view after this; DiscardDraw or CommitStroke closes it. The
// duplicate is what allows DiscardDraw to drop the working image while the result lives on.
CDIBPtr CDrawingTool::EndDraw()
{
    CDIBPtr result;
    if (m_pWorking.IsValid()) {
        if (!CDIBFactory::Acquire())
            CDIBFactory::CreateInstance();
        result = CDIBFactory::Acquire()->CopyDIB(m_pWorking);
    }
    RefreshView();
    return result;
}

// The feedback goes into the working image itself, so whatever is still drawn there when EndDraw
// runs is part of its copy.
void CDrawingTool::XorFeedback(const QImage& mask, int x, int y)
{
    if (!m_pWorking.IsValid())
        return;
    drawing::XorMaskInto(m_pWorking, mask, x, y);
    InvalidateImageRect(RECT{x, y, x + mask.width(), y + mask.height()}, false);
}

CDIBPtr CDrawingTool::CompositeShape(const CDIBPtr& base, const QImage& layer, const QImage& mask, POINT origin,
                                     int blendMode, int opacity)
{
    if (!base.IsValid())
        return {};
    const CDIBPtr layerDib = drawing::LayerToDIB(layer);
    const CDIBPtr maskDib = drawing::MaskToDIB(mask);
    if (!layerDib.IsValid() || !maskDib.IsValid())
        return {};
    CDIBPtr baseMask;
    if (CEditMgr* session = m_pHost ? m_pHost->GetEditManager() : nullptr) {
        // The selection as the session renders with it: with its feather, as a filter lands.
        const CDIBPtr selection = session->GetBlend().selectionEnabled ? session->GetFeatheredMask() : CDIBPtr();
        // A selection of another size than the base is ignored, and the shape then lands without
        // one.
        if (selection.IsValid() && selection->GetWidth() == base->GetWidth() &&
            selection->GetHeight() == base->GetHeight())
            baseMask = selection;
    }
    LayerBlendParams params;
    params.X = origin.x;
    params.Y = origin.y;
    params.Mode = blendMode;
    params.Opacity = std::clamp(opacity, 0, 100);
    return CompositeDIB(base, baseMask, layerDib, maskDib, &params, nullptr, nullptr);
}

// The stroke is painted by DrawRecord from its record, so what is committed is what the record
// yields. Nothing is committed when no image results or the dirty rectangle misses the picture.
void CDrawingTool::PaintAndCommit(const DrawingInstruction& record, const RECT& dirty,
                                  const std::u16string& operationName)
{
    CDIBPtr result;
    DrawRecord(result, &record);
    if (result.IsValid() && drawing::MeetsPicture(dirty, SIZE{result->GetWidth(), result->GetHeight()}))
        CommitStroke(result, dirty, operationName, &record);
}

// Takes the finished image; an invalid one changes nothing. The name given wins, then the record's
// display name, else it is empty. Without a record the operation carries empty name and text
// fields for it.
void CDrawingTool::CommitStroke(const CDIBPtr& image, const RECT& dirty, const std::u16string& operationName,
                                const DrawingInstruction* record)
{
    if (!image.IsValid())
        return;
    CEditMgr* session = m_pHost ? m_pHost->GetEditManager() : nullptr;
    const std::u16string name =
        !operationName.empty() ? operationName : (record ? record->GetDisplayName() : std::u16string());
    if (session) {
        // The picture before the stroke is fetched and recorded here, ahead of session->SetImage
        // below, which replaces it.
        CDIBPtr before;
        session->GetDisplayImage(&before, 0);
        if (IHostAppCB* host = session->GetHost()) {
            const DrawingToolSettings* settings = GetSettings();
            OperationBlend blend;
            blend.mode = settings->BlendMode;
            blend.opacity = settings->Opacity;
            auto operation = std::make_unique<CDrawingToolOperation>(
                name, record ? record->GetName() : std::u16string(), record ? record->ToText() : std::u16string(),
                std::u16string(), blend, dirty);
            host->RecordEdit(before, image, 1, std::move(operation), dirty);
        }
    }
    if (m_pHost)
        m_pHost->ImageChanged(image);
    // Closes the surface without restoring the old image, since the view gets the result next. A
    // later DiscardDraw then finds nothing to undo.
    m_pWorking = {};
    m_pBeforeDraw = {};
    if (CEditDIBView* view = RefreshView())
        view->SetImage(image);
    // The session's own mask is passed back in, so the selection outlives the change of image.
    if (session)
        session->SetImage(image, session->GetMask(), 0, 0);
    if (m_pHost)
        if (IViewTabManager* tabs = m_pHost->GetViewTabManager())
            tabs->SetTabText(name, 0);
    InvalidateImageRect(dirty, true);
}
