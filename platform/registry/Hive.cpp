#include "platform/registry/Hive.h"
#include "platform/registry/Registry.h"

#include "platform/base/DebugOutput.h"
#include "platform/base/Text.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <vector>
#include <functional>
#include <mutex>
#include <thread>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orquil::registry {
namespace {

// Changes older than this many entries are pruned; a watcher that fell further behind is simply signalled.
constexpr std::int64_t kChangesKept = 4096;
// The old changes go in batches: a delete on every write would change one more page each time.
constexpr std::int64_t kPruneEvery = 64;
constexpr int kBusyTimeoutMs = 30000;
// The folder watch cannot see a parent folder renamed or replaced: the path is still checked
// on every this many calls.
constexpr unsigned kStatEvery = 64;
constexpr int kCheckpointBytes = 4 * 1024 * 1024;
// Keys with more values than this, or more bytes, are read a value at a time: a settings key
// holds a few dozen small values, and a long list read whole for one value would cost more.
constexpr std::int64_t kCachedValuesPerKey = 1024;
constexpr std::size_t kCachedBytesPerKey = 64 * 1024;
// All kept values together; past it the cache starts again empty.
constexpr std::size_t kCachedBytes = 1024 * 1024;
// Key links and key ids kept; past it they start again empty. A start opens a few hundred keys.
constexpr std::size_t kCachedLinks = 4096;
// A writer killed between its commit and its stamp announces nothing: kept values are read again
// after this long all the same (the change watch has its own such round).
constexpr auto kCachedFor = std::chrono::seconds(1);

struct SqlError {
    int rc;
};

// Writes still allowed before an injected I/O fault; negative when no fault is armed.
std::atomic<int> g_writesBeforeFault{-1};

// Windows FILETIME: 100-nanosecond intervals since 1601-01-01 UTC.
void DebugReport(const std::string& line)
{
    OutputDebugStringA((line + "\n").c_str());
}

std::int64_t NowFileTime()
{
    using namespace std::chrono;
    const auto since1970 = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return since1970 / 100 + 116444736000000000LL;
}

bool IsCorruption(int rc)
{
    rc &= 0xFF;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

LONG ToWinError(int rc)
{
    switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW: return ERROR_SUCCESS;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return ERROR_ACCESS_DENIED;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ERROR_BUSY;
    case SQLITE_NOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_FULL: return ERROR_DISK_FULL;
    case SQLITE_CANTOPEN: return ERROR_CANTOPEN;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return ERROR_REGISTRY_CORRUPT;
    case SQLITE_TOOBIG: return ERROR_INVALID_PARAMETER;
    default: return ERROR_REGISTRY_IO_FAILED;
    }
}

// The change log numbers its rows without AUTOINCREMENT: pruning never removes the newest row, so
// the numbers only grow, and a write spares the page of the sequence table. Hives made with
// AUTOINCREMENT keep it and read the same.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS hive_key(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    parent INTEGER,
    name TEXT NOT NULL,
    fold TEXT NOT NULL,
    last_write INTEGER NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS hive_key_by_name ON hive_key(parent, fold);
CREATE TABLE IF NOT EXISTS hive_value(
    key INTEGER NOT NULL,
    fold TEXT NOT NULL,
    name TEXT NOT NULL,
    position INTEGER NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    PRIMARY KEY(key, fold)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS hive_value_in_order ON hive_value(key, position);
CREATE TABLE IF NOT EXISTS hive_change(
    seq INTEGER PRIMARY KEY,
    path TEXT NOT NULL,
    filter INTEGER NOT NULL,
    tree INTEGER NOT NULL);
INSERT OR IGNORE INTO hive_key(id, parent, name, fold, last_write) VALUES(1, NULL, '', '', 0);
PRAGMA application_id = 1330794834;
PRAGMA user_version = 1;
)sql";

// What kSchema stamps and makes; a hive that has them all needs no write when it is opened.
constexpr int kApplicationId = 1330794834;
constexpr int kSchemaVersion = 1;
const char* const kSchemaObjects = "SELECT count(*) FROM sqlite_master WHERE name IN "
                                   "('hive_key', 'hive_key_by_name', 'hive_value', 'hive_value_in_order', "
                                   "'hive_change')";
constexpr int kSchemaObjectCount = 5;

// Binds and steps with errors turned into SqlError, resetting on scope exit.
class Statement {
public:
    explicit Statement(sqlite3_stmt* stmt) : m_stmt(stmt) {}
    ~Statement()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, std::int64_t value)
    {
        Check(sqlite3_bind_int64(m_stmt, index, value));
        return *this;
    }
    Statement& Bind(int index, const std::string& text)
    {
        Check(sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC));
        return *this;
    }
    Statement& BindBlob(int index, const void* data, std::size_t size)
    {
        // A zero-length blob, never NULL, so empty data keeps its type.
        if (size == 0)
            Check(sqlite3_bind_zeroblob(m_stmt, index, 0));
        else
            Check(sqlite3_bind_blob64(m_stmt, index, data, size, SQLITE_STATIC));
        return *this;
    }
    bool Step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw SqlError{rc};
    }
    std::int64_t Int(int column) { return sqlite3_column_int64(m_stmt, column); }
    bool IsNull(int column) { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
    std::string Text(int column)
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        const int n = sqlite3_column_bytes(m_stmt, column);
        return p ? std::string(p, static_cast<std::size_t>(n)) : std::string();
    }
    std::string Blob(int column)
    {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
        const int n = sqlite3_column_bytes(m_stmt, column);
        return p ? std::string(p, static_cast<std::size_t>(n)) : std::string();
    }

