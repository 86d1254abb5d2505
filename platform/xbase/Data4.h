#pragma once
// A table: the data file (DBF), its production index (CDX) and memo file (FPT).
// Field4 reads and writes one field of the current record; Tag4 is one tag of the index.

#include "platform/xbase/Code4.h"
#include "platform/xbase/Expr4.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orquil::xbase {

namespace detail {
class CdxFile;
struct CdxTag;
struct CdxCursor;
class MemoFile;
struct CdxBuildTag;
} // namespace detail
struct FieldDef;

/// A field to create. Types: C N F D T B I L M W Y, '7' (date-time with milliseconds),
/// 'X' (binary memo, stored as 'M' with the binary flag), 'G' (binary memo).
struct Field4Info {
    std::string name;
    char type = 'C';
    int length = 0; ///< 0 takes the type's fixed width
    int decimals = 0;
    bool autoIncrement = false;
    bool autoTimestamp = false;
    bool nullable = false;
};

/// A tag to create.
struct Tag4Info {
    std::string name = {};
    std::string expression = {};
    std::string filter = {};
    bool unique = false;
    bool descending = false;
    bool candidate = false;
};

class Data4;

class Field4 {
public:
    Field4() = default;
    Field4(Data4& data, int index) : m_data(&data), m_index(index) {}
    /// The field named name (case-insensitive); invalid when there is none.
    Field4(Data4& data, std::string_view name);

    bool IsValid() const;
    explicit operator bool() const { return IsValid(); }
    int Index() const { return m_index; }
    std::string Name() const;
    /// The engine type: 'C', 'N', 'B', 'I', 'D', 'T', '7', 'L', 'M', 'X', 'W', ...
    char Type() const;
    int Len() const;
    int Decimals() const;
    bool IsMemo() const;
    /// True while a nullable field of a Visual FoxPro table holds null; assigning a value clears it.
    bool IsNull() const;

    /// The raw stored bytes of a fixed field (memo fields: their memo contents).
    std::string Str() const;
    /// Text of a 'C' field without trailing blanks; of a 'W' field as UTF-8; of a memo its contents.
    std::string Text() const;
    std::u16string Utf16() const;
    double Double() const;
    long Long() const;
    std::int64_t Int64() const;
    bool True() const;
    /// Julian day and milliseconds of a 'D', 'T' or '7' field (0, 0 when blank).
    void DateTime(std::int32_t& julian, std::int32_t& ms) const;

    /// Assigns text as the engine does: 'C' cut or blank-padded, 'N' right-aligned, 'D' "CCYYMMDD",
    /// 'T'/'7' the date-time text, numbers and logicals parsed, memos stored as given.
    /// Returns 0, or an e4 code (e4fieldType for a value the type cannot take).
    int Assign(std::string_view value);
    int AssignDouble(double value);
    int AssignLong(long value);
    int AssignInt64(std::int64_t value);
    int AssignLogical(bool value);
    int AssignDateTime(std::int32_t julian, std::int32_t ms);
    int AssignUtf16(std::u16string_view value);
    /// Copies the value of another field of the same type and width ('B', 'I', 'C', 'T', '7') as
    /// its stored bytes, which is what assigning its number, text or time would store (a time is
    /// stored as AssignDateTime stores the value read, and refused as it refuses it); null is not
    /// carried over (callers look at IsNull first). e4fieldType for other pairs.
    int AssignStored(const Field4& from);
    int Blank();
    /// Assign(from.Str()) between memo fields ('M', 'X', 'G'), the entry read straight into this
    /// field's pending text; e4fieldType where either is no memo.
    int AssignMemo(const Field4& from);

    // Memo access (also valid on fixed fields as Str/Assign).
    int MemoAssign(std::string_view bytes) { return Assign(bytes); }
    std::string MemoStr() const { return Str(); }
    long MemoLen() const;

private:
    void Changed();
    /// Str() of a memo field, into out.
    void ReadMemo(std::string& out) const;
    Data4* m_data = nullptr;
    int m_index = -1;
};

