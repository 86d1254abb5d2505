/*
 * Shows the selected or hot entry in a pane made of an info palette, a preview control and a
 * histogram strip. CPreviewPane turns notifications into the entry to show and asks the preview
 * control for it; the control waits out a timer, then loads the picture into its image view or
 * hands the entry to a plug-in view. When the image view reports back, the control tells its
 * owner, and the pane passes the picture on to the strip. The control fetches the entry from its
 * owner at a request, so the pane must store it before asking.
 */
#include "browser/CPreviewPane.h"

#include "browser/UpdateTypes.h"
#include "core/CMultiMonitorColorManager.h"
#include "core/ui/MenuFunctions.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/CAsset.h"
#include "imageio/CImageProfileResolver.h"
#include "imageio/Image.h"
#include "imageio/SaverDocument.h"
#include "imaging/CDIB.h"
#include "options/BrowserOptions.h"
#include "options/COptions.h"
#include "options/ModeOptions.h"
#include "platform/gdi/CDC.h"
#include "platform/kernel/Thread.h"
#include "platform/widgets/CTreeCtrl.h"
#include "platform/window/WindowFunctions.h"
#include "ui/ColorSchemes.h"
#include "ui/bars/MenuResource.h"
#include "ui/sliders/HistogramDisplay.h"
#include "imageview/ImageView.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHideEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

/// The pane's background in the colour scheme.
constexpr int kPreviewBackground = 56;
constexpr int kHistogramTop = 145;
constexpr int kHistogramBottom = 146;
constexpr int kPreviewMenu = 404;
constexpr DWORD kFirstScaleCommand = 2120; // fit, full, half, quarter, eighth
constexpr int kHistogramMenu = 21288;
constexpr DWORD kHistogramAllCurves = 21295;
constexpr DWORD kHistogramColours = 21294;
constexpr DWORD kHistogramGrey = 21293;
constexpr int kPaletteFieldsCommand = 21296;

QColor ToQColor(COLORREF color)
{
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

/// Reads one value of the frame's browser options under the group's lock.
template <class Read> DWORD ReadBrowserOption(IBrowser* browser, Read read, DWORD fallback)
{
    // The fallback is returned when the browser, its options or the locked values are missing. The
    // read runs while the guard is held, so it should do no more than copy a value.
    COptions* options = browser ? browser->GetOptions() : nullptr;
    if (!options)
        return fallback;
    auto group = options->GetBrowserOptions();
    auto guard = group.GetGuard();
    const CBrowserOptions* values = guard.Lock();
    return values ? read(*values) : fallback;
}

bool IsLeftButtonDown()
{
    return (GetKeyState(VK_LBUTTON) & 0x8000) != 0;
}

PreviewPlugInViewFactory& PlugInViewFactory()
{
    static PreviewPlugInViewFactory factory;
    return factory;
}

} // namespace

// Reaches only preview controls created afterwards: Create calls the factory once and keeps the
// view it gets.
void SetPreviewPlugInViewFactory(PreviewPlugInViewFactory factory)
{
    PlugInViewFactory() = std::move(factory);
}

// ---- The preview control ----

CPreviewPaneCtrl::CPreviewPaneCtrl(IBrowser* browser, CPreviewOwner* owner, QWidget* parent)
    : CWnd(parent), m_browser(browser), m_owner(owner)
{
}

// The image view goes through its own Release instead of delete, and before the window handle it
// sends its notifications to is destroyed.
CPreviewPaneCtrl::~CPreviewPaneCtrl()
{
    if (m_imageView) {
        m_imageView->Release();
        m_imageView = nullptr;
    }
    DestroyHandle();
}

// The window has to exist first, because the image view is given its handle as the target of
// notifications. Without browser options there is no colour manager and no profile resolver, and
// ApplyColorProfile checks for that.
BOOL CPreviewPaneCtrl::Create(QWidget* parent, const QString& name, int controlId)
{
    setObjectName(name);
    if (!CWnd::Create({}, RECT{0, 0, 0, 0}, parent, controlId))
        return FALSE;
    if (COptions* options = m_browser ? m_browser->GetOptions() : nullptr) {
        const ColorOptionsRef colorOptions(options->GetColorMgtOptions());
        m_colorManager =
            std::make_shared<CMultiMonitorColorManager>(colorOptions, CMultiMonitorColorManager::Display, nullptr);
        m_profileResolver = std::make_unique<CImageProfileResolver>(colorOptions);
    }
    m_imageView = new ImageView(nullptr, this);
    m_imageView->SetDlgCtrlID(kImageViewId);
    m_imageView->SetRowOrder(1);
    m_imageView->SetNotify(GetSafeHwnd(), WM_PREVIEW_VIEW_NOTIFY);
    m_imageView->SetColourManager(m_colorManager);
    m_imageView->hide();
    if (const PreviewPlugInViewFactory& factory = PlugInViewFactory())
        m_plugInView = factory(m_browser ? m_browser->GetOptions() : nullptr, this);
    if (m_plugInView) {
        m_plugInView->GetHostWidget()->hide();
        m_plugInView->SetFirstViewFlag();
    }
    ApplyOptions();
    return TRUE;
}

