// The Manage frame's sync commands: creating a folder synchronisation, the lists of folder and
// memory-card synchronisations, and running one from its numbered menu item.
#include "manage/CBrowser.h"

#include "manage/SyncSettings.h"
#include "core/CFeatureTable.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
namespace synccommands {

using namespace orquil::browser::sync;

constexpr int kSyncFeature = 6;
constexpr UINT kCardMissingText = 15;
constexpr UINT kProgramFailedText = 1512;
constexpr UINT kWizardTitle = 29960;
constexpr UINT kNameLabel = 29961;
constexpr UINT kSourceLabel = 29962;
constexpr UINT kDestinationLabel = 29963;
constexpr UINT kLogLabel = 29964;
constexpr UINT kStopOnErrors = 29965;
constexpr UINT kReplaceOlder = 29966;
constexpr UINT kDetailedLog = 29967;
constexpr UINT kShowSummary = 29968;
constexpr UINT kConflictLabel = 29969;
// The wizard adds the index to this id, so the three texts must stay consecutive, 29970 to 29972.
// Their order fixes the number stored in ConflictResult.
constexpr UINT kConflictFirst = 29970; // three choices
constexpr UINT kRunNow = 29973;
constexpr UINT kScheduleLabel = 29974;
// Also addressed by index, 29975 to 29978. The "no schedule" text has an id of its own and is
// placed before these in the box.
constexpr UINT kScheduleFirst = 29975; // four choices
constexpr UINT kBadName = 29979;
constexpr UINT kListTitle = 29980;
constexpr UINT kDeleteButton = 29981;
constexpr UINT kPathTooLong = 29982;
constexpr UINT kNotRecorded = 29983;
constexpr UINT kCardListTitle = 29984;
constexpr UINT kEditCardButton = 29987;
constexpr UINT kNoSchedule = 29985;
constexpr UINT kScheduleFailed = 29986;
/// The entry kinds that cannot be a synchronisation's source.
constexpr int kNoSourceKinds[] = {kEntryComputer, kEntryNetwork, kEntryLibraries};

// The one set of replaceable services, shared by all frames and made on first use. An empty
// function in it means that the caller falls back on the built-in way, or leaves the step out.
CBrowser::SyncServices& Slot()
{
    static CBrowser::SyncServices services;
    return services;
}

QString Text(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

void Say(HWND owner, UINT id)
{
    const std::u16string text = orquil::lang::LoadString(id);
    MessageBoxW(owner, text.c_str(), u"", MB_OK | MB_ICONWARNING);
}

bool FeatureOn()
{
    return IsFeatureEnabled(kSyncFeature) != FALSE;
}

/// The folder-sync wizard as one page: the settings, the name, and what happens at the end.
std::optional<CBrowser::SyncWizardResult> RunWizard(CBrowser& frame, const std::u16string& source)
{
    // The dialog lives on the stack and owns the widgets created with it as parent, so they go
    // when this function returns.
    QDialog dialog(&frame);
    dialog.setWindowTitle(Text(kWizardTitle));
    auto* form = new QFormLayout;
    auto* name = new QLineEdit(&dialog);
    auto* from = new QLineEdit(QString::fromStdU16String(source), &dialog);
    auto* to = new QLineEdit(&dialog);
    auto* log = new QLineEdit(&dialog);
    auto* conflict = new QComboBox(&dialog);
    for (UINT i = 0; i < 3; ++i)
        conflict->addItem(Text(kConflictFirst + i));
    auto* schedule = new QComboBox(&dialog);
    // Index 0 means no schedule, which shifts the four real choices to 1 to 4.
    schedule->addItem(Text(kNoSchedule));
    for (UINT i = 0; i < 4; ++i)
        schedule->addItem(Text(kScheduleFirst + i));
    form->addRow(Text(kNameLabel), name);
    form->addRow(Text(kSourceLabel), from);
    form->addRow(Text(kDestinationLabel), to);
    form->addRow(Text(kLogLabel), log);
    form->addRow(Text(kConflictLabel), conflict);
    auto* stop = new QCheckBox(Text(kStopOnErrors), &dialog);
    auto* replace = new QCheckBox(Text(kReplaceOlder), &dialog);
    auto* details = new QCheckBox(Text(kDetailedLog), &dialog);
    auto* summary = new QCheckBox(Text(kShowSummary), &dialog);
    summary->setChecked(true);
    auto* runNow = new QCheckBox(Text(kRunNow), &dialog);
    form->addRow(stop);
    form->addRow(replace);
    form->addRow(details);
    form->addRow(summary);
    form->addRow(Text(kScheduleLabel), schedule);
    form->addRow(runNow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // Stays empty unless the OK handler gets to its end, so cancelling returns no value.
    std::optional<CBrowser::SyncWizardResult> result;
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The handler may capture locals by reference because exec() below does not return before the
    // dialog is closed. A failed check only shows a message and returns, which leaves the dialog
    // open with the user's input.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        // Spaces around the name are removed before the check, so the name checked is the name
        // stored.
        const std::u16string chosen = name->text().trimmed().toStdU16String();
        if (CheckSyncName(chosen) != NameProblem::None) {
            Say(frame.GetSafeHwnd(), kBadName);
            return;
        }
        SyncFolderSettings settings;
        settings.ConflictResult = conflict->currentIndex();
        // The three paths are stored in order, and the first that is refused stops the chain with
        // the message about a long path. The half-filled settings are local and are dropped.
        if (!SetFieldPath(settings.srcpath, from->text().toStdU16String()) ||
            !SetFieldPath(settings.dstpath, to->text().toStdU16String()) ||
            !SetFieldPath(settings.LogFilePath, log->text().toStdU16String())) {
            Say(frame.GetSafeHwnd(), kPathTooLong);
            return;
        }
        settings.StopOnErrors = stop->isChecked() ? 1 : 0;
        settings.AutoReplaceOldFiles = replace->isChecked() ? 1 : 0;
        settings.LogFileDetails = details->isChecked() ? 1 : 0;
        settings.ShowCompletionDiag = summary->isChecked() ? 1 : 0;
        CBrowser::SyncWizardResult chosenResult;
        chosenResult.name = chosen;
        // The settings travel as encoded bytes, the form that OnCreateSync decodes again.
        chosenResult.settings = EncodeSettings(settings);
        chosenResult.runNow = runNow->isChecked();
        chosenResult.schedule = schedule->currentIndex() > 0;
        // Undoes the shift of the box: index 3 gives kind 2. Index 0 would give -1 and is raised
        // to 0, but schedule is false then.
        chosenResult.scheduleKind = std::max(schedule->currentIndex() - 1, 0);
        result = std::move(chosenResult);
        dialog.accept();
    });
    dialog.exec();
    return result;
}

/// The list of one kind's synchronisations, from which they can be deleted.
bool RunListDialog(CBrowser& frame, int mode, const std::function<bool(std::vector<CDBSyncDeviceRec>&)>& listRecords,
                   const std::function<bool(std::int64_t)>& deleteRecord,
                   const std::function<bool(CDBSyncDeviceRec&)>& editCard = {})
{
    // The records are read once and outlive the dialog, since the edit handler refers to them.
    // Without a reader, or when reading fails, no dialog appears and the result is false.
    std::vector<CDBSyncDeviceRec> records;
    if (!listRecords || !listRecords(records))
        return false;
    QDialog dialog(&frame);
    dialog.setWindowTitle(Text(mode == 1 ? kListTitle : kCardListTitle));
    auto* list = new QListWidget(&dialog);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const CDBSyncDeviceRec& record = records[i];
        // Mode 1 lists folder synchronisations, and any other value lists memory cards.
        if (mode == 1 ? !IsFolderSyncRecord(record) : !IsMemoryCardRecord(record))
            continue;
        auto* item = new QListWidgetItem(QString::fromStdU16String(record.NAME), list);
        item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(record.SYNCDEV_ID));
        // The position in records, not the row: filtered records make the two differ, and deleting
        // a row shifts the rows below it. With a folder record at 0 and a card at 1, the card is
        // in row 0 but keeps index 1.
        item->setData(Qt::UserRole + 1, QVariant::fromValue<qulonglong>(i));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    QPushButton* remove = buttons->addButton(Text(kDeleteButton), QDialogButtonBox::ActionRole);
    // The Close button reports a rejection. It is turned into an accept here, so closing with the
    // button makes the function return true.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::accept);
    QObject::connect(remove, &QPushButton::clicked, &dialog, [&] {
        QListWidgetItem* item = list->currentItem();
        if (!item || !deleteRecord)
            return;
        // The row goes only after the deletion has succeeded. Deleting the item takes it out of
        // the list widget, while its record stays in the vector so that the other rows' indices
        // remain right.
        if (deleteRecord(item->data(Qt::UserRole).toLongLong()))
            delete item;
    });
    // Only the card list can edit, and only if the caller supplied a function for it.
    if (mode == 0 && editCard) {
        QPushButton* edit = buttons->addButton(Text(kEditCardButton), QDialogButtonBox::ActionRole);
        edit->setObjectName(QStringLiteral("EditCard"));
        QObject::connect(edit, &QPushButton::clicked, &dialog, [&] {
            QListWidgetItem* item = list->currentItem();
            if (!item)
                return;
            // The row's own record, not every record that shares its id.
            const auto index = static_cast<std::size_t>(item->data(Qt::UserRole + 1).toULongLong());
            // The record is passed by reference, so its changes stay in the vector and a second
            // edit in the same dialog starts from them.
            if (index < records.size())
                editCard(records[index]);
        });
    }
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(buttons);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace synccommands
} // namespace

