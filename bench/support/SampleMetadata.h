#pragma once
// The camera, caption and location values the metadata benchmarks write into their sample files.

#include <exiv2/exiv2.hpp>

#include <cstdint>
#include <string>

namespace orquil::bench {

/// Sets the shared EXIF, IPTC and XMP values of sample file number index; writing them is left to
/// the caller, who may add its own first.
inline void SetSampleMetadata(Exiv2::Image& image, int index)
{
    Exiv2::ExifData& exif = image.exifData();
    exif["Exif.Image.Make"] = "Canon";
    exif["Exif.Image.Model"] = "Canon EOS 5D";
    exif["Exif.Image.ImageDescription"] = "Caption " + std::to_string(index);
    exif["Exif.Photo.DateTimeOriginal"] = "2014:03:05 07:08:09";
    exif["Exif.Photo.SubSecTimeOriginal"] = "25";
    exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 125);
    exif["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
    exif["Exif.Photo.ISOSpeedRatings"] = std::uint16_t(400);
    exif["Exif.Photo.Flash"] = std::uint16_t(0x19);
    exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    exif["Exif.GPSInfo.GPSLatitude"] = "49/1 30/1 18/1";
    Exiv2::IptcData& iptc = image.iptcData();
    iptc["Iptc.Application2.Caption"] = "Caption " + std::to_string(index);
    iptc["Iptc.Application2.Headline"] = "Headline";
    iptc["Iptc.Application2.Byline"] = "Ann";
    iptc["Iptc.Application2.City"] = "Berlin";
    Exiv2::XmpData& xmp = image.xmpData();
    xmp["Xmp.xmp.Rating"] = "4";
    xmp["Xmp.dc.subject"] = "travel";
}

} // namespace orquil::bench
