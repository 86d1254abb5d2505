/*
 * Runs the viewer's picture pane: it keeps a list of one folder's pictures, shows one through a
 * child image view and turns keys, wheel and menus into commands posted to the frame. The list
 * starts with the given file; a worker lists the folder, posts a message back, and the window
 * thread merges the result. ShowEntry swaps the shown document: it stops decoding, sets document,
 * zoom and layout, then decodes again. m_lock guards the entries, and m_image merely points into
 * the current one, so the image view must release a document before its entry goes.
 */
#include "standalone/viewer/PictureView.h"

#include "standalone/viewer/MainFrame.h"
#include "standalone/viewer/ViewerKeys.h"
#include "standalone/viewer/ViewerStrings.h"
#include "standalone/viewer/ViewerOptions.h"
#include "standalone/viewer/VisualStyle.h"

#include "core/NameSortKey.h"
#include "core/SystemVersion.h"
#include "core/ThreadLib.h"
#include "imageio/Image.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "platform/widgets/CTreeCtrl.h"
#include "ui/dialogs/CWindowFader.h"
#include "platform/window/WindowFunctions.h"
#include "plugins/ID_PlugIn.h"
#include "plugins/PlugInInfoCopy.h"
#include "plugins/PlugInManager.h"
#include "imageview/ImageView.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QGuiApplication>
#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unordered_map>

#include <dirent.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace orquil::standalone {
namespace {

// NearestZoomStep and NextZoomOut index kZoomSteps with this count, so it has to match the table's
// length, and the steps have to rise from first to last.
constexpr int kStepCount = 20;

// A bare file name has no folder part and gives an empty string, for which FolderExists reports
// false.
std::u16string FolderOf(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u'/');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

// A file of the folder that the viewer lists: a decoder knows its extension and keeps it for the
// viewer.
bool IsListable(const std::u16string& name)
{
    const std::size_t dot = name.find_last_of(u'.');
    // A leading dot marks a hidden file, not an extension: ".jpg" is left out.
    if (dot == std::u16string::npos || dot == 0)
        return false;
    const std::u16string extension = name.substr(dot + 1);
    // Refused by name before the decoders are asked, so a decoder that knows the extension makes
    // no difference.
    if (text::EqualsNoCase(extension, u"pdf"))
        return false;
    PlugInManager& manager = ThePlugInManager();
    const std::uint32_t formatId = manager.GetFormatIdForExtension(extension);
    if (formatId == 1)
        return false;
    int index = -1;
    ID_PlugIn* decoder = manager.FindDecoderByFormatId(formatId, &index);
    // The index picks the format within the decoder; a negative one would become a huge number in
    // the cast to size_t below.
    if (!decoder || index < 0 || !decoder->GetInfo())
        return false;
    return (decoder->GetInfo()->Format(static_cast<std::size_t>(index)).info.flags & (4 | 8)) == 0;
}

// Natural name order, the same comparison the listing uses, so that ApplyListing finds a vanished
// file's former place in the sorted list.
bool NameLess(const std::u16string& a, const std::u16string& b)
{
    return CompareNamesLogical(a.c_str(), b.c_str()) < 0;
}

} // namespace

// Index of the step closest to the zoom. The percentage is cut, not rounded, so 0.666 counts as
// 66, and of two equally close steps the lower one stays.
int NearestZoomStep(double zoom)
{
    const long percent = static_cast<long>(zoom * 100.0);
    int best = 0;
    for (int i = 1; i < kStepCount; ++i) {
        if (std::labs(kZoomSteps[i] - percent) < std::labs(kZoomSteps[best] - percent))
            best = i;
    }
    return best;
}

// Gives the first step above the zoom, or the top step when there is none. Adding a half matters:
// 0.29 * 100 comes out just under 29, and cut to 28 it would find a step of 29 again and never get
// past it.
double NextZoomIn(double zoom)
{
    const int p = static_cast<int>(zoom * 100.0 + 0.5);
    for (int step : kZoomSteps) {
        if (step > p)
            return step / 100.0;
    }
    return kZoomSteps[kStepCount - 1] / 100.0;
}

// The mirror of NextZoomIn, searching from the top for the first step below the zoom. Index 0 is
// left out of the loop because it is the answer when nothing else fits.
double NextZoomOut(double zoom)
{
    const int p = static_cast<int>(zoom * 100.0 + 0.5);
    for (int i = kStepCount - 1; i >= 1; --i) {
        if (kZoomSteps[i] < p)
            return kZoomSteps[i] / 100.0;
    }
    return kZoomSteps[0] / 100.0;
}

// The zoom that makes the whole picture fit, without enlarging a small one. A 4000x2000 picture in
// a 1000x800 area gives min(0.25, 0.4) = 0.25; the floor of 0.01 keeps extreme sizes from reaching
// 0, and an unknown size gives 1.0.
double FitFactor(int areaWidth, int areaHeight, int width, int height)
{
    if (width <= 0 || height <= 0)
        return 1.0;
    const double fx = static_cast<double>(areaWidth) / width;
    const double fy = static_cast<double>(areaHeight) / height;
    if (fx >= 1.0 && fy >= 1.0)
        return 1.0;
    return std::max(0.01, std::min(fx, fy));
}

// The selection's edges are both part of it, hence the + 1. For 1000 pixels of room, columns 0 to
// 299 give 3.33, cut to a zoom of 3; a selection 2000 wide gives 0.5, which is kept. The tighter
// of the two directions decides.
double SelectionZoom(int availableWidth, int availableHeight, const RECT& selection)
{
    const double t = std::min(static_cast<double>(availableWidth) / (selection.right - selection.left + 1),
                              static_cast<double>(availableHeight) / (selection.bottom - selection.top + 1));
    // A selection larger than the area would give a zoom of 0: its fraction is kept instead.
    const double whole = std::floor(t);
    return std::clamp(whole >= 1.0 ? whole : t, 0.01, 100.0);
}

// The list begins with just the given file, so that it can be shown before the folder is read. The
// entry owns the document; m_image borrows it.
PView::PView(CMainFrameWnd* frame, const std::u16string& path) : m_frame(frame), m_folder(FolderOf(path))
{
    m_entries.push_back(std::make_unique<CFileSysEntry>(path));
    m_image = m_entries[0]->GetImage();
}

// The order matters: the listing worker and the read-ahead end first, then the image view drops
// its document, and the entries that own the documents go last.
PView::~PView()
{
    m_contextMenu.reset();
    StopDiscovery();
    CancelReadAhead();
    if (m_view) {
        m_view->StopDecodeThread();
        m_view->SetImage(static_cast<Image*>(nullptr), 0, -1);
        m_view->Release();
        m_view = nullptr;
    }
    if (GetSafeHwnd())
        Destroy();
    std::lock_guard lock(m_lock);
    m_entries.clear();
}

