/*
 * Builds three disc dialogs from templates, wires their buttons by control id and reduces their
 * outcome to IDOK, IDCANCEL or a position in the caller's list. The insert-disc dialog watches the
 * drives with a timer and closes itself; the drive chooser and the rebind dialog are filled by
 * Create, which DoModal calls before it runs them. Both lists store a vector position as item
 * data, and the OK handler uses that to find the drive or record again. Handlers in those two
 * classes capture this, so the object has to outlive its running dialog. Only the insert-disc
 * prompt can be called from another thread; it moves itself to the application's thread.
 */
#include "filemodel/ui/CDiscDialogs.h"

#include "core/Volumes.h"
#include "core/ui/DialogTemplates.h"
#include "filemodel/ui/CVaultrineDialogs.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace {

constexpr int kDiscPollMs = 250;
constexpr int kDiscFoundDelayMs = 500;

// One handler shared by all dialogs connected for help. As a function-local static it is
// constructed on first use, so setting it during static initialization of another unit works too.
std::function<void(int)>& DiscDialogHelp()
{
    static std::function<void(int)> open;
    return open;
}

void SetDialogText(QDialog* dialog, int id, const std::u16string& text)
{
    // qobject_cast gives null for a missing control as well as for one that is not a QLabel, so a
    // template without this field just shows less.
    if (auto* label = qobject_cast<QLabel*>(orquil::ui::FindDialogControl(dialog, id)))
        label->setText(QString::fromStdU16String(text));
}

} // namespace

void SetDiscDialogHelp(std::function<void(int context)> open)
{
    DiscDialogHelp() = std::move(open);
}

void ConnectDiscDialogHelp(QDialog* dialog, int context)
{
    constexpr int kHelpButton = 9;
    if (auto* help = qobject_cast<QPushButton*>(orquil::ui::FindDialogControl(dialog, kHelpButton)))
        QObject::connect(help, &QPushButton::clicked, dialog, [context] {
            // The handler is looked up at the click, not when connecting, so one installed or
            // replaced after the dialog was built still takes effect.
            if (const auto& open = DiscDialogHelp())
                open(context);
        });
}

// The caller owns the returned dialog. The catalogue is captured as a plain pointer and must
// outlive it, while the texts are copied and may go once this returns.
std::unique_ptr<QDialog> CreateInsertDiscDialog(HINSTANCE resources, const std::u16string& name,
                                                const std::u16string& discId, const std::u16string& label,
                                                QWidget* owner, IVaultrineCatalog* catalog)
{
    std::unique_ptr<QDialog> dialog = orquil::ui::LoadDialogTemplateWithShellFont(resources, IDD_INSERT_DISC, owner);
    if (!dialog)
        return nullptr;
    QDialog* raw = dialog.get();
    SetDialogText(raw, IDC_INSERT_DISC_NAME, name);
    SetDialogText(raw, IDC_INSERT_DISC_ID, discId);
    SetDialogText(raw, IDC_INSERT_DISC_LABEL, label);
    if (auto* cancel = qobject_cast<QPushButton*>(orquil::ui::FindDialogControl(raw, IDCANCEL)))
        QObject::connect(cancel, &QPushButton::clicked, raw, [raw] { raw->done(IDCANCEL); });
    if (auto* rebind = qobject_cast<QPushButton*>(orquil::ui::FindDialogControl(raw, IDC_INSERT_DISC_REBIND))) {
        rebind->setVisible(catalog != nullptr);
        QObject::connect(rebind, &QPushButton::clicked, raw, [raw, catalog, resources] {
            // A rebind that was cancelled or failed leaves this dialog open, and the search for
            // the original disc goes on.
            if (catalog != nullptr && RebindVaultrineToDiscInDrive(*catalog, raw, resources))
                raw->done(IDOK);
        });
    }
    // The timer belongs to the dialog: it stops when the dialog goes.
    auto* poll = new QTimer(raw);
    // The first look at the drives comes one interval after the start, not at once, and needs a
    // running event loop.
    poll->setInterval(kDiscPollMs);
    // discId and label are captured by value because the parameters are references that may be
    // gone when the timer fires.
    QObject::connect(poll, &QTimer::timeout, raw, [raw, poll, discId, label] {
        if (!FindVaultrineDiscDrive(&discId, &label, nullptr))
            return;
        // Stopping first keeps later ticks from scheduling a second close during the delay. A disc
        // found on the third tick, at about 750 ms, closes the dialog at about 1250 ms.
        poll->stop();
        // With the dialog as context object, the pending call is dropped if the dialog is
        // destroyed within the delay.
        QTimer::singleShot(kDiscFoundDelayMs, raw, [raw] { raw->done(IDOK); });
    });
    poll->start();
    return dialog;
}

