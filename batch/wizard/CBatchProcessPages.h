#pragma once
// The four pages of the batch-process wizard.

#include "batch/engine/BatchEngineStatus.h"
#include "batch/runners/TextLayer.h"
#include "batch/wizard/BatchPreview.h"
#include "batch/wizard/BatchPreviewTools.h"
#include "batch/wizard/CBatchProcessWizard.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class BatchPreview;
class CBatchViewTabManager;
class CImageProfileResolver;
class CMultiMonitorColorManager;
class CTabFilterPageEx;

/// The operations page: thirteen operations with check boxes between the source and result
/// rows, the saved profiles, and the files of the run.
class CBatchProcessMainPage : public orquil::ui::CPropertyPage {
public:
    static constexpr int kSourceRow = 0;
    static constexpr int kResultRow = 14;
    static constexpr int kRowCount = 15;

    CBatchProcessMainPage(BatchWizardContext& context, CDirRefTable* entries);
    ~CBatchProcessMainPage() override;

    bool OnSetActive() override;
    int OnWizardNext() override;
    /// A running render ends first.
    bool OnQueryCancel() override;
    /// The help of the operation whose page is shown, else the wizard's.
    void OnHelp() override;

    /// Renders the preview file again with the settings as they are now.
    void RequestRender();
    BatchPreview& Preview() const { return *m_preview; }
    /// The preview area: the operation's input and result as the first and second tab, with the
    /// zoom bar; Z held shows the other tab.
    CBatchViewTabManager* ViewStrip() const { return m_viewStrip; }
    bool ViewsSwapped() const { return m_swapped; }
    /// Shows the previous (-1) or next (+1) file of the list; the ends stop it.
    void StepFile(int step);
    /// The file the preview shows.
    std::u16string PreviewPath() const;
    /// The file the preview shows (the selected one, else the first); none without files.
    DirEntryRefCountPtr PreviewEntry() const;
    /// The settings page shown (of the selected operation), or none.
    CTabFilterPageEx* CurrentSettingsPage() const;
    /// The page's values changed: store them, and a user's edit switches its operation on.
    void OnParametersChanged();

    /// A row's check box was clicked (the list's check-box notification with row and column).
    void OnCheckBoxClicked(int row, int column);
    /// The row value of a list row: -1 source, 0..12 an operation, -2 all operations.
    static int RowValue(int row);
    bool IsRowChecked(int row) const;
    int SelectedRow() const;
    void SelectRow(int row);

    void LoadSelectedProfile();
    void SaveProfile();
    void SaveProfileAs();
    void DeleteProfile();
    void ResetProfile();
    void RemoveFiles(const std::vector<int>& rows);
    /// Appends the pictures among the paths (each once); false when a path was no still picture,
    /// which the page has then said.
    bool AddFiles(const std::vector<std::u16string>& paths);

    /// Asks the name for Save as; empty for no. Tests answer it themselves.
    std::function<CString()> askProfileName;
    /// Asks the files to add; none for Cancel. Tests answer it themselves.
    std::function<std::vector<std::u16string>()> askFilesToAdd;

    QTreeWidget* OperationList() const { return m_list; }
    QComboBox* ProfileBox() const { return m_profiles; }
    QPushButton* DeleteButton() const { return m_delete; }
    QListWidget* FileList() const { return m_files; }
    QTabWidget* Tabs() const { return m_tabs; }
    /// The small window that shows how far a preview render is, once it takes longer than 750 ms.
    QWidget* RenderProgress() const { return m_renderProgress; }

private:
    void FillProfiles(const CString& select);
    void SyncChecks();
    void SetRowChecked(int row, bool on);
    std::vector<CString> ProfileNames() const;

