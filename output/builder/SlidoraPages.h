#pragma once
// The slideshow builder behind Create > Slideshow Builder: a wizard that turns pictures into a
// stand-alone slideshow program, a screensaver or a Flash movie, with projects that can be saved
// and opened again. The sheet holds the builder's state (options, slides, project path) and the
// eight pages; after the start page it shows one of two page sequences, by the kind of output.

#include "output/builder/CSlidoraListBox.h"
#include "output/builder/SlidoraServices.h"
#include "output/presentations/CGallivoFileList.h"
#include "output/presentations/SlidoraWizard.h"

#include "ui/CPropertySheet.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CColorBtn;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTimer;

namespace orquil::builder {

using orquil::presentations::CSlidoraOptions;
using orquil::presentations::ISlidoraBuildHost;

class CSlidoraWizard;

/// Page ids of the sheet.
enum SlidoraPageId {
    kIntroId = 1,
    kFilesId,
    kFileSettingsId,
    kSettingsId,
    kFlashSettingsId,
    kFlashOutputId,
    kOutputId,
    kBuildId
};

class CSlidoraPropertyPage : public orquil::ui::CPropertyPage {
public:
    CSlidoraPropertyPage(CSlidoraWizard& wizard, UINT title, UINT subtitle);

    /// Idle work while the page shows; the sheet's idle timer asks it.
    virtual int OnKickIdle() { return 0; }
    /// The page's window is made again (the page joined a new sequence): its defaults come back.
    virtual void OnInitDialog() {}
    /// The page becomes the active one (after OnInitDialog when it is due).
    virtual bool OnPageActive() { return true; }

    bool OnSetActive() final;
    int OnWizardNext() override;
    void OnHelp() override;
    void MarkForInit() { m_needsInit = true; }

protected:
    CSlidoraWizard& Wizard() const { return m_wizard; }
    QWidget* Body();
    /// Sets the sheet's buttons after the current event, as a posted message would.
    void PostButtons(unsigned flags);
    int Say(const std::u16string& text, UINT type) const;
    int Say(UINT id, UINT type) const;
    int NextPage();

private:
    CSlidoraWizard& m_wizard;
    bool m_needsInit = true;
};

class CSlidoraIntroPage : public CSlidoraPropertyPage {
public:
    explicit CSlidoraIntroPage(CSlidoraWizard& wizard);
    void OnInitDialog() override;
    bool OnPageActive() override;
    int OnWizardNext() override;
    void OnBrowseProjectFile();

    int kind = 0;
    int action = 0;
    QRadioButton* KindButton(int k) const { return m_kinds[k]; }
    QRadioButton* ActionButton(int a) const { return m_actions[a]; }
    QComboBox* Recent() const { return m_recent; }
    QLabel* Title() const { return m_title; }

private:
    void TakeValues();
    void PutValues();
    void UpdateControls();
    QLabel* m_title = nullptr;
    QRadioButton* m_kinds[3] = {};
    QRadioButton* m_actions[2] = {};
    QComboBox* m_recent = nullptr;
    QPushButton* m_browse = nullptr;
};

class CSlidoraFilesPage : public CSlidoraPropertyPage {
public:
    explicit CSlidoraFilesPage(CSlidoraWizard& wizard);
    void OnInitDialog() override;
    bool OnPageActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;

    void OnAddFiles();
    void OnRemoveFiles();
    void OnMoveUp();
    void OnMoveDown();
    /// The list becomes the wizard's slides, keeping the settings of pictures already there.
    void CommitSlides();
    /// An opened project's slides show in place of the frame's selection.
    void ClearFirstDisplay() { m_firstDisplay = false; }
    std::vector<std::u16string> Paths() const;
    /// The selected items before the position (counted before the move), in their order.
    void MoveSelectedTo(int position);

    /// Decodes the next thumbnail the list waits for; 1 while more wait.
    int OnKickIdle() override;

