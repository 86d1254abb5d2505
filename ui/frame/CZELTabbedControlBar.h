#pragma once
// Tab groups of docking panes, a tab window that repaints whole on a tab change, and a tool bar label.
//
// The frame's dock areas hold panes docked together as tab groups; CZELTabbedControlBar looks after
// the groups of one frame: the pane whose tab becomes current takes the keyboard focus, and a group of
// two or more panes gets a one-pixel border on the left, right and bottom (a single pane draws its own).

#include "platform/base/WinTypes.h"

#include <QObject>
#include <QTabWidget>
#include <QToolButton>

class QDockWidget;
class QMainWindow;
class QTabBar;

class CZELTabbedControlBar : public QObject {
public:
    /// The tab groups of the frame, made on first use; the frame owns them.
    static CZELTabbedControlBar* AttachTo(QMainWindow* frame);
    /// The frame's tab groups, null when none were attached.
    static CZELTabbedControlBar* Of(const QMainWindow* frame);

    /// Adds the pane as a tab to the group of the target pane and recalculates the frames of the
    /// group's panes, so the border shows as soon as a second tab arrives. FALSE when either pane
    /// is not docked in this frame, or when the two may not share a group.
    BOOL AddTab(QDockWidget* target, QDockWidget* pane);
    /// Whether the two panes may share a tab group: neither refuses the other (CanAcceptBar).
    static bool MayShareGroup(const QDockWidget* first, const QDockWidget* second);
    /// After the pane moved: when its group holds a pane that refuses it, or one it refuses, it
    /// leaves the group for a place of its own in the same dock area (once the move is over).
    void KeepTabRules(QDockWidget* pane);
    /// The number of tabs in the pane's group (1 for a pane on its own, 0 for one not docked here).
    int GetTabCount(const QDockWidget* pane) const;
    /// Whether the group holding the pane draws the one-pixel border.
    bool HasBorder(const QDockWidget* pane) const;
    /// A tab became current: the tab's pane window takes the focus. Answers 0.
    LRESULT OnChangingActiveTab(QDockWidget* pane);

    static QSize MinimumSize() { return QSize(100, 100); }

private:
    explicit CZELTabbedControlBar(QMainWindow* frame);
    void WatchTabBars();
    void RecalcFrames(const QDockWidget* pane);

    QMainWindow* m_frame;
};

/// A tab window that repaints itself completely when the current tab changes.
class CZELTabWnd : public QTabWidget {
public:
    explicit CZELTabWnd(QWidget* parent = nullptr);
    /// Makes the tab current and invalidates the whole window with its background. Answers 1.
    BOOL SetActiveTab(int index);
};

/// A tool bar item that shows only its text and never looks disabled.
class CZELToolbarLabel : public QToolButton {
public:
    explicit CZELToolbarLabel(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