// Makes the window and the image view inside it, then shows the first entry; null when the window
// could not be made, and m_view then stays unset.
HWND PView::Create(HWND parent)
{
    CWinClass viewClass(u"PView");
    viewClass.Register();
    const HWND hwnd =
        CreateEx(0, u"PView", u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, parent, 0, this);
    if (!hwnd)
        return nullptr;
    setFocusPolicy(Qt::NoFocus);
    // Qt fills the widget with the palette's window colour only when this is set; the colour
    // chosen below would otherwise not show around the picture.
    setAutoFillBackground(true);
    // The background: the visual style's colour 1, or the user's own colour.
    const VelquoOptions& options = TheVelquoOptions();
    const COLORREF background = options.defaultBackground ? GetVisualStyle()->ColourRef(1) : options.customColour;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(GetRValue(background), GetGValue(background), GetBValue(background)));
    setPalette(palette);
    m_view = new ImageView(orquil::lang::GetResourceHandle(), this);
    m_view->SetBackgroundColour(background);
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->SetNotify(m_frame->GetHwnd(), WM_VIEW_DECODED);
    // Pictures shown reduced are sharpened as in the main program's viewer ("ViewerSharpen").
    m_view->SetDisplayFilter(options.viewerSharpen != 0);
    // The timer belongs to the frame. ShowEntry below runs before it can fire, so the first
    // picture does not wait for the folder.
    SetTimer(m_frame->GetHwnd(), kTimerDiscovery, 300);
    ShowEntry(0);
    return hwnd;
}

// An empty folder and a failed query both count as a folder that is not there.
bool PView::FolderExists() const
{
    std::error_code error;
    return !m_folder.empty() && fs::is_directory(fs::path(text::Utf16ToUtf8(m_folder)), error);
}

// Takes m_lock itself; code that already holds the lock reads the size of m_entries directly.
int PView::GetCount()
{
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_entries.size());
}

// Returns a copy made under the lock, which stays good after the entry has gone, or an empty
// string when the index names no entry.
std::u16string PView::GetCurrentPath()
{
    std::lock_guard lock(m_lock);
    if (m_current < 0 || m_current >= static_cast<int>(m_entries.size()))
        return {};
    return m_entries[static_cast<std::size_t>(m_current)]->GetPath();
}

// Tells that ShowEntry's probe could open the file, not that any page has been decoded yet.
// Methods that use m_image rely on this test to rule out a null document.
bool PView::CanDecodeCurrent()
{
    return m_image && m_canDecode;
}

bool PView::IsCurrentRaw()
{
    std::lock_guard lock(m_lock);
    if (m_current < 0 || m_current >= static_cast<int>(m_entries.size()))
        return false;
    return m_entries[static_cast<std::size_t>(m_current)]->IsRaw();
}

// Makes an entry the current one and puts it on the screen, or clears the view when the file
// cannot be opened. An index outside the list drops the document but leaves m_current as it was.
void PView::ShowEntry(int index)
{
    // Read-ahead and decoding both work on documents of the list, so they stop before another one
    // is chosen.
    CancelReadAhead();
    if (m_view)
        m_view->StopDecodeThread();
    // The picture shown stays on the screen until the next one can be painted.
    const HeldScreen held(m_view);
    // Copied under the lock, so that opening the file for the probe happens after the lock is
    // released and a slow disk does not hold the list up.
    std::u16string displayPath;
    {
        std::lock_guard lock(m_lock);
        if (index < 0 || index >= static_cast<int>(m_entries.size())) {
            m_image = nullptr;
        } else {
            m_current = index;
            CFileSysEntry& entry = *m_entries[static_cast<std::size_t>(index)];
            m_image = entry.GetImage();
            displayPath = entry.GetDisplayPath();
        }
    }
    m_canDecode = false;
    if (m_image) {
        // A fresh document, so the shown one keeps its decoded pages.
        Image probe(displayPath.c_str(), 0);
        m_canDecode = probe.CanOpen();
    }
    if (!m_view)
        return;
    if (m_canDecode) {
        // The decode options have to stand before the document is set and the thread started, or
        // the first decode would run with those of the picture before.
        ApplyDisplayOptions();
        m_view->SetImage(m_image, kSetImageKeepOldPages, -1);
        // A zoom chosen by hand holds for one picture; the next starts from the frame's zoom mode.
        m_manualZoom = 0;
        if (m_frame->GetZoomMode() == kZoomFit)
            FitToWindow();
        else
            SetZoom(1.0, false);
        Layout();
        m_view->StartDecodeThread(0, kDecodeTimedRounds);
        UpdateStatus(false);
    } else {
        m_view->SetImage(static_cast<Image*>(nullptr), 0, -1);
        m_view->hide();
        UpdateStatus(true);
    }
}

namespace {

// When set, it answers in place of the message box.
LeaveQuestion g_leaveQuestion;

// Asks what to do with a turned picture. For a RAW file there are just Discard and Cancel, as it
// cannot be saved here; Cancel and a closed box both come out as Stay.
LeaveAnswer AskLeave(QWidget* owner, bool raw)
{
    if (g_leaveQuestion)
        return g_leaveQuestion(raw);
    QMessageBox box(QMessageBox::Question, QString::fromStdU16String(orquil::lang::LoadString(kTurnedCaption)),
                    QString::fromStdU16String(orquil::lang::LoadString(kTurnedQuestion)), QMessageBox::NoButton, owner);
    QAbstractButton* save = raw ? nullptr : box.addButton(QMessageBox::Save);
    QAbstractButton* saveAs =
        raw ? nullptr : box.addButton(QString::fromStdU16String(orquil::lang::LoadString(kSaveAsButton)), QMessageBox::AcceptRole);
    QAbstractButton* discard = box.addButton(QMessageBox::Discard);
    box.addButton(QMessageBox::Cancel);
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    // For a RAW file save and saveAs are null. Without the test for clicked, a box that ended with
    // no button would equal them and be answered as Save.
    if (clicked && clicked == save)
        return LeaveAnswer::Save;
    if (clicked && clicked == saveAs)
        return LeaveAnswer::SaveAs;
    if (clicked == discard)
        return LeaveAnswer::Discard;
    return LeaveAnswer::Stay;
}

} // namespace

// An empty question brings the message box back.
void SetLeaveQuestionForTest(LeaveQuestion question)
{
    g_leaveQuestion = std::move(question);
}

// To be asked before leaving the picture: true lets the caller go on, false keeps it here. Without
// a turned picture nothing is asked. A save that fails or is cancelled counts as staying, so the
// turn is not lost.
bool PView::ConfirmLeave()
{
    if (!m_edited.IsValid() || !m_image) {
        m_manualZoom = 0;
        return true;
    }
    const bool raw = IsCurrentRaw();
    switch (AskLeave(m_frame, raw)) {
    case LeaveAnswer::Save: {
        const std::u16string path = GetCurrentPath();
        // Tested before Save, so a file that cannot be written gets its own message and the turned
        // picture stays.
        if (!QFileInfo(QString::fromStdU16String(path)).isWritable()) {
            QMessageBox::information(m_frame, QString::fromStdU16String(orquil::lang::LoadString(kReadOnlyCaption)),
                                     QString::fromStdU16String(orquil::lang::LoadString(kReadOnlyString)));
            return false;
        }
        return Save(false) == 1;
    }
    // The question may come from the replacement set above, so a RAW file is refused here as well.
    case LeaveAnswer::SaveAs: return !raw && Save(true) == 1;
    case LeaveAnswer::Discard:
        // The file is as it was: the next showing decodes it afresh.
        m_edited = CDIBPtr();
        {
            std::lock_guard lock(m_lock);
            if (m_current >= 0 && m_current < static_cast<int>(m_entries.size()))
                m_entries[static_cast<std::size_t>(m_current)]->m_reload = 1;
        }
        m_manualZoom = 0;
        // The view still holds the turned picture, which goes now that its bitmap has been given
        // up.
        m_view->SetImage(static_cast<Image*>(nullptr), 0, -1);
        return true;
    case LeaveAnswer::Stay:
    default: return false;
    }
}

