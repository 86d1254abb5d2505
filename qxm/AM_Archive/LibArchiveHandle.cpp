/*
 * Lists and unpacks archives through a libarchive reader that only moves forward. Opening reads
 * all headers once into a member list and closes the reader; decoding finds the member in that
 * list and moves a cursor to its position, where the name must still match before data is read.
 * Whole-member decodes share the handle's one cursor, so going in archive order saves reopening,
 * while a stepwise decode owns another. A failed read or seek closes the reader, and the next seek
 * starts over from the first header.
 */
#include "qxm/AM_Archive/LibArchiveHandle.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <climits>
#include <clocale>
#include <memory>

namespace orquil::qxm::archive {

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;
constexpr std::size_t kStepSize = 256 * 1024;
// A listing larger than this is taken for a hostile file rather than kept in memory.
constexpr std::size_t kMaxEntries = 1 << 20;

// libarchive turns names into the character set of the thread's locale; one that cannot spell a
// name (LANG=C) loses it altogether, and a RAR 4 member named in Unicode would vanish from the
// listing. Headers are read under a UTF-8 character type, whatever the program's locale.
class Utf8CharacterType {
public:
    // Switches the calling thread only, so other threads keep their locale. A successful switch
    // returns a non-null value even when the thread followed the global locale, so null can mean
    // that there is nothing to restore. If C.UTF-8 cannot be made, headers are read under the
    // locale the thread already has.
    Utf8CharacterType()
    {
        static const Utf8Locale utf8;
        if (utf8.handle != static_cast<locale_t>(nullptr))
            m_previous = ::uselocale(utf8.handle);
    }
    ~Utf8CharacterType()
    {
        if (m_previous != static_cast<locale_t>(nullptr))
            ::uselocale(m_previous);
    }
    Utf8CharacterType(const Utf8CharacterType&) = delete;
    Utf8CharacterType& operator=(const Utf8CharacterType&) = delete;

private:
    // Made once and freed when the plug-in is unloaded, so unloading leaves nothing behind.
    struct Utf8Locale {
        locale_t handle = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        Utf8Locale() = default;
        Utf8Locale(const Utf8Locale&) = delete;
        Utf8Locale& operator=(const Utf8Locale&) = delete;
        ~Utf8Locale()
        {
            if (handle != static_cast<locale_t>(nullptr))
                ::freelocale(handle);
        }
    };

    locale_t m_previous = static_cast<locale_t>(nullptr);
};

// SeekTo compares this result with the name from the listing, so both have to get names through
// here and under the same character type. An entry that yields neither form gets an empty name.
std::string EntryName(struct archive_entry* entry)
{
    if (const char* name = archive_entry_pathname_utf8(entry))
        return name;
    const char* name = archive_entry_pathname(entry);
    return name != nullptr ? name : "";
}

// The hard-link test comes before the file type, because a hard link in a TAR archive can report
// itself as a regular file.
RawEntry::Kind EntryKind(struct archive_entry* entry)
{
    // A link target the locale cannot spell reads as none through the plain form.
    if (archive_entry_hardlink_utf8(entry) != nullptr || archive_entry_hardlink(entry) != nullptr)
        return RawEntry::Kind::Link;
    switch (archive_entry_filetype(entry)) {
    case AE_IFREG: return RawEntry::Kind::File;
    case AE_IFDIR: return RawEntry::Kind::Directory;
    case AE_IFLNK: return RawEntry::Kind::Link;
    default: return RawEntry::Kind::Other;
    }
}

/// Whether the file's (decompressed) bytes are all zero, as those of an empty TAR archive are. Any
/// file that merely begins with two zero blocks passes the TAR reader as an empty archive: an
/// ISO 9660 image, a disk image, a sparse file.
bool HoldsOnlyZeros(const std::string& path)
{
    struct ::archive* reader = archive_read_new();
    if (reader == nullptr)
        return false;
    // The raw format presents the whole file as one entry. With the filters enabled, a compressed
    // empty TAR is judged by its unpacked zeros; without them, its gzip header alone would count
    // as data.
    archive_read_support_format_raw(reader);
    EnableBuiltInFilters(reader);
    bool zeros = false;
    struct archive_entry* entry = nullptr;
    if (archive_read_open_filename(reader, path.c_str(), kBlockSize) == ARCHIVE_OK &&
        archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
        std::vector<std::uint8_t> chunk(kBlockSize);
        for (;;) {
            const la_ssize_t done = archive_read_data(reader, chunk.data(), chunk.size());
            // 0 is the end of the data with no other byte met, so the answer is yes. A negative
            // count is a failed read and leaves it at no.
            if (done <= 0) {
                zeros = done == 0;
                break;
            }
            if (std::any_of(chunk.begin(), chunk.begin() + done, [](std::uint8_t byte) { return byte != 0; }))
                break;
        }
    }
    archive_read_free(reader);
    return zeros;
}

} // namespace

