// Whole-table operations: index creation and rebuilding, pack, zap, memo compaction,
// structure change, copies and checks.

#include "platform/xbase/Data4.h"

#include "platform/xbase/Data4Impl.h"
#include "platform/xbase/FileIo.h"
#include "platform/xbase/TagWork.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <iterator>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace orquil::xbase {

using namespace format;

namespace {

using detail::FcntlLock;
using detail::kLockUpdate;
using detail::ReadAll;
using detail::ReadWholeFile;
using detail::WriteAll;
using detail::WriteWholeFile;

// Accepts 1 to 10 ASCII letters, digits or underscores. The ranges are spelled out instead of
// using isalnum, so the process locale has no say in which names pass. CollectEntries hands in the
// name after UpperAscii.
bool ValidTagName(std::string_view name)
{
    if (name.empty() || name.size() > 10)
        return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

/// Orders a tag's entries by key (reversed for a descending tag), equal keys in record order as
/// they were collected. Entries are sorted as indices and moved once: moving the key strings
/// through a merge sort cost more than the comparisons.
void SortEntries(std::vector<std::pair<std::string, std::uint32_t>>& entries, bool descending)
{
    // A strict order on the keys alone: equal keys are "before" neither way. The check below
    // relies on that to accept runs of equal keys as sorted, for ascending and descending tags
    // alike.
    auto before = [descending](const std::string& a, const std::string& b) {
        const int c = a.compare(b);
        return descending ? c > 0 : c < 0;
    };
    // Identifier and time tags are collected in order already.
    bool sorted = true;
    // Stops at the first pair out of order, so unordered input costs little here. Lists of no or
    // one entry pass as sorted and return, which is why the code further down may call
    // entries.front().
    for (std::size_t i = 1; i < entries.size() && sorted; ++i)
        sorted = !before(entries[i].first, entries[i - 1].first);
    if (sorted)
        return;
    // The sorts below fill order with the old position of each entry in its new sequence.
    // Positions are 32 bits, like the record numbers they stand beside.
    std::vector<std::uint32_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = std::uint32_t(i);
    // A tag's keys have one length: then they compare as bytes through their own pointers.
    const std::size_t length = entries.front().first.size();
    bool sameLength = true;
    // These pointers lead into the entries' own strings, and a short string keeps its bytes inside
    // the entry itself. They hold only while entries is left untouched, so nothing may be moved
    // before order is complete.
    std::vector<const char*> keys(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        keys[i] = entries[i].first.data();
        sameLength = sameLength && entries[i].first.size() == length;
    }
    // The position breaks ties, which keeps the result that of a stable sort.
    if (sameLength && length <= 8) {
        // Short keys (numbers, dates, flags) sort as big-endian integers beside their position: the
        // same order as comparing their bytes, without reaching into each entry for every compare.
        struct Packed {
            std::uint64_t key;
            std::uint32_t at;
        };
        std::vector<Packed> packed(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // The first key byte ends up highest, so comparing integers equals comparing bytes:
            // "AB" gives 0x4142 and "B0" gives 0x4230. A descending tag stores the complement,
            // which turns the order round while equal keys still follow their positions.
            std::uint64_t k = 0;
            for (std::size_t b = 0; b < length; ++b)
                k = (k << 8) | static_cast<unsigned char>(keys[i][b]);
            packed[i] = {descending ? ~k : k, std::uint32_t(i)};
        }
        // A byte at a time from the last, each pass stable, so equal keys keep their positions'
        // order; a byte every key shares needs no pass.
        std::vector<Packed> spare(packed.size());
        for (std::size_t pass = 0; pass < length; ++pass) {
            const unsigned shift = unsigned(pass * 8);
            // Counts are kept one place up, so that the running sums below turn starts[b] into the
            // first slot for byte b. For the bytes 1, 0, 1 the counts are starts[1] = 1 and
            // starts[2] = 2. The sums give starts[1] = 1, so the 0 goes to slot 0 and the two 1s
            // to slots 1 and 2 in the order they came.
            std::array<std::size_t, 257> starts{};
            for (const Packed& p : packed)
                ++starts[((p.key >> shift) & 0xFF) + 1];
            // A count equal to the whole list means one byte value throughout. This has to be
            // asked before the counts are summed, as the last sum equals the list's size whatever
            // the bytes are.
            if (std::find(starts.begin(), starts.end(), packed.size()) != starts.end())
                continue;
            for (std::size_t b = 1; b < starts.size(); ++b)
                starts[b] += starts[b - 1];
            for (const Packed& p : packed)
                spare[starts[(p.key >> shift) & 0xFF]++] = p;
            // The next pass reads packed again, so the result is swapped back into it. A skipped
            // pass leaves packed as it was, and the final order is in packed whichever passes ran.
            packed.swap(spare);
        }
        for (std::size_t i = 0; i < packed.size(); ++i)
            order[i] = packed[i].at;
    } else if (sameLength) {
        // Longer keys (names, texts) likewise by their first sixteen bytes as two words, the rest
        // compared only where those agree.
        struct Headed {
            std::uint64_t first, second;
            std::uint32_t at;
        };
        // Reads eight bytes as a big-endian number, with zeros past the end of the key. For keys
        // of 10 bytes the second word holds bytes 8 and 9 followed by six zeros; as the keys here
        // share one length, the padding is equal in all of them and decides nothing.
        auto word = [length](const char* key, std::size_t from) {
            std::uint64_t k = 0;
            for (std::size_t b = from; b < from + 8; ++b)
                k = (k << 8) | (b < length ? static_cast<unsigned char>(key[b]) : 0U);
            return k;
        };
        std::vector<Headed> headed(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::uint64_t first = word(keys[i], 0), second = word(keys[i], 8);
            headed[i] = {descending ? ~first : first, descending ? ~second : second, std::uint32_t(i)};
        }
        std::sort(headed.begin(), headed.end(), [&keys, length, descending](const Headed& a, const Headed& b) {
            if (a.first != b.first)
                return a.first < b.first;
            if (a.second != b.second)
                return a.second < b.second;
            // The two words were complemented for a descending tag, so they compare upwards in
            // both directions. The tail is compared from the raw key bytes, so here the direction
            // has to be applied by hand. Keys of up to 16 bytes are already fully covered by the
            // words.
            if (length > 16) {
                const int c = std::memcmp(keys[a.at] + 16, keys[b.at] + 16, length - 16);
                if (c != 0)
                    return descending ? c > 0 : c < 0;
            }
            return a.at < b.at;
        });
        for (std::size_t i = 0; i < headed.size(); ++i)
            order[i] = headed[i].at;
    } else {
        // With mixed lengths the strings are compared whole: a key that is the beginning of
        // another sorts before it, or after it in a descending tag. std::sort is not stable, so
        // the positions have to settle equal keys here too.
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            const int c = entries[a].first.compare(entries[b].first);
            if (c != 0)
                return descending ? c > 0 : c < 0;
            return a < b;
        });
    }
    // Each string is moved once to its final place. The old list holds only moved-from strings
    // afterwards and is replaced as a whole.
    std::vector<std::pair<std::string, std::uint32_t>> result;
    result.reserve(entries.size());
    for (std::uint32_t i : order)
        result.push_back(std::move(entries[i]));
    entries = std::move(result);
}

} // namespace