// Shows the entry at an index; false when the index is outside the list or the user chose to close
// the viewer. A missing file that the user goes on to still gets shown, as an entry without a
// picture.
bool PView::GoTo(int index)
{
    if (index < 0 || index >= GetCount())
        return false;
    // A file gone since the folder was listed: the user may close the viewer, or go on to it.
    std::u16string path;
    {
        std::lock_guard lock(m_lock);
        path = m_entries[static_cast<std::size_t>(index)]->GetPath();
    }
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::path(orquil::text::Utf16ToUtf8(path)), error)) {
        // The text is cut to 300 characters before the path goes in, so a long path is kept whole.
        std::u16string text = orquil::lang::LoadString(kFileMissingString).substr(0, 300);
        if (const std::size_t at = text.find(u"%s"); at != std::u16string::npos)
            text.replace(at, 2, path);
        if (MessageBoxW(m_frame->GetHwnd(), text.c_str(), orquil::lang::LoadString(kFileMissingCaption).c_str(),
                        MB_OKCANCEL | MB_ICONQUESTION) == IDOK) {
            // Posted rather than carried out here, so this method has returned before the frame
            // acts on it.
            PostCommand(ID_VIEW_CLOSE);
            return false;
        }
    }
    ShowEntry(index);
    return true;
}

// Tells of the empty list in the title, the status bar and a message box, and then posts the
// command, so the frame takes it up after the callers of this method have finished with the view.
void PView::TellNoFileLeft()
{
    m_frame->SetTitle(orquil::lang::LoadString(kNoFileTitle) + u" - " + orquil::lang::LoadString(kProductString));
    m_frame->SetStatusText(6, orquil::lang::LoadString(kNoFileLeftString));
    MessageBoxW(m_frame->GetHwnd(), orquil::lang::LoadString(kNoFileLeftString).c_str(),
                orquil::lang::LoadString(kNoFileLeftCaption).c_str(), MB_OK | MB_ICONINFORMATION);
    // The frame drops this view and offers another picture.
    PostMessageW(m_frame->GetHwnd(), WM_COMMAND, static_cast<WPARAM>(ID_VIEW_DROP_PICTURE), 0);
}

// Moves within a file of several pages. The target is kept within the pages: in a file of five,
// forward from index 4 gives 5, cut back to 4, which equals the present page and ends the method
// without decoding again.
void PView::GoToPage(int command)
{
    if (!CanDecodeCurrent() || m_image->GetInfoFlag1())
        return;
    const int p = m_view->GetPage();
    const int n = m_image->GetPageCount();
    int target = p;
    switch (command) {
    case ID_VIEW_PAGE_BACK: target = std::max(p - 1, 0); break;
    case ID_VIEW_PAGE_FORWARD: target = p + 1; break;
    case ID_VIEW_FIRST_PAGE: target = 0; break;
    case ID_VIEW_LAST_PAGE: target = std::max(n - 1, 0); break;
    default: return;
    }
    target = std::min(target, std::max(n - 1, 0));
    if (target == p)
        return;
    CancelReadAhead();
    m_view->StopDecodeThread();
    // Freed so that the page is decoded anew with the current options; the decode thread has to be
    // stopped by then, as it may be working on that page.
    m_image->FreePage(target);
    m_view->SetPage(target);
    m_view->SetScrollPosition(0, 0);
    ApplyDisplayOptions();
    if (m_frame->GetZoomMode() == kZoomFit)
        FitToWindow();
    else
        ActualSize();
    Layout();
    m_view->StartDecodeThread(0, kDecodeTimedRounds);
    UpdateStatus(false);
}

// Records the zoom for Layout and the status bar and passes it to the view. It neither sizes nor
// centres the view, so callers follow it with Layout.
void PView::SetZoom(double factor, bool force)
{
    m_zoom = factor;
    m_zoomStep = NearestZoomStep(factor);
    if (m_view)
        m_view->SetZoom(factor, force);
}

void PView::ZoomIn()
{
    if (!CanDecodeCurrent())
        return;
    // Marks the zoom as the user's own, which keeps OnViewSize from putting the frame's mode back
    // when the window is resized.
    m_manualZoom = 1;
    SetZoom(NextZoomIn(m_view->GetZoom()), false);
    Layout();
    UpdateStatus(false);
}

void PView::ZoomOut()
{
    if (!CanDecodeCurrent())
        return;
    m_manualZoom = 1;
    // Starts from the view's present zoom, which after fitting usually lies between two steps, and
    // goes to the next step below it.
    SetZoom(NextZoomOut(m_view->GetZoom()), false);
    Layout();
    UpdateStatus(false);
}

// Also changes the frame's zoom mode, so pictures shown later open at 1.0 too, until fitting is
// chosen again.
void PView::ActualSize()
{
    if (!CanDecodeCurrent())
        return;
    m_manualZoom = 0;
    m_frame->SetZoomMode(kZoomActualSize);
    SetZoom(1.0, false);
    Layout();
    UpdateStatus(false);
}

// The mode is set even without a picture: FitToWindow then does nothing, and the next picture
// shown is fitted.
void PView::FitMode()
{
    m_manualZoom = 0;
    m_frame->SetZoomMode(kZoomFit);
    FitToWindow();
    Layout();
    UpdateStatus(false);
}

// The space a picture may fill. In full screen it is the monitor's size, so the result does not
// depend on the pane having been resized already.
RECT PView::Area() const
{
    if (m_frame->IsFullScreen()) {
        const QScreen* screen = m_frame->screen() ? m_frame->screen() : QGuiApplication::primaryScreen();
        const QRect r = screen ? screen->geometry() : QRect(0, 0, width(), height());
        return RECT{0, 0, r.width(), r.height()};
    }
    return RECT{0, 0, width(), height()};
}

// Works out the zoom and scrolls to the top left corner; placing the view is left to Layout, which
// the callers run next.
void PView::FitToWindow()
{
    if (!CanDecodeCurrent())
        return;
    const RECT area = Area();
    const int w = GetImageWidth();
    const int h = GetImageHeight();
    if (w > 0 && h > 0) {
        const double factor = FitFactor(area.right - area.left, area.bottom - area.top, w, h);
        // The view's zoom and m_zoom can differ after a new document was set, so the call is
        // skipped only when both already match.
        if (factor != m_view->GetZoom() || factor != m_zoom)
            SetZoom(factor, false);
    }
    m_view->SetScrollPosition(0, 0);
}

