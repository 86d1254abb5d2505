#pragma once
// The libzip functions the zip plug-in calls, from a small library beside it (AM_ZipCore.so), opened
// at the first archive: libzip links libcrypto, which the loader never unmaps, so a plug-in that
// linked it directly would keep it mapped for the whole run once the host has probed it.

#include <cstdint>
#include <zip.h>

namespace orquil::qxm::archive {

inline constexpr char kZipLibraryFile[] = "AM_ZipCore.so";
inline constexpr char kZipLibraryEntry[] = "OrquilZipFunctions";
inline constexpr std::uint32_t kZipFunctionsVersion = 1;

struct ZipFunctions {
    std::uint32_t size;    // sizeof(ZipFunctions)
    std::uint32_t version; // kZipFunctionsVersion
    decltype(&::zip_open) open;
    decltype(&::zip_close) close;
    decltype(&::zip_discard) discard;
    decltype(&::zip_delete) deleteEntry;
    decltype(&::zip_dir_add) dirAdd;
    decltype(&::zip_encryption_method_supported) encryptionMethodSupported;
    decltype(&::zip_error_clear) errorClear;
    decltype(&::zip_error_code_zip) errorCodeZip;
    decltype(&::zip_fclose) fclose;
    decltype(&::zip_file_add) fileAdd;
    decltype(&::zip_file_get_error) fileGetError;
    decltype(&::zip_file_rename) fileRename;
    decltype(&::zip_file_set_encryption) fileSetEncryption;
    decltype(&::zip_fopen_index) fopenIndex;
    decltype(&::zip_fopen_index_encrypted) fopenIndexEncrypted;
    decltype(&::zip_fread) fread;
    decltype(&::zip_get_error) getError;
    decltype(&::zip_get_name) getName;
    decltype(&::zip_get_num_entries) getNumEntries;
    decltype(&::zip_name_locate) nameLocate;
    decltype(&::zip_register_cancel_callback_with_state) registerCancelCallback;
    decltype(&::zip_register_progress_callback_with_state) registerProgressCallback;
    decltype(&::zip_set_file_compression) setFileCompression;
    decltype(&::zip_source_file) sourceFile;
    decltype(&::zip_source_free) sourceFree;
};

/// The functions, the library opened beside this plug-in's own file at the first call (once, kept
/// open); null when it is missing or not the right one. A failure is tried again at the next call.
const ZipFunctions* ZipLibrary();

} // namespace orquil::qxm::archive
