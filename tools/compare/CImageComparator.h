#pragma once
// The image comparison window: one to four selected images side by side in panes with their own
// zoom, histogram and caption of compared properties, synchronised zoom and scrolling, a file
// pane with the thumbnails of every compared image to tick, rate, label, remove or delete, and a
// properties panel in single-image mode. Finishing tags the ticked images and hands them back to
// the browser, which selects them.

#include "filemodel/CDirRefTable.h"
#include "imaging/CDIBPtr.h"
#include "platform/window/CWindowBase.h"
#include "tools/compare/CThumbListView.h"
#include "tools/compare/ComparisonSession.h"
#include "tools/compare/PaneLayout.h"
#include "tools/compare/PropertyCompare.h"

#include <QColor>
#include <QMainWindow>
#include <QPointer>
#include <QTextDocument>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class CDataManager;
class CImageProfileResolver;
class COptions;
class IBrowser;
namespace orquil {
class CPropertyList;
}
class HistogramDisplay;
class Image;
class ImageView;
class QAction;
class QDockWidget;
class QToolButton;
class QSplitter;
class QTabWidget;
struct SaveAsRequest;
class CImageComparator;
class CImageViewFrame;
class CZoomToDlg;
class CDlgComparePropsMain;
class MagnifyWindow;
class CMagnifySettingsWnd;
class QLabel;
class SurveyWindow;
class QSlider;
class QMenu;
class QPoint;

