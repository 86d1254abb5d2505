#pragma once
// The print dialog: a live preview of the laid-out pages between the settings of the chosen
// print format, the printer, the page range and the copies. Laying out runs on a worker of its
// own, the preview decodes on a second one; both are stopped and joined before anything they
// read changes and before the dialog goes away.

#include "output/print/CPrintImage.h"
#include "output/print/Pagination.h"
#include "output/print/ContactSheetFiles.h"
#include "output/print/PrintColorManagement.h"
#include "output/print/PrintFormats.h"
#include "output/print/PrintSettings.h"

#include "core/CMultiMonitorColorManager.h"
#include "platform/window/CWindowBase.h"

#include <QDialog>
#include <QImage>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class CImageProfileResolver;
class CMetadataHandler;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QPageSize;
class QLineEdit;
class QPrinter;
class QEventLoop;
class QProgressDialog;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QLayout;

namespace orquil::print {

class CContactSheetPane;
class CHeaderFooterPane;
class CPageSettingsPane;
class CPrintPreview;

/// A sheet file's margin typed in pixels: a whole number from 0 to half the output side; none
/// for anything else.
std::optional<int> CheckSheetMargin(const std::u16string& text, int outputSide);
/// A small drawing of a layout's cells on portrait paper, for the layout list.
QImage LayoutPreview(const CLayout& layout, QSize size);
/// The name under which the PDF queue is listed; printing there needs no print system.
std::u16string PdfPrinterName();

class CPrintDlg : public QDialog, public CWindowBase {
public:
    explicit CPrintDlg(QWidget* parent = nullptr);
    ~CPrintDlg() override;

    // Set before the dialog runs.
    void SetMode(int mode) { m_mode = mode; }
    int GetMode() const { return m_mode; }
    void SetSettingsKey(std::u16string key) { m_settingsKey = std::move(key); }
    const std::u16string& SettingsKey() const { return m_settingsKey; }
    void SetApplicationTitle(std::u16string title) { m_appTitle = std::move(title); }
    void SetGuideFileName(std::u16string name) { m_guideFile = std::move(name); }
    const std::u16string& GetGuideFileName() const { return m_guideFile; }
    void SetZoom(double zoom) { m_zoom = zoom; }
    void SetSourceRect(const RECT& rect) { m_sourceRect = rect; }
    void SetInMemoryImages(bool inMemory) { m_inMemory = inMemory; }
    void SetVisibleRun(bool visible) { m_visibleRun = visible; }
    /// The caption of the image at an index, from the caption template.
    void SetCaptionExpander(std::function<std::u16string(int, const std::u16string&)> expand)
    {
        m_expandCaption = std::move(expand);
    }
    /// The metadata fields the caption's field picker offers; none: the picker inserts the file name.
    void SetMetadataHandler(CMetadataHandler* handler) { m_metadata = handler; }
    CMetadataHandler* GetMetadataHandler() const { return m_metadata; }
    void AddImage(std::unique_ptr<CPrintImage> image)
    {
        m_images.push_back(std::move(image));
        m_imageProfiles.reset();
    }
    int GetImageCount() const { return static_cast<int>(m_images.size()); }
    CPrintImage* GetImage(int index) const
    {
        return index >= 0 && index < GetImageCount() ? m_images[static_cast<std::size_t>(index)].get() : nullptr;
    }
    /// Deletes the print images (and the documents they own).
    void ClearImages();

    /// Loads the settings, builds the panes and starts the first layout (also run by exec()).
    void Initialise();
    int exec() override;

