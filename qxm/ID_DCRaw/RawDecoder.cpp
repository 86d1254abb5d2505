#include "qxm/ID_DCRaw/RawDecoder.h"

#include "qxm/IDE_ZELStd/JpegCodec.h"
#include "qxm/IDE_ZELStd/TiffCodec.h"
#include "qxm/ID_DCRaw/RawContainers.h"
#include "qxm/ID_DCRaw/SensorLevels.h"
#include "qxm/ImageKit/MetadataChains.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include <libraw/libraw.h>
#include <omp.h>

namespace orquil::qxm {

// The file's bytes as LibRaw reads them, counting every operation: past the budget the stream
// throws LibRaw's own I/O exception, which each LibRaw call catches and answers as an I/O error.
// Some of its parsers loop on counts read from the file without looking for its end.
class RawStream final : public LibRaw_buffer_datastream {
public:
    explicit RawStream(std::span<const std::uint8_t> data)
        : LibRaw_buffer_datastream(const_cast<std::uint8_t*>(data.data()), data.size())
    {
    }
    void SetBudget(std::uint64_t operations)
    {
        m_used = 0;
        m_budget = operations;
    }
    int read(void* target, size_t size, size_t count) override
    {
        return Spend() ? LibRaw_buffer_datastream::read(target, size, count) : 0;
    }
    int seek(INT64 offset, int whence) override
    {
        return Spend() ? LibRaw_buffer_datastream::seek(offset, whence) : -1;
    }
    int get_char() override { return Spend() ? LibRaw_buffer_datastream::get_char() : -1; }

private:
    bool Spend()
    {
        if (m_used.fetch_add(1, std::memory_order_relaxed) < m_budget)
            return true;
        // An exception leaving one of LibRaw's parallel loops would end the process: there the
        // operation fails instead, and the first one after the loop throws.
        if (omp_in_parallel())
            return false;
        throw LIBRAW_EXCEPTION_IO_CORRUPT;
    }

