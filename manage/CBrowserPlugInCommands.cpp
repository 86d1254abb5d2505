// The Manage frame's plug-in commands: the command extensions' range and its update rule, the pane
// extensions' range, the plug-in help ranges with their submenus, the plug-in settings, the share
// commands of the outside photo services and the share-online command.
#include "manage/CBrowser.h"

#include "manage/CCmdExtInfoList.h"
#include "manage/CPaneExtensions.h"
#include "core/CFeatureTable.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CActionCmdUI.h"
#include "platform/window/PromptService.h"
#include "plugins/PX_PlugIn.h"
#include "plugins/PlugInManager.h"
#include "platform/qxm/ExtensionRecords.h"
#include "ui/frame/COrquilDockingControlBar.h"
#include "ui/plugins/PlugInSettingsSheet.h"
#include "ui/plugins/QuarantineDialog.h"

#include <QAction>
#include <QMenu>

namespace {
namespace plugincommands {

using namespace orquil::browser::tools;

constexpr UINT kNoHelpText = 714;
constexpr UINT kNoHelpCaption = 715;
constexpr UINT kAcquireImages = 2028;
constexpr DWORD kCmdExtPlaceholder = 4089;
constexpr DWORD kSecondExtensionMenu = 2159;
constexpr int kAcquireFeature = 65;
constexpr int kShareOnlineFeature = 0;
constexpr int kPlugInSettingsFeature = 19;
/// The pane extension that places its own pane.
constexpr char16_t kSelfPlacingPane[] = u"wsftpZELPX.qxm";
/// The pane extension whose pane stays open when the frame closes.
constexpr char16_t kPrintsPane[] = u"PX_Prints_Gifts.qxm";
constexpr int kFloatWidth = 800;
constexpr int kFloatHeight = 600;
/// The property of the items this file adds to a pop-up, so the next showing replaces them.
constexpr char kPlugInItemProperty[] = "orquilPlugInItem";

// Returns a reference, so the setter can assign through it. The one pointer serves every frame in
// the process, and null stands for "use the program's own manager".
PlugInManager*& ManagerSlot()
{
    static PlugInManager* manager = nullptr;
    return manager;
}

/// One plug-in kind's help: its identifier range, its submenu's placeholder and title.
struct HelpKind {
    // Both ends of the range belong to the kind. A plug-in's command is first plus its index in
    // the kind's list, so 2679 to 2710 leaves room for 32 decoders.
    UINT first;
    UINT last;
    int kindBit;
    UINT placeholder;
    UINT title;
};
// In the order the help menu shows them.
constexpr HelpKind kHelpKinds[] = {
    {2679, 2710, PLUGIN_KIND_DECODER, 2676, 620}, {2711, 2740, PLUGIN_KIND_ENCODER, 2677, 709},
    {2741, 2760, PLUGIN_KIND_PANE, 2675, 710},    {2761, 2790, PLUGIN_KIND_COMMAND, 2673, 711},
    {2791, 2820, PLUGIN_KIND_CAMERA, 2674, 712},  {2821, 2850, PLUGIN_KIND_ARCHIVE, 2678, 713},
};

// A vector of derived pointers does not convert to a vector of base pointers, so the elements are
// converted one by one. Their order is kept, because the help identifiers are indexes into this
// list.
template <class Kind> std::vector<PlugIn*> AsPlugIns(const std::vector<Kind*>& typed)
{
    return std::vector<PlugIn*>(typed.begin(), typed.end());
}

/// The kind's plug-in list; the encoders are asked afresh, the usable ones only.
std::vector<PlugIn*> PlugInsOfKind(const PlugInManager& manager, int kindBit)
{
    // FillPlugInMenus numbers the help items from these lists and OnPlugInHelp looks the number up
    // again, so both must take them from here. An unknown kind gives an empty list, which means no
    // submenu and no help.
    switch (kindBit) {
    case PLUGIN_KIND_DECODER: return AsPlugIns(manager.GetDecoderPlugIns());
    case PLUGIN_KIND_ENCODER: return AsPlugIns(manager.GetEncoderPlugIns(false));
    case PLUGIN_KIND_PANE: return AsPlugIns(manager.GetPaneExtensions());
    case PLUGIN_KIND_COMMAND: return AsPlugIns(manager.GetCommandExtensions());
    case PLUGIN_KIND_CAMERA: return AsPlugIns(manager.GetCameraPlugIns());
    case PLUGIN_KIND_ARCHIVE: return AsPlugIns(manager.GetArchivers());
    default: return {};
    }
}

// Joins a menu command to the feature that switches it and to the plug-in file that carries it
// out. The command and its update rule both read this table, so a new service needs its row here
// and an identifier inside the registered range.
struct ShareService {
    UINT command;
    int feature;
    const char16_t* fileName;
};
constexpr ShareService kShareServices[] = {
    {22652, 54, u"CX_Facebook.qxm"},
    {22653, 51, u"CX_Flickr.qxm"},
    {22654, 52, u"CX_SmugMug.qxm"},
    {22655, 53, u"CX_Zenfolio.qxm"},
};

bool FeatureOn(int feature)
{
    return IsFeatureEnabled(feature) != FALSE;
}

// actions() returns a copy of the list, so taking items out during the loop does not disturb it.
// Deletion waits for the event loop, as an action or submenu may still be in use when the pop-up
// is refilled. A submenu is deleted along with its entry, since removing the entry alone would
// leave it owned by the pop-up.
void RemovePlugInItems(QMenu* popup)
{
    for (QAction* action : popup->actions()) {
        if (action->property(kPlugInItemProperty).toBool()) {
            popup->removeAction(action);
            if (QMenu* sub = action->menu())
                sub->deleteLater();
            action->deleteLater();
        }
    }
}

QAction* NewItem(QMenu* popup, UINT command, const std::u16string& text)
{
    QString label = QString::fromStdU16String(text);
    // Qt reads a single ampersand as a mnemonic mark, so it is doubled: a plug-in called "R&D"
    // becomes "R&&D" and shows as "R&D".
    label.replace(QLatin1Char('&'), QStringLiteral("&&"));
    auto* item = new QAction(label, popup);
    item->setProperty("commandId", static_cast<int>(command));
    // Without this mark RemovePlugInItems would pass the item over, and it would appear twice at
    // the next showing.
    item->setProperty(kPlugInItemProperty, true);
    return item;
}

QAction* NewSeparator(QMenu* popup)
{
    auto* separator = new QAction(popup);
    separator->setSeparator(true);
    separator->setProperty(kPlugInItemProperty, true);
    return separator;
}

// Looks at the pop-up's own items, not inside submenus, and finds hidden ones too. The fill step
// relies on that: a placeholder hidden at the first showing must still be found at the next.
QAction* FindItem(QMenu* popup, UINT command)
{
    for (QAction* action : popup->actions()) {
        if (!action->isSeparator() && orquil::widgets::GetActionCommandId(action) == command)
            return action;
    }
    return nullptr;
}

// Falls back to the file name, so a plug-in without a name text still gets a readable menu item.
std::u16string PlugInName(PlugIn& plugIn)
{
    std::u16string name = plugIn.GetColumnText(2, 64);
    return name.empty() ? plugIn.GetFileName() : name;
}

} // namespace plugincommands
} // namespace