class Tag4 {
public:
    const std::string& Name() const;
    const std::string& Expression() const;
    const std::string& Filter() const;
    bool Unique() const;
    bool Candidate() const;
    bool Descending() const;
    int KeyLength() const;
    ExprType KeyType() const;
    /// The key of the current record in this tag's form.
    int Key(std::string& out) const;
    Tag4Info Info() const;

private:
    friend class Data4;
    Data4* m_data = nullptr;
    detail::CdxTag* m_tag = nullptr;
    // A copy of the tag's name: rewriting the index frees the stored tags before the handles are
    // rebuilt, and the selected tag is found again by this name.
    std::string m_name;
    Expr4 m_expr;
    Expr4 m_filter;
    bool m_hasFilter = false;
    int m_filterAs = -1; // an earlier tag of the table with the same filter, whose result this one takes
    int m_keyAs = -1;    // an earlier tag of the table with the same key expression and form, whose key this one takes
};

/// Column pairs for Data4::AssignStoredColumns checked once, for the rows of one walk between
/// the same two open tables. Once either table is opened again the copy refuses (e4fieldName).
class StoredColumnPairs {
private:
    friend class Data4;
    /// One column's copy, worked out once: where its bytes lie in each record, how they go
    /// across, and its null bits (a byte and a mask; byte -1 where the field has none).
    struct Copy {
        int from = 0, to = 0, length = 0;
        char kind = 0; // '8', '4': numbers; 'T', '7': times; 0: other bytes
        int fromNullByte = -1, toNullByte = -1;
        std::uint8_t fromNullMask = 0, toNullMask = 0;
    };
    std::vector<Copy> m_copies;
    std::uint64_t m_fromLayout = 0, m_toLayout = 0;
};

class Data4 {
public:
    explicit Data4(Code4& code);
    ~Data4();
    Data4(const Data4&) = delete;
    Data4& operator=(const Data4&) = delete;

    /// Opens path (".dbf" added when it has no extension) and, with autoOpen, its production index.
    int Open(const std::filesystem::path& path);
    /// Creates the files and leaves the table open. An empty path (or createTemp) makes a temporary
    /// table in the system's temporary folder, removed when closed.
    int Create(const std::filesystem::path& path, const std::vector<Field4Info>& fields,
               const std::vector<Tag4Info>& tags = {});
    int Close();
    bool IsOpen() const;
    Code4& CodeBase() const { return m_code; }
    const std::string& Alias() const { return m_alias; }
    void SetAlias(std::string alias) { m_alias = std::move(alias); }
    const std::filesystem::path& FileName() const;

    // ---- structure ----
    int NumFields() const;
    Field4 Field(int index) { return Field4(*this, index); }
    Field4 Field(std::string_view name) { return Field4(*this, name); }
    int FieldNumber(std::string_view name) const; ///< -1 when absent
    std::vector<Field4Info> FieldInfo() const;
    std::vector<Tag4Info> TagInfo() const;
    int RecordWidth() const;

    // ---- position ----
    long RecCount();
    long RecNo() const { return m_recno; }
    int Go(long recno);
    int Top();
    int Bottom();
    int Skip(long count = 1);
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool Deleted() const;

    // ---- seeks on the selected tag ----
    int Seek(std::string_view key);
    int SeekDouble(double value);
    int SeekNext(std::string_view key);
    int SeekNextDouble(double value);
    /// The record numbers of the selected tag's entries from the key of seek text from up to that
    /// of to (both inclusive; an empty text leaves that end open), in the tag's order, without
    /// reading a record or moving the current one. A walk over many of them then reads the rows in
    /// file order, each block once, instead of one read for each row in key order.
    int TagRange(std::string_view from, std::string_view to, std::vector<std::uint32_t>& recnos);

