#include "viewer/Viewer.h"

#include "imageview/undo/CIngredient.h"
#include "shell/services/CDBNotificationHandlers.h"
#include "shell/services/COrquilUsageTracker.h"

#include "viewer/filmstrip/CRawProcessFileList.h"
#include "viewer/periphery/ViewerOutput.h"
#include "viewer/periphery/ViewerPeriphery.h"

#include "edit/CEditDIBView.h"
#include "edit/CEditMgr.h"
#include "edit/CViewTabManager.h"
#include "develop/page/CDevelopDlg.h"
#include "edit/develop/CDevelopSession.h" // the frame owns it
#include "edit/drawing/DrawingToolController.h"
#include "edit/develop/EditMaskAdjustments.h"

#include "browser/CInfoPalette.h"

#include "shell/services/IShellDataManager.h"
#include "shell/services/OptionGroupAccess.h"
#include "viewer/ViewerOptionsAccess.h"
#include "shell/services/ShellConstants.h"
#include "browser/ScreenMessage.h"
#include "browser/ShellContextMenu.h"
#include "browser/UpdateTypes.h"
#include "core/CFeatureTable.h"
#include "manage/CSecondMonitorBar.h"
#include "manage/DisplayThumbnail.h"
#include "filemodel/data/CThumbnailCache.h"
#include "core/LocaleFormat.h"
#include "core/SystemVersion.h"
#include "core/ThreadLib.h"
#include "core/ui/CWaitCursor.h"
#include "core/ui/MenuFunctions.h"
#include "core/ui/WindowState.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/tasks/BackgroundTaskServices.h"
#include "core/CMultiMonitorColorManager.h"
#include "imageio/CImageProfileResolver.h"
#include "imageio/ImageDescription.h"
#include "imageio/DevelopedDocument.h"
#include "imageio/SaverDocument.h"
#include "options/COptions.h"
#include "options/ColorMgtOptions.h"
#include "options/ViewerOptions.h"
#include "platform/base/Text.h"
#include "platform/kernel/Timing.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CActionCmdUI.h"
#include "platform/widgets/CAppCommandFilter.h"
#include "platform/window/PromptService.h"
#include "platform/widgets/CPreTranslateFilter.h"
#include "platform/window/WindowFunctions.h"
#include "platform/window/WindowMessages.h"
#include "ui/bars/CModeBar.h"
#include "ui/bars/COrquilMenuBar.h"
#include "ui/bars/COrquilStatusBar.h"
#include "ui/bars/COrquilToolBar.h"
#include "ui/bars/MenuResource.h"
#include "ui/bars/StatusTaskPanes.h"
#include "viewer/CViewModeToolbar.h"
#include "viewer/CZoomToDlg.h"
#include "viewer/ReadAhead.h"
#include "viewer/ViewerStatusText.h"
#include "viewer/commands/ViewerCommandIds.h"
#include "viewer/filmstrip/CViewerThumbnailListWrapper.h"
#include "viewer/input/ViewerInputRouter.h"
#include "properties/CPropsDataRequestManager.h"
#include "imageview/FolderSyncWatcher.h"
#include "imageview/ImageClipboard.h"
#include "panes/CHistogramBar.h"
#include "properties/CPropertyBar2.h"
#include "panes/CImageFlipperDlg.h"
#include "panes/CMagnifyBar.h"
#include "panes/CSurveyBar.h"
#include "imageview/BackgroundDecoder.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QProgressDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

/// The program's name in the window title.
constexpr UINT kProgramTitleString = 1034;
/// The caption of the frame's own message boxes, and what a drop that shows nothing says.
constexpr UINT kApplicationTitleText = 2;
constexpr UINT kDropNotOpenedText = 656;

/// Right clicks on the tool bar, which the main window would answer with its own list of bars.
class ToolbarMenuFilter final : public QObject {
public:
    ToolbarMenuFilter(Viewer* viewer, QObject* parent) : QObject(parent), m_viewer(viewer) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ContextMenu)
            return false;
        m_viewer->OnToolbarContextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }

private:
    Viewer* m_viewer;
};

namespace fs = std::filesystem;
using orquil::viewer::kBackward;
using orquil::viewer::kForward;

// Indicator ids of the status panes 0..7; panes 8..11 carry none of their own.
constexpr std::array<UINT, kViewerStatusPaneCount> kStatusIndicators = {2341, 2342, 2343, 2344, 2345, 2346,
                                                                        2347, 2348, 0,    0,    0,    1000};
constexpr int kPositionPane = 0;
constexpr int kNamePane = 1;
constexpr int kFileSizePane = 2;
constexpr int kInfoPane = 3;
constexpr int kExposurePane = 5;
constexpr int kZoomPane = 6;
constexpr int kTimePane = 7;
constexpr int kCaptionPane = 8;
constexpr int kTypeTwoTaskPane = 9;
constexpr int kOtherTaskPane = 10;
constexpr int kStretchPane = 11;
constexpr DWORD kNoBorders = 0x100;

constexpr DWORD kReadAheadJoinMilliseconds = 0xFFFFFFFF;

struct UserKey {
    HKEY key = nullptr;
    ~UserKey()
    {
        if (key)
            RegCloseKey(key);
    }
};

std::u16string FileNameOf(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

bool RegularFile(const std::u16string& path)
{
    std::error_code error;
    return fs::is_regular_file(fs::path(orquil::text::Utf16ToUtf8(path)), error);
}

QString Text(UINT id, const char16_t* fallback)
{
    const std::u16string text = orquil::lang::LoadString(id);
    return QString::fromStdU16String(text.empty() ? std::u16string(fallback) : text);
}

} // namespace

Viewer::Viewer(CDBNotificationHandlers* handlers, COptions* options, IShellDataManager* dataManager,
               orquil::browse::CBrowseAndScanManager* browseManager, CThumbnailCache* cache,
               CSecondMonitorBar** secondMonitorBar)
    : CShellFrame(handlers, options, dataManager, browseManager, cache, secondMonitorBar),
      m_wndImageView(new CImageViewWnd)
{
    m_readAheadDecodeParams.bitsPerPixel = 24;
    m_wndImageView->Create(this, this);
    m_wndImageView->installEventFilter(this);
    if (ImageView* view = m_wndImageView->GetView()) {
        view->installEventFilter(this);
        view->setMouseTracking(true);
        // A click into a finished selection zooms to it.
        view->SetSelectionClickedHandler([this] { ZoomToSelection(); });
    }
    setCentralWidget(m_wndImageView);
    setAcceptDrops(true);
    WithViewerOptions([&](CViewerOptions& viewer) { m_nZoomMode = static_cast<int>(viewer.ViewerZoomMode); });
    // A picture shown reduced is sharpened when the options ask for it.
    if (ImageView* view = m_wndImageView->GetView()) {
        bool sharpen = false;
        WithViewerOptions([&](CViewerOptions& viewer) { sharpen = viewer.ViewerSharpen != 0; });
        view->SetDisplayFilter(sharpen);
        // Multi-page pictures play as animations only when the display options want them to, and
        // scaled pictures are drawn at the stored resampling level, which the smoothing switch shows.
        if (COptions* frameOptions = GetFrameOptions())
            WithOptionGroup(frameOptions->GetDisplayOptions(), [&](CDisplayOptions& display) {
                view->SetAnimate(display.UseImageAnimation != 0 ? 1 : 0);
                view->SetResampleLevel(static_cast<int>(display.ViewingResampleLevel));
            });
    }
    // The pictures are drawn through the monitors' colour managers, which follow the colour
    // options and the source profile of each picture shown.
    if (COptions* frameOptions = GetFrameOptions()) {
        const ColorOptionsRef colorOptions(frameOptions->GetColorMgtOptions());
        m_pColorManager =
            std::make_shared<CMultiMonitorColorManager>(colorOptions, CMultiMonitorColorManager::Display, nullptr);
        // Through the frame's data side the resolver knows a camera RAW file, whose pixels are in the
        // space its develop settings render into.
        m_pProfileCache = std::make_unique<CImageProfileResolver>(
            colorOptions, orquil::viewer::SaverDataOr(GetDataManager()));
        if (ImageView* view = m_wndImageView->GetView())
            view->SetColourManager(m_pColorManager);
    }
    // The family's thumbnail cache holds as many thumbnails of the options' box as its memory takes.
    if (CThumbnailCache* thumbnails = GetThumbnailCache(); thumbnails && GetFrameOptions())
        thumbnails->SetThumbnailSize(orquil::browserframe::FrameThumbnailBox(*this), false);
    m_developSettingsFlags = ReadDevelopSettingsFlags();
    InstallOverlayPainter();
    m_periphery = std::make_unique<orquil::viewer::ViewerPeriphery>(*this);
    m_periphery->ApplyBackground();
    GetNotificationHub().AddObserver(this);
}

Viewer::~Viewer()
{
    // The view draws the tile the periphery owns: it lets go of it first.
    if (m_wndImageView)
        m_wndImageView->SetBackgroundTile(nullptr);
    // A frame that goes mid-session lets the background engine work again.
    ResumeEngineAfterSession();
    m_inputRouter.reset();
    delete m_wndFilmstrip;
    m_wndFilmstrip = nullptr;
    // The second-monitor window outlives the frame; the list of this frame's pictures does not.
    if (CSecondMonitorBar* window = GetSecondMonitorBarSlot() ? *GetSecondMonitorBarSlot() : nullptr)
        window->DestroyFileListOf(this);
    ResetShowOriginal();
    LeaveCatalogRelay();
    StopReadAhead();
    m_folderSync.reset();
    if (m_wndPageView)
        m_wndPageView->Clear();
    LeavePlugInView();
    GetNotificationHub().RemoveObserver(this);
    if (m_pPropertyBar)
        GetNotificationHub().RemoveObserver(m_pPropertyBar);
    if (m_wndImageView && m_wndImageView->GetView())
        m_wndImageView->GetView()->SetImage(static_cast<Image*>(nullptr), kSetImageNoRepaint, -1);
    // The three slots may hold one image between them: each object goes once.
    Image* current = m_pCurImage;
    Image* previous = m_pPrevImage == current ? nullptr : m_pPrevImage;
    Image* next = m_pNextImage == current || m_pNextImage == m_pPrevImage ? nullptr : m_pNextImage;
    m_pCurImage = m_pPrevImage = m_pNextImage = nullptr;
    delete current;
    delete previous;
    delete next;
    WriteDevelopSettingsFlags(m_developSettingsFlags);
}

void Viewer::ReleaseFrameResources()
{
    ++Calls().releases;
    StopReadAhead();
    // The filmstrip's fetcher reads the family's thumbnail cache, which goes with the family
    // before this frame does.
    if (m_wndFilmstrip)
        if (CRawProcessFileList* list = m_wndFilmstrip->GetListController())
            list->StopFetcher(2000);
}

// ---- Creation ----

std::unique_ptr<COrquilStatusBar> Viewer::MakeStatusBar()
{
    auto bar = std::make_unique<COrquilStatusBar>(this);
    bar->SetOwner(GetStatusBarOwner());
    if (!bar->Create(this) || !bar->SetIndicators(kStatusIndicators.data(), kViewerStatusPaneCount))
        return nullptr;
    // The last pane takes what the others leave.
    bar->SetPaneInfo(kStretchPane, 1000, SBPS_STRETCH | kNoBorders, 0);
    return bar;
}

int Viewer::OnCreate()
{
    // Without its status bar the frame cannot show where it stands: creation fails whole.
    std::unique_ptr<COrquilStatusBar> bar = MakeStatusBar();
    if (!bar)
        return -1;
    m_pStatusBar = std::move(bar);
    m_pStatusBar->setProperty("controlId", kViewerStatusBarId);
    setStatusBar(m_pStatusBar.get());
    // The frame's status bar is a child of the window: the main window must not delete it first.
    m_pStatusBar->setParent(this);
    CreateMenuBar();
    CreateBars();
    if (m_periphery)
        m_periphery->RefreshEditorButtons();
    CreatePanes();
    CreatePropertiesPane();
    CreateFilmstrip();
    // The mouse's back and forward buttons, anywhere over the frame or a pane of it, arrive as
    // WM_APPCOMMAND.
    if (GetSafeHwnd())
        new orquil::widgets::CAppCommandFilter(this, GetSafeHwnd());
    // A viewer that begins its family brings its View layout back at once, empty as it may stay;
    // beside a Manage frame the layout comes with the first pictures.
    if (m_shell && !m_shell->GetPairedBrowser(this) && !m_bBarStateLoaded)
        LoadBarState();
    UpdateTitle();
    UpdateStatusBar();
    return 0;
}

void Viewer::CreatePanes()
{
    m_wndHistogramBar = new CHistogramBar(0, QStringLiteral("Histogram"), this);
    m_wndHistogramBar->setObjectName(QStringLiteral("Histogram"));
    m_wndHistogramBar->setProperty("controlId", static_cast<int>(VIEWER_VIEW_HISTOGRAM));
    if (COptions* options = GetFrameOptions())
        m_wndHistogramBar->AttachOptions(options->GetViewerOptions());
    m_wndHistogramBar->SetOwner(this);
    m_wndHistogramBar->hide();
    m_wndHistogramBar->Create(this, Qt::RightDockWidgetArea);
    m_wndHistogramBar->hide();
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    m_wndSurveyBar = new CSurveyBar(QStringLiteral("Navigator"), this);
    m_wndSurveyBar->setObjectName(QStringLiteral("Navigator"));
    m_wndSurveyBar->setProperty("controlId", static_cast<int>(VIEWER_VIEW_SURVEYWINDOW));
    m_wndSurveyBar->SetView(view, [this](double zoom) { SetZoom(zoom); });
    m_wndSurveyBar->hide();
    m_wndSurveyBar->Create(this, Qt::RightDockWidgetArea);
    m_wndSurveyBar->hide();
    m_wndMagnifyBar = new CMagnifyBar(QStringLiteral("Magnifying Glass"), this);
    m_wndMagnifyBar->setObjectName(QStringLiteral("Magnifying Glass"));
    m_wndMagnifyBar->setProperty("controlId", static_cast<int>(VIEWER_VIEW_MAGNIFYINGGLASS));
    if (COptions* options = GetFrameOptions())
        m_wndMagnifyBar->AttachOptions(options->GetViewerOptions());
    m_wndMagnifyBar->SetView(view);
    m_wndMagnifyBar->hide();
    m_wndMagnifyBar->Create(this, Qt::RightDockWidgetArea);
    m_wndMagnifyBar->hide();
    bool showHistogram = false, showSurvey = false, showMagnify = false;
    WithViewerOptions([&](CViewerOptions& viewer) {
        showHistogram = viewer.ViewerShowHistogram != 0;
        showSurvey = viewer.ViewerShowSurvey != 0;
        showMagnify = viewer.ViewerShowMagnify != 0;
    });
    m_wndHistogramBar->setVisible(showHistogram);
    m_wndSurveyBar->setVisible(showSurvey);
    m_wndMagnifyBar->setVisible(showMagnify);
    m_folderSync = std::make_unique<FolderSyncWatcher>(GetSafeHwnd());
}

void Viewer::UpdatePixelPanes()
{
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    // The magnifier reads the page's own pixels: while it shows, a picture read ahead at the
    // window's size is decoded again at its full size.
    if (view)
        view->KeepPagesAtNativeSize(m_wndMagnifyBar && m_wndMagnifyBar->isVisible() && !m_inEditMode);
    if (m_wndSurveyBar && m_wndSurveyBar->isVisible())
        m_wndSurveyBar->Update();
    if (m_wndMagnifyBar && m_wndMagnifyBar->isVisible())
        m_wndMagnifyBar->Update();
    if (!m_wndHistogramBar || !m_wndHistogramBar->isVisible())
        return;
    Image* image = view ? view->GetImage() : nullptr;
    m_wndHistogramBar->SetDIB(image ? image->GetPageDIB(-1) : CDIBPtr());
}

void Viewer::TogglePane(QWidget* pane, DWORD CViewerOptions::*option)
{
    if (!pane)
        return;
    const bool show = !pane->isVisible();
    pane->setVisible(show);
    WithViewerOptions([&](CViewerOptions& viewer) { viewer.*option = show ? 1 : 0; });
    UpdatePixelPanes();
}

bool Viewer::CopyToClipboard()
{
    return OnEditCopy();
}

