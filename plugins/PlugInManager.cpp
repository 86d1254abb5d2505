/*
 * Finds plug-in libraries in a set of folders, works out which of six kinds each one serves, and
 * hands callers ordered lists of them. Init opens the registry keys and adds the first folder; a
 * scan then describes each file from its cached record, or by probing the library when the cache
 * gives no answer. Accepted objects go into one table per kind, which owns them, and into a shared
 * list of plain pointers. The scan can run ahead on its own thread: lookups wait for it, while the
 * scanning thread passes that wait by a thread-local mark. Shutdown joins the scan thread, then
 * the warm-up thread it may have started, and only then empties the tables, so pointers from
 * earlier lookups end there.
 */
#include "plugins/PlugInManager.h"

#include "plugins/CFileVersionInfo.h"
#include "plugins/PlugInEnvironment.h"

#include "core/DebugPrint.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/KeyValueWrites.h"
#include "platform/registry/Registry.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

constexpr char16_t kPlugInKey[] = u"Software\\ZEL Systems\\PlugIns\\V2";
constexpr char16_t kStandardDecoder[] = u"IDE_ZELStd.qxm";

using KindTableIndex = PlugInManager::TableIndex;

// Ties a kind's mask bit to its table, its registry name and the function that creates its object,
// so that the loops over kinds need no switch.
struct KindSlot {
    int bit;
    KindTableIndex table;
    const char16_t* subkey;
    std::unique_ptr<PlugIn> (*make)(PlugInManager*);
};

// Gives each kind a plain function of one common type, which is what lets the table below store
// them side by side.
template <class Kind> std::unique_ptr<PlugIn> Make(PlugInManager* manager)
{
    return std::make_unique<Kind>(manager);
}

// Registration and saving order: archive, command, camera, decoder, encoder, pane.
constexpr KindSlot kRegistrationOrder[] = {
    {PLUGIN_KIND_ARCHIVE, PlugInManager::kArchiveTable, u"AMP", Make<AM_PlugIn>},
    {PLUGIN_KIND_COMMAND, PlugInManager::kCommandTable, u"CXP", Make<CX_PlugIn>},
    {PLUGIN_KIND_CAMERA, PlugInManager::kCameraTable, u"DCP", Make<DC_PlugIn>},
    {PLUGIN_KIND_DECODER, PlugInManager::kDecoderTable, u"IDP", Make<ID_PlugIn>},
    {PLUGIN_KIND_ENCODER, PlugInManager::kEncoderTable, u"IEP", Make<IE_PlugIn>},
    {PLUGIN_KIND_PANE, PlugInManager::kPaneTable, u"PXP", Make<PX_PlugIn>},
};

