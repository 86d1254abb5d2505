#pragma once
// Helpers of the saving tests: the program's plug-ins, small pictures, JPEG scan data and exiftool.

#include "imageio/CFileSystemDataManager.h"
#include "imageio/EncodeParams.h"
#include "imaging/CDIBPtr.h"
#include "metadata/CMetadataItem.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace orquil::test {

/// Registers the program's plug-ins once; true when the standard plug-in encodes JPEG.
bool StartStandardPlugIns();

std::u16string U16(const std::filesystem::path& path);

/// A 24-bit picture with a gradient.
CDIBPtr MakePicture(int width, int height);
/// Writes a JPEG through the encoder with the EXIF chain (borrowed, may be null); true on success.
bool WriteJpeg(const std::filesystem::path& path, const CDIBPtr& picture, const ExifMetadataItem* exif = nullptr);

/// The bytes from the first start-of-scan marker to the end of a JPEG file.
std::string JpegScanData(const std::filesystem::path& path);
/// exiftool's answer for one tag ("-s3 -TAG"); empty when exiftool is missing.
std::string ExifToolValue(const std::filesystem::path& path, const std::string& tag, bool numeric = false);
bool HaveExifTool();

/// Points the Trash at a folder of the test (XDG_DATA_HOME), restored on destruction.
class ScopedDataHome {
public:
    explicit ScopedDataHome(const std::filesystem::path& folder);
    ~ScopedDataHome();

private:
    std::string m_old;
    bool m_had = false;
};

/// Whether the file system under path keeps "user." extended attributes.
bool KeepsExtendedAttributes(const std::filesystem::path& folder);

} // namespace orquil::test
