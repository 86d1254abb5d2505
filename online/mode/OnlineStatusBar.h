#pragma once
// The online frame's status bar: in the web view the signed-in account's storage figures and the
// page's loading progress; in the file view what the focused list has selected. The account
// notification may come from any thread: it is posted to the bar, which refreshes itself.

#include "core/Observable.h"
#include "online/model/COnlineModel.h"
#include "platform/window/CWindowBase.h"
#include "ui/bars/CAnimateControl.h"

#include <QIcon>
#include <QPointer>
#include <QStatusBar>
#include <QString>

#include <functional>

class IStatusBarTasks;
class QLabel;
class QProgressBar;

struct OnlineAccountTexts {
    QString Free;
    QString Quota;
    QString Files;
};
/// Free space never below 0; amounts above 2^30 bytes in the large unit, others in the small one.
OnlineAccountTexts FormatAccountInfo(const OnlineAccountInfo& account);
/// At most 60 characters; an edited entry keeps its "*" after the cut.
QString ShownEntryName(const QString& name, bool edited);

struct OnlinePageProgress {
    bool On = false;
    int Position = 0;
    int Total = 0;
};
/// Off for a negative figure or both 0; the position is kept within the total.
OnlinePageProgress MakePageProgress(int position, int total);

class OnlineStatusBar : public QStatusBar, public CWindowBase, public Observer {
public:
    /// viewMode answers the frame's view mode (0 web, 1 files).
    OnlineStatusBar(QWidget* parent, COnlineModel& model, std::function<int()> viewMode);
    ~OnlineStatusBar() override;

    /// Web view only: the account figures (none while signed out).
    void UpdateAccountInfo();
    /// Web view only.
    void SetPageProgress(int position, int total);
    /// File view only: the selection texts of the focused list; the icon (of the one focused
    /// entry) shows before the second text.
    void UpdateSelectionInfo(const QStringList& texts, const QIcon& icon = {});
    /// File view only: the file view's panes with the selection texts last given (none at first),
    /// for a view that cannot tell its selection now; the web view's figures and progress go.
    void ShowSelectionLayout();

    /// The file browser view's busy animation: a hidden control in this bar that tells the view of
    /// clicks; a previous one is deleted. The view deletes it when it goes; a bar that goes first
    /// leaves it to the view.
    CAnimateControl* CreateBusyAnimation(HWND view);
    /// Right-aligned over the last pane (at least the control's own width), 16 high and centred.
    void PlaceBusyAnimation();
    CAnimateControl* GetBusyAnimation() const { return m_animation; }

    QStringList GetPaneTexts() const;
    /// Whether the background-task pane (1028 or 1010) shows.
    bool IsTaskPaneShown(int identifier) const;
    /// The background-task pane's widget (1028 or 1010); null for another identifier.
    QLabel* GetTaskPane(int identifier) const;
    QLabel* GetIconPane() const { return m_iconPane; }
    OnlinePageProgress GetProgress() const { return m_progress; }

    bool Update(Observable* observable, void* hint) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    /// A click on a task pane brings its work forward: the engine's task window with that task.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowTexts(const QStringList& texts);
    /// File view only: a pane for each kind of background work that waits.
    void ShowTaskPanes(bool fileView);

    COnlineModel& m_model;
    std::function<int()> m_viewMode;
    QLabel* m_panes[5] = {};
    QLabel* m_iconPane = nullptr;
    QProgressBar* m_progressBar = nullptr;
    // Panes 1028 and 1010, in that order.
    QLabel* m_taskPanes[2] = {};
    OnlinePageProgress m_progress;
    QStringList m_selectionTexts;
    QIcon m_selectionIcon;
    QPointer<CAnimateControl> m_animation;
    // The engine this bar's window hears queue changes from.
    IStatusBarTasks* m_watchedTasks = nullptr;
};