    std::atomic<std::uint64_t> m_used = 0;
    std::uint64_t m_budget = 0;
};

namespace {

// No real camera stores fewer than one bit per sensor sample; a header that claims far more
// samples than its bytes can hold is hostile, and decoding it only burns time.
constexpr std::uint64_t kMaxSamplesPerByte = 512;

struct ProcessedImage {
    libraw_processed_image_t* image = nullptr;
    ~ProcessedImage() { LibRaw::dcraw_clear_mem(image); }
};

std::int32_t ResultOf(int error)
{
    switch (error) {
    case LIBRAW_SUCCESS: return kCodecOk;
    case LIBRAW_FILE_UNSUPPORTED: return kCodecNotThisFormat;
    case LIBRAW_UNSUFFICIENT_MEMORY: return kCodecNoMemory;
    case LIBRAW_CANCELLED_BY_CALLBACK: return kCodecCancelled;
    case LIBRAW_NO_THUMBNAIL: return kCodecUnsupported;
    case LIBRAW_UNSUPPORTED_THUMBNAIL: return kCodecUnsupported;
    case LIBRAW_TOO_BIG: return kCodecTooLarge;
    default: return kCodecCorrupt;
    }
}

int ProgressThunk(void* data, enum LibRaw_progress, int done, int total)
{
    auto* decoder = static_cast<std::pair<std::int32_t (*)(void*, std::int32_t, std::int32_t), void*>*>(data);
    // LibRaw cancels on a nonzero answer; the host's call-back cancels on zero.
    return decoder->first(decoder->second, done, total) == 0 ? 1 : 0;
}

void CopyWide(char16_t* target, std::size_t capacity, const char* text)
{
    std::size_t i = 0;
    // The camera strings are ASCII in practice; other bytes are kept as Latin-1.
    for (; text != nullptr && text[i] != 0 && i + 1 < capacity; ++i)
        target[i] = static_cast<unsigned char>(text[i]);
    target[i] = 0;
}

// LibRaw reports damaged data through this call-back; the result codes say enough.
void IgnoreDataError(void*, const char*, const int) {}

int DegreesOf(int flip)
{
    switch (flip) {
    case 3: return 180;
    case 5: return 270;
    case 6: return 90;
    default: return 0;
    }
}

// The picture in `in` turned by LibRaw's orientation code into `out`.
bool TurnDib(const DibBuffer& in, int flip, DibBuffer& out)
{
    const std::int32_t w = in.Width();
    const std::int32_t h = in.Height();
    const bool swap = (flip & 4) != 0;
    if (!out.Create(swap ? h : w, swap ? w : h, in.BitCount(), in.Compression(), in.ColorCount()))
        return false;
    std::memcpy(out.Colors(), in.Colors(), sizeof(RGBQUAD) * in.ColorCount());
    const std::size_t bytes = in.BitCount() / 8;
    for (std::int32_t y = 0; y < out.Height(); ++y) {
        std::uint8_t* row = out.Row(y);
        for (std::int32_t x = 0; x < out.Width(); ++x) {
            const std::size_t index = RawDecoder::SourceIndex(flip, w, h, y, x);
            const auto sy = static_cast<std::int32_t>(index / static_cast<std::size_t>(w));
            const std::size_t sx = index % static_cast<std::size_t>(w);
            std::memcpy(row + x * bytes, in.Row(sy) + sx * bytes, bytes);
        }
    }
    return true;
}

} // namespace

RawDecoder::RawDecoder(std::uint64_t openOperations) : m_openOperations(openOperations) {}

RawDecoder::~RawDecoder() = default;

template <class Call> int RawDecoder::WithBudget(bool readsPictureData, Call&& call)
{
    m_stream->SetBudget(m_openOperations + (readsPictureData ? 4 * std::uint64_t{m_data.size()} : 0));
    return call();
}

std::size_t RawDecoder::SourceIndex(int flip, std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t row,
                                    std::int32_t col)
{
    if (flip & 4)
        std::swap(row, col);
    if (flip & 2)
        row = sourceHeight - 1 - row;
    if (flip & 1)
        col = sourceWidth - 1 - col;
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(sourceWidth) + static_cast<std::size_t>(col);
}

void RawDecoder::SetProgress(std::int32_t (*callback)(void*, std::int32_t, std::int32_t), void* context)
{
    m_progress = callback;
    m_progressContext = context;
}

std::int32_t RawDecoder::Open(std::span<const std::uint8_t> data)
{
    m_metadataOnly = false;
    m_metadataOnlyBlocks = MetadataBlocks{};
    const std::int32_t opened = OpenWithLibRaw(data);
    // Damage keeps what can still be read; other refusals (size, memory, plain TIFFs) stand.
    if ((opened == kCodecCorrupt || opened == kCodecNotThisFormat) && IsRawContainer(data))
        return OpenForMetadataOnly(opened);
    return opened;
}

std::int32_t RawDecoder::OpenForMetadataOnly(std::int32_t refusal)
{
    MetadataBlocks blocks;
    // The TIFF decoder reads the blocks of a TIFF-structured file whose first directory is whole;
    // else whatever fields the file's directories still give stand for its EXIF.
    if (IsTiff(m_data)) {
        TiffDecoder tiff;
        if (tiff.Open(m_data) != kCodecOk || tiff.GetMetadata(0, blocks) != kCodecOk)
            blocks = MetadataBlocks{};
        if (!blocks.exifIsFileItself) {
            ExifMetadataItem* fields = ExifBlockToChain(m_data, true);
            blocks.exifIsFileItself = fields != nullptr;
            FreeExifFields(fields);
        }
    }
    if (blocks.Empty()) {
        if (const std::span<const std::uint8_t> tiff = MrwTiffBlock(m_data); !tiff.empty())
            blocks.exif.assign(tiff.begin(), tiff.end());
    }
    if (blocks.Empty()) {
        // Files that keep their EXIF in an embedded JPEG: the first one that carries metadata.
        const std::span<const std::uint8_t> jpeg = EmbeddedJpegWithMetadata(m_data);
        JpegDecoder decoder;
        if (!jpeg.empty() && decoder.Open(jpeg) == kCodecOk && decoder.GetMetadata(0, blocks) != kCodecOk)
            blocks = MetadataBlocks{};
    }
    blocks.comment.clear(); // the first directory's description is often the camera's placeholder
    if (blocks.Empty())
        return refusal;
    m_raw.reset();
    m_width = m_height = 0;
    m_monochrome = m_dng = false;
    m_metadataOnly = true;
    m_metadataOnlyBlocks = std::move(blocks);
    return kCodecOk;
}

std::int32_t RawDecoder::OpenWithLibRaw(std::span<const std::uint8_t> data)
{
    m_data = data;
    m_previewLoaded = false;
    m_rawInfoValid = false;
    m_raw.reset();
    m_stream = std::make_unique<RawStream>(data);
    m_raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    if (data.size() < 16 || IsPlainTiff(data))
        return kCodecNotThisFormat;
    if (!PhaseOneStructureFits(data))
        return kCodecCorrupt;
    m_raw->set_dataerror_handler(IgnoreDataError, nullptr);
    auto& params = m_raw->imgdata.params;
    // What a viewer shows: the white balance of the shot, sRGB with its own curve, no automatic
    // brightening (the file's exposure as taken).
    params.use_camera_wb = 1;
    params.use_camera_matrix = 1;
    params.output_color = 1;
    params.output_bps = 16;
    params.no_auto_bright = 1;
    params.gamm[0] = 1.0 / 2.4;
    params.gamm[1] = 12.92;
    params.max_raw_memory_mb = 2048;
    const int opened = WithBudget(false, [&] { return m_raw->open_datastream(m_stream.get()); });
    if (opened != LIBRAW_SUCCESS)
        return ResultOf(opened);
    const auto& sizes = m_raw->imgdata.sizes;
    if (sizes.width == 0 || sizes.height == 0 || sizes.raw_width == 0 || sizes.raw_height == 0)
        return kCodecCorrupt;
    const std::uint64_t samples = std::uint64_t{sizes.raw_width} * sizes.raw_height;
    if (!IsAcceptableSize(sizes.width, sizes.height) || samples > MaxDecodePixels())
        return kCodecTooLarge;
    m_flip = sizes.flip;
    const bool swap = (m_flip & 4) != 0;
    m_width = swap ? sizes.height : sizes.width;
    m_height = swap ? sizes.width : sizes.height;
    m_monochrome = m_raw->imgdata.idata.colors == 1;
    m_dng = m_raw->imgdata.idata.dng_version != 0;
    // Development subtracts the black level and clears it; the file's value is kept here.
    m_black = m_raw->imgdata.color.black;
    return kCodecOk;
}

std::int32_t RawDecoder::GetPageInfo(std::int32_t page, PageInfo& info)
{
    if (page != 0)
        return kCodecNoSuchPage;
    info = PageInfo{};
    info.width = m_width;
    info.height = m_height;
    info.bitsPerChannel = 16;
    info.samplesPerPixel = m_monochrome ? 1 : 3;
    info.grey = m_monochrome;
    info.wholeOnly = true;
    return kCodecOk;
}

std::int32_t RawDecoder::LoadPreview()
{
    if (m_metadataOnly)
        return kCodecCorrupt;
    if (m_previewLoaded)
        return m_previewResult;
    m_previewLoaded = true;
    m_preview.clear();
    m_previewWidth = m_previewHeight = 0;
    const int unpacked = WithBudget(true, [&] { return m_raw->unpack_thumb(); });
    if (unpacked != LIBRAW_SUCCESS)
        return m_previewResult = ResultOf(unpacked == LIBRAW_NO_THUMBNAIL ? LIBRAW_NO_THUMBNAIL : unpacked);
    int error = 0;
    ProcessedImage thumb{m_raw->dcraw_make_mem_thumb(&error)};
    if (thumb.image == nullptr)
        return m_previewResult = error == LIBRAW_UNSUFFICIENT_MEMORY ? kCodecNoMemory : kCodecUnsupported;
    const libraw_processed_image_t& image = *thumb.image;
    if (image.type == LIBRAW_IMAGE_JPEG) {
        m_preview.assign(image.data, image.data + image.data_size);
        m_previewIsJpeg = true;
        JpegDecoder probe;
        PageInfo info;
        if (probe.Open(m_preview) != kCodecOk || probe.GetPageInfo(0, info) != kCodecOk)
            return m_previewResult = kCodecCorrupt;
        m_previewWidth = info.width;
        m_previewHeight = info.height;
    } else if (image.type == LIBRAW_IMAGE_BITMAP && image.bits == 8 && (image.colors == 1 || image.colors == 3) &&
               std::size_t{image.width} * image.height * image.colors <= image.data_size) {
        m_preview.assign(image.data, image.data + std::size_t{image.width} * image.height * image.colors);
        m_previewIsJpeg = false;
        m_previewColors = image.colors;
        m_previewWidth = image.width;
        m_previewHeight = image.height;
        if (!IsAcceptableSize(m_previewWidth, m_previewHeight))
            return m_previewResult = kCodecCorrupt;
    } else {
        return m_previewResult = kCodecUnsupported;
    }
    return m_previewResult = kCodecOk;
}

std::int32_t RawDecoder::DecodePreview(std::int32_t wantedWidth, std::int32_t wantedHeight, DibBuffer& out)
{
    out.Reset();
    if (const std::int32_t result = LoadPreview(); result != kCodecOk)
        return result;
    m_rawInfoValid = false;
    DibBuffer upright; // the preview before turning; malloc'd, the result goes to out's allocator
    DibBuffer& target = m_flip == 0 ? out : upright;
    if (m_previewIsJpeg) {
        // The wanted size is that of the turned picture.
        const bool swap = (m_flip & 4) != 0;
        JpegDecoder jpeg;
        if (const std::int32_t result = jpeg.Open(m_preview); result != kCodecOk)
            return result;
        if (const std::int32_t result =
                jpeg.DecodePage(0, swap ? wantedHeight : wantedWidth, swap ? wantedWidth : wantedHeight, target);
            result != kCodecOk)
            return result;
    } else {
        if (!target.Create(m_previewWidth, m_previewHeight, m_previewColors == 1 ? 8 : 24, BI_RGB,
                           m_previewColors == 1 ? 256 : 0))
            return kCodecNoMemory;
        if (m_previewColors == 1)
            target.SetGreyPalette();
        for (std::int32_t y = 0; y < m_previewHeight; ++y) {
            const std::uint8_t* in = &m_preview[static_cast<std::size_t>(y) * m_previewWidth * m_previewColors];
            std::uint8_t* row = target.Row(y);
            if (m_previewColors == 1) {
                std::memcpy(row, in, static_cast<std::size_t>(m_previewWidth));
                continue;
            }
            for (std::int32_t x = 0; x < m_previewWidth; ++x, in += 3, row += 3) {
                row[0] = in[2];
                row[1] = in[1];
                row[2] = in[0];
            }
        }
    }
    if (m_flip != 0 && !TurnDib(upright, m_flip, out))
        return kCodecNoMemory;
    return kCodecOk;
}

std::int32_t RawDecoder::DecodeSensor(bool half, DibBuffer& out)
{
    out.Reset();
    m_rawInfoValid = false;
    if (m_metadataOnly)
        return kCodecCorrupt;
    std::pair<std::int32_t (*)(void*, std::int32_t, std::int32_t), void*> progress{m_progress, m_progressContext};
    const auto& sizes = m_raw->imgdata.sizes;
    if (std::uint64_t{sizes.raw_width} * sizes.raw_height > kMaxSamplesPerByte * m_data.size())
        return kCodecCorrupt; // the sensor data cannot be in so few bytes: cut off
    m_raw->set_progress_handler(m_progress != nullptr ? ProgressThunk : nullptr, &progress);
    m_raw->imgdata.params.half_size = half ? 1 : 0;
    int result = WithBudget(true, [&] { return m_raw->unpack(); });
    if (result == LIBRAW_SUCCESS) {
        // Levels that contradict each other would develop to garbage.
        SensorLevels levels;
        if (const std::int32_t checked = ReadLevels(levels); checked != kCodecOk) {
            m_raw->set_progress_handler(nullptr, nullptr);
            return checked;
        }
        result = WithBudget(true, [&] { return m_raw->dcraw_process(); });
    }
    int error = result;
    ProcessedImage image;
    if (result == LIBRAW_SUCCESS)
        image.image = m_raw->dcraw_make_mem_image(&error);
    m_raw->set_progress_handler(nullptr, nullptr);
    if (image.image == nullptr)
        return ResultOf(error != LIBRAW_SUCCESS ? error : LIBRAW_UNSPECIFIED_ERROR);
    const libraw_processed_image_t& picture = *image.image;
    const std::int32_t width = picture.width;
    const std::int32_t height = picture.height;
    const int colors = picture.colors;
    if (picture.type != LIBRAW_IMAGE_BITMAP || picture.bits != 16 || (colors != 1 && colors != 3) ||
        std::size_t{picture.width} * picture.height * colors * 2 > picture.data_size)
        return kCodecCorrupt;
    if (!out.Create(width, height, colors == 1 ? 16 : 64, colors == 1 ? BI_GREY16 : BI_RGB16))
        return kCodecNoMemory;
    const auto* samples = reinterpret_cast<const std::uint16_t*>(picture.data);
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint16_t* in = samples + static_cast<std::size_t>(y) * width * colors;
        std::uint8_t* row = out.Row(y);
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint16_t words[4] = {in[0], in[0], in[0], 65535};
            if (colors == 3) {
                words[1] = in[1];
                words[2] = in[2];
            }
            in += colors;
            const int count = colors == 1 ? 1 : 4;
            for (int c = 0; c < count; ++c) {
                row[2 * c] = static_cast<std::uint8_t>(words[c]);
                row[2 * c + 1] = static_cast<std::uint8_t>(words[c] >> 8);
            }
            row += 2 * count;
        }
    }
    FillRawInfo(width, height);
    return kCodecOk;
}

