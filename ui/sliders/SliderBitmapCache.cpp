/*
 * Turns bundle bitmaps into bevelled channel images and keeps the results on disk.
 * LoadCachedBevelledImage drives the path: it loads the source, looks for a stored BMP whose size
 * matches, and otherwise runs the border filter and stores what comes out. QImage holds pixels at
 * the edges of that path, while the filter works on 24-bit DIBs, so two helpers convert between
 * them. The product and edition strings are the shared state here, and they choose the folder, so
 * they have to be set before the first lookup for files to land under the right names.
 */
#include "ui/sliders/SliderBitmapCache.h"

#include "core/ReplaceFileSafely.h"
#include "imaging/CBorder.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CResample.h"
#include "platform/base/StoreFolders.h"
#include "platform/lang/LanguageBundle.h"

#include <QFile>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace orquil::sliders {

namespace {

// Guards the two strings below, which SetSliderCacheProduct replaces and SliderCacheFolder reads.
std::mutex g_sliderCacheLock;
std::u16string g_sliderProduct = u"Orquil Vantor";
std::u16string g_sliderEdition = u"Standard";

// Folder names come from the program's own strings, but a separator or a dot name would leave
// the cache folder: keep them to one plain level.
std::string SliderFolderLevel(const std::u16string& name)
{
    std::string out = QString::fromStdU16String(name).toStdString();
    for (char& c : out)
        if (c == '/' || c == '\0')
            c = '_';
    // An empty level would drop out of the path and ".." would climb a folder, so these names
    // become "_". Ordinary names only have their separators replaced: "A/B" turns into "A_B".
    if (out.empty() || out == "." || out == "..")
        out = "_";
    return out;
}

// Copies the image into a new 24-bit DIB, or returns an empty pointer when the image is null or no
// factory or DIB is available.
CDIBPtr SliderImageToDib(const QImage& image)
{
    CDIBFactory::CreateInstance();
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory || image.isNull())
        return {};
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    CDIBPtr dib = factory->GetDIB(rgb.width(), rgb.height(), 24);
    if (!dib.IsValid())
        return {};
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        BYTE* out = dib->GetScanLine(rgb.height() - 1 - y);
        for (int x = 0; x < rgb.width(); ++x) {
            out[3 * x] = static_cast<BYTE>(qBlue(in[x]));
            out[3 * x + 1] = static_cast<BYTE>(qGreen(in[x]));
            out[3 * x + 2] = static_cast<BYTE>(qRed(in[x]));
        }
    }
    return dib;
}

