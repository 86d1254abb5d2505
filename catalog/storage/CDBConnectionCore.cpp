/*
 * Opens, creates, deletes and copies catalogue folders and keeps the engine context that works on
 * them. Connect and CreateCatalog store the folder, make an engine for the access mode and then a
 * table manager on top of it; a failure at any later step ends in Disconnect, which takes both
 * down again. Connecting, creating, disconnecting and changing the mode of an open core run under
 * one process-wide lock, which also guards the count of connected cores and the rebuild marker.
 * Bulk mode is a bracket inside a connection: StartOptimization, the writes, EndOptimization.
 * Failures are kept as a last engine or system error for the caller to fetch.
 */
#include "catalog/storage/CDBConnectionCore.h"

#include "catalog/interface/CDBConnection.h"
#include "catalog/interface/CDBErrorLog.h"
#include "catalog/storage/CDBTableManager.h"
#include "catalog/storage/DBText.h"
#include "catalog/tables/CDBTables.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/kernel/Timing.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

namespace xb = orquil::xbase;

namespace {

/// Serialises connect, create, disconnect and access-mode changes of every core of the process; the
/// count of connected cores and the rebuild marker live under it.
std::recursive_mutex& ConnectLock()
{
    // Recursive because the holders call each other: Connect calls Disconnect, and SetAccessMode
    // calls Connect, with the lock already taken.
    static std::recursive_mutex lock;
    return lock;
}
// Counts only cores that came through Connect; a core left open by CreateCatalog is not in it.
int g_connectedCores = 0;
bool g_rebuildMarker = false;

// The empty test must come first, since back() on an empty string is undefined.
std::u16string WithTrailingSlash(std::u16string path)
{
    if (path.empty() || path.back() != u'/')
        path += u'/';
    return path;
}

} // namespace

// The connection is not owned and is used here only to pass trace lines on; it may be null, which
// silences Trace.
CDBConnectionCore::CDBConnectionCore(CDBConnection* connection) : m_connection(connection)
{
    LARGE_INTEGER frequency{};
    // The frequency stays 0 when the query fails, and Trace then stamps its lines with the system
    // time.
    if (QueryPerformanceFrequency(&frequency))
        m_traceFrequency = frequency.QuadPart;
}

CDBConnectionCore::~CDBConnectionCore()
{
    // Left to themselves the members would go in reverse order of declaration, the engine before
    // the table manager. Disconnect ends them the other way round and takes this core out of the
    // connected count.
    Disconnect(true);
}

void CDBConnectionCore::ApplyEngineSettings(xb::Code4& engine, int mode)
{
    engine.dateFormat = "YYYY/MM/DD";
    engine.compatibility = 30;
    engine.autoOpen = true;
    engine.errDefaultUnique = xb::r4unique;
    engine.errOpen = false;
    engine.unlockAuto = 1;
    std::size_t cache = 0;
    switch (mode) {
    case kDBAccessShared:
        engine.accessMode = xb::OPEN4DENY_NONE;
        engine.readOnly = false;
        engine.lockEnforce = true;
        engine.lockAttempts = 3;
        engine.optimize = 0;
        engine.optimizeWrite = 0;
        cache = 0xF0000;
        break;
    case kDBAccessReadOnly:
        engine.accessMode = xb::OPEN4DENY_NONE;
        engine.readOnly = true;
        engine.lockEnforce = true;
        engine.lockAttempts = 3;
        engine.optimize = 1;
        engine.optimizeWrite = 0;
        cache = 0x400000;
        break;
    // Takes both exclusive modes, and any unknown value too.
    default:
        engine.accessMode = xb::OPEN4DENY_RW;
        engine.readOnly = false;
        engine.lockEnforce = false;
        engine.lockAttempts = 1;
        engine.optimize = -1;
        engine.optimizeWrite = -1;
        cache = 0xF00000;
        break;
    }
    // A positive program setting overrides the mode's own cache value; 0, a negative or an absent
    // setting keeps it. The setting is read on each call, so a change takes effect with the next
    // engine made.
    const int configured = ReadProgramSettingInt(kDBCacheSizeValue, 0);
    engine.memMaxPercent = configured > 0 ? std::size_t(configured) : cache;
    // Engine errors go to the catalogue's error log, not to a log of the engine's own.
    engine.logFolder.clear();
    // Captures nothing, so the callback stays valid however long the engine outlives its maker.
    engine.errorCallback = [](int code, int extra, const std::string& file, const std::string& description) {
        ReportCodebaseError(code, extra, file, description);
    };
}