void EnableBuiltInFilters(struct ::archive* reader)
{
    archive_read_support_filter_gzip(reader);
    archive_read_support_filter_bzip2(reader);
    archive_read_support_filter_xz(reader);
    archive_read_support_filter_lzma(reader);
    archive_read_support_filter_zstd(reader);
}

// Resets m_next along with the reader, since the position was counted on that reader. Without a
// reader the call changes nothing of note.
void LibArchiveCursor::Close()
{
    if (m_reader != nullptr)
        archive_read_free(m_reader);
    m_reader = nullptr;
    m_next = 0;
}

std::int32_t LibArchiveCursor::Reopen()
{
    Close();
    m_reader = archive_read_new();
    if (m_reader == nullptr)
        return kErrorNoMemory;
    m_setup(m_reader);
    if (archive_read_open_filename(m_reader, m_path.c_str(), kBlockSize) != ARCHIVE_OK) {
        // The error number lives in the reader and has to be fetched before Close frees it. A path
        // that is missing, forbidden or a directory is an open failure; other errors are put down
        // to the contents.
        const int error = archive_errno(m_reader);
        Close();
        return error == ENOENT || error == EACCES || error == EISDIR ? AMP_ERROR_OPEN : AMP_ERROR_FORMAT;
    }
    return AMP_OK;
}

std::int32_t LibArchiveCursor::ReadEntries(std::vector<RawEntry>& entries)
{
    const Utf8CharacterType utf8;
    entries.clear();
    if (const std::int32_t result = Reopen(); result != AMP_OK)
        return result;
    for (;;) {
        struct archive_entry* entry = nullptr;
        const int status = archive_read_next_header(m_reader, &entry);
        if (status == ARCHIVE_EOF)
            break;
        // Warnings still deliver an entry and are let through: ARCHIVE_WARN is -20, while
        // ARCHIVE_FAILED (-25) and ARCHIVE_FATAL (-30) fall below it.
        if (status < ARCHIVE_WARN) {
            // Nothing recognised at all is another format; a directory that cannot be read because
            // it is encrypted (7z headers) is encryption the plug-in cannot read; a failure later
            // is damage.
            const bool unknown = entries.empty() && archive_format(m_reader) == 0;
            const bool encrypted = entries.empty() && archive_read_has_encrypted_entries(m_reader) == 1;
            Close();
            return unknown ? AMP_ERROR_FORMAT : encrypted ? kErrorEncryption : AMP_ERROR_DAMAGED;
        }
        if (entries.size() >= kMaxEntries) {
            Close();
            return AMP_ERROR_DAMAGED;
        }
        RawEntry raw;
        raw.name = EntryName(entry);
        raw.position = m_next++;
        // An entry without a recorded size is listed with 0, so a 0 here does not prove that the
        // member is empty.
        raw.size = archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0
                       ? static_cast<std::uint64_t>(archive_entry_size(entry))
                       : 0;
        raw.hasTime = archive_entry_mtime_is_set(entry) != 0;
        raw.modified = raw.hasTime ? static_cast<std::int64_t>(archive_entry_mtime(entry)) : 0;
        raw.kind = EntryKind(entry);
        raw.encrypted = archive_entry_is_encrypted(entry) != 0;
        // These formats' encryption is beyond libarchive: such members fail with their own code.
        raw.readableEncryption = false;
        entries.push_back(std::move(raw));
    }
    // Taken before Close, because the format is asked of the reader. The mask drops the variant:
    // GNU TAR is 0x30004, and with 0xFF0000 applied it becomes 0x30000, the TAR family.
    const bool tar = (archive_format(m_reader) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_TAR;
    Close();
    if (entries.empty() && tar && !HoldsOnlyZeros(m_path))
        return AMP_ERROR_FORMAT;
    return AMP_OK;
}

// m_next is one past the entry the cursor stands on. After a seek to 3 it is 4: a seek to 6 then
// reads headers 4, 5 and 6, while a second seek to 3 reopens the file, because the reader cannot
// go back to data it has passed.
std::int32_t LibArchiveCursor::SeekTo(std::uint64_t position, const std::string& storedName)
{
    const Utf8CharacterType utf8;
    if (m_reader == nullptr || position < m_next) {
        if (const std::int32_t result = Reopen(); result != AMP_OK)
            return result;
    }
    while (m_next <= position) {
        struct archive_entry* entry = nullptr;
        const int status = archive_read_next_header(m_reader, &entry);
        if (status == ARCHIVE_EOF || status < ARCHIVE_WARN) {
            Close();
            return AMP_ERROR_DAMAGED;
        }
        // The comparison uses the value from before the increment, so only the wanted entry's name
        // is checked, not those passed on the way.
        if (m_next++ == position && EntryName(entry) != storedName) {
            Close(); // the file changed since it was listed
            return AMP_ERROR_DAMAGED;
        }
    }
    return AMP_OK;
}

// Needs a successful SeekTo first. A failure closes the reader, so further reads give -1 until a
// seek has reopened the file.
std::int64_t LibArchiveCursor::Read(void* buffer, std::size_t size)
{
    if (m_reader == nullptr)
        return -1;
    const la_ssize_t done = archive_read_data(m_reader, buffer, size);
    if (done < 0)
        Close();
    return done;
}

std::int32_t CopyMemberData(LibArchiveCursor& cursor, MemberOutput& output)
{
    // Not zeroed: filling 64 KiB per member cost more than unpacking a small one.
    const auto chunk = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockSize);
    for (;;) {
        const std::int64_t done = cursor.Read(chunk.get(), kBlockSize);
        if (done < 0) {
            output.Abort();
            return AMP_ERROR_DAMAGED;
        }
        if (done == 0)
            return output.Finish();
        if (const std::int32_t result = output.Write(chunk.get(), static_cast<std::size_t>(done)); result != AMP_OK) {
            output.Abort();
            return result;
        }
    }
}