    // ---- changes ----
    int AppendStart(bool useMemoEntries = false);
    int Append();
    int AppendBlank();
    void Blank();
    /// Field4::AssignStored for many columns of another table's current row at once: pairs of
    /// (column in from, column here). A column null in from, or holding a time AssignStored
    /// refuses, leaves this one as it is. Every pair is checked first: e4fieldName or
    /// e4fieldType, and nothing is copied.
    int AssignStoredColumns(const Data4& from, const std::vector<std::pair<int, int>>& columns);
    /// Checks the pairs as AssignStoredColumns does, once, for copies from from into this table.
    int PrepareStoredColumns(const Data4& from, const std::vector<std::pair<int, int>>& columns,
                             StoredColumnPairs& pairs) const;
    int AssignStoredColumns(const Data4& from, const StoredColumnPairs& pairs);
    /// Writes the current record (recno -1) or the buffer to record recno.
    int Write(long recno = -1);
    void Delete();
    void Recall();
    bool Changed() const { return m_changed; }
    /// Moves whenever this handle stores a record, opens, closes or rewrites the table. The same
    /// value seen twice means no row changed through this handle in between; values are never
    /// reused, not even by another handle.
    std::uint64_t ChangeStamp() const;

    /// Many seeks and reads under one read lock and one look at the files, for a walk over many
    /// keys: it sees one state of the table and pays for the lock once. Only reads may run while
    /// it is held. With atFirstSeek the lock and look are taken by the first seek, skip, top or
    /// bottom (not by a Go) instead of at once, for a walk that may not read the table at all.
    class ReadHold {
    public:
        explicit ReadHold(Data4& data, bool atFirstSeek = false);
        ~ReadHold();
        ReadHold(const ReadHold&) = delete;
        ReadHold& operator=(const ReadHold&) = delete;
        /// Below 0 when the lock or the look failed; the reads then take their own as usual.
        int rc() const { return m_rc; }

    private:
        friend class Data4;
        void Begin();
        Data4& m_data;
        bool m_held = false;
        int m_rc = 0;
    };

    // ---- locks ----
    int Lock(long recno);
    int LockAll();
    int LockAppend();
    int Unlock();
    bool LockTest(long recno) const;
    bool LockedAll() const { return m_lockedAll; }
    /// True when no other handle can change the table (opened exclusively or locked whole).
    bool Owned() const;

    // ---- whole-table operations ----
    int Flush();
    int Pack();
    /// Packs several tables as one set: each table comes out whole, packed or as it was, whatever
    /// interrupts it, and the set waits for the disk as often as one table does. Stops at the
    /// first table that cannot be read (none is then changed).
    static int PackTogether(std::span<Data4* const> tables);
    int MemoCompress();
    int Reindex();
    int Zap(long start = 1, long count = 1000000000L);
    /// Replaces the production index with one holding these tags, then builds it (i4create).
    int IndexCreate(const std::vector<Tag4Info>& tags);
    /// Rewrites the table with a new field list (fields matched by name keep their values) and adds tags.
    int ModifyStructure(const std::vector<Field4Info>& fields, const std::vector<Tag4Info>& addTags = {});
    /// Writes a copy (live records only, memos compacted) with the same fields and tags.
    int CopyTable(const std::filesystem::path& target);
    /// Checks every tag against the records (e4index when one differs), every memo pointer against
    /// the memo file (e4memoCorrupt for one past its end or shared by two rows) and every automatic
    /// numbering counter against the numbers the rows hold (e4data for one at or below them); 0 when sound.
    int Check();

    // ---- tags ----
    Tag4* Tag(std::string_view name);
    Tag4* TagSelected() const { return m_selected; }
    void TagSelect(Tag4* tag);
    std::vector<Tag4*> Tags();
    bool HasIndex() const;
    /// True when the header names a structural index that does not exist: the table was opened
    /// without it (and the log says so).
    bool IndexMissing() const;

    // ---- options ----
    int Optimize(int mode);
    int OptimizeWrite(int mode);
    /// For a run that fills tags from empty while write buffering is on: their entries wait in
    /// memory and each tag is built once, sorted into full leaves, at its next read or the next
    /// flush, instead of growing an entry at a time. Off places what waits. 0 or an error code.
    int DeferIndex(bool on);
    void SetAutoIncrement(bool on) { m_autoIncrementOn = on; }
    void SetAutoTimestamp(bool on) { m_autoTimestampOn = on; }
    std::int64_t AutoIncrementNext();
    int SetAutoIncrementNext(std::int64_t next);

