/*
 * Turns an archive's raw listing into members with checked relative paths, hands these to the host
 * as fixed-size records, and writes a chosen member to a file or a memory buffer. BuildMembers
 * filters and normalises the entries, MemberRecords turns them into records, and FindMember leads
 * from a record that the host passes back to its member. MemberOutput then takes the data in the
 * order Begin, Write, Finish, and Abort drops an unfinished output. A file's data goes into an
 * unnamed or temporary file beside the destination and gets the final name in Finish. Two
 * process-wide atomic flags choose how unnamed files are made and linked.
 */
#include "qxm/AM_Archive/ArchiveKit.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace orquil::qxm::archive {

namespace {

struct ErrorText {
    std::int32_t code;
    const char* text;
};

// GetErrorText searches this table from the top; a code without an entry here gives the host -1
// instead of a text.
const ErrorText kErrorTexts[] = {
    {kErrorOutside, "The member's path leads outside the destination folder or through a link."},
    {kErrorEncryption, "The member is encrypted in a way that this plug-in cannot read."},
    {kErrorBadRequest, "The plug-in received a request it cannot use."},
    {kErrorNoMember, "The member is not in the archive."},
    {kErrorNoMemory, "There is not enough memory to complete the operation."},
    {kErrorDestination, "The extracted file could not be written."},
    {kErrorTooLarge, "The member is too large for the memory buffer."},
    {kErrorSource, "A file to add could not be read."},
    {kErrorName, "A member name is not valid."},
    {kErrorComponent, "A library that this plug-in needs is missing or damaged. Reinstall the program."},
};

bool WriteAll(int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; a call
    // interrupted by a signal before it wrote anything is repeated.
    while (size > 0) {
        const ssize_t done = ::write(fd, bytes, size);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

// "a.txt" gives ".", "/a.txt" gives "/" and "/out/a.txt" gives "/out", so the result can be opened
// as a folder in all three cases.
std::string ParentFolder(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// FILETIME counts 100 ns ticks from 1601. For example, 116444736015000000 is 11644473601 s and
// 5000000 ticks, which becomes 1 s and 500000000 ns after 1970. The subtraction is signed, so
// times before 1970 give negative seconds while the nanoseconds stay from 0 to 999999900.
timespec FileTimeToTimespec(std::uint64_t fileTime)
{
    constexpr std::uint64_t kTicksPerSecond = 10000000;
    constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
    timespec time{};
    time.tv_sec = static_cast<time_t>(static_cast<std::int64_t>(fileTime / kTicksPerSecond) - kSecondsFrom1601To1970);
    time.tv_nsec = static_cast<long>(fileTime % kTicksPerSecond) * 100;
    return time;
}

// The temporary file lies in the destination's own folder because rename cannot cross file
// systems. mkostemp replaces the Xs in the string itself, so the caller gets the real name; after
// a failure the name is empty and there is nothing to unlink. The fchmod is needed because
// mkostemp creates files with mode 0600.
int MakeTemporaryBeside(const std::string& path, std::string& temporary)
{
    temporary = ParentFolder(path) + "/.qxm-part-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        temporary.clear();
    else
        ::fchmod(fd, 0644);
    return fd;
}

/// An unnamed file in the folder of path, to be linked into place once complete: the folder gets
/// one entry per member instead of a temporary one and a rename. -1 where the file system or the
/// kernel refuses unnamed files.
std::atomic<bool> g_unnamedFiles{true};

int OpenUnnamedBeside(const std::string& path)
{
    // The file is linked through its descriptor's name under /proc, which a chroot may lack.
    static const bool linkable = ::access("/proc/self/fd", X_OK) == 0;
    // The -1 is no error for the caller: OpenFile then takes the named temporary file instead.
    if (!linkable || !g_unnamedFiles.load(std::memory_order_relaxed))
        return -1;
    const int fd = ::open(ParentFolder(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0)
        ::fchmod(fd, 0644); // as the named temporary file: the umask does not apply
    return fd;
}

/// Whether the kernel links a descriptor's file by the descriptor itself for its opener (newer
/// kernels do, for anyone); until one refuses, the name under /proc is not looked up per member.
std::atomic<bool> g_linkByDescriptor{true};

/// Links the unnamed file of fd as path; false with errno as linkat left it.
bool LinkDescriptor(int fd, const char* self, const char* path)
{
    if (g_linkByDescriptor.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", AT_FDCWD, path, AT_EMPTY_PATH) == 0)
            return true;
        // Older kernels refuse callers without the capability to find any file by its inode.
        if (errno != ENOENT && errno != EPERM)
            return false;
        // AT_SYMLINK_FOLLOW makes the new name refer to the open file; without it the link would
        // be made to the symbolic link under /proc.
        if (::linkat(AT_FDCWD, self, AT_FDCWD, path, AT_SYMLINK_FOLLOW) != 0)
            return false;
        // ENOENT can also mean that the target's folder is missing, so the direct way is given up
        // only after the way through /proc has worked for the same file.
        g_linkByDescriptor = false;
        return true;
    }
    return ::linkat(AT_FDCWD, self, AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0;
}

/// Gives the unnamed file of fd the name path. A file already there is replaced in one step (a
/// second name for ours beside it, renamed over it), so it is never missing or half-written.
bool LinkIntoPlace(int fd, const std::string& path)
{
    char self[48];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (LinkDescriptor(fd, self, path.c_str()))
        return true;
    // linkat does not overwrite, so EEXIST means that the name is taken and the replacement below
    // is needed. Other errors would not be cured by it.
    if (errno != EEXIST)
        return false;
    static std::atomic<unsigned> counter{0};
    // The process number keeps apart processes that extract into one folder, and the shared
    // counter keeps apart the threads of this one. A name left over from an earlier process gives
    // EEXIST, and the loop tries the next number, up to 100 times.
    const std::string prefix = ParentFolder(path) + "/.qxm-part-" + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = prefix + std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
        if (!LinkDescriptor(fd, self, temporary.c_str())) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        // rename swaps the new file in for the old one in a single step. It fails when path is a
        // folder, and the extra name is then removed again.
        if (::rename(temporary.c_str(), path.c_str()) == 0)
            return true;
        ::unlink(temporary.c_str());
        return false;
    }
    return false;
}

} // namespace

// Takes effect for files opened afterwards; an output that is already open remembers its own kind
// in m_unnamed.
void SetUnnamedFilesForTest(bool allowed)
{
    g_unnamedFiles = allowed;
}

// Setting it to true makes LinkDescriptor try the direct way again, which may switch the flag off
// once more on a kernel that refuses it.
void SetLinkByDescriptorForTest(bool allowed)
{
    g_linkByDescriptor = allowed;
}

std::int32_t GetErrorText(std::uint32_t code, char* buffer, std::uint32_t size)
{
    if (buffer == nullptr || size == 0)
        return kErrorBadRequest;
    // The codes are negative but arrive unsigned: -1000 comes in as 4294966296, and the cast
    // restores it for the comparison.
    const auto signedCode = static_cast<std::int32_t>(code);
    for (const ErrorText& entry : kErrorTexts) {
        if (entry.code == signedCode) {
            CopyField(buffer, size, entry.text);
            return 0;
        }
    }
    return -1;
}

// info.items points into the items vector, so the caller must keep that vector alive and unchanged
// for as long as the record is in use.
void FillPlugInInfo(const char* displayName, const ArchiveFormat* formats, std::int32_t count, PlugInInfo& info,
                    std::vector<AMP_FormatInfo>& items)
{
    items.assign(static_cast<std::size_t>(count), AMP_FormatInfo{});
    for (std::int32_t i = 0; i < count; ++i) {
        AMP_FormatInfo& item = items[static_cast<std::size_t>(i)];
        item.flags = formats[i].flags;
        item.formatId = formats[i].formatId;
        CopyField(item.description, sizeof item.description, formats[i].description);
        CopyField(item.shortName, sizeof item.shortName, formats[i].shortName);
        // Just the pointer is copied here, unlike the description and short name, so the format
        // table must outlive the record.
        item.extensions = formats[i].extensions;
        item.color = 0xFFFFFFFF;
    }
    info = PlugInInfo{};
    CopyField(info.name, sizeof info.name, displayName);
    info.itemCount = count;
    info.items = items.data();
}

std::string ToValidUtf8(std::string_view bytes)
{
    // Pure ASCII is valid UTF-8 already and is copied without decoding.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(bytes);
    std::string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        std::size_t length = 0;
        // The smallest code point that needs this length. It rejects overlong forms: C0 AF would
        // decode to 2F, a '/', but 2F is below 80 hex, so both bytes become '_' and no hidden
        // separator gets through.
        std::uint32_t minimum = 0;
        if (lead < 0x80)
            length = 1;
        else if ((lead & 0xE0) == 0xC0)
            length = 2, minimum = 0x80;
        else if ((lead & 0xF0) == 0xE0)
            length = 3, minimum = 0x800;
        else if ((lead & 0xF8) == 0xF0)
            length = 4, minimum = 0x10000;
        bool valid = length > 0 && i + length <= bytes.size();
        // The shift leaves the lead byte's payload bits. For E2 82 AC the mask is 0F, so the value
        // runs 2, 82, 20AC (hex).
        std::uint32_t codePoint = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(bytes[i + k]);
            valid = (next & 0xC0) == 0x80;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // Surrogates and values above 10FFFF are well-formed bit patterns but not characters, so
        // they are refused as well.
        if (valid && length > 1)
            valid = codePoint >= minimum && codePoint <= 0x10FFFF && (codePoint < 0xD800 || codePoint > 0xDFFF);
        if (valid) {
            text.append(bytes.substr(i, length));
            i += length;
        } else {
            // Only one byte is skipped, so a good character after a broken lead survives: C3 41
            // becomes "_A".
            text.push_back('_');
            ++i;
        }
    }
    return text;
}

namespace {

/// A member name that normalising leaves as it is: "/"-separated plain parts, none empty, "." or
/// "..", not absolute and no drive.
bool IsPlainMemberName(std::string_view name)
{
    // The length 2 is given explicitly because the set contains a zero byte, at which a plain C
    // string would end.
    if (name.empty() || name.front() == '/' ||
        name.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos)
        return false;
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
        return false;
    for (std::size_t start = 0;;) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos)
            end = name.size();
        const std::string_view part = name.substr(start, end - start);
        // A final '/' leaves an empty last part and makes the name not plain, which is why the
        // caller takes a directory's slash off first.
        if (part.empty() || part == "." || part == "..")
            return false;
        if (end == name.size())
            return true;
        start = end + 1;
    }
}

} // namespace

// Both roads must agree on which names they accept, since the quick one returns without reaching
// the checks below. The result has a final '/' exactly when directory is true, and callers rely on
// that to tell folders from files.
std::optional<std::string> NormaliseMemberName(std::string_view stored, bool directory)
{
    // Most names are plain already: taken as they are, without splitting them into parts.
    std::string_view plain = stored;
    if (directory && !plain.empty() && plain.back() == '/')
        plain.remove_suffix(1);
    if (IsPlainMemberName(plain)) {
        // The slash that is added back below counts towards the limit, as it does in the slower
        // road.
        if (plain.size() + (directory ? 1 : 0) > kMaxMemberPath)
            return std::nullopt;
        std::string path(plain);
        if (directory)
            path.push_back('/');
        return path;
    }
    std::string name(stored);
    // Backslashes are converted before the checks, so that a leading '\' counts as absolute and
    // "..\x" is split and refused.
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.empty() || name.front() == '/')
        return std::nullopt;
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
        return std::nullopt;
    if (name.find('\0') != std::string::npos)
        return std::nullopt;

