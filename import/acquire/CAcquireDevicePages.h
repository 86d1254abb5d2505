#pragma once
// The acquire wizard's pages for a device (a card, a drive, a camera): the welcome page, which can
// hand over to the device's own dialog, and the images page, on which the device's pictures are
// ticked to acquire (choice) or, for a memory card, the acquired ones ticked to delete (delete).

#include "import/acquire/CAcquireFLController.h"
#include "import/acquire/AcquireTransfer.h"
#include "import/acquire/CAcquireSyncDevice.h"
#include "ui/CPropertySheet.h"

#include <QDialog>
#include <QImage>
#include <QSize>

class CAcquireOptions;

#include <atomic>
#include <functional>
#include <thread>


class QButtonGroup;
class QPlainTextEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;

namespace orquil::acquire {

inline constexpr int IDD_ACQUIRE_WELCOME = 106;
inline constexpr int IDD_ACQUIRE_IMAGES = 118;
inline constexpr int IDD_ACQUIRE_NAME = 119;
inline constexpr int IDD_ACQUIRE_PROGRESS = 120;
inline constexpr int IDD_ACQUIRE_WELCOME_SYNC = 187;
inline constexpr int IDD_ACQUIRE_SYNC_SETTINGS = 189;
/// The images page's delete variant shares template 118; the sheet needs an id of its own.
inline constexpr int IDD_ACQUIRE_DELETE = 1118;

/// What the device pages ask of their wizard.
using AcquirePictureReader = std::function<QImage(const std::u16string& path, QSize box)>;

/// A small picture within box: of the encoded image a device gave, or else of the local file at
/// path, the program's reader asked first. Empty when neither can be read. Safe off the
/// interface thread.
QImage ReadAcquirePicture(const std::vector<std::uint8_t>& encoded, const QString& path, const QSize& box,
                          const AcquirePictureReader& program = {});

/// The large bold title of a wizard's welcome and finish pages.
QLabel* AcquirePageTitle(const QString& text, QWidget* parent);

/// Gives a list's items the pictures of their files (the path in Qt::UserRole), read on a worker
/// at the list's icon size; each item is read once (Qt::UserRole + 1 marks it).
/// The box of the scanned pages' and copied photos' pictures: 80 pixels shaped by the thumbnail
/// options' aspect r ("ThumbAspect"): (2 - r) x 80 by 80 when r > 1, else 80 by r x 80.
QSize AcquireThumbnailBox(float aspect);

class CAcquirePictureFiller {
public:
    /// Sets the list up as a thumbnail view.
    explicit CAcquirePictureFiller(QListWidget* list);
    ~CAcquirePictureFiller() { Stop(); }
    CAcquirePictureFiller(const CAcquirePictureFiller&) = delete;
    CAcquirePictureFiller& operator=(const CAcquirePictureFiller&) = delete;