// Replaces the whole set for all frames, as it is not kept per window. Functions left empty in the
// new set are not filled from the old one.
void CBrowser::SetSyncServices(SyncServices services)
{
    synccommands::Slot() = std::move(services);
}

// Returns a copy, so changing it has no effect until it is passed to SetSyncServices.
CBrowser::SyncServices CBrowser::GetSyncServices()
{
    return synccommands::Slot();
}

// A listRecords service takes the place of the catalogue entirely; its failure does not lead to a
// second try there. Without a data manager or catalogue the result is false, which callers treat
// like a failed read.
bool CBrowser::ReadSyncRecords(std::vector<CDBSyncDeviceRec>& records)
{
    const SyncServices& services = synccommands::Slot();
    if (services.listRecords)
        return services.listRecords(records);
    CDataManager* manager = GetDataManager();
    CCatalogAccess* catalog = manager ? manager->GetCatalogGateway() : nullptr;
    return catalog && catalog->GetSyncDeviceList(records);
}

// Decodes the rules, writes the settings file and then starts the program. Rules that cannot be
// decoded return false without a message; the later failures tell the user.
bool CBrowser::RunFolderSync(const std::u16string& name, const std::vector<std::uint8_t>& rules)
{
    using namespace orquil::browser::sync;
    const std::optional<SyncFolderSettings> settings = DecodeSettings(rules.data(), rules.size());
    if (!settings)
        return false;
    const SyncServices& services = synccommands::Slot();
    // The same folder is used for the file and for the built-in program start, so that the program
    // is pointed at the file just written.
    const std::u16string folder = services.settingsFolder ? services.settingsFolder() : SyncSettingsFolder();
    // The file is written again from the catalogue's record before every run.
    if (!WriteSyncSettingsFile(*settings, name, folder)) {
        // The name is checked again only to choose the message: a bad name gets its own text,
        // anything else the general one.
        synccommands::Say(GetSafeHwnd(), CheckSyncName(name) != NameProblem::None ? synccommands::kBadName
                                                                                     : synccommands::kProgramFailedText);
        return false;
    }
    const bool started = services.startProgram ? services.startProgram(name)
                                               : StartSyncProgram(name, SyncProgramPath(), folder);
    if (!started)
        synccommands::Say(GetSafeHwnd(), synccommands::kProgramFailedText);
    return started;
}