// Stores the pointer without taking ownership, so the manager must outlive its use here; null goes
// back to the program's manager. A command list that is already built is not rebuilt by this call.
void CBrowser::SetCommandPlugInManager(PlugInManager* manager)
{
    plugincommands::ManagerSlot() = manager;
}

PlugInManager& CBrowser::CommandPlugInManager()
{
    PlugInManager* manager = plugincommands::ManagerSlot();
    return manager ? *manager : ThePlugInManager();
}

// Built at first use and kept until the plug-in settings drop it. Callers get a plain pointer into
// the frame's list, so they should ask again for each command and not store it.
CCmdExtInfoList* CBrowser::GetCmdExtInfoList()
{
    if (!m_cmdExtInfoList) {
        m_cmdExtInfoList = std::make_shared<CCmdExtInfoList>();
        m_cmdExtInfoList->Build(CommandPlugInManager(), plugincommands::FeatureOn);
    }
    return m_cmdExtInfoList.get();
}

// An empty result means that the identifier is no extension's or that the extension did not run.
// Otherwise the value tells whether files changed: false is a completed run that changed nothing,
// so callers must not treat it like the empty result.
std::optional<bool> CBrowser::RunCommandExtension(UINT command, const CDirRefTable& entries)
{
    const CCmdExtInfo* info = GetCmdExtInfoList()->Find(command);
    if (!info)
        return std::nullopt;
    const CmdExtResult result = RunCmdExtCommand(*info, GetSafeHwnd(), entries, this);
    if (result == CmdExtResult::NotRun)
        return std::nullopt;
    return result == CmdExtResult::FilesChanged;
}

