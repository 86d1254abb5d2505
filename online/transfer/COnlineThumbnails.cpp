#include "filemodel/CDirEntry.h"
#include "imageio/Image.h"
#include "imaging/CDIB.h"
#include "onlineclient/COnlineServices.h"
#include "onlineclient/COnlineStorageManager.h"
#include "online/model/COnlineEntry.h"
#include "online/transfer/COnlineManager.h"
#include "online/transfer/OnlinePathForms.h"

#include <QImage>

namespace {

constexpr std::size_t kThumbnailBatch = 5;

struct ThumbnailRequest {
    COnlineFolderLoader* loader;
    OnlineNodePtr folder;
    std::vector<OnlineNodePtr> nodes;
};

QImage PictureOf(Image* image)
{
    if (!image)
        return {};
    CDIBPtr dib;
    try {
        dib = image->GetPageDIB(-1);
    } catch (const std::exception&) {
        return {};
    }
    if (!dib.IsValid() || dib->GetBitCount() != 24 || dib->GetWidth() <= 0 || dib->GetHeight() <= 0)
        return {};
    QImage picture(dib->GetWidth(), dib->GetHeight(), QImage::Format_RGB888);
    for (int y = 0; y < dib->GetHeight(); ++y) {
        const BYTE* from = dib->GetScanLine(y);
        uchar* to = picture.scanLine(y);
        for (int x = 0; x < dib->GetWidth(); ++x) {
            to[3 * x] = from[3 * x + 2];
            to[3 * x + 1] = from[3 * x + 1];
            to[3 * x + 2] = from[3 * x];
        }
    }
    return picture;
}

} // namespace

bool COnlineFolderLoader::ThumbnailStore::GetFittedThumbnail(const DirEntryRefCountPtr& entry, QSize box, QImage& out, bool)
{
    if (!entry)
        return false;
    {
        std::lock_guard guard(m_lock);
        auto it = m_pictures.find(OnlineLower(entry->GetPath()));
        if (it != m_pictures.end()) {
            out = box.isValid() ? it->second.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation) : it->second;
            return true;
        }
    }
    IUploadLocalFiles* local = m_localFiles.load();
    if (!local || dynamic_cast<const COnlineEntry*>(entry.GetEntryOrNull()))
        return false;
    return local->GetLocalThumbnail(entry, box.isValid() ? box : QSize(320, 320), out, false) && !out.isNull();
}