int CInsertDiscDlg::AskForDisc(const std::u16string& name, const std::u16string& discId, const std::u16string& label)
{
    return Ask(nullptr, name, discId, label);
}

int CInsertDiscDlg::AskForDiscOf(IVaultrineCatalog& catalog, const std::u16string& name, const std::u16string& discId,
                                 const std::u16string& label)
{
    return Ask(&catalog, name, discId, label);
}

// Runs one question on the application's thread whichever thread asks, and blocks the caller until
// it is answered. Each call builds a new dialog, so nothing carries over from an earlier question.
int CInsertDiscDlg::Ask(IVaultrineCatalog* catalog, const std::u16string& name, const std::u16string& discId,
                        const std::u16string& label)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Widgets need a QApplication; with none, or with a plain QCoreApplication, the question
    // counts as cancelled.
    if (app == nullptr)
        return IDCANCEL;
    const auto ask = [&]() -> int {
        std::unique_ptr<QDialog> dialog =
            CreateInsertDiscDialog(m_resources, name, discId, label, QApplication::activeWindow(), catalog);
        // Closing the window ends exec with QDialog::Rejected, which is 0 and not IDCANCEL, so
        // whatever is not IDOK is turned into IDCANCEL. A dialog that could not be built gives the
        // same answer.
        return dialog && dialog->exec() == IDOK ? IDOK : IDCANCEL;
    };
    // A blocking queued call to the caller's own thread would deadlock, so that case runs
    // directly.
    if (QThread::currentThread() == app->thread())
        return ask();
    int answer = IDCANCEL;
    // The lambda may capture locals by reference because this thread waits until it has run. The
    // application's thread must be processing events, or the wait does not end.
    QMetaObject::invokeMethod(
        app, [&] { answer = ask(); }, Qt::BlockingQueuedConnection);
    return answer;
}

CMultipleCDVaultrineChooserDialog::CMultipleCDVaultrineChooserDialog(std::vector<std::u16string> drives,
                                                                     QWidget* parent, HINSTANCE resources)
    : m_drives(std::move(drives)), m_parent(parent), m_resources(resources)
{
}

CMultipleCDVaultrineChooserDialog::~CMultipleCDVaultrineChooserDialog() = default;

// Builds the dialog once; later calls return the same one with the drive list as it was first
// read.
QDialog* CMultipleCDVaultrineChooserDialog::Create()
{
    if (m_dialog)
        return m_dialog.get();
    m_dialog = orquil::ui::LoadDialogTemplateWithShellFont(m_resources, IDD_CHOOSE_DISC, m_parent);
    if (!m_dialog)
        return nullptr;
    QDialog* dialog = m_dialog.get();
    auto* combo = qobject_cast<QComboBox*>(orquil::ui::FindDialogControl(dialog, IDC_CHOOSE_DISC_DRIVES));
    if (combo == nullptr) {
        // Dropping the half-built dialog lets a later Create start afresh instead of returning one
        // without a list.
        m_dialog.reset();
        return nullptr;
    }
    // Without a volume provider no drive gets a label, so the list stays empty and OK disabled.
    const std::vector<VolumeInfo> volumes =
        GetVolumeProvider() ? GetVolumeProvider()->GetVolumes() : std::vector<VolumeInfo>{};
    for (std::size_t i = 0; i < m_drives.size(); ++i) {
        // Roots are compared as exact strings, so the caller must spell them as the volume
        // provider does.
        const auto volume = std::find_if(volumes.begin(), volumes.end(),
                                         [&](const VolumeInfo& candidate) { return candidate.root == m_drives[i]; });
        if (volume == volumes.end())
            continue; // its label cannot be read
        // The item keeps the position in m_drives, because skipped drives shift the rows. If the
        // first of three drives is unknown, rows 0 and 1 hold 1 and 2, and choosing row 0 yields
        // 1.
        combo->addItem(QString::fromStdU16String(volume->label + u" (" + m_drives[i] + u")"), static_cast<int>(i));
    }
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    if (auto* ok = qobject_cast<QPushButton*>(orquil::ui::FindDialogControl(dialog, IDOK))) {
        ok->setEnabled(combo->count() > 0);
        QObject::connect(ok, &QPushButton::clicked, dialog, [this, dialog, combo] {
            if (combo->currentIndex() < 0)
                return;
            m_chosen = combo->currentData().toInt();
            dialog->done(IDOK);
        });
    }
    if (auto* cancel = qobject_cast<QPushButton*>(orquil::ui::FindDialogControl(dialog, IDCANCEL)))
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(IDCANCEL); });
    return dialog;
}

INT_PTR CMultipleCDVaultrineChooserDialog::DoModal()
{
    QDialog* dialog = Create();
    if (dialog == nullptr)
        return -1;
    return dialog->exec() == IDOK ? IDOK : IDCANCEL;
}

