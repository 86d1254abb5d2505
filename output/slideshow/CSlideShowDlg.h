#pragma once
// The slideshow settings dialog: four pages (basic with a live preview of the transitions,
// advanced, captions, files) over one settings record, written back on OK when "save" is ticked.
// The same dialog, in screensaver mode, edits the screensaver's own family.

#include "output/slideshow/SlideShowStart.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;

namespace orquil::slideshow {

/// Control ids of the dialog (kept as the "controlId" property).
enum SlideShowDlgControl : int {
    kDelayEdit = 3278,
    kDelaySpin = 3292,
    kTransitionList = 3081,
    kThemeCombo = 10430,
    kEffectCombo = 21537,
    kPlaySounds = 3085,
    kStretchImages = 3087,
    kStretchVideo = 3086,
    kCacheSlider = 3084,
    kAutoHide = 3088,
    kForward = 3014,
    kReverse = 3289,
    kRandom = 3290,
    kRepeat = 3096,
    kMusicFolder = 10431,
    kMusicBrowse = 21654,
    kSaveSettings = 3097,
    kPreview = 320,
    kHeaderAlign = 3272,
    kFooterAlign = 3273,
    kHeaderBand = 3274,
    kFooterBand = 3275,
    kHeaderFont = 3106,
    kFooterFont = 3295,
    kHeaderFields = 3108,
    kFooterFields = 3293,
    kHeaderBandColor = 3104,
    kFooterBandColor = 3296,
    kBackgroundColor = 3083,
    kUncheckTransitions = 3287,
    kCheckTransitions = 3288,
    kSourceExplanation = 3352,
    kSelectionDescription = 3353,
    kDontAsk = 3354,
    kHelp = 3607,
};

/// Chooses a caption's font and text colour, both changed in place; false on Cancel. Empty: the
/// font dialog, then the colour dialog.
using CaptionFontChooser = std::function<bool(QWidget* parent, SlideLogFont& font, COLORREF& color)>;
void SetCaptionFontChooser(CaptionFontChooser chooser);
/// A caption's font and text colour chosen as one (the chooser set above, else the dialogs).
bool ChooseCaptionFont(QWidget* parent, SlideLogFont& font, COLORREF& color);
/// Chooses a colour starting from one; none on Cancel. Empty: the colour dialog.
using DialogColorChooser = std::function<std::optional<COLORREF>(QWidget* parent, COLORREF start)>;
void SetDialogColorChooser(DialogColorChooser chooser);
/// The metadata field picker: the chosen fields as placeholder tokens; none on Cancel. The program
/// installs it; without one the insert buttons are disabled.
using CaptionFieldPicker = std::function<std::optional<std::u16string>(QWidget* parent)>;
void SetCaptionFieldPicker(CaptionFieldPicker picker);

class CSlideShowDlg : public QDialog {
public:
    explicit CSlideShowDlg(QWidget* parent = nullptr);
    ~CSlideShowDlg() override;

    /// Loads every page from the record.
    void Init(CSlideShowOptions* options);
    /// The show to fill and start, and whether it is the GPU engine (which has scene modes and
    /// music, and no frame cache).
    void SetEngine(CSlideShow* engine, bool gpu);
    void SetScreenSaverMode();
    void OpenOnFileSelectionPage() { m_openOnFiles = true; }
    void HideFileSelectionPage() { m_hideFiles = true; }

    /// The entries of the frame: their kind and counts decide what the files page offers.
    void AnalyseEntries(const SlideEntryList& entries, bool fixed);
    /// The kind of selection (0 to 4) and its counts, as the files page shows them.
    void SetSourceType(int type);
    void SetCounts(int folders, int media);
    void SetListedEntries(const SlideEntryList& entries) { m_sources.listed = entries; }
    void SetListSelection(const SlideEntryList& entries);
    /// Whether the do-not-ask flag of the analysed kind leaves the choice to the dialog.
    bool ShouldAsk() const;
    /// The source chosen on the files page, or remembered for the analysed kind.
    int ChosenSource() const;
    int SourceType() const { return m_analysis.type; }

