#pragma once
// One hive: a SQLite database holding a tree of keys with typed values (layout in docs/registry.md).
// Internal to the registry layer; the Reg* calls are the public face.

#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace orquil::registry {

using KeyId = std::int64_t;
inline constexpr KeyId kRootKey = 1;

/// Names travel inside the layer as WTF-8 (UTF-8 that also carries lone surrogates), which keeps
/// any UTF-16 name exact and sorts byte-wise in code-point order.
std::string ToWtf8(std::u16string_view text);
std::u16string FromWtf8(std::string_view text);
/// The case-folded form under which names are looked up and ordered.
std::string FoldedName(std::u16string_view name);

struct KeyRow {
    KeyId id = 0;
    std::string name; // WTF-8, as created
    std::int64_t lastWrite = 0;
    KeyId parent = 0; // filled by HiveSession::Key only
};

struct ValueRow {
    std::string name; // WTF-8, as first set
    DWORD type = 0;
    std::string data; // the bytes as given
};

/// One component of a key path: the name as given and its folded form.
struct PathPart {
    std::string name; // WTF-8 as given
    std::string fold;
};

struct ChangeRow {
    std::int64_t seq = 0;
    std::string path; // folded key path, components joined by '\'
    DWORD filter = 0;
    bool tree = false; // the key and everything below it changed (deleted)
};

struct KeyInfo {
    DWORD subKeys = 0;
    DWORD maxSubKeyLength = 0; // UTF-16 units, no terminator
    DWORD values = 0;
    DWORD maxValueNameLength = 0;
    DWORD maxValueLength = 0; // bytes
    std::int64_t lastWrite = 0;
};

/// Statements of one transaction. Failures of SQLite surface as exceptions caught by Hive::Run.
class HiveSession {
public:
    KeyId FindChild(KeyId parent, const std::string& fold);
    bool KeyExists(KeyId key);
    KeyId CreateChild(KeyId parent, const std::string& name, const std::string& fold);
    std::optional<KeyRow> ChildAt(KeyId parent, std::int64_t index);
    std::vector<KeyRow> Children(KeyId parent);
    bool HasChildren(KeyId key);
    std::optional<KeyRow> Key(KeyId key);

    bool GetValue(KeyId key, const std::string& fold, ValueRow& out);
    /// GetValue with the key's existence: keyExists is false for a deleted key.
    bool GetKeyValue(KeyId key, const std::string& fold, ValueRow& out, bool& keyExists);
    std::optional<ValueRow> ValueAt(KeyId key, std::int64_t index);
    std::vector<ValueRow> Values(KeyId key);
    /// touch: also stamps the key's last write (callers that stamped it already pass false).
    void SetValue(KeyId key, const std::string& name, const std::string& fold, DWORD type, const void* data,
                  std::size_t size, bool touch = true);
    bool DeleteValue(KeyId key, const std::string& fold);
    void DeleteAllValues(KeyId key);

    /// Deletes the key, its values and everything below it.
    void DeleteTree(KeyId key);
    void Touch(KeyId key);
    /// Touch that tells whether the key still exists.
    bool TouchExisting(KeyId key);
    KeyInfo Info(KeyId key);

    /// Starts the read transaction of a RunMode::ReadOnDemand body (once; later calls do nothing).
    void BeginRead();

    /// Records a change for the watchers of that key path (see ChangeNotifier).
    void RecordChange(const std::string& path, DWORD filter, bool tree);
    /// The newest change sequence number (0 when none).
    std::int64_t LastChange();
    /// Changes when the database behind the hive is replaced (moved aside, deleted); key ids of
    /// an older generation are meaningless.
    std::uint64_t Generation() const;

private:
    friend class Hive;
    explicit HiveSession(class Hive& hive) : m_hive(hive) {}
    sqlite3_stmt* Prepare(const char* sql);
    /// Counts a write towards an injected fault (SetWriteFaultForTest); throws when it is due.
    void CountWrite();
    Hive& m_hive;
    bool m_changed = false;
    bool m_inTransaction = false;
};

enum class RunMode {
    Read,       ///< a read transaction around the body
    Write,      ///< an immediate write transaction, committed on success
    SingleRead, ///< a body of one reading statement, which sees one state without a transaction
    /// A read whose transaction starts when the body first needs more than kept state
    /// (HiveSession::BeginRead); a body answered from memory runs no statement at all.
    ReadOnDemand,
};

class Hive {
public:
    /// Opens (creating when allowed) the hive file. Never fails: a hive that cannot be opened at
    /// all behaves as an empty, read-only one. A corrupt file is moved aside and replaced.
    static std::shared_ptr<Hive> Open(const std::filesystem::path& file);
    /// An empty hive that nobody may write (a machine hive that does not exist and cannot be made).
    static std::shared_ptr<Hive> EmptyReadOnly(const std::filesystem::path& label);
    /// Opens an existing hive for a few reads and no more: read-only, without the folder watch
    /// (whose teardown waits on the kernel) or any journal and schema set-up, and a corrupt file
    /// is left where it is. nullptr when the file cannot be read as a hive.
    static std::shared_ptr<Hive> OpenToRead(const std::filesystem::path& file);
    ~Hive();
    Hive(const Hive&) = delete;
    Hive& operator=(const Hive&) = delete;