    /// Reads the pictures of the items not read yet at the box size (the list's icons take it).
    void Start(const AcquirePictureReader& program, QSize box);
    void Stop();

private:
    QListWidget* m_list;
    std::thread m_worker;
    std::atomic<bool> m_stop{false};
};

class IAcquireDeviceHost {
public:
    virtual ~IAcquireDeviceHost() = default;
    virtual CAcquireFLController* GetController() = 0;
    virtual void PushPage(int id) = 0;
    /// The page the user came from; 0 when none.
    virtual int PopPage() = 0;
    /// A memory card known again (or met the first time) as a sync device.
    virtual bool IsSyncMode() const { return false; }
    virtual bool IsNewSyncDevice() const { return false; }
    virtual int SyncDestinationMode() const { return 0; }
    /// The card's rules in sync mode (the wizard's copy, stored after the transfer); else null.
    virtual AcquireSyncRules* SyncRules() { return nullptr; }
    /// Opens help at a context (the pages' Help button).
    virtual void ShowHelp(int /*context*/) {}
    /// Ticks exactly the card's new pictures.
    virtual void CheckNewDeviceImages() {}
    /// Acts on the delete page's ticks.
    virtual void ApplyDeletePageChoice() {}
    /// 119 after a device dialog that succeeded, -1 after one that failed, 0 without one.
    virtual int RunDeviceDialog() { return 0; }
    /// The program's picture of a local file at the box size (its thumbnail cache and decoders,
    /// RAW files included), called on worker threads; empty: the pages read pictures themselves.
    virtual AcquirePictureReader PictureReader() { return {}; }
    /// Where and how the transfer page copies (called on the user-interface thread).
    virtual AcquireTransferSettings TransferSettings() { return {}; }
    /// The services of the copy; they are called on the transfer's worker thread, but for the
    /// duplicate question, which the page asks on the user-interface thread.
    virtual AcquireTransferServices TransferServices() { return {}; }
    /// The transfer has ended (on the user-interface thread): the sync bookkeeping. Answers true
    /// when it moved the wizard on itself.
    virtual bool OnTransferFinished(const AcquireTransferResult& /*result*/) { return false; }
};

class CAcquireWelcome : public orquil::ui::CPropertyPage {
public:
    explicit CAcquireWelcome(IAcquireDeviceHost& host);
    bool OnSetActive() override;
    void OnHelp() override { m_host.ShowHelp(1016); }
    int OnWizardNext() override;

private:
    IAcquireDeviceHost& m_host;
};

/// The first page for a memory card met the first time: the name it is known by.
class CAcquireWelcomeSync : public orquil::ui::CPropertyPage {
public:
    CAcquireWelcomeSync(IAcquireDeviceHost& host, CAcquireSyncDevice& device);
    bool OnSetActive() override;
    void OnHelp() override { m_host.ShowHelp(1016); }
    /// Refuses a name another card has (message 858).
    int OnWizardNext() override;
    QLineEdit* NameEdit() const { return m_name; }
    std::u16string Name() const;

private:
    IAcquireDeviceHost& m_host;
    CAcquireSyncDevice& m_device;
    QLineEdit* m_name = nullptr;
};

/// What is deleted from a card after a transfer: keep, choose on the delete page, delete all or
/// by a rule (a share kept free, room for pictures, an age).
class CAcquireSyncDeleteSettings : public QDialog {
public:
    CAcquireSyncDeleteSettings(AcquireSyncRules& rules, QWidget* parent);
    /// Stores the controls into the rules (OK).
    void accept() override;
    void EnableRuleControls();

    QRadioButton* Choice(int index) const { return m_choice[index]; }
    QRadioButton* Rule(int index) const { return m_rule[index]; }
    QSpinBox* FreePercent() const { return m_free; }
    QSpinBox* Room() const { return m_room; }
    QSpinBox* Age() const { return m_age; }
    QComboBox* AgeUnit() const { return m_unit; }

private:
    AcquireSyncRules& m_rules;
    QRadioButton* m_choice[4] = {};
    QRadioButton* m_rule[3] = {};
    QSpinBox* m_free = nullptr;
    QSpinBox* m_room = nullptr;
    QSpinBox* m_age = nullptr;
    QComboBox* m_unit = nullptr;
};

/// Where a card's own folder is and how its pictures are named there: the folder, a folder of the
/// day or none, renaming by a template, turning upright.
class CAcquireCardFolderDlg : public QDialog {
public:
    CAcquireCardFolderDlg(AcquireSyncRules& rules, QWidget* parent);
    /// Stores the controls into the rules (OK); a folder that is not given keeps the dialog open.
    void accept() override;

    QLineEdit* Folder() const { return m_folder; }
    QComboBox* FolderPolicy() const { return m_policy; }
    QCheckBox* Rename() const { return m_rename; }
    QLineEdit* Template() const { return m_template; }
    QCheckBox* Rotate() const { return m_rotate; }

private:
    AcquireSyncRules& m_rules;
    QLineEdit* m_folder = nullptr;
    QComboBox* m_policy = nullptr;
    QCheckBox* m_rename = nullptr;
    QLineEdit* m_template = nullptr;
    QPushButton* m_edit = nullptr;
    QCheckBox* m_rotate = nullptr;
};

/// A new card's rules: which pictures, where they go, what is deleted afterwards.
class CAcquireSyncSettings : public orquil::ui::CPropertyPage {
public:
    CAcquireSyncSettings(IAcquireDeviceHost& host, AcquireSyncRules& rules);
    bool OnSetActive() override;
    void OnHelp() override { m_host.ShowHelp(13260); }
    int OnWizardNext() override;
    int OnWizardBack() override;
    /// The radios into the rules.
    void StoreRules();
    void EnableButtons();
    /// Runs the delete settings (tests give their own answer).
    std::function<bool(AcquireSyncRules&)> runDeleteSettings;
    /// Runs the card's folder settings (tests give their own answer).
    std::function<bool(AcquireSyncRules&)> runFolderSettings;

