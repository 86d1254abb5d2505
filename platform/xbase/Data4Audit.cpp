// What a table's rows depend on in its other bytes, checked against what the files hold: each
// memo pointer against the memo file, each automatic numbering counter against the numbers the
// rows carry. Files copied at different moments leave both wrong. A counter at or below a held
// number makes every later append clash; a pointer past the memo file's end reads nothing now,
// and once later entries grow the file over it, another row's text.

#include "platform/xbase/Codes.h"
#include "platform/xbase/Data4Impl.h"
#include "platform/xbase/FileIo.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>

namespace orquil::xbase {

using namespace format;
using detail::FcntlLock;
using detail::kLockUpdate;

namespace {

// An automatic number as stored: 'I' binary, 'B' a double, 'N' and 'F' text, 'Y' scaled by 10000.
std::int64_t StoredNumber(const FieldDef& f, const std::string& record)
{
    const char* p = record.data() + f.offset;
    switch (f.type) {
    case 'I': return std::int32_t(GetLE32(reinterpret_cast<const std::uint8_t*>(p)));
    case 'B': {
        double d = 0;
        std::memcpy(&d, p, 8);
        return d > -9.2e18 && d < 9.2e18 ? std::llround(d) : 0;
    }
    case 'Y': {
        std::int64_t v = 0;
        std::memcpy(&v, p, 8);
        return v / 10000;
    }
    default: {
        std::string_view text(p, std::size_t(f.length));
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
        std::int64_t v = 0;
        std::from_chars(text.data(), text.data() + text.size(), v);
        return v;
    }
    }
}

bool NumbersItself(const FieldDef& f)
{
    return (f.flags & kFieldAutoIncrement) == kFieldAutoIncrement;
}

} // namespace

int Data4::BeginAudit(RecordAudit& audit)
{
    Impl& im = *m_impl;
    audit = RecordAudit{};
    for (const int i : im.autoFields)
        if (NumbersItself(im.fields[std::size_t(i)]))
            audit.highest.emplace_back(i, std::numeric_limits<std::int64_t>::min());
    if (im.memo) {
        if (int rc = im.memo->Bounds(audit.memoSize, audit.memoNext); rc < 0)
            return m_code.Error(rc, errno, im.fptPath.string(), "memo header");
        audit.owners.reserve(std::size_t(im.recordCount));
    }
    return 0;
}

void Data4::AuditRecord(long recno, const std::string& record, RecordAudit& audit)
{
    Impl& im = *m_impl;
    for (auto& [field, highest] : audit.highest)
        highest = std::max(highest, StoredNumber(im.fields[std::size_t(field)], record));
    if (!im.memo)
        return;
    for (const int i : im.memoFields) {
        const FieldDef& f = im.fields[std::size_t(i)];
        const std::uint32_t block = MemoBlockOf(f, record);
        if (block == 0)
            continue;
        if (!im.memo->EntryWithin(block, audit.memoSize)) {
            audit.stray.push_back({recno, i, block});
            continue;
        }
        if (block >= audit.memoNext)
            audit.pastNext = true;
        if (!audit.owners.emplace(block, recno).second)
            audit.shared.push_back({recno, i, block});
    }
}

std::function<int(long, std::string&)> Data4::AuditedSource(RecordAudit* audit)
{
    if (!audit)
        return [this](long r, std::string& out) { return RecordSource(r, out); };
    return [this, audit](long r, std::string& out) {
        const int rc = RecordSource(r, out);
        if (rc >= 0)
            AuditRecord(r, out, *audit);
        return rc;
    };
}

int Data4::AuditRecords(RecordAudit& audit)
{
    Impl& im = *m_impl;
    if (audit.highest.empty() && !im.memo)
        return 0;
    std::string record;
    for (long recno = 1; recno <= long(im.recordCount); ++recno) {
        if (int rc = ReadRaw(recno, record); rc < 0)
            return rc;
        AuditRecord(recno, record, audit);
    }
    return 0;
}

int Data4::RepairAudit(const RecordAudit& audit)
{
    Impl& im = *m_impl;
    if (im.readOnly)
        return 0;
    // What is mended is logged, but an error the context holds already (the one that led here)
    // stays its error.
    const int earlier = m_code.ErrorCode();
    struct KeepEarlier {
        Code4& code;
        int earlier;
        ~KeepEarlier()
        {
            if (earlier < 0)
                code.ErrorSet(earlier);
        }
    } keep{m_code, earlier};
    int rc = 0;
    // Counters: read again under the lock (unless this handle holds ones not yet written), only raised.
    bool raised = false;
    if (!audit.highest.empty() && !im.autoDirty)
        rc = ReadAutoCounters();
    for (const auto& [field, highest] : audit.highest) {
        const FieldDef& f = im.fields[std::size_t(field)];
        const std::int64_t next = AutoCounter(f);
        if (rc < 0 || highest == std::numeric_limits<std::int64_t>::min() || next > highest)
            continue;
        const auto* d = reinterpret_cast<const std::uint8_t*>(im.descriptors.data()) + f.descriptor * 32;
        SetAutoCounter(f, highest + (d[23] ? d[23] : 1));
        raised = true;
        m_code.Error(e4data, 0, im.path.string(),
                     "automatic number of " + f.name + " was " + std::to_string(next) + ", not above " +
                         std::to_string(highest) + " held by a row; raised");
    }
    if (rc >= 0 && raised && !Buffering())
        rc = WriteAutoCounters();
    if (rc < 0 || !im.memo)
        return rc;

    // Pointers: a row whose entry is not in the file loses the pointer (its text is not there to
    // read); a row sharing an earlier row's entry gets a copy of its own, so that rewriting one
    // text in place never changes the other.
    std::string record, text;
    long firstStray = 0, firstShared = 0;
    auto store = [&](long recno) {
        std::swap(im.record, record);
        const int stored = StoreRecord(recno);
        std::swap(im.record, record);
        return stored;
    };
    for (const auto& p : audit.stray) {
        if ((rc = ReadRaw(p.recno, record)) < 0)
            return rc;
        const FieldDef& f = im.fields[std::size_t(p.field)];
        record.replace(std::size_t(f.offset), std::size_t(f.length), std::size_t(f.length), f.length == 4 ? '\0' : ' ');
        if ((rc = store(p.recno)) < 0)
            return rc;
        firstStray = firstStray ? firstStray : p.recno;
    }
    for (const auto& p : audit.shared) {
        const FieldDef& f = im.fields[std::size_t(p.field)];
        if (f.length != 4 || im.memo->FileKind() != detail::MemoFile::Kind::Fpt)
            continue;
        if ((rc = ReadRaw(p.recno, record)) < 0)
            return rc;
        if (im.memo->Read(p.block, text) < 0)
            continue;
        std::uint32_t copy = 0;
        if (im.memo->Write(copy, text, f.type != 'M') < 0)
            return m_code.Error(e4write, errno, im.fptPath.string(), "memo copy");
        PutLE32(reinterpret_cast<std::uint8_t*>(record.data() + f.offset), copy);
        if ((rc = store(p.recno)) < 0)
            return rc;
        firstShared = firstShared ? firstShared : p.recno;
    }
    if (audit.pastNext) {
        std::uint64_t size = 0;
        std::uint32_t next = 0;
        if ((rc = im.memo->Bounds(size, next)) < 0)
            return m_code.Error(rc, errno, im.fptPath.string(), "memo header");
        const std::uint64_t byEnd = (size + im.memo->BlockSize() - 1) / im.memo->BlockSize();
        if (byEnd <= 0xFFFFFFFFULL && (rc = im.memo->RaiseNext(std::uint32_t(byEnd))) < 0)
            return m_code.Error(rc, errno, im.fptPath.string(), "memo header");
    }
    if (firstStray)
        m_code.Error(e4memoCorrupt, int(audit.stray.size()), im.fptPath.string(),
                     std::to_string(audit.stray.size()) + " memo pointers past the end of the memo file (first in record " +
                         std::to_string(firstStray) + "); cleared");
    if (firstShared)
        m_code.Error(e4memoCorrupt, int(audit.shared.size()), im.fptPath.string(),
                     std::to_string(audit.shared.size()) + " memo entries shared by two rows (first in record " +
                         std::to_string(firstShared) + "); each row given its own copy");
    // The current row, when one was mended, is read again: its buffer still holds the old pointer.
    if ((firstStray || firstShared) && m_recno > 0 && !m_changed) {
        const auto mended = [this](const RecordAudit::Pointer& p) { return p.recno == m_recno; };
        if (std::any_of(audit.stray.begin(), audit.stray.end(), mended) ||
            std::any_of(audit.shared.begin(), audit.shared.end(), mended))
            rc = ReadRecord(m_recno);
    }
    return rc < 0 ? rc : 0;
}

int Data4::ReportAudit(const RecordAudit& audit)
{
    Impl& im = *m_impl;
    if (!audit.stray.empty())
        return m_code.Error(e4memoCorrupt, int(audit.stray.front().block), im.fptPath.string(),
                            "record " + std::to_string(audit.stray.front().recno) +
                                " points past the end of the memo file");
    if (!audit.shared.empty())
        return m_code.Error(e4memoCorrupt, int(audit.shared.front().block), im.fptPath.string(),
                            "record " + std::to_string(audit.shared.front().recno) +
                                " points at the memo entry of an earlier record");
    for (const auto& [field, highest] : audit.highest) {
        const FieldDef& f = im.fields[std::size_t(field)];
        if (highest != std::numeric_limits<std::int64_t>::min() && AutoCounter(f) <= highest)
            return m_code.Error(e4data, 0, im.path.string(),
                                "automatic number of " + f.name + " is not above " + std::to_string(highest) +
                                    " held by a row");
    }
    return 0;
}

int Data4::AuditAndRepair()
{
    Impl& im = *m_impl;
    if (!m_exclusive && FcntlLock(im.fd, F_WRLCK, kLockUpdate, 1, true) != 0)
        return m_code.Error(e4lock, errno, im.path.string(), "update lock");
    RecordAudit audit;
    int rc = RefreshHeader(true);
    if (rc >= 0)
        rc = BeginAudit(audit);
    if (rc >= 0)
        rc = AuditRecords(audit);
    if (rc >= 0)
        rc = RepairAudit(audit);
    if (!m_exclusive)
        FcntlLock(im.fd, F_UNLCK, kLockUpdate, 1, false);
    return rc;
}

bool Data4::MemoFileCut() const
{
    const Impl& im = *m_impl;
    if (!im.memo || im.memo->FileKind() != detail::MemoFile::Kind::Fpt)
        return false;
    std::uint64_t size = 0;
    std::uint32_t next = 0;
    return im.memo->Bounds(size, next) == 0 && std::uint64_t(next) * im.memo->BlockSize() > size;
}

int Data4::RaiseCountersFromTags()
{
    Impl& im = *m_impl;
    if (im.readOnly || im.autoFields.empty())
        return 0;
    for (const int i : im.autoFields) {
        const FieldDef& f = im.fields[std::size_t(i)];
        if (!NumbersItself(f))
            continue;
        Tag4* last = nullptr;
        for (auto& tag : im.tags)
            if (!tag->m_hasFilter && UpperAscii(tag->Expression()) == f.name)
                last = tag.get();
        if (!last)
            continue;
        Tag4* selected = m_selected;
        m_selected = last;
        int rc = last->Descending() ? Top() : Bottom();
        std::int64_t highest = rc == r4success && !m_eof ? StoredNumber(f, im.record) : 0;
        m_selected = selected;
        // A tag that cannot be read is reported by the seek; the open goes on, as it did before.
        if (rc != r4success || AutoCounter(f) > highest)
            continue;
        RecordAudit audit;
        audit.highest.emplace_back(i, highest);
        if (highest == std::numeric_limits<std::int64_t>::max())
            continue; // no number above it to give
        if ((rc = BeginChange(true)) < 0)
            return rc;
        if ((rc = EndChange(RepairAudit(audit))) < 0)
            return rc;
    }
    return 0;
}

} // namespace orquil::xbase
