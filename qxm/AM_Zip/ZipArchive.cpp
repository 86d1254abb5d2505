/*
 * Reads, unpacks and changes ZIP archives. Reload lists the members from the archive's directory.
 * A whole decode first tries to read a plain member straight from the file and otherwise goes
 * through a shared libzip reader, opened on first need; a stepwise decode owns its reader. These
 * paths check that the member is still where the listing put it. Adding, deleting and renaming all
 * pass through Change, which edits a libzip writer, commits and reloads, so positions taken before
 * a change are void after it. A password that opened a member is remembered unless one was fixed
 * at creation.
 */
#include "qxm/AM_Zip/ZipArchive.h"
#include "qxm/AM_Zip/ZipLayout.h"
#include "qxm/AM_Zip/ZipLibrary.h"

#include <climits>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

namespace orquil::qxm::archive {

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;
constexpr std::size_t kStepSize = 256 * 1024;
constexpr std::size_t kMaxEntries = 1 << 20;
constexpr std::size_t kMaxRequestItems = 1 << 20;
constexpr int kMaxPasswordQuestions = 3;
constexpr std::int32_t kWrongPassword = 1; // inside this file only

// End of central directory of an archive without members.
constexpr std::uint8_t kEmptyArchive[22] = {0x50, 0x4B, 0x05, 0x06};

// A file that cannot be reached is told apart from one with bad contents: a missing file gives
// AMP_ERROR_OPEN, one that is no ZIP archive AMP_ERROR_FORMAT, and codes not named here count as
// damage.
std::int32_t OpenResult(int error)
{
    switch (error) {
    case ZIP_ER_NOENT:
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK: return AMP_ERROR_OPEN;
    case ZIP_ER_NOZIP: return AMP_ERROR_FORMAT;
    case ZIP_ER_MEMORY: return kErrorNoMemory;
    default: return AMP_ERROR_DAMAGED;
    }
}

// The MS-DOS attribute of a folder, in the low byte of the external attributes.
constexpr zip_uint32_t kDosDirectory = 0x10;

RawEntry::Kind KindOf(std::uint8_t system, std::uint32_t attributes)
{
    // Unix writers keep the file mode in the upper 16 bits: 0x41ED0010 gives 0x41ED, octal 040755,
    // a folder, and 0xA1FF0000 gives octal 120777, a symbolic link. For other systems the mode is
    // 0, which passes all the type tests by and leaves the choice to the MS-DOS attribute.
    const mode_t mode = system == ZIP_OPSYS_UNIX ? attributes >> 16 : 0;
    if (S_ISLNK(mode))
        return RawEntry::Kind::Link;
    if (S_ISDIR(mode))
        return RawEntry::Kind::Directory;
    if ((mode & S_IFMT) != 0 && !S_ISREG(mode))
        return RawEntry::Kind::Other;
    // Writers on other systems (and some on Unix, without a file type) mark folders only with
    // the MS-DOS attribute, and not always with a trailing '/'.
    if ((mode & S_IFMT) == 0 && (attributes & kDosDirectory) != 0)
        return RawEntry::Kind::Directory;
    return RawEntry::Kind::File;
}

/// Asks the host for a password; 0 with a non-empty password, else the result to pass on.
std::int32_t AskPassword(AMP_PasswordCallback callback, std::intptr_t context, std::int32_t flags,
                         const std::string& name, std::string& password)
{
    if (callback == nullptr)
        return AMP_ERROR_PASSWORD;
    // Room for 255 characters and a terminator. The last byte is zeroed after the call, so the
    // text ends inside the buffer even if the callback filled it.
    char buffer[256] = {};
    const std::int32_t status = callback(context, flags, name.c_str(), sizeof buffer, buffer);
    buffer[sizeof buffer - 1] = '\0';
    password.assign(buffer);
    ::explicit_bzero(buffer, sizeof buffer);
    // An accepted but empty answer counts as cancelling, because the callers take an empty string
    // to mean no password.
    if (status == AMP_ERROR_CANCELLED || (status == 0 && password.empty())) {
        WipeString(password);
        return AMP_ERROR_CANCELLED;
    }
    if (status != 0) {
        WipeString(password);
        return AMP_ERROR_PASSWORD;
    }
    return AMP_OK;
}

/// Relays libzip's progress while it writes, and the host's wish to stop.
struct CommitProgress {
    AMP_ProgressCallback callback;
    std::intptr_t context;
    bool cancelled = false;
};

void ReportCommitProgress(zip_t*, double fraction, void* state)
{
    // The host gets libzip's fraction as a part of 100, so 0.375 becomes 37. A callback result of
    // 0 asks to stop; the wish is kept in the flag, where CommitCancelled finds it, and the
    // callback is not called again.
    auto* progress = static_cast<CommitProgress*>(state);
    if (progress->callback != nullptr && !progress->cancelled &&
        progress->callback(progress->context, 0, static_cast<std::int64_t>(fraction * 100.0), 100) == 0)
        progress->cancelled = true;
}

int CommitCancelled(zip_t*, void* state)
{
    return static_cast<CommitProgress*>(state)->cancelled ? 1 : 0;
}

// Deleted entries keep their index until the writer closes, so the entry count alone would still
// include them.
std::uint64_t LiveEntries(const ZipFunctions& zip, zip_t* writer)
{
    std::uint64_t live = 0;
    const zip_int64_t count = zip.getNumEntries(writer, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        if (zip.getName(writer, static_cast<zip_uint64_t>(i), 0) != nullptr) // null for deleted ones
            ++live;
    return live;
}

} // namespace

ZipArchive::~ZipArchive()
{
    // The reader is discarded, not closed, since closing is how libzip commits changes. When the
    // library was missing there is no reader either, so a null m_zip is not used.
    if (m_reader != nullptr)
        m_zip->discard(m_reader);
    if (m_fd >= 0)
        ::close(m_fd);
    WipeString(m_password);
}

// The caller's pointer is set only after the listing has succeeded; on failure the half-opened
// archive is freed on return. The callback and its context are kept, because a password may be
// needed long after opening.
std::int32_t ZipArchive::Open(const std::string& path, AMP_PasswordCallback callback, std::intptr_t context,
                              std::shared_ptr<ZipArchive>& archive)
{
    std::shared_ptr<ZipArchive> opened(new ZipArchive);
    opened->m_zip = ZipLibrary();
    if (opened->m_zip == nullptr)
        return kErrorComponent;
    opened->m_path = path;
    opened->m_callback = callback;
    opened->m_context = context;
    if (const std::int32_t result = opened->Reload(); result != AMP_OK)
        return result;
    archive = std::move(opened);
    return AMP_OK;
}

std::int32_t ZipArchive::Create(const std::string& path, AMP_PasswordCallback callback, const char* password,
                                std::shared_ptr<ZipArchive>& archive)
{
    if (ZipLibrary() == nullptr)
        return kErrorComponent; // before the file is replaced
    if (!WriteFileSafely(path, kEmptyArchive, sizeof kEmptyArchive))
        return AMP_ERROR_WRITE;
    std::shared_ptr<ZipArchive> created;
    if (const std::int32_t result = Open(path, callback, 0, created); result != AMP_OK)
        return result;
    // Fixed only now, after Open, which starts without a password. From here on, a password that
    // opens a single member does not replace it, and adding uses it without asking.
    if (password != nullptr && password[0] != '\0') {
        created->m_password = password;
        created->m_passwordFixed = true;
    }
    archive = std::move(created);
    return AMP_OK;
}

// Everything drawn from the old file is dropped first. A failed reload therefore leaves no members
// and m_listed false, and GetInfo and Decode answer AMP_ERROR_DAMAGED instead of using old
// positions. The remembered password is not touched and outlives a change.
std::int32_t ZipArchive::Reload()
{
    if (m_reader != nullptr)
        m_zip->discard(m_reader);
    m_reader = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_directChecked = false;
    m_listed = false;
    m_members.clear();
    m_records.Clear();
    m_rawNames.clear();
    m_streams.clear();
    m_hasEncrypted = false;

    // Listed from the directory alone; libzip opens the archive when a member is first read.
    std::vector<ZipDirectoryEntry> directory;
    if (const std::int32_t result = ReadZipDirectory(m_path, directory, &m_identity); result != AMP_OK)
        return result;
    if (directory.size() > kMaxEntries)
        return AMP_ERROR_DAMAGED;

    std::vector<RawEntry> entries(directory.size());
    m_rawNames.reserve(directory.size());
    m_streams.resize(directory.size());
    DosTimeConverter dosTimes;
    for (std::size_t i = 0; i < directory.size(); ++i) {
        ZipDirectoryEntry& found = directory[i];
        RawEntry& raw = entries[i];
        raw.name = std::move(found.name);
        // The place in the directory is also used as libzip's index, which SameEntry confirms by
        // name. m_rawNames and m_streams are indexed by it too, so both must keep one element per
        // directory entry in the same order.
        raw.position = i;
        raw.size = found.size;
        // The MS-DOS time is local time; the extended field, where present, is UTC and wins.
        raw.hasTime = true;
        raw.modified = found.hasUtcTime ? found.utcTime : dosTimes.ToUnix(found.dosDate, found.dosTime);
        raw.kind = KindOf(found.system, found.attributes);
        raw.encrypted = found.encryption != ZIP_EM_NONE;
        // The 0 asks libzip about decrypting, not encrypting. A member whose method it cannot read
        // stays in the listing and fails only when decoded.
        raw.readableEncryption = !raw.encrypted || m_zip->encryptionMethodSupported(found.encryption, 0) != 0;
        m_hasEncrypted = m_hasEncrypted || raw.encrypted;
        m_rawNames.push_back(std::move(found.rawName));
        m_streams[i] = {found.headerOffset, found.dataStart, found.compressed, found.crc,
                        found.storedNameCrc,  found.storedNameSize, found.method,
                        found.storedNameIsRaw};
    }
    m_members = BuildMembers(entries);
    m_listed = true;
    return AMP_OK;
}

// Opens the reader on first need and keeps it until the next Reload. It remains the archive's
// property, so callers must not discard it. The entry count is only a first check; SameEntry then
// compares names.
std::int32_t ZipArchive::Reader(zip_t*& reader)
{
    if (m_reader == nullptr) {
        int error = 0;
        zip_t* opened = m_zip->open(m_path.c_str(), ZIP_RDONLY, &error);
        if (opened == nullptr)
            return OpenResult(error);
        // The archive must still be the one that was listed.
        if (m_zip->getNumEntries(opened, 0) != static_cast<zip_int64_t>(m_rawNames.size())) {
            m_zip->discard(opened);
            return AMP_ERROR_DAMAGED;
        }
        m_reader = opened;
    }
    reader = m_reader;
    return AMP_OK;
}

// Compares the undecoded names, so libzip's conversion to UTF-8 has no say in it. A position for
// which the archive yields no name counts as a different entry.
bool ZipArchive::SameEntry(zip_t* archive, const ArchiveMember& member) const
{
    const char* name = m_zip->getName(archive, member.position, ZIP_FL_ENC_RAW);
    return name != nullptr && member.position < m_rawNames.size() && m_rawNames[member.position] == name;
}

std::int32_t ZipArchive::GetInfo(AMP_ArchiveInfo& info)
{
    if (!m_listed)
        return AMP_ERROR_DAMAGED;
    m_records.Fill(m_members, info);
    return AMP_OK;
}

// The old error is cleared so that the code read afterwards belongs to this attempt. AMP_OK means
// only that the member could be opened; a wrong password may still show when its data is read.
std::int32_t ZipArchive::TryOpen(zip_t* reader, const ArchiveMember& member, const std::string& password,
                                 zip_file_t*& file)
{
    m_zip->errorClear(reader);
    file = password.empty() ? m_zip->fopenIndex(reader, member.position, 0)
                            : m_zip->fopenIndexEncrypted(reader, member.position, 0, password.c_str());
    if (file != nullptr)
        return AMP_OK;
    switch (m_zip->errorCodeZip(m_zip->getError(reader))) {
    case ZIP_ER_WRONGPASSWD: return kWrongPassword;
    case ZIP_ER_NOPASSWD: return AMP_ERROR_PASSWORD;
    case ZIP_ER_ENCRNOTSUPP: return kErrorEncryption;
    case ZIP_ER_COMPNOTSUPP: return AMP_ERROR_NOT_SUPPORTED; // a compression method libzip lacks
    case ZIP_ER_MEMORY: return kErrorNoMemory;
    default: return AMP_ERROR_DAMAGED;
    }
}

std::int32_t ZipArchive::OpenMember(zip_t* reader, const ArchiveMember& member, const AMP_FileInfo& record,
                                    zip_file_t*& file)
{
    file = nullptr;
    if (!member.encrypted)
        return TryOpen(reader, member, {}, file);
    if (!member.readableEncryption)
        return kErrorEncryption;

    bool wrongBefore = false;
    // The record's own password is tried first, then the remembered one, which is skipped if it is
    // the same. With "a" in the record and "b" remembered, a rejected "a" is followed by "b", and
    // the host is asked only when both were rejected.
    std::string password = RecordPassword(record);
    for (const bool fromRecord : {true, false}) {
        const std::string& candidate = fromRecord ? password : m_password;
        if (candidate.empty() || (!fromRecord && candidate == password))
            continue;
        const std::int32_t result = TryOpen(reader, member, candidate, file);
        if (result == AMP_OK) {
            if (fromRecord && !m_passwordFixed)
                m_password = candidate;
            WipeString(password);
            return AMP_OK;
        }
        // Only a rejected password leads to another try; other failures would not be cured by a
        // different one.
        if (result != kWrongPassword) {
            WipeString(password);
            return result;
        }
        wrongBefore = true;
    }
    WipeString(password);

    // The first question carries AMP_PASSWORD_WRONG only if a known password was rejected above;
    // the second and third carry it in any case. A cancelled question ends the attempts at once.
    for (int question = 0; question < kMaxPasswordQuestions; ++question) {
        std::string answer;
        const std::int32_t flags = AMP_PASSWORD_MEMBER | (wrongBefore ? AMP_PASSWORD_WRONG : 0);
        if (const std::int32_t asked = AskPassword(m_callback, m_context, flags, member.name, answer); asked != AMP_OK)
            return asked;
        const std::int32_t result = TryOpen(reader, member, answer, file);
        if (result == AMP_OK && !m_passwordFixed)
            m_password = answer;
        WipeString(answer);
        if (result != kWrongPassword)
            return result;
        wrongBefore = true;
    }
    return AMP_ERROR_PASSWORD;
}

std::int32_t ZipArchive::Decode(const AMP_FileInfo& record, const AMP_DecodeOutput& output)
{
    if (!m_listed)
        return AMP_ERROR_DAMAGED;
    const auto index = FindMember(m_members, record);
    if (!index)
        return kErrorNoMember;
    const ArchiveMember& member = m_members[*index];
    if (member.directory)
        return MakeMemberFolder(output, member);

    // True means the direct way has dealt with the member, successfully or not, and direct holds
    // the result. False means no output was begun, so the libzip path below can start afresh.
    if (std::int32_t direct = AMP_OK; DecodeDirect(member, output, record.size, direct))
        return direct;

    zip_t* reader = nullptr;
    if (const std::int32_t result = Reader(reader); result != AMP_OK)
        return result;
    if (!SameEntry(reader, member))
        return AMP_ERROR_DAMAGED;
    MemberOutput sink;
    if (const std::int32_t result = sink.Begin(output, member, record.size); result != AMP_OK)
        return result;
    zip_file_t* file = nullptr;
    if (const std::int32_t result = OpenMember(reader, member, record, file); result != AMP_OK)
        return result;

    // Not zeroed: filling 64 KiB per member cost more than inflating a small one.
    const auto chunk = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockSize);
    std::int32_t result = AMP_OK;
    for (;;) {
        const zip_int64_t done = m_zip->fread(file, chunk.get(), kBlockSize);
        if (done < 0) {
            // A traditional password passes its one check byte by chance now and then; the
            // checksum then tells that it was wrong.
            const bool checksum = m_zip->errorCodeZip(m_zip->fileGetError(file)) == ZIP_ER_CRC;
            result = checksum && member.encrypted ? AMP_ERROR_PASSWORD : AMP_ERROR_DAMAGED;
            break;
        }
        if (done == 0) {
            result = sink.Finish();
            break;
        }
        if ((result = sink.Write(chunk.get(), static_cast<std::size_t>(done))) != AMP_OK)
            break;
    }
    // Reached on every way out of the loop. The shared reader stays open for the next member.
    m_zip->fclose(file);
    if (result != AMP_OK)
        sink.Abort();
    return result;
}