    BatchWizardContext& m_context;
    CDirRefTable* m_entries;
    QTabWidget* m_tabs;
    QTreeWidget* m_list;
    QComboBox* m_profiles;
    QPushButton* m_delete;
    QPushButton* m_save;
    QPushButton* m_reset;
    QListWidget* m_files;
    CDirRefTable m_fileEntries;
    bool m_filling = false;
    std::unique_ptr<BatchPreview> m_preview;
    std::map<int, std::unique_ptr<CTabFilterPageEx>> m_pageMap;
    int m_currentPage = -1;
    QWidget* m_pageArea;
    QLabel* m_pageTitle;
    CBatchViewTabManager* m_viewStrip;
    /// The row value shown: the source and all operations show one tab, an operation two.
    int m_shownValue = -2;
    /// The size of the first tab's last picture: a new size is fitted into the view.
    QSize m_shownSize;
    /// The zoom and the part in view of the view shown, in its picture's pixels.
    BatchPreviewViewport CurrentViewport() const;
    /// After a zoom or a scroll: renders again when the picture's scale changed, or when a part
    /// came into view that an operation running on the part in view has not rendered.
    void FollowView();
    void QueueFollowView();
    bool m_followQueued = false;
    /// The size of the picture rendered for a view and its place in the view's picture; false
    /// without one.
    bool RenderedPlace(int view, QSize& rendered, RECT& place) const;
    /// A point of a view's picture in the pixels of the picture rendered for it.
    POINT RenderedPoint(int view, POINT point) const;
    /// Rendered pixels per pixel of the view's picture (1 at the decoded scale).
    double RenderedScale(int view) const;
    /// Shows a rendered picture in a view: as the view's picture when it has the picture's size,
    /// else drawn at its place over a picture of that size.
    void ShowInView(int view, const QImage& shown, const QImage& rendered, SIZE frame, const RECT& placement);
    CDIBPtr m_viewBase[2];
    qint64 m_viewBaseKey[2] = {0, 0};
    bool m_swapped = false;
    bool m_redrawQueued = false;
    QWidget* m_renderProgress = nullptr;
    QProgressBar* m_renderBar = nullptr;
    QTimer* m_renderPoll = nullptr;
    void ShowRenderProgress();
    void HideRenderProgress();
    void UpdateSteps();
    void ClearViews();
    /// One tab for the source and all operations, two for an operation.
    void ShowStripFor(int value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    /// Z is the page's key wherever the focus is on it, before a list or box takes the letter.
    bool eventFilter(QObject* watched, QEvent* event) override;
public:
    /// The text overlay's box on the preview, which the result view lets the user drag.
    CBatchTextTool& TextTool() { return m_textTool; }
    /// A mouse message on the first (0) or second (1) tab's view at a point of its picture: the
    /// exposure page's picks and the text box's drag; true when taken.
    bool OnViewMouse(int view, UINT message, POINT point);
    /// The preview views show the pick cursor while the exposure page's pick tool is on.
    void ShowPickCursor(bool picking);
    /// Ends a drag of the text box: its new place goes into the text overlay's settings.
    void OnTextBoxMoved(const RECT& now, const RECT& before);
    /// The watermark's box on the preview, which the result view lets the user drag.
    CBatchTextTool& WatermarkTool() { return m_watermarkTool; }
    /// Ends a drag of the watermark: the box (preview pixels) is its new place in the picture,
    /// and its new size there when the drag resized it from `before`.
    void OnWatermarkBoxMoved(const RECT& now, const RECT& before);

private:
    /// The pictures shown, with the crop shade, the resize comparison or the text box drawn in.
    QImage DecorateInput(const QImage& image) const;
    QImage DecorateResult(const QImage& image);
    /// Preview pixels per pixel of the picture as it reaches the watermark; 0 without a picture.
    double WatermarkPreviewScale(QSize preview) const;
    CBatchTextTool m_textTool;
    CBatchTextTool m_watermarkTool;
    /// The result view shows a resize cursor over a grip of the watermark.
    bool m_gripCursor = false;
    /// The rotate page's reference line while it is drawn: the view (-1 none) and its ends in
    /// that view's picture.
    QImage DrawReferenceLine(const QImage& image, int view) const;
    int m_lineView = -1;
    /// The preview input the channel mixer page last made its channels of.
    qint64 m_mixerInputKey = 0;
    POINT m_lineStart{0, 0};
    POINT m_lineEnd{0, 0};
    /// Keeps the dragged text's pixels while only its place changes.
    std::unique_ptr<TextLayerRenderer> m_dragText;
    std::u16string m_lastPreviewPath;
    /// The views show the file in its own colours on each monitor: the monitors' managers, the
    /// resolver of a file's profile and the file whose profile they hold.
    std::shared_ptr<CMultiMonitorColorManager> m_colorManager;
    std::unique_ptr<CImageProfileResolver> m_profileResolver;
    std::u16string m_profiledPath;
    /// The page was left by Next: its preview waits until it is shown again.
    bool m_left = false;
    void ApplyColorProfile();
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    /// Z down (once, outside an edit field) and up again swap the views; true when taken.
    bool OnSwapKey(const QKeyEvent& event);
    void ShowViews();
    /// Gives the overlay page shown the size of the picture as it reaches its operation.
    void HandOperationInputSize();
    void SelectOperation(int value);
    void GrowToShow(QWidget& page);
};

/// The output page: destination, names, format, metadata and existing files.
class CBatchProcessOption : public orquil::ui::CPropertyPage {
public:
    CBatchProcessOption(BatchWizardContext& context, CDirRefTable* entries);