    std::string path;
    std::size_t start = 0;
    // ".\docs\\a.txt" has become "./docs//a.txt" here; its parts are ".", "docs", "" and "a.txt",
    // and "docs/a.txt" remains. The loop ends once start has moved past the end of the name.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string_view part(name.data() + start, end - start);
        if (part == "..")
            return std::nullopt;
        if (!part.empty() && part != ".") {
            if (!path.empty())
                path.push_back('/');
            path.append(part);
        }
        start = end + 1;
    }
    // Names such as "." or "./" have no part left and would mean the destination folder itself.
    if (path.empty())
        return std::nullopt;
    if (directory)
        path.push_back('/');
    if (path.size() > kMaxMemberPath)
        return std::nullopt;
    return path;
}

std::vector<ArchiveMember> BuildMembers(const std::vector<RawEntry>& entries)
{
    // Links are never extracted, nor is anything whose path runs through one.
    std::set<std::string> links;
    // Links are collected in a pass of their own because an archive may list a link after the
    // entries whose paths run through it. Their names go through the same conversion as the
    // members' names, so that the two compare equal.
    for (const RawEntry& entry : entries) {
        if (entry.kind != RawEntry::Kind::Link)
            continue;
        if (auto name = NormaliseMemberName(ToValidUtf8(entry.name), false))
            links.insert(*name);
    }

    std::vector<ArchiveMember> members;
    members.reserve(entries.size());
    for (const RawEntry& entry : entries) {
        if (entry.kind != RawEntry::Kind::File && entry.kind != RawEntry::Kind::Directory)
            continue;
        // An entry reported as a file is still taken as a folder when its stored name ends with a
        // separator.
        const bool directory = entry.kind == RawEntry::Kind::Directory ||
                               (!entry.name.empty() && (entry.name.back() == '/' || entry.name.back() == '\\'));
        auto name = NormaliseMemberName(ToValidUtf8(entry.name), directory);
        if (!name)
            continue;
        bool throughLink = false;
        // Tests each leading folder: for "a/b/c.txt" these are "a" and "a/b". A directory "a/b/"
        // is itself tested as "a/b" through its final slash, so the full-name test below is needed
        // just for files.
        for (std::size_t slash = name->find('/'); slash != std::string::npos && !throughLink;
             slash = name->find('/', slash + 1))
            throughLink = links.count(name->substr(0, slash)) != 0;
        if (throughLink || (!directory && links.count(*name) != 0))
            continue;

        ArchiveMember member;
        member.name = std::move(*name);
        member.storedName = entry.name;
        member.position = entry.position;
        member.size = directory ? 0 : entry.size;
        member.fileTime = entry.hasTime ? AmpFileTimeFromUnix(entry.modified) : 0;
        member.directory = directory;
        member.encrypted = entry.encrypted;
        member.readableEncryption = entry.readableEncryption;
        members.push_back(std::move(member));
    }
    return members;
}

