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

#include <cstring>
#include <mutex>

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

bool QtWriterEncoder(const CDIBPtr& image, std::uint32_t code, const std::u16string& path,
                     const std::atomic<int>* keepGoing)
{
    if (!image.IsValid())
        return false;
    const QByteArray format = WriterFormat(code);
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        return false;
    const CDIBPtr rgb = ConvertDIBPixelFormat(image, 40, nullptr, nullptr, nullptr, 0);
    if (!rgb.IsValid())
        return false;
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