private:
    static void Check(int rc)
    {
        if (rc != SQLITE_OK)
            throw SqlError{rc};
    }
    sqlite3_stmt* m_stmt;
};

void AppendUtf8(std::string& out, std::uint32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Hives moved aside, for the user to be told: each file once, to the handler when there is one.
struct MovedAsideNotices {
    std::mutex lock;
    std::function<void(const std::string&)> handler;
    std::vector<std::string> pending;
};

MovedAsideNotices& Notices()
{
    static MovedAsideNotices notices;
    return notices;
}

void NoteHiveMovedAside(const std::string& kept)
{
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard guard(Notices().lock);
        if (!Notices().handler) {
            Notices().pending.push_back(kept);
            return;
        }
        handler = Notices().handler;
    }
    handler(kept);
}

} // namespace

std::string ToWtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::u16string FromWtf8(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        if (i + extra >= text.size()) {
            out.push_back(u'\uFFFD');
            break;
        }
        std::uint32_t c = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
        for (std::size_t k = 1; k <= extra; ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += extra + 1;
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::string FoldedName(std::u16string_view name)
{
    // Nearly every name is ASCII, where folding is lower-casing A-Z.
    std::string out;
    out.reserve(name.size());
    for (const char16_t c : name) {
        if (c >= 0x80)
            return ToWtf8(orquil::text::FoldCase(name));
        out.push_back(static_cast<char>(c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c));
    }
    return out;
}

// ---- HiveSession ----

sqlite3_stmt* HiveSession::Prepare(const char* sql)
{
    for (auto& [text, stmt] : m_hive.m_statements) {
        if (text == sql)
            return stmt;
    }
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(m_hive.m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK)
        throw SqlError{rc};
    m_hive.m_statements.emplace_back(sql, stmt);
    return stmt;
}

KeyId HiveSession::FindChild(KeyId parent, const std::string& fold)
{
    Statement s(Prepare("SELECT id FROM hive_key WHERE parent = ?1 AND fold = ?2"));
    s.Bind(1, parent).Bind(2, fold);
    return s.Step() ? s.Int(0) : 0;
}

bool HiveSession::KeyExists(KeyId key)
{
    Statement s(Prepare("SELECT 1 FROM hive_key WHERE id = ?1"));
    s.Bind(1, key);
    return s.Step();
}

void HiveSession::CountWrite()
{
    int left = g_writesBeforeFault.load();
    while (left >= 0) {
        if (left == 0) {
            g_writesBeforeFault.store(-1);
            throw SqlError{SQLITE_IOERR};
        }
        if (g_writesBeforeFault.compare_exchange_weak(left, left - 1))
            return;
    }
}

void SetWriteFaultForTest(int writesBeforeFault)
{
    g_writesBeforeFault.store(writesBeforeFault < 0 ? -1 : writesBeforeFault);
}

KeyId HiveSession::CreateChild(KeyId parent, const std::string& name, const std::string& fold)
{
    CountWrite();
    const std::int64_t now = NowFileTime();
    Statement s(Prepare("INSERT INTO hive_key(parent, name, fold, last_write) VALUES(?1, ?2, ?3, ?4)"));
    s.Bind(1, parent).Bind(2, name).Bind(3, fold).Bind(4, now);
    s.Step();
    m_changed = true;
    return sqlite3_last_insert_rowid(m_hive.m_db);
}

std::optional<KeyRow> HiveSession::ChildAt(KeyId parent, std::int64_t index)
{
    Statement s(Prepare("SELECT id, name, last_write FROM hive_key WHERE parent = ?1 ORDER BY fold LIMIT 1 OFFSET ?2"));
    s.Bind(1, parent).Bind(2, index);
    if (!s.Step())
        return std::nullopt;
    return KeyRow{s.Int(0), s.Text(1), s.Int(2)};
}

std::vector<KeyRow> HiveSession::Children(KeyId parent)
{
    Statement s(Prepare("SELECT id, name, last_write FROM hive_key WHERE parent = ?1 ORDER BY fold"));
    s.Bind(1, parent);
    std::vector<KeyRow> rows;
    while (s.Step())
        rows.push_back(KeyRow{s.Int(0), s.Text(1), s.Int(2)});
    return rows;
}

bool HiveSession::HasChildren(KeyId key)
{
    Statement s(Prepare("SELECT 1 FROM hive_key WHERE parent = ?1 LIMIT 1"));
    s.Bind(1, key);
    return s.Step();
}

std::optional<KeyRow> HiveSession::Key(KeyId key)
{
    Statement s(Prepare("SELECT id, name, last_write, IFNULL(parent, 0) FROM hive_key WHERE id = ?1"));
    s.Bind(1, key);
    if (!s.Step())
        return std::nullopt;
    return KeyRow{s.Int(0), s.Text(1), s.Int(2), s.Int(3)};
}

bool HiveSession::GetValue(KeyId key, const std::string& fold, ValueRow& out)
{
    Statement s(Prepare("SELECT name, type, data FROM hive_value WHERE key = ?1 AND fold = ?2"));
    s.Bind(1, key).Bind(2, fold);
    if (!s.Step())
        return false;
    out.name = s.Text(0);
    out.type = static_cast<DWORD>(s.Int(1));
    out.data = s.Blob(2);
    return true;
}

bool HiveSession::GetKeyValue(KeyId key, const std::string& fold, ValueRow& out, bool& keyExists)
{
    // The key and its value in one statement, so a read needs no transaction around two.
    Statement s(Prepare("SELECT v.name, v.type, v.data FROM hive_key k "
                        "LEFT JOIN hive_value v ON v.key = k.id AND v.fold = ?2 WHERE k.id = ?1"));
    s.Bind(1, key).Bind(2, fold);
    keyExists = s.Step();
    if (!keyExists || s.IsNull(1))
        return false;
    out.name = s.Text(0);
    out.type = static_cast<DWORD>(s.Int(1));
    out.data = s.Blob(2);
    return true;
}

std::optional<ValueRow> HiveSession::ValueAt(KeyId key, std::int64_t index)
{
    Statement s(Prepare("SELECT name, type, data FROM hive_value WHERE key = ?1 ORDER BY position LIMIT 1 OFFSET ?2"));
    s.Bind(1, key).Bind(2, index);
    if (!s.Step())
        return std::nullopt;
    return ValueRow{s.Text(0), static_cast<DWORD>(s.Int(1)), s.Blob(2)};
}

std::vector<ValueRow> HiveSession::Values(KeyId key)
{
    Statement s(Prepare("SELECT name, type, data FROM hive_value WHERE key = ?1 ORDER BY position"));
    s.Bind(1, key);
    std::vector<ValueRow> rows;
    while (s.Step())
        rows.push_back(ValueRow{s.Text(0), static_cast<DWORD>(s.Int(1)), s.Blob(2)});
    return rows;
}

void HiveSession::SetValue(KeyId key, const std::string& name, const std::string& fold, DWORD type, const void* data,
                           std::size_t size, bool touch)
{
    CountWrite();
    // An existing value keeps its name's case and its place in the enumeration order. Most writes
    // change a value that exists, so that is tried first: the insert has to find the next place.
    bool updated = false;
    {
        Statement s(Prepare("UPDATE hive_value SET type = ?3, data = ?4 WHERE key = ?1 AND fold = ?2"));
        s.Bind(1, key).Bind(2, fold).Bind(3, static_cast<std::int64_t>(type)).BindBlob(4, data, size);
        s.Step();
        updated = sqlite3_changes(m_hive.m_db) > 0;
    }
    if (!updated) {
        Statement s(
            Prepare("INSERT INTO hive_value(key, fold, name, position, type, data) "
                    "VALUES(?1, ?2, ?3, (SELECT IFNULL(MAX(position), 0) + 1 FROM hive_value WHERE key = ?1), ?4, ?5)"));
        s.Bind(1, key).Bind(2, fold).Bind(3, name).Bind(4, static_cast<std::int64_t>(type)).BindBlob(5, data, size);
        s.Step();
    }
    if (touch)
        Touch(key);
    else
        m_changed = true;
}

bool HiveSession::TouchExisting(KeyId key)
{
    Statement s(Prepare("UPDATE hive_key SET last_write = ?2 WHERE id = ?1"));
    s.Bind(1, key).Bind(2, NowFileTime());
    s.Step();
    m_changed = true;
    return sqlite3_changes(m_hive.m_db) > 0;
}

bool HiveSession::DeleteValue(KeyId key, const std::string& fold)
{
    Statement s(Prepare("DELETE FROM hive_value WHERE key = ?1 AND fold = ?2"));
    s.Bind(1, key).Bind(2, fold);
    s.Step();
    if (sqlite3_changes(m_hive.m_db) == 0)
        return false;
    Touch(key);
    return true;
}

void HiveSession::DeleteAllValues(KeyId key)
{
    Statement s(Prepare("DELETE FROM hive_value WHERE key = ?1"));
    s.Bind(1, key);
    s.Step();
    m_changed = true;
}

void HiveSession::DeleteTree(KeyId key)
{
    std::vector<KeyId> ids;
    {
        Statement s(Prepare("WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
                            "SELECT k.id FROM hive_key k JOIN tree t ON k.parent = t.id) SELECT id FROM tree"));
        s.Bind(1, key);
        while (s.Step())
            ids.push_back(s.Int(0));
    }
    for (KeyId id : ids) {
        CountWrite();
        DeleteAllValues(id);
        Statement s(Prepare("DELETE FROM hive_key WHERE id = ?1"));
        s.Bind(1, id);
        s.Step();
    }
    m_changed = true;
}

void HiveSession::Touch(KeyId key)
{
    Statement s(Prepare("UPDATE hive_key SET last_write = ?2 WHERE id = ?1"));
    s.Bind(1, key).Bind(2, NowFileTime());
    s.Step();
    m_changed = true;
}

KeyInfo HiveSession::Info(KeyId key)
{
    KeyInfo info;
    for (const KeyRow& row : Children(key)) {
        ++info.subKeys;
        info.maxSubKeyLength = std::max(info.maxSubKeyLength, static_cast<DWORD>(FromWtf8(row.name).size()));
    }
    for (const ValueRow& row : Values(key)) {
        ++info.values;
        info.maxValueNameLength = std::max(info.maxValueNameLength, static_cast<DWORD>(FromWtf8(row.name).size()));
        info.maxValueLength = std::max(info.maxValueLength, static_cast<DWORD>(row.data.size()));
    }
    if (auto row = Key(key))
        info.lastWrite = row->lastWrite;
    return info;
}

void HiveSession::RecordChange(const std::string& path, DWORD filter, bool tree)
{
    Statement s(Prepare("INSERT INTO hive_change(path, filter, tree) VALUES(?1, ?2, ?3)"));
    s.Bind(1, path).Bind(2, static_cast<std::int64_t>(filter)).Bind(3, tree ? 1 : 0);
    s.Step();
    const std::int64_t seq = sqlite3_last_insert_rowid(m_hive.m_db);
    if (seq % kPruneEvery == 0) {
        Statement prune(Prepare("DELETE FROM hive_change WHERE seq <= ?1"));
        prune.Bind(1, seq - kChangesKept);
        prune.Step();
    }
    m_changed = true;
}

void HiveSession::BeginRead()
{
    if (m_inTransaction)
        return;
    const int rc = m_hive.ExecPrepared("BEGIN");
    if (rc != SQLITE_OK)
        throw SqlError{rc};
    m_inTransaction = true;
}

std::int64_t HiveSession::LastChange()
{
    Statement s(Prepare("SELECT IFNULL(MAX(seq), 0) FROM hive_change"));
    return s.Step() ? s.Int(0) : 0;
}

std::uint64_t HiveSession::Generation() const
{
    return m_hive.m_generation;
}

// ---- Hive ----

Hive::Hive(fs::path file)
    : m_file(std::move(file)), m_fileName(m_file.filename().string()), m_stampName(m_fileName + ".changes")
{
}

Hive::~Hive()
{
    std::lock_guard lock(m_mutex);
    CloseLocked();
    CloseWatchLocked();
}

std::shared_ptr<Hive> Hive::Open(const fs::path& file)
{
    std::shared_ptr<Hive> hive(new (std::nothrow) Hive(file));
    if (!hive)
        return nullptr;
    std::lock_guard lock(hive->m_mutex);
    if (hive->OpenLocked() != ERROR_SUCCESS) {
        // Nothing usable on disk: serve an empty hive that refuses writes.
        hive->CloseLocked();
        hive->m_memory = true;
        hive->OpenLocked();
    }
    return hive;
}

std::shared_ptr<Hive> Hive::EmptyReadOnly(const fs::path& label)
{
    std::shared_ptr<Hive> hive(new (std::nothrow) Hive(label));
    if (!hive)
        return nullptr;
    std::lock_guard lock(hive->m_mutex);
    hive->m_memory = true;
    hive->OpenLocked();
    return hive;
}

std::shared_ptr<Hive> Hive::OpenToRead(const fs::path& file)
{
    std::shared_ptr<Hive> hive(new (std::nothrow) Hive(file));
    if (!hive)
        return nullptr;
    std::lock_guard lock(hive->m_mutex);
    hive->m_readOnly = true;
    if (hive->OpenLocked() != ERROR_SUCCESS)
        return nullptr;
    return hive;
}

fs::path Hive::StampFile() const
{
    return m_file.string() + ".changes";
}

bool Hive::Writable()
{
    std::lock_guard lock(m_mutex);
    return m_writable;
}

int Hive::Exec(const char* sql)
{
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
}

int Hive::ExecPrepared(const char* sql)
{
    // Transaction control runs on every call: it is prepared once, like the other statements,
    // instead of being parsed again each time.
    sqlite3_stmt* stmt = nullptr;
    for (auto& [text, prepared] : m_statements) {
        if (text == sql) {
            stmt = prepared;
            break;
        }
    }
    if (!stmt) {
        const int rc = sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        if (rc != SQLITE_OK)
            return rc;
        m_statements.emplace_back(sql, stmt);
    }
    int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

void Hive::DropCacheLocked()
{
    m_cache.clear();
    m_cacheBytes = 0;
    m_links.clear();
    m_keyExists.clear();
}

void Hive::CloseLocked()
{
    DropCacheLocked();
    for (auto& entry : m_statements)
        sqlite3_finalize(entry.second);
    m_statements.clear();
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
    if (m_stampFd >= 0)
        ::close(m_stampFd);
    m_stampFd = -1;
    m_writable = false;
}

LONG Hive::OpenLocked()
{
    bool corrupt = false;
    LONG rc = OpenConnection(corrupt);
    if (corrupt && !m_readOnly) {
        CloseLocked();
        MoveAsideLocked();
        ++m_generation;
        corrupt = false;
        rc = OpenConnection(corrupt);
    }
    if (rc != ERROR_SUCCESS)
        CloseLocked();
    return rc;
}

LONG Hive::OpenConnection(bool& corrupt)
{
    if (m_memory) {
        if (sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            return ERROR_NOT_ENOUGH_MEMORY;
        const int rc = Exec(kSchema);
        m_writable = false;
        return rc == SQLITE_OK ? ERROR_SUCCESS : ToWinError(rc);
    }

    const std::string path = m_file.string();
    // A hive opened only to read goes straight to the read-only open below.
    int rc = SQLITE_CANTOPEN;
    if (!m_readOnly)
        rc = sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        std::error_code ec;
        if (!fs::exists(m_file, ec))
            return ToWinError(rc);
        rc = sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK)
            return ToWinError(rc);
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // Keep the -wal and -shm files after the last close, so that users who may only read the
    // hive (a machine hive) can still open it in WAL mode.
    int persist = 1;
    sqlite3_file_control(m_db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);

    // The watch goes up before the identity is taken, so no replacement falls between the two.
    if (!m_readOnly)
        WatchFolderLocked();
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        m_device = st.st_dev;
        m_inode = st.st_ino;
    }
    m_writable = sqlite3_db_readonly(m_db, "main") == 0;

    if (m_writable) {
        rc = PrepareWritableLocked();
        if (rc == SQLITE_OK)
            SetCheckpointLocked();
    } else {
        rc = Exec("SELECT count(*) FROM hive_key");
        if ((rc & 0xFF) == SQLITE_READONLY || (rc & 0xFF) == SQLITE_CANTOPEN) {
            // No -wal/-shm files and no right to create them: nobody has the hive open for
            // writing, so reading the file as it stands is exact.
            CloseLocked();
            const std::string uri = "file:" + path + "?immutable=1";
            rc = sqlite3_open_v2(uri.c_str(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
            if (rc == SQLITE_OK)
                rc = Exec("SELECT count(*) FROM hive_key");
        }
    }
    if (IsCorruption(rc)) {
        corrupt = true;
        return ERROR_REGISTRY_CORRUPT;
    }
    if (rc != SQLITE_OK)
        DebugReport("registry: cannot open hive " + path + ": " + (m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc)));
    return rc == SQLITE_OK ? ERROR_SUCCESS : ToWinError(rc);
}

int Hive::PrepareWritableLocked()
{
    // Two processes opening a new hive at once can each hold the shared lock the other's switch
    // to WAL must wait out; SQLite answers SQLITE_BUSY at once there instead of calling the busy
    // handler, as waiting would deadlock. Each attempt backs off, so one of them goes first.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        // Values are small and a write touches three pages (the key's stamp, the value, the change
        // log): small pages keep the journal, and what has to be flushed, small. Only a new hive
        // takes it; an existing one keeps its page size.
        int rc = Exec("PRAGMA page_size = 1024");
        if (rc == SQLITE_OK)
            rc = Exec("PRAGMA journal_mode = WAL");
        if (rc == SQLITE_OK)
            rc = Exec("PRAGMA synchronous = NORMAL");
        // A hive that is already current is only read: the schema transaction wrote its header
        // page on every open, and that commit could fold a long journal back on the caller's time.
        bool current = false;
        if (rc == SQLITE_OK)
            rc = SchemaCurrentLocked(current);
        if (rc == SQLITE_OK && current)
            return SQLITE_OK;
        if (rc == SQLITE_OK)
            rc = Exec("BEGIN IMMEDIATE");
        if (rc == SQLITE_OK) {
            rc = Exec(kSchema);
            if (rc == SQLITE_OK)
                rc = Exec("COMMIT");
            if (rc != SQLITE_OK)
                Exec("ROLLBACK");
        }
        if ((rc & 0xFF) != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline)
            return rc;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

int Hive::SchemaCurrentLocked(bool& current)
{
    current = false;
    // Each check is one statement in its own read; a hive that is being made meanwhile fails one
    // of them and goes through the schema transaction, which waits for the other maker.
    const auto single = [this](const char* sql, int& value) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(stmt);
            value = rc == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : 0;
            rc = rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
        }
        sqlite3_finalize(stmt);
        return rc;
    };
    int value = 0;
    int rc = single("PRAGMA application_id", value);
    if (rc != SQLITE_OK || value != kApplicationId)
        return rc;
    rc = single("PRAGMA user_version", value);
    if (rc != SQLITE_OK || value != kSchemaVersion)
        return rc;
    rc = single(kSchemaObjects, value);
    if (rc != SQLITE_OK || value != kSchemaObjectCount)
        return rc;
    rc = single("SELECT count(*) FROM hive_key WHERE id = 1", value);
    current = rc == SQLITE_OK && value == 1;
    return rc;
}

void Hive::SetCheckpointLocked()
{
    // The journal is folded back after about as many bytes as with SQLite's usual 1000 pages of
    // 4 KiB: with small pages, counting pages would fold (and flush to disk) four times as often.
    sqlite3_stmt* stmt = nullptr;
    int pageSize = 4096;
    if (sqlite3_prepare_v2(m_db, "PRAGMA page_size", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        pageSize = std::max(512, sqlite3_column_int(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_wal_autocheckpoint(m_db, std::max(1000, kCheckpointBytes / pageSize));
}

void Hive::FoldJournal()
{
    std::lock_guard lock(m_mutex);
    if (!m_db || !m_writable)
        return;
    // Without a busy handler the fold stops where another reader or writer is, which is safe.
    sqlite3_busy_timeout(m_db, 0);
    sqlite3_wal_checkpoint_v2(m_db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
}

void Hive::MoveAsideLocked()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string aside = m_file.string() + ".corrupt-" + stamp;
    std::error_code ec;
    for (int n = 2; fs::exists(aside, ec) && n < 1000; ++n)
        aside = m_file.string() + ".corrupt-" + stamp + "-" + std::to_string(n);

    // The hive is renamed, never deleted or truncated; its journal files follow it.
    if (::rename(m_file.c_str(), aside.c_str()) != 0) {
        DebugReport("registry: hive " + m_file.string() + " is corrupt and cannot be moved aside (" +
                    std::strerror(errno) + ")");
        return;
    }
    for (const char* suffix : {"-wal", "-shm"})
        ::rename((m_file.string() + suffix).c_str(), (aside + suffix).c_str());
    DebugReport("registry: hive " + m_file.string() + " was corrupt; moved aside to " + aside +
                "; continuing with an empty hive");
    NoteHiveMovedAside(aside);
}

bool Hive::ReplacedLocked()
{
    if (m_memory || !m_db)
        return !m_memory && !m_db;
    // The events are read on every call, also those that stat the path: the kept values go with
    // any change announced since the last call.
    const bool event = m_watchFd < 0 || FolderEventLocked();
    if (m_watchFd >= 0 && !event && ++m_callsSinceStat < kStatEvery)
        return false;
    m_callsSinceStat = 0;
    struct stat st {};
    if (::stat(m_file.c_str(), &st) != 0)
        return true;
    return static_cast<std::uint64_t>(st.st_dev) != m_device || static_cast<std::uint64_t>(st.st_ino) != m_inode;
}

void Hive::WatchFolderLocked()
{
    CloseWatchLocked();
    m_watchFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_watchFd < 0)
        return;
    // The folder only for its names: watching its files' writes queued an event for every page
    // SQLite wrote to the journal. The stamp file's writes are watched on the file itself.
    const uint32_t mask =
        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    m_folderWd = ::inotify_add_watch(m_watchFd, m_file.parent_path().c_str(), mask);
    if (m_folderWd < 0) {
        CloseWatchLocked();
        return;
    }
    WatchStampLocked();
}

void Hive::WatchStampLocked()
{
    // Every committed change in any process ends with a write of the stamp. A stamp not made yet
    // is watched once the folder reports its name.
    m_stampWd = ::inotify_add_watch(m_watchFd, StampFile().c_str(), IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB);
}

void Hive::CloseWatchLocked()
{
    if (m_watchFd >= 0)
        ::close(m_watchFd);
    m_watchFd = -1;
    m_folderWd = -1;
    m_stampWd = -1;
}

bool Hive::FolderEventLocked()
{
    // Events queue in the kernel during the other process's rename or unlink, so whatever
    // happened before this call is already readable here.
    // Writes to the hive's own file are the journal folded back: the same contents.
    constexpr uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    bool hit = false;
    bool changed = false;    // a change committed somewhere: the kept values may be old
    bool lost = false;       // the folder itself went: the watch sees nothing more
    bool stampNamed = false; // the stamp was made, replaced or removed: its watch is set anew
    alignas(inotify_event) char buffer[4096];
    // A read that left room for the longest event emptied the queue: no second read is needed
    // to learn that.
    constexpr ssize_t kRoomForAnother = ssize_t(sizeof buffer) - ssize_t(sizeof(inotify_event) + NAME_MAX + 1);
    for (;;) {
        const ssize_t n = ::read(m_watchFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n < 0 && errno != EAGAIN) {
                // A watch that cannot be read is no watch: stat the path on every call.
                CloseWatchLocked();
                DropCacheLocked();
                return true;
            }
            break;
        }
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->wd == m_stampWd && m_stampWd >= 0) {
                changed = true;
                if (event->mask & IN_IGNORED)
                    m_stampWd = -1;
            } else if (event->wd != m_folderWd) {
                // A stamp watch given up before (its IN_IGNORED read already).
            } else if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                hit = lost = true;
            } else if (event->mask & IN_Q_OVERFLOW) {
                hit = true;
            } else if (event->len > 0 && (event->mask & kNameEvents) && m_fileName == event->name) {
                hit = true;
            } else if (event->len > 0 && m_stampName == event->name) {
                changed = stampNamed = true;
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
        if (n <= kRoomForAnother)
            break;
    }
    if (lost) {
        CloseWatchLocked();
    } else if (stampNamed) {
        // A replaced stamp is another file: the old watch and descriptor follow the old one, where
        // no other process would see this one's stamps.
        if (m_stampWd >= 0)
            ::inotify_rm_watch(m_watchFd, m_stampWd);
        WatchStampLocked();
        if (m_stampFd >= 0)
            ::close(m_stampFd);
        m_stampFd = -1;
    }
    if (hit || changed)
        DropCacheLocked();
    return hit;
}

void Hive::StampLocked(std::int64_t seq)
{
    if (m_stampFd < 0)
        m_stampFd = ::open(StampFile().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (m_stampFd >= 0) {
        const std::uint64_t value = static_cast<std::uint64_t>(seq);
        [[maybe_unused]] ssize_t n = ::pwrite(m_stampFd, &value, sizeof value, 0);
    }
}

LONG Hive::Run(bool write, std::uint64_t generation, const std::function<LONG(HiveSession&)>& body)
{
    return Run(write ? RunMode::Write : RunMode::Read, generation, body);
}

LONG Hive::Run(RunMode mode, std::uint64_t generation, const std::function<LONG(HiveSession&)>& body)
{
    const bool write = mode == RunMode::Write;
    std::lock_guard lock(m_mutex);
    // Whatever the body writes, and even when it fails, no value kept from before it is trusted.
    if (write)
        DropCacheLocked();
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (ReplacedLocked()) {
            CloseLocked();
            ++m_generation;
            OpenLocked();
        }
        if (!m_db)
            return ERROR_CANTOPEN;
        if (generation != 0 && generation != m_generation)
            return ERROR_KEY_DELETED;
        if (write && !m_writable)
            return ERROR_ACCESS_DENIED;

        // A body of one statement reads one consistent state without a transaction of its own.
        const bool transaction = mode == RunMode::Read || mode == RunMode::Write;
        int rc = transaction ? ExecPrepared(write ? "BEGIN IMMEDIATE" : "BEGIN") : SQLITE_OK;
        LONG result = ERROR_SUCCESS;
        HiveSession session(*this);
        if (rc == SQLITE_OK) {
            try {
                result = body(session);
            } catch (const SqlError& e) {
                rc = e.rc;
            } catch (const std::bad_alloc&) {
                result = ERROR_NOT_ENOUGH_MEMORY;
            }
            if (rc == SQLITE_OK && result == ERROR_SUCCESS && write) {
                rc = ExecPrepared("COMMIT");
                if (rc != SQLITE_OK)
                    ExecPrepared("ROLLBACK");
            } else if (transaction || session.m_inTransaction) {
                ExecPrepared("ROLLBACK");
            }
        }
        if (rc == SQLITE_OK) {
            if (write && result == ERROR_SUCCESS && session.m_changed)
                StampLocked(sqlite3_last_insert_rowid(m_db));
            return result;
        }
        if (!IsCorruption(rc))
            return ToWinError(rc);
        if (m_readOnly)
            return ERROR_REGISTRY_CORRUPT;
        CloseLocked();
        MoveAsideLocked();
        ++m_generation;
        OpenLocked();
        if (generation != 0)
            return ERROR_KEY_DELETED;
    }
    return ERROR_REGISTRY_CORRUPT;
}

const Hive::CachedKey& Hive::KeptValuesLocked(HiveSession& s, KeyId key, std::chrono::steady_clock::time_point now)
{
    auto found = m_cache.find(key);
    if (found != m_cache.end() && now - found->second.read > kCachedFor) {
        m_cacheBytes -= found->second.bytes;
        m_cache.erase(found);
        found = m_cache.end();
    }
    if (found != m_cache.end())
        return found->second;
    // The key and all its values in one statement: one state of the hive.
    CachedKey loaded;
    loaded.whole = true;
    loaded.read = now;
    std::size_t bytes = 0;
    Statement st(s.Prepare("SELECT v.fold, v.name, v.type, v.data FROM hive_key k "
                           "LEFT JOIN hive_value v ON v.key = k.id WHERE k.id = ?1 ORDER BY v.position LIMIT ?2"));
    st.Bind(1, key).Bind(2, kCachedValuesPerKey + 1);
    std::int64_t rows = 0;
    while (st.Step()) {
        loaded.exists = true;
        if (st.IsNull(2))
            break;
        ValueRow row{st.Text(1), static_cast<DWORD>(st.Int(2)), st.Blob(3)};
        std::string rowFold = st.Text(0);
        bytes += 2 * rowFold.size() + row.name.size() + row.data.size() + sizeof(ValueRow) + sizeof(std::size_t);
        if (++rows > kCachedValuesPerKey || bytes > kCachedBytesPerKey) {
            loaded.whole = false;
            loaded.values.clear();
            loaded.byFold.clear();
            bytes = 0;
            break;
        }
        loaded.byFold.emplace(std::move(rowFold), loaded.values.size());
        loaded.values.push_back(std::move(row));
    }
    if (m_cacheBytes + bytes > kCachedBytes) {
        m_cache.clear();
        m_cacheBytes = 0;
    }
    loaded.bytes = bytes;
    m_cacheBytes += bytes;
    return m_cache.emplace(key, std::move(loaded)).first->second;
}

LONG Hive::ReadValue(std::uint64_t generation, KeyId key, const std::string& fold, ValueRow& out)
{
    return Run(RunMode::SingleRead, generation, [&](HiveSession& s) -> LONG {
        const auto single = [&]() -> LONG {
            bool keyExists = false;
            if (s.GetKeyValue(key, fold, out, keyExists))
                return ERROR_SUCCESS;
            return keyExists ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
        };
        // Without the watch, another process's writes would go unseen.
        if (m_watchFd < 0)
            return single();
        const CachedKey& cached = KeptValuesLocked(s, key, std::chrono::steady_clock::now());
        if (!cached.exists)
            return ERROR_KEY_DELETED; // key ids are never reused
        if (!cached.whole)
            return single();
        const auto value = cached.byFold.find(fold);
        if (value == cached.byFold.end())
            return ERROR_FILE_NOT_FOUND;
        out = cached.values[value->second];
        return ERROR_SUCCESS;
    });
}

LONG Hive::ValueAt(std::uint64_t generation, KeyId key, std::int64_t index, ValueRow& out)
{
    return Run(RunMode::ReadOnDemand, generation, [&](HiveSession& s) -> LONG {
        if (m_watchFd >= 0) {
            const CachedKey& cached = KeptValuesLocked(s, key, std::chrono::steady_clock::now());
            if (!cached.exists)
                return ERROR_KEY_DELETED;
            if (cached.whole) {
                if (index < 0 || static_cast<std::size_t>(index) >= cached.values.size())
                    return ERROR_NO_MORE_ITEMS;
                out = cached.values[static_cast<std::size_t>(index)];
                return ERROR_SUCCESS;
            }
        }
        s.BeginRead();
        if (!s.KeyExists(key))
            return ERROR_KEY_DELETED;
        std::optional<ValueRow> row = s.ValueAt(key, index);
        if (!row)
            return ERROR_NO_MORE_ITEMS;
        out = std::move(*row);
        return ERROR_SUCCESS;
    });
}

LONG Hive::WalkPath(std::uint64_t generation, KeyId from, const std::vector<PathPart>& parts, KeyId& found,
                    std::size_t& depth, std::uint64_t& foundGeneration)
{
    return Run(RunMode::ReadOnDemand, generation, [&](HiveSession& s) -> LONG {
        // Without the watch, another process's keys would go unseen: every link is read.
        const bool keep = m_watchFd >= 0;
        const auto now = std::chrono::steady_clock::now();
        if (keep && m_links.size() + m_keyExists.size() >= kCachedLinks) {
            m_links.clear();
            m_keyExists.clear();
        }
        bool exists = false;
        const auto known = keep ? m_keyExists.find(from) : m_keyExists.end();
        if (known != m_keyExists.end() && now - known->second.read <= kCachedFor) {
            exists = known->second.exists;
        } else {
            s.BeginRead();
            exists = s.KeyExists(from);
            if (keep)
                m_keyExists[from] = CachedExistence{exists, now};
        }
        if (!exists)
            return ERROR_KEY_DELETED; // key ids are never reused
        found = from;
        depth = 0;
        std::string link;
        for (const PathPart& part : parts) {
            link.assign(reinterpret_cast<const char*>(&found), sizeof found);
            link += part.fold;
            KeyId child = 0;
            const auto kept = keep ? m_links.find(link) : m_links.end();
            if (kept != m_links.end() && now - kept->second.read <= kCachedFor) {
                child = kept->second.child;
            } else {
                s.BeginRead();
                child = s.FindChild(found, part.fold);
                if (keep)
                    m_links[link] = CachedLink{child, now};
            }
            if (!child)
                break;
            found = child;
            ++depth;
        }
        foundGeneration = m_generation;
        return ERROR_SUCCESS;
    });
}

LONG Hive::ChangesSince(std::int64_t seq, std::vector<ChangeRow>& out, std::int64_t& oldestKept,
                        std::uint64_t& generation)
{
    out.clear();
    oldestKept = 0;
    LONG rc = Run(false, 0, [&](HiveSession& s) {
        {
            Statement st(s.Prepare("SELECT IFNULL(MIN(seq), 0) FROM hive_change"));
            if (st.Step())
                oldestKept = st.Int(0);
        }
        Statement st(s.Prepare("SELECT seq, path, filter, tree FROM hive_change WHERE seq > ?1 ORDER BY seq"));
        st.Bind(1, seq);
        while (st.Step())
            out.push_back(ChangeRow{st.Int(0), st.Text(1), static_cast<DWORD>(st.Int(2)), st.Int(3) != 0});
        generation = m_generation;
        return ERROR_SUCCESS;
    });
    return rc;
}

void SetHiveMovedAsideHandler(std::function<void(const std::string& keptFile)> handler)
{
    std::vector<std::string> pending;
    {
        std::lock_guard guard(Notices().lock);
        Notices().handler = handler;
        if (handler)
            pending.swap(Notices().pending);
    }
    for (const std::string& kept : pending)
        handler(kept);
}

} // namespace orquil::registry
