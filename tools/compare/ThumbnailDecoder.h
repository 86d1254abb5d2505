#pragma once
// The comparison file pane's thumbnails: one worker per pane decodes them off the user-interface
// thread, newest request first (what was painted last is what is in view), and posts each result
// to the list, which keeps them in a cache bounded by bytes.

#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"
#include "platform/window/WindowMessages.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class Image;

/// The result message of a thumbnail: wParam 0, lParam the owned ImageInfo payload.
inline constexpr UINT WM_THUMBNAIL_DECODED = WM_APP + 1;

/// Item index and file path of a request.
struct ThumbnailRequestTag {
    int item = -1;
    std::u16string path;
};

/// What the list hands over; the document and the tag travel with the request.
struct ThumbnailRequest {
    std::unique_ptr<Image> image;
    int boxWidth = 0;
    int boxHeight = 0;
    int bitsPerPixel = 24;
    int reserved = 0;
    double gamma = 1.0;
    HWND notifyWindow = nullptr;
    std::unique_ptr<ThumbnailRequestTag> tag;
};

/// One decoded thumbnail (null when the file cannot be decoded) with its document; the tag is
/// there only while the result message is handled.
struct ImageInfo {
    ImageInfo();
    ~ImageInfo();
    ImageInfo(ImageInfo&&) noexcept;
    ImageInfo& operator=(ImageInfo&&) noexcept;

    CDIBPtr thumbnail;
    std::unique_ptr<Image> image;
    std::unique_ptr<ThumbnailRequestTag> tag;
};

/// The size a picture larger than the box is shrunk to: the box's width with the picture's
/// proportions when it is not taller than wide, else the box's height. A picture that fits is
/// left as it is.
SIZE ThumbnailTargetSize(int boxWidth, int boxHeight, int pictureWidth, int pictureHeight);

class CMyImageDecoder {
public:
    /// Decodes a request's document into its thumbnail; tests give their own.
    using DecodeFunction = std::function<CDIBPtr(ThumbnailRequest&)>;

    /// Starts the worker at once.
    CMyImageDecoder();
    explicit CMyImageDecoder(DecodeFunction decode);
    /// Lets the request in hand finish, then ends the worker; requests still waiting are
    /// discarded with their documents.
    virtual ~CMyImageDecoder();
    CMyImageDecoder(const CMyImageDecoder&) = delete;
    CMyImageDecoder& operator=(const CMyImageDecoder&) = delete;

    /// Puts the request on top of the stack: it is the next one decoded.
    void Request(ThumbnailRequest request);
    /// Requests not yet taken by the worker.
    std::size_t PendingCount() const;
    /// True once the destructor has asked the worker to end.
    bool IsQuitRequested() const;
    /// Display decode at the box size, then shrunk to the box when the decoder gave more.
    static CDIBPtr DecodeThumbnail(ThumbnailRequest& request);

private:
    static DWORD Worker(void* self);
    void Run();

    DecodeFunction m_decode;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<ThumbnailRequest> m_requests;
    bool m_quit = false;
    DWORD m_thread = 0;
};

/// The list's thumbnails by file path, evicting in insertion order past the byte budget. A
/// path may map to null: requested and not yet delivered (it counts no bytes).
class ThumbnailCache {
public:
    static constexpr std::int64_t kDefaultBudget = 10'485'760;

    explicit ThumbnailCache(std::int64_t budget = kDefaultBudget) : m_budget(budget) {}
    ~ThumbnailCache() { Clear(); }
    ThumbnailCache(const ThumbnailCache&) = delete;
    ThumbnailCache& operator=(const ThumbnailCache&) = delete;

    /// True when the path is present; record is its value (null for a placeholder).
    bool Lookup(const std::u16string& path, ImageInfo** record = nullptr) const;
    /// Evicts the oldest records until the new one fits (a record larger than the budget goes
    /// in once the cache is empty), then maps the path to the record; null marks a placeholder.
    void Add(const std::u16string& path, std::unique_ptr<ImageInfo> record);
    /// Drops the path's record; a placeholder stays, so the path is not asked for again.
    void Remove(const std::u16string& path);
    void Clear();

    std::int64_t GetTotal() const { return m_total; }
    std::int64_t GetBudget() const { return m_budget; }
    /// Paths of the records (placeholders excluded), oldest first.
    std::vector<std::u16string> RecordOrder() const;
    static std::int64_t SizeOf(const ImageInfo* record);

private:
    void Erase(const std::u16string& path);

    std::int64_t m_budget;
    std::int64_t m_total = 0;
    std::unordered_map<std::u16string, std::unique_ptr<ImageInfo>> m_map;
    std::deque<std::u16string> m_order;
};