// Reads every record through source, evaluates each tag and returns its sorted entries.
namespace {

/// Puts a tag's entries in tag order; a unique tag keeps the first of equal keys. True when it had
/// equal keys.
bool OrderEntries(detail::CdxBuildTag& bt)
{
    // Sorting comes first because std::unique drops equal keys only where they are neighbours.
    // Equal keys stand in the order they were collected, which is record order, so the lowest
    // record number survives: (A,2), (A,5), (B,1) becomes (A,2), (B,1).
    SortEntries(bt.entries, bt.tag.descending);
    if (!bt.tag.unique())
        return false;
    const auto last = std::unique(bt.entries.begin(), bt.entries.end(),
                                  [](const auto& a, const auto& b) { return a.first == b.first; });
    const bool duplicates = last != bt.entries.end();
    bt.entries.erase(last, bt.entries.end());
    return duplicates;
}

/// Orders every tag's entries; true when a unique tag had equal keys.
bool OrderTags(std::vector<detail::CdxBuildTag>& tags)
{
    std::size_t total = 0;
    for (const auto& bt : tags)
        total += bt.entries.size();
    // One char per tag rather than vector<bool>: the tags may be ordered on several threads at
    // once, and each writes its own element. The packed bits of a vector<bool> share bytes, so
    // such writes would race.
    std::vector<char> duplicates(tags.size(), 0);
    detail::ForEachTag(tags.size(), total, [&](std::size_t i) { duplicates[i] = OrderEntries(tags[i]); });
    return std::find(duplicates.begin(), duplicates.end(), 1) != duplicates.end();
}

/// The index image of tags whose entries were collected unordered: each tag's entries are put in
/// order on the thread that builds its tree. duplicates as OrderTags.
std::vector<std::uint8_t> OrderedImage(std::vector<detail::CdxBuildTag>& tags, std::uint32_t coveredRecords,
                                       std::uint32_t counter, bool& duplicates)
{
    // Chars, not bits, for the same reason as in OrderTags: the callback for one tag can run
    // beside that of another. The flags are gathered into duplicates only after BuildImage has
    // returned.
    std::vector<char> found(tags.size(), 0);
    auto image = detail::CdxFile::BuildImage(tags, coveredRecords, counter,
                                             [&](std::size_t i) { found[i] = OrderEntries(tags[i]); });
    duplicates = std::find(found.begin(), found.end(), 1) != found.end();
    return image;
}

} // namespace

