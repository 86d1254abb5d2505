// Opening, creating, positioning, changing and locking a table.

#include "platform/xbase/Data4.h"

#include "platform/xbase/Data4Impl.h"
#include "platform/xbase/Date4.h"
#include "platform/xbase/FileIo.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <random>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <thread>
#include <unistd.h>

namespace orquil::xbase {

using namespace format;

namespace {

std::int64_t ModificationTimeTick(int fd)
{
    // Local file systems that stamp times from the kernel's clock (a tick of at most 10 ms); any
    // other, FAT (two seconds) and network shares (the server's clock) included, gets two seconds.
    constexpr unsigned long kZfsMagic = 0x2FC12FC1;
    constexpr unsigned long kFine[] = {EXT4_SUPER_MAGIC, XFS_SUPER_MAGIC,      BTRFS_SUPER_MAGIC,    TMPFS_MAGIC,
                                       F2FS_SUPER_MAGIC, OVERLAYFS_SUPER_MAGIC, kZfsMagic};
    struct statfs fs {};
    if (::fstatfs(fd, &fs) == 0 &&
        std::find(std::begin(kFine), std::end(kFine), static_cast<unsigned long>(fs.f_type)) != std::end(kFine))
        return 50'000'000;
    return 2'000'000'000;
}

using detail::FcntlLock;
using detail::kLockAppend;
using detail::kLockChecked;
using detail::kLockFileLength;
using detail::kLockFileStart;
using detail::kLockOpen;
using detail::kLockUpdate;
using detail::kLockWriter;
using detail::OpenStoreFile;
using detail::ReadAll;
using detail::ReadWholeFile;
using detail::WriteAll;
using detail::WriteWholeFile;

constexpr long kMaxRecords = 0x3FFFFFFD;
constexpr char kJournalMagic[4] = {'O', 'X', 'J', '1'};

int FixedWidth(char type)
{
    switch (type) {
    case 'B':
    case 'D':
    case 'T':
    case '7':
    case 'Y': return 8;
    case 'I':
    case 'M':
    case 'X':
    case 'G': return 4;
    case 'L': return 1;
    default: return 0;
    }
}

bool ValidName(std::string_view name)
{
    if (name.empty() || name.size() > 10 || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}

std::filesystem::path WithExtension(std::filesystem::path p, const char* ext)
{
    p.replace_extension(ext);
    return p;
}

std::string LowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    return s;
}

// The file beside p with extension ext, in whatever case another program named it (X.CDX,
// x.Fpt ...); the lower-case name when none exists. The exact name wins over other spellings.
std::filesystem::path Companion(const std::filesystem::path& p, const char* ext)
{
    std::filesystem::path exact = WithExtension(p, ext);
    std::error_code ec;
    if (std::filesystem::exists(exact, ec))
        return exact;
    const std::string want = LowerAscii(exact.filename().string());
    const std::filesystem::path dir = exact.parent_path().empty() ? std::filesystem::path(".") : exact.parent_path();
    // Plain directory entries: a catalogue folder holds many files, and every open of a table
    // without a memo file (or, while it is made, an index) looks through all of them.
    std::string found;
    if (DIR* listing = ::opendir(dir.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            const std::size_t length = std::strlen(entry->d_name);
            if (length != want.size())
                continue;
            bool same = true;
            for (std::size_t i = 0; i < length && same; ++i) {
                char c = entry->d_name[i];
                if (c >= 'A' && c <= 'Z')
                    c = char(c - 'A' + 'a');
                same = c == want[i];
            }
            if (same && (found.empty() || std::string_view(entry->d_name, length) < found))
                found.assign(entry->d_name, length);
        }
        ::closedir(listing);
    }
    return found.empty() ? exact : exact.parent_path() / found;
}

// Journal: files rewritten as a whole (pack, zap, memo compression, structure change) are first
// written complete into "<table>.dbf.jnl.tmp", synced and renamed "<table>.dbf.jnl", then copied
// over the originals; an open finds a leftover journal and finishes the copy, so an interruption
// never leaves a half-written table.
struct JournalEntry {
    std::filesystem::path target;
    std::string_view bytes; // into the journal read back, or into the files being written
};

std::filesystem::path JournalPath(const std::filesystem::path& dbf)
{
    std::filesystem::path p = dbf;
    p += ".jnl";
    return p;
}

// Copies entries over their files, unsynced: the caller syncs the set at once.
bool ApplyEntries(const std::vector<JournalEntry>& entries)
{
    for (auto& e : entries) {
        int fd = ::open(e.target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        bool ok = WriteAll(fd, 0, e.bytes.data(), e.bytes.size()) && ::ftruncate(fd, off_t(e.bytes.size())) == 0;
        ok = ::close(fd) == 0 && ok;
        if (!ok)
            return false;
        detail::ReportRewriteStep(detail::RewriteStep::Written, e.target);
    }
    return true;
}

std::vector<std::filesystem::path> Targets(const std::vector<JournalEntry>& entries)
{
    std::vector<std::filesystem::path> out;
    for (auto& e : entries)
        out.push_back(e.target);
    return out;
}

// Removes finished journals and makes their removal durable, so that a journal never outlives
// the changes made after it (it would copy the rewrite back over them at the next open). The
// rewrite is complete whatever this meets: a journal left behind only copies the same bytes again.
void RemoveJournals(const std::vector<std::filesystem::path>& journals)
{
    std::vector<std::filesystem::path> folders;
    for (auto& jnl : journals) {
        std::error_code ec;
        if (!std::filesystem::remove(jnl, ec))
            continue;
        detail::ReportRewriteStep(detail::RewriteStep::Removed, jnl);
        if (std::find(folders.begin(), folders.end(), jnl.parent_path()) == folders.end())
            folders.push_back(jnl.parent_path());
    }
    for (auto& folder : folders)
        detail::SyncFolder(folder);
}

bool ParseJournal(const std::string& bytes, const std::filesystem::path& dbf, std::vector<JournalEntry>& out)
{
    std::size_t pos = 0;
    auto take = [&](void* dst, std::size_t n) {
        if (bytes.size() - pos < n)
            return false;
        std::memcpy(dst, bytes.data() + pos, n);
        pos += n;
        return true;
    };
    char magic[4];
    std::uint32_t count = 0;
    if (!take(magic, 4) || std::memcmp(magic, kJournalMagic, 4) != 0 || !take(&count, 4) || count > 3)
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        char kind = 0;
        std::uint64_t size = 0;
        if (!take(&kind, 1) || !take(&size, 8) || size > bytes.size() - pos)
            return false;
        const char* ext = kind == 'D' ? ".dbf" : kind == 'F' ? ".fpt" : kind == 'C' ? ".cdx" : nullptr;
        if (!ext)
            return false;
        out.push_back({Companion(dbf, ext), std::string_view(bytes).substr(pos, std::size_t(size))});
        pos += std::size_t(size);
    }
    char done[4];
    return take(done, 4) && std::memcmp(done, "DONE", 4) == 0 && pos == bytes.size();
}

} // namespace

// ---------------------------------------------------------------- lifetime

namespace {
// One source for every handle, so that a stamp kept from a handle since closed never matches again.
std::atomic<std::uint64_t> g_changeStamps{0};
} // namespace

void Data4::Impl::NewChangeStamp()
{
    changeStamp = g_changeStamps.fetch_add(1, std::memory_order_relaxed) + 1;
}

Data4::Data4(Code4& code) : m_code(code), m_impl(std::make_unique<Impl>())
{
    m_impl->NewChangeStamp();
}

std::uint64_t Data4::ChangeStamp() const
{
    return m_impl->changeStamp;
}

Data4::~Data4()
{
    Close();
}

bool Data4::IsOpen() const
{
    return m_impl->fd >= 0;
}
const std::filesystem::path& Data4::FileName() const
{
    return m_impl->path;
}
int Data4::NumFields() const
{
    return int(m_impl->fields.size());
}
int Data4::RecordWidth() const
{
    return m_impl->header.recordLength;
}
bool Data4::HasIndex() const
{
    return m_impl->cdx != nullptr;
}
bool Data4::IndexMissing() const
{
    return m_impl->indexMissing;
}

bool Data4::Deleted() const
{
    return !m_impl->record.empty() && m_impl->record[0] == '*';
}

int Data4::FieldNumber(std::string_view name) const
{
    std::string upper = UpperAscii(name);
    while (!upper.empty() && upper.back() == ' ')
        upper.pop_back();
    for (std::size_t i = 0; i < m_impl->fields.size(); ++i)
        if (m_impl->fields[i].name == upper)
            return int(i);
    return -1;
}

std::vector<Field4Info> Data4::FieldInfo() const
{
    std::vector<Field4Info> out;
    for (auto& f : m_impl->fields) {
        Field4Info info;
        info.name = f.name;
        info.type = f.type;
        info.length = f.length;
        info.decimals = f.decimals;
        info.autoIncrement = (f.flags & kFieldAutoIncrement) == kFieldAutoIncrement;
        info.autoTimestamp = f.attributes & kAttrAutoTimestamp;
        info.nullable = f.flags & kFieldNullable;
        out.push_back(info);
    }
    return out;
}

std::vector<Tag4Info> Data4::TagInfo() const
{
    std::vector<Tag4Info> out;
    for (auto& t : m_impl->tags)
        out.push_back(t->Info());
    return out;
}

Tag4* Data4::Tag(std::string_view name)
{
    auto& tags = m_impl->tags;
    // Callers ask for the same few tags again and again, by the same literals. A name found here
    // equals a stored name, as only the matched road below notes one.
    for (const Impl::AskedTag& asked : m_impl->askedTags)
        if (asked.name == name.data() && asked.size == name.size() && asked.index < tags.size() &&
            tags[asked.index]->Name() == name)
            return tags[asked.index].get();
    // A name already upper-cased and trimmed, as the callers' names are, is matched as it
    // stands: the first tag of that name, as the folded road below would find.
    const bool folded = !name.empty() && name.back() != ' ' &&
                        std::none_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    if (folded) {
        for (std::size_t i = 0; i < tags.size(); ++i) {
            if (tags[i]->Name() == name) {
                m_impl->askedTags[m_impl->nextAskedTag] = {name.data(), name.size(), i};
                m_impl->nextAskedTag = (m_impl->nextAskedTag + 1) % m_impl->askedTags.size();
                return tags[i].get();
            }
        }
        return nullptr;
    }
    std::string upper = UpperAscii(name);
    while (!upper.empty() && upper.back() == ' ')
        upper.pop_back();
    for (auto& t : tags)
        if (t->Name() == upper)
            return t.get();
    return nullptr;
}

std::vector<Tag4*> Data4::Tags()
{
    std::vector<Tag4*> out;
    for (auto& t : m_impl->tags)
        out.push_back(t.get());
    return out;
}

void Data4::TagSelect(Tag4* tag)
{
    if (FlushRecord() < 0)
        return;
    m_selected = tag;
    m_impl->cursor->index = -1;
}

int Data4::Optimize(int mode)
{
    m_impl->optimize = mode;
    if (!ReadBuffering())
        m_impl->records.DropClean();
    return 0;
}

int Data4::OptimizeWrite(int mode)
{
    if (mode <= 0) {
        int rc = FlushRecord();
        if (rc < 0)
            return rc;
        rc = FlushBuffers();
        m_impl->optimizeWrite = mode;
        return rc;
    }
    m_impl->optimizeWrite = mode;
    return 0;
}

int Data4::DeferIndex(bool on)
{
    if (!IsOpen())
        return e4info;
    Impl& im = *m_impl;
    if (!im.cdx || im.readOnly)
        return 0;
    // Unbuffered changes flush the index with every row, which places whatever waits at once.
    int rc = im.cdx->DeferInserts(on && Buffering());
    return rc < 0 ? m_code.Error(rc, errno, im.cdxPath.string(), "index write") : 0;
}

bool Data4::Buffering() const
{
    int mode = m_impl->optimizeWrite;
    if (mode < 0)
        mode = m_code.optimizeWrite;
    if (mode < 0)
        mode = m_exclusive ? 1 : 0;
    return mode > 0 && m_code.Optimizing() && (m_lockedAll || m_exclusive);
}

// Read buffering asked for (-1, the default, or on) is used only while nobody else can change
// the records, so a held block is never older than the file. A read hold keeps the writers out
// and buffers whatever was asked; its blocks go when it ends.
bool Data4::ReadBuffering() const
{
    int mode = m_impl->optimize;
    if (mode < 0)
        mode = m_code.optimize;
    return (mode != 0 && Owned()) || m_readHolds > 0;
}

bool Data4::Owned() const
{
    return m_exclusive || m_lockedAll;
}

int Data4::OpenFailure(int err, const std::filesystem::path& path)
{
    if (!m_code.errOpen)
        return r4noOpen;
    return m_code.Error(e4open, err, path.string(), std::strerror(err));
}

int Data4::Open(const std::filesystem::path& pathIn)
{
    Close();
    m_code.ErrorSet(0);
    Impl& im = *m_impl;
    im.NewChangeStamp();
    im = Impl();
    im.cursor = std::make_unique<detail::CdxCursor>();
    std::filesystem::path path = pathIn;
    if (!path.has_extension())
        path = Companion(path, ".dbf");
    im.path = path;
    im.cdxPath = Companion(path, ".cdx");
    // The memo file is looked for only where the table has memo fields: looking for a companion
    // that is not there reads through the whole folder, at every open.
    im.fptPath = WithExtension(path, ".fpt");
    im.readOnly = m_code.readOnly;
    m_exclusive = m_code.accessMode == OPEN4DENY_RW;

    int rc = RecoverJournal();
    if (rc < 0)
        return rc;

    im.fd = OpenStoreFile(path, im.readOnly);
    if (im.fd < 0)
        return OpenFailure(errno, path);
    im.timeTickNs = ModificationTimeTick(im.fd);
    // Sharing among opens: every open holds the open byte (deny read-write holds it alone);
    // writers hold the writer byte shared (deny write holds it alone).
    rc = FcntlLock(im.fd, m_exclusive ? F_WRLCK : F_RDLCK, kLockOpen, 1, false);
    if (rc == 0 && !im.readOnly)
        rc = FcntlLock(im.fd, F_RDLCK, kLockWriter, 1, false);
    if (rc == 0 && m_code.accessMode == OPEN4DENY_WRITE)
        rc = FcntlLock(im.fd, F_WRLCK, kLockWriter, 1, false);
    if (rc != 0) {
        ::close(im.fd);
        im.fd = -1;
        return OpenFailure(EBUSY, path);
    }
    rc = ReadStructure();
    if (rc < 0) {
        ::close(im.fd);
        im.fd = -1;
        return m_code.Error(rc, 0, path.string(), "damaged data file header");
    }
    m_alias = path.stem().string();
    rc = RepairCount();
    if (rc < 0) {
        Close();
        return rc;
    }
    im.records.Reset(im.fd, im.header.headerLength, im.header.recordLength);
    bool hasMemo = std::any_of(im.fields.begin(), im.fields.end(), [](const FieldDef& f) { return f.IsMemo(); });
    if (hasMemo) {
        im.memo = std::make_unique<detail::MemoFile>();
        // dBASE III and IV tables keep their memos in a .dbt file of their own layout.
        bool dbt = im.header.version == 0x83 || im.header.version == 0x8B || im.header.version == 0xCB;
        im.fptPath = Companion(path, dbt ? ".dbt" : ".fpt");
        std::filesystem::path fpt = im.fptPath;
        if ((rc = im.memo->Open(fpt.string(), im.readOnly,
                                !dbt                        ? detail::MemoFile::Kind::Fpt
                                : im.header.version == 0x83 ? detail::MemoFile::Kind::Dbt3
                                                            : detail::MemoFile::Kind::Dbt4)) < 0) {
            int err = errno;
            Close();
            return rc == e4open ? OpenFailure(err, fpt) : m_code.Error(rc, 0, fpt.string(), "damaged memo file");
        }
    }
    const bool indexFile = std::filesystem::exists(im.cdxPath);
    if (m_code.autoOpen && (im.header.tableFlags & kDbfFlagHasCdx) && !indexFile) {
        // Other readers open such a table without its index: so do we, and say so.
        im.indexMissing = true;
        m_code.Note(im.cdxPath.string(), "structural index missing; table opened without it");
    }
    bool wantIndex = m_code.autoOpen && indexFile;
    if (wantIndex) {
        im.cdx = std::make_unique<detail::CdxFile>();
        if ((rc = im.cdx->Open(im.cdxPath.string(), im.readOnly)) < 0) {
            int err = errno;
            im.cdx.reset();
            if (rc == e4open) {
                Close();
                return OpenFailure(err, im.cdxPath);
            }
            // The tag list cannot be read: like a missing index, so that the caller creates it again.
            Close();
            m_code.Error(e4index, 0, im.cdxPath.string(), "damaged index file");
            if (!m_code.errOpen)
                return r4noOpen;
            return e4index;
        }
        if ((rc = BuildTags()) < 0) {
            Close();
            return rc;
        }
        if ((rc = CheckIndexHealth()) < 0) {
            Close();
            return rc;
        }
    } else if (!im.readOnly && MemoFileCut() && (rc = AuditAndRepair()) < 0) {
        Close();
        return rc;
    }
    // A copy of the files can hold rows numbered past its counters: every append would clash.
    if ((rc = RaiseCountersFromTags()) < 0) {
        Close();
        return rc;
    }
    im.BlankRecord();
    im.original = im.record;
    m_recno = 0;
    m_eof = m_bof = false;
    m_code.Register(this);
    return 0;
}

int Data4::ReadStructure()
{
    Impl& im = *m_impl;
    struct stat st {};
    if (::fstat(im.fd, &st) != 0)
        return e4read;
    std::uint64_t size = std::uint64_t(st.st_size);
    std::uint8_t head[32];
    if (size < 32 + 1 || !ReadAll(im.fd, 0, head, 32))
        return e4data;
    std::memcpy(&im.header, head, 32);
    const DbfHeader& h = im.header;
    static const std::uint8_t kVersions[] = {0x30, 0x31, 0x32, 0x02, 0x03, 0x04, 0x05, 0x43,
                                             0x63, 0x83, 0x8B, 0x8E, 0xCB, 0xF5, 0xFB};
    if (std::find(std::begin(kVersions), std::end(kVersions), h.version) == std::end(kVersions))
        return e4data;
    if (h.headerLength < 32 + 1 || h.headerLength > size || h.recordLength < 1)
        return e4data;
    im.descriptors.assign(h.headerLength - 32u, '\0');
    if (!ReadAll(im.fd, 32, im.descriptors.data(), im.descriptors.size()))
        return e4data;
    // Field flags, engine attributes and automatic numbering exist in Visual FoxPro tables only;
    // other writers leave those descriptor bytes to chance.
    bool foxPro = h.version == 0x30 || h.version == 0x31 || h.version == 0x32;
    // A 'C' field's decimals byte is the high byte of its width for writers that use it so, and
    // a plain decimals count for others: the widths must add up to the record length. Each such
    // field is read wide unless only a narrow reading of some of them makes the sum agree.
    int candidates = 0;
    for (std::size_t pos = 0; pos + 32 <= im.descriptors.size() && im.descriptors[pos] != char(kFieldTerminator);
         pos += 32)
        if (im.descriptors[pos + 11] == 'C' && im.descriptors[pos + 17] != 0)
            ++candidates;
    int rc = ParseFields(foxPro, 0);
    if (rc == 0 && im.fieldsLength + 1 == h.recordLength)
        return 0;
    for (std::uint32_t narrow = 1; candidates <= 12 && narrow < (1u << candidates); ++narrow)
        if (ParseFields(foxPro, narrow) == 0 && im.fieldsLength + 1 == h.recordLength)
            return 0;
    return ParseFields(foxPro, 0);
}

int Data4::ParseFields(bool foxPro, std::uint32_t narrowChars)
{
    Impl& im = *m_impl;
    const DbfHeader& h = im.header;
    static std::atomic<std::uint64_t> layouts{0};
    im.layout = ++layouts;
    im.fields.clear();
    im.memoFields.clear();
    im.autoFields.clear();
    im.nullFlags = FieldDef{};
    im.blankRecord.clear();
    int offset = 1;
    int nullBits = 0;
    std::size_t count = 0;
    for (std::size_t pos = 0;; pos += 32, ++count) {
        if (pos >= im.descriptors.size())
            return e4data; // no terminator inside the header
        if (std::uint8_t(im.descriptors[pos]) == kFieldTerminator)
            break;
        if (pos + 32 > im.descriptors.size())
            return e4data;
        FieldDescriptor d;
        std::memcpy(&d, im.descriptors.data() + pos, 32);
        if (!foxPro) {
            d.flags = 0;
            d.engineAttributes = 0;
        }
        FieldDef f;
        f.name.assign(d.name, strnlen(d.name, 11));
        f.name = UpperAscii(f.name);
        while (!f.name.empty() && f.name.back() == ' ')
            f.name.pop_back();
        f.storedType = d.type;
        f.type = d.type;
        f.length = d.length;
        f.decimals = d.decimals;
        f.flags = d.flags;
        f.attributes = d.engineAttributes;
        f.descriptor = int(count);
        f.offset = offset;
        if (f.type == 'C' && d.decimals) { // widths above 255 keep their high byte in the decimals
            if (!(narrowChars & 1))
                f.length += d.decimals * 256;
            f.decimals = 0;
            narrowChars >>= 1;
        }
        if (f.type == 'M' && (d.flags & kFieldBinary))
            f.type = 'X';
        if (f.type == 'T' && (d.engineAttributes & kAttrMilliseconds))
            f.type = '7';
        // Visual FoxPro's blob: a memo reference, in tables we never write (ours are 0x30 and
        // keep 'W' as fixed UTF-16 text).
        if (f.type == 'W' && h.version != kDbfVersion && foxPro && f.length == 4)
            f.type = 'X';
        if (f.length <= 0 || f.name.empty())
            return e4data;
        int fixed = FixedWidth(f.type == 'X' ? 'M' : f.type);
        if (fixed && f.type != 'M' && f.type != 'X' && f.type != 'G' && f.length != fixed)
            return e4data;
        if ((f.type == 'M' || f.type == 'X' || f.type == 'G') && f.length != 4 && f.length != 10)
            return e4data;
        static const char kTypes[] = "CNFDTBILMXGWY70VQ";
        if (!std::strchr(kTypes, f.type) || f.type == 0)
            return e4data;
        // Bits of _NullFlags, in field order: a varying-length field's "shorter than its width"
        // bit comes before its null bit.
        if (foxPro && (f.type == 'V' || f.type == 'Q'))
            f.varBit = nullBits++;
        if (foxPro && (d.flags & kFieldNullable))
            f.nullBit = nullBits++;
        offset += f.length;
        if (offset > h.recordLength)
            return e4data;
        if (f.type == '0' && f.name == "_NULLFLAGS")
            im.nullFlags = f;
        if (!(d.flags & kFieldSystem) && f.type != '0')
            im.fields.push_back(f);
    }
    if (im.fields.empty())
        return e4data;
    if (im.nullFlags.length * 8 < nullBits)
        for (FieldDef& f : im.fields) // no room for the bits: nothing is null, every width is full
            f.nullBit = f.varBit = -1;
    im.fieldsLength = offset - 1;
    for (std::size_t i = 0; i < im.fields.size(); ++i) {
        const FieldDef& f = im.fields[i];
        if (f.IsMemo())
            im.memoFields.push_back(int(i));
        if ((f.attributes & kAttrAutoTimestamp) || (f.flags & kFieldAutoIncrement) == kFieldAutoIncrement)
            im.autoFields.push_back(int(i));
    }
    return 0;
}

int Data4::RepairCount()
{
    Impl& im = *m_impl;
    struct stat st {};
    if (::fstat(im.fd, &st) != 0)
        return m_code.Error(e4read, errno, im.path.string());
    std::uint64_t size = std::uint64_t(st.st_size);
    std::uint64_t present =
        size < im.header.headerLength ? 0 : (size - im.header.headerLength) / im.header.recordLength;
    im.recordCount = im.header.recordCount;
    if (present == im.header.recordCount)
        return 0;
    if (im.readOnly || FcntlLock(im.fd, F_WRLCK, kLockAppend, 1, false) != 0) {
        // An append in progress elsewhere: the records its header does not count yet are not
        // finished. Otherwise the file's whole records are the table, as a writable open makes it.
        bool appending = !im.readOnly || detail::LockHeldElsewhere(im.fd, F_WRLCK, kLockAppend, 1);
        present = std::min<std::uint64_t>(present, std::uint64_t(kMaxRecords));
        im.recordCount = std::uint32_t(appending ? std::min<std::uint64_t>(present, im.header.recordCount) : present);
        im.countStale = true;
        im.staleCount = im.header.recordCount;
        im.repairedCount = im.recordCount;
        im.header.recordCount = im.recordCount;
        return 0;
    }
    // An interrupted append or a stale header: the file's whole records are the table.
    std::uint8_t head[32];
    int rc = 0;
    if (ReadAll(im.fd, 0, head, 32) && ::fstat(im.fd, &st) == 0) {
        size = std::uint64_t(st.st_size);
        present = size < im.header.headerLength ? 0 : (size - im.header.headerLength) / im.header.recordLength;
        present = std::min<std::uint64_t>(present, std::uint64_t(kMaxRecords));
        std::uint32_t stored = GetLE32(head + 4);
        if (stored != present) {
            PutLE32(head + 4, std::uint32_t(present));
            std::uint64_t end = im.header.headerLength + present * im.header.recordLength;
            std::uint8_t eof = kEndOfFile;
            if (!WriteAll(im.fd, 0, head, 32) || ::ftruncate(im.fd, off_t(end)) != 0 || !WriteAll(im.fd, end, &eof, 1))
                rc = m_code.Error(e4write, errno, im.path.string(), "record count repair");
        }
        im.header.recordCount = std::uint32_t(present);
        im.recordCount = std::uint32_t(present);
    }
    FcntlLock(im.fd, F_UNLCK, kLockAppend, 1, false);
    return rc;
}

int Data4::BuildTags()
{
    Impl& im = *m_impl;
    std::string selected = m_selected ? m_selected->Name() : "";
    m_selected = nullptr;
    im.tags.clear();
    im.ForgetAskedTags();
    if (!im.cdx)
        return 0;
    for (auto& t : im.cdx->Tags()) {
        auto tag = std::make_unique<Tag4>();
        tag->m_data = this;
        tag->m_tag = t.get();
        tag->m_name = t->name;
        int rc = tag->m_expr.Parse(*this, t->expression);
        if (rc == 0 && !t->filter.empty()) {
            rc = tag->m_filter.Parse(*this, t->filter);
            if (rc == 0 && tag->m_filter.Type() != ExprType::Logical)
                rc = e4tagExpr;
            tag->m_hasFilter = true;
            for (std::size_t i = 0; i < im.tags.size() && tag->m_filterAs < 0; ++i)
                if (im.tags[i]->m_hasFilter && im.tags[i]->m_filterAs < 0 && t->filter == im.tags[i]->m_tag->filter)
                    tag->m_filterAs = int(i);
        }
        if (rc == 0 && !MatchKeyForm(tag->m_expr, *t))
            rc = e4tagExpr;
        for (std::size_t i = 0; rc == 0 && i < im.tags.size() && tag->m_keyAs < 0; ++i) {
            const Tag4& other = *im.tags[i];
            if (other.m_keyAs < 0 && t->expression == other.m_tag->expression && t->keyLength == other.m_tag->keyLength &&
                tag->m_expr.IntegerKey() == other.m_expr.IntegerKey() &&
                tag->m_expr.NullPrefix() == other.m_expr.NullPrefix())
                tag->m_keyAs = int(i);
        }
        if (rc < 0)
            return m_code.Error(e4tagExpr, rc, im.cdxPath.string(), t->name);
        t->pad = tag->m_expr.Type() == ExprType::Character ? ' ' : 0;
        im.tags.push_back(std::move(tag));
    }
    if (!selected.empty())
        m_selected = Tag(selected);
    im.cursor->index = -1;
    return 0;
}

// Finds the key form of a stored tag from its key length: a tag on an Integer field has 4-byte
// keys (Visual FoxPro) or 8-byte ones (this engine before), and a tag whose keys carry a null
// prefix is one byte longer.
bool Data4::MatchKeyForm(Expr4& expr, const detail::CdxTag& tag)
{
    bool prefixAllowed = (tag.options & kCdxOptNullKeys) || expr.UsesNullable();
    for (bool integer : {true, false}) {
        if (integer && !expr.IsIntegerField())
            continue;
        for (bool prefix : {false, true}) {
            if (prefix && !prefixAllowed)
                continue;
            expr.SetKeyForm(integer, prefix);
            if (expr.KeyLen() == tag.keyLength)
                return true;
        }
    }
    expr.SetKeyForm(false, false);
    return false;
}

// The clean-close mark is set while no writer that found the index sound (or made it) is still
// open: the last one ended without closing, or the files were torn by a power cut or a copy.
bool Data4::IndexLeftUnclean() const
{
    Impl& im = *m_impl;
    return im.cdx && im.cdx->Unclean() && !im.indexChecked &&
           !detail::LockHeldElsewhere(im.fd, F_WRLCK, kLockChecked, 1);
}

// For a read-only handle: a writer died inside an update, or left the mark, or the records the
// index says it covers (a count of ours: other programs leave 0) are not the table's.
bool Data4::ReadOnlyIndexInDoubt() const
{
    Impl& im = *m_impl;
    return im.cdx->Updating() || (im.cdx->Covered() != 0 && im.cdx->Covered() != im.recordCount) || IndexLeftUnclean();
}

void Data4::HoldIndexChecked()
{
    Impl& im = *m_impl;
    if (im.readOnly || im.indexChecked)
        return;
    // Shared and never taken exclusively: this cannot clash.
    if (FcntlLock(im.fd, F_RDLCK, kLockChecked, 1, false) == 0)
        im.indexChecked = true;
}

int Data4::CheckIndexHealth()
{
    Impl& im = *m_impl;
    // A memo file whose header counts blocks past its end was cut: rows may point past it.
    const bool memoCut = !im.readOnly && MemoFileCut();
    if (!im.cdx)
        return memoCut ? AuditAndRepair() : 0;
    if (im.readOnly) {
        if (!ReadOnlyIndexInDoubt())
            return 0;
        // Wait for a live writer to finish its update; what is left after that is a dead one's.
        if (FcntlLock(im.fd, F_RDLCK, kLockUpdate, 1, true) != 0)
            return m_code.Error(e4lock, errno, im.path.string());
        int rc = im.cdx->Refresh();
        if (rc >= 0)
            rc = RefreshHeader(true);
        if (rc >= 0)
            rc = VerifyReadOnlyIndex();
        FcntlLock(im.fd, F_UNLCK, kLockUpdate, 1, false);
        return rc < 0 ? rc : 0;
    }
    // An emptied table is checked always: programs that keep no count of ours leave 0 there too.
    if (!im.cdx->Updating() && im.cdx->Covered() == im.recordCount && im.recordCount != 0 && !IndexLeftUnclean()) {
        HoldIndexChecked();
        return memoCut ? AuditAndRepair() : 0;
    }
    // A writer died inside an update, or another program changed the table: rebuild, but only
    // after any live writer has finished (it holds the update byte while it works).
    if (!m_exclusive && FcntlLock(im.fd, F_WRLCK, kLockUpdate, 1, true) != 0)
        return m_code.Error(e4lock, errno, im.path.string());
    int rc = im.cdx->Refresh();
    if (rc >= 0)
        rc = RefreshHeader(true);
    bool unclean = rc >= 0 && IndexLeftUnclean();
    bool rebuild = rc >= 0 && im.cdx->Updating();
    std::string mismatch;
    // The walk that compares or rebuilds the index reads every record: the pointers and numbers
    // they hold are checked on the way, as files left from different moments get those wrong too.
    RecordAudit audit;
    bool audited = false;
    if (rc >= 0)
        rc = BeginAudit(audit);
    if (rc >= 0 && !rebuild && (im.cdx->Covered() != im.recordCount || im.recordCount == 0 || unclean)) {
        // Another program wrote the table (its index keeps no count of ours), or the last writer
        // ended uncleanly: rebuild only when the index does not hold the records' keys. A valid
        // index stays as it is, untouched.
        rc = CompareIndex(mismatch, &audit);
        audited = rc >= 0;
        rebuild = rc >= 0 && !mismatch.empty();
    }
    if (rebuild) {
        RecordAudit again; // the comparison's walk has audited the records already
        rc = RebuildIndex(audited ? &again : &audit);
        audited = rc >= 0;
    }
    if (rc >= 0 && !audited && memoCut)
        rc = AuditRecords(audit);
    if (rc >= 0)
        rc = RepairAudit(audit);
    if (rc >= 0)
        HoldIndexChecked();
    if (!m_exclusive)
        FcntlLock(im.fd, F_UNLCK, kLockUpdate, 1, false);
    if (rc >= 0 && unclean && !mismatch.empty())
        m_code.Error(e4index, 0, im.cdxPath.string(),
                     "tag " + mismatch + " did not match the table after an unclean end; rebuilt");
    return rc < 0 ? rc : 0;
}

// A read-only handle cannot repair an index a writer left behind: it compares it with the records
// (once per change counter) and reports one that differs, so no read goes through it.
int Data4::VerifyReadOnlyIndex()
{
    Impl& im = *m_impl;
    if (!ReadOnlyIndexInDoubt())
        return 0;
    if (im.indexVerified && im.verifiedCounter == im.cdx->Counter())
        return 0;
    std::string mismatch;
    int rc = CompareIndex(mismatch);
    if (rc < 0)
        return rc;
    if (!mismatch.empty())
        return m_code.Error(e4index, 0, im.cdxPath.string(),
                            "tag " + mismatch +
                                " does not match the table after an unclean end; a writable open rebuilds it");
    im.indexVerified = true;
    im.verifiedCounter = im.cdx->Counter();
    return 0;
}

// The last writer to close clears the clean-close mark, under the update lock so that no other
// writer can find the index sound between the test and the write.
void Data4::CloseIndexCleanly()
{
    Impl& im = *m_impl;
    if (!im.cdx || im.readOnly || !im.indexChecked)
        return;
    if (!m_exclusive && FcntlLock(im.fd, F_WRLCK, kLockUpdate, 1, true) != 0)
        return;
    if (im.cdx->Refresh() >= 0 && im.cdx->Unclean() && !im.cdx->Updating() && !im.cdx->LostChanges() &&
        !detail::LockHeldElsewhere(im.fd, F_WRLCK, kLockChecked, 1))
        im.cdx->MarkClean();
    if (!m_exclusive)
        FcntlLock(im.fd, F_UNLCK, kLockUpdate, 1, false);
}

int Data4::RecoverJournal()
{
    Impl& im = *m_impl;
    std::filesystem::path jnl = JournalPath(im.path);
    std::filesystem::path tmp = jnl;
    tmp += ".tmp";
    std::error_code ec;
    if (std::filesystem::exists(tmp, ec) && !im.readOnly)
        std::filesystem::remove(tmp, ec); // never completed: the originals are untouched
    if (!std::filesystem::exists(jnl, ec))
        return 0;
    if (im.readOnly)
        return m_code.Error(e4data, 0, im.path.string(), "unfinished rewrite; open writable to finish it");
    std::string bytes;
    std::vector<JournalEntry> entries;
    if (!ReadWholeFile(jnl, bytes) || !ParseJournal(bytes, im.path, entries)) {
        std::filesystem::remove(jnl, ec);
        return 0;
    }
    if (!ApplyEntries(entries) || !detail::SyncContents(Targets(entries)))
        return m_code.Error(e4write, errno, im.path.string(), "finishing an interrupted rewrite");
    RemoveJournals({jnl});
    return 0;
}

int Data4::WriteJournaled(std::vector<std::pair<char, std::string>> files)
{
    Rewrite rewrite;
    rewrite.files = std::move(files);
    Data4* tables[] = {this};
    Rewrite* rewrites[] = {&rewrite};
    return CommitRewrites(tables, rewrites);
}

Data4::Rewrite::~Rewrite()
{
    // Begun but never committed: the set stopped before it was written.
    if (journalFd >= 0) {
        ::close(journalFd);
        ::unlink(journalPath.c_str());
    }
}

namespace {

std::filesystem::path UnnamedJournalPath(const std::filesystem::path& dbf)
{
    std::filesystem::path p = JournalPath(dbf);
    p += ".tmp";
    return p;
}

// The journal's pieces for files[from...]: each file's kind and size, then its bytes, written
// from the files' own buffers (the heads are the only new bytes).
void JournalPieces(const std::vector<std::pair<char, std::string>>& files, std::size_t from,
                   std::vector<std::string>& heads, std::vector<std::string_view>& pieces)
{
    heads.reserve(heads.size() + files.size());
    for (std::size_t i = from; i < files.size(); ++i) {
        const auto& [kind, bytes] = files[i];
        std::uint64_t size = bytes.size();
        std::string& head = heads.emplace_back(1, kind);
        head.append(reinterpret_cast<const char*>(&size), 8);
        pieces.push_back(head);
        pieces.push_back(bytes);
    }
}

std::string JournalHead(std::uint32_t count)
{
    std::string head(kJournalMagic, 4);
    head.append(reinterpret_cast<const char*>(&count), 4);
    return head;
}

bool WritePieces(int fd, std::uint64_t& at, const std::vector<std::string_view>& pieces)
{
    for (std::string_view piece : pieces) {
        if (!WriteAll(fd, at, piece.data(), piece.size()))
            return false;
        at += piece.size();
    }
    return true;
}

} // namespace

void Data4::BeginJournal(Rewrite& rewrite, const std::vector<std::pair<char, std::string>>& files,
                         std::uint32_t count)
{
    // Only a head start: whatever fails here is done again, whole, when the set is committed.
    const std::filesystem::path tmp = UnnamedJournalPath(m_impl->path);
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const std::string head = JournalHead(count);
    std::vector<std::string> heads;
    std::vector<std::string_view> pieces{head};
    JournalPieces(files, 0, heads, pieces);
    std::uint64_t at = 0;
    if (!WritePieces(fd, at, pieces)) {
        ::close(fd);
        ::unlink(tmp.c_str());
        return;
    }
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    detail::ReportRewriteStep(detail::RewriteStep::Written, tmp);
    rewrite.journalFd = fd;
    rewrite.journalPath = tmp;
    rewrite.journalCount = count;
    rewrite.journaled = files.size();
    rewrite.journalSize = at;
}

// Each table's new files go first into its journal; the set then costs four waits for the disk
// however many tables and files it has: the journals' contents, their names, the files copied
// over, and the journals' removal. Until the second wait ends no original has been touched (an
// open finds at most an unnamed journal and drops it); after it, an open finishes the copy from
// the journal.
int Data4::CommitRewrites(std::span<Data4* const> tables, std::span<Rewrite* const> rewrites)
{
    struct Pending {
        std::filesystem::path journal, named;
        std::vector<JournalEntry> entries;
    };
    std::vector<Pending> set(tables.size());
    std::vector<std::filesystem::path> unnamed, folders;
    auto dropUnnamed = [&] {
        std::error_code ec;
        for (auto& tmp : unnamed)
            std::filesystem::remove(tmp, ec);
    };
    for (std::size_t t = 0; t < tables.size(); ++t) {
        Impl& im = *tables[t]->m_impl;
        Rewrite& rewrite = *rewrites[t];
        if (im.memo)
            im.memo->Forget(); // the memo file is about to be rewritten
        for (auto& [kind, bytes] : rewrite.files) {
            std::filesystem::path target = kind == 'D' ? im.path : kind == 'F' ? im.fptPath : im.cdxPath;
            set[t].entries.push_back({target, bytes});
        }
        set[t].named = JournalPath(im.path);
        set[t].journal = UnnamedJournalPath(im.path);
        unnamed.push_back(set[t].journal);
        // A journal begun for other files than there are is written again from its start.
        const bool begun = rewrite.journalFd >= 0 && rewrite.journalCount == rewrite.files.size();
        const std::string head = JournalHead(std::uint32_t(rewrite.files.size()));
        std::vector<std::string> heads;
        std::vector<std::string_view> pieces;
        if (!begun)
            pieces.push_back(head);
        JournalPieces(rewrite.files, begun ? rewrite.journaled : 0, heads, pieces);
        pieces.push_back("DONE");
        bool written = false;
        if (begun) {
            written = WritePieces(rewrite.journalFd, rewrite.journalSize, pieces);
            written = ::close(std::exchange(rewrite.journalFd, -1)) == 0 && written;
        } else {
            if (rewrite.journalFd >= 0)
                ::close(std::exchange(rewrite.journalFd, -1));
            written = WriteWholeFile(set[t].journal, pieces, false);
        }
        if (!written) {
            const int err = errno;
            dropUnnamed();
            return tables[t]->m_code.Error(e4write, err, set[t].journal.string());
        }
        detail::ReportRewriteStep(detail::RewriteStep::Written, set[t].journal);
        if (std::find(folders.begin(), folders.end(), im.path.parent_path()) == folders.end())
            folders.push_back(im.path.parent_path());
    }
    Code4& code = tables.front()->m_code;
    if (!detail::SyncContents(unnamed)) {
        const int err = errno;
        dropUnnamed();
        return code.Error(e4write, err, unnamed.front().string());
    }
    for (std::size_t t = 0; t < set.size(); ++t) {
        std::error_code ec;
        std::filesystem::rename(set[t].journal, set[t].named, ec);
        if (ec) {
            // Nothing has been copied yet: the journals named so far go again.
            for (std::size_t back = 0; back < t; ++back)
                std::filesystem::remove(set[back].named, ec);
            dropUnnamed();
            return tables[t]->m_code.Error(e4rename, ec.value(), set[t].named.string());
        }
        detail::ReportRewriteStep(detail::RewriteStep::Renamed, set[t].named, set[t].journal);
    }
    for (auto& folder : folders)
        if (!detail::SyncFolder(folder))
            return code.Error(e4write, errno, folder.string());
    // From here on every journal is whole and named: a failure leaves it for the next open.
    std::vector<std::filesystem::path> targets, journals;
    for (std::size_t t = 0; t < set.size(); ++t) {
        if (!ApplyEntries(set[t].entries))
            return tables[t]->m_code.Error(e4write, errno, tables[t]->m_impl->path.string());
        auto more = Targets(set[t].entries);
        targets.insert(targets.end(), more.begin(), more.end());
        journals.push_back(set[t].named);
    }
    if (!detail::SyncContents(targets))
        return code.Error(e4write, errno, targets.front().string());
    RemoveJournals(journals);
    return 0;
}

int Data4::Close()
{
    Impl& im = *m_impl;
    if (im.fd < 0)
        return 0;
    im.NewChangeStamp();
    int rc = Unlock(); // writes the current record and what is buffered
    if (rc >= 0)
        CloseIndexCleanly();
    m_code.Unregister(this);
    im.tags.clear();
    im.ForgetAskedTags();
    m_selected = nullptr;
    if (im.cdx)
        im.cdx->Close();
    if (im.memo)
        im.memo->Close();
    im.records.Clear();
    ::close(im.fd);
    im.fd = -1;
    if (im.temporary) {
        std::error_code ec;
        std::filesystem::remove(im.path, ec);
        std::filesystem::remove(im.cdxPath, ec);
        std::filesystem::remove(im.fptPath, ec);
    }
    im.cdx.reset();
    im.memo.reset();
    m_pendingMemos.clear();
    m_recno = 0;
    m_eof = m_bof = true;
    m_changed = m_appending = m_lockedAll = false;
    return rc < 0 ? rc : 0;
}

// ---------------------------------------------------------------- header and records

namespace {

/// Takes the record count a table's header holds, unless a repair stands in for it.
void TakeStoredCount(Data4::Impl& im, std::uint32_t stored)
{
    im.countStale = im.countStale && stored == im.staleCount;
    im.recordCount = im.countStale ? im.repairedCount : stored;
    im.header.recordCount = im.recordCount;
}

} // namespace

int Data4::RefreshHeader(bool force)
{
    Impl& im = *m_impl;
    if (im.fd < 0)
        return e4info;
    // A read hold keeps the writers out: the count it read stays true while it lasts.
    if ((Owned() || m_readHolds > 0) && !force)
        return 0;
    if (Buffering() && im.countDirty)
        return 0;
    std::uint8_t head[8];
    if (!ReadAll(im.fd, 0, head, 8))
        return m_code.Error(e4read, errno, im.path.string());
    TakeStoredCount(im, GetLE32(head + 4));
    return 0;
}

long Data4::RecCount()
{
    if (!IsOpen())
        return -1;
    RefreshHeader(false);
    return long(m_impl->recordCount);
}

void Data4::SettleHeldRecords()
{
    Impl& im = *m_impl;
    Impl::HeldRecordsStamp now;
    struct stat st {};
    const bool statted = ::fstat(im.fd, &st) == 0;
    now.counter = im.cdx->Counter();
    now.count = im.recordCount;
    now.size = std::int64_t(st.st_size);
    now.mtimeSec = std::int64_t(st.st_mtim.tv_sec);
    now.mtimeNsec = std::int64_t(st.st_mtim.tv_nsec);
    if (!im.records.Empty() && !(statted && im.heldStamp.kept && im.heldStamp.Same(now) && !im.cdx->Updating()))
        im.records.DropClean();
    // A file changed within its file system's time tick could change again without its time
    // moving: what this hold reads is then not kept past it.
    const std::int64_t clock = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count();
    const std::int64_t changed = now.mtimeSec * 1'000'000'000 + now.mtimeNsec;
    now.kept = statted && !im.cdx->Updating() && clock - changed > im.timeTickNs;
    im.heldStamp = now;
}

int Data4::ReadRaw(long recno, std::string& out)
{
    Impl& im = *m_impl;
    out.resize(im.header.recordLength);
    const bool buffered = ReadBuffering() && recno >= 1 && recno <= long(im.recordCount);
    if (buffered && im.records.ReadRow(std::uint32_t(recno), out.data())) {
        m_lastRawRead = recno;
        return 0;
    }
    // Under a read hold a row away from the last one read, in no block held, is read alone and
    // kept alone: rows scattered over a large table (a keyword's pictures) would each read a whole
    // block, most of it never used. Rows read one after another fill blocks as before.
    const bool scattered = m_readHolds > 0 && !Owned() && recno != m_lastRawRead + 1 &&
                           recno >= 1 && !im.records.Holds(std::uint32_t(recno));
    m_lastRawRead = recno;
    if (!scattered && buffered) {
        if (!im.records.Read(std::uint32_t(recno), im.recordCount, out.data()))
            return m_code.Error(e4read, errno, im.path.string(), "record beyond the end of the file");
        return 0;
    }
    if (recno >= 1 && im.records.ReadDirty(std::uint32_t(recno), out.data()))
        return 0;
    std::uint64_t at = im.header.headerLength + std::uint64_t(recno - 1) * im.header.recordLength;
    if (!ReadAll(im.fd, at, out.data(), out.size()))
        return m_code.Error(e4read, errno, im.path.string(), "record beyond the end of the file");
    if (scattered && buffered)
        im.records.PutRow(std::uint32_t(recno), out.data());
    return 0;
}

int Data4::ReadRecord(long recno)
{
    Impl& im = *m_impl;
    int rc = ReadRaw(recno, im.record);
    if (rc < 0)
        return rc;
    im.original = im.record;
    m_pendingMemos.clear();
    m_changed = false;
    m_appending = false;
    m_recno = recno;
    m_eof = m_bof = false;
    return 0;
}

void Data4::SetEof()
{
    Impl& im = *m_impl;
    m_recno = long(im.recordCount) + 1;
    m_eof = true;
    if (im.fd >= 0 && im.blankRecord.size() == std::size_t(im.header.recordLength)) {
        // The blank row at once: what BlankRecord and then Blank leave, the flag bytes no field
        // owns cleared.
        im.record = im.blankRecord;
        const std::size_t flags = std::size_t(im.nullFlags.offset);
        for (std::size_t i = 0; i < im.blankFlagBits.size(); ++i)
            im.record[flags + i] = char(im.blankRecord[flags + i] & im.blankFlagBits[i]);
    } else {
        im.BlankRecord();
        Blank();
    }
    im.original = im.record;
    m_changed = false;
    m_pendingMemos.clear();
}

int Data4::FlushRecord()
{
    if (!IsOpen() || m_appending)
        return 0;
    if (!m_changed && m_pendingMemos.empty())
        return 0;
    return WriteCurrent();
}

void Data4::Blank()
{
    Impl& im = *m_impl;
    if (im.fd < 0)
        return;
    if (im.blankRecord.size() != im.record.size()) {
        // Every field blanked in turn once; later rows take the result whole.
        im.record[0] = ' ';
        for (int i = 0; i < NumFields(); ++i)
            Field(i).Blank();
        im.blankRecord = im.record;
        im.blankFlagBits.assign(std::size_t(im.nullFlags.length), '\0');
        for (const FieldDef& f : im.fields)
            for (int bit : {f.nullBit, f.varBit})
                if (bit >= 0 && bit < im.nullFlags.length * 8)
                    im.blankFlagBits[std::size_t(bit / 8)] |= char(1 << (bit % 8));
    } else {
        // The bytes of _NullFlags that no field owns keep what they held.
        const std::size_t flags = std::size_t(im.nullFlags.offset), flagBytes = im.blankFlagBits.size();
        std::string kept = im.record.substr(flags, flagBytes);
        std::memcpy(im.record.data(), im.blankRecord.data(), im.record.size());
        for (std::size_t i = 0; i < flagBytes; ++i)
            im.record[flags + i] = char((kept[i] & ~im.blankFlagBits[i]) | (im.blankRecord[flags + i] & im.blankFlagBits[i]));
        m_pendingMemos.clear(); // only memo fields have entries
    }
    m_changed = true;
}

void Data4::Delete()
{
    SetDeletedMark('*');
}

void Data4::Recall()
{
    SetDeletedMark(' ');
}

void Data4::SetDeletedMark(char mark)
{
    if (!IsOpen() || m_recno < 1 || m_eof)
        return;
    if (m_impl->record[0] != mark) {
        m_impl->record[0] = mark;
        m_changed = true;
    }
}

// ---------------------------------------------------------------- locks

int Data4::LockRange(std::uint64_t start, std::uint64_t length)
{
    int attempts = m_code.lockAttempts;
    if (attempts == WAIT4EVER)
        return FcntlLock(m_impl->fd, F_WRLCK, start, length, true);
    attempts = std::max(attempts, 1);
    for (int i = 0; i < attempts; ++i) {
        int rc = FcntlLock(m_impl->fd, F_WRLCK, start, length, false);
        if (rc != r4locked)
            return rc;
        if (i + 1 < attempts)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return r4locked;
}

int Data4::DoLock(long what, bool autoUnlock)
{
    Impl& im = *m_impl;
    if (im.fd < 0)
        return e4info;
    if (m_exclusive)
        return 0;
    if (m_lockedAll)
        return 0;
    if (what > 0 && im.lockedRecords.count(what))
        return 0;
    if (what == 0 && im.appendLocked)
        return 0;
    bool holding = !im.lockedRecords.empty() || im.appendLocked;
    if (autoUnlock && m_code.unlockAuto == 1 && holding) {
        int rc = Unlock();
        if (rc < 0)
            return rc;
    }
    int rc = 0;
    if (what > 0)
        rc = LockRange(kLockAppend - std::uint64_t(what), 1);
    else if (what == 0)
        rc = LockRange(kLockAppend, 1);
    else
        rc = LockRange(kLockFileStart, kLockFileLength);
    if (rc == r4locked)
        return r4locked;
    if (rc < 0)
        return m_code.Error(rc, errno, im.path.string(), "lock");
    if (what > 0)
        im.lockedRecords.insert(what);
    else if (what == 0)
        im.appendLocked = true;
    else {
        im.records.DropClean(); // what was read before the lock may have changed since
        m_lockedAll = true;
        // The held table numbers its appends from its counters without reading them again: another
        // handle's appends since they were read would otherwise get their numbers twice.
        if (HasAutoCounters()) {
            // The count and the counters in the field descriptors after it, in one read.
            std::string head(32 + im.descriptors.size(), '\0');
            if (!ReadAll(im.fd, 0, head.data(), head.size()))
                return m_code.Error(e4read, errno, im.path.string());
            if (!(Buffering() && im.countDirty))
                TakeStoredCount(im, GetLE32(reinterpret_cast<const std::uint8_t*>(head.data()) + 4));
            im.descriptors.assign(head, 32, std::string::npos);
        } else {
            rc = RefreshHeader(true);
        }
        if (rc >= 0 && im.cdx) {
            rc = im.cdx->Refresh();
            if (rc == 1 && im.cdx->Tags().size() != im.tags.size())
                rc = BuildTags();
        }
        if (rc < 0)
            return rc;
    }
    return 0;
}

int Data4::Lock(long recno)
{
    if (recno < 1)
        return m_code.Error(e4parm, int(recno), m_impl->path.string(), "record number");
    return DoLock(recno, true);
}
int Data4::LockAll()
{
    return DoLock(-1, true);
}
int Data4::LockAppend()
{
    return DoLock(0, true);
}

bool Data4::LockTest(long recno) const
{
    return m_exclusive || m_lockedAll || m_impl->lockedRecords.count(recno) != 0;
}

int Data4::Unlock()
{
    Impl& im = *m_impl;
    if (im.fd < 0)
        return 0;
    int rc = FlushRecord();
    int rc2 = FlushBuffers();
    if (rc >= 0)
        rc = rc2;
    if (!im.lockedRecords.empty() || im.appendLocked || m_lockedAll)
        FcntlLock(im.fd, F_UNLCK, kLockFileStart, kLockFileLength, false);
    im.lockedRecords.clear();
    im.appendLocked = false;
    m_lockedAll = false;
    if (!m_exclusive) {
        im.records.DropClean(); // others may change the records from now on
        if (im.memo)
            im.memo->Forget(); // and the memo file
    }
    return rc < 0 ? rc : 0;
}

// ---------------------------------------------------------------- change protocol

int Data4::BeginChange(bool refresh)
{
    Impl& im = *m_impl;
    if (!m_exclusive && FcntlLock(im.fd, F_WRLCK, kLockUpdate, 1, true) != 0)
        return m_code.Error(e4lock, errno, im.path.string(), "update lock");
    int rc = 0;
    if (refresh)
        rc = RefreshHeader(true);
    if (rc >= 0 && im.cdx) {
        // A table locked whole read its index head when it took the lock, and no other handle can
        // write it since: the head is as this handle left it, and is not read before each change.
        if (!m_lockedAll)
            rc = im.cdx->Refresh();
        if (rc == 1 && im.cdx->Tags().size() != im.tags.size())
            rc = BuildTags();
        if (rc >= 0 && im.cdx->Updating())
            rc = RebuildIndex(); // the last writer died inside an update
        if (rc >= 0)
            rc = im.cdx->BeginUpdate();
        if (rc < 0)
            rc = m_code.Error(rc, 0, im.cdxPath.string(), "index update");
    }
    if (rc < 0 && !m_exclusive)
        FcntlLock(im.fd, F_UNLCK, kLockUpdate, 1, false);
    return rc < 0 ? rc : 0;
}

int Data4::EndChange(int rc)
{
    Impl& im = *m_impl;
    if (im.cdx && im.cdx->LostChanges()) {
        // Another program changed the index under our unwritten pages. The records are in the
        // data file by now: rebuild every tag from them, so no entry of ours goes missing.
        int r2 = RebuildIndex();
        if (r2 < 0) {
            // The update flag stays set, so the next writer rebuilds instead of trusting the index.
            if (!m_exclusive)
                FcntlLock(im.fd, F_UNLCK, kLockUpdate, 1, false);
            return rc < 0 ? rc : r2;
        }
    }
    if (im.cdx) {
        int r2 = im.cdx->EndUpdate(im.recordCount);
        if (r2 < 0 && rc >= 0)
            rc = m_code.Error(r2, errno, im.cdxPath.string(), "index write");
    }
    if (!m_exclusive)
        FcntlLock(im.fd, F_UNLCK, kLockUpdate, 1, false);
    return rc;
}

int Data4::WriteHeaderCount()
{
    Impl& im = *m_impl;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    std::uint8_t head[7];
    head[0] = std::uint8_t(tm.tm_year % 256);
    head[1] = std::uint8_t(tm.tm_mon + 1);
    head[2] = std::uint8_t(tm.tm_mday);
    PutLE32(head + 3, im.recordCount);
    im.header.recordCount = im.recordCount;
    std::uint64_t end = im.header.headerLength + std::uint64_t(im.recordCount) * im.header.recordLength;
    std::uint8_t eof = kEndOfFile;
    if (!WriteAll(im.fd, 1, head, 7) || !WriteAll(im.fd, end, &eof, 1))
        return m_code.Error(e4write, errno, im.path.string());
    im.countDirty = false;
    return 0;
}

int Data4::FlushBuffers()
{
    Impl& im = *m_impl;
    if (im.fd < 0 || (!im.records.HasDirty() && !im.countDirty && !im.autoDirty && !(im.cdx && im.cdx->HasDirty()) &&
                      !(im.memo && im.memo->NextDirty())))
        return 0;
    int rc = BeginChange(false);
    if (rc < 0)
        return rc;
    if (im.memo && im.memo->FlushNext() < 0)
        rc = m_code.Error(e4write, errno, im.fptPath.string(), "memo header");
    if (rc >= 0 && !im.records.Flush())
        rc = m_code.Error(e4write, errno, im.path.string());
    if (rc >= 0 && im.countDirty)
        rc = WriteHeaderCount();
    if (rc >= 0 && im.autoDirty)
        rc = WriteAutoCounters();
    return EndChange(rc);
}

int Data4::Flush()
{
    int rc = FlushRecord();
    if (rc < 0)
        return rc;
    return FlushBuffers();
}

// ---------------------------------------------------------------- automatic values

bool Data4::HasAutoCounters() const
{
    for (int index : m_impl->autoFields)
        if ((m_impl->fields[std::size_t(index)].flags & kFieldAutoIncrement) == kFieldAutoIncrement)
            return true;
    return false;
}

int Data4::ReadAutoCounters()
{
    Impl& im = *m_impl;
    if (!ReadAll(im.fd, 32, im.descriptors.data(), im.descriptors.size()))
        return m_code.Error(e4read, errno, im.path.string());
    return 0;
}

int Data4::WriteAutoCounters()
{
    Impl& im = *m_impl;
    if (!WriteAll(im.fd, 32, im.descriptors.data(), im.descriptors.size()))
        return m_code.Error(e4write, errno, im.path.string());
    im.autoDirty = false;
    return 0;
}

std::int64_t Data4::AutoCounter(const FieldDef& f) const
{
    const auto* d = reinterpret_cast<const std::uint8_t*>(m_impl->descriptors.data()) + f.descriptor * 32;
    return std::int64_t(GetLE32(d + 19)) | (std::int64_t(GetLE32(d + 25)) << 32);
}

void Data4::SetAutoCounter(const FieldDef& f, std::int64_t next)
{
    auto* d = reinterpret_cast<std::uint8_t*>(m_impl->descriptors.data()) + f.descriptor * 32;
    PutLE32(d + 19, std::uint32_t(next));
    PutLE32(d + 25, std::uint32_t(std::uint64_t(next) >> 32));
    m_impl->autoDirty = true;
}

std::int64_t Data4::AutoIncrementNext()
{
    for (auto& f : m_impl->fields)
        if ((f.flags & kFieldAutoIncrement) == kFieldAutoIncrement) {
            if (!Owned())
                ReadAutoCounters();
            return AutoCounter(f);
        }
    return 0;
}

int Data4::SetAutoIncrementNext(std::int64_t next)
{
    if (m_impl->readOnly)
        return m_code.Error(e4write, 0, m_impl->path.string());
    for (auto& f : m_impl->fields)
        if ((f.flags & kFieldAutoIncrement) == kFieldAutoIncrement)
            SetAutoCounter(f, next);
    if (Buffering())
        return 0;
    int rc = BeginChange(true);
    if (rc < 0)
        return rc;
    return EndChange(WriteAutoCounters());
}

int Data4::ApplyAutoValues(bool append)
{
    Impl& im = *m_impl;
    if (im.autoFields.empty())
        return 0;
    std::int32_t julian = 0, ms = 0;
    NowUtc(julian, ms);
    for (const int i : im.autoFields) {
        const FieldDef& f = im.fields[std::size_t(i)];
        Field4 field(*this, i);
        if (m_autoTimestampOn && (f.attributes & kAttrAutoTimestamp)) {
            // The stamp is the row's version: every write must move it on, even within one
            // millisecond or after the clock stepped back.
            std::int32_t oldJulian = 0, oldMs = 0;
            field.DateTime(oldJulian, oldMs);
            std::int32_t newJulian = julian, newMs = ms;
            const bool oldValid = oldJulian > 0 && oldJulian != 0x20202020 && oldMs >= 0 && oldMs < 86400000;
            if (!append && oldValid && (newJulian < oldJulian || (newJulian == oldJulian && newMs <= oldMs))) {
                newJulian = oldJulian;
                newMs = oldMs + (f.type == 'T' ? 1000 : 1); // a 'T' field keeps whole seconds
                if (newMs >= 86400000) {
                    newMs = 0;
                    ++newJulian;
                }
            }
            field.AssignDateTime(newJulian, newMs);
        }
        if (append && (f.flags & kFieldAutoIncrement) == kFieldAutoIncrement) {
            std::int64_t next = AutoCounter(f);
            const auto* d = reinterpret_cast<const std::uint8_t*>(im.descriptors.data()) + f.descriptor * 32;
            std::int64_t step = d[23] ? d[23] : 1;
            if (m_autoIncrementOn) {
                field.AssignInt64(next);
                SetAutoCounter(f, next + step);
            } else if (field.Int64() >= next) {
                SetAutoCounter(f, field.Int64() + step); // keep later numbers clear of explicit ones
            }
        }
    }
    return 0;
}

// ---------------------------------------------------------------- index maintenance

int Data4::TagState(Tag4& tag, std::string& key, bool& in)
{
    in = true;
    if (tag.m_hasFilter) {
        int t = tag.m_filter.True();
        if (t < 0)
            return t;
        in = t == 1;
    }
    return tag.m_expr.Key(key);
}

int Data4::PrepareKeys(const std::string& oldRecord, bool oldExists, std::vector<KeyChange>& changes, bool& clash)
{
    Impl& im = *m_impl;
    clash = false;
    // The entries of the last change are filled again, so their keys keep their storage.
    std::size_t count = 0;
    // Each filter's result by tag, for the new record and the old one: tags with the same filter
    // take the first one's. A record a tag leaves out has no key to place or compare there.
    im.filterResults.resize(im.tags.size() * 2);
    im.keySlots.assign(im.tags.size(), -1);
    auto state = [&](std::size_t at, Tag4& tag, std::string& key, bool& in, std::size_t side) {
        in = true;
        if (tag.m_hasFilter) {
            int& seen = im.filterResults[at * 2 + side];
            seen = tag.m_filterAs >= 0 ? im.filterResults[std::size_t(tag.m_filterAs) * 2 + side] : tag.m_filter.True();
            if (seen < 0)
                return seen;
            in = seen == 1;
            if (!in) {
                key.clear();
                return 0;
            }
        }
        // The new record's key of a tag on the same expression as an earlier one (an ID's two tags) is
        // that one's, where it is still at hand.
        if (side == 0 && tag.m_keyAs >= 0) {
            if (const int slot = im.keySlots[std::size_t(tag.m_keyAs)]; slot >= 0) {
                key = changes[std::size_t(slot)].newKey;
                im.keySlots[at] = int(count);
                return 0;
            }
        }
        const int rc = tag.m_expr.Key(key);
        if (side == 0 && rc >= 0)
            im.keySlots[at] = int(count);
        return rc;
    };
    for (std::size_t at = 0; at < im.tags.size(); ++at) {
        const auto& tag = im.tags[at];
        if (count == changes.size())
            changes.emplace_back();
        KeyChange& c = changes[count];
        c.tag = tag.get();
        c.oldKey.clear();
        c.oldIn = c.newIn = false;
        int rc = state(at, *tag, c.newKey, c.newIn, 0);
        if (rc < 0)
            return rc;
        if (oldExists) {
            std::swap(im.record, const_cast<std::string&>(oldRecord));
            rc = state(at, *tag, c.oldKey, c.oldIn, 1);
            std::swap(im.record, const_cast<std::string&>(oldRecord));
            if (rc < 0)
                return rc;
        }
        if (c.oldIn == c.newIn && c.oldKey == c.newKey && oldExists) {
            im.keySlots[at] = -1; // the entry is filled again by the next tag
            continue;
        }
        if (c.newIn && tag->m_tag->unique()) {
            bool found = false;
            rc = im.cdx->HasOtherKey(*tag->m_tag, c.newKey, std::uint32_t(m_recnoForKeys), found);
            if (rc < 0)
                return rc;
            if (found) {
                if (m_code.errDefaultUnique == r4uniqueContinue)
                    c.newIn = false; // the record is written; this tag keeps the first one
                else
                    clash = true;
            }
        }
        ++count;
    }
    changes.resize(count);
    return 0;
}

int Data4::ApplyKeys(const std::vector<KeyChange>& changes, std::uint32_t recno)
{
    Impl& im = *m_impl;
    for (auto& c : changes) {
        int rc = 0;
        if (c.oldIn) {
            rc = im.cdx->Remove(*c.tag->m_tag, c.oldKey, recno);
            if (rc == r4entry) {
                // A unique tag keeps the first of equal keys, so this record's may never have gone in.
                bool kept = false;
                if (c.tag->m_tag->unique())
                    rc = im.cdx->HasOtherKey(*c.tag->m_tag, c.oldKey, recno, kept);
                if (rc >= 0)
                    rc = kept ? 0 : e4index;
            }
        }
        if (rc >= 0 && c.newIn)
            rc = im.cdx->Insert(*c.tag->m_tag, c.newKey, recno);
        if (rc < 0) {
            // The index disagrees with the table (or could not be changed). The record is in the
            // file by now: report the error, then rebuild every tag from the records so that the
            // damage does not spread to later changes.
            rc = m_code.Error(rc, int(recno), im.cdxPath.string(),
                              "tag " + c.tag->Name() + (rc == e4index ? ": entry missing" : ""));
            RebuildIndex();
            return rc;
        }
    }
    return 0;
}

int Data4::WriteMemos()
{
    Impl& im = *m_impl;
    for (auto& [index, bytes] : m_pendingMemos) {
        const FieldDef& f = im.fields[std::size_t(index)];
        if (!im.memo)
            return m_code.Error(e4memoCorrupt, 0, im.path.string(), "no memo file");
        char* p = im.record.data() + f.offset;
        std::uint32_t block =
            f.length == 4 ? GetLE32(reinterpret_cast<std::uint8_t*>(p))
                          : std::uint32_t(std::strtoul(std::string(p, std::size_t(f.length)).c_str(), nullptr, 10));
        // Buffered runs write the memo header's free block with the rest of the buffers.
        int rc = im.memo->Write(block, bytes, f.type != 'M', Owned(), Buffering());
        if (rc < 0)
            return m_code.Error(rc, errno, im.fptPath.string(), "memo write");
        if (f.length == 4) {
            PutLE32(reinterpret_cast<std::uint8_t*>(p), block);
        } else if (block == 0) {
            std::memset(p, ' ', 10); // no entry
        } else {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%10u", block);
            std::memcpy(p, buf, 10);
        }
    }
    m_pendingMemos.clear();
    return 0;
}

int Data4::StoreRecord(long recno)
{
    Impl& im = *m_impl;
    im.NewChangeStamp();
    if (Buffering()) {
        if (!im.records.PutDirty(std::uint32_t(recno), im.record.data()))
            return m_code.Error(e4read, errno, im.path.string(), "record block");
        return 0;
    }
    std::uint64_t at = im.header.headerLength + std::uint64_t(recno - 1) * im.header.recordLength;
    if (!WriteAll(im.fd, at, im.record.data(), im.record.size()))
        return m_code.Error(e4write, errno, im.path.string());
    im.records.PutWritten(std::uint32_t(recno), im.record.data());
    return 0;
}

int Data4::UniqueClash()
{
    // The change is dropped whole, so the buffer does not keep trying to write it.
    Impl& im = *m_impl;
    im.record = im.original;
    m_pendingMemos.clear();
    m_changed = false;
    m_appending = false;
    if (m_code.errDefaultUnique == e4unique)
        return m_code.Error(e4unique, 0, im.cdxPath.string(), "unique key");
    return r4unique;
}

int Data4::WriteCurrent()
{
    Impl& im = *m_impl;
    if (im.readOnly)
        return m_code.Error(e4write, 0, im.path.string(), "read-only");
    if (m_recno < 1 || m_eof)
        return m_code.Error(e4entry, int(m_recno), im.path.string(), "no current record");
    bool tookLock = false;
    if (!LockTest(m_recno)) {
        if (m_code.lockEnforce)
            return m_code.Error(e4lock, int(m_recno), im.path.string(), "record not locked");
        int rc = LockRange(kLockAppend - std::uint64_t(m_recno), 1);
        if (rc != 0)
            return rc == r4locked ? r4locked : m_code.Error(rc, errno, im.path.string());
        tookLock = true;
    }
    bool buffering = Buffering();
    bool stored = false;
    int rc = buffering ? 0 : BeginChange(true);
    if (rc >= 0) {
        std::string old;
        rc = ReadRaw(m_recno, old);
        if (rc >= 0) {
            ApplyAutoValues(false);
            std::vector<KeyChange>& changes = m_keyChanges;
            bool clash = false;
            m_recnoForKeys = m_recno;
            if (im.cdx)
                rc = PrepareKeys(old, true, changes, clash);
            if (rc >= 0 && clash) {
                rc = buffering ? UniqueClash() : EndChange(UniqueClash());
                if (tookLock)
                    FcntlLock(im.fd, F_UNLCK, kLockAppend - std::uint64_t(m_recno), 1, false);
                return rc;
            }
            if (rc >= 0)
                rc = WriteMemos();
            if (rc >= 0)
                rc = StoreRecord(m_recno);
            stored = rc >= 0;
            if (rc >= 0 && im.cdx)
                rc = ApplyKeys(changes, std::uint32_t(m_recno));
        }
        if (!buffering)
            rc = EndChange(rc);
    }
    if (tookLock)
        FcntlLock(im.fd, F_UNLCK, kLockAppend - std::uint64_t(m_recno), 1, false);
    // Also when its index change failed: the error is answered, and the record is not written twice.
    if (stored) {
        im.original = im.record;
        m_changed = false;
    }
    return rc;
}

int Data4::Write(long recno)
{
    if (!IsOpen())
        return e4info;
    if (recno > 0 && recno != m_recno) {
        // Writes the buffer's contents over another record.
        std::string contents = m_impl->record;
        auto memos = m_pendingMemos;
        int rc = Go(recno);
        if (rc != 0)
            return rc;
        m_impl->record = contents;
        m_pendingMemos = memos;
        m_changed = true;
    }
    if (!m_changed && m_pendingMemos.empty())
        return 0;
    return WriteCurrent();
}

int Data4::AppendStart(bool useMemoEntries)
{
    if (!IsOpen())
        return e4info;
    int rc = FlushRecord();
    if (rc < 0)
        return rc;
    Impl& im = *m_impl;
    m_pendingMemos.clear();
    for (const int i : im.memoFields) {
        if (!useMemoEntries) {
            // What Field4::Blank makes of a memo field, without a handle: no entry, and not null.
            const FieldDef& f = im.fields[std::size_t(i)];
            std::memset(im.record.data() + f.offset, f.length == 4 ? 0 : ' ', std::size_t(f.length));
            im.SetFlagBit(f.nullBit, false);
            continue;
        }
        Field4 f(*this, i);
        std::string contents = f.Str();
        f.Blank();
        if (!contents.empty())
            m_pendingMemos[i] = std::move(contents);
    }
    m_appending = true;
    m_changed = true;
    return 0;
}

int Data4::Append()
{
    if (!IsOpen())
        return e4info;
    Impl& im = *m_impl;
    if (im.readOnly)
        return m_code.Error(e4write, 0, im.path.string(), "read-only");
    bool tookLock = false;
    if (!Owned() && !im.appendLocked) {
        int rc = LockRange(kLockAppend, 1);
        if (rc != 0)
            return rc == r4locked ? r4locked : m_code.Error(rc, errno, im.path.string());
        tookLock = true;
    }
    auto release = [&] {
        if (tookLock)
            FcntlLock(im.fd, F_UNLCK, kLockAppend, 1, false);
    };
    bool buffering = Buffering();
    int rc = buffering ? 0 : BeginChange(true);
    if (rc < 0) {
        release();
        return rc;
    }
    if (!buffering)
        rc = ReadAutoCounters();
    long recno = long(im.recordCount) + 1;
    if (rc >= 0 && recno > kMaxRecords)
        rc = m_code.Error(e4append, 0, im.path.string(), "table full");
    // A refused row gives back the numbers it took, and no more: the counters as they were and
    // whether they still wait to be written (earlier rows of a buffered run may have moved them).
    im.savedCounters.clear();
    for (const int i : im.autoFields) {
        const FieldDef& f = im.fields[std::size_t(i)];
        if ((f.flags & kFieldAutoIncrement) == kFieldAutoIncrement)
            im.savedCounters.push_back(AutoCounter(f));
    }
    const bool autoWasDirty = im.autoDirty;
    std::vector<KeyChange>& changes = m_keyChanges;
    bool clash = false;
    if (rc >= 0) {
        ApplyAutoValues(true);
        m_recnoForKeys = recno;
        if (im.cdx)
            rc = PrepareKeys(std::string(), false, changes, clash);
    }
    if (rc >= 0 && clash) {
        std::size_t saved = 0;
        for (const int i : im.autoFields) {
            const FieldDef& f = im.fields[std::size_t(i)];
            if ((f.flags & kFieldAutoIncrement) == kFieldAutoIncrement)
                SetAutoCounter(f, im.savedCounters[saved++]);
        }
        im.autoDirty = autoWasDirty;
        rc = UniqueClash();
        rc = buffering ? rc : EndChange(rc);
        release();
        return rc;
    }
    // The counter goes to disk before the record, so a crash can leave a gap but never a reused number.
    if (rc >= 0 && !buffering && im.autoDirty)
        rc = WriteAutoCounters();
    if (rc >= 0)
        rc = WriteMemos();
    if (rc >= 0)
        rc = StoreRecord(recno);
    if (rc >= 0) {
        im.recordCount = std::uint32_t(recno);
        if (buffering)
            im.countDirty = true;
        else
            rc = WriteHeaderCount();
    }
    const bool stored = rc >= 0;
    if (rc >= 0 && im.cdx)
        rc = ApplyKeys(changes, std::uint32_t(recno));
    if (!buffering)
        rc = EndChange(rc);
    release();
    // A record in the table is positioned on also when its index change failed (the error is
    // answered), so that it is not appended a second time.
    if (!stored)
        return rc;
    m_recno = recno;
    m_eof = m_bof = false;
    m_appending = false;
    m_changed = false;
    im.original = im.record;
    im.cursor->index = -1;
    return rc < 0 ? rc : 0;
}

int Data4::AppendBlank()
{
    int rc = AppendStart(false);
    if (rc < 0)
        return rc;
    Blank();
    return Append();
}

// ---------------------------------------------------------------- positioning

Data4::ReadGuard::ReadGuard(Data4& data) : m_data(data)
{
    Impl& im = *data.m_impl;
    if (data.Owned() || !im.cdx || data.m_readHolds > 0)
        return;
    if (ReadHold* hold = std::exchange(data.m_pendingHold, nullptr)) {
        // The hold waiting for its first read takes the lock and look now, for this read too.
        hold->Begin();
        if (hold->m_held || hold->rc() < 0) {
            m_rc = hold->rc();
            return;
        }
    }
    if (FcntlLock(im.fd, F_RDLCK, kLockUpdate, 1, true) != 0) {
        m_rc = data.m_code.Error(e4lock, errno, im.path.string(), "read lock");
        return;
    }
    m_locked = true;
    int rc = im.cdx->Refresh();
    if (rc == 1 && im.cdx->Tags().size() != im.tags.size())
        rc = data.BuildTags();
    if (rc >= 0 && im.cdx->Updating() && !im.readOnly) {
        // Left behind by a writer that died: repair under the write lock.
        FcntlLock(im.fd, F_UNLCK, kLockUpdate, 1, false);
        m_locked = false;
        rc = data.CheckIndexHealth();
        if (rc >= 0 && FcntlLock(im.fd, F_RDLCK, kLockUpdate, 1, true) == 0) {
            m_locked = true;
            rc = im.cdx->Refresh();
        }
    }
    if (rc >= 0)
        rc = data.RefreshHeader(true);
    if (rc >= 0 && im.readOnly)
        rc = data.VerifyReadOnlyIndex();
    m_rc = rc < 0 ? rc : 0;
}

Data4::ReadGuard::~ReadGuard()
{
    if (m_locked)
        FcntlLock(m_data.m_impl->fd, F_UNLCK, kLockUpdate, 1, false);
}

Data4::ReadHold::ReadHold(Data4& data, bool atFirstSeek) : m_data(data)
{
    if (!data.IsOpen() || data.Owned() || !data.m_impl->cdx || data.m_readHolds > 0 || data.m_pendingHold)
        return;
    if (atFirstSeek)
        data.m_pendingHold = this;
    else
        Begin();
}

void Data4::ReadHold::Begin()
{
    Data4& data = m_data;
    // The guard's lock and look stay with the hold; the guards inside find it and stand aside.
    ReadGuard guard(data);
    m_rc = guard.rc();
    const bool locked = guard.KeepLock();
    if (m_rc < 0) {
        if (locked)
            FcntlLock(data.m_impl->fd, F_UNLCK, kLockUpdate, 1, false);
        return;
    }
    m_held = locked;
    if (m_held) {
        data.SettleHeldRecords();
        ++data.m_readHolds;
        // Nobody writes the memo file while the lock is held: its entries are read ahead too.
        if (data.m_impl->memo)
            data.m_impl->memo->KeepReads(true);
    }
}

Data4::ReadHold::~ReadHold()
{
    if (m_data.m_pendingHold == this)
        m_data.m_pendingHold = nullptr;
    if (!m_held)
        return;
    --m_data.m_readHolds;
    if (m_data.m_impl->memo)
        m_data.m_impl->memo->KeepReads(false);
    // What was read under the lock serves the next hold only if that finds the table unchanged.
    if (!m_data.m_impl->heldStamp.kept)
        m_data.m_impl->records.DropClean();
    FcntlLock(m_data.m_impl->fd, F_UNLCK, kLockUpdate, 1, false);
}

int Data4::Go(long recno)
{
    if (!IsOpen())
        return e4info;
    int rc = FlushRecord();
    if (rc < 0 || rc == r4unique || rc == r4locked)
        return rc;
    Impl& im = *m_impl;
    if (recno < 1 || recno > long(im.recordCount)) {
        RefreshHeader(false);
        if (recno < 1 || recno > long(im.recordCount))
            return m_code.Error(e4read, int(recno), im.path.string(), "record number out of range");
    }
    im.cursor->index = -1;
    return ReadRecord(recno);
}

int Data4::GoTagged(long recno)
{
    Impl& im = *m_impl;
    if (recno < 1 || recno > long(im.recordCount))
        return m_code.Error(e4index, int(recno), im.cdxPath.string(), "index entry beyond the table; reindex");
    return ReadRecord(recno);
}

int Data4::Top()
{
    if (!IsOpen())
        return e4info;
    int rc = FlushRecord();
    if (rc < 0)
        return rc;
    Impl& im = *m_impl;
    m_bof = false;
    if (!m_selected) {
        RefreshHeader(false);
        if (im.recordCount == 0) {
            SetEof();
            m_bof = true;
            return r4eof;
        }
        return Go(1);
    }
    ReadGuard guard(*this);
    if (guard.rc() < 0)
        return guard.rc();
    im.cdx->TrimCache();
    if ((rc = im.cdx->First(*m_selected->m_tag, *im.cursor)) < 0)
        return m_code.Error(rc, 0, im.cdxPath.string(), "index walk");
    // A table emptied by another program may keep its old entries: nothing is there to find.
    if (!im.cursor->valid() || im.recordCount == 0) {
        SetEof();
        m_bof = true;
        return r4eof;
    }
    return GoTagged(long(im.cursor->recno));
}

int Data4::Bottom()
{
    if (!IsOpen())
        return e4info;
    int rc = FlushRecord();
    if (rc < 0)
        return rc;
    Impl& im = *m_impl;
    if (!m_selected) {
        RefreshHeader(false);
        if (im.recordCount == 0) {
            SetEof();
            m_bof = true;
            return r4eof;
        }
        return Go(long(im.recordCount));
    }
    ReadGuard guard(*this);
    if (guard.rc() < 0)
        return guard.rc();
    if ((rc = im.cdx->Last(*m_selected->m_tag, *im.cursor)) < 0)
        return m_code.Error(rc, 0, im.cdxPath.string(), "index walk");
    if (!im.cursor->valid() || im.recordCount == 0) {
        SetEof();
        m_bof = true;
        return r4eof;
    }
    return GoTagged(long(im.cursor->recno));
}

int Data4::Skip(long count)
{
    if (!IsOpen())
        return e4info;
    int rc = FlushRecord();
    if (rc < 0)
        return rc;
    Impl& im = *m_impl;
    if (!m_selected) {
        RefreshHeader(false);
        long current = m_eof ? long(im.recordCount) + 1 : m_recno;
        long target = current + count;
        if (target < 1) {
            if (im.recordCount == 0) {
                SetEof();
                m_bof = true;
                return r4bof;
            }
            rc = Go(1);
            m_bof = true;
            return rc < 0 ? rc : r4bof;
        }
        if (target > long(im.recordCount)) {
            SetEof();
            return r4eof;
        }
        return Go(target);
    }
    bool forward = count >= 0;
    ReadGuard guard(*this);
    if (guard.rc() < 0)
        return guard.rc();
    detail::CdxTag& tag = *m_selected->m_tag;
    detail::CdxCursor& cur = *im.cursor;
    if (m_eof) {
        if (count >= 0)
            return r4eof;
        if ((rc = im.cdx->Last(tag, cur)) < 0)
            return m_code.Error(rc, 0, im.cdxPath.string(), "index walk");
        ++count;
    } else if (!cur.valid() || cur.recno != std::uint32_t(m_recno)) {
        std::string key;
        bool in = true;
        if ((rc = TagState(*m_selected, key, in)) < 0)
            return m_code.Error(rc, 0, im.cdxPath.string(), "key");
        if ((rc = im.cdx->LowerBound(tag, key, std::uint32_t(m_recno), cur)) < 0)
            return m_code.Error(rc, 0, im.cdxPath.string(), "index walk");
        bool exact = cur.valid() && cur.recno == std::uint32_t(m_recno) && cur.key == key;
        if (!exact) {
            // Between two entries: the entry found is already the first step forward.
            if (count > 0)
                --count;
            else if (count < 0) {
                if (!cur.valid()) {
                    if ((rc = im.cdx->Last(tag, cur)) < 0)
                        return m_code.Error(rc, 0, im.cdxPath.string(), "index walk");
                    ++count;
                }
            }
        }
    }
    for (; count > 0 && cur.valid(); --count)
        if ((rc = im.cdx->Next(tag, cur)) < 0)
            return m_code.Error(rc, 0, im.cdxPath.string(), "index walk");
    for (; count < 0 && cur.valid(); ++count)
        if ((rc = im.cdx->Prev(tag, cur)) < 0)
            return m_code.Error(rc, 0, im.cdxPath.string(), "index walk");
    if (!cur.valid()) {
        if (forward) {
            SetEof();
            return r4eof;
        }
        if ((rc = im.cdx->First(tag, cur)) < 0)
            return m_code.Error(rc, 0, im.cdxPath.string(), "index walk");
        if (!cur.valid()) {
            SetEof();
            m_bof = true;
            return r4bof;
        }
        rc = GoTagged(long(cur.recno));
        m_bof = true;
        return rc < 0 ? rc : r4bof;
    }
    return GoTagged(long(cur.recno));
}

int Data4::SeekKey(std::string_view key, bool next)
{
    Impl& im = *m_impl;
    int rc = FlushRecord();
    if (rc < 0)
        return rc;
    Tag4* tag = m_selected ? m_selected : (im.tags.empty() ? nullptr : im.tags.front().get());
    if (!tag)
        return r4noTag;
    ReadGuard guard(*this);
    if (guard.rc() < 0)
        return guard.rc();
    im.cdx->TrimCache();
    detail::CdxTag& t = *tag->m_tag;
    detail::CdxCursor& cur = *im.cursor;
    const std::string_view k = key.substr(0, t.keyLength);
    auto matches = [&] { return cur.valid() && cur.key.compare(0, k.size(), k) == 0; };
    if (next && !m_eof && m_recno > 0 && tag == m_selected) {
        std::string currentKey;
        bool in = true;
        // A cursor still on the unchanged current record already holds its key.
        bool onRecord =
            !m_changed && cur.valid() && cur.recno == std::uint32_t(m_recno) && cur.generation == im.cdx->Generation();
        if (onRecord)
            currentKey = cur.key;
        if ((onRecord || TagState(*tag, currentKey, in) >= 0) && in && currentKey.compare(0, k.size(), k) == 0) {
            if (!cur.valid() || cur.recno != std::uint32_t(m_recno)) {
                if ((rc = im.cdx->LowerBound(t, currentKey, std::uint32_t(m_recno), cur)) < 0)
                    return m_code.Error(rc, 0, im.cdxPath.string(), "index walk");
            }
            if (cur.valid() && (rc = im.cdx->Next(t, cur)) < 0)
                return m_code.Error(rc, 0, im.cdxPath.string(), "index walk");
            if (!cur.valid()) {
                SetEof();
                return r4eof;
            }
            bool found = matches();
            rc = GoTagged(long(cur.recno));
            return rc < 0 ? rc : (found ? r4success : r4after);
        }
    }
    if ((rc = im.cdx->LowerBound(t, k, 0, cur)) < 0)
        return m_code.Error(rc, 0, im.cdxPath.string(), "index walk");
    if (!cur.valid() || im.recordCount == 0) {
        SetEof();
        return r4eof;
    }
    bool found = matches();
    rc = GoTagged(long(cur.recno));
    return rc < 0 ? rc : (found ? r4success : r4after);
}

int Data4::TextKey(const Tag4& tag, std::string_view text, std::string& key)
{
    Value v;
    v.type = tag.KeyType();
    switch (v.type) {
    case ExprType::Character:
        key.clear();
        if (tag.m_expr.NullPrefix()) // a value's keys start with 0x80
            key.push_back(char(0x80));
        key.append(text);
        return 0;
    case ExprType::Numeric: v.number = std::strtod(std::string(text).c_str(), nullptr); break;
    case ExprType::Date: v.julian = DtosToJulian(text); break;
    case ExprType::DateTime:
        // Blank text seeks the blank date-time, as a blank date seeks the blank date.
        if (text.find_first_not_of(' ') != std::string_view::npos && !ParseDateTimeText(text, v.julian, v.ms))
            return m_code.Error(e4parm, 0, m_impl->path.string(), "date-time seek value");
        break;
    case ExprType::Logical: v.logical = !text.empty() && (text[0] == 'T' || text[0] == 't' || text[0] == 'Y'); break;
    }
    key = tag.m_expr.KeyOf(v);
    return 0;
}

int Data4::SeekText(std::string_view text, bool next)
{
    if (!IsOpen())
        return e4info;
    Tag4* tag = m_selected ? m_selected : (m_impl->tags.empty() ? nullptr : m_impl->tags.front().get());
    if (!tag)
        return r4noTag;
    std::string key;
    if (const int rc = TextKey(*tag, text, key); rc < 0)
        return rc;
    return SeekKey(key, next);
}

int Data4::TagRange(std::string_view from, std::string_view to, std::vector<std::uint32_t>& recnos)
{
    recnos.clear();
    if (!IsOpen())
        return e4info;
    Impl& im = *m_impl;
    int rc = FlushRecord();
    if (rc < 0)
        return rc;
    Tag4* tag = m_selected ? m_selected : (im.tags.empty() ? nullptr : im.tags.front().get());
    if (!tag)
        return r4noTag;
    std::string fromKey, toKey;
    if (!from.empty() && (rc = TextKey(*tag, from, fromKey)) < 0)
        return rc;
    if (!to.empty() && (rc = TextKey(*tag, to, toKey)) < 0)
        return rc;
    ReadGuard guard(*this);
    if (guard.rc() < 0)
        return guard.rc();
    im.cdx->TrimCache();
    detail::CdxTag& t = *tag->m_tag;
    if (fromKey.size() > t.keyLength)
        fromKey.resize(t.keyLength);
    if (toKey.size() > t.keyLength)
        toKey.resize(t.keyLength);
    // A cursor of its own: the table's stays where the current record is.
    detail::CdxCursor cur;
    rc = fromKey.empty() ? im.cdx->First(t, cur) : im.cdx->LowerBound(t, fromKey, 0, cur);
    while (rc >= 0 && cur.valid()) {
        if (!to.empty() && cur.key.compare(0, toKey.size(), toKey) > 0)
            break;
        if (cur.recno < 1 || cur.recno > im.recordCount)
            return m_code.Error(e4index, int(cur.recno), im.cdxPath.string(), "index entry beyond the table; reindex");
        recnos.push_back(cur.recno);
        rc = im.cdx->Next(t, cur);
    }
    if (rc < 0)
        return m_code.Error(rc, 0, im.cdxPath.string(), "index walk");
    return 0;
}

int Data4::SeekNumber(double value, bool next)
{
    if (!IsOpen())
        return e4info;
    Tag4* tag = m_selected ? m_selected : (m_impl->tags.empty() ? nullptr : m_impl->tags.front().get());
    if (!tag)
        return r4noTag;
    Value v;
    v.type = tag->KeyType();
    switch (v.type) {
    case ExprType::Numeric: v.number = value; break;
    case ExprType::Date: v.julian = std::int32_t(value); break;
    case ExprType::DateTime:
        v.julian = std::int32_t(value);
        v.ms = std::int32_t((value - v.julian) * 86400000.0 + 0.5);
        break;
    default: return m_code.Error(e4parm, 0, m_impl->path.string(), "numeric seek on a character tag");
    }
    return SeekKey(tag->m_expr.KeyOf(v), next);
}

int Data4::Seek(std::string_view key)
{
    return SeekText(key, false);
}
int Data4::SeekNext(std::string_view key)
{
    return SeekText(key, true);
}
int Data4::SeekDouble(double value)
{
    return SeekNumber(value, false);
}
int Data4::SeekNextDouble(double value)
{
    return SeekNumber(value, true);
}

// ---------------------------------------------------------------- creation

int Data4::Create(const std::filesystem::path& pathIn, const std::vector<Field4Info>& fields,
                  const std::vector<Tag4Info>& tags)
{
    Close();
    m_code.ErrorSet(0);
    bool temporary = pathIn.empty() || m_code.createTemp;
    std::filesystem::path path = pathIn;
    if (temporary && path.empty()) {
        std::random_device rd;
        char name[32];
        std::snprintf(name, sizeof name, "xb%08x%08x.dbf", rd(), rd());
        path = std::filesystem::temp_directory_path() / name;
    }
    if (!path.has_extension())
        path += ".dbf";
    // Structure checks before anything is written.
    if (fields.empty() || fields.size() > 255)
        return m_code.Error(e4struct, 0, path.string(), "field count");
    std::string descriptors;
    int offset = 1;
    bool hasMemo = false;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Field4Info& f = fields[i];
        std::string name = UpperAscii(f.name);
        if (!ValidName(name) || std::find(names.begin(), names.end(), name) != names.end())
            return m_code.Error(e4fieldName, 0, path.string(), f.name);
        names.push_back(name);
        char type = char(std::toupper(static_cast<unsigned char>(f.type)));
        if (f.type == '7')
            type = '7';
        int length = FixedWidth(type);
        if (type == 'I' && (f.length == 4 || f.length == 10 || f.length == 0))
            length = 4;
        if (!length) {
            length = f.length;
            bool ok = false;
            switch (type) {
            case 'C': ok = length >= 1 && length <= 65000; break;
            case 'N':
            case 'F': ok = length >= 1 && length <= 20 && f.decimals >= 0 && f.decimals < length; break;
            case 'W': ok = length >= 2 && length <= 65000 && length % 2 == 0; break;
            default: ok = false; break;
            }
            if (!ok)
                return m_code.Error(e4fieldType, 0, path.string(), f.name);
        }
        FieldDescriptor d{};
        std::memcpy(d.name, name.data(), name.size());
        d.type = type == '7' ? 'T' : type == 'X' ? 'M' : type;
        d.offset = std::uint32_t(offset);
        d.length = std::uint8_t(length & 0xFF);
        d.decimals = type == 'C' ? std::uint8_t(length >> 8) : std::uint8_t(std::clamp(f.decimals, 0, 255));
        if (type == 'X' || type == 'G')
            d.flags |= kFieldBinary;
        if (f.nullable)
            d.flags |= kFieldNullable;
        if (f.autoIncrement) {
            if (type != 'B' && type != 'I' && type != 'N')
                return m_code.Error(e4fieldType, 0, path.string(), "automatic numbering needs a number field");
            d.flags |= kFieldAutoIncrement;
            d.autoIncrementNext = 1;
            d.autoIncrementStep = 1;
        }
        if (f.autoTimestamp) {
            if (type != 'T' && type != '7')
                return m_code.Error(e4fieldType, 0, path.string(), "time stamps need a date-time field");
            d.engineAttributes |= kAttrAutoTimestamp;
        }
        if (type == '7')
            d.engineAttributes |= kAttrMilliseconds;
        hasMemo = hasMemo || type == 'M' || type == 'X' || type == 'G';
        offset += length;
        if (offset > 65500)
            return m_code.Error(e4recordLen, 0, path.string(), "record too long");
        descriptors.append(reinterpret_cast<const char*>(&d), 32);
    }
    descriptors.push_back(char(kFieldTerminator));
    descriptors.append(kBacklinkSize, '\0');
    DbfHeader h{};
    h.version = kDbfVersion;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    h.year = std::uint8_t(tm.tm_year % 256);
    h.month = std::uint8_t(tm.tm_mon + 1);
    h.day = std::uint8_t(tm.tm_mday);
    h.headerLength = std::uint16_t(32 + descriptors.size());
    h.recordLength = std::uint16_t(offset);
    h.tableFlags = std::uint8_t((tags.empty() ? 0 : kDbfFlagHasCdx) | (hasMemo ? kDbfFlagHasMemo : 0));
    h.codePage = kCodePageUtf8;
    std::string image(reinterpret_cast<const char*>(&h), 32);
    image += descriptors;
    image.push_back(char(kEndOfFile));

    std::filesystem::path cdxPath = WithExtension(path, ".cdx"), fptPath = WithExtension(path, ".fpt");
    std::error_code ec;
    if (m_code.safety && !temporary &&
        (std::filesystem::exists(path, ec) || std::filesystem::exists(cdxPath, ec) ||
         (hasMemo && std::filesystem::exists(fptPath, ec))))
        return m_code.errCreate ? m_code.Error(e4create, EEXIST, path.string(), "file exists") : r4noCreate;
    if (m_code.readOnly)
        return m_code.Error(e4create, EROFS, path.string(), "read-only context");
    // Files appear complete or not at all (unsynced ones only once their maker has synced them).
    auto place = [&](const std::filesystem::path& target, std::string_view bytes) {
        std::filesystem::path tmp = target;
        tmp += ".tmp~";
        if (!WriteWholeFile(tmp, bytes, m_code.syncCreated))
            return false;
        std::filesystem::rename(tmp, target, ec);
        return !ec;
    };
    if (hasMemo) {
        int blockSize = std::clamp(m_code.memSizeMemo, 1, 65535);
        if (!place(fptPath, detail::MemoFile::EmptyImage(std::uint32_t(blockSize))))
            return m_code.Error(e4create, errno, fptPath.string());
    } else {
        std::filesystem::remove(fptPath, ec);
    }
    std::filesystem::remove(cdxPath, ec);
    if (!place(path, image))
        return m_code.Error(e4create, errno, path.string());
    bool savedAuto = m_code.autoOpen;
    int savedMode = m_code.accessMode;
    if (temporary)
        m_code.accessMode = OPEN4DENY_RW;
    m_code.autoOpen = false;
    int rc = Open(path);
    m_code.autoOpen = savedAuto;
    m_code.accessMode = savedMode;
    if (rc != 0)
        return rc < 0 ? rc : m_code.Error(e4create, 0, path.string());
    m_impl->temporary = temporary;
    if (!tags.empty()) {
        bool savedSafety = m_code.safety;
        m_code.safety = false;
        rc = IndexCreate(tags);
        m_code.safety = savedSafety;
        if (rc < 0) {
            Close();
            std::filesystem::remove(path, ec);
            std::filesystem::remove(cdxPath, ec);
            if (hasMemo)
                std::filesystem::remove(fptPath, ec);
            return rc;
        }
    }
    return 0;
}

} // namespace orquil::xbase
