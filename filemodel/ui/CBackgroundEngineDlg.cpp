/*
 * Shows the engine's tasks as rows and passes the user's cancel requests back to it. The engine's
 * messages arrive in WindowProc, whose handlers keep plain row records until Build creates the
 * widgets, and work on the tree items from then on. Build moves the records into the list and
 * empties them, so a task is held in one place at a time. Cancelling does not touch the rows; they
 * go when the removal message comes in.
 */
#include "filemodel/ui/CBackgroundEngineDlg.h"

#include "core/ui/DialogTemplates.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"

#include <QDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// The task ID is stored under this role in column 0 of a row, and is the link from a row back to
// its task.
constexpr int kTaskIdRole = Qt::UserRole;
constexpr int kStatusColumnWidth = 70;
constexpr int kProgressColumnWidth = 70;

QString Text(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

} // namespace

CBackgroundEngineDlg::CBackgroundEngineDlg(CBackgroundEngine& engine, HINSTANCE resources)
    : m_engine(engine), m_resources(resources)
{
    // The handle alone: most runs never show the dialog, and its widgets cost the start-up.
    CreateHandle();
}

CBackgroundEngineDlg::~CBackgroundEngineDlg()
{
    // The handle goes first, while the members that the message handlers use still exist.
    DestroyHandle();
}

QDialog* CBackgroundEngineDlg::GetDialog()
{
    if (!m_dialog)
        Build();
    return m_dialog.get();
}

void CBackgroundEngineDlg::Build()
{
    m_dialog = orquil::ui::LoadDialogTemplateWithShellFont(m_resources, IDD_BACKGROUND_ENGINE, nullptr);
    // Without a template an empty dialog stands in, so GetDialog still returns one. The control
    // lookups below then find nothing, which is why list and buttons are checked for null
    // throughout.
    if (!m_dialog)
        m_dialog = std::make_unique<QDialog>();
    m_dialog->setModal(false);
    m_list = qobject_cast<QTreeWidget*>(orquil::ui::FindDialogControl(m_dialog.get(), IDC_BGE_TASK_LIST));
    m_cancel = qobject_cast<QPushButton*>(orquil::ui::FindDialogControl(m_dialog.get(), IDC_BGE_CANCEL));
    m_cancelAll = qobject_cast<QPushButton*>(orquil::ui::FindDialogControl(m_dialog.get(), IDC_BGE_CANCEL_ALL));
    if (m_list != nullptr) {
        m_list->setColumnCount(3);
        m_list->setHeaderLabels(
            {Text(IDS_BGE_COLUMN_TASK), Text(IDS_BGE_COLUMN_STATUS), Text(IDS_BGE_COLUMN_PROGRESS)});
        m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // The caption takes whatever the two fixed columns leave, also when the dialog is resized.
        QHeaderView* header = m_list->header();
        // Qt's tree header stretches its last column by default, which would override the fixed
        // width of the progress column.
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        header->setSectionResizeMode(1, QHeaderView::Fixed);
        header->setSectionResizeMode(2, QHeaderView::Fixed);
        m_list->setColumnWidth(1, kStatusColumnWidth);
        m_list->setColumnWidth(2, kProgressColumnWidth);
        QObject::connect(m_list, &QTreeWidget::itemSelectionChanged, m_dialog.get(), [this] { UpdateButtons(); });
    }
    if (m_cancel != nullptr)
        QObject::connect(m_cancel, &QPushButton::clicked, m_dialog.get(), [this] { OnCancelTasks(); });
    if (m_cancelAll != nullptr)
        QObject::connect(m_cancelAll, &QPushButton::clicked, m_dialog.get(), [this] { OnCancelAll(); });
    if (auto* close = qobject_cast<QPushButton*>(orquil::ui::FindDialogControl(m_dialog.get(), IDCANCEL)))
        QObject::connect(close, &QPushButton::clicked, m_dialog.get(), [this] { m_dialog->hide(); });
    if (m_list != nullptr) {
        for (const EarlyRow& early : m_earlyRows) {
            auto* item = new QTreeWidgetItem(m_list);
            item->setText(0, early.caption);
            item->setData(0, kTaskIdRole, early.id);
            item->setText(1, early.status);
            item->setText(2, early.progress);
        }
    }
    // The handlers look among the early rows first, so a record left here would catch later
    // updates and the visible row would stay as it is.
    m_earlyRows.clear();
    UpdateButtons();
}

