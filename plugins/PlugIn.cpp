#include "plugins/PlugIn.h"

#include "plugins/InfoCacheRecord.h"
#include "plugins/PlugInManager.h"
#include "plugins/PlugInQuarantine.h"

#include "core/ByteReaderWriter.h"
#include "core/DebugPrint.h"
#include "core/RegistrySettings.h"
#include "platform/base/Text.h"

#include <cstring>
#include <filesystem>

namespace {

/// The host record of plug-ins that belong to no manager: exception handling on.
const PlugInHostRecord& StandaloneHostRecord()
{
    static const PlugInHostRecord record = [] {
        PlugInHostRecord r{};
        r.handleExceptions = 1;
        return r;
    }();
    return record;
}

std::u16string CutToRoom(std::u16string text, std::size_t room)
{
    if (room == 0)
        return {};
    if (text.size() > room - 1)
        text.resize(room - 1);
    return text;
}

} // namespace

PlugIn::PlugIn(const PlugInKindDescription& kind, PlugInManager* manager)
    : m_kind(kind), m_manager(manager), m_entries(std::make_unique<std::atomic<void*>[]>(kind.entryCount))
{
    for (int slot = 0; slot < kind.entryCount; ++slot)
        m_entries[slot] = nullptr;
}

PlugIn::~PlugIn()
{
    PlugInModule module = m_module.exchange(nullptr);
    if (module != nullptr) {
        DebugPrintf(u"PIM: Unloading %s\n", GetFileName().c_str());
        FreePlugInLibrary(module);
    }
}

void PlugIn::SetPath(std::u16string path)
{
    if (path.size() > MAX_PATH)
        path.resize(MAX_PATH);
    m_path = std::move(path);
}

std::u16string PlugIn::GetFileName() const
{
    const auto slash = m_path.find_last_of(u'/');
    return slash == std::u16string::npos ? m_path : m_path.substr(slash + 1);
}

std::u16string PlugIn::GetFolder() const
{
    const auto slash = m_path.find_last_of(u'/');
    return slash == std::u16string::npos ? std::u16string() : m_path.substr(0, slash);
}

void PlugIn::SetEnabled(bool enabled)
{
    if (enabled)
        m_state.fetch_or(PLUGIN_STATE_ENABLED);
    else
        m_state.fetch_and(static_cast<std::uint16_t>(~PLUGIN_STATE_ENABLED));
}

void PlugIn::SetFileStamp(std::uint32_t size, FILETIME time)
{
    m_fileSize = size;
    m_fileTime = time;
}

void* PlugIn::GetOptionalEntry(const char* name) const
{
    const PlugInModule module = m_module.load();
    return module && name ? GetPlugInEntry(module, name) : nullptr;
}

void* PlugIn::EntryAt(int slot) const
{
    if (slot < 0 || slot >= m_kind.entryCount)
        return nullptr;
    return m_entries[slot].load();
}

const PlugInHostRecord* PlugIn::HostRecord() const
{
    return m_manager != nullptr ? &m_manager->HostRecord() : &StandaloneHostRecord();
}

bool PlugIn::HandlesExceptions() const
{
    return HostRecord()->handleExceptions != 0;
}

bool PlugIn::BindEntries()
{
    PlugInModule module = m_module.load();
    for (int slot = 0; slot < m_kind.entryCount; ++slot)
        m_entries[slot] = GetPlugInEntry(module, m_kind.entryNames[slot]);
    return HasRequiredEntryPoints();
}

void PlugIn::ClearEntryPoints()
{
    for (int slot = 0; slot < m_kind.entryCount; ++slot)
        m_entries[slot] = nullptr;
}

int PlugIn::Load()
{
    return LoadMapped(PlugInMapping::kStaysMapped);
}

int PlugIn::Probe(PlugInModule* hold)
{
    return LoadMapped(PlugInMapping::kMayUnmap, hold);
}

