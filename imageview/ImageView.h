#pragma once
// The window that shows one page of an image document at any zoom: scrolling, panning, a
// selection rectangle, animation of multi-page images, and the progressive decode of the page on
// its own worker thread, painted band by band. Every image display is an ImageView or a subclass,
// and subclasses change behaviour only through the virtual operations of IImageView.

#include "imageview/DisplayFilterWorker.h"
#include "imageview/IImageView.h"

#include "core/CMultiMonitorColorManager.h"
#include "imageio/Image.h"
#include "imaging/CDIBPtr.h"
#include "imaging/GammaCurve.h"
#include "platform/widgets/CWnd.h"

#include <QCursor>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QRegion>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

/// Messages of the view window.
inline constexpr UINT WM_IMAGEVIEW_PROGRESS = WM_USER;
inline constexpr UINT WM_IMAGEVIEW_DECODE_DONE = WM_USER + 1;
inline constexpr UINT WM_IMAGEVIEW_SCROLL_TO = WM_USER + 22;
inline constexpr UINT WM_IMAGEVIEW_GET_SCROLL = WM_USER + 26;
inline constexpr UINT WM_IMAGEVIEW_REDRAW_NOW = WM_USER + 634;

/// Timers of the view window.
inline constexpr DWORD kImageViewAnimationTimer = 1;
inline constexpr DWORD kImageViewAutoScrollTimer = 2;
inline constexpr DWORD kImageViewQualityTimer = 3;
inline constexpr DWORD kImageViewRedrawTimer = 4;
inline constexpr DWORD kImageViewHeldScreenTimer = 5;

/// SetImage flags.
inline constexpr DWORD kSetImageKeepOldPages = 1;
inline constexpr DWORD kSetImageNoRepaint = 2;
inline constexpr DWORD kSetImageTakeOwnership = 4;
inline constexpr DWORD kSetImageReleaseNewPages = 8;
inline constexpr DWORD kSetImageKeepPanning = 16;

/// Decode thread modes.
inline constexpr int kDecodeTimedRounds = -1;
inline constexpr int kDecodeOneStep = -2;

inline constexpr DWORD kMaxDecodedBands = 1000;

/// What the decode rounds ask of the document. The view's own forwards to its Image; tests script it.
class IDecodeSteps {
public:
    virtual ~IDecodeSteps() = default;
    virtual bool IsDecoding() = 0;
    virtual bool IsPageDecoded() = 0;
    virtual bool IsDecodeComplete() = 0;
    virtual bool DecodeStart(const ImageDecodeRequest& request) = 0;
    virtual bool DecodeStep(int steps, int* count, RECT* rectangles) = 0;
    virtual int DecodeStop(bool onlyIfComplete) = 0;
    virtual int GetCurrentPage() = 0;
    virtual int GetNativeWidth() = 0;
    virtual int GetNativeHeight() = 0;
};

/// Repeats the tile picture (24-bit colour) over the rectangle; false without a tile to draw.
bool DrawBackgroundTile(CDC* dc, const RECT& rect, Image* tile);
/// The tile picture upright, as a painter repeats it; null without a decoded tile.
QImage BackgroundTileImage(Image* tile);

class MagnifyWindow;
class SurveyWindow;

/// How the view shows its magnifier: shape, smoothing, docked in a pane or floating over the view
/// (following the cursor, which it hides), the power and the window's side.
struct MagnifierSettings {
    int round = 1;
    int smoothing = 1;
    int docked = 0;
    double power = 1.0;
    int size = 200;
};

class ImageView : public CWnd, public IImageView {
public:
    /// The window is created over the owner's whole client area.
    ImageView(HINSTANCE module, QWidget* owner);
    ~ImageView() override;