// A path without a slash is already a file name and comes back whole; "/a/b/X.qxm" gives "X.qxm",
// and a path that ends in a slash gives an empty name.
std::u16string FileNameOf(const std::u16string& path)
{
    const auto slash = path.find_last_of(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// Takes the folder from the running executable's link in /proc, so it does not depend on the
// working directory; only when that link cannot be read does it fall back to the current folder.
std::u16string ProgramFolder()
{
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return u".";
    return orquil::text::Utf8ToUtf16(exe.parent_path().string());
}

/// Size (low 32 bits) and last-write time of a file; both 0 when it cannot be read.
void ReadFileStamp(const std::u16string& path, std::uint32_t& size, FILETIME& time)
{
    // Both results are cleared first, so each early return leaves zeros and not the caller's old
    // values. Anything but a regular file, a folder for example, counts as unreadable.
    size = 0;
    time = {};
    struct stat info {};
    if (path.empty() || stat(orquil::text::Utf16ToUtf8(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    size = static_cast<std::uint32_t>(static_cast<std::uint64_t>(info.st_size));
    // 100-nanosecond intervals since 1601.
    const std::uint64_t ticks = (static_cast<std::uint64_t>(info.st_mtim.tv_sec) + 11644473600ull) * 10000000ull +
                                static_cast<std::uint64_t>(info.st_mtim.tv_nsec) / 100;
    // The 64-bit count is split into halves: a file dated 1 January 1970 gives 116444736000000000
    // ticks, hex 019DB1DED53E8000, so the high part is 019DB1DE and the low part D53E8000.
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
}

// Fills a fixed field with UTF-8 text. The field is zeroed and at most size - 1 bytes are copied,
// so a terminator remains: ten bytes of text in an eight-byte field keep seven. The size must be
// at least 1, as size - 1 is unsigned and would wrap.
void CopyAnsi(char* field, std::size_t size, const std::u16string& text)
{
    std::memset(field, 0, size);
    const std::string ansi = orquil::text::Utf16ToUtf8(text);
    std::memcpy(field, ansi.data(), std::min(ansi.size(), size - 1));
}

// The manager whose scan ahead runs on this thread: its own lookups and changes do not wait.
thread_local const PlugInManager* t_scanningAhead = nullptr;

} // namespace

// The single shared manager is built on the first call, and its destructor runs Shutdown when the
// program's static objects are destroyed.
PlugInManager& ThePlugInManager()
{
    static PlugInManager manager;
    return manager;
}

bool HasDecoderForExtension(const std::u16string& path)
{
    return ThePlugInManager().IsDecoderFile(path);
}

PlugInManager::PlugInManager()
{
    m_host.handleExceptions = 1;
}

PlugInManager::~PlugInManager()
{
    Shutdown();
}

// May be called again: the host fields and folders are taken anew, while the registry keys are
// opened only the first time, or after Shutdown has closed them.
void PlugInManager::Init(const PlugInManagerStartup& startup)
{
    AwaitScan();
    m_host.hostFlag = startup.hostFlag != 0 ? 1 : 0;
    m_readOnly = startup.readOnly;
    CopyAnsi(m_host.companyName, sizeof m_host.companyName, startup.companyName);
    CopyAnsi(m_host.productTitle, sizeof m_host.productTitle, startup.productTitle);
    m_host.quiet = startup.quiet;
    m_resourceModule = startup.resourceModule;

    if (!m_keysOpen) {
        m_settings.Open(HKEY_CURRENT_USER, kPlugInKey);
        // Opened in the order AMP, CXP, DCP, IDP, IEP, PXP.
        static constexpr std::pair<KindTableIndex, const char16_t*> kCacheKeys[] = {
            {kArchiveTable, u"InfoCache\\AMP"}, {kCommandTable, u"InfoCache\\CXP"}, {kCameraTable, u"InfoCache\\DCP"},
            {kDecoderTable, u"InfoCache\\IDP"}, {kEncoderTable, u"InfoCache\\IEP"}, {kPaneTable, u"InfoCache\\PXP"}};
        for (const auto& [table, subkey] : kCacheKeys)
            m_cacheSettings[table].OpenChild(m_settings, subkey);
        m_quarantine.Open();
        m_keysOpen = true;
    }

    // One-byte values take effect only when exactly one byte long.
    const auto readByte = [this](const char16_t* name, std::uint8_t fallback) {
        // The buffer has room for two bytes so that a longer value shows itself by its size. A
        // single byte 0 for HandleExceptions turns it off; a four-byte value, or none, leaves the
        // fallback of 1.
        BYTE value[2] = {};
        DWORD size = sizeof value;
        return m_settings.ReadValue(name, value, &size) == 0 && size == 1 ? value[0] : fallback;
    };
    m_host.handleExceptions = readByte(u"HandleExceptions", 1);
    m_host.ignoreFileExtension = readByte(u"IgnoreFileExtension", 0);

    const std::u16string programFolder = startup.programFolder.empty() ? ProgramFolder() : startup.programFolder;
    // The program folder is the default; a non-empty PIFolderV2 value within the size limit
    // replaces it. This moves only the settings folder, since the PlugIns folder added at the end
    // still hangs off the program folder.
    m_settingsFolder = programFolder;
    DWORD size = 0;
    std::unique_ptr<char16_t[]> folder(m_settings.ReadString(u"PIFolderV2", &size));
    if (folder && folder[0] != 0 && size <= 520)
        m_settingsFolder = folder.get();
    // Guarantees a trailing slash, so users of the settings folder can append a file name
    // directly.
    if (m_settingsFolder.empty() || m_settingsFolder.back() != u'/')
        m_settingsFolder.push_back(u'/');

    AddPlugInFolder(programFolder + u"/PlugIns");
}

// Stores folders in one normal form, so that two spellings of a folder become the same text:
// "/opt/app/./PlugIns/" is kept as "/opt/app/PlugIns". A folder that cannot be resolved, does not
// exist or reaches MAX_PATH characters is dropped without an error.
void PlugInManager::AddPlugInFolder(const std::u16string& path)
{
    AwaitScan();
    std::error_code error;
    const auto full =
        std::filesystem::absolute(std::filesystem::path(orquil::text::Utf16ToUtf8(path)), error).lexically_normal();
    if (error)
        return;
    std::u16string text = orquil::text::Utf8ToUtf16(full.string());
    // The size test keeps the root folder "/" from being trimmed to nothing.
    while (text.size() > 1 && text.back() == u'/')
        text.pop_back();
    if (text.size() >= MAX_PATH || !std::filesystem::exists(full, error))
        return;
    m_folders.insert(text);
}

// Returns how many plug-in objects were added, not how many files were seen: one library that
// serves two kinds counts twice, and a file registered earlier counts only for kinds it newly
// gains.
int PlugInManager::ScanPlugIns(int kindMask)
{
    AwaitScan();
    std::size_t registeredBefore;
    {
        std::lock_guard lock(m_allLock);
        registeredBefore = m_allPlugIns.size();
    }
    PlugInPathMap paths;
    ScanPlugInFolders(m_folders, paths, u"*.QXM");
    // A first start probes every library: one hive transaction per record would cost more than
    // the records.
    const bool outermost = !m_scanning;
    // While this flag is set, registration queues cache records and keeps probed libraries mapped.
    // Only the outermost scan clears it and does the closing work, so a nested scan leaves the
    // queue and the mappings to the outer one.
    m_scanning = true;
    for (const auto& [name, path] : paths)
        RegisterPlugInFile(kindMask, path);
    if (outermost) {
        m_scanning = false;
        ReleaseScanMappings();
        WritePendingInfoCache();
    }
    // Priorities are handed out only after all files are in, since they are positions in the
    // finished tables.
    NumberPlugIns();
    std::lock_guard lock(m_allLock);
    return static_cast<int>(m_allPlugIns.size() - registeredBefore);
}

void PlugInManager::ReleaseScanMappings()
{
    for (PlugInModule mapping : m_scanMappings)
        FreePlugInLibrary(mapping);
    m_scanMappings.clear();
}

int PlugInManager::AddPlugInFolderAndScan(int kindMask, const std::u16string& folder)
{
    AddPlugInFolder(folder);
    return ScanPlugIns(kindMask);
}

// A path with a slash that names a regular file is returned as it is. Anything else is used as the
// search pattern over the known folders and then looked up in lower case, so letter case does not
// matter. An empty result means not found.
std::u16string PlugInManager::ResolvePlugInPath(const std::u16string& pathOrName) const
{
    std::error_code error;
    if (pathOrName.find(u'/') != std::u16string::npos &&
        std::filesystem::is_regular_file(orquil::text::Utf16ToUtf8(pathOrName), error))
        return pathOrName;
    PlugInPathMap paths;
    ScanPlugInFolders(m_folders, paths, pathOrName);
    const auto found = paths.find(orquil::text::ToLower(pathOrName));
    return found == paths.end() ? std::u16string() : found->second;
}

// Registers one file for each kind in the mask that it serves, and returns true if at least one
// object was added. Objects are first collected, then the record and version are written, and only
// then do they enter the tables, so other threads do not see a half-described plug-in.
bool PlugInManager::RegisterPlugInFile(int kindMask, const std::u16string& pathOrName)
{
    AwaitScan();
    if (IsIgnoredPlugIn(pathOrName))
        return false;
    if (m_fileNameFilter && !m_fileNameFilter(FileNameOf(pathOrName)))
        return false;
    // A true result makes the loop below ignore the cached records and probe the library for each
    // kind it tries.
    const bool distrust = CheckPlugInCacheStates(m_settings, pathOrName);
    const std::u16string path = ResolvePlugInPath(pathOrName);
    // Nothing to load; and an empty name would read the cache key's default value.
    if (path.empty())
        return false;
    std::uint32_t fileSize = 0;
    FILETIME fileTime{};
    ReadFileStamp(path, fileSize, fileTime);
    const std::u16string fileName = FileNameOf(path.empty() ? pathOrName : path);

    std::vector<std::pair<const KindSlot*, std::unique_ptr<PlugIn>>> made;
    bool recordWritten = false;
    // The first probe keeps the library loaded until every kind is registered: each kind it does
    // not serve would otherwise map, relocate and unmap it once more.
    struct HeldLibrary {
        PlugInModule module = nullptr;
        ~HeldLibrary() { FreePlugInLibrary(module); }
    } held;
    for (const KindSlot& kind : kRegistrationOrder) {
        // Only this thread changes the tables, so the test may read without the lock.
        const auto& table = m_tables[kind.table];
        // The match is by file name alone, so a second copy in another folder is not added to the
        // same table. It is made per kind: a file registered earlier as a decoder only can be
        // offered again with a wider mask, and just the decoder slot is skipped. Excluded plug-ins
        // are still in the tables, so they count as known too.
        const bool known = std::any_of(table.begin(), table.end(), [&](const std::unique_ptr<PlugIn>& plugIn) {
            return orquil::text::EqualsNoCase(plugIn->GetFileName(), fileName);
        });
        if (known || !(kindMask & kind.bit))
            continue;
        std::unique_ptr<PlugIn> plugIn = kind.make(this);
        plugIn->SetPath(path);
        plugIn->SetFileStamp(fileSize, fileTime);
        // This one command plug-in starts out disabled; the path is lowered first so that the name
        // matches in any letter case.
        if (kind.bit == PLUGIN_KIND_COMMAND &&
            orquil::text::ToLower(path).find(u"cx_quimbel.qxm") != std::u16string::npos)
            plugIn->SetEnabled(false);
        CRegistrySettings& cache = m_cacheSettings[kind.table];
        if (distrust || !plugIn->ReadInfoCache(cache)) {
            if (m_host.quiet == 0 && m_loadingWindow.show) {
                m_loadingWindow.show(m_ownerWindow, *plugIn);
                // The window keeps its owner; later loads reuse it.
                m_ownerWindow = nullptr;
                m_loadingWindowShown = true;
            }
            const int loaded = plugIn->Probe(&held.module);
            // "Not of this kind" is recorded as well as success, so that the negative answer can
            // also come from the cache. Other load results leave no record, and in read-only mode
            // nothing is written.
            if (!m_readOnly && (loaded == PLUGIN_LOAD_OK || loaded == PLUGIN_LOAD_NOT_OF_KIND)) {
                WriteInfoCacheRecord(*plugIn, kind.table);
                recordWritten = true;
            }
        }
        made.emplace_back(&kind, std::move(plugIn));
    }

    if (recordWritten) {
        CFileVersionInfo version(path);
        DWORD major = 0, minor = 0, build = 0, revision = 0;
        if (version.GetFileVersion(major, minor, build, revision) == 0) {
            std::u16string text;
            // The last part is padded to four digits: 2, 1, 0 and 57 give "2.1.0.0057". The text
            // is stored under a key named after the file without its extension.
            orquil::core::FormatWide(text, u"%d.%d.%d.%.4d", int(major), int(minor), int(build), int(revision));
            std::u16string stem = fileName;
            if (const auto dot = stem.find_last_of(u'.'); dot != std::u16string::npos)
                stem.resize(dot);
            CRegistrySettings versionKey;
            versionKey.OpenChild(m_settings, stem.c_str());
            versionKey.WriteString(u"version", text.c_str());
        }
    }

    // A scan keeps what it probed mapped to its end: the libraries they link (several plug-ins
    // share them) are then loaded once, not once for each plug-in.
    if (m_scanning && held.module)
        if (PlugInModule mapping = HoldLoadedPlugInLibrary(path))
            m_scanMappings.push_back(mapping);
    // Holds only inside a scan that covers decoders and that a warm-up will follow; otherwise
    // nothing would soon use a library left loaded.
    const bool keepStandard = m_scanning && m_warmUpFollowsScan && (kindMask & PLUGIN_KIND_DECODER);
    bool added = false;
    for (auto& [kind, plugIn] : made) {
        // An object without this state does not serve its kind; it stays in the local list and is
        // destroyed on return.
        if (!(plugIn->GetState() & PLUGIN_STATE_INFO))
            continue;
        // The standard decoder's load follows the scan at once: its probe is that load.
        const bool kept = keepStandard && kind->table == kDecoderTable &&
                          orquil::text::EqualsNoCase(fileName, kStandardDecoder) && plugIn->KeepProbedForUse();
        // Unloaded before other threads can find it, so nothing uses the probed library: it
        // leaves the memory until a lookup loads it for use.
        if (!kept)
            plugIn->Unload();
        // Ownership passes here: release gives up the pointer and AddToTables wraps it in the
        // owning table.
        AddToTables(kind->table, plugIn.release());
        added = true;
    }
    return added;
}

// Either writes a record at once or queues it for the end of the scan. Queuing needs a running
// scan, a write key without a fallback, and a plug-in that can produce its record as bytes; if one
// of these is lacking, the plug-in writes its own values directly.
void PlugInManager::WriteInfoCacheRecord(PlugIn& plugIn, TableIndex table)
{
    CRegistrySettings& cache = m_cacheSettings[table];
    std::string bytes;
    // A key with a fallback writes value by value, as it always did.
    if (!m_scanning || !cache.GetWriteKey() || cache.GetFallbackWriteKey() || !plugIn.MakeInfoCacheRecord(bytes)) {
        plugIn.WriteInfoCache(cache);
        return;
    }
    const std::u16string& name = plugIn.GetPath();
    // A record the key already holds unchanged is not queued, so a scan that finds nothing new
    // causes no write.
    if (cache.SkipsUnchangedWrites() &&
        cache.WriteKeyHolds(name.c_str(), bytes.data(), static_cast<DWORD>(bytes.size()), REG_BINARY))
        return;
    m_pendingCache[table].push_back({name, REG_BINARY, std::move(bytes)});
}

// Writes the queued records with one call per kind. It is harmless with empty queues, which lets
// SaveInfoCache and DeleteInfoCacheValues call it first to keep older queued records from landing
// after their own changes.
void PlugInManager::WritePendingInfoCache()
{
    for (const KindSlot& kind : kRegistrationOrder) {
        std::vector<orquil::registry::ValueToWrite> values = std::move(m_pendingCache[kind.table]);
        // A moved-from vector has no promised content, so it is cleared before the next scan adds
        // to it.
        m_pendingCache[kind.table].clear();
        if (values.empty())
            continue;
        CRegistrySettings& cache = m_cacheSettings[kind.table];
        if (orquil::registry::WriteKeyValues(cache.GetWriteKey(), values) == ERROR_SUCCESS)
            continue;
        // All or nothing failed: each record on its own, so that those that can be kept are.
        for (const orquil::registry::ValueToWrite& value : values)
            cache.WriteBinary(value.name.c_str(), value.data.data(), static_cast<DWORD>(value.data.size()));
    }
}

bool PlugInManager::RegisterPlugInInFolder(int kindMask, const std::u16string& fileName, const std::u16string& folder)
{
    return RegisterPlugInFile(kindMask, folder + u"/" + fileName);
}

// One file may be registered under several kinds, and each of those objects is loaded. The first
// failure ends the loop with -1, leaving the ones before it loaded; -1 also means that no plug-in
// has this name.
int PlugInManager::LoadPlugInByName(const std::u16string& fileName)
{
    bool found = false;
    for (PlugIn* plugIn : GetAllPlugIns()) {
        if (!orquil::text::EqualsNoCase(plugIn->GetFileName(), fileName))
            continue;
        found = true;
        if (plugIn->Load() != PLUGIN_LOAD_OK)
            return -1;
    }
    return found ? 0 : -1;
}

// Loads the standard decoder on a background thread so that the first lookup need not. Nothing
// starts if that decoder is absent, disabled or already loaded.
void PlugInManager::StartDecoderWarmUp()
{
    AwaitScan();
    std::lock_guard lock(m_warmUpLock);
    // A finished thread stays joinable until WaitForDecoderWarmUp joins it, so until then a second
    // call starts nothing.
    if (m_warmUp.joinable())
        return;
    ID_PlugIn* standard = nullptr;
    for (ID_PlugIn* decoder : GetDecoderPlugIns()) {
        if (orquil::text::EqualsNoCase(decoder->GetFileName(), kStandardDecoder))
            standard = decoder;
    }
    if (standard == nullptr || !standard->IsEnabled() || standard->IsLoaded())
        return;
    // Raised before the thread exists; set afterwards, it could overwrite the false of a thread
    // that had already finished, and AwaitWarmUp would block for good.
    m_warmingUp = true;
    try {
        // The plug-in outlives the thread: Shutdown waits for it before the tables go.
        m_warmUp = std::thread([this, standard] {
            if (standard->IsEnabled() && !standard->IsLoaded())
                standard->Load();
            m_warmingUp = false;
            m_warmingUp.notify_all();
        });
    } catch (const std::system_error&) {
        // No thread: the first lookup loads the decoder, as it always could.
        m_warmingUp = false;
    }
}

// The scan is awaited before the lock is taken: the scan thread needs the same lock in
// StartDecoderWarmUp, so waiting while holding it would block both.
void PlugInManager::WaitForDecoderWarmUp()
{
    // A scan ahead starts the warm-up at its end.
    AwaitScan();
    std::lock_guard lock(m_warmUpLock);
    if (m_warmUp.joinable())
        m_warmUp.join();
}

// Waits for the load to finish without joining the thread, and returns at once when no warm-up is
// running.
void PlugInManager::AwaitWarmUp() const
{
    m_warmingUp.wait(true);
}

// Starts the scan on its own thread, once per manager. True means the thread was started, not that
// the scan succeeded; after a failed start the mark stays unset, so a later call may try again.
bool PlugInManager::StartScanAhead(int kindMask, ScanThreadHooks hooks)
{
    std::lock_guard lock(m_scanAheadLock);
    if (m_scanAheadStarted)
        return false;
    // Set before the thread is created, so a lookup made right after this call returns already
    // waits.
    m_scanningAhead = true;
    try {
        // The manager outlives the thread: Shutdown waits for it before anything goes.
        m_scanAhead = std::thread([this, kindMask, hooks = std::move(hooks)] {
            t_scanningAhead = this;
            // The scan runs even if the begin hook reports failure; only the matching end hook is
            // then left out.
            const bool begun = !hooks.begin || hooks.begin();
            RunScanAhead(kindMask);
            if (begun && hooks.end)
                hooks.end();
            // Last: a waiter may go on to end what the hooks use.
            m_scanningAhead = false;
            m_scanningAhead.notify_all();
            t_scanningAhead = nullptr;
        });
    } catch (const std::system_error&) {
        m_scanningAhead = false;
        return false;
    }
    m_scanAheadStarted = true;
    return true;
}

// The body of the scan thread. Exceptions stop here, since one that left the thread function would
// end the process.
void PlugInManager::RunScanAhead(int kindMask)
{
    const bool decoders = (kindMask & PLUGIN_KIND_DECODER) != 0;
    int scanned = 0;
    try {
        SetDecoderWarmUpFollowsScan(decoders);
        ScanPlugIns(kindMask);
        SetDecoderWarmUpFollowsScan(false);
        // Before the scan counts as ended, as it followed the scan on the caller's thread.
        if (decoders)
            StartDecoderWarmUp();
        // Reached only when all steps succeeded. After an exception the value stays 0, which tells
        // the caller of AwaitScanAhead that no kind is fully covered.
        scanned = kindMask;
    } catch (...) {
        // What it registered stays; the caller's own scan registers the rest. The records it
        // kept are written now, as its end would have.
        SetDecoderWarmUpFollowsScan(false);
        m_scanning = false;
        ReleaseScanMappings();
        WritePendingInfoCache();
        DebugPrintf(u"The plug-in scan stopped before its end\n");
    }
    m_scanAheadKinds = scanned;
}

// Blocks until a scan ahead has ended. The scanning thread returns at once, because it would
// otherwise wait for a flag that only it clears. The hook runs on the waiting thread just before
// it blocks.
void PlugInManager::AwaitScan() const
{
    if (t_scanningAhead == this || !m_scanningAhead.load())
        return;
    if (m_scanAheadWaitHook)
        m_scanAheadWaitHook();
    m_scanningAhead.wait(true);
}

// Ends the scan thread and returns the mask of kinds it completed, or 0 if it failed. The join
// comes before the result is read, and later calls return the same mask. The scan thread itself
// gets 0, as it cannot join itself.
int PlugInManager::AwaitScanAhead()
{
    if (t_scanningAhead == this)
        return 0;
    AwaitScan();
    std::lock_guard lock(m_scanAheadLock);
    if (m_scanAhead.joinable())
        m_scanAhead.join();
    return m_scanAheadKinds;
}

// In the archive, decoder and encoder tables priorities become positions 0, 1, 2 and so on; the
// other kinds share one default. CopyTable leaves out excluded plug-ins, so these use up no number
// and keep their old priority.
void PlugInManager::NumberPlugIns()
{
    AwaitScan();
    for (int table = 0; table < kTables; ++table) {
        const bool ordered = table == kArchiveTable || table == kDecoderTable || table == kEncoderTable;
        std::uint16_t position = 0;
        for (PlugIn* plugIn : CopyTable(static_cast<KindTableIndex>(table)))
            plugIn->SetPriority(ordered ? position++ : kDefaultPlugInPriority);
    }
}

int PlugInManager::SetOwnerWindow(HWND owner)
{
    AwaitScan();
    m_ownerWindow = owner;
    return 0;
}

void PlugInManager::SetFileNameFilter(std::function<bool(const std::u16string&)> filter)
{
    AwaitScan();
    m_fileNameFilter = std::move(filter);
}

std::u16string PlugInManager::GetSettingsFolder() const
{
    return m_settingsFolder;
}

// The destroy hook runs only if a window was shown since the last call. The owner is forgotten
// too, so a later window has none until SetOwnerWindow is called again.
void PlugInManager::DestroyLoadingWindow()
{
    AwaitScan();
    if (m_loadingWindowShown && m_loadingWindow.destroy)
        m_loadingWindow.destroy();
    m_loadingWindowShown = false;
    m_ownerWindow = nullptr;
}

void PlugInManager::SetLoadingWindowHooks(LoadingWindowHooks hooks)
{
    m_loadingWindow = std::move(hooks);
}

// Sorts the owning pointers, not the objects, so pointers handed out earlier stay valid. The
// stable sort leaves plug-ins that compare equal in their present order.
void PlugInManager::SortKindTable(TableIndex table)
{
    AwaitScan();
    if (table < 0 || table >= kTables)
        return;
    std::lock_guard lock(m_tableLocks[table]);
    std::stable_sort(m_tables[table].begin(), m_tables[table].end(),
                     [](const std::unique_ptr<PlugIn>& a, const std::unique_ptr<PlugIn>& b) { return a->IsBefore(*b); });
}

// Can run twice, as the destructor calls it again: joined threads, closed keys and empty tables
// leave the second call little to do.
void PlugInManager::Shutdown()
{
    // The scan ahead starts the warm-up: it ends first.
    AwaitScanAhead();
    WaitForDecoderWarmUp();
    DestroyLoadingWindow();
    if (m_keysOpen) {
        m_settings.Close();
        for (CRegistrySettings& settings : m_cacheSettings)
            settings.Close();
        m_keysOpen = false;
    }
    static constexpr KindTableIndex kEmptyOrder[] = {kArchiveTable, kCommandTable, kCameraTable,
                                                     kEncoderTable, kDecoderTable, kPaneTable};
    for (KindTableIndex table : kEmptyOrder) {
        // The table is swapped out under its lock and its pointers are then taken off the shared
        // list. The objects are destroyed at the end of this pass, with neither lock held and no
        // list still pointing to them.
        std::vector<std::unique_ptr<PlugIn>> doomed;
        {
            std::lock_guard lock(m_tableLocks[table]);
            doomed.swap(m_tables[table]);
        }
        {
            std::lock_guard lock(m_allLock);
            for (const auto& plugIn : doomed)
                std::erase(m_allPlugIns, plugIn.get());
        }
    }
    std::lock_guard lock(m_allLock);
    m_allPlugIns.clear();
    m_quarantine.Close();
}

// Takes ownership of the pointer. The newcomer goes to the end of its table and moves forward
// while it sorts before its neighbour; an equal one stays behind, so ties keep registration order.
// The two locks are taken one after the other, not nested.
int PlugInManager::AddToTables(KindTableIndex table, PlugIn* plugIn)
{
    {
        std::lock_guard lock(m_allLock);
        m_allPlugIns.push_back(plugIn);
    }
    std::lock_guard lock(m_tableLocks[table]);
    auto& kindTable = m_tables[table];
    kindTable.emplace_back(plugIn);
    for (std::size_t i = kindTable.size() - 1; i > 0 && kindTable[i]->IsBefore(*kindTable[i - 1]); --i)
        std::swap(kindTable[i], kindTable[i - 1]);
    return 0;
}

// Returns a snapshot, so callers can loop without holding the lock while the table changes. The
// pointers remain owned by the table, and excluded plug-ins are left out.
std::vector<PlugIn*> PlugInManager::CopyTable(KindTableIndex table) const
{
    AwaitScan();
    std::vector<PlugIn*> copy;
    std::lock_guard lock(m_tableLocks[table]);
    // Every lookup takes a copy: one allocation, not one per doubling.
    copy.reserve(m_tables[table].size());
    for (const auto& plugIn : m_tables[table]) {
        if (!plugIn->IsExcluded())
            copy.push_back(plugIn.get());
    }
    return copy;
}

// The shared list is in registration order, so each plug-in is sorted into place as it is copied.
// A library that serves several kinds appears once for each of them.
std::vector<PlugIn*> PlugInManager::GetAllPlugIns() const
{
    AwaitScan();
    std::vector<PlugIn*> copy;
    std::lock_guard lock(m_allLock);
    for (PlugIn* plugIn : m_allPlugIns) {
        if (plugIn->IsExcluded())
            continue;
        copy.push_back(plugIn);
        for (std::size_t i = copy.size() - 1; i > 0 && copy[i]->IsBefore(*copy[i - 1]); --i)
            std::swap(copy[i], copy[i - 1]);
    }
    return copy;
}

std::vector<IE_PlugIn*> PlugInManager::GetEncoderPlugIns(bool all) const
{
    std::vector<IE_PlugIn*> encoders = GetAllEncoderPlugIns();
    if (!all)
        std::erase_if(encoders,
                      [](IE_PlugIn* plugIn) { return IsRawDecoderPlugIn(plugIn) || IsDNGEncoderPlugIn(plugIn); });
    return encoders;
}

// Exclusion hides a plug-in and does not destroy it: pointers already handed out stay valid, while
// later copies skip it. SaveInfoCache works from those copies, so it does not write an excluded
// plug-in's record again.
bool PlugInManager::ExcludePlugIn(int kindMask, const std::u16string& pathOrName)
{
    bool matched = false;
    std::vector<PlugIn*> all = GetAllPlugIns();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        PlugIn* plugIn = *it;
        if (!orquil::text::EqualsNoCase(plugIn->GetPath(), pathOrName) &&
            !orquil::text::EqualsNoCase(plugIn->GetFileName(), pathOrName))
            continue;
        plugIn->SetExcluded(true);
        DeleteInfoCacheValues(kindMask, pathOrName);
        matched = true;
    }
    return matched;
}

void PlugInManager::DeleteInfoCacheValues(int kindMask, const std::u16string& valueName)
{
    AwaitScan();
    // Records a running scan keeps go first, as they would have: what follows acts on them.
    WritePendingInfoCache();
    for (const KindSlot& kind : kRegistrationOrder) {
        if (kindMask & kind.bit)
            m_cacheSettings[kind.table].DeleteValue(valueName.c_str());
    }
}

int PlugInManager::EnablePlugInByName(const std::u16string& fileName)
{
    for (PlugIn* plugIn : GetAllPlugIns()) {
        if (orquil::text::EqualsNoCase(plugIn->GetFileName(), fileName))
            plugIn->SetEnabled(true);
    }
    SaveInfoCache(PLUGIN_KIND_ALL);
    return 1;
}

// Disabling differs from exclusion: the plug-in stays in the lists with its flag off, and the save
// that follows writes its state to the cache.
int PlugInManager::DisablePlugInByName(const std::u16string& fileName)
{
    for (PlugIn* plugIn : GetAllPlugIns()) {
        if (orquil::text::EqualsNoCase(plugIn->GetFileName(), fileName))
            plugIn->SetEnabled(false);
    }
    SaveInfoCache(PLUGIN_KIND_ALL);
    return 1;
}

// Each pair is the old file name and the one that replaces it. The old plug-in is disabled only if
// the new one is registered: for the pair A.qxm and B.qxm, A stays enabled while B is absent. An
// empty first name ends the list, and pairs after it are ignored.
void PlugInManager::DisableSupersededPlugIns(const std::vector<std::pair<std::u16string, std::u16string>>& pairs)
{
    const std::vector<PlugIn*> all = GetAllPlugIns();
    for (const auto& [superseded, superseding] : pairs) {
        if (superseded.empty())
            break;
        for (PlugIn* newer : all) {
            if (!orquil::text::EqualsNoCase(newer->GetFileName(), superseding))
                continue;
            for (PlugIn* older : all) {
                if (orquil::text::EqualsNoCase(older->GetFileName(), superseded))
                    older->SetEnabled(false);
            }
        }
    }
    SaveInfoCache(PLUGIN_KIND_ALL);
}

void PlugInManager::SaveInfoCache(int kindMask)
{
    AwaitScan();
    WritePendingInfoCache();
    for (const KindSlot& kind : kRegistrationOrder) {
        if (!(kindMask & kind.bit))
            continue;
        for (PlugIn* plugIn : CopyTable(kind.table))
            plugIn->WriteInfoCache(m_cacheSettings[kind.table]);
    }
}

// The bit must equal one kind exactly; a mask that combines two kinds, or 0, gives null. The
// object returned belongs to the manager.
CRegistrySettings* PlugInManager::InfoCacheSettings(int kindBit)
{
    for (const KindSlot& kind : kRegistrationOrder) {
        if (kind.bit == kindBit)
            return &m_cacheSettings[kind.table];
    }
    return nullptr;
}

std::u16string PlugInManager::GetProductTitle() const
{
    return orquil::text::Utf8ToUtf16(FieldText(m_host.productTitle, sizeof m_host.productTitle));
}

void PlugInManager::SetFaultReporter(std::function<void(PlugIn&)> reporter)
{
    m_faultReporter = std::move(reporter);
}

// Decides between the reporter and a line in the debug output. The line is used in quiet or
// unattended runs, for the standard decoder, when no reporter is set, and on the scan-ahead
// thread, so the reporter is not called from there.
void PlugInManager::ReportFault(PlugIn& plugIn)
{
    const bool lineOnly = m_host.quiet != 0 || IsUnattended() || plugIn.GetFileName() == kStandardDecoder ||
                          !m_faultReporter || t_scanningAhead == this;
    if (!lineOnly) {
        m_faultReporter(plugIn);
        return;
    }
    std::u16string format = orquil::lang::LoadString(6753);
    if (format.empty())
        format = u"%s: the plug-in %s failed.";
    std::u16string line;
    const std::u16string title = GetProductTitle();
    // If formatting fails, the raw format text is logged, so that the failure still leaves a
    // trace.
    if (!orquil::core::FormatWide(line, format.c_str(), title.c_str(), plugIn.GetFileName().c_str()))
        line = format;
    if (line.size() > 511)
        line.resize(511);
    DebugPrintf(u"%s\n", line.c_str());
}

bool IsRawDecoderPlugIn(const PlugIn* plugIn)
{
    return plugIn != nullptr && orquil::text::EqualsNoCase(plugIn->GetFileName(), u"ID_DCRaw.qxm");
}

bool IsDNGEncoderPlugIn(const PlugIn* plugIn)
{
    return plugIn != nullptr && orquil::text::EqualsNoCase(plugIn->GetFileName(), u"IE_DNG.qxm");
}

// Passes the call on to decoders that are already loaded, without loading others for it. The entry
// is optional, so the count returned covers only decoders that export it.
int PlugInManager::ReloadDecoderOptions() const
{
    using ReloadOptionsEntry = void (*)();
    int called = 0;
    for (ID_PlugIn* decoder : GetDecoderPlugIns()) {
        if (!decoder || !decoder->IsLoaded())
            continue;
        if (auto entry = reinterpret_cast<ReloadOptionsEntry>(decoder->GetOptionalEntry("ReloadOptions"))) {
            entry();
            ++called;
        }
    }
    return called;
}