void Viewer::OnSyncToFolder()
{
    if (!IsFeatureEnabled(kFeatureCommandLineSync) || !m_folderSync)
        return;
    if (m_folderSync->IsRunning()) {
        m_folderSync->Stop();
        return;
    }
    WithViewerOptions([&](CViewerOptions& viewer) {
        m_folderSync->m_showNewImmediately = viewer.ViewerSyncShowNewImmed;
        m_folderSync->m_ignoreOpen = viewer.ViewerSyncIgnoreOpen;
        m_folderSync->m_sortList = viewer.ViewerSyncSort;
    });
    // The dialog starts on the folder of the picture on view, or on none.
    std::u16string start;
    if (m_pCurImage && m_pCurImage->GetSource()) {
        BOOL notAFile = FALSE;
        const char16_t* name = m_pCurImage->GetSource()->GetName(&notAFile);
        const std::u16string path = name ? name : u"";
        const std::size_t slash = notAFile ? std::u16string::npos : path.find_last_of(u'/');
        if (slash != std::u16string::npos)
            start = slash == 0 ? u"/" : path.substr(0, slash);
    }
    m_folderSync->m_folder = start;
    const bool slideShow = m_bSlideShow;
    StopSlideShow();
    if (!m_folderSync->RunDialog(this))
        return;
    WithViewerOptions([&](CViewerOptions& viewer) {
        viewer.ViewerSyncShowNewImmed = m_folderSync->m_showNewImmediately;
        viewer.ViewerSyncIgnoreOpen = m_folderSync->m_ignoreOpen;
        viewer.ViewerSyncSort = m_folderSync->m_sortList;
    });
    // Another folder's pictures do not mix with the list on view. Names differing only in case
    // are other folders here.
    if (m_folderSync->m_folder != start)
        ClearList();
    m_folderSync->Start();
    if (slideShow)
        StartSlideShow();
}

BOOL Viewer::SyncToFolder(const std::u16string& folder)
{
    if (!IsFeatureEnabled(kFeatureCommandLineSync) || !m_folderSync || folder.empty())
        return FALSE;
    // A path that is no folder (gone, a file, an archive) is refused before anything changes: a
    // watch already running goes on, and so does the slide show.
    std::error_code error;
    if (!fs::is_directory(fs::path(orquil::text::Utf16ToUtf8(folder)), error))
        return FALSE;
    StopSlideShow();
    // The watch thread reads the record: it ends before the record takes the new folder.
    m_folderSync->Stop();
    WithViewerOptions([&](CViewerOptions& viewer) {
        m_folderSync->m_showNewImmediately = viewer.ViewerSyncShowNewImmed;
        m_folderSync->m_ignoreOpen = viewer.ViewerSyncIgnoreOpen;
        m_folderSync->m_sortList = viewer.ViewerSyncSort;
    });
    m_folderSync->m_folder = folder;
    if (!m_folderSync->Start())
        return FALSE;
    // The folder's pictures are on view at once, so that what the caller starts next (a slide
    // show) has them; the watcher's own first list then brings nothing new.
    OnFilesFound(ListFolderPictures(folder));
    return TRUE;
}

void Viewer::OnFolderSyncList(LPARAM lParam)
{
    std::unique_ptr<FolderSyncList> list = orquil::window::TakeOwnedPayload<FolderSyncList>(lParam);
    if (!list || !m_folderSync || list->folder != m_folderSync->m_folder)
        return;
    OnFilesFound(list->paths);
}

namespace {
Viewer::FlipperDialogRunner& FlipperRunner()
{
    static Viewer::FlipperDialogRunner runner;
    return runner;
}
} // namespace

void Viewer::SetFlipperDialogRunner(FlipperDialogRunner runner)
{
    FlipperRunner() = std::move(runner);
}

namespace {
Viewer::SlideShowRunner& FullSlideShowRunner()
{
    static Viewer::SlideShowRunner runner;
    return runner;
}
} // namespace

void Viewer::SetSlideShowRunner(SlideShowRunner runner)
{
    FullSlideShowRunner() = std::move(runner);
}

bool Viewer::IsFullSlideShowOffered()
{
    return static_cast<bool>(FullSlideShowRunner());
}

void Viewer::RunSlideShow(bool configure)
{
    bool enabled = false, checked = false;
    GetViewToolsCommandState(VIEWER_TOOLS_SLIDESHOW, enabled, checked);
    if (!enabled)
        return;
    // The in-frame slideshow gives way to the full-screen one.
    StopSlideShow();
    std::optional<ModalDialogScope> settings;
    if (configure)
        settings.emplace(this);
    FullSlideShowRunner()(this, m_entries, configure);
}

namespace {
constexpr WORD kScreenCaptureCommand = 2396;
Viewer::ScreenCaptureRunner& ScreenCaptureSlot()
{
    static Viewer::ScreenCaptureRunner runner;
    return runner;
}
} // namespace

void Viewer::SetScreenCaptureRunner(ScreenCaptureRunner runner)
{
    ScreenCaptureSlot() = std::move(runner);
}

bool Viewer::IsScreenCaptureOffered()
{
    return static_cast<bool>(ScreenCaptureSlot());
}

void Viewer::OnImageFlipper()
{
    if (m_bSlideShow) {
        StopSlideShow();
        return;
    }
    bool enabled = false, checked = false;
    GetMenuCommandState(VIEWER_IMAGEFLIPPER, enabled, checked);
    COptions* options = GetFrameOptions();
    if (!options || !enabled)
        return;
    CImageFlipperDlg dialog(options->GetViewerOptions(), this);
    dialog.OnInitDialog();
    const int answer = FlipperRunner() ? FlipperRunner()(dialog) : dialog.exec();
    if (answer == QDialog::Accepted)
        StartSlideShow();
}

void Viewer::CreateBars()
{
    m_bottomBar = new QToolBar(this);
    m_bottomBar->setObjectName(QStringLiteral("Bottom Toolbar"));
    m_bottomBar->setWindowTitle(QStringLiteral("Bottom Toolbar"));
    m_bottomBar->setMovable(false);
    m_bottomBar->setFloatable(false);
    m_wndToolBar = new CViewModeToolbar;
    const std::vector<CViewModeToolbar::Button> main = {
        {ID_VIEWER_MODE_MANAGE, QStringLiteral("Manage"), QKeySequence(Qt::Key_Escape)},
        {PREVIMAGE, QStringLiteral("Previous"), QKeySequence(Qt::Key_PageUp)},
        {NEXTIMAGE, QStringLiteral("Next"), QKeySequence(Qt::Key_PageDown)},
        {VIEWER_VIEW_FULLSCREEN, QStringLiteral("Full Screen"), QKeySequence(Qt::Key_F11)},
        {VIEWER_EDITMODE, QStringLiteral("Edit"), QKeySequence(Qt::CTRL | Qt::Key_E)},
        {VIEWER_DEVELOPMODE, QStringLiteral("Develop"), QKeySequence(Qt::CTRL | Qt::Key_D)},
    };
    const std::vector<CViewModeToolbar::Button> zoom = {
        {VIEWER_ZOOM_OUT, QStringLiteral("-"), QKeySequence(Qt::Key_Minus)},
        {VIEWER_ZOOM_IN, QStringLiteral("+"), QKeySequence(Qt::Key_Plus)},
        {VIEWER_ZOOM_100, QStringLiteral("1:1"), QKeySequence(Qt::CTRL | Qt::Key_0)},
    };
    m_wndToolBar->Create(m_bottomBar, GetSafeHwnd(), main, zoom, [this](WORD command) { OnFrameCommand(command); });
    m_wndToolBar->SetView(m_wndImageView->GetView());
    m_wndToolBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A narrow window squeezes the bar rather than being held wide by it.
    m_wndToolBar->setMinimumWidth(100);
    m_bottomBar->addWidget(m_wndToolBar);
    m_fullScreenAction = m_wndToolBar->FindButton(VIEWER_VIEW_FULLSCREEN);
    // Held down, it shows the file as it was before its edits.
    m_btnShowOriginal = m_wndToolBar->GetShowOriginalButton();
    // The other keys of the frame: the arrows step, = zooms in as + does.
    const std::pair<QKeySequence, WORD> keys[] = {{QKeySequence(Qt::Key_Back), PREVIMAGE},
                                                  {QKeySequence(Qt::Key_Forward), NEXTIMAGE},
                                                  {QKeySequence(Qt::Key_Right), NEXTIMAGE},
                                                  {QKeySequence(Qt::Key_Left), PREVIMAGE},
                                                  {QKeySequence(Qt::Key_Equal), VIEWER_ZOOM_IN},
                                                  {QKeySequence::Copy, VIEWER_EDIT_COPY},
                                                  {QKeySequence(Qt::Key_H), VIEWER_VIEW_HISTOGRAM},
                                                  {QKeySequence(Qt::Key_N), VIEWER_VIEW_SURVEYWINDOW},
                                                  {QKeySequence(Qt::Key_G), VIEWER_VIEW_MAGNIFYINGGLASS},
                                                  {QKeySequence(Qt::SHIFT | Qt::Key_Plus), VIEWER_MAG_ZOOM_IN},
                                                  {QKeySequence(Qt::SHIFT | Qt::Key_Minus), VIEWER_MAG_ZOOM_OUT},
                                                  {QKeySequence(Qt::CTRL | Qt::Key_Z), VIEWER_EDIT_UNDO},
                                                  {QKeySequence(Qt::CTRL | Qt::Key_Y), VIEWER_EDIT_REDO},
                                                  {QKeySequence(Qt::CTRL | Qt::Key_S), VIEWER_FILE_SAVE},
                                                  {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), VIEWER_FILE_SAVEAS},
                                                  {QKeySequence(Qt::CTRL | Qt::Key_P), orquil::viewer::VIEWER_FILE_PRINT}};
    for (const auto& [key, command] : keys) {
        auto* shortcut = new QShortcut(key, this);
        const WORD id = command;
        connect(shortcut, &QShortcut::activated, this, [this, id] { OnFrameCommand(id); });
    }
    addToolBar(Qt::BottomToolBarArea, m_bottomBar);
    m_bottomBar->installEventFilter(new ToolbarMenuFilter(this, m_bottomBar));
    AddViewerCommandShortcuts();

    m_wndPageView = new CPageView(this);
    m_wndPageView->SetFrame(this);
    m_wndPageView->Create(this, Qt::RightDockWidgetArea);
    m_wndPageView->CreateContents();
    m_wndPageView->hide();

    m_wndEditPanel = new CEditPanel(this);
    m_wndEditPanel->Create(this, Qt::RightDockWidgetArea);
    m_wndEditPanel->hide();

    m_infoPaletteBar = new COrquilDockingControlBar(QStringLiteral("Info"), this);
    m_infoPaletteBar->setObjectName(QStringLiteral("InfoPalette"));
    m_infoPalette = new CInfoPalette(nullptr, this, m_infoPaletteBar);
    m_infoPalette->SetMargins(4, 1);
    m_infoPalette->setMinimumSize(300, 120);
    m_infoPaletteBar->setWidget(m_infoPalette);
    m_infoPaletteBar->Create(this, Qt::BottomDockWidgetArea);
    bool paletteShown = false;
    WithViewerOptions([&](CViewerOptions& viewer) { paletteShown = viewer.ViewerShowInfoPalette != 0; });
    m_infoPaletteBar->setVisible(paletteShown);
}

bool Viewer::IsInfoPaletteShown() const
{
    if (m_wndFilmstrip)
        return m_wndFilmstrip->IsInfoPaletteShown();
    return m_infoPaletteBar && m_infoPaletteBar->isVisible();
}

void Viewer::OnViewInfoPalette()
{
    if (m_wndFilmstrip) {
        // The palette shows in the filmstrip beside the thumbnails.
        m_wndFilmstrip->ToggleInfoPalette();
        return;
    }
    if (!m_infoPaletteBar)
        return;
    const bool show = !m_infoPaletteBar->isVisible();
    WithViewerOptions([&](CViewerOptions& viewer) {
        viewer.ViewerShowInfoPalette = show ? 1 : 0;
        viewer.Save();
    });
    m_infoPaletteBar->setVisible(show);
    if (show)
        UpdateInfoPalette();
}

void Viewer::UpdateInfoPalette()
{
    if (!m_infoPalette)
        return;
    DirEntryRefCountPtr entry;
    if (m_nCurrent >= 0 && m_nCurrent < m_entries.GetCount())
        entry = m_entries.GetAt(m_nCurrent);
    // A picture reached by stepping may be one the browser never showed, its shooting data not
    // read yet: read it once, as the properties pane does, before the palette shows it.
    if (!entry.IsNull() && !(entry == m_infoPaletteLoaded) && IsInfoPaletteShown()) {
        IShellDataManager* data = GetFrameDataManager();
        CDirRefTable one;
        one.Add(entry);
        LoadEntryMetadata(data ? data->GetDataManager() : nullptr, one, m_infoPalette->ShownFields(),
                          [] { return false; });
        m_infoPaletteLoaded = entry;
    }
    if (entry.IsNull())
        m_infoPaletteLoaded = DirEntryRefCountPtr();
    m_infoPalette->SetEntry(entry);
    m_infoPalette->Refresh();
}

void Viewer::ShowEditPanel(bool show)
{
    if (m_wndEditPanel)
        m_wndEditPanel->setVisible(show);
}

LRESULT Viewer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (LRESULT handled = 0; OnFrameMessage(message, wParam, lParam, handled))
        return handled;
    switch (message) {
    case WM_CREATE: return OnCreate();
    case WM_CONTEXTMENU: {
        // The menu key (-1, -1) opens the menu at the cursor.
        const short x = static_cast<short>(LOWORD(lParam));
        const short y = static_cast<short>(HIWORD(lParam));
        const QPoint point = x == -1 && y == -1 ? QCursor::pos() : QPoint(x, y);
        OnViewContextMenu(POINT{point.x(), point.y()});
        return 0;
    }
    case orquil::viewer::WM_VIEWER_COLOR_SETTINGS_CHANGED:
        return m_periphery ? m_periphery->OnColorSettingsChanged() : 1;
    case WM_VIEWER_OPEN_REQUEST: {
        const auto* request = reinterpret_cast<const ViewerOpenRequest*>(lParam);
        if (!request || !request->paths || request->paths->empty())
            return FALSE;
        m_openedPaths = *request->paths;
        const BOOL shown = OnOpenRequest(*request);
        show();
        // The viewer takes over the keyboard from the Manage frame behind it.
        raise();
        activateWindow();
        return shown;
    }
    case WM_CATALOG_CHANGED: {
        // Told here, on the user-interface thread, as each update arrives: the panes that observe
        // the frame touch their widgets, and no thread is left for a close to wait on.
        DatabaseAssetUpdatedUT update(static_cast<std::int64_t>(wParam));
        GetNotificationHub().NotifyObservers(&update);
        return 0;
    }
    case WM_DIR_ENTRIES_CHANGED:
    case WM_DIR_ENTRY_CHANGED:
        // The viewer's own services take the broadcast lists: an update of the current entry
        // refreshes its texts too.
        if (auto entries = orquil::window::TakeOwnedPayload<CDirRefTable>(lParam)) {
            const bool one = message == WM_DIR_ENTRY_CHANGED;
            ++(one ? Calls().entryChangedMessages : Calls().entriesChangedMessages);
            Calls().changedEntries += entries->GetCount();
            if (one)
                OnDirEntriesUpdated(*entries);
            else
                OnDirEntriesChanged(*entries);
        }
        return 0;
    case WM_MODEBAR_MANAGE: return OnModeManage();
    case WM_MODEBAR_VIEW: return OnModeView();
    case WM_MODEBAR_DEVELOP: return OnModeDevelop();
    case WM_MODEBAR_ONLINE: return OnModeOnline();
    case WM_MODEBAR_EDIT: return OnModeEdit();
    case WM_VIEWER_READ_AHEAD_DONE: OnReadAheadDone(wParam); return 0;
    case WM_TIMER: OnTimer(static_cast<UINT_PTR>(wParam)); return 0;
    case WM_VIEWER_TOOLBAR_ZOOM: OnToolbarZoom(static_cast<int>(wParam)); return 0;
    case WM_FOLDER_SYNC_LIST: OnFolderSyncList(lParam); return 0;
    // Only Edit mode keeps the histogram pane's state; the View mode's pane keeps its own option.
    // However it comes back (a mode left, a layout restored, a plug-in view closed), it counts the
    // picture shown now, not the one it was hidden on.
    case WM_HISTOGRAM_BAR_SHOWN:
        if (wParam)
            UpdatePixelPanes();
        return 0;
    case WM_VIEWER_SHOW_ORIGINAL: return OnShowOriginal(lParam);
    case WM_BGE_TASK_STATUS:
        OnBackgroundTaskDone(wParam, lParam);
        return CShellFrame::WindowProc(message, wParam, lParam);
    case WM_BACKGROUND_DECODED_OTHER:
        // A message of a job stopped since is stale: its image is gone.
        if (m_pOriginalDecodeJob && m_pOriginalDecodeJob->IsCurrentMessage(wParam) &&
            reinterpret_cast<Image*>(lParam) == m_pOriginalDecodeJob->GetDocument())
            return OnOriginalDecoded(reinterpret_cast<Image*>(lParam));
        return 0;
    default: return CShellFrame::WindowProc(message, wParam, lParam);
    }
}

// ---- The entry list ----

