#pragma once
// The records that the archive entries (AMP_) exchange, byte for byte. The format table itself is
// AMP_FormatInfo in PlugInInterface.h. Every path and name is an 8-bit string in the ANSI code
// page (UTF-8 here); member paths use '/' between folders, and a directory's path ends with '/'.
//
// Entry points, in the order the host binds them, with their arguments:
//   AMP_OpenArchive     (const AMP_OpenRequest*, std::intptr_t* outHandle)
//   AMP_CloseArchive    (handle, const AMP_CloseRequest*)
//   AMP_GetArchiveInfo  (handle, AMP_ArchiveInfo*)
//   AMP_FileDecode      (handle, const AMP_FileInfo* member, const AMP_DecodeOutput*)
//   AMP_FileDecodeStart (handle, std::intptr_t* outState, const AMP_FileInfo* member, const AMP_DecodeOutput*)
//   AMP_FileDecodeStep  (state, AMP_DecodeStep*)
//   AMP_FileDecodeStop  (state)
//   AMP_CreateArchive   (const AMP_CreateRequest*, std::intptr_t* outHandle)
//   AMP_DeleteFiles     (handle, const AMP_DeleteRequest*)
//   AMP_AddFiles        (handle, const void* addParams or null, const AMP_AddRequest*, std::uint64_t* outValue)
//   AMP_RenameFiles     (handle, const AMP_RenameRequest*)
//   AMP_GetDefaultAddParams (std::uint32_t formatId, std::uint32_t* inOutSize, void* buffer or null)

#include "platform/qxm/PlugInInterface.h"

#include <cstddef>
#include <cstdint>

// Results that the archive folders act on; the others of -1 to -999 have the host's texts.
inline constexpr std::int32_t AMP_OK = 0;
inline constexpr std::int32_t AMP_ERROR_FORMAT = -1;           // not an archive of this plug-in
inline constexpr std::int32_t AMP_ERROR_OPEN = -3;             // the file could not be opened
inline constexpr std::int32_t AMP_ERROR_DAMAGED = -4;          // truncated or damaged archive
inline constexpr std::int32_t AMP_ERROR_BUFFER_TOO_SMALL = -5; // call again with the size returned
inline constexpr std::int32_t AMP_ERROR_PASSWORD = -6;         // password needed or wrong: ask and retry
inline constexpr std::int32_t AMP_ERROR_NOT_SUPPORTED = -7;
inline constexpr std::int32_t AMP_ERROR_CANCELLED = -9; // no password given, or the progress call-back said stop
inline constexpr std::int32_t AMP_ERROR_WRITE = -11;    // the archive could not be written
inline constexpr std::int32_t AMP_ERROR_UNHANDLED = -13;

/// Flags of the password call-back.
inline constexpr std::int32_t AMP_PASSWORD_ARCHIVE = 0x1; // the archive's password
inline constexpr std::int32_t AMP_PASSWORD_MEMBER = 0x4;  // the password of the named member
inline constexpr std::int32_t AMP_PASSWORD_FOR_ADD = 0x8; // the archive's password, for members being added
inline constexpr std::int32_t AMP_PASSWORD_WRONG = 0x10;  // with 4 or 1: the password given before was wrong

extern "C" {
/// Fills buffer (bufferSize bytes, zeroed by the host) with a password: 0, -9 when there is none,
/// -13 for flags it does not handle. The context is the open request's, pointer-sized.
using AMP_PasswordCallback = std::int32_t (*)(std::intptr_t context, std::int32_t flags, const char* name,
                                              std::int32_t bufferSize, char* buffer);
/// Progress of add, delete, rename and decode requests: 0 tells the plug-in to stop.
using AMP_ProgressCallback = std::int32_t (*)(std::intptr_t context, std::int32_t value, std::int64_t done,
                                              std::int64_t total);
}

/// First argument of AMP_OpenArchive.
struct AMP_OpenRequest {
    std::uint32_t flags; // the archive folder sets bit value 1
    std::uint32_t reserved4;
    const char* path;
    AMP_PasswordCallback passwordCallback; // may be null; kept for the life of the handle
    std::intptr_t context;
};
static_assert(sizeof(AMP_OpenRequest) == 32 && offsetof(AMP_OpenRequest, path) == 8);
static_assert(offsetof(AMP_OpenRequest, passwordCallback) == 16 && offsetof(AMP_OpenRequest, context) == 24);

/// First argument of AMP_CreateArchive: a new, empty archive at the path.
struct AMP_CreateRequest {
    std::int32_t flags;
    std::uint32_t reserved4;
    const char* path;
    std::uint32_t formatId; // "ZIP" for zip archives
    std::uint32_t reserved20;
    AMP_PasswordCallback passwordCallback; // may be null
    const char* password;                  // members added through this handle are encrypted with it; may be null
};
static_assert(sizeof(AMP_CreateRequest) == 40 && offsetof(AMP_CreateRequest, path) == 8);
static_assert(offsetof(AMP_CreateRequest, formatId) == 16 && offsetof(AMP_CreateRequest, passwordCallback) == 24);
static_assert(offsetof(AMP_CreateRequest, password) == 32);

/// Second argument of AMP_CloseArchive: three words, zeroed by the host.
struct AMP_CloseRequest {
    std::uint64_t reserved[3];
};
static_assert(sizeof(AMP_CloseRequest) == 24);

/// Member flags.
inline constexpr std::uint32_t AMP_FILE_DIRECTORY = 0x1;
inline constexpr std::uint32_t AMP_FILE_ENCRYPTED = 0x100;

