// AM_Zip.qxm: zip archives through libzip. Lists, extracts (also members protected with a
// traditional or AES password), creates archives, and adds, replaces, deletes and renames members.
// Handles and decode states are numbers looked up in tables, so a stale one is refused.

#include "qxm/AM_Zip/ZipArchive.h"
#include "platform/qxm/FileVersionNote.h"

#include <new>

// Checks the arguments of the plug-in calls and passes the work on to ZipArchive or to the table
// of stepwise decodes. Opening or creating an archive puts it in the handle table, and later calls
// look it up there by number. Work on an open archive mostly goes through WithArchive, which holds
// that archive's lock. A stepwise decode is started from an archive handle, then stepped and
// stopped by a state number of its own.
QXM_FILE_VERSION(1, 0, 0, 0)

using namespace orquil::qxm::archive;

namespace {

// The written \0 and the literal's own terminator leave two zero bytes after the extension.
const ArchiveFormat kFormats[] = {
    {kZipFormatId, "ZIP archive", "ZIP", "zip\0", AMP_FORMAT_CAN_CREATE | AMP_FORMAT_CAN_CHANGE},
};

HandleTable<ZipArchive>& Handles()
{
    // Built on first use; C++ makes that first construction safe when several threads arrive
    // together.
    static HandleTable<ZipArchive> table;
    return table;
}

StepwiseDecodes<ZipArchive>& DecodeStates()
{
    static StepwiseDecodes<ZipArchive> decodes;
    return decodes;
}

/// Runs body on the archive of a handle under its lock; a handle that is not ours is refused.
template <class Body> std::int32_t WithArchive(std::intptr_t handle, Body body)
{
    // The lookup comes before the lock because the mutex belongs to the archive itself.
    auto archive = Handles().Find(handle);
    if (!archive)
        return kErrorBadRequest;
    return Guarded([&] {
        // Scoped inside the guarded body, so the lock is released when body returns and also when
        // it throws.
        std::lock_guard lock(archive->Mutex());
        return body(*archive);
    });
}

// Static storage, because AMP_GetPlugInInfo hands out the address of g_info and callers read it
// after the call.
PlugInInfo g_info;
std::vector<AMP_FormatInfo> g_formats;

} // namespace

QXM_EXPORT std::int32_t AMP_Init(PlugInHostRecord*)
{
    return AMP_OK;
}

QXM_EXPORT std::int32_t AMP_Free()
{
    // Decodes go before handles, since each was started on an archive taken from the handle table.
    DecodeStates().Clear();
    Handles().Clear();
    return AMP_OK;
}

QXM_EXPORT std::int32_t AMP_GetPlugInInfo(void** info)
{
    if (info == nullptr)
        return kErrorBadRequest;
    return Guarded([&] {
        FillPlugInInfo("Zip archives", kFormats, static_cast<std::int32_t>(std::size(kFormats)), g_info, g_formats);
        *info = &g_info;
        return AMP_OK;
    });
}

QXM_EXPORT std::int32_t AMP_GetError(std::uint32_t code, char* buffer, std::uint32_t size)
{
    return GetErrorText(code, buffer, size);
}

QXM_EXPORT std::int32_t AMP_OpenArchive(const AMP_OpenRequest* request, std::intptr_t* handle)
{
    // An empty path is refused like a null one, before the handle is written.
    if (request == nullptr || handle == nullptr || request->path == nullptr || request->path[0] == '\0')
        return kErrorBadRequest;
    *handle = 0;
    return Guarded([&] {
        std::shared_ptr<ZipArchive> archive;
        const std::int32_t result =
            ZipArchive::Open(request->path, request->passwordCallback, request->context, archive);
        // Only a successful open is registered; after a failure the caller's handle stays 0.
        if (result == AMP_OK)
            *handle = Handles().Add(std::move(archive));
        return result;
    });
}

