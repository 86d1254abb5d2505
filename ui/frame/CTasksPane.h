#pragma once
// The tasks pane: groups with a caption that collapses them and a list of tasks (text links and
// separators) under each, in a scroll area. The visual style draws the captions, the group borders
// and the tasks.

#include "platform/base/WinTypes.h"
#include "ui/frame/COrquilVisualStyle.h"

#include <QRect>
#include <QScrollArea>

#include <functional>
#include <vector>

class QPainter;

class CTasksPane : public QScrollArea {
public:
    explicit CTasksPane(QWidget* parent = nullptr);
    ~CTasksPane() override;

    /// Adds a group; answers its index.
    int AddGroup(const QString& caption, bool special = false, bool toolBox = false,
                 COLORREF textColor = CLR_SCHEME_DEFAULT);
    /// Adds a task to a group; answers its index in the group, -1 for an unknown group.
    int AddTask(int group, const QString& text, UINT commandId, COLORREF color = CLR_SCHEME_DEFAULT,
                COLORREF hotColor = CLR_SCHEME_DEFAULT);
    int AddSeparator(int group);
    void EnableTask(int group, int task, bool enable);
    void SetGroupExpanded(int group, bool expanded);
    /// A special group's caption is drawn in the second caption colours (the highlight).
    void SetGroupSpecial(int group, bool special);
    bool IsGroupSpecial(int group) const;
    /// A group's caption text colours: normal, and while it is special (CLR_SCHEME_DEFAULT: the
    /// style's own).
    void SetGroupTextColors(int group, COLORREF normal, COLORREF special);
    COLORREF GetGroupTextColor(int group, bool special) const;
    /// With a width, the groups stand in a column of that width centred in the pane (never wider
    /// than the pane less its margins); 0 lets them fill the pane.
    void SetColumnWidth(int width);
    bool IsGroupExpanded(int group) const;
    void SetWrapTasks(bool wrap);
    int GetGroupCount() const;
    /// True for a group shown collapsed (false for an unknown one).
    bool IsGroupCollapsed(int group) const;
    QString GetGroupCaption(int group) const;
    void RemoveAllGroups();

    int GetTaskCount(int group) const;
    QString GetTaskText(int group, int task) const;
    UINT GetTaskCommand(int group, int task) const;
    /// The first task (in group and task order) that runs the command; false when none does.
    bool FindTaskByCommand(UINT commandId, int& group, int& task) const;
    /// False for an unknown task.
    bool RemoveTask(int group, int task, bool redraw = true);

    /// Rectangles in the pane's content coordinates; empty for unknown items or collapsed tasks.
    QRect GetGroupCaptionRect(int group) const;
    QRect GetGroupBodyRect(int group) const;
    QRect GetTaskRect(int group, int task) const;

    /// Called with the command of a task the user clicks (enabled text tasks only).
    std::function<void(UINT)> onTaskClicked;
    /// Called with the command of the task the pointer comes to rest on (text tasks only).
    std::function<void(UINT)> onTaskHot;

    // Groups that host one window as their only task (the window becomes a child of the pane).
    /// Hosts the window with the height in the group's body; false for an unknown group.
    bool SetGroupWindow(int group, QWidget* window, int height);
    QWidget* GetGroupWindow(int group) const;
    int GetGroupWindowHeight(int group) const;
    void SetGroupWindowHeight(int group, int height);
    /// Removes the group (its hosted window stays alive, hidden); false for an unknown group.
    bool RemoveGroup(int group);
    int GetCaptionHeight() const;
    /// The margin around the groups and the spacing between them.
    int GetPaneMargin() const;
    int GetGroupSpacing() const;
    /// The height the groups can use: the pane's visible height.
    int GetClientHeight() const;
    /// A click on a group's caption; answering true keeps the pane from toggling the group.
    std::function<bool(int group, Qt::KeyboardModifiers modifiers)> onCaptionClicked;

protected:
    void resizeEvent(QResizeEvent* event) override;
    /// A pane with a look of its own draws a group's caption and body border here and answers
    /// true; otherwise the visual style draws them. The rectangles are in content coordinates,
    /// the body one empty for a collapsed group.
    virtual bool PaintGroupFrame(QPainter& painter, int group, const QRect& caption, const QRect& body);

private:
    class Content;
    Content* m_content;
};
