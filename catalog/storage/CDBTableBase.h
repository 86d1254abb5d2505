#pragma once
// The base of every catalogue table: one DBF with its production CDX (and FPT when it has memo
// fields) in the catalogue folder, reached through the engine context of one connection core.
// Creates the files from a declared field and tag list (plus the identifier field, "TS" and the
// tags "ID_TAG" and "ID_ND_TAG"), opens them with repair of a damaged header or index, gives typed
// field access, bulk mode and the whole-table operations, and maps engine results to catalogue codes.

#include "catalog/storage/DBResults.h"
#include "platform/base/WinTypes.h"
#include "platform/xbase/Data4.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CDBConnectionCore;
class CDBProgress;

using orquil::xbase::Code4;
using orquil::xbase::Data4;
using orquil::xbase::Field4;
using orquil::xbase::Field4Info;
using orquil::xbase::Tag4;
using orquil::xbase::Tag4Info;

/// Create flags of CreateTableFiles.
inline constexpr int kCreateNoStandardFields = 0x01;
inline constexpr int kCreateIdNotAutomatic = 0x02;
inline constexpr int kCreateNoTimestamp = 0x04;
inline constexpr int kCreateTimestampNotAutomatic = 0x08;
inline constexpr int kCreateMemoBlock64 = 0x10;
inline constexpr int kCreateMemoCompression = 0x20;
inline constexpr int kCreateStandardTagsNotUnique = 0x40;

/// SetString's answer when the text did not fit the field and was cut at a whole character.
inline constexpr int kDBTextCut = -1;

class CDBTableBase {
public:
    explicit CDBTableBase(CDBConnectionCore& core) : m_core(core) {}
    virtual ~CDBTableBase();
    CDBTableBase(const CDBTableBase&) = delete;
    CDBTableBase& operator=(const CDBTableBase&) = delete;

    // ---- slots of every table ----
    virtual int CreateTable(int flags) = 0;
    virtual int CreateEmptyCopy(const std::filesystem::path& path, bool closeAfter);
    virtual int OpenTable(const std::string& name);
    virtual int OpenTable() = 0;
    virtual int CloseTable();
    virtual int InitializeNewTable() { return kDBSuccess; }
    virtual int DeleteRecord(std::int64_t id);
    virtual int RecallRecord(std::int64_t id);
    virtual int StartOptimization(bool lockFile);
    virtual int EndOptimization();
    virtual int ExportTable(const std::filesystem::path& destFolder, const std::string& fileName, CDBProgress* progress,
                            bool structureOnly);
    /// Empties this table and refills it from source (the same table elsewhere) through AppendRebuiltRecord.
    virtual int RebuildFrom(CDBTableBase& source, int step, CDBProgress* progress);
    /// Merges the same table of another catalogue through the merge hooks; fills the ID map.
    virtual int MergeFrom(CDBTableBase& source, int flags, CDBProgress* progress);
    virtual int PackTable(int step, CDBProgress* progress);
    /// The tables this one is packed with, itself first: PackTable packs them as one set.
    virtual void AddToPackSet(std::vector<CDBTableBase*>& set);
    /// The tables in order as one set that waits for the disk as often as one table, steps[i]
    /// the progress step tables[i] reports: a table that is not open or cannot be locked ends
    /// the set, the tables before it still packed; the first failure is the result. reached, when
    /// given, counts the tables the set came to.
    static int PackTables(std::span<CDBTableBase* const> tables, std::span<const int> steps, CDBProgress* progress,
                          std::size_t* reached = nullptr);
    virtual int CompressMemo(int step, CDBProgress* progress);
    virtual int ReindexTable(int step, CDBProgress* progress);
    virtual int PoundTable(const char* tagName);
    virtual int FlushTable();
    // Merge and rebuild hooks of the subclasses.
    virtual int MatchMergeRecord(CDBTableBase& source, bool& found, std::int64_t& sourceId, std::int64_t& existingId);
    virtual int UpdateMergedRecord(CDBTableBase& source, std::int64_t existingId, int flags);
    virtual int AppendMergedRecord(CDBTableBase& source, std::int64_t& newId, int flags);
    virtual int IncludeInMerge(CDBTableBase& source, bool& include);
    virtual int AppendRebuiltRecord(CDBTableBase& source, std::int64_t& newId);
    /// Adds the class's own tags to tags, names its identifier field and gives its create flags.
    virtual void DescribeTags(std::vector<Tag4Info>& tags, std::string& idFieldName, int& tableFlags) const = 0;
    /// The table's file name (without extension) in the catalogue folder.
    virtual std::string TableName() const = 0;

    // ---- creation and opening ----
    int CreateTableFiles(const std::string& idFieldName, const std::vector<Field4Info>* fields,
                         const std::vector<Tag4Info>* tags, const char* fileName, int flags);
    int BuildFieldMaps();
    int RebuildFieldMaps();
    Field4* GetField(std::string_view name);
    Field4* GetMemoField(std::string_view name);
    Tag4* GetTag(std::string_view name);
    bool IsOpen() const;
    Code4* GetEngine() const;
    Data4* GetDataHandle() const { return m_data.get(); }
    void DisableAutoNumbering();
    /// The data file path of a table: rooted names as given, others in the catalogue folder; ext ".dbf" etc.
    std::filesystem::path TablePath(const std::string& name, const char* extension) const;