QXM_EXPORT std::int32_t AMP_CreateArchive(const AMP_CreateRequest* request, std::intptr_t* handle)
{
    if (request == nullptr || handle == nullptr || request->path == nullptr || request->path[0] == '\0')
        return kErrorBadRequest;
    *handle = 0;
    // The handle is already 0 here, so a refused format leaves no old value behind.
    if (request->formatId != kZipFormatId)
        return AMP_ERROR_FORMAT;
    return Guarded([&] {
        std::shared_ptr<ZipArchive> archive;
        const std::int32_t result =
            ZipArchive::Create(request->path, request->passwordCallback, request->password, archive);
        if (result == AMP_OK)
            *handle = Handles().Add(std::move(archive));
        return result;
    });
}

QXM_EXPORT std::int32_t AMP_CloseArchive(std::intptr_t handle, const AMP_CloseRequest*)
{
    // The close request is ignored, and a handle the table cannot remove is reported as a bad
    // request.
    return Handles().Remove(handle) ? AMP_OK : kErrorBadRequest;
}

QXM_EXPORT std::int32_t AMP_GetArchiveInfo(std::intptr_t handle, AMP_ArchiveInfo* info)
{
    if (info == nullptr)
        return kErrorBadRequest;
    return WithArchive(handle, [&](ZipArchive& archive) { return archive.GetInfo(*info); });
}

QXM_EXPORT std::int32_t AMP_FileDecode(std::intptr_t handle, const AMP_FileInfo* member, const AMP_DecodeOutput* output)
{
    if (member == nullptr || output == nullptr)
        return kErrorBadRequest;
    return WithArchive(handle, [&](ZipArchive& archive) { return archive.Decode(*member, *output); });
}

QXM_EXPORT std::int32_t AMP_FileDecodeStart(std::intptr_t handle, std::intptr_t* state, const AMP_FileInfo* member,
                                            const AMP_DecodeOutput* output)
{
    if (state == nullptr || member == nullptr || output == nullptr)
        return kErrorBadRequest;
    *state = 0;
    auto archive = Handles().Find(handle);
    if (!archive)
        return kErrorBadRequest;
    // Does not use WithArchive: no archive lock is taken here, and the found archive is moved into
    // the decode table with the new state.
    return DecodeStates().Start(std::move(archive), *member, *output, *state);
}

QXM_EXPORT std::int32_t AMP_FileDecodeStep(std::intptr_t state, AMP_DecodeStep* progress)
{
    return progress != nullptr ? DecodeStates().Step(state, *progress) : kErrorBadRequest;
}

QXM_EXPORT std::int32_t AMP_FileDecodeStop(std::intptr_t state)
{
    return DecodeStates().Stop(state);
}

QXM_EXPORT std::int32_t AMP_DeleteFiles(std::intptr_t handle, const AMP_DeleteRequest* request)
{
    if (request == nullptr)
        return kErrorBadRequest;
    return WithArchive(handle, [&](ZipArchive& archive) { return archive.Delete(*request); });
}

QXM_EXPORT std::int32_t AMP_AddFiles(std::intptr_t handle, const ZipAddParams* params, const AMP_AddRequest* request,
                                     std::uint64_t* added)
{
    if (request == nullptr)
        return kErrorBadRequest;
    // Null params or added are not refused here; both reach Add as given.
    return WithArchive(handle, [&](ZipArchive& archive) { return archive.Add(params, *request, added); });
}

QXM_EXPORT std::int32_t AMP_RenameFiles(std::intptr_t handle, const AMP_RenameRequest* request)
{
    if (request == nullptr)
        return kErrorBadRequest;
    return WithArchive(handle, [&](ZipArchive& archive) { return archive.Rename(*request); });
}

QXM_EXPORT std::int32_t AMP_GetDefaultAddParams(std::uint32_t formatId, std::uint32_t* size, void* buffer)
{
    if (size == nullptr)
        return kErrorBadRequest;
    if (formatId != kZipFormatId)
        return AMP_ERROR_FORMAT;
    // Lets a caller ask for the size first: a null buffer, or a *size of 0, gets the needed size
    // back with the error, and a second call with that much room succeeds. A larger buffer is
    // accepted, and *size then drops to the bytes written.
    if (buffer == nullptr || *size < sizeof(ZipAddParams)) {
        *size = sizeof(ZipAddParams);
        return AMP_ERROR_BUFFER_TOO_SMALL;
    }
    *static_cast<ZipAddParams*>(buffer) = kDefaultZipAddParams;
    *size = sizeof(ZipAddParams);
    return AMP_OK;
}
