#pragma once
// The metadata blocks of a page exactly as the file stores them. The codecs move them between
// files and the plug-in boundary; reading their contents is the program's job.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orquil::qxm {

struct MetadataBlocks {
    /// TIFF-structured EXIF block (byte-order mark first), without the JPEG "Exif\0\0" prefix.
    std::vector<std::uint8_t> exif;
    /// The EXIF fields are those of the file's own first directory (TIFF files): the block is the
    /// file itself, and image-structure tags are not metadata.
    bool exifIsFileItself = false;
    /// IPTC-IIM datasets (0x1C tag marker first).
    std::vector<std::uint8_t> iptc;
    /// The other Photoshop image resources stored beside the IPTC datasets (their digest left out).
    std::vector<std::uint8_t> photoshop;
    /// Read from a list only: the source's EXIF JPEG thumbnail, which an encoder makes again from
    /// the pixels it writes. Files keep theirs inside the EXIF block.
    std::vector<std::uint8_t> exifThumbnail;
    /// The XMP packet text.
    std::string xmp;
    /// ICC profile.
    std::vector<std::uint8_t> icc;
    /// Comment text (JPEG COM, PNG Comment, GIF comment).
    std::string comment;

    // Writing blocks into an existing file: the blocks stand for the page's whole metadata, so a
    // block left empty is removed from the file; the colour profile alone stays as the file has
    // it when none is given, since dropping it would change how the pixels look.

    bool Empty() const
    {
        return exif.empty() && !exifIsFileItself && iptc.empty() && photoshop.empty() && xmp.empty() && icc.empty() &&
               comment.empty();
    }
};

/// Finds the IPTC-IIM datasets inside a Photoshop image resource block (resource 0x0404).
std::vector<std::uint8_t> IptcFromPhotoshopResources(const std::uint8_t* data, std::size_t size);
/// The resources of a Photoshop image resource block with the IPTC-IIM datasets replaced (none:
/// removed) and every other resource kept; the IPTC digest goes with the old datasets.
std::vector<std::uint8_t> ReplaceIptcInPhotoshopResources(std::span<const std::uint8_t> resources,
                                                          const std::vector<std::uint8_t>& iptc);
/// The resources without the thumbnails (0x0409, 0x040C), which show the pixels they were stored
/// with: an encoder writing other pixels leaves them out.
std::vector<std::uint8_t> PhotoshopResourcesForNewPixels(std::span<const std::uint8_t> resources);
/// A Photoshop image resource block holding the IPTC-IIM datasets as resource 0x0404.
std::vector<std::uint8_t> PhotoshopResourcesForIptc(const std::vector<std::uint8_t>& iptc);

} // namespace orquil::qxm