namespace orquil::compare {

/// The commands of the comparison window.
enum CompareCommand : int {
    kCmdActualSize = 2254,
    kCmdFitWidth = 2300,
    kCmdFitHeight = 2301,
    kCmdFitImage = 2253,
    kCmdZoomTo = 2302,
    kCmdZoomIn = 2238,
    kCmdZoomOut = 2239,
    kCmdZoomLock = 2277,
    kCmdPanLock = 2160,
    kCmdOneImage = 2164,
    kCmdTwoImages = 2165,
    kCmdThreeImages = 2166,
    kCmdFourImages = 2167,
    kCmdNextImage = 1992,
    kCmdPreviousImage = 1993,
    kCmdHistograms = 2088,
    kCmdHistGrey = 2089,
    kCmdHistRed = 2090,
    kCmdHistGreen = 2091,
    kCmdHistBlue = 2092,
    kCmdExposureWarnings = 22109,
    kCmdNearestNeighbour = 2340,
    kCmdCaptions = 2351,
    kCmdPrevNextButtons = 10385,
    kCmdPropertiesPanel = 10422,
    kCmdToneCurve = 10419,
    kCmdSaveAs = 2280,
    kCmdDelete = 2261,
    kCmdRemove = 2255,
    kCmdToggleKeep = 2489,
    kCmdToggleTag = 12210,
    kCmdClose = 2326,
    kCmdPropertiesToShow = 2490,
    kCmdHelp = 2241,
    kCmdFinish = 1429,
    kCmdCategoryFirst = 8000,
    kCmdCategoryLast = 9500,
};

/// A command's state as its update handler gives it.
struct CommandState {
    bool enabled = false;
    bool checked = false;
};

/// The caption line under a pane: rich text of the comparison's subset, shown read-only.
class CCompareMenu : public QWidget {
public:
    explicit CCompareMenu(QWidget* parent = nullptr);
    /// False, with the caption emptied, for text outside the subset.
    bool SetRichText(const std::u16string& rtf);
    QTextDocument& GetDocument() { return m_document; }
    /// The caption's text as shown, without markup.
    QString GetPlainText() const { return m_document.toPlainText(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTextDocument m_document;
};

/// The pane set: up to four panes with their views, captions, histograms and button bars.
class CImageBar : public QWidget {
public:
    explicit CImageBar(CImageComparator& frame, QWidget* parent = nullptr);
    ~CImageBar() override;

    ImageView* GetView(int pane) const;
    CCompareMenu* GetCaption(int pane) const;
    HistogramDisplay* GetHistogram(int pane) const;
    QWidget* GetPaneWindow(int pane) const;
    QWidget* GetButtonBar(int pane) const;
    void Relayout(int count);
    int GetPaneCount() const { return m_paneCount; }
    void SetPaneCount(int count) { m_paneCount = count; }
    void SetShowCaptions(bool on) { m_showCaptions = on; }
    void SetShowButtons(bool on) { m_showButtons = on; }
    bool GetShowCaptions() const { return m_showCaptions; }
    bool GetShowButtons() const { return m_showButtons; }
    void SetHistogramOptions(bool show, bool grey, bool red, bool green, bool blue);
    bool GetShowHistograms() const { return m_showHistograms; }
    /// Shows the image (owned from here on; null clears the pane), decoded at its own size, from
    /// a RAW file's embedded preview when useEmbeddedPreview is set. While the cache is on, the
    /// picture of pane 0 goes into the cache.
    void SetPaneImage(int pane, Image* image, bool useEmbeddedPreview = false);

    // The single-image cache: the last four pictures shown in one-image mode, newest first,
    // so stepping back and forth among them decodes nothing again.
    /// Turns the cache on (one-image mode) or off (the cache is cleared).
    void SetCaching(bool on);
    bool IsCaching() const { return m_caching; }
    /// The cached picture of the file (its source path compared exactly); null when none.
    Image* FindCachedImage(const std::u16string& path) const;
    /// Shows the cached picture of the file in the pane; false when there is none.
    bool ShowCachedImage(int pane, const std::u16string& path);
    /// Frees every cached picture but the ones shown, which their views keep.
    void ClearImageCache();
    int GetCachedCount() const;
    void UpdatePaneHistogram(int pane);
    void SetZoom(double percent, int pane);
    double GetZoom(int pane) const;
    void ZoomIn(bool allPanes);
    void ZoomOut(bool allPanes);
    double GetFitWidthZoom(int pane) const;
    double GetFitHeightZoom(int pane) const;
    double GetFitZoom(int pane) const;
    /// Scrolls every other pane by the amount the active pane was asked to scroll (with the pan
    /// lock on); every pane then records its centre.
    void ScrollOtherPanes(int from, int dx, int dy);
    /// The point of the picture at the view's centre, kept as fractions of the picture.
    void RecordCentre(int pane);
    /// Shows the recorded point at the view's centre (a new picture, with the pan lock on).
    void RestoreCentre(int pane);
    std::pair<double, double> GetRecordedCentre(int pane) const;
    /// The colour scheme's pane, frame and separator colours and the viewer's picture background.
    void ApplyColors(COptions* options);
    /// The enabled and ticked states of every pane's own buttons.
    void UpdatePaneButtons();
    QToolButton* GetPaneButton(int pane, int command) const;
    void SetExposureWarnings(bool under, bool over, int underThreshold, int overThreshold);
    void SetResampleMode(int mode);
    /// One display colour manager per pane and the resolver of the pictures' profiles.
    void SetColorManagement(COptions* options);
    /// Every pane's view sharpens a picture shown reduced once it is drawn, as the viewer does
    /// when its option asks for it.
    void SetQualityRender(bool on);
    /// Gives the pane's colour manager the profile of the picture at the path ("" for none).
    void ApplyProfile(int pane, const std::u16string& path);
    /// Entries dropped on a pane: a single one shows there when it is compared.
    void DropOnPane(int pane, const CDirRefTable& entries);
    /// The pane a point of this window lies in; -1 when none.
    int PaneAt(QPoint point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    /// A press in a pane's view makes that pane active.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Slot;
    /// Shows the picture in the pane's view, owned by the view or not, and follows it with the
    /// fit, the colour profile and the histogram.
    void ShowInPane(int pane, Image* image, bool owned);
    /// Puts a picture in front of the cache; the oldest of four leaves it.
    void CacheImage(std::unique_ptr<Image> image);
    /// A cached picture leaving the cache: a view showing it takes it over, else it is freed.
    void DropCached(std::unique_ptr<Image> image);

    CImageComparator& m_frame;
    std::array<std::unique_ptr<Slot>, kMaxPanes> m_slots;
    std::array<std::unique_ptr<Image>, 4> m_cache;
    bool m_caching = false;
    std::unique_ptr<CImageProfileResolver> m_profiles;
    int m_paneCount = 0;
    QColor m_background;
    QColor m_separator;
    bool m_showCaptions = false;
    bool m_showButtons = false;
    bool m_showHistograms = false;
    std::array<bool, 4> m_channels{true, false, false, false};
};

} // namespace orquil::compare

class CImageComparator : public QMainWindow, public CWindowBase {
public:
    /// entries: the images to compare; the browser, data manager and options may be null (tests).
    CImageComparator(const CDirRefTable& entries, CDataManager* dataManager, IBrowser* browser, COptions* options,
                     QWidget* categoryTree);
    ~CImageComparator() override;

    /// Shows the first images in panes and fills the file pane; once after construction.
    void LoadComparison();

    orquil::compare::CComparisonSession& GetSession() { return m_session; }
    orquil::compare::CImageBar& GetImageBar() { return *m_imageBar; }
    CAddFileView& GetFileList() { return *m_fileList; }
    orquil::CPropertyList* GetPropertyList() const { return m_propertyList; }
    QDockWidget* GetPropertiesDock() const { return m_propertiesDock; }
    QDockWidget* GetFilePaneDock() const { return m_filePaneDock; }
    QSplitter* GetPanelSplitter() const { return m_panelSplitter; }
    QTabWidget* GetPanelTabs() const { return m_panelTabs; }
    /// The help topic F1 opens: that of the panel's tab holding the focus, else the window's.
    std::u16string GetHelpTopic() const;
    bool OpensMaximized() const { return m_openMaximized; }

    /// The preview window over the list's images (the selected one first), the comparison
    /// disabled while it is open; the open one when there is one, null for an empty list.
    CImageViewFrame* OpenPreview();
    CImageViewFrame* GetPreview() const { return m_preview.get(); }
    /// The display gamma of the thumbnails and the preview.
    void SetGamma(double gamma)
    {
        m_gamma = gamma;
        m_fileList->SetGamma(gamma);
    }

    /// Runs a command; false when it is disabled.
    bool RunCommand(int command);
    orquil::compare::CommandState GetCommandState(int command);
    /// The state of a pane's own button: its zoom, or whether it shows a picture.
    orquil::compare::CommandState GetPaneCommandState(int pane, int command);
    /// The context item's entry (kind 8 of the browser's entry sources).
    void GetContextEntry(CDirRefTable& out) const { m_session.GetContextEntry(out); }

    /// A new document of the entry; null when it cannot be opened.
    std::unique_ptr<Image> LoadImageForEntry(int entry);
    /// Shows the entry in the pane: in one-image mode from the cache when it holds the file,
    /// else a new document. A file that cannot be opened clears the pane when clearOnFailure is
    /// set; false then.
    bool ShowEntryInPane(int pane, int entry, bool clearOnFailure);
    /// Whether a RAW entry's pane may show the file's embedded preview: the display option
    /// "UseRAWEmbeddedPreview" (on without options), never with an XMP sidecar (the developed
    /// look differs from the camera's) nor for other files.
    bool UseEmbeddedPreview(const DirEntryRefCountPtr& entry);
    /// The caption of an entry: plain TAB text, or the rich text with differences in bold.
    std::u16string BuildInfoText(int entry, bool plain);
    /// Rebuilds every shown pane's caption; with two panes the second one's also tells how its
    /// picture's mean colour differs from the first's.
    void RefreshCaptions();
    /// How the second pane's picture differs from the first pane's in mean hue, saturation and
    /// lightness, in per cent of the first's means, while exactly two panes show pictures of one
    /// size; nothing otherwise. Measured again only when either picture changes.
    std::optional<std::array<float, 3>> GetColourDifference();
    void RefreshPropertiesPanel(int entry);
    void UpdateTitle();
    void ShowImageInPane(const std::u16string& path, int pane);
    void SetActivePane(int pane);
    void ShowNextImage(int pane, bool forward);
    /// The list index of the next (previous) image for the pane that no other pane shows.
    int FindOtherImage(int pane, bool forward) const;
    bool GetPanLock() const { return m_panLock; }
    bool IsSingleImageMode() const { return m_singleImage; }
    /// Picks what a caption's basic values are made of; tests give fixed ones.
    void SetBasicValuesProvider(std::function<orquil::compare::BasicValues(const DirEntryRefCountPtr&)> provider)
    {
        m_basicValues = std::move(provider);
    }
    /// The categories pop-up for the context item (message 1432); null without a catalogue.
    QMenu* BuildCategoryPopup();
    /// A command of that pop-up on the context item: a category toggles, 9501 removes them all,
    /// 9502 creates a category.
    bool ApplyCategoryCommand(int command);
    /// The create-category dialog over every category of the catalogue; true when one was made.
    bool CreateCategory();
    /// The Manage frame's category tree shows the categories of the context item again.
    void RefreshCategoryTree();
    /// The context menu of the active pane: zoom, stepping, rating, label, the categories of
    /// the pane's picture, keeping, removing, saving and deleting.
    std::unique_ptr<QMenu> BuildPaneMenu();
    /// Shows the pane menu at a screen point and runs what was chosen.
    void ShowPaneMenu(QPoint global);
    /// Runs a pane menu in place of showing it (tests); answers the chosen item or null. Empty
    /// puts the menu back.
    using PaneMenuRunner = std::function<QAction*(QMenu& menu, QPoint global)>;
    static void SetPaneMenuRunner(PaneMenuRunner runner);
    /// The survey tab's zoom slider: value x 10 percent on every pane with the zoom lock, else on
    /// the active one.
    void SetZoomFromSlider(int value);
    /// The survey tab follows the single pane's picture, scroll and zoom.
    void UpdateSurvey();
    SurveyWindow* GetSurvey() const { return m_survey; }
    QSlider* GetZoomSlider() const { return m_zoomSlider; }
    /// The magnifier tab follows the cursor over the active pane's view (view coordinates).
    void FollowMagnifier(int pane, QPoint point);
    MagnifyWindow* GetMagnifier() const { return m_magnifier; }
    CMagnifySettingsWnd* GetMagnifierSettings() const { return m_magnifierSettings; }
    QLabel* GetZoomLabel() const { return m_zoomLabel; }
    /// Runs the property settings dialog in place of its modal loop (tests); true for OK.
    static void SetPropsDialogRunner(std::function<bool(CDlgComparePropsMain&)> runner);
    /// Runs the zoom-to dialog in place of its modal loop (tests); true for OK.
    static void SetZoomDialogRunner(std::function<bool(CZoomToDlg&)> runner);
    /// Runs the Save As in place of the dialog (tests); true when a file was written.
    static void SetSaveAsRunner(std::function<bool(SaveAsRequest&)> runner);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void BuildWindow();
    void BuildCommands();
    void ApplyZoomMode(int mode);
    void RunZoomDialog();
    void RunPropertiesDialog();
    void SetLayout(int panes);
    void SetSingleImage();
    void FillPane(int pane);
    void RemoveEntryById(std::int32_t id);
    void Finish();
    void SaveAs();
    /// Deletes the active pane's file as the file operation options and the held keys say.
    void DeleteActive(orquil::compare::DeleteKeys keys = orquil::compare::HeldDeleteKeys());
    void ToggleProperties();
    void RefreshCommandStates();
    void StoreSettings();
    void RestorePlacement();
    int ActiveEntry() const;
    int ListIndexOfEntry(int entry) const;
    int EntryOfListIndex(int index) const;
    orquil::compare::BasicValues DefaultBasicValues(const DirEntryRefCountPtr& entry) const;
    /// The metadata template expanded for the entry; empty without a data manager.
    std::u16string ExpandTemplate(const DirEntryRefCountPtr& entry, const std::u16string& templateText, bool fieldNames,
                                  const std::u16string& separator) const;

    orquil::compare::CComparisonSession m_session;
    CDataManager* m_dataManager;
    IBrowser* m_browser;
    COptions* m_options;
    // The Manage frame's category tree; it may go while the window is open.
    QPointer<QWidget> m_categoryTree;
    orquil::compare::CImageBar* m_imageBar = nullptr;
    CAddFileView* m_fileList = nullptr;
    std::unique_ptr<CMyImageDecoder> m_decoder;
    QDockWidget* m_filePaneDock = nullptr;
    QDockWidget* m_propertiesDock = nullptr;
    orquil::CPropertyList* m_propertyList = nullptr;
    QSplitter* m_panelSplitter = nullptr;
    QTabWidget* m_panelTabs = nullptr;
    HistogramDisplay* m_panelHistogram = nullptr;
    MagnifyWindow* m_magnifier = nullptr;
    CMagnifySettingsWnd* m_magnifierSettings = nullptr;
    SurveyWindow* m_survey = nullptr;
    QSlider* m_zoomSlider = nullptr;
    QLabel* m_zoomLabel = nullptr;
    bool m_updatingSlider = false;
    std::unique_ptr<QMenu> m_categoryMenu;
    std::map<int, std::int64_t> m_categoryCommands;
    bool m_openMaximized = false;
    std::map<int, QAction*> m_actions;
    QMenu* m_ratingMenu = nullptr;
    QMenu* m_labelMenu = nullptr;
    int m_zoomMode = 3;
    bool m_manualZoom = false;
    bool m_zoomLock = true;
    bool m_panLock = true;
    bool m_singleImage = false;
    /// Cleared once the user ticks the load-failure box's check box.
    bool m_showLoadFailure = true;
    bool m_loadingComparison = false;
    int m_resample = 0;
    bool m_underWarning = false;
    bool m_overWarning = false;
    int m_underThreshold = 0;
    int m_overThreshold = 255;
    bool m_propertiesPanel = false;
    bool m_prevNextButtons = true;
    std::u16string m_lastFolder;
    orquil::compare::LabelSwitches m_imageText;
    std::u16string m_imageTemplate;
    orquil::compare::LabelSwitches m_panelText;
    std::u16string m_panelTemplate;
    ThumbnailLabelSettings m_thumbSettings{u"", 1, 0, 0, 0, 0, 0, 1};
    bool m_closed = false;
    double m_gamma = 1.0;
    std::unique_ptr<CImageViewFrame> m_preview;
    std::function<orquil::compare::BasicValues(const DirEntryRefCountPtr&)> m_basicValues;
    // The two pictures the colour difference was last measured on, and what it gave.
    CDIBPtr m_colourFirst;
    CDIBPtr m_colourSecond;
    std::optional<std::array<float, 3>> m_colourDifference;
};