bool ZipArchive::DecodeDirect(const ArchiveMember& member, const AMP_DecodeOutput& output, std::uint32_t recordSize,
                              std::int32_t& result)
{
    constexpr std::uint16_t kStored = 0;
    constexpr std::uint16_t kDeflated = 8;
    constexpr std::size_t kLocalSize = 30;
    if (member.encrypted || member.position >= m_streams.size())
        return false;
    const Stream& stream = m_streams[member.position];
    if (stream.method != kStored && stream.method != kDeflated)
        return false;
    // The file is opened and compared once per listing. If the check fails, m_fd stays -1 and
    // later members go through libzip without another try, until Reload resets the flag.
    if (!m_directChecked) {
        // Read only while the file is the one listed; else libzip finds out what became of it.
        m_directChecked = true;
        m_fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        ZipFileIdentity now;
        if (m_fd >= 0 && (!IdentifyZipFile(m_fd, now) || !(now == m_identity))) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    if (m_fd < 0)
        return false;
    const auto readAt = [this](std::uint64_t offset, std::uint8_t* buffer, std::size_t size) {
        return ReadZipBytes(m_fd, offset, buffer, size);
    };

    // The local header and the first block of data in one read; the header must still be the one
    // the listing read, name and all.
    const std::uint64_t headerSize = stream.dataStart - stream.headerOffset;
    if (headerSize < kLocalSize + stream.nameSize || headerSize > kLocalSize + 2 * 0xFFFF)
        return false;
    const std::size_t first = static_cast<std::size_t>(std::min<std::uint64_t>(stream.compressed, kBlockSize));
    // Refill puts later blocks of up to 64 KiB behind the header, so this one size serves the
    // whole member, and the buffer does not move while header and data point into it.
    m_input.resize(static_cast<std::size_t>(headerSize) + std::max(first, kBlockSize));
    std::uint8_t* header = m_input.data();
    if (!readAt(stream.headerOffset, header, static_cast<std::size_t>(headerSize) + first))
        return false;
    const auto u16 = [](const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); };
    const std::uint32_t signature = u16(header) | static_cast<std::uint32_t>(u16(header + 2)) << 16;
    // With a name of 9 bytes and an extra field of 28, the header must span 30 + 9 + 28 = 67
    // bytes. If its own lengths say otherwise, dataStart does not match this header.
    if (signature != 0x04034B50u || u16(header + 26) != stream.nameSize ||
        kLocalSize + u16(header + 26) + u16(header + 28) != headerSize)
        return false;
    const std::string_view localName(reinterpret_cast<const char*>(header + kLocalSize), stream.nameSize);
    // The name can be compared directly only when the listing kept it as stored; otherwise the
    // CRC-32 of the stored name stands in for it.
    if (stream.nameIsRaw ? localName != m_rawNames[member.position]
                         : crc32(0, header + kLocalSize, stream.nameSize) != stream.nameCrc)
        return false;

    MemberOutput sink;
    // From here on the answer is true even on failure, because the output has been begun and a
    // second attempt through libzip must not follow.
    if ((result = sink.Begin(output, member, recordSize)) != AMP_OK)
        return true;
    const std::uint8_t* data = header + headerSize;
    // A member of 100,000 compressed bytes has 65,536 of them read with the header, which leaves
    // 34,464 for one refill.
    std::uint64_t left = stream.compressed - first;
    std::size_t available = first;
    std::uint64_t offset = stream.dataStart + first;
    // The next block of compressed data into the front of the buffer; false when the file fails.
    const auto refill = [&] {
        available = static_cast<std::size_t>(std::min<std::uint64_t>(left, kBlockSize));
        std::uint8_t* into = m_input.data() + headerSize;
        if (!readAt(offset, into, available))
            return false;
        data = into;
        offset += available;
        left -= available;
        return true;
    };
    uLong crc = crc32(0, nullptr, 0);
    result = AMP_OK;
    if (stream.method == kStored) {
        for (;;) {
            // An empty member has nothing available and nothing left, so the loop ends after one
            // pass with the checksum still at its start value of 0.
            crc = crc32(crc, data, static_cast<uInt>(available));
            if (available > 0 && (result = sink.Write(data, available)) != AMP_OK)
                break;
            if (left == 0)
                break;
            if (!refill()) {
                result = AMP_ERROR_DAMAGED;
                break;
            }
        }
    } else {
        z_stream inflater{};
        // Negative window bits tell zlib to expect bare deflate data, as ZIP stores it, without
        // zlib's own header and trailer. A positive value would make it reject the first bytes.
        if (inflateInit2(&inflater, -MAX_WBITS) != Z_OK) {
            result = kErrorNoMemory;
        } else {
            m_output.resize(kBlockSize);
            bool ended = false;
            inflater.next_in = const_cast<Bytef*>(data);
            inflater.avail_in = static_cast<uInt>(available);
            while (!ended && result == AMP_OK) {
                // Refilling waits until inflate has used up its input, since the new block
                // overwrites the old one.
                if (inflater.avail_in == 0 && left > 0) {
                    if (!refill()) {
                        result = AMP_ERROR_DAMAGED;
                        break;
                    }
                    inflater.next_in = const_cast<Bytef*>(data);
                    inflater.avail_in = static_cast<uInt>(available);
                }
                inflater.next_out = m_output.data();
                inflater.avail_out = static_cast<uInt>(m_output.size());
                const int status = inflate(&inflater, Z_NO_FLUSH);
                // Z_BUF_ERROR is passed over only when the call produced output. Once both buffer
                // and file are used up, a call produces nothing, and the loop ends as damage
                // instead of turning forever.
                const std::size_t produced = m_output.size() - inflater.avail_out;
                if (status == Z_STREAM_END)
                    ended = true;
                else if (status != Z_OK && !(status == Z_BUF_ERROR && produced > 0)) {
                    result = AMP_ERROR_DAMAGED; // bad data, or the data ran out before its end
                    break;
                }
                // The final call can return Z_STREAM_END together with output, so that piece is
                // still counted and written before the loop ends.
                crc = crc32(crc, m_output.data(), static_cast<uInt>(produced));
                if (produced > 0)
                    result = sink.Write(m_output.data(), produced);
            }
            inflateEnd(&inflater);
        }
    }
    // The data reached the output before its checksum was known, so a mismatch has to end in Abort
    // instead of Finish.
    if (result == AMP_OK && crc != stream.crc)
        result = AMP_ERROR_DAMAGED;
    if (result == AMP_OK)
        result = sink.Finish();
    else
        sink.Abort();
    return true;
}

