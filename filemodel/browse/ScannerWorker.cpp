// The scanner: brings each entry of a job in step with its file (catalogue record and list
// thumbnail), one entry at a time, rows on screen first, files before folders, reporting every
// finished entry at once; thumbnails made from an embedded preview are made again in a second
// pass. A picture that cannot be decoded fails its own entry, never the scan.

#include "filemodel/browse/BrowseParams.h"
#include "filemodel/browse/CBrowseAndScanManager.h"
#include "filemodel/browse/CBrowseJob.h"

#include "filemodel/CDirEntry.h"
#include "filemodel/catalog/ThumbnailBlobs.h"
#include "imageio/Image.h"
#include "platform/base/Text.h"

#include <exception>
#include <vector>

namespace orquil::browse {

namespace {

constexpr int kUrgentRows = 300;
constexpr std::uint64_t kFullScanBits = 0x100200000ULL;
constexpr std::uint32_t kRefineBit = 0x1;

struct ScanEntryOutcome {
    bool rebuild = false;
    bool displayTooSmall = false;
    bool isNew = false;
    bool remakeListThumbnail = false;
};

struct ScanBox {
    int width = 0;
    int height = 0;
};

// Compares the entry with its catalogue record. Without a catalogue every picture is made anew.
void UpdateCatalogRecord(CScanThreadParam& params, const DirEntryRefCountPtr& subject, int mode, ScanBox box,
                         bool thumbnailsOn, int rotate, std::uint32_t* refine, std::uint64_t fieldMask,
                         const std::vector<std::int64_t>& fieldSetIds, ScanEntryOutcome& outcome)
{
    IBrowseCatalog* catalog = params.dataManager ? params.dataManager->GetBrowseCatalog() : nullptr;
    if (!catalog) {
        outcome.rebuild = true;
        outcome.isNew = true;
        return;
    }
    ScanInfoRequest request;
    if (mode != 2) {
        request.fieldMask = fieldMask & ~(mode == 3 ? 0x1C00ULL : 0x11C60ULL);
        request.fieldSetIds = fieldSetIds;
    }
    request.thumbnails = thumbnailsOn;
    request.previewAllowed = false;
    request.boxWidth = box.width;
    request.boxHeight = box.height;
    request.rotate = rotate;
    if (catalog->GetScanInfo(subject, request) != kCatalogSuccess) {
        outcome.rebuild = true;
        return;
    }
    const std::uint16_t answer = request.answer;
    outcome.rebuild = (answer & (mode == 2 ? 0x01 : 0x03)) != 0 || (answer & 0x20) != 0;
    outcome.displayTooSmall = (answer & 0x20) != 0;
    outcome.isNew = mode != 2 && (answer & 0x02) != 0;
    outcome.remakeListThumbnail = (answer & 0x10) != 0;
    if (!outcome.rebuild && (answer & 0x80) != 0 && refine)
        *refine |= kRefineBit;
}

// Decodes the picture into the box and hands the thumbnail to the cache. False when it could not
// be decoded: the entry is marked failed and the scan goes on.
bool MakeListThumbnail(CScanThreadParam& params, const DirEntryRefCountPtr& subject, ScanBox box, bool urgent,
                       bool& failed)
{
    if (!params.thumbnails || !subject->IsImage() || box.width <= 0 || box.height <= 0)
        return true;
    CDIBPtr thumbnail;
    try {
        const std::u16string path = subject->GetPath(true);
        Image image(path.c_str(), 0);
        ImageDecodeRequest request;
        request.width = box.width;
        request.height = box.height;
        request.bitsPerPixel = 24;
        if (image.Decode(request))
            thumbnail = FitThumbnailInBox(image.GetPageDIB(), box.width, box.height);
    } catch (const std::exception&) {
        thumbnail = CDIBPtr();
    }
    if (!thumbnail.IsValid()) {
        failed = true;
        if (params.thumbnailCache)
            params.thumbnailCache->MarkThumbnailFailed(subject);
        return false;
    }
    if (params.thumbnailCache)
        params.thumbnailCache->StoreListThumbnail(subject, thumbnail, params.job->IsReporting(), urgent);
    return true;
}

// The steps for one entry after the gate; false when the job was cancelled in between.
bool ScanOneEntry(CScanThreadParam& params, const DirEntryRefCountPtr& subject, int mode, ScanBox box,
                  bool urgent, std::uint32_t& refine, std::uint64_t fieldMask,
                  const std::vector<std::int64_t>& fieldSetIds)
{
    CBrowseJob* job = params.job;
    const bool thumbnailsOn = params.thumbnails != 0 && (subject->IsImage() || subject->IsFolder(0));
    ScanEntryOutcome outcome;
    UpdateCatalogRecord(params, subject, mode, box, thumbnailsOn, params.ExifRotate, &refine, fieldMask,
                        fieldSetIds, outcome);
    if (job->IsCancelled())
        return false;
    bool failed = false;
    if (outcome.rebuild || outcome.remakeListThumbnail)
        MakeListThumbnail(params, subject, box, urgent, failed);
    if (job->IsCancelled())
        return false;
    if (outcome.rebuild)
        if (IBrowseCatalog* catalog = params.dataManager ? params.dataManager->GetBrowseCatalog() : nullptr)
            catalog->UpdateAsset(subject);
    return true;
}

DirEntryRefCountPtr SubjectOf(const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull() || !entry->IsShortcut())
        return entry;
    return entry->GetShortcutTarget();
}

ScanBox BoxFor(const CScanThreadParam& params, const DirEntryRefCountPtr& subject)
{
    ScanBox box{params.thumbnailWidth, params.thumbnailHeight};
    if (subject->IsFolder(0)) {
        box.width -= 6;
        box.height -= 13;
    }
    return box;
}

// Whether the full scan works on the entry at all (a catalogued folder, or a removable or
// optical volume, an existing file, not a root).
bool PassesGate(CScanThreadParam& params, const DirEntryRefCountPtr& subject)
{
    DirEntryRefCountPtr parent = subject->GetParent();
    if (parent.IsNull())
        return false;
    if (parent->IsShellLibrary()) {
        DirEntryRefCountPtr found = params.dataManager->GetDirEntryFromPathString(subject->GetPath(), {});
        if (!found.IsNull() && !found->GetParent().IsNull())
            parent = found->GetParent();
    }
    if (subject->IsRootPath())
        return false;
    const FolderKind kind = parent->GetFolderKind();
    if ((kind == kFolderFile || kind == kFolderNull) && !subject->Exists())
        return false;
    IBrowseCatalog* catalog = params.dataManager->GetBrowseCatalog();
    if (catalog && catalog->GetCatalogFolderID(parent) != 0)
        return true;
    const int driveType = parent->GetDriveType();
    return driveType == 2 || driveType == 5;
}

int Wrap(std::int64_t position, int rows) { return static_cast<int>(position % rows); }

} // namespace

