// The scanner: brings each entry of a job in step with its file (catalogue record, image facts,
// list thumbnail, XMP sidecar), one entry at a time, rows on screen first, files before folders,
// reporting every finished entry at once; thumbnails made from an embedded preview are made
// again in a second pass. A picture that cannot be decoded fails its own entry, never the scan.

#include "filemodel/browse/BrowseParams.h"
#include "filemodel/browse/CBrowseAndScanManager.h"
#include "filemodel/browse/CBrowseJob.h"
#include "filemodel/browse/FirstScreenDecodes.h"

#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/catalog/ThumbnailBlobs.h"
#include "imageio/CDevelopedController.h"
#include "imageio/COriginalsController.h"
#include "imageio/Image.h"
#include "imageio/SaveAsRequest.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/OneThreadScope.h"
#include "platform/base/FileAttributes.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace orquil::browse {

CDIBPtr IListThumbnailStore::FitToBox(const CDIBPtr& image, SIZE box)
{
    return FitThumbnailInBox(image, box.cx, box.cy);
}

namespace {

constexpr int kUrgentRows = 300;
constexpr std::uint64_t kFullScanBits = 0x100200000ULL;
constexpr std::uint32_t kRefineBit = 0x1;
constexpr std::uint32_t kPageFromPreview = 0x40;
constexpr int kStepRows = 100;

// Decode qualities.
constexpr int kQualityNormal = 1;
constexpr int kQualityFast = 2;
constexpr int kQualityQuick = 3;
constexpr int kQualityRawPreview = 4;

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

std::int32_t ContinueUnlessCancelled(void* context, std::int32_t, std::int32_t)
{
    return static_cast<const BrowseJob*>(context)->IsCancelled() ? 0 : 1;
}

bool WantsLarge(CScanThreadParam& params, const DirEntryRefCountPtr& subject)
{
    return params.dataManager && params.dataManager->WantsLargeThumbnail(subject);
}

// The box a thumbnail of the entry is decoded into.
ScanBox BoxFor(CScanThreadParam& params, const DirEntryRefCountPtr& subject)
{
    if (subject->IsFolder(0))
        return {params.thumbnailWidth - 6, params.thumbnailHeight - 13};
    if (WantsLarge(params, subject) && params.largeThumbnailSize > 0)
        return {params.largeThumbnailSize, params.largeThumbnailSize};
    return {params.thumbnailWidth, params.thumbnailHeight};
}

bool IsExcluded(const DirEntryRefCountPtr& subject)
{
    return subject->IsOutsideCatalog(0, false);
}

// A picture decoded with develop settings: no encoder writes its format (TIFF always counts).
bool IsRawPicture(const DirEntryRefCountPtr& subject)
{
    const std::u16string name = subject->GetName();
    const auto dot = name.find_last_of(u'.');
    const std::u16string extension = dot == std::u16string::npos ? std::u16string() : name.substr(dot + 1);
    return !subject->HasEncoderPlugIn() || orquil::text::EqualsNoCase(extension, u"tif") ||
           orquil::text::EqualsNoCase(extension, u"tiff");
}

// The developed version shown for the entry in place of the file, when the scan shows developed
// versions and the entry has one beside it; empty otherwise.
std::u16string DevelopedVersionOf(CScanThreadParam& params, const DirEntryRefCountPtr& subject)
{
    if (!params.developedVersionOption || subject->HasEncoderPlugIn())
        return {};
    DirEntryRefCountPtr parent = subject->GetParent();
    if (parent.IsNull())
        return {};
    const FolderKind kind = parent->GetFolderKind();
    if (kind != kFolderFile && kind != kFolderArchive)
        return {};
    std::u16string developed;
    GetDevelopedPathForFile(subject->GetPath(true), developed);
    std::error_code error;
    if (developed.empty() || !std::filesystem::exists(orquil::text::Utf16ToUtf8(developed), error))
        return {};
    return developed;
}

// The size, times and attributes of the entry's file as the disk has them now; false when the
// file is not found.
bool RefreshFileFacts(const DirEntryRefCountPtr& entry)
{
    const AssetPtr& asset = entry.IsNull() ? AssetPtr() : entry->GetAsset();
    return asset && asset->RefreshFileInfo();
}

// Compares the entry with its catalogue record. Without a catalogue every picture is made anew.
void UpdateCatalogRecord(CScanThreadParam& params, const DirEntryRefCountPtr& subject, int mode, ScanBox box,
                         bool thumbnailsOn, bool previewAllowed, int rotate, std::uint32_t* refine,
                         std::uint64_t fieldMask, const std::vector<std::int64_t>& fieldSetIds,
                         ScanEntryOutcome& outcome)
{
    IBrowseCatalog* catalog = params.dataManager ? params.dataManager->GetBrowseCatalog() : nullptr;
    if (!catalog) {
        outcome.rebuild = true;
        outcome.isNew = true;
        return;
    }
    // A rescan of single files: a file of a folder on disk may have been rewritten since it was
    // listed, so the catalogue compares the time the disk has now.
    if (mode == 2)
        if (const DirEntryRefCountPtr parent = subject->GetParent();
            !parent.IsNull() && parent->GetFolderKind() == kFolderFile)
            RefreshFileFacts(subject);
    ScanInfoRequest request;
    if (mode != 2) {
        request.fieldMask = fieldMask & ~(mode == 3 ? 0x1C00ULL : 0x11C60ULL);
        request.fieldSetIds = fieldSetIds;
    }
    request.thumbnails = thumbnailsOn;
    request.previewAllowed = previewAllowed;
    request.boxWidth = box.width;
    request.boxHeight = box.height;
    request.rotate = rotate;
    // What an offline folder holds cannot be read again: its records stay as they were made.
    const DirEntryRefCountPtr parent = mode == 2 ? subject->GetParent() : DirEntryRefCountPtr();
    if (mode != 2 || parent.IsNull() || parent->GetFolderKind() != kFolderOffline) {
        request.embeddedMetadata = params.firstMetadataOption != 0;
        request.programMetadata = params.secondMetadataOption != 0;
    }
    if (catalog->GetScanInfo(subject, request) != kCatalogSuccess) {
        outcome.rebuild = true;
        return;
    }
    const std::uint16_t answer = request.answer;
    outcome.rebuild = (answer & (mode == 2 ? 0x01 : 0x03)) != 0 || (answer & 0x20) != 0;
    outcome.displayTooSmall = (answer & 0x20) != 0;
    outcome.isNew = mode != 2 && (answer & 0x02) != 0;
    outcome.remakeListThumbnail = (answer & 0x10) != 0;
    if (!outcome.rebuild && refine && ((answer & 0x80) != 0 || (previewAllowed && (answer & 0x40) != 0)))
        *refine |= kRefineBit;
}

// Decodes the current page for a thumbnail. TIFF pages come in steps of 100 rows where the
// decoder can, so a cancelled job stops between steps. False when cancelled or failed; an
// exception of the decoder sets error instead.
bool DecodeForThumbnail(Image& image, ImageDecodeRequest& request, const BrowseJob* job, bool& error)
{
    request.progress = &ContinueUnlessCancelled;
    request.progressContext = const_cast<BrowseJob*>(job);
    try {
        if (image.GetFormatCode() == kTiffFormatCode && image.SupportsStepwiseDecode()) {
            if (!image.DecodeStart(request))
                return false;
            const int height = std::max(0, image.GetNativeHeight(-1));
            const int steps = height / kStepRows + (height % kStepRows != 0 ? 1 : 0);
            for (int step = 0; step < steps; ++step) {
                image.DecodeStep(kStepRows);
                if (job->IsCancelled()) {
                    image.DecodeStop(true);
                    return false;
                }
            }
            image.DecodeStop(false);
            return image.GetPageDIB().IsValid();
        }
        if (!image.Decode(request) || job->IsCancelled())
            return false;
        return image.GetPageDIB().IsValid();
    } catch (const std::exception&) {
        error = true;
        return true;
    }
}

bool PageFromPreview(Image& image)
{
    return (image.GetPageInfoFlags(-1) & kPageFromPreview) != 0;
}

// A quick decode that came out smaller than the box in both directions is made again; one large
// enough that came from an embedded preview flags the row for the second pass.
void RedecodeIfSmall(Image& image, ImageDecodeRequest& request, ScanBox box, bool quickWanted, bool quickAllowed,
                     std::uint32_t* refine, const BrowseJob* job, bool& error)
{
    const CDIBPtr page = image.GetPageDIB();
    if (!page.IsValid())
        return;
    const bool preview = PageFromPreview(image);
    if (page->GetWidth() < box.width && page->GetHeight() < box.height) {
        image.ReleasePages(false);
        request.mode = preview && quickWanted && quickAllowed ? kQualityRawPreview : kQualityNormal;
        if (!DecodeForThumbnail(image, request, job, error) || error)
            return;
        const CDIBPtr again = image.GetPageDIB();
        if (request.mode == kQualityRawPreview && again.IsValid() && again->GetWidth() < box.width &&
            again->GetHeight() < box.height) {
            image.ReleasePages(false);
            request.mode = kQualityNormal;
            DecodeForThumbnail(image, request, job, error);
        }
    } else if (preview && refine) {
        *refine |= kRefineBit;
    }
}

// The request and develop settings for a thumbnail of the picture: quick when the scan prefers
// previews, a RAW picture's own develop settings, or its embedded preview when it has none.
ImageDecodeRequest PrepareDecode(CScanThreadParam& params, const DirEntryRefCountPtr& subject, Image& image,
                                 ScanBox box, bool quick)
{
    ImageDecodeRequest request;
    request.width = box.width;
    request.height = box.height;
    request.bitsPerPixel = 24;
    request.mode = quick ? kQualityQuick : kQualityNormal;
    if (IsRawPicture(subject)) {
        std::u16string settings;
        if (const AssetPtr& asset = subject->GetAsset())
            asset->GetDevelopSettings(settings, kReadCatalogThenFile, 0);
        if (!settings.empty())
            image.SetDevelopSettings(settings.c_str(), static_cast<std::int32_t>(settings.size()));
        else if (!params.previewOption && params.dataManager && params.dataManager->GetUseRawEmbeddedPreview())
            request.mode = kQualityRawPreview;
    }
    return request;
}

} // namespace