// Works in three stages: parse and check the tags, collect keys straight from the bytes at records
// when given, then walk source for the tags still open. Entries leave in record order unless
// ordered is set; callers that pass false have OrderedImage sort them later. Without records, the
// walk does the whole job. Errors in a tag's definition are found before a record is read.
int Data4::CollectEntries(const std::vector<Tag4Info>& infos, long count,
                          const std::function<int(long, std::string&)>& source, std::vector<detail::CdxBuildTag>& out,
                          bool& duplicates, bool ordered, const char* records)
{
    Impl& im = *m_impl;
    duplicates = false;
    out.clear();
    struct Compiled {
        Expr4 key, filter;
        bool hasFilter = false;
    };
    // Sized once and never grown, so the parsed expressions stay where they are while the threads
    // below use them. compiled[i], out[i] and infos[i] describe the same tag throughout.
    std::vector<Compiled> compiled(infos.size());
    std::vector<std::string> names;
    for (std::size_t i = 0; i < infos.size(); ++i) {
        const Tag4Info& info = infos[i];
        // Names are compared in upper case, so "Name" and "NAME" in one list count as a duplicate
        // and are refused, as is a name ValidTagName rejects.
        std::string name = UpperAscii(info.name);
        if (!ValidTagName(name) || std::find(names.begin(), names.end(), name) != names.end())
            return m_code.Error(e4tagName, 0, im.cdxPath.string(), info.name);
        names.push_back(name);
        int rc = compiled[i].key.Parse(*this, info.expression);
        if (rc < 0)
            return m_code.Error(rc, 0, im.cdxPath.string(), info.expression);
        // This is the length of the plain expression. It is tested before the key form is chosen,
        // and the stored length is tested again afterwards, since the form can change how many
        // bytes a key takes.
        int len = compiled[i].key.Len();
        if (len < 1 || len > int(kCdxMaxKey))
            return m_code.Error(e4tagExpr, len, im.cdxPath.string(), "key length must be 1 to 240");
        if (!info.filter.empty()) {
            rc = compiled[i].filter.Parse(*this, info.filter);
            if (rc < 0)
                return m_code.Error(rc, 0, im.cdxPath.string(), info.filter);
            if (compiled[i].filter.Type() != ExprType::Logical)
                return m_code.Error(e4tagExpr, 0, im.cdxPath.string(), info.filter);
            compiled[i].hasFilter = true;
        }
        // Key form: a tag rebuilt keeps the one its keys have; a new tag takes Visual FoxPro's
        // (4-byte keys on an Integer field, a null prefix where a field of the key can be null).
        Expr4& key = compiled[i].key;
        // Name and expression must both match for the old form to be kept. A tag that reuses a
        // name with another expression is treated as new, because its old keys say nothing about
        // the new ones.
        const Tag4* existing = nullptr;
        for (auto& t : im.tags)
            if (t->Name() == name && t->Expression() == info.expression)
                existing = t.get();
        if (existing)
            key.SetKeyForm(existing->m_expr.IntegerKey(), existing->m_expr.NullPrefix());
        else
            key.SetKeyForm(key.IsIntegerField(), key.UsesNullable() && !info.candidate);
        // KeyLen depends on the form just set, so it is read only now. This length goes into the
        // tag's description and must be the one the collected keys have.
        len = key.KeyLen();
        if (len > int(kCdxMaxKey))
            return m_code.Error(e4tagExpr, len, im.cdxPath.string(), "key length must be 1 to 240");
        detail::CdxBuildTag bt;
        bt.tag.name = name;
        bt.tag.expression = info.expression;
        bt.tag.filter = info.filter;
        bt.tag.keyLength = std::uint16_t(len);
        // The option bits are derived from the definition and the chosen key form together. The
        // null prefix has to be recorded here, or a later reader of the index could not tell how
        // its keys are laid out.
        bt.tag.options = std::uint8_t(kCdxOptCompact | kCdxOptCompound | (info.unique ? kCdxOptUnique : 0) |
                                      (info.candidate ? kCdxOptCandidate : 0) | (info.filter.empty() ? 0 : kCdxOptFor) |
                                      (key.NullPrefix() ? kCdxOptNullKeys : 0));
        bt.tag.descending = info.descending;
        // Character keys are padded with blanks, other types with zero bytes.
        bt.tag.pad = compiled[i].key.Type() == ExprType::Character ? ' ' : 0;
        out.push_back(std::move(bt));
    }
    // A tag without a filter gets an entry from every record, and most filters (live rows) keep
    // nearly every one: room for them all is made once rather than moving what was collected as
    // the entries grow.
    for (auto& bt : out)
        bt.entries.reserve(std::size_t(std::max(count, 0L)));
    // Tags keyed and filtered straight from a record's bytes are collected from records on a few
    // threads, each taking runs of neighbouring records for all of those tags, so that a record is
    // read once and the table's current record is not touched. A tag that meets a record needing
    // the evaluator is left to the walk below.
    std::vector<char> collected(compiled.size(), 0);
    if (records && count > 0) {
        const std::size_t length = im.header.recordLength;
        const std::size_t total = std::size_t(count);
        constexpr std::size_t kRun = 2048;
        constexpr std::size_t kAhead = 4;
        // Rounds up, so the last run may be short. With 5000 records there are 3 runs: indices 0
        // to 2047, 2048 to 4095 and 4096 to 4999.
        const std::size_t runs = (total + kRun - 1) / kRun;
        // A tag without a filter has an entry for every record, put in its place at once; a
        // filtered tag's entries are gathered run by run and joined in record order afterwards.
        using Entries = std::vector<std::pair<std::string, std::uint32_t>>;
        // One list per tag and run, so that threads working on different runs never append to the
        // same vector. Tags without a filter leave their row of lists empty, as their entries are
        // written in place.
        std::vector<std::vector<Entries>> gathered(compiled.size());
        // Set by whichever thread first finds a record a tag cannot be keyed from. It only saves
        // needless work in the other runs, so relaxed access is enough; a thread that sees it late
        // merely makes entries that are thrown away.
        std::vector<std::atomic<bool>> failed(compiled.size());
        for (std::size_t i = 0; i < compiled.size(); ++i) {
            if (compiled[i].hasFilter)
                gathered[i].resize(runs);
            else
                out[i].entries.resize(total);
        }
        detail::ForEachTag(runs, total * compiled.size(), [&](std::size_t run) {
            const std::size_t to = std::min(total, (run + 1) * kRun);
            for (std::size_t r = run * kRun; r < to; ++r) {
                const char* record = records + r * length;
                // The records reach far beyond the caches: a few ahead are fetched while this one
                // is keyed, a record's fields lying on many lines and pages.
                if (r + kAhead < to)
                    for (std::size_t at = 0; at < length; at += 64)
                        __builtin_prefetch(record + kAhead * length + at);
                for (std::size_t i = 0; i < compiled.size(); ++i) {
                    if (failed[i].load(std::memory_order_relaxed))
                        continue;
                    const Compiled& c = compiled[i];
                    bool made = true;
                    if (!c.hasFilter) {
                        // Index r belongs to this run alone, so no two threads touch the same
                        // entry. Indices count from 0 and record numbers from 1, hence r + 1
                        // below.
                        auto& entry = out[i].entries[r];
                        made = c.key.RecordKey(record, entry.first);
                        // A filter answers with three outcomes: negative when the bytes alone
                        // cannot decide it, zero when the record stays out of the tag, positive
                        // when it needs a key. Zero leaves made true, since leaving a record out
                        // is no failure.
                        entry.second = std::uint32_t(r + 1);
                    } else if (const int t = c.filter.RecordTrue(record); t < 0) {
                        made = false;
                    } else if (t > 0) {
                        std::string key;
                        made = c.key.RecordKey(record, key);
                        gathered[i][run].emplace_back(std::move(key), std::uint32_t(r + 1));
                    }
                    if (!made)
                        failed[i].store(true, std::memory_order_relaxed);
                }
            }
        });
        for (std::size_t i = 0; i < compiled.size(); ++i) {
            auto& entries = out[i].entries;
            // One failed record discards everything gathered for the tag, as the walk below
            // collects that tag again from record 1. Keeping a part would give some records two
            // entries.
            if (failed[i]) {
                entries.clear();
                continue;
            }
            // Runs are joined by their number, not by when they finished, which restores record
            // order. The handling of equal keys in SortEntries and OrderEntries depends on it. For
            // a tag without a filter there is nothing to join.
            for (Entries& part : gathered[i])
                std::move(part.begin(), part.end(), std::back_inserter(entries));
            collected[i] = 1;
        }
    }
    // When the tags were all collected from records, source is never called and the table's record
    // buffer is left alone.
    const bool walk = std::find(collected.begin(), collected.end(), 0) != collected.end();
    // The evaluator reads fields from im.record, so the walk loads each record there. The caller's
    // current record, perhaps with edits not yet written, is put back after the loop, on failure
    // as well.
    std::string savedRecord = im.record;
    int rc = 0;
    for (long recno = 1; walk && recno <= count && rc >= 0; ++recno) {
        if ((rc = source(recno, im.record)) < 0)
            break;
        for (std::size_t i = 0; i < compiled.size() && rc >= 0; ++i) {
            if (collected[i])
                continue;
            if (compiled[i].hasFilter) {
                // Unlike the direct route, a negative result here is a real evaluation error and
                // ends the collection for all tags.
                int t = compiled[i].filter.True();
                if (t < 0) {
                    rc = t;
                    break;
                }
                if (t == 0)
                    continue;
            }
            std::string key;
            if ((rc = compiled[i].key.Key(key)) >= 0)
                out[i].entries.emplace_back(std::move(key), std::uint32_t(recno));
        }
    }
    im.record = savedRecord;
    if (rc < 0)
        return m_code.Error(rc, 0, im.path.string(), "evaluating keys");
    if (ordered)
        duplicates = OrderTags(out);
    return 0;
}