    QRadioButton* ChooseRadio(int index) const { return m_choose[index]; }
    QRadioButton* DestinationRadio(int index) const { return m_destination[index]; }
    QRadioButton* DeleteRadio(int index) const { return m_delete[index]; }
    QPushButton* DeleteSettingsButton() const { return m_deleteSettings; }
    QPushButton* FolderSettingsButton() const { return m_folderSettings; }

private:
    IAcquireDeviceHost& m_host;
    AcquireSyncRules& m_rules;
    QRadioButton* m_choose[2] = {};
    QRadioButton* m_destination[3] = {};
    QRadioButton* m_delete[3] = {};
    QPushButton* m_deleteSettings = nullptr;
    QPushButton* m_folderSettings = nullptr;
};

/// A known card's rules, edited outside the wizard (the memory-card list of the Manage window).
class CAcquireSyncSettingsDlg : public QDialog, private IAcquireDeviceHost {
public:
    CAcquireSyncSettingsDlg(AcquireSyncRules& rules, QWidget* parent);
    void accept() override;
    CAcquireSyncSettings& Page() { return *m_page; }

private:
    CAcquireFLController* GetController() override { return nullptr; }
    void PushPage(int) override {}
    int PopPage() override { return 0; }

    CAcquireSyncSettings* m_page = nullptr;
};

/// Runs the rules dialog on a card's record; true, with the record's rules replaced, when the
/// user accepted. A record whose rules are no card rules block is refused.
bool EditAcquireCardRules(QWidget* parent, CDBSyncDeviceRec& record,
                          const std::function<bool(CAcquireSyncSettingsDlg&)>& run = {});

class CAcquireImages : public orquil::ui::CPropertyPage {
public:
    /// deleteVariant: the page ticks the pictures to delete from a memory card.
    CAcquireImages(IAcquireDeviceHost& host, bool deleteVariant);
    ~CAcquireImages() override;
    bool OnSetActive() override;
    void OnHelp() override { m_host.ShowHelp(1016); }
    /// The pictures stop being read while another page works on the device.
    bool OnKillActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;
    void UpdateButtons();
    /// Forgets the list and the controller: the next activation binds the current one.
    void ResetList();

    void TickAll();
    void UntickAll();
    QListWidget* List() const { return m_list; }
    /// Whether the row shows its picture (read on a worker thread) rather than a file icon.
    bool HasThumbnail(int row) const;
    QPushButton* TickAllButton() const { return m_tickAll; }
    QPushButton* UntickAllButton() const { return m_untickAll; }
    bool IsDeleteVariant() const { return m_deleteVariant; }

private:
    void FillList();
    void ShowChecks();
    void OnItemChanged(QListWidgetItem* item);
    void StartThumbnails();
    void StopThumbnails();

    IAcquireDeviceHost& m_host;
    bool m_deleteVariant;
    CAcquireFLController* m_controller = nullptr;
    bool m_showingChecks = false;
    std::thread m_thumbnails;
    std::atomic<bool> m_stopThumbnails{false};
    QListWidget* m_list = nullptr;
    QPushButton* m_tickAll = nullptr;
    QPushButton* m_untickAll = nullptr;
};

/// Where a device's pictures go and what they are called: a folder with a new subfolder (today's
/// date unless typed), the device's names or the template's, turning upright, deleting from the
/// device. Kept in the acquire options; the folders chosen and the names typed are remembered
/// under keyPath when the page goes, whether the run finished or not.
/// What the name page offers of the program: the template offered when none is stored, the
/// metadata field picker of the template editor and the tokens of a file the device holds.
struct AcquireNameServices {
    std::u16string defaultTemplate;
    std::function<std::u16string(QWidget* owner)> pickFields;
    std::function<orquil::import::TemplateTokenFormatter(const std::u16string& path)> tokens;
};

class CAcquireName : public orquil::ui::CPropertyPage {
public:
    /// picturesFolder: the folder offered when none is remembered.
    CAcquireName(IAcquireDeviceHost& host, CAcquireOptions* options, std::u16string picturesFolder,
                 std::u16string keyPath = {}, AcquireNameServices naming = {});
    ~CAcquireName() override;
    bool OnSetActive() override;
    void OnHelp() override { m_host.ShowHelp(13260); }
    /// Refuses a folder that cannot be made (message 63); stores the choices.
    int OnWizardNext() override;
    int OnWizardBack() override;
    const std::u16string& GetDestination() const { return m_destination; }
    /// The template made a name for the device's first file (the sample).
    void UpdateSample();