void FillRecord(const ArchiveMember& member, std::uint32_t index, AMP_FileInfo& record)
{
    record = AMP_FileInfo{};
    // Encryption that the plug-in cannot read is not flagged as encrypted in the record.
    record.flags = (member.directory ? AMP_FILE_DIRECTORY : 0) |
                   (member.encrypted && member.readableEncryption ? AMP_FILE_ENCRYPTED : 0);
    record.memberIndex = index;
    record.fullSize = member.size;
    // The 32-bit size is capped instead of wrapping: a member of 5368709120 bytes shows 4294967295
    // here, while fullSize keeps the true value.
    record.size = static_cast<std::uint32_t>(std::min<std::uint64_t>(member.size, UINT32_MAX));
    record.lastWriteTime = member.fileTime;
    CopyField(record.name, sizeof record.name, member.name);
}

// Filling again frees the previous array, so pointers from an earlier info.files must no longer be
// used.
void MemberRecords::Fill(const std::vector<ArchiveMember>& members, AMP_ArchiveInfo& info)
{
    // Not cleared here: FillRecord clears each record, and a large archive's are megabytes.
    m_records = std::make_unique_for_overwrite<AMP_FileInfo[]>(members.size());
    m_count = members.size();
    // The index stored in each record is the member's place in this vector; FindMember uses it as
    // its first guess.
    for (std::size_t i = 0; i < members.size(); ++i)
        FillRecord(members[i], static_cast<std::uint32_t>(i), m_records[i]);
    info.count = static_cast<std::int32_t>(m_count);
    info.files = m_count == 0 ? nullptr : m_records.get();
}