// Puts a finished image in place and makes the handle use it. An index that is already open is
// rewritten through its own object; otherwise a new file is made and opened. The tags are read
// again at the end because the old ones describe the replaced index.
int Data4::InstallIndexImage(const std::vector<std::uint8_t>& image)
{
    Impl& im = *m_impl;
    int rc = 0;
    if (im.cdx) {
        rc = im.cdx->WriteImage(image);
        if (rc < 0)
            return m_code.Error(rc, errno, im.cdxPath.string(), "index write");
    } else {
        // The image is written under a temporary name and renamed once complete, so a half-written
        // file never stands under the index's name. Both lie in the same directory, which keeps
        // the rename within one file system.
        std::filesystem::path tmp = im.cdxPath;
        tmp += ".tmp~";
        bool ok = WriteWholeFile(tmp, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()),
                                 m_code.syncCreated);
        std::error_code ec;
        if (ok)
            std::filesystem::rename(tmp, im.cdxPath, ec);
        if (!ok || ec) {
            std::filesystem::remove(tmp, ec);
            return m_code.Error(e4create, errno, im.cdxPath.string());
        }
        im.cdx = std::make_unique<detail::CdxFile>();
        // A file that cannot be opened must not leave an unusable object in im.cdx, since the
        // other methods take a non-null cdx for an open index.
        if ((rc = im.cdx->Open(im.cdxPath.string(), im.readOnly)) < 0) {
            im.cdx.reset();
            return m_code.Error(rc, 0, im.cdxPath.string());
        }
        HoldIndexChecked();
    }
    // Byte 28 of a DBF header holds the table flags. Only that byte is written, and only when the
    // flag is not yet set. It is done after the index is in place, so the header does not announce
    // an index that could not be created.
    if (!(im.header.tableFlags & kDbfFlagHasCdx)) {
        im.header.tableFlags |= kDbfFlagHasCdx;
        if (!WriteAll(im.fd, 28, &im.header.tableFlags, 1))
            return m_code.Error(e4write, errno, im.path.string());
    }
    return BuildTags();
}

// Goes past the current record: the bytes land in out, and the caller decides whether that is
// im.record.
int Data4::RecordSource(long recno, std::string& out)
{
    return ReadRaw(recno, out);
}

// A rebuild reads every record: without an audit of the caller's, what else the records depend
// on is checked and mended on the way.
int Data4::RebuildIndex(RecordAudit* audit)
{
    // The caller must hold the locks of BeginTableOperation and have a current record count;
    // Reindex shows the order. Without an index there is nothing to rebuild and the result is 0.
    Impl& im = *m_impl;
    if (!im.cdx)
        return 0;
    RecordAudit own;
    int rc = audit ? 0 : BeginAudit(own);
    if (rc < 0)
        return rc;
    std::vector<detail::CdxBuildTag> build;
    bool duplicates = false;
    rc = CollectEntries(TagInfo(), long(im.recordCount), AuditedSource(audit ? audit : &own), build, duplicates, false);
    if (rc < 0)
        return rc;
    // The image carries the counter one above the present one, so that whoever remembers the old
    // value can tell the index has changed.
    auto image = OrderedImage(build, im.recordCount, im.cdx->Counter() + 1, duplicates);
    if ((rc = InstallIndexImage(image)) < 0)
        return rc;
    // Only an audit begun here is mended here; one passed in remains the caller's to finish. The
    // repair waits until the new index is installed.
    if (!audit && (rc = RepairAudit(own)) < 0)
        return rc;
    // r4unique is a notice, not a failure: the index is installed, but rows repeating a key of a
    // unique tag have no entry in it. With r4uniqueContinue the caller is not told.
    return duplicates && m_code.errDefaultUnique != r4uniqueContinue ? r4unique : 0;
}

// Prepares an operation on the whole table: buffered changes are written, then the table is locked
// unless it is owned already, then the update byte is locked. A result other than 0, positive ones
// included, means nothing taken here is still held, so EndTableOperation must not follow. tookLock
// tells that method whether the table lock is its to release.
int Data4::BeginTableOperation(bool& tookLock)
{
    Impl& im = *m_impl;
    im.NewChangeStamp();
    tookLock = false;
    int rc = Flush();
    if (rc < 0)
        return rc;
    if (!Owned()) {
        rc = DoLock(-1, false);
        if (rc != 0)
            return rc;
        tookLock = true;
    }
    if (!m_exclusive && FcntlLock(im.fd, F_WRLCK, kLockUpdate, 1, true) != 0) {
        // errno is saved first, because the unlocking below makes system calls that may overwrite
        // it.
        int err = errno;
        if (tookLock)
            Unlock();
        tookLock = false;
        return m_code.Error(e4lock, err, im.path.string());
    }
    return 0;
}

// Releases in the reverse order of BeginTableOperation, and a table lock the caller held
// beforehand stays. It runs after failures too, and the stamp moves either way, so anything kept
// under the old stamp is given up.
void Data4::EndTableOperation(bool tookLock)
{
    m_impl->NewChangeStamp();
    if (!m_exclusive)
        FcntlLock(m_impl->fd, F_UNLCK, kLockUpdate, 1, false);
    if (tookLock)
        Unlock();
}

int Data4::Reindex()
{
    if (!IsOpen())
        return e4info;
    Impl& im = *m_impl;
    if (!im.cdx)
        return 0;
    if (im.readOnly)
        return m_code.Error(e4write, 0, im.cdxPath.string(), "read-only");
    bool tookLock = false;
    int rc = BeginTableOperation(tookLock);
    if (rc != 0)
        return rc;
    // The header is read again under the lock: another program may have added records before it
    // was granted, and the rebuild covers exactly im.recordCount records.
    rc = RefreshHeader(true);
    if (rc >= 0)
        rc = RebuildIndex();
    EndTableOperation(tookLock);
    // The cursor's place belonged to the tree that was just replaced, so the next move has to find
    // its place anew.
    im.cursor->index = -1;
    return rc;
}

