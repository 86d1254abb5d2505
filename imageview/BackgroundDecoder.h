#pragma once
// Decodes one image document completely on a worker thread, over a private document on the same
// file, and tells the owner's window with a posted message when the page is done. The owner takes
// the finished document from the decoder.

#include "imageio/Image.h"

#include "platform/base/WinTypes.h"
#include "platform/window/WindowMessages.h"

#include <atomic>
#include <cstdint>
#include <string>

inline constexpr UINT WM_BACKGROUND_DECODED = WM_USER + 152;
inline constexpr UINT WM_BACKGROUND_DECODED_SIZED = WM_USER + 153;
inline constexpr UINT WM_BACKGROUND_DECODED_OTHER = WM_USER + 154;

/// Start flags.
inline constexpr DWORD kBackgroundDecodeMode2 = 0x2;
inline constexpr DWORD kBackgroundDevelopFromDecoder = 0x10;
inline constexpr DWORD kBackgroundOption20 = 0x20;
inline constexpr DWORD kBackgroundDecode24 = 0x40;
inline constexpr DWORD kBackgroundOwnerFlag = 0x80;
inline constexpr DWORD kBackgroundCopyDevelopSettings = 0x100;
inline constexpr DWORD kBackgroundGivenSize = 0x200;
inline constexpr DWORD kBackgroundOtherMessage = 0x400;

struct BackgroundDecodeJob {
    Image* document = nullptr;
    ImageDecodeRequest request;
    HWND notifyWindow = nullptr;
    std::atomic<std::int32_t> resultReady{0};
    std::atomic<std::int32_t> keepRunning{0};
    std::atomic<std::int32_t> active{0};
    std::uint32_t jobFlags = 0;
    /// Carried in wParam of every posted message; a message of another generation is stale.
    std::uint32_t generation = 0;
};

class BackgroundDecoder {
public:
    BackgroundDecoder();
    ~BackgroundDecoder();
    BackgroundDecoder(const BackgroundDecoder&) = delete;
    BackgroundDecoder& operator=(const BackgroundDecoder&) = delete;

    /// Decodes the source's current page in full (with kBackgroundGivenSize at the size: width in
    /// the low, height in the high 32 bits). Says nothing about failure: only a message tells.
    void Start(DWORD flags, Image* source, HWND notifyWindow, std::uint64_t size);
    /// Stops the worker, waits for it and frees the job's document.
    void Stop();
    bool IsBusyWith(Image* document) const;

    Image* GetDocument() const { return m_job.document; }
    /// The job forgets its document without freeing it (the caller takes it).
    Image* DetachDocument();
    void ClearResult();
    bool IsResultReady() const { return m_job.resultReady.load() != 0; }
    bool IsActive() const { return m_job.active.load() != 0; }
    DWORD GetFlags() const { return m_flags; }
    DWORD GetThread() const { return m_thread; }
    bool IsDocumentDecoded() const;
    /// True when a message's wParam belongs to the job that runs or ran last.
    bool IsCurrentMessage(WPARAM wParam) const { return static_cast<std::uint32_t>(wParam) == m_job.generation; }

    std::int32_t m_enabled = 1;

private:
    static DWORD Worker(void* job);
    static std::int32_t KeepRunning(void* context, std::int32_t, std::int32_t);
    void FreeDocument();

    BackgroundDecodeJob m_job;
    DWORD m_thread = 0;
    DWORD m_flags = 0;
    std::u16string m_sourceName;
};
