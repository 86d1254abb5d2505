/*
 * Sorts command identifiers into fixed sets and passes them on through the host interface, which
 * reaches the panes. OnCmdMsg is the entry point: it answers handler queries first, then tests the
 * sets in turn and calls the translation or navigation helpers. State updates and commands take
 * the same path, told apart by a non-null CCmdUI. The target stores nothing but the host
 * reference, so focus, history and pane state are asked afresh on each call, and the host must
 * outlive it.
 */
#include "online/mode/browserview/OnlineFileBrowserRouting.h"

#include "online/model/OnlineNavigationHistory.h"

#include <iterator>
#include <map>

namespace {

// Columns are command, online, local. With {22047, 21735, 2012}, command 22047 becomes 21735 in
// the online pane and 2012 in the local browser. Each row has a local identifier, while many have
// 0 for online.
constexpr OnlineCommandTranslation kTranslations[] = {
    {2031, 21786, 2031},   {2032, 21787, 2032},   {2037, 21736, 2037},   {2040, 21743, 2040},
    {2494, 21744, 2494},   {10657, 0, 10657},     {2076, 0, 2076},       {2077, 0, 2077},
    {2078, 0, 2078},       {2079, 0, 2079},       {2080, 0, 2080},       {2081, 0, 2081},
    {22329, 0, 22329},     {22330, 0, 22330},     {22331, 0, 22331},     {22332, 0, 22332},
    {22333, 0, 22333},     {22334, 0, 22334},     {22285, 22285, 22285}, {22024, 0, 2031},
    {22027, 0, 2037},      {22025, 0, 2032},      {22028, 0, 2038},      {22029, 0, 2039},
    {22031, 0, 2040},      {22026, 0, 2494},      {22030, 0, 10657},     {22032, 0, 2012},
    {22033, 0, 2009},      {22034, 0, 2015},      {22035, 0, 2014},      {22036, 0, 2013},
    {22037, 0, 2010},      {22038, 0, 2011},      {22039, 21786, 2031},  {22042, 21736, 2037},
    {22040, 21787, 2032},  {22043, 0, 2038},      {22044, 0, 2039},      {22046, 21743, 2040},
    {22041, 21744, 2494},  {22045, 0, 10657},     {22047, 21735, 2012},  {22048, 21734, 2009},
    {22049, 0, 2015},      {22050, 0, 2014},      {22051, 0, 2013},      {22052, 0, 2010},
    {22053, 0, 2011},
};

// Built on the first lookup and constant afterwards. emplace keeps the first row if a command were
// listed twice, so a later duplicate would have no effect on lookups.
const std::map<UINT, OnlineCommandTranslation>& TranslationMap()
{
    static const std::map<UINT, OnlineCommandTranslation> map = [] {
        std::map<UINT, OnlineCommandTranslation> rows;
        for (const OnlineCommandTranslation& row : kTranslations)
            rows.emplace(row.command, row);
        return rows;
    }();
    return map;
}

// Both ends are included.
bool InRange(UINT id, UINT first, UINT last)
{
    return id >= first && id <= last;
}

// Commands that go to the pane with the focus.
bool IsFocusedPaneCommand(UINT id)
{
    return id == 2031 || id == 2032 || id == 2037 || id == 2040 || InRange(id, 2076, 2081) || id == 2494 ||
           id == 10657 || InRange(id, 22039, 22053) || InRange(id, 22329, 22334);
}

// Commands of the online pane that the view offers it first.
bool IsViewCommand(UINT id)
{
    return InRange(id, 21731, 21736) || id == 21743 || id == 21744 || InRange(id, 21785, 21787) || id == 21792 ||
           id == 21892 || id == 21893 || id == 22009 || id == 22088 || id == 22239;
}

// Commands of the local browser that the view passes through.
bool IsFileViewCommand(UINT id)
{
    static constexpr DWORD kSingles[] = {1997,  1998,  2038,  2039,  2041,  2141,  2143,  2182,  2183,  2401,
                                        2402,  2422,  2423,  2470,  2529,  2872,  9502,  12077, 12238, 12262,
                                        13057, 21513, 21674, 22147, 22560, 22561, 22780, 22810, 22813, 22815,
                                        57664};
    for (DWORD single : kSingles) {
        if (id == single)
            return true;
    }
    return InRange(id, 2001, 2003) || id == 2005 || InRange(id, 2007, 2015) || InRange(id, 2023, 2026) ||
           InRange(id, 2621, 2671) || InRange(id, 8000, 9500) || InRange(id, 12080, 12086) ||
           InRange(id, 12092, 12094) || InRange(id, 12150, 12162) || InRange(id, 12170, 12172) ||
           InRange(id, 12231, 12235) || InRange(id, 21683, 21685) || InRange(id, 22335, 22342) ||
           InRange(id, 22730, 22733);
}

} // namespace