int PlugIn::LoadMapped(PlugInMapping mapping, PlugInModule* hold)
{
    std::lock_guard lock(m_lock);
    if (m_module.load() == nullptr) {
        DebugPrintf(u"PIM: Loading %s\n", GetFileName().c_str());
        PlugInModule module = nullptr;
        if (HandlesExceptions()) {
            // Static constructors of the library run here.
            if (!GuardCall([&] { module = LoadPlugInLibrary(m_path, mapping); })) {
                MarkFaulty(nullptr);
                return PLUGIN_LOAD_NO_LIBRARY;
            }
        } else {
            module = LoadPlugInLibrary(m_path, mapping);
        }
        if (module == nullptr) {
            DebugPrintf(u"PIM: LoadLibrary failed on %s : %s\n", GetFileName().c_str(), LastPlugInLoadError().c_str());
            return PLUGIN_LOAD_NO_LIBRARY;
        }
        m_module = module;
    }
    if (hold != nullptr && *hold == nullptr)
        *hold = HoldLoadedPlugInLibrary(m_path);

    const auto unloadWith = [this](int code) {
        ClearEntryPoints();
        FreePlugInLibrary(m_module.exchange(nullptr));
        return code;
    };

    if (!(HasRequiredEntryPoints() && HasInfo())) {
        if (!HasRequiredEntryPoints()) {
            if (!BindEntries())
                return unloadWith(PLUGIN_LOAD_NOT_OF_KIND);
            auto* host = const_cast<PlugInHostRecord*>(HostRecord());
            if (CallEntry<PlugIn_Init>(m_kind.initEntry, true, nullptr, host) != 0)
                return unloadWith(PLUGIN_LOAD_INIT_FAILED);
            std::uint16_t state = PLUGIN_STATE_INFO;
            if (HasEntry(m_kind.dialogEntry))
                state |= PLUGIN_STATE_HAS_DIALOG;
            if (HasEntry(m_kind.helpEntry))
                state |= PLUGIN_STATE_HAS_HELP;
            m_state.fetch_or(state);
        }
        // A loaded plug-in's information always comes from the plug-in itself. The cached copy
        // stays readable until the fresh one replaces it: other threads look formats up unlocked.
        if (QueryInfo() != 0) {
            FreeInfo();
            return unloadWith(PLUGIN_LOAD_NO_INFO);
        }
    }
    m_loaded = 1;
    return PLUGIN_LOAD_OK;
}

bool PlugIn::KeepProbedForUse()
{
    std::lock_guard lock(m_lock);
    if (!IsLoaded() || !IsEnabled() || m_module.load() == nullptr)
        return false;
    return KeepPlugInLibraryMapped(m_path);
}

void PlugIn::Unload()
{
    std::lock_guard lock(m_lock);
    if (m_module.load() != nullptr)
        CallEntry<PlugIn_Free>(m_kind.freeEntry, false, nullptr);
    m_loaded = 0;
    PlugInModule module = m_module.exchange(nullptr);
    if (module != nullptr) {
        DebugPrintf(u"PIM: Unloading %s\n", GetFileName().c_str());
        FreePlugInLibrary(module);
    }
    ClearEntryPoints();
}

std::int32_t PlugIn::ShowSettingsDialog(HWND parent)
{
    if (!HasEntry(m_kind.dialogEntry))
        Load();
    return CallEntry<PlugIn_ShowPlugInDialog>(m_kind.dialogEntry, false, nullptr, parent);
}

std::int32_t PlugIn::ShowHelp(HWND parent, std::uint32_t value1, std::uint32_t value2)
{
    if (!HasEntry(m_kind.helpEntry))
        Load();
    return CallEntry<PlugIn_Help>(m_kind.helpEntry, false, nullptr, parent, value1, value2);
}

bool PlugIn::ReloadInfo()
{
    if (Load() != PLUGIN_LOAD_OK)
        return false;
    FreeInfo();
    return Load() == PLUGIN_LOAD_OK;
}

int PlugIn::ReleaseUse()
{
    int uses = m_uses.load();
    while (uses > 0 && !m_uses.compare_exchange_weak(uses, uses - 1)) {
    }
    return uses > 0 ? uses - 1 : 0;
}

bool PlugIn::IsBefore(const PlugIn& other) const
{
    if (m_priority != other.m_priority)
        return m_priority < other.m_priority;
    return orquil::text::CompareNoCase(GetFileName(), other.GetFileName()) < 0;
}

bool PlugIn::IsSame(const PlugIn& other) const
{
    return m_priority == other.m_priority && orquil::text::EqualsNoCase(GetFileName(), other.GetFileName());
}

int ComparePlugIns(const PlugIn* first, const PlugIn* second)
{
    if (first->IsSame(*second))
        return 0;
    return first->IsBefore(*second) ? -1 : 1;
}

std::u16string PlugIn::GetColumnText(int column, std::size_t room)
{
    switch (column) {
    case 0: return CutToRoom(GetFileName(), room);
    case 4: return CutToRoom(GetFolder(), room);
    default: return {};
    }
}

bool PlugIn::WriteInfoCache(CRegistrySettings& settings)
{
    std::string bytes;
    if (!MakeInfoCacheRecord(bytes))
        return false;
    return settings.WriteBinary(m_path.c_str(), bytes.data(), static_cast<DWORD>(bytes.size())) == 0;
}

