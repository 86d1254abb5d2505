#pragma once
// Helpers of the archive plug-in tests: a plug-in library opened as the host opens it, its
// entry points, and small archives made in the test.

#include "platform/qxm/ArchivePlugInRecords.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orquil::qxm::test {

/// The AMP_ entry points of one plug-in library (null where it has none).
struct ArchivePlugIn {
    explicit ArchivePlugIn(const std::string& path);
    ~ArchivePlugIn();
    ArchivePlugIn(const ArchivePlugIn&) = delete;
    ArchivePlugIn& operator=(const ArchivePlugIn&) = delete;

    void* library = nullptr;
    std::int32_t (*Init)(PlugInHostRecord*) = nullptr;
    std::int32_t (*GetPlugInInfo)(void**) = nullptr;
    std::int32_t (*GetError)(std::uint32_t, char*, std::uint32_t) = nullptr;
    std::int32_t (*OpenArchive)(const AMP_OpenRequest*, std::intptr_t*) = nullptr;
    std::int32_t (*CloseArchive)(std::intptr_t, const AMP_CloseRequest*) = nullptr;
    std::int32_t (*GetArchiveInfo)(std::intptr_t, AMP_ArchiveInfo*) = nullptr;
    std::int32_t (*FileDecode)(std::intptr_t, const AMP_FileInfo*, const AMP_DecodeOutput*) = nullptr;
    std::int32_t (*FileDecodeStart)(std::intptr_t, std::intptr_t*, const AMP_FileInfo*,
                                    const AMP_DecodeOutput*) = nullptr;
    std::int32_t (*FileDecodeStep)(std::intptr_t, AMP_DecodeStep*) = nullptr;
    std::int32_t (*FileDecodeStop)(std::intptr_t) = nullptr;
    std::int32_t (*CreateArchive)(const AMP_CreateRequest*, std::intptr_t*) = nullptr;
    std::int32_t (*DeleteFiles)(std::intptr_t, const AMP_DeleteRequest*) = nullptr;
    std::int32_t (*AddFiles)(std::intptr_t, const void*, const AMP_AddRequest*, std::uint64_t*) = nullptr;
    std::int32_t (*RenameFiles)(std::intptr_t, const AMP_RenameRequest*) = nullptr;
    std::int32_t (*GetDefaultAddParams)(std::uint32_t, std::uint32_t*, void*) = nullptr;

    /// Opens an archive; the handle through out. Password call-back and context optional.
    std::int32_t Open(const std::filesystem::path& path, std::intptr_t& handle, AMP_PasswordCallback callback = nullptr,
                      std::intptr_t context = 0);
    /// The member records (copies, as the host keeps them); empty when the call fails.
    std::vector<AMP_FileInfo> List(std::intptr_t handle);
    /// Extracts a member into a buffer of its record's size.
    std::int32_t ExtractToMemory(std::intptr_t handle, const AMP_FileInfo& record, std::string& bytes);
    std::int32_t ExtractToFile(std::intptr_t handle, const AMP_FileInfo& record, const std::filesystem::path& path);
    std::int32_t Close(std::intptr_t handle);
};

std::optional<AMP_FileInfo> FindRecord(const std::vector<AMP_FileInfo>& records, const std::string& name);
std::vector<std::string> Names(const std::vector<AMP_FileInfo>& records);

/// A member of an archive made for a test.
struct TestMember {
    enum class Kind { File, Directory, Symlink, HardLink };
    TestMember(std::string name, std::string data = {}, Kind kind = Kind::File, std::string linkTarget = {})
        : name(std::move(name)), data(std::move(data)), kind(kind), linkTarget(std::move(linkTarget))
    {
    }
    std::string name;
    std::string data;
    Kind kind;
    std::string linkTarget;
};

/// Zip archive through libzip; members encrypted with the password and method when one is given.
void MakeZip(const std::filesystem::path& path, const std::vector<TestMember>& members,
             const std::string& password = {}, std::uint16_t method = 0);
/// Tar archive (pax, optionally gzip-compressed) through libarchive's writer.
void MakeTar(const std::filesystem::path& path, const std::vector<TestMember>& members, bool gzip = false);
/// RAR (version 4) archive with stored files, built byte by byte; names beyond ASCII are stored
/// in the format's Unicode form.
std::string MakeStoredRar(const std::vector<TestMember>& members);
/// RAR 5 archive with stored files, built byte by byte; links are file system redirections.
std::string MakeStoredRar5(const std::vector<TestMember>& members);

/// Runs a program in a folder; its exit status (-1 when it cannot start).
int RunIn(const std::filesystem::path& folder, const std::vector<std::string>& argv);
bool HaveProgram(const std::string& path);

std::string ReadAll(const std::filesystem::path& path);

} // namespace orquil::qxm::test