    orquil::presentations::CGallivoFileList* List() const { return m_list; }
    QPushButton* RemoveButton() const { return m_remove; }
    QPushButton* UpButton() const { return m_up; }
    QPushButton* DownButton() const { return m_down; }

private:
    void Fill();
    void AddPaths(const std::vector<std::u16string>& paths);
    void UpdateButtons();
    void OnSelectionChanged();
    orquil::presentations::CGallivoFileList* m_list = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
    bool m_firstDisplay = true;
};

class CSlidoraFileSettingsPage : public CSlidoraPropertyPage {
public:
    explicit CSlidoraFileSettingsPage(CSlidoraWizard& wizard);
    void OnInitDialog() override;
    bool OnPageActive() override;
    bool OnKillActive() override;
    /// A link of the slide list: opens its dialog; 0 when the row has no slide.
    int OnSlideCommand(int row, int kind);
    CSlidoraListBox* List() const { return m_list; }

private:
    std::vector<int> TargetRows(bool all) const;
    CSlidoraListBox* m_list = nullptr;
};

class CSlidoraGeneralTab : public QWidget {
public:
    CSlidoraGeneralTab(CSlidoraWizard& wizard, QWidget* parent = nullptr);
    void LoadFromOptions(const CSlidoraOptions& options);
    void StoreToOptions(CSlidoraOptions& options);
    /// Shown for the kind: screensavers repeat and advance by themselves.
    void OnSetActive(int kind, bool fullEngine);
    int UpdateRemoveButton();
    void OnAddMusic();
    void OnRemoveMusic();
    void SetCacheMaximum(int maximum);

    const std::vector<std::u16string>& AudioFiles() const { return m_audioFiles; }
    QSpinBox* Delay() const { return m_delay; }
    QRadioButton* Automatic() const { return m_automatic; }
    QRadioButton* Manual() const { return m_manual; }
    QCheckBox* Repeat() const { return m_repeat; }
    QCheckBox* AutoHide() const { return m_autoHide; }
    QListWidget* Music() const { return m_music; }
    QPushButton* RemoveMusicButton() const { return m_removeMusic; }
    QRadioButton* MusicMode(int mode) const { return m_musicModes[mode]; }
    QSlider* Cache() const { return m_cache; }
    CColorBtn* Background() const { return m_background; }

private:
    void ApplyAdvance();
    CSlidoraWizard& m_wizard;
    QSlider* m_cache = nullptr;
    QLabel* m_cacheLabel = nullptr;
    QWidget* m_cacheRow = nullptr;
    QCheckBox* m_autoHide = nullptr;
    QCheckBox* m_repeat = nullptr;
    QRadioButton* m_musicModes[4] = {};
    QSpinBox* m_delay = nullptr;
    CColorBtn* m_background = nullptr;
    QRadioButton* m_automatic = nullptr;
    QRadioButton* m_manual = nullptr;
    QComboBox* m_direction = nullptr;
    QListWidget* m_music = nullptr;
    QPushButton* m_addMusic = nullptr;
    QPushButton* m_removeMusic = nullptr;
    std::vector<std::u16string> m_audioFiles;
};

class CSlidoraTextTab : public QWidget {
public:
    CSlidoraTextTab(CSlidoraWizard& wizard, QWidget* parent = nullptr);
    void LoadFromOptions(const CSlidoraOptions& options);
    void StoreToOptions(CSlidoraOptions& options);
    /// The header (footer) text when it is switched on, else empty.
    std::u16string GetHeaderText() const;
    std::u16string GetFooterText() const;
    QCheckBox* UseHeader() const { return m_band[0].use; }
    QCheckBox* UseFooter() const { return m_band[1].use; }
    QLineEdit* HeaderEdit() const { return m_band[0].text; }
    QLineEdit* FooterEdit() const { return m_band[1].text; }
    CColorBtn* HeaderBandColour() const { return m_band[0].bandColour; }
    QCheckBox* HeaderBand() const { return m_band[0].band; }
    /// The font buttons: 0 header, 1 footer, 2 caption.
    QPushButton* FontButton(int band) const { return m_band[band].font; }

private:
    struct Band {
        QCheckBox* use = nullptr; ///< none for the caption
        QComboBox* align = nullptr;
        QLineEdit* text = nullptr; ///< none for the caption
        QCheckBox* band = nullptr;
        CColorBtn* bandColour = nullptr;
        QPushButton* font = nullptr;
        QPushButton* insert = nullptr;
        orquil::slideshow::SlideLogFont logFont{};
        COLORREF fontColour = 0xFFFFFF;
    };
    QWidget* MakeBand(Band& band, UINT title, bool withText);
    void UpdateEnabling();
    void ChooseFont(Band& band);
    CSlidoraWizard& m_wizard;
    Band m_band[3];
};

class CSlidoraSettingsPage : public CSlidoraPropertyPage {
public:
    explicit CSlidoraSettingsPage(CSlidoraWizard& wizard);
    void OnInitDialog() override;
    bool OnPageActive() override;
    int OnWizardNext() override;
    int OnKickIdle() override;
    CSlidoraGeneralTab* General() const { return m_general; }
    CSlidoraTextTab* TextTab() const { return m_text; }
    QTabWidget* Tabs() const { return m_tabs; }

private:
    QTabWidget* m_tabs = nullptr;
    CSlidoraGeneralTab* m_general = nullptr;
    CSlidoraTextTab* m_text = nullptr;
};

class CSlidoraFlashSettingsPage : public CSlidoraPropertyPage {
public:
    explicit CSlidoraFlashSettingsPage(CSlidoraWizard& wizard);
    void OnInitDialog() override;
    int OnWizardNext() override;
    void SaveToOptions(CSlidoraOptions& options);
    void LoadFromOptions(const CSlidoraOptions& options);
    void OnAutoAdvance();
    void OnManualAdvance();

