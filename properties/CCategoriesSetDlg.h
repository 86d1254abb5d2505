#pragma once
// The sets dialogs of the Organize tab: the user creates, edits, saves (also under a new name)
// and deletes keyword or category sets of nine paths each, with a name prompt and an
// unsaved-changes prompt. The two dialogs differ only in their key, control ids and texts.

#include "platform/base/WinTypes.h"

#include <QDialog>

#include <array>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;

using ItemSetPaths = std::array<std::u16string, 9>;

class CItemSetsDlg : public QDialog {
public:
    struct Traits {
        const char16_t* key;
        UINT caption;
        UINT refusedCharacterText;
        UINT levelTooLongText;
        UINT existsText;
        UINT deleteText;
        int comboId;
        int saveId;
        int deleteId;
        std::array<int, 9> editIds;
        /// Category paths are checked up to their first blank level; keyword paths throughout.
        bool stopAtBlankLevel;
    };
    enum class Choice { Cancel, Save, SaveAs, DontSave };

    CItemSetsDlg(QWidget* parent, const Traits& traits);

    /// The set to show in the tab afterwards; empty when cancelled or none was chosen.
    const std::u16string& GetChosenSetName() const { return m_chosenName; }
    const std::u16string& GetLoadedSetName() const { return m_loadedName; }

    /// 0 when the paths may be saved, else the complaint's string id (shown by ValidatePaths).
    static UINT CheckPaths(const ItemSetPaths& paths, const Traits& traits);
    BOOL ValidatePaths();
    void LoadSet(const std::u16string& name);
    void SaveSet(const std::u16string& name);
    BOOL IsSetModified(const std::u16string& name);
    void FillSetList();
    bool SetExists(const std::u16string& name) const;

    void OnSetChanged();
    void OnSave();
    void OnDelete();
    void accept() override;

    QComboBox* GetSetList() const { return m_sets; }
    QLineEdit* GetEdit(int index) const { return m_edits[static_cast<std::size_t>(index)]; }
    QPushButton* GetDeleteButton() const { return m_delete; }
    ItemSetPaths GetPaths() const;
    void SetPaths(const ItemSetPaths& paths);

protected:
    /// The name prompt; false when cancelled. Tests answer in its place.
    virtual bool RunNamePrompt(std::u16string& name);
    /// The unsaved-changes prompt with the choices offered.
    virtual Choice RunUnsavedPrompt(bool offerDontSave, bool offerSave);
    /// A message box of the dialog (text id, optional name for "%s", buttons).
    int Ask(UINT textId, const std::u16string& name, UINT type);

private:
    int SelectPrefix(const std::u16string& name);
    int FindExact(const std::u16string& name) const;

    Traits m_traits;
    QComboBox* m_sets;
    std::array<QLineEdit*, 9> m_edits{};
    QPushButton* m_save;
    QPushButton* m_delete;
    std::u16string m_chosenName;
    std::u16string m_loadedName;
};

class CCategoriesSetDlg : public CItemSetsDlg {
public:
    static const Traits kTraits;
    explicit CCategoriesSetDlg(QWidget* parent) : CItemSetsDlg(parent, kTraits) {}
};

class CKeywordsSetDlg : public CItemSetsDlg {
public:
    static const Traits kTraits;
    explicit CKeywordsSetDlg(QWidget* parent) : CItemSetsDlg(parent, kTraits) {}
};

/// Asks the name of a new set; an existing name (without case) is asked about first.
class CItemSetPromptNameDlg : public QDialog {
public:
    enum class Verdict { Empty, Exists, Accepted };
    CItemSetPromptNameDlg(QWidget* parent, const CItemSetsDlg& owner, UINT existsText);
    static Verdict CheckName(const std::u16string& trimmed, const CItemSetsDlg& owner);
    void accept() override;
    QLineEdit* GetEdit() const { return m_edit; }
    std::u16string m_name;

private:
    const CItemSetsDlg& m_owner;
    UINT m_existsText;
    QLineEdit* m_edit;
};

/// Save, save as or don't save; a choice not offered has no button, and the row stays centred.
class CItemSetPromptUnsavedDlg : public QDialog {
public:
    CItemSetPromptUnsavedDlg(QWidget* parent, bool offerDontSave, bool offerSave);
    CItemSetsDlg::Choice m_choice = CItemSetsDlg::Choice::Cancel;
};

using CCategorySetPromptNameDlg = CItemSetPromptNameDlg;
using CCategorySetPromptUnsavedDlg = CItemSetPromptUnsavedDlg;
using CKeywordSetPromptNameDlg = CItemSetPromptNameDlg;
using CKeywordSetPromptUnsavedDlg = CItemSetPromptUnsavedDlg;
