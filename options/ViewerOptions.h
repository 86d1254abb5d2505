#pragma once
// The viewer frame's option group: window behaviour, zoom and panning, background, panes and bars,
// slide show, magnifier, histogram and the decoding thread. It does not save itself when destroyed:
// its values reach the registry through the set's SaveAll or an explicit Save.

#include "options/COptionsTemplate.h"

#include <cstdint>
#include <string>
#include <utility>

class CViewerOptions : public COptionsTemplate {
public:
    explicit CViewerOptions(std::u16string keyPath);
    ~CViewerOptions() override;

    void Load() override;
    void Save() override;
    void SetDefaults() override;

    DWORD ViewerAlwaysOnTop = 0;
    DWORD ViewerAutoShrink = 1;
    DWORD ViewerAutoZoom = 0;
    DWORD ViewerStickyZoom = 0;
    DWORD ViewerAnimateZooming = 0;
    DWORD ViewerEnableClickZoom = 1;
    DWORD ViewerPanSpeed = 1;
    DWORD ViewerFullScreenMode = 0;
    DWORD ViewerBlankCursor = 1;
    DWORD ViewerExitAfterDelete = 0;
    DWORD ViewerShowFullPath = 0;
    DWORD ViewerViewAll = 1;
    DWORD ViewerBackgroundStyle = 0;
    DWORD ViewerBackgroundColour = 0;
    DWORD ViewerZoomMode = 3;
    DWORD ViewerStartupMode = 1;
    DWORD ViewerDropTargetMode = 2;
    DWORD ViewerPanLock = 0;
    DWORD ViewerSyncShowNewImmed = 1;
    DWORD ViewerSyncIgnoreOpen = 1;
    DWORD ViewerSyncSort = 1;
    DWORD ViewerShowPlaceHolder = 1;
    DWORD ViewerSharpen = 1;
    DWORD ViewerSSFlipDelay = 2000;
    DWORD ViewerSSWrap = 1;
    DWORD ViewerSSReadAhead = 1;
    DWORD ViewerSSCacheBehind = 1;
    DWORD ViewerSSPlayAudio = 1;
    DWORD ViewerAutoFlipReady = 1;
    DWORD ViewerSSAuto = 1;
    DWORD ViewerSSSequenceMode = 0;
    DWORD ViewerShowToolbar = 1;
    DWORD ViewerShowStatusbar = 1;
    DWORD ViewerShowPageView = 1;
    DWORD ViewerShowHistogram = 0;
    DWORD ViewerShowSurvey = 0;
    DWORD ViewerShowMagnify = 0;
    DWORD ViewerShowProperties = 0;
    DWORD ViewerShowFilmstrip = 1;
    DWORD ViewerShowInfoPalette = 1;
    DWORD MagnifyingGlassPower = 4;
    DWORD MagnifyingGlassSmoothing = 1;
    DWORD MagnifyingGlassFixed = 1;
    DWORD ShowRawProcessingThumbs = 1;
    DWORD HistRed = 1;
    DWORD HistGreen = 1;
    DWORD HistBlue = 1;
    DWORD HistGrey = 0;
    DWORD ShowHistValues = 1;
    DWORD DecodeThreadInitialQuanta = 20;
    DWORD DecodeThreadPaintQuanta = 10;
    DWORD DecodeThreadStepQuanta = 10;
    DWORD ViewerShowExposureWarning = 0;
    DWORD ViewTool = 0;
    DWORD UseVelquo = 1;
    DWORD EnableAutoFadeFloatingWindows = 0;

    std::u16string ViewerBackgroundImage;
    /// Stored as the integer part of fraction x 10000.
    double ViewerPanLockPositionX = 0.5;
    double ViewerPanLockPositionY = 0.5;

    /// The pane's flag: 1 status bar, 2 page view, 3 histogram, 4 survey, 5 magnifier,
    /// 6 properties, 7 filmstrip, 9 info palette, 0 and any other number the tool bar; pane 8 has
    /// no flag (reads 0, setting it does nothing).
    DWORD GetPaneVisible(int pane) const;
    void SetPaneVisible(int pane, DWORD visible);

    std::u16string GetBackgroundImage() const { return ViewerBackgroundImage; }
    void SetBackgroundImage(std::u16string path) { ViewerBackgroundImage = std::move(path); }

    std::pair<double, double> GetPanLockPosition() const { return {ViewerPanLockPositionX, ViewerPanLockPositionY}; }
    void SetPanLockPosition(double x, double y)
    {
        ViewerPanLockPositionX = x;
        ViewerPanLockPositionY = y;
    }

private:
    DWORD* PaneFlag(int pane);
};