// Takes the entry straight from the owner and starts the load timer without RequestPreview, whose
// check for an unchanged entry would keep a loaded picture from being opened again under the new
// options.
void CPreviewPaneCtrl::ApplyOptions()
{
    if (COptions* options = m_browser ? m_browser->GetOptions() : nullptr) {
        double gamma = 1.0;
        bool animate = true;
        {
            auto group = options->GetDisplayOptions();
            auto guard = group.GetGuard();
            if (const CDisplayOptions* display = guard.Lock()) {
                if (display->UseGamma)
                    gamma = display->GammaVal;
                animate = display->UseImageAnimation != 0;
            }
        }
        if (m_imageView) {
            m_imageView->SetGamma(gamma);
            m_imageView->SetAnimate(animate ? 1 : 0);
            if (!animate)
                m_imageView->StopAnimation();
        }
    }
    if (m_imageView)
        m_imageView->SetBackgroundColour(GetSchemeColor(kPreviewBackground));
    m_currentEntry = m_owner ? m_owner->GetShownEntry() : DirEntryRefCountPtr();
    // Negative delays are raised to 0, because -1 cast to UINT would become 4294967295
    // milliseconds. Without an owner the wait is 10.
    if (GetSafeHwnd())
        SetTimer(GetSafeHwnd(), kLoadTimer, static_cast<UINT>(std::max(0, m_owner ? m_owner->GetPreviewDelay() : 10)));
    update();
}

bool CPreviewPaneCtrl::PlugInViewShows(const DirEntryRefCountPtr& entry) const
{
    if (!m_plugInView || entry.IsNull())
        return false;
    const DirEntryRefCountPtr& playing = m_plugInView->GetEntry();
    return !playing.IsNull() && playing->IsSameEntry(entry);
}

// Returns true when a timer was started; CPreviewPane::RefreshPreview resets the strip and the
// palette only then. A relayout leaves m_currentEntry alone and starts just the resize timer,
// while a real request takes the owner's entry and starts the load timer. Force skips the checks
// for an unchanged entry, which is needed when the same file has new content.
bool CPreviewPaneCtrl::RequestPreview(bool force, bool relayoutOnly)
{
    if (relayoutOnly) {
        SetTimer(GetSafeHwnd(), kResizeTimer, kResizeDelay);
        return true;
    }
    const DirEntryRefCountPtr shown = m_owner ? m_owner->GetShownEntry() : DirEntryRefCountPtr();
    if (!force) {
        if (shown.IsNull() && m_currentEntry.IsNull())
            return false;
        // The same entry is declined if the plug-in view already holds it, if the image view has a
        // picture, or if it is not an image and so has nothing to load. An image entry whose load
        // has not happened yet falls through and restarts the wait.
        if (!shown.IsNull() && !m_currentEntry.IsNull() && m_currentEntry->IsSameEntry(shown)) {
            if (m_plugInView && m_plugInView->CanShow(m_currentEntry)) {
                if (PlugInViewShows(m_currentEntry))
                    return false;
            } else if ((m_imageView && m_imageView->GetImage()) || !m_currentEntry->IsImage()) {
                return false;
            }
        }
    }
    m_currentEntry = shown;
    // A later request restarts the wait, so a burst of selections loads only the last entry.
    SetTimer(GetSafeHwnd(), kLoadTimer, static_cast<UINT>(std::max(0, m_owner ? m_owner->GetPreviewDelay() : 10)));
    return true;
}

void CPreviewPaneCtrl::OnTimer(UINT_PTR id)
{
    if (id == kLoadTimer) {
        KillTimer(GetSafeHwnd(), kLoadTimer);
        ShowCurrent();
        return;
    }
    if (id != kResizeTimer)
        return;
    // The size is still changing while the button is held.
    if (IsLeftButtonDown())
        return;
    // Returning above without killing the timer makes it poll: it goes on firing every
    // kResizeDelay until the button is up, and only then gets here.
    KillTimer(GetSafeHwnd(), kResizeTimer);
    // A clip playing has followed the size already: loading it again would start it over.
    if (PlugInViewShows(m_currentEntry))
        return;
    Image* image = m_imageView ? m_imageView->GetImage() : nullptr;
    const bool fit = m_owner && m_owner->GetPreviewMode() == 4;
    // A fitted picture that is decoded at full size needs only a new scale and position. One
    // decoded smaller, one still decoding, or a fixed zoom mode goes through ShowCurrent and is
    // loaded again.
    if (fit && image && !m_imageView->IsDecodeRunning() && image->IsPageDecodedFullSize(-1)) {
        ApplyScale();
        CenterView();
        return;
    }
    ShowCurrent();
}

