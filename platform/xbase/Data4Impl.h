#pragma once
// Internal state of an open table, shared by the engine's sources.

#include "platform/xbase/Cdx.h"
#include "platform/xbase/Data4.h"
#include "platform/xbase/Format.h"
#include "platform/xbase/MemoFile.h"
#include "platform/xbase/RecordCache.h"

#include <array>
#include <cstdlib>
#include <map>
#include <set>
#include <unordered_map>

namespace orquil::xbase {

struct FieldDef {
    std::string name;
    char type = 'C';       // engine type ('X' for binary memos, '7' for milliseconds)
    char storedType = 'C'; // descriptor type
    int offset = 0;
    int length = 0;
    int decimals = 0;
    std::uint8_t flags = 0;
    std::uint8_t attributes = 0;
    int descriptor = 0; // index among all descriptors (system fields included)
    int nullBit = -1;   // bit in _NullFlags set while the field is null
    int varBit = -1;    // 'V'/'Q': bit in _NullFlags set while the value is shorter than the width
    bool IsMemo() const { return type == 'M' || type == 'X' || type == 'G'; }
};

/// The memo block a memo field of record points at (0: empty): 4 bytes, or 10 digits in older tables.
inline std::uint32_t MemoBlockOf(const FieldDef& f, const std::string& record)
{
    if (f.length == 4)
        return format::GetLE32(reinterpret_cast<const std::uint8_t*>(record.data() + f.offset));
    const std::string digits = record.substr(std::size_t(f.offset), std::size_t(f.length));
    return std::uint32_t(std::strtoul(digits.c_str(), nullptr, 10));
}

/// A stored date-time ('T', '7'): blanks or a time past the day read as zero.
inline void StoredDateTime(const char* p, std::int32_t& julian, std::int32_t& ms)
{
    std::uint32_t j = format::GetLE32(reinterpret_cast<const std::uint8_t*>(p));
    std::uint32_t m = format::GetLE32(reinterpret_cast<const std::uint8_t*>(p + 4));
    julian = j == 0x20202020 ? 0 : std::int32_t(j);
    ms = (m == 0x20202020 || m >= 86400000) ? 0 : std::int32_t(m);
}

struct Data4::Impl {
    std::filesystem::path path, cdxPath, fptPath;
    int fd = -1;
    bool readOnly = false;
    bool temporary = false;
    format::DbfHeader header{};
    std::string descriptors; // raw field descriptor bytes
    std::uint32_t recordCount = 0;
    // Set when the header's count disagreed with the file and could not be repaired (read-only, or
    // an append in progress elsewhere): while the header still holds staleCount, repairedCount is
    // the table's count.
    bool countStale = false;
    std::uint32_t staleCount = 0, repairedCount = 0;
    std::vector<FieldDef> fields;
    std::uint64_t layout = 0; // changes whenever fields are read anew
    // Fields an append must visit, by index: memos (blanked or carried) and those given a value of
    // their own (stamps, automatic numbers). Most tables have few, and appends run per row.
    std::vector<int> memoFields, autoFields;
    FieldDef nullFlags;   // the _NullFlags system field (length 0 when the table has none)
    int fieldsLength = 0; // bytes of all fields, system fields included
    std::uint64_t changeStamp = 0; // see Data4::ChangeStamp
    std::string record;   // current record buffer
    std::string original; // the current record as last read or written
    std::string blankRecord;   // the record Blank() makes, once made
    std::string blankFlagBits; // the bits of _NullFlags the fields own
    std::vector<int> filterResults; // each tag's filter result while a key change is worked out
    std::vector<int> keySlots;      // where in the changes each tag's new key lies meanwhile (-1: none)
    std::unique_ptr<detail::CdxFile> cdx;
    std::vector<std::unique_ptr<Tag4>> tags;
    // The places in tags of the tags found lately by their stored name, each by where the asking
    // name lay (mostly a literal of the caller): a hint the name's comparison confirms. Forgotten
    // whenever tags is refilled.
    struct AskedTag {
        const char* name = nullptr;
        std::size_t size = 0;
        std::size_t index = SIZE_MAX;
    };
    std::array<AskedTag, 8> askedTags{};
    std::size_t nextAskedTag = 0;
    void ForgetAskedTags()
    {
        askedTags.fill({});
        nextAskedTag = 0;
    }
    std::unique_ptr<detail::MemoFile> memo;
    std::unique_ptr<detail::CdxCursor> cursor;
    std::set<long> lockedRecords;
    bool appendLocked = false;
    int optimize = -1;
    int optimizeWrite = -1;      // -1: the context's default
    detail::RecordCache records; // blocks of records while owned, and buffered record writes
    // What the records held were read under, for keeping them from one read hold to the next: the
    // index's change counter (every writer of ours moves it, a rewrite too), the record count, and
    // the data file's size and modification time (a program that writes rows without the index).
    struct HeldRecordsStamp {
        bool kept = false; ///< the records read under the last hold may serve the next one
        std::uint32_t counter = 0;
        std::uint32_t count = 0;
        std::int64_t size = 0;
        std::int64_t mtimeSec = 0, mtimeNsec = 0;
        bool Same(const HeldRecordsStamp& o) const
        {
            return counter == o.counter && count == o.count && size == o.size && mtimeSec == o.mtimeSec &&
                   mtimeNsec == o.mtimeNsec;
        }
    };
    HeldRecordsStamp heldStamp;
    // How long after a change of the data file its modification time may stay the same while it
    // changes again: the clock's tick on local file systems, seconds on FAT and network shares.
    std::int64_t timeTickNs = 2'000'000'000;
    bool countDirty = false;
    std::int64_t autoNext = 0; // next automatic number (valid while autoDirty or locked)
    bool autoDirty = false;
    std::vector<std::int64_t> savedCounters; // an append's counters, restored when a unique key refuses it
    // Writable handles: the index was found sound at open (or made here), and the checked lock
    // byte is held, so nobody takes a clean-close mark of a live writer for a crash.
    bool indexChecked = false;
    std::set<int> reportedMemoFields; // general fields whose pointer into the memo header was reported
    bool indexMissing = false;        // the header names a structural index that is not there
    // Read-only handles: the index was compared with the records at this change counter.
    bool indexVerified = false;
    std::uint32_t verifiedCounter = 0;

    void NewChangeStamp();
    int FieldValue(int index, Value& out, const Data4& data) const;
    bool FlagBit(int bit) const;
    void SetFlagBit(int bit, bool on);
    bool IsNull(const FieldDef& f) const { return FlagBit(f.nullBit); }
    /// A record of blanks, with no null or length bits set.
    void BlankRecord()
    {
        record.assign(header.recordLength, ' ');
        record.replace(std::size_t(nullFlags.offset), std::size_t(nullFlags.length), std::size_t(nullFlags.length),
                       '\0');
    }
};

/// What a walk of every record finds besides keys: the numbers and memo pointers the rows hold.
struct Data4::RecordAudit {
    /// Per field of im.fields that numbers itself: the highest number a row holds.
    std::vector<std::pair<int, std::int64_t>> highest;
    std::uint64_t memoSize = 0;
    std::uint32_t memoNext = 0;
    bool pastNext = false; ///< a row points at an entry in the file at or past the header's next free block
    struct Pointer {
        long recno;
        int field;
        std::uint32_t block;
    };
    std::vector<Pointer> stray;  ///< entries not within the memo file
    std::vector<Pointer> shared; ///< entries an earlier row points at too
    std::unordered_map<std::uint32_t, long> owners;
};

} // namespace orquil::xbase
