/*
 * Carries one catalogue table through its life on disk: creating, opening with repair, field
 * access by name, seeks by ID, locks, packing, export, rebuild and merge. The work goes through
 * m_data, the engine's handle, and through field maps that BuildFieldMaps fills once a table is
 * open, so fields can be asked for only after that. MapEngineResult turns engine codes into kDB
 * results. Bulk mode sets m_held, which lets the lock and unlock methods pass over the engine.
 * Rebuild and merge walk the source's rows here and leave the work on a row to methods such as
 * AppendRebuiltRecord and MatchMergeRecord.
 */
#include "catalog/storage/CDBTableBase.h"

#include "catalog/interface/CDBErrorLog.h"
#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBProgress.h"
#include "catalog/storage/DBText.h"
#include "catalog/tables/RowLock.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/xbase/Date4.h"
#include "platform/xbase/FileIo.h"
#include "platform/xbase/Format.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace xb = orquil::xbase;

namespace {

// FILETIME counts steps of 100 nanoseconds since 1 January 1601: 86,400 seconds times 10,000,000
// make a day.
constexpr std::uint64_t kTicksPerDay = 864000000000ULL;
constexpr std::uint64_t kTicksPerMs = 10000ULL;

// The engine's day number for the first day of FILETIME; adding or subtracting it moves between
// the two day counts.
std::int32_t JulianOf1601()
{
    static const std::int32_t julian = xb::JulianFromDate(1601, 1, 1);
    return julian;
}

std::uint64_t Ticks(const FILETIME& t)
{
    return (std::uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

FILETIME FromTicks(std::uint64_t ticks)
{
    return FILETIME{DWORD(ticks & 0xFFFFFFFFu), DWORD(ticks >> 32)};
}

/// The name without its leading and trailing blanks.
std::string_view TrimmedName(std::string_view name)
{
    const auto first = name.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

/// Restores an engine setting when the scope ends.
template <class T> class SettingScope {
public:
    // The old value is taken before the new one is set. The setting is held by reference, so the
    // engine must outlive the scope. An early return cannot leave the engine changed.
    SettingScope(T& setting, T value) : m_setting(setting), m_old(setting) { setting = value; }
    ~SettingScope() { m_setting = m_old; }
    SettingScope(const SettingScope&) = delete;
    SettingScope& operator=(const SettingScope&) = delete;

private:
    T& m_setting;
    T m_old;
};

} // namespace

CDBTableBase::~CDBTableBase()
{
    if (m_data)
        m_data->Close();
}

// ---------------------------------------------------------------- creation and opening

std::filesystem::path CDBTableBase::TablePath(const std::string& name, const char* extension) const
{
    // A name that starts with a slash is a full path already. Any other is joined to the catalogue
    // folder as plain text, so the folder must end with a separator. Names come without their
    // extension in both cases.
    if (!name.empty() && name.front() == '/')
        return std::filesystem::path(name + extension);
    return std::filesystem::path(m_core.GetCatalogFolderAnsi() + name + extension);
}

// Gives the tags the index must have: the table's own from DescribeTags, then the two on the ID
// field. FixDBFIndex makes a lost index from this list, so the standard tags here and in
// CreateTableFiles must stay alike. ID_TAG covers deleted rows too, ID_ND_TAG only live ones.
std::vector<Tag4Info> CDBTableBase::AllTags() const
{
    std::vector<Tag4Info> tags;
    std::string idField;
    int flags = 0;
    DescribeTags(tags, idField, flags);
    if (!(flags & kCreateNoStandardFields)) {
        const bool unique = !(flags & kCreateStandardTagsNotUnique);
        tags.push_back({"ID_TAG", idField, "", unique});
        tags.push_back({"ID_ND_TAG", idField, ".NOT. DELETED()", unique});
    }
    return tags;
}

// With a fileName the table is made and closed again, and this object keeps no handle on it;
// without one a temporary table is made and becomes this object's open table. The flags decide
// whether the standard fields and tags are added behind the caller's own.
int CDBTableBase::CreateTableFiles(const std::string& idFieldName, const std::vector<Field4Info>* fieldList,
                                   const std::vector<Tag4Info>* tagList, const char* fileName, int flags)
{
    if (!fieldList || !tagList)
        return kDBMissingArgument;
    Code4* engine = GetEngine();
    if (!engine)
        return kDBNoEngine;
    std::vector<Field4Info> fields = *fieldList;
    std::vector<Tag4Info> tags = *tagList;
    if (!(flags & kCreateNoStandardFields)) {
        fields.push_back({idFieldName, 'B', 8, 0, !(flags & kCreateIdNotAutomatic)});
        if (!(flags & kCreateNoTimestamp))
            fields.push_back({"TS", '7', 8, 0, false, !(flags & kCreateTimestampNotAutomatic)});
        const bool unique = !(flags & kCreateStandardTagsNotUnique);
        tags.push_back({"ID_TAG", idFieldName, "", unique});
        tags.push_back({"ID_ND_TAG", idFieldName, ".NOT. DELETED()", unique});
    }

    SettingScope memoBlock(engine->memSizeMemo, (flags & kCreateMemoBlock64) ? 64 : 512);
    SettingScope compression(engine->compressedMemos, (flags & kCreateMemoCompression) != 0);
    if (fileName) {
        // Index and memo files go as well, since a stale one beside a new .dbf would not belong to
        // it. The first file that cannot be removed ends the call; those removed before it stay
        // removed.
        for (const char* extension : {".dbf", ".cdx", ".fpt"}) {
            std::error_code ec;
            const auto path = TablePath(fileName, extension);
            if (std::filesystem::exists(path, ec) && !std::filesystem::remove(path, ec))
                return m_core.ReportSystemError(ec.value());
        }
        Data4 table(*engine);
        const int rc = table.Create(TablePath(fileName, ".dbf"), fields, tags);
        if (rc < 0)
            return m_core.ReportEngineError(rc);
        const int closed = table.Close();
        return closed < 0 ? m_core.ReportEngineError(closed) : MapEngineResult(rc);
    }

    // A temporary table: open exclusively in the program's temporary folder, removed when closed.
    SettingScope temporary(engine->createTemp, true);
    SettingScope access(engine->accessMode, xb::OPEN4DENY_RW);
    SettingScope readOnly(engine->readOnly, false);
    // The present table is given up before the new one is made, so a failure further down leaves
    // the object without an open table.
    CloseTable();
    char name[] = "cdbtmpXXXXXX";
    const std::filesystem::path folder = CatalogTempFolder();
    std::string pattern = (folder / name).string();
    // mkstemp needs the six X at the very end of the name and fills them in place, so the
    // extension is added only later. Its own empty file is removed at once: the name serves as the
    // stem of the table's files.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return m_core.ReportSystemError(errno);
    ::close(fd);
    ::unlink(pattern.c_str());
    auto table = std::make_unique<Data4>(*engine);
    const int rc = table->Create(pattern + ".dbf", fields, tags);
    if (rc < 0)
        return m_core.ReportEngineError(rc);
    m_data = std::move(table);
    return BuildFieldMaps();
}

int CDBTableBase::CreateEmptyCopy(const std::filesystem::path& path, bool closeAfter)
{
    (void)closeAfter; // the copy is always closed: nothing here keeps its handle
    if (!IsOpen())
        return kDBTableNotOpen;
    Code4& engine = *GetEngine();
    // The copy keeps the table's numbering and stamping, as a copy with rows does: an exported
    // catalogue opened on its own numbers the rows added to its empty tables.
    const std::vector<Field4Info> fields = m_data->FieldInfo();
    const std::vector<Tag4Info> tags = m_data->TagInfo();
    SettingScope safety(engine.safety, false);
    SettingScope memoBlock(engine.memSizeMemo, 64);
    SettingScope compression(engine.compressedMemos, true);
    std::filesystem::path target = path;
    if (!target.has_extension())
        target += ".dbf";
    Data4 copy(engine);
    const int rc = copy.Create(target, fields, tags);
    if (rc < 0)
        return m_core.ReportEngineError(rc);
    copy.Close();
    return kDBSuccess;
}

// Returns the engine's own code, not a kDB result, as OpenTable chooses its repair by it. The
// handle goes into m_data only when the open succeeded and the index is there.
int CDBTableBase::OpenData(const std::filesystem::path& path)
{
    auto table = std::make_unique<Data4>(*GetEngine());
    int rc = table->Open(path);
    // A catalogue table is never used without its index: one that is missing is made again.
    if (rc == 0 && table->IndexMissing()) {
        table->Close();
        rc = xb::r4noOpen;
    }
    if (rc == 0)
        m_data = std::move(table);
    return rc;
}

// A table that is already open is left as it is, whatever name is given. A read-only connection
// gets the error without a repair.
int CDBTableBase::OpenTable(const std::string& name)
{
    if (name.empty())
        return kDBMissingArgument;
    if (IsOpen())
        return kDBSuccess;
    Code4* engine = GetEngine();
    if (!engine)
        return kDBNoEngine;
    const std::filesystem::path path = TablePath(name, ".dbf");
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return kDBTableMissing;

    // What the open finds, refuses or repairs reaches the error log, without scheduling a rebuild
    // of every index: the open repairs what it can itself.
    using ErrorCallback = decltype(engine->errorCallback);
    SettingScope logOnly(engine->errorCallback,
                         ErrorCallback([](int code, int extra, const std::string& file, const std::string& description) {
                             LogCodebaseError(code, extra, file, description);
                         }));
    // Each engine code is repaired at most once, which keeps the loop finite. The first try may
    // give e4data and have the header fixed, the second r4noOpen and have the index made, and the
    // third open the table; were e4data to come back, the call would end with that error.
    std::set<int> repaired;
    for (;;) {
        const int rc = OpenData(path);
        if (rc == 0)
            break;
        if (m_core.GetAccessMode() == kDBAccessReadOnly || repaired.contains(rc)) {
            WriteDBErrorLog(kDBEngineError, kDBLogError,
                            DBPrintf("Table %s could not be opened (engine result %d)", path.c_str(), rc));
            return m_core.ReportEngineError(rc);
        }
        repaired.insert(rc);
        if (rc == xb::e4data) {
            WriteDBErrorLog(kDBEngineError, kDBLogWarning, "Repairing the header of table " + path.string());
            FixDBFHeader(path);
            continue;
        }
        if (rc == xb::r4noOpen) {
            // A table in use elsewhere can fail to open just as a damaged one does; this check
            // comes first so that a busy table is not repaired.
            int fixed = FixDBFIsFileAccessible(path);
            if (fixed != kDBSuccess)
                return fixed;
            WriteDBErrorLog(kDBEngineError, kDBLogWarning,
                            "Making the index of table " + path.string() + " again: it could not be opened");
            fixed = FixDBFIndex(path);
            // A live and a deleted row with the same ID clash in a unique ID_TAG, which counts
            // both. Packing removes the deleted row, so a second try can succeed; two live rows
            // with one ID still clash, and the table is given up.
            if (fixed == kDBNotUnique && PackInOwnContext(path) == kDBSuccess)
                fixed = FixDBFIndex(path);
            if (fixed == kDBSuccess)
                continue;
            WriteDBErrorLog(kDBRepairFailed, kDBLogError, "Table " + path.string() + " could not be repaired");
            return kDBRepairFailed;
        }
        WriteDBErrorLog(kDBEngineError, kDBLogError,
                        DBPrintf("Table %s could not be opened (engine result %d)", path.c_str(), rc));
        return m_core.ReportEngineError(rc);
    }
    engine->ErrorSet(0); // the repaired failures are not this open's error
    return BuildFieldMaps();
}

// Closing also ends bulk mode here: an m_held left true would make the lock methods answer success
// for the next table without a lock. The handle is dropped even when Close fails, and closing a
// closed table is a success.
int CDBTableBase::CloseTable()
{
    if (!m_data)
        return kDBSuccess;
    const int rc = m_data->Close();
    m_data.reset();
    m_held = false;
    return rc < 0 ? m_core.ReportEngineError(rc) : kDBSuccess;
}

// Sorts the engine's fields into memo and plain ones and indexes both by name. The indexes point
// at the fields inside the maps, so they must be built after the maps are filled and again
// whenever those change. An invalid field stops the filling, but the fields taken before it can
// still be found.
int CDBTableBase::BuildFieldMaps()
{
    m_fields.clear();
    m_memoFields.clear();
    int rc = kDBSuccess;
    if (!m_data)
        rc = kDBTableNotOpen;
    for (int i = 0; rc == kDBSuccess && i < m_data->NumFields(); ++i) {
        Field4 field = m_data->Field(i);
        if (!field.IsValid())
            rc = m_core.ReportEngineError(-1);
        else
            (field.IsMemo() ? m_memoFields : m_fields).emplace(field.Name(), field);
    }
    // Even when a field failed: the index holds what the maps hold, never a field they lost.
    m_fieldIndex.Build(m_fields);
    m_memoIndex.Build(m_memoFields);
    return rc;
}

std::size_t CDBTableBase::FieldIndex::Slot(std::string_view name) const
{
    // Field names are at most a few characters, mostly told apart by their length and their first,
    // middle and last letters: those four mixed, not every byte; probing settles the rest.
    const std::size_t n = name.size();
    std::uint64_t h = n;
    if (n) {
        // For TS, of length 2, the middle and the last letter are both S, so h becomes 0x02545353.
        // Names that agree in all four parts start at the same slot, and Find tells them apart.
        h = h << 24 | std::uint64_t(static_cast<unsigned char>(name[0])) << 16 |
            std::uint64_t(static_cast<unsigned char>(name[n / 2])) << 8 | static_cast<unsigned char>(name[n - 1]);
    }
    // The product carries the differences into its top bits, and the shift keeps as many as the
    // table needs: 64 - 61 = 3 bits for 8 slots.
    return std::size_t((h * 0x9E3779B97F4A7C15ull) >> m_shift);
}

void CDBTableBase::FieldIndex::Build(FieldMap& fields)
{
    // The size is a power of two and at least twice the number of fields, and m_shift falls by one
    // with each doubling: 20 fields ask for 40, which gives 64 slots and a shift of 58. The masks
    // need the power of two, and the empty half is what ends the probing here and in Find.
    std::size_t size = 8;
    m_shift = 61;
    while (size < 2 * fields.size()) {
        size *= 2;
        --m_shift;
    }
    m_slots.assign(size, Entry{});
    for (auto& [name, field] : fields) {
        std::size_t i = Slot(name);
        while (m_slots[i].field)
            i = (i + 1) & (size - 1);
        m_slots[i] = Entry{name, &field};
    }
}

// Searches from the name's first slot onwards, wrapping at the end. An empty slot proves the name
// absent, as Build would have used it. Names are compared byte by byte, so case matters. Before
// the first Build there are no slots at all.
Field4* CDBTableBase::FieldIndex::Find(std::string_view name) const
{
    if (m_slots.empty())
        return nullptr;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = Slot(name); m_slots[i].field; i = (i + 1) & mask) {
        const std::string_view held = m_slots[i].name;
        if (held.size() == name.size() && std::char_traits<char>::compare(held.data(), name.data(), name.size()) == 0)
            return m_slots[i].field;
    }
    return nullptr;
}

int CDBTableBase::RebuildFieldMaps()
{
    return BuildFieldMaps();
}

// The name is trimmed only after a miss, so the usual look-up costs one search. Memo fields are
// not found here. The pointer is good until the maps are built again.
Field4* CDBTableBase::GetField(std::string_view name)
{
    Field4* field = m_fieldIndex.Find(name);
    return field ? field : m_fieldIndex.Find(TrimmedName(name));
}

Field4* CDBTableBase::GetMemoField(std::string_view name)
{
    Field4* field = m_memoIndex.Find(name);
    return field ? field : m_memoIndex.Find(TrimmedName(name));
}

Tag4* CDBTableBase::GetTag(std::string_view name)
{
    // Asked of the engine each time: pack, reindex and memo compaction rebuild its tag handles.
    if (!m_data)
        return nullptr;
    Tag4* tag = m_data->Tag(name);
    return tag ? tag : m_data->Tag(TrimmedName(name));
}

bool CDBTableBase::IsOpen() const
{
    return m_data && m_data->IsOpen();
}

Code4* CDBTableBase::GetEngine() const
{
    return m_core.GetEngine();
}

void CDBTableBase::DisableAutoNumbering()
{
    if (m_data)
        m_data->SetAutoIncrement(false);
}

// ---------------------------------------------------------------- field access

std::int64_t CDBTableBase::GetInt64(std::string_view name)
{
    Field4* field = GetField(name);
    if (!field)
        return 0;
    // Half away from zero, without the precision an added 0.5 costs near 2^53.
    return std::llround(field->Double());
}

// The value travels as a double, which is exact for whole numbers up to 2^53; a larger one may be
// rounded to a neighbour.
int CDBTableBase::SetInt64(std::string_view name, std::int64_t value)
{
    Field4* field = GetField(name);
    return field ? MapEngineResult(field->AssignDouble(double(value))) : kDBMissingArgument;
}

std::int32_t CDBTableBase::GetInt(std::string_view name)
{
    Field4* field = GetField(name);
    return field ? std::int32_t(field->Long()) : 0;
}

int CDBTableBase::SetInt(std::string_view name, std::int32_t value)
{
    Field4* field = GetField(name);
    return field ? MapEngineResult(field->AssignLong(value)) : kDBMissingArgument;
}

// Stores the low byte as a signed number: 1 stays 1, 255 becomes -1 and 256 becomes 0.
int CDBTableBase::SetFlag(std::string_view name, int value)
{
    return SetInt(name, std::int8_t(value & 0xFF));
}

std::u16string CDBTableBase::GetString(std::string_view name)
{
    Field4* field = GetField(name);
    if (!field)
        field = GetMemoField(name);
    if (!field)
        return {};
    if (field->Type() == 'W')
        return field->Utf16();
    std::string text = field->Text();
    // For a text of blanks alone find_last_not_of gives npos, npos + 1 wraps to 0, and the whole
    // text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    // Lossless, as the writer's conversion gives escaped bytes back: a file name that is not UTF-8
    // reads back as it was stored, and so compares equal to the name it was stored under.
    return orquil::text::Utf8ToUtf16Lossless(text);
}

int CDBTableBase::SetText(std::string_view name, const std::u16string& text)
{
    const int rc = SetString(name, text);
    return rc == kDBTextCut ? kDBSuccess : rc;
}

int CDBTableBase::SetString(std::string_view name, const std::u16string& text)
{
    Field4* field = GetField(name);
    if (!field)
        field = GetMemoField(name);
    if (!field)
        return kDBMissingArgument;
    if (field->Type() == 'W')
        return MapEngineResult(field->AssignUtf16(text));
    const int rc = AssignChecked(*field, orquil::text::Utf16ToUtf8(text));
    return rc == -1 ? kDBTextCut : MapEngineResult(rc);
}

// Unlike GetString this keeps trailing blanks and looks only among the memo fields.
std::u16string CDBTableBase::GetMemoString(std::string_view name)
{
    Field4* field = GetMemoField(name);
    return field ? orquil::text::Utf8ToUtf16Lossless(field->Str()) : std::u16string();
}

int CDBTableBase::SetMemoString(std::string_view name, const std::u16string& text)
{
    Field4* field = GetMemoField(name);
    return field ? MapEngineResult(field->Assign(orquil::text::Utf16ToUtf8(text))) : kDBMissingArgument;
}

// A plain field's length is in bytes, not letters: six times é makes 12 bytes of UTF-8 and does
// not fit a field of 10. Memos are not checked. The test follows the assignment, so the field has
// already been set when the cut is reported.
int CDBTableBase::AssignChecked(Field4& field, const std::string& bytes)
{
    const int rc = field.Assign(bytes);
    if (rc < 0)
        return rc;
    return !field.IsMemo() && field.Len() < int(bytes.size()) ? -1 : 0;
}

// ---------------------------------------------------------------- date-times

int CDBTableBase::GetDateTime(Field4* field, FILETIME& out)
{
    // Each path returns 1, so the result tells nothing: a zero time in out stands for a missing
    // field, a blank date, or a date or hour that does not convert. Without a field the row's TS
    // is read.
    out = {};
    if (!field)
        field = GetField("TS");
    if (!field)
        return 1;
    std::int32_t julian = 0;
    std::int32_t ms = 0;
    field->DateTime(julian, ms);
    // 0x20202020 is four space characters read as one number. Days before 1601 must be refused as
    // well, because the unsigned day count below would wrap round.
    if (julian <= 0 || julian == 0x20202020 || julian < JulianOf1601())
        return 1;
    if (xb::DateFromJulian(julian).year >= 10000)
        return 1;
    if (ms < 0 || ms == 0x20202020)
        ms = 0;
    // From 100 hours on the hours are dropped and the rest stays: 360,061,000 ms is 100:01:01 and
    // becomes 61,000 ms, one minute and one second past midnight.
    if (ms / 3600000 > 99)
        ms %= 3600000;
    if (ms >= 86400000)
        return 1; // an hour of 24 to 99 does not convert
    out = FromTicks(std::uint64_t(julian - JulianOf1601()) * kTicksPerDay + std::uint64_t(ms) * kTicksPerMs);
    return 1;
}

// An unknown name is answered here, because a null field passed on would mean TS.
int CDBTableBase::GetDateTime(std::string_view name, FILETIME& out)
{
    Field4* field = GetField(name);
    if (!field) {
        out = {};
        return 1;
    }
    return GetDateTime(field, out);
}

namespace {

/// The calendar fields of a stored time, or false when the engine's text cannot hold it.
bool StorableDateTime(const FILETIME& time, SYSTEMTIME& t)
{
    t = SYSTEMTIME{};
    // Zero means no date and passes with all parts 0; the conversion would make it 1 January 1601.
    if (Ticks(time) != 0 && !FileTimeToSystemTime(&time, &t))
        return false;
    return t.wYear <= 3000 && t.wMonth <= 12 && t.wDay <= 31 && t.wHour <= 24 && t.wMinute <= 60 &&
           t.wSecond <= 60 && t.wMilliseconds <= 999;
}

} // namespace

// Date and hour stand together without a separator: 5 March 2024, 14:07:09.025 becomes
// 2024030514:07:09.025. When the time is out of range, out is left alone.
int CDBTableBase::FormatDateTime(const FILETIME& time, std::string& out)
{
    SYSTEMTIME t{};
    if (!StorableDateTime(time, t))
        return kDBDateOutOfRange;
    out = DBPrintf("%04d%02d%02d%02d:%02d:%02d.%03d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond,
                   t.wMilliseconds);
    return kDBSuccess;
}

// Sets the field in the row in hand; writing the row is left to the caller. A zero time blanks the
// field instead of storing 1601. useNow replaces the given time with the present one in UTC.
int CDBTableBase::SetDateTime(const FILETIME& timeIn, Field4* field, bool useNow)
{
    FILETIME time = timeIn;
    if (useNow)
        GetSystemTimeAsFileTime(&time);
    if (!field)
        field = GetField("TS");
    if (!field || (field->Type() != 'T' && field->Type() != '7'))
        return kDBMissingArgument;
    // Only the range check of the text form is needed here, not the text.
    SYSTEMTIME checked{};
    if (!StorableDateTime(time, checked))
        return kDBDateOutOfRange;
    const std::uint64_t ticks = Ticks(time);
    if (ticks == 0)
        return MapEngineResult(field->Blank());
    // Whole days become the engine's day number and the rest becomes milliseconds. Type T keeps
    // whole seconds only: 45,296,789 ms (12:34:56.789) is stored as 45,296,000.
    const std::int32_t julian = std::int32_t(ticks / kTicksPerDay) + JulianOf1601();
    std::int32_t ms = std::int32_t((ticks % kTicksPerDay) / kTicksPerMs);
    if (field->Type() == 'T')
        ms -= ms % 1000;
    return MapEngineResult(field->AssignDateTime(julian, ms));
}

int CDBTableBase::SetDateTime(std::string_view name, const FILETIME& time)
{
    return SetDateTime(time, GetField(name), false);
}

// Gives -1 when the given time is earlier than the row's TS and 1 when it is later. Both are cut
// to whole milliseconds, since the field holds nothing finer; with its leftover ticks a time would
// differ from its own stored value. A blank TS counts as zero.
int CDBTableBase::CompareTimestamp(const FILETIME& time)
{
    FILETIME stored{};
    GetDateTime(nullptr, stored);
    const std::uint64_t a = Ticks(time) / kTicksPerMs;
    const std::uint64_t b = Ticks(stored) / kTicksPerMs;
    return a < b ? -1 : a > b ? 1 : 0;
}

// Precision 0 compares the year, 1 adds the month, 2 the day, 3 and above the hour; a negative one
// finds all times equal. 14:01 and 14:59 of the same day are equal at any precision, since minutes
// are not looked at.
int CDBTableBase::CompareByPrecision(const FILETIME& a, const FILETIME& b, int precision)
{
    SYSTEMTIME x{};
    SYSTEMTIME y{};
    FileTimeToSystemTime(&a, &x);
    FileTimeToSystemTime(&b, &y);
    const int parts[][2] = {{x.wYear, y.wYear}, {x.wMonth, y.wMonth}, {x.wDay, y.wDay}, {x.wHour, y.wHour}};
    for (int i = 0; i <= precision && i < 4; ++i) {
        if (parts[i][0] != parts[i][1])
            return parts[i][0] > parts[i][1] ? 1 : -1;
    }
    return 0;
}

// A zero time means no bound, and without bounds the filter is empty. Both ends belong to the
// range. With an upper bound alone a floor of year 1000 is added, as rows with a value below that
// would otherwise pass too.
void CDBTableBase::BuildDateRangeFilter(const std::string& fieldName, const FILETIME& from, const FILETIME& to,
                                        std::string& out)
{
    auto bound = [](const FILETIME& time) {
        SYSTEMTIME t{};
        FileTimeToSystemTime(&time, &t);
        return DBPrintf("DATETIME( %d, %d, %d, %d, %d, %d, %d)", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                        t.wSecond, t.wMilliseconds);
    };
    const bool hasFrom = Ticks(from) != 0;
    const bool hasTo = Ticks(to) != 0;
    const char* field = fieldName.c_str();
    if (hasFrom && hasTo)
        out = DBPrintf("(%s >= %s .AND. %s <= %s)", field, bound(from).c_str(), field, bound(to).c_str());
    else if (hasFrom)
        out = DBPrintf("%s >= %s", field, bound(from).c_str());
    else if (hasTo)
        out = DBPrintf("(%s > DATETIME( 1000, 1, 1, 0, 0, 0, 0) .AND. %s <= %s)", field, field, bound(to).c_str());
    else
        out.clear();
}

// Makes a string literal for an engine expression. A double quote inside the text closes the
// literal, is added in single quotes, and a new literal goes on: a"b becomes "a" + '"' + "b".
void CDBTableBase::QuoteString(const std::u16string& text, std::string& out)
{
    std::u16string spliced;
    for (char16_t c : text) {
        if (c == u'"')
            spliced += u"\" + '\"' + \"";
        else
            spliced += c;
    }
    out = "\"" + orquil::text::Utf16ToUtf8(spliced) + "\"";
}

// ---------------------------------------------------------------- seeks, locks, records

int CDBTableBase::SeekDouble(double value)
{
    return m_data ? m_data->SeekDouble(value) : xb::e4data;
}

int CDBTableBase::SeekKey(const std::string& text)
{
    return m_data ? m_data->Seek(text) : xb::e4data;
}

// A missing ID is no error: the result is kDBSuccess and found is false. ID_ND_TAG lists live rows
// only, so a deleted row counts as missing. When found, the table stands on the row with that tag
// selected.
int CDBTableBase::FindByID(std::int64_t id, bool& found, bool byDouble)
{
    found = false;
    if (!IsOpen())
        return kDBTableNotOpen;
    Tag4* tag = GetTag("ID_ND_TAG");
    if (!tag)
        return kDBTagMissing;
    m_data->TagSelect(tag);
    // On a numeric tag the ID's text reads back as the same double: seek that without the text.
    if (!byDouble && tag->KeyType() == xb::ExprType::Numeric)
        byDouble = true;
    const int rc = byDouble ? m_data->SeekDouble(double(id)) : m_data->Seek(std::to_string(id));
    found = rc == 0;
    return rc == xb::r4noTag ? kDBTagMissing : MapEngineResult(rc);
}

// Tells whether the row in hand is already the live row with this ID, which saves RequireID a
// seek. A true answer leaves ID_ND_TAG selected, just as the seek would have.
bool CDBTableBase::StandsOnLiveID(std::int64_t id)
{
    // Only alone on the catalogue is the row in hand what the file holds; the engine forgets its
    // row when a pack or zap renumbers the rows.
    if (m_core.GetAccessMode() != kDBAccessExclusive || !IsOpen() || m_data->Eof() || m_data->Bof() ||
        m_data->RecNo() < 1 || m_data->Changed() || m_data->Deleted())
        return false;
    // The row's value first: a table standing on another row pays no tag look-up. The field's name
    // is only a hint; the tag found afterwards decides.
    if (m_idFieldHint.empty()) {
        Tag4* tag = GetTag("ID_ND_TAG");
        if (!tag)
            return false;
        m_idFieldHint = tag->Expression();
    }
    Field4* field = GetField(m_idFieldHint);
    if (!field || field->Double() != double(id))
        return false;
    Tag4* tag = GetTag("ID_ND_TAG");
    if (!tag || tag->KeyType() != xb::ExprType::Numeric || tag->Expression() != m_idFieldHint)
        return false;
    m_data->TagSelect(tag);
    return true;
}

// True goes to the caller that switched remembering on, and that caller ends it. A nested caller
// gets false and must not end it, or the outer one would lose its set.
bool CDBTableBase::BeginRememberingIDs()
{
    if (m_rememberIDs)
        return false;
    m_rememberedIDs.clear();
    m_rememberIDs = true;
    return true;
}

void CDBTableBase::EndRememberingIDs()
{
    m_rememberIDs = false;
    m_rememberedIDs.clear();
}

// Checks that the row an ID refers to exists and is live. It tries the cheap ways first: the
// remembered IDs, the row in hand, then a seek by FindByID. Only IDs that were found are
// remembered, so a missing one is sought anew each time.
int CDBTableBase::RequireID(const char* caller, const char* fieldName, std::int64_t id)
{
    // Alone on the catalogue, only this handle changes the rows: while its stamp holds, an ID
    // found before still names a live row.
    const bool remember = m_rememberIDs && IsOpen() && m_core.GetAccessMode() == kDBAccessExclusive;
    if (remember) {
        if (const std::uint64_t stamp = m_data->ChangeStamp(); stamp != m_rememberedStamp) {
            m_rememberedIDs.clear();
            m_rememberedStamp = stamp;
        }
        if (m_rememberedIDs.contains(id))
            return kDBSuccess;
    }
    // A table standing on the row (a batch adding to one folder) is not sought again.
    if (StandsOnLiveID(id)) {
        if (remember)
            m_rememberedIDs.insert(id);
        return kDBSuccess;
    }
    bool found = false;
    const int rc = FindByID(id, found, false);
    if (rc != kDBSuccess)
        return rc;
    if (found && remember)
        m_rememberedIDs.insert(id);
    if (!found)
        m_core.Trace(caller ? caller : "CDBTableBase::RequireID",
                     DBPrintf("%s %lld missing", fieldName ? fieldName : "ID", static_cast<long long>(id)));
    return found ? kDBSuccess : kDBReferenceMissing;
}

int CDBTableBase::WriteRecord()
{
    return m_data ? MapEngineResult(m_data->Write(-1)) : kDBTableNotOpen;
}

// In bulk mode the single locks are left out, and so are the unlocks, which would otherwise give
// up the table in the middle of the batch. kOptimizeKeepRecordLocks asks for the ordinary locking
// all the same.
bool CDBTableBase::HeldWithoutRecordLocks() const
{
    return m_held && !(m_core.GetOptimizationFlags() & kOptimizeKeepRecordLocks);
}

int CDBTableBase::LockTable()
{
    if (!m_data)
        return kDBTableNotOpen;
    return HeldWithoutRecordLocks() ? kDBSuccess : MapEngineResult(m_data->LockAll());
}

int CDBTableBase::LockRecord(long recordNumber)
{
    if (!m_data)
        return kDBTableNotOpen;
    return HeldWithoutRecordLocks() ? kDBSuccess : MapEngineResult(m_data->Lock(recordNumber));
}

// Takes the result so far and gives back the one to return: an earlier failure wins, and the
// unlock's own failure shows only after success.
int CDBTableBase::UnlockTable(int previous)
{
    if (!m_data || HeldWithoutRecordLocks())
        return previous;
    const int rc = m_data->Unlock();
    return previous == kDBSuccess && rc != 0 ? MapEngineResult(rc) : previous;
}

int CDBTableBase::LockRowByID(const char* tagName, std::int64_t id)
{
    if (!IsOpen())
        return kDBTableNotOpen;
    Tag4* tag = GetTag(tagName);
    if (!tag)
        return kDBTagMissing;
    m_data->TagSelect(tag);
    const int seek = m_data->SeekDouble(double(id));
    if (seek != 0) {
        // A seek that misses gives a positive code, which MapEngineResult turns into success. It
        // must become kDBNotFound here, or the caller would delete or recall whatever row the seek
        // stopped at.
        const int mapped = MapEngineResult(seek);
        return mapped != kDBSuccess ? mapped : kDBNotFound;
    }
    // The seek read the row before its lock: the mark is set on the row as it stands under the lock.
    return LockCurrentRow(*this);
}

// Seeks among live rows, so an ID already deleted gives kDBNotFound. The row is only marked, and
// RecallRecord can bring it back until a pack removes it.
int CDBTableBase::DeleteRecord(std::int64_t id)
{
    const int locked = LockRowByID("ID_ND_TAG", id);
    if (locked != kDBSuccess)
        return locked;
    m_data->Delete();
    // In bulk mode the row stays locked with the table and is written when bulk mode ends.
    if (HeldWithoutRecordLocks())
        return kDBSuccess;
    return UnlockTable(MapEngineResult(m_data->Write(-1)));
}

// Seeks in ID_TAG, as a deleted row is not in ID_ND_TAG. Recalling a live row succeeds without a
// write.
int CDBTableBase::RecallRecord(std::int64_t id)
{
    const int locked = LockRowByID("ID_TAG", id);
    if (locked != kDBSuccess)
        return locked;
    int rc = kDBSuccess;
    if (m_data->Deleted()) {
        m_data->Recall();
        rc = MapEngineResult(m_data->Write(-1));
    }
    return HeldWithoutRecordLocks() ? rc : UnlockTable(rc);
}

// Adds the row in hand to another table, matching fields by name. Fields the destination lacks are
// passed over, and those only it has stay blank. The source's type decides how a value is carried.
// An error returns before Append, so the half-filled row is not appended.
int CDBTableBase::AppendCopyTo(CDBTableBase& destination)
{
    Data4* target = destination.GetDataHandle();
    if (!m_data || !target)
        return kDBTableNotOpen;
    int rc = target->AppendStart(false);
    if (rc != 0)
        return MapEngineResult(rc);
    target->Blank();
    for (auto& [name, field] : m_fields) {
        Field4* to = destination.GetField(name);
        if (!to)
            continue;
        switch (field.Type()) {
        case 'B':
        case 'N':
        case 'F': rc = to->AssignDouble(field.Double()); break;
        case 'I': rc = to->AssignLong(field.Long()); break;
        case 'D':
        case 'T':
        case '7': {
            std::int32_t julian = 0;
            std::int32_t ms = 0;
            field.DateTime(julian, ms);
            rc = julian ? to->AssignDateTime(julian, ms) : to->Blank();
            break;
        }
        case 'L': rc = to->AssignLogical(field.True()); break;
        case 'W': rc = to->AssignUtf16(field.Utf16()); break;
        default: rc = to->Assign(field.Text()); break;
        }
        if (rc < 0)
            return MapEngineResult(rc);
    }
    for (auto& [name, field] : m_memoFields) {
        Field4* to = destination.GetMemoField(name);
        if (!to)
            continue;
        // Type X memos are copied byte for byte, since trailing 0x20 bytes may belong to their
        // content; other memos lose their trailing blanks.
        std::string bytes = field.Type() == 'X' ? field.Str() : field.Text();
        if (field.Type() != 'X')
            bytes.erase(bytes.find_last_not_of(' ') + 1);
        if ((rc = to->Assign(bytes)) < 0)
            return MapEngineResult(rc);
    }
    return MapEngineResult(target->Append());
}

// Only three positive codes have a kDB result of their own; the others, such as a seek's near
// miss, become kDBSuccess. A caller that must know whether a row was found has to look at the raw
// code, as FindByID and LockRowByID do. Negative codes go through the core's error report.
int CDBTableBase::MapEngineResult(int code)
{
    switch (code) {
    case xb::r4locked: return kDBLocked;
    case xb::r4unique: return kDBNotUnique;
    case xb::r4noTag: return kDBTagMissing;
    default: return code < 0 ? m_core.ReportEngineError(code) : kDBSuccess;
    }
}

// ---------------------------------------------------------------- bulk mode

int CDBTableBase::StartOptimization(bool lockFile)
{
    if (!IsOpen())
        return kDBTableNotOpen;
    int rc = m_data->OptimizeWrite(1);
    if (rc >= 0)
        rc = m_data->Optimize(1);
    // A failure of either switch takes both back, so the table is not left half in bulk mode.
    // m_held is set only after this point, because the lock methods rely on it.
    if (rc < 0) {
        EndOptimization();
        return MapEngineResult(rc);
    }
    if (lockFile)
        GetEngine()->LockAddAll(*m_data);
    m_held = true;
    return kDBSuccess;
}

int CDBTableBase::EndOptimization()
{
    int rc = 0;
    if (m_data) {
        m_data->Optimize(-1);
        // Writes what the buffering held: a failure here is rows that never reached the file.
        rc = m_data->OptimizeWrite(-1);
    }
    m_held = false;
    return MapEngineResult(rc);
}

int CDBTableBase::FlushTable()
{
    return m_data ? MapEngineResult(m_data->Flush()) : kDBTableNotOpen;
}

// ---------------------------------------------------------------- repair

int CDBTableBase::FixDBFHeader(const std::filesystem::path& path)
{
    static const char* kSource = "CDBTableBase::FixDBFHeader";
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return kDBTableBusy;
    struct stat st {};
    xb::format::DbfHeader header{};
    if (::fstat(fd, &st) != 0 || !xb::detail::ReadAll(fd, 0, &header, sizeof header)) {
        ::close(fd);
        return kDBRepairFailed;
    }
    const std::uint64_t fileLength = std::uint64_t(st.st_size);
    m_core.Trace(kSource, "Fixing header for File " + path.string());
    m_core.Trace(kSource, DBPrintf("Number of Records: %lu", static_cast<unsigned long>(header.recordCount)));
    m_core.Trace(kSource, DBPrintf("Header Length:     %d", header.headerLength));
    m_core.Trace(kSource, DBPrintf("Record Length:     %d", header.recordLength));
    m_core.Trace(kSource, DBPrintf("File Length:       %llu", static_cast<unsigned long long>(fileLength)));
    // A record length of 0, or a header that is not within the file, cannot be repaired from the
    // file's size; refusing leaves the file as it is.
    if (header.recordLength == 0 || header.headerLength < sizeof header + 1 || header.headerLength > fileLength) {
        ::close(fd);
        m_core.Trace(kSource, "Header does not fit the file; not repaired");
        return kDBRepairFailed;
    }
    // The file's length decides, not the stored count. With a header of 328 bytes, records of 50
    // and a file of 1,379, the remaining 1,051 bytes hold 21 records, and the file is cut to 328 +
    // 21 * 50 = 1,378. A record written only in part is cut off in the same way. When the stored
    // count already agrees, nothing is written and leftover bytes stay.
    const std::uint64_t computed = (fileLength - header.headerLength) / header.recordLength;
    m_core.Trace(kSource, DBPrintf("Computed # of Records: %llu", static_cast<unsigned long long>(computed)));
    int rc = kDBSuccess;
    if (computed != header.recordCount) {
        if (computed > 0xFFFFFFFFULL) {
            ::close(fd);
            return kDBRepairFailed;
        }
        header.recordCount = std::uint32_t(computed);
        const std::uint64_t end = header.headerLength + computed * header.recordLength;
        if (!xb::detail::WriteAll(fd, 0, &header, sizeof header) || ::ftruncate(fd, off_t(end)) != 0)
            rc = ReportSystemErrorOf(errno);
    }
    if (::close(fd) != 0 && rc == kDBSuccess)
        rc = ReportSystemErrorOf(errno);
    return rc;
}

int CDBTableBase::ReportSystemErrorOf(int error)
{
    return m_core.ReportSystemError(error);
}

int CDBTableBase::FixDBFIndex(const std::filesystem::path& path)
{
    static const char* kSource = "CDBTableBase::FixDBFIndex";
    m_core.Trace(kSource, "Fixing Index for file " + path.string());
    int rc = FixDBFHeader(path);
    if (rc != kDBSuccess)
        return rc;
    Code4& engine = *GetEngine();
    // Without autoOpen the table opens alone, so a damaged or missing index cannot stop the
    // repair.
    SettingScope autoOpen(engine.autoOpen, false);
    Data4 table(engine);
    const int opened = table.Open(path);
    if (opened != 0)
        return opened > 0 ? kDBRepairFailed : m_core.ReportEngineError(opened);
    {
        SettingScope safety(engine.safety, false);
        const int created = table.IndexCreate(AllTags());
        // Kept apart from the other errors, because OpenTable answers kDBNotUnique with a pack and
        // a second try.
        if (created == xb::r4unique || created == xb::e4unique)
            rc = kDBNotUnique;
        else if (created < 0)
            rc = m_core.ReportEngineError(created);
        else
            rc = MapEngineResult(created);
    }
    table.Close();
    m_core.Trace(kSource, "Reindex complete for " + path.string());
    return rc;
}

int CDBTableBase::FixDBFIsFileAccessible(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    bool busy = fd < 0;
    if (!busy) {
        // Another open of the engine holds the open byte: exclusively (a deny-read-write open), or at
        // all when this connection wants the table to itself.
        const bool exclusive = GetEngine()->accessMode == xb::OPEN4DENY_RW;
        // A request for a write lock clashes with any holder, one for a read lock only with a
        // writer.
        busy = xb::detail::LockHeldElsewhere(fd, exclusive ? F_WRLCK : F_RDLCK, xb::detail::kLockOpen, 1);
        ::close(fd);
    }
    if (!busy)
        return kDBSuccess;
    m_core.Trace("CDBTableBase::FixDBFIsFileAccessible", "Inaccessible Table (likely busy): " + path.string());
    return kDBTableBusy;
}

// Packs through an exclusive engine of its own, so the connection's settings play no part.
// autoOpen is off because the index is what could not be made; it must be built anew afterwards,
// as packing renumbers the rows. The first failure is the result, and Close is called either way.
int CDBTableBase::PackInOwnContext(const std::filesystem::path& path)
{
    auto engine = CDBConnectionCore::MakeEngine(kDBAccessExclusive);
    engine->autoOpen = false;
    Data4 table(*engine);
    int rc = table.Open(path);
    if (rc == 0)
        rc = table.LockAll();
    if (rc == 0)
        rc = table.Pack();
    const int closed = table.Close();
    if (rc == 0)
        rc = closed;
    return MapEngineResult(rc);
}

// ---------------------------------------------------------------- whole-table operations

int CDBTableBase::ExportTable(const std::filesystem::path& destFolder, const std::string& fileNameIn,
                              CDBProgress* progress, bool structureOnly)
{
    if (!IsOpen())
        return kDBTableNotOpen;
    const std::string fileName = fileNameIn.empty() ? TableName() : fileNameIn;
    if (progress &&
        !progress->Report(FormatCatalogText(40008, u"Exporting %s", orquil::text::Utf8ToUtf16(fileName)), 1))
        return kDBCancelled;
    const std::filesystem::path target = destFolder / (fileName + ".dbf");
    if (structureOnly || m_data->RecCount() == 0)
        return CreateEmptyCopy(target, true);
    Code4& engine = *GetEngine();
    SettingScope safety(engine.safety, false);
    // Without a tag the rows go out in file order, and no tag's filter leaves any out.
    m_data->TagSelect(nullptr);
    return MapEngineResult(m_data->CopyTable(target));
}

namespace {

// The step number goes in front of the text, as in 3,Packing Asset. The sink's answer is not used,
// so a cancel has no effect here.
void ReportMaintenanceStep(CDBProgress* progress, int step, unsigned textId, const char16_t* fallback,
                           const std::string& table)
{
    if (!progress)
        return;
    const std::u16string text = FormatCatalogText(textId, fallback, orquil::text::Utf8ToUtf16(table));
    progress->Report(orquil::text::Utf8ToUtf16(std::to_string(step)) + u"," + text, 1);
}

} // namespace

int CDBTableBase::RunLockedOperation(int (Data4::*operation)())
{
    const int locked = LockTable();
    if (locked != kDBSuccess)
        return locked;
    // An engine failure of the operation is the result; the unlock's own failure only when the
    // operation succeeded.
    const int rc = (m_data.get()->*operation)();
    int result = kDBSuccess;
    if (rc < 0)
        result = m_core.ReportEngineError(rc);
    else if (rc == xb::r4locked)
        result = kDBLocked;
    if (HeldWithoutRecordLocks())
        return result;
    const int unlocked = m_data->Unlock();
    return result == kDBSuccess && unlocked != 0 ? MapEngineResult(unlocked) : result;
}

int CDBTableBase::PackTable(int step, CDBProgress* progress)
{
    std::vector<CDBTableBase*> set;
    AddToPackSet(set);
    const std::vector<int> steps(set.size(), step);
    return PackTables(set, steps, progress);
}

void CDBTableBase::AddToPackSet(std::vector<CDBTableBase*>& set)
{
    set.push_back(this);
}

// Locks the tables in order, then packs those it got together. With three tables and the second
// locked elsewhere, the third is not tried, the first is still packed, reached is 2 and the result
// is kDBLocked. An error of the pack itself outranks the reason for stopping. There must be a step
// for each table.
int CDBTableBase::PackTables(std::span<CDBTableBase* const> tables, std::span<const int> steps, CDBProgress* progress,
                             std::size_t* reached)
{
    std::vector<CDBTableBase*> locked;
    std::vector<Data4*> data;
    int stopped = kDBSuccess;
    std::size_t came = 0;
    for (CDBTableBase* table : tables) {
        ReportMaintenanceStep(progress, steps[came++], 40004, u"Packing %s", table->TableName());
        stopped = table->IsOpen() ? table->LockTable() : kDBTableNotOpen;
        if (stopped != kDBSuccess)
            break;
        locked.push_back(table);
        data.push_back(table->m_data.get());
    }
    if (reached)
        *reached = came;
    int result = kDBSuccess;
    if (!data.empty()) {
        // An engine failure of the pack is the result; an unlock's own failure only when the pack
        // succeeded.
        const int rc = Data4::PackTogether(data);
        if (rc < 0)
            result = locked.front()->m_core.ReportEngineError(rc);
        else if (rc == xb::r4locked)
            result = kDBLocked;
    }
    for (CDBTableBase* table : locked) {
        if (table->HeldWithoutRecordLocks())
            continue;
        const int unlocked = table->m_data->Unlock();
        if (result == kDBSuccess && unlocked != 0)
            result = table->MapEngineResult(unlocked);
    }
    return result == kDBSuccess ? stopped : result;
}

int CDBTableBase::CompressMemo(int step, CDBProgress* progress)
{
    ReportMaintenanceStep(progress, step, 40005, u"Compressing %s", TableName());
    return IsOpen() ? RunLockedOperation(&Data4::MemoCompress) : kDBTableNotOpen;
}

int CDBTableBase::ReindexTable(int step, CDBProgress* progress)
{
    ReportMaintenanceStep(progress, step, 40006, u"Reindexing %s", TableName());
    return IsOpen() ? MapEngineResult(m_data->Reindex()) : kDBTableNotOpen;
}

// Reads through the table to bring it into the cache and changes no rows. It is only a help, so a
// closed table or a failed skip still gives success.
int CDBTableBase::PoundTable(const char* tagName)
{
    static const char* kSource = "CDBTableBase::PoundTable";
    if (!IsOpen())
        return kDBSuccess;
    m_data->TagSelect(tagName ? GetTag(tagName) : nullptr);
    m_core.Trace(kSource, "Caching Table " + TableName() + " by file");
    if (m_data->Top() == 0 && !m_data->Eof()) {
        // With 2,500 rows the skips land on rows 1,001 and 2,001, and the third meets the end.
        for (int loop = 1;; ++loop) {
            m_core.Trace(kSource, DBPrintf("loop count %d", loop));
            const int rc = m_data->Skip(1000);
            if (rc == xb::r4eof || rc < 0 || m_data->Eof())
                break;
        }
    }
    m_core.Trace(kSource, "Finished Caching Table " + TableName());
    return kDBSuccess;
}

int CDBTableBase::DeleteAllRecords()
{
    if (!IsOpen())
        return kDBTableNotOpen;
    int rc = LockTable();
    if (rc != kDBSuccess)
        return rc;
    // File order is needed: in a tag that leaves out deleted rows, a row would drop out as soon as
    // it is marked, and the next skip would start from a row no longer there.
    m_data->TagSelect(nullptr);
    for (int moved = m_data->Top(); moved == 0 && !m_data->Eof(); moved = m_data->Skip(1)) {
        m_data->Delete();
        if (moved < 0) {
            rc = MapEngineResult(moved);
            break;
        }
    }
    if (rc == kDBSuccess)
        rc = MapEngineResult(m_data->Flush());
    if (rc == kDBSuccess) {
        const int packed = m_data->Pack();
        rc = packed == xb::r4locked ? kDBLocked : MapEngineResult(packed);
    }
    return UnlockTable(rc);
}

// ---------------------------------------------------------------- rebuild and merge

int CDBTableBase::MatchMergeRecord(CDBTableBase&, bool& found, std::int64_t&, std::int64_t&)
{
    // A table without a match rule keeps this answer, and MergeFrom then passes over its rows
    // without an error.
    found = false;
    return kDBNotImplemented;
}

int CDBTableBase::UpdateMergedRecord(CDBTableBase&, std::int64_t, int)
{
    return kDBSuccess;
}

int CDBTableBase::AppendMergedRecord(CDBTableBase&, std::int64_t&, int)
{
    return kDBSuccess;
}

int CDBTableBase::IncludeInMerge(CDBTableBase&, bool& include)
{
    include = true;
    return kDBSuccess;
}

int CDBTableBase::AppendRebuiltRecord(CDBTableBase&, std::int64_t&)
{
    return kDBSuccess;
}

int CDBTableBase::ReportMergeStep(CDBProgress* progress)
{
    if (!progress)
        return kDBSuccess;
    const std::string name = TableName();
    // Thumb counts as big only with nothing but digits behind it: Thumb2 does, Thumb and ThumbInfo
    // do not. Both text numbers have the same English fallback.
    const bool big =
        name == "Asset" || name == "Folder" || name == "LookupValueItem" ||
        (name.starts_with("Thumb") && name.size() > 5 && name.find_first_not_of("0123456789", 5) == std::string::npos);
    const std::u16string text = big ? FormatCatalogText(40126, u"Merging %s", orquil::text::Utf8ToUtf16(name))
                                    : FormatCatalogText(40010, u"Merging %s", orquil::text::Utf8ToUtf16(name));
    return progress->Report(text, 1) ? kDBSuccess : kDBCancelled;
}

// Empties this table and fills it again from the source's live rows. The old rows go first, so the
// source must be another table, and a later failure leaves this one partly filled.
int CDBTableBase::RebuildFrom(CDBTableBase& source, int step, CDBProgress* progress)
{
    if (!IsOpen() || !source.IsOpen())
        return kDBTableNotOpen;
    ReportMaintenanceStep(progress, step, 40011, u"Rebuilding %s", TableName());
    int rc = MapEngineResult(m_data->Zap(1, 1000000000L));
    if (rc == kDBSuccess)
        rc = MapEngineResult(m_data->Pack());
    if (rc == kDBSuccess)
        rc = MapEngineResult(m_data->MemoCompress());
    if (rc != kDBSuccess)
        return rc;
    // Rebuilt rows keep their identifiers and stamps; numbering and stamping are switched on again
    // afterwards, so rows added later through this handle are numbered as always.
    m_data->SetAutoIncrement(false);
    m_data->SetAutoTimestamp(false);
    std::int64_t newId = 0;
    Data4& from = *source.GetDataHandle();
    // ID_TAG gives the rows in rising ID order, so that the newId left by the last row is the
    // highest. It lists deleted rows too, which the loop passes over.
    from.TagSelect(source.GetTag("ID_TAG"));
    for (int moved = from.Top(); !from.Eof(); moved = from.Skip(1)) {
        if (moved < 0) {
            rc = source.MapEngineResult(moved);
            break;
        }
        if (from.Deleted())
            continue;
        if ((rc = AppendRebuiltRecord(source, newId)) != kDBSuccess)
            break;
    }
    // Errors in the loop break rather than return, so these two lines run in each case.
    m_data->SetAutoIncrement(true);
    m_data->SetAutoTimestamp(true);
    if (rc != kDBSuccess)
        return rc;
    // If the last row left newId at 41, the next new row gets 42; without any rows numbering
    // starts at 1.
    return MapEngineResult(m_data->SetAutoIncrementNext(newId + 1));
}

// Takes each live source row through IncludeInMerge and MatchMergeRecord, then adds it or updates
// its counterpart. m_idMap notes which ID here stands for a source ID. It is cleared only after
// the progress report, so a cancelled merge keeps the previous map. An error that ends the merge
// leaves the rows merged so far in place.
int CDBTableBase::MergeFrom(CDBTableBase& source, int flags, CDBProgress* progress)
{
    int rc = ReportMergeStep(progress);
    if (rc != kDBSuccess)
        return rc;
    m_idMap.clear();
    if (!IsOpen() || !source.IsOpen())
        return kDBTableNotOpen;
    Data4& from = *source.GetDataHandle();
    from.TagSelect(source.GetTag("ID_ND_TAG"));
    for (int moved = from.Top(); !from.Eof(); moved = from.Skip(1)) {
        if (moved < 0)
            return source.MapEngineResult(moved);
        if (from.Deleted())
            continue;
        bool include = true;
        rc = IncludeInMerge(source, include);
        if (rc == kDBSuccess && !include)
            continue;
        bool found = false;
        std::int64_t sourceId = 0;
        std::int64_t targetId = 0;
        if (rc == kDBSuccess)
            rc = MatchMergeRecord(source, found, sourceId, targetId);
        // The lowest bit of flags protects rows already here: a match is then noted in the map but
        // not updated.
        if (rc == kDBSuccess && !found)
            rc = AppendMergedRecord(source, targetId, flags);
        else if (rc == kDBSuccess && !(flags & 1))
            rc = UpdateMergedRecord(source, targetId, flags);
        if (rc == kDBSuccess) {
            // The first real target stays: once source ID 7 has gone to 20, a second row with 7
            // does not redirect it. A noted 0 or -1 is replaced.
            auto known = m_idMap.find(sourceId);
            if (known == m_idMap.end() || known->second <= 0)
                m_idMap[sourceId] = targetId;
        } else if (rc == kDBNotTaken) {
            // -1 marks a source row that was not taken, unlike an ID without an entry.
            m_idMap[sourceId] = -1;
        } else if (rc != kDBNotImplemented && rc != kDBReferenceMissing) {
            // A row with a missing reference is passed over without an entry in the map, and the
            // merge goes on; other failures end it.
            return rc;
        }
    }
    return kDBSuccess;
}