int CScanThreadParam::RunSimpleScan()
{
    const int rows = job->GetEntryCount();
    if (rows == 0)
        return 1;
    std::vector<std::uint32_t> refine(static_cast<std::size_t>(rows), 0);
    CUniqueIDSet done;
    int flagged = 0;
    const ScanBox fileBox{thumbnailWidth, thumbnailHeight};
    for (int row = 0; row < rows; ++row) {
        if (job->IsCancelled())
            return 1;
        DirEntryRefCountPtr entry = job->GetEntry(row);
        // A row listed twice is done once, so the remaining count ends at 0.
        if (entry.IsNull() || done.Contains(entry->GetUniqueID()))
            continue;
        done.Add(entry->GetUniqueID());
        DirEntryRefCountPtr subject = SubjectOf(entry);
        if (!subject.IsNull()) {
            bool failed = false;
            MakeListThumbnail(*this, subject, subject->IsFolder(0) ? BoxFor(*this, subject) : fileBox, true, failed);
            if (IBrowseCatalog* catalog = dataManager ? dataManager->GetBrowseCatalog() : nullptr)
                catalog->UpdateAsset(subject);
        }
        job->EntryDone(entry, true);
        flagged += refine[static_cast<std::size_t>(row)] != 0;
    }
    if (job->IsCancelled() || !dataManager || !dataManager->GetScanDisplayFlag() || flagged == 0 ||
        job->GetPostKind() != 1)
        return 1;
    job->ReportRefineCount(flagged);
    int refined = 0;
    for (int row = 0; row < rows && refined < flagged && !job->IsCancelled(); ++row) {
        if (refine[static_cast<std::size_t>(row)] == 0)
            continue;
        DirEntryRefCountPtr entry = job->GetEntry(row);
        DirEntryRefCountPtr subject = SubjectOf(entry);
        bool failed = false;
        if (!subject.IsNull())
            MakeListThumbnail(*this, subject, fileBox, true, failed);
        job->EntryRefined(entry, refined, flagged);
        ++refined;
    }
    return 1;
}

