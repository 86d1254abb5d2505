#pragma once
// One component library file. Which GUIDs it offers is cached in the registry, keyed by the
// library's path, with the file's last-write time; the library is loaded only when that cache is
// missing or stale, or when an interface is first asked for, and stays loaded until the object
// goes.
//
// Cache value (REG_BINARY): bytes 0-7 the FILETIME of the last write, little-endian; then 16 bytes
// per GUID (32-bit, two 16-bit and eight 8-bit parts, little-endian) in the library's order.

#include "core/RegistrySettings.h"
#include "plugins/CComponentManager.h"

#include <cstdint>
#include <string>
#include <vector>

class CExternalComponentInfo final : public IComponentInfo {
public:
    explicit CExternalComponentInfo(std::u16string path);
    ~CExternalComponentInfo();
    CExternalComponentInfo(const CExternalComponentInfo&) = delete;
    CExternalComponentInfo& operator=(const CExternalComponentInfo&) = delete;

    void* QueryInterface(const GUID* guid) override;
    void FreeInterface(void* interface) override;
    void GetAllInterfaceGUIDs(ComponentGuidTable* table) override;

    const std::u16string& GetPath() const { return m_path; }
    bool IsLoaded() const { return m_module != nullptr; }

    /// How many component libraries were opened since the program started.
    static std::uint64_t LoadCount();

private:
    bool Load();

    CRegistrySettings m_infoCache;
    std::u16string m_path;
    FILETIME m_fileTime{};
    void* m_module = nullptr;
    bool m_loadFailed = false;
};

/// The cache value of a file time and GUIDs.
std::vector<BYTE> EncodeComponentInfoCache(const FILETIME& fileTime, const ComponentGuidTable& guids);
/// Reads a cache value: false for one under 8 bytes. Only whole 16-byte GUIDs are read; a cut
/// tail is ignored.
bool DecodeComponentInfoCache(const BYTE* bytes, std::size_t size, FILETIME& fileTime, std::vector<GUID>& guids);