// Accepts 24-bit DIBs alone, because the loop reads three bytes per pixel in blue, green, red
// order.
QImage SliderDibToImage(const CDIBPtr& dib)
{
    if (!dib.IsValid() || dib->GetBitCount() != 24)
        return {};
    QImage image(dib->GetWidth(), dib->GetHeight(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const BYTE* in = dib->GetScanLine(image.height() - 1 - y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            out[x] = qRgb(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
    }
    return image;
}

CDIBPtr SliderResampleDib(const CDIBPtr& input, int width, int height)
{
    CResample resample;
    CResampleParams params;
    params.targetSize = SIZE{width, height};
    // Starts empty, so callers test IsValid on the returned pointer to learn whether an image came
    // back.
    CDIBPtr output;
    resample.Apply(output, input, params);
    return output;
}

// Uses memcpy because BMP fields such as the one at offset 2 are not aligned for a 32-bit read.
// The caller must make sure that four bytes exist at the position; the value is taken in the
// machine's own byte order.
std::uint32_t SliderBmpRead32(const QByteArray& b, int at)
{
    std::uint32_t v;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}

} // namespace

QImage LoadBundleImage(UINT id)
{
    if (id == 0)
        return {};
    // The first file that opens decides the result: when the .bmp opens but does not decode, the
    // answer is null and the .png is not tried.
    for (const char* extension : {"bmp", "png"}) {
        QFile file(orquil::lang::BundleFilePath(QStringLiteral("bitmaps/%1.%2").arg(id).arg(extension)));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        return DecodeSliderImage(file.readAll());
    }
    return {};
}

QImage DecodeSliderImage(const QByteArray& bytes)
{
    QImage image;
    // The image format is detected from the bytes themselves, not from the file extension.
    if (bytes.isEmpty() || !image.loadFromData(bytes) || image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_RGB32);
}

void SetSliderCacheProduct(std::u16string product, std::u16string edition)
{
    std::lock_guard lock(g_sliderCacheLock);
    g_sliderProduct = std::move(product);
    g_sliderEdition = std::move(edition);
}

std::filesystem::path SliderCacheFolder()
{
    // Without a hash there is nothing to tell one bundle's images from another's, so the empty
    // path switches caching off.
    const std::string hash = orquil::lang::GetBundleContentHash();
    if (hash.empty())
        return {};
    std::lock_guard lock(g_sliderCacheLock);
    return orquil::store::CacheFolder() / "SliderCache" / SliderFolderLevel(g_sliderProduct) /
           SliderFolderLevel(g_sliderEdition) / ("bundle-" + hash.substr(0, 16));
}

std::string SliderCacheFileName(UINT id, int kind, COLORREF background)
{
    char name[64];
    // COLORREF keeps blue in the high byte, so id 120, kind 1 and the colour red 0x80, green 0xA0,
    // blue 0xC0 give "120_1_C0A080.bmp". The longest possible name fits well within the 64 bytes.
    std::snprintf(name, sizeof name, "%u_%d_%06X.bmp", id, kind, static_cast<unsigned>(background));
    return name;
}

QImage ProcessBevelledEdge(const QImage& image, COLORREF background)
{
    CDIBPtr source = SliderImageToDib(image);
    if (!source.IsValid())
        return {};
    // The filter runs at three times the size, so a 100 x 40 image is bevelled at 300 x 120 and
    // the later reduction smooths the edge.
    CDIBPtr large = SliderResampleDib(source, image.width() * 3, image.height() * 3);
    if (!large.IsValid())
        return {};
    CDIBPtr bevelled;
    {
        // The block is declared first so that it outlives the filter on every path.
        CBorderParams params;
        CBorder border;
        params.text.clear();
        params.fontName.clear();
        params.BackgroundColor = static_cast<int>(background);
        params.MarginSizeTop = params.MarginSizeBottom = params.MarginSizeLeft = params.MarginSizeRight = 285;
        params.Angle = 225;
        params.EdgeBlur = 0;
        params.BevelSize = 180;
        params.BevelStrength = 20;
        params.DropShadowDistance = 0.3;
        // Not among the fixed settings, and never set by the block itself: the border page's starts.
        params.DropShadowBlur = 45;
        params.DropShadowOpacity = 75;
        params.ColoredBevel = 1;
        params.BorderMode = 2;
        params.EdgeType = 0;
        params.BackgroundType = 0;
        // The reference size is that of the enlarged image, the one the filter is given, not the
        // original.
        params.referenceWidth = large->GetWidth();
        params.referenceHeight = large->GetHeight();
        border.Apply(bevelled, large, params);
    }
    if (!bevelled.IsValid())
        return {};
    // Reduces to the source size whatever size the filter returned. DecodeBmp24 later compares a
    // stored file with that size, so a different one would never be accepted from the cache.
    CDIBPtr reduced = SliderResampleDib(bevelled, image.width(), image.height());
    if (!reduced.IsValid() || reduced->GetBitCount() != 24)
        return {};
    return SliderDibToImage(reduced);
}

QByteArray EncodeBmp24(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const int width = rgb.width(), height = rgb.height();
    // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16,
    // while a width of 4 needs exactly 12.
    const int stride = (width * 3 + 3) / 4 * 4;
    const int pixels = stride * height;
    // The zero fill supplies the row padding and the header fields not written below, including
    // the compression field at offset 30 that DecodeBmp24 requires to be zero.
    QByteArray out(14 + 40 + pixels, '\0');
    char* p = out.data();
    auto put16 = [](char* at, std::uint16_t v) { std::memcpy(at, &v, 2); };
    auto put32 = [](char* at, std::uint32_t v) { std::memcpy(at, &v, 4); };
    p[0] = 'B';
    p[1] = 'M';
    put32(p + 2, static_cast<std::uint32_t>(out.size()));
    // Pixels start right after the 14-byte file header and the 40-byte info header.
    put32(p + 10, 54);
    put32(p + 14, 40);
    put32(p + 18, static_cast<std::uint32_t>(width));
    // A positive height marks the rows as stored bottom-up, which is why the loop takes the last
    // image row first.
    put32(p + 22, static_cast<std::uint32_t>(height));
    put16(p + 26, 1);
    put16(p + 28, 24);
    put32(p + 34, static_cast<std::uint32_t>(pixels));
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(height - 1 - y));
        auto* row = reinterpret_cast<unsigned char*>(p + 54 + stride * y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = static_cast<unsigned char>(qBlue(in[x]));
            row[3 * x + 1] = static_cast<unsigned char>(qGreen(in[x]));
            row[3 * x + 2] = static_cast<unsigned char>(qRed(in[x]));
        }
    }
    return out;
}

