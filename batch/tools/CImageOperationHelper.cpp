/*
 * Encodes the pages a caller supplies into a scratch file, swaps that file over the target, and
 * brings the catalogue, thumbnails and cached colour profile in line with the result. A caller
 * fills a request, with PagesWrite giving the common part, and WriteProcessedImage runs it;
 * RefreshWrittenFile and CarryOverCatalogueInfo are separate steps for after the write. No state
 * is kept between calls. What ties the steps together is the identity of a file by device and
 * inode: it decides whether a write hits its own source, and it has to be read before the swap,
 * because afterwards the path names another file.
 */
#include "batch/tools/CImageOperationHelper.h"
#include "imageio/EncodeRecord.h"

#include "batch/tools/BatchCatalogueInfo.h"
#include "core/ExifRotateSetting.h"
#include "core/ReplaceFileSafely.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/browse/CBrowseAndScanManager.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/CImageProfileResolver.h"
#include "imageio/COriginalsController.h"
#include "imageio/EncodeParams.h"
#include "imageio/FileBeside.h"
#include "imageio/Image.h"
#include "imageio/ImageEncoder.h"
#include "imaging/CDIB.h"
#include "metadata/CMetadataItem.h"
#include "metadata/CMetadataList.h"
#include "options/COptions.h"
#include "platform/base/DebugOutput.h"
#include "platform/base/FileAttributes.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

constexpr std::uint16_t kOrientationTag = 274;
constexpr std::uint16_t kColorSpaceTag = 40961;

std::string NativeText(const std::u16string& path) { return orquil::text::Utf16ToUtf8(path); }

// Both numbers are needed: an inode number is unique only within its own device, so two disks can
// hold different files with the same one.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
};

std::optional<FileIdentity> IdentityOf(const std::string& path)
{
    struct stat st {};
    // stat follows symbolic links, so a link gives the identity of the file it points to. Any
    // failure, not just a missing file, gives no identity.
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

/// The backup name the replacement left behind: ".bak", else ".bak1" to ".bak999", holding the old file.
std::string FindBackupOf(const std::string& target, const FileIdentity& old)
{
    // The name alone proves nothing, since backups of earlier writes may lie beside the target.
    // Only a file with the old target's own inode is taken; a copy of its bytes would not match.
    for (int n = 0; n < 1000; ++n) {
        const std::string name = target + ".bak" + (n == 0 ? std::string() : std::to_string(n));
        if (const auto identity = IdentityOf(name); identity && *identity == old)
            return name;
    }
    // An empty name means that no backup with the old identity was found.
    return {};
}

/// The overrides of a page's EXIF: the orientation reset and the colour-space fix.
ExifMetadataItem* PageOverrides(MD_MetadataList* list, bool resetOrientation, bool fixColorSpace, bool sRGB)
{
    // A page without EXIF gets no overrides, and below only tags the page already has are
    // overridden, so no new tag comes in. The caller owns the returned chain and frees it with
    // FreeExifChain.
    const ExifMetadataItem* exif = GetExifChain(list);
    if (exif == nullptr)
        return nullptr;
    ExifMetadataItem* chain = nullptr;
    // Walking by the address of the link makes the empty chain no special case: for the first item
    // the tail is chain itself.
    const auto append = [&chain](ExifMetadataItem* item) {
        ExifMetadataItem** tail = &chain;
        while (*tail != nullptr)
            tail = &(*tail)->next;
        *tail = item;
    };
    // In EXIF an orientation of 1 means upright, so a viewer turns the picture no further.
    if (resetOrientation && FindExifTag(exif, kOrientationTag) != nullptr)
        append(MakeExifShort(kOrientationTag, 1));
    // EXIF knows 1 for sRGB and 65535 for uncalibrated, which stands for every other colour space.
    if (fixColorSpace && FindExifTag(exif, kColorSpaceTag) != nullptr)
        append(MakeExifShort(kColorSpaceTag, sRGB ? 1 : 65535));
    return chain;
}

std::u16string EncoderError() { return orquil::lang::LoadString(IDS_WRITE_ENCODER_FAILED); }

/// The interoperability directory and the index and version the program keeps of it
/// (interoperability tags 1 and 2 with 49152 added): a colour-space fix makes them untrue.
bool IsInteroperabilityTag(std::uint16_t tag)
{
    return tag == 40965 || tag == 49153 || tag == 49154;
}

} // namespace

