#pragma once
// An image decoder plug-in (IDP_ entries): opens image files and byte sources and decodes their
// pages whole or step by step.

#include "plugins/PlugIn.h"
#include "plugins/PlugInInfoCopy.h"

#include <atomic>
#include <memory>
#include <vector>

class ID_PlugIn : public PlugIn {
public:
    enum Entry {
        Init,
        Free,
        GetPlugInInfo,
        ShowPlugInDialog,
        GetError,
        OpenImageA,
        OpenImageW,
        CloseImage_,
        GetImageInfo_,
        GetPageInfo_,
        IsAutoRotated_,
        GetRAWRotateInfo_,
        PageDecode_,
        PageDecodeStart_,
        PageDecodeStep_,
        PageDecodeStop_,
        GetMetadata,
        FreeMetadata,
        GetEmbeddeddata,
        FreeEmbeddeddata,
        GetAudio,
        GetColorProfileA,
        GetColorProfileW,
        GetMetadataList_,
        Help,
        CreateView_,
        PreTranslateMessage_,
        ErrorHandler,
        GetSupportedMetadata,
        EntryCount
    };
    static const PlugInKindDescription kKind;

    explicit ID_PlugIn(PlugInManager* manager = nullptr) : PlugIn(kKind, manager) {}
    ~ID_PlugIn() override;

    bool HasRequiredEntryPoints() override;
    void Unload() override;
    void FreeInfo() override { RetireInfo(); }
    bool HasInfo() const override { return GetInfo() != nullptr; }
    std::u16string GetColumnText(int column, std::size_t room) override;

    /// The host's copy of the information (null when none).
    const FormatInfoCopy* GetInfo() const { return m_info.load(std::memory_order_acquire); }
    int GetIconIndex() const override { return GetInfo() ? IconIndexOf(GetInfo()->Head().iconIndex) : -1; }

    std::int32_t GetPlugInInfoWrapper(PlugInInfo** info, bool force = false);
    std::int32_t GetErrorText(std::uint32_t code, char* buffer, std::uint32_t size);
    /// Refuses a quarantined file with -7 before the plug-in is called; remembers the handle of a
    /// successful open with its file.
    std::int32_t OpenImage(const ImageOpenRecord& record, PlugInHandle* handle);
    std::int32_t CloseImage(PlugInHandle handle);
    /// Sets an open handle aside for its owner between two uses, so that a decoder of several
    /// pages goes on from where the last page left it instead of opening the file again. The
    /// plug-in closes what is set aside when it unloads or goes; a second handle of the same owner
    /// replaces (and closes) the first.
    void ParkImage(const void* owner, PlugInHandle handle);
    /// The handle the owner set aside with plugIn, now the caller's again; null when there is none
    /// (never parked, or closed since). plugIn is only compared: it may be gone.
    static PlugInHandle TakeParkedImage(const void* owner, const ID_PlugIn* plugIn);
    /// Closes whatever the owner set aside, with whichever plug-in still holds it.
    static void CloseParkedImage(const void* owner);
    std::int32_t GetImageInfo(PlugInHandle handle, ImageInfoRecord* info);
    std::int32_t GetPageInfo(PlugInHandle handle, std::uint32_t page, PageInfoRecord* info);
    std::int32_t IsAutoRotated(PlugInHandle handle);
    std::int32_t GetRAWRotateInfo(PlugInHandle handle, void* record, std::intptr_t value);
    std::int32_t PageDecode(PlugInHandle handle, const PageDecodeInput* input, PageDecodeOutput* output);
    std::int32_t PageDecodeStart(PlugInHandle handle, const PageDecodeInput* input, StepwiseStartRecord* start);
    std::int32_t PageDecodeStep(PlugInHandle handle, DecodeStepRecord* step);
    std::int32_t PageDecodeStop(PlugInHandle handle);
    std::int32_t GetColorProfile(PlugInHandle handle, const ColorProfileRequest& request);
    std::int32_t GetMetadataList(PlugInHandle handle, std::uint32_t page, MD_MetadataList* list);
    std::int32_t CreateView(void* request);
    std::int32_t PreTranslateMessage(HWND view, tagMSG* message);

protected:
    int QueryInfo() override;
    bool AppendInfoChunks(CByteWriter& writer) const override;
    bool ReadInfoChunks(CByteReader& reader) override;

private:
    // Every copy is kept until the plug-in goes: the decoder lookups of other threads read the
    // information without the plug-in's lock while a load replaces it.
    void RetireInfo() { m_info.store(nullptr, std::memory_order_release); }
    void ReplaceInfo(std::unique_ptr<FormatInfoCopy> copy)
    {
        FormatInfoCopy* published = copy.get();
        m_copies.push_back(std::move(copy));
        m_info.store(published, std::memory_order_release);
    }

    std::atomic<FormatInfoCopy*> m_info{nullptr};
    std::vector<std::unique_ptr<FormatInfoCopy>> m_copies;
};