/// One member of an archive. The host copies the records and hands its copies back; the plug-in
/// finds the member by its path (memberIndex is only a hint, checked against the path).
struct AMP_FileInfo {
    std::uint32_t flags;
    std::uint32_t memberIndex;   // the plug-in's own number of the member
    std::uint64_t fullSize;      // uncompressed size in 64 bits
    std::uint8_t reserved16[36]; // zero
    std::uint32_t size;          // uncompressed size, 0xFFFFFFFF from 4 GiB up
    std::uint64_t lastWriteTime; // FILETIME (100 ns since 1601, UTC); 0 when unknown
    char name[260];              // member path; a directory's ends with '/'
    std::uint8_t reserved324[4];
    char password[40]; // password of an encrypted member, filled by the host before extraction
};
static_assert(sizeof(AMP_FileInfo) == 368 && offsetof(AMP_FileInfo, memberIndex) == 4);
static_assert(offsetof(AMP_FileInfo, fullSize) == 8 && offsetof(AMP_FileInfo, size) == 52);
static_assert(offsetof(AMP_FileInfo, lastWriteTime) == 56 && offsetof(AMP_FileInfo, name) == 64);
static_assert(offsetof(AMP_FileInfo, password) == 328);

/// Second argument of AMP_GetArchiveInfo, zeroed by the host. The records stay the plug-in's
/// until the next call on the handle that changes the archive or reads the information again.
struct AMP_ArchiveInfo {
    std::int32_t value0;
    std::int32_t count;
    const AMP_FileInfo* files;
};
static_assert(sizeof(AMP_ArchiveInfo) == 16 && offsetof(AMP_ArchiveInfo, count) == 4);
static_assert(offsetof(AMP_ArchiveInfo, files) == 8);

/// Where AMP_FileDecode and AMP_FileDecodeStart put a member: a file (written whole or not at
/// all) or a memory buffer of the member's size (the record's size field).
struct AMP_DecodeOutput {
    std::int32_t flags;
    std::uint32_t reserved4;
    const char* path; // destination file, or null
    void* buffer;     // memory buffer, or null
    AMP_ProgressCallback progressCallback;
    std::intptr_t context;
};
static_assert(sizeof(AMP_DecodeOutput) == 40 && offsetof(AMP_DecodeOutput, path) == 8);
static_assert(offsetof(AMP_DecodeOutput, buffer) == 16 && offsetof(AMP_DecodeOutput, progressCallback) == 24);
static_assert(offsetof(AMP_DecodeOutput, context) == 32);

/// Second argument of AMP_FileDecodeStep, zeroed by the host.
struct AMP_DecodeStep {
    std::int32_t finished;  // out: 1 once the whole member is in the buffer
    std::int32_t available; // out: bytes of the member in the buffer so far
    std::uint8_t reserved8[24];
};
static_assert(sizeof(AMP_DecodeStep) == 32 && offsetof(AMP_DecodeStep, available) == 4);

/// Third argument of AMP_AddFiles: disk paths and member paths, each list ended by a null
/// pointer. A disk path that is a folder adds a directory member.
struct AMP_AddRequest {
    std::uint64_t flags;
    const char* const* diskPaths;
    const char* const* memberPaths;
    AMP_ProgressCallback progressCallback; // may be null
    std::intptr_t context;
};
static_assert(sizeof(AMP_AddRequest) == 40 && offsetof(AMP_AddRequest, diskPaths) == 8);
static_assert(offsetof(AMP_AddRequest, memberPaths) == 16 && offsetof(AMP_AddRequest, progressCallback) == 24);

/// Second argument of AMP_DeleteFiles.
struct AMP_DeleteRequest {
    std::int32_t flags;
    std::int32_t count;
    const AMP_FileInfo* const* files;
    AMP_ProgressCallback progressCallback; // may be null
    std::intptr_t context;
};
static_assert(sizeof(AMP_DeleteRequest) == 32 && offsetof(AMP_DeleteRequest, files) == 8);
static_assert(offsetof(AMP_DeleteRequest, progressCallback) == 16 && offsetof(AMP_DeleteRequest, context) == 24);

/// Second argument of AMP_RenameFiles: newNames holds one zero-terminated name per record, one
/// after the other, in the order of the records.
struct AMP_RenameRequest {
    std::int32_t flags;
    std::int32_t count;
    const AMP_FileInfo* const* files;
    const char* newNames;
    AMP_ProgressCallback progressCallback; // may be null
    std::intptr_t context;
};
static_assert(sizeof(AMP_RenameRequest) == 40 && offsetof(AMP_RenameRequest, newNames) == 16);
static_assert(offsetof(AMP_RenameRequest, progressCallback) == 24 && offsetof(AMP_RenameRequest, context) == 32);

/// Format flags of archive formats (offset 0 of AMP_FormatInfo).
inline constexpr std::uint32_t AMP_FORMAT_CAN_CREATE = 0x1; // AMP_CreateArchive makes archives of the format
inline constexpr std::uint32_t AMP_FORMAT_CAN_CHANGE = 0x4; // members can be added, deleted and renamed

/// FILETIME of a POSIX time in seconds (0 for times before 1601).
constexpr std::uint64_t AmpFileTimeFromUnix(std::int64_t seconds)
{
    constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
    return seconds < -kSecondsFrom1601To1970 ? 0
                                             : static_cast<std::uint64_t>(seconds + kSecondsFrom1601To1970) * 10000000u;
}
static_assert(AmpFileTimeFromUnix(0) == 116444736000000000ull);