bool PlugIn::MakeInfoCacheRecord(std::string& bytes)
{
    CByteWriter writer(1024);
    std::uint8_t head[kInfoCacheHeadSize] = {};
    const std::uint16_t state = GetState();
    std::memcpy(head + 0, &m_priority, 2);
    std::memcpy(head + 2, &state, 2);
    std::memcpy(head + 4, &m_fileSize, 4);
    std::memcpy(head + 8, &m_fileTime.dwLowDateTime, 4);
    std::memcpy(head + 12, &m_fileTime.dwHighDateTime, 4);
    std::memcpy(head + 16, &m_kind.recordVersion, 2);
    if (!AppendChunk(writer, head, sizeof head))
        return false;
    if ((state & PLUGIN_STATE_INFO) && HasInfo() && !AppendInfoChunks(writer))
        return false;
    bytes.assign(reinterpret_cast<const char*>(writer.GetData()), writer.GetSize());
    return true;
}

bool PlugIn::ReadInfoCache(CRegistrySettings& settings)
{
    DWORD size = 0;
    std::unique_ptr<BYTE[]> value(settings.ReadAlloc(m_path.c_str(), &size));
    if (!value)
        return false;
    CByteReader reader(value.get(), size);
    std::uint8_t head[kInfoCacheHeadSize];
    if (!ReadChunk(reader, head, sizeof head))
        return false;

    InfoCacheHead parsed;
    ClearCacheHead(parsed);
    std::memcpy(&parsed.priority, head + 0, 2);
    std::memcpy(&parsed.state, head + 2, 2);
    std::memcpy(&parsed.fileSize, head + 4, 4);
    std::memcpy(parsed.fileTime, head + 8, 8);
    std::memcpy(&parsed.version, head + 16, 2);

    // A stale record still keeps the user's order of plug-ins.
    m_priority = parsed.priority;
    if (parsed.fileSize != m_fileSize || parsed.fileTime[0] != m_fileTime.dwLowDateTime ||
        parsed.fileTime[1] != m_fileTime.dwHighDateTime || parsed.version < m_kind.recordVersion)
        return false;

    FreeInfo();
    m_state = parsed.state;
    if ((parsed.state & PLUGIN_STATE_INFO) && !ReadInfoChunks(reader)) {
        FreeInfo();
        return false;
    }
    return true;
}

std::int32_t PlugIn::AskErrorHandler()
{
    auto handler = reinterpret_cast<PlugIn_ErrorHandler>(EntryAt(m_kind.errorHandlerEntry));
    if (handler == nullptr)
        return PLUGIN_FAULT_REPORT;
    std::int32_t quiet = HostRecord()->quiet != 0 ? 1 : 0;
    std::int32_t bits = PLUGIN_FAULT_REPORT;
    if (!GuardCall([&] { bits = handler(&quiet); }))
        return PLUGIN_FAULT_REPORT;
    return bits;
}

void PlugIn::MarkFaulty(PlugInHandle handle)
{
    std::int32_t bits = 0;
    {
        std::lock_guard lock(m_lock);
        if (!IsEnabled())
            return;
        bits = AskErrorHandler();
    }
    // The quarantine question is asked without the plug-in's lock, so other threads that load
    // or unload this plug-in are not held up while the user thinks.
    if (handle != nullptr && m_manager != nullptr &&
        m_manager->Quarantine().OfferOpenFile(this, handle, m_manager->IsUnattended()))
        bits = 0;
    HandleFault(bits);
}

void PlugIn::MarkFaultyForFile(const std::u16string& path)
{
    std::int32_t bits = 0;
    {
        std::lock_guard lock(m_lock);
        if (!IsEnabled())
            return;
        bits = AskErrorHandler();
    }
    if (!path.empty() && m_manager != nullptr &&
        m_manager->Quarantine().OfferFile(this, path, m_manager->IsUnattended()))
        bits = 0;
    HandleFault(bits);
}

void PlugIn::HandleFault(std::int32_t bits)
{
    if (bits & PLUGIN_FAULT_REPORT) {
        if (m_manager != nullptr)
            m_manager->ReportFault(*this);
        else
            DebugPrintf(u"PIM: fault in %s\n", GetFileName().c_str());
    }
    if (bits & (PLUGIN_FAULT_DISABLE | PLUGIN_FAULT_DISABLE_AND_SAVE)) {
        std::lock_guard lock(m_lock);
        SetEnabled(false);
        Unload();
    }
    if ((bits & PLUGIN_FAULT_DISABLE_AND_SAVE) && m_manager != nullptr)
        m_manager->SaveInfoCache(PLUGIN_KIND_ALL);
}