std::unique_ptr<xb::Code4> CDBConnectionCore::MakeEngine(int mode)
{
    auto engine = std::make_unique<xb::Code4>();
    ApplyEngineSettings(*engine, mode);
    return engine;
}

// Changes the settings of a live engine in place, without closing its tables; without an engine
// only the mode is recorded. SetAccessMode is the one that reopens.
int CDBConnectionCore::SetCode4Parms(int mode)
{
    m_accessMode = mode;
    if (m_engine)
        ApplyEngineSettings(*m_engine, mode);
    return kDBSuccess;
}

// The folder is stored before it is looked at, so a code such as kDBNotFolder leaves the new
// folder in place. With create, missing parent folders are made as well.
int CDBConnectionCore::SetCatalogFolder(const std::u16string* folder, bool create)
{
    if (!folder)
        return kDBSuccess;
    if (folder->empty())
        return kDBNotCatalog;
    m_folder = WithTrailingSlash(*folder);
    m_folderAnsi = orquil::text::Utf16ToUtf8(m_folder);
    struct stat st {};
    // Drops the added slash for stat, so "/data/cat/" is checked as "/data/cat", while the root
    // "/" stays whole.
    const std::string plain = m_folderAnsi.size() > 1 ? m_folderAnsi.substr(0, m_folderAnsi.size() - 1) : m_folderAnsi;
    if (::stat(plain.c_str(), &st) != 0) {
        if (!create)
            return kDBNotCatalog;
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(m_folderAnsi), ec);
        return ec ? ReportSystemError(ec.value()) : kDBSuccess;
    }
    return S_ISDIR(st.st_mode) ? kDBSuccess : kDBNotFolder;
}

// Runs wholly under the process lock, table opening and index rebuild included, so other connects
// wait for it. On any failure the core ends disconnected, but folder and mode keep what was set.
int CDBConnectionCore::Connect(const std::u16string* folder, int accessMode, bool createInterfaces)
{
    (void)createInterfaces; // the interface objects come with the request layer
    std::lock_guard guard(ConnectLock());
    if (m_engine)
        Disconnect(true);
    // Read only when no other core is connected; later connects use the value held in memory. A
    // read-only connect leaves it as it is.
    if (g_connectedCores == 0 && accessMode != kDBAccessReadOnly)
        g_rebuildMarker = ReadProgramSettingInt(kDBRebuildIndexesValue, 0) != 0;
    // Counted before anything can fail; m_counted lets the Disconnect of the failure path take
    // back exactly this one.
    ++g_connectedCores;
    m_counted = true;

    int rc = SetCatalogFolder(folder, false);
    if (rc == kDBSuccess) {
        // MakeEngine applies the mode's settings; a second round read the cache size setting again.
        m_accessMode = accessMode;
        m_engine = MakeEngine(accessMode);
        m_tableManager = std::make_unique<CDBTableManager>(*this);
    }
    // In kDBAccessExclusiveNoTables the connect ends here with an engine and a manager but no open
    // table, no version check and no OptStart.
    if (accessMode != kDBAccessExclusiveNoTables && rc == kDBSuccess) {
        CDBConfigTable& config = m_tableManager->GetConfigTable();
        // The open itself tells a folder without a catalogue: a look first, opening and closing
        // Config, cost every connection of the program its files twice.
        if ((rc = config.OpenTable()) == kDBTableMissing) {
            rc = kDBNotCatalog;
        } else if (rc == kDBSuccess) {
            switch (config.CheckVersion()) {
            case kVersionUnreadable:
                // The fallback to e4read matters: ReportEngineError(0) means "no error" and would
                // return success for a version that could not be read.
                rc = ReportEngineError(m_engine->ErrorCode() ? m_engine->ErrorCode() : xb::e4read);
                break;
            case kVersionOlder: rc = kDBOlderVersion; break;
            case kVersionNewer: rc = kDBNewerVersion; break;
            default: break;
            }
        }
        if (rc == kDBSuccess) {
            rc = m_tableManager->OpenAllTables();
            if (rc == kDBTableBusy)
                rc = kDBBusyAtConnect;
        }
        // After an engine error the indexes are rebuilt before the marker is cleared; a rebuild that
        // fails leaves it set for the next connect.
        if (rc == kDBSuccess && g_rebuildMarker) {
            Trace("CDBConnectionCore::Connect", "Rebuilding indexes after an engine error");
            if (m_tableManager->ReindexAllTables(0, nullptr) == kDBSuccess) {
                WriteProgramSettingInt(kDBRebuildIndexesValue, 0);
                g_rebuildMarker = false;
            }
        }
        if (rc == kDBSuccess) {
            Trace("CDBConnectionCore::SetOptimization", "code4optStart");
            // Started only once the tables are open and any rebuild is over.
            m_engine->OptStart();
        }
    }
    if (rc != kDBSuccess)
        Disconnect(true);
    return rc;
}