// Sizes the image view to the zoomed picture and centres it. In a 1000x800 area a 4000x2000
// picture at 0.25 becomes 1000x500 at x 0, y 150. A picture larger than the area gets the whole
// area and is scrolled inside it; the view is kept at least 5 pixels wide and high.
void PView::Layout()
{
    if (!m_view)
        return;
    const int width = GetImageWidth();
    if (!m_image || width <= 0) {
        m_view->hide();
        return;
    }
    const RECT area = Area();
    const int areaWidth = area.right - area.left;
    const int areaHeight = area.bottom - area.top;
    const int w = static_cast<int>(width * m_zoom + 0.5);
    const int h = static_cast<int>(GetImageHeight() * m_zoom + 0.5);
    const int x = std::max(0, (areaWidth - w) / 2);
    const int y = std::max(0, (areaHeight - h) / 2);
    m_view->setGeometry(x, y, std::max(5, std::min(areaWidth, w)), std::max(5, std::min(areaHeight, h)));
    m_view->SetZoom(m_zoom, false);
    m_view->show();
}

// After a resize the zoom follows the frame's mode, unless the user zoomed by hand; then just the
// place and size of the view are worked out again.
void PView::OnViewSize()
{
    if (!CanDecodeCurrent()) {
        UpdateStatus(true);
        return;
    }
    if (!m_manualZoom) {
        if (m_frame->GetZoomMode() == kZoomFit)
            FitToWindow();
        else
            SetZoom(1.0, false);
    }
    Layout();
    UpdateStatus(false);
}

// Shows the current file again from disk. The entry is marked for reloading, and the view lets go
// of the old document before ShowEntry asks the entry for its document again.
void PView::Reload()
{
    if (!m_image)
        return;
    {
        std::lock_guard lock(m_lock);
        if (m_current >= 0 && m_current < static_cast<int>(m_entries.size()))
            m_entries[static_cast<std::size_t>(m_current)]->m_reload = 1;
    }
    m_view->StopDecodeThread();
    m_view->SetImage(static_cast<Image*>(nullptr), 0, -1);
    ShowEntry(m_current);
}

// Passes the stored options to the image view and the frame. It runs for every decodable picture
// shown and not just after the options dialog, because the embedded preview depends on whether the
// current file is RAW.
void PView::ApplyDisplayOptions()
{
    const VelquoOptions& options = TheVelquoOptions();
    if (m_view) {
        m_view->SetGamma(options.gammaEnable ? options.gammaFactor : 1.0);
        m_view->SetAnimate(options.disableAnim ? 0 : 1);
        m_view->SetDitherModes(options.dither8B, options.dither16A);
        // The camera's own preview of a RAW picture shows at once, without developing it: by the
        // stored option, or for this session by the options dialog's box 4303.
        m_view->SetOption4303(options.flag4303);
        const bool embedded = options.useEmbeddedJpegInRaw != 0 || options.flag4303 != 0;
        m_view->SetDecodeOptions(embedded && IsCurrentRaw() ? 1 : 0, 0, 0);
    }
    const bool onTop = options.alwaysOnTop != 0;
    // Compared first, so the frame is hidden and shown again only when the setting has really
    // changed, not with every picture.
    if (m_frame->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop) {
        const bool shown = m_frame->isVisible();
        m_frame->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        // Changing a window's flags hides it.
        if (shown)
            m_frame->show();
    }
}

// Takes over the options after a change: background and full screen first, so the area is right,
// then the display options, and last the picture with its zoom. Without a decodable picture it
// ends after the display options.
void PView::ApplyOptions()
{
    const VelquoOptions& options = TheVelquoOptions();
    const COLORREF background = options.defaultBackground ? GetVisualStyle()->ColourRef(1) : options.customColour;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(GetRValue(background), GetGValue(background), GetBValue(background)));
    setPalette(palette);
    if (m_view)
        m_view->SetBackgroundColour(background);
    update();
    if ((options.fullScreen != 0) != m_frame->IsFullScreen())
        SetFullScreen(options.fullScreen != 0);
    m_frame->RecalcLayout();
    ApplyDisplayOptions();
    if (!CanDecodeCurrent())
        return;
    CancelReadAhead();
    // Shown again, decoded afresh with the new display options.
    m_view->StopDecodeThread();
    m_view->SetImage(m_image, kSetImageReleaseNewPages, -1);
    // The stored option replaces the present zoom mode, so a zoom made by hand ends here.
    m_frame->SetZoomMode(options.autoFitWindow ? kZoomFit : kZoomActualSize);
    if (options.autoFitWindow)
        FitMode();
    else
        ActualSize();
    m_view->StartDecodeThread(0, kDecodeTimedRounds);
    m_view->update();
}

void PView::SetFullScreen(bool on)
{
    // One cover window for nested switches: the outermost one makes it and takes it away.
    // It shows a still picture of the monitor while the frame changes below it.
    if (m_fullScreenNesting++ == 0 && m_frame->isVisible())
        m_frame->SetCoverWindow(new CWindowFader2(m_frame, TRUE));
    // The frame may come back into this method while it switches; the counter keeps such an inner
    // call from making or removing the cover.
    m_frame->SetFullScreen(on);
    Layout();
    if (--m_fullScreenNesting == 0) {
        if (QWidget* cover = m_frame->GetCoverWindow()) {
            // The frame forgets the cover before it is deleted, so it is not left with a pointer
            // to a dead widget. There is no cover if the frame was hidden at the start.
            m_frame->SetCoverWindow(nullptr);
            delete cover;
        }
    }
}

// Enlarges the dragged rectangle to about the size of the primary screen's work area and scrolls
// its middle to the middle of the view.
void PView::ZoomToSelection()
{
    if (!CanDecodeCurrent())
        return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Read before ClearSelection, which would take the rectangle away.
    const RECT selection = m_view->GetSelection(1);
    m_view->ClearSelection();
    // No selection, or one just a single pixel wide or high, leaves the zoom alone, although the
    // selection has been cleared.
    if (selection.right <= selection.left || selection.bottom <= selection.top)
        return;
    const double t = SelectionZoom(work.width() - 16, work.height() - 16 - 24, selection);
    m_manualZoom = 1;
    SetZoom(t, false);
    Layout();
    // Asked for after Layout, because the scroll range depends on the view's new size.
    const POINT range = m_view->GetMaxScroll();
    // Half the view is taken off the zoomed middle: columns 100 to 300 at zoom 2 have their middle
    // at 400, and a view 500 wide scrolls to 150. The clamp below keeps a selection near an edge
    // within the scroll range.
    const int x = static_cast<int>((selection.left + selection.right) / 2 * t) - m_view->width() / 2;
    const int y = static_cast<int>((selection.top + selection.bottom) / 2 * t) - m_view->height() / 2;
    m_view->SetScrollPosition(std::clamp(x, 0, std::max(0, static_cast<int>(range.x))),
                              std::clamp(y, 0, std::max(0, static_cast<int>(range.y))));
    m_view->update();
    UpdateStatus(false);
}