std::int32_t ZipArchive::StartDecode(const AMP_FileInfo& record, const AMP_DecodeOutput& output,
                                     std::unique_ptr<Step>& step)
{
    const auto index = FindMember(m_members, record);
    if (!index)
        return kErrorNoMember;
    const ArchiveMember& member = m_members[*index];
    if (output.buffer == nullptr || member.directory)
        return kErrorBadRequest;
    // Progress is reported in a signed 32-bit number, which holds at most 2,147,483,647.
    if (member.size > INT32_MAX)
        return kErrorTooLarge;

    std::unique_ptr<Step> started(new Step);
    started->m_zip = m_zip;
    if (const std::int32_t result = started->m_output.Begin(output, member, record.size); result != AMP_OK)
        return result;
    int error = 0;
    // The step has its own reader because m_reader is discarded by the next Reload. Stored in the
    // step at once, it is released by the destructor when a later check returns early.
    started->m_reader = m_zip->open(m_path.c_str(), ZIP_RDONLY, &error);
    if (started->m_reader == nullptr)
        return OpenResult(error);
    // The step's own reader must still show this member where the listing put it.
    if (!SameEntry(started->m_reader, member))
        return AMP_ERROR_DAMAGED;
    if (const std::int32_t result = OpenMember(started->m_reader, member, record, started->m_file); result != AMP_OK)
        return result;
    started->m_encrypted = member.encrypted;
    step = std::move(started);
    return AMP_OK;
}