    // What the panes change.
    int GetFormat() const { return m_format; }
    void SelectFormat(int format);
    FullPageSettings& FullPage() { return m_full; }
    ContactSheetSettings& ContactSheet() { return m_sheet; }
    /// The layouts offered for the current paper, in list order.
    std::vector<int> OfferedLayouts() const;
    int GetLayoutId() const { return m_layoutId; }
    /// Metric units offer the metric-only layout and the metric titles (the user's locale by
    /// default).
    void SetMetricUnits(bool metric);
    QComboBox* LayoutBox() const { return m_layoutBox; }
    /// Chooses a printer by name: unknown names take the default queue.
    void SetPrinter(const std::u16string& name);
    std::u16string GetPrinterName() const;
    /// Gamma correction of the pictures of the current format (0.1 to 3.0); the preview decodes again.
    void SetGamma(bool on, double gamma);
    QLineEdit* GammaEdit() const { return m_gammaEdit; }
    QComboBox* ResolutionBox() const { return m_resolutionBox; }
    QComboBox* FilterBox() const { return m_filterBox; }
    /// The paper of the chosen printer.
    void SetPaperSize(const QPageSize& size);
    /// Adds a full-page size of the user's own (inches) at the end of the size list without
    /// choosing it; a size already listed is refused with a message.
    bool AddCustomFormat(float height, float width);
    /// Removes the chosen size of the user's own; the size after it (or the last) is chosen.
    bool DeleteCustomFormat();
    QComboBox* SizeBox() const { return m_sizeBox; }
    void SetPdfOutputPath(std::u16string path);
    /// Copies of each picture in the full-page and contact-sheet formats: 1 to 9999; any other
    /// count gives 1.
    void SetCopies(int copies);
    /// Copies of the layout: 1 to 999, kept within them.
    void SetLayoutCopies(int copies);
    int GetLayoutCopies() const { return m_layoutCopies; }
    QLineEdit* LayoutCopiesEdit() const { return m_layoutCopiesEdit; }
    /// Puts the current format's settings back to their defaults and stores them; the printer,
    /// its page setup and the user's own sizes stay. The layout format has nothing to reset.
    void ResetToDefaults();
    /// The help topic of the dialog: the contact-sheet file's own page, the full-page page when
    /// the dialog was opened for full pages only, else the print dialog's page.
    int HelpContext() const;
    /// Opens the help page of the current format.
    void ShowHelp();
    int GetCopies() const { return m_copies; }
    /// Chooses to print pages first..last (1-based); false (range kept) for a range that is
    /// reversed or outside 1..9999. Print checks the range against the pages.
    bool SetPrintRange(int first, int last);
    QRadioButton* AllPagesRadio() const { return m_allPagesRadio; }
    QLineEdit* FirstPageEdit() const { return m_firstPageEdit; }
    QLineEdit* LastPageEdit() const { return m_lastPageEdit; }
    void SetLayoutId(int id);

    /// Starts a new layout of the pages after stopping both workers; false when a worker did
    /// not stop in time.
    bool Repaginate();
    bool StopPagination();
    bool StopPreview();
    bool ArePagesReady() const { return m_pagesReady; }
    bool DoesNotFit() const { return m_doesNotFit; }
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    int GetCurrentPage() const { return m_currentPage; }
    void GoToPage(int page);
    const std::vector<PrintPage>& Pages() const { return m_pages; }
    const PageMetrics& Metrics() const { return m_metrics; }
    /// How many times the pages-ready notice arrived (stale ones of a stopped layout do not count).
    int PagesReadyCount() const { return m_pagesReadyCount; }
    bool IsPaginationRunning() const { return m_paginationThread.joinable() && !m_paginationDone; }
    bool IsPreviewRunning() const { return m_previewThread.joinable() && !m_previewDone; }

    /// Prints the pages of the current format; false with the dialog left open when it could not.
    /// With a calling window (or when asked) the pages go out on a print worker and the dialog
    /// ends when it is done; true then means the job was started.
    bool Print();
    void SetPrintOnWorker(bool worker) { m_printOnWorker = worker; }
    bool IsPrinting() const { return m_printThread.joinable(); }
    /// The running job's progress window, when it shows one.
    QProgressDialog* ProgressWindow() const { return m_progress; }
    /// The cancel flag of the running job (the progress window's Cancel).
    void CancelPrint() { m_cancelPrint = true; }
    /// Called with each page number as the job reaches it, on the job's thread.
    void SetPrintProgressHook(std::function<void(int page)> hook) { m_progressHook = std::move(hook); }
    int GetPagesPrinted() const { return m_pagesPrinted; }