void CBrowser::OnCreateSync()
{
    using namespace orquil::browser::sync;
    // Checked here as well as in the menu's state, so the command does nothing however it is
    // reached.
    if (!synccommands::FeatureOn())
        return;
    CDirRefTable selection;
    GetEntries(kSourceActiveView, selection, 1);
    std::u16string source;
    // Only the first selected entry is offered as the source, and only if it is a folder.
    // Otherwise the wizard opens with an empty source field.
    if (selection.GetCount() > 0 && !selection.GetAt(0).IsNull() && selection.GetAt(0)->IsFolder(0))
        source = selection.GetAt(0)->GetPath();
    const SyncServices& services = synccommands::Slot();
    const std::optional<SyncWizardResult> wizard =
        services.wizard ? services.wizard(*this, source) : synccommands::RunWizard(*this, source);
    if (!wizard)
        return;
    std::optional<SyncFolderSettings> settings = DecodeSettings(wizard->settings.data(), wizard->settings.size());
    // Checked again because the result may come from a replacement wizard, which does not pass
    // through the checks in RunWizard.
    if (!settings || CheckSyncName(wizard->name) != NameProblem::None) {
        synccommands::Say(GetSafeHwnd(), synccommands::kBadName);
        return;
    }
    CDBSyncDeviceRec record =
        MakeFolderSyncRecord(*settings, wizard->name, DestinationSignature(FieldPath(settings->dstpath)));
    bool added = false;
    // An installed addRecord service decides alone; the catalogue is used only when there is none.
    if (services.addRecord) {
        added = services.addRecord(record);
    } else if (CDataManager* manager = GetDataManager()) {
        CCatalogAccess* catalog = manager->GetCatalogGateway();
        added = catalog && catalog->AddSyncDevice(record);
    }
    // The record comes first: if it cannot be added, no settings file is written and nothing is
    // scheduled or started.
    if (!added) {
        synccommands::Say(GetSafeHwnd(), synccommands::kNotRecorded);
        return;
    }
    // A copy of the record's rule bytes in the form RunFolderSync takes, so a run started now uses
    // the same rules as a later one from the menu.
    const std::vector<std::uint8_t> rules(record.Rules.Get(), record.Rules.Get() + record.Rules.GetLength());
    const std::u16string folder = services.settingsFolder ? services.settingsFolder() : SyncSettingsFolder();
    WriteSyncSettingsFile(*settings, wizard->name, folder);
    if (wizard->schedule) {
        // A replacement wizard may return any number, so it is held to the four kinds 0 to 3
        // before the cast.
        const int kind = std::clamp(wizard->scheduleKind, 0, 3);
        const bool scheduled =
            services.schedule ? services.schedule(wizard->name, kind)
                              : ScheduleSync(wizard->name, static_cast<SyncSchedule>(kind), SyncProgramPath(), folder,
                                             UserUnitFolder());
        if (!scheduled)
            synccommands::Say(GetSafeHwnd(), synccommands::kScheduleFailed);
    }
    // A failed schedule has only shown its message, so an immediate run still takes place.
    if (wizard->runNow)
        RunFolderSync(wizard->name, rules);
}