// The member's file is closed first, because it belongs to the reader.
ZipArchive::Step::~Step()
{
    if (m_file != nullptr)
        m_zip->fclose(m_file);
    if (m_reader != nullptr)
        m_zip->discard(m_reader);
}

// Each call reads until at least 256 KiB have come out, the member ends or something fails. After
// an end or a failure it only repeats the outcome.
std::int32_t ZipArchive::Step::Next(AMP_DecodeStep& progress)
{
    if (!m_finished && m_failure == AMP_OK) {
        m_chunk.resize(kBlockSize);
        std::size_t produced = 0;
        while (produced < kStepSize && !m_finished && m_failure == AMP_OK) {
            const zip_int64_t done = m_zip->fread(m_file, m_chunk.data(), m_chunk.size());
            if (done < 0) {
                const bool checksum = m_zip->errorCodeZip(m_zip->fileGetError(m_file)) == ZIP_ER_CRC;
                m_failure = checksum && m_encrypted ? AMP_ERROR_PASSWORD : AMP_ERROR_DAMAGED;
            } else if (done == 0) {
                m_failure = m_output.Finish();
                m_finished = m_failure == AMP_OK;
            } else {
                m_failure = m_output.Write(m_chunk.data(), static_cast<std::size_t>(done));
                produced += static_cast<std::size_t>(done);
            }
        }
    }
    progress.available = static_cast<std::int32_t>(m_output.Written());
    progress.finished = m_finished ? 1 : 0;
    return m_failure;
}