void CBackgroundEngineDlg::ShowInFront()
{
    QDialog* dialog = GetDialog();
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void CBackgroundEngineDlg::RaiseIfVisible()
{
    // Does not go through GetDialog, since that would build the widgets of a dialog nobody has
    // opened.
    if (m_dialog && m_dialog->isVisible())
        m_dialog->raise();
}

LRESULT CBackgroundEngineDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_BGE_TASK_ADDED: return OnTaskAdded(wParam, lParam);
    case WM_BGE_DLG_PROGRESS: return OnTaskProgress(wParam, lParam);
    case WM_BGE_DLG_STATUS: return OnTaskStatus(wParam, lParam);
    case WM_BGE_TASK_REMOVED: return OnTaskRemoved(wParam, lParam);
    case WM_BGE_TASK_RENAMED: return OnTaskRenamed(wParam, lParam);
    default: return CWindowBase::WindowProc(message, wParam, lParam);
    }
}

CBackgroundEngineDlg::EarlyRow* CBackgroundEngineDlg::FindEarlyRow(int taskId)
{
    for (EarlyRow& row : m_earlyRows)
        if (row.id == taskId)
            return &row;
    return nullptr;
}

// Finds nothing before Build, as there is no list yet; the handlers rely on this when they try the
// early rows and then the list.
QTreeWidgetItem* CBackgroundEngineDlg::FindRow(int taskId) const
{
    if (m_list == nullptr)
        return nullptr;
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = m_list->topLevelItem(row);
        if (item->data(0, kTaskIdRole).toInt() == taskId)
            return item;
    }
    return nullptr;
}

LRESULT CBackgroundEngineDlg::OnTaskAdded(WPARAM taskId, LPARAM payload)
{
    // Ownership is taken before any check, so the record is freed on each way out, also for a
    // duplicate task.
    std::unique_ptr<BackgroundTaskAddedRecord> record =
        orquil::window::TakeOwnedPayload<BackgroundTaskAddedRecord>(payload);
    const int id = static_cast<int>(taskId);
    if (!record)
        return 0;
    const QString caption = QString::fromStdU16String(record->caption);
    const QString queued = Text(IDS_BGE_STATUS_FIRST + BGSTATUS_QUEUED);
    const QString progress = QStringLiteral("0%");
    // Whether the dialog exists decides where the row goes. In both places a second message for
    // the same ID is ignored, so a task has one row.
    if (!m_dialog) {
        if (FindEarlyRow(id) != nullptr)
            return 0;
        m_earlyRows.push_back({id, caption, queued, progress});
    } else {
        if (m_list == nullptr || FindRow(id) != nullptr)
            return 0;
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, caption);
        item->setData(0, kTaskIdRole, id);
        item->setText(1, queued);
        item->setText(2, progress);
    }
    // Kept by ID apart from the rows, so the mark also holds for a task that was added before the
    // widgets were built.
    if (record->nonCancellable) {
        std::lock_guard guard(m_nonCancellableLock);
        m_nonCancellable.insert(id);
    }
    UpdateButtons();
    return 0;
}

LRESULT CBackgroundEngineDlg::OnTaskProgress(WPARAM taskId, LPARAM percent)
{
    // A percent of 40 becomes "40%". A tree item is changed only when its text differs, which
    // spares the view needless updates.
    const QString text = QStringLiteral("%1%").arg(static_cast<int>(percent));
    if (EarlyRow* early = FindEarlyRow(static_cast<int>(taskId)))
        early->progress = text;
    else if (QTreeWidgetItem* item = FindRow(static_cast<int>(taskId)); item != nullptr && item->text(2) != text)
        item->setText(2, text);
    return 0;
}