void CBrowser::OnRunSync(UINT id)
{
    std::vector<CDBSyncDeviceRec> records;
    if (!synccommands::FeatureOn() || !ReadSyncRecords(records))
        return;
    // The menu id is turned into a position counted from 0: SYNC_RECORD_FIRST + 2 asks for
    // position 2. The list is read anew, so a position past its end gives null and the command
    // does nothing.
    const CDBSyncDeviceRec* record = orquil::browser::sync::FolderSyncAt(records, id - SYNC_RECORD_FIRST);
    if (!record)
        return;
    RunFolderSync(record->NAME,
                  std::vector<std::uint8_t>(record->Rules.Get(), record->Rules.Get() + record->Rules.GetLength()));
}

// Starts no program of its own. It looks for the card of the chosen record and, if it is present,
// posts the frame the message for an arrived device.
void CBrowser::OnRunMemoryCardSync(UINT id)
{
    std::vector<CDBSyncDeviceRec> records;
    if (!synccommands::FeatureOn() || !ReadSyncRecords(records))
        return;
    const CDBSyncDeviceRec* record = orquil::browser::sync::MemoryCardAt(records, id - MEMCARDSYNC_RUN_FIRST);
    if (!record)
        return;
    // The card is found by the identity stored in the record, since its mount path may differ from
    // one time to the next. Without it the user is told that the card is missing.
    const std::optional<std::u16string> root = orquil::browser::sync::FindMemoryCard(record->DEV_IDENT);
    if (!root) {
        synccommands::Say(GetSafeHwnd(), synccommands::kCardMissingText);
        return;
    }
    auto device = std::make_unique<DeviceRecord>();
    device->kind = 0;
    device->root = *root;
    // The device record is handed over with the message, and handling starts only after this
    // command has returned to the message loop.
    orquil::window::PostOwnedMessage(GetSafeHwnd(), WM_DEVICE_ARRIVED, 0, std::move(device));
}