// The first encrypted member that libzip can decrypt speaks for the whole archive; it is opened
// but not read. Without such a member nothing contradicts the password, so an empty archive
// accepts any.
bool ZipArchive::PasswordOpensArchive(const std::string& password)
{
    for (const ArchiveMember& member : m_members) {
        if (!member.encrypted || !member.readableEncryption)
            continue;
        zip_t* reader = nullptr;
        if (Reader(reader) != AMP_OK || !SameEntry(reader, member))
            return false;
        zip_file_t* file = nullptr;
        const std::int32_t result = TryOpen(reader, member, password, file);
        if (file != nullptr)
            m_zip->fclose(file);
        return result == AMP_OK;
    }
    return true;
}

// AMP_OK with an empty password means that the new members go in unencrypted. A password fixed by
// Create is used untested; a remembered one must still open the archive, and only when it does not
// is the host asked.
std::int32_t ZipArchive::PasswordForAdding(std::string& password)
{
    password.clear();
    if (m_passwordFixed) {
        password = m_password;
        return AMP_OK;
    }
    // An archive with encrypted members stays protected; an empty one may be a protected
    // container, so its owner is asked. Members join an archive in the clear only otherwise.
    if (!m_hasEncrypted && !m_members.empty())
        return AMP_OK;
    if (!m_password.empty() && PasswordOpensArchive(m_password)) {
        password = m_password;
        return AMP_OK;
    }
    std::string answer;
    // Without an answer the addition fails only if the archive already holds encrypted members. An
    // empty archive is then filled in the clear, as password is still empty.
    const std::int32_t asked = AskPassword(m_callback, m_context, AMP_PASSWORD_FOR_ADD, m_path, answer);
    if (asked != AMP_OK)
        return m_hasEncrypted ? asked : AMP_OK;
    if (!PasswordOpensArchive(answer)) {
        WipeString(answer);
        return AMP_ERROR_PASSWORD;
    }
    m_password = answer;
    password = std::move(answer);
    return AMP_OK;
}

