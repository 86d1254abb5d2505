/*
 * Moves image files between their own path and a same-named kept copy in a sub-folder, and keeps
 * the entry's develop settings and has-original flag in step with that. BeforeReplace and
 * AfterReplace bracket an overwrite: the first makes or drops the copy, the second records
 * settings and flag. RestoreOriginal goes the other way: it copies the kept file to a temporary
 * name, writes the current metadata into it, renames it over the file and then clears away the
 * kept copy. A batch restore passes a job to the callbacks, and the worker calls RestoreOriginal
 * for each image entry. The folder name, loaded once, and the test hook are the state that
 * outlives a call.
 */
#include "imageio/COriginalsController.h"

#include "core/IProgress.h"
#include "core/SidecarPath.h"
#include "imageio/CFileOperation.h"
#include "imageio/EncodeParams.h"
#include "imageio/EncoderMetadataSupport.h"
#include "imageio/FileMetadataWriter.h"
#include "core/FileTrash.h"
#include "imageio/SaverPaths.h"
#include "metadata/CMetadataList.h"
#include "platform/lang/LanguageBundle.h"
#include "plugins/PlugInManager.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace orquil::saving;

namespace {

constexpr UINT kOriginalsFolderNameId = 17116;

/// Copies the file byte for byte to target, which must not exist; keeps the last-write time.
/// errno is EEXIST when the target was there already.
bool CopyFileExclusive(const fs::path& source, const fs::path& target)
{
    std::error_code error;
    // symlink_status does not follow links, so a dangling link at the target counts as present
    // too. A name that appears after this check is still caught, because copy_options::none makes
    // the copy fail with file_exists.
    if (fs::exists(fs::symlink_status(target, error))) {
        errno = EEXIST;
        return false;
    }
    if (!fs::copy_file(source, target, fs::copy_options::none, error)) {
        // Callers tell the failures apart by errno, so the error code is carried over to it. A
        // failure that comes without a code becomes EIO, which keeps a stale errno from being read
        // as the cause.
        errno = error == std::errc::file_exists ? EEXIST : (error.value() != 0 ? error.value() : EIO);
        return false;
    }
    struct stat info {};
    // Carrying over the times is a best effort: if it fails, the copy still counts as made.
    if (::stat(source.c_str(), &info) == 0) {
        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        ::utimensat(AT_FDCWD, target.c_str(), times, 0);
    }
    return true;
}

// Takes the write bits from owner, group and others and leaves the rest of the mode, so 0644
// becomes 0444 and 0755 becomes 0555. False when the mode could not be read or changed.
bool MakeReadOnly(const fs::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && ::chmod(path.c_str(), info.st_mode & ~mode_t{0222}) == 0;
}

/// Gives the file write permission for its owner again, so it can be deleted or replaced as the
/// program's own file.
void ClearReadOnly(const fs::path& path)
{
    struct stat info {};
    // A missing file is passed over in silence, which lets RestoreOriginal call this for a sidecar
    // that may not exist. Just the owner's bit comes back: 0444 becomes 0644.
    if (::stat(path.c_str(), &info) == 0)
        ::chmod(path.c_str(), info.st_mode | S_IWUSR);
}

/// Deletes one entry through a silent delete operation; 0 on success.
int DeleteEntry(ISaverDataManager* manager, const SaverEntryPtr& entry, bool expandCompanions)
{
    CFileOperation operation(manager);
    operation.flags = CFileOperation::kSilentFlags;
    operation.kind = CFileOperation::Delete_;
    operation.AddEntry(entry);
    return operation.Delete(expandCompanions);
}

/// The fixed temporary name beside the file: "ZEL<number>.TMP" followed by the file's own
/// extension; number 1 holds the restored copy.
std::u16string RestoreTemporaryName(const std::u16string& path, int number = 1)
{
    // For /pics/a.jpg and number 1 the result is /pics/ZEL1.TMP.jpg. The name stays in the file's
    // own folder so that the later rename does not have to cross file systems, where it would
    // fail.
    std::u16string name = u"ZEL" + orquil::text::Utf8ToUtf16(std::to_string(number)) + u".TMP";
    const std::u16string extension = ExtensionOf(path);
    if (!extension.empty())
        name += u"." + extension;
    return JoinPath(FolderOf(path), name);
}

// Null unless a test sets it. RestoreOriginal calls it after the second name exists and before the
// rename.
orquil::detail::RestoreRenameHook g_restoreRenameHook = nullptr;

/// Gives the file a second name beside it that holds its current version while its own name is
/// replaced: a hard link, or a copy where the file system has no links.
bool KeepSecondName(const std::u16string& path, fs::path& kept)
{
    const fs::path file = NativePath(path);
    // Starts at 2 because number 1 is the restored copy. Names already taken are skipped, so with
    // ZEL2.TMP.jpg present the next try is ZEL3.TMP.jpg; after 99 the search gives up and the
    // restore fails with the file untouched.
    for (int number = 2; number < 100; ++number) {
        const fs::path candidate = NativePath(RestoreTemporaryName(path, number));
        if (::link(file.c_str(), candidate.c_str()) == 0) {
            kept = candidate;
            return true;
        }
        if (errno == EEXIST)
            continue;
        // These codes mean that the link itself is not possible here (no support, or too many
        // links to the file), so a real copy is tried instead. Any other error, such as a full
        // disk, ends the search.
        if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK && errno != ENOSYS)
            return false;
        if (CopyFileExclusive(file, candidate)) {
            kept = candidate;
            return true;
        }
        // The name may have been taken between the link attempt and the copy; in that case the
        // next number is tried.
        if (errno != EEXIST)
            return false;
    }
    return false;
}

