#pragma once
// The PDF export wizard behind Create > PDF: the kind of PDF, the pictures and their order, the
// per-slide transitions and slide show settings (slide show) or the output file or folder (the
// image kinds), and the build page that writes it.

#include "output/creators/PDFOptions.h"
#include "output/creators/PdfBuild.h"
#include "output/presentations/CGallivoFileList.h"
#include "output/presentations/PicturePicker.h"

#include "ui/CPropertySheet.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;

namespace orquil::creators {

class PDFWizard;

/// Page ids of the wizard (its jumps between the kinds' page sequences).
enum PdfPageId { kIntroPageId = 1, kFilesPageId, kFileSettingsPageId, kTransitionPageId, kConvertPageId, kBuildPageId };

class PDFPage : public orquil::ui::CPropertyPage {
public:
    explicit PDFPage(PDFWizard& wizard) : m_wizard(wizard) {}
    void OnHelp() override;

protected:
    PDFWizard& Wizard() const { return m_wizard; }
    /// A new widget filling the page, for the page's layout.
    QWidget* Body();
    void SetButtons(unsigned flags);
    /// A message box owned by the wizard; the button pressed.
    int Ask(UINT id, UINT type) const;

private:
    PDFWizard& m_wizard;
};

class PDFIntroPage : public PDFPage {
public:
    explicit PDFIntroPage(PDFWizard& wizard);
    bool OnSetActive() override;
    QRadioButton* KindButton(int kind) const { return m_kinds[kind]; }

private:
    QRadioButton* m_kinds[3] = {};
};

class PDFFilesPage : public PDFPage {
public:
    explicit PDFFilesPage(PDFWizard& wizard);
    bool OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;

    /// Adds the pictures not listed yet at the end; a file that is not a picture is left out with a
    /// message.
    void AddFiles(const std::vector<std::u16string>& paths);
    /// The Add button: the wizard's picture picker (a plain file dialog without one), then AddFiles.
    void PickFiles();
    void RemoveSelected();
    void MoveSelected(int step);
    /// The list into the wizard's slides, keeping the settings of slides already there.
    void CommitSlides();
    orquil::presentations::CGallivoFileList* List() const { return m_list; }
    QPushButton* MoveUpButton() const { return m_up; }
    QPushButton* MoveDownButton() const { return m_down; }

private:
    void UpdateButtons();
    orquil::presentations::CGallivoFileList* m_list = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
    bool m_filled = false;
};

/// A transition picked in the transition dialog: its name (empty: none), -2 for random.
struct PdfTransitionPick {
    std::u16string name;
    bool random = false;
    bool toAllSlides = false;
};
/// The transition dialog with its live preview, opened on the first selected slide's transition
/// over the show's background; nullopt when cancelled. The program installs it where the
/// slideshow builder is there; without it the page has only its list of transitions.
using PdfTransitionChooser =
    std::function<std::optional<PdfTransitionPick>(QWidget* parent, const std::u16string& current, COLORREF background)>;
void SetPdfTransitionChooser(PdfTransitionChooser chooser);

class PDFFileSettingsPage : public PDFPage {
public:
    explicit PDFFileSettingsPage(PDFWizard& wizard);
    bool OnSetActive() override;
    /// The chosen transition into the selected slides (all slides with the box checked).
    void ApplyTransition(int choice);
    /// Opens the transition dialog for the selected slides; false when there is none to open.
    bool ChooseWithPreview();
    QListWidget* List() const { return m_list; }
    QComboBox* Transition() const { return m_transition; }
    QCheckBox* AllSlides() const { return m_all; }
    QPushButton* PreviewButton() const { return m_preview; }

private:
    void ShowRows();
    /// The rows a choice acts on: every row with the box checked (or asked), else the selected.
    std::vector<int> TargetRows(bool all) const;
    void ApplyToRows(const std::vector<int>& rows, int number, const std::u16string& name);
    QListWidget* m_list = nullptr;
    QComboBox* m_transition = nullptr;
    QCheckBox* m_all = nullptr;
    QPushButton* m_preview = nullptr;
};

class PDFTransitionPage : public PDFPage {
public:
    explicit PDFTransitionPage(PDFWizard& wizard);
    bool OnSetActive() override;
    int OnWizardNext() override;
    void LoadOptions(const PDFOptions& options);
    /// Every setting goes into the options, so a switch turned off is stored off too.
    void StoreOptions(PDFOptions& options);
    virtual bool CheckOutputFile(std::u16string& path);
    std::u16string OutputPath() const;

