/*
 * Runs an image editing session: it keeps the working picture and its selection mask, opens and
 * closes one tool sheet at a time, and has that sheet render previews and the final result.
 * Requests mostly arrive as timers, so slider moves collapse into one preview and a command given
 * during a render waits until it has unwound. A preview goes from RequestPreview through
 * SchedulePreview and timer 1 to FilterImage, which reduces or crops the picture, renders, blends
 * and hands the result to the view. Apply renders at full size, replaces the working picture and
 * has the host record the step. The flags m_bRendering, m_bRenderPending and m_bCancelRender tie
 * these paths together: RenderProgress reads the last two to stop a filter, and the sheet must not
 * be destroyed while the first is set.
 */
#include "edit/CEditMgr.h"

#include "core/DebugPrint.h"
#include "core/RegistrySettings.h"
#include "edit/CEditDIBView.h"
#include "edit/CEditViewTool.h"
#include "edit/CFilterGrid.h"
#include "edit/CFullScreenPreview.h"
#include "edit/CScreenMessageThingee.h"
#include "edit/CViewTabManager.h"
#include "edit/EditModeToolTable.h"
#include "edit/EditOperations.h"
#include "edit/canvas/CLayerManager.h"
#include "edit/canvas/CLayerView.h"
#include "edit/canvas/LayerContent.h"
#include "edit/EditRegistry.h"
#include "edit/IEditImageView.h"
#include "edit/IEditTimerWindow.h"
#include "edit/IHostAppCB.h"
#include "edit/SelectionMaskText.h"
#include "edit/operations/Recipes.h"
#include "edit/session/CCachedScaledImageFactory.h"
#include "imaging/CCrop.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CompositeDIB.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/ImageScaling.h"
#include "imaging/MaskedBlending.h"
#include "imaging/NumericHelpers.h"
#include "imaging/filters/effects/CMaskBlur.h"
#include "platform/base/WinMath.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// OpenTool asks the sheet maker only for keys in this list. A new tool has to be added here as
// well as to the maker, or opening it ends in the "Not implemented yet!" message.
constexpr std::u16string_view kToolKeys[] = {
    u"COLOR",          u"ADVANCEDCOLOR", u"SELECTIONS",    u"EXPOSURE",   u"SHARPNESS",     u"NOISE",
    u"EFFECTS",        u"ROTATE",        u"RESIZE",        u"BORDERS",    u"REDEYE",        u"CROP",
    u"BUBBLETEXT",     u"WATERMARK",     u"DISTORT",       u"NATURE",     u"PAINTING",      u"EDGES",
    u"ARTISTIC",       u"USER_DEFINED",  u"EFFECTS_COLOR", u"LIGHT",      u"HEALING_BRUSH", u"DRAWING_TOOLS",
    u"DISTORTCORRECT", u"DEVELOP",       u"LCE",           u"TILT_SHIFT", u"DETAIL_BRUSH"};

// The capability bits live in two separate words. This group down to kCapsProgressInStatus is
// tested against m_Caps.a and the group after it against m_Caps.b, which is why 0x400 can stand
// for two different things. Testing a bit against the wrong word compiles and silently reads
// another capability.
constexpr std::uint32_t kCapsNoSelection = 0x2000;
constexpr std::uint32_t kCapsHideOutlineButton = 0x400;
constexpr std::uint32_t kCapsNoApply = 0x8000;
constexpr std::uint32_t kCapsLastUsedPresets = 0x4000;
constexpr std::uint32_t kCapsProgressInStatus = 0x1000;
// From here on the bits belong to m_Caps.b and steer how FilterImage and the preview timer render.
constexpr std::uint32_t kCapsVisibleOnly = 0x2;
constexpr std::uint32_t kCapsScaledSource = 0x4;
// Takes back the cropping that kCapsVisibleOnly asks for: with both set, the filter still gets the
// whole source.
constexpr std::uint32_t kCapsWholeSource = 0x8;
constexpr std::uint32_t kCapsNoLivePreview = 0x10;
constexpr std::uint32_t kCapsTransformMask = 0x20;
constexpr std::uint32_t kCapsKeepFormat = 0x40;
constexpr std::uint32_t kCapsTwoPass = 0x80;
constexpr std::uint32_t kCapsAutoDivisor = 0x100;
// Keeps FilterImage from storing what it rendered, so the stored parameters do not let a later
// view change skip its render.
constexpr std::uint32_t kCapsForgetParams = 0x400;

constexpr int kPixelFormatGrey16 = 80;

// One row translates an action number given to PostAction into the timer that carries it out and
// its delay in milliseconds. RunTimerAction holds the code for the timer number, so a new row
// needs a case there too.
struct PostedAction {
    int kind;
    int timer;
    int period;
};
constexpr PostedAction kPostedActions[] = {{0, 6, 25},   {1, 7, 25},   {2, 9, 50},   {3, 10, 50},  {4, 13, 25},
                                           {5, 14, 25},  {6, 15, 25},  {7, 16, 25},  {8, 20, 25},  {9, 21, 25},
                                           {10, 22, 25}, {11, 23, 25}, {12, 24, 25}, {13, 27, 25}, {14, 28, 25}};

// Widens byte by byte, which is right for plain ASCII only. Callers keep the returned string in a
// local, because the pointer from c_str() must stay valid during the message box.
std::u16string LocalText(const char* ascii)
{
    std::u16string text;
    for (; *ascii; ++ascii)
        text.push_back(static_cast<char16_t>(*ascii));
    return text;
}

bool IsSelectionsKey(const IFilterBase* sheet)
{
    return sheet && sheet->GetKey() == u"SELECTIONS";
}

/// A brush or overlay tool keeps its settings for next time whichever way it closes.
void KeepToolLastUsedSettings(IFilterBase* sheet, std::uint32_t capsA)
{
    if (sheet && (capsA & kCapsLastUsedPresets) && (sheet->DrawsOnView() || sheet->IsOverlayTool()))
        sheet->StorePresets();
}

// Turns a rectangle whose right and bottom edges are still inside it into one whose edges lie just
// past it, limited to the picture. In a picture 100 wide, left 0 and right 49 become 0 and 50,
// while right 250 becomes 100. The lower limit for right is the clamped left, so a rectangle
// outside the picture comes out empty and never inverted.
RECT ClampToImage(RECT rect, const CDIBPtr& image)
{
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    rect.left = std::clamp<LONG>(rect.left, 0, width);
    rect.top = std::clamp<LONG>(rect.top, 0, height);
    rect.right = std::clamp<LONG>(rect.right + 1, rect.left, width);
    rect.bottom = std::clamp<LONG>(rect.bottom + 1, rect.top, height);
    return rect;
}

// The rectangle is in pixels of the source passed in, which for a reduced preview is the reduced
// picture. Callers test the returned picture, since a failed crop has to end the render.
CDIBPtr CropTo(const CDIBPtr& source, const RECT& rect)
{
    CCrop crop;
    CCropParams params;
    params.rect = rect;
    CDIBPtr output;
    return crop.Apply(output, source, params);
}

} // namespace

bool IsKnownToolKey(std::u16string_view key)
{
    return std::find(std::begin(kToolKeys), std::end(kToolKeys), key) != std::end(kToolKeys);
}

CEditMgr::CEditMgr()
{
    // Both options are read once here and reach the develop session in SetDevelopSession, so a
    // registry change takes effect with the next session object. The last argument is the value
    // used when the entry is not there.
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, kEditRegistryKey);
    m_bNoDevelopBackground = ReadEditDword(settings, u"Disable Demosaik & DNG LENS BG Thread", 0);
    m_bDevelopNotify = ReadEditDword(settings, u"Demosaik Notify Message", 0);
}

// The views outlive this object, so each one has to lose its pointer to the tool, the grid and the
// session before those go.
CEditMgr::~CEditMgr()
{
    CloseViewTool();
    DeleteGrid();
    RemoveLayers();
    // The view may have been attached to another session since; its pointer is cleared only if it
    // still names this one.
    if (m_keyView && m_keyView->GetEditMgr() == this)
        m_keyView->SetEditMgr(nullptr);
}

// Builds a new layer stack with the working picture as its first layer. The session owns the
// stack, so the returned pointer is dead after RemoveLayers or the next CreateLayers. Without a
// view or a picture the result is null, and an earlier stack has been removed all the same.
CLayerManager* CEditMgr::CreateLayers(CLayerView* view)
{
    RemoveLayers();
    if (!view || !m_pDIB.IsValid())
        return nullptr;
    m_pLayerView = view;
    m_pLayers = std::make_unique<CLayerManager>(view);
    m_pLayers->CreateCanvas(m_pDIB->GetWidth(), m_pDIB->GetHeight());
    m_pLayers->AddLayer(new CImageLayerContent(m_pDIB, CDIBPtr()), nullptr, TRUE);
    m_pLayers->UpdateComposite();
    return m_pLayers.get();
}

void CEditMgr::RemoveLayers()
{
    if (!m_pLayers)
        return;
    // The stack goes before the view is given a picture again, so that the view is restored after
    // the layer code has finished with it.
    m_pLayers.reset();
    // The view shows what it showed before the stack: an edit view its own picture.
    if (auto* editView = dynamic_cast<CEditDIBView*>(m_pLayerView.data()))
        editView->SetImage(editView->GetImage());
    else if (m_pLayerView)
        m_pLayerView->SetImage(m_pDIB, TRUE, FALSE);
    m_pLayerView = nullptr;
}

