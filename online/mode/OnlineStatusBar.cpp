/*
 * Shows in one status bar either the account figures and page progress (view mode 0) or the
 * selection texts, entry icon and background-task panes (view mode 1). The public update methods
 * ask m_viewMode first and return without effect in the other mode. An account change reaches
 * Update, which just posts WM_USER + 1 to the bar's own window; WindowProc then runs
 * UpdateAccountInfo. Changes of the task queue arrive there as WM_BGE_TASK_STATUS. Progress and
 * selection are kept in members, so a return to a view can show them again.
 */
#include "online/mode/OnlineStatusBar.h"

#include "filemodel/CDirEntry.h"
#include "filemodel/tasks/BackgroundTaskServices.h"
#include "online/mode/OnlineTexts.h"
#include "platform/window/WindowFunctions.h"
#include "platform/window/WindowMessages.h"
#include "ui/bars/CAnimateControl.h"
#include "ui/bars/StatusTaskPanes.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStyle>

#include <algorithm>

namespace {

constexpr std::int64_t kGigabyte = 1ll << 30;
constexpr std::int64_t kMegabyte = 1ll << 20;

QString Amount(std::int64_t bytes)
{
    // The comparison is strict: exactly 2^30 bytes shows as "1024.00 MB", while 1610612736 bytes
    // shows as "1.50 GB".
    if (bytes > kGigabyte)
        return QStringLiteral("%1 %2").arg(QString::number(static_cast<double>(bytes) / kGigabyte, 'f', 2), OnlineText(21943, "GB"));
    return QStringLiteral("%1 %2").arg(QString::number(static_cast<double>(bytes) / kMegabyte, 'f', 2), OnlineText(21944, "MB"));
}

} // namespace

OnlineAccountTexts FormatAccountInfo(const OnlineAccountInfo& account)
{
    OnlineAccountTexts texts;
    // An account above its quota, say 120 used of 100, shows 0 free and not a negative amount.
    const std::int64_t free = std::max<std::int64_t>(account.Quota - account.Used, 0);
    texts.Free = QStringLiteral("%1: %2").arg(OnlineText(21870, "Free"), Amount(free));
    texts.Quota = QStringLiteral("%1: %2").arg(OnlineText(21871, "Storage"), Amount(account.Quota));
    texts.Files = QStringLiteral("%1: %2").arg(OnlineText(21872, "Files")).arg(account.Files);
    return texts;
}

// The limit of 60 counts the added marks. An unedited name of 60 stays whole, and one of 61
// becomes 56 + 3 = 59 characters. An edited name of 59 just fits with its "*"; one of 60 would
// need 61, so it is cut to 55 + 4 = 59.
QString ShownEntryName(const QString& name, bool edited)
{
    if (name.size() > 60)
        return edited ? name.left(55) + QStringLiteral("...*") : name.left(56) + QStringLiteral("...");
    if (edited)
        return name.size() + 1 > 60 ? name.left(55) + QStringLiteral("...*") : name + QStringLiteral("*");
    return name;
}

OnlinePageProgress MakePageProgress(int position, int total)
{
    // A position of 0 with a total of 50 is on, since loading has begun, and 70 of 50 becomes 50
    // of 50. A positive position with total 0 stays on as 0 of 0, a range QProgressBar shows as a
    // busy indicator.
    if (position < 0 || total < 0 || (position == 0 && total == 0))
        return {};
    return {true, std::min(position, total), total};
}

OnlineStatusBar::OnlineStatusBar(QWidget* parent, COnlineModel& model, std::function<int()> viewMode)
    : QStatusBar(parent), m_model(model), m_viewMode(std::move(viewMode))
{
    setSizeGripEnabled(false);
    // The loop variable is a reference to the pointer, so each new label lands in m_panes itself.
    // The order of the addWidget calls is the order from left to right.
    for (QLabel*& pane : m_panes) {
        pane = new QLabel(this);
        addWidget(pane);
        pane->hide();
        // The focused entry's icon sits before its name, the second text.
        if (&pane == &m_panes[0]) {
            m_iconPane = new QLabel(this);
            m_iconPane->setObjectName(QStringLiteral("Entry Icon Pane"));
            m_iconPane->setFixedWidth(16);
            addWidget(m_iconPane);
            m_iconPane->hide();
        }
    }
    // Index 0 is the second task pane throughout: ShowTaskPanes, eventFilter, GetTaskPane and
    // IsTaskPaneShown rely on this order, with the type-two tasks at 0 and the others at 1.
    const int taskIds[2] = {COrquilStatusBar::kSecondTaskPane, COrquilStatusBar::kTaskPane};
    for (int i = 0; i < 2; ++i) {
        m_taskPanes[i] = new QLabel(this);
        m_taskPanes[i]->setObjectName(QStringLiteral("Task Pane %1").arg(taskIds[i]));
        m_taskPanes[i]->setFixedWidth(16);
        // A QLabel has no click signal, so the presses on the panes are caught in eventFilter.
        m_taskPanes[i]->installEventFilter(this);
        addWidget(m_taskPanes[i]);
        m_taskPanes[i]->hide();
    }
    m_progressBar = new QProgressBar(this);
    m_progressBar->setFixedWidth(200);
    m_progressBar->setTextVisible(false);
    addWidget(m_progressBar);
    m_progressBar->hide();
    // The handle has to exist before the bar observes the model or watches the tasks: Update posts
    // to it, and WatchTasks is given it.
    CreateHandle({}, u"OnlineStatusBar", this);
    m_model.GetNotifier().AddObserver(this);
    // The task panes follow the engine's queue, not only the selection.
    m_watchedTasks = COrquilStatusBar::GetDefaultTasks();
    if (m_watchedTasks)
        m_watchedTasks->WatchTasks(GetSafeHwnd(), true);
}

