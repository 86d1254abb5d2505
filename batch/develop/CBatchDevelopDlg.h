#pragma once
// The batch develop dialog: the develop presets to choose from, the run's progress, and whether
// the developed files are exported afterwards through the export presets.

#include "batch/export/ExportFormatEntry.h"
#include "manage/DevelopPresetList.h"
#include "filemodel/CDirRefTable.h"

#include <QDialog>

#include <string>
#include <vector>

class CDataManager;
class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

class CBatchDevelopDlg : public QDialog {
public:
    /// entries are borrowed; developed entries go into changed, exported files into added (either
    /// may be null).
    CBatchDevelopDlg(QWidget* parent, CDirRefTable* entries, CDataManager* dataManager, CDirRefTable* changed,
                     CDirRefTable* added, std::vector<DevelopPresetItem> presets);

    /// Develops the files with the chosen preset, shows the log when it has rows and exports the
    /// developed files when asked.
    void Run();
    /// The export presets the run uses (the ticked ones of the export dialog at first).
    void SetExportPresets(std::vector<std::pair<std::u16string, ExportFormatEntry>> presets);

    QListWidget* PresetList() const { return m_presets; }
    QCheckBox* ExportBox() const { return m_export; }
    QPushButton* ExportPresetsButton() const { return m_choose; }
    bool HasPresets() const { return !m_items.empty(); }
    /// Off in tests: no log dialog, no export progress.
    bool interactive = true;

private:
    void OnExportToggled(bool checked);
    void ChooseExportPresets();
    void ShowExportNames();

    CDirRefTable* m_entries;
    CDataManager* m_dataManager;
    CDirRefTable* m_changed;
    CDirRefTable* m_added;
    std::vector<DevelopPresetItem> m_items;
    std::vector<std::pair<std::u16string, ExportFormatEntry>> m_exportPresets;
    bool m_exportLoaded = false;
    QListWidget* m_presets;
    QLabel* m_status;
    QProgressBar* m_progress;
    QCheckBox* m_export;
    QPushButton* m_choose;
};

/// Shows the dialog over the entries with the stored develop presets; false when there was none
/// to choose (a message says so) or the user cancelled.
bool RunBatchDevelop(QWidget* parent, CDirRefTable* entries, CDataManager* dataManager, CDirRefTable* changed,
                     CDirRefTable* added);