// The edits are only recorded in the writer until it closes, so an error from apply discards them
// together and leaves the file as it was. After a commit the listing is rebuilt, because deletions
// shift the positions.
std::int32_t ZipArchive::Change(const std::function<std::int32_t(zip_t* writer)>& apply,
                                AMP_ProgressCallback progressCallback, std::intptr_t context)
{
    int error = 0;
    zip_t* writer = m_zip->open(m_path.c_str(), 0, &error);
    if (writer == nullptr)
        return OpenResult(error);
    if (const std::int32_t result = apply(writer); result != AMP_OK) {
        m_zip->discard(writer);
        return result;
    }
    if (LiveEntries(*m_zip, writer) == 0) {
        // libzip removes an archive left without members; an empty archive is kept instead.
        m_zip->discard(writer);
        if (!WriteFileSafely(m_path, kEmptyArchive, sizeof kEmptyArchive))
            return AMP_ERROR_WRITE;
        return Reload();
    }
    // Handed to libzip by address, which holds because the writer is closed or discarded before
    // this function returns. The 0.01 asks for a report at about each hundredth of the work.
    CommitProgress progress{progressCallback, context};
    m_zip->registerProgressCallback(writer, 0.01, ReportCommitProgress, nullptr, &progress);
    m_zip->registerCancelCallback(writer, CommitCancelled, nullptr, &progress);
    // A failed close leaves the writer allocated, so it still has to be discarded.
    if (m_zip->close(writer) != 0) {
        m_zip->discard(writer);
        return progress.cancelled ? AMP_ERROR_CANCELLED : AMP_ERROR_WRITE;
    }
    return Reload();
}

