// One library of two kinds: a command extension with two commands (the second of the short
// form) and a pane extension with one pane. Neither has help; the pane sees no messages.

#include "qxm/common/FileVersionNote.h"
#include "qxm/common/PlugInInterface.h"

#include <cstring>

QXM_FILE_VERSION(1, 0, 0, 0)

namespace {

CXP_CommandInfo g_commands[2];
PlugInInfo g_commandInfo;

struct Pane {
    std::uint32_t size;
    char title[28];
};
Pane g_pane{sizeof(Pane), "Fake pane"};
const void* g_panes[1] = {&g_pane};
PXP_PlugInInfo g_paneInfo;

} // namespace

QXM_EXPORT std::int32_t CXP_Init(PlugInHostRecord*)
{
    return 0;
}

QXM_EXPORT std::int32_t CXP_GetPlugInInfo(void** info)
{
    g_commandInfo = PlugInInfo{};
    std::strcpy(g_commandInfo.name, "Fake commands");
    std::memset(g_commands, 0xAB, sizeof g_commands);
    g_commands[0].bytes[0] = 0x01; // the long form
    g_commands[1].bytes[0] = 0x00; // the short form: only 236 bytes count
    g_commandInfo.itemCount = 2;
    g_commandInfo.items = g_commands;
    *info = &g_commandInfo;
    return 0;
}

QXM_EXPORT std::int32_t CXP_InvokeCommand(std::intptr_t, std::intptr_t result)
{
    *reinterpret_cast<std::int32_t*>(result) = 42;
    return 0;
}

QXM_EXPORT std::int32_t PXP_Init(PlugInHostRecord*)
{
    return 0;
}

QXM_EXPORT std::int32_t PXP_GetPlugInInfo(void** info)
{
    g_paneInfo = PXP_PlugInInfo{};
    g_paneInfo.size = sizeof g_paneInfo;
    std::strcpy(g_paneInfo.name, "Fake panes");
    g_paneInfo.paneCount = 1;
    g_paneInfo.panes = g_panes;
    *info = &g_paneInfo;
    return 0;
}

QXM_EXPORT std::int32_t PXP_StartPane(std::intptr_t)
{
    return 0;
}