    const std::filesystem::path& File() const { return m_file; }
    /// The file whose modification announces committed changes to other processes.
    std::filesystem::path StampFile() const;
    bool Writable();

    /// Runs body inside one transaction (immediate for writes) and commits when it answers
    /// ERROR_SUCCESS. generation 0 means the body starts from the root and may be retried on a
    /// fresh hive after corruption; otherwise a mismatch answers ERROR_KEY_DELETED.
    LONG Run(bool write, std::uint64_t generation, const std::function<LONG(HiveSession&)>& body);
    LONG Run(RunMode mode, std::uint64_t generation, const std::function<LONG(HiveSession&)>& body);

    /// Folds the journal back into the file and empties it, giving way at once to anyone else
    /// using the hive (the journal then stays as it is). The next process to open the hive has
    /// no journal to read through first.
    void FoldJournal();

    /// One value as RegQueryValueEx answers it: ERROR_FILE_NOT_FOUND for a missing value,
    /// ERROR_KEY_DELETED for a key that is gone (or of another generation). A settings load reads
    /// dozens of values of one key, so the first read takes all of the key's values and the next
    /// ones are answered from them, until a write: this process's, or another's announced by the
    /// stamp file (see StampFile), which the folder watch sees before that write returns.
    LONG ReadValue(std::uint64_t generation, KeyId key, const std::string& fold, ValueRow& out);

    /// Follows parts down from the key `from`: found is the last key that exists and depth how many
    /// parts matched; foundGeneration the hive generation they belong to. ERROR_KEY_DELETED when
    /// `from` is gone. Keys are opened over and over by path, so the links followed are kept as
    /// values are, and go on the same events.
    LONG WalkPath(std::uint64_t generation, KeyId from, const std::vector<PathPart>& parts, KeyId& found,
                  std::size_t& depth, std::uint64_t& foundGeneration);

    /// The value at index in the key's creation order, as RegEnumValue answers it: answered from
    /// the kept values of the key when they are kept whole.
    LONG ValueAt(std::uint64_t generation, KeyId key, std::int64_t index, ValueRow& out);

    /// Changes after seq, and the oldest sequence number still kept (older ones were pruned).
    LONG ChangesSince(std::int64_t seq, std::vector<ChangeRow>& out, std::int64_t& oldestKept,
                      std::uint64_t& generation);

private:
    friend class HiveSession;
    explicit Hive(std::filesystem::path file);

    LONG OpenLocked();
    LONG OpenConnection(bool& corrupt);
    int PrepareWritableLocked();
    /// Whether the hive carries this version's stamp, tables and root key (then opening it writes
    /// nothing); an SQLite error when it cannot be read.
    int SchemaCurrentLocked(bool& current);
    void SetCheckpointLocked();
    void CloseLocked();
    void MoveAsideLocked();
    bool ReplacedLocked();
    void WatchFolderLocked();
    bool FolderEventLocked();
    void CloseWatchLocked();
    void WatchStampLocked();
    void DropCacheLocked();
    struct CachedKey;
    /// The kept values of key, read now (one statement) when they are not kept or too old.
    const CachedKey& KeptValuesLocked(HiveSession& s, KeyId key, std::chrono::steady_clock::time_point now);
    int Exec(const char* sql);
    int ExecPrepared(const char* sql);
    void StampLocked(std::int64_t seq);

    std::mutex m_mutex;
    std::filesystem::path m_file; // empty for a memory-only hive
    sqlite3* m_db = nullptr;
    std::vector<std::pair<const char*, sqlite3_stmt*>> m_statements;
    bool m_writable = false;
    bool m_memory = false;
    bool m_readOnly = false; // opened by OpenToRead
    std::uint64_t m_generation = 1;
    std::uint64_t m_device = 0;
    std::uint64_t m_inode = 0;
    int m_stampFd = -1;
    // inotify on the hive's folder: while it reports nothing about the hive's name, the file is
    // the one that was opened and a call needs no stat of the path.
    int m_watchFd = -1;
    int m_folderWd = -1;
    int m_stampWd = -1; // the stamp file's own watch, -1 while it has none
    unsigned m_callsSinceStat = 0;
    // The names the folder watch reports, taken once: they are compared on every call.
    std::string m_fileName;
    std::string m_stampName;

    // The values of keys read lately, by key id; only kept while the folder watch works.
    struct CachedKey {
        bool exists = false;
        bool whole = false; // false: too many values to keep, each read asks the hive
        std::chrono::steady_clock::time_point read;
        std::size_t bytes = 0;
        std::vector<ValueRow> values;                   // in creation order (RegEnumValue's)
        std::unordered_map<std::string, std::size_t> byFold; // index into values
    };
    std::unordered_map<KeyId, CachedKey> m_cache;
    std::size_t m_cacheBytes = 0;
    // Key links walked lately: the parent's id followed by the folded name, to the child's id (0
    // when there is none); and whether a key id exists. Kept and dropped with the values.
    struct CachedLink {
        KeyId child = 0;
        std::chrono::steady_clock::time_point read;
    };
    std::unordered_map<std::string, CachedLink> m_links;
    struct CachedExistence {
        bool exists = false;
        std::chrono::steady_clock::time_point read;
    };
    std::unordered_map<KeyId, CachedExistence> m_keyExists;
};

} // namespace orquil::registry