// Brings menu items, title and status bar in line with the current entry. The argument can only
// force the state without a picture; a file that cannot be decoded gets that state in any case.
void PView::UpdateStatus(bool noPicture)
{
    m_frame->CheckMenuItem(ID_VIEW_ACTUAL_SIZE, m_frame->GetZoomMode() == kZoomActualSize);
    m_frame->CheckMenuItem(ID_VIEW_FIT, m_frame->GetZoomMode() == kZoomFit);
    const int count = GetCount();
    // With an empty list, count - 1 is -1 and an index of 0 counts as both first and last, so all
    // four moves are disabled.
    const bool last = m_current >= count - 1;
    const bool first = m_current <= 0;
    m_frame->EnableMenuItem(ID_VIEW_NEXT, !last);
    m_frame->EnableMenuItem(ID_VIEW_LAST, !last);
    m_frame->EnableMenuItem(ID_VIEW_PREVIOUS, !first);
    m_frame->EnableMenuItem(ID_VIEW_FIRST, !first);
    // Page commands need a document, so the test for one comes first; with a single page all four
    // are disabled.
    const bool pages = CanDecodeCurrent() && m_image->GetPageCount() != 1;
    const int page = pages && m_view ? m_view->GetPage() : 0;
    const int pageCount = pages ? m_image->GetPageCount() : 1;
    m_frame->EnableMenuItem(ID_VIEW_PAGE_FORWARD, pages && page < pageCount - 1);
    m_frame->EnableMenuItem(ID_VIEW_LAST_PAGE, pages && page < pageCount - 1);
    m_frame->EnableMenuItem(ID_VIEW_PAGE_BACK, pages && page > 0);
    m_frame->EnableMenuItem(ID_VIEW_FIRST_PAGE, pages && page > 0);
    if (!CanDecodeCurrent())
        noPicture = true;

    std::u16string name, date, size;
    {
        // The texts are filled and copied under the lock; the frame is called after it is
        // released.
        std::lock_guard lock(m_lock);
        if (m_current >= 0 && m_current < count) {
            CFileSysEntry& entry = *m_entries[static_cast<std::size_t>(m_current)];
            entry.FillTexts();
            name = entry.GetDisplayName();
            date = entry.GetDateText();
            size = entry.GetSizeText();
        }
    }
    m_frame->SetTitle(name + u" - " + orquil::lang::LoadString(kProductString));
    char buffer[128];
    // An empty list counts "0/0", not the place its index still holds.
    std::snprintf(buffer, sizeof buffer, "%d/%d", count > 0 ? m_current + 1 : 0, count);
    m_frame->SetStatusText(0, text::Utf8ToUtf16(buffer));
    m_frame->SetStatusText(1, name);
    m_frame->SetStatusText(2, date);
    if (noPicture) {
        m_frame->SetStatusText(3, orquil::lang::LoadString(kNoPictureString));
    } else {
        std::u16string format;
        m_image->GetFormatName(format);
        // Gives for example "4000x3000x24b " with the format's name behind it; a turned picture
        // shows its turned size.
        std::snprintf(buffer, sizeof buffer, "%dx%dx%db ", GetImageWidth(), GetImageHeight(),
                      m_image->GetBitsPerPixel(-1));
        m_frame->SetStatusText(3, text::Utf8ToUtf16(buffer) + format);
    }
    m_frame->SetStatusText(4, size);
    // The percentage is cut, so a zoom of 0.666 reads 66%.
    std::snprintf(buffer, sizeof buffer, "%d%%", static_cast<int>(m_zoom * 100.0));
    m_frame->SetStatusText(5, text::Utf8ToUtf16(buffer));
    m_frame->SetStatusPartCount(7);
    m_frame->DisableImageCommands(noPicture);
    // A RAW file is neither turned nor saved here; Turn and the key handling refuse it as well.
    if (IsCurrentRaw()) {
        m_frame->EnableMenuItem(ID_VIEW_SAVE_AS, false);
        m_frame->EnableMenuItem(ID_VIEW_TURN_LEFT, false);
        m_frame->EnableMenuItem(ID_VIEW_TURN_RIGHT, false);
    }
}

// Returns the full paths of the folder's viewable files in natural name order. An empty result has
// several meanings: folderExists is false for a missing folder, but true for a folder without
// pictures, one that cannot be opened, or a cancelled run. It touches no member of the view, so
// the worker can run it.
std::vector<std::u16string> ListViewableFiles(const std::u16string& folderText, bool* folderExists,
                                              const std::atomic<bool>* cancel)
{
    std::vector<std::u16string> paths;
    const std::string native = text::Utf16ToUtf8(folderText);
    struct stat folderInfo {};
    *folderExists = ::stat(native.c_str(), &folderInfo) == 0 && S_ISDIR(folderInfo.st_mode);
    if (!*folderExists)
        return paths;
    DIR* dir = ::opendir(native.c_str());
    if (!dir)
        return paths;
    // Lets fstatat look up an entry by its bare name, without building a full path for each.
    const int dirFd = ::dirfd(dir);
    // A camera folder holds tens of thousands of names over a handful of extensions: the decoders
    // are asked once per extension, and every name gets its sort key once rather than being folded
    // again in each comparison.
    struct Listed {
        std::u16string name;
        // Offsets instead of views, because keys grows with each name and may move its buffer.
        std::size_t keyStart = 0;
        std::size_t keyLength = 0;
        bool keyed = false;
    };
    std::vector<Listed> listed;
    std::string keys;
    std::vector<std::pair<std::u16string, bool>> extensions;
    while (const dirent* item = ::readdir(dir)) {
        // Tested for each name, so StopDiscovery does not have to wait for a large folder to be
        // read to its end.
        if (cancel && cancel->load()) {
            ::closedir(dir);
            return {};
        }
        bool regular = item->d_type == DT_REG;
        // Some file systems do not report the type in the directory entry, so it is asked for
        // separately; a broken link fails that query and is left out.
        if (item->d_type == DT_UNKNOWN || item->d_type == DT_LNK) {
            // A link counts as what it points to.
            struct stat info {};
            regular = ::fstatat(dirFd, item->d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
        }
        if (!regular)
            continue;
        std::u16string name = text::Utf8ToUtf16Lossless(item->d_name);
        const std::size_t dot = name.find_last_of(u'.');
        if (dot == std::u16string::npos || dot == 0)
            continue;
        const std::u16string_view extension = std::u16string_view(name).substr(dot + 1);
        // The comparison heeds case, so "jpg" and "JPG" get one record each; that costs one more
        // question to the decoders and changes no result.
        auto known = std::find_if(extensions.begin(), extensions.end(),
                                  [&](const auto& entry) { return entry.first == extension; });
        if (known == extensions.end())
            known = extensions.emplace(extensions.end(), std::u16string(extension), IsListable(name));
        if (!known->second)
            continue;
        Listed entry;
        entry.keyStart = keys.size();
        // When no key could be made for a name, keyed is false and the sort below compares that
        // name the long way.
        entry.keyed = AppendNameSortKey(name, true, keys);
        entry.keyLength = keys.size() - entry.keyStart;
        // Moved last: extension is a view into name, and the sort key is made from it.
        entry.name = std::move(name);
        listed.push_back(std::move(entry));
    }
    ::closedir(dir);
    // The keys sit beside their indexes, so the sort compares bytes it has at hand.
    struct Sorted {
        std::string_view key;
        std::uint32_t index = 0;
        bool keyed = false;
    };
    std::vector<Sorted> order;
    order.reserve(listed.size());
    // The views are taken now that keys is complete and its buffer stays where it is.
    for (std::uint32_t i = 0; i < listed.size(); ++i)
        order.push_back({std::string_view(keys).substr(listed[i].keyStart, listed[i].keyLength), i, listed[i].keyed});
    std::sort(order.begin(), order.end(), [&](const Sorted& a, const Sorted& b) {
        const std::u16string& x = listed[a.index].name;
        const std::u16string& y = listed[b.index].name;
        // Keys are compared only when both names have one. The two ways have to agree on the
        // order, since std::sort relies on a consistent comparison.
        int c = a.keyed && b.keyed ? a.key.compare(b.key) : CompareNamesLogical(x.c_str(), y.c_str());
        // Names the natural order holds equal ("a1", "A01") keep one order from run to run.
        if (c == 0)
            c = x.compare(y);
        return c < 0;
    });
    paths.reserve(order.size());
    for (const Sorted& entry : order) {
        const std::u16string& name = listed[entry.index].name;
        std::u16string& path = paths.emplace_back();
        path.reserve(folderText.size() + 1 + name.size());
        path.append(folderText).append(1, u'/').append(name);
    }
    return paths;
}

// Builds the new list in the order of paths, moving over the entries that are still there along
// with their documents. Entries whose files went stay behind in old and are destroyed when the
// caller replaces it, so nothing may point to their documents by then.
std::vector<std::unique_ptr<CFileSysEntry>> MergeListing(std::vector<std::unique_ptr<CFileSysEntry>>& old,
                                                         const std::vector<std::u16string>& paths)
{
    // A change in a folder of tens of thousands of files lists it again: the old entries are
    // found by path in one pass, not searched for each name.
    std::unordered_map<std::u16string_view, std::size_t> byPath;
    // The keys are views, not copies; moving a unique_ptr leaves the entry it owns in place, so
    // they hold during the merge.
    byPath.reserve(old.size());
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (old[i])
            byPath.emplace(old[i]->GetPath(), i);
    }
    std::vector<std::unique_ptr<CFileSysEntry>> merged;
    merged.reserve(paths.size() + 1);
    for (const std::u16string& path : paths) {
        const auto same = byPath.find(path);
        // A slot already moved from is null, so a path occurring twice gets a new entry the second
        // time instead of an empty one.
        if (same != byPath.end() && old[same->second])
            merged.push_back(std::move(old[same->second]));
        else
            merged.push_back(std::make_unique<CFileSysEntry>(path));
    }
    return merged;
}

