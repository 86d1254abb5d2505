#include "filemodel/data/EntrySaveCopy.h"

#include "core/ExifRotateSetting.h"
#include "core/ProgramKey.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/EntryDatabaseInfo.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/CImageProfileResolver.h"
#include "imageio/SaveAsRequest.h"
#include "imageio/SaveExifOverrides.h"
#include "imageio/SaverDocument.h"
#include "metadata/CMetadataItem.h"
#include "metadata/CMetadataList.h"
#include "options/COptions.h"
#include "options/FileOperationOptions.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"

#include <filesystem>
#include <memory>
#include <sys/stat.h>

namespace {

/// Two names of one file: a link or a second name is the same file, two names that differ
/// only in case are two files.
bool SameFile(const std::u16string& a, const std::u16string& b)
{
    if (a == b)
        return true;
    struct stat first {};
    struct stat second {};
    return ::stat(orquil::text::Utf16ToUtf8(a).c_str(), &first) == 0 &&
           ::stat(orquil::text::Utf16ToUtf8(b).c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

struct RequestHoldings {
    MD_MetadataList* list = nullptr;
    ExifMetadataItem* overrides = nullptr;
    ~RequestHoldings()
    {
        if (list)
            list->Release();
        FreeExifChain(overrides);
    }
};

/// An existing profile file goes into the list as the copy's profile, named in the request;
/// without one the list keeps no profile.
void AttachCopyProfile(MD_MetadataList*& list, const std::u16string& profile, SaveAsRequest& request)
{
    std::error_code error;
    if (profile.empty() || !std::filesystem::is_regular_file(orquil::text::Utf16ToUtf8(profile), error)) {
        if (list)
            list->RemoveKind(MetadataKind::ColourProfile);
        return;
    }
    if (list == nullptr) {
        list = CMetadataList::Create();
        request.metadataList = list;
    }
    if (CFileMetadataItem* item = CFileMetadataItem::Create(MetadataKind::ColourProfile, orquil::text::Utf16ToUtf8(profile))) {
        list->RemoveKind(MetadataKind::ColourProfile);
        list->AddItem(item);
        item->Release();
    }
    std::u16string description;
    if (GetProfileDescription(profile, description))
        request.colorProfileName = description.substr(0, 260);
}

} // namespace

bool SaveEntryCopy(const DirEntryRefCountPtr& entry, CDataManager* data, COptions* options,
                   const EntrySaveCopyCalls& calls, std::u16string& savedPath)
{
    savedPath.clear();
    CDirEntry* item = entry.GetEntryOrNull();
    if (item == nullptr)
        return false;
    const std::u16string sourcePath = item->GetPath(true);
    std::unique_ptr<ISaverDocument> document = OpenSaverDocument(sourcePath);
    if (!document)
        return false;

    SaveAsRequest request;
    RequestHoldings holdings;
    request.resourceModule = orquil::lang::GetResourceHandle();
    request.settingsKey = kProgramRegistryKey;
    request.encodeParamsName = u"SaveOptions";
    request.sourceImage = document.get();
    request.sourceFormatCode = document->GetFormatCode();
    // The document answers for its pages one by one: the first page's list is the file's.
    holdings.list = document->GetPageMetadataList(0);
    request.metadataList = holdings.list;
    if (options) {
        auto guard = options->GetFileOperationOptions().GetGuard();
        if (const CFileOperationOptions* group = guard.Lock()) {
            request.keepDatabaseInfo = static_cast<std::int32_t>(group->SaveAsPreserveDBInfo);
            request.keepMetadata = static_cast<std::int32_t>(group->SaveAsPreserveMetadata);
            request.keepColorProfile = static_cast<std::int32_t>(group->SASEmbedColorProfile);
        }
    }
    request.targetPath = sourcePath;
    request.sourcePath = sourcePath;
    // The copy's pixels are saved upright where the decoder turns them: its orientation says so.
    if (holdings.list && (item->IsRAW() || orquil::ReadExifRotateSetting() != 0)) {
        holdings.overrides = BuildSaveExifOverrides(GetExifChain(holdings.list), nullptr, true);
        request.exifOverride = holdings.overrides;
    }
    if (data)
        request.originals = &data->GetOriginalsController();
    // The copy embeds the profile its pixels are in (or none when there is no such file).
    std::unique_ptr<CImageProfileResolver> profiles;
    std::u16string profile;
    if (options) {
        ColorOptionsRef colours(options->GetColorMgtOptions());
        bool managed = true;
        {
            auto guard = colours.GetGuard();
            if (const IColorManagementOptions* values = guard.Lock())
                managed = values->IsEnabled() != 0;
        }
        profiles = std::make_unique<CImageProfileResolver>(colours, data);
        if (managed)
            profile = profiles->GetProfilePath(document.get());
        else
            profile = GetImageColorProfile(profiles->GetCacheFolder(), document.get(),
                                           data ? data->GetDirEntryFromPath(sourcePath) : SaverEntryPtr());
        AttachCopyProfile(holdings.list, profile, request);
    }
    if (calls.prepare)
        calls.prepare(request);

    const bool saved = calls.run ? calls.run(request) : RunSaveAsDialog(request);
    if (!saved)
        return false;
    if (options) {
        auto guard = options->GetFileOperationOptions().GetGuard();
        if (CFileOperationOptions* group = guard.Lock()) {
            group->SaveAsPreserveDBInfo = static_cast<DWORD>(request.keepDatabaseInfo);
            group->SaveAsPreserveMetadata = static_cast<DWORD>(request.keepMetadata);
            group->SASEmbedColorProfile = static_cast<DWORD>(request.keepColorProfile);
        }
    }
    const std::u16string target = request.targetPath;
    if (profiles) {
        // The file written may carry another profile than the one remembered for that name.
        DeleteCachedProfile(profiles->GetCacheFolder(), target, true);
        if (!profile.empty())
            profiles->DeleteCachedProfileFile(profile);
    }
    document.reset();
    EntryTreeManagers managers;
    if (data) {
        managers.keywords = data->GetKeywordManager();
        managers.categories = data->GetCategoryManager();
    }
    const bool overSource = SameFile(target, sourcePath);
    if (!overSource && request.keepDatabaseInfo != 0 && data) {
        // The copy gets its catalogue row (and its folder's) before the information goes in.
        const DirEntryRefCountPtr copy = data->GetDirEntryFromPath(target, {});
        if (CDirEntry* copied = copy.GetEntryOrNull(); copied && copied->GetAssetID(2) != 0)
            CopyDatabaseInfoBetweenEntries(entry, copy, managers);
    } else if (overSource && request.keepDatabaseInfo == 0) {
        ClearDatabaseInfo(entry, managers);
    }
    savedPath = target;
    return true;
}