// Leaves an existing catalogue alone unless overwrite is set, returning kDBCatalogExists. The core
// stays connected, in exclusive mode, only if keepOpen is set and the making succeeded.
int CDBConnectionCore::CreateCatalog(const std::u16string& folder, bool keepOpen, bool overwrite)
{
    std::lock_guard guard(ConnectLock());
    if (m_engine)
        Disconnect(true);
    int rc = SetCatalogFolder(&folder, true);
    if (rc != kDBSuccess)
        return rc;
    m_accessMode = kDBAccessExclusive;
    m_engine = MakeEngine(kDBAccessExclusive);
    m_tableManager = std::make_unique<CDBTableManager>(*this);
    bool present = false;
    m_tableManager->CheckConfigPresent(present);
    rc = present && !overwrite ? kDBCatalogExists : m_tableManager->CreateAllTables();
    if (!keepOpen || rc != kDBSuccess)
        Disconnect(true);
    else
        m_engine->OptStart();
    return rc;
}

// Can be called with nothing open. Leaves the connected count to its callers, and keeps folder and
// mode so that a reconnect can use them.
void CDBConnectionCore::EndEngine()
{
    // The manager goes first, while the engine its tables were opened with still exists.
    m_tableManager.reset();
    if (m_engine) {
        m_engine->OptSuspend();
        m_engine->CloseAll();
        m_engine.reset();
    }
    m_optimizing = false;
    m_optimizationFlags = 0;
}

int CDBConnectionCore::Disconnect(bool closeInterfaces)
{
    (void)closeInterfaces;
    std::lock_guard guard(ConnectLock());
    EndEngine();
    // Makes a repeated Disconnect harmless to the count, as well as one after CreateCatalog, which
    // never counted itself.
    if (m_counted) {
        m_counted = false;
        --g_connectedCores;
    }
    return kDBSuccess;
}

// An open core is closed and connected again to the same folder; if that fails it stays
// disconnected with the new mode recorded. A core without an engine just notes the mode, which is
// enough for DeleteCatalog.
int CDBConnectionCore::SetAccessMode(int mode)
{
    if (mode == m_accessMode)
        return kDBSuccess;
    std::lock_guard guard(ConnectLock());
    if (!m_engine) {
        m_accessMode = mode;
        return kDBSuccess;
    }
    EndEngine();
    if (m_counted) {
        m_counted = false;
        --g_connectedCores;
    }
    // The null folder keeps the stored one and skips its check.
    return Connect(nullptr, mode, false);
}

// Files that do not exist are passed over, so a table without a memo file, or one already deleted,
// counts as success.
int CDBConnectionCore::DeleteTable(const std::u16string& folder, const std::string& tableName)
{
    const std::string base = orquil::text::Utf16ToUtf8(WithTrailingSlash(folder)) + tableName;
    for (const char* extension : {".dbf", ".cdx", ".fpt"}) {
        std::error_code ec;
        const std::filesystem::path path(base + extension);
        if (std::filesystem::exists(path, ec) && !std::filesystem::remove(path, ec))
            return ReportSystemError(ec.value());
    }
    return kDBSuccess;
}

