#include "edit/pages/geometry/SizeEstimate.h"

#include "core/FileSystem.h"
#include "core/LocaleFormat.h"
#include "imageio/ImageEncoder.h"
#include "imaging/CDIB.h"
#include "imaging/CImageFilter.h"
#include "imaging/CResample.h"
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
#include <system_error>
#include <thread>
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

/// The picture's row at a line counted from the top (blue first), or null to stop.
using TopRowSource = std::function<const BYTE*(int line)>;

// Qt's JPEG writer's file, written straight from 24-bit rows with the same settings, so no
// converted copy of the whole picture is made: quality 75 within baseline tables, its density in
// whole dots per inch or per centimetre, nothing else.
bool WriteJpegRows(int w, int h, const TopRowSource& rowAt, const std::u16string& path)
{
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
        JSAMPROW row = const_cast<BYTE*>(rowAt(static_cast<int>(info.next_scanline)));
        if (!row) {
            stopped = true;
            break;
        }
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
    if (format == "jpeg") {
        const CDIB& picture = *rgb;
        const int h = picture.GetHeight();
        return WriteJpegRows(picture.GetWidth(), h, [&](int line) -> const BYTE* {
            if (keepGoing && !keepGoing->load())
                return nullptr;
            return picture.GetScanLine(h - 1 - line); // memory rows count from the bottom
        }, path);
    }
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

bool GoingOn(const std::atomic<int>* keepGoing)
{
    return !keepGoing || keepGoing->load() != 0;
}

// The size of what the writer puts in a fresh temporary file, which is gone on return.
std::optional<std::uint64_t> MeasureWritten(const std::function<bool(const std::u16string& path)>& write,
                                            const std::atomic<int>* keepGoing)
{
    std::u16string path;
    if (!MakeTempFile(path))
        return std::nullopt;
    const bool written = GoingOn(keepGoing) && write(path);
    std::optional<std::uint64_t> size;
    if (written && GoingOn(keepGoing)) {
        const QFileInfo info(ToQString(path));
        if (info.exists())
            size = static_cast<std::uint64_t>(info.size());
    }
    QFile::remove(ToQString(path));
    return size;
}

// Finished rows handed from the resampling threads to the JPEG writer, which takes them top first
// while the rows below are still being made.
class RowFlow {
public:
    explicit RowFlow(int height) : m_state(static_cast<std::size_t>(height)), m_bits(static_cast<std::size_t>(height)) {}

    static void Done(void* self, int row, const BYTE* bits)
    {
        auto* flow = static_cast<RowFlow*>(self);
        if (row < 0)
            flow->End();
        else if (static_cast<std::size_t>(row) < flow->m_state.size())
            flow->Ready(row, bits);
    }

    /// The bits of memory row `row` once made; null when it never will be.
    const BYTE* Take(int row)
    {
        std::atomic<unsigned char>& state = m_state[static_cast<std::size_t>(row)];
        state.wait(kPending, std::memory_order_acquire);
        return state.load(std::memory_order_acquire) == kReady ? m_bits[static_cast<std::size_t>(row)] : nullptr;
    }

    bool Pending(int row) const { return m_state[static_cast<std::size_t>(row)].load() == kPending; }

    void Ready(int row, const BYTE* bits)
    {
        std::atomic<unsigned char>& state = m_state[static_cast<std::size_t>(row)];
        m_bits[static_cast<std::size_t>(row)] = bits;
        state.store(kReady, std::memory_order_release);
        state.notify_one();
    }

    /// No more rows come: the writer stops at the first missing one. Returns once the writer has
    /// left the rows, so they may go away.
    void End()
    {
        for (auto& state : m_state) {
            unsigned char pending = kPending;
            if (state.compare_exchange_strong(pending, kNever))
                state.notify_one();
        }
        m_writerDone.wait(0);
    }

    void WriterDone()
    {
        m_writerDone.store(1);
        m_writerDone.notify_all();
    }

private:
    static constexpr unsigned char kPending = 0, kReady = 1, kNever = 2;
    std::vector<std::atomic<unsigned char>> m_state;
    std::vector<const BYTE*> m_bits;
    std::atomic<int> m_writerDone{0};
};

// The resample's progress, stopped as well when the writer gave up.
struct StreamProgress {
    ImagingProgress progress;
    void* user;
    const std::atomic<int>* keepGoing;
    std::atomic<int> writerFailed{0};

    static int Call(void* self, int done, int total)
    {
        auto* p = static_cast<StreamProgress*>(self);
        if (p->writerFailed.load() || !GoingOn(p->keepGoing))
            return 0;
        return p->progress ? p->progress(p->user, done, total) : 1;
    }
};

// Where Qt's JPEG writer writes the estimate (no test encoder, no plug-in of the format), from a
// 24-bit picture, its rows can be written while the later ones are being resampled.
bool CanStreamRows(const CDIBPtr& image, std::uint32_t formatCode)
{
    {
        std::lock_guard lock(HookLock());
        if (EncoderHook())
            return false;
    }
    return image->GetPixelFormat() == PF_RGB24 && WriterFormat(formatCode) == "jpeg" &&
           !HasEncoderForFormat(formatCode);
}

std::optional<std::uint64_t> StreamedEstimate(const CDIBPtr& image, SIZE size, int filterId,
                                              const std::atomic<int>* keepGoing, ImagingProgress progress,
                                              void* progressUser)
{
    const int w = size.cx, h = size.cy;
    RowFlow flow(h);
    StreamProgress feed{progress, progressUser, keepGoing};
    CDIBPtr made;
    const auto resampleRows = [&] {
        CResample resample;
        CResampleParams params;
        params.targetSize = size;
        params.filterId = filterId;
        params.progress = &StreamProgress::Call;
        params.progressUser = &feed;
        params.rowDone = &RowFlow::Done;
        params.rowUser = &flow;
        CDIBPtr out;
        made = resample.Apply(out, image, params);
        // Ways of resampling that report no rows hand the finished picture over at once.
        if (made.IsValid() && made->GetWidth() == w && made->GetHeight() == h)
            for (int y = h - 1; y >= 0; --y)
                if (flow.Pending(y))
                    flow.Ready(y, made->GetScanLine(y));
        flow.End();
    };
    // The writer has a thread of its own: the resample stays on the calling thread, whose team of
    // resampling threads lives on from one estimate to the next.
    std::optional<std::uint64_t> measured;
    auto writeRows = [&] {
        measured = MeasureWritten([&](const std::u16string& path) {
            const bool written = WriteJpegRows(w, h, [&](int line) -> const BYTE* {
                return GoingOn(keepGoing) ? flow.Take(h - 1 - line) : nullptr; // memory rows count from the bottom
            }, path);
            if (!written)
                feed.writerFailed = 1;
            flow.WriterDone();
            return written;
        }, keepGoing);
        // A temporary file that could not be made leaves the writer unstarted: the resample stops too.
        if (!measured)
            feed.writerFailed = 1;
        flow.WriterDone();
    };
    std::thread writer;
    try {
        writer = std::thread(writeRows);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    resampleRows();
    writer.join();
    return made.IsValid() ? measured : std::nullopt;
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
    EstimateEncoder encoder;
    {
        std::lock_guard lock(HookLock());
        encoder = EncoderHook();
    }
    if (!encoder)
        encoder = BuiltInEncoder;
    return MeasureWritten([&](const std::u16string& path) {
        bool written = encoder(image, formatCode, path, keepGoing);
        if (!written && GoingOn(keepGoing) && formatCode != kJpegFormatCode)
            written = encoder(image, kJpegFormatCode, path, keepGoing);
        return written;
    }, keepGoing);
}

std::optional<std::uint64_t> EstimateResizedFileSize(const CDIBPtr& image, SIZE size, int filterId,
                                                     std::uint32_t formatCode, const std::atomic<int>* keepGoing,
                                                     ImagingProgress progress, void* progressUser)
{
    if (!image.IsValid() || size.cx <= 0 || size.cy <= 0)
        return std::nullopt;
    if (CanStreamRows(image, formatCode))
        return StreamedEstimate(image, size, filterId, keepGoing, progress, progressUser);
    CResample resample;
    CResampleParams params;
    params.targetSize = size;
    params.filterId = filterId;
    params.progress = progress;
    params.progressUser = progressUser;
    CDIBPtr out;
    const CDIBPtr small = resample.Apply(out, image, params);
    if (!small.IsValid() || !GoingOn(keepGoing))
        return std::nullopt;
    return EstimateFileSize(small, formatCode, keepGoing);
}

std::u16string FormatEstimate(std::uint64_t bytes)
{
    return FormatFileSizeShort(orquil::lang::GetResourceHandle(), bytes);
}

} // namespace orquil::geometry