    struct Impl;
    Impl& impl() const { return *m_impl; }

private:
    friend class Field4;
    friend class Tag4;
    friend class Expr4;
    friend class Code4;

    struct KeyChange {
        Tag4* tag = nullptr;
        std::string oldKey, newKey;
        bool oldIn = false, newIn = false;
    };
    class ReadGuard {
    public:
        explicit ReadGuard(Data4& data);
        ~ReadGuard();
        int rc() const { return m_rc; }
        /// Hands the lock to the caller, who releases it: whether there was one.
        bool KeepLock() { return std::exchange(m_locked, false); }

    private:
        Data4& m_data;
        bool m_locked = false;
        int m_rc = 0;
    };

    bool Buffering() const;
    bool ReadBuffering() const;
    int OpenFailure(int err, const std::filesystem::path& path);
    int ReadStructure();
    /// The key of seek text in the tag's form, as Seek looks it up.
    int TextKey(const Tag4& tag, std::string_view text, std::string& key);
    int ParseFields(bool foxPro, std::uint32_t narrowChars);
    int RepairCount();
    int BuildTags();
    int CheckIndexHealth();
    bool IndexLeftUnclean() const;
    bool ReadOnlyIndexInDoubt() const;
    int VerifyReadOnlyIndex();
    void HoldIndexChecked();
    void CloseIndexCleanly();
    int RecoverJournal();
    int WriteJournaled(std::vector<std::pair<char, std::string>> files);
    int RefreshHeader(bool force);
    /// At the start of a read hold: drops the records held unless the table shows no change since
    /// they were read, and notes what this hold reads under.
    void SettleHeldRecords();
    int ReadRaw(long recno, std::string& out);
    int ReadRecord(long recno);
    void SetEof();
    int FlushRecord();
    int FlushBuffers();
    int LockRange(std::uint64_t start, std::uint64_t length);
    int DoLock(long what, bool autoUnlock);
    int BeginChange(bool refresh);
    int EndChange(int rc);
    int WriteHeaderCount();
    /// True when a field numbers itself from a counter kept in its descriptor.
    bool HasAutoCounters() const;
    int ReadAutoCounters();
    int WriteAutoCounters();
    std::int64_t AutoCounter(const FieldDef& f) const;
    void SetAutoCounter(const FieldDef& f, std::int64_t next);
    int ApplyAutoValues(bool append);
    int TagState(Tag4& tag, std::string& key, bool& in);
    int PrepareKeys(const std::string& oldRecord, bool oldExists, std::vector<KeyChange>& changes, bool& clash);
    int ApplyKeys(const std::vector<KeyChange>& changes, std::uint32_t recno);
    int WriteMemos();
    int StoreRecord(long recno);
    int UniqueClash();
    int WriteCurrent();
    int GoTagged(long recno);
    int SeekKey(std::string_view key, bool next);
    int SeekText(std::string_view text, bool next);
    int SeekNumber(double value, bool next);
    /// Each tag's entries from every record; in tag order unless ordered is false (then duplicates
    /// is left for whoever orders them). records, when given, holds the count records one after
    /// another as source gives them: tags keyed and filtered straight from a record's bytes are then
    /// collected from there side by side on a few threads, the others through source.
    int CollectEntries(const std::vector<Tag4Info>& infos, long count,
                       const std::function<int(long, std::string&)>& source, std::vector<detail::CdxBuildTag>& out,
                       bool& duplicates, bool ordered = true, const char* records = nullptr);
    int InstallIndexImage(const std::vector<std::uint8_t>& image);
    int RecordSource(long recno, std::string& out);
    /// What a walk of every record finds besides keys (Data4Audit.cpp).
    struct RecordAudit;
    int BeginAudit(RecordAudit& audit);
    void AuditRecord(long recno, const std::string& record, RecordAudit& audit);
    /// The record source of the key walks, auditing each record read when audit is given.
    std::function<int(long, std::string&)> AuditedSource(RecordAudit* audit);
    /// Audits every record (for a walk that compares or builds no index).
    int AuditRecords(RecordAudit& audit);
    /// Mends what the audit found, under the update lock: counters raised above the numbers held,
    /// pointers past the memo file's end cleared, shared entries copied so each row has its own, and
    /// the memo file's next free block moved past every entry a row points at.
    int RepairAudit(const RecordAudit& audit);
    /// The first damage the audit found as an error code (0: none), reported.
    int ReportAudit(const RecordAudit& audit);
    /// Audits and mends under the update lock (a writable handle).
    int AuditAndRepair();
    /// Raises each counter above the last number of an unfiltered tag on its field: one seek.
    int RaiseCountersFromTags();
    /// True when the memo file's header counts blocks past its end: the file was cut.
    bool MemoFileCut() const;
    int RebuildIndex(RecordAudit* audit = nullptr);
    bool MatchKeyForm(Expr4& expr, const detail::CdxTag& tag);
    int CompareIndex(std::string& mismatch, RecordAudit* audit = nullptr);
    void SetDeletedMark(char mark); // '*' deleted, blank live
    /// A table's files rewritten in memory, waiting to be written; the table stays locked.
    struct Rewrite {
        std::vector<std::pair<char, std::string>> files;
        std::uint32_t records = 0;
        bool tookLock = false;
        // The journal, when begun before the last file was made, so that the disk writes its
        // first files meanwhile.
        int journalFd = -1; ///< open until the set is committed; a journal left open is removed
        std::filesystem::path journalPath;
        std::uint32_t journalCount = 0; ///< the files it is to hold
        std::size_t journaled = 0;      ///< the files written into it so far
        std::uint64_t journalSize = 0;