// Milliseconds from a steady clock, or from m_clock when one is set. Only differences between two
// calls have a meaning; FilterImage and RenderProgress use them to time filters and to space out
// message pumping.
std::int64_t CEditMgr::Now() const
{
    if (m_clock)
        return m_clock();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void CEditMgr::NotifySheetChanged()
{
    if (m_sheetChanged)
        m_sheetChanged();
}

// Connects the session to its view, timers and host, all of which are borrowed and must stay alive
// while attached. A view that is not a CEditDIBView still works through the interface, but then
// GetEditView() returns null and no view tool or grid can be put on it.
int CEditMgr::Attach(IEditImageView* view, IEditTimerWindow* timers, IHostAppCB* host, int showPanelText)
{
    m_pView = view;
    m_pTimers = timers;
    m_pHost = host;
    // Switching views releases the former one first, or it would go on pointing to a session that
    // no longer shows in it.
    if (m_keyView && m_keyView->GetEditMgr() == this && m_keyView != view)
        m_keyView->SetEditMgr(nullptr);
    m_keyView = dynamic_cast<CEditDIBView*>(view);
    if (m_keyView)
        m_keyView->SetEditMgr(this);
    if (showPanelText && m_pHost)
        m_pHost->ExecuteHostAction(20, 26204, 0);
    return 1;
}

CEditDIBView* CEditMgr::GetEditView() const
{
    return m_keyView.data();
}

// Empties the session but leaves the view, timers and host attached, so another picture can be set
// afterwards.
int CEditMgr::EndSession()
{
    // Both are dropped before the sheet closes. Timer 4 would otherwise open the waiting tool, and
    // DestroySheet would send off the held request, in a session that has just ended.
    m_pendingOpen.reset();
    m_nHeldRequest = 0;
    if (m_pView) {
        m_pView->SetImage({});
        m_pView->ShowSelection({});
    }
    // Has to come before CloseSheetUi, which can destroy the sheet and clear the capability bits
    // this call depends on.
    KeepToolLastUsedSettings(m_pSheet.get(), m_Caps.a);
    CloseSheetUi();
    m_pDIB = {};
    m_pMaskDIB = {};
    m_pDisplayDIB = {};
    m_pScaledImages.reset();
    m_pFeatheredMask.reset();
    ClearHistograms();
    m_nPixelFormat = 0;
    return 1;
}

// ---- develop ----

void CEditMgr::SetDevelopSession(IDevelopSessionLink* develop)
{
    m_pDevelop = develop;
    if (m_pDevelop)
        m_pDevelop->SetBackgroundOptions(m_bNoDevelopBackground != 0, m_bDevelopNotify != 0);
}

int CEditMgr::DevelopCommand(int kind, void* arg)
{
    // Every kind works on the develop sheet's page: nothing of it outside Develop mode.
    if (kind < 0 || kind > 13 || !m_pDevelop || !m_pSheet || !m_pSheet->IsDevelopSheet())
        return 0;
    return m_pDevelop->DevelopCommand(kind, arg);
}

CDIBPtr CEditMgr::GetDevelopedImage(const SIZE* fitSize, SIZE* sizeOut, int* stale, int flags)
{
    // Cleared before the early return, so the caller's flag has a defined value even when there is
    // no developed picture.
    if (stale)
        *stale = 0;
    if (!m_pDevelop || !m_pSheet || !m_pSheet->IsDevelopSheet() || !m_pDIB.IsValid())
        return CDIBPtr();
    return m_pDevelop->GetDevelopedImage(fitSize, sizeOut, stale, flags);
}

// ---- timers ----

void CEditMgr::ArmTimer(int id, int milliseconds)
{
    if (!m_pTimers)
        return;
    m_pTimers->KillTimer(id);
    m_pTimers->SetTimer(id, milliseconds);
}

void CEditMgr::StopTimer(int id)
{
    if (m_pTimers)
        m_pTimers->KillTimer(id);
}

// Queues a host or session command by number; a number without a row in the table is ignored. Kind
// 10, for example, starts timer 22 after 25 ms, and that timer calls host action 10.
void CEditMgr::PostAction(int kind)
{
    for (const PostedAction& action : kPostedActions) {
        if (action.kind != kind)
            continue;
        // The stop flag is raised only if there is a render to stop. RenderProgress clears it when
        // it acts on it, so a flag raised while idle would hit the next render instead.
        if (m_bRendering)
            m_bCancelRender = 1;
        ArmTimer(action.timer, action.period);
        return;
    }
}

void CEditMgr::SendTextToSheet(const std::u16string& text)
{
    if (m_pSheet)
        m_pSheet->SetStatusText(text);
}

// Shows the unedited picture while the tab is held and the result once it is released. Returns 0
// for the BUBBLETEXT tool, where neither view is switched.
int CEditMgr::HoldViewTab(int released)
{
    if (m_pSheet && m_pSheet->GetKey() == u"BUBBLETEXT")
        return 0;
    if (m_pHost) {
        if (released)
            m_pHost->ShowResultView();
        else
            m_pHost->ShowUneditedView();
    }
    return 1;
}

void CEditMgr::PostGoToImage(int index)
{
    // The index is kept in a member because a timer carries only its number. If two requests come
    // before timer 8 fires, the later index wins.
    m_nGoToIndex = index;
    m_bCancelRender = 1;
    ArmTimer(8, 25);
}

void CEditMgr::PostSwitchToImage(int index, int flag)
{
    m_nSwitchIndex = index;
    m_nSwitchFlag = flag;
    m_bCancelRender = 1;
    ArmTimer(25, 25);
}

// Decides whether a timer may act now. Outside a render each timer other than 1 is stopped before
// its action runs, so it fires once; inside a render most are left ticking and try again at their
// next period.
void CEditMgr::OnTimer(int id)
{
    if (id == 1) {
        RenderPreviewTimer();
        return;
    }
    if (m_bRendering) {
        if (id == 2 || id == 3) {
            // An apply's own render is not stopped for another apply: it is what was asked for.
            if (m_bApplying)
                StopTimer(id);
            else
                m_bRenderPending = 1;
            return;
        }
        if (id != 17 && id != 19)
            return; // keeps ticking until the render has unwound
    }
    // Stopped before the action and not after it, because the action may arm the same timer again,
    // as Apply does with 2 and 3.
    StopTimer(id);
    RunTimerAction(id);
}

// Carries out the action behind a timer number. The first switch holds what the session does by
// itself and the second what needs a host, so without a host only the first has an effect.
void CEditMgr::RunTimerAction(int id)
{
    switch (id) {
    case 2: Apply(0, 0); return;
    case 3: Apply(1, 0); return;
    case 4:
        if (m_pendingOpen) {
            // Copied out first because OpenTool resets m_pendingOpen, which would take away the
            // strings it is still reading.
            const PendingOpen open = *m_pendingOpen;
            OpenTool(open.key, open.page, open.fromBrowser, open.embedded);
        } else {
            // With no tool waiting, timer 4 means that CloseSheetUi found a render running and
            // left the sheet to be destroyed later.
            DestroySheet();
        }
        return;
    case 9: SaveAs(1, 0); return;
    case 10: ExportWithSettings(); return;
    case 21:
        // Notes which tool is open before the selection tool takes its place. Apply reads these
        // members once the selection is applied and brings the tool back.
        if (m_pSheet) {
            ToolState state;
            m_pSheet->GetToolState(state);
            m_strReopenKey = state.key.empty() ? m_pSheet->GetKey() : state.key;
            // The page it was opened with, not a tab index (the choice becomes one on a tab
            // change): the tool comes back with the same pages, on the tab it remembers.
            m_nReopenPage = m_nOpenPage;
            m_nReopenTab = state.remembered ? state.page : -1;
        }
        OpenTool(u"SELECTIONS", -1, 0, 0);
        return;
    case 28: LeaveEditMode(); return;
    case 29: CloseTool(m_nCloseArg); return;
    default: break;
    }
    if (!m_pHost)
        return;
    switch (id) {
    case 6: m_pHost->ShowNextImage(); break;
    case 7: m_pHost->ShowPreviousImage(); break;
    case 8: m_pHost->GoToImage(m_nGoToIndex); break;
    case 13: m_pHost->ExecuteHostAction(4, 0, 0); break;
    case 14: m_pHost->ExecuteHostAction(5, 0, 0); break;
    case 15: m_pHost->ExecuteHostAction(6, 0, 0); break;
    case 16: m_pHost->ExecuteHostAction(7, 0, 0); break;
    case 18: m_pHost->CommitDevelopImage(); break;
    case 20: m_pHost->ExecuteHostAction(8, 0, 0); break;
    case 22: m_pHost->ExecuteHostAction(10, 0, 0); break;
    case 23: m_pHost->ExecuteHostAction(11, 0, 0); break;
    case 24: m_pHost->ExecuteHostAction(12, 0, 0); break;
    case 27: m_pHost->ExecuteHostAction(13, 0, 0); break;
    case 25: m_pHost->SwitchToImage(m_nSwitchIndex, m_nSwitchFlag); break;
    case 26: m_pHost->RunCommand2261(); break;
    default: break;
    }
}

// Leaves edit mode at once, or from timer 28 when a filter is running. The host may tear down the
// session while exiting, which must not happen with a filter still on the call stack.
void CEditMgr::CloseEditMode(int cancelled)
{
    if (m_bRendering) {
        m_bCancelRender = 1;
        ArmTimer(28, 25);
        return;
    }
    if (m_pHost)
        m_pHost->ExitEditMode(cancelled);
}

void CEditMgr::LeaveEditMode()
{
    if (m_pHost)
        m_pHost->ExitEditMode(0);
}

// ---- working image ----

void CEditMgr::ClearHistograms()
{
    m_HistWorking.Clear();
    m_HistOther[0].Clear();
    m_HistOther[1].Clear();
}

// Fits the present selection to a picture of another size. True means that the mask was resized
// and should stay; false covers no mask, equal sizes and a failed resize alike. With a 4000 by
// 3000 mask and a 2000 by 1500 picture the mask is scaled down, and SetImage then ignores the mask
// it was passed.
bool CEditMgr::AdaptMaskToImage(const CDIBPtr& image)
{
    if (!m_pMaskDIB.IsValid() || !image.IsValid())
        return false;
    if (m_pMaskDIB->GetWidth() == image->GetWidth() && m_pMaskDIB->GetHeight() == image->GetHeight())
        return false;
    CDIBPtr resized = ResizeDIB(m_pMaskDIB, image->GetSize(), 3, nullptr, nullptr);
    if (!resized.IsValid())
        return false;
    resized->SetName(u"EditMgr.MaskDIB");
    m_pMaskDIB = resized;
    m_pFeatheredMask.reset();
    return true;
}

void CEditMgr::SetTargetingMask(const CDIBPtr& mask)
{
    // Clearing a mask that is not there changes nothing, so it must not cost a preview.
    // SetLocalAdjustmentMask follows the same rule.
    if (!mask.IsValid() && !m_pTargetingMask.IsValid())
        return;
    m_pTargetingMask = mask;
    RequestPreview(1, 1, 1, 0);
}

void CEditMgr::SetLocalAdjustmentMask(const CDIBPtr& mask)
{
    if (!mask.IsValid() && !m_pLocalMask.IsValid())
        return;
    m_pLocalMask = mask;
    RequestPreview(1, 1, 1, 0);
}

bool CEditMgr::IsMaskableImage() const
{
    // A tool that refuses selections would apply past the mask too.
    return m_pSheet && m_pDIB.IsValid() && !m_pSheet->IsDevelopSheet() && !(m_Caps.a & kCapsNoSelection) &&
           EditToolTakesMask(m_pSheet->GetKey(), m_nOpenPage) &&
           (m_nPixelFormat == 40 || m_nPixelFormat == 48 || m_nPixelFormat == 72);
}

// Joins the targeting and local masks into one 8-bit mask for a picture of the given size. An
// empty result can mean either that neither mask is set or that a step failed; the callers
// therefore ask HasLimitMask() first and take an empty result as a failure.
CDIBPtr CEditMgr::LimitMaskFor(SIZE size, const RECT* crop) const
{
    if (size.cx < 1 || size.cy < 1)
        return {};
    auto fitted = [&](const CDIBPtr& source) -> CDIBPtr {
        if (!source.IsValid() || source->GetBitCount() != 8)
            return {};
        CDIBPtr mask = source;
        if (mask->GetWidth() != size.cx || mask->GetHeight() != size.cy)
            mask = ResizeDIB(mask, size, 3, nullptr, nullptr);
        // Resizing comes before cropping because the crop rectangle is measured in pixels of the
        // resized picture, not of the stored mask.
        if (mask.IsValid() && crop)
            mask = CropTo(mask, *crop);
        return mask;
    };
    const bool targeting = m_pTargetingMask.IsValid();
    const bool local = m_pLocalMask.IsValid();
    if (!targeting && !local)
        return {};
    CDIBPtr first = fitted(targeting ? m_pTargetingMask : m_pLocalMask);
    if (!first.IsValid() || !targeting || !local)
        return first;
    const CDIBPtr second = fitted(m_pLocalMask);
    // A failure of one mask gives no mask at all. Returning the first alone would let the tool
    // work where the second forbids it.
    if (!second.IsValid())
        return {};
    CDIBPtr product;
    return MultiplyMasks(product, first, second);
}

// Replaces the working picture and drops what was derived from the old one. Flag 0x10 changes the
// selection only and leaves the picture alone; flag 0x20 keeps the present selection and ignores
// the mask argument. In other cases the argument becomes the selection, unless the present one was
// resized to fit.
void CEditMgr::SetImage(const CDIBPtr& image, const CDIBPtr& mask, int reinitSheet, int flags)
{
    if (image.IsValid())
        image->SetName(u"edit mgr m_pDIB");
    else
        m_nDevelopViewFlag = 0;
    if (flags & 0x10) {
        m_pMaskDIB = mask;
        m_pFeatheredMask.reset();
        if (m_pView)
            m_pView->ShowSelection(m_pMaskDIB);
        return;
    }
    // Compares the old mask with the new picture, so it runs before the mask argument can replace
    // that mask.
    const bool kept = AdaptMaskToImage(image);
    // A stop aimed at a render of the previous picture must not end the first render of this one.
    m_bCancelRender = 0;
    m_pDIB = image;
    m_pDisplayDIB = {};
    m_pScaledImages.reset();
    // The targeting mask was made from the picture before.
    m_pTargetingMask = {};
    if (m_targetingControls)
        m_targetingControls(true);
    ClearHistograms();
    if (!(flags & 0x20) && !kept) {
        m_pMaskDIB = mask;
        m_pFeatheredMask.reset();
    }
    if (m_pView) {
        // The view has the new picture before its tool is told, because the tool reads the new
        // size from there.
        m_pView->SetImage(m_pDIB);
        m_pView->ShowSelection(m_pMaskDIB);
    }
    // A tool that counts in the picture's pixels (the red-eye points) learns its new size.
    if (m_viewTool && m_toolView && m_toolView->GetTool() == m_viewTool.get())
        m_viewTool->OnImageChanged();
    // Set before the sheet starts over, since the sheet works on the new picture and session code
    // such as IsMaskableImage goes by this format.
    m_nPixelFormat = m_pDIB.IsValid() ? m_pDIB->GetPixelFormat() : 0;
    if (reinitSheet && m_pSheet && m_pDIB.IsValid())
        m_pSheet->Reinitialise(m_pDIB);
    NotifySheetChanged();
}

// Returns the cached histogram of a picture, computing it on first use. An empty argument means
// the working picture. The pointer leads into the cache, so it must not be kept across a change of
// picture or later calls that may refill the slot. Null means there was no picture or the
// computation failed.
const Histogram* CEditMgr::GetHistogram(const CDIBPtr& image)
{
    auto compute = [](HistogramCache& cache, const CDIBPtr& source) -> const Histogram* {
        // Emptied before computing, so a failure leaves an invalid entry and not the histogram of
        // an earlier picture.
        cache.Clear();
        if (!source.IsValid())
            return nullptr;
        Histogram histogram;
        if (!ComputeHistograms(source, histogram.red.data(), histogram.green.data(), histogram.blue.data(), nullptr,
                               nullptr, nullptr))
            return nullptr;
        cache.histogram = std::move(histogram);
        cache.image = source;
        cache.valid = true;
        return &cache.histogram;
    };
    // Keyed by the buffer itself: another picture of the working image's size is another histogram.
    if (!image.IsValid() || image.IsSameDIB(m_pDIB.IsValid())) {
        if (m_HistWorking.valid && m_HistWorking.image.IsSameDIB(m_pDIB.IsValid()))
            return &m_HistWorking.histogram;
        return compute(m_HistWorking, m_pDIB);
    }
    for (HistogramCache& cache : m_HistOther) {
        if (cache.valid && cache.image.IsSameDIB(image.IsValid()))
            return &cache.histogram;
    }
    // The two slots take turns: after slot 0 comes slot 1, then slot 0 again. Two other pictures
    // can thus be compared repeatedly without recomputing, and a third pushes out the one filled
    // longer ago.
    m_nLastOtherFilled = 1 - m_nLastOtherFilled;
    return compute(m_HistOther[m_nLastOtherFilled], image);
}

// Gives the working picture or, for display, a copy of it converted to format 40 if it is 64-bit
// or in format 80. The copy is made on first request and reused until SetImage or EndSession drops
// it. If the conversion fails the caller gets an empty picture.
CDIBPtr* CEditMgr::GetDisplayImage(CDIBPtr* out, int forDisplay)
{
    if (!out)
        return out;
    if (forDisplay && m_pDIB.IsValid() && (m_pDIB->GetBitCount() == 64 || m_nPixelFormat == kPixelFormatGrey16)) {
        if (!m_pDisplayDIB.IsValid())
            m_pDisplayDIB = ConvertDIBPixelFormat(m_pDIB, 40, nullptr, nullptr, nullptr, 0);
        *out = m_pDisplayDIB;
        return out;
    }
    *out = m_pDIB;
    return out;
}

CDIBPtr CEditMgr::ScaledWorkingImage(SIZE size, int convertDeep)
{
    // The factory is tied to one source. It is rebuilt as soon as the working picture is another
    // one, so no reduced copy of the old picture can reach a preview.
    if (!m_pScaledImages || m_pScaledImages->GetSource() != m_pDIB) {
        // The preview size and one other (the fast pass's) stay at hand.
        m_pScaledImages = std::make_unique<CCachedScaledImageFactory>(m_pDIB, 2);
        m_pScaledImages->SetFiltered(1);
    }
    CDIBPtr scaled;
    return m_pScaledImages->GetScaledImage(scaled, size, convertDeep);
}

// ---- tools ----

int CEditMgr::OpenTool(const std::u16string& key, int page, int fromBrowser, int embedded)
{
    if (m_bRendering && m_pSheet) {
        // The running filter belongs to the open sheet, which must outlive it: the render stops
        // and the new tool opens from timer 4 once it has unwound. Develop is entered by a caller
        // that starts its session at once, so that opening is refused and asked for again.
        m_bCancelRender = 1;
        if (key == u"DEVELOP" || embedded)
            return 0;
        // A second request before the timer fires overwrites the first, so the tool asked for last
        // is the one that opens.
        m_pendingOpen = PendingOpen{key, page, fromBrowser, embedded};
        ArmTimer(4, 100);
        return 0;
    }
    m_pendingOpen.reset();
    // Another tool is a new piece of work: a request the old one held back is not carried over.
    m_nHeldRequest = 0;
    // The divisor was measured with the former tool's filter and says nothing about the speed of
    // the next one.
    m_iRSFDivisor.Reset();
    KeepToolLastUsedSettings(m_pSheet.get(), m_Caps.a);
    // The check for a running render has already returned, so the old sheet is destroyed here and
    // now and does not wait for timer 4.
    CloseSheetUi();
    if (!m_pDIB.IsValid() && !embedded) {
        NotifySheetChanged();
        return 0;
    }
    if (m_pHost)
        m_pHost->SetBusy(1, 0);
    std::unique_ptr<IFilterBase> sheet;
    if (IsKnownToolKey(key) && m_sheetMaker)
        sheet = m_sheetMaker(key, page, m_nPixelFormat, m_nFormatCode, *this);
    if (!sheet) {
        const std::u16string text = LocalText("Not implemented yet!");
        MessageBoxW(nullptr, text.c_str(), nullptr, MB_OK | MB_ICONWARNING);
    } else {
        m_nOpenFormat = m_nPixelFormat;
        if (m_pHost)
            m_pHost->SetToolKey(key);
        m_pSheet = std::move(sheet);
        m_nOpenPage = page;
        m_bSheetFromBrowser = fromBrowser ? 1 : 0;
        // Emptied first, so that a sheet which sets only some bits does not inherit the rest from
        // the tool before it.
        m_Caps = SheetCaps{};
        m_pSheet->GetCapabilities(m_Caps);
        // The page is chosen before the title is read, because the title comes from the page on
        // show. Page -1 leaves the choice to the sheet.
        if (page != -1)
            m_pSheet->SelectPage(page);
        m_LastPreviewParams = {};
        if (m_pHost)
            m_pHost->SetToolTitle(m_pSheet->GetPageTitle(), m_pSheet->IsOverlayTool());
        if (m_blendRow)
            m_blendRow(AreSelectionControlsAvailable(), true);
        if (m_outlineButton)
            m_outlineButton(!(m_Caps.a & kCapsHideOutlineButton));
    }
    NotifySheetChanged();
    // Once the page shows (its flags are the host's now), it starts with the settings of its last use.
    if (m_pSheet && (m_Caps.a & kCapsLastUsedPresets))
        m_pSheet->SelectLastUsed();
    if (m_pSheet && m_maskTool)
        m_maskTool(kMaskToolOpened);
    if (m_pHost)
        m_pHost->SetBusy(0, 0);
    return m_pSheet ? 1 : 0;
}

// Deletes the sheet and undoes what it changed in the view. Callers make sure no render is
// running, since the filter belongs to the sheet.
void CEditMgr::DestroySheet()
{
    m_pSheet.reset();
    if (m_outlineBeforeTool >= 0)
        SwapOutlineAnimation(m_outlineBeforeTool);
    // The swap has cleared this itself if it found a view; the assignment covers the case where
    // there was none.
    m_outlineBeforeTool = -1;
    // The view tool was the sheet's: it goes with it (after the sheet, which detaches from it), so
    // no frame, point or overlay layer stays on the picture.
    CloseViewTool();
    m_Caps = SheetCaps{};
    NotifySheetChanged();
    // The tool is done (applied or cancelled): the frame request it held back goes on.
    if (const int held = std::exchange(m_nHeldRequest, 0))
        PostAction(held);
}

// Hides a tool's controls and then destroys its sheet, at once or from timer 4 if a filter is
// running. After this call m_pSheet may therefore still be set, which is why CloseTool tests it
// again.
void CEditMgr::CloseSheetUi()
{
    // The mask tools go first: they keep the brush mask for later and take their tool off the view.
    if (m_pSheet && m_maskTool)
        m_maskTool(kMaskToolClosing);
    m_pLocalMask = {};
    if (m_pHost)
        m_pHost->HideToolUi();
    if (m_targetingControls)
        m_targetingControls(false);
    if (m_blendRow)
        m_blendRow(false, false);
    if (m_outlineButton)
        m_outlineButton(false);
    if (!m_pSheet)
        return;
    if (m_bRendering) {
        m_bCancelRender = 1;
        ArmTimer(4, 100);
        return;
    }
    DestroySheet();
}

// Ends the tool without applying it. If a render is running it only notes the argument and comes
// back from timer 29, so nothing below runs until the filter has returned.
void CEditMgr::CloseTool(int cancelled)
{
    m_nCloseArg = cancelled;
    m_pendingOpen.reset(); // closing is the later wish
    if (m_bRendering) {
        m_bCancelRender = 1;
        ArmTimer(29, 100);
        return;
    }
    m_bHoldPreview = 0;
    if (m_pSheet) {
        StopTimer(1);
        m_bRenderPending = 1;
        // Before a cancel takes the strokes back: what is kept is what the user set.
        KeepToolLastUsedSettings(m_pSheet.get(), m_Caps.a);
        if (cancelled)
            m_pSheet->OnCancelled();
    }
    if (!IsSelectionsKey(m_pSheet.get()))
        m_strReopenKey.clear();
    // Read now, because CloseSheetUi destroys the sheet this depends on.
    const bool backToBrowser = m_pSheet && m_bSheetFromBrowser;
    if (m_pHost)
        m_pHost->SetBusy(1, 0);
    CloseSheetUi();
    if (m_pView)
        m_pView->SetSecondaryImage({});
    // Lowered again after the close, or the flag raised above would make the next RenderProgress
    // call stop its filter.
    m_bRenderPending = 0;
    if (m_pHost)
        m_pHost->ShowResultView();
    // An effect picked in the effects browser and closed unapplied leaves the user in the browser.
    if (backToBrowser && !m_pSheet)
        OpenTool(u"EFFECTS", -1, 0, 0);
    if (m_pHost)
        m_pHost->SetBusy(0, 0);
    m_LastPreviewParams = {};
    m_nPreviewOption = 1;
}

// Puts an interactive tool on the edit view, replacing the one there. A kind outside 0 to 13 just
// removes the present tool and returns null. The session owns the tool, so the returned pointer is
// valid only until CloseViewTool or the next call.
CEditViewTool* CEditMgr::CreateViewTool(int kind, const int* record)
{
    (void)record; // the edit panel that shows it is not part of this session yet
    CloseViewTool();
    m_nViewTool = kind >= 0 && kind <= 13 ? kind : -1;
    if (m_nViewTool < 0 || !m_viewToolMaker)
        return nullptr;
    m_viewTool = m_viewToolMaker(kind);
    if (m_viewTool) {
        if (auto* view = dynamic_cast<CEditDIBView*>(m_pView)) {
            m_toolView = view;
            // The view gets its session before its tool, so the tool can reach the session as soon
            // as it is set.
            view->SetEditMgr(this);
            view->SetTool(m_viewTool.get());
            // The tool works on the view of the tool's result: that view shows, so the frame, the
            // points or the box are on screen before the first preview arrives.
            if (m_pHost)
                m_pHost->ExecuteHostAction(3, 0, 0);
        }
    }
    return m_viewTool.get();
}

CFilterGrid* CEditMgr::GetOrCreateGrid()
{
    if (!m_grid) {
        m_grid = std::make_unique<CFilterGrid>();
        if (auto* view = dynamic_cast<CEditDIBView*>(m_pView)) {
            m_gridView = view;
            view->SetGrid(m_grid.get());
        }
    }
    return m_grid.get();
}

void CEditMgr::DeleteGrid()
{
    // The view is told before the grid is deleted, and only if it still shows this grid. It would
    // otherwise keep a pointer to freed memory or lose a grid set by someone else.
    if (m_gridView && m_gridView->GetGrid() == m_grid.get())
        m_gridView->SetGrid(nullptr);
    m_gridView = nullptr;
    m_grid.reset();
}

void CEditMgr::CloseViewTool()
{
    m_nViewTool = -1;
    if (!m_viewTool)
        return;
    // The view may hold a different tool by now; it is left alone unless the tool is the one being
    // closed.
    if (m_toolView && m_toolView->GetTool() == m_viewTool.get())
        m_toolView->SetTool(nullptr);
    m_toolView = nullptr;
    // Moved out first: a tool's destructor may ask the session about its tool.
    std::unique_ptr<CEditViewTool> closing = std::move(m_viewTool);
    closing.reset();
}

void CEditMgr::RefreshViewToolView()
{
    if (!m_viewTool || !m_toolView || m_toolView->GetTool() != m_viewTool.get())
        return;
    m_toolView->UpdateToolCursor();
    m_toolView->repaint();
}

// Takes over the capability words of a sheet whose page has changed. The measured divisor and the
// stored preview parameters belonged to the former page, so both are dropped and the next
// comparison in NeedsRender asks for a render.
void CEditMgr::SetSheetCapabilities(const std::uint32_t caps[2], int reinit, int arg)
{
    (void)reinit;
    (void)arg;
    m_iRSFDivisor.Reset();
    m_Caps.a = caps[0];
    m_Caps.b = caps[1];
    if (m_pSheet && m_pHost)
        m_pHost->SetToolTitle(m_pSheet->GetPageTitle(), m_pSheet->IsOverlayTool());
    m_LastPreviewParams = {};
    if (m_blendRow && m_pSheet)
        m_blendRow(AreSelectionControlsAvailable(), false);
    if (m_outlineButton && m_pSheet)
        m_outlineButton(!(m_Caps.a & kCapsHideOutlineButton));
    if ((m_Caps.a & kCapsNoSelection) && !IsSelectionsKey(m_pSheet.get()))
        StopTimer(19);
}

bool CEditMgr::AreSelectionControlsAvailable() const
{
    return m_pDIB.IsValid() && !(m_Caps.a & kCapsNoSelection) &&
           (m_nPixelFormat == 40 || m_nPixelFormat == 48 || m_nPixelFormat == 72);
}

// ---- preview ----

int CEditMgr::RequestPreview(int always, int clearSecondary, int refreshMasks, int force)
{
    (void)refreshMasks;
    // Set even when the request is refused below. RenderPreviewTimer clears it before its first
    // pass and so learns that something changed while messages were handled.
    m_bRequestDuringRender = 1;
    if (m_bSuspended || !m_pSheet || (m_bHoldPreview && !force))
        return 0;
    if (clearSecondary && m_pHost)
        m_pHost->ShowResultView();
    m_bForceRender = force;
    if (m_bPreviewSuppressed)
        return 1;
    SchedulePreview(1, 0, always);
    return 1;
}

// Stops or resumes previews and tells whether a render was running at the time. When suspending,
// the request below is turned away; when resuming, it brings the view up to date.
int CEditMgr::SuspendPreview(int suspend)
{
    const int wasRendering = m_bRendering;
    m_bSuspended = suspend;
    RequestPreview(1, 1, 1, 0);
    return wasRendering;
}

RECT CEditMgr::ComputePreviewRect(IEditImageView* view) const
{
    if (!m_pDIB.IsValid())
        return RECT{0, 0, 0, 0};
    RECT visible = view ? view->GetVisibleImageRect() : m_pDIB->GetRect();
    return ClampToImage(visible, m_pDIB);
}

// Compares what the view needs now with what the last preview covered. Other parameters, another
// mode or another preview option need a render; beyond that it depends on whether the old result
// has the area and detail for the new zoom and position.
bool CEditMgr::NeedsRender(const std::u16string& text, bool crop, bool scaled, const RECT& rect, double zoom) const
{
    const LastRender& last = m_LastPreviewParams;
    if (!last.valid || last.text != text || last.crop != crop || last.scaled != scaled ||
        last.option != m_nPreviewOption)
        return true;
    // The last render used the whole picture at full size, so it holds enough for any zoom and
    // position.
    if (last.fullImage)
        return false;
    const bool inside = rect.left >= last.rect.left && rect.top >= last.rect.top && rect.right <= last.rect.right &&
                        rect.bottom <= last.rect.bottom;
    const bool down = zoom < last.zoom;
    const bool up = zoom > last.zoom;
    if (crop) {
        // The last result covers only the part that was visible. Zooming out brings in picture
        // around it that was never rendered.
        if (last.shrunk && down)
            return true;
        const bool sameRect = std::memcmp(&rect, &last.rect, sizeof rect) == 0;
        if (sameRect && zoom == last.zoom)
            return false;
        if (last.zoom >= 1 && up)
            return true;
        if (scaled && inside)
            return false;
    }
    // Without cropping, going from zoom 0.5 to 1.0 needs a render because the reduced result lacks
    // the detail, while going from 0.5 to 0.25 reuses it. The last term catches a scroll beyond
    // the edge of a cropped result.
    return (last.zoom < 1 && up) || (crop && last.zoom > 1 && down) || (last.crop && !inside);
}

// Starts the preview timer unless the picture on show already fits. The always argument skips the
// comparison, but the sheet can still decline through WantsPreviewUpdate().
void CEditMgr::SchedulePreview(int a, int clearSecondary, int always)
{
    (void)a;
    if (!m_bSchedulingEnabled || !m_pSheet)
        return;
    if (always)
        m_bRenderPending = 0;
    if (!m_pSheet->WantsPreviewUpdate())
        return;
    bool needed = true;
    if (!always) {
        const std::u16string text = m_pSheet->GetParameterText();
        // The parameter text does not include blend or selection settings, so a change to those is
        // tested on its own and leads to a render.
        if (m_pDIB.IsValid() && !m_bPreviewSuppressed && !m_Blend.ChangedSinceRender()) {
            int n = 1, d = 1;
            if (m_pView)
                m_pView->GetZoom(n, d);
            const double zoom = d > 0 ? static_cast<double>(n) / d : 1.0;
            needed = NeedsRender(text, (m_Caps.b & kCapsVisibleOnly) != 0, (m_Caps.b & kCapsScaledSource) != 0,
                                 ComputePreviewRect(m_pView), zoom);
        }
        if (!needed) {
            // The stored parameters are written once a filter has returned, so a match means that
            // the result on show is the wanted one. A preview still running was started for
            // something else and is stopped. The high quality pass is spared because it refines
            // that same result.
            if (m_bRendering && !m_bHighQualityPass && !m_bApplying)
                m_bRenderPending = 1;
            return;
        }
    }
    if (clearSecondary && m_pView)
        m_pView->SetSecondaryImage({});
    m_bPreviewEnabled = 1;
    // A preview asked for while an apply renders waits: stopping that render would lose the apply.
    m_bRenderPending = m_bRendering && !m_bApplying;
    ArmTimer(1, m_nTimerPeriod);
}

// Renders the preview once the timer has run out. A plain tool gets one full quality pass. A tool
// with kCapsTwoPass or an automatic divisor gets a fast pass first and the full one after it,
// provided that nothing new was asked for in between.
void CEditMgr::RenderPreviewTimer()
{
    if (m_bPreviewSuppressed || (m_Caps.b & kCapsNoLivePreview)) {
        StopTimer(1);
        return;
    }
    if (m_bRendering) {
        // The timer is left running, so the preview starts at a later tick once the current one
        // has stopped.
        if (!m_bApplying)
            m_bRenderPending = 1;
        return;
    }
    m_nServicingTimer = 1;
    StopTimer(1);
    if (m_pSheet && m_bPreviewEnabled) {
        const bool twoPass = (m_Caps.b & kCapsTwoPass) != 0;
        const bool autoDivisor = (m_Caps.b & kCapsAutoDivisor) != 0 && !m_Blend.IsBlendActive();
        if (m_pHost)
            m_pHost->BeginProgress(0, {});
        if (!twoPass && !autoDivisor) {
            FilterImage(m_pView, 1, 1, 1);
        } else if (m_bPumping) {
            // This tick came from inside PumpMessages. Starting two passes here would nest them in
            // the outer ones, so the timer is armed again.
            ArmTimer(1, m_nTimerPeriod);
        } else {
            m_bRequestDuringRender = 0;
            const int renderMode = m_pSheet->GetRenderMode();
            const int fast = FilterImage(m_pView, 1, 0, 1);
            // A failed fast pass normally ends the preview. Render modes 1 and 2 go on to the full
            // pass even then.
            if (fast || renderMode == 1 || renderMode == 2) {
                if (!m_bRequestDuringRender && (twoPass || (autoDivisor && m_iRSFDivisor.divisor > 1))) {
                    bool closed = false;
                    if (renderMode != 2) {
                        // Handles waiting input between the passes, so a new slider position can
                        // replace the full pass before it starts. No render is marked as running
                        // here, so a close command destroys the sheet at once, which the next line
                        // checks.
                        PumpMessages();
                        closed = !m_pSheet;
                    }
                    if (closed) {
                        m_nServicingTimer = 0;
                        if (m_pHost)
                            m_pHost->EndProgress(0);
                        return;
                    }
                    if (!m_bRenderPending && !m_bRequestDuringRender && !m_bHoldPreview) {
                        m_bHighQualityPass = 1;
                        // The last argument is 0 because the fast pass has already stored the
                        // parameters and this one adds quality only.
                        FilterImage(m_pView, 1, 1, 0);
                        m_bHighQualityPass = 0;
                    }
                }
                // Requests that came during the passes may have been dropped or aimed at the old
                // settings, so one more is made for the present state.
                if (m_bRequestDuringRender)
                    RequestPreview(1, 1, 1, 0);
            }
        }
        if (m_pHost)
            m_pHost->EndProgress(0);
    }
    m_nServicingTimer = 0;
}

// The feather setting is a percentage of a quarter of the diagonal, so it looks alike on large and
// small pictures. At 4000 by 3000 the diagonal is 5000 and the quarter 1250; a feather of 20
// passes 0.2 and 1250 to ScaledSliderParam. The quarter is at least 1, even for a tiny picture.
int CEditMgr::FeatherRadiusFor(int width, int height) const
{
    const double diagonal = std::sqrt(static_cast<double>(width) * width + static_cast<double>(height) * height);
    const int quarter = std::max(1, static_cast<int>(diagonal / 4));
    return ScaledSliderParam(m_Blend.feather / 100.0, quarter);
}

// Returns the selection with soft edges, from the cache when it can. An empty result means no
// selection or a failed blur, and a failure is not cached.
CDIBPtr CEditMgr::GetFeatheredMask()
{
    if (!m_pMaskDIB.IsValid())
        return {};
    // The cache is matched by feather and size, not by the mask's content. Code that puts another
    // mask in m_pMaskDIB must reset m_pFeatheredMask, or a new selection of the same size would be
    // applied with the old one's shape.
    if (m_pFeatheredMask && m_pFeatheredMask->feather == m_Blend.feather &&
        m_pFeatheredMask->size.cx == m_pMaskDIB->GetWidth() && m_pFeatheredMask->size.cy == m_pMaskDIB->GetHeight())
        return m_pFeatheredMask->mask;
    const int radius = FeatherRadiusFor(m_pMaskDIB->GetWidth(), m_pMaskDIB->GetHeight());
    CDIBPtr mask = m_pMaskDIB;
    if (radius > 0) {
        // Only the selection's box grown by the radius is blurred: a small selection on a large
        // picture feathers at the cost of its own size.
        CMaskBlur blur;
        CMaskBlurParams params;
        params.radius = radius;
        CDIBPtr output;
        mask = blur.Apply(output, m_pMaskDIB, params);
        if (!mask.IsValid())
            return {};
    }
    m_pFeatheredMask = std::make_unique<FeatheredMask>();
    m_pFeatheredMask->mask = mask;
    m_pFeatheredMask->feather = m_Blend.feather;
    m_pFeatheredMask->size = m_pMaskDIB->GetSize();
    return mask;
}

// Lays a full size result over the working picture through the selection, the limit masks and the
// blend settings. With none of them in use the result comes back unchanged.
CDIBPtr CEditMgr::ApplyBlendAndSelection(const CDIBPtr& result)
{
    if (!result.IsValid() || !m_pDIB.IsValid())
        return result;
    if (m_Caps.a & kCapsNoSelection)
        return result;
    LayerBlendParams params;
    // With blending switched off the stored mode and opacity are ignored: mode 0 at 100 percent
    // puts the result down as it is, within the mask.
    params.Mode = m_Blend.blendEnabled ? m_Blend.mode : 0;
    params.Opacity = m_Blend.blendEnabled ? m_Blend.opacity : 100;
    CDIBPtr mask;
    // The limit masks are tied to the picture's pixels, so a result of another size, such as one
    // from resizing, is not limited by them.
    const bool targeting = HasLimitMask() && result->GetSize() == m_pDIB->GetSize();
    if (m_pMaskDIB.IsValid() && m_Blend.selectionEnabled) {
        mask = m_Blend.feather >= 1 ? GetFeatheredMask() : m_pMaskDIB;
        if (!mask.IsValid())
            return result;
    } else if (!m_Blend.IsBlendActive() && !targeting) {
        return result;
    }
    if (targeting) {
        const CDIBPtr fitted = LimitMaskFor(m_pDIB->GetSize(), nullptr);
        if (!fitted.IsValid())
            return {}; // out of memory: nothing applied
        if (mask.IsValid()) {
            CDIBPtr product;
            mask = MultiplyMasks(product, mask, fitted);
            if (!mask.IsValid())
                return {};
        } else {
            mask = fitted;
        }
    }
    return CompositeDIB(m_pDIB, mask, result, CDIBPtr(), &params, nullptr, nullptr);
}

// Renders one preview and shows it in the view; returns 1 if a result was shown. The source is the
// working picture, reduced or cropped when the sheet allows it, and the working picture itself is
// not changed. The remember argument stores what was rendered for later comparison.
int CEditMgr::FilterImage(IEditImageView* view, int preview, int highQuality, int remember)
{
    if (m_bSuspended || !view || !m_pSheet || !m_pDIB.IsValid())
        return 0;
    m_bRendering = 1;
    m_bRenderPending = 0;
    auto factory = CDIBFactory::Acquire();

    CDIBPtr takenOutMask;
    // A selection that is switched off or refused by the tool is taken out for the length of the
    // render, so the code below treats it as absent. The finish lambda puts it back.
    if (m_pMaskDIB.IsValid() && (!m_Blend.selectionEnabled || (m_Caps.a & kCapsNoSelection))) {
        takenOutMask = m_pMaskDIB;
        m_pMaskDIB = {};
    }
    const bool blendActive = m_Blend.IsBlendActive();
    // Blending works through a mask. If there is a blend but no selection, a fully white mask is
    // made later so that the blend reaches the whole result.
    const bool fullMaskWanted = !(m_Caps.a & kCapsNoSelection) && !m_pMaskDIB.IsValid() && blendActive;

    int n = 1, d = 1;
    view->GetZoom(n, d);
    n = std::max(1, n);
    d = std::max(1, d);
    const bool cropToVisible = (m_Caps.b & kCapsVisibleOnly) && preview;
    const bool scaledSource = (m_Caps.b & kCapsScaledSource) && preview;
    // Only a fast pass without blend, selection or limit mask may be reduced further than the zoom
    // requires.
    const bool autoDivisor = (m_Caps.b & kCapsAutoDivisor) && !highQuality && !blendActive && !m_pMaskDIB.IsValid() &&
                             !HasLimitMask();
    // The divisor was found for another zoom, where the filter had a different number of pixels to
    // work on.
    if (n != m_iRSFDivisor.numerator || d != m_iRSFDivisor.denominator)
        m_iRSFDivisor.Reset();
    const int viewN = n;
    const int viewD = d;
    const int divisor = autoDivisor ? m_iRSFDivisor.divisor : 1;

    // The one way out from here on. A plain return would leave m_bRendering set, which blocks all
    // later renders, and could lose the selection taken out above.
    auto finish = [&](int result) {
        if (takenOutMask.IsValid())
            m_pMaskDIB = takenOutMask;
        m_bRendering = 0;
        // Stored after success only, so a failed or stopped render leaves the blend marked as
        // changed and the next request renders it.
        if (result)
            m_Blend.StoreRendered();
        return result;
    };

    RECT rect = ComputePreviewRect(view);
    CDIBPtr source;
    // The feather is made once on the whole mask, before any scaling or crop, so that a preview of
    // any part at any zoom shows the soft edge the apply gives.
    CDIBPtr sourceMask = m_pMaskDIB;
    if (sourceMask.IsValid() && m_Blend.selectionEnabled && m_Blend.feather > 0) {
        sourceMask = GetFeatheredMask();
        if (!sourceMask.IsValid())
            return finish(0);
    }
    bool scaled = false;
    if (n < d && scaledSource) {
        // Multiplies before dividing and keeps each side at 1 or more. A 6000 by 4000 picture at
        // zoom 1:4 with divisor 2 gives 1500 / 2 = 750 by 1000 / 2 = 500.
        SIZE size{std::max(1, MulDiv(m_pDIB->GetWidth(), n, d) / divisor),
                  std::max(1, MulDiv(m_pDIB->GetHeight(), n, d) / divisor)};
        source = ScaledWorkingImage(size, !(m_Caps.b & kCapsKeepFormat));
        if (source.IsValid())
            source->SetName(u"EditMgr.ScaledDIB");
        if (sourceMask.IsValid())
            sourceMask = ResizeDIB(sourceMask, size, 3, nullptr, nullptr);
        const int fullWidth = m_pDIB->GetWidth();
        const int fullHeight = m_pDIB->GetHeight();
        // Moves the visible part into the reduced picture. For 750 out of 6000, left 1200 becomes
        // 150 and right 3600 becomes 450 + 1 = 451. The extra pixel covers what rounding may cut
        // off, and the minimum keeps it inside the picture.
        rect = RECT{MulDiv(rect.left, size.cx, fullWidth), MulDiv(rect.top, size.cy, fullHeight),
                    std::min<LONG>(size.cx, MulDiv(rect.right, size.cx, fullWidth) + 1),
                    std::min<LONG>(size.cy, MulDiv(rect.bottom, size.cy, fullHeight) + 1)};
        scaled = true;
    } else {
        GetDisplayImage(&source, !(m_Caps.b & kCapsKeepFormat));
    }
    // A selection that could not be scaled ends the render. Going on without it would show the
    // effect outside the selection.
    if (!source.IsValid() || (m_pMaskDIB.IsValid() && !sourceMask.IsValid()))
        return finish(0);
    const SIZE targetingSize = source->GetSize(); // before any crop to the visible part

    bool sourceCropped = false;
    RECT placed = rect; // the result's place in the source
    if (cropToVisible && !(m_Caps.b & kCapsWholeSource)) {
        const bool smaller =
            rect.left > 0 || rect.top > 0 || rect.right < source->GetWidth() || rect.bottom < source->GetHeight();
        if (smaller) {
            CDIBPtr cropped = CropTo(source, rect);
            if (!cropped.IsValid())
                return finish(0);
            source = cropped;
            sourceCropped = true;
            // The mask is cropped with the same rectangle as the source, so the two stay equal in
            // size as the blend below requires.
            if (sourceMask.IsValid()) {
                sourceMask = CropTo(sourceMask, rect);
                if (!sourceMask.IsValid())
                    return finish(0);
            }
        }
    } else {
        rect = source->GetRect();
        placed = rect;
    }
    if (d < n)
        n = d = 1; // zoomed in beyond 1:1: render at 1:1, the view enlarges it

    // RenderProgress measures from these two times, so they are set right before the filter
    // starts.
    m_renderStart = Now();
    m_lastPump = m_renderStart;
    SheetRenderRequest request;
    request.preview = preview;
    request.hint = m_nRenderHint;
    request.quality = highQuality ? 1 : 0;
    request.workingSize = m_pDIB->GetSize();
    request.sourceSize = source->GetSize();
    request.sourceCropped = sourceCropped ? 1 : 0;
    request.rect = source->GetRect();
    request.force = m_bForceRender;
    CDIBPtr result = m_pSheet
                         ? m_pSheet->RenderFilteredImage(
                               source, CDIBPtr(), source->GetRect(), n, d,
                               [this](int position, int total) { return RenderProgress(position, total); }, request)
                         : CDIBPtr();
    const int elapsed = static_cast<int>(Now() - m_renderStart);
    if (!result.IsValid() || !m_pSheet) {
        // A run that failed or was stopped is reported as such, so the divisor can react to a
        // filter too slow to finish.
        if (autoDivisor)
            m_iRSFDivisor.Update(elapsed, true, viewN, viewD);
        // The stop has done its work. The timer that raised it is still armed or has been armed
        // again, and the render it starts must not be stopped by this old flag.
        m_bRenderPending = 0;
        return finish(0);
    }
    // Only a run at divisor 1 is measured after success; the time of a reduced run says nothing
    // direct about full cost.
    if (autoDivisor && divisor == 1) {
        m_iRSFDivisor.Update(elapsed, false, viewN, viewD);
        DebugPrintf(u"Filter ran in %d ms with m_iRSFDivisor=%d\n", elapsed, m_iRSFDivisor.divisor);
    }

    if (remember && !(m_Caps.b & kCapsForgetParams) && view == m_pView) {
        m_LastPreviewParams.text = m_pSheet->GetParameterText();
        m_LastPreviewParams.crop = cropToVisible;
        m_LastPreviewParams.scaled = scaledSource;
        // Worked out afresh because rect may be in reduced coordinates by now, while NeedsRender
        // compares picture pixels. The zoom is taken from viewN and viewD for a similar reason: n
        // and d were set to 1 when zoomed in.
        m_LastPreviewParams.rect = ComputePreviewRect(view);
        m_LastPreviewParams.zoom = static_cast<double>(viewN) / viewD;
        m_LastPreviewParams.fullImage =
            source->GetWidth() == m_pDIB->GetWidth() && source->GetHeight() == m_pDIB->GetHeight();
        m_LastPreviewParams.shrunk = sourceCropped;
        m_LastPreviewParams.option = m_nPreviewOption;
        m_LastPreviewParams.valid = true;
    }

    CDIBPtr shown = result;
    // A result that is flagged final goes to the view as it is, without selection, limit masks or
    // blend.
    if (!request.finalResult) {
        CDIBPtr mask = sourceMask;
        if (HasLimitMask() && result->GetSize() == source->GetSize()) {
            // The size is that of the source before cropping, and the crop follows inside the
            // call, so the mask lines up with the visible part.
            const CDIBPtr targeting = LimitMaskFor(targetingSize, sourceCropped ? &rect : nullptr);
            if (!targeting.IsValid())
                return finish(0);
            if (mask.IsValid()) {
                CDIBPtr product;
                mask = MultiplyMasks(product, mask, targeting);
                if (!mask.IsValid())
                    return finish(0);
            } else {
                mask = targeting;
            }
        }
        if (!mask.IsValid() && fullMaskWanted && factory) {
            mask = factory->GetGreyDIB(result->GetWidth(), result->GetHeight());
            if (mask.IsValid()) {
                mask->SetName(u"EditMgr.MaskDIB");
                std::memset(mask->GetBits(), 255, mask->GetImageSize());
            }
        }
        // Blending needs source, mask and result of one size. The result of a tool that changes
        // the size is shown unblended.
        if (mask.IsValid() && mask->GetWidth() == source->GetWidth() && mask->GetHeight() == source->GetHeight() &&
            result->GetWidth() == source->GetWidth() && result->GetHeight() == source->GetHeight()) {
            LayerBlendParams params;
            params.Mode = m_Blend.blendEnabled ? m_Blend.mode : 0;
            params.Opacity = m_Blend.blendEnabled ? m_Blend.opacity : 100;
            shown = CompositeDIB(source, mask, result, CDIBPtr(), &params, nullptr, nullptr);
            if (!shown.IsValid())
                return finish(0);
        }
    }
    // The view stretches a reduced result back over the part it was rendered for.
    const int fullWidth = m_pDIB->GetWidth();
    const int sourceWidth = scaled ? std::max(1, MulDiv(fullWidth, viewN, viewD) / divisor) : fullWidth;
    RECT imagePlace = placed;
    if (scaled) {
        const int sourceHeight = std::max(1, MulDiv(m_pDIB->GetHeight(), viewN, viewD) / divisor);
        // The reverse of the scaling above. In the example with width 750, left 150 returns to
        // 1200 and right 451 becomes 3608, a little beyond the original 3600 because of the extra
        // pixel.
        imagePlace = RECT{
            MulDiv(placed.left, fullWidth, sourceWidth), MulDiv(placed.top, m_pDIB->GetHeight(), sourceHeight),
            MulDiv(placed.right, fullWidth, sourceWidth), MulDiv(placed.bottom, m_pDIB->GetHeight(), sourceHeight)};
    }
    // A page that shows a picture of its own in the view instead of the photo (the effects
    // gallery) renders a result of that picture's size: it covers that picture whole.
    const CDIBPtr viewImage = view->GetImage();
    if (viewImage.IsValid() && viewImage->GetSize() != m_pDIB->GetSize() && shown->GetSize() == viewImage->GetSize())
        imagePlace = viewImage->GetRect();
    // The place is set before the picture, so the view has no moment in which the new result
    // belongs to the old place.
    view->SetPreviewPlacement(imagePlace);
    view->SetSecondaryImage(shown);
    view->Repaint();
    // The selection tool works on the outline over the picture, so its previews do not switch the
    // view to the result.
    if (m_pHost && !IsSelectionsKey(m_pSheet.get()))
        m_pHost->ExecuteHostAction(3, 0, 0);
    return finish(1);
}

// The filter calls this while it works and stops when it gets 0. It is also the place where the
// user interface stays alive during a render, since messages are handled from here.
int CEditMgr::RenderProgress(int position, int total)
{
    // Used up by the render it stops. RenderFilteredImage then gives no picture and the caller
    // unwinds.
    if (m_bCancelRender) {
        m_bCancelRender = 0;
        return 0;
    }
    const std::int64_t now = Now();
    // For the first 150 ms no messages are handled, except in the high quality pass, and after
    // that at most once in more than 5 ms. For a start at 1000, a call at 1120 does not pump, one
    // at 1151 does, one at 1156 does not and one at 1157 does. A pending request stops the filter
    // in either case.
    if ((!m_bHighQualityPass && now - m_renderStart < 150) || now - m_lastPump <= 5)
        return m_bRenderPending ? 0 : 1;
    m_lastPump = now;
    // A host that returns 0 wants the render stopped, which goes the same way as a newer request.
    if (m_bReportProgress && !m_bHoldPreview && m_pHost && m_pHost->SetProgress(position, total) == 0)
        m_bRenderPending = 1;
    if (!m_bRenderPending)
        PumpMessages();
    // Tested again because the messages just handled may have asked for another preview or an
    // apply.
    return m_bRenderPending ? 0 : 1;
}

// Handles waiting messages, through m_pump if one is set. Any command can arrive in here, so a
// caller must expect timers to fire and the session's flags to change.
void CEditMgr::PumpMessages()
{
    m_bPumping = 1;
    if (m_pump)
        m_pump();
    else if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    m_bPumping = 0;
}

// Called for scrolling and zooming. It does not force a render, so a view that stays within the
// last result costs nothing.
void CEditMgr::OnViewChanged()
{
    if (m_bPreviewSuppressed)
        return;
    SchedulePreview(1, 1, 0);
}

// ---- apply, undo, save ----

void CEditMgr::RequestApply(int keepOpen)
{
    if (m_bApplying)
        return; // the apply under way is this one
    StopTimer(1);
    m_bRenderPending = 1;
    ArmTimer(keepOpen ? 3 : 2, m_nTimerPeriod);
}

// Makes the tool's result the working picture, has it recorded as a step, and closes the tool or
// prepares it for another edit. If the render fails, nothing is recorded and the sheet stays open.
// With deferRefresh the picture and the step are in place, but the sheet and the view's own
// picture are left as they were.
void CEditMgr::Apply(int keepOpen, int deferRefresh)
{
    // Never a render inside a render: an apply asked for meanwhile runs once the render unwinds.
    if (m_bRendering) {
        m_bCancelRender = 1;
        ArmTimer(keepOpen ? 3 : 2, m_nTimerPeriod);
        return;
    }
    m_bApplying = 1;
    m_bHoldPreview = 0;
    const int overlay = m_pSheet ? m_pSheet->IsOverlayTool() : 0;
    if (m_pHost)
        m_pHost->HideToolUi();
    if (!m_pSheet || (m_Caps.a & kCapsNoApply) || !m_pDIB.IsValid()) {
        m_bApplying = 0;
        return;
    }
    const bool selections = IsSelectionsKey(m_pSheet.get());
    if (!selections)
        m_strReopenKey.clear();
    m_pSheet->StorePresets();
    // With nothing changed there is no step to record, so the tool just closes. An overlay tool
    // goes on in any case.
    if (!m_pSheet->HasChanges(keepOpen) && !overlay) {
        m_bApplying = 0;
        CloseTool(0);
        return;
    }
    m_bRenderPending = 0;
    // Kept for the recorded step: m_pDIB is replaced below, and the host needs both pictures.
    const CDIBPtr before = m_pDIB;
    const std::u16string name = m_pSheet->GetOperationTitle();
    CDIBPtr result;
    CDIBPtr newMask;
    if (selections) {
        // The selection tool changes the mask and not the picture, so there is nothing to render.
        result = m_pDIB;
    } else {
        if (m_pHost)
            m_pHost->BeginProgress((m_Caps.a & kCapsProgressInStatus) ? 0 : 1, name);
        SheetRenderRequest request;
        request.preview = 0;
        request.quality = 2;
        request.workingSize = m_pDIB->GetSize();
        request.sourceSize = m_pDIB->GetSize();
        request.rect = m_pDIB->GetRect();
        m_bRendering = 1;
        m_renderStart = Now();
        m_lastPump = m_renderStart;
        auto progress = [this](int position, int total) { return RenderProgress(position, total); };
        m_nOutputResolution = 0;
        // SetOutputResolution is heeded only while this is set, so a preview cannot leave a
        // resolution behind. The zero above means that the page asked for none.
        m_bFinalRender = true;
        result = m_pSheet->RenderFilteredImage(m_pDIB, CDIBPtr(), m_pDIB->GetRect(), 1, 1, progress, request);
        m_bFinalRender = false;
        // A new picture carries the resolution the page asked for, else the one it was made from
        // (copies start without one); the picture before is never touched.
        if (result.IsValid() && result.IsValid() != m_pDIB.IsValid()) {
            BITMAPINFOHEADER* header = result->GetHeader();
            const BITMAPINFOHEADER* from = m_pDIB->GetHeader();
            if (m_nOutputResolution > 0) {
                header->biXPelsPerMeter = m_nOutputResolution;
                header->biYPelsPerMeter = m_nOutputResolution;
            } else if (header->biXPelsPerMeter == 0 && header->biYPelsPerMeter == 0) {
                header->biXPelsPerMeter = from->biXPelsPerMeter;
                header->biYPelsPerMeter = from->biYPelsPerMeter;
            }
        }
        // For a tool that moves pixels about, the selection goes through the same filter so that
        // it stays on the same part of the picture.
        if (result.IsValid() && m_pSheet && m_pMaskDIB.IsValid() && (m_Caps.b & kCapsTransformMask)) {
            SheetRenderRequest maskRequest = request;
            newMask = m_pSheet->RenderFilteredImage(m_pMaskDIB, CDIBPtr(), m_pMaskDIB->GetRect(), 1, 1, progress,
                                                    maskRequest);
        }
        // Must be lowered before CloseSheetUi and OpenTool run further down, which would otherwise
        // put their work off to timer 4.
        m_bRendering = 0;
        if (m_pHost)
            m_pHost->EndProgress(0);
        if (result.IsValid() && m_pSheet) {
            // Runs while m_pDIB and m_pMaskDIB are still the old ones: the result is blended over
            // the picture before the edit, through the selection that the user saw.
            CDIBPtr blended = ApplyBlendAndSelection(result);
            if (!blended.IsValid()) {
                const std::u16string text = LocalText("There is not enough memory to apply the tool.");
                MessageBoxW(nullptr, text.c_str(), nullptr, MB_OK | MB_ICONSTOP);
                result = {};
            } else {
                result = blended;
            }
        }
    }
    if (!result.IsValid() || !m_pSheet) {
        m_bApplying = 0;
        return; // nothing recorded; the sheet stays open
    }
    if (newMask.IsValid()) {
        m_pMaskDIB = newMask;
        m_pFeatheredMask.reset();
        if (m_pHost)
            m_pHost->PostNewSelectionMask(newMask);
    }
    m_pDIB = result;
    ClearHistograms();
    if (m_pHost)
        m_pHost->SetBusy(1, 0);

    OperationBlend blend;
    blend.mode = m_Blend.mode;
    blend.opacity = m_Blend.opacity;
    blend.selectionEnabled = m_Blend.selectionEnabled;
    if (m_pMaskDIB.IsValid()) {
        const double w = m_pMaskDIB->GetWidth();
        const double h = m_pMaskDIB->GetHeight();
        // Stored relative to the mask's diagonal, so the step can be repeated on a picture of
        // another size. A feather of 50 on a 4000 by 3000 mask gives 50 / 5000 = 0.01.
        blend.relativeFeather = m_Blend.feather / std::sqrt(w * w + h * h);
    }
    if (selections) {
        // Stays empty if there is no selection, which records the step as one that has none.
        std::u16string maskText;
        if (m_pMaskDIB.IsValid())
            MaskToRleText(m_pMaskDIB, maskText);
        auto operation = std::make_unique<CSelectionOperation>(name, std::move(maskText));
        operation->m_strKey = OperationNameForPage(u"CSelectionsDlg"); // replayable from a recipe
        if (m_pHost)
            m_pHost->RecordEdit(CDIBPtr(), CDIBPtr(), keepOpen, std::move(operation), m_pDIB->GetRect());
    } else if (m_pHost) {
        auto operation =
            std::make_unique<CDialogFilterOperation>(name, m_pSheet->GetParameterText(), blend, m_pDIB->GetRect());
        operation->m_strKey = OperationNameForPage(m_pSheet->GetPageClassName(), m_pSheet->GetEffectNumber());
        m_pHost->RecordEdit(before, m_pDIB, keepOpen, std::move(operation), m_pDIB->GetRect());
    }
    if (!deferRefresh) {
        if (!keepOpen) {
            const int suspended = m_bSuspended;
            // Previews are held off while the sheet closes, as the view still has the old picture.
            // The former value is put back, because the session may have been suspended already.
            m_bSuspended = 1;
            CloseSheetUi();
            m_bSuspended = suspended;
        }
        SetImage(m_pDIB, m_pMaskDIB, 1, 0);
        if (keepOpen && m_pSheet)
            m_pSheet->PrepareNextEdit();
        if (keepOpen && m_pSheet && m_maskTool)
            m_maskTool(kMaskApplied);
        if (!m_strReopenKey.empty()) {
            // Both values are taken out before OpenTool, so the tool comes back once and not after
            // each later apply.
            const std::u16string key = std::exchange(m_strReopenKey, std::u16string());
            const int tab = std::exchange(m_nReopenTab, -1);
            OpenTool(key, m_nReopenPage, 0, 0);
            // The remembered tab is chosen only for a tool that was opened without a page of its
            // own, and only if the tool really opened.
            if (tab >= 0 && m_nReopenPage == -1 && m_pSheet && m_pSheet->GetKey() == key)
                m_pSheet->SelectPage(tab);
        }
    }
    if (m_pView) {
        m_pView->SetSecondaryImage({});
        m_pView->Repaint();
    }
    if (m_pHost)
        m_pHost->SetBusy(0, 0);
    m_bApplying = 0;
    // The stored preview was made from the picture before the edit, so it must not count as up to
    // date for the new one.
    m_LastPreviewParams = {};
}

// Undoes or redoes one step through the host, which is handed the current picture. The open sheet
// then starts over on the working picture and a preview is asked for. With the EFFECTS sheet open
// nothing happens.
void CEditMgr::UndoStep(int redo)
{
    if (m_pSheet && m_pSheet->GetKey() == u"EFFECTS")
        return;
    if (!m_pHost)
        return;
    if (redo)
        m_pHost->RedoOne(m_pDIB);
    else
        m_pHost->UndoOne(m_pDIB);
    // The preview on show was made from the picture before this step.
    if (m_pView)
        m_pView->SetSecondaryImage({});
    if (m_pSheet && m_pDIB.IsValid())
        m_pSheet->Reinitialise(m_pDIB);
    m_pHost->ExecuteHostAction(16, 0, 0);
    RequestPreview(1, 1, 1, 0);
}

namespace {

constexpr int kSavedMessage = 27416;
constexpr int kCopyingMessage = 27269;

// Looks up a text by its number and uses the English one given here if the language has none, so a
// message is never blank.
std::u16string SessionText(int id, const char16_t* fallback)
{
    const std::u16string text = orquil::lang::LoadString(static_cast<UINT>(id));
    return text.empty() ? std::u16string(fallback) : text;
}

constexpr int kToolHoldsWorkMessage = 42192;
// The first of three numbers in a row, one for each reason from 10 to 12: reason 11 reads text
// 42193. The message itself keeps a single number for all three.
constexpr int kToolHoldsWorkText = 42192;

} // namespace

bool CEditMgr::HoldsUnappliedWork()
{
    // Develop's page asks about its own changes when the session leaves.
    return m_pSheet && !m_pSheet->IsDevelopSheet() && m_pSheet->HasChanges(0) != 0;
}

// Tells whether the user may leave for another part of the program. False means that the open tool
// has unapplied changes: the request is kept, a message appears, and DestroySheet sends the
// request on once the tool is closed. Reasons outside 10 to 12 are let through.
bool CEditMgr::RequestToolClose(int reason)
{
    if (reason < 10 || reason > 12 || !HoldsUnappliedWork())
        return true;
    m_nHeldRequest = reason;
    // One text per request, in the order of the reasons.
    static constexpr const char16_t* kFallbacks[] = {u"Apply or cancel the tool first, then Edit goes on to Manage.",
                                                     u"Apply or cancel the tool first, then Edit goes on to View.",
                                                     u"Apply or cancel the tool first, then Edit goes on to Online."};
    const int index = reason - 10;
    const std::u16string text = SessionText(kToolHoldsWorkText + index, kFallbacks[index]);
    // Over the edit views whichever tab is on show.
    if (CViewTabManager* tabs = m_pHost ? m_pHost->GetViewTabs() : nullptr)
        orquil::edit::ShowScreenMessage(kToolHoldsWorkMessage, tabs, QString::fromStdU16String(text), 5, true);
    else
        ShowViewMessage(kToolHoldsWorkMessage, text, 5);
    return false;
}

bool CEditMgr::DevelopSheetOpen() const
{
    return m_pSheet && m_pSheet->IsDevelopSheet() && m_pDevelop;
}

void CEditMgr::Save()
{
    // The develop sheet saves its development as a new file: Done is what writes over the file.
    if (DevelopSheetOpen()) {
        SaveAs(1, 0);
        return;
    }
    if (!m_pDIB.IsValid() || !m_pHost)
        return;
    // With no step since the picture was shown, a develop kept for it is saved with it.
    const std::u16string kept =
        m_pDevelop && m_pHost->GetUndoCount(0) <= 0 ? m_pDevelop->KeptDevelopSettings() : std::u16string();
    // A save that did not take place leaves everything as it is and shows no message.
    if (!m_pHost->SaveEditedImage(1, kept, nullptr, 0, 1, 0, 1, 0))
        return;
    ShowViewMessage(kSavedMessage, SessionText(kSavedMessage, u"The picture is saved."), 2.0);
    // The sheet starts over on the saved picture; its unapplied settings are not part of the file
    // that was written.
    if (m_pSheet)
        m_pSheet->Reinitialise(m_pDIB);
}

int CEditMgr::SaveAs(int a, int b)
{
    if (!m_pDIB.IsValid() || !m_pHost)
        return 0;
    // The develop sheet's settings go with its developed picture, which the host renders.
    const std::u16string settings = DevelopSheetOpen() ? m_pDevelop->CurrentDevelopSettings() : std::u16string();
    if (!m_pHost->SaveEditedImage(0, settings, nullptr, 1, 1, 0, a, b))
        return 0;
    ShowViewMessage(kSavedMessage, SessionText(kSavedMessage, u"The picture is saved."), 2.0);
    if (m_pSheet)
        m_pSheet->Reinitialise(m_pDIB);
    return 1;
}

void CEditMgr::ExportWithSettings()
{
    if (!m_pHost || !m_pDIB.IsValid())
        return;
    // The develop sheet's settings as they stand, else a develop kept for the picture.
    std::u16string settings;
    if (DevelopSheetOpen())
        settings = m_pDevelop->CurrentDevelopSettings();
    else if (m_pDevelop)
        settings = m_pDevelop->KeptDevelopSettings();
    m_pHost->ExportImage(settings);
}

int CEditMgr::CopyToClipboard()
{
    if (!m_pHost || !m_pDIB.IsValid())
        return 0;
    // Shown before the copying because developing and copying can take time. The 30 seconds are an
    // upper limit: the message is taken down right after the copy, whether or not it worked.
    ShowViewMessage(kCopyingMessage, SessionText(kCopyingMessage, u"Copying the picture to the clipboard..."), 30.0);
    // In Develop mode the developed picture is what the user sees.
    CDIBPtr picture = DevelopSheetOpen() ? m_pDevelop->GetDevelopedImage(nullptr, nullptr, nullptr, 0) : CDIBPtr();
    if (!picture.IsValid())
        picture = m_pDIB;
    const int copied = m_pHost->CopyEditedImageToClipboard(picture);
    DismissViewMessage(kCopyingMessage);
    return copied;
}

int CEditMgr::IsToolAvailable(std::u16string_view key, int pixelFormat) const
{
    return IsEditToolAvailable(key, pixelFormat);
}

// Returns the best picture there is for showing the edit at full size. It first tries a full
// quality render with selection and blend, then the preview in the view, the view's own picture
// and finally the working one. Nothing is recorded and the working picture stays the same.
CDIBPtr CEditMgr::GetFullScreenImage()
{
    if (m_pSheet && m_pDIB.IsValid() && !m_bRendering) {
        SheetRenderRequest request;
        request.preview = 0;
        request.quality = 2;
        request.workingSize = m_pDIB->GetSize();
        request.sourceSize = m_pDIB->GetSize();
        request.rect = m_pDIB->GetRect();
        m_bRendering = 1;
        const CDIBPtr result =
            m_pSheet->RenderFilteredImage(m_pDIB, CDIBPtr(), m_pDIB->GetRect(), 1, 1, SheetRenderProgress(), request);
        m_bRendering = 0;
        if (result.IsValid()) {
            const CDIBPtr blended = ApplyBlendAndSelection(result);
            if (blended.IsValid())
                return blended;
        }
    }
    if (m_pView && m_pView->GetSecondaryImage().IsValid())
        return m_pView->GetSecondaryImage();
    if (m_pView && m_pView->GetImage().IsValid())
        return m_pView->GetImage();
    return m_pDIB;
}

int CEditMgr::ShowFullScreenPreview(QWidget* owner)
{
    const CDIBPtr image = GetFullScreenImage();
    if (!image.IsValid())
        return 0;
    CFullScreenPreview preview(owner);
    // Shown as the edit view shows the picture: its background and its monitor's transform.
    if (auto* view = dynamic_cast<CEditDIBView*>(m_pView)) {
        const COLORREF background = view->GetBackgroundColor();
        preview.SetBackgroundColor(QColor(GetRValue(background), GetGValue(background), GetBValue(background)));
        preview.SetDisplayTransform(view->GetDisplayColorManager());
    }
    // The modal window handles messages while it is open, and previews must not start in the view
    // behind it. The old value is restored in case the session was suspended before.
    const int suspended = m_bSuspended;
    m_bSuspended = 1;
    preview.ShowModal(image);
    m_bSuspended = suspended;
    return 1;
}

// ---- the selection and the drawing tools ----

bool CEditMgr::TakeSelectionMask(const CDIBPtr& mask)
{
    if (mask.IsValid()) {
        // A mask made for a picture that has since been replaced, or not a mask at all.
        if (!m_pDIB.IsValid() || mask->GetBitCount() != 8 || mask->GetWidth() != m_pDIB->GetWidth() ||
            mask->GetHeight() != m_pDIB->GetHeight())
            return false;
    }
    const CDIBPtr replaced = m_pMaskDIB;
    m_pMaskDIB = mask;
    // Required here because the cache goes by size and feather, and a new selection normally has
    // the size of the old one.
    m_pFeatheredMask.reset();
    if (m_pView)
        m_pView->ShowSelection(m_pMaskDIB);
    if (m_selectionChanged)
        m_selectionChanged(replaced);
    if (m_pSheet && !m_bRendering)
        RequestPreview(1, 1, 1, 0);
    return true;
}

// Gives the smallest rectangle around the selection and then removes the selection. If nothing is
// selected by at least half, it returns false and leaves both the selection and the caller's
// rectangle alone.
bool CEditMgr::TakeSelectionBounds(RECT& bounds)
{
    const CDIBPtr mask = m_pMaskDIB;
    if (!mask.IsValid() || mask->GetBitCount() != 8 || !mask->GetBits())
        return false;
    const int w = mask->GetWidth(), h = mask->GetHeight();
    // Starts inside out, so the first selected pixel sets all four edges and an empty mask is
    // recognised by right not being greater than left.
    RECT box{w, h, 0, 0};
    for (int y = 0; y < h; ++y) {
        const BYTE* row = mask->GetScanLine(h - 1 - y);
        for (int x = 0; x < w; ++x)
            if (row[x] >= 128) {
                // Right and bottom lie one past the last selected pixel. A single pixel at x 10, y
                // 5 gives left 10, top 5, right 11 and bottom 6.
                box.left = std::min<LONG>(box.left, x);
                box.right = std::max<LONG>(box.right, x + 1);
                box.top = std::min<LONG>(box.top, y);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    }
    if (box.right <= box.left || box.bottom <= box.top)
        return false;
    bounds = box;
    TakeSelectionMask(CDIBPtr());
    return true;
}

// This and the other drawing calls go to the drawing control and do nothing without one; those
// that return something then give null or false.
void CEditMgr::SelectDrawingTool(int kind, int variant)
{
    if (m_pDrawingControl)
        m_pDrawingControl->SelectDrawingTool(kind, variant);
}

void CEditMgr::SetMagicWand(int threshold, int global, int mode)
{
    if (m_pDrawingControl)
        m_pDrawingControl->SetMagicWand(threshold, global, mode);
}

SIZE CEditMgr::GetImageSize()
{
    return m_pDIB.IsValid() ? SIZE{m_pDIB->GetWidth(), m_pDIB->GetHeight()} : SIZE{0, 0};
}

void CEditMgr::ShowMask(const CDIBPtr& mask)
{
    if (m_pView)
        m_pView->ShowMaskInstead(mask);
}

DrawingToolSettings* CEditMgr::GetDrawingToolSettings()
{
    return m_pDrawingControl ? m_pDrawingControl->GetDrawingToolSettings() : nullptr;
}

void CEditMgr::ApplyDrawingToolSettings()
{
    if (m_pDrawingControl)
        m_pDrawingControl->ApplyDrawingToolSettings();
}

int CEditMgr::GetUndoPosition()
{
    return m_pHost ? m_pHost->GetUndoCount(0) : 0;
}

// Undoes steps until at most the given number is left; it never redoes, so a higher position than
// the present one has no effect. A negative position counts as 0.
void CEditMgr::SetUndoPosition(int position, int discard)
{
    if (!m_pHost)
        return;
    // A step that does not move the position ends the loop.
    for (int current = m_pHost->GetUndoCount(0); current > std::max(position, 0);) {
        UndoStep(0);
        const int next = m_pHost->GetUndoCount(0);
        // Needed because UndoStep can decline, for instance while the EFFECTS sheet is open. The
        // count would then stay the same and the loop would never end.
        if (next >= current)
            break;
        current = next;
    }
    if (discard)
        m_pHost->DiscardRedo();
}

bool CEditMgr::IsShiftDown()
{
    return m_pDrawingControl && m_pDrawingControl->IsShiftDown();
}

void CEditMgr::SetBrushSize(double width, double feather)
{
    if (m_pDrawingControl)
        m_pDrawingControl->SetBrushSize(width, feather);
}

void CEditMgr::SetOutputResolution(int pixelsPerMetre)
{
    if (m_bFinalRender && pixelsPerMetre > 0)
        m_nOutputResolution = pixelsPerMetre;
}

void CEditMgr::ShowPageMapView(bool show)
{
    if (!m_pHost)
        return;
    if (show)
        m_pHost->ShowPreviewView();
    else
        m_pHost->ShowResultView();
}

void CEditMgr::ShowEditedPicture()
{
    CViewTabManager* tabs = m_pHost ? m_pHost->GetViewTabs() : nullptr;
    if (!tabs)
        return;
    // The tab is switched first, as GetCurrentView() then gives the view of the edited picture,
    // and it is that view which loses its preview.
    tabs->SelectViewTab(ViewTabIndices::edited);
    if (CEditDIBView* view = tabs->GetCurrentView())
        view->SetSecondaryImage(CDIBPtr());
}

// Switches the moving selection outline on or off and returns the former setting, or -1 without a
// view. If it was 1 and a tool asks for 0, the 1 is stored; when DestroySheet passes 1 again, the
// value matches the stored one and the store is emptied.
int CEditMgr::SwapOutlineAnimation(int on)
{
    CViewTabManager* tabs = m_pHost ? m_pHost->GetViewTabs() : nullptr;
    CEditDIBView* view = tabs ? tabs->GetCurrentView() : nullptr;
    if (!view)
        return -1;
    LayerViewOptions options;
    view->GetDisplayOptions(&options);
    const int previous = options.animateOutline;
    // The setting from before the tool comes back when the sheet goes, whichever way it closes.
    if (m_outlineBeforeTool < 0)
        m_outlineBeforeTool = previous;
    else if (on == m_outlineBeforeTool)
        m_outlineBeforeTool = -1;
    options.animateOutline = on;
    view->SetDisplayOptions(&options);
    return previous;
}

void CEditMgr::ShowViewMessage(int id, const std::u16string& text, double seconds)
{
    // A message needs a window to appear over, so a view without one, or one that is not a widget,
    // drops it silently.
    if (m_pView && m_pView->HasWindow())
        if (auto* widget = dynamic_cast<QWidget*>(m_pView))
            orquil::edit::ShowScreenMessage(id, widget, QString::fromStdU16String(text), seconds, true);
}

bool CEditMgr::GetMetadataText(int pick, std::u16string& text, int expand)
{
    return m_pHost && m_pHost->GetMetadataText(pick, text, expand);
}

void CEditMgr::DismissViewMessage(int id)
{
    orquil::edit::DismissScreenMessage(id, true, true);
}

void CEditMgr::SetToolObserver(IObserver* observer)
{
    if (m_pDrawingControl)
        m_pDrawingControl->SetToolObserver(observer);
}

// ---- recipes ----

namespace {

constexpr UINT kRecipeNameRefused = 29348;
constexpr UINT kRecipeNotSaved = 29349;
constexpr UINT kRecipeUnreadable = 29350;
constexpr UINT kRecipeEmpty = 29351;

std::u16string RecipeText(UINT id, const char16_t* fallback)
{
    const std::u16string text = orquil::lang::LoadString(id);
    return text.empty() ? std::u16string(fallback) : text;
}

} // namespace

// Stores the recorded steps under a name. On failure the optional error text says which check
// stopped it; on success it is set to an empty text. The steps are borrowed from the host and are
// not changed.
bool CEditMgr::SaveRecipe(const std::u16string& name, std::u16string* error)
{
    const std::vector<CEditingOperation*> steps = m_pHost ? m_pHost->GetRecordedOperations() : std::vector<CEditingOperation*>();
    std::u16string reason;
    bool saved = false;
    if (steps.empty())
        reason = RecipeText(kRecipeEmpty, u"There are no edits to keep as a recipe.");
    else if (!IsValidRecipeName(name))
        reason = RecipeText(kRecipeNameRefused, u"This name cannot name a recipe.");
    else if (::SaveRecipe(steps, name) != RecipeError::None)
        reason = RecipeText(kRecipeNotSaved, u"The recipe could not be saved.");
    else
        saved = true;
    if (error)
        *error = reason;
    return saved;
}

// Runs the steps of a saved recipe on the working picture and returns how many were applied. Each
// becomes a recorded step of its own, so each can be undone. Refused with 0 and no error text if
// there is no picture, a tool is open or a render is running.
int CEditMgr::ApplyRecipe(const std::u16string& name, std::u16string* error)
{
    if (error)
        error->clear();
    if (!m_pDIB.IsValid() || m_bRendering || m_pSheet)
        return 0;
    OperationList steps;
    if (LoadRecipe(steps, name) != RecipeError::None || steps.empty()) {
        if (error)
            *error = RecipeText(kRecipeUnreadable, u"The recipe could not be read.");
        return 0;
    }
    if (m_pHost)
        m_pHost->SetBusy(1, 0);
    int applied = 0;
    for (std::unique_ptr<CEditingOperation>& step : steps) {
        const CDIBPtr before = m_pDIB;
        // A step receives the selection through this variable and may change it there, so it works
        // on a copy of the handle and the session's own is compared afterwards.
        CDIBPtr mask = m_pMaskDIB;
        CDIBPtr after = step->Apply(m_pDIB, mask, {});
        if (!after.IsValid())
            break; // a step that cannot run ends the recipe; the steps before it stay
        // A step that leaves the selection alone skips this, so the selection callback is not
        // called for nothing.
        if (mask.IsValid() != m_pMaskDIB.IsValid() || (mask.IsValid() && !(mask == m_pMaskDIB)))
            TakeSelectionMask(mask);
        const bool changed = !(after == before);
        m_pDIB = after;
        ClearHistograms();
        // The step is handed over to the host here and must not be used afterwards. A step that
        // left the picture as it was is recorded with an empty second picture.
        if (m_pHost)
            m_pHost->RecordEdit(before, changed ? after : CDIBPtr(), 1, std::move(step), after->GetRect());
        ++applied;
    }
    if (m_pHost)
        m_pHost->SetBusy(0, 0);
    // The view and the caches catch up once at the end, not after each step. This also runs when
    // no step could be applied.
    SetImage(m_pDIB, m_pMaskDIB, 1, 0);
    return applied;
}

ColorManagerPtr CEditMgr::GetDisplayColorManager()
{
    return m_pView ? m_pView->GetDisplayColorManager() : ColorManagerPtr();
}