DirEntryRefCountPtr Viewer::EntryFromPath(const std::u16string& path)
{
    // Other processes send these: only existing files of a sane length become entries.
    if (path.empty() || path.size() > 4096 || path.find(u'\0') != std::u16string::npos || !RegularFile(path))
        return {};
    DirEntryRefCountPtr entry;
    if (IShellDataManager* data = GetFrameDataManager()) {
        if (CDataManager* manager = data->GetDataManager())
            entry = manager->GetDirEntryFromPath(path, {});
        else
            entry = data->GetEntryFromPath(path);
    }
    if (entry.IsNull())
        entry = MakeDirEntry(
            std::make_shared<CAsset>(path, DirEntryRefCountPtr(), DirEntryRefCountPtr(), nullptr, false, false),
            DirEntryRefCountPtr(), nullptr);
    return entry;
}

void Viewer::ListFolderInto(const DirEntryRefCountPtr& requested, CDirRefTable& group)
{
    const std::u16string path = requested->GetPath();
    const std::size_t slash = path.find_last_of(u'/');
    if (slash == std::u16string::npos) {
        group.Add(requested);
        return;
    }
    const std::u16string folder = slash == 0 ? u"/" : path.substr(0, slash);
    // The folder's pictures in the order the watched folder lists them, hidden files left out; a
    // requested file the listing leaves out (a hidden one) is sorted in among them.
    std::vector<std::u16string> names = ListFolderPictures(folder);
    if (std::find(names.begin(), names.end(), path) == names.end()) {
        names.push_back(path);
        std::sort(names.begin(), names.end(), [](const std::u16string& x, const std::u16string& y) {
            return CompareNamesLogical(x.c_str(), y.c_str()) < 0;
        });
    }
    for (const std::u16string& name : names) {
        DirEntryRefCountPtr entry = name == path ? requested : EntryFromPath(name);
        if (!entry.IsNull())
            group.Add(entry);
    }
}

BOOL Viewer::OnOpenRequest(const ViewerOpenRequest& request)
{
    if (!request.paths || !ConfirmLeaveImage(0))
        return FALSE;
    // Listing folders and opening the picture take a while; a session's questions come after it.
    std::optional<CWaitCursor> wait(std::in_place);
    const int insertMode = request.listMode;
    if (insertMode == ViewerOpenRequest::Replace)
        ClearList();
    CDirRefTable collected;
    int chosen = -1;
    const int pathCount = static_cast<int>(request.paths->size());
    for (int j = 0; j < pathCount; ++j) {
        DirEntryRefCountPtr entry = EntryFromPath((*request.paths)[static_cast<std::size_t>(j)]);
        if (entry.IsNull())
            continue;
        CDirRefTable group;
        if (request.flags & ViewerOpenRequest::ViewAll)
            ListFolderInto(entry, group);
        else
            group.Add(entry);
        for (int k = 0; k < group.GetCount(); ++k) {
            const DirEntryRefCountPtr& member = group.GetAt(k);
            if (j == request.startIndex && (chosen < 0 || member == entry))
                chosen = collected.GetCount();
            collected.Add(member);
        }
    }
    StopReadAhead();
    int show = 0;
    if (insertMode == ViewerOpenRequest::InsertAtCurrent || insertMode == ViewerOpenRequest::InsertAfterCurrent) {
        const int at = std::clamp(m_nCurrent + (insertMode == ViewerOpenRequest::InsertAfterCurrent ? 1 : 0), 0,
                                  m_entries.GetCount());
        CDirRefTable merged;
        for (int i = 0; i < at; ++i)
            if (!m_entries.GetAt(i).IsNull())
                merged.Add(m_entries.GetAt(i));
        const int first = merged.GetCount();
        for (int i = 0; i < collected.GetCount(); ++i)
            merged.Add(collected.GetAt(i));
        for (int i = at; i < m_entries.GetCount(); ++i)
            if (!m_entries.GetAt(i).IsNull())
                merged.Add(m_entries.GetAt(i));
        show = first + std::max(chosen, 0);
        // The slots keep their images; their positions moved with the merge.
        const auto moved = [&](int index) { return index >= at ? index + collected.GetCount() : index; };
        if (m_nPrevIndex >= 0)
            m_nPrevIndex = moved(m_nPrevIndex);
        if (m_nNextIndex >= 0)
            m_nNextIndex = moved(m_nNextIndex);
        m_nCurrent = moved(m_nCurrent);
        m_entries = std::move(merged);
    } else {
        show = m_entries.GetCount() + std::max(chosen, 0);
        for (int i = 0; i < collected.GetCount(); ++i)
            m_entries.Add(collected.GetAt(i));
    }
    ForgetRandomOrder();
    m_nDirection = kForward;
    if (m_entries.GetCount() == 0 || collected.GetCount() == 0) {
        UpdateStatusBar();
        UpdateTitle();
        return FALSE;
    }
    RestoreModePlacement();
    bool fullScreen = false;
    WithViewerOptions([&](CViewerOptions& viewer) { fullScreen = viewer.ViewerFullScreenMode != 0; });
    const bool edit = (request.flags & ViewerOpenRequest::EditMode) != 0;
    // A session's panes want the framed window: full screen is for View.
    if (fullScreen && !m_fullScreen && !edit && !m_inDevelopMode)
        SetFullScreen(true, true);
    m_nReturnMode = 1;
    const BOOL shown = ShowImage(std::clamp(show, 0, m_entries.GetCount() - 1), true);
    wait.reset();
    // Develop counts only together with Edit, and only where Develop is offered.
    if (shown && edit)
        EnterRequestedSession((request.flags & ViewerOpenRequest::DevelopMode) != 0 && IsFeatureEnabled(3));
    DWORD autoStart = 0;
    WithViewerOptions([&](CViewerOptions& viewer) { autoStart = viewer.ViewerSSAuto; });
    if (shown && autoStart == 2 && m_entries.GetCount() > 1)
        StartSlideShow();
    return shown;
}

BOOL Viewer::OpenEntries(const CDirRefTable& entries, int start, int edit, int develop, int returnMode)
{
    if (!ConfirmLeaveImage(0))
        return FALSE;
    // Editors configured in the Manage window meanwhile are offered here too.
    if (m_periphery) {
        m_periphery->ReloadEditors();
        m_periphery->RefreshEditorButtons();
    }
    StopReadAhead();
    ClearList();
    for (int i = 0; i < entries.GetCount(); ++i)
        if (!entries.GetAt(i).IsNull())
            m_entries.Add(entries.GetAt(i));
    m_openedPaths.clear();
    for (int i = 0; i < m_entries.GetCount(); ++i)
        m_openedPaths.push_back(m_entries.GetAt(i)->GetPath());
    m_nReturnMode = (edit || develop) ? returnMode : 1;
    m_nCurrent = std::max(start, 0);
    if (m_entries.GetCount() == 0) {
        m_nCurrent = 0;
        return TRUE;
    }
    m_nCurrent = std::min(m_nCurrent, m_entries.GetCount() - 1);
    RestoreModePlacement();
    bool fullScreen = false;
    WithViewerOptions([&](CViewerOptions& viewer) { fullScreen = viewer.ViewerFullScreenMode != 0; });
    if (fullScreen && !m_fullScreen && !edit && !develop)
        SetFullScreen(true, true);
    m_bOpening = true;
    const int index = m_nCurrent;
    m_nCurrent = -1;
    const BOOL shown = ShowImage(index, false);
    m_bOpening = false;
    if (m_nCurrent < 0)
        m_nCurrent = 0;
    UpdateType update(21);
    GetNotificationHub().NotifyObservers(&update);
    // The viewer takes over the ready list even when its picture does not decode: it shows the
    // failure there and stepping goes on from it.
    show();
    raise();
    activateWindow();
    if (shown && (edit || develop))
        EnterRequestedSession(develop && IsFeatureEnabled(3));
    return TRUE;
}

void Viewer::RestoreModePlacement()
{
    // The View layout of the panes comes back once, with the frame's first pictures.
    if (!m_bBarStateLoaded && !m_inEditMode)
        LoadBarState();
    // The Manage frame and the viewer take turns at one place: a hidden viewer comes up where the
    // Manage window was (maximised when it was), without showing yet.
    if (isVisible() || m_fullScreen)
        return;
    RestoreFrameWindowPlacement(kProgramRegistryKey, u"ModeWndPos", this, SW_HIDE);
}

BOOL Viewer::OnDropFiles(const std::vector<std::u16string>& paths)
{
    if (paths.empty() || !ConfirmLeaveImage(0))
        return FALSE;
    DWORD mode = 2;
    WithViewerOptions([&](CViewerOptions& viewer) { mode = viewer.ViewerDropTargetMode; });
    ViewerOpenRequest request;
    request.paths = &paths;
    request.startIndex = 0;
    request.listMode = mode == 1 ? ViewerOpenRequest::Replace : ViewerOpenRequest::InsertAfterCurrent;
    m_openedPaths = paths;
    const BOOL shown = OnOpenRequest(request);
    if (!shown) {
        // A drop that shows nothing is said so, not passed over in silence.
        const QString text = Text(kDropNotOpenedText, u"The dropped files could not be opened.");
        const QString caption = Text(kApplicationTitleText, u"Orquil Vantor 7");
        MessageBoxW(GetSafeHwnd(), reinterpret_cast<LPCWSTR>(text.utf16()), reinterpret_cast<LPCWSTR>(caption.utf16()),
                    MB_OK);
    }
    return shown;
}

void Viewer::ClearList()
{
    StopSlideShow();
    StopReadAhead();
    if (ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr)
        view->SetImage(static_cast<Image*>(nullptr), kSetImageNoRepaint, -1);
    // The original asked for or shown belongs to a picture that leaves with the list.
    ResetShowOriginal();
    m_entries.RemoveAll();
    m_nDirection = kForward;
    ForgetRandomOrder();
    ReleaseNextImage();
    ReleasePreviousImage();
    ReleaseCurrentImage();
    m_nCurrent = 0;
    m_nPrevIndex = m_nNextIndex = -1;
    LeavePlugInView();
    UpdatePageView();
    UpdateInfoPalette();
    UpdateStatusBar();
    UpdateTitle();
}

void Viewer::RemoveCurrentEntry(bool closeWhenEmpty)
{
    StopReadAhead();
    if (ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr)
        view->SetImage(static_cast<Image*>(nullptr), kSetImageNoRepaint, -1);
    ResetShowOriginal();
    if (m_nCurrent >= 0 && m_nCurrent < m_entries.GetCount())
        m_entries.RemoveAt(m_nCurrent);
    ReleaseCurrentImage();
    // Steps recorded on the picture that left belong to no other: undone over the next one, they
    // would put the removed picture's pixels into it.
    DropViewEdits();
    if (m_nCurrent < m_nPrevIndex)
        --m_nPrevIndex;
    const int count = m_entries.GetCount();
    m_nCurrent = count == 0 ? 0 : std::clamp(m_nCurrent, 0, count - 1);
    // A session moves on to the next file it can work on, never onto one it cannot.
    const bool session = IsSessionActive();
    if (session && count > 0 && !EntrySupportedForSession(m_nCurrent))
        m_nCurrent = SessionStepTarget(1);
    ReleaseNextImage();
    if (m_nPrevIndex == m_nCurrent)
        ReleasePreviousImage();
    ForgetRandomOrder();
    if (count > 0) {
        const int index = m_nCurrent;
        if (session && !EntrySupportedForSession(index)) {
            // Nothing left the session can take: it holds no picture rather than the one removed.
            ResetEditImage();
            UpdateStatusBar();
            UpdateTitle();
            return;
        }
        m_nCurrent = -1;
        if (!ShowImage(index, false) && session)
            ResetEditImage();
        return;
    }
    if (closeWhenEmpty) {
        ResetEditImage();
        ClearList();
    }
    if (m_fullScreen) {
        // Remembered so that the next open starts in full screen again.
        SetFullScreen(false, false);
        WithViewerOptions([](CViewerOptions& viewer) { viewer.ViewerFullScreenMode = 1; });
    }
    UpdateStatusBar();
    UpdateTitle();
}

void Viewer::ResetEditImage()
{
    if (!IsSessionActive())
        return;
    if (m_editMgr)
        m_editMgr->SetImage(CDIBPtr(), CDIBPtr(), 1, 0);
    if (m_inDevelopMode)
        if (CDevelopDlg* sheet = GetDevelopSheet())
            if (CDevelopPage* page = sheet->GetPage())
                page->SetXMLParameterString(std::u16string());
    if (m_viewTabs)
        m_viewTabs->ClearImages();
    m_strPaneText.clear();
    if (m_pStatusBar)
        m_pStatusBar->SetPaneText(kExposurePane, QString());
}

void Viewer::DropVanishedEntries()
{
    if (!isVisible())
        return;
    if (m_pNextImage && m_nNextIndex >= 0 && m_nNextIndex < m_entries.GetCount() && m_nNextIndex != m_nCurrent &&
        !IsFile(m_entries.GetAt(m_nNextIndex))) {
        StopReadAhead();
        m_entries.RemoveAt(m_nNextIndex);
        if (m_nCurrent >= m_nNextIndex)
            --m_nCurrent;
        if (m_nPrevIndex > m_nNextIndex)
            --m_nPrevIndex;
        ReleaseNextImage();
        ForgetRandomOrder();
    }
    m_nCurrent = std::max(m_nCurrent, 0);
    if (m_nCurrent < m_entries.GetCount() && !IsFile(m_entries.GetAt(m_nCurrent)))
        RemoveCurrentEntry(true);
    UpdateStatusBar();
}

bool Viewer::IsFile(const DirEntryRefCountPtr& entry) const
{
    return !entry.IsNull() && RegularFile(entry->GetPath());
}

void Viewer::GetEntries(int, CDirRefTable& entries, int selectedOnly)
{
    // The viewer's selection is its current entry; unselected, the entries are its whole list.
    if (selectedOnly)
        GetSelectedEntries(entries);
    else
        entries = m_entries;
}

void Viewer::GetSelectedEntries(CDirRefTable& entries)
{
    entries.RemoveAll();
    if (m_nCurrent >= 0 && m_nCurrent < m_entries.GetCount())
        entries.Add(m_entries.GetAt(m_nCurrent));
}

void Viewer::OnDirEntriesChanged(const CDirRefTable& entries)
{
    DirEntriesChangedUT update(UpdateCode::EntriesUpdated, entries);
    GetNotificationHub().NotifyObservers(&update);
}

void Viewer::OnDirEntriesUpdated(const CDirRefTable& entries)
{
    DirEntriesChangedUT update(UpdateCode::EntriesChanged, entries);
    GetNotificationHub().NotifyObservers(&update);
    const DirEntryRefCountPtr current = GetCurrentEntry();
    if (current.IsNull())
        return;
    bool listed = false;
    for (int i = 0; i < entries.GetCount() && !listed; ++i)
        listed = entries.GetAt(i) == current;
    if (!listed)
        return;
    // A new rating, name or caption of the shown picture is read again where it shows.
    if (m_pStatusBar && m_pStatusBar->isVisible()) {
        RefreshStatusTexts();
        UpdateStatusBar();
    }
    ApplyTextOverlays();
}

void Viewer::NotifyCategoriesRefresh(int value)
{
    CategoriesRefreshUT update(value);
    GetNotificationHub().NotifyObservers(&update);
}

void Viewer::NotifyCategoriesMerged(std::int64_t merged, std::int64_t into)
{
    CategoriesMergedUT update(merged, into);
    GetNotificationHub().NotifyObservers(&update);
}

void Viewer::NotifyKeywordsMerged(std::int64_t merged, std::int64_t into)
{
    KeywordsMergedUT update(merged, into);
    GetNotificationHub().NotifyObservers(&update);
}

void Viewer::NotifyCategoryAssignmentsChanged()
{
    UpdateType update(UpdateCode::CategoryAssignmentsChanged);
    GetNotificationHub().NotifyObservers(&update);
}

void Viewer::OnDirEntriesAdded(DirEntryRefCountPtr folder, const CDirRefTable& entries, std::uint32_t flags)
{
    CShellFrame::OnDirEntriesAdded(folder, entries, flags);
    DirEntriesAddedUT update(std::move(folder), entries, (flags & 1) != 0);
    GetNotificationHub().NotifyObservers(&update);
}

void Viewer::OnDirEntriesDeleted(const CDirRefTable& entries)
{
    CShellFrame::OnDirEntriesDeleted(entries);
    DirEntriesDeletedUT update(entries);
    GetNotificationHub().NotifyObservers(&update);
}

