#pragma once
// The import dialog: the files of the source as checkable thumbnails grouped by date or by
// type, the view of all or only the checked files, where the files go (destination, backup,
// subfolder), how they are named, the presets of these choices, and the start of the import.
// Starting hands the session to a background task and to the status window; the dialog is
// gone while the import runs.

#include "core/Observable.h"
#include "import/CImportFileMetadata.h"
#include "import/CImportSession.h"
#include "import/ImportPresets.h"
#include "import/dialog/ImportDialogContext.h"

#include <QDialog>
#include <QHash>
#include <QIcon>

#include <map>
#include <memory>
#include <vector>

class CDeviceFileList;
class CImportFileList;
class IImportItems;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QThreadPool;
class QTreeWidgetItem;

namespace orquil::importdialog {

class COfflinePropertyPane;
class COfflineThumbSizeCtrl;
class CImportSmallDlg;

/// The subfolder modes of the mode combo, in its order.
inline constexpr std::uint32_t kSubfolderByName = 0;
inline constexpr std::uint32_t kSubfolderBySource = 5;

class CImportDialog final : public QDialog, public Observer {
public:
    enum Grouping { ByDate = 0, ByType = 1 };

    /// The session holds the listed source (a CImportFileList).
    CImportDialog(ImportSessionPtr session, const ImportDialogContext& context, QWidget* parent = nullptr);
    ~CImportDialog() override;

    /// Starts the import; false (the dialog stays) when nothing is checked or a folder is refused.
    bool StartImport();
    /// The status window of the started import.
    CImportSmallDlg* GetStatusWindow() const { return m_statusWindow; }
    int GetTaskID() const { return m_taskId; }

    // The group list: item 0 stands for every file, then one item per group.
    void BuildGroups(Grouping grouping);
    /// The group item's tick (what a click on its box does).
    void SetGroupChecked(int item, bool on);
    /// The view switch: all files or only the checked ones.
    void SetCheckedOnlyView(bool checkedOnly);
    /// The subfolder text as the import would take it (validated, normalised); false refused.
    bool TakeSubfolderText(std::u16string& text);

    QTreeWidget* GroupList() const { return m_groups; }
    QComboBox* GroupingCombo() const { return m_grouping; }
    QListWidget* FileList() const { return m_files; }
    QLabel* CountText() const { return m_count; }
    COfflineThumbSizeCtrl* ThumbSizeControl() const { return m_thumbSize; }
    /// The file list's thumbnail box: the cells are laid out again and the thumbnails made afresh.
    void SetThumbnailSize(QSize box);
    QPushButton* ImportButton() const { return m_import; }
    QPushButton* AdvancedButton() const { return m_advanced; }
    QRadioButton* AllFilesButton() const { return m_viewAll; }
    QRadioButton* CheckedOnlyButton() const { return m_viewChecked; }
    QComboBox* DestinationCombo() const { return m_destination; }
    QCheckBox* BackupCheck() const { return m_backupFlag; }
    QComboBox* BackupCombo() const { return m_backup; }
    QCheckBox* SubfolderCheck() const { return m_subfolderFlag; }
    QComboBox* SubfolderModeCombo() const { return m_subfolderMode; }
    QComboBox* SubfolderTextCombo() const { return m_subfolderText; }
    QLabel* DatePreview() const { return m_datePreview; }
    QCheckBox* RenameCheck() const { return m_renameFlag; }
    QComboBox* RenameCombo() const { return m_rename; }
    QCheckBox* RotateCheck() const { return m_rotate; }
    QCheckBox* DeleteCheck() const { return m_delete; }
    QComboBox* PresetCombo() const { return m_presetCombo; }
    /// The stored state asked for a maximized window.
    bool OpensMaximized() const { return m_openMaximized; }
    QComboBox* MetadataCombo() const { return m_metadataCombo; }
    QLabel* RenamePreview() const { return m_renamePreview; }
    QPushButton* RenameEditButton() const { return m_renameEdit; }
    QPushButton* PresetSaveButton() const { return m_presetSave; }
    /// Runs the rename template editor; on OK its templates are kept and the one it ended on chosen.
    void EditRenameTemplates();
    /// The file whose new name is previewed: the selected one, else the first checked, else the
    /// first; -1 for an empty list.
    int GetPreviewRow() const;

    /// Refills the metadata template combo and selects the name (the first item, none, when
    /// it is not there).
    void FillMetadataTemplates(const std::u16string& name);
    /// Reads the named set-metadata template into the template record (empty name: no values).
    void ApplyMetadataTemplate(const std::u16string& name);
    /// The values every checked file gets when the import starts (the pane's template).
    const CImportFileMetadata& GetTemplateRecord() const;
    COfflinePropertyPane* PropertyPane() const { return m_pane; }
    /// The template's values into the metadata record of every checked file.
    void ApplyTemplateToCheckedFiles();

    /// Saves the controls as a named preset (replacing one of that name).
    void SavePreset(const std::u16string& name);
    void DeletePreset(const std::u16string& name);
    /// Puts a preset's choices into the controls.
    void ApplyPreset(const ImportSettings& preset);

