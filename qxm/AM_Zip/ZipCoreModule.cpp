// AM_ZipCore.so: hands the zip plug-in the libzip functions it calls. Its one export.

#include "qxm/AM_Zip/ZipLibrary.h"

namespace {

// Builds one constant table of libzip function pointers, headed by its own size and a version
// number, and returns its address through a C-linkage export. The entries are positional, so their
// order must match the fields of ZipFunctions.
const orquil::qxm::archive::ZipFunctions kFunctions{
    sizeof(orquil::qxm::archive::ZipFunctions),
    orquil::qxm::archive::kZipFunctionsVersion,
    zip_open,
    zip_close,
    zip_discard,
    zip_delete,
    zip_dir_add,
    zip_encryption_method_supported,
    zip_error_clear,
    zip_error_code_zip,
    zip_fclose,
    zip_file_add,
    zip_file_get_error,
    zip_file_rename,
    zip_file_set_encryption,
    zip_fopen_index,
    zip_fopen_index_encrypted,
    zip_fread,
    zip_get_error,
    zip_get_name,
    zip_get_num_entries,
    zip_name_locate,
    zip_register_cancel_callback_with_state,
    zip_register_progress_callback_with_state,
    zip_set_file_compression,
    zip_source_file,
    zip_source_free,
};

} // namespace

extern "C" __attribute__((visibility("default"))) const orquil::qxm::archive::ZipFunctions* OrquilZipFunctions()
{
    // Static storage keeps this pointer valid while the library stays loaded.
    return &kFunctions;
}
