/*
 * Decodes thumbnails on a worker thread and keeps the delivered ones in a cache limited by bytes.
 * Request puts work at the front of a queue guarded by m_lock; Run takes it from the front,
 * decodes it without the lock and posts an ImageInfo that owns the thumbnail, document and tag to
 * the request's window. The cache has no lock of its own, so its callers have to stay on one
 * thread or synchronise themselves. Its byte total, map and order list must change together.
 */
#include "tools/compare/ThumbnailDecoder.h"

#include "core/ThreadLib.h"
#include "imageio/Image.h"
#include "imaging/CDIB.h"
#include "imaging/CImageFilter.h"
#include "imaging/CResample.h"
#include "platform/base/WinMath.h"
#include "platform/window/WindowFunctions.h"

#include <algorithm>

// These members are defined here, where Image is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
ImageInfo::ImageInfo() = default;
ImageInfo::~ImageInfo()
{
    // The document goes first, as its pages may still refer to the picture.
    image.reset();
}
ImageInfo::ImageInfo(ImageInfo&&) noexcept = default;
ImageInfo& ImageInfo::operator=(ImageInfo&&) noexcept = default;

SIZE ThumbnailTargetSize(int boxWidth, int boxHeight, int pictureWidth, int pictureHeight)
{
    if (pictureWidth <= 0 || pictureHeight <= 0 || (pictureWidth <= boxWidth && pictureHeight <= boxHeight))
        return SIZE{pictureWidth, pictureHeight};
    SIZE target{boxWidth, boxHeight};
    if (pictureHeight <= pictureWidth) {
        const int height = MulDiv(boxWidth, pictureHeight, pictureWidth);
        // MulDiv gives 0 for a very flat picture (100 * 3 / 1000 rounds to 0) and -1 on overflow;
        // either way the full box side is used, so the target never gets an empty side.
        target.cy = height > 0 ? height : boxHeight;
    } else {
        const int width = MulDiv(boxHeight, pictureWidth, pictureHeight);
        target.cx = width > 0 ? width : boxWidth;
    }
    return target;
}

CDIBPtr CMyImageDecoder::DecodeThumbnail(ThumbnailRequest& request)
{
    if (!request.image)
        return CDIBPtr();
    ImageDecodeRequest decode;
    decode.width = request.boxWidth;
    decode.height = request.boxHeight;
    decode.bitsPerPixel = request.bitsPerPixel;
    decode.gamma = request.gamma;
    CDIBPtr picture;
    if (request.image->Decode(decode))
        picture = request.image->GetPageDIB(-1);
    // Runs after a failed decode too, and only after the picture has been fetched.
    request.image->ReleasePages(false);
    if (picture.IsNull() || !picture.IsValid())
        return CDIBPtr();
    const int width = picture->GetWidth();
    const int height = picture->GetHeight();
    if (width > request.boxWidth || height > request.boxHeight) {
        CResampleParams params;
        params.filterId = 5;
        params.targetSize = ThumbnailTargetSize(request.boxWidth, request.boxHeight, width, height);
        CResample resample;
        CDIBPtr output;
        CDIBPtr shrunk = resample.Apply(output, picture, params);
        // A failed shrink delivers the large picture; the list scales it while drawing.
        if (!shrunk.IsNull() && shrunk.IsValid())
            picture = shrunk;
    }
    return picture;
}

CMyImageDecoder::CMyImageDecoder() : CMyImageDecoder(&CMyImageDecoder::DecodeThumbnail) {}

// The worker uses m_decode, the lock and the queue, all of which are initialised before this body
// starts it. If no thread could be created, m_thread stays 0 and requests wait in the queue until
// the destructor clears them.
CMyImageDecoder::CMyImageDecoder(DecodeFunction decode) : m_decode(std::move(decode))
{
    m_thread = ThreadLib::CreateThread(&CMyImageDecoder::Worker, this);
    if (m_thread != 0) {
        ThreadLib::SetThreadName(m_thread, u"ThumbnailDecoder");
        ThreadLib::SetThreadPriority(m_thread, 2);
        ThreadLib::ResumeThread(m_thread);
    }
}