LRESULT CBackgroundEngineDlg::OnTaskStatus(WPARAM taskId, LPARAM status)
{
    const int id = static_cast<int>(taskId);
    // The status texts have consecutive string IDs in the order of the status values, so the
    // status is simply added to the first ID.
    if (EarlyRow* early = FindEarlyRow(id))
        early->status = Text(IDS_BGE_STATUS_FIRST + static_cast<UINT>(status));
    else if (QTreeWidgetItem* item = FindRow(id))
        item->setText(1, Text(IDS_BGE_STATUS_FIRST + static_cast<UINT>(status)));
    return 0;
}

LRESULT CBackgroundEngineDlg::OnTaskRemoved(WPARAM taskId, LPARAM)
{
    const int id = static_cast<int>(taskId);
    std::erase_if(m_earlyRows, [id](const EarlyRow& row) { return row.id == id; });
    // Deleting a tree item also takes it out of its list, and deleting null does nothing when the
    // task has no row.
    delete FindRow(id);
    {
        std::lock_guard guard(m_nonCancellableLock);
        m_nonCancellable.erase(id);
    }
    // Must follow both removals, because the button states depend on the row count and on the
    // remaining non-cancellable IDs.
    UpdateButtons();
    return 0;
}

LRESULT CBackgroundEngineDlg::OnTaskRenamed(WPARAM taskId, LPARAM payload)
{
    std::unique_ptr<std::u16string> text = orquil::window::TakeOwnedPayload<std::u16string>(payload);
    if (!text)
        return 0;
    if (EarlyRow* early = FindEarlyRow(static_cast<int>(taskId)))
        early->caption = QString::fromStdU16String(*text);
    else if (QTreeWidgetItem* item = FindRow(static_cast<int>(taskId)))
        item->setText(0, QString::fromStdU16String(*text));
    return 0;
}

bool CBackgroundEngineDlg::IsNonCancellable(int taskId)
{
    std::lock_guard guard(m_nonCancellableLock);
    return m_nonCancellable.count(taskId) != 0;
}

// Sets both cancel buttons from the current rows, selection and non-cancellable IDs. It has to run
// after a change to any of these; before Build it has no effect, since the buttons are null.
void CBackgroundEngineDlg::UpdateButtons()
{
    const int rows = m_list ? m_list->topLevelItemCount() : 0;
    bool anyNonCancellable = false;
    {
        // The lock is released at the end of this block, because IsNonCancellable takes it again
        // for each selected row below.
        std::lock_guard guard(m_nonCancellableLock);
        anyNonCancellable = !m_nonCancellable.empty();
    }
    // One non-cancellable task is enough to disable this button, even when other tasks could be
    // cancelled.
    if (m_cancelAll != nullptr)
        m_cancelAll->setEnabled(rows > 0 && !anyNonCancellable);
    if (m_cancel != nullptr) {
        const QList<QTreeWidgetItem*> selected = m_list ? m_list->selectedItems() : QList<QTreeWidgetItem*>();
        // Each selected task must be cancellable: with three rows selected and one of them
        // non-cancellable, the button stays disabled.
        bool enable = rows > 0 && !selected.isEmpty();
        for (QTreeWidgetItem* item : selected)
            enable = enable && !IsNonCancellable(item->data(0, kTaskIdRole).toInt());
        m_cancel->setEnabled(enable);
    }
}

void CBackgroundEngineDlg::OnCancelTasks()
{
    if (m_list == nullptr)
        return;
    // Rows go when the engine reports the removals.
    std::vector<int> ids;
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = m_list->topLevelItem(row);
        if (item->isSelected())
            ids.push_back(item->data(0, kTaskIdRole).toInt());
    }
    for (const int id : ids)
        m_engine.CancelTask(id);
    m_list->setFocus();
}

void CBackgroundEngineDlg::OnCancelAll()
{
    // No check for non-cancellable tasks is made here; UpdateButtons keeps the button disabled
    // while there are any.
    m_engine.CancelAll();
}

void InstallBackgroundEngineDialog(HINSTANCE resources)
{
    SetBackgroundEngineDialogFactory(
        [resources](CBackgroundEngine& engine) -> std::unique_ptr<IBackgroundEngineDialog> {
            // The dialog keeps a reference to the engine, so it must not outlive the engine it is
            // built for.
            return std::make_unique<CBackgroundEngineDlg>(engine, resources);
        });
}
