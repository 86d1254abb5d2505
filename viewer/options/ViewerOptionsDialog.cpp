// The options dialog from the viewer: the paired Manage frame holds its browse job while the
// dialog runs; afterwards each frame takes what changed, and the viewer applies the changed
// values to its view, window and panes against a snapshot of the values before.

#include "viewer/options/ViewerOptionsDialog.h"
#include "viewer/ViewerOptionsAccess.h"

#include "viewer/Viewer.h"
#include "viewer/periphery/ViewerPeriphery.h"
#include "viewer/options/IOptionsPartner.h"

#include "shell/options/COptionsDlg.h"
#include "shell/options/OptionsPageServices.h"
#include "browser/UpdateTypes.h"
#include "core/ProgramKey.h"
#include "imaging/OpenCLContext.h"
#include "options/COptions.h"
#include "options/GlobalOptions.h"
#include "options/ModeOptions.h"
#include "options/ViewerOptions.h"
#include "imageview/ImageView.h"
#include "manage/IBrowserStartupHost.h"

#include <memory>

namespace vt = orquil::viewtools;

namespace {

ViewerOptionsDialogRunner& Runner()
{
    static ViewerOptionsDialogRunner runner;
    return runner;
}

// The pages whose change the viewer applies to itself.
constexpr std::uint32_t kViewerApplyBits = 0x40 | 0x400 | 0x2000 | 0x10 | 0x4000 | 0x8000 | 0x10000 | 0x20000 |
                                           0x20000000 | 0x10000000;
// The pages after which the Manage frame browses again (unless it did so itself).
constexpr std::uint32_t kRebrowseBits = 0x40 | 0x100 | 0x2000 | 0x8 | 0x800 | 0x1000000;
constexpr std::uint32_t kBrowsedItselfBits = 0x400 | 0x1000;
constexpr std::uint32_t kPropertiesPaneBit = 0x2000000;
constexpr std::uint32_t kOpenCLBit = 0x40000000;
constexpr std::uint32_t kAutoRotateBit = 0x1000000;
constexpr std::uint32_t kApplicationBits = 0x40;

// The values the viewer compares before and after the dialog.
struct AppliedValues {
    DWORD cacheBehind = 1, readAhead = 1, zoomMode = 3, alwaysOnTop = 0, fullScreen = 0, autoShrink = 1, autoZoom = 0,
          showPageView = 1, sharpen = 1;
    DWORD useGamma = 0, animation = 1, resample = 0, dither8 = 1, dither16 = 1;
    double gamma = 1.0;
};

template <class Group, class Use> void Read(LockedSharedRef<Group> ref, Use&& use)
{
    auto guard = ref.GetGuard();
    if (Group* group = guard.Lock())
        use(*group);
}

AppliedValues ReadValues(COptions& options)
{
    AppliedValues values;
    Read(options.GetViewerOptions(), [&](CViewerOptions& viewer) {
        values.cacheBehind = viewer.ViewerSSCacheBehind;
        values.readAhead = viewer.ViewerSSReadAhead;
        values.zoomMode = viewer.ViewerZoomMode;
        values.alwaysOnTop = viewer.ViewerAlwaysOnTop;
        values.fullScreen = viewer.ViewerFullScreenMode;
        values.autoShrink = viewer.ViewerAutoShrink;
        values.autoZoom = viewer.ViewerAutoZoom;
        values.showPageView = viewer.ViewerShowPageView;
        values.sharpen = viewer.ViewerSharpen;
    });
    Read(options.GetDisplayOptions(), [&](CDisplayOptions& display) {
        values.useGamma = display.UseGamma;
        values.gamma = display.GammaVal;
        values.animation = display.UseImageAnimation;
        values.resample = display.ViewingResampleLevel;
        values.dither8 = display.Dither8;
        values.dither16 = display.Dither16;
    });
    return values;
}

} // namespace

void SetViewerOptionsDialogRunner(ViewerOptionsDialogRunner runner)
{
    Runner() = std::move(runner);
}