// Accepts the plain layout EncodeBmp24 writes and rejects anything else, so the caller can rebuild
// instead of showing a partial picture.
std::optional<QImage> DecodeBmp24(const QByteArray& bytes, QSize expected)
{
    // This length check must come first: the header reads that follow end before byte 54.
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M')
        return std::nullopt;
    const std::uint32_t fileSize = SliderBmpRead32(bytes, 2), offset = SliderBmpRead32(bytes, 10);
    const std::uint32_t headerSize = SliderBmpRead32(bytes, 14);
    const auto width = static_cast<std::int32_t>(SliderBmpRead32(bytes, 18));
    const auto height = static_cast<std::int32_t>(SliderBmpRead32(bytes, 22));
    std::uint16_t bits, planes;
    std::memcpy(&planes, bytes.constData() + 26, 2);
    std::memcpy(&bits, bytes.constData() + 28, 2);
    // The recorded size must equal the real one, which catches a truncated file. A negative
    // height, meaning top-down rows, is rejected as well.
    if (fileSize != static_cast<std::uint32_t>(bytes.size()) || headerSize != 40 || planes != 1 || bits != 24 ||
        SliderBmpRead32(bytes, 30) != 0 || width != expected.width() || height != expected.height() || width <= 0 ||
        height <= 0)
        return std::nullopt;
    // Computed in 64 bits so that a large width cannot overflow. A 5 x 2 image has a stride of 16
    // and needs 54 + 32 = 86 bytes; one byte more or less fails the next check.
    const std::int64_t stride = (static_cast<std::int64_t>(width) * 3 + 3) / 4 * 4;
    if (offset < 54 || static_cast<std::int64_t>(offset) + stride * height != bytes.size())
        return std::nullopt;
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const auto* row =
            reinterpret_cast<const unsigned char*>(bytes.constData() + offset + stride * (height - 1 - y));
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    }
    return image;
}

QImage LoadCachedBevelledImage(UINT id, COLORREF background)
{
    // The source is loaded even when a cached file exists, because its size is what the cached one
    // is checked against.
    const QImage source = LoadBundleImage(id);
    if (source.isNull())
        return {};
    const std::filesystem::path folder = SliderCacheFolder();
    // An empty path stands for "no cache" through the rest of the function, skipping both the read
    // and the write.
    const std::filesystem::path file = folder.empty() ? folder : folder / SliderCacheFileName(id, 1, background);
    if (!file.empty()) {
        QFile cached(QString::fromStdString(file.string()));
        if (cached.open(QIODevice::ReadOnly)) {
            // A file that fails to decode falls through to the processing below and is then
            // written anew.
            if (auto image = DecodeBmp24(cached.readAll(), source.size()))
                return *image;
        }
    }
    QImage processed = ProcessBevelledEdge(source, background);
    if (processed.isNull() || file.empty())
        return processed;
    // A folder or file that cannot be written only costs the processing again next time.
    if (orquil::store::EnsureFolder(folder)) {
        const QByteArray bytes = EncodeBmp24(processed);
        SafeFileWriter writer;
        // Commit is reached only after the whole content has been written. The caller gets the
        // processed image whether or not storing it worked.
        if (writer.Open(file.u16string()) && writer.WriteAll(bytes.constData(), static_cast<std::size_t>(bytes.size())))
            writer.Commit();
    }
    return processed;
}

} // namespace orquil::sliders