DecodedPicture DecodeListPicture(const std::u16string& path, ListDecodeForm form, bool fitList,
                                 const IListThumbnailStore::ThumbnailEncoder* encoder, const BrowseJob* job)
{
    static const BrowseJob kNeverCancelled;
    if (!job)
        job = &kNeverCancelled;
    DecodedPicture out;
    try {
        out.image = std::make_unique<Image>(path.c_str(), 0);
        ImageDecodeRequest request;
        request.width = form.width;
        request.height = form.height;
        request.bitsPerPixel = 24;
        request.mode = form.quick ? kQualityQuick : kQualityNormal;
        out.decoded = DecodeForThumbnail(*out.image, request, job, out.error);
        if (out.decoded && !out.error && request.mode == kQualityQuick && !job->IsCancelled())
            RedecodeIfSmall(*out.image, request, {form.width, form.height}, form.quick, form.quickAllowed,
                            &out.refine, job, out.error);
        out.mode = request.mode;
        if (fitList && out.decoded && !out.error && !job->IsCancelled()) {
            out.list = FitThumbnailInBox(out.image->GetPageDIB(), form.width, form.height);
            if (encoder && *encoder && out.list.IsValid() && !(*encoder)(out.list, out.listBytes))
                out.listBytes.clear();
        }
    } catch (const std::exception&) {
        out.error = true;
    }
    return out;
}