void CBrowser::OnCommandExtension(UINT id)
{
    const CCmdExtInfo* info = GetCmdExtInfoList()->Find(id);
    if (!info)
        return;
    // The flag covers gathering the selection as well as the run, and has to be cleared on every
    // way out. An early return added between the two assignments would leave the frame marked as
    // running a tool.
    m_toolRunning = 1;
    CDirRefTable selection;
    GetEntries(kSourceActiveView, selection, 1);
    RunCmdExtCommand(*info, GetSafeHwnd(), selection, this);
    m_toolRunning = 0;
}

void CBrowser::UpdateCommandExtension(CCmdUI* state)
{
    // An identifier in the range with no extension behind it is disabled here, before the
    // selection is gathered.
    const CCmdExtInfo* info = GetCmdExtInfoList()->Find(state->m_nID);
    if (!info) {
        state->Enable(FALSE);
        return;
    }
    CDirRefTable selection;
    GetEntries(kSourceActiveView, selection, 1);
    const orquil::browser::tools::EntryFacts facts = ToolEntryFacts();
    const orquil::browser::tools::ToolSelection summary = orquil::browser::tools::SummariseSelection(selection, facts);
    std::vector<std::int64_t> types;
    // The type list is filled only for extensions that limit themselves to listed types, which
    // spares the others a lookup per entry. It runs parallel to the selection, with 0 for an entry
    // when no type lookup is supplied.
    if (info->infoWord & orquil::browser::tools::kInfoOnlyListedTypes) {
        for (const DirEntryRefCountPtr& entry : selection)
            types.push_back(facts.fileTypeId ? facts.fileTypeId(entry) : 0);
    }
    state->Enable(orquil::browser::tools::CommandExtensionEnabled(info->infoWord, info->types, summary, types) ? TRUE
                                                                                                             : FALSE);
}

void CBrowser::OnPaneExtension(UINT id)
{
    const auto row = std::find_if(m_plugIns.panes.begin(), m_plugIns.panes.end(),
                                  [id](const PaneExtensionInfo& pane) { return pane.paneId == id; });
    if (row == m_plugIns.panes.end() || m_plugInPanes.empty())
        return;
    auto* bar = dynamic_cast<COrquilPaneExtBar*>(GetPane(id));
    if (!bar)
        return;
    // The plug-in's window is created at the first request and reused afterwards. If it can't
    // start, the bar is hidden and the command ends before any placing.
    if (!bar->GetHostedWindow() && !StartPlugInPane(bar, *row, true))
        return;
    // A pane the user has placed (floating already) stays where it is.
    const bool keptPlacement = bar->isFloating();
    if (!orquil::text::EqualsNoCase(row->fileName, plugincommands::kSelfPlacingPane) && !keptPlacement) {
        QWidget* client = centralWidget() ? centralWidget() : this;
        const QPoint topLeft = client->mapToGlobal(QPoint(0, 0));
        bar->setFloating(true);
        // The size is the smaller of the client area and 800 by 600, taken per side: a client area
        // of 1200 by 500 gives a pane of 800 by 500. The corner is in screen coordinates because a
        // floating dock is a top-level window.
        bar->setGeometry(QRect(topLeft, QSize(std::min(client->width(), plugincommands::kFloatWidth),
                                              std::min(client->height(), plugincommands::kFloatHeight))));
    }
    bar->show();
    bar->raise();
    bar->activateWindow();
}

// On failure no hosted window is recorded, so the callers, which test for one, try again at the
// next command or showing. Only the menu command asks for the bar to be hidden; the visibility
// handler leaves it as it is.
bool CBrowser::StartPlugInPane(COrquilPaneExtBar* bar, const PaneExtensionInfo& pane, bool hideOnFailure)
{
    if (!m_paneExtensions || !m_paneExtensions->StartPane(static_cast<int>(pane.paneId), bar->widget())) {
        if (hideOnFailure)
            bar->hide();
        return false;
    }
    bar->SetHostedWindow(m_paneExtensions->GetPaneWindow(static_cast<int>(pane.paneId)));
    return true;
}

