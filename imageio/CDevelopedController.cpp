/*
 * Saves, finds, opens and removes the developed version of a picture. Where it goes depends on
 * CanEncode: an entry that cannot be encoded gets a JPEG in the developed folder beside it, while
 * one that can is written in its own format to a temporary file, which ReplaceWithDevelopedFile
 * can put in the original's place. SaveDevelopedResult drives a save: WriteDevelopedImage writes
 * the file, then the develop settings are stored on the entry and the thumbnail refreshed. The
 * entry's developed flag and the file on disk are separate records, and HasDevelopedVersion
 * normally asks for both. Methods taking an entry from outside resolve shortcuts first.
 */
#include "imageio/CDevelopedController.h"

#include "core/ColorProfiles.h"
#include "core/ReplaceFileSafely.h"
#include "imageio/COriginalsController.h"
#include "imageio/EncodeParams.h"
#include "imageio/CImageProfileResolver.h"
#include "imageio/OutputProfilePath.h"
#include "imageio/SaveAsRequest.h"
#include "imageio/SaverPaths.h"
#include "imaging/CDIB.h"
#include "imaging/FormatConversion.h"
#include "metadata/CMetadataList.h"
#include "platform/base/StoreFolders.h"
#include "platform/lang/LanguageBundle.h"
#include "plugins/PlugInManager.h"

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace orquil::saving;

namespace {

constexpr UINT kDevelopedFolderNameId = 17304;
constexpr std::uint16_t kOrientationTag = 274;

/// Runs the parent folder's notification pause around a piece of work when asked.
class NotificationPause {
public:
    // Without a manager the pause does nothing. The same m_frames goes to the suspend and the
    // resume call, so it has to live as long as the pause.
    NotificationPause(ISaverDataManager* manager, const std::u16string& folder, bool active)
        : m_manager(manager), m_folder(folder), m_active(active && manager != nullptr)
    {
        if (m_active)
            m_manager->Callbacks().SuspendFolderNotifications(m_folder, m_frames);
    }
    ~NotificationPause() { Resume(); }
    void Resume()
    {
        if (m_active)
            m_manager->Callbacks().ResumeFolderNotifications(m_folder, m_frames);
        // Cleared so that an early Resume followed by the destructor resumes only once.
        m_active = false;
    }

private:
    ISaverDataManager* m_manager;
    std::u16string m_folder;
    bool m_active;
    std::vector<void*> m_frames;
};

/// A 64-bit colour or 16-bit grey picture becomes 24-bit for the JPEG; others stay as they are.
CDIBPtr ToJpegDepth(const CDIBPtr& dib)
{
    // An invalid picture is passed through, so the caller has to test the result;
    // WriteDevelopedImage does so before it saves.
    if (!dib.IsValid())
        return dib;
    if (dib->GetPixelFormat() == PF_RGB64)
        return Convert48To24(dib, nullptr, nullptr);
    if (dib->GetPixelFormat() == PF_GREY16)
        return ConvertGrey16To24(dib, nullptr, nullptr);
    return dib;
}

} // namespace

// The name is loaded once and then kept for the life of the process, so paths built at different
// times agree. The fixed name stands in when the string table gives nothing.
std::u16string GetDevelopedFolderName()
{
    static std::once_flag once;
    static std::u16string name;
    std::call_once(once, [] {
        name = orquil::lang::LoadString(kDevelopedFolderNameId);
        if (name.empty())
            name = u"[Developed]";
    });
    return name;
}

// The entry is taken as given; GetDevelopedPathOf resolves a shortcut first. This only builds the
// path and does not look whether the file exists.
bool GetDevelopedPath(const SaverEntryPtr& entry, std::u16string& path)
{
    path.clear();
    if (!entry)
        return false;
    const std::u16string file = entry->GetPath();
    const std::u16string folder = JoinPath(FolderOf(file), GetDevelopedFolderName());
    path = JoinPath(folder, NameOf(file));
    if (path.empty())
        return false;
    // The suffix is added to the full name, not swapped for the extension: a.cr2 becomes
    // a.cr2.jpg, so a.cr2 and a.nef in one folder do not share a developed file.
    if (!entry->CanEncode())
        path += u".jpg";
    return true;
}