int DecodeAheadWidth(unsigned hardwareThreads)
{
    // The first screen waits for its pictures' decodes: on a machine of many cores a cap of a few
    // threads left most of them idle. Each decode holds one picture's file and scaled pixels, so
    // the bound keeps memory modest on the largest machines.
    constexpr unsigned kMostAtOnce = 15;
    return static_cast<int>(std::clamp(hardwareThreads, 1u, kMostAtOnce + 1) - 1);
}

/// Pictures decoded on threads of their own ahead of the full scan's walk. The walk stays one
/// thread (catalogue records, the cache and the order of the rows are its own); only the reading
/// and decoding of files, the dear part of a thumbnail, runs on the other cores, and with it the
/// fitting and encoding of a list thumbnail, which would otherwise hold up every entry after it.
/// A decode that the walk does not come to in the same form is dropped.
class DecodeAhead {
public:
    using Decoded = DecodedPicture;

    DecodeAhead(CBrowseJob* job, IListThumbnailStore::ThumbnailEncoder encoder)
        : m_job(job), m_width(DecodeAheadWidth(std::thread::hardware_concurrency())), m_encoder(std::move(encoder))
    {
    }
    ~DecodeAhead()
    {
        for (auto& [id, pending] : m_pending)
            pending.result.wait();
    }
    DecodeAhead(const DecodeAhead&) = delete;
    DecodeAhead& operator=(const DecodeAhead&) = delete;

    /// What tops the decodes up from the walk's position (the walk sets it).
    void SetRefill(std::function<void()> refill) { m_refill = std::move(refill); }
    void Refill()
    {
        if (m_refill)
            m_refill();
    }

    bool HasRoom() const { return static_cast<int>(m_pending.size()) < m_width; }
    bool IsPending(std::int32_t id) const { return m_pending.count(id) != 0; }

    /// Starts the decode of a picture at the path into the box (quick: the fast form a scan that
    /// prefers previews asks first; encodeList: its list thumbnail is the picture fitted to the
    /// box, and is encoded too).
    void Start(std::int32_t id, const std::u16string& path, ScanBox box, bool quick, bool quickAllowed,
               bool encodeList)
    {
        if (!HasRoom() || IsPending(id))
            return;
        const ListDecodeForm form{box.width, box.height, quick, quickAllowed};
        Pending pending{path, box.width, box.height, quick, {}};
        // Decoded from the program's start already: taken rather than made again.
        if (encodeList)
            if (std::optional<std::future<Decoded>> early = TakeFirstScreenDecode(path, form)) {
                pending.result = std::move(*early);
                m_pending.emplace(id, std::move(pending));
                return;
            }
        CBrowseJob* job = m_job;
        const IListThumbnailStore::ThumbnailEncoder* encoder = encodeList && m_encoder ? &m_encoder : nullptr;
        try {
            pending.result = std::async(std::launch::async, [job, path, form, encoder] {
                // Several pictures decode at once: each keeps its pixel loops to its own thread.
                const OneThreadScope oneThread;
                return DecodeListPicture(path, form, encoder != nullptr, encoder, job);
            });
        } catch (const std::system_error&) {
            return; // no thread: the walk decodes it itself
        }
        m_pending.emplace(id, std::move(pending));
    }

    /// The decode started for the entry in that same form, waited for; nullopt when there is none.
    std::optional<Decoded> Take(std::int32_t id, const std::u16string& path, ScanBox box, bool quick)
    {
        const auto found = m_pending.find(id);
        if (found == m_pending.end())
            return std::nullopt;
        Pending pending = std::move(found->second);
        m_pending.erase(found);
        Decoded decoded;
        try {
            decoded = pending.result.get();
        } catch (const std::exception&) {
            return std::nullopt; // stopped before its end: the walk decodes it itself
        }
        if (pending.path != path || pending.width != box.width || pending.height != box.height ||
            pending.quick != quick)
            return std::nullopt;
        return decoded;
    }

private:
    struct Pending {
        std::u16string path;
        int width = 0;
        int height = 0;
        bool quick = false;
        std::future<Decoded> result;
    };

    CBrowseJob* m_job;
    int m_width;
    // Kept here: the decodes that use it end before the walk's DecodeAhead goes.
    IListThumbnailStore::ThumbnailEncoder m_encoder;
    std::function<void()> m_refill;
    std::map<std::int32_t, Pending> m_pending;
};

