#pragma once
// The data manager as the image proxy and the background preview tasks use it.
//
// The documents develop a whole decode by the entry's develop settings (the decoder hands over the
// picture as taken), so previews come out developed; a picture whose settings cannot be rendered
// keeps its undeveloped pixels.

#include "filemodel/data/CImageProxyUtil.h"
#include "filemodel/tasks/BackgroundTaskServices.h"
#include "imageio/CDevelopedController.h"

#include <functional>
#include <memory>

class CDataManager;

class CDataManagerTaskServices final : public IBackgroundDataManager,
                                       public IImageProxyHost,
                                       private IDevelopedImageSaver {
public:
    /// The catalogued path of an asset; empty when the catalogue has none.
    using AssetPathResolver = std::function<std::u16string(std::int64_t assetId)>;

    explicit CDataManagerTaskServices(CDataManager& dataManager);

    /// Until the catalogue answers asset paths to the data side, saved tasks find their asset
    /// through this; without one they stay saved for a later run.
    void SetAssetPathResolver(AssetPathResolver resolver) { m_resolver = std::move(resolver); }

    // IBackgroundDataManager
    bool CanFindAssets() override { return static_cast<bool>(m_resolver); }
    DirEntryRefCountPtr GetDirEntryFromAssetID(std::int64_t assetId) override;
    DirEntryRefCountPtr GetDirEntryFromPathString(const std::u16string& path) override;
    bool CanRenderPreview(const DirEntryRefCountPtr& entry) override;
    bool RenderPreview(const DirEntryRefCountPtr& entry, CThumbnailCache* target, int option, SIZE size,
                       RenderProgressCallback progress, void* context) override;

    // IImageProxyHost
    bool HasEncoderPlugIn(const DirEntryRefCountPtr& entry) override;
    std::u16string GetDevelopSource(const DirEntryRefCountPtr& entry) override;
    std::u16string GetDevelopSettings(const DirEntryRefCountPtr& entry) override;
    std::unique_ptr<IProxyDocument> OpenDocument(const DirEntryRefCountPtr& entry, bool cached) override;
    IDevelopedImageSaver* GetDevelopedImageSaver() override { return this; }
    void AnnounceEntryChanged(const DirEntryRefCountPtr& entry) override;
    void SetImageSize(const DirEntryRefCountPtr& entry, std::int32_t width, std::int32_t height) override;

private:
    // IDevelopedImageSaver
    bool SaveRendition(const CDIBPtr& image, const std::u16string& settings, const DirEntryRefCountPtr& entry,
                       CThumbnailCache* target, SIZE size, int option, int flag, std::u16string& produced) override;
    bool SaveDeveloped(const DirEntryRefCountPtr& entry, const CDIBPtr& image, const std::u16string& settings, int flag,
                       std::u16string& produced) override;
    bool ReplaceWithProduced(const DirEntryRefCountPtr& entry, const std::u16string& produced) override;

    CDataManager& m_dataManager;
    CDevelopedController m_saver;
    AssetPathResolver m_resolver;
};
