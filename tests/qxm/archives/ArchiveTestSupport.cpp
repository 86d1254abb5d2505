/*
 * Loads archive plug-in libraries for the tests and builds the small archives they are tried on.
 * ArchivePlugIn resolves the entry points and initialises the library; its short methods then fill
 * the request records for opening, listing, extracting and closing, with the handle from Open
 * passed to the others. Zip and tar files are written through libzip and libarchive, while both
 * RAR forms are put together from bytes: a body is built first, then wrapped in a block with its
 * size and checksum. Those two builders return the bytes and leave writing the file to the caller.
 */
#include "ArchiveTestSupport.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

namespace orquil::qxm::test {

namespace {

// Takes the function pointer type from the slot, so the cast always matches the member's
// declaration. A symbol the library lacks leaves the slot null.
template <class F> void Bind(void* library, const char* name, F& slot)
{
    slot = reinterpret_cast<F>(::dlsym(library, name));
}

// Appends the low bytes of the value, least significant first: 0x1234 in two bytes becomes 34 12.
// Higher bytes are dropped.
void PutLe(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Wraps a body in a RAR 4 block header. The checksum covers everything after itself, so the rest
// is built first and the low 16 bits of its CRC32 are put in front.
std::string RarBlock(std::uint8_t type, std::uint16_t flags, const std::string& body)
{
    std::string header;
    header.push_back(static_cast<char>(type));
    PutLe(header, flags, 2);
    // The size counts the whole header: checksum 2, type 1, flags 2, this field 2, then the body.
    // A six-byte body gives 13. Member data that follows the block is not counted.
    PutLe(header, 2 + 1 + 2 + 2 + body.size(), 2);
    header += body;
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(header.data()), static_cast<uInt>(header.size()));
    std::string block;
    PutLe(block, crc & 0xFFFF, 2);
    return block + header;
}

/// The UTF-16 code units of a UTF-8 name (characters of the basic plane only).
std::vector<std::uint16_t> Utf16Of(const std::string& name)
{
    std::vector<std::uint16_t> units;
    for (std::size_t i = 0; i < name.size();) {
        const auto lead = static_cast<std::uint8_t>(name[i]);
        // The lead byte alone decides the length, so the name must be valid UTF-8 without
        // four-byte characters. For C3 A9 the lead leaves 3, and 3 << 6 | 0x29 gives 0xE9.
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
        std::uint32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : lead & 0x0F;
        for (int k = 1; k < length; ++k)
            code = code << 6 | (static_cast<std::uint8_t>(name[i + k]) & 0x3F);
        units.push_back(static_cast<std::uint16_t>(code));
        i += length;
    }
    return units;
}

/// A RAR 4 name field: the name as plain ASCII (others as '_'), and for a name beyond ASCII a zero
/// byte and the name's UTF-16 in the format's encoding, every unit written whole.
std::string RarName(const std::string& name, bool& unicode)
{
    // Also tells the caller which form was written, since the block's flags must announce the
    // two-part form.
    unicode = std::any_of(name.begin(), name.end(), [](char c) { return static_cast<std::uint8_t>(c) >= 0x80; });
    if (!unicode)
        return name;
    const std::vector<std::uint16_t> units = Utf16Of(name);
    std::string field;
    for (std::uint16_t unit : units)
        field.push_back(unit < 0x80 ? static_cast<char>(unit) : '_');
    field.push_back('\0');
    field.push_back('\0'); // high byte for the one-byte forms, unused here
    for (std::size_t i = 0; i < units.size(); ++i) {
        // Each unit has two bits in the flag byte, and binary 10 means a full two-byte unit. A
        // last group of fewer than four still gets its own byte: five units take two flag bytes
        // and ten bytes of data.
        if (i % 4 == 0)
            field.push_back(static_cast<char>(0xAA)); // four two-byte units follow
        PutLe(field, units[i], 2);
    }
    return field;
}

/// A RAR 5 variable-length number.
void PutVint(std::string& out, std::uint64_t value)
{
    // Seven bits go into each byte, lowest first, and the top bit says that more follow: 300
    // becomes AC 02. The test comes after the body so that zero still yields one byte.
    do {
        const auto low = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
        out.push_back(static_cast<char>(value != 0 ? low | 0x80 : low));
    } while (value != 0);
}

/// A RAR 5 block: CRC32, size and the header (type onwards).
std::string Rar5Block(const std::string& header)
{
    // The size counts the header only, not itself, but the checksum covers both. The two are
    // therefore joined before the CRC is taken.
    std::string sized;
    PutVint(sized, header.size());
    sized += header;
    std::string block;
    PutLe(block, crc32(0, reinterpret_cast<const Bytef*>(sized.data()), static_cast<uInt>(sized.size())), 4);
    return block + sized;
}

} // namespace

ArchivePlugIn::ArchivePlugIn(const std::string& path)
{
    // RTLD_LOCAL keeps the AMP_ names of several loaded plug-ins apart, and RTLD_NOW makes an
    // unresolved symbol fail here instead of in the middle of a test.
    library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        throw std::runtime_error(std::string("cannot load ") + path + ": " + ::dlerror());
    Bind(library, "AMP_Init", Init);
    Bind(library, "AMP_GetPlugInInfo", GetPlugInInfo);
    Bind(library, "AMP_GetError", GetError);
    Bind(library, "AMP_OpenArchive", OpenArchive);
    Bind(library, "AMP_CloseArchive", CloseArchive);
    Bind(library, "AMP_GetArchiveInfo", GetArchiveInfo);
    Bind(library, "AMP_FileDecode", FileDecode);
    Bind(library, "AMP_FileDecodeStart", FileDecodeStart);
    Bind(library, "AMP_FileDecodeStep", FileDecodeStep);
    Bind(library, "AMP_FileDecodeStop", FileDecodeStop);
    Bind(library, "AMP_CreateArchive", CreateArchive);
    Bind(library, "AMP_DeleteFiles", DeleteFiles);
    Bind(library, "AMP_AddFiles", AddFiles);
    Bind(library, "AMP_RenameFiles", RenameFiles);
    Bind(library, "AMP_GetDefaultAddParams", GetDefaultAddParams);
    PlugInHostRecord host{};
    // Only AMP_Init is required. Any other slot may be null, so a test must know what its plug-in
    // offers before it calls one.
    if (Init == nullptr || Init(&host) != 0)
        throw std::runtime_error("AMP_Init failed");
}

ArchivePlugIn::~ArchivePlugIn()
{
    // AMP_Free is optional and looked up only here. It has to run before dlclose, which may unmap
    // its code.
    if (auto free = reinterpret_cast<std::int32_t (*)()>(::dlsym(library, "AMP_Free")))
        free();
    ::dlclose(library);
}

std::int32_t ArchivePlugIn::Open(const std::filesystem::path& path, std::intptr_t& handle,
                                 AMP_PasswordCallback callback, std::intptr_t context)
{
    const std::string text = path.string();
    AMP_OpenRequest request{1, 0, text.c_str(), callback, context};
    // Cleared first, so that a failed open which leaves the handle alone does not show a stale
    // value.
    handle = 0;
    return OpenArchive(&request, &handle);
}

std::vector<AMP_FileInfo> ArchivePlugIn::List(std::intptr_t handle)
{
    AMP_ArchiveInfo info{};
    if (GetArchiveInfo(handle, &info) != 0 || info.count < 0)
        return {};
    // Copies the records, so the result does not depend on the plug-in's own array after the
    // archive is closed.
    return std::vector<AMP_FileInfo>(info.files, info.files + info.count);
}

std::int32_t ArchivePlugIn::ExtractToMemory(std::intptr_t handle, const AMP_FileInfo& record, std::string& bytes)
{
    // The buffer must have its full length before the call, because the plug-in writes through the
    // bare pointer. On failure it may hold zeros or part of the member.
    bytes.assign(record.size, '\0');
    AMP_DecodeOutput output{0, 0, nullptr, bytes.data(), nullptr, 0};
    return FileDecode(handle, &record, &output);
}

std::int32_t ArchivePlugIn::ExtractToFile(std::intptr_t handle, const AMP_FileInfo& record,
                                          const std::filesystem::path& path)
{
    const std::string text = path.string();
    AMP_DecodeOutput output{0, 0, text.c_str(), nullptr, nullptr, 0};
    return FileDecode(handle, &record, &output);
}

std::int32_t ArchivePlugIn::Close(std::intptr_t handle)
{
    AMP_CloseRequest request{};
    return CloseArchive(handle, &request);
}

std::optional<AMP_FileInfo> FindRecord(const std::vector<AMP_FileInfo>& records, const std::string& name)
{
    // Compares whole names exactly and returns a copy of the first match, so a later duplicate is
    // not reached.
    for (const AMP_FileInfo& record : records)
        if (name == record.name)
            return record;
    return std::nullopt;
}

std::vector<std::string> Names(const std::vector<AMP_FileInfo>& records)
{
    std::vector<std::string> names;
    for (const AMP_FileInfo& record : records)
        names.emplace_back(record.name);
    return names;
}

void MakeZip(const std::filesystem::path& path, const std::vector<TestMember>& members, const std::string& password,
             std::uint16_t method)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr)
        throw std::runtime_error("zip_open failed");
    for (const TestMember& member : members) {
        zip_int64_t index = -1;
        if (member.kind == TestMember::Kind::Directory) {
            index = zip_dir_add(archive, member.name.c_str(), 0);
        } else {
            const std::string& data = member.kind == TestMember::Kind::Symlink ? member.linkTarget : member.data;
            // The last argument 0 leaves the bytes with the caller: libzip neither copies nor
            // frees them. It reads them in zip_close, so the members must live until then.
            zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
            index = zip_file_add(archive, member.name.c_str(), source, 0);
            // Unix keeps the file mode in the upper 16 bits of the external attributes. This is
            // what marks the entry as a link; its data is the target path. Links stay unencrypted
            // even when a password is given.
            if (member.kind == TestMember::Kind::Symlink)
                zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16);
            else if (!password.empty())
                zip_file_set_encryption(archive, index, method == 0 ? ZIP_EM_AES_256 : method, password.c_str());
        }
        if (index < 0)
            throw std::runtime_error("cannot add " + member.name);
        // libzip's traditional encryption takes its check byte from the time it had at first.
        if (password.empty())
            zip_file_set_mtime(archive, index, 1600000000, 0);
    }
    // The archive is written only here, so errors in reading, compressing or encrypting the
    // members surface at this call.
    if (zip_close(archive) != 0)
        throw std::runtime_error("zip_close failed");
}