namespace {

/// Whether the picture's thumbnail is decoded as Start decodes it: a file of a format that is
/// written as well as read, with no developed version in its place.
bool CanDecodeAhead(CScanThreadParam& params, const DirEntryRefCountPtr& subject)
{
    return params.thumbnails != 0 && !subject->IsFolder(0) && subject->IsImage() && !IsExcluded(subject) &&
           !IsRawPicture(subject) && DevelopedVersionOf(params, subject).empty();
}

// Hands a finished picture to the cache: display and list thumbnails for an entry that wants
// large thumbnails, else the list thumbnail fitted into the box (as a decode ahead fitted it, and
// encoded it where the store could).
void StoreThumbnail(CScanThreadParam& params, const DirEntryRefCountPtr& subject, const CDIBPtr& picture, ScanBox box,
                    bool urgent, const DecodeAhead::Decoded* ahead = nullptr)
{
    if (!params.thumbnailCache || !picture.IsValid())
        return;
    const bool report = params.job->IsReporting();
    if (WantsLarge(params, subject)) {
        SIZE listBox{params.thumbnailWidth, params.thumbnailHeight};
        if (subject->IsFolder(0)) {
            listBox.cx -= 6;
            listBox.cy -= 13;
        }
        const int largest = params.largeThumbnailSize;
        const CDIBPtr displayPicture = largest > 0 ? FitThumbnailInBox(picture, largest, largest) : picture;
        params.thumbnailCache->StoreDisplayThumbnails(subject, listBox, largest, displayPicture, report, urgent);
        return;
    }
    if (ahead && ahead->list.IsValid()) {
        params.thumbnailCache->StoreEncodedListThumbnail(subject, ahead->list, ahead->listBytes, report, urgent);
        return;
    }
    params.thumbnailCache->StoreListThumbnail(subject, FitThumbnailInBox(picture, box.width, box.height), report,
                                              urgent);
}

void MarkFailed(CScanThreadParam& params, const DirEntryRefCountPtr& subject)
{
    if (params.thumbnailCache)
        params.thumbnailCache->MarkThumbnailFailed(subject);
}

// A picture for one cell of a composed folder thumbnail: the catalogue's stored one, else a
// decode of the file to the cell.
CDIBPtr CellPicture(CScanThreadParam& params, const DirEntryRefCountPtr& folder, const DirEntryRefCountPtr& entry,
                    int cellWidth, int cellHeight)
{
    CDIBPtr picture;
    if (params.thumbnailCache)
        params.thumbnailCache->GetStoredThumbnail(entry, WantsLarge(params, folder), picture);
    if (!picture.IsValid()) {
        try {
            const std::u16string path = entry->GetPath(true);
            Image image(path.c_str(), 0);
            const int width = image.GetNativeWidth(-1);
            const int height = image.GetNativeHeight(-1);
            ImageDecodeRequest request;
            const bool fits = width > 0 && height > 0 && width < cellWidth && height < cellHeight;
            request.width = fits ? width : cellWidth - 1;
            request.height = fits ? height : cellHeight - 1;
            request.bitsPerPixel = 24;
            request.mode = params.previewOption ? kQualityQuick : kQualityNormal;
            bool error = false;
            if (DecodeForThumbnail(image, request, params.job, error) && !error)
                picture = image.GetPageDIB();
        } catch (const std::exception&) {
            return {};
        }
    }
    if (picture.IsValid() && (picture->GetWidth() > cellWidth - 1 || picture->GetHeight() > cellHeight - 1))
        picture = FitThumbnailInBox(picture, std::max(1, cellWidth - 1), std::max(1, cellHeight - 1));
    return picture;
}

void CopyCentred(CDIB& canvas, const CDIB& picture, int cellX, int cellY, int cellWidth, int cellHeight)
{
    const int left = cellWidth / 2 + cellX - picture.GetWidth() / 2;
    const int top = cellHeight / 2 + cellY - picture.GetHeight() / 2;
    BYTE bgr[4] = {};
    for (int y = 0; y < picture.GetHeight(); ++y) {
        for (int x = 0; x < picture.GetWidth(); ++x) {
            if (!canvas.Contains(left + x, top + y))
                continue;
            picture.GetPixel(bgr, x, y);
            canvas.SetPixel24(left + x, top + y, RGB(bgr[2], bgr[1], bgr[0]));
        }
    }
}

COLORREF Blend(COLORREF top, COLORREF bottom, int position, int span)
{
    auto channel = [&](int a, int b) { return a + (b - a) * position / std::max(1, span); };
    return RGB(channel(GetRValue(top), GetRValue(bottom)), channel(GetGValue(top), GetGValue(bottom)),
               channel(GetBValue(top), GetBValue(bottom)));
}

} // namespace

CDIBPtr ComposeFolderThumbnail(CScanThreadParam& params, const DirEntryRefCountPtr& folder, int width, int height,
                               const CDirRefTable& entries)
{
    const int canvasWidth = width - 6;
    const int canvasHeight = height - 13;
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (canvasWidth <= 4 || canvasHeight <= 4 || !factory)
        return {};
    CDIBPtr canvas = factory->GetDIB(canvasWidth, canvasHeight, 24);
    if (!canvas.IsValid() || !canvas->IsContiguous())
        return {};
    // Archives show in red, other folders in yellow; the gradient starts 5 rows above the canvas.
    const FolderKind kind = folder->GetFolderKind();
    const bool archive = kind == kFolderArchive || kind == kFolderPrivateArchive;
    const COLORREF top = archive ? 0xADBDFF : 0x9EFBFF;
    const COLORREF bottom = archive ? 0x4C64FF : 0x66D0FA;
    for (int y = 0; y < canvasHeight; ++y) {
        const COLORREF colour = Blend(top, bottom, y + 5, canvasHeight - 1 + 5);
        for (int x = 0; x < canvasWidth; ++x)
            canvas->SetPixel24(x, y, colour);
    }
    const int cellWidth = (canvasWidth - 4) / 2;
    const int cellHeight = (canvasHeight - 4) / 2;
    const int cellX[4] = {0, 4 + cellWidth, 0, 4 + cellWidth};
    const int cellY[4] = {0, 0, 4 + cellHeight, 4 + cellHeight};
    int cell = 0;
    for (const DirEntryRefCountPtr& entry : entries) {
        if (cell >= 4 || params.job->IsCancelled())
            break;
        if (entry.IsNull())
            continue;
        const CDIBPtr picture = CellPicture(params, folder, entry, cellWidth, cellHeight);
        if (picture.IsValid())
            CopyCentred(*canvas, *picture, cellX[cell], cellY[cell], cellWidth, cellHeight);
        ++cell;
    }
    return canvas;
}

