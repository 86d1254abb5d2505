#include "options/ViewerOptions.h"

#include "options/OptionValueTable.h"

#include <array>
#include <cmath>
#include <limits>

namespace {

using orquil::options::IntOption;

// In the order Save writes them; the background image and the two pan positions sit between.
constexpr std::array<IntOption<CViewerOptions>, 14> kViewerRowsBeforeImage{{
    {u"ViewerAlwaysOnTop", &CViewerOptions::ViewerAlwaysOnTop, 0, 0},
    {u"ViewerAutoShrink", &CViewerOptions::ViewerAutoShrink, 1, 1},
    {u"ViewerAutoZoom", &CViewerOptions::ViewerAutoZoom, 0, 0},
    {u"ViewerStickyZoom", &CViewerOptions::ViewerStickyZoom, 0, 0},
    {u"ViewerAnimateZooming", &CViewerOptions::ViewerAnimateZooming, 0},
    {u"ViewerEnableClickZoom", &CViewerOptions::ViewerEnableClickZoom, 1},
    {u"ViewerPanSpeed", &CViewerOptions::ViewerPanSpeed, 1},
    {u"ViewerFullScreenMode", &CViewerOptions::ViewerFullScreenMode, 0, 0},
    {u"ViewerBlankCursor", &CViewerOptions::ViewerBlankCursor, 1, 1},
    {u"ViewerExitAfterDelete", &CViewerOptions::ViewerExitAfterDelete, 0, 0},
    {u"ViewerShowFullPath", &CViewerOptions::ViewerShowFullPath, 0, 0},
    {u"ViewerViewAll", &CViewerOptions::ViewerViewAll, 1, 1},
    {u"ViewerBackgroundStyle", &CViewerOptions::ViewerBackgroundStyle, 0, 0},
    {u"ViewerBackgroundColour", &CViewerOptions::ViewerBackgroundColour, 0, 0},
}};
constexpr std::array<IntOption<CViewerOptions>, 4> kViewerRowsBeforePan{{
    {u"ViewerZoomMode", &CViewerOptions::ViewerZoomMode, 3, 3},
    {u"ViewerStartupMode", &CViewerOptions::ViewerStartupMode, 1, 1},
    {u"ViewerDropTargetMode", &CViewerOptions::ViewerDropTargetMode, 2, 2},
    {u"ViewerPanLock", &CViewerOptions::ViewerPanLock, 0, 0},
}};
constexpr std::array<IntOption<CViewerOptions>, 38> kViewerRowsAfterPan{{
    {u"ViewerSyncShowNewImmed", &CViewerOptions::ViewerSyncShowNewImmed, 1},
    {u"ViewerSyncIgnoreOpen", &CViewerOptions::ViewerSyncIgnoreOpen, 1},
    {u"ViewerSyncSort", &CViewerOptions::ViewerSyncSort, 1},
    {u"ViewerShowPlaceHolder", &CViewerOptions::ViewerShowPlaceHolder, 1, 1},
    {u"ViewerSharpen", &CViewerOptions::ViewerSharpen, 1, 1},
    {u"ViewerSSFlipDelay", &CViewerOptions::ViewerSSFlipDelay, 2000},
    {u"ViewerSSWrap", &CViewerOptions::ViewerSSWrap, 1},
    {u"ViewerSSReadAhead", &CViewerOptions::ViewerSSReadAhead, 1, 1},
    {u"ViewerSSCacheBehind", &CViewerOptions::ViewerSSCacheBehind, 1, 1},
    {u"ViewerSSPlayAudio", &CViewerOptions::ViewerSSPlayAudio, 1},
    {u"ViewerAutoFlipReady", &CViewerOptions::ViewerAutoFlipReady, 1},
    {u"ViewerSSAuto", &CViewerOptions::ViewerSSAuto, 1},
    {u"ViewerSSSequenceMode", &CViewerOptions::ViewerSSSequenceMode, 0},
    {u"ViewerShowToolbar", &CViewerOptions::ViewerShowToolbar, 1},
    {u"ViewerShowStatusbar", &CViewerOptions::ViewerShowStatusbar, 1},
    {u"ViewerShowPageView", &CViewerOptions::ViewerShowPageView, 1},
    {u"ViewerShowHistogram", &CViewerOptions::ViewerShowHistogram, 0, 0},
    {u"ViewerShowSurvey", &CViewerOptions::ViewerShowSurvey, 0, 0},
    {u"ViewerShowMagnify", &CViewerOptions::ViewerShowMagnify, 0, 0},
    {u"ViewerShowProperties", &CViewerOptions::ViewerShowProperties, 0, 0},
    {u"ViewerShowFilmstrip", &CViewerOptions::ViewerShowFilmstrip, 1, 0},
    {u"ViewerShowInfoPalette", &CViewerOptions::ViewerShowInfoPalette, 1, 0},
    {u"MagnifyingGlassPower", &CViewerOptions::MagnifyingGlassPower, 4},
    {u"MagnifyingGlassSmoothing", &CViewerOptions::MagnifyingGlassSmoothing, 1},
    {u"MagnifyingGlassFixed", &CViewerOptions::MagnifyingGlassFixed, 1},
    {u"ShowRawProcessingThumbs", &CViewerOptions::ShowRawProcessingThumbs, 1},
    {u"HistRed", &CViewerOptions::HistRed, 1},
    {u"HistGreen", &CViewerOptions::HistGreen, 1},
    {u"HistBlue", &CViewerOptions::HistBlue, 1},
    {u"HistGrey", &CViewerOptions::HistGrey, 0},
    {u"ShowHistValues", &CViewerOptions::ShowHistValues, 1},
    {u"DecodeThreadInitialQuanta", &CViewerOptions::DecodeThreadInitialQuanta, 20, 20},
    {u"DecodeThreadPaintQuanta", &CViewerOptions::DecodeThreadPaintQuanta, 10, 10},
    {u"DecodeThreadStepQuanta", &CViewerOptions::DecodeThreadStepQuanta, 10, 10},
    {u"ViewerShowExposureWarning", &CViewerOptions::ViewerShowExposureWarning, 0, 0},
    {u"ViewTool", &CViewerOptions::ViewTool, 0, 0},
    {u"UseVelquo", &CViewerOptions::UseVelquo, 1, 1},
    {u"EnableAutoFadeFloatingWindows", &CViewerOptions::EnableAutoFadeFloatingWindows, 0, 0},
}};

constexpr double kPanPositionScale = 10000.0;

std::int32_t StoredPanPosition(double fraction)
{
    const double scaled = std::trunc(fraction * kPanPositionScale);
    // A position set from outside stays within what a 32-bit value holds.
    if (!(scaled >= std::numeric_limits<std::int32_t>::min()))
        return 0;
    if (scaled > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(scaled);
}

} // namespace

CViewerOptions::CViewerOptions(std::u16string keyPath) : COptionsTemplate(std::move(keyPath))
{
    Load();
}

CViewerOptions::~CViewerOptions() = default;

void CViewerOptions::Load()
{
    CRegistrySettings settings;
    settings.Open(m_rootKey, m_keyPath.c_str());
    orquil::options::LoadIntOptions<CViewerOptions>(settings, *this, kViewerRowsBeforeImage);
    ViewerBackgroundImage = orquil::options::ReadText(settings, u"ViewerBackgroundImage", std::u16string());
    orquil::options::LoadIntOptions<CViewerOptions>(settings, *this, kViewerRowsBeforePan);
    ViewerPanLockPositionX = settings.ReadInt(u"ViewerPanLockPositionX", 5000) / kPanPositionScale;
    ViewerPanLockPositionY = settings.ReadInt(u"ViewerPanLockPositionY", 5000) / kPanPositionScale;
    orquil::options::LoadIntOptions<CViewerOptions>(settings, *this, kViewerRowsAfterPan);
}

void CViewerOptions::Save()
{
    CRegistrySettings settings;
    settings.Open(m_rootKey, m_keyPath.c_str());
    settings.SkipUnchangedWrites();
    orquil::options::SaveIntOptions<CViewerOptions>(settings, *this, kViewerRowsBeforeImage);
    orquil::options::WriteText(settings, u"ViewerBackgroundImage", ViewerBackgroundImage);
    orquil::options::SaveIntOptions<CViewerOptions>(settings, *this, kViewerRowsBeforePan);
    settings.WriteInt(u"ViewerPanLockPositionX", StoredPanPosition(ViewerPanLockPositionX));
    settings.WriteInt(u"ViewerPanLockPositionY", StoredPanPosition(ViewerPanLockPositionY));
    orquil::options::SaveIntOptions<CViewerOptions>(settings, *this, kViewerRowsAfterPan);
}

void CViewerOptions::SetDefaults()
{
    orquil::options::ResetIntOptions<CViewerOptions>(*this, kViewerRowsBeforeImage);
    ViewerBackgroundImage.clear();
    orquil::options::ResetIntOptions<CViewerOptions>(*this, kViewerRowsBeforePan);
    orquil::options::ResetIntOptions<CViewerOptions>(*this, kViewerRowsAfterPan);
}

DWORD* CViewerOptions::PaneFlag(int pane)
{
    switch (pane) {
    case 1: return &ViewerShowStatusbar;
    case 2: return &ViewerShowPageView;
    case 3: return &ViewerShowHistogram;
    case 4: return &ViewerShowSurvey;
    case 5: return &ViewerShowMagnify;
    case 6: return &ViewerShowProperties;
    case 7: return &ViewerShowFilmstrip;
    case 8: return nullptr;
    case 9: return &ViewerShowInfoPalette;
    default: return &ViewerShowToolbar;
    }
}

DWORD CViewerOptions::GetPaneVisible(int pane) const
{
    const DWORD* flag = const_cast<CViewerOptions*>(this)->PaneFlag(pane);
    return flag ? *flag : 0;
}

void CViewerOptions::SetPaneVisible(int pane, DWORD visible)
{
    if (DWORD* flag = PaneFlag(pane))
        *flag = visible;
}