    bool OnSetActive() override;
    bool OnKillActive() override;
    int OnWizardBack() override;
    int OnWizardNext() override;
    void OnHelp() override;

    /// Appends the sequence placeholder to the template.
    void InsertSequencePlaceholder();
    void InsertSourceNamePlaceholder();
    /// Appends the tokens of the fields the user picks to the template.
    void InsertMetadataPlaceholder();
    /// The field picker: the chosen fields as "<group:field>" tokens, nothing when cancelled;
    /// set over the host's data manager, unset (the command disabled) without one.
    std::function<std::optional<std::u16string>(QWidget* owner)> pickFields;
    /// The sample name of the first file.
    QString Sample() const;
    void StoreSettings();

    QRadioButton* BesideSource() const { return m_beside; }
    QRadioButton* SpecificFolder() const { return m_specific; }
    QComboBox* FolderBox() const { return m_folder; }
    QCheckBox* CreateSubFolder() const { return m_createSub; }
    QComboBox* SubFolderBox() const { return m_subFolder; }
    QRadioButton* KeepNames() const { return m_keepNames; }
    QRadioButton* ByTemplate() const { return m_byTemplate; }
    QComboBox* TemplateBox() const { return m_template; }
    QComboBox* FormatBox() const { return m_format; }
    QCheckBox* MetadataA() const { return m_metaA; }
    QCheckBox* MetadataB() const { return m_metaB; }
    QComboBox* ExistsBox() const { return m_exists; }
    QLineEdit* SampleField() const { return m_sample; }
    QComboBox* PixelFormatBox() const { return m_pixelFormat; }
    QPushButton* EncoderOptionsButton() const { return m_encoderOptions; }
    /// The encoder settings being edited; empty when the format has none.
    const std::vector<std::uint8_t>& EncoderBlock() const { return m_block; }
    /// The encoder's own settings dialog over the block; kept on OK, and stored as that
    /// format's saved settings when the dialog asks so.
    void ShowEncoderOptions();

    /// Where the page keeps its histories; the program key unless a test moves it.
    std::u16string registryKey;

private:
    void ApplyDestinationRule();
    void ApplyNamingRule();
    void ApplyFormatChange();
    void LoadSavedBlock(std::uint32_t format);
    void FillPixelFormats();
    void RefreshSample();
    void Warn(unsigned textId, QWidget* focus);

    BatchWizardContext& m_context;
    CDirRefTable* m_entries;
    int m_start = 1;
    int m_numbers = 1;
    QRadioButton* m_beside;
    QRadioButton* m_specific;
    QComboBox* m_folder;
    QPushButton* m_browse;
    QCheckBox* m_createSub;
    QComboBox* m_subFolder;
    QRadioButton* m_keepNames;
    QRadioButton* m_byTemplate;
    QComboBox* m_template;
    QPushButton* m_insert;
    QLineEdit* m_sample;
    QComboBox* m_format;
    QCheckBox* m_metaA;
    QCheckBox* m_metaB;
    QCheckBox* m_modified;
    QCheckBox* m_catalogue;
    QComboBox* m_exists;
    QComboBox* m_pixelFormat;
    QPushButton* m_encoderOptions;
    std::vector<std::uint8_t> m_block;
    std::uint32_t m_blockFormat = 0;
    int m_pixelFormatValue = -1;
};

/// The progress page: starts the engine when shown, follows its events, and moves on by itself
/// when the engine stops.
class CBatchProcessProgress2 : public orquil::ui::CPropertyPage {
public:
    CBatchProcessProgress2(BatchWizardContext& context, CDirRefTable* entries);
    ~CBatchProcessProgress2() override;