// The record is looked up in the listing, and the writer must show the same name at that position;
// otherwise the change would hit a different member.
std::int32_t ZipArchive::FindForChange(const AMP_FileInfo* record, zip_t* writer, std::uint64_t& position)
{
    if (record == nullptr)
        return kErrorBadRequest;
    const auto index = FindMember(m_members, *record);
    if (!index)
        return kErrorNoMember;
    const ArchiveMember& member = m_members[*index];
    if (!SameEntry(writer, member))
        return AMP_ERROR_DAMAGED; // the archive changed since it was listed
    position = member.position;
    return AMP_OK;
}

std::int32_t ZipArchive::Add(const ZipAddParams* params, const AMP_AddRequest& request, std::uint64_t* added)
{
    if (request.diskPaths == nullptr || request.memberPaths == nullptr)
        return kErrorBadRequest;
    ZipAddParams settings = kDefaultZipAddParams;
    if (params != nullptr) {
        // The copy below reads a whole ZipAddParams, so a smaller size is refused before it. A
        // level outside 1 to 9, such as 0 or 12, is replaced by the default.
        if (params->size < sizeof(ZipAddParams))
            return kErrorBadRequest;
        settings = *params;
        if (settings.compressionLevel < 1 || settings.compressionLevel > 9)
            settings.compressionLevel = kDefaultZipAddParams.compressionLevel;
    }

    struct Item {
        std::string disk;
        std::string member;
        bool folder;
    };
    std::vector<Item> items;
    // Both arrays must end with a null pointer at the same index. The whole request is checked
    // before a password is asked for or the archive opened, so one bad path stops it with nothing
    // changed.
    for (std::size_t i = 0; request.diskPaths[i] != nullptr || request.memberPaths[i] != nullptr; ++i) {
        if (request.diskPaths[i] == nullptr || request.memberPaths[i] == nullptr || i >= kMaxRequestItems)
            return kErrorBadRequest;
        struct stat status {};
        if (::stat(request.diskPaths[i], &status) != 0 || !(S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)))
            return kErrorSource; // nothing else is read: a pipe would never end
        const bool folder = S_ISDIR(status.st_mode);
        const std::string_view wanted = request.memberPaths[i];
        auto name = NormaliseMemberName(wanted, folder);
        // A name that ToValidUtf8 would alter is refused, since the member would otherwise get a
        // name the host did not ask for.
        if (!name || ToValidUtf8(wanted) != wanted)
            return kErrorName;
        items.push_back({request.diskPaths[i], std::move(*name), folder});
    }
    if (items.empty())
        return AMP_OK;

    std::string password;
    if (const std::int32_t result = PasswordForAdding(password); result != AMP_OK)
        return result;
    const zip_uint16_t encryption = settings.encryption == 1 ? ZIP_EM_TRAD_PKWARE : ZIP_EM_AES_256;

    const std::int32_t result = Change(
        [&](zip_t* writer) -> std::int32_t {
            for (const Item& item : items) {
                if (item.folder) {
                    // A folder already in the archive is left as it is, whereas a file replaces
                    // the member of the same name.
                    if (m_zip->nameLocate(writer, item.member.c_str(), 0) >= 0)
                        continue;
                    if (m_zip->dirAdd(writer, item.member.c_str(), ZIP_FL_ENC_UTF_8) < 0)
                        return AMP_ERROR_WRITE;
                    continue;
                }
                // Start 0 and length 0 take the whole file. libzip reads it while the writer
                // closes, so the disk file has to stay in place until Change has committed.
                zip_source_t* source = m_zip->sourceFile(writer, item.disk.c_str(), 0, 0);
                if (source == nullptr)
                    return kErrorSource;
                const zip_int64_t index =
                    m_zip->fileAdd(writer, item.member.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
                if (index < 0) {
                    // libzip takes over the source only when the member was added; after a failure
                    // it is still ours to free.
                    m_zip->sourceFree(source);
                    return AMP_ERROR_WRITE;
                }
                const auto position = static_cast<zip_uint64_t>(index);
                const zip_int32_t method = settings.method == 1 ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
                if (m_zip->setFileCompression(writer, position, method,
                                             static_cast<zip_uint32_t>(settings.compressionLevel)) != 0)
                    return AMP_ERROR_WRITE;
                if (!password.empty() && m_zip->fileSetEncryption(writer, position, encryption, password.c_str()) != 0)
                    return kErrorEncryption;
            }
            return AMP_OK;
        },
        request.progressCallback, request.context);
    WipeString(password);
    // The count covers the whole request, folders that were already present included.
    if (result == AMP_OK && added != nullptr)
        *added = items.size();
    return result;
}

