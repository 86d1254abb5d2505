/*
 * Declares the entry numbers, the typed calls and the copied device information of a camera
 * plug-in. The base class works through the overrides, while callers use the typed calls.
 * QueryInfo or ReadInfoChunks fills the copy, and FreeInfo drops it.
 */
#pragma once
// A digital camera plug-in (DCP_ entries): folders and files of connected cameras.

#include "plugins/PlugIn.h"
#include "plugins/PlugInInfoCopy.h"

#include <memory>

class DC_PlugIn : public PlugIn {
public:
    // The numbers index kEntryNames and must keep its order. A trailing underscore keeps an
    // enumerator apart from the method of the same name, as both live in the class scope.
    enum Entry {
        Init,
        Free,
        GetPlugInInfo,
        Connect,
        Disconnect_,
        GetDirInfo,
        FreeDirInfo_,
        FreeFileInfo_,
        GetFileInfo_,
        GetFile_,
        GetFileStart,
        GetFileStep,
        GetFileStop,
        DeleteFile_,
        TakePicture,
        TakePictureConfig,
        Help,
        ErrorHandler,
        GetError,
        ShowPlugInDialog,
        EntryCount
    };
    static const PlugInKindDescription kKind;

    explicit DC_PlugIn(PlugInManager* manager = nullptr) : PlugIn(kKind, manager) {}
    // Unload must run before m_info and these overrides are gone, so it is called here and not
    // left to the base destructor.
    ~DC_PlugIn() override { Unload(); }

    bool HasRequiredEntryPoints() override;
    /// The camera entry takes a second value, always 0xFFFFFFFF.
    std::int32_t ShowSettingsDialog(HWND parent) override;
    void FreeInfo() override { m_info.reset(); }
    bool HasInfo() const override { return m_info != nullptr; }
    std::u16string GetColumnText(int column, std::size_t room) override;

    /// The host's copy of the information (null when none).
    const FlatInfoCopy<DCP_DeviceInfo>* GetInfo() const { return m_info.get(); }
    int GetIconIndex() const override { return GetInfo() ? IconIndexOf(GetInfo()->Head().iconIndex) : -1; }

    std::int32_t GetPlugInInfoWrapper(PlugInInfo** info, bool force = false);
    std::int32_t GetErrorText(std::uint32_t code, char* buffer, std::uint32_t size);
    std::int32_t Disconnect(std::intptr_t connection);
    std::int32_t FreeDirInfo(std::intptr_t info);
    std::int32_t GetFileInfo(std::intptr_t connection, std::int32_t value1, std::int32_t value2, std::intptr_t info);
    std::int32_t FreeFileInfo(std::intptr_t info);
    std::int32_t GetFile(std::intptr_t connection, std::int32_t value, std::intptr_t output);
    std::int32_t DeleteFile(std::intptr_t connection, std::int32_t value);

protected:
    int QueryInfo() override;
    // HasInfo() must be true, as m_info is dereferenced unchecked.
    bool AppendInfoChunks(CByteWriter& writer) const override { return m_info->AppendChunks(writer); }
    bool ReadInfoChunks(CByteReader& reader) override;

private:
    // Replaced as a whole, which ends the life of a pointer that GetInfo returned earlier.
    std::unique_ptr<FlatInfoCopy<DCP_DeviceInfo>> m_info;
};