/// Renames source over target in one step, retrying for a while when the target is busy.
bool RenameOver(const fs::path& source, const fs::path& target)
{
    std::error_code error;
    // Up to 50 tries with 100 ms between them, so a busy target can block the calling thread for
    // about five seconds. Errors other than busy return at once.
    for (int attempt = 0; attempt < 50; ++attempt) {
        fs::rename(source, target, error);
        if (!error)
            return true;
        if (error != std::errc::device_or_resource_busy && error != std::errc::text_file_busy)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

} // namespace

// The name is loaded on the first call and kept for the life of the process, so a later change of
// language does not move the folder that lookups go to. call_once makes the first call safe from
// several threads, such as a restore worker and its caller. The result is not empty, because the
// fallback fills in.
std::u16string GetOriginalsFolderName()
{
    static std::once_flag once;
    static std::u16string name;
    std::call_once(once, [] {
        name = orquil::lang::LoadString(kOriginalsFolderNameId);
        if (name.empty())
            name = u"[Originals]";
    });
    return name;
}

// With the fallback folder name, /pics/a.jpg gives /pics/[Originals]/a.jpg. The file name is kept
// unchanged, so a file and its original are paired by name alone.
std::u16string GetOriginalsPath(const std::u16string& path)
{
    const std::u16string name = NameOf(path);
    const std::u16string folder = GetOriginalsFolderPath(path);
    if (name.empty() || folder.empty())
        return {};
    return JoinPath(folder, name);
}

std::u16string GetOriginalsFolderPath(const std::u16string& path)
{
    return JoinPath(FolderOf(path), GetOriginalsFolderName());
}

bool IsOriginalsFolderEntry(const SaverEntryPtr& entry)
{
    if (!entry || !entry->IsFolder())
        return false;
    std::u16string path = entry->GetPath();
    // Trailing slashes go first, so that the last part of the path is the folder's name. The test
    // is by name without regard to case: a folder of that name counts wherever it lies and
    // whatever it holds.
    while (!path.empty() && path.back() == u'/')
        path.pop_back();
    return orquil::text::EqualsNoCase(NameOf(path), GetOriginalsFolderName());
}

bool HasOriginal(const std::u16string& path, ISaverDataManager* dataManager)
{
    if (path.empty())
        return false;
    const std::u16string original = GetOriginalsPath(path);
    if (original.empty())
        return false;
    // With a data manager its entry decides, and the entry must also report that it exists;
    // without one the disk is asked directly.
    if (dataManager != nullptr) {
        const SaverEntryPtr entry = dataManager->GetDirEntryFromPath(original);
        return entry && entry->Exists();
    }
    return PathExists(original);
}

// Shortcuts are followed for the check, but the list receives the entry as it was given. A
// shortcut that leads nowhere counts as an image without an original. Entries that are no images
// never enter the list, even when countNonImages makes the result true.
bool AnyHasOriginal(const std::vector<SaverEntryPtr>& entries, ISaverDataManager* dataManager, bool countNonImages,
                    std::vector<SaverEntryPtr>* withoutOriginal)
{
    bool result = false;
    for (const SaverEntryPtr& entry : entries) {
        if (!entry)
            continue;
        if (entry->CanEncode()) {
            const SaverEntryPtr target = ResolveShortcut(entry);
            if (target && HasOriginal(target->GetPath(), dataManager))
                result = true;
            else if (withoutOriginal != nullptr)
                withoutOriginal->push_back(entry);
        } else if (countNonImages) {
            result = true;
        }
        // Without a list the first hit settles the answer. With a list the walk must reach the
        // end, or later entries without an original would be missing from it.
        if (result && withoutOriginal == nullptr)
            break;
    }
    return result;
}

void RemoveOriginalsFolderIfEmpty(const SaverEntryPtr& entry)
{
    if (!entry)
        return;
    ISaverDataManager* manager = entry->GetDataManager();
    const std::u16string folder = GetOriginalsFolderPath(entry->GetPath());
    if (folder.empty() || !PathExists(folder))
        return;
    // Stays false when the listing fails, so a folder whose content could not be read is left
    // alone.
    bool empty = false;
    const SaverEntryPtr parent = entry->GetParent();
    if (manager != nullptr && parent && parent->IsFileSystemFolder()) {
        std::vector<SaverEntryPtr> listed;
        empty = manager->ListFolderByPath(folder, listed) != 0 && listed.empty();
    } else {
        std::error_code error;
        empty = fs::is_empty(NativePath(folder), error) && !error;
    }
    if (!empty)
        return;
    if (manager != nullptr) {
        if (const SaverEntryPtr folderEntry = manager->GetDirEntryFromPath(folder))
            DeleteEntry(manager, folderEntry, false);
    } else {
        // remove deletes a directory only while it is empty, so a file that arrived after the
        // check keeps the folder in place.
        std::error_code error;
        fs::remove(NativePath(folder), error);
    }
}

int COriginalsController::PrepareOriginalsFolder(const std::u16string& folder, std::u16string& originalsFolder,
                                                 int& created)
{
    originalsFolder = folder;
    created = 0;
    const std::u16string name = GetOriginalsFolderName();
    if (name.empty())
        return 0;
    originalsFolder = JoinPath(folder, name);
    if (originalsFolder.empty())
        return 0;
    // Without a data manager no folder is prepared. A forced KeepOriginal therefore ends up with
    // reason 2 and returns 0.
    if (m_dataManager == nullptr)
        return 0;
    const SaverEntryPtr folderEntry = m_dataManager->GetDirEntryFromPath(folder);
    if (!folderEntry)
        return 0;
    bool alreadyExists = false;
    // created becomes 1 just when this call made the folder. A folder that was there already is a
    // success too, with created left at 0.
    if (folderEntry->CreateFolder(originalsFolder, alreadyExists))
        created = 1;
    else if (!alreadyExists)
        return 0;
    // This runs for an existing folder as well, so one that has become visible is hidden again.
    // Hiding and excluding do not affect the result.
    if (const SaverEntryPtr originals = m_dataManager->GetDirEntryFromPath(originalsFolder)) {
        originals->SetHiddenAttribute(true, 0);
        if (!originals->IsExcludedFolder())
            originals->SetExcludedFolder();
    }
    return 1;
}

int COriginalsController::PrepareOriginalsFolderForFile(const std::u16string& path, std::u16string& originalsFolder)
{
    int created = 0;
    return PrepareOriginalsFolder(FolderOf(path), originalsFolder, created);
}

int COriginalsController::KeepOriginal(const std::u16string& path, HWND ownerWindow, int force)
{
    // Unless forced, a missing manager or a switched-off setting means there is nothing to keep,
    // and the overwrite goes on.
    if (!force && (m_dataManager == nullptr || !m_dataManager->Callbacks().IsSaveOriginalsEnabled()))
        return 1;
    if (path.empty())
        return 0;
    struct stat info {};
    // A path that cannot be examined, such as a new file's, is taken to have no old content to
    // keep, so the save goes on.
    if (::stat(NativePath(path).c_str(), &info) != 0)
        return 1;
    // A read-only file is kept like any other: it is about to be replaced all the same, and
    // skipping it would lose the only copy of its old content.
    int reason = 0;
    std::u16string originalsFolder;
    if (!PrepareOriginalsFolderForFile(path, originalsFolder)) {
        reason = 2;
    } else {
        const fs::path original = NativePath(GetOriginalsPath(path));
        if (CopyFileExclusive(NativePath(path), original)) {
            // A copy that cannot be protected is not left behind: it is removed and the overwrite
            // is stopped, without the question below. Left in place, it would count as the
            // original from then on.
            if (!MakeReadOnly(original)) {
                std::error_code error;
                fs::remove(original, error);
                return 0;
            }
            return 1;
        }
        if (errno == EEXIST)
            return 1; // the first original is the one kept
        reason = 1;
    }
    // With nobody to ask, losing the old content is not accepted and the overwrite is refused.
    if (m_dataManager == nullptr)
        return 0;
    // Reason 2 says that the folder could not be prepared, reason 1 that the copy failed. Only the
    // answer kGoOnWithoutOriginal lets the overwrite proceed.
    return m_dataManager->Callbacks().AskContinueWithoutOriginal(ownerWindow, reason) == kGoOnWithoutOriginal ? 1 : 0;
}

// Without an original, keepOriginal decides whether one is made, and only that path can stop the
// overwrite. With an original, discardOriginal drops it and no new copy is made in this call;
// otherwise the existing copy stays. The result of discarding is not looked at.
int COriginalsController::BeforeReplace(const std::u16string& path, int force, int discardOriginal, int keepOriginal)
{
    const bool hasOriginal = HasOriginal(path, m_dataManager);
    if (!hasOriginal && keepOriginal)
        return KeepOriginal(path, nullptr, force);
    if (hasOriginal && discardOriginal && m_dataManager != nullptr)
        DiscardOriginal(m_dataManager->GetDirEntryFromPath(path));
    return 1;
}

int COriginalsController::AfterReplace(const std::u16string& path, int setHasOriginal, std::u16string developSettings)
{
    if (m_dataManager == nullptr || path.empty())
        return 0;
    const SaverEntryPtr entry = m_dataManager->GetDirEntryFromPath(path);
    if (!entry)
        return 0;
    int result = 1;
    // An empty string leaves the stored settings as they are; it does not clear them.
    if (!developSettings.empty())
        result = entry->SetDevelopSettings(developSettings, nullptr, 0) ? 1 : 0;
    // SetHasOriginal stands first in the condition, so the flag is set even when storing the
    // settings failed. The result is 1 only if both worked.
    if (setHasOriginal)
        result = entry->SetHasOriginal(1, 0) && result ? 1 : 0;
    return result;
}

bool COriginalsController::DiscardOriginal(const SaverEntryPtr& given)
{
    const SaverEntryPtr entry = ResolveShortcut(given);
    if (!entry || !entry->CanEncode() || m_dataManager == nullptr)
        return false;
    const std::u16string original = GetOriginalsPath(entry->GetPath());
    if (original.empty())
        return false;
    // A copy that is already gone is no error, and the clean-up below still runs. If deleting it
    // fails, the function returns before touching settings or flag, so the entry still says that
    // it has an original.
    if (const SaverEntryPtr originalEntry = m_dataManager->GetDirEntryFromPath(original);
        originalEntry && originalEntry->Exists()) {
        if (DeleteEntry(m_dataManager, originalEntry, true) != 0)
            return false;
    }
    const std::u16string sidecar = GetSidecarPath(original, entry->IsRawFile());
    if (const SaverEntryPtr sidecarEntry = m_dataManager->GetDirEntryFromPath(sidecar);
        sidecarEntry && sidecarEntry->Exists())
        DeleteEntry(m_dataManager, sidecarEntry, false);
    // Settings and flag are reset once the copy is gone. The folder comes last, as it can be empty
    // only after both the copy and its sidecar have left it.
    entry->SetDevelopSettings(u"", nullptr, 0);
    entry->SetHasOriginal(0, 0);
    RemoveOriginalsFolderIfEmpty(entry);
    return true;
}

int COriginalsController::RestoreOriginal(const SaverEntryPtr& given, void* context)
{
    const SaverEntryPtr entry = ResolveShortcut(given);
    if (!entry)
        return 0;
    const std::u16string path = entry->GetPath();
    // Having nothing to restore counts as success, so a batch with such files does not turn into a
    // failure and no report is made.
    if (path.empty() || !HasOriginal(path, m_dataManager))
        return 1;
    const std::u16string original = GetOriginalsPath(path);
    if (original.empty())
        return 0;
    int result = 0;
    bool restored = false;
    const std::u16string temporary = RestoreTemporaryName(path);
    const fs::path nativeTemporary = NativePath(temporary);
    const fs::path nativePath = NativePath(path);
    std::error_code error;
    try {
        if (m_dataManager != nullptr)
            m_dataManager->UpdateTaskForEntry(entry);
        // Overwriting is allowed because an interrupted restore may have left the temporary file
        // behind.
        fs::copy_file(NativePath(original), nativeTemporary, fs::copy_options::overwrite_existing, error);
        fs::path kept;
        if (!error) {
            // The restored file takes the current file's permissions, not the kept copy's read-only ones.
            struct stat current {};
            // copy_file also copies the permissions, and the kept copy is read-only. This has to
            // happen before CarryOverMetadata writes into the temporary file. The mask drops the
            // file type bits: 0100644 becomes 0644.
            if (::stat(nativePath.c_str(), &current) == 0)
                ::chmod(nativeTemporary.c_str(), current.st_mode & 07777);
            else
                ClearReadOnly(nativeTemporary);
        }
        // The file's name only ever passes from one whole version to the other: a second name
        // holds the current version while the restored copy takes its place in one rename, and
        // only then goes to the Trash.
        if (!error && CarryOverMetadata(path, temporary, original) && KeepSecondName(path, kept)) {
            // Reached only with the metadata carried over and a second name in place. A failure in
            // any earlier step leaves the file itself untouched.
            if (g_restoreRenameHook != nullptr)
                g_restoreRenameHook(temporary, path);
            // If this rename fails, the file still has its current version and the second name is
            // simply dropped. If it works, the old version goes to the Trash under the file's own
            // path, not its temporary name. In both failure branches restored stays false, so the
            // kept original and the flag remain.
            if (!RenameOver(nativeTemporary, nativePath))
                ::unlink(kept.c_str());
            else if (MoveFileToTrashAs(WidePath(kept), path))
                restored = true;
            else
                RenameOver(kept, nativePath); // the Trash took nothing: the current version comes back
        }
        if (restored) {
            result = 1;
            // The settings and the flag go only once the original stands in the file's place.
            entry->SetDevelopSettings(u"", context, 0);
            entry->SetHasOriginal(0, 0);
            const fs::path sidecar = NativePath(GetSidecarPath(original, entry->IsRawFile()));
            ClearReadOnly(sidecar);
            // Failures while clearing up do not change the result, since the original already
            // stands in the file's place.
            fs::remove(sidecar, error);
            ClearReadOnly(NativePath(original));
            fs::remove(NativePath(original), error);
            RemoveOriginalsFolderIfEmpty(entry);
        }
    } catch (const std::exception&) {
        // CarryOverMetadata throws when a page cannot be decoded; that comes before the rename and
        // gives 0. An exception during the clean-up after a finished restore still gives 1.
        result = restored ? 1 : 0;
    }
    // After a successful rename this name no longer exists, and removing a missing file is not an
    // error. On the other paths this deletes the unused copy.
    fs::remove(nativeTemporary, error);
    if (result == 0 && m_dataManager != nullptr)
        m_dataManager->Callbacks().ReportRestoreFailure(path);
    return result;
}

int CarryOverMetadata(const std::u16string& currentPath, const std::u16string& restoredCopy,
                      const std::u16string& originalsPath)
{
    // One kind that can be written is enough to go on, and the search stops at the first.
    static const std::array<GUID, 10> kKinds{MetadataKind::PageText,
                                             MetadataKind::Exif,
                                             MetadataKind::Iptc,
                                             MetadataKind::ColourProfile,
                                             MetadataKind::AudioAnnotation,
                                             MetadataKind::Media,
                                             MetadataKind::XmpPacket,
                                             MetadataKind::ImageResolution,
                                             MetadataKind::SecondPageText,
                                             MetadataKind::ProgramFields};
    bool anyWritable = false;
    for (const GUID& kind : kKinds) {
        if (CanWriteMetadataKind(currentPath.c_str(), kind)) {
            anyWritable = true;
            break;
        }
    }
    if (!anyWritable)
        return 1;
    // If the current file cannot be read, its metadata cannot be carried over. The 0 makes the
    // restore stop before the file is replaced.
    std::unique_ptr<ISaverDocument> current = OpenSaverDocument(currentPath);
    if (!current || current->GetPageCount() <= 0)
        return 0;
    IE_PlugIn* encoder = ThePlugInManager().FindEncoderForExtension(ExtensionOf(currentPath));
    if (encoder == nullptr)
        return 0;
    // May be null. The metadata is then written without the original's geometry, and the call can
    // still succeed.
    std::unique_ptr<ISaverDocument> original = OpenSaverDocument(originalsPath);
    const bool currentWithoutNative = IsMetadataUnsupportedNatively(currentPath.c_str(), nullptr);
    const int pages = current->GetPageCount();
    for (int page = 0; page < pages; ++page) {
        // This failure is thrown, not returned, so a direct caller has to expect an exception as
        // well as 0.
        if (!current->DecodePage(page))
            throw std::runtime_error("Failed to load image page");
        MD_MetadataList* list = current->GetPageMetadataList(page);
        if (list == nullptr)
            list = CMetadataList::Create();
        // The original's geometry wins: the restored pixels are the original's.
        ExifMetadataItem* geometry = nullptr;
        if (original) {
            if (MD_MetadataList* originalList = original->GetPageMetadataList(page)) {
                ExifMetadataItem** tail = &geometry;
                // 274 is the EXIF orientation, 40962 and 40963 are the pixel width and height. If
                // the current file was cropped to 800 x 600 and the original has 4000 x 3000, the
                // restored copy must say 4000 and 3000.
                for (const std::uint16_t tag : {std::uint16_t{274}, std::uint16_t{40962}, std::uint16_t{40963}}) {
                    if (const ExifMetadataItem* field = FindExifTag(GetExifChain(originalList), tag)) {
                        ExifMetadataItem single = *field;
                        // Cutting the link makes CopyExifChain copy this one field and not the
                        // fields after it. tail moves on only after a successful copy, so the new
                        // chain stays properly ended when a field is missing or cannot be copied.
                        single.next = nullptr;
                        if ((*tail = CopyExifChain(&single)) != nullptr)
                            tail = &(*tail)->next;
                    }
                }
                originalList->Release();
            }
        }
        if (geometry != nullptr) {
            // The fields remain this function's own after the merge and are freed right below.
            MergeEncoderMetadata(currentWithoutNative, list, geometry, nullptr, nullptr, currentPath, 0);
            FreeExifChain(geometry);
        }
        const ProgressPair noProgress{nullptr, nullptr};
        const std::int32_t written = encoder->SetMetadataList(restoredCopy.c_str(), 0, list, &noProgress);
        // Released before the result is checked, so the failure path does not leak the list.
        list->Release();
        if (written != 0)
            return 0;
    }
    return 1;
}

int COriginalsController::ConfirmRestore(void* context)
{
    if (m_dataManager == nullptr)
        return 0;
    return m_dataManager->Callbacks().ConfirmRestoreOriginals(context) ? 1 : 0;
}

int RunOriginalsRestoreWorker(OriginalsRestoreJob& job)
{
    try {
        // The progress range is the number of entries. Entries that are no images also take a
        // step, without affecting the result.
        if (job.progress != nullptr)
            job.progress->Begin(CString(), 0, static_cast<int>(job.entries.size()), 1, CString(), TRUE);
        bool first = true;
        for (const SaverEntryPtr& given : job.entries) {
            // Cancelling takes effect between entries; a restore that has begun is carried
            // through.
            if (job.running.load() == 0)
                break;
            const SaverEntryPtr entry = ResolveShortcut(given);
            if (!entry)
                continue;
            if (entry->CanEncode()) {
                if (job.progress != nullptr)
                    job.progress->SetText(CString(entry->GetName().c_str()));
                const int result = job.controller->RestoreOriginal(entry, job.context);
                // The first restore sets the result and later ones can only lower it: 1, 0, 1
                // gives 1, 0, 0. Without the special case the initial 0 would stay for good. A job
                // without any image keeps 0.
                job.result = first ? static_cast<std::uint32_t>(result) : (job.result && result ? 1u : 0u);
                first = false;
            }
            if (job.progress != nullptr)
                job.progress->Step(1);
        }
        job.running = 0;
        if (job.progress != nullptr)
            job.progress->Finish();
        return 0;
    } catch (...) {
        // The flag falls on this path too, so whoever watches it sees the worker end. job.result
        // keeps what the entries before the exception gave.
        job.running = 0;
        return 1;
    }
}

int COriginalsController::RestoreOriginals(const std::vector<SaverEntryPtr>& entries, void* context)
{
    if (m_dataManager == nullptr)
        return 0;
    // The job lives on this stack frame, so RunRestoreWithProgress must not return while the
    // worker still uses it. The entries are copied, which makes the worker independent of the
    // caller's vector.
    OriginalsRestoreJob job;
    job.controller = this;
    job.entries = entries;
    job.context = context;
    return m_dataManager->Callbacks().RunRestoreWithProgress(job);
}

void orquil::detail::SetRestoreRenameHookForTest(RestoreRenameHook hook)
{
    g_restoreRenameHook = hook;
}