void Viewer::RemoveFromScope(const std::vector<CCategory>& categories, const std::vector<CKeyword>& keywords,
                             const std::vector<CMetadataValueNode>& metadataValues)
{
    // The panes' trees drop what is gone; copies, as the lists are the caller's.
    CategoriesUpdatedUT update(UpdateCode::SelectiveBrowsingCriteriaSet, 1);
    update.GetCategories().SetOwnsItems(true);
    update.GetKeywords().SetOwnsItems(true);
    update.GetMetadataValues().SetOwnsItems(true);
    for (const CCategory& category : categories)
        update.GetCategories().Add(new CCategory(category));
    for (const CKeyword& keyword : keywords)
        update.GetKeywords().Add(new CKeyword(keyword));
    for (const CMetadataValueNode& value : metadataValues)
        update.GetMetadataValues().Add(new CMetadataValueNode(value));
    GetNotificationHub().NotifyObservers(&update);
    // The current picture may have carried one of them.
    if (const DirEntryRefCountPtr current = GetCurrentEntry(); !current.IsNull()) {
        CDirRefTable changed;
        changed.Add(current);
        OnDirEntriesUpdated(changed);
    }
}

void Viewer::ScheduleCategoryRefresh()
{
    if (m_categoryRefreshPending) {
        m_categoryRefreshAgain = true;
        return;
    }
    if (!GetSafeHwnd() || !SetTimer(GetSafeHwnd(), kCategoryRefreshTimer, 200))
        return;
    m_categoryRefreshPending = true;
}

bool Viewer::Update(Observable*, void* hint)
{
    if (!hint)
        return false;
    switch (static_cast<UpdateType*>(hint)->GetCode()) {
    case UpdateCode::EntriesUpdated:
        // A name, caption or rating may have changed: the title and the status texts are read
        // again now, on the window's thread.
        if (QThread::currentThread() == thread())
            RefreshCaptionTexts();
        else
            QMetaObject::invokeMethod(
                this, [this] { RefreshCaptionTexts(); }, Qt::QueuedConnection);
        return false;
    case UpdateCode::CategoriesRefresh: ScheduleCategoryRefresh(); return true;
    default: return false;
    }
}

void Viewer::RefreshCaptionTexts()
{
    RefreshStatusTexts();
    // The overlays' fields may name what changed.
    ApplyTextOverlays();
    UpdateTitle();
    UpdateStatusBar();
}

void Viewer::GetSelectedCount(int, int& count, int)
{
    count = m_nCurrent >= 0 && m_nCurrent < m_entries.GetCount() ? 1 : 0;
}

DirEntryRefCountPtr Viewer::GetFocusedEntry(DirEntryRefCountPtr& entry, int)
{
    entry = m_nCurrent >= 0 && m_nCurrent < m_entries.GetCount() ? m_entries.GetAt(m_nCurrent) : DirEntryRefCountPtr();
    return entry;
}

// ---- Image slots ----

Image* Viewer::OpenEntryImage(int index, int openMode)
{
    if (index < 0 || index >= m_entries.GetCount())
        return nullptr;
    const DirEntryRefCountPtr& entry = m_entries.GetAt(index);
    if (m_openImage)
        return m_openImage(entry, openMode);
    const std::u16string path = entry->GetPath();
    // Shown as the file list shows it: a file the program does not rewrite (a camera RAW) is
    // developed by its settings, the catalogue's or, without them, those kept with the file.
    const AssetPtr asset = entry->GetAsset();
    std::unique_ptr<Image> image = asset ? asset->OpenImage(openMode, true) : nullptr;
    if (!image)
        image = std::make_unique<Image>(path.c_str(), 0);
    if (image->GetDevelopSettings() == nullptr)
        ApplyKeptDevelopSettings(*image, path);
    if (!image->CanOpen() || image->GetNativeWidth(-1) <= 0)
        return nullptr;
    return image.release();
}

void Viewer::ReleaseSlot(Image*& slot)
{
    Image* image = slot;
    if (!image)
        return;
    if (image == m_pReadAheadImage)
        StopReadAhead();
    slot = nullptr;
    if (image != m_pCurImage && image != m_pPrevImage && image != m_pNextImage) {
        if (ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr; view && view->GetImage() == image)
            view->SetImage(static_cast<Image*>(nullptr), kSetImageNoRepaint, -1);
        delete image;
    }
}

void Viewer::ReleaseNextImage()
{
    ReleaseSlot(m_pNextImage);
    m_nNextIndex = -1;
}

void Viewer::ReleasePreviousImage()
{
    ReleaseSlot(m_pPrevImage);
    m_nPrevIndex = -1;
}

void Viewer::ForgetKeptImageOf(const DirEntryRefCountPtr& entry)
{
    const int index = IndexOfEntry(entry);
    if (index < 0 || index == m_nCurrent)
        return;
    if (index == m_nNextIndex) {
        StopReadAhead();
        ReleaseNextImage();
    }
    if (index == m_nPrevIndex)
        ReleasePreviousImage();
}

void Viewer::SetPreviousImage(int index, Image* image)
{
    // A session needs the memory more than a quick step back does.
    if (image == m_pPrevImage || m_inEditMode)
        return;
    bool keep = true;
    WithViewerOptions([&](CViewerOptions& viewer) { keep = viewer.ViewerSSCacheBehind != 0; });
    ReleasePreviousImage();
    if (keep && image && image->IsDecodeComplete()) {
        m_pPrevImage = image;
        m_nPrevIndex = index;
    }
}

BOOL Viewer::ShowImage(int index, bool notify)
{
    if (index < 0 || index >= m_entries.GetCount())
        return FALSE;
    // Edits of the picture being left are saved, dropped, or keep the frame where it is; the same
    // file listed again is no leaving.
    const bool sameFile = m_nCurrent >= 0 && m_nCurrent < m_entries.GetCount() &&
                          m_entries.GetAt(m_nCurrent)->GetPath() == m_entries.GetAt(index)->GetPath();
    if (!sameFile && !ConfirmLeaveImage(0))
        return FALSE;
    if (!sameFile && m_inDevelopMode) {
        // A file whose settings live in a sidecar warns first; the user may go on with a copy.
        DirEntryRefCountPtr target = m_entries.GetAt(index);
        if (!ConfirmStorageModel(target))
            return FALSE;
        if (target != m_entries.GetAt(index))
            for (int i = 0; i < m_entries.GetCount(); ++i)
                if (m_entries.GetAt(i) == target)
                    index = i;
    }
    // The edits go with the picture onto the same file's other entry.
    const CDIBPtr carried = sameFile && !notify && m_bModifiedInView ? GetShownDIB() : CDIBPtr();
    m_bSavedSinceShown = 0;
    m_bDecodeFailed = false;
    ResetShowOriginal();
    StopReadAhead();
    // A step in View mode keeps the picture shown on the screen until the next one can be painted,
    // however the step ends: shown, failed, removed or the list emptied. The same file shown again
    // (its edits carried, its develop settings changed) is painted as it comes.
    ImageView* shownView = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    const HeldScreen held(!sameFile && !m_inEditMode ? shownView : nullptr);
    if (ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr)
        view->SetImage(
            static_cast<Image*>(nullptr),
            (m_pCurImage && m_pCurImage->IsDecodeComplete() ? kSetImageKeepOldPages : 0) | kSetImageNoRepaint, -1);
    if (notify) {
        SetPreviousImage(m_nCurrent, m_pCurImage);
        ReleaseNextImage();
        ReleaseCurrentImage();
        m_pCurImage = OpenEntryImage(index, 0);
        m_nCurrent = index;
    } else if (index == m_nPrevIndex && m_pPrevImage) {
        ReleaseNextImage();
        Image* kept = m_pPrevImage;
        m_pPrevImage = nullptr;
        m_nPrevIndex = -1;
        if (m_pCurImage && m_pCurImage->IsDecodeComplete())
            SetPreviousImage(m_nCurrent, m_pCurImage);
        ReleaseCurrentImage();
        m_pCurImage = kept;
        m_nCurrent = index;
    } else if (index == m_nNextIndex && m_pNextImage) {
        SetPreviousImage(m_nCurrent, m_pCurImage);
        ReleaseCurrentImage();
        m_pCurImage = m_pNextImage;
        m_pNextImage = nullptr;
        m_nNextIndex = -1;
        m_nCurrent = index;
    } else if (index != m_nCurrent) {
        ReleaseNextImage();
        SetPreviousImage(m_nCurrent, m_pCurImage);
        ReleaseCurrentImage();
        m_pCurImage = OpenEntryImage(index, 2);
        m_nCurrent = index;
    }
    const int reachable = EnsureEntryReachable(m_entries.GetAt(m_nCurrent), 0, m_askForVolume ? 1 : 0);
    if (reachable != 0 || !IsFile(m_entries.GetAt(m_nCurrent))) {
        // The file went, or its volume stays out: it leaves the list. A volume not inserted is
        // asked for once, not again for each of its pictures that follows.
        const bool asked = m_askForVolume;
        if (reachable == 3)
            m_askForVolume = false;
        RemoveCurrentEntry(true);
        m_askForVolume = asked;
        return FALSE;
    }
    if (ShowInPlugInView(m_entries.GetAt(m_nCurrent))) {
        if (m_wndPageView) {
            m_wndPageView->Clear();
            m_wndPageView->hide();
        }
        UpdateStatusBar();
        UpdateTitle();
        UpdateInfoPalette();
        ApplyTextOverlays();
        UpdateType update(11);
        GetNotificationHub().NotifyObservers(&update);
        return TRUE;
    }
    LeavePlugInView();
    if (!m_pCurImage)
        m_pCurImage = OpenEntryImage(m_nCurrent, 0);
    if (!m_pCurImage) {
        // The decoder's failure shows where the image would; stepping goes on from here.
        UpdateStatusBar();
        UpdateTitle();
        if (m_pStatusBar)
            m_pStatusBar->SetPaneText(kInfoPane, Text(1511, u"The picture could not be opened."));
        if (m_wndImageView && m_wndImageView->GetView())
            m_wndImageView->GetView()->hide();
        UpdateType update(11);
        GetNotificationHub().NotifyObservers(&update);
        return FALSE;
    }
    PresentCurrentImage();
    if (carried.IsValid())
        ShowEditedDIB(carried);
    if (m_bSlideShow) {
        bool wrap = true;
        WithViewerOptions([&](CViewerOptions& viewer) { wrap = viewer.ViewerSSWrap != 0; });
        const int last = m_entries.GetCount() - 1;
        const bool atEnd = (m_nDirection == kForward && m_nCurrent == last) ||
                           (m_nDirection == kBackward && m_nCurrent == 0) ||
                           (m_nDirection == orquil::viewer::kRandomForward && !m_random.Empty() &&
                            m_random.position[static_cast<std::size_t>(m_nCurrent)] == last);
        if (!wrap && atEnd)
            StopSlideShow();
        else if (!m_pCurImage->IsDecoding() && GetSafeHwnd())
            SetTimer(GetSafeHwnd(), kSlideShowTimer, static_cast<UINT>(FlipDelay()));
    }
    ChooseReadAhead();
    // In Edit mode the session works on the picture shown, however it was chosen (Next, the
    // filmstrip, a file command).
    if (m_inEditMode)
        HandPictureToSession();
    UpdateType update(11);
    GetNotificationHub().NotifyObservers(&update);
    return TRUE;
}

void Viewer::PresentCurrentImage()
{
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    if (view) {
        // Sticky zoom: each picture opens in the zoom mode chosen in the options, whatever zoom of
        // the user's own the last one had. Pan lock keeps the view as it is, the zoom lock its zoom.
        bool panLock = false;
        WithViewerOptions([&](CViewerOptions& viewer) { panLock = viewer.ViewerPanLock != 0; });
        m_nZoomMode = ZoomModeForNextPicture();
        // Each picture follows the zoom mode again: a zoom chosen by hand held for the last one.
        if (m_nZoomMode <= 3)
            m_bZoomChosen = 0;
        const double kept = view->GetZoom();
        view->SetImage(m_pCurImage, 0, 0);
        const SIZE area = GetViewArea();
        double zoom = 1.0;
        if (m_nZoomMode == 4)
            zoom = kept > 0 ? kept : 1.0;
        else if (m_nZoomMode >= 1 && m_nZoomMode <= 3) {
            view->SetFitBox(area.cx, area.cy);
            const double fit = ComputeFitZoom(m_nZoomMode);
            zoom = fit > 0 ? fit : view->GetZoom();
        }
        view->setGeometry(0, 0, area.cx, area.cy);
        view->SetZoom(zoom, true);
        view->show();
        view->StartDecodeThread(0, kDecodeTimedRounds);
        view->CentreInOwner(0);
        if (panLock)
            ApplyPanLock();
        if (m_wndToolBar)
            m_wndToolBar->SetZoomDisplay(view->GetZoom());
    }
    ApplyAlwaysOnTop();
    ApplyCurrentImageProfile();
    UpdateStatusBar();
    UpdateTitle();
    UpdateShowOriginalButton();
    UpdatePageView();
    UpdateInfoPalette();
    ApplyTextOverlays();
    if (m_pCurImage && !m_pCurImage->IsDecodeComplete() && GetSafeHwnd())
        SetTimer(GetSafeHwnd(), kDecodeProgressTimer, 100);
    else
        UpdatePixelPanes();
    NoteBackgroundTaskOfCurrent();
}

int Viewer::ZoomModeForNextPicture()
{
    DWORD chosenMode = 3;
    bool sticky = false;
    bool panLock = false;
    WithViewerOptions([&](CViewerOptions& viewer) {
        chosenMode = viewer.ViewerZoomMode;
        sticky = viewer.ViewerStickyZoom != 0;
        panLock = viewer.ViewerPanLock != 0;
    });
    return sticky && !panLock && chosenMode < 4 ? static_cast<int>(chosenMode) : m_nZoomMode;
}

void Viewer::ApplyPanLock()
{
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    if (!m_pCurImage || !view || view->GetImage() != m_pCurImage)
        return;
    bool locked = false;
    double x = 0;
    double y = 0;
    WithViewerOptions([&](CViewerOptions& viewer) {
        locked = viewer.ViewerPanLock != 0;
        x = viewer.ViewerPanLockPositionX;
        y = viewer.ViewerPanLockPositionY;
    });
    if (!locked)
        return;
    // The locked place is a share of the picture, so each picture shows the same part of itself
    // whatever its size.
    double nowX = 0;
    double nowY = 0;
    view->GetScrollFraction(&nowX, &nowY);
    const SIZE content = view->GetContentSize();
    view->ScrollBy(nullptr, static_cast<int>(std::lround((x - nowX) * content.cx)),
                   static_cast<int>(std::lround((y - nowY) * content.cy)));
}

bool Viewer::IsMonitorColorManagementActive() const
{
    return m_pColorManager && m_pColorManager->IsEnabled() != 0;
}

std::u16string Viewer::CurrentImageProfilePath() const
{
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    if (!m_pProfileCache || entry.IsNull())
        return {};
    const std::u16string path = entry->GetPath();
    if (path.empty())
        return {};
    std::unique_ptr<ISaverDocument> document = OpenSaverDocument(path);
    return document ? m_pProfileCache->GetProfilePath(document.get()) : std::u16string();
}

void Viewer::ApplyCurrentImageProfile()
{
    if (!IsMonitorColorManagementActive() || !m_pProfileCache)
        return;
    m_pColorManager->ApplyToAll(CString(CurrentImageProfilePath()), kColorFormatBGR8);
}

bool Viewer::ShowInPlugInView(const DirEntryRefCountPtr& entry)
{
    if (!m_wndImageView || entry.IsNull())
        return false;
    if (!m_pPlugInView) {
        m_pPlugInView = new CPlugInView(GetFrameOptions(), 0, m_wndImageView);
        m_pPlugInView->hide();
    }
    if (!m_pPlugInView->CanShow(entry) || m_pPlugInView->Show(entry) != 0)
        return false;
    if (ImageView* view = m_wndImageView->GetView())
        view->hide();
    m_pPlugInView->setGeometry(m_wndImageView->rect());
    m_pPlugInView->show();
    m_pPlugInView->raise();
    m_bPlugInViewShown = true;
    HidePixelPanesForPlugInView();
    // A floating properties pane would cover the decoder's own view; docked, it sits beside it.
    if (m_pPropertyBar && m_pPropertyBar->isFloating())
        m_pPropertyBar->setFloating(false);
    return true;
}

void Viewer::LeavePlugInView()
{
    if (!m_bPlugInViewShown || !m_pPlugInView)
        return;
    m_pPlugInView->Close();
    m_pPlugInView->hide();
    m_bPlugInViewShown = false;
    RestorePixelPanesAfterPlugInView();
}

// ---- Navigation ----

namespace {
unsigned RandomSeed()
{
    return static_cast<unsigned>(GetTickCount());
}
} // namespace

int Viewer::NextIndex(int sequence, bool wrap)
{
    return orquil::viewer::NextIndex(sequence, wrap, m_nCurrent, m_entries.GetCount(), m_random, RandomSeed());
}

int Viewer::SessionStepTarget(int step) const
{
    // In a session only the files it can work on count.
    for (int i = m_nCurrent + step; i >= 0 && i < m_entries.GetCount(); i += step)
        if (const_cast<Viewer*>(this)->EntrySupportedForSession(i))
            return i;
    return m_nCurrent;
}