    // The contact-sheet file format.
    void SetSheetOutput(std::u16string imagePath, std::u16string mapPath, bool imageMap, DWORD formatCode);
    const std::u16string& GetSheetImagePath() const { return m_sheetImagePath; }
    /// Sets the sheet file's page size; sides outside 1 to 3000 are refused (false).
    bool SetOutputPage(int width, int height);
    /// Replaces the overwrite question (IDYES, IDNO, IDCANCEL or the yes-to-all answer).
    void SetOverwritePrompt(std::function<int(const std::u16string& path, bool map)> prompt)
    {
        m_overwritePrompt = std::move(prompt);
    }
    /// Replaces the encoder of sheet files.
    void SetSheetEncoder(std::function<bool(const QImage&, const std::u16string&, DWORD, int)> encoder)
    {
        m_sheetEncoder = std::move(encoder);
    }
    /// The sheet file formats offered (the encoder plug-ins' formats).
    const std::vector<SheetFormat>& SheetFormats() const { return m_sheetFormats; }
    QComboBox* SheetFormatBox() const { return m_sheetFormatBox; }
    QCheckBox* ImageMapBox() const { return m_imageMapBox; }
    QLineEdit* SheetPathEdit() const { return m_sheetPathEdit; }
    QLineEdit* MapPathEdit() const { return m_mapPathEdit; }
    /// The names used before, the latest first.
    QComboBox* SheetPathBox() const { return m_sheetPathBox; }
    /// The sheet file's margins in pixels: top and bottom (0), left and right (1).
    QLineEdit* SheetMarginEdit(int axis) const { return axis == 0 || axis == 1 ? m_sheetMarginEdits[axis] : nullptr; }
    QPushButton* PrintButton() const { return m_printButton; }
    QPushButton* SheetOptionsButton() const { return m_sheetOptionsButton; }
    /// The encoder options of the chosen format: kept for the next sheet and stored on OK.
    bool ShowSheetOptions();
    CPageSettingsPane* PagePane() const { return m_pagePane; }
    CContactSheetPane* SheetPane() const { return m_sheetPane; }
    /// The header (0), footer (1) and caption (2) pages.
    CHeaderFooterPane* TextPane(int kind) const { return kind >= 0 && kind < 3 ? m_textPanes[kind] : nullptr; }
    /// Fires the start timer by hand (tests).
    void FireStartTimer();
    /// The preview's cached decode of an item, when the preview worker has made it.
    QImage PreviewPicture(const PrintItem& item) const;
    /// The frame (false) or background (true) picture the settings name, decoded once; none when
    /// the solid colour is wanted or the file cannot be read.
    QImage DecorationPicture(bool background) const;
    /// Paints the current page into an image of the given size (tests and screenshots).
    QImage RenderPreview(QSize size) const;

    // Colour management (the printer pane's colour group).
    /// The application's colour-management group; set before the dialog runs. Without it the
    /// colour choices keep their first entries and nothing is read or shared.
    void SetColorOptions(ColorOptionsRef options) { m_appColorOptions = std::move(options); }
    /// Called after a job that made its profile or intent the application's proof pair.
    void SetProofChangedNotice(std::function<void()> notice) { m_proofChanged = std::move(notice); }
    CPrintColorManagementOptions& ColorOptions() { return m_colorOptions; }
    const PrinterProfileList& PrinterProfiles() const { return m_profiles; }
    QComboBox* ColorModeBox() const { return m_colorModeBox; }
    QComboBox* ProfileBox() const { return m_profileBox; }
    QComboBox* IntentBox() const { return m_intentBox; }
    QCheckBox* Exif22Box() const { return m_exifBox; }
    QCheckBox* SoftProofBox() const { return m_softProofBox; }
    QCheckBox* GamutWarningBox() const { return m_gamutBox; }
    QLabel* ColorModeText() const { return m_colorText; }
    bool IsGamutWarningAllowed() const { return m_gamutAllowed; }
    /// The "[" key: turns the soft proof over when its box is enabled; false otherwise.
    bool ToggleSoftProof();
    /// The colour manager the preview goes through on the monitor that shows most of the dialog
    /// (soft proof of the printer profile); empty when that monitor has none.
    ColorManagerPtr PreviewColorManager() const;
    /// The monitor transform of a sheet file's preview: from sRGB, without the printer's proof.
    ColorManagerPtr SheetPreviewColorManager() const;
    /// The profile each picture's pixels are in (embedded, from its colour space, else the
    /// application's input profile), by image index; worked out once, on this thread.
    const std::vector<CString>& ImageProfiles();

