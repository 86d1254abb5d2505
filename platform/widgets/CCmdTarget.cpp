/*
 * Implements the routing of numbered commands: a target looks up its own handlers and passes what
 * it cannot handle along a chain of weakly held targets. The same route serves three requests:
 * running a command, updating its state, and asking whether a handler exists. ExecuteCommand
 * combines the first two, asking for the state before it runs anything.
 */
#include "platform/widgets/CCmdTarget.h"

#include <algorithm>

void CCmdUI::Enable(BOOL on)
{
    m_bEnableChanged = TRUE;
    m_bEnabled = on ? TRUE : FALSE;
}

void CCmdUI::SetCheck(int check)
{
    m_nCheck = std::clamp(check, 0, 2);
}

void CCmdUI::SetRadio(BOOL on)
{
    m_bRadio = TRUE;
    m_nCheck = on ? 1 : 0;
}

void CCmdUI::SetText(const std::u16string& text)
{
    m_bTextChanged = TRUE;
    m_text = text;
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler)
{
    if (!target)
        return FALSE;
    if (target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr))
        return TRUE;
    // An Enable call made earlier on this object wins over the default. Passing info makes the
    // next call a mere query, so the command is not run, and the virtual Enable lets a derived
    // class apply the result.
    if (disableIfNoHandler && !m_bEnableChanged) {
        CmdHandlerInfo info;
        Enable(target->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return FALSE;
}

// The target keeps the lasting shared reference to this cell, so weak references taken from it
// expire when the target is destroyed.
CCmdTarget::CCmdTarget() : m_self(std::make_shared<CCmdTarget*>(this)) {}

CCmdTarget::~CCmdTarget() = default;

void CCmdTarget::OnCommand(UINT id, std::function<void()> handler)
{
    m_commands[id] = std::move(handler);
}

void CCmdTarget::OnCommandRange(UINT first, UINT last, std::function<void(UINT)> handler)
{
    if (first > last)
        return;
    // A replaced handler keeps its range's place in the order. Ranges that merely overlap are both
    // kept, and the earlier one wins: with 100 to 200 registered before 150 to 160, command 155
    // goes to the first.
    for (auto& range : m_commandRanges) {
        if (range.first == first && range.last == last) {
            range.handler = std::move(handler);
            return;
        }
    }
    m_commandRanges.push_back({first, last, std::move(handler)});
}

void CCmdTarget::OnUpdateCommandUI(UINT id, std::function<void(CCmdUI*)> handler)
{
    m_updates[id] = std::move(handler);
}

void CCmdTarget::OnUpdateCommandUIRange(UINT first, UINT last, std::function<void(CCmdUI*)> handler)
{
    if (first > last)
        return;
    for (auto& range : m_updateRanges) {
        if (range.first == first && range.last == last) {
            range.handler = std::move(handler);
            return;
        }
    }
    m_updateRanges.push_back({first, last, std::move(handler)});
}

CCmdTarget::CommandRangeHandler CCmdTarget::FindCommandHandler(UINT id) const
{
    // An empty function counts as no handler, so registering one for an id lets the lookup go on
    // to the ranges. The wrapper drops the id, giving both kinds of handler one type.
    if (auto found = m_commands.find(id); found != m_commands.end() && found->second) {
        CommandHandler handler = found->second;
        return [handler](UINT) { handler(); };
    }
    for (const auto& range : m_commandRanges)
        if (id >= range.first && id <= range.last && range.handler)
            return range.handler;
    return {};
}

CCmdTarget::UpdateHandler CCmdTarget::FindUpdateHandler(UINT id) const
{
    if (auto found = m_updates.find(id); found != m_updates.end() && found->second)
        return found->second;
    for (const auto& range : m_updateRanges)
        if (id >= range.first && id <= range.last && range.handler)
            return range.handler;
    return {};
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    // Handlers are copied before they run: a handler may register or replace handlers.
    if (code == CN_COMMAND) {
        if (CommandRangeHandler handler = FindCommandHandler(id)) {
            if (handlerInfo) {
                static_cast<CmdHandlerInfo*>(handlerInfo)->target = this;
                return TRUE;
            }
            handler(id);
            return TRUE;
        }
    } else if (code == CN_UPDATE_COMMAND_UI && extra) {
        if (UpdateHandler handler = FindUpdateHandler(id)) {
            if (handlerInfo) {
                static_cast<CmdHandlerInfo*>(handlerInfo)->target = this;
                return TRUE;
            }
            handler(static_cast<CCmdUI*>(extra));
            return TRUE;
        }
    }
    // The next target gets the request unchanged, including handlerInfo, so a query reports
    // whichever target along the chain has the handler.
    if (CCmdTarget* next = GetNextCmdTarget())
        return next->OnCmdMsg(id, code, extra, handlerInfo);
    return FALSE;
}

BOOL CCmdTarget::SetNextCmdTarget(CCmdTarget* next)
{
    // The walk starts at the new target and looks for this one. With first linked to second and
    // second to third, linking third back to first is refused, and so is linking a target to
    // itself.
    for (CCmdTarget* link = next; link; link = link->GetNextCmdTarget())
        if (link == this)
            return FALSE;
    m_next = next ? next->GetWeakRef() : std::weak_ptr<CCmdTarget* const>();
    return TRUE;
}

CCmdTarget* CCmdTarget::GetNextCmdTarget() const
{
    const std::shared_ptr<CCmdTarget* const> next = m_next.lock();
    return next ? *next : nullptr;
}

BOOL CCmdTarget::ExecuteCommand(UINT id)
{
    if (id == 0)
        return FALSE;
    // The state may have changed since the menu or bar was last updated.
    CCmdUI state;
    state.m_nID = id;
    // The result is ignored on purpose: without an update handler m_bEnabled stays TRUE and the
    // command may run. A plain CCmdUI only records the answer, so no menu item or button changes
    // here.
    OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state, nullptr);
    if (!state.m_bEnabled)
        return FALSE;
    return OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
}

BOOL CCmdTarget::PreTranslateMessage(MSG*)
{
    return FALSE;
}

BOOL CCmdTarget::OnShowPopupMenu(QMenu*)
{
    return TRUE;
}