    // ---- field access on the current record ----
    std::int64_t GetInt64(std::string_view name);
    int SetInt64(std::string_view name, std::int64_t value);
    std::int32_t GetInt(std::string_view name);
    int SetInt(std::string_view name, std::int32_t value);
    int SetFlag(std::string_view name, int value);
    std::u16string GetString(std::string_view name);
    /// 1013 stored whole; kDBTextCut when a 'C' field was too short (the text is stored cut at a whole
    /// character); 1030 for an unknown field.
    int SetString(std::string_view name, const std::u16string& text);
    /// SetString for texts a short column may cut: a cut text is stored and counts as success.
    int SetText(std::string_view name, const std::u16string& text);
    std::u16string GetMemoString(std::string_view name);
    int SetMemoString(std::string_view name, const std::u16string& text);
    /// 0, or -1 when a fixed field was shorter than bytes (the value was cut).
    int AssignChecked(Field4& field, const std::string& bytes);
    /// Reads a '7' or 'T' field ("TS" when field is null); always 1.
    int GetDateTime(Field4* field, FILETIME& out);
    int GetDateTime(std::string_view name, FILETIME& out);
    static int FormatDateTime(const FILETIME& time, std::string& out);
    int SetDateTime(const FILETIME& time, Field4* field, bool useNow);
    int SetDateTime(std::string_view name, const FILETIME& time);
    int CompareTimestamp(const FILETIME& time);
    static int CompareByPrecision(const FILETIME& a, const FILETIME& b, int precision);
    static void BuildDateRangeFilter(const std::string& fieldName, const FILETIME& from, const FILETIME& to,
                                     std::string& out);
    static void QuoteString(const std::u16string& text, std::string& out);

    // ---- seeks, locks, records ----
    int SeekDouble(double value);
    int SeekKey(const std::string& text);
    int FindByID(std::int64_t id, bool& found, bool byDouble = true);
    /// kDBReferenceMissing unless a live row holds id; the table then stands on it with the ID tag
    /// selected, as after FindByID. While found IDs are remembered, one found before is answered
    /// without a seek and without moving.
    int RequireID(const char* caller, const char* fieldName, std::int64_t id);
    /// For a batch on a catalogue held alone: the IDs RequireID finds are remembered until the
    /// table changes through its handle (a write, a pack, a reopen) or the batch ends. Returns false
    /// when a batch remembers already.
    bool BeginRememberingIDs();
    void EndRememberingIDs();
    int WriteRecord();
    int CommitRecord() { return kDBSuccess; }
    int LockTable();
    int LockRecord(long recordNumber);
    int UnlockTable(int previous);
    int AppendCopyTo(CDBTableBase& destination);
    int MapEngineResult(int code);

    // ---- repair and whole-table operations ----
    int FixDBFHeader(const std::filesystem::path& path);
    int FixDBFIndex(const std::filesystem::path& path);
    int FixDBFIsFileAccessible(const std::filesystem::path& path);
    int PackInOwnContext(const std::filesystem::path& path);
    int DeleteAllRecords();
    /// 1059 when the progress object asks to cancel, else 1013.
    int ReportMergeStep(CDBProgress* progress);

    bool IsHeld() const { return m_held; }
    CDBConnectionCore& GetCore() const { return m_core; }
    std::map<std::int64_t, std::int64_t>& IdMap() { return m_idMap; }

protected:
    /// The full tag list the class's index holds: its own tags plus the two standard ones.
    std::vector<Tag4Info> AllTags() const;
    int OpenData(const std::filesystem::path& path);

private:
    bool HeldWithoutRecordLocks() const;
    /// True when the current row is live, unchanged and holds id, as a seek by the ID would read it.
    bool StandsOnLiveID(std::int64_t id);
    int ReportSystemErrorOf(int error);
    /// Seeks id in the tag and locks the row found: 1017 when there is none.
    int LockRowByID(const char* tagName, std::int64_t id);
    /// Pack or memo compaction under the whole-table lock.
    int RunLockedOperation(int (Data4::*operation)());

    std::map<std::int64_t, std::int64_t> m_idMap;
    CDBConnectionCore& m_core;
    std::unique_ptr<Data4> m_data;
    /// Hashes a name given as any kind of text, so a lookup makes no string of it.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    using FieldMap = std::unordered_map<std::string, Field4, NameHash, std::equal_to<>>;
    /// A map's fields in an open-addressed table with a cheap hash of the short field names: every
    /// value a row reads or writes looks its field up here. Made again whenever the maps are.
    class FieldIndex {
    public:
        void Build(FieldMap& fields);
        Field4* Find(std::string_view name) const;

    private:
        std::size_t Slot(std::string_view name) const;
        struct Entry {
            std::string_view name; ///< the map's own key: nodes stay put until the map is cleared
            Field4* field = nullptr;
        };
        std::vector<Entry> m_slots; ///< a power of two, at most half full
        int m_shift = 61;           ///< 64 less the bits of a slot number
    };
    FieldMap m_fields;
    FieldMap m_memoFields;
    FieldIndex m_fieldIndex;
    FieldIndex m_memoIndex;
    std::string m_idFieldHint; ///< the ID tag's expression when last read
    bool m_rememberIDs = false;
    std::uint64_t m_rememberedStamp = 0; ///< the handle's change stamp the remembered IDs hold for
    std::unordered_set<std::int64_t> m_rememberedIDs;
    bool m_held = false;
};
