#pragma once
// Test-only readers that take the EXIF and IPTC blocks out of camera files, so the tables can be
// checked against an outside reader. The real decoders come with the format plug-ins.

#include "metadata/CMetadataItem.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace orquil::test {

struct ExifChainDeleter {
    void operator()(ExifMetadataItem* chain) const { FreeExifChain(chain); }
};
struct IptcChainDeleter {
    void operator()(IptcMetadataItem* chain) const { FreeIptcChain(chain); }
};
using ExifChain = std::unique_ptr<ExifMetadataItem, ExifChainDeleter>;
using IptcChain = std::unique_ptr<IptcMetadataItem, IptcChainDeleter>;

/// The fields of IFD0, the EXIF IFD and the GPS IFD (GPS tag n as 0xB000 + n) of a TIFF block,
/// values turned to little-endian; every offset and count is checked against the block. The
/// IPTC block of IFD0 (tag 0x83BB) goes to iptc when it is given.
ExifChain ReadTiffExif(std::string_view tiff, std::string* iptc = nullptr);
/// The datasets of record 2 of an IPTC-IIM block, the values of a repeated dataset in one item.
IptcChain ReadIptc(std::string_view iim);

struct CameraFileMetadata {
    ExifChain exif;
    IptcChain iptc;
};
/// A JPEG (APP1 Exif, APP13 IPTC) or a TIFF-based file (the whole file is the TIFF block).
CameraFileMetadata ReadCameraFile(const std::filesystem::path& path);

} // namespace orquil::test
