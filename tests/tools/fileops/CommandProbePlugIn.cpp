// A command extension for the tests: it keeps the call record it is given, its items' paths, and
// the answers of the call-backs it tries, and keeps one call-back to call after the call.

#include "platform/qxm/PlugInInterface.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

CXP_CommandInfo g_command;
PlugInInfo g_info;

struct PropertyRequest {
    std::uint64_t reserved0;
    const char* name;
    void* value;
    std::int32_t size;
    std::int32_t type;
};

using FileProperty = std::int32_t (*)(const char*, std::intptr_t, PropertyRequest*);
using FolderName = std::int32_t (*)(char*, std::int32_t);
using JpegCopy = std::int32_t (*)(const char*, std::int32_t, std::int32_t, const void*, char*, void*, void*);
using ImageInfo = std::int32_t (*)(const char*, std::int32_t*);
using HostBrowser = std::int32_t (*)(void**);
using EnumFormats = std::int32_t (*)(std::int32_t*, const void**);
using SaveBitmap = std::int32_t (*)(const void*, const void*, std::uint32_t, const void*, const char*, void*, void*);

struct Header {
    std::uint32_t size;
    std::int32_t width;
    std::int32_t height;
    std::uint16_t planes;
    std::uint16_t bitCount;
    std::uint32_t compression;
    std::uint32_t sizeImage;
    std::int32_t xPels;
    std::int32_t yPels;
    std::uint32_t used;
    std::uint32_t important;
};

template <class T> T At(const std::uint8_t* record, std::size_t offset)
{
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

FolderName g_late = nullptr;

} // namespace

PROBE_EXPORT std::uint8_t Probe_Record[232] = {};
PROBE_EXPORT char Probe_Paths[4096] = {};
PROBE_EXPORT std::uint32_t Probe_Attributes[8] = {};
PROBE_EXPORT std::int32_t Probe_MediaKinds[8] = {};
PROBE_EXPORT std::int32_t Probe_Results[20] = {};
PROBE_EXPORT char Probe_Text[512] = {};
PROBE_EXPORT char Probe_Name[64] = {};
PROBE_EXPORT char Probe_Jpeg[300] = {};
PROBE_EXPORT std::int32_t Probe_Width = 0;
PROBE_EXPORT void* Probe_Host = nullptr;
PROBE_EXPORT std::int32_t Probe_Calls = 0;
/// What the next call does: 0 nothing, 1 the call-backs.
PROBE_EXPORT std::int32_t Probe_Script = 0;
PROBE_EXPORT std::int32_t Probe_Changed = 0;
PROBE_EXPORT std::int32_t Probe_Return = 0;
/// Where the script's bitmap is saved.
PROBE_EXPORT char Probe_SavePath[512] = {};
PROBE_EXPORT std::int32_t Probe_FormatCount = 0;

PROBE_EXPORT std::int32_t CXP_Init(PlugInHostRecord*)
{
    return 0;
}

PROBE_EXPORT std::int32_t CXP_Free()
{
    return 0;
}

PROBE_EXPORT std::int32_t CXP_GetPlugInInfo(void** info)
{
    std::memset(&g_command, 0, sizeof g_command);
    g_command.bytes[0] = 0x01;
    std::strcpy(reinterpret_cast<char*>(g_command.bytes) + 112, "Probe");
    g_info = PlugInInfo{};
    g_info.itemCount = 1;
    g_info.items = &g_command;
    *info = &g_info;
    return 0;
}