void MakeTar(const std::filesystem::path& path, const std::vector<TestMember>& members, bool gzip)
{
    struct archive* writer = archive_write_new();
    archive_write_set_format_pax_restricted(writer);
    if (gzip)
        archive_write_add_filter_gzip(writer);
    if (archive_write_open_filename(writer, path.c_str()) != ARCHIVE_OK)
        throw std::runtime_error("cannot write tar");
    for (const TestMember& member : members) {
        struct archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, member.name.c_str());
        archive_entry_set_mtime(entry, 1600000000, 0);
        if (member.kind == TestMember::Kind::Directory) {
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
        } else if (member.kind == TestMember::Kind::Symlink) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_perm(entry, 0777);
            archive_entry_set_symlink(entry, member.linkTarget.c_str());
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            // The size goes into the header, which precedes the data, so it must be set before
            // archive_write_header.
            archive_entry_set_size(entry, static_cast<la_int64_t>(member.data.size()));
        }
        archive_write_header(writer, entry);
        if (member.kind == TestMember::Kind::File)
            archive_write_data(writer, member.data.data(), member.data.size());
        archive_entry_free(entry);
    }
    // Writes the end of the archive and flushes the gzip filter; until then the file may be
    // incomplete.
    archive_write_close(writer);
    archive_write_free(writer);
}