void Viewer::OnNext()
{
    if (IsEditToolPageOpen())
        return;
    const int count = m_entries.GetCount();
    if (count == 0 || m_nCurrent >= count - 1)
        return;
    const int target = IsSessionActive() ? SessionStepTarget(1) : m_nCurrent + 1;
    if (target == m_nCurrent)
        return;
    // A session steps as its filmstrip moves it: a tool at work takes the step once it is done,
    // and a locked zoom stays on its views.
    if (IsSessionActive()) {
        SessionSwitchTo(m_entries.GetAt(target));
        return;
    }
    StopSlideShow();
    m_nDirection = target == count - 1 ? kBackward : kForward;
    ShowImage(target, false);
}

void Viewer::OnPrevious()
{
    if (IsEditToolPageOpen())
        return;
    if (m_entries.GetCount() == 0 || m_nCurrent < 1)
        return;
    const int target = IsSessionActive() ? SessionStepTarget(-1) : m_nCurrent - 1;
    if (target == m_nCurrent)
        return;
    if (IsSessionActive()) {
        SessionSwitchTo(m_entries.GetAt(target));
        return;
    }
    StopSlideShow();
    m_nDirection = target == 0 ? kForward : kBackward;
    ShowImage(target, false);
}

BOOL Viewer::SwitchToImage(const DirEntryRefCountPtr& entry)
{
    const int index = entry.IsNull() ? -1 : IndexOfEntry(entry);
    if (index < 0 || index == m_nCurrent)
        return FALSE;
    if (IsSessionActive())
        return SessionSwitchTo(entry) ? TRUE : FALSE;
    if (m_bSaving)
        return FALSE;
    // A picture picked by hand ends the slideshow; the pictures ahead lie after it, or before the
    // last one.
    StopSlideShow();
    m_nDirection = index == m_entries.GetCount() - 1 ? kBackward : kForward;
    return ShowImage(index, false);
}

void Viewer::StepPicture(int step)
{
    for (; step > 0; --step)
        OnNext();
    for (; step < 0; ++step)
        OnPrevious();
}

void Viewer::ChooseReadAhead()
{
    bool readAhead = true;
    bool wrap = true;
    WithViewerOptions([&](CViewerOptions& viewer) {
        readAhead = viewer.ViewerSSReadAhead != 0;
        wrap = viewer.ViewerSSWrap != 0;
    });
    const int count = m_entries.GetCount();
    // A session decodes the pictures it moves to itself, at their full size: a View read-ahead
    // would only take its memory.
    if (m_inEditMode || !readAhead || count < 2)
        return;
    int b = NextIndex(m_nDirection, wrap);
    if (b == m_nCurrent) {
        switch (m_nDirection) {
        case kForward: b = count - 2; break;
        case kBackward: b = 1; break;
        case orquil::viewer::kRandomForward: b = m_random.order[static_cast<std::size_t>(count - 2)]; break;
        case orquil::viewer::kRandomBackward: b = m_random.order[1]; break;
        default: break;
        }
    }
    if (b == m_nCurrent || b < 0 || b >= count)
        return;
    if (b == m_nNextIndex && m_pNextImage)
        return;
    ReleaseNextImage();
    if (b == m_nPrevIndex && m_pPrevImage) {
        // The image kept behind is the one ahead: no second copy.
        m_pNextImage = m_pPrevImage;
        m_nNextIndex = b;
        return;
    }
    Image* image = OpenEntryImage(b, 2);
    if (!image)
        return;
    m_pNextImage = image;
    m_nNextIndex = b;
    if (!image->IsDecodeComplete() && !image->IsDecoding())
        StartReadAhead();
}

void Viewer::StartReadAhead()
{
    StopReadAhead();
    if (!m_pNextImage)
        return;
    ComputeReadAheadRequest();
    m_stopReadAhead.store(false);
    m_pReadAheadImage = m_pNextImage;
    ThreadLib::Initialize();
    const DWORD id = ThreadLib::CreateThread(&Viewer::ReadAheadThreadProc, this);
    if (id == 0 || !ThreadLib::ResumeThread(id)) {
        if (id)
            ThreadLib::KillThread(id);
        m_pReadAheadImage = nullptr;
        return;
    }
    m_readAheadThread = id;
}

void Viewer::ComputeReadAheadRequest()
{
    // Decoded at the size it will be shown, so that stepping onto it needs no decode: at the zoom
    // kept in zoom lock, fitted in a fit mode, at its own size at 100 % or while the magnifier
    // reads the page's own pixels.
    const int width = m_pNextImage->GetNativeWidth(-1);
    const int height = m_pNextImage->GetNativeHeight(-1);
    const ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    const int mode = ZoomModeForNextPicture();
    const SIZE area = GetViewArea();
    double zoom = 1.0;
    if (m_wndMagnifyBar && m_wndMagnifyBar->isVisible())
        zoom = 1.0;
    else if (mode == 4)
        zoom = view && view->GetZoom() > 0 ? view->GetZoom() : 1.0;
    else if (mode >= 1 && mode <= 3 && area.cx > 0 && area.cy > 0)
        zoom = FitZoomFor(mode, width, height);
    m_readAheadDecodeParams = orquil::viewer::ReadAheadRequestAtZoom(width, height, zoom);
}

void Viewer::StopReadAhead()
{
    if (!m_readAheadThread)
        return;
    m_stopReadAhead.store(true);
    // Joined, never abandoned: the worker touches the read-ahead image until it returns.
    ThreadLib::JoinThread(m_readAheadThread, kReadAheadJoinMilliseconds);
    m_readAheadThread = 0;
    m_pReadAheadImage = nullptr;
}

DWORD Viewer::ReadAheadThreadProc(void* argument)
{
    auto* viewer = static_cast<Viewer*>(argument);
    Image* image = viewer->m_pReadAheadImage;
    const bool decoded =
        image && orquil::viewer::ReadAheadDecode(*image, viewer->m_readAheadDecodeParams, viewer->m_stopReadAhead);
    // Posted even when asked to stop: the frame joins the worker on its last word.
    PostMessageW(viewer->GetSafeHwnd(), WM_VIEWER_READ_AHEAD_DONE, decoded ? 1 : 0, 0);
    return 0;
}

void Viewer::OnReadAheadDone(WPARAM decoded)
{
    m_lastReadAheadResult = static_cast<int>(decoded);
    // The worker has posted its last word: it ends now, join it. First, so that a show waiting
    // for it does not find it still there and wait again for a word that never comes.
    if (m_readAheadThread) {
        ThreadLib::JoinThread(m_readAheadThread, kReadAheadJoinMilliseconds);
        m_readAheadThread = 0;
        m_pReadAheadImage = nullptr;
    }
    if (m_bSlideShowWaiting && m_bSlideShow) {
        // The show waited for this picture: it goes on now.
        m_bSlideShowWaiting = false;
        OnSlideShowStep();
    }
    UpdateStatusBar();
}

// ---- Zoom and full screen ----

SIZE Viewer::GetViewArea() const
{
    if (!m_wndImageView)
        return SIZE{0, 0};
    return SIZE{m_wndImageView->width(), m_wndImageView->height()};
}

double Viewer::ComputeFitZoom(int mode)
{
    if (!m_pCurImage)
        return -1;
    return FitZoomFor(mode, m_pCurImage->GetNativeWidth(-1), m_pCurImage->GetNativeHeight(-1));
}

double Viewer::FitZoomFor(int mode, int width, int height)
{
    const SIZE area = GetViewArea();
    bool shrink = true;
    bool enlarge = false;
    WithViewerOptions([&](CViewerOptions& viewer) {
        shrink = viewer.ViewerAutoShrink != 0;
        enlarge = viewer.ViewerAutoZoom != 0;
    });
    const ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    const double current = view ? view->GetZoom() : 1.0;
    return orquil::viewer::FitZoomFactor(mode, width, height, area.cx, area.cy, current > 0 ? current : 1.0, shrink,
                                         enlarge);
}

void Viewer::ApplyFitZoom()
{
    if (m_bNoAutoZoom || m_nZoomMode < 1 || m_nZoomMode > 3)
        return;
    // A zoom chosen by hand holds for the picture on view: it is laid out again, not fitted.
    if (m_bZoomChosen) {
        if (const ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr)
            SetZoom(view->GetZoom());
        return;
    }
    const double fit = ComputeFitZoom(m_nZoomMode);
    if (fit > 0)
        SetZoom(fit);
}

void Viewer::SetZoom(double zoom)
{
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    if (!view || !m_pCurImage || zoom <= 0)
        return;
    view->setGeometry(0, 0, m_wndImageView->width(), m_wndImageView->height());
    view->SetZoom(zoom, true);
    view->CentreInOwner(0);
    // Whichever road the zoom came by, a locked view stays on the locked share of the picture.
    ApplyPanLock();
    if (m_wndToolBar)
        m_wndToolBar->SetZoomDisplay(zoom);
    UpdateStatusBar();
}

void Viewer::OnToolbarZoom(int percent)
{
    if (percent <= 0 || !m_pCurImage)
        return;
    // The slider's zoom is the user's own: the window's size no longer fits it. The zoom mode
    // stays, for the next picture.
    m_bZoomChosen = 1;
    SetZoom(percent / 100.0);
    ReadAheadAgainAtLockedZoom();
}

void Viewer::ZoomStep(bool up)
{
    const ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    if (!view || !m_pCurImage)
        return;
    // A zoom of the user's own (marked chosen by the command): the zoom mode stays, so the next
    // picture is fitted again, and a locked zoom stays locked with the new one.
    AnimateZoomTo(orquil::viewer::GetNextZoomStep(view->GetZoom(), up) / 100.0);
}

void Viewer::AnimateZoomTo(double zoom)
{
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    bool animate = false;
    WithViewerOptions([&](CViewerOptions& viewer) { animate = viewer.ViewerAnimateZooming != 0; });
    if (!view || !animate || !isVisible()) {
        SetZoom(zoom);
        return;
    }
    const double base = view->GetZoom();
    const DWORD start = GetTickCount();
    double current = base;
    for (int step = 0;; ++step) {
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= static_cast<DWORD>(orquil::viewer::kSmoothZoomMilliseconds))
            break;
        const double next = current + orquil::viewer::SmoothZoomStep(zoom, current, base, step, elapsed);
        current = zoom > base ? std::min(next, zoom) : std::max(next, zoom);
        SetZoom(current);
        view->repaint();
        if (current == zoom)
            break;
    }
    SetZoom(zoom);
}

void Viewer::SetZoomMode(int mode)
{
    m_nZoomMode = std::clamp(mode, 0, 4);
    m_bZoomChosen = 0;
    WithViewerOptions([&](CViewerOptions& viewer) { viewer.ViewerZoomMode = static_cast<DWORD>(m_nZoomMode); });
    if (m_nZoomMode == 0)
        SetZoom(1.0);
    else
        ApplyFitZoom();
}

void Viewer::SetFullScreen(bool enter, bool rememberBars)
{
    if (m_bNoAutoZoom || enter == m_fullScreen)
        return;
    m_bNoAutoZoom = true;
    if (enter) {
        if (isVisible())
            SaveWindowPlacement(kProgramRegistryKey, u"ModeWndPos", this);
        if (m_wndMenuBar)
            m_wndMenuBar->hide();
        if (rememberBars) {
            WithViewerOptions([&](CViewerOptions& viewer) {
                viewer.ViewerShowToolbar = m_bottomBar && m_bottomBar->isVisible() ? 1 : 0;
                viewer.ViewerShowStatusbar = m_pStatusBar && m_pStatusBar->isVisible() ? 1 : 0;
            });
            if (!m_inEditMode)
                StorePaneVisibility();
            if (m_bottomBar)
                m_bottomBar->hide();
            if (m_pStatusBar)
                m_pStatusBar->hide();
            // The strip too: the picture has the whole screen.
            m_bFilmstripHiddenForFullScreen = m_wndFilmstrip && m_wndFilmstrip->isVisible();
            if (m_bFilmstripHiddenForFullScreen)
                m_wndFilmstrip->hide();
        }
        // The window's own monitor, whichever that is.
        QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        if (screen)
            setGeometry(screen->geometry());
        showFullScreen();
        bool blank = true;
        WithViewerOptions([&](CViewerOptions& viewer) { blank = viewer.ViewerBlankCursor != 0; });
        if (blank && GetSafeHwnd())
            SetTimer(GetSafeHwnd(), kHideCursorTimer, 1000);
    } else {
        bool toolbar = true;
        bool statusbar = true;
        WithViewerOptions([&](CViewerOptions& viewer) {
            toolbar = viewer.ViewerShowToolbar != 0;
            statusbar = viewer.ViewerShowStatusbar != 0;
        });
        showNormal();
        RestoreWindowPlacement(kProgramRegistryKey, u"ModeWndPos", this, SW_SHOWNORMAL);
        if (m_wndMenuBar)
            m_wndMenuBar->show();
        if (m_bottomBar)
            m_bottomBar->setVisible(toolbar);
        if (m_pStatusBar)
            m_pStatusBar->setVisible(statusbar);
        if (m_bFilmstripHiddenForFullScreen && m_wndFilmstrip)
            m_wndFilmstrip->show();
        m_bFilmstripHiddenForFullScreen = false;
        if (GetSafeHwnd())
            KillTimer(GetSafeHwnd(), kHideCursorTimer);
        ShowCursorAgain();
    }
    m_fullScreen = enter;
    WithViewerOptions([&](CViewerOptions& viewer) { viewer.ViewerFullScreenMode = enter ? 1 : 0; });
    if (m_fullScreenAction) {
        m_fullScreenAction->setCheckable(true);
        m_fullScreenAction->setChecked(enter);
    }
    m_bNoAutoZoom = false;
    if (m_nZoomMode == 3)
        ApplyFitZoom();
}

void Viewer::OnViewFullScreen()
{
    // A session keeps its window: Edit shows the edited picture alone on the monitor, and Develop, whose
    // page has its own preview, ignores the key, the button and the middle click alike.
    if (m_inEditMode) {
        if (!m_inDevelopMode && m_editMgr)
            m_editMgr->ShowFullScreenPreview(this);
        return;
    }
    if (m_fullScreen)
        HideScreenMessage(kFullScreenHintMessage);
    SetFullScreen(!m_fullScreen, true);
    ApplyFitZoom();
    if (!m_fullScreen || !FullScreenHintPending())
        return;
    FullScreenHintPending() = false;
    ShowScreenMessageText(kFullScreenHintMessage, m_wndImageView,
                          Text(kFullScreenHintMessage, u"Press Esc to leave the full screen view."), 3000);
}

bool& Viewer::FullScreenHintPending()
{
    static bool pending = true;
    return pending;
}

int Viewer::FlipDelay()
{
    DWORD delay = 2000;
    WithViewerOptions([&](CViewerOptions& viewer) { delay = viewer.ViewerSSFlipDelay; });
    return static_cast<int>(std::clamp<DWORD>(delay, 10, 3600000));
}

void Viewer::StartSlideShow()
{
    if (m_entries.GetCount() == 0 || !GetSafeHwnd())
        return;
    DWORD sequence = 0;
    WithViewerOptions([&](CViewerOptions& viewer) { sequence = viewer.ViewerSSSequenceMode; });
    const int count = m_entries.GetCount();
    if (sequence >= orquil::viewer::kRandomForward &&
        (m_random.Empty() || static_cast<int>(m_random.order.size()) != count ||
         m_random.position[static_cast<std::size_t>(std::clamp(m_nCurrent, 0, count - 1))] == count - 1))
        m_random = orquil::viewer::BuildRandomOrder(count, m_nCurrent, static_cast<unsigned>(GetTickCount()));
    if (!SetTimer(GetSafeHwnd(), kSlideShowTimer, static_cast<UINT>(FlipDelay())))
        return;
    m_nDirection = static_cast<int>(std::min<DWORD>(sequence, orquil::viewer::kRandomBackward));
    m_bSlideShow = true;
    m_bSlideShowPaused = false;
    ChooseReadAhead();
    PlaySlideShowAudio();
}

void Viewer::PlaySlideShowAudio()
{
    bool play = true;
    WithViewerOptions([&](CViewerOptions& viewer) { play = viewer.ViewerSSPlayAudio != 0; });
    // Mode 1 stops what plays and starts this picture's note; a picture without one stays silent.
    if (play && m_periphery)
        m_periphery->PlayAudioAnnotation(1);
}

void Viewer::StopSlideShow()
{
    if (!m_bSlideShow)
        return;
    if (GetSafeHwnd())
        KillTimer(GetSafeHwnd(), kSlideShowTimer);
    m_bSlideShow = false;
    m_bSlideShowWaiting = false;
}

