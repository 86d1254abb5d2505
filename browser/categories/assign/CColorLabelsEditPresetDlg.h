#pragma once
// The label-preset editor: pick a preset, edit its five label names, save it (under its own or a
// new name) or delete it. Every save makes the saved preset current; the default preset is always
// listed first and cannot be deleted.

#include "browser/categories/assign/LabelPresets.h"

#include <QDialog>

#include <array>
#include <functional>
#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;

/// What the unsaved-changes question answered.
enum class UnsavedPresetChoice { Cancel, Save, SaveAs, Discard };

class CColorLabelsEditPresetDlg : public QDialog {
public:
    static constexpr DWORD kDialogId = 22318;
    static constexpr DWORD kPresetComboId = 22359;
    static constexpr DWORD kSaveButtonId = 22360;
    static constexpr DWORD kDeleteButtonId = 22361;
    static constexpr DWORD kFirstLabelEditId = 22362;

    /// The two prompts (scripted in tests): the unsaved question, with or without its discard
    /// button, and the name question, which answers an empty name when cancelled.
    using UnsavedPrompt = std::function<UnsavedPresetChoice(QWidget* parent, bool offerDiscard)>;
    using NamePrompt = std::function<std::u16string(QWidget* parent)>;
    static void SetPrompts(UnsavedPrompt unsaved, NamePrompt name);

    explicit CColorLabelsEditPresetDlg(QWidget* parent);

    void FillPresetList();
    void LoadPreset(const std::u16string& name);
    void SavePreset(const std::u16string& name);
    bool ValidateLabels();
    bool IsPresetModified(const std::u16string& name);
    void OnPresetSelChange();
    void OnSavePreset();
    void OnDeletePreset();
    void accept() override;

    QComboBox* PresetCombo() const { return m_combo; }
    QLineEdit* LabelEdit(int index) const { return m_edits[static_cast<std::size_t>(index)]; }
    QPushButton* DeleteButton() const { return m_delete; }
    std::u16string ShownPreset() const { return m_shown; }

private:
    void ReadEdits();
    void PushEdits();
    void SelectName(const std::u16string& name);
    bool IsDefaultName(const std::u16string& name) const;
    std::u16string SelectedName() const;
    UnsavedPresetChoice AskUnsaved(bool offerDiscard);
    std::u16string AskName();
    void RefuseLabels();

    QComboBox* m_combo = nullptr;
    std::array<QLineEdit*, 5> m_edits{};
    LabelNames m_labels;
    std::u16string m_shown;
    QPushButton* m_save = nullptr;
    QPushButton* m_delete = nullptr;
    bool m_changingSelection = false;
};

/// The name prompt's check of an entered name: empty stays open; a name of an existing preset (or
/// the default's) asks 12278 before it is taken. Answers the name to save under or empty.
std::u16string CheckLabelPresetName(QWidget* parent, std::u16string name);