    // IImageView.
    void Release() override;
    int SetImage(IImage* image, int flags, int page) override;
    void SetFitBox(int width, int height) override;
    void SetZoom(double zoom, bool force) override;
    double GetZoom() const override { return m_zoom; }
    HWND GetWindow() const override { return GetSafeHwnd(); }
    void ScrollBy(POINT* applied, int dx, int dy) override;
    void OnDecodeProgress() override {}
    int QueryAfterProgress() override { return 0; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Paint(PAINTSTRUCT* paint, CDC* dc) override;
    void EraseBackground(CDC* dc, const RECT* rect) override;
    void OnMouseMove(POINT point, WPARAM keys) override;
    void OnLButtonDown(POINT point, WPARAM keys) override;
    void OnLButtonUp(POINT point, WPARAM keys) override;
    void OnTimer(UINT_PTR id) override;
    void OnSelectionMade() override
    {
        if (m_selectionMadeHandler)
            m_selectionMadeHandler();
    }
    /// Told when a drag has made a selection (the frame's zoom to an area listens); empty: nothing.
    void SetSelectionMadeHandler(std::function<void()> handler) { m_selectionMadeHandler = std::move(handler); }
    /// Told when a click lands inside the finished selection (the frame zooms to it); empty: nothing.
    void SetSelectionClickedHandler(std::function<void()> handler) { m_selectionClickedHandler = std::move(handler); }
    void OnSelectionClicked() override
    {
        if (m_selectionClickedHandler)
            m_selectionClickedHandler();
    }

    /// Document form: a null image clears the view. Always 1.
    int SetImage(Image* image, int flags, int page);
    Image* GetImage() const { return m_image; }

    void SetGamma(double gamma);
    void SetResampleLevel(int level);
    int GetResampleLevel() const { return m_resampleLevel; }
    int GetZoomPercent();
    void SetTiledBackgroundFlag(int flag) { m_tiledBackgroundFlag = flag; }
    void SetRowOrder(int rowOrder) { m_rowOrder = rowOrder; }
    void SetBackgroundTile(Image* tile) { m_backgroundTile = tile; }
    void SetBackgroundColour(COLORREF colour) { m_backgroundColour = colour; }
    void SetColourManager(std::shared_ptr<CMultiMonitorColorManager> manager) { m_colourManager = std::move(manager); }
    void SetDecodeQuanta(int initial, int paint, int step);
    void SetQualityOptions(int a, int b, int c);
    void SetFullQuality(int on) { m_fullQuality = on; }
    void SetDecodeAtNativeSize(int on) { m_decodeAtNativeSize = on; }
    /// Pages at the picture's own size from now on (the magnifier reads them); on, a page decoded
    /// smaller is decoded again.
    void KeepPagesAtNativeSize(bool on);
    /// Decodes to the screen's own depth (on by default): 8 and 16 bits per pixel with the given
    /// dither modes, every deeper screen as 24 bits.
    void SetMatchScreenDepth(int on) { m_matchScreenDepth = on; }
    void SetDitherModes(int dither8, int dither16)
    {
        m_dither8 = dither8;
        m_dither16 = dither16;
    }
    void SetBlankCursor(int on) { m_blankCursor = on; }
    void SetNotify(HWND window, UINT message);
    void SetAnimate(int on) { m_animate = on; }
    void SetDecodeOption(int option) { m_decodeOption = option; }
    /// A non-zero first or second value lets the decoder answer with the picture embedded in the
    /// file when it covers the wanted size.
    void SetDecodeOptions(int first, int second, int) { m_decodeOption = first != 0 || second != 0 ? 4 : 0; }
    int GetDecodeOption() const { return m_decodeOption; }
    /// The stand-alone viewer's option 4303, handed over with the display options.
    void SetOption4303(int value) { m_option4303 = value; }
    int GetOption4303() const { return m_option4303; }
    void SetPaintEnabled(int on) { m_paintEnabled = on; }
    void SetPreviewDIB(const CDIBPtr& dib, int mode);
    void SetSelectionEnabled(int on) { m_selectionEnabled = on; }
    /// Eight handles on the selection, each dragged to resize it.
    void SetShowHandles(int on) { m_showHandles = on; }

    void SetPanTool();
    void SetSelectTool();
    void SetZoomTool();
    bool IsPanTool() const { return !m_selectMode && !m_zoomMode; }
    bool IsSelectTool() const { return m_selectMode && !m_zoomMode; }
    bool IsZoomTool() const { return m_zoomMode && !m_selectMode; }
    int GetSelectTool() const { return m_selectMode; }
    int GetZoomTool() const { return m_zoomMode; }

    bool IsScrollable() const { return m_maxScrollX != 0 || m_maxScrollY != 0; }
    bool IsScrolledToRight() const;
    bool IsScrolledToBottom() const;
    POINT GetScrollPosition() const { return POINT{m_scrollX, m_scrollY}; }
    POINT GetMaxScroll() const { return POINT{m_maxScrollX, m_maxScrollY}; }
    void SetScrollPosition(int x, int y);
    void GetScrollFraction(double* x, double* y) const;
    POINT ClampScroll(int dx, int dy) const;
    RECT GetSelection(int mode) const;
    /// Sets the selection in image pixels (an empty rectangle clears it), as a finished drag does.
    void SetSelection(const RECT& selection) { m_selection = selection; }
    RECT GetBand(int mode) const;
    bool HitSelection(POINT point) const;
    void ClearSelection();
    void SetPage(int page);
    int GetPage() const { return m_page; }
    void StopAnimation();
    /// The page's frame delay in milliseconds, 100 when the document gives none.
    DWORD FrameDelay(int page);
    void CentreInOwner(int x);
    void RefreshCursor();
    /// The two exposure-warning switches of the painting (over- and under-exposed pixels).
    void SetExposureWarnings(int high, int low)
    {
        m_exposureWarningA = high;
        m_exposureWarningB = low;
        update();
    }
    int GetExposureWarning() const { return m_exposureWarningA; }
    /// The limits of the exposure warnings: channels at or below low are shadows, at or above
    /// high highlights (0 to 255).
    void SetExposureThresholds(int low, int high)
    {
        m_exposureLow = low < 0 ? 0 : (low > 255 ? 255 : low);
        m_exposureHigh = high < 0 ? 0 : (high > 255 ? 255 : high);
        update();
    }
    int GetUnderExposureThreshold() const { return m_exposureLow; }
    int GetOverExposureThreshold() const { return m_exposureHigh; }
    /// The content size: the native page times the zoom, swapped for quarter turns.
    SIZE GetContentSize() const;

    // The progressive decode.
    bool PrepareDecode(bool invalidate, bool start);
    void StartDecodeThread(int priority, int mode);
    void StopDecodeThread();
    bool DecodeRows(int steps, bool invalidate);
    bool DecodeTimed(int milliseconds, bool invalidate);
    bool IsDecodeRunning() const { return m_decodeRunning.load() != 0; }
    /// The page is not decoded yet, or decoded smaller than the present zoom shows it.
    bool NeedsDecodeForZoom();
    int GetDecodeStep() const { return m_decodeStep.load(); }
    /// The generation that the decode messages carry; stale ones are ignored.
    DWORD GetDecodeGeneration() const { return m_decodeGeneration.load(); }
    /// Replaces how the decode rounds reach the document (null: the view's image).
    void SetDecodeSteps(std::unique_ptr<IDecodeSteps> steps);
    /// The view's own update region: asked for by the worker before a round, cleared by a paint.
    bool GetUpdateRect(RECT* rect) const;
    /// What the worker asked to be invalidated and the window has not taken yet.
    QRegion TakeWorkerInvalidations();
    bool IsColourManaged() const { return m_colourManaged != 0; }

    // Sharpening what is shown reduced (the display filter worker).
    void SetDisplayFilter(bool on);
    void ToggleDisplayFilter() { SetDisplayFilter(!IsDisplayFilterOn()); }
    bool IsDisplayFilterOn() const { return m_displayFilter.IsEnabled(); }
    /// Stops the worker, forgets the shown result and repaints at once.
    void RefreshDisplay();
    DisplayFilterWorker& GetDisplayFilter() { return m_displayFilter; }
    /// Whether the last paint showed the worker's result.
    bool IsDisplayFilterShown() const { return m_displayFilterShown != 0; }

    // The magnifier and the survey window the view feeds (its panes make it their parent).
    void SetMagnifierParent(QWidget* parent) { m_magnifierParent = parent; }
    void SetSurveyParent(QWidget* parent) { m_surveyParent = parent; }
    /// Shows the magnifier (made when it does not exist) or destroys it.
    void SetMagnifier(bool on);
    void ToggleMagnifier() { SetMagnifier(!m_magnifierOn); }
    bool IsMagnifierOn() const { return m_magnifierOn; }
    void SetMagnifierSettings(const MagnifierSettings& settings);
    const MagnifierSettings& GetMagnifierSettings() const { return m_magnifierSettings; }
    MagnifyWindow* GetMagnifierWindow() const;
    /// Shows the survey window (made when it does not exist, leaving the height below it to the
    /// caller's controls) with the page and the view's state; the state follows every change.
    void ShowSurvey(int reservedHeight);
    SurveyWindow* GetSurveyWindow() const;

    /// What the owner lays over the picture (its text overlays), drawn after every paint in a
    /// saved painter state; it answers the rectangles it covered. Empty for none.
    using OverlayPainter = std::function<void(QPainter& painter, const RECT& view, std::vector<RECT>& covered)>;
    void SetOverlayPainter(OverlayPainter painter);
    /// Repaints where the overlays were last drawn (before they change or go).
    void InvalidateOverlays();
    const std::vector<RECT>& GetOverlayRects() const { return m_overlayRects; }

    /// Stepping from one picture to the next: what the owner and the view show now stays on the
    /// screen, unpainted, while the next picture is set, placed and zoomed.
    void HoldScreen();
    /// After HoldScreen: the screen is painted again once the view's picture has something to
    /// show (decoded, failed or given up on), at once when it has already.
    void KeepScreenUntilDecoded();
    bool IsScreenHeld() const { return m_screenHeld.load(); }

protected:
    void OnPaint(CDC* dc) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void ReleaseHeldScreen();

    void InvalidateView(const RECT* rect);
    void RecomputeScrollLimits();
    void AfterChange();
    void ShowMagnifier();
    void UpdateMagnifier(POINT cursor, bool follow);
    void SendSurveyState();
    void StartAnimation();
    IDecodeSteps& Steps();
    ImageDecodeRequest BuildDecodeRequest();
    QRect BandInWindow(const RECT& band, int direction);
    void FinishRound(bool stepOk, int bands, bool samePage, bool invalidate, DWORD generation);
    void FlushWorkerInvalidations();
    void DrawSelectionOutline(CDC* dc, const RECT& rect);
    void EraseOutline(const RECT& rect);
    int HandleAt(POINT point) const;
    void PaintBitmapPage(CDC* dc, const RECT& paintRect, const CDIBPtr& dib);
    void DrawPreview(CDC* dc, QRegion& clip, const RECT& available, const RECT& availableWindow);
    void FillRegion(CDC* dc, const QRegion& region);
    /// Draws the worker's result for a whole reduced page painted whole; false when the page is to
    /// be drawn as usual, feedWorker then telling whether the worker wants the rows drawn.
    bool PaintDisplayFilterResult(CDC* dc, const RECT& destination, const RECT& source, const CDIBPtr& dib,
                                  const RECT& paint, bool* feedWorker);
    /// Starts the worker on the rows just drawn (24-bit, top row first), so that it sharpens
    /// what the screen shows: colour-managed, with gamma and the exposure warning.
    void FeedDisplayFilter(const std::vector<BYTE>& rows, const RECT& destination, const RECT& source);
    double DecodeScale();
    /// How the page's decoded pixels are drawn, in ten-thousandths (10000: one to one).
    int DrawScale();
    /// Whether a paint may draw the display filter's result: else a repaint draws what the last one did.
    bool MayShowDisplayFilterResult();
    /// Drops the shown page's pixels and decodes it again with the present request.
    void DecodePageAgain();
    /// The decoded page is smaller than the zoom shows it, by more than the margin.
    bool DecodedBelowZoom(double zoom, double margin);
    double WidthDecodeScale();
    static DWORD DecodeThreadMain(void* view);
    static std::int32_t ContinueDecode(void* context, std::int32_t, std::int32_t);

public:
    // Fields, named as the view's design does; public for the subclasses and the tests.
    int m_maxScrollX = 0;
    int m_maxScrollY = 0;
    int m_scrollX = 0;
    int m_scrollY = 0;
    HINSTANCE m_module = nullptr;
    QCursor m_cursorPan;
    QCursor m_cursorPanning;
    QCursor m_cursorSelect;
    QCursor m_cursorZoom;
    Image* m_image = nullptr;
    int m_ownsImage = 0;
    int m_panning = 0;
    int m_selecting = 0;
    POINT m_lastMouse{0x7fff, 0x7fff};
    QWidget* m_owner = nullptr;
    COLORREF m_backgroundColour = 0;
    Image* m_backgroundTile = nullptr;
    double m_zoom = 1.0;
    int m_fitWidth = 0;
    int m_fitHeight = 0;
    double m_gamma = 1.0;
    int m_tiledBackgroundFlag = 0;
    int m_rowOrder = 1;
    std::array<RECT, kMaxDecodedBands> m_decodedRects{};
    std::atomic<int> m_animationWaiting{0};
    int m_animate = 1;
    int m_blankCursor = 0;
    std::atomic<int> m_page{0};
    int m_resampleLevel = 1;
    std::atomic<int> m_decodeDirection{1};
    std::atomic<int> m_firstBandPending{0};
    int m_decodeOption = 0;
    int m_option4303 = 0;
    int m_dither8 = 1;
    int m_dither16 = 1;
    std::atomic<int> m_decodeStep{1};
    int m_selectionEnabled = 1;
    std::function<void()> m_selectionMadeHandler;
    std::function<void()> m_selectionClickedHandler;
    int m_selectionHeld = 0;
    POINT m_anchor{0x7fff, 0x7fff};
    RECT m_selection{};
    UINT_PTR m_autoScrollTimer = 0;
    int m_zoomExplicit = 0;
    int m_matchScreenDepth = 1;
    std::atomic<int> m_decodeRunning{0};
    std::atomic<int> m_stopDecode{0};
    HANDLE m_wakeEvent = nullptr;
    HANDLE m_stopEvent = nullptr;
    DWORD m_decodeThread = 0;
    HWND m_notifyWindow = nullptr;
    UINT m_notifyMessage = 0;
    CDIBPtr m_qualityCache;
    int m_qualityGeneration = 0;
    CDIBPtr m_previewDIB;
    int m_previewMode = 2;
    int m_selectMode = 0;
    int m_zoomMode = 0;
    int m_scrolledInToolMode = 0;
    std::atomic<int> m_initialQuantum{100};
    std::atomic<int> m_paintQuantum{20};
    std::atomic<int> m_stepQuantum{10};
    int m_colourManaged = 0;
    int m_showHandles = 0;
    int m_grabbedHandle = 0;
    RECT m_band{};
    // The selection in window pixels and the handle as the drag took them.
    RECT m_grabStart{};
    int m_grabOrigin = 0;
    int m_exposureWarningA = 0;
    int m_exposureWarningB = 0;
    int m_exposureHigh = 255;
    int m_exposureLow = 0;
    int m_paintEnabled = 1;
    GammaCurve m_gammaCurve;
    int m_qualityOptionA = 0;
    int m_qualityOptionB = 0;
    int m_qualityOptionC = 0;
    int m_fullQuality = 0;
    int m_decodeAtNativeSize = 0;
    int m_mouseMovesToIgnore = 0;
    int m_fastDraw = 0;
    int m_zoomCursorWhenFitted = 0;
    int m_panSpeed = 1;
    std::shared_ptr<CMultiMonitorColorManager> m_colourManager;
    const void* m_monitor = nullptr;

private:
    int m_refCount = 1;
    bool m_cursorHidden = false;
    bool m_magnifierOn = false;
    MagnifierSettings m_magnifierSettings;
    QPointer<QWidget> m_magnifierParent;
    QPointer<QWidget> m_surveyParent;
    QPointer<MagnifyWindow> m_magnifierWindow;
    QPointer<SurveyWindow> m_surveyWindow;
    std::unique_ptr<IDecodeSteps> m_steps;
    std::unique_ptr<IDecodeSteps> m_imageSteps;
    std::atomic<DWORD> m_decodeGeneration{1};
    std::atomic<bool> m_updatePending{false};
    std::atomic<bool> m_alive{true};
    mutable std::mutex m_invalidLock;
    // Bands of the worker's rounds in page pixels, turned into window pixels when the window takes them.
    std::vector<RECT> m_workerBands;
    bool m_workerInvalidAll = false;
    std::atomic<LONG> m_clientWidth{0};
    std::atomic<LONG> m_clientHeight{0};
    DisplayFilterWorker m_displayFilter;
    int m_displayFilterShown = 0;
    OverlayPainter m_overlayPainter;
    std::vector<RECT> m_overlayRects;
    // While the screen is held the owner takes no updates; the picture it waits for, if any.
    std::atomic<bool> m_screenHeld{false};
    Image* m_screenHeldFor = nullptr;
    unsigned m_screenHoldSerial = 0;
};

/// A step from one picture to the next in the view: the screen is held from here, and painted
/// again once the step has left the view something to show (ImageView::KeepScreenUntilDecoded).
class HeldScreen {
public:
    explicit HeldScreen(ImageView* view) : m_view(view)
    {
        if (m_view)
            m_view->HoldScreen();
    }
    ~HeldScreen()
    {
        if (m_view)
            m_view->KeepScreenUntilDecoded();
    }
    HeldScreen(const HeldScreen&) = delete;
    HeldScreen& operator=(const HeldScreen&) = delete;

private:
    ImageView* m_view;
};
