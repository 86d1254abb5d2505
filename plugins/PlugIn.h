#pragma once
// The common base of the six plug-in kind classes: one object per registered library and kind.
// It holds the library's path, the loaded module, the user's order and on/off choice, the stamp
// that ties a cached information record to the file, and the lock that serialises loading,
// unloading and fault handling. Calls into a loaded plug-in are not serialised.

#include "plugins/PlugInLibrary.h"
#include "platform/qxm/ImagePlugInRecords.h"
#include "platform/qxm/PlugInInterface.h"

#include "platform/base/WinTypes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class CByteReader;
class CByteWriter;
class CRegistrySettings;
class PlugInManager;

// Bits of the state word (stored in the information cache record).
inline constexpr std::uint16_t PLUGIN_STATE_INFO = 1;
inline constexpr std::uint16_t PLUGIN_STATE_ENABLED = 2;
inline constexpr std::uint16_t PLUGIN_STATE_HAS_DIALOG = 4;
inline constexpr std::uint16_t PLUGIN_STATE_HAS_HELP = 8;

// Kind bits of the manager's masks.
inline constexpr int PLUGIN_KIND_ARCHIVE = 1;
inline constexpr int PLUGIN_KIND_CAMERA = 2;
inline constexpr int PLUGIN_KIND_DECODER = 4;
inline constexpr int PLUGIN_KIND_ENCODER = 8;
inline constexpr int PLUGIN_KIND_COMMAND = 16;
inline constexpr int PLUGIN_KIND_PANE = 32;
inline constexpr int PLUGIN_KIND_ALL = -1;

inline constexpr std::uint16_t kDefaultPlugInPriority = 0x8000;

// What Load answers.
inline constexpr int PLUGIN_LOAD_OK = 0;
inline constexpr int PLUGIN_LOAD_NO_LIBRARY = 1;
inline constexpr int PLUGIN_LOAD_NOT_OF_KIND = 2;
inline constexpr int PLUGIN_LOAD_INIT_FAILED = 3;
inline constexpr int PLUGIN_LOAD_NO_INFO = 4;

/// What sets one kind apart: its entry names in binding order and its host codes.
struct PlugInKindDescription {
    int kindBit;
    const char* prefix; // also the information cache subkey ("IDP")
    const char* const* entryNames;
    int entryCount;
    std::int32_t disabledCode;
    std::int32_t missingCode;
    std::int32_t exceptionCode;
    std::uint16_t recordVersion;
    // Slots of the common entries (-1 when the kind has none).
    int initEntry;
    int freeEntry;
    int infoEntry;
    int dialogEntry;
    int helpEntry;
    int errorHandlerEntry;
    int getErrorEntry;
};

class PlugIn {
public:
    PlugIn(const PlugInKindDescription& kind, PlugInManager* manager);
    virtual ~PlugIn();
    PlugIn(const PlugIn&) = delete;
    PlugIn& operator=(const PlugIn&) = delete;

    /// 0 loaded and ready; PLUGIN_LOAD_* otherwise. Under the plug-in's lock.
    virtual int Load();
    /// Load to learn what the library serves, for an Unload that follows before anything uses it:
    /// the library then leaves the memory (unless it is in use elsewhere). With `hold` given and
    /// empty, the loaded library is also opened into it, to be freed by the caller: the other
    /// kinds' probes of the same file then find it loaded (FreePlugInLibrary frees it).
    int Probe(PlugInModule* hold = nullptr);
    /// Turns a probe that loaded the plug-in into its Load, for a use that follows at once: the
    /// library stays mapped as after Load. False (nothing changed) when it is not loaded or not
    /// enabled; the caller then unloads it as after any probe.
    bool KeepProbedForUse();
    /// Calls _Free when loaded, then frees the library and forgets every entry.
    virtual void Unload();
    virtual bool HasRequiredEntryPoints() = 0;
    virtual void ClearEntryPoints();
    virtual std::int32_t ShowSettingsDialog(HWND parent);
    virtual std::int32_t ShowHelp(HWND parent, std::uint32_t value1, std::uint32_t value2);
    /// The information cache record of this library and kind, named by the library's path.
    virtual bool WriteInfoCache(CRegistrySettings& settings);
    /// The bytes WriteInfoCache stores; false when they cannot be made.
    bool MakeInfoCacheRecord(std::string& bytes);
    /// True when a current record was found; the state word and information then come from it.
    virtual bool ReadInfoCache(CRegistrySettings& settings);
    virtual void FreeInfo() = 0;
    /// The text of a plug-in list column, cut to room - 1 characters: 0 the file title,
    /// 2 the display name, 3 the formats' short names (ID, AM, IE), 4 the folder.
    virtual std::u16string GetColumnText(int column, std::size_t room);

    /// Load; on success drop the information and load again (after the plug-in's own dialog).
    bool ReloadInfo();
    bool IsBefore(const PlugIn& other) const;
    bool IsSame(const PlugIn& other) const;

    // Fault handling (quarantine).
    void MarkFaulty(PlugInHandle handle);
    void MarkFaultyForFile(const std::u16string& path);
    std::int32_t AskErrorHandler();
    void HandleFault(std::int32_t bits);