// One listing run, shared by the window thread and the worker. The folder, window and number are
// set before the worker starts; the results may be read after the thread has been joined. While it
// runs, cancel is the field both sides may touch.
struct PView::Discovery {
    std::u16string folder;
    HWND window = nullptr;
    int viewNumber = 0;
    std::atomic<bool> cancel{false};
    bool folderExists = false;
    std::vector<std::u16string> paths;
    DWORD thread = 0;
};

namespace {

// Lists the folder and reports the end with a message. The results stay in the job, and the
// message carries just the view's number; a cancelled run posts nothing.
DWORD DiscoveryThread(void* data)
{
    // The worker holds its own reference to what it reads and writes.
    std::unique_ptr<std::shared_ptr<PView::Discovery>> hold(static_cast<std::shared_ptr<PView::Discovery>*>(data));
    PView::Discovery& job = **hold;
    job.paths = ListViewableFiles(job.folder, &job.folderExists, &job.cancel);
    if (!job.cancel.load())
        PostMessageW(job.window, WM_VIEW_DISCOVERED, static_cast<WPARAM>(job.viewNumber), 0);
    return 0;
}

} // namespace

// Lists on the calling thread and cannot be cancelled; RelistNow uses it when the answer is needed
// at once.
std::vector<std::u16string> PView::ListFolder(bool* folderExists)
{
    return ListViewableFiles(m_folder, folderExists, nullptr);
}

// Starts a listing on a worker. While one is running, or before the window exists, the call does
// nothing.
void PView::StartDiscovery()
{
    if (m_discovery || !GetHwnd())
        return;
    auto job = std::make_shared<Discovery>();
    job->folder = m_folder;
    job->window = GetHwnd();
    job->viewNumber = m_viewNumber;
    // The worker gets a shared_ptr of its own on the heap, which it deletes itself, so the job
    // lives until both sides are done with it.
    auto* hold = new std::shared_ptr<Discovery>(job);
    job->thread = ThreadLib::CreateThread(&DiscoveryThread, hold, 1);
    if (!job->thread) {
        // No thread has taken the reference over, so it is freed here, and the folder is listed on
        // this thread instead.
        delete hold;
        RelistNow();
        return;
    }
    // Stored before ResumeThread lets the worker run, so its message finds the job in place.
    m_discovery = job;
    ThreadLib::SetThreadPriority(job->thread, 2);
    ThreadLib::ResumeThread(job->thread);
}

// Cancels and waits until the worker has ended. A message it posted just before may still be in
// the queue; OnDiscovered ignores it when no job is left.
void PView::StopDiscovery()
{
    if (!m_discovery)
        return;
    m_discovery->cancel.store(true);
    ThreadLib::JoinThread(m_discovery->thread, INFINITE);
    m_discovery.reset();
}

void PView::OnDiscovered(WPARAM viewNumber)
{
    // A late end of an earlier picture view's listing is not this one's.
    if (!m_discovery || static_cast<int>(viewNumber) != m_viewNumber)
        return;
    // A message left over from a stopped run can arrive while a newer run of the same view is
    // still reading; waiting makes sure that the paths are complete.
    ThreadLib::JoinThread(m_discovery->thread, INFINITE);
    // Taken out of the member before the listing is applied: ApplyListing may open a message box,
    // and a new listing asked for meanwhile has to find m_discovery empty.
    const std::shared_ptr<Discovery> job = std::move(m_discovery);
    // A re-listing after a change tells of a file or folder that went while it ran.
    ApplyListing(job->paths, job->folderExists, m_initialDiscovery == 0);
    m_initialDiscovery = 0;
    // Watching starts a second after the first listing.
    if (job->folderExists)
        SetTimer(m_frame->GetHwnd(), kTimerWatch, 1000);
    // A picture decoded before its folder was listed had no neighbour to read ahead.
    if (CanDecodeCurrent() && m_image->IsPageDecoded(-1))
        StartReadAhead();
}

// Reacts to a change in the folder. Without a current file there is nothing to compare with, and
// it returns.
void PView::CheckFolder()
{
    const std::u16string current = GetCurrentPath();
    if (current.empty())
        return;
    std::error_code error;
    const bool currentThere = FolderExists() && fs::exists(fs::path(text::Utf16ToUtf8(current)), error);
    // A vanished folder or shown file is dealt with at once; otherwise the folder is listed
    // again on a worker, so a folder of many files does not hold the window up.
    if (currentThere)
        StartDiscovery();
    else
        RelistNow();
}

// Lists the folder and applies the result before returning, and tells the user if the shown file
// or the folder has gone.
void PView::RelistNow()
{
    bool folderExists = false;
    const std::vector<std::u16string> paths = ListFolder(&folderExists);
    ApplyListing(paths, folderExists, true);
}

