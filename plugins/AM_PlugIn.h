#pragma once
// An archive plug-in (AMP_ entries): lists, extracts, adds, deletes and renames files inside archive files.

#include "plugins/PlugIn.h"
#include "plugins/PlugInInfoCopy.h"

#include <memory>

class AM_PlugIn : public PlugIn {
public:
    enum Entry {
        Init,
        Free,
        GetPlugInInfo,
        GetError,
        ShowPlugInDialog,
        OpenArchive_,
        CloseArchive_,
        GetArchiveInfo_,
        FileDecode_,
        FileDecodeStart_,
        FileDecodeStep_,
        FileDecodeStop_,
        CreateArchive_,
        DeleteFiles_,
        AddFiles_,
        RenameFiles_,
        GetDefaultAddParams_,
        ShowAddParamsDialog,
        Help,
        ErrorHandler,
        EntryCount
    };
    static const PlugInKindDescription kKind;

    explicit AM_PlugIn(PlugInManager* manager = nullptr) : PlugIn(kKind, manager) {}
    ~AM_PlugIn() override { Unload(); }

    bool HasRequiredEntryPoints() override;
    void FreeInfo() override { m_info.reset(); }
    bool HasInfo() const override { return m_info != nullptr; }
    std::u16string GetColumnText(int column, std::size_t room) override;

    /// The host's copy of the information (null when none).
    const FormatInfoCopy* GetInfo() const { return m_info.get(); }
    int GetIconIndex() const override { return GetInfo() ? IconIndexOf(GetInfo()->Head().iconIndex) : -1; }

    std::int32_t GetPlugInInfoWrapper(PlugInInfo** info, bool force = false);
    std::int32_t GetErrorText(std::uint32_t code, char* buffer, std::uint32_t size);
    std::int32_t OpenArchive(std::intptr_t request, std::intptr_t handle);
    std::int32_t CloseArchive(std::intptr_t handle, std::intptr_t value);
    std::int32_t GetArchiveInfo(std::intptr_t handle, std::intptr_t info);
    std::int32_t FileDecode(std::intptr_t handle, std::intptr_t request, std::intptr_t output);
    std::int32_t FileDecodeStart(std::intptr_t handle, std::intptr_t request, std::intptr_t buffer,
                                 std::intptr_t context);
    std::int32_t FileDecodeStep(std::intptr_t context, std::intptr_t value);
    std::int32_t FileDecodeStop(std::intptr_t context);
    std::int32_t CreateArchive(std::intptr_t request, std::intptr_t handle);
    std::int32_t DeleteFiles(std::intptr_t handle, std::intptr_t request);
    std::int32_t AddFiles(std::intptr_t handle, std::intptr_t request, std::intptr_t params, std::intptr_t value);
    std::int32_t RenameFiles(std::intptr_t handle, std::intptr_t request);
    std::int32_t GetDefaultAddParams(std::int32_t value, std::intptr_t size, std::intptr_t buffer);

protected:
    int QueryInfo() override;
    bool AppendInfoChunks(CByteWriter& writer) const override { return m_info->AppendChunks(writer); }
    bool ReadInfoChunks(CByteReader& reader) override;

private:
    std::unique_ptr<FormatInfoCopy> m_info;
};