// Deletes known tables by name and leaves the folder and other files in it. It stops at the first
// failure, with the tables before it already gone.
int CDBConnectionCore::DeleteCatalog(const std::u16string* folderIn)
{
    if (m_accessMode != kDBAccessExclusive)
        return kDBNeedsExclusive;
    const std::u16string folder = WithTrailingSlash(folderIn ? *folderIn : m_folder);
    // This core's own tables must be closed before their files go; the mode survives the
    // disconnect.
    if (IsConnected())
        Disconnect(true);
    for (const char* table : {"Asset", "Category", "CategoryRoot", "Keyword", "Folder", "FolderRoot", "FileType",
                              "AssetType", "JoinAssetTypeFileType"}) {
        const int rc = DeleteTable(folder, table);
        if (rc != kDBSuccess)
            return rc;
    }
    {
        auto engine = MakeEngine(kDBAccessExclusive);
        engine->errorMessages = false;
        xb::Data4 definitions(*engine);
        if (definitions.Open(std::filesystem::path(orquil::text::Utf16ToUtf8(folder)) / "ThumbDefn.dbf") != 0)
            return kDBTableNotOpen;
        // The ids are collected and the table closed before any file is deleted. Each names one
        // table: id 3 gives Thumb3.dbf, Thumb3.cdx and Thumb3.fpt.
        std::vector<std::int64_t> ids;
        for (int rc = definitions.Top(); rc == 0 && !definitions.Eof(); rc = definitions.Skip(1)) {
            ids.push_back(std::llround(definitions.Field("THM_DEF_ID").Double()));
        }
        definitions.Close();
        for (std::int64_t id : ids) {
            const int rc = DeleteTable(folder, "Thumb" + std::to_string(id));
            if (rc != kDBSuccess)
                return rc;
        }
    }
    // ThumbDefn may go only now, since the loop above needed it to find the thumbnail tables.
    for (const char* table : {"ThumbDefn",        "JoinCategoryAsset",
                              "JoinKeywordAsset", "LookupValueItem",
                              "FieldSetField",    "LookupList",
                              "LookupListItem",   "JoinFieldDefn",
                              "FieldSetDefn",     "JoinFieldSetFileType",
                              "Config",           "AssetExif",
                              "AssetMedia",       "BackupUnit",
                              "BackupRoot",       "ExifGPS",
                              "ExifImage",        "FieldSetTable",
                              "JoinBackupAsset",  "JoinSyncDeviceAsset",
                              "SyncDevice",       "AssetIPTC",
                              "FTSWordTable",     "JoinAssetFTSWordTable",
                              "DateInfo",         "Activity",
                              "JoinActivityAsset"}) {
        const int rc = DeleteTable(folder, table);
        if (rc != kDBSuccess)
            return rc;
    }
    // Config's files of an interrupted making.
    if (const int rc = DeleteTable(folder, CDBTableManager::kConfigBeingMade); rc != kDBSuccess)
        return rc;
    std::error_code ec;
    const std::filesystem::path version = std::filesystem::path(orquil::text::Utf16ToUtf8(folder)) / "ver.bin";
    if (std::filesystem::exists(version, ec) && !std::filesystem::remove(version, ec))
        return ReportSystemError(ec.value());
    return kDBSuccess;
}

// Copies into this core's folder, replacing what is there. allowMissing excuses only an absent
// .dbf; once that exists the .cdx is required, while the .fpt is optional.
int CDBConnectionCore::CopyTableFiles(const std::u16string& sourceFolder, const std::string& tableName,
                                      bool allowMissing)
{
    const std::string source = orquil::text::Utf16ToUtf8(WithTrailingSlash(sourceFolder)) + tableName;
    const std::string target = m_folderAnsi + tableName;
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::exists(source + ".dbf", ec))
        return allowMissing ? kDBSuccess : kDBNotFound;
    if (!fs::copy_file(source + ".dbf", target + ".dbf", fs::copy_options::overwrite_existing, ec))
        return ReportSystemError(ec.value());
    if (!fs::exists(source + ".cdx", ec))
        return kDBNotFound;
    if (!fs::copy_file(source + ".cdx", target + ".cdx", fs::copy_options::overwrite_existing, ec))
        return ReportSystemError(ec.value());
    if (fs::exists(source + ".fpt", ec)) {
        if (fs::exists(target + ".fpt", ec))
            fs::permissions(target + ".fpt", fs::perms::owner_write, fs::perm_options::add, ec);
        if (!fs::copy_file(source + ".fpt", target + ".fpt", fs::copy_options::overwrite_existing, ec))
            return ReportSystemError(ec.value());
    }
    return kDBSuccess;
}

// All or nothing: the bulk-mode flag is set only after the groups have started and the locks are
// held.
int CDBConnectionCore::StartOptimization(std::uint32_t flags)
{
    // These modes report success without entering bulk mode, so callers need no special case;
    // EndOptimization mirrors this.
    if (m_accessMode == kDBAccessReadOnly || m_accessMode == kDBAccessExclusive)
        return kDBSuccess;
    if (m_optimizing)
        return kDBOptimizing;
    // At least one table group is needed. Modifiers alone do not count: 0x110 shares no bit with
    // the groups' 0xF and is refused.
    if (!(flags & (kOptimizeAssets | kOptimizeFolders | kOptimizeCategories | kOptimizeLookupLists)))
        return kDBMissingArgument;
    if (!m_engine || !m_tableManager)
        return kDBNoEngine;
    m_optimizationFlags = flags;
    int rc = m_tableManager->StartGroupOptimization(flags);
    if (rc == kDBSuccess) {
        const int locked = m_engine->Lock();
        if (locked < 0)
            rc = ReportEngineError(locked);
        else if (locked == xb::r4locked)
            rc = kDBLocked;
    }
    if (rc != kDBSuccess) {
        // Undoes both halves, whichever of them failed, so the caller can try again from a clean
        // start.
        m_engine->LockClear();
        m_tableManager->EndGroupOptimization(flags);
        m_optimizationFlags = 0;
        return rc;
    }
    m_optimizing = true;
    return kDBSuccess;
}

