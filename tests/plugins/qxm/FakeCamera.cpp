// A fake camera plug-in serving one device, "Fake Camera". It cannot delete files.

#include "platform/qxm/FileVersionNote.h"
#include "platform/qxm/PlugInInterface.h"

#include <cstring>

QXM_FILE_VERSION(1, 0, 0, 0)

namespace {
DCP_DeviceInfo g_devices[1];
PlugInInfo g_info;
} // namespace

QXM_EXPORT std::int32_t DCP_Init(PlugInHostRecord*)
{
    return 0;
}

// The answer points at static storage, so it stays good only while the library is loaded and is
// never freed by the caller.
QXM_EXPORT std::int32_t DCP_GetPlugInInfo(void** info)
{
    // Cleared first, so a repeated call builds the same answer again.
    g_info = PlugInInfo{};
    std::strcpy(g_info.name, "Fake cameras");
    g_devices[0] = DCP_DeviceInfo{};
    std::strcpy(g_devices[0].name, "Fake Camera");
    // Must match the number of entries filled in g_devices.
    g_info.itemCount = 1;
    g_info.items = g_devices;
    *info = &g_info;
    return 0;
}

QXM_EXPORT std::int32_t DCP_Connect(std::intptr_t, std::intptr_t)
{
    return 0;
}
QXM_EXPORT std::int32_t DCP_Disconnect(std::intptr_t)
{
    return 0;
}
QXM_EXPORT std::int32_t DCP_GetDirInfo(std::intptr_t, std::intptr_t, std::intptr_t)
{
    return 0;
}
QXM_EXPORT std::int32_t DCP_FreeDirInfo(std::intptr_t)
{
    return 0;
}
QXM_EXPORT std::int32_t DCP_FreeFileInfo(std::intptr_t)
{
    return 0;
}
QXM_EXPORT std::int32_t DCP_GetFileInfo(std::intptr_t, std::int32_t, std::int32_t, std::intptr_t)
{
    return 0;
}
QXM_EXPORT std::int32_t DCP_GetFile(std::intptr_t, std::int32_t, std::intptr_t)
{
    // The one nonzero answer in this plug-in, so a file fetch can be told from the calls that
    // answer 0.
    return 7;
}