    /// Lists the folder (first, or last when !atTop) and chooses it, as Browse does.
    void AddFolder(const std::u16string& folder, bool atTop = true);
    /// Stores the two folder boxes (once).
    void SaveFolderLists();

    QComboBox* WithinFolder() const { return m_within; }
    QComboBox* NewFolder() const { return m_newFolder; }
    QCheckBox* Rename() const { return m_rename; }
    QLineEdit* Template() const { return m_template; }
    QLabel* Sample() const { return m_sample; }
    QPushButton* EditTemplateButton() const { return m_editTemplate; }
    /// The template editor over the template box, with the device's first file as its sample.
    void OnEditTemplate();
    QCheckBox* Rotate() const { return m_rotate; }
    QCheckBox* DeleteFromDevice() const { return m_delete; }

private:
    /// The template's name for the device's first file, counter 1; false without one.
    bool ExpandSample(const std::u16string& nameTemplate, std::u16string& name) const;

    IAcquireDeviceHost& m_host;
    CAcquireOptions* m_options;
    std::u16string m_destination;
    std::u16string m_keyPath;
    AcquireNameServices m_naming;
    bool m_saved = false;
    QComboBox* m_within = nullptr;
    QComboBox* m_newFolder = nullptr;
    QCheckBox* m_rename = nullptr;
    QLineEdit* m_template = nullptr;
    QLabel* m_sample = nullptr;
    QPushButton* m_editTemplate = nullptr;
    QCheckBox* m_rotate = nullptr;
    QCheckBox* m_delete = nullptr;
};

/// What went wrong in a transfer: the files that could not be copied, one a line, in a box the
/// user can scroll and copy from however many there are.
class CAquireErrorDlg : public QDialog {
public:
    explicit CAquireErrorDlg(QWidget* parent);
    /// Lines ended by "\r\n", as the transfer's failure text holds them.
    void SetMessageText(const std::u16string& text);
    QPlainTextEdit* Text() const { return m_text; }

private:
    QPlainTextEdit* m_text = nullptr;
};

/// The transfer page: copies the ticked files on a worker thread with a progress bar; Cancel
/// stops it at the next file and closes the wizard once it has stopped.
class CAcquireProgress : public orquil::ui::CPropertyPage {
public:
    explicit CAcquireProgress(IAcquireDeviceHost& host);
    ~CAcquireProgress() override;
    bool OnSetActive() override;
    void OnHelp() override { m_host.ShowHelp(1016); }
    bool OnQueryCancel() override;
    int OnWizardNext() override;
    int OnWizardBack() override;

    bool IsDone() const { return m_done; }
    const AcquireTransferResult& Result() const { return m_result; }
    QProgressBar* Progress() const { return m_progress; }
    QLabel* Folder() const { return m_folder; }
    QLabel* Target() const { return m_target; }
    QLabel* Note() const { return m_note; }
    /// The picture of the file being copied.
    QLabel* Preview() const { return m_preview; }
    /// Waits (for tests) until the transfer has reported its end; false after the limit.
    bool WaitForTransfer(int milliseconds);

    /// The card's clean-up after the copy (on the user-interface thread): file index of count
    /// is being deleted.
    void ShowCleanup(std::size_t index, std::size_t count, const std::u16string& path);
    /// Set by Cancel: the copy and the card's clean-up stop at their next file.
    const std::atomic<bool>& CancelFlag() const { return m_cancel; }
    void RequestCancel() { m_cancel = true; }

private:
    void StartTransfer();
    void OnProgress(std::uint64_t done, std::uint64_t total, const std::u16string& target);
    void OnTransferDone(AcquireTransferResult result);
    void Join();

    IAcquireDeviceHost& m_host;
    bool m_started = false;
    bool m_done = false;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_closing{false};
    std::thread m_worker;
    AcquireTransferResult m_result;
    QProgressBar* m_progress = nullptr;
    QLabel* m_folder = nullptr;
    QLabel* m_target = nullptr;
    QLabel* m_note = nullptr;
    QLabel* m_action = nullptr;
    QLabel* m_preview = nullptr;
    bool m_cleaningUp = false;
};

} // namespace orquil::acquire