CDIBPtr MakeFolderThumbnail(CScanThreadParam& params, const DirEntryRefCountPtr& given)
{
    if (given.IsNull() || given->IsRootPath())
        return {};
    DirEntryRefCountPtr folder = given;
    if (folder->IsShortcut()) {
        folder = folder->GetShortcutTarget();
        if (folder.IsNull())
            return {};
    }
    if (!folder->CanListContents())
        return {};
    CDirRefTable listed;
    ListPreviewEntries(folder, listed, params.job);
    // Only pictures take a cell.
    CDirRefTable pictures;
    for (const DirEntryRefCountPtr& entry : listed)
        if (!entry.IsNull() && !entry->IsFolder(0) && entry->IsImage())
            pictures.Add(entry);
    const int width = WantsLarge(params, given) && params.largeThumbnailSize > 0 ? params.largeThumbnailSize
                                                                                : params.thumbnailWidth;
    const int height = width * 3 / 4;
    return ComposeFolderThumbnail(params, folder, width, height, pictures);
}

namespace {

// The sidecar of a picture is written to the catalogue beside it.
void ScanXmpSidecar(CScanThreadParam& params, const DirEntryRefCountPtr& subject)
{
    const AssetPtr& asset = subject->GetAsset();
    if (!asset || asset->IsXmpFile() || !asset->HasXmpSidecar(true))
        return;
    DirEntryRefCountPtr sidecar = asset->GetXmpSidecarEntry();
    RefreshFileFacts(sidecar);
    IBrowseCatalog* catalog = params.dataManager ? params.dataManager->GetBrowseCatalog() : nullptr;
    if (!sidecar.IsNull() && catalog && !IsExcluded(sidecar))
        catalog->UpdateAsset(sidecar);
}

// The facts a decode learnt about the picture, kept in the entry's record.
void WriteImageFacts(const DirEntryRefCountPtr& subject, Image& image)
{
    const AssetPtr& asset = subject->GetAsset();
    if (!asset)
        return;
    asset->SetWidth(image.GetNativeWidth(-1), kUpdateRecordOnly);
    asset->SetHeight(image.GetNativeHeight(-1), kUpdateRecordOnly);
    asset->SetBitDepth(image.GetBitsPerPixel(-1), kUpdateRecordOnly);
    asset->SetPageCount(image.GetPageCount(), kUpdateRecordOnly);
}

// "Use the date taken for the catalogue's dates": a picture without a catalogue date takes the
// date it was taken, before its record is written.
void TakeDateTakenAsCatalogueDate(CScanThreadParam& params, const DirEntryRefCountPtr& subject)
{
    const AssetPtr& asset = subject->GetAsset();
    if (params.dateOption != 1 || !asset || asset->IsOutsideCatalog(0))
        return;
    FILETIME current{};
    asset->GetDatabaseDate(current, kReadCatalogThenFile);
    FILETIME taken{};
    if (IsFileTimeEmpty(current) && asset->GetExifDate(taken, kReadCatalogThenFile) && !IsFileTimeEmpty(taken))
        asset->SetDatabaseDate(taken, kUpdateRecordOnly, true);
}

} // namespace

// The pictures on screen that the walk made anew, shown before they are catalogued: each
// thumbnail is kept in memory and reported at once, and their records are written together (one
// request instead of one each), then their stored thumbnails and sidecars, once the walk leaves
// the rows on screen or holds enough. What is held when the walk ends, cancelled or not, is
// written then.
class WriteBehind {
public:
    explicit WriteBehind(CScanThreadParam& params) : m_params(params) {}
    ~WriteBehind() { Write(); }
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    static constexpr std::size_t kMostHeld = 64;

    /// Shows the list thumbnail the decode fitted and holds the rest of the entry's work.
    void Hold(const DirEntryRefCountPtr& subject, DecodeAhead::Decoded& decoded, bool urgent)
    {
        const bool shown = m_params.job->IsReporting() &&
                           m_params.thumbnailCache->ShowListThumbnail(subject, decoded.list, urgent);
        m_held.push_back({subject, std::move(decoded.list), std::move(decoded.listBytes), urgent, shown});
    }
    bool IsFull() const { return m_held.size() >= kMostHeld; }

    /// Writes what is held: the records, then each stored thumbnail (which needs its record's
    /// row) and sidecar.
    void Write()
    {
        if (m_held.empty())
            return;
        std::vector<Held> held;
        held.swap(m_held);
        std::vector<DirEntryRefCountPtr> entries;
        entries.reserve(held.size());
        for (const Held& one : held)
            entries.push_back(one.subject);
        if (IBrowseCatalog* catalog = m_params.dataManager->GetBrowseCatalog())
            catalog->UpdateAssets(entries);
        const bool report = m_params.job->IsReporting();
        for (const Held& one : held) {
            m_params.thumbnailCache->StoreEncodedListThumbnail(one.subject, one.list, one.bytes,
                                                               report && !one.shown, one.urgent);
            ScanXmpSidecar(m_params, one.subject);
        }
    }

private:
    struct Held {
        DirEntryRefCountPtr subject;
        CDIBPtr list;
        std::vector<std::uint8_t> bytes;
        bool urgent = false;
        bool shown = false;
    };

    CScanThreadParam& m_params;
    std::vector<Held> m_held;
};