// Ends in one of three ways: the plug-in view, the image view or an empty control. A hidden
// control loads nothing; showEvent asks again once it is visible.
void CPreviewPaneCtrl::ShowCurrent()
{
    if (!isVisible() || !m_imageView)
        return;
    if (!m_currentEntry.IsNull() && m_plugInView && m_plugInView->CanShow(m_currentEntry)) {
        // Audio and video play in their plug-in's own view, which fills the window.
        Clear(true);
        QWidget* host = m_plugInView->GetHostWidget();
        host->setGeometry(0, 0, width(), height());
        // Show answers 0 on success; with another result the host stays hidden, as Clear left it.
        if (m_plugInView->Show(m_currentEntry) == 0)
            host->show();
        return;
    }
    if (m_currentEntry.IsNull() || !m_currentEntry->IsImage()) {
        Clear(true);
        return;
    }
    Clear(false);
    // Reset for each picture, so that the setting made below for a camera file does not carry over
    // to the next entry.
    m_imageView->SetDecodeOptions(0, 0, 0);
    // An undeveloped camera file shows the picture its camera embedded rather than a fresh develop.
    const AssetPtr asset = m_currentEntry->GetAsset();
    if (asset && asset->IsRAW() && !asset->IsDeveloped(kReadCatalogThenFile))
        m_imageView->SetDecodeOptions(1, 0, 0);
    const std::u16string path = m_currentEntry->GetPath();
    std::unique_ptr<Image> image = asset ? asset->OpenImage(2, true) : std::make_unique<Image>(path.c_str(), 0);
    if (!image || !image->CanOpen() || image->GetNativeWidth(-1) <= 0 || image->GetNativeHeight(-1) <= 0) {
        // A file that does not open leaves the view cleared.
        Clear(true);
        return;
    }
    // Ownership moves to the view with kSetImageTakeOwnership. The raw pointer is kept only for
    // the checks below, while the view still holds the image.
    Image* shown = image.release();
    m_imageView->SetImage(shown, kSetImageNoRepaint | kSetImageTakeOwnership, 0);
    // The order matters: ApplyScale sets the zoom that CenterView reads, and both profile and
    // scale are in place before the decode thread starts.
    ApplyColorProfile(path);
    ApplyScale();
    CenterView();
    m_imageView->show();
    // A page not decoded yet gets the list thumbnail as a placeholder if the option allows it, and
    // the view's notification sets m_shownDecoded later. A page that is already decoded starts no
    // thread, so the flag is set directly.
    if (!shown->IsPageDecoded(-1)) {
        if (m_owner && m_owner->ShowPlaceHolder())
            m_imageView->SetPreviewDIB(m_owner->GetEntryThumbnail(m_currentEntry), 2);
        m_imageView->StartDecodeThread(THREAD_PRIORITY_NORMAL, kDecodeTimedRounds);
    } else {
        m_shownDecoded = true;
    }
}

void CPreviewPaneCtrl::ApplyColorProfile(const std::u16string& path)
{
    if (!m_colorManager)
        return;
    std::u16string profile;
    if (m_profileResolver)
        if (std::unique_ptr<ISaverDocument> document = OpenSaverDocument(path))
            profile = m_profileResolver->GetProfilePath(document.get());
    m_sourceProfile = profile;
    // Applied even when no document opened and the path stayed empty, so the profile of the
    // previous picture is not left in place.
    m_colorManager->ApplyToAll(CString(profile), kColorFormatBGR8);
}

// Empties both views and cancels pending work. The load timer is stopped as well, so a caller that
// wants a load must start the timer after this call, not before.
void CPreviewPaneCtrl::Clear(bool hide)
{
    m_shownDecoded = false;
    if (m_plugInView) {
        // A hidden view would go on playing and holding its file.
        m_plugInView->Close();
        m_plugInView->GetHostWidget()->hide();
    }
    if (m_imageView) {
        // Without hiding another picture follows at once: no repaint of the empty view between.
        m_imageView->SetImage(static_cast<Image*>(nullptr), hide ? 0 : kSetImageNoRepaint, -1);
        m_imageView->SetPreviewDIB(CDIBPtr(), 2);
        if (hide)
            m_imageView->hide();
    }
    if (GetSafeHwnd()) {
        KillTimer(GetSafeHwnd(), kLoadTimer);
        KillTimer(GetSafeHwnd(), kResizeTimer);
    }
}

