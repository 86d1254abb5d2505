/*
 * Binds handlers to id ranges in two separate lists, one for running commands and one for updating
 * their state. OnCmdMsg picks the list by its code and stops at the first range that holds the id,
 * so where ranges overlap the earlier registration wins.
 */
#include "browser/frame/CCmdTarget.h"

// A state with no menu item or button behind it keeps nothing.
void CCmdUI::Enable(BOOL) {}
void CCmdUI::SetCheck(int) {}
void CCmdUI::SetRadio(BOOL) {}
void CCmdUI::SetText(const std::u16string&) {}

CCmdTarget::~CCmdTarget() = default;

void CCmdTarget::OnCommand(UINT id, std::function<void()> handler)
{
    // A single id is stored as a range with equal ends; the wrapper drops the id that the handler
    // does not take.
    m_commands.push_back({id, id, [run = std::move(handler)](UINT) { run(); }});
}

void CCmdTarget::OnCommandRange(UINT first, UINT last, std::function<void(UINT)> handler)
{
    m_commands.push_back({first, last, std::move(handler)});
}

void CCmdTarget::OnUpdateCommandUI(UINT id, std::function<void(CCmdUI*)> handler)
{
    m_updates.push_back({id, id, std::move(handler)});
}

void CCmdTarget::OnUpdateCommandUIRange(UINT first, UINT last, std::function<void(CCmdUI*)> handler)
{
    m_updates.push_back({first, last, std::move(handler)});
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, void* extra, void*)
{
    if (code == CN_UPDATE_COMMAND_UI) {
        auto* state = static_cast<CCmdUI*>(extra);
        if (!state)
            return FALSE;
        for (const UpdateEntry& entry : m_updates) {
            if (id >= entry.first && id <= entry.last) {
                // The id is set before the call so that one handler bound to a range can tell
                // which command it is asked about.
                state->m_nID = id;
                entry.update(state);
                return TRUE;
            }
        }
        return FALSE;
    }
    if (code != 0)
        return FALSE;
    for (const CommandEntry& entry : m_commands) {
        if (id >= entry.first && id <= entry.last) {
            entry.run(id);
            return TRUE;
        }
    }
    return FALSE;
}
