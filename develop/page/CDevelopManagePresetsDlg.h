#pragma once
// Renaming and deleting the develop presets of one scope (a registry key whose sub-keys are the
// presets). Nothing is written until OK; then every change goes in at once, so two presets may
// swap names, and a write that fails leaves every preset as it was.

#include <QDialog>

#include <string>
#include <vector>

class QListWidget;
class QPushButton;

/// One preset of the dialog: its stored name, the name given when renamed, deleted or not.
struct DevelopPresetEdit {
    std::u16string oldName;
    std::u16string newName;
    bool renamed = false;
    bool deleted = false;
};

enum class PresetNameProblem { None, Empty, Backslash, TooLong, Duplicate };

/// What is wrong with a preset name among the other names kept (compared without letter case,
/// as the registry does).
PresetNameProblem CheckPresetName(const std::u16string& name, const std::vector<std::u16string>& others);
/// The longest preset name.
inline constexpr std::size_t kMaxPresetNameLength = 255;

/// Applies the edits to the presets under the key; false (nothing changed) when a name is refused
/// or the write fails.
bool ApplyDevelopPresetEdits(const std::u16string& keyPath, const std::vector<DevelopPresetEdit>& edits);

class CDevelopManagePresetsDlg : public QDialog {
public:
    CDevelopManagePresetsDlg(std::u16string keyPath, QWidget* parent = nullptr);

    QListWidget* GetList() const { return m_list; }
    /// The selected preset out of the list.
    void DeleteSelected();
    /// The selected preset's name from now on (tests; the user edits the list item).
    void RenameSelected(const std::u16string& name);
    const std::vector<DevelopPresetEdit>& GetEdits() const { return m_edits; }
    /// OK: false, the dialog staying open, when a name is refused or the write failed.
    bool Commit();
    void accept() override;
    /// The last refusal shown (tests).
    const QString& GetLastProblem() const { return m_problem; }

private:
    void SyncButtons();
    std::u16string m_keyPath;
    std::vector<DevelopPresetEdit> m_edits;
    QListWidget* m_list = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_rename = nullptr;
    QString m_problem;
};
