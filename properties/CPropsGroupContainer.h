#pragma once
// The list of collapsible groups of a properties tab: each group's caption is its window's title
// and its body hosts the window. Groups collapse automatically when space runs out, auto-sizing
// groups share the height, and the state is kept in the registry per container and view:
// <program key>\PropertiesPane\<container> ("AutoCollapse") and its \Views\<view> (the active
// group's title as the default value, a DWORD per group title, "<title>LabelSpace").
// The prompts of naming, saving and abandoning a metadata view follow.

#include "ui/frame/CTasksPane.h"
#include "properties/CPropsMetadataView.h"

#include <QDialog>
#include <QFont>
#include <QPixmap>

#include <memory>
#include <string>

class CPropsGroup;
class QContextMenuEvent;
class QLineEdit;
class QMenu;

class CPropsGroupContainer : public CTasksPane {
public:
    explicit CPropsGroupContainer(QWidget* parent = nullptr);
    ~CPropsGroupContainer() override;

    BOOL CreateContainer(QWidget* parentTab);
    /// Adds a collapsed group hosting the window; its index (0 without a window).
    int AddGroupWindow(CPropsGroup* window);
    BOOL RemoveGroupWindow(CPropsGroup* window);
    int FindGroupOfWindow(const CPropsGroup* window) const;
    BOOL HasGroupWindow(const CPropsGroup* window) const { return FindGroupOfWindow(window) >= 0; }
    /// TRUE also when no group hosts the window.
    BOOL IsGroupWindowCollapsed(const CPropsGroup* window) const;
    void ExpandGroupWindow(CPropsGroup* window);
    void ResizeGroupWindow(CPropsGroup* window, int width, int height);

    void SetAutoCollapse(BOOL on, BOOL applyNow);
    BOOL GetAutoCollapse() const { return m_autoCollapse; }
    void SetAutoFit(BOOL on) { m_autoFit = on; }
    void AutoCollapse(CPropsGroup* keep, int extraHeight, BOOL autoFitCall);
    void AutoFit(CPropsGroup* leaveOut);
    void ExpandAllGroups();
    void CollapseAllGroups();

    // The groups' context menu (menu 22188).
    static constexpr int kMenuExpandAll = 22189;
    static constexpr int kMenuCollapseAll = 22190;
    static constexpr int kMenuAutoCollapse = 22191;
    /// The menu's pop-up with auto-collapse ticked when it is on; null when the bundle lacks it.
    std::unique_ptr<QMenu> CreateContextMenu();
    /// Runs a command of the menu, then saves the state.
    void OnContextCommand(int command);

    /// The program key (relative to HKEY_CURRENT_USER) and the names of the registry keys.
    void SetProgramKey(std::u16string key) { m_programKey = std::move(key); }
    void SetContainerName(std::u16string name) { m_containerName = std::move(name); }
    void SetViewName(std::u16string name) { m_viewName = std::move(name); }
    std::u16string GetContainerKeyPath() const;
    std::u16string GetViewKeyPath() const;
    void LoadState();
    void SaveState();
    void RecordActiveGroup();

    CPropsGroup* GetActiveGroup() const { return m_activeGroup; }
    /// Makes the group active and records it.
    void SetActiveGroup(CPropsGroup* group);
    CPropsGroup* GetGroupWindowAt(int index) const;

    /// A click on a caption as the pane's own handling of it: expanding, with auto-collapse
    /// (inverted by Shift), or collapsing.
    void ClickCaption(int group, bool shift);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    /// The container's own look: panel-faced captions and bodies with etched edges, and the
    /// scheme's open or closed icon before the title of a group that wants one.
    bool PaintGroupFrame(QPainter& painter, int group, const QRect& caption, const QRect& body) override;

private:
    int BodyHeight(int group) const;
    std::u16string TitleOf(int group) const;
    void ResumeRedraw();

    std::u16string m_programKey;
    std::u16string m_containerName;
    std::u16string m_viewName;
    CPropsGroup* m_activeGroup = nullptr;
    BOOL m_autoCollapse = TRUE;
    BOOL m_autoFit = FALSE;
    bool m_redrawOn = true;
    bool m_pendingAutoCollapse = false;
    CPropsGroup* m_pendingKeep = nullptr;
    int m_pendingExtra = 0;
    QFont m_captionFont;
    // Icons 22168 to 22171: closed and open for the dark scheme, then for every other one.
    QPixmap m_captionIcons[4];
    bool m_captionLookLoaded = false;
};

/// Asks a name for a metadata view.
class CMetadataViewPromptNameDlg : public QDialog {
public:
    enum class Verdict { Empty, Reserved, Exists, Accepted };
    /// What OK does with the typed name: a blank name stays without a word; reserved names, names
    /// holding "\" (a nested key) and names over 255 characters (stored nowhere) are refused as
    /// reserved; an existing view is asked about.
    static Verdict CheckName(const std::u16string& trimmed, const std::u16string& programKey);

    CMetadataViewPromptNameDlg(const std::u16string& programKey, QWidget* parent = nullptr);
    std::u16string m_name;
    QLineEdit* GetEdit() const { return m_edit; }
    void accept() override;

private:
    std::u16string m_programKey;
    QLineEdit* m_edit;
};

/// Save or save as.
class CMetadataViewPromptSaveDlg : public QDialog {
public:
    explicit CMetadataViewPromptSaveDlg(QWidget* parent = nullptr);
    int m_save = 0;
    int m_saveAs = 0;
};

/// Save, save as or discard the changes of a view; without a name of its own Save is hidden.
class CMetadataViewPromptUnsavedDlg : public QDialog {
public:
    explicit CMetadataViewPromptUnsavedDlg(QWidget* parent = nullptr);
    int m_save = 0;
    int m_saveAs = 0;
    int m_discard = 0;
    int m_saveAllowed = 1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* m_saveButton;
};