void MemberRecords::Clear()
{
    m_records.reset();
    m_count = 0;
}

std::optional<std::size_t> FindMember(const std::vector<ArchiveMember>& members, const AMP_FileInfo& record)
{
    // A name that fills the whole field without a terminator is refused, as is an empty one.
    const std::size_t length = ::strnlen(record.name, sizeof record.name);
    if (length == sizeof record.name || length == 0)
        return std::nullopt;
    const std::string_view name(record.name, length);
    // The index is believed only if the name there matches too. When an archive holds one path
    // twice, this picks the right entry, whereas the search below returns the first.
    if (record.memberIndex < members.size() && members[record.memberIndex].name == name)
        return record.memberIndex;
    for (std::size_t i = 0; i < members.size(); ++i)
        if (members[i].name == name)
            return i;
    // A directory may be named with or without its final '/'.
    const auto bare = [](std::string_view text) {
        return !text.empty() && text.back() == '/' ? text.substr(0, text.size() - 1) : text;
    };
    // "docs" finds the directory "docs/" here. The exact search runs first, so a file called
    // "docs" is preferred.
    for (std::size_t i = 0; i < members.size(); ++i)
        if (members[i].directory && bare(members[i].name) == bare(name))
            return i;
    return std::nullopt;
}

// The result is a separate copy of the password; the caller can clear it with WipeString, while
// the record keeps its own.
std::string RecordPassword(const AMP_FileInfo& record)
{
    return std::string(record.password, ::strnlen(record.password, sizeof record.password));
}