std::int32_t ZipArchive::Delete(const AMP_DeleteRequest& request)
{
    if (request.count < 0 || static_cast<std::size_t>(request.count) > kMaxRequestItems ||
        (request.count > 0 && request.files == nullptr))
        return kErrorBadRequest;
    // Indices stay fixed until the writer closes, so one deletion does not shift the positions of
    // the next. One record that is not found undoes the whole request, and deleting the last
    // member leaves an empty archive.
    return Change(
        [&](zip_t* writer) -> std::int32_t {
            std::set<std::uint64_t> positions;
            for (std::int32_t i = 0; i < request.count; ++i) {
                std::uint64_t position = 0;
                if (const std::int32_t found = FindForChange(request.files[i], writer, position); found != AMP_OK)
                    return found;
                if (positions.insert(position).second && m_zip->deleteEntry(writer, position) != 0)
                    return AMP_ERROR_WRITE;
            }
            return AMP_OK;
        },
        request.progressCallback, request.context);
}

std::int32_t ZipArchive::Rename(const AMP_RenameRequest& request)
{
    if (request.count < 0 || static_cast<std::size_t>(request.count) > kMaxRequestItems ||
        (request.count > 0 && (request.files == nullptr || request.newNames == nullptr)))
        return kErrorBadRequest;
    return Change(
        [&](zip_t* writer) -> std::int32_t {
            // newNames holds the names one after another, each ended by a zero byte. For "a.txt"
            // and "b.txt" the first view is 5 long and next moves on by 6. The block must hold
            // count names, as no end is checked here.
            const char* next = request.newNames;
            for (std::int32_t i = 0; i < request.count; ++i) {
                const std::string_view wanted(next);
                next += wanted.size() + 1;
                std::uint64_t position = 0;
                if (const std::int32_t found = FindForChange(request.files[i], writer, position); found != AMP_OK)
                    return found;
                // FindForChange has just found this record, so the result can be dereferenced
                // without a test.
                const bool folder = m_members[*FindMember(m_members, *request.files[i])].directory;
                auto name = NormaliseMemberName(wanted, folder);
                if (!name || ToValidUtf8(wanted) != wanted)
                    return kErrorName;
                // Renames take effect in the writer one by one, so a name still held by another
                // member gives ZIP_ER_EXISTS, even if that member is to be renamed later in the
                // request.
                if (m_zip->fileRename(writer, position, name->c_str(), ZIP_FL_ENC_UTF_8) != 0)
                    return m_zip->errorCodeZip(m_zip->getError(writer)) == ZIP_ER_EXISTS ? kErrorName : AMP_ERROR_WRITE;
            }
            return AMP_OK;
        },
        request.progressCallback, request.context);
}

} // namespace orquil::qxm::archive