// Mode 1 stands for folder synchronisations and 0 for memory cards, as in RunListDialog. An
// installed listDialog service replaces the whole dialog, including deleting and editing.
void CBrowser::OnEditSyncs(int mode)
{
    if (!synccommands::FeatureOn())
        return;
    const SyncServices& services = synccommands::Slot();
    if (services.listDialog) {
        services.listDialog(*this, mode);
        return;
    }
    // The services are looked up at each deletion, not when the dialog opens. If there is neither
    // a service nor a catalogue it returns false, and the row stays.
    const auto deleteRecord = [this](std::int64_t id) {
        if (synccommands::Slot().deleteRecord)
            return synccommands::Slot().deleteRecord(id);
        CDataManager* manager = GetDataManager();
        CCatalogAccess* catalog = manager ? manager->GetCatalogGateway() : nullptr;
        return catalog && catalog->DeleteSyncDevice(id);
    };
    // A card's rules go back to its record once edited.
    const auto editCard = [this](CDBSyncDeviceRec& record) {
        const SyncServices& slot = synccommands::Slot();
        // When the editor is missing or returns false, the catalogue is left untouched. Otherwise
        // the record it changed is written back.
        if (!slot.editCard || !slot.editCard(*this, record))
            return false;
        CDataManager* manager = GetDataManager();
        CCatalogAccess* catalog = manager ? manager->GetCatalogGateway() : nullptr;
        return catalog && catalog->EditSyncDevice(record);
    };
    // An empty function is passed when no card editor is installed, and the dialog then shows no
    // edit button.
    synccommands::RunListDialog(
        *this, mode, [this](std::vector<CDBSyncDeviceRec>& records) { return ReadSyncRecords(records); }, deleteRecord,
        synccommands::Slot().editCard ? std::function<bool(CDBSyncDeviceRec&)>(editCard)
                                      : std::function<bool(CDBSyncDeviceRec&)>());
}

// Gives one item per record in the catalogue's order, folders and cards together. A failed read
// looks the same as an empty catalogue: both return an empty list.
std::vector<CBrowser::SyncRecordItem> CBrowser::CatalogueSyncRecords()
{
    std::vector<SyncRecordItem> items;
    std::vector<CDBSyncDeviceRec> records;
    if (!ReadSyncRecords(records))
        return items;
    for (const CDBSyncDeviceRec& record : records) {
        SyncRecordItem item;
        item.kind = record.IS_PUSH;
        // Narrowed to a signed byte, so a stored 255 comes out as -1.
        item.second = static_cast<std::int8_t>(record.IS_PULL);
        // A record without rules stays in the list but is marked as not valid, so positions still
        // match the records.
        item.valid = record.Rules.GetLength() > 0;
        item.name = record.NAME;
        items.push_back(std::move(item));
    }
    return items;
}

// May be called each time the menu opens: it first removes the items it added earlier and then
// adds the present cards before the edit item. The old items go even if the records cannot be read
// afterwards.
void CBrowser::FillMemoryCardSyncs(QMenu* popup)
{
    using namespace orquil::browser::sync;
    constexpr char kCardItemProperty[] = "orquilMemoryCardItem";
    // actions() returns a list of its own, so removing actions from the menu does not disturb the
    // loop.
    for (QAction* action : popup->actions()) {
        if (action->property(kCardItemProperty).toBool()) {
            popup->removeAction(action);
            // Deletion is put off until control returns to the event loop, as the action may still
            // be in use by the menu.
            action->deleteLater();
        }
    }
    // The edit item marks the place to insert. A menu without it gets no cards.
    QAction* edit = nullptr;
    for (QAction* action : popup->actions()) {
        if (action->property("commandId").toUInt() == ACQUIRE_EDITMEMCARDSYNC)
            edit = action;
    }
    std::vector<CDBSyncDeviceRec> records;
    if (!edit || !ReadSyncRecords(records))
        return;
    // Runs until MemoryCardAt returns null. The position i is the one that OnRunMemoryCardSync
    // gets back from the menu id, so both must count the cards alike.
    for (std::size_t i = 0; const CDBSyncDeviceRec* record = MemoryCardAt(records, i); ++i) {
        // Cards beyond the reserved ids are left out; a higher id would fall outside the range of
        // the run command.
        if (MEMCARDSYNC_RUN_FIRST + i > MEMCARDSYNC_RUN_LAST)
            break;
        if (i == 0) {
            // The cards stand apart from the folder synchronisations.
            auto* separator = new QAction(popup);
            separator->setSeparator(true);
            separator->setProperty(kCardItemProperty, true);
            // Each insertion goes directly before the edit item, so the separator comes first and
            // the cards follow in record order.
            popup->insertAction(edit, separator);
        }
        QString label = QString::fromStdU16String(record->NAME);
        // Qt reads a single ampersand in a menu text as a shortcut mark. The name "A&B" is
        // therefore passed as "A&&B" and shown as "A&B".
        label.replace(QLatin1Char('&'), QStringLiteral("&&"));
        auto* item = new QAction(label, popup);
        item->setProperty("commandId", static_cast<int>(MEMCARDSYNC_RUN_FIRST + i));
        // Marks the item as one of ours, so the next call finds and removes it.
        item->setProperty(kCardItemProperty, true);
        popup->insertAction(edit, item);
    }
}