std::string MakeStoredRar(const std::vector<TestMember>& members)
{
    // The length is given because the signature contains a zero byte, at which a plain C string
    // would end.
    std::string rar("Rar!\x1A\x07\x00", 7);
    rar += RarBlock(0x73, 0, std::string(6, '\0'));
    // 2020-09-13 12:26:40 as a DOS date and time.
    const std::uint32_t dosTime = ((2020u - 1980u) << 25) | (9u << 21) | (13u << 16) | (12u << 11) | (26u << 5) | 20u;
    for (const TestMember& member : members) {
        const bool directory = member.kind == TestMember::Kind::Directory;
        std::string body;
        // Stored members are not compressed, so both sizes are the same.
        PutLe(body, member.data.size(), 4); // packed size
        PutLe(body, member.data.size(), 4); // unpacked size
        body.push_back(3);                  // made on Unix
        PutLe(body, crc32(0, reinterpret_cast<const Bytef*>(member.data.data()), static_cast<uInt>(member.data.size())),
              4);
        PutLe(body, dosTime, 4);
        body.push_back(20);   // version needed
        body.push_back(0x30); // stored
        bool unicode = false;
        const std::string name = RarName(member.name, unicode);
        PutLe(body, name.size(), 2);
        PutLe(body, directory ? 040755 : 0100644, 4);
        body += name;
        // 0xE0 marks a folder and 0x200 the two-part name from RarName. They combine: a folder
        // with a name beyond ASCII gets 0x82E0.
        const std::uint16_t flags = (directory ? 0x80E0 : 0x8000) | (unicode ? 0x200 : 0);
        // The data follows its block and lies outside the header's checksum; its own CRC32 is in
        // the body.
        rar += RarBlock(0x74, flags, body) + member.data;
    }
    rar += RarBlock(0x7B, 0x4000, {});
    return rar;
}