OnlineStatusBar::~OnlineStatusBar()
{
    // The view that asked for the animation deletes it.
    if (m_animation) {
        // Without a parent the control is no longer deleted along with the bar's children;
        // otherwise the view would delete it a second time.
        m_animation->hide();
        m_animation->setParent(nullptr);
    }
    // Both sources of messages are cut off while the handle still exists, because WatchTasks needs
    // it to name the window that stops listening.
    m_model.GetNotifier().RemoveObserver(this);
    if (m_watchedTasks)
        m_watchedTasks->WatchTasks(GetSafeHwnd(), false);
    DestroyHandle();
}

void OnlineStatusBar::ShowTexts(const QStringList& texts)
{
    // Panes without a text of their own are cleared and hidden, so a shorter list leaves nothing
    // behind from a longer one. Texts after the fifth are not shown.
    for (int i = 0; i < 5; ++i) {
        const QString text = i < texts.size() ? texts[i] : QString();
        m_panes[i]->setText(text);
        m_panes[i]->setVisible(!text.isEmpty());
    }
    // The animation shows only over the file view, and only while it runs.
    if (m_animation)
        m_animation->setVisible(m_viewMode() == 1 && m_animation->IsAnimating());
}

CAnimateControl* OnlineStatusBar::CreateBusyAnimation(HWND view)
{
    // The pointer is a QPointer, so it reads null when the view has already deleted the control,
    // and deleting null does nothing. It also turns null here, which leaves the bar without an
    // animation if Create fails below.
    delete m_animation.data();
    auto* animation = new CAnimateControl(view);
    if (!animation->Create(this)) {
        delete animation;
        return nullptr;
    }
    animation->hide();
    m_animation = animation;
    return animation;
}

void OnlineStatusBar::PlaceBusyAnimation()
{
    if (!m_animation)
        return;
    // Ends as the width of the rightmost visible pane, or 0 when none is visible; the control's
    // preferred width decides then.
    int lastPane = 0;
    for (const QLabel* pane : m_panes) {
        if (pane->isVisible())
            lastPane = pane->width();
    }
    // With a bar 800 wide and 24 high, a width of 120 and a frame size of 16, the control starts
    // at x = 680 and y = 4. It is 110 wide, which leaves 10 pixels free at the right edge.
    const int width = std::max(m_animation->GetPreferredWidth(), lastPane);
    m_animation->setGeometry(rect().right() + 1 - width, (height() - CAnimateControl::kFrameSize) / 2,
                             std::max(0, width - 10), CAnimateControl::kFrameSize);
}

void OnlineStatusBar::ShowTaskPanes(bool fileView)
{
    IStatusBarTasks* const tasks = COrquilStatusBar::GetDefaultTasks();
    // In the web view an empty value stands in for the queue's state, so the loop below hides both
    // panes.
    const PendingTaskPanes pending = fileView ? ReadPendingTaskPanes(tasks) : PendingTaskPanes{};
    const bool shown[2] = {pending.typeTwo, pending.others};
    const int kinds[2] = {kStatusTypeTwoTasks, kStatusOtherTasks};
    const QPixmap image = TaskPaneIcon(pending, style()).pixmap(16, 16);
    for (int i = 0; i < 2; ++i) {
        QLabel* const pane = m_taskPanes[i];
        if (shown[i]) {
            pane->setPixmap(image);
            // The tip names the work in front and the entry it works on.
            DirEntryRefCountPtr entry;
            std::u16string text;
            tasks->GetTaskDescription(kinds[i], entry, text);
            QString tip = QString::fromStdU16String(text);
            if (!entry.IsNull()) {
                const QString path = QString::fromStdU16String(entry->GetPath(true));
                if (!path.isEmpty())
                    tip = tip.isEmpty() ? path : tip + QLatin1Char('\n') + path;
            }
            pane->setToolTip(tip);
        }
        pane->setVisible(shown[i]);
    }
}