bool GetDevelopedPathOf(const SaverEntryPtr& entry, std::u16string& path)
{
    return GetDevelopedPath(ResolveShortcut(entry), path);
}

// Has no entry to ask, so it adds .jpg to whatever name it gets; the result matches
// GetDevelopedPath only for files that cannot be encoded.
void GetDevelopedPathForFile(const std::u16string& path, std::u16string& developedPath)
{
    developedPath = JoinPath(JoinPath(FolderOf(path), GetDevelopedFolderName()), NameOf(path));
    if (!developedPath.empty())
        developedPath += u".jpg";
}

bool IsDevelopedFolderEntry(const SaverEntryPtr& entry)
{
    if (!entry || !entry->IsFolder())
        return false;
    std::u16string path = entry->GetPath();
    // Trailing slashes go first, so that the last part of the path is the folder's name and not
    // empty.
    while (!path.empty() && path.back() == u'/')
        path.pop_back();
    return orquil::text::EqualsNoCase(NameOf(path), GetDevelopedFolderName());
}

// Returns a path without an extension, or an empty one when all 100000 numbers are taken. Nothing
// is created under the name, so it stays free only while the caller holds m_saveLock.
std::u16string CDevelopedController::FirstFreeTemporaryName()
{
    // A private folder of the user's, so that nobody else can take or plant the predictable names.
    const fs::path folder = orquil::store::CacheFolder() / "temp";
    std::error_code error;
    fs::create_directories(folder, error);
    ::chmod(folder.c_str(), 0700);
    std::vector<std::string> stems;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        stems.push_back(it->path().stem().string());
    for (int number = 0; number <= 99999; ++number) {
        const std::string stem = "ZEL_" + std::to_string(number);
        if (std::find(stems.begin(), stems.end(), stem) == stems.end())
            return WidePath(folder / stem);
    }
    return {};
}

// Returns 1 when the folder is there at the end, whether new or old; created tells the two apart.
// developedFolder is filled in even when 0 is returned, so it proves nothing by itself.
int CDevelopedController::PrepareDevelopedFolder(const std::u16string& folder, std::u16string& developedFolder,
                                                 int& created)
{
    developedFolder = folder;
    created = 0;
    const std::u16string name = GetDevelopedFolderName();
    developedFolder = JoinPath(folder, name);
    if (developedFolder.empty() || m_dataManager == nullptr)
        return 0;
    const SaverEntryPtr folderEntry = m_dataManager->GetDirEntryFromPath(folder);
    if (!folderEntry)
        return 0;
    bool alreadyExists = false;
    // A failed creation is accepted only if the folder was there before.
    if (folderEntry->CreateFolder(developedFolder, alreadyExists))
        created = 1;
    else if (!alreadyExists)
        return 0;
    if (const SaverEntryPtr developed = m_dataManager->GetDirEntryFromPath(developedFolder)) {
        // Repeated for an existing folder as well, so one that has lost its hidden or excluded
        // state gets it back.
        developed->SetHiddenAttribute(true, 0);
        if (!developed->IsExcludedFolder())
            developed->SetExcludedFolder();
    }
    return 1;
}

int CDevelopedController::PrepareDevelopedFolderForFile(const std::u16string& path)
{
    std::u16string developedFolder;
    int created = 0;
    return PrepareDevelopedFolder(FolderOf(path), developedFolder, created);
}

int CDevelopedController::PrepareDevelopedFolderForEntry(const SaverEntryPtr& given)
{
    const SaverEntryPtr entry = ResolveShortcut(given);
    return entry ? PrepareDevelopedFolderForFile(entry->GetPath()) : 0;
}