void WipeString(std::string& text)
{
    // explicit_bzero is not optimised away, as a plain memset on memory about to be released could
    // be.
    if (!text.empty())
        ::explicit_bzero(text.data(), text.size());
    text.clear();
}

void CopyField(char* field, std::size_t size, std::string_view text)
{
    if (size == 0)
        return;
    // One byte is reserved for the terminator: "7-Zip" in a field of 4 bytes becomes "7-Z".
    const std::size_t length = std::min(size - 1, text.size());
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

// Handles just the parts that are followed by a '/': below "/out", "a/b/c.txt" leads to "/out/a"
// and "/out/a/b", and so does "a/b/". The base folder is neither created nor checked.
std::int32_t PrepareMemberFolders(const std::string& base, std::string_view memberPath)
{
    std::string folder = base;
    std::size_t start = 0;
    for (std::size_t slash = memberPath.find('/'); slash != std::string_view::npos;
         slash = memberPath.find('/', start)) {
        folder.push_back('/');
        folder.append(memberPath.substr(start, slash - start));
        start = slash + 1;
        struct stat status {};
        // lstat looks at the entry itself; stat would follow a link and report the folder behind
        // it.
        if (::lstat(folder.c_str(), &status) != 0) {
            // EEXIST is accepted because another thread or process may have made the folder in
            // between. The second lstat then finds out what really stands there.
            if (errno != ENOENT || (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST))
                return kErrorDestination;
            if (::lstat(folder.c_str(), &status) != 0)
                return kErrorDestination;
        }
        if (S_ISLNK(status.st_mode))
            return kErrorOutside;
        if (!S_ISDIR(status.st_mode))
            return kErrorDestination;
    }
    return AMP_OK;
}

std::int32_t MemberOutput::Begin(const AMP_DecodeOutput& output, const ArchiveMember& member, std::uint32_t recordSize)
{
    // An output can be reused: whatever an earlier member left unfinished is dropped before the
    // new one starts.
    Abort();
    m_written = 0;
    m_expected = member.size;
    m_fileTime = member.fileTime;
    m_progress = output.progressCallback;
    m_context = output.context;
    // A buffer takes precedence over a path. A member larger than the 32-bit recordSize is refused
    // before any byte is written.
    if (output.buffer != nullptr) {
        if (member.size > recordSize)
            return kErrorTooLarge;
        m_buffer = static_cast<std::uint8_t*>(output.buffer);
        return AMP_OK;
    }
    if (output.path == nullptr || output.path[0] == '\0')
        return kErrorBadRequest;
    return OpenFile(output.path, member);
}

std::int32_t MemberOutput::OpenFile(const std::string& path, const ArchiveMember& member)
{
    if (path.size() >= PATH_MAX || path.back() == '/')
        return kErrorBadRequest;
    // When the destination is a folder joined with the member's path, the folders on the way are
    // made here, and none of them may be a link.
    const std::string_view memberPath = member.name;
    // With path "/out/a/b.txt" and member "a/b.txt", the last 7 characters match and the one
    // before them is '/', so the base is "/out". For a path of another form no folders are made,
    // and its folder must exist already.
    if (path.size() > memberPath.size() + 1 &&
        path.compare(path.size() - memberPath.size(), memberPath.size(), memberPath) == 0 &&
        path[path.size() - memberPath.size() - 1] == '/') {
        const std::string base = path.substr(0, path.size() - memberPath.size() - 1);
        if (const std::int32_t result = PrepareMemberFolders(base, memberPath); result != AMP_OK)
            return result;
    }
    // A folder in the way is found when the file is to take its name: it refuses the name on
    // both roads (no look of its own per member here).
    m_fd = OpenUnnamedBeside(path);
    // Remembers which road was taken, because Finish must link an unnamed file but rename a named
    // one.
    m_unnamed = m_fd >= 0;
    if (!m_unnamed)
        m_fd = MakeTemporaryBeside(path, m_temporary);
    if (m_fd < 0)
        return kErrorDestination;
    m_destination = path;
    return AMP_OK;
}

std::int32_t MemberOutput::Write(const void* data, std::size_t size)
{
    // m_written does not exceed m_expected, so the subtraction cannot wrap. With 10 bytes expected
    // and 8 written, a block of 3 is refused whole.
    if (size > m_expected - m_written)
        return AMP_ERROR_DAMAGED; // more data than the archive declared
    if (m_buffer != nullptr)
        std::memcpy(m_buffer + m_written, data, size);
    else if (m_fd < 0 || !WriteAll(m_fd, data, size))
        return kErrorDestination;
    m_written += size;
    // The callback reports the total including this block, and a return of 0 cancels. The output
    // stays open then, until Abort, the next Begin or the destructor drops it.
    if (m_progress != nullptr &&
        m_progress(m_context, 0, static_cast<std::int64_t>(m_written), static_cast<std::int64_t>(m_expected)) == 0)
        return AMP_ERROR_CANCELLED;
    return AMP_OK;
}

std::int32_t MemberOutput::Finish()
{
    // Too much data is caught in Write, so a difference here means that the member ended early.
    if (m_written != m_expected) {
        Abort();
        return AMP_ERROR_DAMAGED;
    }
    if (m_buffer != nullptr) {
        m_buffer = nullptr;
        return AMP_OK;
    }
    // An extracted member is a copy that can be made again from the archive: it is renamed into
    // place only when complete, but not synced (a sync per member makes extraction many times
    // slower).
    bool written = m_fd >= 0;
    // The time is set after the last write, which would otherwise change it again, and before the
    // file gets its name. A time of 0 means that the archive gave none.
    if (written && m_fileTime != 0) {
        const timespec times[2] = {FileTimeToTimespec(m_fileTime), FileTimeToTimespec(m_fileTime)};
        ::futimens(m_fd, times);
    }
    if (m_unnamed) {
        // Linked while still open (the link goes through the descriptor), then closed; a close
        // that fails takes the new name away again.
        if (!LinkIntoPlace(m_fd, m_destination)) {
            Abort();
            return kErrorDestination;
        }
        const bool closed = ::close(m_fd) == 0;
        m_fd = -1;
        m_unnamed = false;
        if (!closed) {
            ::unlink(m_destination.c_str());
            return kErrorDestination;
        }
        return AMP_OK;
    }
    if (m_fd >= 0 && ::close(m_fd) != 0)
        written = false;
    // Reset before the failure branch, so that Abort does not close the descriptor a second time.
    m_fd = -1;
    if (!written || ::rename(m_temporary.c_str(), m_destination.c_str()) != 0) {
        Abort();
        return kErrorDestination;
    }
    // The temporary name no longer exists after the rename; clearing it keeps a later Abort from
    // trying to unlink it.
    m_temporary.clear();
    return AMP_OK;
}

// May be called repeatedly, since every handle is reset to its empty state. The byte counts are
// left alone until the next Begin.
void MemberOutput::Abort()
{
    m_buffer = nullptr;
    if (m_fd >= 0)
        ::close(m_fd); // an unnamed file goes with it
    m_fd = -1;
    m_unnamed = false;
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
    m_temporary.clear();
}

std::int32_t MakeMemberFolder(const AMP_DecodeOutput& output, const ArchiveMember& member)
{
    if (output.buffer != nullptr)
        return AMP_OK;
    if (output.path == nullptr || output.path[0] == '\0')
        return kErrorBadRequest;
    std::string path = output.path;
    // Extra final slashes are removed so that the path can be compared with the member's name
    // without its own slash; "/" alone is kept.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    std::string_view memberPath = member.name;
    // Relies on a directory member's name ending with '/', as NormaliseMemberName makes it.
    memberPath.remove_suffix(1);
    // "/out/docs/" with member "docs/" gives the base "/out". The name is passed on with its final
    // slash, so that PrepareMemberFolders makes the last folder too.
    if (path.size() > memberPath.size() + 1 &&
        path.compare(path.size() - memberPath.size(), memberPath.size(), memberPath) == 0 &&
        path[path.size() - memberPath.size() - 1] == '/')
        return PrepareMemberFolders(path.substr(0, path.size() - memberPath.size() - 1), member.name);
    struct stat status {};
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        return kErrorDestination;
    // mkdir also reports EEXIST for a file or a link, so the entry must prove to be a real folder.
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) ? AMP_OK : kErrorDestination;
}

bool WriteFileSafely(const std::string& path, const void* data, std::size_t size)
{
    std::string temporary;
    const int fd = MakeTemporaryBeside(path, temporary);
    if (fd < 0)
        return false;
    // Unlike an extracted member, this data is synced before the rename, so that the new name does
    // not reach the disk ahead of its contents.
    bool written = WriteAll(fd, data, size) && ::fsync(fd) == 0;
    if (::close(fd) != 0)
        written = false;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace orquil::qxm::archive