    bool OnSetActive() override;
    bool OnKillActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;
    /// Cancel asks whether to stop a run; true lets the sheet close.
    bool OnQueryCancel() override;
    void OnHelp() override;

    /// Stops a run and waits for its worker; the page then leaves the engine alone.
    void Shutdown();

    /// The engine's message, on the page's own thread: the answer 7 stops the run.
    std::intptr_t OnEngineMessage(const BatchEngineStatus& status);

    bool IsRunning() const { return m_running; }
    bool StopRequested() const { return m_stop.load(); }
    QProgressBar* FileBar() const { return m_fileBar; }
    QProgressBar* OperationsBar() const { return m_operationsBar; }
    QProgressBar* OperationBar() const { return m_operationBar; }
    QLabel* CountText() const { return m_count; }
    QLabel* TimeText() const { return m_time; }
    /// The last source and result of the run, as shown.
    QLabel* SourceThumbnail() const { return m_sourceView; }
    QLabel* ResultThumbnail() const { return m_resultView; }
    /// Whether the sizes of the run's files are known (read off this thread).
    bool SizesKnown() const { return m_sizesKnown; }
    /// The pixels still to process; -1 before the sizes are known.
    double WorkLeft() const { return m_workLeft; }

private:
    class Bridge;
    struct ExistQuestion;
    /// The worker's question about an existing output, asked on this thread; the worker waits
    /// until it is answered or the run stops.
    int AskOutputExists(const CString& text, bool& applyToAll);
    /// Keeps the original of a source about to be replaced by its result (on this thread).
    bool KeepOriginal(const DirEntryRefCountPtr& source, const CString& path);
    /// Answers an open question with skip and closes its box, so a stopping worker never waits.
    void ReleaseExistQuestion();
    void StopEngine();
    void JoinEngine();
    void JoinSizes();
    void UpdateEstimate(int fileIndex);
    void UpdateThumbnails();
    void CarryOverCatalogueInfo();

    BatchWizardContext& m_context;
    std::unique_ptr<Bridge> m_bridge;
    std::atomic<bool> m_stop{false};
    std::mutex m_existLock;
    std::shared_ptr<ExistQuestion> m_existQuestion; ///< guarded by m_existLock
    QPointer<QDialog> m_existBox;
    bool m_running = false;
    bool m_started = false;
    bool m_shutDown = false;
    QProgressBar* m_fileBar;
    QProgressBar* m_operationsBar;
    QProgressBar* m_operationBar;
    QLabel* m_count;
    QLabel* m_file;
    QLabel* m_operation;
    QLabel* m_time;
    QLabel* m_sourceView;
    QLabel* m_resultView;
    std::thread m_sizes;
    std::vector<long long> m_areas;
    bool m_sizesKnown = false;
    double m_workLeft = -1.0;
    DWORD m_fileStart = 0;
};

/// The finish page: how the files ended, the log, and the last profile used.
class CBatchProcessFinish : public orquil::ui::CPropertyPage {
public:
    CBatchProcessFinish(BatchWizardContext& context, CDirRefTable* entries);

    bool OnSetActive() override;
    bool OnWizardFinish() override;
    int OnWizardBack() override { return orquil::ui::kWizardStay; }
    void OnHelp() override;

    /// Whether an output file lies in the host's browsed folder.
    bool OutputsInBrowsedFolder() const;
    /// The output of each file of the list, empty for a file without one.
    std::vector<std::u16string> OutputPaths() const;
    void CopyOutputsAsHtml();
    /// Shows the first output in the file manager.
    bool OpenOutputFolder();

    int files = 0;
    int succeeded = 0;
    int warned = 0;
    int failed = 0;

private:
    void Count();

    BatchWizardContext& m_context;
    CDirRefTable* m_entries;
    QLabel* m_files;
    QLabel* m_succeeded;
    QLabel* m_warned;
    QLabel* m_failed;
    QCheckBox* m_browse;
};
