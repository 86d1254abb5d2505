#pragma once
// Readers of inserted discs, one per disc: a Photo CD (through a Photo CD toolkit, when one is
// installed), a Kodak Picture CD (JPEG files with an "Info.cd" file) or any other optical disc.
// Each tells whether the disc is the one an index header describes and fills a header from the
// disc. Paths of a disc's items always resolve below this reader's own mount point.

#include "filemodel/folders/DiscIndex.h"
#include "filemodel/folders/DiscItems.h"

#include <cstdint>
#include <memory>
#include <string>

class Image;

/// The scans' progress: (object, done, to do); a zero answer stops the scan.
using DiscScanCallback = int (*)(void* object, int done, int total);
/// A line of text for the progress (the folder being read); may be null.
using DiscScanTextCallback = void (*)(void* object, const std::u16string& text);

class DiscReader {
public:
    explicit DiscReader(std::u16string root) : m_root(std::move(root)) {}
    virtual ~DiscReader() = default;
    DiscReader(const DiscReader&) = delete;
    DiscReader& operator=(const DiscReader&) = delete;

    virtual std::int32_t GetDiscKind() const = 0;
    virtual bool IsSameDisc(const DiscIndexHeader& header) = 0;
    virtual bool IsReady() = 0;
    virtual bool GetDiscID(std::u16string& id) = 0;
    /// The disc's date as a FILETIME; false when it has none.
    virtual bool GetDiscDate(std::uint64_t& date) = 0;
    virtual bool IsPresent() = 0;
    /// Fills the header from the disc; label gets the volume label. False when the disc is absent.
    virtual bool ReadDiscInfo(DiscIndexHeader& header, std::u16string& label) = 0;
    /// Adds the disc's images that are not yet items of the index; the number added, or -1 when
    /// the call-back asked to stop (or the disc could not be read on).
    virtual int Scan(CDiscIndex& index, DiscScanCallback progress, void* object,
                     DiscScanTextCallback text = nullptr) = 0;
    /// Decodes the item's image at the size into its thumbnail; true on success.
    virtual bool LoadThumbnail(PhotoItem& item, SIZE size);
    /// An image document of the item decoded at the size, given the develop settings.
    virtual bool OpenItemImage(PhotoItem& item, SIZE size, std::unique_ptr<Image>& image,
                               const std::u16string& developSettings);

    const std::u16string& GetRootPath() const { return m_root; }
    /// Where an item of this disc's index is now.
    std::u16string GetItemPath(const PictItem& item, const DiscIndexHeader& header) const
    {
        return ResolveDiscItemPath(m_root, item.texts[0], header.RootPath());
    }

protected:
    std::u16string m_root;
};

/// What the readers need of a Photo CD toolkit; none is installed on this system, so Photo CDs
/// are "not available" unless one is given (tests give a fake).
class IPhotoCDToolkit {
public:
    virtual ~IPhotoCDToolkit() = default;
    /// The disc's identification, creation time (seconds since 1970) and number of images; 0 on success.
    virtual int ReadDiscInfo(const std::string& infoPath, std::u16string& id, std::int64_t& created,
                             std::int32_t& images) = 0;
    /// An image file's time (seconds since 1970); 0 on success.
    virtual int GetImageFileTime(const std::string& /*imagePath*/, std::int64_t& /*seconds*/) { return 1; }
    /// Selects image number (from 1) of the overview and gives its orientation; 0 on success.
    virtual int GetImageOrientation(const std::string& /*overviewPath*/, int /*number*/, int& /*orientation*/)
    {
        return 1;
    }
    /// Image number (from 1) of the overview as a pixel buffer, at the larger resolution when
    /// large; 0 on success.
    virtual int GetImage(const std::string& /*overviewPath*/, int /*number*/, bool /*large*/, CDIBPtr& /*image*/)
    {
        return 1;
    }
};
IPhotoCDToolkit* SetPhotoCDToolkit(IPhotoCDToolkit* toolkit);
IPhotoCDToolkit* GetPhotoCDToolkit();

/// The format code of Photo CD images ("PCD").
inline constexpr std::uint32_t kPhotoCDFormatCode = 0x00444350;

/// Sets the kind, serial, label, disc ID, date and root path fields of a header.
void FillDiscHeader(DiscIndexHeader& header, std::int32_t kind, std::uint32_t serial, const std::u16string& label,
                    const std::u16string& discId, const std::uint64_t* date, const std::u16string& rootPath);

/// The reader of the disc mounted at root: tried as Photo CD, Picture CD, then generic disc.
/// Only removable and optical volumes have one.
std::unique_ptr<DiscReader> CreateDiscReader(const std::u16string& root);