    QSlider* Fps() const { return m_fps; }
    QRadioButton* Automatic() const { return m_automatic; }
    QRadioButton* Manual() const { return m_manual; }
    QCheckBox* HideButtons() const { return m_hideButtons; }
    QCheckBox* Repeat() const { return m_repeat; }
    QSpinBox* DelayTime() const { return m_delay; }
    QSpinBox* TransitionTime() const { return m_transition; }
    COLORREF BackgroundColour() const;

private:
    void OnTimeChanged(QSpinBox* edit);
    QSlider* m_fps = nullptr;
    QSpinBox* m_delay = nullptr;
    QSpinBox* m_transition = nullptr;
    QRadioButton* m_automatic = nullptr;
    QRadioButton* m_manual = nullptr;
    QCheckBox* m_hideButtons = nullptr;
    QCheckBox* m_repeat = nullptr;
    QComboBox* m_direction = nullptr;
    CColorBtn* m_background = nullptr;
};

/// What both output pages share: the output file and the project file with their checks.
class COutputPageBase : public CSlidoraPropertyPage {
public:
    COutputPageBase(CSlidoraWizard& wizard, bool flash);
    bool OnPageActive() override;
    void OnBrowseOutput();
    void OnBrowseProject();
    /// Writes the project when the box is on; false keeps the page.
    bool SaveProjectIfAsked();

    QLineEdit* OutputPath() const { return m_output; }
    QLineEdit* ProjectPath() const { return m_project; }
    QCheckBox* SaveProject() const { return m_saveProject; }
    QCheckBox* Stretch() const { return m_stretch; }
    std::u16string OutputText() const;

protected:
    /// Without dot: "swf", "scr" or "exe".
    virtual std::u16string Extension() const = 0;
    virtual UINT DefaultName() const = 0;
    virtual UINT Filter() const = 0;
    void UpdateButtons();
    void UpdateProjectControls();
    /// The output checks of Next from the extension on; false keeps the page.
    bool CheckOutput(bool createFolder);
    QWidget* OutputRows(QWidget* body);

