#pragma once
// Renders one entry's picture with its develop settings and hands the rendition to the
// developed-image saver: for a thumbnail cache (the entry's file stays as it is), or as the
// developed picture. A file that an image encoder writes is replaced in place by its developed
// rendition (its original kept); any other file keeps its bytes.

#include "filemodel/DirEntryRefCountPtr.h"
#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>

class CThumbnailCache;

/// Progress of a decode: false stops it.
using ProxyProgressCallback = BOOL (*)(void* context, int done, int total);

/// An opened picture that can be decoded with develop settings.
class IProxyDocument {
public:
    virtual ~IProxyDocument() = default;
    virtual void SetDevelopSettings(const std::u16string& settings) = 0;
    /// Decodes the current page at scale 1.0; false on failure. May throw.
    virtual bool Decode(ProxyProgressCallback progress, void* context) = 0;
    /// The best pixel buffer of the current page; invalid when there is none.
    virtual CDIBPtr GetPageBestDIB() = 0;
};

/// The developed-image saver as the proxy hands renditions to it. Each may throw.
class IDevelopedImageSaver {
public:
    virtual ~IDevelopedImageSaver() = default;
    /// Stores the rendition for the cache; produced names the file made, if any.
    virtual bool SaveRendition(const CDIBPtr& image, const std::u16string& settings, const DirEntryRefCountPtr& entry,
                               CThumbnailCache* target, SIZE size, int option, int flag, std::u16string& produced) = 0;
    /// Writes the developed picture; produced names the file made.
    virtual bool SaveDeveloped(const DirEntryRefCountPtr& entry, const CDIBPtr& image, const std::u16string& settings,
                               int flag, std::u16string& produced) = 0;
    /// Puts the produced file in the place of the entry's file, keeping the original.
    virtual bool ReplaceWithProduced(const DirEntryRefCountPtr& entry, const std::u16string& produced) = 0;
};

/// What the proxy needs of the data side.
class IImageProxyHost {
public:
    virtual ~IImageProxyHost() = default;
    /// An image encoder writes the entry's format (TIF and TIFF always, camera RAW never).
    virtual bool HasEncoderPlugIn(const DirEntryRefCountPtr& entry) = 0;
    /// The develop settings the entry's asset holds (empty when none).
    virtual std::u16string GetDevelopSource(const DirEntryRefCountPtr& entry) = 0;
    /// The develop settings of the entry's other store, for files no encoder writes.
    virtual std::u16string GetDevelopSettings(const DirEntryRefCountPtr& entry) = 0;
    /// The document the entry keeps open, else a new one (cached false: always a new one).
    virtual std::unique_ptr<IProxyDocument> OpenDocument(const DirEntryRefCountPtr& entry, bool cached) = 0;
    virtual IDevelopedImageSaver* GetDevelopedImageSaver() = 0;
    /// Tells the windows that the entry changed.
    virtual void AnnounceEntryChanged(const DirEntryRefCountPtr& entry) = 0;
    virtual void SetImageSize(const DirEntryRefCountPtr& entry, std::int32_t width, std::int32_t height) = 0;
};

class CImageProxyUtil {
public:
    /// Without a host nothing is rendered.
    explicit CImageProxyUtil(IImageProxyHost* host) : m_host(host) {}
    virtual ~CImageProxyUtil() = default;
    CImageProxyUtil(const CImageProxyUtil&) = delete;
    CImageProxyUtil& operator=(const CImageProxyUtil&) = delete;

    /// 1 when a rendition was made and handed over, 0 otherwise. flag reaches the saver only
    /// for entries that no image encoder writes.
    int GetImage(const DirEntryRefCountPtr& entry, CThumbnailCache* target, int option, SIZE size,
                 ProxyProgressCallback progress, void* context, int flag);

private:
    int RenderWritable(ProxyProgressCallback progress, void* context);
    int RenderOther(ProxyProgressCallback progress, void* context, int flag);
    int RenderAndSave(const std::u16string& settings, IProxyDocument* document, bool replaceInPlace,
                      ProxyProgressCallback progress, void* context, int flag);

    IImageProxyHost* m_host;
    DirEntryRefCountPtr m_entry;
    CThumbnailCache* m_target = nullptr;
    int m_option = 0;
    SIZE m_size{0, 0};
};