namespace {

std::atomic<bool> g_plainDngRowsInPlace{true};

/// Phase One's compressed data is corrected on its way into LibRaw's four-sample copy.
bool PhaseOneCompressed(LibRaw& raw)
{
    libraw_decoder_info_t info{};
    return raw.get_decoder_info(&info) != LIBRAW_SUCCESS || info.decoder_name == nullptr ||
           std::strstr(info.decoder_name, "phase_one") != nullptr;
}

} // namespace

void RawDecoder::ReadPlainDngRowsInPlace(bool inPlace)
{
    g_plainDngRowsInPlace.store(inPlace, std::memory_order_relaxed);
}

std::int32_t RawDecoder::DecodeMosaic(DibBuffer& out)
{
    out.Reset();
    m_rawInfoValid = false;
    if (m_metadataOnly)
        return kCodecCorrupt;
    if (m_raw == nullptr || m_width == 0)
        return kCodecFailed;
    const auto& idata = m_raw->imgdata.idata;
    if (idata.filters < 1000 || idata.colors != 3 || m_raw->is_fuji_rotated() != 0 || m_raw->is_sraw() != 0)
        return kCodecUnsupported;
    // The demosaic knows the two-by-two patterns of one red, one blue and two greens; another
    // sensor is developed whole by LibRaw. Decided before the data is read, which that needs whole.
    // A DNG's level tags read without its data: tags that contradict each other say so first.
    if (SensorLevels early; m_dng)
        if (const std::int32_t checked = ReadLevels(early); checked != kCodecOk)
            return checked;
    if (LacksAColour(idata.filters))
        return kCodecUnknownMosaic;
    if (!IsBayerPattern(idata.filters & ~((idata.filters & 0x55555555u) << 1)))
        return kCodecUnsupported;
    const auto& sizes = m_raw->imgdata.sizes;
    if (std::uint64_t{sizes.raw_width} * sizes.raw_height > kMaxSamplesPerByte * m_data.size())
        return kCodecCorrupt;
    // A DNG whose sensor rows are stored plain (the program's own are) is read where its rows lie
    // in the file: LibRaw would copy every sample, one call a site, on one thread first.
    const SensorArea area{sizes.raw_width, sizes.raw_height, sizes.top_margin, sizes.left_margin, sizes.width,
                          sizes.height};
    const std::optional<PlainSensorRows> inPlace =
        m_dng && g_plainDngRowsInPlace.load(std::memory_order_relaxed) &&
                !(m_raw->imgdata.progress_flags & LIBRAW_PROGRESS_LOAD_RAW)
            ? FindPlainDngSensorRows(m_data, area)
            : std::nullopt;
    std::pair<std::int32_t (*)(void*, std::int32_t, std::int32_t), void*> progress{m_progress, m_progressContext};
    m_raw->set_progress_handler(m_progress != nullptr ? ProgressThunk : nullptr, &progress);
    m_raw->imgdata.params.half_size = 0;
    int result = LIBRAW_SUCCESS;
    if (!inPlace && !(m_raw->imgdata.progress_flags & LIBRAW_PROGRESS_LOAD_RAW))
        result = WithBudget(true, [&] { return m_raw->unpack(); });
    // A plain sensor mosaic is read where the decoder left it: the four-sample copy LibRaw would
    // make of it first is as large as the result and adds nothing to it. Anything the copy would
    // correct on its way takes that road.
    const bool plainMosaic = !inPlace && result == LIBRAW_SUCCESS && m_raw->imgdata.rawdata.raw_image != nullptr &&
                             m_raw->imgdata.rawdata.color3_image == nullptr &&
                             m_raw->imgdata.rawdata.color4_image == nullptr && !PhaseOneCompressed(*m_raw) &&
                             m_raw->imgdata.rawdata.ioparams.fuji_width == 0;
    if (plainMosaic)
        m_raw->raw2image_start(); // the record of the unpacked data, as the copy would take it
    else if (!inPlace && result == LIBRAW_SUCCESS)
        result = WithBudget(true, [&] { return m_raw->raw2image(); });
    m_raw->set_progress_handler(nullptr, nullptr);
    if (result != LIBRAW_SUCCESS)
        return ResultOf(result);
    // Read in place, the visible area is the whole picture: nothing halves or turns it.
    const std::int32_t width = inPlace ? sizes.width : m_raw->imgdata.sizes.iwidth;
    const std::int32_t height = inPlace ? sizes.height : m_raw->imgdata.sizes.iheight;
    if (width <= 0 || height <= 0 || width != sizes.width || height != sizes.height)
        return kCodecCorrupt;
    SensorLevels levels;
    if (const std::int32_t checked = ReadLevels(levels); checked != kCodecOk)
        return checked;
    // Sample x of row y: base[y * rowStep + x * step + offset[x & 1]].
    const std::uint16_t* base = nullptr;
    std::size_t rowStep = 0;
    std::size_t step = 1;
    if (inPlace) {
        if (std::size_t{sizes.top_margin} + static_cast<std::size_t>(height) > inPlace->rowAt.size() ||
            std::size_t{sizes.left_margin} + static_cast<std::size_t>(width) > sizes.raw_width)
            return kCodecCorrupt;
    } else if (plainMosaic) {
        const auto& raw = m_raw->imgdata.rawdata;
        const std::size_t pitch = sizes.raw_pitch / 2;
        if (pitch < std::size_t{sizes.left_margin} + static_cast<std::size_t>(width) ||
            std::size_t{sizes.top_margin} + static_cast<std::size_t>(height) > sizes.raw_height)
            return kCodecCorrupt;
        base = raw.raw_image + std::size_t{sizes.top_margin} * pitch + sizes.left_margin;
        rowStep = pitch;
    } else {
        if (m_raw->imgdata.image == nullptr)
            return kCodecCorrupt;
        base = &m_raw->imgdata.image[0][0];
        rowStep = 4 * static_cast<std::size_t>(width);
        step = 4;
    }
    // A second green of index 3 is green: its value goes to channel 1 and the pattern names it 1.
    const std::uint32_t visible = idata.filters & ~((idata.filters & 0x55555555u) << 1);
    if (!out.Create(width, height, 64, BI_RGB16))
        return kCodecNoMemory;
    // Rows apart: the first touch of the result's pages is shared out too.
#pragma omp parallel for schedule(static)
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = out.Row(y);
        const std::uint16_t* from = inPlace ? nullptr : base + static_cast<std::size_t>(y) * rowStep;
        // A row read in place: its samples in this processor's order, from where the row lies.
        std::vector<std::uint16_t> samples;
        if (inPlace) {
            samples.resize(static_cast<std::size_t>(width));
            const std::uint8_t* at = m_data.data() + inPlace->rowAt[std::size_t{sizes.top_margin} + y] +
                                     2 * std::size_t{sizes.left_margin};
            std::memcpy(samples.data(), at, 2 * samples.size());
            if (inPlace->bigEndian != (std::endian::native == std::endian::big))
                for (std::uint16_t& v : samples)
                    v = static_cast<std::uint16_t>((v >> 8) | (v << 8));
            from = samples.data();
        }
        // Along a row the colours only change with the column's parity.
        const bool oneSampleASite = plainMosaic || inPlace;
        const std::size_t offset[2] = {
            oneSampleASite ? 0 : static_cast<std::size_t>(MosaicColor(idata.filters, y, 0)),
            oneSampleASite ? 0 : static_cast<std::size_t>(MosaicColor(idata.filters, y, 1))};
        const int channel[2] = {MosaicColor(visible, y, 0), MosaicColor(visible, y, 1)};
        auto put = [&](std::int32_t x, std::uint16_t value) {
            std::uint8_t* site = row + 8 * static_cast<std::size_t>(x);
            std::uint8_t* to = site + 2 * channel[x & 1];
            std::memset(site, 0, 8);
            to[0] = static_cast<std::uint8_t>(value);
            to[1] = static_cast<std::uint8_t>(value >> 8);
        };
        // Levels that repeat along the row are worked out once for it, not at every site.
        std::vector<double> blacks, scales;
        if (levels.RowLevels(y, blacks, scales)) {
            const std::size_t cell = blacks.size();
            for (std::int32_t x = 0, k = 0; x < width; ++x) {
                put(x, SensorLevels::Normalise(from[static_cast<std::size_t>(x) * step + offset[x & 1]],
                                               blacks[static_cast<std::size_t>(k)],
                                               scales[static_cast<std::size_t>(k)]));
                k = static_cast<std::size_t>(k + 1) == cell ? 0 : k + 1;
            }
        } else {
            for (std::int32_t x = 0; x < width; ++x)
                put(x, levels.Normalise(from[static_cast<std::size_t>(x) * step + offset[x & 1]], y, x));
        }
    }
    // Memory row m holds picture row height - 1 - m; the pattern repeats within 8 rows.
    std::uint32_t pattern = 0;
    for (int m = 0; m < 8; ++m)
        for (int x = 0; x < 2; ++x) {
            const int pictureRow = ((height - 1 - m) % 8 + 8) % 8;
            pattern |= static_cast<std::uint32_t>(MosaicColor(visible, pictureRow, x)) << (((m << 1) | x) << 1);
        }
    FillMosaicInfo(pattern);
    return kCodecOk;
}