void Viewer::OnSlideShowStep()
{
    if (m_bSlideShowPaused || (m_pCurImage && m_pCurImage->IsDecoding()))
        return;
    bool waitForReady = true;
    WithViewerOptions([&](CViewerOptions& viewer) { waitForReady = viewer.ViewerAutoFlipReady != 0; });
    if (waitForReady && m_pNextImage && m_readAheadThread) {
        // The worker's WM_APP+192 goes on with the show.
        m_bSlideShowWaiting = true;
        KillTimer(GetSafeHwnd(), kSlideShowTimer);
        return;
    }
    KillTimer(GetSafeHwnd(), kSlideShowTimer);
    m_bSlideShowWaiting = false;
    DWORD sequence = 0;
    bool wrap = true;
    WithViewerOptions([&](CViewerOptions& viewer) {
        sequence = viewer.ViewerSSSequenceMode;
        wrap = viewer.ViewerSSWrap != 0;
    });
    m_nDirection = static_cast<int>(std::min<DWORD>(sequence, orquil::viewer::kRandomBackward));
    const int pages = m_pCurImage ? m_pCurImage->GetPageCount() : 0;
    const int page = m_pCurImage ? m_pCurImage->GetCurrentPage() : 0;
    if (pages > 1 && page + 1 < pages)
        ShowPage(VIEWER_VIEW_PAGENEXT);
    else if (pages > 1 && m_entries.GetCount() == 1)
        ShowPage(VIEWER_VIEW_PAGEFIRST);
    else
        ShowImage(NextIndex(m_nDirection, wrap), false);
    // Shown by the show: it speaks, the last one of a show without wrap too.
    PlaySlideShowAudio();
    if (m_bSlideShow && GetSafeHwnd())
        SetTimer(GetSafeHwnd(), kSlideShowTimer, static_cast<UINT>(FlipDelay()));
}

void Viewer::OnTimer(UINT_PTR id)
{
    switch (id) {
    case kHideCursorTimer: {
        KillTimer(GetSafeHwnd(), kHideCursorTimer);
        const QPoint global = QCursor::pos();
        if (!m_fullScreen || !m_wndImageView || !m_wndImageView->rect().contains(m_wndImageView->mapFromGlobal(global)))
            return;
        m_ptCursorHidden = POINT{global.x(), global.y()};
        m_wndImageView->setCursor(Qt::BlankCursor);
        if (ImageView* view = m_wndImageView->GetView())
            view->setCursor(Qt::BlankCursor);
        m_cursorHidden = true;
        return;
    }
    case kDecodeProgressTimer:
        UpdateDecodeProgress();
        RefreshStatusTexts();
        return;
    case kSlideShowTimer: OnSlideShowStep(); return;
    case kCategoryRefreshTimer:
        KillTimer(GetSafeHwnd(), kCategoryRefreshTimer);
        ++m_categoryRefreshes;
        if (m_shell)
            m_shell->RefreshCategoryAccelerators(this);
        if (m_categoryRefreshAgain) {
            m_categoryRefreshAgain = false;
            SetTimer(GetSafeHwnd(), kCategoryRefreshTimer, 200);
        } else {
            m_categoryRefreshPending = false;
        }
        return;
    default: OnInputTimer(id); return;
    }
}

void Viewer::ShowCursorAgain()
{
    if (!m_cursorHidden)
        return;
    m_cursorHidden = false;
    if (!m_wndImageView)
        return;
    m_wndImageView->unsetCursor();
    if (ImageView* view = m_wndImageView->GetView())
        view->RefreshCursor();
}

void Viewer::OnViewMouseMoved(QPoint global)
{
    if (m_cursorHidden &&
        (std::abs(global.x() - m_ptCursorHidden.x) > 3 || std::abs(global.y() - m_ptCursorHidden.y) > 3))
        ShowCursorAgain();
    if (GetKeyState(VK_SHIFT) < 0)
        UpdatePixelReadout();
    if (!m_fullScreen || !GetSafeHwnd())
        return;
    bool blank = true;
    WithViewerOptions([&](CViewerOptions& viewer) { blank = viewer.ViewerBlankCursor != 0; });
    KillTimer(GetSafeHwnd(), kHideCursorTimer);
    if (blank)
        SetTimer(GetSafeHwnd(), kHideCursorTimer, 1000);
}

void Viewer::OnZoomTo()
{
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    if (!view || !m_pCurImage)
        return;
    CZoomToDlg dialog(this);
    // A session shows its picture in its own views, at their zoom.
    const double percent = SessionZoomViews() ? SessionZoomViews()->GetZoomPercent() : view->GetZoom() * 100;
    dialog.m_strZoom = QString::asprintf("%.0f", percent);
    dialog.m_bKeepZoom = m_nZoomMode == 4 ? TRUE : FALSE;
    dialog.m_nZoomMode = CZoomToDlg::kPercentMode;
    dialog.OnInitDialog();
    int answer = QDialog::Rejected;
    {
        // The frame's keys stay with the dialog while it is up.
        ModalDialogScope modal(this);
        answer = dialog.exec();
    }
    if (answer != QDialog::Accepted)
        return;
    ApplyZoomTo(dialog.m_nZoomMode, CZoomToDlg::ParseZoom(dialog.m_strZoom), dialog.m_bKeepZoom != FALSE);
}

CViewTabManager* Viewer::SessionZoomViews() const
{
    return m_inEditMode ? m_viewTabs : nullptr;
}

void Viewer::ApplyZoomTo(int mode, double percent, bool keep)
{
    if (CViewTabManager* views = SessionZoomViews()) {
        if (mode == CZoomToDlg::kPercentMode && percent > 0)
            views->ZoomByHand(static_cast<int>(std::lround(percent * 100)), 10000);
        else if (mode != CZoomToDlg::kPercentMode)
            views->ZoomToFit(mode, 0);
    }
    if (mode == CZoomToDlg::kPercentMode) {
        if (percent <= 0)
            return;
        m_nZoomMode = keep ? 4 : 3;
        SetZoom(percent / 100);
        ReadAheadAgainAtLockedZoom();
    } else {
        m_nZoomMode = mode;
        m_bZoomChosen = 0;
        if (!m_bNoAutoZoom) {
            const double fit = ComputeFitZoom(mode);
            if (fit > 0)
                SetZoom(fit);
        }
        if (keep)
            m_nZoomMode = 4;
    }
    UpdateStatusBar();
}

void Viewer::UpdateDecodeProgress()
{
    Image* image = m_wndImageView && m_wndImageView->GetView() ? m_wndImageView->GetView()->GetImage() : nullptr;
    if (!image || image->IsDecodeComplete() || !m_pStatusBar) {
        if (GetSafeHwnd())
            KillTimer(GetSafeHwnd(), kDecodeProgressTimer);
        if (m_pStatusBar && m_progressShown >= 0)
            m_pStatusBar->EnablePaneProgressBar(kDecodeProgressPane, 0);
        m_progressShown = -1;
        UpdateStatusBar();
        UpdatePixelPanes();
        return;
    }
    const int position =
        orquil::viewer::DecodeProgressPosition(image->GetDecodeProgress(), image->GetNativeHeight(-1), m_progressShown);
    if (position < 0)
        return;
    if (m_progressShown < 0) {
        m_pStatusBar->EnablePaneProgressBar(kDecodeProgressPane, 10000);
        m_progressShown = 0;
    }
    m_pStatusBar->SetPaneProgress(kDecodeProgressPane, position);
    m_progressShown = position;
}

void Viewer::ShowPage(int command)
{
    if (!m_pCurImage)
        return;
    const int pages = m_pCurImage->GetPageCount();
    const int page = m_pCurImage->GetCurrentPage();
    int target = page;
    switch (command) {
    case VIEWER_VIEW_PAGEFIRST: target = 0; break;
    case VIEWER_VIEW_PAGELAST: target = pages - 1; break;
    case VIEWER_VIEW_PAGENEXT: target = std::min(page + 1, pages - 1); break;
    case VIEWER_VIEW_PAGEPREV: target = std::max(page - 1, 0); break;
    default: break;
    }
    GoToPage(target);
}

void Viewer::GoToPage(int target)
{
    if (!m_pCurImage)
        return;
    const int pages = m_pCurImage->GetPageCount();
    if (target < 0 || target >= pages || target == m_pCurImage->GetCurrentPage())
        return;
    if (ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr) {
        view->SetImage(static_cast<Image*>(nullptr), kSetImageNoRepaint, -1);
        view->SetImage(m_pCurImage, 0, target);
        const SIZE area = GetViewArea();
        view->SetFitBox(area.cx, area.cy);
        view->show();
        view->StartDecodeThread(0, kDecodeTimedRounds);
        view->CentreInOwner(0);
    } else {
        m_pCurImage->SetCurrentPage(target);
    }
    if (m_wndPageView)
        m_wndPageView->SelectPage(target);
    UpdateStatusBar();
}

void Viewer::UpdatePageView()
{
    if (!m_wndPageView)
        return;
    DirEntryRefCountPtr entry;
    if (m_pCurImage && m_nCurrent >= 0 && m_nCurrent < m_entries.GetCount())
        entry = m_entries.GetAt(m_nCurrent);
    if (!entry.IsNull() && m_wndPageView->IsShowing(entry)) {
        m_wndPageView->SelectPage(m_pCurImage->GetCurrentPage());
        return;
    }
    m_wndPageView->Clear();
    bool wanted = true;
    WithViewerOptions([&](CViewerOptions& viewer) { wanted = viewer.ViewerShowPageView != 0; });
    const bool pages = !entry.IsNull() && !m_bSlideShow && m_pCurImage->GetPageCount() > 1;
    if (pages && wanted && m_wndPageView->Load(entry)) {
        m_wndPageView->show();
        m_wndPageView->SelectPage(m_pCurImage->GetCurrentPage());
        return;
    }
    m_wndPageView->hide();
}

void Viewer::OnViewPageView()
{
    // A session hides the pane until it ends; the choice for View mode stays as it was.
    if (!m_wndPageView || !m_pCurImage || m_inEditMode || m_bSlideShow || m_bPlugInViewShown ||
        m_pCurImage->GetPageCount() <= 1)
        return;
    const bool show = !m_wndPageView->isVisible();
    WithViewerOptions([&](CViewerOptions& viewer) {
        viewer.ViewerShowPageView = show ? 1 : 0;
        viewer.Save();
    });
    if (!show) {
        m_wndPageView->hide();
        m_wndPageView->Clear();
        return;
    }
    UpdatePageView();
}

void Viewer::hideEvent(QHideEvent* event)
{
    if (m_wndPageView)
        m_wndPageView->StopWorker();
    CShellFrame::hideEvent(event);
}

void Viewer::resizeEvent(QResizeEvent* event)
{
    CShellFrame::resizeEvent(event);
}

bool Viewer::IsPlainClickMode()
{
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    if (!view || !m_pCurImage || !view->IsPanTool())
        return false;
    bool enabled = true;
    WithViewerOptions([&](CViewerOptions& viewer) { enabled = viewer.ViewerEnableClickZoom != 0; });
    return enabled;
}

void Viewer::AnimateZoomToPoint(QPoint point)
{
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    if (!view)
        return;
    const double zoom = view->GetZoom() > 0 ? view->GetZoom() : 1.0;
    const POINT scroll = view->GetScrollPosition();
    const double imageX = (scroll.x + point.x()) / zoom;
    const double imageY = (scroll.y + point.y()) / zoom;
    SetZoom(1.0);
    view->SetScrollPosition(static_cast<int>(imageX - point.x()), static_cast<int>(imageY - point.y()));
    // The user's own zoom: a new window size does not fit the picture again.
    m_bZoomChosen = 1;
}

void Viewer::RestoreSavedZoom()
{
    m_bTempZoom = false;
    const int mode = m_nSavedZoomMode == 0 && m_nZoomMode == 0 ? 3 : m_nSavedZoomMode;
    m_nZoomMode = mode;
    m_bZoomChosen = 0;
    if (mode >= 1 && mode <= 3)
        ApplyFitZoom();
    else
        SetZoom(m_dSavedZoom);
}

void Viewer::ZoomOnPress(QPoint point)
{
    const ImageView* view = m_wndImageView->GetView();
    m_ptPress = point;
    m_nSavedZoomMode = m_nZoomMode;
    m_dSavedZoom = view->GetZoom();
    AnimateZoomToPoint(point);
    m_dwZoomTick = GetTickCount();
    m_bTempZoom = true;
    m_bZoomedOnPress = true;
}

bool Viewer::OnViewLButtonDown(QPoint point, Qt::KeyboardModifiers modifiers)
{
    // Shift belongs to the selection: it never zooms.
    if ((modifiers & Qt::ShiftModifier) || !IsPlainClickMode()) {
        m_ptPress = point;
        return false;
    }
    if (m_bTempZoom) {
        RestoreSavedZoom();
        return true;
    }
    const ImageView* view = m_wndImageView->GetView();
    // A press inside the selection is the view's: its release zooms to the selection.
    if (view->HitSelection(POINT{point.x(), point.y()})) {
        m_ptPress = point;
        return false;
    }
    if (std::abs(view->GetZoom() - 1.0) > 1e-9 && !view->IsScrollable()) {
        ZoomOnPress(point);
        return true;
    }
    m_ptPress = point;
    return false;
}

bool Viewer::OnViewLButtonUp(QPoint point, Qt::KeyboardModifiers modifiers)
{
    bool taken = false;
    const ImageView* shown = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    const bool afterMaximise = m_bJustMaximized;
    if (m_bJustMaximized) {
        // The release that ends a maximise, or the click an open request came in, zooms nothing;
        // the view still ends its own drag.
        m_bJustMaximized = FALSE;
    } else if (!(modifiers & Qt::ShiftModifier) && IsPlainClickMode() &&
               !shown->HitSelection(POINT{point.x(), point.y()})) {
        const ImageView* view = shown;
        const bool held = GetTickCount() - m_dwZoomTick > 500;
        const bool moved = point != m_ptPress && held;
        const double zoom = view->GetZoom();
        if (!m_bZoomedOnPress && !moved) {
            if (std::abs(zoom - 1.0) > 1e-9 || view->IsScrollable()) {
                if (m_nZoomMode == 4 && zoom > 1) {
                    ZoomOnPress(point);
                    m_nSavedZoomMode = 4;
                } else if (ComputeFitZoom(3) >= zoom || zoom < 0.999999999) {
                    m_nSavedZoomMode = m_nZoomMode;
                    m_dSavedZoom = zoom;
                    AnimateZoomToPoint(point);
                } else {
                    RestoreSavedZoom();
                }
            }
            taken = true;
        } else if (m_bTempZoom && held) {
            RestoreSavedZoom();
            taken = true;
        }
    }
    m_bTempZoom = false;
    m_bZoomedOnPress = false;
    // Ctrl with the click brings the picture back to the fit of the frame's zoom mode.
    if (!taken && !afterMaximise && (modifiers & Qt::ControlModifier) && !m_bNoAutoZoom) {
        const double fit = ComputeFitZoom(m_nZoomMode);
        if (fit > 0) {
            m_bZoomChosen = 0;
            SetZoom(fit);
        }
    }
    return taken;
}

void Viewer::changeEvent(QEvent* event)
{
    CShellFrame::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        DropVanishedEntries();
        // The active frame of the family is the one the second-monitor window follows.
        if (CSecondMonitorBar* window = GetSecondMonitorBarSlot() ? *GetSecondMonitorBarSlot() : nullptr) {
            window->AttachToFrame(this, this);
            // A list left shown lists the pictures of the frame the user works in.
            if (window->GetMode() == CSecondMonitorBar::kFileListMode)
                EnsureSecondMonitorList();
            window->RestoreVisibility();
            SyncFilmstrip();
        }
    }
}

void Viewer::OnImageViewResized()
{
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    if (!view || !m_pCurImage)
        return;
    if (m_nZoomMode >= 1 && m_nZoomMode <= 3 && !m_bNoAutoZoom) {
        ApplyFitZoom();
        return;
    }
    view->setGeometry(0, 0, m_wndImageView->width(), m_wndImageView->height());
    view->CentreInOwner(0);
}

// ---- Status bar and title ----

namespace {

/// Text widths in the status bar's font. The panes' texts mostly repeat from one update to the
/// next, and measuring shapes the text anew every time.
class StatusTextWidths {
public:
    explicit StatusTextWidths(const QFont& font) : m_metrics(font)
    {
        static QString fontKey;
        if (const QString key = font.key(); key != fontKey || Cache().size() > 256) {
            fontKey = key;
            Cache().clear();
        }
    }
    int Of(const QString& text)
    {
        auto found = Cache().constFind(text);
        if (found == Cache().constEnd())
            found = Cache().insert(text, m_metrics.horizontalAdvance(text));
        return *found;
    }

private:
    static QHash<QString, int>& Cache()
    {
        static QHash<QString, int> widths;
        return widths;
    }
    QFontMetrics m_metrics;
};

} // namespace