std::string MakeStoredRar5(const std::vector<TestMember>& members)
{
    std::string rar("Rar!\x1A\x07\x01\x00", 8);
    std::string main;
    PutVint(main, 1); // main archive header
    PutVint(main, 0);
    PutVint(main, 0); // no archive flags
    rar += Rar5Block(main);
    for (const TestMember& member : members) {
        const bool directory = member.kind == TestMember::Kind::Directory;
        std::string extra;
        if (member.kind == TestMember::Kind::HardLink || member.kind == TestMember::Kind::Symlink) {
            std::string record;
            PutVint(record, 5); // file system redirection
            PutVint(record, member.kind == TestMember::Kind::HardLink ? 4 : 1);
            PutVint(record, 0);
            PutVint(record, member.linkTarget.size());
            record += member.linkTarget;
            // The record's size comes first and does not count itself. For the target "a.txt" the
            // record takes four one-byte numbers and five letters, 9 bytes, and the extra area 10.
            PutVint(extra, record.size());
            extra += record;
        }
        std::string header;
        PutVint(header, 2); // file header
        // Bit 0x1 announces the extra area and its size field, which may appear only together. Bit
        // 0x2 is set for every member, so the data size is written even when it is 0.
        PutVint(header, (extra.empty() ? 0 : 0x1) | 0x2);
        if (!extra.empty())
            PutVint(header, extra.size());
        PutVint(header, member.data.size());
        PutVint(header, (directory ? 0x1 : 0) | 0x2 | 0x4); // time and CRC32 present
        PutVint(header, member.data.size());
        PutVint(header, directory ? 040755 : 0100644);
        // Time and checksum are fixed four-byte fields, unlike the variable-length numbers around
        // them.
        PutLe(header, 1600000000, 4); // 2020-09-13 12:26:40 UTC
        PutLe(header,
              crc32(0, reinterpret_cast<const Bytef*>(member.data.data()), static_cast<uInt>(member.data.size())), 4);
        PutVint(header, 0); // stored, version 0
        PutVint(header, 1); // made on Unix
        PutVint(header, member.name.size());
        // The extra area must come last in the header, because a reader finds it by counting back
        // from the header's end.
        header += member.name + extra;
        rar += Rar5Block(header) + member.data;
    }
    std::string end;
    PutVint(end, 5); // end of archive
    PutVint(end, 0);
    PutVint(end, 0);
    rar += Rar5Block(end);
    return rar;
}

// The program's output is discarded. A failed fork or a child ended by a signal gives -1, while a
// failed chdir or execv shows as exit status 127.
int RunIn(const std::filesystem::path& folder, const std::vector<std::string>& argv)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (::chdir(folder.c_str()) != 0)
            ::_exit(127);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        // execv finds the end of the arguments by this null. It does not search PATH, so the first
        // argument must be a path; a relative one is resolved in the new folder.
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveProgram(const std::string& path)
{
    return ::access(path.c_str(), X_OK) == 0;
}

std::string ReadAll(const std::filesystem::path& path)
{
    // A file that cannot be opened yields an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace orquil::qxm::test
