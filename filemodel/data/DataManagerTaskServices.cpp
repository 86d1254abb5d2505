/*
 * Serves the background preview tasks and the image proxy from the data manager, and takes the
 * proxy's results back in. RenderPreview builds a proxy with this object as its host, so the
 * develop settings, the opened document and the saver for one render are all answered here.
 * Thumbnails go back through the data manager's own store, while developed files go through the
 * developed controller held as a member. Entries are passed in on each call and not kept; besides
 * the data manager and that controller, the only lasting state is the asset path resolver.
 */
#include "filemodel/data/DataManagerTaskServices.h"

#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CDirEntrySaverEntry.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/Image.h"

namespace {

/// Decoder formats with these flags cannot be given a preview.
constexpr std::uint32_t kNoPreviewFormatFlags = 0x4 | 0x8;

// Lends an opened Image to the proxy as its document and owns it until the proxy lets the document
// go. The methods use the image without a null check, so it must be built around a real one;
// OpenDocument sees to that.
class CEntryDocument final : public IProxyDocument {
public:
    explicit CEntryDocument(std::unique_ptr<Image> image) : m_image(std::move(image)) {}
    void SetDevelopSettings(const std::u16string& settings) override
    {
        // The length is counted in UTF-16 units, not bytes: a text of 10 plain letters passes 10,
        // and an empty text passes 0 with a valid pointer.
        m_image->SetDevelopSettings(settings.c_str(), static_cast<std::int32_t>(settings.size()));
    }
    bool Decode(ProxyProgressCallback progress, void* context) override
    {
        return m_image->Decode(WholePageRequest(progress, context));
    }
    CDIBPtr GetPageBestDIB() override { return m_image->GetPageBestDIB(-1); }

private:
    std::unique_ptr<Image> m_image;
};

} // namespace

// The data manager is held by reference and its address also goes to the controller, so it must
// outlive this object.
CDataManagerTaskServices::CDataManagerTaskServices(CDataManager& dataManager)
    : m_dataManager(dataManager), m_saver(&dataManager)
{
}

// Goes from id to path through the resolver and from path to entry through the data manager, then
// compares the ids. If asset 12 resolves to a path whose entry now answers 15, the result is null,
// so a saved task cannot render another picture's preview.
DirEntryRefCountPtr CDataManagerTaskServices::GetDirEntryFromAssetID(std::int64_t assetId)
{
    // An empty std::function throws when called, so a missing resolver has to be caught before the
    // lookup.
    if (assetId <= 0 || !m_resolver)
        return {};
    const std::u16string path = m_resolver(assetId);
    if (path.empty())
        return {};
    DirEntryRefCountPtr entry = m_dataManager.GetDirEntryFromPath(path, {});
    // The path must still name that asset.
    if (entry.IsNull() || entry->GetAssetID(1) != assetId)
        return {};
    return entry;
}

DirEntryRefCountPtr CDataManagerTaskServices::GetDirEntryFromPathString(const std::u16string& path)
{
    return m_dataManager.GetDirEntryFromPathString(path, {});
}

// The format is judged by the entry's name alone; no file is opened here.
bool CDataManagerTaskServices::CanRenderPreview(const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull() || !entry->IsImage())
        return false;
    IAssetFormatHost& host = ThePlugInFormatHost();
    std::uint32_t flags = 0;
    const std::uint32_t code = host.CheckFileExtension(entry->GetName(false));
    // Either flag is enough to refuse: 0x9 & 0xC gives 0x8, so no preview, while 0x3 & 0xC gives 0
    // and passes. A format the host has no flags for also passes, leaving the render itself to
    // succeed or fail.
    return !(host.GetFormatFlags(code, flags) && (flags & kNoPreviewFormatFlags) != 0);
}

bool CDataManagerTaskServices::RenderPreview(const DirEntryRefCountPtr& entry, CThumbnailCache* target, int option,
                                             SIZE size, RenderProgressCallback progress, void* context)
{
    // The proxy lives for this one call, so nothing is carried over from one render to the next.
    CImageProxyUtil proxy(this);
    return proxy.GetImage(entry, target, option, size, progress, context, 1) != 0;
}