std::int32_t RawDecoder::ReadLevels(SensorLevels& levels) const
{
    // A mosaic that lacks one of its three colours cannot give a picture.
    const auto& idata = m_raw->imgdata.idata;
    if (idata.filters >= 1000 && idata.colors == 3 && LacksAColour(idata.filters))
        return kCodecUnknownMosaic;
    // A DNG's levels as its tags give them (LibRaw folds the per-row and per-column deltas into
    // one mean); other files' as LibRaw read them from the maker's data.
    if (m_dng && idata.filters >= 1000) {
        const auto& sizes = m_raw->imgdata.sizes;
        const SensorArea area{sizes.raw_width, sizes.raw_height, sizes.top_margin, sizes.left_margin, sizes.width,
                              sizes.height};
        const std::int32_t read = LevelsFromDng(m_data, area, levels);
        if (read == kCodecOk)
            return levels.Check();
        if (read != kCodecUnsupported)
            return read;
    }
    const auto& color = m_raw->imgdata.color;
    if (!LevelsFromLibRaw(color.black, color.cblack, std::size(color.cblack), idata.filters, color.maximum, levels))
        return kCodecBadSensorLevels;
    return levels.Check();
}

bool RawDecoder::LacksAColour(std::uint32_t filters)
{
    const std::uint32_t visible = filters & ~((filters & 0x55555555u) << 1);
    bool present[3] = {false, false, false};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 2; ++x)
            if (const int colour = MosaicColor(visible, y, x); colour < 3)
                present[colour] = true;
    return !present[0] || !present[1] || !present[2];
}