namespace {

/// "*" for a picture with stored develop settings, "^" for one the viewer edited, else nothing.
std::u16string PendingChangesSign(const DirEntryRefCountPtr& entry, Image* image)
{
    std::u16string settings;
    const AssetPtr asset = entry.IsNull() ? AssetPtr() : entry->GetAsset();
    if (asset && asset->GetDevelopSettings(settings, kReadCatalogThenFile, 0) && !settings.empty())
        return u"*";
    if (image && image->GetPageResultFlag4())
        return u"^";
    return {};
}

} // namespace

void Viewer::UpdateStatusBar()
{
    SyncFilmstrip();
    if (!m_pStatusBar)
        return;
    const int count = m_entries.GetCount();
    const bool shown = count > 0 && m_nCurrent >= 0 && m_nCurrent < count;
    const DirEntryRefCountPtr entry = shown ? m_entries.GetAt(m_nCurrent) : DirEntryRefCountPtr();
    std::array<QString, kViewerStatusPaneCount> texts;
    if (entry.GetEntryOrNull() != m_statusTextsEntry)
        RefreshStatusTexts();
    texts[5] = QString::fromStdU16String(m_strPaneText);
    texts[kCaptionPane] = QString::fromStdU16String(m_strInfoText);
    int page = 0;
    int pages = 0;
    if (shown && m_pCurImage) {
        pages = m_pCurImage->GetPageCount();
        page = m_pCurImage->GetCurrentPage();
        const ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
        bool panLock = false;
        WithViewerOptions([&](CViewerOptions& viewer) { panLock = viewer.ViewerPanLock != 0; });
        // A session zooms its own views; the image view behind them keeps its old zoom.
        if (CViewTabManager* views = SessionZoomViews())
            texts[kZoomPane] = QStringLiteral("%1%2%")
                                   .arg(m_nZoomMode == 4 || panLock ? QStringLiteral("*") : QString())
                                   .arg(views->GetZoomPercent());
        else if (view)
            texts[kZoomPane] = QStringLiteral("%1%2%")
                                   .arg(m_nZoomMode == 4 || panLock ? QStringLiteral("*") : QString())
                                   .arg(static_cast<int>(view->GetZoom() * 100 + 0.5));
        texts[kInfoPane] = QStringLiteral("%1 x %2 x %3")
                               .arg(m_pCurImage->GetNativeWidth(-1))
                               .arg(m_pCurImage->GetNativeHeight(-1))
                               .arg(m_pCurImage->GetBitsPerPixel(-1));
        if (const DWORD time = m_pCurImage->GetDecodeTime(); time > 0 && m_pCurImage->IsDecodeComplete())
            texts[kTimePane] = QString::fromStdU16String(orquil::viewer::DecodeTimeText(time));
        if (m_bDecodeFailed)
            texts[kInfoPane] = Text(1511, u"The picture could not be opened.");
    } else if (shown) {
        texts[kInfoPane] = Text(1511, u"The picture could not be opened.");
    }
    texts[kPositionPane] =
        QString::fromStdU16String(orquil::viewer::PositionText(m_nCurrent, count, page, pages, true));
    if (shown) {
        bool fullPath = m_pathKeyHeld;
        WithViewerOptions([&](CViewerOptions& viewer) { fullPath = fullPath || viewer.ViewerShowFullPath != 0; });
        const std::u16string path = entry->GetPath();
        // A session shows its own state of the picture: the sign is for View.
        const std::u16string sign =
            m_inEditMode || m_bDevelopUsed ? std::u16string() : PendingChangesSign(entry, m_pCurImage);
        texts[kNamePane] = QString::fromStdU16String((fullPath ? path : FileNameOf(path)) + sign);
        std::error_code error;
        const auto size = fs::file_size(fs::path(orquil::text::Utf16ToUtf8(path)), error);
        if (!error)
            texts[kFileSizePane] = QString::fromStdU16String(FormatFileSizeShort(nullptr, size));
        texts[4] = QString::fromStdU16String(m_strDateText.substr(0, 100));
    }
    // Each pane is as wide as its text; in a narrow window the later panes give way first.
    StatusTextWidths metrics(m_pStatusBar->font());
    orquil::viewer::StatusPaneWidths widths{};
    for (int pane = 0; pane < orquil::viewer::kSizedStatusPanes; ++pane)
        widths[static_cast<std::size_t>(pane)] =
            texts[static_cast<std::size_t>(pane)].isEmpty() ? 0 : metrics.Of(texts[static_cast<std::size_t>(pane)]) + 10;
    widths[kTimePane] = metrics.Of(Text(962, u"000.00 s")) + 10;
    // The background engine's work: pane 9 for its tasks of kind 2, pane 10 for the others
    // (not in Develop, whose own work keeps the engine waiting).
    PendingTaskPanes pending = ReadPendingTaskPanes(COrquilStatusBar::GetDefaultTasks());
    if (m_inDevelopMode)
        pending.others = false;
    widths[kTypeTwoTaskPane] = pending.typeTwo ? 16 : 0;
    widths[kOtherTaskPane] = pending.others ? 20 : 0;
    widths = orquil::viewer::FitStatusPanes(widths, m_pStatusBar->width(), texts[8].isEmpty());
    for (int pane = 0; pane < orquil::viewer::kSizedStatusPanes; ++pane) {
        const int width = widths[static_cast<std::size_t>(pane)];
        m_pStatusBar->SetPaneWidth(pane, width);
        m_pStatusBar->SetPaneStyle(pane, width == 0 ? kNoBorders : 0);
    }
    const QIcon busy = pending.typeTwo || pending.others ? TaskPaneIcon(pending, style()) : QIcon();
    m_pStatusBar->SetPaneInfo(kTypeTwoTaskPane, pending.typeTwo ? COrquilStatusBar::kSecondTaskPane : 0, kNoBorders,
                              widths[kTypeTwoTaskPane]);
    m_pStatusBar->SetPaneIcon(kTypeTwoTaskPane, pending.typeTwo ? busy : QIcon());
    m_pStatusBar->SetPaneInfo(kOtherTaskPane, pending.others ? COrquilStatusBar::kTaskPane : 0, kNoBorders,
                              widths[kOtherTaskPane]);
    m_pStatusBar->SetPaneIcon(kOtherTaskPane, pending.others ? busy : QIcon());
    for (int pane = 0; pane < kViewerStatusPaneCount; ++pane)
        if (pane != kStretchPane)
            m_pStatusBar->SetPaneText(pane, texts[static_cast<std::size_t>(pane)]);
    // A long caption is cut by its pane: the tip shows it whole.
    m_pStatusBar->SetPaneTipText(kCaptionPane, texts[kCaptionPane]);
}

QString Viewer::StatusText(int pane) const
{
    return m_pStatusBar ? m_pStatusBar->GetPaneText(pane) : QString();
}

void Viewer::UpdatePixelReadout()
{
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    if (!m_pStatusBar || !m_pCurImage || !view || m_pCurImage->GetNativeWidth(-1) <= 0)
        return;
    const auto sizeText = [](const RECT& r) {
        return QStringLiteral("(%1x%2)").arg(r.right - r.left).arg(r.bottom - r.top);
    };
    // The colour is the one on screen, after colour management and scaling, not the stored pixel.
    const auto pixelText = [this](POINT image, COLORREF colour) {
        return QStringLiteral("(%1,%2) - %3: %4, %5, %6")
            .arg(image.x)
            .arg(image.y)
            .arg(Text(26634, u"RGB"))
            .arg(GetRValue(colour))
            .arg(GetGValue(colour))
            .arg(GetBValue(colour));
    };
    const QPoint cursor = QCursor::pos();
    QString text;
    if (const RECT selection = view->GetSelection(1);
        selection.right > selection.left && selection.bottom > selection.top) {
        text = sizeText(selection);
    } else if (CEditDIBView* edit = m_inEditMode ? GetEditView() : nullptr) {
        const QPoint local = edit->mapFromGlobal(cursor);
        const POINT image = edit->ViewToImage(POINT{local.x(), local.y()});
        const CDIBPtr picture = edit->GetImage();
        const RECT client = edit->GetClientRect();
        const bool inside = picture.IsValid() && local.x() >= client.left && local.x() < client.right &&
                            local.y() >= client.top && local.y() < client.bottom && image.x >= 0 && image.y >= 0 &&
                            image.x < picture->GetWidth() && image.y < picture->GetHeight();
        if (!inside)
            return;
        if (const std::optional<COLORREF> colour = m_pStatusBar->ReadPixel(edit, cursor))
            text = pixelText(image, *colour);
    } else if (!m_inEditMode) {
        // The view is as large as the part of the picture it shows: inside it is on the picture.
        const QPoint local = view->mapFromGlobal(cursor);
        const double zoom = view->GetZoom();
        if (!view->isVisible() || !view->rect().contains(local) || zoom <= 0)
            return;
        const POINT scroll = view->GetScrollPosition();
        const POINT image{static_cast<LONG>((scroll.x + local.x()) / zoom),
                          static_cast<LONG>((scroll.y + local.y()) / zoom)};
        if (const std::optional<COLORREF> colour = m_pStatusBar->ReadPixel(view, cursor))
            text = pixelText(image, *colour);
    }
    if (text.isEmpty())
        return;
    text.truncate(160);
    m_pStatusBar->SetPaneWidth(kCaptionPane, QFontMetrics(m_pStatusBar->font()).horizontalAdvance(text) + 10);
    m_pStatusBar->SetPaneStyle(kCaptionPane, 0);
    m_pStatusBar->SetPaneText(kCaptionPane, text);
}

void Viewer::UpdateTitle()
{
    std::u16string title;
    if (const DirEntryRefCountPtr entry = GetCurrentEntry(); !entry.IsNull()) {
        bool fullPath = false;
        WithViewerOptions([&](CViewerOptions& viewer) { fullPath = viewer.ViewerShowFullPath != 0; });
        title = fullPath ? entry->GetPath() : FileNameOf(entry->GetPath());
        if (!m_bDevelopUsed)
            title += PendingChangesSign(entry, m_pCurImage);
        title += u" - ";
    }
    const std::u16string program = orquil::lang::LoadString(kProgramTitleString);
    title += program.empty() ? std::u16string(u"Orquil Vantor 7") : program;
    setWindowTitle(QString::fromStdU16String(title));
}

// ---- Commands ----

bool Viewer::OnFrameCommand(WORD command)
{
    // Every command the frame executes comes this way; state updates do not.
    EnsureUsageTracker();
    // In Edit mode the zoom commands act on the edit views, not on the viewer's picture.
    if (OnEditModeZoomCommand(command)) {
        UpdateStatusBar();
        return true;
    }
    if (OnViewerCommand(command))
        return true;
    if (m_periphery && m_periphery->OnCommand(command))
        return true;
    switch (command) {
    case NEXTIMAGE: OnNext(); return true;
    case PREVIMAGE: OnPrevious(); return true;
    case kScreenCaptureCommand:
        if (ScreenCaptureSlot()) {
            const DirEntryRefCountPtr entry = GetCurrentEntry();
            const std::u16string path = entry.IsNull() ? std::u16string() : entry->GetPath();
            const std::size_t slash = path.find_last_of(u'/');
            ScreenCaptureSlot()(this, slash == std::u16string::npos ? std::u16string() : path.substr(0, slash));
        }
        return true;
    case VIEWER_ZOOM_TO: OnZoomTo(); return true;
    case VIEWER_IMAGEFLIPPER: OnImageFlipper(); return true;
    case VIEWER_TOOLS_SYNCTOFOLDER: OnSyncToFolder(); return true;
    case VIEWER_TOOLS_SLIDESHOW:
    case VIEWER_TOOLS_SLIDESHOW_SETTINGS: RunSlideShow(command == VIEWER_TOOLS_SLIDESHOW_SETTINGS); return true;
    case VIEWER_VIEW_FULLSCREEN: OnViewFullScreen(); return true;
    case VIEWER_VIEW_PAGEFIRST:
    case VIEWER_VIEW_PAGENEXT:
    case VIEWER_VIEW_PAGEPREV:
    case VIEWER_VIEW_PAGELAST: ShowPage(command); return true;
    case VIEWER_VIEW_PAGEVIEW: OnViewPageView(); return true;
    case VIEWER_VIEW_INFOPALETTE:
    case VIEWER_VIEW_FILMSTRIP: {
        bool enabled = false, checked = false;
        GetMenuCommandState(command, enabled, checked);
        if (enabled) {
            if (command == VIEWER_VIEW_FILMSTRIP)
                OnViewFilmstrip();
            else
                OnViewInfoPalette();
        }
        return true;
    }
    case VIEWER_VIEW_PROPERTIES: OnViewProperties(); return true;
    case PROPERTYTAB_RIGHT:
    case PROPERTYTAB_LEFT:
    case EDIT_SETKEYWORDS:
    case VIEWER_ORGANIZE_KEYWORDS: OnPropertiesPaneCommand(command); return true;
    case VIEWER_FILE_EXIT: close(); return true;
    case ID_VIEWER_MODE_MANAGE:
        if (m_fullScreen)
            SetFullScreen(false, false);
        else
            // As the mode bar's Manage: a session ends first (or, busy, later), never left running
            // behind a hidden frame.
            OnModeManage();
        return true;
    case ID_VIEWER_STARTUP_WIZARD:
        if (m_shell)
            m_shell->OpenStartupWizard(this);
        return true;
    default:
        if (command == VIEWER_PREVIOUS_MODE)
            return OnPreviousModeCommand();
        if (OnEditModeCommand(command) || OnDevelopModeCommand(command) || OnEditCommand(command) ||
            OnViewToolsCommand(command))
            return true;
        return CShellFrame::OnFrameCommand(command);
    }
}

void Viewer::OnViewDecodeFailed()
{
    const ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    if (!view || view->GetImage() != m_pCurImage)
        return;
    m_bDecodeFailed = true;
    UpdateStatusBar();
}

std::unique_ptr<QMenu> Viewer::MakeToolbarContextMenu()
{
    if (COrquilToolBar::IsCustomizing() || !m_bottomBar || !m_bottomBar->isVisible())
        return nullptr;
    // The items as the View menu names them, when the bundle's menu has them.
    const auto menuText = [this](WORD command, const char* fallback) {
        QList<QMenu*> menus;
        if (m_wndMenuBar)
            for (QAction* top : m_wndMenuBar->actions())
                if (top->menu())
                    menus.push_back(top->menu());
        while (!menus.isEmpty()) {
            QMenu* menu = menus.takeFirst();
            for (QAction* action : menu->actions()) {
                if (action->menu())
                    menus.push_back(action->menu());
                else if (orquil::widgets::GetActionCommandId(action) == command)
                    return action->text().section(QLatin1Char('\t'), 0, 0);
            }
        }
        return QString::fromUtf8(fallback);
    };
    const std::pair<WORD, const char*> items[] = {{VIEWER_VIEW_TOOLBAR, "&Tool Bar"},
                                                  {VIEWER_VIEW_STATUSBAR, "&Status Bar"},
                                                  {VIEWER_VIEW_FILMSTRIP, "&Filmstrip"},
                                                  {0, nullptr},
                                                  {VIEWER_VIEW_PROPERTIES, "&Properties"},
                                                  {VIEWER_VIEW_HISTOGRAM, "&Histogram"},
                                                  {VIEWER_VIEW_SURVEYWINDOW, "&Navigator"},
                                                  {VIEWER_VIEW_MAGNIFYINGGLASS, "&Magnifying Glass"},
                                                  {VIEWER_VIEW_INFOPALETTE, "&Info Palette"},
                                                  {VIEWER_VIEW_PAGEVIEW, "Page &List"}};
    auto menu = std::make_unique<QMenu>(this);
    for (const auto& [command, text] : items) {
        if (!command) {
            menu->addSeparator();
            continue;
        }
        bool enabled = true;
        bool checked = false;
        GetMenuCommandState(command, enabled, checked);
        QAction* action = menu->addAction(menuText(command, text));
        action->setProperty("commandId", static_cast<int>(command));
        action->setEnabled(enabled);
        action->setCheckable(true);
        action->setChecked(checked);
        const WORD id = command;
        connect(action, &QAction::triggered, this, [this, id] { OnFrameCommand(id); });
    }
    return menu;
}

void Viewer::OnToolbarContextMenu(const QPoint& globalPoint)
{
    if (std::unique_ptr<QMenu> menu = MakeToolbarContextMenu())
        menu->exec(globalPoint);
}