bool CDataManagerTaskServices::HasEncoderPlugIn(const DirEntryRefCountPtr& entry)
{
    return !entry.IsNull() && entry->HasEncoderPlugIn();
}

// Differs from GetDevelopSettings only in the read order: the catalogue comes first here, the file
// there. An empty text can mean a null entry, no asset or no settings; the caller cannot tell
// which.
std::u16string CDataManagerTaskServices::GetDevelopSource(const DirEntryRefCountPtr& entry)
{
    std::u16string text;
    if (AssetPtr asset = entry.IsNull() ? nullptr : entry->GetAsset())
        asset->GetDevelopSettings(text, kReadCatalogThenFile, 0);
    return text;
}

std::u16string CDataManagerTaskServices::GetDevelopSettings(const DirEntryRefCountPtr& entry)
{
    std::u16string text;
    if (AssetPtr asset = entry.IsNull() ? nullptr : entry->GetAsset())
        asset->GetDevelopSettings(text, kReadFileThenStore, 0);
    return text;
}

// Opens a new image on every call; the second argument has no effect. Null comes back for a null
// entry, an entry without an asset or an image that does not open, so the proxy must test the
// result.
std::unique_ptr<IProxyDocument> CDataManagerTaskServices::OpenDocument(const DirEntryRefCountPtr& entry, bool)
{
    AssetPtr asset = entry.IsNull() ? nullptr : entry->GetAsset();
    if (!asset)
        return nullptr;
    std::unique_ptr<Image> image = asset->OpenImage(0, false);
    if (!image)
        return nullptr;
    return std::make_unique<CEntryDocument>(std::move(image));
}

void CDataManagerTaskServices::AnnounceEntryChanged(const DirEntryRefCountPtr& entry)
{
    // Posted to the windows only: a broadcast would also reach the engine and restart this render.
    m_dataManager.OnEntryChanged(MakeSaverEntry(entry, &m_dataManager));
}

// A null entry or one without an asset is passed over silently, since there is no result to report
// it with.
void CDataManagerTaskServices::SetImageSize(const DirEntryRefCountPtr& entry, std::int32_t width, std::int32_t height)
{
    if (AssetPtr asset = entry.IsNull() ? nullptr : entry->GetAsset()) {
        asset->SetWidth(width, 2);
        asset->SetHeight(height, 0);
    }
}

bool CDataManagerTaskServices::SaveRendition(const CDIBPtr& image, const std::u16string&,
                                             const DirEntryRefCountPtr& entry, CThumbnailCache*, SIZE, int, int,
                                             std::u16string& produced)
{
    // The display and list thumbnails go to the catalogue and every family's cache; the
    // entry's file stays as it is.
    produced.clear();
    // StoreThumbnail answers 1 as soon as one cache takes the list thumbnail, or when there are no
    // caches: with three caches and one success this is true. An invalid image gives false.
    return m_dataManager.StoreThumbnail(MakeSaverEntry(entry, &m_dataManager), image) != 0;
}

// On success the produced path is what ReplaceWithProduced expects next. The image received in the
// local is dropped on return.
bool CDataManagerTaskServices::SaveDeveloped(const DirEntryRefCountPtr& entry, const CDIBPtr& image,
                                             const std::u16string& settings, int, std::u16string& produced)
{
    CDIBPtr written;
    return m_saver.WriteDevelopedImage(MakeSaverEntry(entry, &m_dataManager), image, true, settings, written, produced,
                                       false);
}

bool CDataManagerTaskServices::ReplaceWithProduced(const DirEntryRefCountPtr& entry, const std::u16string& produced)
{
    // SaveRendition leaves the produced path empty, and the test on it comes first so that the
    // controller is never asked to replace a file with nothing.
    return !produced.empty() && m_saver.ReplaceWithDevelopedFile(MakeSaverEntry(entry, &m_dataManager), produced);
}