CMyImageDecoder::~CMyImageDecoder()
{
    {
        // Setting the flag under the lock keeps the worker from missing it between testing its
        // condition and going to sleep. The join must come before the members are destroyed, as
        // Run still uses them.
        std::lock_guard lock(m_lock);
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_thread != 0)
        ThreadLib::JoinThread(m_thread, INFINITE);
    std::lock_guard lock(m_lock);
    m_requests.clear();
}

void CMyImageDecoder::Request(ThumbnailRequest request)
{
    {
        std::lock_guard lock(m_lock);
        m_requests.push_front(std::move(request));
    }
    // Notifying after the lock is released lets the woken worker take the mutex at once.
    m_wake.notify_one();
}

std::size_t CMyImageDecoder::PendingCount() const
{
    std::lock_guard lock(m_lock);
    return m_requests.size();
}

bool CMyImageDecoder::IsQuitRequested() const
{
    std::lock_guard lock(m_lock);
    return m_quit;
}

DWORD CMyImageDecoder::Worker(void* self)
{
    static_cast<CMyImageDecoder*>(self)->Run();
    return 0;
}

void CMyImageDecoder::Run()
{
    for (;;) {
        ThumbnailRequest request;
        {
            std::unique_lock lock(m_lock);
            m_wake.wait(lock, [this] { return m_quit || !m_requests.empty(); });
            // Quit is tested before every request, so at most the one in hand finishes.
            if (m_quit)
                return;
            request = std::move(m_requests.front());
            m_requests.pop_front();
        }
        // The lock is already released here, so Request does not wait for a decode. The decode
        // must come before the moves below, because it reads request.image. A failed decode is
        // posted as well, with a null thumbnail.
        auto info = std::make_unique<ImageInfo>();
        info->thumbnail = m_decode ? m_decode(request) : CDIBPtr();
        info->image = std::move(request.image);
        info->tag = std::move(request.tag);
        // A window that is gone frees the record with the message.
        orquil::window::PostOwnedMessage(request.notifyWindow, WM_THUMBNAIL_DECODED, 0, std::move(info));
    }
}

std::int64_t ThumbnailCache::SizeOf(const ImageInfo* record)
{
    if (!record || record->thumbnail.IsNull() || !record->thumbnail.IsValid())
        return 0;
    return static_cast<std::int64_t>(record->thumbnail->GetImageSize());
}

bool ThumbnailCache::Lookup(const std::u16string& path, ImageInfo** record) const
{
    // A null record with a true result means a placeholder, with false an unknown path. The cache
    // keeps ownership, so the pointer is valid only until the record is erased or replaced.
    const auto found = m_map.find(path);
    if (record)
        *record = found != m_map.end() ? found->second.get() : nullptr;
    return found != m_map.end();
}

void ThumbnailCache::Erase(const std::u16string& path)
{
    const auto found = m_map.find(path);
    // Placeholders are not in m_order, so going on with one would pass end() to erase.
    if (found == m_map.end() || !found->second)
        return;
    // Subtracts the size as it is now, so a cached thumbnail must not change size after Add or the
    // total drifts.
    m_total -= SizeOf(found->second.get());
    // Add passes m_order.front() itself as the path, so the reference may be dead after this line.
    // The map entry is therefore removed through the iterator.
    m_order.erase(std::find(m_order.begin(), m_order.end(), path));
    m_map.erase(found);
}

void ThumbnailCache::Add(const std::u16string& path, std::unique_ptr<ImageInfo> record)
{
    // A record that replaces another leaves the order first, so it is not counted twice.
    Erase(path);
    const std::int64_t size = SizeOf(record.get());
    // With 10,000,000 bytes held and 1,000,000 arriving, the oldest records go until at most
    // 9,485,760 remain. A record above the whole budget is evicted by the next Add, even if that
    // adds only a placeholder.
    while (m_total + size > m_budget && !m_order.empty())
        Erase(m_order.front());
    m_total += size;
    if (record)
        m_order.push_back(path);
    m_map[path] = std::move(record);
}

void ThumbnailCache::Remove(const std::u16string& path)
{
    Erase(path);
}

void ThumbnailCache::Clear()
{
    // Placeholders go too, so after this Lookup reports every path as unknown.
    m_map.clear();
    m_order.clear();
    m_total = 0;
}

std::vector<std::u16string> ThumbnailCache::RecordOrder() const
{
    return {m_order.begin(), m_order.end()};
}