    const PlugInKindDescription& Kind() const { return m_kind; }
    const std::u16string& GetPath() const { return m_path; }
    void SetPath(std::u16string path);
    std::u16string GetFileName() const;
    std::u16string GetFolder() const;
    std::uint16_t GetPriority() const { return m_priority; }
    void SetPriority(std::uint16_t priority) { m_priority = priority; }
    std::uint16_t GetState() const { return m_state.load(); }
    void SetState(std::uint16_t state) { m_state = state; }
    bool IsEnabled() const { return (m_state.load() & PLUGIN_STATE_ENABLED) != 0; }
    void SetEnabled(bool enabled);
    std::uint32_t GetFileSize() const { return m_fileSize; }
    FILETIME GetFileTime() const { return m_fileTime; }
    void SetFileStamp(std::uint32_t size, FILETIME time);
    bool IsLoaded() const { return m_loaded.load() != 0; }
    /// The library's users that need it to stay loaded (a started pane each); each answers the
    /// count after the change, which never falls below 0.
    int AddUse() { return ++m_uses; }
    int ReleaseUse();
    int GetUseCount() const { return m_uses.load(); }
    bool IsExcluded() const { return m_excluded.load() != 0; }
    void SetExcluded(bool excluded) { m_excluded = excluded ? 1 : 0; }
    PlugInManager* GetManager() const { return m_manager; }
    /// Whether the information (formats, commands, devices, panes) is held.
    virtual bool HasInfo() const = 0;
    /// The index of the library's icon that the information names; -1 without information.
    virtual int GetIconIndex() const = 0;
    /// An export outside the kind's entry table ("ReloadOptions"); null when the library is not
    /// loaded or lacks it.
    void* GetOptionalEntry(const char* name) const;

protected:
    /// An icon index from a record; one beyond the range of int names no icon.
    static int IconIndexOf(std::uint32_t index)
    {
        return index <= static_cast<std::uint32_t>(INT32_MAX) ? static_cast<int>(index) : -1;
    }
    /// Asks the freshly initialised plug-in for its information and copies it; 0 on success.
    virtual int QueryInfo() = 0;
    /// The information chunk and one chunk per item.
    virtual bool AppendInfoChunks(CByteWriter& writer) const = 0;
    virtual bool ReadInfoChunks(CByteReader& reader) = 0;

    void* EntryAt(int slot) const;
    bool HasEntry(int slot) const { return EntryAt(slot) != nullptr; }
    bool HandlesExceptions() const;
    const PlugInHostRecord* HostRecord() const;
    std::recursive_mutex& Lock() { return m_lock; }

    /// The wrapper pattern: refuse when disabled, load on demand, refuse a missing entry, guard.
    /// force skips the enabled and loaded tests (Load's own Init and GetPlugInInfo calls).
    template <class Fn, class... Args>
    std::int32_t CallEntry(int slot, bool force, PlugInHandle faultHandle, Args... args)
    {
        if (!force) {
            if (!IsEnabled())
                return m_kind.disabledCode;
            if (!IsLoaded() && Load() != PLUGIN_LOAD_OK)
                return m_kind.disabledCode;
        }
        auto entry = reinterpret_cast<Fn>(EntryAt(slot));
        if (entry == nullptr)
            return m_kind.missingCode;
        return Invoke(entry, faultHandle, m_kind.exceptionCode, args...);
    }

    /// Calls an entry, in the guard when exception handling is on. A fault marks the plug-in
    /// (with the open-image handle when the call carried one) and answers faultCode.
    template <class Fn, class... Args>
    std::int32_t Invoke(Fn entry, PlugInHandle faultHandle, std::int32_t faultCode, Args... args)
    {
        if (!HandlesExceptions())
            return entry(args...);
        std::int32_t result = 0;
        if (GuardCall([&] { result = entry(args...); }))
            return result;
        MarkFaulty(faultHandle);
        return faultCode;
    }

    /// True when body completed; false when it threw or faulted.
    template <class Body> bool GuardCall(Body&& body);

private:
    bool BindEntries();
    int LoadMapped(PlugInMapping mapping, PlugInModule* hold = nullptr);

    const PlugInKindDescription& m_kind;
    PlugInManager* m_manager;
    std::u16string m_path;
    std::atomic<PlugInModule> m_module{nullptr};
    std::uint16_t m_priority = kDefaultPlugInPriority;
    std::atomic<std::uint16_t> m_state{PLUGIN_STATE_ENABLED};
    std::uint32_t m_fileSize = 0;
    FILETIME m_fileTime{};
    std::recursive_mutex m_lock;
    std::atomic<int> m_loaded{0};
    std::atomic<int> m_excluded{0};
    std::atomic<int> m_uses{0};
    std::unique_ptr<std::atomic<void*>[]> m_entries;
};

/// The sort call-back of the plug-in lists: 0 the same, -1 first before second, else 1.
int ComparePlugIns(const PlugIn* first, const PlugIn* second);

#include "plugins/PlugInGuard.h"

template <class Body> bool PlugIn::GuardCall(Body&& body)
{
    return RunGuarded(std::forward<Body>(body)) == GuardOutcome::Completed;
}