bool CImageOperationHelper::IsSameFile(const std::u16string& a, const std::u16string& b)
{
    const auto first = IdentityOf(NativeText(a));
    const auto second = IdentityOf(NativeText(b));
    // Without a file on disk there is no identity, so even two equal paths compare as different
    // then.
    return first && second && *first == *second;
}

ProcessedImageWriteResult CImageOperationHelper::WriteProcessedImage(const ProcessedImageWrite& request)
{
    ProcessedImageWriteResult result;
    result.finalTarget = request.targetPath;
    // This return, like the later ones that set no error, leaves written false and the text empty,
    // which hands the message to the caller.
    if (!request.source || !request.pageProvider || request.pageCount < 1)
        return result;
    const std::string source = NativeText(request.sourcePath);
    const std::string target = NativeText(request.targetPath);

    struct stat sourceStat {};
    // Taken before anything is written: the target may be the source, and after the swap its old
    // times and permissions could no longer be read from the path.
    const bool haveSource = ::stat(source.c_str(), &sourceStat) == 0;
    // Read-only means that nobody may write: mode 0444 counts, 0644 does not.
    const bool sourceReadOnly = haveSource && (sourceStat.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;

    // Made and kept: the encoder writes straight into it.
    const std::string temporary = orquil::imageio::TemporaryFileBeside(target);
    if (temporary.empty()) {
        result.error = orquil::lang::LoadString(IDS_WRITE_NO_TEMPORARY_NAME);
        return result;
    }
    // Whatever happens below, no temporary file stays behind.
    struct TemporaryGuard {
        // The guard refers to the string above it and is therefore destroyed before it. The
        // encoder is declared later still, so it is gone before the name is unlinked. Once the
        // file has moved into place, the unlink finds nothing under this name.
        const std::string& path;
        ~TemporaryGuard() { ::unlink(path.c_str()); }
    } guard{temporary};

    // A RAW source has its orientation reset whatever the setting says.
    const bool resetOrientation = orquil::ReadExifRotateSetting() != 0 || request.sourceIsRaw;
    const std::u16string temporaryWide = orquil::text::Utf8ToUtf16(temporary);
    ImageEncoder encoder;
    // The temporary file is ours and moves into place below, where it is made durable once.
    encoder.SetScratchTarget(true);
    for (int page = 0; page < request.pageCount; ++page) {
        // The encoder is started once, at the first page, and the check for at least one page
        // above makes sure this happens. The format is the source's own code, so the target's
        // extension has no say in it.
        if (page == 0 && encoder.Start(request.source->GetFormatCode(), temporaryWide.c_str(),
                                       ImageEncoder::ExistingPages::Replace) != 0) {
            result.error = EncoderError();
            return result;
        }
        const CDIBPtr pixels = request.pageProvider(page);
        if (!pixels.IsValid())
            return result;
        std::unique_ptr<CMetadataList, orquil::imageio::MetadataListRelease> metadata;
        ExifMetadataItem* overrides = nullptr;
        if (request.writeMetadata) {
            metadata.reset(request.source->GetPageMetadataList(page));
            if (metadata)
                overrides = PageOverrides(metadata.get(), resetOrientation, request.fixColorSpace, request.colorSpaceIsSRGB);
            if (metadata && request.extraOverrides) {
                // The hook's chain is hung on the end of ours, so a single FreeExifChain later
                // releases both. If the hook returns null, the chain simply ends where it did.
                ExifMetadataItem** tail = &overrides;
                while (*tail != nullptr)
                    tail = &(*tail)->next;
                *tail = request.extraOverrides(page, GetExifChain(metadata.get()));
            }
            if (overrides != nullptr)
                MergeEncoderMetadata(0, metadata.get(), overrides, nullptr, nullptr, result.finalTarget,
                                     request.sourceIsRaw ? 1 : 0);
            // This runs after the merge, so the filtered copy is made from the EXIF as the
            // overrides left it.
            if (metadata && request.fixColorSpace)
                DropInteroperability(metadata.get());
        }
        if (request.adjustMetadata) {
            // The hook may replace the pointer, so ownership is given up for the call and taken
            // back before the answer is looked at. A hook that fails therefore still leaves its
            // list to be released here.
            CMetadataList* list = metadata.release();
            const bool adjusted = request.adjustMetadata(page, list);
            metadata.reset(list);
            if (!adjusted) {
                // The overrides are a plain chain without an owner object, so a return added
                // between their making and the free below must release them by hand.
                FreeExifChain(overrides);
                return result;
            }
        }
        EncodeImageRecord record = EncodeRecordOf(*pixels, metadata.get());
        // The chain of overrides is kept until the encoder has returned and is then freed whether
        // the page succeeded or not.
        const int encoded = encoder.EncodePage(page, 1, &record, request.encodeParams, request.progress, request.progressData);
        if (overrides != nullptr)
            FreeExifChain(overrides);
        if (encoded != 0) {
            result.error = EncoderError();
            return result;
        }
        if (request.progress)
            request.progress(request.progressData, 100, 100);
    }
    // The closing step can still fail. Up to this point the target has not been touched, so a
    // return leaves the old file as it was.
    if (encoder.Finish(nullptr, nullptr, 0, nullptr, 0, 0, 0, nullptr) != 0) {
        result.error = EncoderError();
        return result;
    }
    encoder.Close();

    // Read after the encoding, which may take long, so a target that appeared or vanished in the
    // meantime is seen as it is now.
    const auto oldTarget = IdentityOf(target);
    result.targetExisted = oldTarget.has_value();
    // A replaced file keeps its creation time (stored beside the file, as the birth time cannot be set).
    const std::optional<FILETIME> creationTime =
        result.targetExisted ? GetFileCreationTime(request.targetPath) : std::nullopt;
    // The same file by device and inode: a target that differs in letter case or goes through a
    // link is still the source, and its original must be kept.
    const bool overwritesSource = result.targetExisted && haveSource &&
                                  *oldTarget == FileIdentity{sourceStat.st_dev, sourceStat.st_ino};
    // The original must be kept before the swap, while the source path still leads to the old
    // picture. If that fails, or no controller was given, the write stops with the target
    // unchanged.
    if (request.keepOriginal && overwritesSource) {
        if (!request.originals || request.originals->KeepOriginal(request.sourcePath, request.owner, 0) == 0)
            return result;
    }
    // A replaced file keeps its permissions (writable by its owner, so the write-back can repeat).
    struct stat targetStat {};
    // The mask keeps the permission bits and drops the file type. A target of mode 0444 gives 0644
    // here; if it was the read-only source, the write bits are taken away again at the end. A new
    // target keeps the mode of the temporary file.
    if (::stat(target.c_str(), &targetStat) == 0)
        ::chmod(temporary.c_str(), (targetStat.st_mode & 07777) | S_IWUSR);
    // A move within one file system keeps the inode, so finding this identity under the target's
    // name later proves that the new file stands there.
    const auto newFile = IdentityOf(temporary);
    if (ReplaceFileSafely(request.targetPath, temporaryWide) == 0) {
        // The new file may stand with only the old one's backup left over: that is a success.
        const auto now = IdentityOf(target);
        // When any of the identities cannot be read, the replacement counts as failed.
        if (!newFile || !now || !(*now == *newFile)) {
            result.error = orquil::lang::LoadString(IDS_WRITE_NOT_REPLACED);
            return result;
        }
        if (oldTarget)
            result.strayBackup = orquil::text::Utf8ToUtf16(FindBackupOf(target, *oldTarget));
        const std::string note = "The old version of " + target + " stays as a backup: " +
                                 orquil::text::Utf16ToUtf8(result.strayBackup) + "\n";
        OutputDebugStringA(note.c_str());
    }
    // From here on the picture is in place. The steps below are extras whose own failures do not
    // turn the result back into an error.
    result.written = true;
    if (request.keepOriginal && overwritesSource)
        NoteOriginalKept(request.originals, request.sourcePath);

    if (creationTime)
        SetFileCreationTime(request.targetPath, *creationTime);
    if (request.keepFileTime && haveSource) {
        // UTIME_OMIT leaves the access time alone; only the modification time is taken over, from
        // the values read before the write.
        const struct timespec times[2] = {{0, UTIME_OMIT}, sourceStat.st_mtim};
        ::utimensat(AT_FDCWD, target.c_str(), times, 0);
    }
    // Done after the times are set, and based on the mode the source had at the start. For an
    // overwritten source of mode 0444 this takes back the owner's write bit added before the swap.
    if (sourceReadOnly) {
        struct stat now {};
        if (::stat(target.c_str(), &now) == 0)
            ::chmod(target.c_str(), now.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
    }
    if (request.data != nullptr) {
        CDirRefTable* list = result.targetExisted ? request.replacedEntries : request.newEntries;
        const DirEntryRefCountPtr written = request.data->GetDirEntryFromPath(result.finalTarget, DirEntryRefCountPtr());
        // A file the data manager gives no entry for is left out of the lists; the write still
        // counts as done.
        if (list != nullptr && !written.IsNull())
            list->Add(written);
    }
    return result;
}

void CImageOperationHelper::NoteOriginalKept(COriginalsController* originals, const std::u16string& path)
{
    // Keeping is the user's choice: a write that went on without an original marks nothing.
    if (originals && HasOriginal(path, originals->GetDataManager()))
        originals->AfterReplace(path, 1, std::u16string());
}

// The longer side gets the full width value. Width 130 with aspect 0.75 gives 130 by 97 (97.5 cut
// off); aspect 1.25 gives (2.0 - 1.25) * 130, so 97 wide and 130 high.
SIZE CImageOperationHelper::ThumbnailBox(int width, float aspect)
{
    // Truncated towards zero, as the list's box is.
    if (aspect > 1.0f)
        return {static_cast<LONG>((2.0 - aspect) * width), width};
    return {width, static_cast<LONG>(width * static_cast<double>(aspect))};
}

std::unique_ptr<Image> CImageOperationHelper::OpenSourceDocument(const DirEntryRefCountPtr& entry,
                                                                 const std::u16string& path)
{
    // The entry's asset is asked first, and the plain path serves when there is no entry, no
    // asset, or the asset opens nothing.
    const AssetPtr asset = entry ? entry->GetAsset() : AssetPtr();
    std::unique_ptr<Image> document = asset ? asset->OpenImage(2, true) : nullptr;
    return document ? std::move(document) : std::make_unique<Image>(path.c_str(), 0);
}

void CImageOperationHelper::RefreshWrittenFile(const std::u16string& path, CDataManager* data, COptions* options)
{
    if (data == nullptr)
        return;
    // The file written may hold another colour profile than the one remembered for its name (or
    // one where none was found before).
    CImageProfileResolver* profiles = data->GetProfileResolver();
    // The remembered profile goes before the entry is looked up, because it hangs on the path
    // alone and may exist for a file without an entry.
    DeleteCachedProfile(profiles != nullptr ? profiles->GetCacheFolder() : std::u16string(), path, profiles != nullptr);
    const DirEntryRefCountPtr entry = data->GetDirEntryFromPath(path, DirEntryRefCountPtr());
    if (entry.IsNull())
        return;
    data->RemoveThumbnail(data->GetDirEntryFromPath(path));
    // The options' defaults when the frame gives none.
    std::int32_t thumbWidth = 130;
    float thumbAspect = 0.75f;
    DWORD largest = 320;
    DWORD embedded = 1;
    DWORD dateMode = 1;
    // The values are copied out under each group's guard, which ends with its if statement, so no
    // guard is held during the scan. A group that cannot be locked leaves the defaults in place.
    if (options) {
        auto thumbnailGroup = options->GetThumbnailOptions();
        if (auto guard = thumbnailGroup.GetGuard(); const CThumbnailOptions* values = guard.Lock()) {
            thumbWidth = values->ThumbWidth;
            thumbAspect = values->ThumbAspect;
            largest = values->MaxDisplayThumbSize;
        }
        auto listGroup = options->GetFileListOptions();
        if (auto guard = listGroup.GetGuard(); const CFileListOptions* values = guard.Lock()) {
            embedded = values->UseEmbeddedThumbnails;
            dateMode = values->DBDateMode;
        }
    }
    orquil::browse::CScanParam scan;
    scan.previewOption = embedded != 0 ? 1 : 0;
    scan.folderThumbnails = 0;
    scan.firstMetadataOption = 1;
    scan.thumbnails = 1;
    scan.dateOption = static_cast<std::int32_t>(dateMode);
    scan.largeThumbnailSize = static_cast<std::int32_t>(largest);
    // With the defaults this is the box for 130 and 0.75, which is 130 by 97.
    const SIZE box = ThumbnailBox(thumbWidth, thumbAspect);
    scan.thumbnailWidth = box.cx;
    scan.thumbnailHeight = box.cy;
    CDirRefTable entries;
    entries.Add(entry);
    orquil::browse::ScanEntriesSynchronously(data, &scan, nullptr, entries, false, {});
}

void CImageOperationHelper::CarryOverCatalogueInfo(const DirEntryRefCountPtr& source, const std::u16string& targetPath,
                                                   const EntryDatabaseInfo* saved, bool carryOver, bool targetExisted,
                                                   CDataManager* data)
{
    if (source.IsNull() || data == nullptr)
        return;
    const DirEntryRefCountPtr target = data->GetDirEntryFromPath(targetPath, DirEntryRefCountPtr());
    if (target.IsNull())
        return;
    // Both paths are looked up after the write, so a source that was overwritten under its own
    // path leads to the new file twice and still compares as the same.
    const bool sameFile = IsSameFile(source->GetPath(), targetPath);
    if (!carryOver) {
        // The file was overwritten by a new picture: what the catalogue knew of it is gone.
        if (sameFile)
            ClearDatabaseInfo(source, TreeManagersOf(source));
        return;
    }
    if (!sameFile && targetExisted)
        data->OnEntryChanged(data->GetDirEntryFromPath(targetPath));
    if (saved == nullptr)
        return;
    // A new file is not in the catalogue yet: the information needs its record.
    if (target->GetAssetID(0) <= 0)
        target->GetAssetID(2);
    WriteDatabaseInfo(target, *saved, TreeManagersOf(target));
}

void CImageOperationHelper::DropInteroperability(MD_MetadataList* list)
{
    const ExifMetadataItem* exif = GetExifChain(list);
    bool any = false;
    for (const ExifMetadataItem* item = exif; item != nullptr && !any; item = item->next)
        any = IsInteroperabilityTag(item->tag);
    // Also taken when there is no EXIF, as the loop then never runs. The list is left as it is and
    // no copy is made.
    if (!any)
        return;
    ExifMetadataItem* copy = CopyExifChain(exif);
    // link is the address of the pointer leading to the current item, so the first item can be cut
    // out like the others. It does not move on after a removal, so two unwanted tags in a row both
    // go: 274, 40965, 49153, 40961 becomes 274, 40961.
    for (ExifMetadataItem** link = &copy; *link != nullptr;) {
        if (!IsInteroperabilityTag((*link)->tag)) {
            link = &(*link)->next;
            continue;
        }
        ExifMetadataItem* dropped = *link;
        *link = dropped->next;
        // FreeExifChain follows next, so without this cut it would free the rest of the copy as
        // well.
        dropped->next = nullptr;
        FreeExifChain(dropped);
    }
    // The chain exif points into belongs to the removed item, so exif must not be used from here
    // on.
    list->RemoveKind(MetadataKind::Exif);
    // The EXIF held nothing but interoperability tags, and the list stays without EXIF.
    if (copy == nullptr)
        return;
    CExifMetadataItem* item = CExifMetadataItem::Create(copy);
    list->AddItem(item);
    // This gives up the function's own reference; the list keeps the one it took when the item was
    // added.
    item->Release();
}

ProcessedImageWrite CImageOperationHelper::PagesWrite(const std::u16string& source, const std::u16string& target,
                                                      Image& image, bool keepFileTime, bool writeMetadata,
                                                      const void* encodeParams)
{
    ProcessedImageWrite request;
    request.sourcePath = source;
    request.targetPath = target;
    // Only the address is kept, so the image must live until the write is over.
    request.source = &image;
    // At least one page is asked for even if the image reports none, since WriteProcessedImage
    // turns down a count below 1.
    request.pageCount = std::max(image.GetPageCount(), 1);
    request.keepFileTime = keepFileTime;
    request.writeMetadata = writeMetadata;
    request.encodeParams = encodeParams;
    return request;
}
