#pragma once
// The list of external editors as the user keeps it: add, edit, remove, the default editor, the
// order, and which editors take several files at once. OK hands the edited list back to the
// frame, which saves it; Cancel leaves the frame's list as it was.

#include "manage/CBrowser.h"

#include <QDialog>

#include <string>
#include <vector>

class QLineEdit;
class QPushButton;
class QTreeWidget;

/// The editing rules of the list, apart from its window.
class PhotoEditorListEdit {
public:
    using Editor = CBrowser::ExternalEditor;

    PhotoEditorListEdit(std::vector<Editor> editors, int defaultIndex)
        : m_editors(std::move(editors)), m_default(defaultIndex)
    {
    }

    const std::vector<Editor>& Editors() const { return m_editors; }
    int GetDefault() const { return m_default; }
    void SetDefault(int index);
    int Count() const { return static_cast<int>(m_editors.size()); }

    /// Appends unless an editor with the same program (compared without case) is listed; the only
    /// editor becomes the default.
    bool AddUnique(Editor editor);
    /// The same editor stays the default when one above it goes; a removed default passes to the last
    /// built-in editor, or to none without one.
    bool Remove(int index);
    /// Swaps the editor with the one above; refused for 0 or less and for index past the last editor.
    bool MoveUp(int index);
    bool MoveDown(int index) { return MoveUp(index + 1); }
    void ToggleMultipleFiles(int index);
    void Replace(int index, Editor editor);
    /// Names are registry value names: an empty one would be the key's default value and equal
    /// ones (compared without case) would share one value. Empty names take the program's file
    /// title; later equal names get " (2)", " (3)", ...
    void MakeNamesUnique();

private:
    std::vector<Editor> m_editors;
    int m_default = -1;
};

class CConfigPhotoEditors : public QDialog {
public:
    static constexpr int kTemplateId = 242;
    enum ControlId : int {
        kIdList = 3863,
        kIdAdd = 3888,
        kIdEdit = 3830,
        kIdRemove = 3831,
        kIdSetDefault = 3889,
        kIdMoveUp = 4473,
        kIdMoveDown = 4474,
        kIdHelp = 9,
    };
    /// Asks for an editor's name and program; false when cancelled. Tests script it.
    using PropertiesRunner = std::function<bool(QWidget* owner, CBrowser::ExternalEditor& editor)>;
    static void SetPropertiesRunner(PropertiesRunner runner);

    CConfigPhotoEditors(QWidget* owner, std::vector<CBrowser::ExternalEditor> editors, int defaultIndex);

    PhotoEditorListEdit& List() { return m_list; }
    int FocusedRow() const;
    void SelectRow(int row);
    void OnAdd();
    void OnEdit();
    void OnRemove();
    void OnSetDefault();
    void OnMove(bool up);
    /// The list after OK, with names made unique.
    void accept() override;

    /// Runs the dialog over the frame's list: true with the edited list after OK.
    static bool Run(QWidget* owner, std::vector<CBrowser::ExternalEditor>& editors, int& defaultIndex);

private:
    void Refill(int select);
    void UpdateButtons();

    PhotoEditorListEdit m_list;
    QTreeWidget* m_tree = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_setDefault = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
};
