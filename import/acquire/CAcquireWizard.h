#pragma once
// The acquire wizard in its scanning mode: the scanner page lists the sources of the scan
// session and opens the one picked; the mode page chooses one page or several, one file per
// page or one multi-page file, and the format; the file name page the folder, a new subfolder,
// the name template and the start number; the organize page runs the scanner's own dialog and
// lists the scanned pages, which it can reorder, delete, scan more of and, for one multi-page
// file, assemble; the finish page ends the run. Back retraces the pages left by Next.

#include "import/acquire/CAcquireDevicePages.h"
#include "import/acquire/CTwainSession.h"
#include "ui/CPropertySheet.h"

#include "core/Volumes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CAcquireOptions;
class CCatalogAccess;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace orquil::acquire {

// Page template ids (also the ids the page history holds).
inline constexpr int IDD_ACQUIRE_SOURCE = 117;
inline constexpr int IDD_ACQUIRE_FINISH = 121;
inline constexpr int IDD_TWAIN_MODE = 202;
inline constexpr int IDD_TWAIN_FILENAME = 203;
inline constexpr int IDD_TWAIN_ORGANIZE = 205;

/// The sheet's answer when the user finished.
inline constexpr int ID_WIZFINISH = 12325;

/// The encoder formats "JPG" and "TIFF" as their ids.
inline constexpr std::uint32_t kFormatJpg = 0x0047504A;
inline constexpr std::uint32_t kFormatTiff = 0x46464954;

/// The scan settings the pages share, kept under the program key.
class CTwainWizardSettings {
public:
    explicit CTwainWizardSettings(std::u16string keyPath);
    void Load();
    void Save();
    const std::u16string& GetKeyPath() const { return m_keyPath; }

    int ShowFirstPage = 1;
    int BrowseToFiles = 1;
    int MultiScan = 0;
    int MultiPage = 0;
    std::uint32_t OutputFormatS = kFormatJpg;
    std::uint32_t OutputFormatM = kFormatTiff;
    std::u16string ScannerName;
    int Sequence = 1;
    std::u16string Filename;

    /// Several pages into one file.
    bool OneMultiPageFile() const { return MultiScan == 1 && MultiPage == 1; }

private:
    std::u16string m_keyPath;
};

/// Wide strings each ending in a NUL, the list ending in one more; read only as far as the bytes
/// go, an odd byte left over dropped.
std::vector<std::u16string> ParseStringList(const std::uint8_t* bytes, std::size_t size);
std::vector<std::uint8_t> MakeStringList(const std::vector<std::u16string>& names);

struct ScanFormat {
    std::uint32_t id = 0;
    std::u16string name;
    std::u16string extension;
    bool multiPage = false;
    bool hasSettingsDialog = false;
};

struct AcquireWizardServices {
    TwainSessionServices session;
    /// The formats of the encoders, in plug-in order.
    std::function<std::vector<ScanFormat>()> formats;
    /// The stored encoder parameters of a format.
    std::function<std::vector<std::uint8_t>(std::uint32_t format)> encodeParams;
    /// Shows the encoder's own settings dialog and stores what it gives.
    std::function<void(QWidget* owner, std::uint32_t format)> formatOptions;
    /// Writes the pages (files, in order) as one multi-page file of the format.
    std::function<bool(const std::vector<std::u16string>& pages, std::uint32_t format,
                       const std::vector<std::uint8_t>& params, const std::u16string& target)>
        assemble;
    /// The settings' registry key (the program key).
    std::u16string keyPath;
    /// The folder offered when no folder history is stored.
    std::u16string picturesFolder;
    /// The file name template offered by default (the scan's date field and a counter).
    std::u16string defaultTemplate;
    /// The name template the device pages offer when none is stored (the picture's date field
    /// and a counter).
    std::u16string deviceTemplate;
    /// The tokens of the metadata fields the user picks for a template; empty: no picker.
    std::function<std::u16string(QWidget* owner)> pickFields;
    /// Opens help at a context.
    std::function<void(int context)> help;
    /// The settings dialog of the camera plug-in that lists a scanner source by its name (the
    /// owner window given); empty when no plug-in lists it.
    std::function<std::function<void(QWidget* owner)>(const std::u16string& source)> cameraSettings;
    /// The program's picture of a local file at the box size (see IAcquireDeviceHost); empty:
    /// the device pages read pictures themselves.
    AcquirePictureReader pictures;
    /// The thumbnail options' aspect ("ThumbAspect"): the shape of the scanned pages' pictures.
    float thumbAspect = 0.75f;