bool CDevelopedController::DevelopedFolderExists(const SaverEntryPtr& given)
{
    const SaverEntryPtr entry = ResolveShortcut(given);
    return entry && PathExists(JoinPath(FolderOf(entry->GetPath()), GetDevelopedFolderName()));
}

// On success savedPath names the written file and writtenDIB holds the pixels that went into it,
// which for a JPEG may have been reduced to 24 bits. For an entry that can be encoded, the file is
// a temporary one and the original is not touched here.
bool CDevelopedController::WriteDevelopedImage(const SaverEntryPtr& given, const CDIBPtr& developedDIB,
                                               bool keepMetadata, const std::u16string& developSettings,
                                               CDIBPtr& writtenDIB, std::u16string& savedPath,
                                               bool suspendNotifications)
{
    savedPath.clear();
    const SaverEntryPtr entry = ResolveShortcut(given);
    if (!entry || !developedDIB.IsValid())
        return false;
    const std::u16string path = entry->GetPath();
    const std::u16string parent = FolderOf(path);
    const bool encodable = entry->CanEncode();

    std::unique_lock<std::mutex> saving(m_saveLock, std::defer_lock);
    // Only this branch needs the lock, since the other one derives its name from the entry. A
    // return further down releases it through the unique_lock.
    if (encodable) {
        saving.lock(); // held until the save ends, so two saves never take one temporary name
        savedPath = FirstFreeTemporaryName();
        if (savedPath.empty())
            return false;
    } else {
        {
            // Only creating the folder changes the parent, so the pause is taken when the folder
            // is missing. It ends with this block, before the second pause around the save.
            NotificationPause pause(m_dataManager, parent, suspendNotifications && !DevelopedFolderExists(entry));
            if (!PrepareDevelopedFolderForFile(path))
                return false;
        }
        if (!GetDevelopedPath(entry, savedPath))
            return false;
    }
    std::unique_ptr<ISaverDocument> document = entry->OpenImage();
    if (!document)
        return false;

    SaveAsRequest request;
    request.resourceModule = orquil::lang::GetResourceHandle();
    request.sourceDIB = developedDIB;
    request.sourcePath = path;
    request.useTargetPath = 1;
    request.showProgress = 0;
    request.settingsKey = u"Software\\ZEL Systems\\Orquil Vantor 7";
    request.encodeParamsName = u"SaveOptions";
    request.keepDatabaseInfo = 1;
    request.keepMetadata = keepMetadata ? 1 : 0;
    request.keepColorProfile = 1;
    request.decodeMode = 2;
    request.originals = m_dataManager != nullptr ? &m_dataManager->GetOriginalsController() : nullptr;

    MD_MetadataList* list = nullptr;
    ExifMetadataItem* orientation = nullptr;
    if (keepMetadata) {
        // Either way this function holds one reference to the list, given back after the save.
        list = document->GetPageMetadataList(0);
        if (list == nullptr)
            list = CMetadataList::Create();
        // With no manager to ask, rotation counts as enabled. The override is made only if the
        // page has the tag, so none is added to a file without one.
        const bool exifRotate = m_dataManager == nullptr || m_dataManager->Callbacks().IsExifRotateEnabled();
        // The developed pixels stand upright: a kept orientation would turn them a second time.
        if (FindExifTag(GetExifChain(list), kOrientationTag) != nullptr && (exifRotate || entry->IsRawFile()))
            orientation = MakeExifShort(kOrientationTag, 1);
        if (entry->IsRawFile()) {
            // The space the develop render wrote the pixels in.
            const std::u16string profile = RawPictureProfilePath(developSettings, entry);
            if (!profile.empty()) {
                CFileMetadataItem* item = CFileMetadataItem::Create(MetadataKind::ColourProfile, NativePath(profile));
                if (item != nullptr) {
                    list->AddItem(item);
                    item->Release();
                }
            }
        }
        request.metadataList = list;
        request.exifOverride = orientation;
    }
    if (encodable) {
        request.formatCode = document->GetFormatCode();
        // The pixels keep their depth here, as the file keeps its own format; only the JPEG branch
        // converts.
        writtenDIB = developedDIB;
    } else {
        request.formatCode = kJpegFormatCode;
        writtenDIB = ToJpegDepth(developedDIB);
        request.sourceDIB = writtenDIB;
    }
    // Without a known extension the path stays bare. With one, ZEL_0 becomes for example
    // ZEL_0.tif.
    if (encodable) {
        std::u16string extension;
        if (ThePlugInManager().GetExtensionForFormat(request.formatCode, &extension))
            savedPath += u"." + extension;
    }
    request.targetPath = savedPath;
    // The format code and the metadata have been taken by now, so the source document is closed
    // before the save starts; the list lives on through its own reference.
    document.reset();

    NotificationPause pause(m_dataManager, parent, suspendNotifications);
    // A failed depth conversion skips the save but still runs the cleanup below, so the list, the
    // orientation chain and the lock are released on both outcomes.
    const bool saved = request.sourceDIB.IsValid() && RunSaveAsDialog(request);
    if (list != nullptr)
        list->Release();
    FreeExifChain(orientation);
    if (saving.owns_lock())
        saving.unlock();
    if (!saved)
        return false;
    // Read back from the request because the save may have settled on another target than the one
    // asked for.
    if (encodable)
        savedPath = request.targetPath;
    // The file itself is the final proof: the entry is marked as developed only if it is really
    // there.
    if (!PathExists(savedPath))
        return false;
    entry->SetHasDevelopedVersion(true);
    return true;
}

