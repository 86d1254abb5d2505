#include "plugins/CExternalComponentInfo.h"

#include "core/DebugPrint.h"
#include "core/FileSystem.h"

#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/registry/Registry.h"

#include <atomic>
#include <cstring>
#include <dlfcn.h>

namespace {

constexpr char16_t kInfoCacheKey[] = u"Software\\ZEL Systems\\Components\\V1\\InfoCache";
constexpr std::size_t kGuidBytes = 16;
constexpr std::size_t kTimeBytes = 8;

std::atomic<std::uint64_t> g_componentLoads{0};

using QueryComponentInterfaceFunction = void* (*)(const GUID*);
using FreeComponentInterfaceFunction = void (*)(void*);
using GetAllComponentInterfaceGUIDsFunction = void (*)(ComponentGuidTable*);

void PutGuid(BYTE* out, const GUID& guid)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<BYTE>(guid.Data1 >> (8 * i));
    out[4] = static_cast<BYTE>(guid.Data2);
    out[5] = static_cast<BYTE>(guid.Data2 >> 8);
    out[6] = static_cast<BYTE>(guid.Data3);
    out[7] = static_cast<BYTE>(guid.Data3 >> 8);
    std::memcpy(out + 8, guid.Data4, 8);
}

GUID TakeGuid(const BYTE* in)
{
    GUID guid;
    guid.Data1 = static_cast<DWORD>(in[0]) | static_cast<DWORD>(in[1]) << 8 | static_cast<DWORD>(in[2]) << 16 |
                 static_cast<DWORD>(in[3]) << 24;
    guid.Data2 = static_cast<WORD>(in[4] | in[5] << 8);
    guid.Data3 = static_cast<WORD>(in[6] | in[7] << 8);
    std::memcpy(guid.Data4, in + 8, 8);
    return guid;
}

FILETIME TakeFileTime(const BYTE* in)
{
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(in[0]) | static_cast<DWORD>(in[1]) << 8 | static_cast<DWORD>(in[2]) << 16 |
                         static_cast<DWORD>(in[3]) << 24;
    time.dwHighDateTime = static_cast<DWORD>(in[4]) | static_cast<DWORD>(in[5]) << 8 | static_cast<DWORD>(in[6]) << 16 |
                          static_cast<DWORD>(in[7]) << 24;
    return time;
}

} // namespace

std::vector<BYTE> EncodeComponentInfoCache(const FILETIME& fileTime, const ComponentGuidTable& guids)
{
    std::vector<BYTE> value(kTimeBytes + kGuidBytes * static_cast<std::size_t>(guids.GetCount()));
    for (int i = 0; i < 4; ++i) {
        value[i] = static_cast<BYTE>(fileTime.dwLowDateTime >> (8 * i));
        value[4 + i] = static_cast<BYTE>(fileTime.dwHighDateTime >> (8 * i));
    }
    BYTE* out = value.data() + kTimeBytes;
    for (const GUID* guid : guids) {
        PutGuid(out, *guid);
        out += kGuidBytes;
    }
    return value;
}

bool DecodeComponentInfoCache(const BYTE* bytes, std::size_t size, FILETIME& fileTime, std::vector<GUID>& guids)
{
    guids.clear();
    if (!bytes || size < kTimeBytes)
        return false;
    fileTime = TakeFileTime(bytes);
    const std::size_t count = (size - kTimeBytes) / kGuidBytes;
    guids.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        guids.push_back(TakeGuid(bytes + kTimeBytes + i * kGuidBytes));
    return true;
}

CExternalComponentInfo::CExternalComponentInfo(std::u16string path) : m_path(std::move(path))
{
    m_infoCache.OpenWithFallbacks(HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER,
                                  kInfoCacheKey);
    std::uint64_t size = 0;
    if (!GetFileTimeAndSize(m_path, &m_fileTime, &size))
        m_fileTime = FILETIME{};
}

CExternalComponentInfo::~CExternalComponentInfo()
{
    if (m_module)
        dlclose(m_module);
}

std::uint64_t CExternalComponentInfo::LoadCount()
{
    return g_componentLoads.load();
}

bool CExternalComponentInfo::Load()
{
    if (m_module)
        return true;
    if (m_loadFailed)
        return false;
    ++g_componentLoads;
    m_module = dlopen(orquil::text::Utf16ToUtf8(m_path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_module) {
        const char* error = dlerror();
        DebugPrintf(u"Component library %s cannot be loaded: %s\n", m_path.c_str(),
                    orquil::text::Utf8ToUtf16(error ? error : "").c_str());
        m_loadFailed = true;
    }
    return m_module != nullptr;
}

void* CExternalComponentInfo::QueryInterface(const GUID* guid)
{
    if (!guid || !Load())
        return nullptr;
    auto query = reinterpret_cast<QueryComponentInterfaceFunction>(dlsym(m_module, "QueryComponentInterface"));
    return query ? query(guid) : nullptr;
}

void CExternalComponentInfo::FreeInterface(void* interface)
{
    if (!m_module)
        return;
    if (auto release = reinterpret_cast<FreeComponentInterfaceFunction>(dlsym(m_module, "FreeComponentInterface")))
        release(interface);
}

void CExternalComponentInfo::GetAllInterfaceGUIDs(ComponentGuidTable* table)
{
    if (!table)
        return;
    DWORD size = 0;
    if (BYTE* cached = m_infoCache.ReadAlloc(m_path.c_str(), &size)) {
        FILETIME stored{};
        std::vector<GUID> guids;
        const bool read = DecodeComponentInfoCache(cached, size, stored, guids);
        delete[] cached;
        if (read && CompareFileTime(&stored, &m_fileTime) == 0) {
            for (const GUID& guid : guids)
                table->Add(new GUID(guid));
            return;
        }
        m_infoCache.DeleteValue(m_path.c_str());
    }

    if (Load()) {
        if (auto list = reinterpret_cast<GetAllComponentInterfaceGUIDsFunction>(
                dlsym(m_module, "GetAllComponentInterfaceGUIDs")))
            list(table);
    }
    // Written even when the library did not load, so it is not tried again until it changes.
    const std::vector<BYTE> value = EncodeComponentInfoCache(m_fileTime, *table);
    m_infoCache.WriteBinary(m_path.c_str(), value.data(), static_cast<DWORD>(value.size()));
}