// Modes 0 to 3 index the zoom table, so mode 2 is a quarter; other values, normally 4, fit the
// picture to the control.
void CPreviewPaneCtrl::ApplyScale()
{
    if (!m_imageView || !m_owner)
        return;
    static constexpr double kZooms[] = {1.0, 0.5, 0.25, 0.125};
    const int mode = m_owner->GetPreviewMode();
    if (mode >= 0 && mode < 4) {
        if (m_imageView->GetZoom() != kZooms[mode])
            m_imageView->SetZoom(kZooms[mode], false);
        return;
    }
    int w = width();
    int h = height();
    // The pane keeps the control visible without an area while only the histogram strip shows. The
    // box of 319 by 319 gives the picture a size to be fitted to in that case; a width of 300 with
    // height 0 also becomes 319 by 319.
    if (w <= 0 || h <= 0)
        w = h = 319;
    m_imageView->SetFitBox(w, h);
}

// Sizes the view to the scaled picture, capped at the control, and centres it. In a 400x300
// control a 1600x1200 image at zoom 0.125 becomes 200x150 at (100, 75); at zoom 1.0 it is capped
// to 400x300 at (0, 0). It reads the zoom, so ApplyScale must have run first.
void CPreviewPaneCtrl::CenterView()
{
    Image* image = m_imageView ? m_imageView->GetImage() : nullptr;
    if (!image)
        return;
    const double zoom = m_imageView->GetZoom();
    const int imageHeight = static_cast<int>(std::lround(image->GetNativeHeight(-1) * zoom));
    const int w = std::min(width(), static_cast<int>(std::lround(image->GetNativeWidth(-1) * zoom)));
    int h = std::min(height(), imageHeight);
    if (h == imageHeight + 1)
        --h;
    m_imageView->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

// Rescales what is loaded at once, so the picture follows the drag, and leaves a possible reload
// to the resize timer, which a further size change restarts.
void CPreviewPaneCtrl::OnSize(int cx, int cy)
{
    if (m_plugInView)
        m_plugInView->GetHostWidget()->setGeometry(0, 0, cx, cy);
    ApplyScale();
    CenterView();
    if (GetSafeHwnd())
        RequestPreview(false, true);
}

void CPreviewPaneCtrl::OnPaint(CDC* dc)
{
    if (QPainter* painter = dc->GetPainter())
        painter->fillRect(rect(), ToQColor(GetSchemeColor(kPreviewBackground)));
}

// A load timer that fired while the control was hidden did nothing, so the entry is asked for
// again. RequestPreview still declines it when a picture is already there.
void CPreviewPaneCtrl::showEvent(QShowEvent* event)
{
    CWnd::showEvent(event);
    RequestPreview(false);
}

void CPreviewPaneCtrl::hideEvent(QHideEvent* event)
{
    CWnd::hideEvent(event);
    // The pane is hidden (not the frame minimised): its media stops.
    if (m_plugInView && !event->spontaneous()) {
        m_plugInView->Close();
        m_plugInView->GetHostWidget()->hide();
    }
}

void CPreviewPaneCtrl::OnDoubleClick()
{
    // The second-monitor pane opens nothing: it takes the double-click itself.
    if (HWND secondMonitor = m_owner ? m_owner->GetSecondMonitorWindow() : nullptr) {
        PostMessageW(secondMonitor, WM_LBUTTONDBLCLK, 0, 0);
        return;
    }
    if (m_browser && !m_currentEntry.IsNull() && m_currentEntry->IsImage()) {
        CDirRefTable one;
        one.Add(m_currentEntry);
        m_browser->OpenViewer(one, 0, 0, 0, 0, 0, 0);
    }
}

LRESULT CPreviewPaneCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER: OnTimer(static_cast<UINT_PTR>(wParam)); return 0;
    case WM_PREVIEW_VIEW_NOTIFY:
        // Worked out afresh from the image, because Clear may have removed it between the sending
        // and the handling of the message.
        m_shownDecoded = m_imageView && m_imageView->GetImage() && m_imageView->GetImage()->IsPageDecoded(-1);
        if (m_owner)
            m_owner->OnViewNotify();
        return 0;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header && header->code == static_cast<UINT>(NM_DBLCLK) && header->idFrom == kImageViewId)
            OnDoubleClick();
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        // On the control itself only the second-monitor pane hears of it.
        if (HWND secondMonitor = m_owner ? m_owner->GetSecondMonitorWindow() : nullptr)
            PostMessageW(secondMonitor, WM_LBUTTONDBLCLK, wParam, lParam);
        return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

// ---- The histogram strip ----

CPreviewInfoCtrl::CPreviewInfoCtrl(IBrowser* browser, CPreviewOwner* owner, QWidget* parent)
    : CWnd(parent), m_owner(owner), m_browser(browser)
{
}

CPreviewInfoCtrl::~CPreviewInfoCtrl()
{
    DestroyHandle();
}

BOOL CPreviewInfoCtrl::Create(QWidget* parent)
{
    if (!CWnd::Create({}, RECT{0, 0, 0, 0}, parent, kControlId))
        return FALSE;
    m_histogram = new HistogramDisplay(this);
    m_histogram->Create({}, RECT{0, 0, 0, 0}, this, 101);
    m_histogram->SetMargins(5, 5, 5, 5);
    m_histogram->SetBackgroundColors(GetSchemeColor(kHistogramTop), GetSchemeColor(kHistogramBottom));
    m_histogram->hide();
    return TRUE;
}