void CBrowser::InitPaneExtensions()
{
    // The host is created before the check for the source's own panes, so it exists in both cases.
    // StartPlugInPane and ClosePaneExtensions do nothing useful without it.
    m_paneExtensions = std::make_unique<CPaneExtensions>();
    m_paneExtensions->Init(this, CommandPlugInManager());
    // A source that names panes of its own keeps them (they have no plug-in to start); otherwise
    // the frame offers the host's.
    if (!m_plugIns.panes.empty())
        return;
    for (const std::unique_ptr<CPaneInfo>& pane : m_paneExtensions->GetPanes()) {
        m_plugIns.panes.push_back({pane->GetPlugIn()->GetFileName(), pane->GetName(),
                                   static_cast<UINT>(pane->GetCommandId()), pane->GetDockKind()});
    }
}

// Panes that were never started have no window and are passed over. The call does nothing if
// InitPaneExtensions has not run.
void CBrowser::ClosePaneExtensions()
{
    if (!m_paneExtensions)
        return;
    for (const std::unique_ptr<CPaneInfo>& pane : m_paneExtensions->GetPanes()) {
        if (pane->GetWindow() &&
            !orquil::text::EqualsNoCase(pane->GetPlugIn()->GetFileName(), plugincommands::kPrintsPane))
            pane->ClosePane();
    }
}

void CBrowser::StartShownPlugInPanes()
{
    // A pane the restored layout (or the user) shows gets its window when it first shows.
    for (const PaneExtensionInfo& pane : m_plugIns.panes) {
        auto* bar = dynamic_cast<COrquilPaneExtBar*>(GetPane(pane.paneId));
        if (!bar)
            continue;
        // The signal reports changes only, so the connection must be made before the pane is first
        // shown. The row is captured by value, because a reference into the vector would dangle if
        // the rows were moved. With the frame as context, the connection ends when the frame is
        // destroyed.
        connect(bar, &QDockWidget::visibilityChanged, this, [this, bar, pane](bool visible) {
            if (visible && !bar->GetHostedWindow())
                StartPlugInPane(bar, pane, false);
        });
    }
}