bool RawDecoder::IsBayerPattern(std::uint32_t pattern)
{
    for (int y = 0; y < 8; ++y) {
        int counts[4] = {0, 0, 0, 0};
        for (int dy = 0; dy < 2; ++dy)
            for (int x = 0; x < 2; ++x) {
                const int colour = MosaicColor(pattern, y + dy, x);
                if (colour != MosaicColor(pattern, y + dy + 2, x))
                    return false;
                ++counts[colour];
            }
        // The greens lie on a diagonal of the cell.
        const bool first = MosaicColor(pattern, y, 0) == 1;
        if (counts[0] != 1 || counts[1] != 2 || counts[2] != 1 || first != (MosaicColor(pattern, y + 1, 1) == 1) ||
            first == (MosaicColor(pattern, y, 1) == 1))
            return false;
    }
    return true;
}

void RawDecoder::FillMosaicInfo(std::uint32_t pattern)
{
    FillRawInfo(m_raw->imgdata.sizes.width, m_raw->imgdata.sizes.height);
    // The values have their black levels off and reach full scale at the white level.
    const std::int32_t head[8] = {1, 0, 3, 65535, static_cast<std::int32_t>(pattern), 2, 2, -1};
    std::copy(std::begin(head), std::end(head), m_rawInfo.renderHead);
    m_rawInfo.cameraValues[0] = 0;
    // The mosaic is not turned: the orientation the file asks for is still to be applied.
    m_rawInfo.flags |= RAW_INFO_ORIENTATION;
    m_rawInfo.orientation = DegreesOf(m_flip);
    m_rawInfo.mirrored = 0;
}

