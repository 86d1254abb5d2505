#pragma once
// The engine context: settings shared by the tables opened through it, the last error,
// the error log ("C4.LOG"), group locks and the list of open tables.

#include "platform/xbase/Codes.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orquil::xbase {

class Data4;

// Access modes (sharing among opens of the same files).
inline constexpr int OPEN4DENY_NONE = 0;
inline constexpr int OPEN4DENY_WRITE = 1;
inline constexpr int OPEN4DENY_RW = 2;
inline constexpr int WAIT4EVER = -1;

class Code4 {
public:
    Code4();
    /// Closes every table still open through this context.
    ~Code4();
    Code4(const Code4&) = delete;
    Code4& operator=(const Code4&) = delete;

    // ---- settings ----
    int compatibility = 30;              ///< file generation: 30 = Visual FoxPro tables
    std::string dateFormat = "MM/DD/YY"; ///< picture for DTOC/CTOD
    bool autoOpen = true;                ///< open the production index (same name, ".cdx") with the table
    int errDefaultUnique = r4unique; ///< r4unique: refuse and report 20; e4unique: error; r4uniqueContinue: keep first
    bool errOpen = true;             ///< true: a file that cannot be opened is an error; false: result r4noOpen
    bool errCreate = true;           ///< false: an existing file at create gives r4noCreate
    int accessMode = OPEN4DENY_NONE;
    bool readOnly = false;
    int lockAttempts = WAIT4EVER;  ///< tries per lock (WAIT4EVER waits); 100 ms apart
    bool lockEnforce = false;      ///< a change to an unlocked record is an error instead of locking it
    int unlockAuto = 1;            ///< a new lock on a table first releases that table's other locks
    int memSizeMemo = 512;         ///< block size for new memo files
    bool compressedMemos = false;  ///< recorded with new memo files; see docs/xbase.md
    bool safety = true;            ///< create refuses to replace existing files
    bool createTemp = false;       ///< create: the table is temporary (removed when closed)
    /// create: each new file is synced before it takes its name; off for a caller that makes many
    /// tables and syncs them all at once (detail::SyncFiles)
    bool syncCreated = true;
    bool exact = false;            ///< string '=' compares full lengths (padded) instead of the right side's length
    bool errorMessages = true;     ///< errors are written to the log and the error callback
    int optimize = -1;             ///< default read buffering of tables (-1: on for exclusive opens)
    int optimizeWrite = -1;        ///< default write buffering of locked tables
    std::size_t memMaxPercent = 0; ///< cache limit in bytes (0: the engine's default)
    /// Folder of the engine log "C4.LOG"; empty: no log.
    std::filesystem::path logFolder;
    /// Called with (code, extra, file, description) for every error the engine records.
    std::function<void(int, int, const std::string&, const std::string&)> errorCallback;

    // ---- errors ----
    int ErrorCode() const { return m_error; }
    void ErrorSet(int code = 0) { m_error = code; }
    /// Records an error (code < 0), logs it and calls the callback; returns code.
    int Error(int code, int extra, std::string_view file, std::string_view description = {});
    /// Logs something the engine did in place of failing (no error is recorded).
    void Note(std::string_view file, std::string_view description);

    // ---- group locks ----
    void LockAdd(Data4& data, long recno);
    void LockAddAppend(Data4& data);
    void LockAddAll(Data4& data);
    /// Takes every queued lock, all or none: 0, r4locked, or an e4 code. The queue is emptied on success.
    int Lock();
    void LockClear();
    /// Releases every lock of every table of the context (writing pending changes first).
    int Unlock();

    // ---- buffering and tables ----
    int OptStart();
    int OptSuspend();
    bool Optimizing() const { return m_optimizing; }
    int CloseAll();
    int FlushAll();
    Data4* FindAlias(std::string_view alias) const;
    const std::vector<Data4*>& Tables() const { return m_tables; }

private:
    friend class Data4;
    void Register(Data4* data);
    void Unregister(Data4* data);

    struct PendingLock {
        Data4* data;
        long recno; // > 0 a record, 0 append, -1 whole table
    };
    void WriteLog(std::string_view kind, int code, int extra, std::string_view file, std::string_view description);
    int m_error = 0;
    bool m_optimizing = false;
    std::vector<Data4*> m_tables;
    std::vector<PendingLock> m_pending;
};

} // namespace orquil::xbase