int CScanThreadParam::RunFullScan(int mode)
{
    const int rows = job->GetEntryCount();
    const int distinct = job->GetDistinctCount();
    if (distinct == 0 || rows == 0)
        return 1;
    CVisibleRangeArray ranges;
    ranges.Add({0, rows - 1});
    std::vector<std::uint32_t> refine(static_cast<std::size_t>(rows), 0);
    CUniqueIDSet done;

    int folderRows = 0;
    int firstFile = -1;
    for (int row = 0; row < rows; ++row) {
        DirEntryRefCountPtr entry = job->GetEntry(row);
        if (entry.IsNull())
            continue;
        if (entry->IsFolder(0))
            ++folderRows;
        else if (firstFile < 0)
            firstFile = row;
    }
    int filesWaiting = distinct - folderRows;
    std::int32_t position = firstFile < 0 ? 0 : firstFile;
    std::int32_t rangeIndex = 0;
    int visibleStart = 0;
    int doneCount = 0;
    int flagged = 0;

    std::uint64_t fieldMask = 0;
    std::vector<std::int64_t> fieldSetIds;
    if (mode != 2) {
        BuildFieldMask(&fieldSelection, fieldMask, fieldSetIds);
        fieldMask |= kFullScanBits;
    }

    auto advance = [&]() {
        ranges.Advance(position, rangeIndex);
        position = Wrap(position, rows);
    };

    int guard = 0; // rows stepped over without work, to end a walk that finds nothing more
    while (!job->IsCancelled()) {
        DirEntryRefCountPtr entry = job->GetEntry(position);
        if (entry.IsNull() || done.Contains(entry->GetUniqueID())) {
            if (++guard > 2 * rows)
                return 1;
            advance();
            continue;
        }
        guard = 0;
        const std::size_t row = static_cast<std::size_t>(position);
        DirEntryRefCountPtr subject = SubjectOf(entry);
        bool worked = false;
        if (!subject.IsNull() && PassesGate(*this, subject)) {
            const bool urgent = position < visibleStart + kUrgentRows;
            if (!ScanOneEntry(*this, subject, mode, BoxFor(*this, subject), urgent, refine[row], fieldMask,
                              fieldSetIds))
                return 1;
            worked = true;
        }
        done.Add(entry->GetUniqueID());
        ++doneCount;
        const bool wasFile = !entry->IsFolder(0);
        job->EntryDone(entry, true);
        flagged += refine[row] != 0;
        if (doneCount >= distinct)
            break;
        if (job->IsCancelled())
            return 1;
        if (worked && visibleRangeProvider && visibleRangeProvider(providerContext, ranges)) {
            rangeIndex = 0;
            position = ranges.GetAt(0).first;
            visibleStart = position;
            if (position >= rows || position < 0)
                return 1;
        } else {
            advance();
        }
        if (wasFile) {
            const int before = filesWaiting--;
            // Folders wait until the file rows are done.
            if (before >= 2) {
                for (int step = 0; step < rows; ++step) {
                    DirEntryRefCountPtr next = job->GetEntry(position);
                    if (!next.IsNull() && !next->IsFolder(0))
                        break;
                    advance();
                }
            }
        }
    }
    if (job->IsCancelled() || doneCount < distinct)
        return 1;

    if (!dataManager || !dataManager->GetScanDisplayFlag() || flagged == 0 || job->GetPostKind() != 1)
        return 1;
    job->ReportRefineCount(flagged);
    rangeIndex = 0;
    position = ranges.GetAt(0).first;
    if (position < 0 || position >= rows)
        return 1;
    visibleStart = position;
    int refined = 0;
    for (int step = 0; step < 2 * rows && refined < flagged && !job->IsCancelled(); ++step) {
        const std::size_t row = static_cast<std::size_t>(position);
        if (refine[row] != 0) {
            DirEntryRefCountPtr entry = job->GetEntry(position);
            DirEntryRefCountPtr subject = SubjectOf(entry);
            bool failed = false;
            if (!subject.IsNull() && (refine[row] & kRefineBit))
                MakeListThumbnail(*this, subject, BoxFor(*this, subject), position < visibleStart + kUrgentRows,
                                  failed);
            job->EntryRefined(entry, refined, flagged);
            refine[row] = 0;
            ++refined;
        }
        advance();
    }
    return 1;
}

} // namespace orquil::browse