int CQtDiscDriveChooser::ChooseDrive(const std::vector<std::u16string>& drives)
{
    CMultipleCDVaultrineChooserDialog dialog(drives, QApplication::activeWindow(), m_resources);
    // The index counts only after IDOK; cancelling and a dialog that could not be shown both come
    // back as -1.
    return dialog.DoModal() == IDOK ? dialog.GetChosenIndex() : -1;
}

CRebindVaultrineDlg::CRebindVaultrineDlg(IVaultrineCatalog* catalog, std::u16string discId, std::u16string label,
                                         std::u16string text, QWidget* parent, HINSTANCE resources)
    : m_catalog(catalog), m_discId(std::move(discId)), m_label(std::move(label)), m_text(std::move(text)),
      m_parent(parent), m_resources(resources)
{
}

CRebindVaultrineDlg::~CRebindVaultrineDlg() = default;

// Fills the list from the catalogue once. m_roots must then stay unchanged while the dialog lives,
// since the items refer to it by position.
QDialog* CRebindVaultrineDlg::Create()
{
    if (m_dialog)
        return m_dialog.get();
    m_dialog = orquil::ui::LoadDialogTemplateWithShellFont(m_resources, IDD_REBIND_DISC, m_parent);
    if (!m_dialog)
        return nullptr;
    QDialog* dialog = m_dialog.get();
    auto* list = qobject_cast<QTreeWidget*>(orquil::ui::FindDialogControl(dialog, IDC_REBIND_DISC_LIST));
    auto* ok = qobject_cast<QPushButton*>(orquil::ui::FindDialogControl(dialog, IDOK));
    // Both controls are required here: the selection handler below uses them without a further
    // check.
    if (list == nullptr || ok == nullptr) {
        m_dialog.reset();
        return nullptr;
    }
    SetDialogText(dialog, IDC_REBIND_DISC_TEXT, m_text);
    SetDialogText(dialog, IDC_REBIND_DISC_LABEL, m_label);
    SetDialogText(dialog, IDC_REBIND_DISC_ID, m_discId);
    list->setColumnCount(3);
    list->setHeaderLabels({QString::fromStdU16String(orquil::lang::LoadString(17154)),
                           QString::fromStdU16String(orquil::lang::LoadString(17155)),
                           QString::fromStdU16String(orquil::lang::LoadString(17156))});
    const int widths[] = {100, 100, 130};
    for (int column = 0; column < 3; ++column)
        list->setColumnWidth(column, widths[column]);
    m_roots.clear();
    // When the catalogue reports failure, whatever it put into m_roots is discarded and the list
    // is empty.
    if (m_catalog != nullptr && !m_catalog->GetVaultrineRoots(m_roots))
        m_roots.clear();
    for (std::size_t i = 0; i < m_roots.size(); ++i) {
        auto* item = new QTreeWidgetItem(list, {QString::fromStdU16String(m_roots[i].name),
                                                QString::fromStdU16String(m_roots[i].discId),
                                                QString::fromStdU16String(m_roots[i].label)});
        item->setData(0, Qt::UserRole, static_cast<qulonglong>(i));
    }
    // Qt can have a current item that is not selected, so both are checked before OK is enabled.
    const auto update = [list, ok] {
        ok->setEnabled(list->currentItem() != nullptr && list->currentItem()->isSelected());
    };
    // Sets the state of OK before a selection signal has arrived.
    update();
    QObject::connect(list, &QTreeWidget::itemSelectionChanged, dialog, update);
    QObject::connect(ok, &QPushButton::clicked, dialog, [this, dialog, list] {
        QTreeWidgetItem* item = list->currentItem();
        if (item == nullptr || m_catalog == nullptr)
            return;
        // Works on a copy, so m_roots keeps the old disc ID and label if the catalogue refuses.
        VaultrineRoot root = m_roots[static_cast<std::size_t>(item->data(0, Qt::UserRole).toULongLong())];
        // A rebind the catalogue did not take is not reported as done: the dialog stays.
        if (!m_catalog->RebindVaultrineDisc(root.rootId, m_discId, m_label))
            return;
        root.discId = m_discId;
        root.label = m_label;
        m_chosen = root;
        dialog->done(IDOK);
    });
    if (auto* cancel = qobject_cast<QPushButton*>(orquil::ui::FindDialogControl(dialog, IDCANCEL)))
        QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(IDCANCEL); });
    ConnectDiscDialogHelp(dialog, kRebindDiscHelpContext);
    return dialog;
}

INT_PTR CRebindVaultrineDlg::DoModal()
{
    QDialog* dialog = Create();
    if (dialog == nullptr)
        return -1;
    return dialog->exec() == IDOK ? IDOK : IDCANCEL;
}