int Data4::IndexCreate(const std::vector<Tag4Info>& tags)
{
    if (!IsOpen())
        return e4info;
    Impl& im = *m_impl;
    if (im.readOnly)
        return m_code.Error(e4write, 0, im.cdxPath.string(), "read-only");
    std::error_code ec;
    // With safety on, an existing index file is not replaced. errCreate chooses between a reported
    // error and the quiet result r4noCreate. The test comes before locking, so a refusal leaves
    // the table as it was.
    if (m_code.safety && std::filesystem::exists(im.cdxPath, ec))
        return m_code.errCreate ? m_code.Error(e4create, EEXIST, im.cdxPath.string(), "file exists") : r4noCreate;
    bool tookLock = false;
    int rc = BeginTableOperation(tookLock);
    if (rc != 0)
        return rc;
    rc = RefreshHeader(true);
    std::vector<detail::CdxBuildTag> build;
    bool duplicates = false;
    RecordAudit audit;
    if (rc >= 0)
        rc = BeginAudit(audit);
    if (rc >= 0)
        rc = CollectEntries(tags, long(im.recordCount), AuditedSource(&audit), build, duplicates, false);
    if (rc >= 0) {
        // A table without an index starts its counter at 1; a replaced index continues from its
        // present one, so its numbers never run backwards.
        auto image = OrderedImage(build, im.recordCount, im.cdx ? im.cdx->Counter() + 1 : 1, duplicates);
        rc = InstallIndexImage(image);
    }
    if (rc >= 0)
        rc = RepairAudit(audit);
    EndTableOperation(tookLock);
    if (rc < 0)
        return rc;
    return duplicates && m_code.errDefaultUnique != r4uniqueContinue ? r4unique : 0;
}

namespace {
// The first byte of a DBF record is its deletion mark, '*' for a deleted one. Pack and
// PackTogether keep what this accepts.
bool LiveRecord(long, std::string_view raw)
{
    return raw.empty() || raw[0] != '*';
}
} // namespace

// Rewrites the data file (and index) keeping the records keep() accepts.
int Data4::RewriteRecords(const std::function<bool(long, std::string_view)>& keep, bool compactMemos)
{
    // The two halves are kept apart so that PackTogether can prepare several tables before
    // committing them as one. If preparing fails, it has released its own locks and FinishRewrite
    // must not be called.
    Rewrite rewrite;
    int rc = PrepareRewrite(keep, compactMemos, rewrite);
    if (rc != 0)
        return rc;
    Data4* tables[] = {this};
    Rewrite* rewrites[] = {&rewrite};
    return FinishRewrite(rewrite, CommitRewrites(tables, rewrites));
}

// Prepares the tables one after another and commits only when all are ready, so a failure while
// preparing leaves every data file unchanged. The tables stay locked from their preparation until
// FinishRewrite.
int Data4::PackTogether(std::span<Data4* const> tables)
{
    // Sized up front, because pointers keeps addresses into it and growth would move the elements.
    std::vector<Rewrite> rewrites(tables.size());
    std::vector<Rewrite*> pointers;
    int rc = 0;
    std::size_t prepared = 0;
    for (; prepared < tables.size() && rc == 0; ++prepared) {
        Data4& table = *tables[prepared];
        rc = table.IsOpen() ? table.PrepareRewrite(LiveRecord, false, rewrites[prepared]) : e4info;
        pointers.push_back(&rewrites[prepared]);
    }
    if (rc != 0) {
        // The table that failed has unlocked itself; the others were read only.
        for (std::size_t i = 0; i + 1 < prepared; ++i)
            tables[i]->FinishRewrite(rewrites[i], -1);
        return rc;
    }
    if (!tables.empty())
        rc = CommitRewrites(tables, pointers);
    // Runs whether or not the commit succeeded, as the locks must be released in both cases; rc
    // tells each table whether to take over its new files.
    for (std::size_t i = 0; i < tables.size(); ++i)
        tables[i]->FinishRewrite(rewrites[i], rc);
    return rc;
}