namespace {

// The scan's metadata options: the file's own metadata (the first) and the program's fields
// (the second) are read into the record before it is written. True when program fields came.
bool ReadScanMetadata(CScanThreadParam& params, const DirEntryRefCountPtr& subject)
{
    const bool embedded = params.firstMetadataOption != 0;
    const bool program = params.secondMetadataOption != 0;
    const AssetPtr& asset = subject->GetAsset();
    if ((!embedded && !program) || !asset || !subject->IsImage() || IsExcluded(subject) || !params.dataManager ||
        !params.dataManager->GetBrowseCatalog())
        return false;
    int found = 0;
    bool thrown = false;
    asset->ReadScannedMetadata(embedded, program, &found, thrown);
    return found != 0;
}

// The record takes the file's time as the scan found it: the next scan of an unchanged file finds
// its record current instead of making the picture again.
void StampCatalogTime(const DirEntryRefCountPtr& subject)
{
    const AssetPtr& asset = subject->GetAsset();
    FILETIME modified{};
    if (!asset || IsExcluded(subject) || !asset->GetModifiedTime(modified, kReadFileOnly))
        return;
    asset->SetModifiedTime(modified, kUpdateRecordOnly);
    asset->StampScanTime();
}

// Makes the entry's thumbnail (and, for a folder, its composed one) and writes its record. False
// when the job was cancelled; a picture that cannot be decoded fails its entry and answers true.
// held: the walk's WriteBehind took the entry, to write its record and sidecar later.
bool MakeEntryThumbnail(CScanThreadParam& params, const DirEntryRefCountPtr& subject, bool urgent,
                        bool displayTooSmall, std::uint32_t* refine, bool* held = nullptr)
{
    CBrowseJob* job = params.job;
    const bool thumbnailsOn = params.thumbnails != 0 && !IsExcluded(subject);
    const ScanBox box = BoxFor(params, subject);
    // Kept until the record is written: a picture new to the catalogue has no row to hold its
    // stored thumbnail before that.
    CDIBPtr picture;
    std::optional<DecodeAhead::Decoded> ahead;
    bool failed = false;
    if (subject->IsFolder(0)) {
        if (thumbnailsOn && params.folderThumbnails && box.width > 0 && box.height > 0) {
            picture = MakeFolderThumbnail(params, subject);
            if (job->IsCancelled())
                return false;
        }
    } else if (subject->IsImage()) {
        if (params.decodeAhead && thumbnailsOn && box.width > 0 && box.height > 0 && CanDecodeAhead(params, subject))
            ahead = params.decodeAhead->Take(subject->GetUniqueID(), subject->GetPath(true), box,
                                             params.previewOption != 0 && !displayTooSmall);
        if (ahead) {
            if (job->IsCancelled())
                return false;
            if (refine)
                *refine |= ahead->refine;
            if (ahead->decoded && !ahead->error && ahead->image)
                picture = ahead->image->GetPageDIB();
            failed = !picture.IsValid();
            if (!failed && ahead->image->GetFormatCode() != 0)
                WriteImageFacts(subject, *ahead->image);
            TakeDateTakenAsCatalogueDate(params, subject);
            if (!failed && held && params.writeBehind && params.thumbnailCache && params.dataManager &&
                params.dataManager->GetBrowseCatalog() && !IsExcluded(subject) && !WantsLarge(params, subject)) {
                // Fitted here where the decode did not (a store without an encoder).
                if (!ahead->list.IsValid())
                    ahead->list = FitThumbnailInBox(picture, box.width, box.height);
                const bool changed = ReadScanMetadata(params, subject);
                StampCatalogTime(subject);
                params.writeBehind->Hold(subject, *ahead, urgent);
                *held = true;
                if (changed)
                    params.dataManager->OnEntryChanged(subject);
                return true;
            }
        } else {
            try {
                const std::u16string developed = DevelopedVersionOf(params, subject);
                const std::u16string path = developed.empty() ? subject->GetPath(true) : developed;
                Image image(path.c_str(), 0);
                if (job->IsCancelled())
                    return false;
                if (thumbnailsOn && box.width > 0 && box.height > 0) {
                    const bool quick = params.previewOption != 0 && !displayTooSmall;
                    ImageDecodeRequest request = developed.empty()
                                                     ? PrepareDecode(params, subject, image, box, quick)
                                                     : ImageDecodeRequest{};
                    if (!developed.empty()) {
                        request.width = box.width;
                        request.height = box.height;
                        request.mode = quick ? kQualityQuick : kQualityNormal;
                    }
                    bool error = false;
                    const bool decoded = DecodeForThumbnail(image, request, job, error);
                    if (job->IsCancelled())
                        return false;
                    if (decoded && !error &&
                        (request.mode == kQualityQuick || request.mode == kQualityRawPreview))
                        RedecodeIfSmall(image, request, box, quick, params.previewOption != 0, refine, job, error);
                    if (job->IsCancelled())
                        return false;
                    if (decoded && !error)
                        picture = image.GetPageDIB();
                    failed = !picture.IsValid();
                }
                if (!failed && image.GetFormatCode() != 0 && developed.empty())
                    WriteImageFacts(subject, image);
            } catch (const std::exception&) {
                failed = thumbnailsOn;
            }
        }
    }
    if (job->IsCancelled())
        return false;
    if (!ahead)
        TakeDateTakenAsCatalogueDate(params, subject);
    const bool metadataChanged = ReadScanMetadata(params, subject);
    IBrowseCatalog* catalog = params.dataManager ? params.dataManager->GetBrowseCatalog() : nullptr;
    if (catalog && !IsExcluded(subject)) {
        StampCatalogTime(subject);
        catalog->UpdateAsset(subject);
    }
    if (metadataChanged)
        params.dataManager->OnEntryChanged(subject);
    if (failed)
        MarkFailed(params, subject);
    else if (picture.IsValid())
        StoreThumbnail(params, subject, picture, box, urgent, ahead ? &*ahead : nullptr);
    return true;
}

// The list thumbnail alone: the catalogue's display thumbnail fitted, a folder's composed one,
// or a fresh decode of the file.
bool RemakeListThumbnail(CScanThreadParam& params, const DirEntryRefCountPtr& subject, bool urgent,
                         std::uint32_t* refine)
{
    const ScanBox box = BoxFor(params, subject);
    if (subject->IsFolder(0)) {
        if (params.folderThumbnails) {
            const CDIBPtr composed = MakeFolderThumbnail(params, subject);
            if (params.job->IsCancelled())
                return false;
            if (composed.IsValid())
                StoreThumbnail(params, subject, composed, box, urgent);
        }
        return true;
    }
    if (WantsLarge(params, subject)) {
        CDIBPtr stored;
        if (params.thumbnailCache && params.thumbnailCache->GetStoredThumbnail(subject, true, stored)) {
            params.thumbnailCache->StoreListThumbnail(
                subject, FitThumbnailInBox(stored, params.thumbnailWidth, params.thumbnailHeight), true, false);
            return true;
        }
        if (!MakeEntryThumbnail(params, subject, urgent, false, refine))
            return false;
        ScanXmpSidecar(params, subject);
        return true;
    }
    if (!subject->IsImage())
        return true;
    CDIBPtr picture;
    try {
        const std::u16string developed = DevelopedVersionOf(params, subject);
        const std::u16string path = developed.empty() ? subject->GetPath(true) : developed;
        Image image(path.c_str(), 0);
        ImageDecodeRequest request;
        request.width = box.width;
        request.height = box.height;
        request.bitsPerPixel = 24;
        request.mode = params.previewOption ? 0 : kQualityNormal;
        bool error = false;
        if (DecodeForThumbnail(image, request, params.job, error) && !error) {
            picture = image.GetPageDIB();
            if (PageFromPreview(image) && refine)
                *refine |= kRefineBit;
        }
    } catch (const std::exception&) {
        picture = CDIBPtr();
    }
    if (params.job->IsCancelled())
        return false;
    if (!picture.IsValid())
        MarkFailed(params, subject);
    else
        StoreThumbnail(params, subject, picture, box, true);
    return true;
}

// The second pass: the picture decoded in full quality (its developed version when it has one).
void RefineEntryThumbnail(CScanThreadParam& params, const DirEntryRefCountPtr& subject, bool urgent)
{
    if (!subject->IsImage())
        return;
    const ScanBox box = BoxFor(params, subject);
    try {
        const std::u16string developed = DevelopedVersionOf(params, subject);
        const std::u16string path = developed.empty() ? subject->GetPath(true) : developed;
        Image image(path.c_str(), 0);
        ImageDecodeRequest request = developed.empty() ? PrepareDecode(params, subject, image, box, false)
                                                       : ImageDecodeRequest{};
        if (!developed.empty()) {
            request.width = box.width;
            request.height = box.height;
            request.mode = kQualityNormal;
        }
        bool error = false;
        if (!DecodeForThumbnail(image, request, params.job, error) || error)
            return;
        CDIBPtr picture = image.GetPageDIB();
        if (request.mode == kQualityRawPreview && picture.IsValid() && picture->GetWidth() < box.width &&
            picture->GetHeight() < box.height) {
            image.ReleasePages(false);
            request.mode = kQualityNormal;
            if (!DecodeForThumbnail(image, request, params.job, error) || error)
                return;
            picture = image.GetPageDIB();
        }
        StoreThumbnail(params, subject, picture, box, urgent);
    } catch (const std::exception&) {
    }
}

// The steps for one entry after the gate; false when the job was cancelled in between.
bool ScanOneEntry(CScanThreadParam& params, const DirEntryRefCountPtr& subject, int mode, bool urgent,
                  std::uint32_t& refine, std::uint64_t fieldMask, const std::vector<std::int64_t>& fieldSetIds,
                  bool& rebuilt)
{
    CBrowseJob* job = params.job;
    KeepSpecialFolderHidden(subject);
    const bool thumbnailsOn = params.thumbnails != 0 && (subject->IsImage() || subject->IsFolder(0));
    const bool previewAllowed = params.previewOption != 0 && WantsLarge(params, subject);
    const int entryMode = subject->IsInOfflineFolder() ? 2 : mode;
    ScanEntryOutcome outcome;
    UpdateCatalogRecord(params, subject, entryMode, BoxFor(params, subject), thumbnailsOn, previewAllowed,
                        params.ExifRotate, &refine, fieldMask, fieldSetIds, outcome);
    if (job->IsCancelled())
        return false;
    // A picture whose sidecar changed is made again with it.
    if (!outcome.rebuild) {
        const AssetPtr& asset = subject->GetAsset();
        if (asset && !asset->IsXmpFile() && asset->HasXmpSidecar(true)) {
            DirEntryRefCountPtr sidecar = asset->GetXmpSidecarEntry();
            if (!sidecar.IsNull()) {
                // Another program may have written the sidecar since the folder was listed.
                RefreshFileFacts(sidecar);
                ScanEntryOutcome sidecarOutcome;
                UpdateCatalogRecord(params, sidecar, 1, BoxFor(params, sidecar), false, false, params.ExifRotate,
                                    nullptr, fieldMask, fieldSetIds, sidecarOutcome);
                if (sidecarOutcome.rebuild) {
                    IBrowseCatalog* catalog = params.dataManager->GetBrowseCatalog();
                    if (catalog && !IsExcluded(sidecar))
                        catalog->UpdateAsset(sidecar);
                    outcome.rebuild = true;
                }
            }
        }
    }
    if (job->IsCancelled())
        return false;
    // A spoken annotation put beside the picture, or taken away, by another program.
    if (const AssetPtr& asset = subject->GetAsset())
        asset->HasAudioAnnotation(false, true);
    rebuilt = outcome.rebuild;
    if (outcome.rebuild) {
        // Made anew: this picture and those the walk comes to next decode side by side from now,
        // rather than the others only once this one is done. (One that must be decoded larger
        // than the scan's form is left to the walk, as before.)
        if (params.decodeAhead && !outcome.displayTooSmall)
            params.decodeAhead->Refill();
        bool held = false;
        if (!MakeEntryThumbnail(params, subject, urgent, outcome.displayTooSmall, &refine, &held))
            return false;
        if (!held)
            ScanXmpSidecar(params, subject);
    } else if (outcome.remakeListThumbnail) {
        if (!RemakeListThumbnail(params, subject, urgent, &refine))
            return false;
    }
    return !job->IsCancelled();
}

DirEntryRefCountPtr SubjectOf(const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull() || !entry->IsShortcut())
        return entry;
    return entry->GetShortcutTarget();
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

bool IsSpecialFolderName(const std::u16string& name)
{
    return orquil::text::EqualsNoCase(name, GetOriginalsFolderName()) ||
           orquil::text::EqualsNoCase(name, GetDevelopedFolderName()) ||
           orquil::text::EqualsNoCase(name, u"[Originals]") || orquil::text::EqualsNoCase(name, u"[Developed]");
}

void KeepSpecialFolderHidden(const DirEntryRefCountPtr& folder)
{
    if (folder.IsNull() || !folder->IsFolder(0) || !IsSpecialFolderName(folder->GetName()))
        return;
    const AssetPtr& asset = folder->GetAsset();
    if (!asset)
        return;
    // The disk is asked afresh: the entry may still hold what it read before the copy.
    const bool marked = HasHiddenMark(folder->GetPath(false));
    if (!marked || !asset->IsHidden())
        asset->SetHidden(true, marked ? kUpdateStore : kUpdateFileFirst);
}

int CScanThreadParam::RunSimpleScan()
{
    const int rows = job->GetEntryCount();
    if (rows == 0)
        return 1;
    std::vector<std::uint32_t> refine(static_cast<std::size_t>(rows), 0);
    CUniqueIDSet done;
    int flagged = 0;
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
            if (!MakeEntryThumbnail(*this, subject, true, false, &refine[static_cast<std::size_t>(row)]))
                return 1;
            ScanXmpSidecar(*this, subject);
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
        if (!subject.IsNull())
            RefineEntryThumbnail(*this, subject, true);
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
        BuildFieldMask(&fieldSelection, fieldMask, fieldSetIds, dataManager);
        fieldMask |= kFullScanBits;
    }

