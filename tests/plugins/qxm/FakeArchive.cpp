// A fake archive plug-in: lists one member in any "*.fka" file. It has no stepwise extraction
// and cannot create archives. Built with QXM_FAKE_ZIP it lists a zip format instead.

#include "platform/qxm/ArchivePlugInRecords.h"
#include "platform/qxm/FileVersionNote.h"
#include "platform/qxm/PlugInInterface.h"

#include <cstring>

QXM_FILE_VERSION(1, 0, 0, 0)

namespace {
AMP_FormatInfo g_formats[1];
PlugInInfo g_info;
} // namespace

QXM_EXPORT std::int32_t AMP_Init(PlugInHostRecord*)
{
    return 0;
}

QXM_EXPORT std::int32_t AMP_GetPlugInInfo(void** info)
{
    g_info = PlugInInfo{};
    std::strcpy(g_info.name, "Fake archives");
    g_formats[0] = AMP_FormatInfo{};
#if defined(QXM_FAKE_ZIP)
    // A zip plug-in that only reads (0) or says it writes too (1), under a format ID of its own.
    g_formats[0].formatId = MakeFormatId(QXM_FAKE_ZIP ? "ZPW" : "ZPR");
    std::strcpy(g_formats[0].description, "Fake zip");
    std::strcpy(g_formats[0].shortName, "zip");
    g_formats[0].extensions = "zip\0";
    g_formats[0].flags = QXM_FAKE_ZIP ? AMP_FORMAT_CAN_CREATE : 0;
#else
    g_formats[0].formatId = MakeFormatId("FKA");
    std::strcpy(g_formats[0].description, "Fake archive");
    std::strcpy(g_formats[0].shortName, "FKA");
    g_formats[0].extensions = "fka\0";
#endif
    g_formats[0].color = 0x00FF00;
    g_info.itemCount = 1;
    g_info.items = g_formats;
    *info = &g_info;
    return 0;
}

QXM_EXPORT std::int32_t AMP_OpenArchive(std::intptr_t, std::intptr_t handle)
{
    *reinterpret_cast<std::intptr_t*>(handle) = 1;
    return 0;
}
QXM_EXPORT std::int32_t AMP_CloseArchive(std::intptr_t, std::intptr_t)
{
    return 0;
}
QXM_EXPORT std::int32_t AMP_GetArchiveInfo(std::intptr_t, std::intptr_t)
{
    return 0;
}
QXM_EXPORT std::int32_t AMP_FileDecode(std::intptr_t, std::intptr_t, std::intptr_t)
{
    return 0;
}
