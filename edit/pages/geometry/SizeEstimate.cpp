#include "edit/pages/geometry/SizeEstimate.h"

#include "core/FileSystem.h"
#include "core/LocaleFormat.h"
#include "imageio/ImageEncoder.h"
#include "imaging/CDIB.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "platform/lang/LanguageBundle.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <jpeglib.h>

namespace {

std::mutex& HookLock()
{
    static std::mutex lock;
    return lock;
}

orquil::geometry::EstimateEncoder& EncoderHook()
{
    static orquil::geometry::EstimateEncoder hook;
    return hook;
}

orquil::geometry::TempFileMaker& TempHook()
{
    static orquil::geometry::TempFileMaker hook;
    return hook;
}

QString ToQString(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

/// The Qt writer of a format code: the code's letters as a suffix (JPG, PNG, TIF, BMP ...).
QByteArray WriterFormat(std::uint32_t code)
{
    QByteArray letters;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((code >> (8 * i)) & 0xFF);
        if (c == 0 || c == ' ')
            break;
        letters.push_back(c);
    }
    letters = letters.toLower();
    if (letters == "jpg" || letters == "jpe")
        return "jpeg";
    if (letters == "tif")
        return "tiff";
    return letters;
}

std::int32_t StillGoing(void* context, std::int32_t, std::int32_t)
{
    const auto* keepGoing = static_cast<const std::atomic<int>*>(context);
    return !keepGoing || keepGoing->load() != 0 ? 1 : 0;
}

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void JpegFailed(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

void JpegQuiet(j_common_ptr) {}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Qt's JPEG writer's file, written straight from the picture's rows (bottom-up, blue first) with
// the same settings, so no converted copy of the whole picture is made: quality 75 within
// baseline tables, its density in whole dots per inch or per centimetre, nothing else.
bool WriteJpegRows(const CDIB& picture, const std::u16string& path, const std::atomic<int>* keepGoing)
{
    const int w = picture.GetWidth(), h = picture.GetHeight();
    if (w <= 0 || h <= 0 || w > JPEG_MAX_DIMENSION || h > JPEG_MAX_DIMENSION)
        return false;
    const QImage probe(1, 1, QImage::Format_RGB888);
    const int dpmX = probe.dotsPerMeterX(), dpmY = probe.dotsPerMeterY();
    const double inchX = dpmX * 2.54 / 100.0, inchY = dpmY * 2.54 / 100.0;
    const double cmX = dpmX / 100.0, cmY = dpmY / 100.0;
    const double diffInch = std::abs(inchX - std::round(inchX)) + std::abs(inchY - std::round(inchY));
    const double diffCm = std::abs(cmX - std::round(cmX)) + std::abs(cmY - std::round(cmY));
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(QFile::encodeName(ToQString(path)).constData(), "wb"));
    if (!file)
        return false;
    jpeg_compress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = &JpegFailed;
    errors.manager.output_message = &JpegQuiet;
    bool stopped = false;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file.get());
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    if (diffInch < diffCm) {
        info.density_unit = 1;
        info.X_density = static_cast<UINT16>(std::lround(inchX));
        info.Y_density = static_cast<UINT16>(std::lround(inchY));
    } else {
        info.density_unit = 2;
        info.X_density = static_cast<UINT16>((dpmX + 50) / 100);
        info.Y_density = static_cast<UINT16>((dpmY + 50) / 100);
    }
    jpeg_set_quality(&info, 75, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        if (keepGoing && !keepGoing->load()) {
            stopped = true;
            break;
        }
        // Memory rows count from the bottom.
        JSAMPROW row = const_cast<BYTE*>(picture.GetScanLine(h - 1 - static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    if (stopped)
        jpeg_abort_compress(&info);
    else
        jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return !stopped && std::fflush(file.get()) == 0 && !std::ferror(file.get());
}

bool QtWriterEncoder(const CDIBPtr& image, std::uint32_t code, const std::u16string& path,
                     const std::atomic<int>* keepGoing)
{
    if (!image.IsValid())
        return false;
    const QByteArray format = WriterFormat(code);
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        return false;
    const CDIBPtr rgb = image->GetPixelFormat() == PF_RGB24 ? image
                                                            : ConvertDIBPixelFormat(image, 40, nullptr, nullptr, nullptr, 0);
    if (!rgb.IsValid())
        return false;
    if (format == "jpeg")
        return WriteJpegRows(*rgb, path, keepGoing);
    const int w = rgb->GetWidth(), h = rgb->GetHeight();
    QImage picture(w, h, QImage::Format_RGB888);
    if (picture.isNull())
        return false;
    for (int y = 0; y < h; ++y) {
        if (keepGoing && !keepGoing->load())
            return false;
        const BYTE* from = rgb->GetScanLine(h - 1 - y); // memory rows count from the bottom
        uchar* to = picture.scanLine(y);
        for (int x = 0; x < w; ++x) {
            to[3 * x] = from[3 * x + 2];
            to[3 * x + 1] = from[3 * x + 1];
            to[3 * x + 2] = from[3 * x];
        }
    }
    QImageWriter writer(ToQString(path), format);
    return writer.write(picture);
}

// The program's own encoder of the format, so the estimate is the size a save writes; Qt's
// writers stand in only where no encoder plug-in of the format is loaded.
bool BuiltInEncoder(const CDIBPtr& image, std::uint32_t code, const std::u16string& path,
                    const std::atomic<int>* keepGoing)
{
    if (!image.IsValid())
        return false;
    const int result = EncodeDIBToFile(image, code, nullptr, path.c_str(), &StillGoing,
                                       const_cast<std::atomic<int>*>(keepGoing));
    if (result == 0)
        return true;
    if (result != -1)
        return false;
    return QtWriterEncoder(image, code, path, keepGoing);
}

bool MakeTempFile(std::u16string& path)
{
    {
        std::lock_guard lock(HookLock());
        if (TempHook())
            return TempHook()(path);
    }
    return GetTempFileInTempFolder(path, u"zel") != 0 && !path.empty();
}

} // namespace

namespace orquil::geometry {

void SetEstimateEncoder(EstimateEncoder encoder)
{
    std::lock_guard lock(HookLock());
    EncoderHook() = std::move(encoder);
}

void SetEstimateTempFileMaker(TempFileMaker maker)
{
    std::lock_guard lock(HookLock());
    TempHook() = std::move(maker);
}

std::optional<std::uint64_t> EstimateFileSize(const CDIBPtr& image, std::uint32_t formatCode,
                                              const std::atomic<int>* keepGoing)
{
    if (!image.IsValid())
        return std::nullopt;
    std::u16string path;
    if (!MakeTempFile(path))
        return std::nullopt;
    EstimateEncoder encoder;
    {
        std::lock_guard lock(HookLock());
        encoder = EncoderHook();
    }
    if (!encoder)
        encoder = BuiltInEncoder;
    auto going = [keepGoing] { return !keepGoing || keepGoing->load() != 0; };
    bool written = going() && encoder(image, formatCode, path, keepGoing);
    if (!written && going() && formatCode != kJpegFormatCode)
        written = encoder(image, kJpegFormatCode, path, keepGoing);
    std::optional<std::uint64_t> size;
    if (written && going()) {
        const QFileInfo info(ToQString(path));
        if (info.exists())
            size = static_cast<std::uint64_t>(info.size());
    }
    QFile::remove(ToQString(path));
    return size;
}

std::u16string FormatEstimate(std::uint64_t bytes)
{
    return FormatFileSizeShort(orquil::lang::GetResourceHandle(), bytes);
}

} // namespace orquil::geometry