    auto advance = [&]() {
        ranges.Advance(position, rangeIndex);
        position = Wrap(position, rows);
    };

    // The start's first-screen decodes serve the first walk: what it did not take goes with it.
    struct EndFirstScreen {
        ~EndFirstScreen() { EndFirstScreenDecodes(); }
    } endFirstScreen;
    // While the walk makes thumbnails anew, the pictures it comes to next are decoded ahead; a
    // walk that finds its thumbnails made (a second start) decodes nothing ahead.
    DecodeAhead ahead(job, thumbnailCache ? thumbnailCache->ListThumbnailEncoder()
                                          : IListThumbnailStore::ThumbnailEncoder());
    decodeAhead = &ahead;
    struct Detach {
        CScanThreadParam& params;
        ~Detach() { params.decodeAhead = nullptr; }
    } detach{*this};
    auto decodeNext = [&] {
        std::int32_t next = position;
        std::int32_t nextRange = rangeIndex;
        for (int step = 0; step < rows && ahead.HasRoom(); ++step) {
            const DirEntryRefCountPtr entry = job->GetEntry(next);
            const DirEntryRefCountPtr subject = SubjectOf(entry);
            if (!entry.IsNull() && !subject.IsNull() && !done.Contains(entry->GetUniqueID()) &&
                !ahead.IsPending(subject->GetUniqueID()) && CanDecodeAhead(*this, subject)) {
                const bool quick = previewOption != 0;
                ahead.Start(subject->GetUniqueID(), subject->GetPath(true), BoxFor(*this, subject), quick,
                            previewOption != 0, !WantsLarge(*this, subject));
            }
            ranges.Advance(next, nextRange);
            next = Wrap(next, rows);
        }
    };