// On false, row is left as it was, so callers must test the result before reading it.
bool FindOnlineCommandTranslation(UINT command, OnlineCommandTranslation& row)
{
    const auto& map = TranslationMap();
    const auto found = map.find(command);
    if (found == map.end())
        return false;
    row = found->second;
    return true;
}

// The returned array is static: the caller must not free it, and count gives its length.
const OnlineCommandTranslation* OnlineCommandTranslations(int& count)
{
    count = static_cast<int>(std::size(kTranslations));
    return kTranslations;
}

OnlineFileBrowserCmdTarget::OnlineFileBrowserCmdTarget(IOnlineFileBrowserHost& host) : m_host(host) {}

BOOL OnlineFileBrowserCmdTarget::UpdateAs(UINT translated, CCmdUI* ui, bool local)
{
    // The CCmdUI carries its own identifier, so it has to match the translated one while the pane
    // updates it. Putting it back keeps the caller's menu item or button tied to its command:
    // 22042 is updated as 2037, then is 22042 again.
    const UINT own = ui->m_nID;
    ui->m_nID = translated;
    const BOOL handled = local ? m_host.RouteLocalCommand(translated, CN_UPDATE_COMMAND_UI, ui)
                               : m_host.RouteViewCommand(translated, CN_UPDATE_COMMAND_UI, ui);
    ui->m_nID = own;
    return handled;
}

BOOL OnlineFileBrowserCmdTarget::LocalTranslation(UINT id, int code, CCmdUI* ui)
{
    OnlineCommandTranslation row;
    // 0 here means that the command has no row, since no row has an empty local column.
    const UINT local = FindOnlineCommandTranslation(id, row) ? row.local : 0;
    // An update counts as handled whatever the local browser answers; a command reports whether
    // the browser took it. For example, 22035 is sent on as 2014.
    if (code == CN_UPDATE_COMMAND_UI) {
        if (local == 0)
            ui->Enable(FALSE);
        else
            UpdateAs(local, ui, true);
        return TRUE;
    }
    return local != 0 && m_host.SendCommandToFileView(local) ? TRUE : FALSE;
}

// The same command ends differently by focus: 22039 becomes 21786 in the online pane and 2031 in
// the local one. 22049 has no online identifier, so it is greyed while the online pane has the
// focus and works in the local one.
BOOL OnlineFileBrowserCmdTarget::FocusedPaneTranslation(UINT id, int code, CCmdUI* ui)
{
    const IOnlineFileBrowserHost::FocusPane pane = m_host.GetFocusPane();
    if (pane == IOnlineFileBrowserHost::kNoFocus)
        return code == CN_UPDATE_COMMAND_UI ? TRUE : FALSE; // the state stays as it is
    if (pane == IOnlineFileBrowserHost::kLocalPane)
        return LocalTranslation(id, code, ui);
    OnlineCommandTranslation row;
    // Focus in some other window also gives 0, so the item is disabled and the command is reported
    // as unhandled.
    const UINT online = pane == IOnlineFileBrowserHost::kOnlinePane && FindOnlineCommandTranslation(id, row) ? row.online : 0;
    if (code == CN_UPDATE_COMMAND_UI) {
        if (online == 0)
            ui->Enable(FALSE);
        else
            UpdateAs(online, ui, false);
        return TRUE;
    }
    return online != 0 ? m_host.RouteViewCommand(online, CN_COMMAND, nullptr) : FALSE;
}

BOOL OnlineFileBrowserCmdTarget::Navigation(UINT id, int code, CCmdUI* ui)
{
    const bool local = m_host.GetFocusPane() == IOnlineFileBrowserHost::kLocalPane;
    // Home is held back here because its update is answered below, always enabled, even when the
    // local pane has the focus.
    if (local && id != ID_ONLINE_HOME)
        return m_host.RouteLocalCommand(id, code, ui);
    OnlineNavigationHistory* history = m_host.GetOnlineHistory();
    if (code == CN_UPDATE_COMMAND_UI) {
        bool enabled = true;
        if (id == ID_BROWSER_UP)
            enabled = !m_host.IsOnlineAtRoot();
        else if (id == ID_BROWSER_FORWARD)
            enabled = history && history->CanGoForward();
        else if (id == ID_BROWSER_BACK)
            enabled = history && history->CanGoBack();
        ui->Enable(enabled ? TRUE : FALSE);
        return TRUE;
    }
    // Reached for Home alone, as the other local commands have already returned above.
    if (local)
        return m_host.RouteLocalCommand(id, code, ui);
    if (!history)
        return FALSE;
    switch (id) {
    case ID_BROWSER_UP: history->GoUp(); break;
    case ID_BROWSER_FORWARD: history->GoForward(); break;
    case ID_BROWSER_BACK: history->GoBack(); break;
    // Home falls here, because OnCmdMsg passes in just the four navigation identifiers.
    default: history->GoHome(); break;
    }
    return TRUE;
}