    /// Close: stops and joins both workers first.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    /// Moved onto another monitor: the preview is drawn again for that monitor's profile.
    void moveEvent(QMoveEvent* event) override;

private:
    QScrollArea* ScrollingColumn(QLayout* column);
    void BuildWindow();
    void BuildColorGroup(QWidget* parent, QFormLayout* form);
    void LoadColorGroup();
    void EnableColorControls();
    void ColorChanged();
    void UpdateTitle();
    void UpdateNavigation();
    void UpdateMetrics();
    void FillLayoutList();
    void RefreshPreviewPictures();
    CommonPrintSettings& ActiveSettings();
    void OnPagesReady(unsigned generation);
    void StartPreview();
    void StopWorkers();
    /// The layout's copies edit: a count out of range beeps and is replaced at once.
    void OnLayoutCopiesEdited();
    void FinishPrint(bool started, bool cancelled, int pages, int format);
    bool WriteSheetFiles();
    int AskOverwrite(const std::u16string& path, bool map);
    /// The dialog's place and size as stored for its format, kept on the screen.
    void RestorePosition();
    /// Keeps the place and size of the shown dialog for the next time.
    void SavePosition();
    /// Tells the user why an item of a running job is not printed; on Cancel the job stops.
    /// Asks on the dialog's thread whatever thread the job draws on.
    void ReportItemFailure(const PrintItem& item, ItemDecodeFailure why);
    /// A sheet the printer would not start: told to the user, whose Cancel stops the job.
    void ReportPageFailure(const std::u16string& error);
    /// A message box on the dialog's thread, from any thread; its Cancel stops the running job.
    void AskDuringJob(const std::u16string& text, const std::u16string& caption, UINT type);
    /// Puts the text in the running job's progress window, from any thread.
    void ShowItemProgress(const std::u16string& text);
    PaginationInput MakeInput();
    void ShowSheetMargins();
    /// A sheet file's margin typed: out of range beeps and the last one comes back.
    void OnSheetMarginEdited(int axis);
    /// The save dialog for the sheet file (false) or its image map (true).
    void BrowseSheetPath(bool map);
    /// Stores the sizes of the user's own, also when no full-page job stored them.
    void KeepCustomFormats();
    /// Puts the names used at the top of their lists and stores both lists.
    void SaveFileNameHistory();
    /// Shows the pages 1 to the page count while all pages are to print.
    void ShowPageRange();
    /// The pages to print: all, or the typed range when it lies within the pages; a range that
    /// does not is refused with a warning and its wrong edit selected.
    bool TakePageRange();
    /// The index in the size list of a size (inches), -1 when it is not listed.
    int FindFullPageFormat(float height, float width) const;
    QString Text(UINT id, const char* fallback) const;

    int m_mode = 0;
    int m_format = 1;
    std::u16string m_settingsKey;
    std::u16string m_appTitle;
    std::u16string m_guideFile;
    double m_zoom = 1.0;
    RECT m_sourceRect{0, 0, 0, 0};
    bool m_inMemory = false;
    bool m_visibleRun = true;
    bool m_initialised = false;
    bool m_started = false; ///< the first layout has been started
    std::function<std::u16string(int, const std::u16string&)> m_expandCaption;
    std::shared_ptr<const std::vector<std::u16string>> m_captions;
    std::u16string m_captionTemplate;

    FullPageSettings m_full;
    ContactSheetSettings m_sheet;
    std::vector<CLayout> m_layouts;
    int m_layoutId = 1;
    bool m_metric = false;
    std::vector<std::unique_ptr<CPrintImage>> m_images;

    std::unique_ptr<QPrinter> m_printer;
    std::u16string m_printerName;
    std::u16string m_pdfPath;
    PageMetrics m_metrics;
    int m_copies = 1;
    int m_layoutCopies = 1;
    int m_rangeFirst = 1;
    int m_rangeLast = 9999;

    std::vector<PrintPage> m_pages;
    PaginationResult m_layoutResult;
    bool m_pagesReady = false;
    bool m_doesNotFit = false;
    int m_currentPage = 0;
    int m_pagesReadyCount = 0;
    unsigned m_generation = 0;