    /// Device requests of kind 1 (a camera or phone): the device's controller; null when it
    /// does not answer, and the wizard then starts on the scanner source page.
    std::function<std::unique_ptr<CAcquireFLController>(const std::u16string& device)> openDevice;
    // Device requests only (a card or drive): the catalogue of the sync devices, the volume of
    // a root (FindVolumeForPath when empty) and the services of the copy.
    CCatalogAccess* catalog = nullptr;
    /// Runs the deletions from a card as the program's file operations; null: the file system.
    ISaverDataManager* files = nullptr;
    std::function<std::optional<VolumeInfo>(const std::u16string& root)> volume;
    AcquireTransferServices transfer;
    /// The card's delete settings after its first transfer; false when cancelled. Empty: the
    /// dialog.
    std::function<bool(AcquireSyncRules& rules)> deleteSettings;
};

/// What the wizard is opened on: kind 0, a drive or card root (the text); kind 1, a camera or
/// phone (the text names it for the services' openDevice); the scanner mode has none.
struct AcquireDeviceRequest {
    int kind = 0;
    std::u16string text;
};

class CAcquireWizard;

class CAcquireSource : public orquil::ui::CPropertyPage {
public:
    CAcquireSource(CAcquireWizard& wizard, int sourceFlag);
    bool OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;
    void OnHelp() override;
    void UpdateButtons();
    QListWidget* List() const { return m_list; }
    QPushButton* CameraSettingsButton() const { return m_cameraSettings; }
    int OpenIndex() const { return m_openIndex; }

private:
    void ListTwainSources();

    CAcquireWizard& m_wizard;
    int m_sourceFlag;
    int m_openIndex = -1;
    bool m_listed = false;
    bool m_controller = false; // the source controller of the pages after this one
    QListWidget* m_list = nullptr;
    QPushButton* m_cameraSettings = nullptr;
};

class CTwainModePage : public orquil::ui::CPropertyPage {
public:
    explicit CTwainModePage(CAcquireWizard& wizard);
    bool OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;
    void OnHelp() override;
    void FillFormatList();

    QCheckBox* MultiScanBox() const { return m_multiScan; }
    QRadioButton* FilePerPage() const { return m_filePerPage; }
    QRadioButton* MultiPageFile() const { return m_multiPage; }
    QComboBox* Formats() const { return m_formats; }

private:
    bool UsesMultiPageList() const;
    void OnFormatChanged();
    void OnModeChanged();

    CAcquireWizard& m_wizard;
    std::vector<ScanFormat> m_single;
    std::vector<ScanFormat> m_multi;
    QCheckBox* m_multiScan = nullptr;
    QRadioButton* m_filePerPage = nullptr;
    QRadioButton* m_multiPage = nullptr;
    QComboBox* m_formats = nullptr;
    QPushButton* m_options = nullptr;
};

class CTwainFilenamePage : public orquil::ui::CPropertyPage {
public:
    explicit CTwainFilenamePage(CAcquireWizard& wizard);
    ~CTwainFilenamePage() override;
    bool OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;
    void OnHelp() override;

    const std::u16string& Destination() const { return m_destination; }
    /// The placeholder of the scan's date field and a four-digit counter.
    std::u16string GetDefaultTemplate() const;
    void AddFolder(const std::u16string& folder, bool atTop);
    void SaveFolderLists();

    QComboBox* NewFolder() const { return m_newFolder; }
    QComboBox* WithinFolder() const { return m_within; }
    QLineEdit* Template() const { return m_template; }
    QLineEdit* StartNumber() const { return m_start; }
    /// The template editor over the template box; OK puts its template there.
    void OnEditTemplate();

private:
    void FillNewFolderList();
    void FillWithinFolderList();

    CAcquireWizard& m_wizard;
    std::u16string m_destination;
    bool m_saved = false;
    QComboBox* m_newFolder = nullptr;
    QComboBox* m_within = nullptr;
    QLineEdit* m_template = nullptr;
    QLineEdit* m_start = nullptr;
};

class CTwainOrganizePage : public orquil::ui::CPropertyPage {
public:
    explicit CTwainOrganizePage(CAcquireWizard& wizard);
    ~CTwainOrganizePage() override;
    bool OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;
    void OnHelp() override;
    void OnScanComplete();
    const std::vector<std::u16string>& GetResultEntries() const { return m_results; }
    /// The pages in list order.
    std::vector<std::u16string> Pages() const;
    void MoveSelectionTo(int row);
    void UpdateButtons();

    QListWidget* List() const { return m_list; }
    QPushButton* UpButton() const { return m_up; }
    QPushButton* DownButton() const { return m_down; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* ScanButton() const { return m_scan; }

private:
    std::u16string ScanTempFolder();
    void AddPages(const std::vector<std::u16string>& files);
    void DeletePages();
    bool AssembleMultiPageFile();

    CAcquireWizard& m_wizard;
    std::u16string m_tempFolder;
    int m_counter = 1;
    std::vector<std::u16string> m_results;
    bool m_assembled = false;
    QListWidget* m_list = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_scan = nullptr;
    std::unique_ptr<CAcquirePictureFiller> m_pictures;
};

class CAcquireFinish : public orquil::ui::CPropertyPage {
public:
    explicit CAcquireFinish(CAcquireWizard& wizard);
    bool OnSetActive() override;
    void OnHelp() override;
    /// Keeps the browse box as "AcquireBrowseImages".
    bool OnWizardFinish() override;
    QCheckBox* BrowseBox() const { return m_browse; }

private:
    CAcquireWizard& m_wizard;
    QLabel* m_text = nullptr;
    QCheckBox* m_browse = nullptr;
};

class CAcquireWizard : public orquil::ui::CPropertySheet, public CTwainCallback, public IAcquireDeviceHost {
public:
    /// options: the acquire option group (the last source, saved when the wizard goes). With a
    /// request of a drive root the wizard copies from it (device mode), and from a removable
    /// card with a serial number as a known sync device (sync mode).
    CAcquireWizard(QWidget* owner, CAcquireOptions* options, AcquireWizardServices services, int sourceFlag,
                   const AcquireDeviceRequest* request = nullptr);
    ~CAcquireWizard() override;