// Makes the new data, memo and index files in memory and leaves the table's own files as they are.
// On success the locks stay held and out carries the files to CommitRewrites; on failure the locks
// are released here.
int Data4::PrepareRewrite(const std::function<bool(long, std::string_view)>& keep, bool compactMemos,
                          Rewrite& out)
{
    Impl& im = *m_impl;
    if (im.readOnly)
        return m_code.Error(e4write, 0, im.path.string(), "read-only");
    bool& tookLock = out.tookLock;
    int rc = BeginTableOperation(tookLock);
    if (rc != 0)
        return rc;
    rc = RefreshHeader(true);
    if (rc >= 0 && !ReadAll(im.fd, 32, im.descriptors.data(), im.descriptors.size()))
        rc = m_code.Error(e4read, errno, im.path.string());
    // The new data file is made in place: its header, then the kept records read a block at a
    // time (the table was flushed, so the file holds every record), then the end mark.
    const std::size_t length = im.header.recordLength;
    const std::size_t first = 32 + im.descriptors.size();
    std::string dbf;
    std::uint32_t kept = 0;
    if (rc >= 0) {
        // Room for all records plus the end mark is made once. The kept records never outnumber
        // those read, so the copies below stay within it, and the later resize only shortens it.
        dbf.resize(first + std::size_t(im.recordCount) * length + 1);
        constexpr std::size_t kBlock = 1 << 20;
        // At least one record per block, even when a record is longer than the block. With
        // 100-byte records a block holds 10485 of them, so 25000 records take three reads, of
        // 10485, 10485 and 4030.
        const std::size_t perBlock = std::max<std::size_t>(1, kBlock / std::max<std::size_t>(length, 1));
        std::string block;
        for (long recno = 1; rc >= 0 && recno <= long(im.recordCount);) {
            const std::size_t n = std::min<std::size_t>(perBlock, std::size_t(long(im.recordCount) - recno + 1));
            block.resize(n * length);
            const std::uint64_t at = im.header.headerLength + std::uint64_t(recno - 1) * length;
            if (!ReadAll(im.fd, at, block.data(), block.size())) {
                rc = m_code.Error(e4read, errno, im.path.string(), "record beyond the end of the file");
                break;
            }
            for (std::size_t i = 0; i < n; ++i, ++recno) {
                const std::string_view raw = std::string_view(block).substr(i * length, length);
                // keep is given the old record number, while kept numbers the survivors without
                // gaps. The counter moves on only for a record that is copied.
                if (keep(recno, raw))
                    std::memcpy(dbf.data() + first + std::size_t(kept++) * length, raw.data(), length);
            }
        }
    }
    auto record = [&dbf, first, length](std::uint32_t i) { return dbf.data() + first + std::size_t(i) * length; };
    std::string fpt;
    // dBASE memo files keep their layout: only memo files of ours are compacted.
    if (rc >= 0 && compactMemos && im.memo && im.memo->FileKind() == detail::MemoFile::Kind::Fpt) {
        fpt = detail::MemoFile::EmptyImage(im.memo->BlockSize());
        std::uint32_t bs = im.memo->BlockSize();
        // Goes over the kept records only, so memo entries of dropped rows are left behind. Two
        // rows pointing at the same entry each get a copy of their own. The pointers are changed
        // in the new data image; the old files still agree with each other if this fails.
        for (std::uint32_t r = 0; r < kept && rc >= 0; ++r) {
            for (auto& f : im.fields) {
                if (!f.IsMemo() || f.length != 4)
                    continue;
                auto* p = reinterpret_cast<std::uint8_t*>(record(r) + f.offset);
                std::string contents;
                if ((rc = im.memo->Read(GetLE32(p), contents)) < 0) {
                    rc = m_code.Error(rc, 0, im.fptPath.string(), "memo entry out of range");
                    break;
                }
                if (contents.empty()) {
                    PutLE32(p, 0);
                    continue;
                }
                // The entry's block number is the image's length in blocks, which is exact only
                // while the image ends on a block boundary. The padding below keeps it so.
                std::uint32_t block = std::uint32_t(fpt.size() / bs);
                std::string entry(kMemoEntryHeader, '\0');
                PutBE32(reinterpret_cast<std::uint8_t*>(entry.data()),
                        f.type == 'M' ? kMemoTypeText : kMemoTypePicture);
                PutBE32(reinterpret_cast<std::uint8_t*>(entry.data()) + 4, std::uint32_t(contents.size()));
                entry += contents;
                // Rounds up to whole blocks. With 64-byte blocks, a header and contents of 108
                // bytes grow to 128, and the next entry begins two blocks further on.
                entry.resize((entry.size() + bs - 1) / bs * bs, '\0');
                fpt += entry;
                PutLE32(p, block);
            }
        }
        // The memo header begins with the next free block, stored big-endian. It is known only
        // after the last entry has been added.
        if (rc >= 0)
            PutBE32(reinterpret_cast<std::uint8_t*>(fpt.data()), std::uint32_t(fpt.size() / bs));
    }
    std::vector<std::pair<char, std::string>> files;
    if (rc >= 0) {
        // Only the record count differs from the present header. The image is then cut to the
        // records kept and closed with the end mark; with none kept it is header, descriptors and
        // mark.
        DbfHeader h = im.header;
        h.recordCount = kept;
        std::memcpy(dbf.data(), &h, 32);
        std::memcpy(dbf.data() + 32, im.descriptors.data(), im.descriptors.size());
        dbf.resize(first + std::size_t(kept) * length);
        dbf.push_back(char(kEndOfFile));
        files.emplace_back('D', std::move(dbf));
        if (!fpt.empty())
            files.emplace_back('F', std::move(fpt));
        if (im.cdx) {
            // The index takes a while to build: another thread meanwhile writes the journal's data
            // file, which the disk then starts on. Both only read the files made so far.
            const std::uint32_t journalFiles = std::uint32_t(files.size() + 1);
            auto beginJournal = [this, &out, &files, journalFiles] {
                try {
                    BeginJournal(out, files, journalFiles);
                } catch (...) {
                    // only a head start: the commit writes the journal whole
                }
            };
            // Joins on every way out of this block, exceptions and a failed CollectEntries
            // included. The thread reads files and writes to out, so it must have ended before
            // either is changed or destroyed; destroying a joinable std::thread would also end the
            // program.
            struct Joined {
                std::thread thread;
                ~Joined()
                {
                    if (thread.joinable())
                        thread.join();
                }
            } journal;
            try {
                journal.thread = std::thread(beginJournal);
            } catch (const std::system_error&) {
                // When no thread can be had, the journal is begun on this one: slower, with the
                // same result.
                beginJournal();
            }
            std::vector<detail::CdxBuildTag> build;
            bool duplicates = false;
            // Refers to the string inside files, so it is valid only until files grows, which
            // happens after its last use.
            const std::string& rewritten = files.front().second;
            // Keys are made from the new image, as the file on disk still holds the old records.
            // Record numbers therefore run from 1 to kept. The lambda serves the tags that need
            // the evaluator; the pointer in the last argument lets the others be collected
            // directly.
            rc = CollectEntries(
                TagInfo(), long(kept),
                [&rewritten, first, length](long r, std::string& out) {
                    out.assign(rewritten, first + std::size_t(r - 1) * length, length);
                    return 0;
                },
                build, duplicates, false, rewritten.data() + first);
            if (rc >= 0) {
                auto image = OrderedImage(build, kept, im.cdx->Counter() + 1, duplicates);
                // Adding to files may move its elements, which the journal thread is still
                // reading.
                if (journal.thread.joinable())
                    journal.thread.join(); // before the files grow
                files.emplace_back('C', std::string(image.begin(), image.end()));
            }
        }
    }
    if (rc < 0) {
        EndTableOperation(tookLock);
        return rc;
    }
    out.files = std::move(files);
    out.records = kept;
    return 0;
}

// Brings the handle in line with the outcome of the commit. A negative rc leaves the counts and
// the cache alone, as the old files are still the table's. Either way the locks go and no record
// is current afterwards.
int Data4::FinishRewrite(Rewrite& rewrite, int rc)
{
    Impl& im = *m_impl;
    if (rc >= 0) {
        im.recordCount = rewrite.records;
        im.header.recordCount = im.recordCount;
        // The cached blocks hold rows under their old numbers, which may now belong to other rows.
        im.records.Clear();
        if (im.cdx) {
            // The index file was replaced beneath the open object, so its state is read again
            // before the tags are built from it.
            int r2 = im.cdx->Refresh();
            if (r2 >= 0)
                r2 = BuildTags();
            if (r2 < 0)
                rc = r2;
        }
    }
    EndTableOperation(rewrite.tookLock);
    m_recno = 0;
    m_eof = m_bof = false;
    im.cursor->index = -1;
    return rc;
}

int Data4::Pack()
{
    if (!IsOpen())
        return e4info;
    return RewriteRecords(LiveRecord, false);
}