namespace {

/// EXIF light source of D65, the light the built-in camera tables were measured under.
constexpr std::int32_t kLightD65 = 21;

/// A 3 x 3 matrix of finite entries, not all zero.
bool TakeMatrix(const float (&rows)[4][3], double (&out)[9])
{
    bool any = false;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const float v = rows[r][c];
            if (!std::isfinite(v) || std::fabs(v) > 1e4f)
                return false;
            any = any || v != 0.0f;
            out[3 * r + c] = v;
        }
    return any;
}

} // namespace

void RawDecoder::FillRawInfo(std::int32_t, std::int32_t)
{
    const auto& color = m_raw->imgdata.color;
    const auto& idata = m_raw->imgdata.idata;
    const auto& sizes = m_raw->imgdata.sizes;
    m_rawInfo = RawDecodeInfo{};
    m_rawInfo.flags = RAW_INFO_MULTIPLIERS | RAW_INFO_RENDER_HEAD | RAW_INFO_WIDE_MULTIPLIERS | RAW_INFO_CAMERA;
    const float green = color.cam_mul[1] > 0 ? color.cam_mul[1] : 1.0f;
    for (int c = 0; c < 4; ++c) {
        float value = color.cam_mul[c] > 0 ? color.cam_mul[c] / green : 0.0f;
        if (c == 3 && value == 0)
            value = m_rawInfo.multipliers[1];
        if (!std::isfinite(value) || value <= 0)
            value = 1.0f;
        m_rawInfo.multipliers[c] = value;
        m_rawInfo.wideMultipliers[c] = value;
    }
    // The delivered pixels: developed RGB (or grey) of 16 bits, no mosaic left.
    const std::int32_t head[8] = {1, 0, m_monochrome ? 1 : 3, 65535, 0, 1, 1, -1};
    std::copy(std::begin(head), std::end(head), m_rawInfo.renderHead);
    m_rawInfo.cameraValues[0] = static_cast<std::int32_t>(m_black);
    m_rawInfo.cameraValues[1] = sizes.raw_width;
    m_rawInfo.cameraValues[2] = sizes.raw_height;
    const float iso = m_raw->imgdata.other.iso_speed;
    m_rawInfo.cameraValues[3] = std::isfinite(iso) && iso > 0 && iso < 1e7f ? static_cast<std::int32_t>(iso + 0.5f) : 0;
    m_rawInfo.cameraValues[4] = static_cast<std::int32_t>(idata.dng_version);
    m_rawInfo.cameraValue6 = DegreesOf(m_flip);
    CopyWide(m_rawInfo.make, std::size(m_rawInfo.make), idata.make);
    CopyWide(m_rawInfo.model, std::size(m_rawInfo.model), idata.model);
    CopyWide(m_rawInfo.lens, std::size(m_rawInfo.lens), m_raw->imgdata.lens.Lens);
    FillColorMatrices(m_rawInfo);
    m_rawInfoValid = true;
}