// True means that both the file was written and the settings were stored. The thumbnail comes last
// and does not affect the result.
bool CDevelopedController::SaveDevelopedResult(const CDIBPtr& developedDIB, const std::u16string& developSettings,
                                               const SaverEntryPtr& given, bool useThumbnailCache, SIZE thumbSize,
                                               int largestThumbSize, bool keepMetadata, std::u16string& savedPath,
                                               bool suspendNotifications)
{
    savedPath.clear();
    const SaverEntryPtr entry = ResolveShortcut(given);
    if (!entry || !developedDIB.IsValid())
        return false;
    const std::u16string parent = FolderOf(entry->GetPath());
    CDIBPtr writtenDIB;
    if (!WriteDevelopedImage(entry, developedDIB, keepMetadata, developSettings, writtenDIB, savedPath,
                             suspendNotifications)) {
        NotificationPause pause(m_dataManager, parent, suspendNotifications);
        // The settings are stored even though no file could be written, so the user's edits
        // survive; the call still reports failure.
        entry->SetDevelopSettings(developSettings, nullptr, 1);
        return false;
    }
    if (!writtenDIB.IsValid())
        writtenDIB = ToJpegDepth(developedDIB);
    int stored = 0;
    {
        // WriteDevelopedImage has ended its own pause by the time it returns, so storing the
        // settings needs a new one.
        NotificationPause pause(m_dataManager, parent, suspendNotifications);
        stored = entry->SetDevelopSettings(developSettings, nullptr, 1);
    }
    if (!stored) {
        // A file without matching settings is not kept. The error code overload keeps a failed
        // removal from throwing.
        std::error_code error;
        fs::remove(NativePath(savedPath), error);
        return false;
    }
    if (!entry->GetHasDevelopedVersion())
        entry->SetHasDevelopedVersion(true);
    // The order of the tests matters: StoreThumbnail does its work inside the condition, so it
    // runs for encodable entries too, and CanEncode then limits the scan below to the JPEG in the
    // developed folder.
    if (useThumbnailCache && m_dataManager != nullptr &&
        m_dataManager->StoreThumbnail(entry, writtenDIB, thumbSize, largestThumbSize) && !entry->CanEncode()) {
        std::u16string developedPath;
        if (GetDevelopedPath(entry, developedPath)) {
            if (const SaverEntryPtr developed = m_dataManager->GetDirEntryFromPath(developedPath))
                m_dataManager->ScanEntriesSynchronously({developed});
        }
    }
    return true;
}

