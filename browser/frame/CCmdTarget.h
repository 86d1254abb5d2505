#pragma once
// The frame's command targets: commands and their update handlers bound to ids and id ranges, and
// the routing that offers a command to one target after another. The shared command-target layer of
// the widgets takes its place once it exists.

#include "platform/base/WinTypes.h"

#include <functional>
#include <string>
#include <vector>

/// The code of OnCmdMsg that asks for a command's state instead of running it.
inline constexpr int CN_UPDATE_COMMAND_UI = -1;

class CCmdUI { // one command's state during an update pass
public:
    UINT m_nID = 0;
    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL on = TRUE);
    virtual void SetCheck(int check = 1); // 0 off, 1 on, 2 indeterminate
    virtual void SetRadio(BOOL on = TRUE);
    virtual void SetText(const std::u16string& text);
};

class CCmdTarget {
public:
    virtual ~CCmdTarget();
    void OnCommand(UINT id, std::function<void()> handler);
    void OnCommandRange(UINT first, UINT last, std::function<void(UINT)> handler);
    void OnUpdateCommandUI(UINT id, std::function<void(CCmdUI*)> handler);
    void OnUpdateCommandUIRange(UINT first, UINT last, std::function<void(CCmdUI*)> handler);
    /// code 0 runs the command; CN_UPDATE_COMMAND_UI (-1) with extra = CCmdUI* updates it. TRUE when handled.
    virtual BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo);

private:
    struct CommandEntry {
        UINT first;
        UINT last;
        std::function<void(UINT)> run;
    };
    struct UpdateEntry {
        UINT first;
        UINT last;
        std::function<void(CCmdUI*)> update;
    };
    std::vector<CommandEntry> m_commands;
    std::vector<UpdateEntry> m_updates;
};