void RawDecoder::FillColorMatrices(RawDecodeInfo& info) const
{
    if (m_raw == nullptr || m_metadataOnly || m_monochrome || m_raw->imgdata.idata.colors != 3)
        return;
    const auto& color = m_raw->imgdata.color;
    // A DNG's own matrices with their lights; other files the camera's table, measured under D65.
    int taken = 0;
    if (m_dng) {
        for (const auto& dng : color.dng_color) {
            // LibRaw does not always mark the fields it parsed: a light and a matrix not all zero
            // are taken as present.
            if (dng.illuminant == 0 || dng.illuminant > 255)
                continue;
            double (&target)[9] = taken == 0 ? info.colorMatrix1 : info.colorMatrix2;
            if (!TakeMatrix(dng.colormatrix, target))
                continue;
            (taken == 0 ? info.colorIlluminant1 : info.colorIlluminant2) = dng.illuminant;
            ++taken;
        }
    }
    if (taken == 0 && TakeMatrix(color.cam_xyz, info.colorMatrix1)) {
        info.colorIlluminant1 = kLightD65;
        taken = 1;
    }
    if (taken > 0)
        info.flags |= RAW_INFO_COLOR_MATRICES;
    else
        std::fill(std::begin(info.colorMatrix1), std::end(info.colorMatrix1), 0.0);
}