void COnlineFolderLoader::ThumbnailStore::Store(const std::u16string& path, const QImage& picture)
{
    // At most 320 pixels on the longer side, as the list's thumbnails are kept.
    const QImage kept = picture.width() > 320 || picture.height() > 320
                            ? picture.scaled(320, 320, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                            : picture;
    std::lock_guard guard(m_lock);
    m_pictures[OnlineLower(path)] = kept;
}

void COnlineFolderLoader::ThumbnailStore::RemoveEntry(const DirEntryRefCountPtr& entry)
{
    if (entry)
        Forget(entry->GetPath());
}

void COnlineFolderLoader::ThumbnailStore::Forget(const std::u16string& path)
{
    std::lock_guard guard(m_lock);
    m_pictures.erase(OnlineLower(path));
}

void COnlineFolderLoader::ThumbnailStore::Carry(const std::u16string& from, const std::u16string& to, bool keepFrom)
{
    const std::u16string source = OnlineLower(from);
    const std::u16string target = OnlineLower(to);
    if (source == target)
        return;
    std::lock_guard guard(m_lock);
    const auto it = m_pictures.find(source);
    if (it == m_pictures.end()) {
        m_pictures.erase(target);
        return;
    }
    QImage picture = keepFrom ? it->second : std::move(it->second);
    if (!keepFrom)
        m_pictures.erase(it);
    m_pictures[target] = std::move(picture);
}

bool COnlineFolderLoader::ThumbnailStore::Has(const std::u16string& path) const
{
    std::lock_guard guard(m_lock);
    return m_pictures.count(OnlineLower(path)) != 0;
}

void COnlineFolderLoader::RequestThumbnails()
{
    COnlineContext* context = m_context;
    COnlineStorageManager* storage = context->services ? context->services->GetStorageManager() : nullptr;
    auto request = std::make_unique<ThumbnailRequest>();
    request->loader = this;
    std::vector<CString> paths;
    {
        std::lock_guard guard(context->contextLock);
        request->folder = GetCurrentFolder();
        if (!request->folder || !storage)
            return;
        auto consider = [&](const OnlineNodePtr& node) {
            if (!node || node->Parent != request->folder || node->ThumbnailReady != 0 || node->BusyKind == 3)
                return;
            if (node->IsFolder()) {
                RefreshFolderThumbnail(node);
                node->ThumbnailReady = 1;
                return;
            }
            node->ThumbnailReady = 3;
            const std::u16string path = node->GetPath();
            if (path.empty())
                return;
            request->nodes.push_back(node);
            paths.push_back(ServicePath(path));
        };
        while (request->nodes.size() < kThumbnailBatch)
            if (OnlineNodePtr queued = context->tree.PopPendingThumbnail())
                consider(queued);
            else
                break;
        for (const OnlineNodePtr& child : context->tree.GetChildren(request->folder)) {
            if (request->nodes.size() >= kThumbnailBatch)
                break;
            consider(child);
        }
    }
    if (paths.empty())
        return;
    const std::size_t count = request->nodes.size();
    ThumbnailRequest* raw = request.get();
    context->EnterCallback();
    context->thumbnailRequests.fetch_add(static_cast<std::int32_t>(count));
    if (storage->GetMultiAssetsMiniOriginals(paths, &OnThumbnails, reinterpret_cast<std::uintptr_t>(raw),
                                             static_cast<DWORD>(context->requestTimeout)) == 0) {
        context->thumbnailRequests.fetch_sub(static_cast<std::int32_t>(count));
        context->LeaveCallback();
        return;
    }
    request.release();
}

void COnlineFolderLoader::OnThumbnails(COSAccessResults* results)
{
    std::unique_ptr<ThumbnailRequest> request(reinterpret_cast<ThumbnailRequest*>(results ? results->userData : 0));
    if (!request)
        return;
    COnlineFolderLoader* loader = request->loader;
    COnlineContext* context = loader->m_context;
    const std::size_t count = request->nodes.size();
    const bool usable = results->status == 1 && results->images && results->images->size() == count &&
                        context->closing.load() == 0;
    bool again = false;
    if (usable) {
        std::vector<OnlineNodePtr> updated;
        std::vector<bool> got(count, false);
        for (std::size_t i = 0; i < count; ++i) {
            const OnlineNodePtr& node = request->nodes[i];
            const QImage picture = PictureOf((*results->images)[i].get());
            if (!picture.isNull()) {
                loader->m_thumbnails.Store(node->GetPath(), picture);
                got[i] = true;
                updated.push_back(node);
            }
        }
        bool refreshFolder = false;
        {
            std::lock_guard guard(context->contextLock);
            for (std::size_t i = 0; i < count; ++i) {
                request->nodes[i]->ThumbnailReady = got[i] ? 1 : 2;
                // The folder's own picture shows its first four children.
                if (got[i] && !refreshFolder)
                    refreshFolder = loader->IsAmongFirstFourItems(request->nodes[i]);
            }
            context->thumbnailRequests.fetch_sub(static_cast<std::int32_t>(count));
        }
        if (refreshFolder)
            loader->RefreshFolderThumbnail(request->folder);
        // An answer for a folder no longer shown is kept, but not announced.
        if (loader->GetCurrentFolder() == request->folder) {
            context->notifier.NotifyThumbnailsReady(request->folder, updated);
            again = true;
        }
    } else {
        std::lock_guard guard(context->contextLock);
        context->thumbnailRequests.fetch_sub(static_cast<std::int32_t>(count));
        for (const OnlineNodePtr& node : request->nodes)
            node->ThumbnailReady = 1;
    }
    if (again)
        loader->RequestThumbnails();
    context->LeaveCallback();
}

bool COnlineFolderLoader::IsAmongFirstFourItems(const OnlineNodePtr& node) const
{
    if (!node || !node->Parent)
        return false;
    int earlier = 0;
    for (const OnlineNodePtr& child : m_context->tree.GetChildren(node->Parent)) {
        if (child == node)
            return true;
        if (++earlier == 4)
            return false;
    }
    return false;
}

bool COnlineFolderLoader::ComposeFolderThumbnail(const OnlineNodePtr& folder)
{
    if (!folder || !folder->Entry)
        return false;
    std::vector<QImage> pictures;
    for (const OnlineNodePtr& child : m_context->tree.GetChildren(folder)) {
        if (pictures.size() == 4)
            break;
        if (!child->Entry || child->IsFolder())
            continue;
        const QImage picture = GetOnlineEntryThumbnail(&m_thumbnails, child->Entry, QSize(120, 120), child->BusyKind == 3);
        if (!picture.isNull())
            pictures.push_back(picture);
    }
    if (pictures.empty())
        return false;
    const QImage composed = ComposeFolderPreview(320, pictures);
    if (composed.isNull())
        return false;
    m_thumbnails.Store(folder->GetPath(), composed);
    return true;
}

void COnlineFolderLoader::RefreshFolderThumbnail(const OnlineNodePtr& folder)
{
    std::lock_guard guard(m_context->contextLock);
    if (!ComposeFolderThumbnail(folder))
        return;
    folder->ThumbnailReady = 1;
    if (folder->Parent)
        m_context->notifier.NotifyThumbnailsReady(folder->Parent, {folder});
}

namespace {

struct PreviewRequest {
    COnlineFolderLoader* loader;
    OnlineNodePtr node;
    CLargePreviewCallback* sink;
    int id;
};

} // namespace

int COnlineFolderLoader::RequestItemPreview(const OnlineNodePtr& node, CLargePreviewCallback* sink)
{
    COnlineContext* context = m_context;
    COnlineStorageManager* storage = context->services ? context->services->GetStorageManager() : nullptr;
    if (!storage || !node || !node->Entry || node->IsFolder() || !sink)
        return 0;
    // An item still being uploaded or changed has no preview on the service yet: it is waited for.
    if (!WaitForNodeIdle(node, true))
        return 0;
    auto* request = new PreviewRequest{this, node, sink, 0};
    std::unique_lock guard(m_previewLock);
    context->EnterCallback();
    const DWORD id = storage->GetAssetLargePreview(ServicePath(node->GetPath()), &OnPreviewImage,
                                                   reinterpret_cast<std::uintptr_t>(request),
                                                   static_cast<DWORD>(context->requestTimeout));
    if (id == 0) {
        delete request;
        context->LeaveCallback();
        return 0;
    }
    // The answer waits for this lock, so the id is known before it can look for it.
    request->id = static_cast<int>(id);
    m_previews[request->id] = false;
    return request->id;
}

void COnlineFolderLoader::CancelPreview(int id)
{
    COnlineContext* context = m_context;
    std::unique_lock guard(m_previewLock);
    auto it = m_previews.find(id);
    if (it != m_previews.end()) {
        it->second = true;
        if (COnlineStorageManager* storage = context->services ? context->services->GetStorageManager() : nullptr)
            storage->CancelRequest(static_cast<DWORD>(id));
    }
    // A sink call already under way is waited for.
    m_previewDone.wait(guard, [this] { return m_previewRunning == 0; });
}

void COnlineFolderLoader::OnPreviewImage(COSAccessResults* results)
{
    std::unique_ptr<PreviewRequest> request(reinterpret_cast<PreviewRequest*>(results ? results->userData : 0));
    if (!request)
        return;
    COnlineFolderLoader* loader = request->loader;
    COnlineContext* context = loader->m_context;
    bool call = false;
    {
        std::lock_guard guard(loader->m_previewLock);
        auto it = loader->m_previews.find(request->id);
        call = it != loader->m_previews.end() && !it->second && results->status == 1 && results->previewImage;
        if (it != loader->m_previews.end())
            loader->m_previews.erase(it);
        if (call)
            ++loader->m_previewRunning;
    }
    if (call) {
        const QImage picture = PictureOf(results->previewImage.get());
        if (!picture.isNull())
            request->sink->OnLargePreview(request->id, request->node, picture);
        std::lock_guard guard(loader->m_previewLock);
        --loader->m_previewRunning;
        loader->m_previewDone.notify_all();
    }
    context->LeaveCallback();
}