    // Observer: the list's check changes.
    bool Update(Observable* observable, void* hint) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void BuildLayout();
    void FillFileList();
    void RefreshChecks();
    void RefreshGroupStates();
    void LoadThumbnails();
    void OnThumbnailReady(const QString& path, const QImage& image, int generation);
    void OnFileItemChanged(QListWidgetItem* item);
    void OnGroupItemChanged(QTreeWidgetItem* item, int column);
    void OnSubfolderModeChanged();
    void UpdateSubfolderControls();
    void UpdateDatePreview();
    void UpdateEnabling();
    void FillFolderCombo(QComboBox* combo, const char16_t* valueName, bool addDefault);
    void AddFolderToList(QComboBox* combo, const char16_t* valueName, const std::u16string& folder);
    /// True when a folder was chosen (it is then on top of the combo, selected and kept).
    bool BrowseFolder(QComboBox* combo, const char16_t* valueName, UINT titleId);
    void OnBackupClicked(bool checked);
    void LoadSubfolderHistory();
    void SaveSubfolderHistory();
    void FillPresetCombo();
    void FlagPresetsChanged();
    void RemovePresetsChangedItem();
    void OnPresetSelected(int index);
    void ResetToDefaults();
    QSize MinimumSize() const;
    void RestoreWindowPosition();
    void SaveWindowPosition();
    void UpdateRenamePreview();
    void FillRenameTemplates();
    void OnMetadataTemplateChosen(int index);
    ImportSettings ReadControls() const;
    std::uint32_t CurrentSubfolderMode() const;
    std::vector<int> RowsOfGroup(int item) const;
    int CheckedCount() const;

    ImportSessionPtr m_session;
    ImportDialogContext m_context;
    IImportItems* m_items = nullptr;
    /// The folder, card or disc list (checked-only view); null for a device's list.
    CImportFileList* m_list = nullptr;
    CDeviceFileList* m_device = nullptr;
    Grouping m_groupingKind = ByDate;
    /// The rows of each group item (item 0 not included: it is every row).
    std::vector<std::vector<int>> m_groupRows;
    bool m_updating = false;
    bool m_started = false;
    bool m_openMaximized = false;
    bool m_applyingPreset = false;
    /// The preset combo's entry shown before the current change.
    int m_shownPreset = 0;
    /// The subfolder choice of the preset last applied: a camera cannot use mode 5 (the source's
    /// folders), but its last used record keeps it.
    struct AppliedSubfolder {
        bool applied = false;
        bool flag = false;
        std::uint16_t mode = 0;
        std::u16string text;
    } m_appliedSubfolder;
    int m_taskId = -1;
    CImportSmallDlg* m_statusWindow = nullptr;
    CImportSettings m_presets;
    QHash<QString, QIcon> m_thumbs;
    /// The file list's items by path, for the thumbnails the workers hand back.
    QHash<QString, QListWidgetItem*> m_itemsByPath;
    /// Paths whose thumbnail a worker is making.
    QHash<QString, int> m_thumbsPending;
    /// Grows when the box size changes: late thumbnails of the old size are dropped.
    int m_thumbGeneration = 0;
    QSize m_thumbBox;
    std::unique_ptr<QThreadPool> m_thumbPool;
    COfflinePropertyPane* m_pane = nullptr;
    std::u16string m_templateName;

    QComboBox* m_grouping = nullptr;
    QTreeWidget* m_groups = nullptr;
    QRadioButton* m_viewAll = nullptr;
    QRadioButton* m_viewChecked = nullptr;
    QListWidget* m_files = nullptr;
    QLabel* m_count = nullptr;
    COfflineThumbSizeCtrl* m_thumbSize = nullptr;
    QComboBox* m_destination = nullptr;
    QPushButton* m_destinationBrowse = nullptr;
    QCheckBox* m_backupFlag = nullptr;
    QComboBox* m_backup = nullptr;
    QPushButton* m_backupBrowse = nullptr;
    QCheckBox* m_subfolderFlag = nullptr;
    QComboBox* m_subfolderMode = nullptr;
    QLabel* m_subfolderLabel = nullptr;
    QComboBox* m_subfolderText = nullptr;
    QLabel* m_datePreviewLabel = nullptr;
    QLabel* m_datePreview = nullptr;
    QCheckBox* m_renameFlag = nullptr;
    QComboBox* m_rename = nullptr;
    QPushButton* m_renameEdit = nullptr;
    QCheckBox* m_rotate = nullptr;
    QCheckBox* m_delete = nullptr;
    QComboBox* m_presetCombo = nullptr;
    QPushButton* m_presetSave = nullptr;
    QPushButton* m_presetDelete = nullptr;
    QLabel* m_renamePreview = nullptr;
    QComboBox* m_metadataCombo = nullptr;
    QPushButton* m_advanced = nullptr;
    QPushButton* m_import = nullptr;
    QPushButton* m_close = nullptr;
};

/// The text of a subfolder as the import takes it: "\" read as "/", and with spaces, every part
/// trimmed and empty parts dropped (joined again with "/").
std::u16string NormaliseSubfolderText(std::u16string text);

} // namespace orquil::importdialog