void Viewer::RunOptionsDialog(int startPage)
{
    COptions* options = GetFrameOptions();
    if (!options)
        return;
    IOptionsPartner* partner = GetOptionsPartner();
    bool browseStopped = false;
    if (partner) {
        browseStopped = partner->StopBrowseJob();
        partner->PrepareColumnChange();
    }
    options->SaveAll();
    const bool slideShow = m_bSlideShow;
    if (slideShow)
        StopSlideShow();
    // The values as they were, to tell what the dialog changed.
    auto snapshot = std::make_unique<COptions>(kProgramRegistryKey);

    orquil::options::COptionsDlg dialog(static_cast<IBrowser*>(this), options, false, this);
    dialog.SetStartPage(startPage);
    INT_PTR answer = IDCANCEL;
    {
        // No accelerator of the frame fires while the dialog is up.
        ModalDialogScope modal(this);
        answer = Runner() ? Runner()(dialog) : dialog.DoModal();
    }
    const std::uint32_t bits = dialog.GetUpdateFlags();
    const bool columnsChanged = dialog.GetSubDialogChanged() != 0;
    // The file-type filters were stored when their dialog closed, whatever the answer here.
    const bool filtersChanged = dialog.GetFiltersChanged() != 0;
    if (answer == IDOK) {
        if ((bits & kPropertiesPaneBit) || columnsChanged) {
            OptionsUpdatedUT update(bits | kPropertiesPaneBit, options, nullptr);
            GetNotificationHub().NotifyObservers(&update);
        }
        if (bits & kOpenCLBit)
            if (const OpenCLContextRef context = OpenCLContext::Acquire()) {
                bool enabled = true;
                Read(orquil::options::GetOptionsGlobalOptions(), [&](CGlobalOptions& global) { enabled = global.EnableOpenCL != 0; });
                context->SetEnabled(enabled);
            }
        // The browser page holds the application's own switches: the tray icon, and the colours
        // every frame takes again.
        if (bits & kApplicationBits)
            if (IBrowserStartupHost* host = IBrowserStartupHost::Get())
                host->ReapplyApplicationOptions();
        if (partner) {
            partner->ApplyOptionBits(bits);
            if (columnsChanged)
                partner->UpdateColumns(false);
            partner->NotifyOptionsUpdated(bits);
        }
        if (bits & kViewerApplyBits)
            ApplyOptions(snapshot.get(), bits);
        if (bits & kAutoRotateBit)
            OnFrameCommand(vt::VIEWER_VIEW_RELOAD);
        if (bits & 0x40) {
            OptionsUpdatedUT update(bits, options, nullptr);
            GetNotificationHub().NotifyObservers(&update);
        }
        if (ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr) {
            bool sharpen = true;
            WithViewerOptions([&](CViewerOptions& viewer) { sharpen = viewer.ViewerSharpen != 0; });
            view->SetDisplayFilter(sharpen);
            view->update();
        }
        options->SaveAll();
    } else if (columnsChanged) {
        if (partner)
            partner->UpdateColumns(true);
        OptionsUpdatedUT update(bits | kPropertiesPaneBit, options, nullptr);
        GetNotificationHub().NotifyObservers(&update);
    }
    snapshot.reset();
    const bool listedItself = answer == IDOK && (bits & kBrowsedItselfBits);
    if (partner && filtersChanged && !listedItself)
        partner->ListAgain();
    else if (partner && !(bits & kBrowsedItselfBits) &&
             (browseStopped || (answer == IDOK && (bits & kRebrowseBits))))
        partner->Browse();
    if (slideShow)
        StartSlideShow();
}

void Viewer::ApplyOptions(COptions* snapshot, std::uint32_t bits)
{
    COptions* options = GetFrameOptions();
    if (!options || !snapshot)
        return;
    const AppliedValues now = ReadValues(*options);
    const AppliedValues before = ReadValues(*snapshot);

    if (!now.cacheBehind)
        ReleasePreviousImage();
    if (!now.readAhead)
        ReleaseNextImage();
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    const bool gammaChanged = now.gamma != before.gamma || now.useGamma != before.useGamma;
    if (view) {
        view->SetRowOrder(1);
        view->SetGamma(now.useGamma ? now.gamma : 1.0);
        view->SetAnimate(now.animation ? 1 : 0);
        view->SetResampleLevel(static_cast<int>(now.resample));
    }
    m_nZoomMode = static_cast<int>(now.zoomMode);
    bool zoomChanged = now.zoomMode != before.zoomMode;
    if (now.dither8 != before.dither8 || now.dither16 != before.dither16)
        zoomChanged = zoomChanged || (m_pCurImage && m_pCurImage->GetBitsPerPixel(-1) > 8);
    if (isVisible()) {
        ApplyAlwaysOnTop();
        if (now.fullScreen != before.fullScreen && (now.fullScreen != 0) != m_fullScreen)
            OnFrameCommand(VIEWER_VIEW_FULLSCREEN);
        if (now.autoShrink != before.autoShrink || now.autoZoom != before.autoZoom) {
            // The picture read ahead was sized by the old rule.
            StopReadAhead();
            ReleaseNextImage();
            if (m_nZoomMode & 3) {
                m_nZoomMode = 3;
                const double fit = ComputeFitZoom(3);
                if (fit > 0 && !m_bNoAutoZoom)
                    SetZoom(fit);
                // The new rule fits from now on, also after a zoom chosen by hand.
                m_bZoomChosen = 0;
            }
        }
        // The status texts and the captions over the picture are read again, as the status tick
        // reads them: the options may have changed what they show (the status date's kind).
        RefreshStatusTexts();
        ApplyTextOverlays();
        UpdateTitle();
        UpdateStatusBar();
        if (now.showPageView != before.showPageView) {
            UpdatePageView();
            zoomChanged = true;
        }
        if (zoomChanged && !m_inEditMode)
            OnFrameCommand(vt::VIEWER_VIEW_RELOAD);
        // Colour management switched or its settings changed: the monitors take the shown
        // picture's profile again.
        if (bits & 0x20000)
            ApplyCurrentImageProfile();
        if (view && (gammaChanged || (bits & 0x20000)))
            view->update();
    }
    if (view) {
        view->SetDisplayFilter(now.sharpen != 0);
        view->update();
    }
    if (m_periphery) {
        // The window page may name another tile picture; the tile is also drawn through the gamma.
        if ((bits & (0x10000 | 0x40)) || gammaChanged)
            m_periphery->LoadBackgroundTile();
        m_periphery->ApplyBackground();
    }
}