int CDBConnectionCore::EndOptimization()
{
    if (m_accessMode == kDBAccessReadOnly || m_accessMode == kDBAccessExclusive || !m_optimizing)
        return kDBSuccess;
    // With kOptimizeKeepRecordLocks the engine's locks outlast the bulk mode and are not released
    // here.
    if (!(m_optimizationFlags & kOptimizeKeepRecordLocks))
        m_engine->Unlock();
    const int rc = m_tableManager->EndGroupOptimization(m_optimizationFlags);
    // Bulk mode ends even if the manager reported a failure; the caller gets that code once, and a
    // second call returns success.
    m_optimizing = false;
    m_optimizationFlags = 0;
    return rc;
}

int CDBConnectionCore::ReportEngineError(int code)
{
    // The engine's own error state is cleared so that it does not linger into later calls; the
    // code lives on in this core.
    if (m_engine)
        m_engine->ErrorSet(0);
    if (code == 0) {
        m_lastEngineError = 0;
        m_lastEngineErrorText.clear();
        return kDBSuccess;
    }
    m_lastEngineError = code;
    m_lastEngineErrorText = std::string(xb::ErrorText(code));
    return kDBEngineError;
}

int CDBConnectionCore::ReportSystemError()
{
    // errno is read before any other call can change it.
    return ReportSystemError(errno);
}

int CDBConnectionCore::ReportSystemError(int error)
{
    m_lastSystemError = error;
    m_lastSystemErrorText = std::string(std::strerror(error)).substr(0, 260);
    WriteDBErrorLog(kDBSystemError, kDBLogError, m_lastSystemErrorText);
    return kDBSystemError;
}

// Clearing drops code and text together. To get both, fetch the first with clear false and the
// second with true.
int CDBConnectionCore::GetLastEngineError(bool clear)
{
    const int code = m_lastEngineError;
    if (clear)
        m_lastEngineError = 0, m_lastEngineErrorText.clear();
    return code;
}

std::string CDBConnectionCore::GetLastEngineErrorText(bool clear)
{
    std::string text = m_lastEngineErrorText;
    if (clear)
        m_lastEngineError = 0, m_lastEngineErrorText.clear();
    return text;
}

int CDBConnectionCore::GetLastSystemError(bool clear)
{
    const int code = m_lastSystemError;
    if (clear)
        m_lastSystemError = 0, m_lastSystemErrorText.clear();
    return code;
}

std::string CDBConnectionCore::GetLastSystemErrorText(bool clear)
{
    std::string text = m_lastSystemErrorText;
    if (clear)
        m_lastSystemError = 0, m_lastSystemErrorText.clear();
    return text;
}

// The stamp is a counter value plus the seconds since this core's previous line. At a frequency of
// 10000000, counter 7500000 after 5000000 gives "7500000 (+0.250000 sec.)".
void CDBConnectionCore::Trace(const std::string& source, const std::string& message)
{
    if (!m_connection)
        return;
    std::string stamp;
    if (m_traceFrequency > 0) {
        LARGE_INTEGER counter{};
        QueryPerformanceCounter(&counter);
        const long long now = counter.QuadPart;
        // A counter of 0 means no line was traced yet, so there is no interval to show.
        stamp = m_traceCounter == 0
                    ? DBPrintf("%lld", now)
                    : DBPrintf("%lld (+%6.6f sec.)", now, double(now - m_traceCounter) / double(m_traceFrequency));
        m_traceCounter = now;
    } else {
        // Without a performance counter the stamp is the UTC date and time to the millisecond,
        // with no interval.
        FILETIME now{};
        GetSystemTimeAsFileTime(&now);
        SYSTEMTIME t{};
        FileTimeToSystemTime(&now, &t);
        stamp = DBPrintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond,
                         t.wMilliseconds);
    }
    m_connection->Trace(orquil::text::Utf8ToUtf16(source), orquil::text::Utf8ToUtf16(message),
                        orquil::text::Utf8ToUtf16(stamp));
}