    std::thread m_paginationThread;
    std::atomic<bool> m_stopPagination{false};
    std::atomic<bool> m_paginationDone{false};
    std::shared_ptr<PaginationResult> m_pending;
    std::shared_ptr<const ContactSheetSettings> m_pendingSheet;
    std::thread m_printThread;
    std::atomic<bool> m_cancelPrint{false};
    std::function<void(int)> m_progressHook;
    int m_pagesPrinted = 0;
    QProgressDialog* m_progress = nullptr;
    // While a job started from the shown dialog runs, the loop exec() waits in for its end.
    QEventLoop* m_jobLoop = nullptr;
    std::optional<bool> m_printOnWorker;
    struct Decoration {
        std::u16string path;
        QImage picture;
    };
    mutable Decoration m_frame;
    mutable Decoration m_background;
    std::u16string m_sheetImagePath;
    std::u16string m_sheetMapPath;
    std::function<int(const std::u16string&, bool)> m_overwritePrompt;
    std::function<bool(const QImage&, const std::u16string&, DWORD, int)> m_sheetEncoder;
    QLineEdit* m_sheetPathEdit = nullptr;
    QComboBox* m_sheetPathBox = nullptr;
    QComboBox* m_mapPathBox = nullptr;
    QCheckBox* m_imageMapBox = nullptr;
    QLineEdit* m_mapPathEdit = nullptr;
    QPushButton* m_browseMapButton = nullptr;
    QLineEdit* m_sheetMarginEdits[2] = {};
    QComboBox* m_sheetFormatBox = nullptr;
    QPushButton* m_sheetOptionsButton = nullptr;
    std::vector<SheetFormat> m_sheetFormats;
    std::unique_ptr<std::uint8_t[]> m_sheetParams;
    QSpinBox* m_outputWidthSpin = nullptr;
    QSpinBox* m_outputHeightSpin = nullptr;
    std::thread m_previewThread;
    std::atomic<bool> m_stopPreview{false};
    std::atomic<bool> m_previewDone{false};
    mutable std::mutex m_previewLock;
    std::map<std::pair<int, int>, QImage> m_previewCache;

    QButtonGroup* m_formatButtons = nullptr;
    QComboBox* m_printerBox = nullptr;
    QLineEdit* m_pdfPathEdit = nullptr;
    QRadioButton* m_allPagesRadio = nullptr;
    QRadioButton* m_rangeRadio = nullptr;
    QLineEdit* m_firstPageEdit = nullptr;
    QLineEdit* m_lastPageEdit = nullptr;
    QCheckBox* m_gammaBox = nullptr;
    QComboBox* m_resolutionBox = nullptr;
    QComboBox* m_filterBox = nullptr;
    QLineEdit* m_gammaEdit = nullptr;
    QLabel* m_layoutCopiesLabel = nullptr;
    QLineEdit* m_layoutCopiesEdit = nullptr;
    QComboBox* m_sizeBox = nullptr;
    QPushButton* m_addSizeButton = nullptr;
    QPushButton* m_deleteSizeButton = nullptr;
    QComboBox* m_layoutBox = nullptr;
    QSpinBox* m_columnsSpin = nullptr;
    QSpinBox* m_rowsSpin = nullptr;
    QLabel* m_pageLabel = nullptr;
    QPushButton* m_firstButton = nullptr;
    QPushButton* m_prevButton = nullptr;
    QPushButton* m_nextButton = nullptr;
    QPushButton* m_lastButton = nullptr;
    QPushButton* m_printButton = nullptr;
    CPrintPreview* m_preview = nullptr;
    CPageSettingsPane* m_pagePane = nullptr;
    CContactSheetPane* m_sheetPane = nullptr;
    CHeaderFooterPane* m_textPanes[3] = {};
    bool m_building = false;

    CMetadataHandler* m_metadata = nullptr;
    ColorOptionsRef m_appColorOptions;
    std::function<void()> m_proofChanged;
    CPrintColorManagementOptions m_colorOptions;
    PrinterProfileList m_profiles;
    // One manager a display; the preview takes the one of the dialog's monitor.
    std::unique_ptr<CMultiMonitorColorManager> m_previewManagers;
    mutable std::unique_ptr<CMultiMonitorColorManager> m_sheetPreviewManagers;
    std::u16string m_previewMonitor;
    std::unique_ptr<CImageProfileResolver> m_profileResolver;
    std::optional<std::vector<CString>> m_imageProfiles;
    bool m_gamutAllowed = true;
    QComboBox* m_colorModeBox = nullptr;
    QComboBox* m_profileBox = nullptr;
    QComboBox* m_intentBox = nullptr;
    QCheckBox* m_exifBox = nullptr;
    QCheckBox* m_softProofBox = nullptr;
    QCheckBox* m_gamutBox = nullptr;
    QLabel* m_colorText = nullptr;
    QLabel* m_profileLabel = nullptr;
    QLabel* m_intentLabel = nullptr;
};

} // namespace orquil::print
