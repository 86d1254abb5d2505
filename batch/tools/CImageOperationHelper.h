#pragma once
// Writing processed pages back into a file without ever leaving it half written: the pages are
// encoded into a temporary file beside the target, in the source's own format, and only when
// every page and the closing step succeeded does the temporary file take the target's place.

#include "filemodel/CDirRefTable.h"
#include "filemodel/DirEntryRefCountPtr.h"
#include "filemodel/EntryDatabaseInfo.h"
#include "imaging/CDIBPtr.h"
#include "platform/qxm/ImagePlugInRecords.h"

#include "platform/base/WinTypes.h"

#include <functional>
#include <memory>
#include <string>

class CDataManager;
struct ExifMetadataItem;
class COptions;
class COriginalsController;
class Image;
class CMetadataList;
class MD_MetadataList;

inline constexpr UINT IDS_WRITE_NO_TEMPORARY_NAME = 1527;
// 1528 already names a failed turn: the replacement failure has its own text.
inline constexpr UINT IDS_WRITE_NOT_REPLACED = 3082;
inline constexpr UINT IDS_WRITE_ENCODER_FAILED = 1534;

struct ProcessedImageWrite {
    std::u16string sourcePath;
    /// May be the source path itself.
    std::u16string targetPath;
    /// The source document: its format, page count and the pages' metadata.
    Image* source = nullptr;
    int pageCount = 1;
    bool keepFileTime = false;
    bool writeMetadata = true;
    const void* encodeParams = nullptr;
    /// The processed pixels of a page; an invalid buffer fails the write.
    std::function<CDIBPtr(int page)> pageProvider;
    PlugInProgressCallback progress = nullptr;
    void* progressData = nullptr;
    /// Overwriting the source keeps its original first (through the controller).
    bool keepOriginal = false;
    COriginalsController* originals = nullptr;
    HWND owner = nullptr;
    bool fixColorSpace = false;
    bool colorSpaceIsSRGB = true;
    /// The source is a RAW file (its orientation is reset like with ExifRotate on).
    bool sourceIsRaw = false;
    /// More overrides of a page's EXIF (given the page's EXIF, which may be null), after the
    /// orientation and colour-space ones; only asked when metadata is written. The write frees them.
    std::function<ExifMetadataItem*(int page, const ExifMetadataItem* exif)> extraOverrides;
    /// The last say over a page's metadata before it is encoded: the list is null when none is
    /// written; the hook may make one (the write then owns it) or change it. False fails the write.
    std::function<bool(int page, CMetadataList*& list)> adjustMetadata;
    /// The data manager whose entry of the written file goes into replacedEntries (a file of that
    /// name was there) or newEntries; none, or a null list, leaves that out.
    CDataManager* data = nullptr;
    CDirRefTable* replacedEntries = nullptr;
    CDirRefTable* newEntries = nullptr;
};

struct ProcessedImageWriteResult {
    bool written = false;
    /// What to tell the user on failure (empty: the caller's own message).
    std::u16string error;
    std::u16string finalTarget;
    bool targetExisted = false;
    /// A backup of the old target that could not be removed after the new file stood.
    std::u16string strayBackup;
};

class CImageOperationHelper {
public:
    virtual ~CImageOperationHelper() = default;

    static ProcessedImageWriteResult WriteProcessedImage(const ProcessedImageWrite& request);
    /// A write of the source document's processed pages from source to target (which may be the
    /// source), every page, with the tool's choices; the caller adds its page provider.
    static ProcessedImageWrite PagesWrite(const std::u16string& source, const std::u16string& target, Image& image,
                                          bool keepFileTime, bool writeMetadata, const void* encodeParams);
    /// The image document of a source as the batch roads read it: a picture the program cannot
    /// write back (a camera RAW file) opens with the develop settings of its entry, so it decodes as
    /// it was developed. Never null; a file no decoder takes fails when its pages are read.
    static std::unique_ptr<Image> OpenSourceDocument(const DirEntryRefCountPtr& entry, const std::u16string& path);
    /// The catalogue and the list thumbnails catch up with a file just written: the colour profile
    /// remembered for the path and its cached thumbnails go, and the entry is scanned at once with
    /// the frame's list and thumbnail options (their defaults without options). Nothing but the
    /// profile is touched for a path without an entry.
    static void RefreshWrittenFile(const std::u16string& path, CDataManager* data, COptions* options);
    /// After a write of source into targetPath. With carryOver the target takes saved (read from
    /// the source before the write; nothing is written without it), and a target that existed and is
    /// another file is announced as changed first; without it, a target that is the source itself
    /// (written over with a new picture) loses the source's catalogue information.
    static void CarryOverCatalogueInfo(const DirEntryRefCountPtr& source, const std::u16string& targetPath,
                                       const EntryDatabaseInfo* saved, bool carryOver, bool targetExisted,
                                       CDataManager* data);
    /// The list's EXIF without the interoperability directory (40965) and the index and version
    /// kept of it (49153, 49154), which a colour-space fix makes untrue. The list takes a filtered
    /// copy, so the chain its item owns is never cut.
    static void DropInteroperability(MD_MetadataList* list);
    /// The scan's thumbnail box for the width and the aspect (height over width; above 1 portrait).
    static SIZE ThumbnailBox(int width, float aspect);
    /// Whether two paths name one file: the same device and inode (a path that differs only in
    /// letter case, or a link, is still the same file); false when either does not exist.
    static bool IsSameFile(const std::u16string& a, const std::u16string& b);
    /// After a write over the file: when an original of it is now kept, the catalogue marks the
    /// file as edited, with an original to go back to.
    static void NoteOriginalKept(COriginalsController* originals, const std::u16string& path);
};