    /// Builds the pages (done by exec; tests call it to look at them).
    void Build();
    /// The OK step: false (and the dialog stays) when the delay is empty.
    bool Accept();
    /// Collects, configures and opens the show; false when it did not open.
    bool StartShow(QWidget* frame, const CaptionExpander& expander = {});
    /// The frame's colour management for the show's pictures.
    void SetColorOptions(ColorOptionsRef options) { m_colorOptions = std::move(options); }

    int exec() override;
    QWidget* Control(int id) const;
    CSlideShow* Preview() const { return m_preview.get(); }

protected:
    void accept() override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildBasicPage();
    void BuildAdvancedPage();
    void BuildTextPage();
public:
    /// A caption's font, its text colour and band colour as the page holds them (header 0, footer 1).
    const SlideLogFont& CaptionFont(int caption) const { return caption ? m_footerCaption.logFont : m_headerCaption.logFont; }
    COLORREF CaptionFontColor(int caption) const { return caption ? m_footerCaption.fontColor : m_headerCaption.fontColor; }
    COLORREF CaptionBandColor(int caption) const
    {
        return caption ? m_footerCaption.bandColorValue : m_headerCaption.bandColorValue;
    }
    QLineEdit* CaptionEdit(int caption) const { return caption ? m_footer : m_header; }

private:
    void BuildFilesPage();
    void MakePreview();
    void ApplyPreviewTransitions();
    void Save();

    CSlideShowOptions* m_options = nullptr;
    CSlideShow* m_engine = nullptr;
    bool m_gpu = true;
    bool m_screenSaver = false;
    bool m_openOnFiles = false;
    bool m_hideFiles = false;
    bool m_built = false;
    SelectionAnalysis m_analysis;
    SlideSources m_sources;
    bool m_listSelectionSource = false;

    QTabWidget* m_tabs = nullptr;
    QWidget* m_basicPage = nullptr;
    QWidget* m_filesPage = nullptr;
    QLineEdit* m_delay = nullptr;
    QListWidget* m_transitions = nullptr;
    QComboBox* m_theme = nullptr;
    QComboBox* m_effect = nullptr;
    COLORREF m_background = 0;
    QCheckBox* m_playSounds = nullptr;
    QCheckBox* m_stretchImages = nullptr;
    QCheckBox* m_stretchVideo = nullptr;
    QSlider* m_cache = nullptr;
    QCheckBox* m_autoHide = nullptr;
    QButtonGroup* m_direction = nullptr;
    QCheckBox* m_repeat = nullptr;
    QComboBox* m_music = nullptr;
    QCheckBox* m_useHeader = nullptr;
    QLineEdit* m_header = nullptr;
    QCheckBox* m_useFooter = nullptr;
    QLineEdit* m_footer = nullptr;
    QComboBox* m_headerAlign = nullptr;
    QComboBox* m_footerAlign = nullptr;
    QCheckBox* m_headerBand = nullptr;
    QCheckBox* m_footerBand = nullptr;
    /// One caption's font, colour and band controls.
    struct CaptionControls {
        QCheckBox* use = nullptr;
        QLineEdit* text = nullptr;
        QComboBox* align = nullptr;
        QCheckBox* band = nullptr;
        QPushButton* font = nullptr;
        QPushButton* fields = nullptr;
        QPushButton* bandColor = nullptr;
        SlideLogFont logFont = DefaultGuiLogFont();
        COLORREF fontColor = 0xFFFFFF;
        COLORREF bandColorValue = 0;
    };
    CaptionControls m_headerCaption;
    CaptionControls m_footerCaption;
    void EnableCaptionControls();
    void WireCaption(CaptionControls& caption);
    QButtonGroup* m_source = nullptr;
    QLabel* m_sourceExplanation = nullptr;
    QCheckBox* m_dontAsk = nullptr;
    void ExplainSource(int source);
    bool DontAskFlag() const;
    QPushButton* m_uncheckTransitions = nullptr;
    QPushButton* m_checkTransitions = nullptr;
    void CheckEveryTransition(bool checked);
    QCheckBox* m_save = nullptr;
    std::unique_ptr<CSlideShow> m_preview;
    ColorOptionsRef m_colorOptions;
};

} // namespace orquil::slideshow