        Rewrite() = default;
        Rewrite(const Rewrite&) = delete;
        Rewrite& operator=(const Rewrite&) = delete;
        ~Rewrite();
    };
    int RewriteRecords(const std::function<bool(long, std::string_view)>& keep, bool compactMemos);
    int PrepareRewrite(const std::function<bool(long, std::string_view)>& keep, bool compactMemos, Rewrite& out);
    /// Takes the rewritten files (when rc is not negative) and unlocks; returns rc.
    int FinishRewrite(Rewrite& rewrite, int rc);
    /// Starts the journal with the files made so far, count files in all.
    void BeginJournal(Rewrite& rewrite, const std::vector<std::pair<char, std::string>>& files, std::uint32_t count);
    static int CommitRewrites(std::span<Data4* const> tables, std::span<Rewrite* const> rewrites);
    /// Whole-table operations (rebuilding the index, rewriting the files) first write what is buffered,
    /// then hold the table lock, taken here unless the table is owned already, and the update lock.
    /// Returns 0, r4locked or an e4 code.
    int BeginTableOperation(bool& tookLock);
    void EndTableOperation(bool tookLock);
    int CopyTo(Data4& target);

    Code4& m_code;
    std::unique_ptr<Impl> m_impl;
    std::string m_alias;
    long m_recno = 0;
    bool m_eof = true;
    bool m_bof = true;
    bool m_changed = false;
    bool m_appending = false;
    bool m_lockedAll = false;
    int m_readHolds = 0; // ReadHolds open: the seeks' own guards stand aside
    ReadHold* m_pendingHold = nullptr; // a hold to begin at the first guarded read
    long m_lastRawRead = 0; // the record ReadRaw read last, to tell a run of rows from scattered ones
    bool m_autoIncrementOn = true;
    bool m_autoTimestampOn = true;
    Tag4* m_selected = nullptr;
    std::map<int, std::string> m_pendingMemos; // memo contents assigned but not yet written
    std::vector<KeyChange> m_keyChanges;       // the index changes of the record being written
    bool m_exclusive = false;                  // opened deny-read-write: nobody else can change it
    long m_recnoForKeys = 0;
};

} // namespace orquil::xbase