namespace {

constexpr int kViewerContextMenu = 406;
constexpr int kSelectionContextMenu = 407;
constexpr int kZoomToSelectionCommand = 2338;

// Commands of the context menu that go with a feature of the program.
struct ContextFeatureCommand {
    int feature;
    WORD command;
};
constexpr ContextFeatureCommand kContextFeatureSubMenus[] = {{3, 10556}, {49, 2071}, {22, 2265}};
constexpr ContextFeatureCommand kContextFeatureCommands[] = {
    {34, 2381}, {37, 11060}, {43, 22490}, {38, 10576}, {39, 21861}, {40, 21851}, {41, 21853}, {47, 21803}, {50, 2072},
    {48, 2071}, {55, 21862}, {33, 21857}, {57, 21859}, {3, 10556},  {3, 21854},  {3, 21953},  {3, 21981}};

void RemoveCommandEverywhere(QWidget* menu, int command)
{
    for (QAction* action : menu->actions()) {
        if (action->menu())
            RemoveCommandEverywhere(action->menu(), command);
        else if (orquil::ui::GetActionCommand(action) == command)
            menu->removeAction(action);
    }
}

// The sub-menu holding the command leaves; an item of the menu itself stays.
void RemoveNestedSubMenuHolding(QWidget* menu, int command)
{
    QWidget* holder = FindMenuHoldingCommand(menu, command, nullptr);
    if (holder && holder != menu)
        RemoveSubMenuHoldingCommand(menu, command);
}

// Disabled items leave, then the sub-menus left empty and the separators left over.
void PruneDisabledItems(QWidget* menu)
{
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        if (QMenu* sub = action->menu()) {
            PruneDisabledItems(sub);
            const QList<QAction*> left = sub->actions();
            if (std::none_of(left.begin(), left.end(), [](const QAction* a) { return !a->isSeparator(); }))
                menu->removeAction(action);
        } else if (!action->isEnabled()) {
            menu->removeAction(action);
        }
    }
    RemoveRedundantMenuSeparators(menu);
}

} // namespace

void Viewer::WireMenuResourceItems(QMenu& menu)
{
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu()) {
            WireMenuResourceItems(*sub);
            continue;
        }
        const int command = orquil::ui::GetActionCommand(action);
        if (command <= 0)
            continue;
        bool enabled = true;
        bool checked = false;
        GetMenuCommandState(static_cast<WORD>(command), enabled, checked);
        if (command == VIEWER_IMAGEFLIPPER)
            checked = m_bSlideShow;
        static constexpr WORD kToggles[] = {
            VIEWER_VIEW_FULLSCREEN,   VIEWER_ZOOM_LOCK,       VIEWER_IMAGEFLIPPER,         VIEWER_VIEW_HISTOGRAM,
            VIEWER_VIEW_SURVEYWINDOW, VIEWER_VIEW_PAGEVIEW,   VIEWER_VIEW_MAGNIFYINGGLASS, VIEWER_TOOLS_SYNCTOFOLDER,
            VIEWER_VIEW_FILMSTRIP,    VIEWER_VIEW_INFOPALETTE};
        const bool toggle = std::find(std::begin(kToggles), std::end(kToggles), command) != std::end(kToggles);
        action->setEnabled(enabled);
        action->setCheckable(toggle || checked);
        action->setChecked(checked);
        const WORD id = static_cast<WORD>(command);
        connect(action, &QAction::triggered, this, [this, id] { OnFrameCommand(id); });
    }
}

void Viewer::OnViewContextMenu(POINT point)
{
    const QPoint global(point.x, point.y);
    // Shift (not with F10, which asks for the menu by key) or Ctrl: the desktop's menu of the file.
    if (!m_inEditMode && ((GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_F10) >= 0) || GetKeyState(VK_CONTROL) < 0)) {
        if (const DirEntryRefCountPtr entry = GetCurrentEntry(); !entry.IsNull()) {
            const std::u16string path = entry->GetPath();
            if (path.empty())
                QApplication::beep();
            else
                ShowShellContextMenu(GetSafeHwnd(), {path}, point.x, point.y);
            return;
        }
    }
    // On the selection its own menu: what can be done with the part chosen.
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    if (!m_inEditMode && view && view->isVisible()) {
        const QPoint local = view->mapFromGlobal(global);
        if (view->HitSelection(POINT{local.x(), local.y()})) {
            if (std::unique_ptr<QMenu> selection = orquil::ui::LoadSubMenuResource(kSelectionContextMenu, 0, this)) {
                WireMenuResourceItems(*selection);
                if (OnShowPopupMenu(selection.get()))
                    selection->exec(global);
                return;
            }
        }
    }
    // The frame's own items come from the bundle's menu; a bundle without it gets the frame's list.
    std::unique_ptr<QMenu> resource = orquil::ui::LoadSubMenuResource(kViewerContextMenu, 0, this);
    QMenu own(this);
    QMenu fallback(this);
    QMenu& menu = resource ? *resource : fallback;
    if (resource) {
        SyncDevelopMode();
        WireMenuResourceItems(menu);
        // The edits of the picture follow the mode items at the top.
        AddEditMenuItems(own);
        const QList<QAction*> items = menu.actions();
        const auto firstBreak =
            std::find_if(items.begin(), items.end(), [](const QAction* action) { return action->isSeparator(); });
        if (firstBreak != items.end())
            menu.insertActions(*firstBreak, own.actions());
        else
            menu.addActions(own.actions());
    } else {
        BuildFallbackContextMenu(menu);
    }
    AddViewToolsMenuItems(menu);
    AddViewerCommandMenuItems(menu);
    if (m_periphery)
        m_periphery->AddMenuItems(menu);
    // What the program or the picture cannot offer leaves the menu.
    for (const ContextFeatureCommand& item : kContextFeatureSubMenus)
        if (!IsFeatureEnabled(item.feature))
            RemoveNestedSubMenuHolding(&menu, item.command);
    for (const ContextFeatureCommand& item : kContextFeatureCommands)
        if (!IsFeatureEnabled(item.feature))
            RemoveCommandEverywhere(&menu, item.command);
    RemoveNestedSubMenuHolding(&menu, 22156);
    if (!IsFeatureEnabled(3)) {
        RemoveNestedSubMenuHolding(&menu, 21078);
        RemoveRedundantMenuSeparators(FindMenuHoldingCommand(&menu, VIEWER_EDITMODE, nullptr));
    }
    if (!m_pCurImage)
        for (const WORD command : {orquil::viewer::VIEWER_FILE_PRINT, WORD{2265}, WORD{2266}})
            RemoveCommandEverywhere(&menu, command);
    if (QWidget* holder = FindMenuHoldingCommand(&menu, kZoomToSelectionCommand, nullptr))
        for (QAction* action : holder->actions())
            if (orquil::ui::GetActionCommand(action) == kZoomToSelectionCommand)
                if (auto* popup = qobject_cast<QMenu*>(holder))
                    popup->setDefaultAction(action);
    PruneDisabledItems(&menu);
    // The frame's hook decides on a context menu as on any other.
    if (!OnShowPopupMenu(&menu))
        return;
    menu.exec(global);
}

void Viewer::BuildFallbackContextMenu(QMenu& menu)
{
    {
        const WORD editCommand = m_inEditMode ? VIEWER_EXITEDITMODE : VIEWER_EDITMODE;
        QAction* edit = menu.addAction(m_inEditMode ? QStringLiteral("Leave &Edit Mode") : QStringLiteral("&Edit"));
        edit->setEnabled(m_inEditMode || GetShownDIB().IsValid());
        connect(edit, &QAction::triggered, this, [this, editCommand] { OnFrameCommand(editCommand); });
        QAction* develop = menu.addAction(QStringLiteral("&Develop"));
        SyncDevelopMode();
        bool developEnabled = true;
        bool developChecked = false;
        GetMenuCommandState(VIEWER_DEVELOPMODE, developEnabled, developChecked);
        develop->setEnabled(developEnabled);
        connect(develop, &QAction::triggered, this, [this] { OnFrameCommand(VIEWER_DEVELOPMODE); });
        menu.addSeparator();
    }
    AddEditMenuItems(menu);
    const std::pair<WORD, const char*> items[] = {{NEXTIMAGE, "&Next Image"},
                                                  {PREVIMAGE, "&Previous Image"},
                                                  {0, nullptr},
                                                  {VIEWER_ZOOM_IN, "Zoom &In"},
                                                  {VIEWER_ZOOM_OUT, "Zoom &Out"},
                                                  {VIEWER_ZOOM_100, "&Actual Size"},
                                                  {VIEWER_ZOOM_LOCK, "&Lock Zoom"},
                                                  {VIEWER_ZOOM_TO, "&Zoom To..."},
                                                  {0, nullptr},
                                                  {VIEWER_VIEW_FULLSCREEN, "&Full Screen"},
                                                  {VIEWER_IMAGEFLIPPER, "&Slide Show..."},
                                                  {VIEWER_TOOLS_SLIDESHOW, "Full-Screen Slides&how"},
                                                  {0, nullptr},
                                                  {VIEWER_EDIT_COPY, "&Copy"},
                                                  {VIEWER_VIEW_HISTOGRAM, "&Histogram"},
                                                  {VIEWER_VIEW_SURVEYWINDOW, "Na&vigator"},
                                                  {VIEWER_VIEW_MAGNIFYINGGLASS, "Magnifying &Glass"},
                                                  {VIEWER_TOOLS_SYNCTOFOLDER, "S&ync to Folder..."},
                                                  {0, nullptr},
                                                  {VIEWER_AUDIO_ANNOTATION, "Audio &Annotation..."},
                                                  {0, nullptr},
                                                  {VIEWER_VIEW_PAGEFIRST, "Fi&rst Page"},
                                                  {VIEWER_VIEW_PAGEPREV, "Pre&vious Page"},
                                                  {VIEWER_VIEW_PAGENEXT, "Nex&t Page"},
                                                  {VIEWER_VIEW_PAGELAST, "Last Pa&ge"},
                                                  {VIEWER_VIEW_PAGEVIEW, "Page Vie&w"},
                                                  {VIEWER_VIEW_FILMSTRIP, "Fil&mstrip"},
                                                  {VIEWER_VIEW_INFOPALETTE, "&Info Palette"},
                                                  {0, nullptr},
                                                  {ID_VIEWER_MODE_MANAGE, "&Manage"}};

    for (const auto& [command, text] : items) {
        if (!command) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromUtf8(text));
        action->setProperty("commandId", static_cast<int>(command));
        const bool pageCommand =
            (command >= VIEWER_VIEW_PAGEFIRST && command <= VIEWER_VIEW_PAGELAST) || command == VIEWER_VIEW_PAGEVIEW;
        if (pageCommand)
            action->setEnabled(m_pCurImage && m_pCurImage->GetPageCount() > 1);
        const WORD id = command;
        connect(action, &QAction::triggered, this, [this, id] { OnFrameCommand(id); });
        if (command == VIEWER_VIEW_INFOPALETTE || command == VIEWER_VIEW_FILMSTRIP) {
            bool enabled = false, checked = false;
            GetMenuCommandState(command, enabled, checked);
            action->setEnabled(enabled);
            action->setCheckable(true);
            action->setChecked(checked);
        }
        if (command == VIEWER_VIEW_PAGEVIEW) {
            action->setEnabled(m_pCurImage && m_pCurImage->GetPageCount() > 1 && !m_bSlideShow && !m_bPlugInViewShown);
            action->setCheckable(true);
            action->setChecked(m_wndPageView && m_wndPageView->isVisible());
        }
        if (command == VIEWER_VIEW_FULLSCREEN || command == VIEWER_ZOOM_LOCK || command == VIEWER_IMAGEFLIPPER) {
            action->setCheckable(true);
            action->setChecked(command == VIEWER_VIEW_FULLSCREEN ? m_fullScreen
                               : command == VIEWER_ZOOM_LOCK     ? m_nZoomMode == 4
                                                                 : m_bSlideShow);
        }
        const std::pair<WORD, QWidget*> panes[] = {{VIEWER_VIEW_HISTOGRAM, m_wndHistogramBar},
                                                   {VIEWER_VIEW_SURVEYWINDOW, m_wndSurveyBar},
                                                   {VIEWER_VIEW_MAGNIFYINGGLASS, m_wndMagnifyBar}};
        for (const auto& [paneCommand, pane] : panes)
            if (command == paneCommand) {
                action->setCheckable(true);
                action->setChecked(pane && pane->isVisible());
            }
        if (command == VIEWER_VIEW_MAGNIFYINGGLASS)
            action->setEnabled(m_pCurImage != nullptr);
        if (command == VIEWER_TOOLS_SYNCTOFOLDER) {
            action->setCheckable(true);
            action->setChecked(m_folderSync && m_folderSync->IsRunning());
        }
        if (command == VIEWER_EDIT_COPY)
            action->setEnabled(m_pCurImage && m_pCurImage->GetFormatCode() != 0);
    }
}

void Viewer::SwitchToManageMode()
{
    if (!ConfirmLeaveImage(0))
        return;
    StopReadAhead();
    if (m_fullScreen) {
        SetFullScreen(false, false);
        WithViewerOptions([](CViewerOptions& viewer) { viewer.ViewerFullScreenMode = 1; });
    }
    DirEntryRefCountPtr entry;
    if (m_nCurrent >= 0 && m_nCurrent < m_entries.GetCount())
        entry = m_entries.GetAt(m_nCurrent);
    if (!m_shell)
        return;
    SaveBarState();
    if (isVisible())
        SaveWindowPlacement(kProgramRegistryKey, u"ModeWndPos", this);
    // The picture's spoken note does not go on over the Manage window.
    if (m_periphery)
        m_periphery->PlayAudioAnnotation(0);
    // A hidden viewer lists no folder's new pictures.
    if (m_folderSync)
        m_folderSync->Stop();
    hide();
    // Shown again, the frame goes back to Manage as its previous mode.
    m_nPreviousMode = 0;
    m_shell->ReturnToManage(this, entry);
    ClearList();
}

void Viewer::OnClose()
{
    // A preview render pumps messages: the close waits until it has unwound.
    if (m_editMgr && m_editMgr->IsRendering()) {
        m_editMgr->PostAction(8);
        return;
    }
    if (!ConfirmLeaveImage(0))
        return;
    if (m_shell && !m_shell->QueryCloseViewer(this))
        return;
    LeaveEditSession();
    StopReadAhead();
    if (isVisible() && !m_fullScreen)
        SaveBarState();
    if (m_shell)
        m_shell->OnViewerClosed(this);
}

// ---- Input ----

void Viewer::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void Viewer::dropEvent(QDropEvent* event)
{
    // The frame's own file dragged out and let go over it again changes nothing.
    if (auto* source = qobject_cast<QWidget*>(event->source()); source && (source == this || isAncestorOf(source)))
        return;
    std::vector<std::u16string> paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile().toStdU16String());
    if (paths.empty())
        return;
    event->acceptProposedAction();
    raise();
    OnDropFiles(paths);
}

bool Viewer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_wndImageView && event->type() == QEvent::Resize) {
        OnImageViewResized();
        if (m_pPlugInView)
            m_pPlugInView->setGeometry(m_wndImageView->rect());
    }
    if (event->type() == QEvent::MouseMove)
        OnViewMouseMoved(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    if (view && watched == view &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
         event->type() == QEvent::MouseMove) &&
        OnViewRightButton(view, static_cast<QMouseEvent*>(event), event->type()))
        return true;
    if (view && watched == view &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            const bool taken = event->type() == QEvent::MouseButtonPress
                                   ? OnViewLButtonDown(mouse->position().toPoint(), mouse->modifiers())
                                   : OnViewLButtonUp(mouse->position().toPoint(), mouse->modifiers());
            if (taken)
                return true;
        }
    }
    // The look-ahead of navigation input: a decode that is not needed any more gives way.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_P && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
        // P held shows the full path of the picture.
        m_pathKeyHeld = event->type() == QEvent::KeyPress;
        UpdateStatusBar();
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Left || key == Qt::Key_Right ||
            key == Qt::Key_Escape)
            SetNavigationPending(true);
    } else if (event->type() == QEvent::MouseButtonPress) {
        SetNavigationPending(true);
    } else if (event->type() == QEvent::KeyRelease || event->type() == QEvent::MouseButtonRelease) {
        SetNavigationPending(false);
    }
    return CShellFrame::eventFilter(watched, event);
}

// ---- Develop settings flags ----

DevelopSettingsFlags Viewer::ReadDevelopSettingsFlags()
{
    DevelopSettingsFlags flags{};
    UserKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kProgramRegistryKey, 0, KEY_READ, &key.key) != 0)
        return flags;
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key.key, u"DevelopSettingsFlags", nullptr, &type, nullptr, &size) != 0 || type != REG_BINARY ||
        size != kDevelopSettingsFlagsSize)
        return flags;
    DevelopSettingsFlags read{};
    size = kDevelopSettingsFlagsSize;
    if (RegQueryValueExW(key.key, u"DevelopSettingsFlags", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size) !=
            0 ||
        size != kDevelopSettingsFlagsSize)
        return flags;
    return read;
}

void Viewer::WriteDevelopSettingsFlags(const DevelopSettingsFlags& flags)
{
    UserKey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kProgramRegistryKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                        &key.key, nullptr) != 0)
        return;
    RegSetValueExW(key.key, u"DevelopSettingsFlags", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&flags),
                   kDevelopSettingsFlagsSize);
}