// The entry has to exist on disk along with the developed file. The result is true only once the
// replacement has been made.
bool CDevelopedController::ReplaceWithDevelopedFile(const SaverEntryPtr& given, const std::u16string& developedFile)
{
    const SaverEntryPtr entry = ResolveShortcut(given);
    if (m_dataManager == nullptr || !entry || !entry->Exists() || !PathExists(developedFile))
        return false;
    const std::u16string path = entry->GetPath();
    entry->BeginUpdate();
    struct stat old {};
    // Read before the replacement, because afterwards the path leads to the new file with its own
    // mode.
    const bool haveMode = ::stat(NativePath(path).c_str(), &old) == 0;
    const bool kept = m_dataManager->GetOriginalsController().KeepOriginal(path, nullptr, 1) != 0;
    // The short circuit is the safeguard: if the original could not be kept, the file is not
    // replaced.
    const bool replaced = kept && ReplaceFileSafely(path, developedFile) != 0;
    if (replaced) {
        // The developed pixels are now the picture itself, so there is no separate developed
        // version to point to.
        entry->SetHasDevelopedVersion(false);
        if (haveMode)
            ::chmod(NativePath(path).c_str(), old.st_mode & 07777);
    }
    entry->EndUpdate();
    return replaced;
}

// Returns 1 also when there was no developed file to delete; 0 means that the entry or its path
// could not be worked out.
int CDevelopedController::DeleteDevelopedVersion(const SaverEntryPtr& given, bool useThumbnailCache, bool clearFlag)
{
    const SaverEntryPtr entry = ResolveShortcut(given);
    if (!entry)
        return 0;
    // For an entry that can be encoded no file is removed, and only the flag may change.
    if (!entry->CanEncode()) {
        std::u16string developed;
        if (!GetDevelopedPath(entry, developed))
            return 0;
        if (PathExists(developed)) {
            // The entry is found while its file is still there.
            const SaverEntryPtr developedEntry =
                useThumbnailCache && m_dataManager != nullptr ? m_dataManager->GetDirEntryFromPath(developed) : nullptr;
            std::error_code error;
            fs::remove(NativePath(developed), error);
            if (developedEntry)
                m_dataManager->RemoveThumbnail(developedEntry);
        }
    }
    // Left to the caller, so the file can be deleted while the entry stays marked as developed.
    if (clearFlag)
        entry->SetHasDevelopedVersion(false);
    return 1;
}

// The path may be filled in although the result is false, when the file is missing, so callers
// have to go by the result.
bool CDevelopedController::HasDevelopedVersion(const SaverEntryPtr& given, std::u16string& path, bool skipFlagCheck)
{
    path.clear();
    const SaverEntryPtr entry = ResolveShortcut(given);
    if (!entry)
        return false;
    // skipFlagCheck drops the media file test together with the flag test, which leaves the file
    // on disk as the only evidence.
    if (!skipFlagCheck && (entry->IsMediaFile() || !entry->GetHasDevelopedVersion()))
        return false;
    return GetDevelopedPath(entry, path) && PathExists(path);
}

bool CDevelopedController::HasDevelopedVersion(const SaverEntryPtr& entry, bool skipFlagCheck)
{
    std::u16string path;
    return HasDevelopedVersion(entry, path, skipFlagCheck);
}

// Returns null both when there is no developed version and when its file cannot be opened.
std::unique_ptr<ISaverDocument> CDevelopedController::OpenDevelopedVersion(const SaverEntryPtr& given,
                                                                           bool skipFlagCheck)
{
    std::u16string path;
    if (!HasDevelopedVersion(given, path, skipFlagCheck))
        return nullptr;
    std::unique_ptr<ISaverDocument> document = OpenSaverDocument(path);
    // The settings are read from the picture's own entry, not from the developed file. The
    // shortcut is resolved again because HasDevelopedVersion hands back only a path.
    if (document)
        document->SetOutputProfile(ResolveShortcut(given)->GetDevelopSettings(), true);
    return document;
}