void CBrowser::OnPlugInHelp(UINT id)
{
    for (const plugincommands::HelpKind& kind : plugincommands::kHelpKinds) {
        if (id < kind.first || id > kind.last)
            continue;
        const std::vector<PlugIn*> plugIns = plugincommands::PlugInsOfKind(CommandPlugInManager(), kind.kindBit);
        // The range check above keeps this subtraction from wrapping. Identifier 2713 falls in the
        // encoder range and gives 2, the third encoder. The list is fetched anew and may be
        // shorter than when the menu was filled, hence the bounds test that follows.
        const std::size_t n = id - kind.first;
        if (n >= plugIns.size())
            return;
        PlugIn& plugIn = *plugIns[n];
        // Each kind has its own code for "no help", so the result is compared with the plug-in's
        // kind and not with a fixed number. Other results show no message.
        if (plugIn.ShowHelp(GetSafeHwnd(), 1, 0) == plugIn.Kind().missingCode) {
            const std::u16string text = orquil::lang::LoadString(plugincommands::kNoHelpText);
            const std::u16string caption = orquil::lang::LoadString(plugincommands::kNoHelpCaption);
            MessageBoxW(GetSafeHwnd(), text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
        }
        return;
    }
}

void CBrowser::OnShareService(UINT id)
{
    for (const plugincommands::ShareService& service : plugincommands::kShareServices) {
        if (service.command != id)
            continue;
        CDirRefTable selection;
        GetEntries(kSourceActiveView, selection, 1);
        // The feature is tested again here, so a command that arrives without passing through the
        // menu's update rule still does nothing while the feature is off.
        if (plugincommands::FeatureOn(service.feature))
            RunCmdExtByFileName(*GetCmdExtInfoList(), service.fileName, GetSafeHwnd(), selection, this);
        return;
    }
}

namespace {

// One set of hooks serves all frames. It starts empty, and OnShareOnline takes an empty share hook
// to mean that the application offers no sharing.
CBrowser::ShareOnlineHooks& ShareOnlineHooksSlot()
{
    static CBrowser::ShareOnlineHooks hooks;
    return hooks;
}

} // namespace

void CBrowser::SetShareOnlineHooks(ShareOnlineHooks hooks)
{
    ShareOnlineHooksSlot() = std::move(hooks);
}

const CBrowser::ShareOnlineHooks& CBrowser::GetShareOnlineHooks()
{
    return ShareOnlineHooksSlot();
}

// A switched-off feature ends the command silently; the message is kept for the case where the
// feature is on but no share hook was set.
void CBrowser::OnShareOnline()
{
    if (!plugincommands::FeatureOn(plugincommands::kShareOnlineFeature))
        return;
    if (const ShareOnlineHooks& hooks = GetShareOnlineHooks(); hooks.share) {
        CDirRefTable selection;
        GetEntries(kSourceActiveView, selection, 1);
        hooks.share(*this, selection);
        return;
    }
    // Without the application's sharing there is nothing to sign in and share through.
    const std::u16string text = orquil::lang::LoadString(orquil::browser::tools::kToolUnavailableText);
    const std::u16string caption = orquil::lang::LoadString(orquil::browser::tools::kToolUnavailableCaption);
    MessageBoxW(GetSafeHwnd(), text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
}

void CBrowser::FillPlugInMenus(QMenu* popup)
{
    using namespace plugincommands;
    if (!popup)
        return;
    // Must come before any search or insertion: the anchor chosen below would otherwise be an item
    // about to be deleted, and the old entries would stay beside the new ones.
    RemovePlugInItems(popup);
    if (QAction* help = FindItem(popup, PI_HELP)) {
        // One submenu per plug-in kind with plug-ins, at the top, each listing the kind's plug-ins
        // that have help, numbered by their place in the kind's list.
        help->setVisible(false);
        // Each submenu goes in before this same item, so they end up in the table's order. The
        // anchor may be the hidden help placeholder itself, which still holds its place.
        QAction* before = popup->actions().isEmpty() ? nullptr : popup->actions().first();
        bool inserted = false;
        for (const HelpKind& kind : kHelpKinds) {
            std::vector<PlugIn*> plugIns = PlugInsOfKind(CommandPlugInManager(), kind.kindBit);
            if (plugIns.empty())
                continue;
            auto* sub = new QMenu(QString::fromStdU16String(orquil::lang::LoadString(kind.title)), popup);
            // The index counts plug-ins without help as well, so that the identifier leads
            // OnPlugInHelp to the same plug-in. Plug-ins beyond the end of the kind's range get no
            // item, since their numbers would belong to the next kind.
            for (std::size_t i = 0; i < plugIns.size() && kind.first + i <= kind.last; ++i) {
                if (plugIns[i]->GetState() & PLUGIN_STATE_HAS_HELP)
                    sub->addAction(NewItem(sub, kind.first + static_cast<UINT>(i), PlugInName(*plugIns[i])));
            }
            QAction* entry = sub->menuAction();
            entry->setProperty(kPlugInItemProperty, true);
            // A kind whose plug-ins all lack help still shows its submenu, greyed out.
            entry->setEnabled(!sub->isEmpty());
            popup->insertAction(before, entry);
            inserted = true;
        }
        if (inserted)
            popup->insertAction(before, NewSeparator(popup));
    }
    const CCmdExtInfoList& commands = *GetCmdExtInfoList();
    // With no anchor the items go to the end, behind one separator that is added only when a first
    // item follows. With an anchor they go directly before it, in list order and without a
    // separator. Hidden records, known ones and those numbered past the range are left out.
    auto append = [&](int menuKind, QAction* before) {
        bool first = true;
        for (const CCmdExtInfo& record : commands.Records()) {
            if (record.hidden || record.menuKind != menuKind || record.commandId > CMDEXT_END || record.known)
                continue;
            if (first && !before)
                popup->addAction(NewSeparator(popup));
            first = false;
            popup->insertAction(before, NewItem(popup, record.commandId, record.text));
        }
    };
    if (QAction* location = FindItem(popup, CREATE_PLUGIN_LOCATION)) {
        // The extension menu: its commands, then the pane extensions, after one separator.
        location->setVisible(false);
        append(1, nullptr);
        // Tells whether append added nothing, in which case the first pane has to bring the
        // separator. The conditions must match those in append: if they drift apart, the menu gets
        // two separators or none. With two commands and three panes there is one separator
        // followed by five items.
        bool first = std::none_of(commands.Records().begin(), commands.Records().end(), [](const CCmdExtInfo& r) {
            return !r.hidden && r.menuKind == 1 && !r.known && r.commandId <= CMDEXT_END;
        });
        for (const PaneExtensionInfo& pane : m_plugIns.panes) {
            if (first)
                popup->addAction(NewSeparator(popup));
            first = false;
            popup->addAction(NewItem(popup, pane.paneId, pane.paneName));
        }
    }
    if (QAction* second = FindItem(popup, kSecondExtensionMenu)) {
        second->setVisible(false);
        append(2, nullptr);
    }
    if (QAction* placeholder = FindItem(popup, kCmdExtPlaceholder)) {
        placeholder->setVisible(false);
        append(4, placeholder);
    }
    // Unlike the placeholders above, this item is a command of its own and stays visible; it only
    // marks the menu that takes these extensions.
    if (FindItem(popup, kAcquireImages) && FeatureOn(kAcquireFeature))
        append(5, nullptr);
    FillMemoryCardSyncs(popup);
}

void CBrowser::RegisterPlugInCommands()
{
    OnCommandRange(CMDEXT_START, CMDEXT_END, [this](UINT id) { OnCommandExtension(id); });
    OnUpdateCommandUIRange(CMDEXT_START, CMDEXT_END, [this](CCmdUI* state) { UpdateCommandExtension(state); });
    OnCommandRange(PANEEXT_START, PANEEXT_END, [this](UINT id) { OnPaneExtension(id); });
    OnUpdateCommandUIRange(PANEEXT_START, PANEEXT_END, [](CCmdUI* state) { state->Enable(TRUE); });
    OnCommandRange(IMAGE_DECODER_HELP_FIRST, ARCHIVE_HELP_LAST, [this](UINT id) { OnPlugInHelp(id); });
    OnCommand(TOOLS_PLUGINSETTINGS, [this] {
        if (!plugincommands::FeatureOn(plugincommands::kPlugInSettingsFeature))
            return;
        const int result = ShowSettingsSheet(CommandPlugInManager(), orquil::lang::GetResourceHandle(), this,
                                             HelpPagesForPlugInSheet(), 255);
        // What the sheet changed (order, on and off) reaches the commands at their next use.
        if (result == 1)
            m_cmdExtInfoList.reset();
    });
    OnUpdateCommandUI(TOOLS_PLUGINSETTINGS, [](CCmdUI* state) {
        state->Enable(plugincommands::FeatureOn(plugincommands::kPlugInSettingsFeature) ? TRUE : FALSE);
    });
    // The files that made a decoder fail, which no decoder is given again until the user lets them go.
    OnCommand(DATABASE_QUARANTINEFILES, [this] {
        ShowQuarantineDialog(orquil::lang::GetResourceHandle(), CommandPlugInManager().Quarantine(), this);
    });
    OnUpdateCommandUI(DATABASE_QUARANTINEFILES, [](CCmdUI* state) { state->Enable(TRUE); });
    // The placeholder only marks where the extension items go, so choosing it does nothing.
    OnCommand(CREATE_PLUGIN_LOCATION, [] {});
    OnCommandRange(FILE_SHARE_FACEBOOK, FILE_SHARE_ZENFOLIO, [this](UINT id) { OnShareService(id); });
    OnUpdateCommandUIRange(FILE_SHARE_FACEBOOK, FILE_SHARE_ZENFOLIO, [this](CCmdUI* state) {
        for (const plugincommands::ShareService& service : plugincommands::kShareServices) {
            if (service.command != state->m_nID)
                continue;
            CDirRefTable selection;
            GetEntries(kSourceActiveView, selection, 1);
            // The item needs its service's feature on and a selection that passes the output rule.
            // An identifier in the range without a row in the table leaves the loop with its state
            // untouched.
            const bool on = plugincommands::FeatureOn(service.feature) &&
                            orquil::browser::tools::OutputRule(
                                orquil::browser::tools::SummariseSelection(selection, ToolEntryFacts()));
            state->Enable(on ? TRUE : FALSE);
        }
    });
    OnCommand(orquil::browser::tools::FILE_SHAREONLINE, [this] { OnShareOnline(); });
    OnUpdateCommandUI(orquil::browser::tools::FILE_SHAREONLINE, [this](CCmdUI* state) {
        const std::optional<bool> enabled = GetToolCommands().State(orquil::browser::tools::FILE_SHAREONLINE);
        // No answer from the tool commands counts as disabled.
        state->Enable(enabled && *enabled ? TRUE : FALSE);
    });
    RegisterSyncCommands();
}
