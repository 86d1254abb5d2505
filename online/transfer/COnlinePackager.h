#pragma once
// The upload packages: one zip per file of the original (copied or re-encoded as JPEG), the edited
// version and sidecar when there are any, meta.xml, the five JPEG renditions of the service's web
// views and the manifest. Also the temporary JPEG the plug-ins ask for. Every routine answers
// false on failure and shows nothing; the caller decides what the user sees.

#include "imaging/CDIBPtr.h"
#include "platform/base/CString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class COptions;
class Image;
class CImageProfileResolver;

/// What the builder reports of a package (all 32-bit, as the queue files keep them).
struct UploadPackageInfo {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t originalSize = 0;
    std::int32_t packageSize = 0;
};

/// The local file a package is built from, as the caller knows it.
struct PackageSource {
    std::u16string path;
    /// 0 x 0: read from the file.
    std::int32_t width = 0;
    std::int32_t height = 0;
    /// The editor's kept original of the file and its developed picture; found beside the file
    /// when left empty.
    std::u16string keptOriginal;
    std::u16string developedImage;
    /// Fourteen digits, UTC; the file's modified time when empty.
    CString clientTime;
};

/// A box of two sides; a negative side is no limit.
struct PackageBox {
    std::int32_t width = -1;
    std::int32_t height = -1;
};

/// The JPEG encoder's format code ("JPG" read as a little-endian number).
inline constexpr std::uint32_t kPackageJpegFormat = 0x47504A;

/// Decodes the document for the request; a thrown exception is a failure.
bool DecodeImageGuarded(Image& image, std::int32_t width, std::int32_t height, std::int32_t extra1 = 0,
                        std::int32_t extra2 = 0);

/// Scales (fit inside, or cover and crop) and writes one JPEG to outputPath. With keepMetadata the
/// source document's metadata goes along with orientation 1 and the encoded pixel dimensions, and
/// the box receives the size encoded before any cut. encoderOptions null: the encoder's defaults.
bool ResizeAndEncodeJpeg(Image* document, const CDIBPtr& decoded, PackageBox& box, bool crop, bool keepMetadata,
                         const std::u16string& outputPath, const void* encoderOptions);
/// xlar, larg, mini, thum and squa into the folder; stops at the first failure.
bool WriteRenditions(const CDIBPtr& decoded, const std::u16string& packageFolder);

class COnlinePackager {
public:
    /// The online metadata document of a file; false when it cannot be made.
    using MetadataWriter = std::function<bool(const std::u16string& path, std::u16string& text)>;
    /// options may be null (no colour management, defaults everywhere); writer null writes the
    /// document of the file's name alone.
    COnlinePackager(COptions* options, MetadataWriter writer = nullptr);
    ~COnlinePackager();
    COnlinePackager(const COnlinePackager&) = delete;
    COnlinePackager& operator=(const COnlinePackager&) = delete;

    /// Upload types 1 to 5; any other builds nothing. On success the zip's path and every figure.
    bool BuildUploadPackage(const PackageSource& source, int uploadType, const std::u16string& cacheFolder,
                            std::u16string& zipPath, UploadPackageInfo& info);
    /// The image converted to sRGB, or the input itself when its profile is sRGB, it has none, or
    /// the conversion failed.
    CDIBPtr ConvertToSRGB(const CDIBPtr& decoded, const std::u16string& documentPath);
    /// A JPEG of the file within the box in the temporary folder, its path in outputPath. False with
    /// the file's own path when the file is a JPEG that already fits; false when writing failed.
    bool MakeTemporaryJpeg(const PackageSource& source, PackageBox box, std::u16string& outputPath,
                           const void* encoderOptions, std::int32_t extra1, std::int32_t extra2,
                           const std::u16string& temporaryFolder);

    bool WriteMetaXml(const std::u16string& path, const std::u16string& packageFolder);

private:
    struct Resolved;
    bool Resolve(const PackageSource& source, Resolved& out) const;
    bool WriteJpegOriginal(const Resolved& source, PackageBox& box, const std::u16string& packageFolder,
                           bool& converted);
    bool WriteCopiedOriginal(const Resolved& source, const std::u16string& original, const std::u16string& edited,
                             const std::u16string& packageFolder, bool& converted);
    bool ColorManagementOn() const;
    /// Decodes under the decode lock for RAW files.
    bool Decode(Image& image, std::int32_t width, std::int32_t height, std::int32_t extra1 = 0, std::int32_t extra2 = 0);

    COptions* m_options;
    MetadataWriter m_writer;
    std::unique_ptr<CImageProfileResolver> m_profiles;
    std::mutex m_decodeLock;
};
