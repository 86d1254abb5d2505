#pragma once
// One image the print dialog prints: a document with a display name and a lock. The preview,
// the pagination and the print job share the document; the lock makes one of them decode it
// at a time, and painting only tries the lock so that it never waits for a decode.

#include "imaging/CDIBPtr.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class Image;
struct ImageDecodeRequest;

namespace orquil::print {

/// Horizontal and vertical resolution of a page in dots per inch.
struct PageResolution {
    int x = 0;
    int y = 0;
};

/// EXIF resolution fields as dots per inch (unit 3 is per centimetre); none for values below 1.
std::optional<PageResolution> ExifResolutionToDpi(double x, double y, int unit);

class CPrintImage {
public:
    CPrintImage() = default;
    /// The holder deletes an owned document with itself; in-memory pictures stay the caller's.
    CPrintImage(std::u16string name, Image* document, bool owns);
    CPrintImage(const CPrintImage&) = delete;
    CPrintImage& operator=(const CPrintImage&) = delete;
    virtual ~CPrintImage();

    bool TryLock() { return m_lock.try_lock(); }
    void Lock() { m_lock.lock(); }
    void Unlock() { m_lock.unlock(); }

    const std::u16string& GetName() const { return m_name; }
    Image* GetDocument() const { return m_document; }
    bool OwnsDocument() const { return m_owns; }
    /// The file the document reads, empty for pictures in memory.
    virtual std::u16string GetSourcePath() const;

    virtual std::uint32_t GetFormatCode();
    virtual int GetNativeWidth(int page = -1);
    virtual int GetNativeHeight(int page = -1);
    virtual int GetWidth(int page = -1);
    virtual int GetHeight(int page = -1);
    virtual int GetPageCount();
    virtual int SetCurrentPage(int page);
    virtual int GetCurrentPage();
    virtual bool IsVectorPage(int page = -1);
    /// The resolution the page's EXIF fields give (per centimetre turned to per inch), else
    /// that of the decoder's image information when both values exceed 1; none otherwise.
    virtual std::optional<PageResolution> GetPageResolution(int page = -1);
    virtual bool Decode(const ImageDecodeRequest& request);
    virtual CDIBPtr GetPageDIB(int page = -1);
    virtual bool IsPageDecoded(int page = -1);
    virtual void ReleasePages(bool reset);
    virtual void ReadAllPageInfo();
    virtual bool IsPageInfoComplete();

private:
    std::u16string m_name;
    Image* m_document = nullptr;
    bool m_owns = true;
    bool m_infoComplete = false;
    std::mutex m_lock;
};

/// Holds a print image's lock for a scope.
class PrintImageLock {
public:
    explicit PrintImageLock(CPrintImage& image) : m_image(image) { m_image.Lock(); }
    ~PrintImageLock() { m_image.Unlock(); }
    PrintImageLock(const PrintImageLock&) = delete;
    PrintImageLock& operator=(const PrintImageLock&) = delete;

private:
    CPrintImage& m_image;
};

} // namespace orquil::print