std::int32_t LibArchiveHandle::Open()
{
    std::vector<RawEntry> entries;
    if (const std::int32_t result = m_cursor.ReadEntries(entries); result != AMP_OK)
        return result;
    m_members = BuildMembers(entries);
    return AMP_OK;
}

std::int32_t LibArchiveHandle::GetInfo(AMP_ArchiveInfo& info)
{
    m_records.Fill(m_members, info);
    return AMP_OK;
}

std::int32_t LibArchiveHandle::Decode(const AMP_FileInfo& record, const AMP_DecodeOutput& output)
{
    const auto index = FindMember(m_members, record);
    if (!index)
        return kErrorNoMember;
    const ArchiveMember& member = m_members[*index];
    if (member.directory)
        return MakeMemberFolder(output, member);
    if (member.encrypted)
        return kErrorEncryption;
    MemberOutput sink;
    // Begin comes before the seek, so an output it refuses costs no walk through the headers.
    if (const std::int32_t result = sink.Begin(output, member, record.size); result != AMP_OK)
        return result;
    if (const std::int32_t result = m_cursor.SeekTo(member.position, member.storedName); result != AMP_OK)
        return result;
    return CopyMemberData(m_cursor, sink);
}

std::int32_t LibArchiveHandle::StartDecode(const AMP_FileInfo& record, const AMP_DecodeOutput& output,
                                           std::unique_ptr<Step>& step)
{
    const auto index = FindMember(m_members, record);
    if (!index)
        return kErrorNoMember;
    const ArchiveMember& member = m_members[*index];
    if (output.buffer == nullptr || member.directory)
        return kErrorBadRequest;
    if (member.encrypted)
        return kErrorEncryption;
    // The progress record counts in a signed 32-bit number: 2,147,483,647 bytes can still be
    // reported, one more could not.
    if (member.size > INT32_MAX)
        return kErrorTooLarge;
    // The constructor is private to Step and its befriended handle, out of reach for make_unique.
    // The step's own cursor keeps whole-member decodes between two steps from moving its reader.
    std::unique_ptr<Step> started(new Step(m_path, m_setup));
    if (const std::int32_t result = started->m_output.Begin(output, member, record.size); result != AMP_OK)
        return result;
    if (const std::int32_t result = started->m_cursor.SeekTo(member.position, member.storedName); result != AMP_OK)
        return result;
    step = std::move(started);
    return AMP_OK;
}

// Once the member has finished or failed, a call reads nothing more and reports the same outcome
// again. Reads can come back short, so a step may overrun its size: after 255 KiB one more block
// of 64 KiB is still read, 319 KiB in all.
std::int32_t LibArchiveHandle::Step::Next(AMP_DecodeStep& progress)
{
    if (!m_finished && m_failure == AMP_OK) {
        m_chunk.resize(kBlockSize);
        std::size_t produced = 0;
        while (produced < kStepSize && !m_finished && m_failure == AMP_OK) {
            const std::int64_t done = m_cursor.Read(m_chunk.data(), m_chunk.size());
            if (done < 0)
                m_failure = AMP_ERROR_DAMAGED;
            else if (done == 0) {
                m_failure = m_output.Finish();
                m_finished = m_failure == AMP_OK;
            } else {
                m_failure = m_output.Write(m_chunk.data(), static_cast<std::size_t>(done));
                produced += static_cast<std::size_t>(done);
            }
        }
        if (m_failure != AMP_OK)
            m_cursor.Close();
    }
    // This is the total written since the decode began, not the share of this step.
    progress.available = static_cast<std::int32_t>(m_output.Written());
    progress.finished = m_finished ? 1 : 0;
    return m_failure;
}

} // namespace orquil::qxm::archive