// Connects the commands with their handlers and their menu states. The handlers capture this, so
// they must not be called after the frame is gone.
void CBrowser::RegisterSyncCommands()
{
    using namespace orquil::browser::sync;
    OnCommand(SYNC_CREATESYNC, [this] { OnCreateSync(); });
    OnUpdateCommandUI(SYNC_CREATESYNC, [this](CCmdUI* state) {
        CDirRefTable selection;
        GetEntries(kSourceActiveView, selection, 1);
        // An empty selection is allowed, since the source can be typed in the wizard. One entry of
        // an excluded kind anywhere in the selection disables the command, although OnCreateSync
        // looks only at the first entry.
        bool allowed = true;
        for (const DirEntryRefCountPtr& entry : selection) {
            if (entry.IsNull())
                continue;
            const int kind = entry->GetKind();
            if (std::find(std::begin(synccommands::kNoSourceKinds), std::end(synccommands::kNoSourceKinds), kind) !=
                std::end(synccommands::kNoSourceKinds))
                allowed = false;
        }
        state->Enable(allowed && synccommands::FeatureOn() ? TRUE : FALSE);
    });
    OnCommand(SYNC_EDITSYNC, [this] { OnEditSyncs(1); });
    OnCommand(ACQUIRE_EDITMEMCARDSYNC, [this] { OnEditSyncs(0); });
    for (const UINT command : {SYNC_EDITSYNC, ACQUIRE_EDITMEMCARDSYNC}) {
        // The command id is captured by value, because the loop variable is gone when the state is
        // asked for.
        OnUpdateCommandUI(command, [this, command](CCmdUI* state) {
            std::vector<CDBSyncDeviceRec> records;
            // The records are read at each state request, but not while the feature is off. The
            // item is enabled only if there is at least one record of its own kind to list.
            const bool read = synccommands::FeatureOn() && ReadSyncRecords(records);
            const bool any = read && (command == SYNC_EDITSYNC ? FolderSyncAt(records, 0) != nullptr
                                                               : MemoryCardAt(records, 0) != nullptr);
            state->Enable(any ? TRUE : FALSE);
        });
    }
    OnCommandRange(SYNC_RECORD_FIRST, SYNC_RUN_LAST, [this](UINT id) { OnRunSync(id); });
    // Only the feature decides here, not whether a record exists. OnRunSync looks the record up
    // itself and returns quietly if there is none.
    OnUpdateCommandUIRange(SYNC_RECORD_FIRST, SYNC_RUN_LAST,
                           [](CCmdUI* state) { state->Enable(synccommands::FeatureOn() ? TRUE : FALSE); });
    // This range must agree with the ids given out in FillMemoryCardSyncs, which stops at the same
    // last id.
    OnCommandRange(MEMCARDSYNC_RUN_FIRST, MEMCARDSYNC_RUN_LAST, [this](UINT id) { OnRunMemoryCardSync(id); });
    OnUpdateCommandUIRange(MEMCARDSYNC_RUN_FIRST, MEMCARDSYNC_RUN_LAST,
                           [](CCmdUI* state) { state->Enable(synccommands::FeatureOn() ? TRUE : FALSE); });
}