    QLineEdit* m_output = nullptr;
    QLineEdit* m_project = nullptr;
    QCheckBox* m_saveProject = nullptr;
    QCheckBox* m_stretch = nullptr;
    QPushButton* m_projectBrowse = nullptr;
};

class CSlidoraFlashOutputPage : public COutputPageBase {
public:
    explicit CSlidoraFlashOutputPage(CSlidoraWizard& wizard);
    void OnInitDialog() override;
    int OnWizardNext() override;
    void SaveToOptions(CSlidoraOptions& options);
    void LoadFromOptions(const CSlidoraOptions& options);
    QSpinBox* FlashWidth() const { return m_width; }
    QSpinBox* FlashHeight() const { return m_height; }
    QCheckBox* Html() const { return m_html; }

protected:
    std::u16string Extension() const override { return u"swf"; }
    UINT DefaultName() const override;
    UINT Filter() const override;

private:
    QSpinBox* m_width = nullptr;
    QSpinBox* m_height = nullptr;
    QCheckBox* m_html = nullptr;
};

class CSlidoraOutputPage : public COutputPageBase {
public:
    explicit CSlidoraOutputPage(CSlidoraWizard& wizard);
    void OnInitDialog() override;
    bool OnPageActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;
    void SaveToOptions(CSlidoraOptions& options);
    void LoadFromOptions(const CSlidoraOptions& options);
    void UpdateSizeEstimate();
    /// The output size of the chosen entry (0 x 0: the pictures keep theirs).
    static void GetOutputResolution(int index, int& width, int& height);

    QComboBox* OutputSize() const { return m_size; }
    QLabel* Estimate() const { return m_estimate; }
    const std::u16string& RememberedOutputFolder() const { return m_outputFolder; }

protected:
    std::u16string Extension() const override;
    UINT DefaultName() const override;
    UINT Filter() const override;

private:
    void RememberFolders();
    QComboBox* m_size = nullptr;
    QLabel* m_estimate = nullptr;
    std::u16string m_outputFolder;
    std::u16string m_projectFolder;
};

/// The build page: runs the build as soon as it shows, then offers what follows for the kind.
class CSlidoraBuildPage : public CSlidoraPropertyPage, public ISlidoraBuildHost {
public:
    explicit CSlidoraBuildPage(CSlidoraWizard& wizard);
    bool OnPageActive() override;
    bool OnKillActive() override;
    /// The sheet stays while a build runs.
    bool OnQueryCancel() override { return m_step != -1; }
    void OnHelp() override {}
    /// The pending one-shot step (567 build, 568 success, 569 failure, 570 write failure): tests
    /// fire it by hand.
    QTimer* Timer() const { return m_timer; }
    int PendingStep() const { return m_step; }
    void OnTimer();
    void OnStopBuild() { m_stop = 1; }
    void OnOpenOutput();
    void OnTestScreensaver();
    void OnInstallScreensaver();

    QLabel* Status() const { return m_status; }
    QLabel* CurrentItem() const { return m_item; }
    QProgressBar* Progress() const { return m_progress; }
    QPushButton* OpenButton() const { return m_open; }
    QPushButton* TryButton() const { return m_try; }
    QPushButton* InstallButton() const { return m_install; }
    QCheckBox* MakeCurrent() const { return m_makeCurrent; }
    QPushButton* StopButton() const { return m_stopButton; }
    int StopFlag() const { return m_stop; }
    /// Called at every step of a build (tests press Stop from it).
    void SetPumpHookForTest(std::function<void()> hook) { m_pumpHook = std::move(hook); }

