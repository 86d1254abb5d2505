/*
 * Gives the host typed calls for an encoder's entries and keeps one copy of the plug-in's format
 * information. The encoding calls form two paths: ImageEncode on its own, or ImageEncodeStart,
 * which yields a job handle that the caller keeps and passes to ImageEncodePage and finally to
 * ImageEncodeFinish. The protected overrides fill and store the information, and the public
 * getters only read it, so they answer "none" until QueryInfo or ReadInfoChunks has succeeded.
 */
#pragma once
// An image encoder plug-in (IEP_ entries): writes image files of its formats, one page in one
// call or page by page in a job, and writes metadata into existing files.

#include "plugins/PlugIn.h"
#include "plugins/PlugInInfoCopy.h"

#include <memory>

class IE_PlugIn : public PlugIn {
public:
    // The values index the name table in the source file, so a new entry goes to the same place in
    // both, before EntryCount. A trailing underscore keeps an enumerator apart from the method of
    // the same name, as both share the class scope.
    enum Entry {
        Init,
        Free,
        GetPlugInInfo,
        ShowPlugInDialog,
        GetError,
        GetDefaultEncodeParams_,
        ShowEncodeParamsDialog_,
        GetValidPixelFormats_,
        ImageEncodeA,
        ImageEncodeW,
        ImageEncodeStartA,
        ImageEncodeStartW,
        ImageEncodePageA,
        ImageEncodePageW,
        ImageEncodeFinish_,
        SetAudio,
        SetMetadata,
        Help,
        ErrorHandler,
        SetColorProfile,
        SetMetadataListA,
        SetMetadataListW,
        GetSupportedMetadata_,
        GetNativelySupportedMetadata_,
        SetEncodingInfo_,
        SetMetadataListOpened_,
        EntryCount
    };
    static const PlugInKindDescription kKind;

    explicit IE_PlugIn(PlugInManager* manager = nullptr) : PlugIn(kKind, manager) {}
    // Unload has to run here: once the base destructor begins, virtual calls no longer reach this
    // class's overrides and m_info is gone.
    ~IE_PlugIn() override { Unload(); }

    bool HasRequiredEntryPoints() override;
    void FreeInfo() override { m_info.reset(); }
    bool HasInfo() const override { return m_info != nullptr; }
    std::u16string GetColumnText(int column, std::size_t room) override;

    // The pointer is borrowed and null when there is no information. FreeInfo and each successful
    // QueryInfo or ReadInfoChunks destroy the copy it leads to, so do not keep it across these.
    const FlatInfoCopy<IEP_FormatInfo>* GetInfo() const { return m_info.get(); }
    int GetIconIndex() const override { return GetInfo() ? IconIndexOf(GetInfo()->Head().iconIndex) : -1; }

    std::int32_t GetPlugInInfoWrapper(PlugInInfo** info, bool force = false);
    std::int32_t GetErrorText(std::uint32_t code, char* buffer, std::uint32_t size);
    std::int32_t GetDefaultEncodeParams(std::uint32_t formatId, std::int32_t* size, void* buffer);
    std::int32_t ShowEncodeParamsDialog(std::uint32_t formatId, HWND parent, void* params);
    std::int32_t GetValidPixelFormats(std::uint32_t formatId, const void* params, std::int32_t* count,
                                      std::uint32_t* formats);
    std::int32_t ImageEncode(const EncodeStartRecord& start, const void* params, const EncodeInformation* info,
                             const EncodeImageRecord& image, const ProgressPair* progress);
    std::int32_t ImageEncodeStart(const EncodeStartRecord& start, const EncodeInformation* info, PlugInHandle* job);
    std::int32_t ImageEncodePage(PlugInHandle job, std::int32_t page, const void* params,
                                 const EncodeImageRecord& image, const ProgressPair* progress);
    std::int32_t ImageEncodeFinish(PlugInHandle job, const ProgressPair* progress);
    std::int32_t SetMetadataList(const char16_t* path, std::uint32_t flags, MD_MetadataList* list,
                                 const ProgressPair* progress);
    /// The same write into the host's file through descriptors the host holds (paths as with
    /// SET_METADATA_TO_HOST_FILE); a plug-in without that entry gets the paths instead.
    std::int32_t SetMetadataListOpened(const char16_t* paths, std::uint32_t flags, const SetMetadataOpenedRecord& opened,
                                       MD_MetadataList* list, const ProgressPair* progress);
    std::int32_t GetSupportedMetadata(std::uint32_t formatId, std::int32_t* count, const GUID** kinds);
    std::int32_t GetNativelySupportedMetadata(std::uint32_t formatId, std::int32_t* count, const GUID** kinds);
    std::int32_t SetEncodingInfo(const CRAWRenderParams* params);

protected:
    int QueryInfo() override;
    // Dereferences m_info without a test, so it may be called only while HasInfo() is true.
    bool AppendInfoChunks(CByteWriter& writer) const override { return m_info->AppendChunks(writer); }
    bool ReadInfoChunks(CByteReader& reader) override;

private:
    /// Steps 1 and 2 of the wrapper pattern; 0 when the plug-in may be called.
    std::int32_t Ready();
    // Defined in the source file, so it can be used only there. It returns the refusal from Ready,
    // the callable's own result, or the kind's exceptionCode.
    template <class Call> std::int32_t GuardedChoice(Call&& call);

    // Sole owner of the current copy, replaced as a whole and never partly updated.
    std::unique_ptr<FlatInfoCopy<IEP_FormatInfo>> m_info;
};