QLabel* OnlineStatusBar::GetTaskPane(int identifier) const
{
    if (identifier == COrquilStatusBar::kSecondTaskPane)
        return m_taskPanes[0];
    if (identifier == COrquilStatusBar::kTaskPane)
        return m_taskPanes[1];
    return nullptr;
}

bool OnlineStatusBar::eventFilter(QObject* watched, QEvent* event)
{
    // A left press on a task pane activates the first task listed for that pane's kind. The press
    // is consumed even when the queue has emptied since the pane was drawn; other events go on to
    // QStatusBar.
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        for (int i = 0; i < 2; ++i) {
            if (watched != m_taskPanes[i])
                continue;
            if (IStatusBarTasks* tasks = COrquilStatusBar::GetDefaultTasks()) {
                std::vector<int> ids;
                tasks->ListTasks(i == 0 ? kStatusTypeTwoTasks : kStatusOtherTasks, ids);
                if (!ids.empty())
                    tasks->ActivateTask(ids.front());
            }
            return true;
        }
    }
    return QStatusBar::eventFilter(watched, event);
}

bool OnlineStatusBar::IsTaskPaneShown(int identifier) const
{
    // isHidden tells whether the pane itself was hidden, so the answer holds even while the bar or
    // its window is not on the screen; isVisible would be false then.
    if (identifier == COrquilStatusBar::kSecondTaskPane)
        return !m_taskPanes[0]->isHidden();
    if (identifier == COrquilStatusBar::kTaskPane)
        return !m_taskPanes[1]->isHidden();
    return false;
}

QStringList OnlineStatusBar::GetPaneTexts() const
{
    QStringList texts;
    for (const QLabel* pane : m_panes) {
        if (!pane->text().isEmpty())
            texts << pane->text();
    }
    return texts;
}

void OnlineStatusBar::UpdateAccountInfo()
{
    if (m_viewMode() != 0)
        return;
    QStringList texts;
    if (m_model.IsSignedIn()) {
        const OnlineAccountTexts account = FormatAccountInfo(m_model.GetAccountInfo());
        texts << account.Free << account.Quota << account.Files;
    }
    // While signed out the list is empty, which clears all five panes.
    ShowTexts(texts);
    m_iconPane->hide();
    ShowTaskPanes(false);
    m_progressBar->setVisible(m_progress.On);
}

void OnlineStatusBar::SetPageProgress(int position, int total)
{
    if (m_viewMode() != 0)
        return;
    m_progress = MakePageProgress(position, total);
    if (m_progress.On) {
        m_progressBar->setRange(0, m_progress.Total);
        m_progressBar->setValue(m_progress.Position);
    }
    m_progressBar->setVisible(m_progress.On);
}

void OnlineStatusBar::UpdateSelectionInfo(const QStringList& texts, const QIcon& icon)
{
    if (m_viewMode() != 1)
        return;
    // Texts given during the web view never get this far, so a later ShowSelectionLayout shows the
    // ones last given in the file view.
    m_selectionTexts = texts;
    m_selectionIcon = icon;
    ShowSelectionLayout();
}

void OnlineStatusBar::ShowSelectionLayout()
{
    if (m_viewMode() != 1)
        return;
    m_progressBar->hide();
    ShowTexts(m_selectionTexts);
    // The icon belongs to the second text, so it needs that text to be there and not empty.
    const bool iconShown = !m_selectionIcon.isNull() && m_selectionTexts.size() > 1 && !m_selectionTexts[1].isEmpty();
    m_iconPane->setPixmap(iconShown ? m_selectionIcon.pixmap(16, 16) : QPixmap());
    m_iconPane->setVisible(iconShown);
    ShowTaskPanes(true);
    // Placed last because it goes by the panes that ShowTexts has just shown or hidden.
    PlaceBusyAnimation();
}

bool OnlineStatusBar::Update(Observable*, void* hint)
{
    const COnlineChangeParms* change = AsOnlineChange(hint);
    if (!change || change->GetCode() != OCP_ACCOUNTCHANGED)
        return false;
    PostMessageW(GetSafeHwnd(), WM_USER + 1, 0, 0);
    return true;
}

LRESULT OnlineStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER + 1) {
        UpdateAccountInfo();
        return 0;
    }
    if (message == WM_BGE_TASK_STATUS) {
        // The queue changed: the file view's task panes follow it.
        if (m_viewMode() == 1)
            ShowTaskPanes(true);
        return 0;
    }
    return CWindowBase::WindowProc(message, wParam, lParam);
}