PROBE_EXPORT std::int32_t CXP_InvokeCommand(std::intptr_t request, std::intptr_t result)
{
    ++Probe_Calls;
    const auto* record = reinterpret_cast<const std::uint8_t*>(request);
    std::memcpy(Probe_Record, record, sizeof Probe_Record);
    const std::int32_t count = At<std::int32_t>(record, 8);
    const auto* items = At<const std::uint8_t*>(record, 16);
    Probe_Paths[0] = 0;
    std::size_t used = 0;
    for (std::int32_t i = 0; i < count && items; ++i) {
        const std::uint8_t* item = items + 32 * i;
        if (i < 8) {
            Probe_Attributes[i] = At<std::uint32_t>(item, 0);
            Probe_MediaKinds[i] = At<std::int32_t>(item, 16);
        }
        const char* path = At<const char*>(item, 8);
        const std::size_t length = path ? std::strlen(path) : 0;
        if (used + length + 2 > sizeof Probe_Paths)
            break;
        std::memcpy(Probe_Paths + used, path ? path : "", length);
        used += length;
        Probe_Paths[used++] = '\n';
        Probe_Paths[used] = 0;
    }
    if (Probe_Script == 1 && count > 0) {
        const char* first = At<const char*>(items, 8);
        auto set = At<FileProperty>(record, 152);
        auto get = At<FileProperty>(record, 136);
        char nine[] = "9";
        PropertyRequest rating{0, "Rating", nine, 2, 1};
        Probe_Results[0] = set(first, 0, &rating);
        char four[] = "4";
        rating.value = four;
        Probe_Results[1] = set(first, 0, &rating);
        char unterminated[] = {'3', '3'};
        PropertyRequest cut{0, "Rating", unterminated, 2, 1};
        Probe_Results[2] = set(first, 0, &cut);
        PropertyRequest read{0, "rating", nullptr, 0, 0};
        Probe_Results[3] = get(first, 0, &read);
        if (read.value && read.type == 1) {
            std::strncpy(Probe_Text, static_cast<const char*>(read.value), sizeof Probe_Text - 1);
            std::free(read.value);
        }
        auto originals = At<FolderName>(record, 176);
        char name[64];
        std::memset(name, '#', sizeof name);
        Probe_Results[4] = originals(name, 11);
        Probe_Results[5] = name[0] == '#' ? 0 : 1;
        Probe_Results[6] = originals(name, 12);
        std::memcpy(Probe_Name, name, 12);
        g_late = originals;
        auto jpeg = At<JpegCopy>(record, 192);
        Probe_Results[7] = jpeg(first, 64, 48, nullptr, Probe_Jpeg, nullptr, nullptr);
        std::int32_t info[7] = {};
        Probe_Results[8] = At<ImageInfo>(record, 72)(first, info);
        Probe_Width = info[1];
        Probe_Results[9] = At<HostBrowser>(record, 168)(&Probe_Host);
        PropertyRequest unknown{0, "Colour", nullptr, 0, 0};
        Probe_Results[10] = get(first, 0, &unknown);
        Probe_Results[11] = get("/no/such/file.jpg", 0, &read);
        Probe_Results[12] = At<EnumFormats>(record, 128)(&Probe_FormatCount, nullptr);
        Probe_Results[13] = At<EnumFormats>(record, 128)(nullptr, nullptr);
        // A 4 by 2 bitmap, bottom-up, rows padded to four bytes.
        Header header{40, 4, 2, 1, 24, 0, 32, 0, 0, 0, 0};
        std::uint8_t bits[32];
        std::memset(bits, 0x80, sizeof bits);
        const std::uint32_t jpegFormat = 'J' | ('P' << 8) | ('G' << 16);
        Probe_Results[14] = At<SaveBitmap>(record, 104)(&header, bits, jpegFormat, nullptr, Probe_SavePath, nullptr, nullptr);
        Probe_Results[15] = At<SaveBitmap>(record, 104)(nullptr, bits, jpegFormat, nullptr, Probe_SavePath, nullptr, nullptr);
        PropertyRequest keywords{0, "Keywords", nullptr, 0, 0};
        Probe_Results[16] = get(first, 0, &keywords);
        PropertyRequest develop{0, "RPP", nullptr, 0, 0};
        Probe_Results[17] = get(first, 0, &develop);
        PropertyRequest description{0, "Description", nullptr, 0, 0};
        Probe_Results[18] = get(first, 0, &description);
        Probe_Results[19] = description.size == 1 && description.type == 1 && description.value &&
                                    static_cast<const char*>(description.value)[0] == 0
                                ? 1
                                : 0;
        std::free(description.value);
    }
    *reinterpret_cast<std::int32_t*>(result) = Probe_Changed;
    return Probe_Return;
}

/// Calls the kept call-back after the call has ended.
PROBE_EXPORT std::int32_t Probe_CallLate()
{
    char name[64];
    return g_late ? g_late(name, sizeof name) : 1;
}
