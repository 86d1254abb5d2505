// The AMP_ entry points of the read-only libarchive plug-ins (AM_Archive.qxm, AM_CAB.qxm).
// Handles and decode states are numbers looked up in tables, so a stale one is refused.

#include "qxm/AM_Archive/LibArchivePlugIn.h"

#include <new>

using namespace orquil::qxm::archive;

namespace {

// The table is built on the first call and shared by the entry points below. The host holds only a
// number, which each call looks up again.
HandleTable<LibArchiveHandle>& Handles()
{
    static HandleTable<LibArchiveHandle> table;
    return table;
}

StepwiseDecodes<LibArchiveHandle>& DecodeStates()
{
    static StepwiseDecodes<LibArchiveHandle> decodes;
    return decodes;
}

PlugInInfo g_info;
std::vector<AMP_FormatInfo> g_formats;

} // namespace

QXM_EXPORT std::int32_t AMP_Init(PlugInHostRecord*)
{
    return AMP_OK;
}

// Decodes under way are dropped before the archives, because each was started with a share in its
// archive.
QXM_EXPORT std::int32_t AMP_Free()
{
    DecodeStates().Clear();
    Handles().Clear();
    return AMP_OK;
}

QXM_EXPORT std::int32_t AMP_GetPlugInInfo(void** info)
{
    if (info == nullptr)
        return kErrorBadRequest;
    return Guarded([&] {
        const LibArchivePlugInDescription& plugIn = ThisPlugIn();
        // The host is handed the address of g_info, not a copy, so the record has to outlive this
        // call. A later call fills the same two globals again.
        FillPlugInInfo(plugIn.displayName, plugIn.formats, plugIn.formatCount, g_info, g_formats);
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
    if (request == nullptr || handle == nullptr || request->path == nullptr || request->path[0] == '\0')
        return kErrorBadRequest;
    *handle = 0;
    return Guarded([&] {
        // The archive enters the table only after Open has read the listing. If Open fails, the
        // shared pointer frees it here and the host's handle keeps the 0 set above.
        auto archive = std::make_shared<LibArchiveHandle>(request->path, ThisPlugIn().setup);
        if (const std::int32_t result = archive->Open(); result != AMP_OK)
            return result;
        *handle = Handles().Add(std::move(archive));
        return AMP_OK;
    });
}

QXM_EXPORT std::int32_t AMP_CloseArchive(std::intptr_t handle, const AMP_CloseRequest*)
{
    // The first close takes the number out of the table, so closing it again gives
    // kErrorBadRequest.
    return Handles().Remove(handle) ? AMP_OK : kErrorBadRequest;
}

QXM_EXPORT std::int32_t AMP_GetArchiveInfo(std::intptr_t handle, AMP_ArchiveInfo* info)
{
    auto archive = Handles().Find(handle);
    if (!archive || info == nullptr)
        return kErrorBadRequest;
    return Guarded([&] {
        std::lock_guard lock(archive->Mutex());
        return archive->GetInfo(*info);
    });
}

QXM_EXPORT std::int32_t AMP_FileDecode(std::intptr_t handle, const AMP_FileInfo* member, const AMP_DecodeOutput* output)
{
    auto archive = Handles().Find(handle);
    if (!archive || member == nullptr || output == nullptr)
        return kErrorBadRequest;
    return Guarded([&] {
        // Whole-member decodes of one handle move the same cursor; two at once would pull the
        // reader off each other's entry. The lock is declared after the share in the archive and
        // so is released before it.
        std::lock_guard lock(archive->Mutex());
        return archive->Decode(*member, *output);
    });
}

QXM_EXPORT std::int32_t AMP_FileDecodeStart(std::intptr_t handle, std::intptr_t* state, const AMP_FileInfo* member,
                                            const AMP_DecodeOutput* output)
{
    if (state == nullptr || member == nullptr || output == nullptr)
        return kErrorBadRequest;
    *state = 0;
    // The state is already 0 here, so a stale handle leaves the host no number to step or stop.
    auto archive = Handles().Find(handle);
    if (!archive)
        return kErrorBadRequest;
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