    QRadioButton* Automatic() const { return m_automatic; }
    QRadioButton* Manual() const { return m_manual; }
    QSpinBox* Delay() const { return m_delay; }
    QCheckBox* Repeat() const { return m_repeat; }
    QComboBox* Order() const { return m_order; }
    QLineEdit* Path() const { return m_path; }
    std::uint32_t BackgroundColor() const { return m_color; }
    void SetBackgroundColor(std::uint32_t color);

private:
    void OnDelayChanged(int value);
    void UpdateAdvance();
    void UpdateButtons();
    QRadioButton* m_automatic = nullptr;
    QRadioButton* m_manual = nullptr;
    QSpinBox* m_delay = nullptr;
    QCheckBox* m_repeat = nullptr;
    QComboBox* m_order = nullptr;
    QLineEdit* m_path = nullptr;
    QPushButton* m_colorButton = nullptr;
    std::uint32_t m_color = 0;
    std::uint32_t m_transitionTime = 2;
};

class PDFConvertPage : public PDFPage {
public:
    explicit PDFConvertPage(PDFWizard& wizard);
    bool OnSetActive() override;
    int OnWizardNext() override;
    void LoadOptions(const PDFOptions& options);
    void StoreOptions(PDFOptions& options);
    virtual bool CheckOutputFile(std::u16string& path);
    virtual bool CheckOutputFolder(const std::u16string& folder);
    std::u16string PathText() const;
    QLineEdit* Path() const { return m_path; }
    QCheckBox* FullScreen() const { return m_fullScreen; }
    const std::u16string& Folder() const { return m_folder; }

private:
    void Browse();
    QLineEdit* m_path = nullptr;
    QCheckBox* m_fullScreen = nullptr;
    std::u16string m_filePath;
    std::u16string m_folder;
    int m_mode = 1;
};

class PDFBuildPage : public PDFPage, public IPdfBuildHost {
public:
    explicit PDFBuildPage(PDFWizard& wizard);
    bool OnSetActive() override;
    bool OnKillActive() override;
    int OnWizardBack() override;
    void OnHelp() override {}
    /// The pending one-shot step (the build, then its outcome): tests fire it by hand.
    QTimer* Timer() const { return m_timer; }
    void OnTimer();

    QLabel* Heading() const { return m_heading; }
    QLabel* Status() const { return m_status; }
    QPushButton* OpenButton() const { return m_open; }
    QProgressBar* Progress() const { return m_progress; }

    void SetProgressRange(int high) override;
    void SetProgress(int position) override;
    /// The status line follows the picture being added; the outcome's text replaces it.
    void SetStatus(const std::u16string& text) override;
    void Pump() override;
    HWND Owner() override;

private:
    void OnOpenOutput();
    QProgressBar* m_progress = nullptr;
    QLabel* m_heading = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_open = nullptr;
    QTimer* m_timer = nullptr;
    int m_step = 0; ///< 567 build, 568 success, 569 failure
};

class PDFWizard : public orquil::ui::CPropertySheet {
public:
    PDFWizard(QWidget* owner, std::u16string keyPath);
    ~PDFWizard() override;

    /// The pictures the files page starts with (the frame's selection).
    void SetInitialFiles(std::vector<std::u16string> paths) { m_initialFiles = std::move(paths); }
    const std::vector<std::u16string>& InitialFiles() const { return m_initialFiles; }
    /// The program's item picker behind the files page's Add; without one a file dialog.
    void SetPicturePicker(orquil::presentations::BoundPicturePicker picker) { m_picturePicker = std::move(picker); }
    const orquil::presentations::BoundPicturePicker& GetPicturePicker() const { return m_picturePicker; }

    int kind = kPdfSlideShow;
    SlidoraFileList& Slides() { return m_slides; }
    PDFOptions& Options() { return m_options; }
    std::u16string GetOutputPath() const { return m_outputPath; }
    /// Runs the build of the current kind; true on success.
    bool Build();
    /// Where the build's temporary JPEGs go (tests).
    void SetTemporaryFolder(std::u16string folder) { m_build.SetTemporaryFolder(std::move(folder)); }

    PDFIntroPage* Intro() const { return m_intro; }
    PDFFilesPage* Files() const { return m_files; }
    PDFFileSettingsPage* FileSettings() const { return m_fileSettings; }
    PDFTransitionPage* TransitionPage() const { return m_transition; }
    PDFConvertPage* ConvertPage() const { return m_convert; }
    PDFBuildPage* BuildPage() const { return m_buildPage; }

private:
    PDFOptions m_options;
    SlidoraFileList m_slides;
    std::vector<std::u16string> m_initialFiles;
    orquil::presentations::BoundPicturePicker m_picturePicker;
    std::u16string m_outputPath;
    PDFSlideExport m_slideWriter;
    PDFImageExport m_imageWriter;
    CPdfBuild m_build{m_slideWriter, m_imageWriter};
    PDFIntroPage* m_intro;
    PDFFilesPage* m_files;
    PDFFileSettingsPage* m_fileSettings;
    PDFTransitionPage* m_transition;
    PDFConvertPage* m_convert;
    PDFBuildPage* m_buildPage;
};

/// Every character may stand in a file name or is a separator (string 619 otherwise).
bool PdfPathCharactersValid(const std::u16string& path);
/// The path with its extension made "pdf" (a name without one gets it).
std::u16string WithPdfExtension(const std::u16string& path);

} // namespace orquil::creators