std::int32_t RawDecoder::DecodePage(std::int32_t page, std::int32_t wantedWidth, std::int32_t wantedHeight,
                                    DibBuffer& out)
{
    if (page != 0)
        return kCodecNoSuchPage;
    if (m_metadataOnly)
        return kCodecCorrupt;
    if (m_raw == nullptr || m_width == 0)
        return kCodecFailed;
    const bool sized = wantedWidth > 0 || wantedHeight > 0;
    const std::int32_t wantW = wantedWidth > 0 ? wantedWidth : m_width;
    const std::int32_t wantH = wantedHeight > 0 ? wantedHeight : m_height;
    if (sized && LoadPreview() == kCodecOk) {
        const bool swap = (m_flip & 4) != 0;
        const std::int32_t previewW = swap ? m_previewHeight : m_previewWidth;
        const std::int32_t previewH = swap ? m_previewWidth : m_previewHeight;
        if (previewW >= wantW && previewH >= wantH && DecodePreview(wantW, wantH, out) == kCodecOk)
            return kCodecOk;
    }
    // Half-size development bins 2 x 2 sensor cells: four times less work for a small picture.
    const bool half = sized && wantW * 2 <= m_width && wantH * 2 <= m_height;
    return DecodeSensor(half, out);
}

std::int32_t RawDecoder::GetMetadata(std::int32_t page, MetadataBlocks& blocks)
{
    if (page != 0)
        return kCodecNoSuchPage;
    if (m_metadataOnly) {
        blocks = m_metadataOnlyBlocks;
        return kCodecOk;
    }
    blocks = MetadataBlocks{};
    // TIFF-structured RAW files (DNG, CR2, NEF, ARW, PEF ...): the file is its own EXIF block.
    if (IsTiff(m_data)) {
        TiffDecoder tiff;
        if (tiff.Open(m_data) == kCodecOk && tiff.GetMetadata(0, blocks) == kCodecOk) {
            // The first directory's description is often the camera's blank placeholder.
            blocks.comment.clear();
            return kCodecOk;
        }
        blocks = MetadataBlocks{};
    }
    // MRW keeps a TIFF block in its container's TTW part: the EXIF with the maker note.
    if (const std::span<const std::uint8_t> tiff = MrwTiffBlock(m_data); !tiff.empty()) {
        blocks.exif.assign(tiff.begin(), tiff.end());
        return kCodecOk;
    }
    // Other files carry their EXIF in the embedded JPEG preview (RAF, RW2, ORF ...).
    if (LoadPreview() == kCodecOk && m_previewIsJpeg) {
        JpegDecoder jpeg;
        if (jpeg.Open(m_preview) == kCodecOk && jpeg.GetMetadata(0, blocks) == kCodecOk) {
            blocks.comment.clear();
            return kCodecOk;
        }
        blocks = MetadataBlocks{};
    }
    return kCodecOk;
}

} // namespace orquil::qxm