// Removes records by number, whatever their deletion mark; deleted rows outside the range stay.
// Later records move down to close the gap. A count of 0 removes nothing but still rewrites the
// table.
int Data4::Zap(long start, long count)
{
    if (!IsOpen())
        return e4info;
    if (start < 1 || count < 0)
        return m_code.Error(e4parm, 0, m_impl->path.string(), "zap range");
    // end is exclusive: start 5 and count 3 drop records 5, 6 and 7. The subtraction avoids an
    // overflowing sum where long has 32 bits, so a huge count simply means up to the last record.
    long end = count > 0x7FFFFFFFL - start ? 0x7FFFFFFFL : start + count;
    return RewriteRecords([start, end](long recno, std::string_view) { return recno < start || recno >= end; },
                          false);
}

// Keeps all rows, the deleted ones too, so record numbers do not change; only the memo file is
// made anew and the pointers in the rows are adjusted.
int Data4::MemoCompress()
{
    if (!IsOpen())
        return e4info;
    if (!m_impl->memo)
        return 0;
    return RewriteRecords([](long, std::string_view) { return true; }, true);
}

// Appends the live rows to target, which must have the same fields in the same order, because
// records are copied as raw bytes and memos by field index. Deleted rows are skipped, so record
// numbers can differ in the copy.
int Data4::CopyTo(Data4& target)
{
    Impl& im = *m_impl;
    // The copied rows must keep their own numbers and time stamps instead of being given fresh
    // ones.
    target.SetAutoIncrement(false);
    target.SetAutoTimestamp(false);
    int rc = 0;
    long count = RecCount();
    for (long recno = 1; recno <= count && rc >= 0; ++recno) {
        std::string raw;
        if ((rc = ReadRaw(recno, raw)) < 0)
            break;
        if (raw[0] == '*')
            continue;
        // Field reads from im.record, so the row is put there while its memos are fetched, and the
        // caller's buffer is restored straight after.
        std::string saved = im.record;
        im.record = raw;
        std::map<int, std::string> memos;
        for (std::size_t i = 0; i < im.fields.size(); ++i)
            if (im.fields[i].IsMemo())
                memos[int(i)] = Field(int(i)).Str();
        im.record = saved;
        if ((rc = target.AppendStart(false)) < 0)
            break;
        target.impl().record = raw;
        // The copied bytes hold pointers into the source's memo file, which mean nothing in the
        // target's. They are blanked first, and the contents are handed over as pending memos for
        // Append.
        for (std::size_t i = 0; i < im.fields.size(); ++i)
            if (im.fields[i].IsMemo())
                target.Field(int(i)).Blank();
        for (auto& [i, contents] : memos)
            if (!contents.empty())
                target.m_pendingMemos[i] = contents;
        rc = target.Append();
    }
    if (rc >= 0) {
        // Automatic numbering was off during the copy, so the next number has to be carried over,
        // or the copy could hand out numbers its rows already hold.
        std::int64_t next = AutoIncrementNext();
        if (next > 0)
            rc = target.SetAutoIncrementNext(next);
    }
    return rc;
}

int Data4::CopyTable(const std::filesystem::path& targetIn)
{
    if (!IsOpen())
        return e4info;
    int rc = Flush();
    if (rc < 0)
        return rc;
    Data4 target(m_code);
    // The settings belong to the shared context, so they are changed only around Create and
    // restored before its result is looked at. The memo block size is taken from this table.
    int savedMode = m_code.accessMode;
    m_code.accessMode = OPEN4DENY_RW;
    int savedBlock = m_code.memSizeMemo;
    if (m_impl->memo)
        m_code.memSizeMemo = int(m_impl->memo->BlockSize());
    rc = target.Create(targetIn, FieldInfo(), {});
    m_code.accessMode = savedMode;
    m_code.memSizeMemo = savedBlock;
    if (rc != 0)
        return rc;
    rc = CopyTo(target);
    // The index is made once after the rows are in, instead of being updated for each append.
    // Safety is off so that an index file already at that place does not make IndexCreate refuse.
    // r4unique counts as success, as the index was built.
    if (rc >= 0 && !m_impl->tags.empty()) {
        bool savedSafety = m_code.safety;
        m_code.safety = false;
        rc = target.IndexCreate(TagInfo());
        m_code.safety = savedSafety;
        if (rc == r4unique)
            rc = 0;
    }
    // The target is closed after a failed copy as well; the earlier error is the one returned.
    int rc2 = target.Close();
    return rc < 0 ? rc : rc2;
}

