// An archive plug-in that writes its members' bytes and leaves their files' times alone: any
// "*.tla" file lists two members with a time, each extracted as its own name repeated.

#include "platform/qxm/ArchivePlugInRecords.h"
#include "platform/qxm/FileVersionNote.h"
#include "platform/qxm/PlugInInterface.h"

#include <cstdio>
#include <cstring>

// Presents every archive as the same two members without ever reading the archive file.
// AMP_GetPlugInInfo describes the one format, AMP_GetArchiveInfo lists the members, and
// AMP_FileDecode writes a member's name as its content without setting a time on the file. The
// records handed to the host live in file-scope storage, so they outlast the call and are refilled
// by the next one.
QXM_FILE_VERSION(1, 0, 0, 0)

namespace {
AMP_FormatInfo g_formats[1];
PlugInInfo g_info;
AMP_FileInfo g_members[2];
// 1 January 2021 00:00:00 UTC as a FILETIME.
constexpr std::uint64_t kMemberTime = (1609459200ull + 11644473600ull) * 10000000ull;
} // namespace

QXM_EXPORT std::int32_t AMP_Init(PlugInHostRecord*)
{
    return 0;
}

QXM_EXPORT std::int32_t AMP_GetPlugInInfo(void** info)
{
    g_info = PlugInInfo{};
    std::strcpy(g_info.name, "Archives without file times");
    g_formats[0] = AMP_FormatInfo{};
    g_formats[0].formatId = MakeFormatId("TLA");
    std::strcpy(g_formats[0].description, "Archive without file times");
    std::strcpy(g_formats[0].shortName, "TLA");
    // The written zero and the literal's own terminator leave two zero bytes at the end.
    g_formats[0].extensions = "tla\0";
    g_info.itemCount = 1;
    g_info.items = g_formats;
    *info = &g_info;
    return 0;
}

// Every archive gets the same handle, 1, since nothing is kept per archive; closing therefore has
// nothing to release.
QXM_EXPORT std::int32_t AMP_OpenArchive(std::intptr_t, std::intptr_t handle)
{
    *reinterpret_cast<std::intptr_t*>(handle) = 1;
    return 0;
}

QXM_EXPORT std::int32_t AMP_CloseArchive(std::intptr_t, std::intptr_t)
{
    return 0;
}

QXM_EXPORT std::int32_t AMP_GetArchiveInfo(std::intptr_t, std::intptr_t out)
{
    const char* names[] = {"first.jpg", "second.jpg"};
    for (std::uint32_t i = 0; i < 2; ++i) {
        g_members[i] = AMP_FileInfo{};
        g_members[i].memberIndex = i;
        // The size is that of the name, 9 and 10 bytes, which matches what AMP_FileDecode writes.
        g_members[i].fullSize = g_members[i].size = std::uint32_t(std::strlen(names[i]));
        g_members[i].lastWriteTime = kMemberTime;
        std::strcpy(g_members[i].name, names[i]);
    }
    auto* info = reinterpret_cast<AMP_ArchiveInfo*>(out);
    info->count = 2;
    info->files = g_members;
    return 0;
}

// Extracts only to a path; a request without one is refused before any file is opened.
QXM_EXPORT std::int32_t AMP_FileDecode(std::intptr_t, std::intptr_t member, std::intptr_t output)
{
    const auto* record = reinterpret_cast<const AMP_FileInfo*>(member);
    const auto* target = reinterpret_cast<const AMP_DecodeOutput*>(output);
    if (target->path == nullptr)
        return AMP_ERROR_NOT_SUPPORTED;
    std::FILE* file = std::fopen(target->path, "wb");
    if (file == nullptr)
        return AMP_ERROR_OPEN;
    const std::size_t length = std::strlen(record->name);
    const bool written = std::fwrite(record->name, 1, length, file) == length;
    // fclose is evaluated first, so the file is closed even after a short write, and an error
    // while flushing counts as a failure too.
    return std::fclose(file) == 0 && written ? AMP_OK : AMP_ERROR_OPEN;
}