    // ISlidoraBuildHost
    void SetProgressRange(int low, int high) override;
    void SetProgressPos(int position) override;
    void SetStatusText(const std::u16string& text) override;
    bool PumpAndCheckCancel() override;
    void ShowMessage(const std::u16string& text) override;
    bool AskYesNo(const std::u16string& text) override;
    bool TestDevice() override;
    std::u16string BasePlayerPath(bool fullEngine) override;
    std::u16string ExpandTemplate(const std::u16string& text, const std::u16string& picture) override;

private:
    void Finish(UINT status);
    QProgressBar* m_progress = nullptr;
    QLabel* m_item = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_try = nullptr;
    QPushButton* m_install = nullptr;
    QCheckBox* m_makeCurrent = nullptr;
    QPushButton* m_stopButton = nullptr;
    QTimer* m_timer = nullptr;
    int m_step = 0;
    int m_stop = 0;
    std::function<void()> m_pumpHook;
};

/// Keeps the window painted and the stop button working while a build runs on this thread.
void PumpWizardMessages();

class CSlidoraWizard : public orquil::ui::CPropertySheet, private orquil::presentations::ISlidoraPages {
public:
    CSlidoraWizard(QWidget* owner, std::u16string keyPath, SlidoraServices services);
    ~CSlidoraWizard() override;

    orquil::presentations::CSlidoraWizard& Core() { return m_core; }
    CSlidoraOptions& Options() { return m_core.Options(); }
    orquil::presentations::SlidoraFileList& Slides() { return m_core.Slides(); }
    SlidoraServices& Services() { return m_services; }
    /// The intro page's kind: 0 program, 1 screensaver, 2 Flash.
    int Kind() const;

    const std::u16string& GetProjectPath() const { return m_projectPath; }
    void SetProjectPath(const std::u16string& path) { m_projectPath = path; }
    std::u16string GetOutputPath() const { return m_core.GetOutputPath(); }

    void QueueSlideshowPages();
    void QueueFlashPages();
    void ApplyQueuedPages();
    /// The pages after the intro page, in order.
    const std::vector<int>& Sequence() const { return m_sequence; }
    int NextPageId(int pageId) const;

    bool ReadProject(const std::u16string& path, int& kind, int& missing);
    bool WriteProject(const std::u16string& path);
    /// 0 written, 1 failed or stopped, 2 a slide could not be written.
    int RunBuild();
    std::uint64_t EstimateOutputSize();

    /// The player the built programs start from (tests put their own).
    void SetBasePlayerPath(std::u16string path) { m_playerPath = std::move(path); }
    const std::u16string& BasePlayerPathOverride() const { return m_playerPath; }
    /// Where a built screensaver is installed.
    void SetScreensaverFolder(std::u16string folder) { m_saverFolder = std::move(folder); }
    std::u16string ScreensaverFolder() const;

    CSlidoraIntroPage* Intro() const { return m_intro; }
    CSlidoraFilesPage* Files() const { return m_files; }
    CSlidoraFileSettingsPage* FileSettings() const { return m_fileSettings; }
    CSlidoraSettingsPage* Settings() const { return m_settings; }
    CSlidoraFlashSettingsPage* FlashSettings() const { return m_flashSettings; }
    CSlidoraFlashOutputPage* FlashOutput() const { return m_flashOutput; }
    CSlidoraOutputPage* Output() const { return m_output; }
    CSlidoraBuildPage* Build() const { return m_build; }
    CSlidoraPropertyPage* PageOfId(int id) const;
    int IdOfPage(const orquil::ui::CPropertyPage* page) const;
    /// The idle hook of the active page (the sheet's idle timer calls it).
    int OnKickIdle();

private:
    void StorePages(CSlidoraOptions& options) override;
    void LoadPages(const CSlidoraOptions& options) override;
    void KeepLoadedList() override;

    orquil::presentations::CSlidoraWizard m_core;
    SlidoraServices m_services;
    std::u16string m_projectPath;
    std::u16string m_playerPath;
    std::u16string m_saverFolder;
    std::vector<int> m_queue;
    std::vector<int> m_sequence;
    CSlidoraIntroPage* m_intro;
    CSlidoraFilesPage* m_files;
    CSlidoraFileSettingsPage* m_fileSettings;
    CSlidoraSettingsPage* m_settings;
    CSlidoraFlashSettingsPage* m_flashSettings;
    CSlidoraFlashOutputPage* m_flashOutput;
    CSlidoraOutputPage* m_output;
    CSlidoraBuildPage* m_build;
    QTimer* m_idle = nullptr;
};

} // namespace orquil::builder