BOOL OnlineFileBrowserCmdTarget::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    // A query must not run anything, so it is settled before any routing. The list has to match
    // the branches below: a command added there needs an entry here too, or the query falls to the
    // base class.
    if (handlerInfo) {
        // Only asked: every command of the tables has its handler here.
        const bool ours = IsFocusedPaneCommand(id) || InRange(id, 22024, 22038) || IsViewCommand(id) ||
                          IsFileViewCommand(id) || id == ID_ONLINE_EDIT_SYNC || id == ID_ONLINE_REMOVE_SYNC ||
                          id == ID_ONLINE_REFRESH || id == ID_ONLINE_LOCAL_PANE_TOGGLE || id == ID_BROWSER_UP ||
                          id == ID_BROWSER_FORWARD || id == ID_BROWSER_BACK || id == ID_ONLINE_HOME;
        if (ours)
            static_cast<CmdHandlerInfo*>(handlerInfo)->target = this;
        return ours ? TRUE : CCmdTarget::OnCmdMsg(id, code, extra, handlerInfo);
    }
    // From here on, a null ui means that a command is to be run.
    auto* ui = code == CN_UPDATE_COMMAND_UI ? static_cast<CCmdUI*>(extra) : nullptr;
    if (code == CN_UPDATE_COMMAND_UI && !ui)
        return FALSE;
    // 22285 sits in the translation table too; its own rule (below) comes first.
    if (id == ID_ONLINE_EDIT_SYNC || id == ID_ONLINE_REMOVE_SYNC) {
        switch (m_host.GetFocusPane()) {
        case IOnlineFileBrowserHost::kOnlinePane: return m_host.RouteOnlinePane(id, code, extra);
        case IOnlineFileBrowserHost::kLocalPane:
            if (ui) {
                m_host.UpdateLocalSync(ui);
                return TRUE;
            }
            return m_host.RunLocalSync(id) ? TRUE : FALSE;
        // With the focus in neither pane, an update is claimed but the item's state stays
        // untouched, and a command is refused.
        default: return ui ? TRUE : FALSE;
        }
    }
    if (IsFocusedPaneCommand(id))
        return FocusedPaneTranslation(id, code, ui);
    if (InRange(id, 22024, 22038))
        return LocalTranslation(id, code, ui);
    if (IsViewCommand(id))
        return m_host.RouteViewCommand(id, code, extra);
    if (IsFileViewCommand(id)) {
        // The state is asked through the view's routing, online pane first, but the command itself
        // goes straight to the local browser.
        if (ui)
            return m_host.RouteViewCommand(id, code, extra);
        return m_host.SendCommandToFileView(id) ? TRUE : FALSE;
    }
    switch (id) {
    case ID_ONLINE_REFRESH:
        if (ui)
            return m_host.RouteViewCommand(id, code, extra);
        // Refreshes both panes whatever the focus. Neither result is looked at, so the command
        // counts as handled even if one pane ignores it.
        m_host.RouteViewCommand(ID_ONLINE_REFRESH, CN_COMMAND, nullptr);
        m_host.SendCommandToFileView(ID_BROWSER_REFRESH);
        return TRUE;
    case ID_ONLINE_LOCAL_PANE_TOGGLE:
        if (ui) {
            ui->Enable(TRUE);
            // The check mark shows that the local pane is expanded.
            ui->SetCheck(m_host.IsLocalPaneExpanded() ? 1 : 0);
            return TRUE;
        }
        m_host.SetLocalPaneExpanded(!m_host.IsLocalPaneExpanded());
        return TRUE;
    case ID_BROWSER_UP:
    case ID_BROWSER_FORWARD:
    case ID_BROWSER_BACK:
    case ID_ONLINE_HOME: return Navigation(id, code, ui);
    default: return CCmdTarget::OnCmdMsg(id, code, extra, handlerInfo);
    }
}