void CPreviewInfoCtrl::ApplyCurves()
{
    const DWORD red = ReadBrowserOption(
        m_browser, [](const CBrowserOptions& o) { return o.PreviewHistRed; }, 1);
    const DWORD green = ReadBrowserOption(
        m_browser, [](const CBrowserOptions& o) { return o.PreviewHistGreen; }, 1);
    const DWORD blue = ReadBrowserOption(
        m_browser, [](const CBrowserOptions& o) { return o.PreviewHistBlue; }, 1);
    const DWORD grey = ReadBrowserOption(
        m_browser, [](const CBrowserOptions& o) { return o.PreviewHistGrey; }, 0);
    m_histogram->SetShownCurves(red != 0, green != 0, blue != 0, grey != 0);
}

// Picks the picture for the curves: the cached thumbnail when both native sides are below
// kThumbnailHistogramLimit, otherwise, or when there is no thumbnail, the decoded page. A null
// image, or one with neither, leaves no data. The histogram is shown or hidden when the timer
// fires 200 ms later, so the reset at a new request, followed quickly by the decoded picture, does
// not make it flicker.
void CPreviewInfoCtrl::Update(Image* image, const DirEntryRefCountPtr& entry)
{
    KillTimer(GetSafeHwnd(), kShowTimer);
    m_hasData = false;
    m_source = Source::None;
    if (image && m_histogram) {
        CDIBPtr picture;
        // The file's own size: the view may have decoded it smaller to fit.
        const bool small = image->GetNativeWidth(-1) < kThumbnailHistogramLimit &&
                           image->GetNativeHeight(-1) < kThumbnailHistogramLimit;
        if (small && m_owner) {
            picture = m_owner->GetEntryThumbnail(entry);
            if (picture.IsValid())
                m_source = Source::Thumbnail;
        }
        if (!picture.IsValid() && image->IsPageDecoded()) {
            picture = image->GetPageDIB();
            m_source = picture.IsValid() ? Source::Page : Source::None;
        }
        if (picture.IsValid() && m_histogram->SetImage(picture)) {
            ApplyCurves();
            m_hasData = true;
        } else {
            m_source = Source::None;
        }
    }
    SetTimer(GetSafeHwnd(), kShowTimer, 200);
    update();
}

void CPreviewInfoCtrl::OnTimer(UINT_PTR id)
{
    if (id != kShowTimer)
        return;
    KillTimer(GetSafeHwnd(), kShowTimer);
    m_histogram->setVisible(m_hasData && m_fits);
}

// A horizontal strip needs at least 100 pixels of width and draws at most 400; a vertical one
// needs 40 of height and draws at most 150. So a horizontal 600x100 strip gets a histogram 400
// wide, and a vertical one 39 high hides it.
void CPreviewInfoCtrl::OnSize(int cx, int cy)
{
    if (!m_histogram)
        return;
    if (m_horizontal) {
        m_fits = cx > 99;
        if (m_fits)
            m_histogram->setGeometry(5, 0, std::min(cx, 400), cy);
    } else {
        m_fits = cy > 39;
        if (m_fits)
            m_histogram->setGeometry(5, 5, std::max(0, cx - 10), std::min(cy, 150));
    }
    if (!m_fits)
        m_histogram->hide();
}

void CPreviewInfoCtrl::OnPaint(CDC* dc)
{
    QPainter* painter = dc->GetPainter();
    if (!painter)
        return;
    QLinearGradient gradient(0, 0, m_horizontal ? 0 : width(), m_horizontal ? height() : 0);
    gradient.setColorAt(0, ToQColor(GetSchemeColor(kHistogramTop)));
    gradient.setColorAt(1, ToQColor(GetSchemeColor(kHistogramBottom)));
    painter->fillRect(rect(), gradient);
}

std::unique_ptr<QMenu> CPreviewInfoCtrl::CreateCurvesMenu()
{
    std::unique_ptr<QMenu> popup = orquil::ui::LoadSubMenuResource(kHistogramMenu, 0, this);
    if (!popup)
        return nullptr;
    // The info palette's field command shares the menu; it is the palette's.
    for (QAction* action : popup->actions())
        if (orquil::ui::GetActionCommand(action) == kPaletteFieldsCommand)
            popup->removeAction(action);
    RemoveRedundantMenuSeparators(popup.get());
    const bool red = ReadBrowserOption(
        m_browser, [](const CBrowserOptions& o) { return o.PreviewHistRed; }, 1);
    const bool green = ReadBrowserOption(
        m_browser, [](const CBrowserOptions& o) { return o.PreviewHistGreen; }, 1);
    const bool blue = ReadBrowserOption(
        m_browser, [](const CBrowserOptions& o) { return o.PreviewHistBlue; }, 1);
    const bool grey = ReadBrowserOption(
        m_browser, [](const CBrowserOptions& o) { return o.PreviewHistGrey; }, 0);
    // At most one item is ticked, since the three patterns exclude each other. Red and green
    // alone, for instance, match none and leave the menu unticked.
    for (QAction* action : popup->actions()) {
        const UINT command = static_cast<UINT>(orquil::ui::GetActionCommand(action));
        action->setCheckable(true);
        action->setChecked((command == kHistogramAllCurves && red && green && blue && grey) ||
                           (command == kHistogramColours && red && green && blue && !grey) ||
                           (command == kHistogramGrey && !red && !green && !blue && grey));
    }
    return popup;
}

void CPreviewInfoCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    std::unique_ptr<QMenu> popup = CreateCurvesMenu();
    if (!popup)
        return;
    QAction* chosen = popup->exec(event->globalPos());
    if (!chosen || !m_browser || !m_browser->GetOptions())
        return;
    const UINT command = static_cast<UINT>(orquil::ui::GetActionCommand(chosen));
    if (command != kHistogramAllCurves && command != kHistogramColours && command != kHistogramGrey)
        return;
    {
        auto group = m_browser->GetOptions()->GetBrowserOptions();
        auto guard = group.GetGuard();
        CBrowserOptions* values = guard.Lock();
        // All curves turns on all four, colours turns on red, green and blue without grey, and
        // grey turns on grey alone: the same patterns CreateCurvesMenu ticks.
        values->PreviewHistRed = values->PreviewHistGreen = values->PreviewHistBlue = command != kHistogramGrey;
        values->PreviewHistGrey = command != kHistogramColours;
    }
    // The lock was dropped at the end of the block above, because ApplyCurves locks the same
    // options again for each of its reads.
    ApplyCurves();
    m_histogram->update();
}

LRESULT CPreviewInfoCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER) {
        OnTimer(static_cast<UINT_PTR>(wParam));
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---- The pane ----

CPreviewPane::CPreviewPane(IBrowser* browser, QWidget* parent) : CWnd(parent), CPreviewOwner(browser) {}

CPreviewPane::~CPreviewPane()
{
    DestroyHandle();
}

BOOL CPreviewPane::Create(QWidget* parent)
{
    if (!CWnd::Create({}, RECT{0, 0, 200, 200}, parent, 0))
        return FALSE;
    // Read before the children are made, as the flags decide whether the histogram strip is among
    // them. OnOptionsChanged can add the strip later, so the other methods check m_infoCtrl for
    // null.
    ReadShowFlags();
    m_infoPalette = new CInfoPalette(this, m_pBrowser, this);
    m_infoPalette->Create({}, RECT{0, 0, 0, 0}, this, CInfoPalette::kControlId);
    m_preview = new CPreviewPaneCtrl(m_pBrowser, this, this);
    if (!m_preview->Create(this))
        return FALSE;
    if (m_showFlags & 4) {
        m_infoCtrl = new CPreviewInfoCtrl(m_pBrowser, this, this);
        m_infoCtrl->Create(this);
    }
    Layout();
    return TRUE;
}

// Bit 1 stands for the preview, 2 for the palette and 4 for the strip, so the fallback 6 shows
// palette and strip. Position 1 stacks the parts from top to bottom; another value puts them side
// by side.
void CPreviewPane::ReadShowFlags()
{
    m_showFlags = static_cast<int>(ReadBrowserOption(
        m_pBrowser, [](const CBrowserOptions& o) { return o.PreviewShowInfoImage; }, 6));
    m_infoPosition = static_cast<int>(ReadBrowserOption(
        m_pBrowser, [](const CBrowserOptions& o) { return o.PreviewInfoPosition; }, 1));
}

int CPreviewPane::GetPreviewDelay()
{
    return static_cast<int>(ReadBrowserOption(
        m_pBrowser, [](const CBrowserOptions& o) { return o.PreviewDelay; }, 10));
}

int CPreviewPane::GetPreviewMode()
{
    return static_cast<int>(ReadBrowserOption(
        m_pBrowser, [](const CBrowserOptions& o) { return o.PreviewMode; }, 4));
}

bool CPreviewPane::ShowPlaceHolder()
{
    return ReadBrowserOption(
               m_pBrowser, [](const CBrowserOptions& o) { return o.ShowPreviewPlaceHolder; }, 1) != 0;
}

CDIBPtr CPreviewPane::GetEntryThumbnail(const DirEntryRefCountPtr& entry)
{
    return CPreviewOwner::GetEntryThumbnail(entry);
}

// This is where the strip gets its data: RefreshPreview only empties it, and the decoded picture
// arrives with this call.
void CPreviewPane::OnViewNotify()
{
    if (m_infoCtrl && m_preview)
        m_infoCtrl->Update(m_preview->GetImageView() ? m_preview->GetImageView()->GetImage() : nullptr,
                           m_preview->GetCurrentEntry());
}

// A strip that exists is kept when bit 4 is turned off; Layout then gives it an empty rectangle
// and hides it.
void CPreviewPane::OnOptionsChanged()
{
    if (m_preview)
        m_preview->ApplyOptions();
    ReadShowFlags();
    if ((m_showFlags & 4) && !m_infoCtrl && GetSafeHwnd()) {
        m_infoCtrl = new CPreviewInfoCtrl(m_pBrowser, this, this);
        m_infoCtrl->Create(this);
    }
    Layout();
}

// When the control declines the request, the picture on show stays, and so do the strip and the
// palette that describe it.
void CPreviewPane::RefreshPreview(bool force)
{
    if (!m_preview || !m_preview->RequestPreview(force))
        return;
    if (m_infoCtrl)
        m_infoCtrl->Update(nullptr, DirEntryRefCountPtr());
    if (m_infoPalette)
        m_infoPalette->Refresh(true);
}

// The entry has to be stored first, because the control fetches it back through GetShownEntry.
// Unlike the base method, this one does not compare entries; RequestPreview does that.
void CPreviewPane::SetShownEntry(const DirEntryRefCountPtr& entry, bool force)
{
    m_shownEntry = entry;
    RefreshPreview(force);
}

void CPreviewPane::TakeBrowserEntry()
{
    DirEntryRefCountPtr current;
    if (m_pBrowser)
        m_pBrowser->GetFocusedEntry(current, kSourceActiveView);
    SetShownEntry(current, false);
}

bool CPreviewPane::Update(Observable*, void* hint)
{
    const auto* update = static_cast<const UpdateType*>(hint);
    if (!update)
        return false;
    // Matches the same object or the same asset. A null on either side never matches, so an empty
    // pane ignores changes to entries.
    auto sameAsset = [](const DirEntryRefCountPtr& a, const DirEntryRefCountPtr& b) {
        return !a.IsNull() && !b.IsNull() && (a.GetEntryOrNull() == b.GetEntryOrNull() || a->IsSameAsset(b));
    };
    switch (update->GetCode()) {
    case UpdateCode::SelectionChanged: {
        const auto* changed = dynamic_cast<const FolderChangedUT*>(update);
        m_selectedEntry = changed ? changed->GetEntry() : DirEntryRefCountPtr();
        SetShownEntry(m_selectedEntry, false);
        return true;
    }
    case UpdateCode::CurrentFolderChanged: {
        const auto* changed = dynamic_cast<const FolderChangedUT*>(update);
        const DirEntryRefCountPtr hot = changed ? changed->GetEntry() : DirEntryRefCountPtr();
        SetShownEntry(hot.IsNull() ? m_selectedEntry : hot, false);
        return true;
    }
    case UpdateCode::EntriesDeleted:
        for (const DirEntryRefCountPtr& entry : static_cast<const DirEntriesDeletedUT*>(update)->GetEntries())
            if (sameAsset(m_shownEntry, entry)) {
                TakeBrowserEntry();
                return true;
            }
        return false;
    case UpdateCode::EntriesUpdated: {
        const auto* changed = dynamic_cast<const DirEntriesChangedUT*>(update);
        if (!changed)
            return false;
        for (const DirEntryRefCountPtr& entry : changed->GetEntries())
            if (sameAsset(m_shownEntry, entry)) {
                // Force is needed, since the entry can compare as the same and would then be
                // declined although its content changed.
                SetShownEntry(entry, true);
                return true;
            }
        return false;
    }
    // Follows a replaced file for both held entries. Only a change of the shown entry counts as
    // handled; the selected one is updated quietly, so that a later return from a hot item does
    // not bring back the old entry. A replacement that cannot be looked up leaves the held entry
    // as it was.
    case UpdateCode::EntriesReplaced: {
        bool handled = false;
        CDataManager* data = m_pBrowser ? m_pBrowser->GetDataManager() : nullptr;
        for (const DirEntryRefCountPtr& replacement : static_cast<const DirEntriesReplacedUT*>(update)->GetEntries()) {
            if (replacement.IsNull())
                continue;
            // The replacement's path under the parent of the entry it replaces.
            auto lookUp = [&](const DirEntryRefCountPtr& held) {
                IEntryDataManager* manager = held->GetDataManager();
                if (!manager)
                    manager = data;
                return manager ? manager->GetDirEntryFromPathString(replacement->GetPath(), held->GetParent())
                               : DirEntryRefCountPtr();
            };
            if (sameAsset(m_shownEntry, replacement)) {
                if (DirEntryRefCountPtr found = lookUp(m_shownEntry); !found.IsNull()) {
                    SetShownEntry(found, true);
                    handled = true;
                }
            }
            if (sameAsset(m_selectedEntry, replacement))
                if (DirEntryRefCountPtr found = lookUp(m_selectedEntry); !found.IsNull())
                    m_selectedEntry = found;
        }
        return handled;
    }
    case UpdateCode::OptionsUpdated: {
        const auto* options = dynamic_cast<const OptionsUpdatedUT*>(update);
        if (options && (options->GetFlags() & (0x4000 | 0x40 | 0x400 | 0x10 | 0x20000)) != 0) {
            OnOptionsChanged();
            return true;
        }
        return false;
    }
    case 49:
        // The picture is dropped and a pending load cancelled, but m_shownEntry stays, so a later
        // request can load it again.
        if (m_preview)
            m_preview->Clear(false);
        return true;
    default: return false;
    }
}

void CPreviewPane::OnSize(int, int)
{
    Layout();
}

// Splits the area by the bits of m_showFlags. Stacked with all three parts at 500 high, the
// palette gets 160, the strip 100 and the preview 240; without the preview bit the strip takes the
// remaining 340. Side by side at 900 wide, each part gets 300. When room runs short the palette is
// served first: stacked at 200 high it keeps 160, the strip gets 40 and the preview none.
void CPreviewPane::Layout()
{
    const int w = width();
    const int h = height();
    const int flags = m_showFlags;
    QRect palette, preview, histogram;
    if (flags == 2) {
        palette = QRect(0, 0, w, h);
    } else if (m_infoPosition == 1) {
        const int top = (flags & 2) ? std::min(h, 160) : 0;
        if (flags & 2)
            palette = QRect(0, 0, w, top);
        const int rest = h - top;
        int previewHeight = 0;
        if ((flags & 1) && (flags & 4))
            previewHeight = std::max(0, rest - 100);
        else if (flags & 1)
            previewHeight = rest;
        preview = QRect(0, top, w, previewHeight);
        if (flags & 4)
            histogram = QRect(0, top + previewHeight, w, rest - previewHeight);
    } else {
        const int left = (flags & 2) ? std::min(w, 300) : 0;
        if (flags & 2)
            palette = QRect(0, 0, left, h);
        const int rest = w - left;
        int previewWidth = 0;
        if ((flags & 1) && (flags & 4))
            previewWidth = std::max(0, rest - 300);
        else if (flags & 1)
            previewWidth = rest;
        preview = QRect(left, 0, previewWidth, h);
        if (flags & 4)
            histogram = QRect(left + previewWidth, 0, rest - previewWidth, h);
    }
    if (m_infoPalette) {
        m_infoPalette->setGeometry(palette);
        m_infoPalette->setVisible(!palette.isEmpty());
    }
    if (m_preview) {
        m_preview->setGeometry(preview);
        // The histogram strip is computed from the control's decoded picture, so the control keeps
        // decoding (with no room of its own) while only the strip shows.
        m_preview->setVisible(!preview.isEmpty() || !histogram.isEmpty());
    }
    if (m_infoCtrl) {
        // Set before the geometry, because a size change makes the strip judge its room by the
        // current direction.
        m_infoCtrl->SetHorizontal(m_infoPosition == 1);
        m_infoCtrl->setGeometry(histogram);
        m_infoCtrl->setVisible(!histogram.isEmpty());
    }
}

QSize CPreviewPane::sizeHint() const
{
    if (m_showFlags & 6)
        return m_infoPosition == 1 ? QSize(190, 160) : QSize(330, 160);
    return QSize(110, 110);
}

void CPreviewPane::contextMenuEvent(QContextMenuEvent* event)
{
    std::unique_ptr<QMenu> menu = orquil::ui::LoadMenuResource(kPreviewMenu);
    if (!menu || menu->actions().isEmpty() || !menu->actions().front()->menu())
        return;
    QMenu* popup = menu->actions().front()->menu();
    // Scale commands 2120 (fit, mode 4) and 2121-2124 (modes 0-3).
    const int mode = GetPreviewMode();
    const UINT current = mode == 4 ? kFirstScaleCommand : kFirstScaleCommand + 1 + static_cast<UINT>(mode);
    for (QAction* action : popup->actions()) {
        const UINT command = static_cast<UINT>(orquil::ui::GetActionCommand(action));
        if (command >= kFirstScaleCommand && command <= kFirstScaleCommand + 4) {
            action->setCheckable(true);
            action->setChecked(command == current);
        }
    }
    QAction* chosen = popup->exec(event->globalPos());
    // The choice is not applied here: the frame receives it as an ordinary WM_COMMAND. A dismissed
    // menu gives null and sends nothing.
    if (chosen && m_pBrowser)
        if (HWND frame = m_pBrowser->GetFrameWindow())
            SendMessageW(frame, WM_COMMAND, static_cast<UINT>(orquil::ui::GetActionCommand(chosen)), 0);
}