    /// ID_WIZFINISH when the user finished, IDCANCEL (2) otherwise.
    int DoModal();
    /// Shows the sheet without a modal loop (tests, screenshots).
    void Start();

    std::u16string GetDestinationFolder() const;
    std::vector<std::u16string> GetAcquiredEntries() const;

    void PushPage(int id) override;
    /// The page the user came from; 0 when the history is empty.
    int PopPage() override;

    // Device and sync modes.
    CAcquireFLController* GetController() override { return m_controller.get(); }
    bool IsSyncMode() const override { return m_sync != nullptr; }
    bool IsNewSyncDevice() const override { return m_newDevice; }
    int SyncDestinationMode() const override { return m_sync ? m_sync->Rules().DestinationMode : 0; }
    AcquireSyncRules* SyncRules() override { return m_sync ? &m_sync->Rules() : nullptr; }
    void ShowHelp(int context) override
    {
        if (m_services.help)
            m_services.help(context);
    }
    AcquirePictureReader PictureReader() override { return m_services.pictures; }
    void CheckNewDeviceImages() override;
    void ApplyDeletePageChoice() override;
    AcquireTransferSettings TransferSettings() override;
    AcquireTransferServices TransferServices() override;
    bool OnTransferFinished(const AcquireTransferResult& result) override;
    CAcquireSyncDevice* SyncDevice() const { return m_sync.get(); }
    CAcquireImages* ChoicePage() const { return m_choice; }
    CAcquireImages* DeletePage() const { return m_delete; }
    CAcquireProgress* TransferPage() const { return m_progress; }
    CAcquireWelcomeSync* SyncWelcomePage() const { return m_welcomeSync; }
    CAcquireSyncSettings* SyncSettingsPage() const { return m_syncSettings; }
    CAcquireName* NamePage() const { return m_name; }
    /// Waits (for tests) until the card's clean-up has ended; false after the limit.
    bool WaitForCleanup(int milliseconds);
    const std::vector<int>& PageHistory() const { return m_pageHistory; }

    void OnScanComplete(int anyTransferred) override;
    void ShowFinishPage();
    /// Ends the wizard as cancelled (the scanner's dialog closed without a page).
    void EndCancelled();

    CTwainSession& Session() { return m_session; }
    CTwainWizardSettings& Settings() { return m_settings; }
    CAcquireOptions* Options() const { return m_options; }
    const AcquireWizardServices& Services() const { return m_services; }

    CAcquireSource& SourcePage() { return *m_source; }
    CTwainModePage& ModePage() { return *m_mode; }
    CTwainFilenamePage& FilenamePage() { return *m_filename; }
    CTwainOrganizePage& OrganizePage() { return *m_organize; }
    CAcquireFinish& FinishPage() { return *m_finish; }

protected:
    bool event(QEvent* event) override;

private:
    void SaveOptions();
    void BuildDevicePages(const AcquireDeviceRequest& request);
    AcquireNameServices NameServices() const;
    void StartCleanup(std::vector<std::u16string> files);

    AcquireWizardServices m_services;
    CAcquireOptions* m_options;
    CTwainWizardSettings m_settings;
    CTwainSession m_session;
    std::vector<int> m_pageHistory;
    CAcquireSource* m_source = nullptr;
    CTwainModePage* m_mode = nullptr;
    CTwainFilenamePage* m_filename = nullptr;
    CTwainOrganizePage* m_organize = nullptr;
    CAcquireFinish* m_finish = nullptr;
    bool m_saved = false;

    std::unique_ptr<CAcquireFLController> m_controller;
    std::unique_ptr<CAcquireSyncDevice> m_sync;
    bool m_newDevice = false;
    std::u16string m_deviceRoot;
    std::vector<int> m_transferred;
    std::vector<std::u16string> m_acquired;
    CAcquireImages* m_choice = nullptr;
    CAcquireImages* m_delete = nullptr;
    CAcquireProgress* m_progress = nullptr;
    CAcquireWelcomeSync* m_welcomeSync = nullptr;
    CAcquireSyncSettings* m_syncSettings = nullptr;
    CAcquireName* m_name = nullptr;
    std::thread m_cleanup;
    std::atomic<bool> m_cleanupCancel{false};
    std::atomic<bool> m_cleanupDone{true};
};

} // namespace orquil::acquire