    ahead.SetRefill(decodeNext);

    WriteBehind onScreen(*this);
    struct StopHolding {
        CScanThreadParam& params;
        ~StopHolding() { params.writeBehind = nullptr; }
    } stopHolding{*this};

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
        bool rebuilt = false;
        if (!subject.IsNull() && PassesGate(*this, subject)) {
            const bool urgent = position < visibleStart + kUrgentRows;
            // Only rows in the ranges are held (those on screen, once the list has said which);
            // past them the walk writes as it goes.
            const bool inRanges = rangeIndex < ranges.GetSize();
            if (!inRanges)
                onScreen.Write();
            writeBehind = inRanges ? &onScreen : nullptr;
            if (!ScanOneEntry(*this, subject, mode, urgent, refine[row], fieldMask, fieldSetIds, rebuilt))
                return 1;
            if (onScreen.IsFull())
                onScreen.Write();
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
        if (rebuilt)
            decodeNext();
    }
    // The second pass stores thumbnails, which needs every record.
    onScreen.Write();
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
            if (!subject.IsNull() && (refine[row] & kRefineBit))
                RefineEntryThumbnail(*this, subject, position < visibleStart + kUrgentRows);
            job->EntryRefined(entry, refined, flagged);
            refine[row] = 0;
            ++refined;
        }
        advance();
    }
    return 1;
}

} // namespace orquil::browse