// Builds a second table with the new fields beside this one, copies the rows over, then replaces
// this table's files by those bytes through the journal and reopens. Until WriteJournaled, a
// failure leaves the table's own files as they were. Fields are matched by name, so a renamed
// field starts out blank.
int Data4::ModifyStructure(const std::vector<Field4Info>& fields, const std::vector<Tag4Info>& addTags)
{
    if (!IsOpen())
        return e4info;
    Impl& im = *m_impl;
    if (!m_exclusive)
        return m_code.Error(e4access, 0, im.path.string(), "structure changes need exclusive access");
    int rc = Flush();
    if (rc < 0)
        return rc;
    // For orders.dbf the working table is orders_mod~.dbf in the same directory. Files left there
    // by an interrupted run are removed first.
    std::filesystem::path tmp = im.path.parent_path() / (im.path.stem().string() + "_mod~.dbf");
    std::error_code ec;
    std::filesystem::remove(tmp, ec);
    std::filesystem::remove(std::filesystem::path(tmp).replace_extension(".cdx"), ec);
    std::filesystem::remove(std::filesystem::path(tmp).replace_extension(".fpt"), ec);
    std::vector<Tag4Info> tags = TagInfo();
    tags.insert(tags.end(), addTags.begin(), addTags.end());
    std::int64_t next = AutoIncrementNext();
    {
        // The inner block ends the working table's life before its files are read back and removed
        // below.
        Data4 target(m_code);
        bool savedSafety = m_code.safety;
        m_code.safety = false;
        rc = target.Create(tmp, fields, {});
        m_code.safety = savedSafety;
        if (rc != 0)
            return rc < 0 ? rc : m_code.Error(e4create, 0, tmp.string());
        target.SetAutoIncrement(false);
        target.SetAutoTimestamp(false);
        // For each new field, the index of the old field with that name; a negative entry marks a
        // field that is new and stays blank in every row.
        std::vector<int> map;
        for (int i = 0; i < target.NumFields(); ++i)
            map.push_back(FieldNumber(target.Field(i).Name()));
        long count = RecCount();
        for (long recno = 1; recno <= count && rc >= 0; ++recno) {
            if ((rc = Go(recno)) < 0)
                break;
            target.AppendStart(false);
            target.Blank();
            for (int i = 0; i < target.NumFields(); ++i) {
                if (map[std::size_t(i)] < 0)
                    continue;
                Field4 from = Field(map[std::size_t(i)]);
                Field4 to = target.Field(i);
                // Same type and width: the stored bytes are taken over unchanged, with no
                // conversion. Memos are excluded because their stored bytes are a pointer into the
                // old memo file.
                if (from.Type() == to.Type() && from.Len() == to.Len() && !from.IsMemo()) {
                    std::string raw = from.Str();
                    std::memcpy(target.impl().record.data() + target.impl().fields[std::size_t(i)].offset, raw.data(),
                                raw.size());
                    continue;
                }
                switch (from.Type()) {
                case 'D':
                case 'T':
                case '7': {
                    std::int32_t j, ms;
                    from.DateTime(j, ms);
                    // An empty date has day number 0 and is not assigned, which leaves the new
                    // field blank.
                    if (j)
                        to.AssignDateTime(j, ms);
                    break;
                }
                case 'N':
                case 'F':
                case 'B':
                case 'I':
                case 'Y': to.AssignDouble(from.Double()); break;
                default: to.Assign(from.IsMemo() || from.Type() == 'W' ? from.Text() : from.Text()); break;
                }
            }
            // Deleted rows are copied with their mark, not skipped as in CopyTo, so record numbers
            // stay the same across the change.
            if (Deleted())
                target.Delete();
            rc = target.Append();
        }
        if (rc >= 0 && next > 0)
            rc = target.SetAutoIncrementNext(next);
        std::vector<Tag4Info> valid;
        for (auto& t : tags) {
            // A tag is kept only if its key and filter can be parsed against the new fields. One
            // that uses a removed field is dropped without an error.
            Expr4 probe;
            if (probe.Parse(target, t.expression) == 0 && (t.filter.empty() || probe.Parse(target, t.filter) == 0))
                valid.push_back(t);
        }
        if (rc >= 0 && !valid.empty()) {
            m_code.safety = false;
            rc = target.IndexCreate(valid);
            m_code.safety = savedSafety;
            if (rc == r4unique)
                rc = 0;
        }
        int rc2 = target.Close();
        if (rc >= 0)
            rc = rc2;
    }
    std::vector<std::pair<char, std::string>> files;
    std::string bytes;
    if (rc >= 0 && ReadWholeFile(tmp, bytes))
        files.emplace_back('D', std::move(bytes));
    if (rc >= 0 && ReadWholeFile(std::filesystem::path(tmp).replace_extension(".fpt"), bytes))
        files.emplace_back('F', std::move(bytes));
    // There is no index file when no tag was carried over. That is remembered, because the old
    // index then has to go as well.
    bool hasCdx = rc >= 0 && ReadWholeFile(std::filesystem::path(tmp).replace_extension(".cdx"), bytes);
    if (hasCdx)
        files.emplace_back('C', std::move(bytes));
    std::filesystem::remove(tmp, ec);
    std::filesystem::remove(std::filesystem::path(tmp).replace_extension(".cdx"), ec);
    std::filesystem::remove(std::filesystem::path(tmp).replace_extension(".fpt"), ec);
    if (rc < 0)
        return rc;
    // Taken as copies now, because Close and Open below work on the very members they come from.
    std::filesystem::path path = im.path;
    std::string alias = m_alias;
    std::string selected = m_selected ? m_selected->Name() : "";
    rc = WriteJournaled(std::move(files));
    if (rc < 0)
        return rc;
    // The old index describes fields that are gone. It is removed only after the new files are in
    // place, and before Open, which would otherwise find it.
    if (!hasCdx)
        std::filesystem::remove(im.cdxPath, ec);
    Close();
    rc = Open(path);
    if (rc != 0)
        return rc;
    m_alias = alias;
    if (!selected.empty())
        m_selected = Tag(selected);
    return 0;
}

// Compares the index with the records and audits the numbers and memo pointers the rows hold, in a
// single walk. It reports and does not repair. Buffered changes are flushed first, so the files
// are judged with them included.
int Data4::Check()
{
    if (!IsOpen())
        return e4info;
    Impl& im = *m_impl;
    int rc = Flush();
    if (rc < 0)
        return rc;
    ReadGuard guard(*this);
    if (guard.rc() < 0)
        return guard.rc();
    RecordAudit audit;
    if ((rc = BeginAudit(audit)) < 0)
        return rc;
    // Without an index nothing would walk the records for their keys, so they are walked for the
    // audit alone.
    if (!im.cdx)
        return (rc = AuditRecords(audit)) < 0 ? rc : ReportAudit(audit);
    std::string mismatch;
    if ((rc = CompareIndex(mismatch, &audit)) < 0)
        return rc;
    // A wrong index is reported ahead of what the audit found, so only one of the two reaches the
    // caller.
    if (!mismatch.empty())
        return m_code.Error(e4index, 0, im.cdxPath.string(), mismatch);
    return ReportAudit(audit);
}

// Compares every tag with the entries the records give. mismatch names the first tag whose
// entries differ or cannot be walked; the result is negative only when the records cannot be read.
int Data4::CompareIndex(std::string& mismatch, RecordAudit* audit)
{
    Impl& im = *m_impl;
    mismatch.clear();
    std::vector<detail::CdxBuildTag> expected;
    bool duplicates = false;
    int rc = CollectEntries(TagInfo(), long(im.recordCount), AuditedSource(audit), expected, duplicates);
    if (rc < 0)
        return rc;
    for (std::size_t i = 0; i < expected.size() && i < im.tags.size(); ++i) {
        std::vector<std::pair<std::string, std::uint32_t>> actual;
        const std::string& name = im.tags[i]->Name();
        // A tree that cannot be walked counts as a mismatch, not as an error of this method, so
        // the caller learns which tag is damaged.
        if (im.cdx->Walk(*im.tags[i]->m_tag, &actual) < 0) {
            mismatch = name;
            return 0;
        }
        auto& want = expected[i].entries;
        // If records 3 and 7 share a key, the expected list holds 3, the first one. A live index
        // may rightly hold 7, when record 3 was given that key later. Tags that are not unique
        // must agree in record numbers too.
        if (im.tags[i]->Unique()) {
            // Which of equal keys a unique tag keeps depends on history: compare the keys.
            bool same = actual.size() == want.size();
            for (std::size_t k = 0; same && k < want.size(); ++k)
                same = actual[k].first == want[k].first;
            if (!same) {
                mismatch = name;
                return 0;
            }
        } else if (actual != want) {
            mismatch = name;
            return 0;
        }
    }
    return 0;
}

} // namespace orquil::xbase