// Replaces the list with a new listing while keeping the shown picture, if its file is still
// there. Otherwise the view is cleared and a neighbour shown, or the empty folder reported. With
// afterChange false, as for the first listing, the same happens without message boxes.
void PView::ApplyListing(const std::vector<std::u16string>& paths, bool folderExists, bool afterChange)
{
    // Indexes change: a read-ahead in flight would name the wrong entry.
    CancelReadAhead();
    m_readAheadWindow = {};
    const std::u16string currentPath = GetCurrentPath();
    bool currentGone = false;
    int newCurrent = 0;
    {
        std::lock_guard lock(m_lock);
        // Keep the entries that are still there (their documents stay decoded), add new ones.
        std::vector<std::unique_ptr<CFileSysEntry>> merged = MergeListing(m_entries, paths);
        const auto at = std::find_if(merged.begin(), merged.end(),
                                     [&](const std::unique_ptr<CFileSysEntry>& e) { return e->GetPath() == currentPath; });
        if (at != merged.end()) {
            newCurrent = static_cast<int>(at - merged.begin());
        } else if (!currentPath.empty()) {
            // The shown file went: the next one in order takes its place.
            currentGone = true;
            // Finds the first name that sorts after the vanished one. With a1, a2, a3 and a2 gone,
            // the new list a1, a3 gives index 1, which is a3; with a3 gone the search runs off the
            // end and falls back to a2.
            const std::u16string gone = currentPath.substr(currentPath.find_last_of(u'/') + 1);
            newCurrent = 0;
            while (newCurrent < static_cast<int>(merged.size()) &&
                   !NameLess(gone, merged[static_cast<std::size_t>(newCurrent)]->GetFileName()))
                ++newCurrent;
            if (newCurrent >= static_cast<int>(merged.size()))
                newCurrent = static_cast<int>(merged.size()) - 1;
        }
        // The image view lets go of the shown document before its entry goes.
        if (currentGone) {
            if (m_view) {
                m_view->StopDecodeThread();
                m_view->SetImage(static_cast<Image*>(nullptr), 0, -1);
            }
            m_image = nullptr;
        }
        // This destroys the entries that were not carried over, together with their documents.
        m_entries = std::move(merged);
        // For an empty list the search leaves -1; the index is kept at 0, and the methods that use
        // it compare it with the list's size.
        m_current = std::max(0, newCurrent);
    }
    // Ends here without showing another entry, since there is no folder left to show one from.
    if (!folderExists) {
        if (m_view)
            m_view->hide();
        m_frame->SetStatusText(6, orquil::lang::LoadString(kFolderGoneString));
        UpdateStatus(true);
        if (afterChange) {
            MessageBoxW(m_frame->GetHwnd(), orquil::lang::LoadString(kNoFileLeftString).c_str(),
                        orquil::lang::LoadString(kNoFileLeftCaption).c_str(), MB_OK | MB_ICONINFORMATION);
            PostMessageW(m_frame->GetHwnd(), WM_COMMAND, static_cast<WPARAM>(ID_VIEW_DROP_PICTURE), 0);
        }
        return;
    }
    if (currentGone) {
        if (afterChange) {
            std::u16string text = orquil::lang::LoadString(kFileGoneString);
            if (const std::size_t at = text.find(u"%s"); at != std::u16string::npos)
                text.replace(at, 2, currentPath);
            MessageBoxW(m_frame->GetHwnd(), text.c_str(), orquil::lang::LoadString(kFileMissingCaption).c_str(),
                        MB_OK | MB_ICONWARNING);
        }
        // The lock has been released by now, as GetCount and ShowEntry both take it.
        if (GetCount() > 0) {
            ShowEntry(m_current);
        } else {
            m_image = nullptr;
            UpdateStatus(true);
            if (afterChange)
                TellNoFileLeft();
        }
        return;
    }
    // The shown file is still there, so the picture is not decoded again; just its place and the
    // count may have changed.
    UpdateStatus(!CanDecodeCurrent());
}

// Builds the menu afresh for the present state. The view owns it: with modal false the returned
// menu is valid until the next call replaces it. Null comes back after a modal run or when the
// menu could not be loaded.
QMenu* PView::ShowContextMenu(QPoint point, bool modal)
{
    m_contextMenu = LoadViewerMenu(kContextMenu, nullptr);
    if (!m_contextMenu || m_contextMenu->actions().isEmpty() || !m_contextMenu->actions()[0]->menu())
        return nullptr;
    QMenu* menu = m_contextMenu->actions()[0]->menu();
    menu->setStyle(TheMenuStyle());
    // Windows sends (-1, -1) when the menu is called up by keyboard; it then opens in the middle
    // of the pane.
    if (point == QPoint(-1, -1))
        point = mapToGlobal(QPoint(width() / 2, height() / 2));
    const int count = GetCount();
    const bool last = m_current >= count - 1;
    const bool first = m_current <= 0;
    const bool raw = IsCurrentRaw();
    for (QAction* action : menu->actions()) {
        switch (ActionCommand(action)) {
        case ID_VIEW_FULL_SCREEN:
            action->setCheckable(true);
            action->setChecked(m_frame->IsFullScreen());
            break;
        case ID_VIEW_NEXT:
        case ID_VIEW_LAST: action->setEnabled(!last); break;
        case ID_VIEW_PREVIOUS:
        case ID_VIEW_FIRST: action->setEnabled(!first); break;
        case ID_VIEW_TURN_LEFT:
        case ID_VIEW_TURN_RIGHT: action->setEnabled(!raw && CanDecodeCurrent()); break;
        default: break;
        }
    }
    const HWND frame = m_frame->GetHwnd();
    // The frame's handle is captured rather than this view, so a chosen command does not depend on
    // the view still being there; entries without a command are ignored.
    QObject::connect(menu, &QMenu::triggered, menu, [frame](QAction* action) {
        if (const int command = ActionCommand(action))
            PostMessageW(frame, WM_COMMAND, static_cast<WPARAM>(command), 0);
    });
    if (modal) {
        menu->exec(point);
        return nullptr;
    }
    menu->popup(point);
    return menu;
}

// Commands are posted, so the handler at hand finishes before the frame runs them, which matters
// for those that close or replace this view.
void PView::PostCommand(int command)
{
    PostMessageW(m_frame->GetHwnd(), WM_COMMAND, static_cast<WPARAM>(command), 0);
}

// Turning towards the user moves on or zooms out, away from the user moves back or zooms in. Ctrl
// is looked at before Shift, so with both held the wheel zooms.
void PView::OnWheel(int delta, bool ctrl, bool shift)
{
    if (delta == 0)
        return;
    if (ctrl)
        PostCommand(delta < 0 ? ID_VIEW_ZOOM_OUT : ID_VIEW_ZOOM_IN);
    else if (delta < 0)
        PostCommand(shift ? ID_VIEW_PAGE_FORWARD : ID_VIEW_NEXT);
    else
        PostCommand(shift ? ID_VIEW_PAGE_BACK : ID_VIEW_PREVIOUS);
}

