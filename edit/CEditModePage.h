#pragma once
// The edit-mode page: the edit panel's face while no tool is open. The tools in collapsible groups
// (from menu 27252), and along the bottom Undo and Redo, the Save menu, Previous, Done, Next and
// Cancel.

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CEditMgr;
class CTasksPane;
class QMenu;
class QPushButton;
class QToolButton;

class IEditModeCallback {
public:
    virtual ~IEditModeCallback() = default;
    /// Whether the tool command is enabled for the current picture.
    virtual bool OnUpdateToolCommand(int commandId) = 0;
    virtual void OnToolCommand(int commandId) = 0;
};

class CEditModePage : public QWidget, public IEditModeCallback {
public:
    static constexpr int IDD = 27357;
    static constexpr int kToolMenu = 27252;
    static constexpr int kSaveMenu = 27253;
    static constexpr int IDC_UNDO = 27310;
    static constexpr int IDC_REDO = 27311;
    static constexpr int IDC_DONE = 26313;
    static constexpr int IDC_SAVEMENU = 26317;
    static constexpr int IDC_CANCEL = 26314;
    static constexpr int IDC_NEXT = 26315;
    static constexpr int IDC_PREVIOUS = 26316;
    static constexpr int ID_SAVE = 27398;
    static constexpr int ID_SAVEAS = 27224;
    static constexpr int ID_EXPORT = 27226;
    static constexpr int ID_SAVECOPY = 27530;
    static constexpr int ID_SAVERECIPE = 27601;
    static constexpr int ID_APPLYRECIPE = 27602;

    explicit CEditModePage(QWidget* parent = nullptr);
    ~CEditModePage() override;

    void AttachManager(CEditMgr* session);
    void SetPixelFormat(int format);
    void RefreshUndoRedo();
    void UpdateNavigationButtons();
    /// The Save menu as the picture and its steps allow it, each item with its command id.
    std::unique_ptr<QMenu> BuildSaveMenu();
    /// Runs a choice of the Save menu.
    void OnSaveCommand(int command);

    /// What the picture allows of the four save commands; both Save menus (this page's and the
    /// tool dialog's develop row) apply them alike.
    struct SaveMenuRules {
        bool removeSave = false;
        bool graySave = false;
        bool removeExport = false;
        bool hasImage = true;
    };
    /// Sub-menu 0 of a bundle menu holding the save commands; a built-in copy stands in when the
    /// bundle lacks it, so the picture can still be saved.
    static std::unique_ptr<QMenu> LoadSaveMenu(int menuId, QWidget* parent);
    static void ApplySaveMenuRules(QMenu* menu, const SaveMenuRules& rules);

    bool OnUpdateToolCommand(int commandId) override;
    void OnToolCommand(int commandId) override;

    /// Asks for the name of a new recipe (empty: cancelled); a text input unless a test puts its own in.
    std::function<std::u16string()> askRecipeName;
    /// Asks which of the saved recipes to apply (empty: cancelled).
    std::function<std::u16string(const std::vector<std::u16string>& names)> chooseRecipe;
    /// Tells the user why a recipe command failed.
    std::function<void(const std::u16string& text)> reportRecipe;

    CTasksPane* GetTasks() const { return m_tasks; }
    QPushButton* GetButton(int controlId) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildToolGroups();
    void RefreshToolStates();
    void ShowSaveMenu();
    void Report(const std::u16string& text);

    CEditMgr* m_session = nullptr;
    int m_pixelFormat = 0;
    CTasksPane* m_tasks = nullptr;
    QPushButton* m_undo = nullptr;
    QPushButton* m_redo = nullptr;
    QPushButton* m_done = nullptr;
    QPushButton* m_saveMenu = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_previous = nullptr;
};

/// A step's name as a button caption: every ampersand doubled so it shows as written.
QString UndoCaptionText(const std::u16string& name, const QString& prefix);