// True means that the key belongs to the viewer, even if its modifiers did not fit and nothing
// happened: a plain C gives true without copying.
bool PView::OnKeyDown(int key)
{
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool alt = GetKeyState(VK_MENU) < 0;
    // Arrow keys scroll a picture larger than the view and otherwise change the picture or, with
    // Shift, the page.
    auto scrollOr = [&](int dx, int dy, int command) {
        if (m_view && m_view->IsScrollable()) {
            POINT applied{};
            m_view->ScrollBy(&applied, dx, dy);
        } else {
            PostCommand(command);
        }
    };
    switch (key) {
    case kVkBack: PostCommand(ID_VIEW_PREVIOUS_OR_LAST); return true;
    case VK_SPACE: PostCommand(ID_VIEW_NEXT_OR_FIRST); return true;
    case VK_PRIOR: PostCommand(shift ? ID_VIEW_PAGE_BACK : ID_VIEW_PREVIOUS); return true;
    case VK_NEXT: PostCommand(shift ? ID_VIEW_PAGE_FORWARD : ID_VIEW_NEXT); return true;
    case VK_HOME: PostCommand(shift ? ID_VIEW_FIRST_PAGE : ID_VIEW_FIRST); return true;
    case VK_END: PostCommand(shift ? ID_VIEW_LAST_PAGE : ID_VIEW_LAST); return true;
    case VK_LEFT:
    case kVkPad4:
        if (ctrl && alt) {
            if (!IsCurrentRaw())
                PostCommand(ID_VIEW_TURN_LEFT);
            return true;
        }
        // One press scrolls a tenth of the pane, 100 pixels in one 1000 wide, and with Shift a
        // whole pane.
        scrollOr(-(shift ? width() : width() / 10), 0, shift ? ID_VIEW_PAGE_BACK : ID_VIEW_PREVIOUS);
        return true;
    case VK_RIGHT:
    case kVkPad6:
        if (ctrl && alt) {
            if (!IsCurrentRaw())
                PostCommand(ID_VIEW_TURN_RIGHT);
            return true;
        }
        scrollOr(shift ? width() : width() / 10, 0, shift ? ID_VIEW_PAGE_FORWARD : ID_VIEW_NEXT);
        return true;
    case VK_UP:
    case kVkPad8: scrollOr(0, -(shift ? height() : height() / 10), shift ? ID_VIEW_PAGE_BACK : ID_VIEW_PREVIOUS); return true;
    case VK_DOWN:
    case kVkPad2: scrollOr(0, shift ? height() : height() / 10, shift ? ID_VIEW_PAGE_FORWARD : ID_VIEW_NEXT); return true;
    case kVkPrint:
    case '8':
    case kVkMultiply:
        if (CanDecodeCurrent())
            FitMode();
        return true;
    case kVkDivide:
    case kVkSlash:
    case kVkBackslash:
        if (CanDecodeCurrent())
            ActualSize();
        return true;
    case kVkAdd:
    case kVkPlus: PostCommand(ID_VIEW_ZOOM_IN); return true;
    case kVkSubtract:
    case kVkMinus: PostCommand(ID_VIEW_ZOOM_OUT); return true;
    case kVkReturn: PostCommand(ID_VIEW_OPEN_MAIN); return true;
    case kVkF1: PostCommand(ID_VIEW_HELP); return true;
    case kVkF5: PostCommand(ID_VIEW_RELOAD); return true;
    case kVkDelete: PostCommand(ID_VIEW_DELETE); return true;
    case 'B':
        if (ctrl && shift)
            PostCommand(ID_VIEW_STATUS_BAR);
        return true;
    case 'T':
        if (ctrl && shift)
            PostCommand(ID_VIEW_TOOL_BARS);
        return true;
    case 'C':
        if (ctrl)
            PostCommand(ID_VIEW_COPY);
        return true;
    case 'P':
        if (ctrl)
            PostCommand(ID_VIEW_PRINT);
        return true;
    case 'R':
        if (ctrl)
            PostCommand(ID_VIEW_WALLPAPER);
        return true;
    case 'S':
        if (ctrl && !IsCurrentRaw())
            PostCommand(ID_VIEW_SAVE_AS);
        return true;
    case 'D':
        if (ctrl)
            PostCommand(ID_VIEW_DEVELOP);
        return true;
    case 'E':
        if (ctrl)
            PostCommand(ID_VIEW_EDIT);
        return true;
    case 'F':
        if (!shift && !ctrl && !alt)
            PostCommand(ID_VIEW_FULL_SCREEN);
        return true;
    case 'O':
        if (alt)
            PostCommand(ID_VIEW_OPTIONS);
        return true;
    case 'W':
        // The tests run from the most modifiers to the fewest; Ctrl+Shift+Alt would also satisfy
        // each of the next three, so moving it down would hide the centring command.
        if (ctrl && shift && alt)
            PostCommand(ID_VIEW_WALLPAPER_CENTRE);
        else if (ctrl && alt)
            PostCommand(ID_VIEW_WALLPAPER_STRETCH);
        else if (ctrl && shift)
            PostCommand(ID_VIEW_WALLPAPER_TILE);
        else if (ctrl)
            PostMessageW(m_frame->GetHwnd(), WM_DESTROY, 0, 0);
        else if (alt && !shift && !m_frame->IsFullScreen())
            PostCommand(ID_VIEW_WALLPAPER);
        return true;
    default: return false;
    }
}

// Takes clicks from the image view and ignores notifications of other windows.
int PView::OnNotify(WPARAM, LPARAM lParam)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header || !m_view || header->hwndFrom != m_view->GetSafeHwnd())
        return 0;
    // Both sides are cast to int because the header's code is unsigned while the NM_ constants are
    // negative.
    if (static_cast<int>(header->code) == static_cast<int>(NM_DBLCLK))
        PostCommand(ID_VIEW_IN_MAIN_PROGRAM);
    else if (static_cast<int>(header->code) == static_cast<int>(NM_CLICK))
        PostCommand(ID_VIEW_FULL_SCREEN);
    return 0;
}

LRESULT PView::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        OnViewSize();
        return 0;
    case WM_KEYDOWN: return OnKeyDown(static_cast<int>(wParam)) ? 0 : 0;
    case WM_MOUSEWHEEL: {
        // The cast to short keeps the sign: a high word of 0xFF88 becomes -120, one notch towards
        // the user, where the unsigned word would read 65416.
        const auto delta = static_cast<short>(HIWORD(wParam));
        OnWheel(delta, (wParam & MK_CONTROL) != 0, (wParam & MK_SHIFT) != 0);
        return 0;
    }
    case WM_MBUTTONDOWN: PostCommand(ID_VIEW_FULL_SCREEN); return 0;
    // The frame hears of the movement first, and the base class still gets the message for its own
    // handling.
    case WM_MOUSEMOVE: m_frame->OnCursorMoved(QCursor::pos()); return CView::WndProc(hwnd, message, wParam, lParam);
    case WM_VIEW_DISCOVERED: OnDiscovered(wParam); return 0;
    case WM_VIEW_READ_AHEAD: OnReadAheadDone(); return 0;
    case WM_LBUTTONDBLCLK: PostCommand(ID_VIEW_IN_MAIN_PROGRAM); return 0;
    case WM_RBUTTONUP: ShowContextMenu(QCursor::pos()); return 0;
    case WM_CONTEXTMENU:
        // Coordinates are signed as well: monitors to the left of or above the primary one have
        // negative positions, and the keyboard's (-1, -1) has to arrive as such.
        ShowContextMenu(QPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))));
        return 0;
    default: return CView::WndProc(hwnd, message, wParam, lParam);
    }
}

} // namespace orquil::standalone
