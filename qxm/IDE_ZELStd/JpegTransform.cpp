#include "qxm/IDE_ZELStd/JpegTransform.h"

#include "qxm/IDE_ZELStd/JpegCodec.h"
#include "qxm/ImageKit/ImageCodec.h"
#include "qxm/ImageKit/MetadataChains.h"
#include "qxm/ImageKit/PlugInSupport.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include <jerror.h>
#include <jpeglib.h>

namespace orquil::qxm {

namespace {

struct TurboHandleRelease {
    void operator()(void* handle) const { tjDestroy(handle); }
};
struct TurboBufferRelease {
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

// The library's coefficient arrays, kept by this code: the source's in one mapping of its own
// (large pages where the system gives them, a fraction of the page faults of the library's own
// allocations), the output's made a few rows at a time from the source as the encoder asks for
// them, so that the turned picture never needs a second copy of all its blocks.
struct BlockArray {
    JBLOCKARRAY rows = nullptr; ///< source: every row; output: the rows last asked for
    JDIMENSION width = 0;       ///< blocks per row, rounded up to whole MCUs
    JDIMENSION height = 0;      ///< rows, rounded up to whole MCUs
    int component = 0;
    bool output = false;
};

constexpr int kTransformMaxScans = 500; // progressive files with thousands of tiny scans make a decoder spin
constexpr std::size_t kTransformLargePage = std::size_t{2} << 20;

struct TransformErrors {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

struct TransformContext {
    std::int32_t code = 0;
    JDIMENSION sourceWidth = 0;
    JDIMENSION sourceHeight = 0;
    BlockArray source[MAX_COMPONENTS];
    BlockArray output[MAX_COMPONENTS];
    int sources = 0;
    void* mapping = MAP_FAILED;
    std::size_t mappingLength = 0;
    void* heap = nullptr; ///< a small picture's arrays

    std::unique_ptr<JBLOCKROW[]> outputRows[MAX_COMPONENTS];
    std::unique_ptr<JBLOCK[]> outputBlocks[MAX_COMPONENTS];
    JDIMENSION outputCapacity[MAX_COMPONENTS] = {};
    void (*realize)(j_common_ptr) = nullptr;
    jpeg_decompress_struct* decompressor = nullptr;
};

[[noreturn]] void TransformErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<TransformErrors*>(cinfo->err)->jump, 1);
}

// A warning is damage (cut or corrupt data), which the library would fill with grey.
void TransformMessage(j_common_ptr cinfo, int level)
{
    if (level < 0)
        TransformErrorExit(cinfo);
}

void TransformSilence(j_common_ptr) {}

void TransformScanLimit(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kTransformMaxScans)
        TransformErrorExit(cinfo);
}

TransformContext& ContextOf(j_common_ptr cinfo)
{
    return *static_cast<TransformContext*>(cinfo->client_data);
}

jvirt_barray_ptr RequestSourceArray(j_common_ptr cinfo, int, boolean, JDIMENSION width, JDIMENSION height, JDIMENSION)
{
    TransformContext& context = ContextOf(cinfo);
    if (context.sources >= MAX_COMPONENTS)
        ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
    BlockArray& array = context.source[context.sources];
    array.width = width;
    array.height = height;
    array.component = context.sources++;
    return reinterpret_cast<jvirt_barray_ptr>(&array);
}

// All source arrays in one zeroed block of memory, as the decoder expects them (the library's
// "pre-zero").
void RealizeSourceArrays(j_common_ptr cinfo)
{
    TransformContext& context = ContextOf(cinfo);
    context.realize(cinfo);
    if (context.heap != nullptr || context.mapping != MAP_FAILED)
        return;
    std::size_t length = 0;
    for (int i = 0; i < context.sources; ++i) {
        const BlockArray& array = context.source[i];
        length += std::size_t{array.height} * (sizeof(JBLOCKROW) + std::size_t{array.width} * sizeof(JBLOCK));
    }
    if (length == 0)
        return;
    if (length > (std::size_t{1} << 34))
        ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    // Large pages pay where the blocks fill many of them; a small picture's arrays come from the heap.
    std::uint8_t* at = nullptr;
    if (length >= 8 * kTransformLargePage) {
        context.mappingLength = length + kTransformLargePage;
        context.mapping =
            ::mmap(nullptr, context.mappingLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (context.mapping == MAP_FAILED)
            ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
        at = reinterpret_cast<std::uint8_t*>(
            (reinterpret_cast<std::uintptr_t>(context.mapping) + kTransformLargePage - 1) & ~(kTransformLargePage - 1));
        ::madvise(at, length, MADV_HUGEPAGE);
    } else {
        context.heap = std::calloc(1, length);
        if (context.heap == nullptr)
            ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
        at = static_cast<std::uint8_t*>(context.heap);
    }
    for (int i = 0; i < context.sources; ++i) {
        BlockArray& array = context.source[i];
        auto* blocks = reinterpret_cast<JBLOCKROW>(at);
        at += std::size_t{array.height} * std::size_t{array.width} * sizeof(JBLOCK);
        array.rows = reinterpret_cast<JBLOCKARRAY>(at);
        at += std::size_t{array.height} * sizeof(JBLOCKROW);
        for (JDIMENSION row = 0; row < array.height; ++row)
            array.rows[row] = blocks + static_cast<std::size_t>(row) * array.width;
    }
}

// Where the output block (x, y) of a component comes from, and which of its coefficients change sign.
void MakeOutputRow(const TransformContext& context, j_compress_ptr cinfo, const BlockArray& output, JDIMENSION y,
                   JBLOCKROW row)
{
    const jpeg_component_info& component = cinfo->comp_info[output.component];
    const BlockArray& source = context.source[output.component];
    const std::int32_t code = context.code;
    const bool transposed = code == 3 || code == 4 || code == 5 || code == 7;
    const bool mirrorX = code == 1 || code == 4 || code == 5 || code == 6;
    const bool mirrorY = code == 2 || code == 4 || code == 6 || code == 7;
    // Only whole MCUs mirror; the partial ones at the right and bottom stay where they are.
    const JDIMENSION acrossSource = transposed ? context.sourceHeight : context.sourceWidth;
    const JDIMENSION downSource = transposed ? context.sourceWidth : context.sourceHeight;
    const JDIMENSION mirrorWidth =
        acrossSource / static_cast<JDIMENSION>(cinfo->max_h_samp_factor * DCTSIZE) * component.h_samp_factor;
    const JDIMENSION mirrorHeight =
        downSource / static_cast<JDIMENSION>(cinfo->max_v_samp_factor * DCTSIZE) * component.v_samp_factor;
    const bool flipY = mirrorY && y < mirrorHeight;
    const JDIMENSION sourceY = flipY ? mirrorHeight - 1 - y : y;
    for (JDIMENSION x = 0; x < component.width_in_blocks; ++x) {
        const bool flipX = mirrorX && x < mirrorWidth;
        const JDIMENSION sourceX = flipX ? mirrorWidth - 1 - x : x;
        const JDIMENSION sourceRow = transposed ? sourceX : sourceY;
        const JDIMENSION sourceColumn = transposed ? sourceY : sourceX;
        if (sourceRow >= source.height || sourceColumn >= source.width)
            ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
        const JCOEF* in = source.rows[sourceRow][sourceColumn];
        JCOEF* out = row[x];
        if (transposed) {
            // Coefficient (i, j) of the source goes to (j, i); a mirror across x flips the odd
            // source rows, one across y the odd source columns.
            for (int i = 0; i < DCTSIZE; ++i)
                for (int j = 0; j < DCTSIZE; ++j) {
                    const bool negate = (flipX && (i & 1)) != (flipY && (j & 1));
                    const JCOEF value = in[i * DCTSIZE + j];
                    out[j * DCTSIZE + i] = negate ? static_cast<JCOEF>(-value) : value;
                }
        } else if (!flipX && !flipY) {
            std::memcpy(out, in, sizeof(JBLOCK));
        } else {
            for (int r = 0; r < DCTSIZE; ++r)
                for (int c = 0; c < DCTSIZE; ++c) {
                    const bool negate = (flipX && (c & 1)) != (flipY && (r & 1));
                    const JCOEF value = in[r * DCTSIZE + c];
                    out[r * DCTSIZE + c] = negate ? static_cast<JCOEF>(-value) : value;
                }
        }
    }
}

JBLOCKARRAY AccessArray(j_common_ptr cinfo, jvirt_barray_ptr pointer, JDIMENSION start, JDIMENSION count, boolean)
{
    TransformContext& context = ContextOf(cinfo);
    auto* array = reinterpret_cast<BlockArray*>(pointer);
    if (start + count > array->height || count == 0)
        ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
    if (!array->output)
        return array->rows + start;
    auto* compress = reinterpret_cast<j_compress_ptr>(cinfo);
    const int index = array->component;
    const jpeg_component_info& component = compress->comp_info[index];
    if (count > static_cast<JDIMENSION>(MAX_SAMP_FACTOR) || component.width_in_blocks > context.outputCapacity[index])
        ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
    for (JDIMENSION k = 0; k < count; ++k)
        if (start + k < component.height_in_blocks)
            MakeOutputRow(context, compress, *array, start + k, array->rows[k]);
    return array->rows;
}

// The quarter turns and transpositions swap the coded size, the sampling and the quantization tables.
void TransposeParameters(j_compress_ptr cinfo)
{
    std::swap(cinfo->image_width, cinfo->image_height);
    for (int ci = 0; ci < cinfo->num_components; ++ci)
        std::swap(cinfo->comp_info[ci].h_samp_factor, cinfo->comp_info[ci].v_samp_factor);
    for (JQUANT_TBL* table : cinfo->quant_tbl_ptrs)
        if (table != nullptr)
            for (int i = 0; i < DCTSIZE; ++i)
                for (int j = 0; j < i; ++j)
                    std::swap(table->quantval[i * DCTSIZE + j], table->quantval[j * DCTSIZE + i]);
}

// The image width and height tags of the Exif block set to the turned size, as LONG values:
// what the transform has always written into a file whose first segment is its Exif block.
void SetExifImageSize(JOCTET* data, unsigned length, JDIMENSION width, JDIMENSION height)
{
    if (length < 12)
        return;
    bool big;
    if (data[0] == 0x49 && data[1] == 0x49)
        big = false;
    else if (data[0] == 0x4D && data[1] == 0x4D)
        big = true;
    else
        return;
    const auto get16 = [&](unsigned at) {
        return big ? (unsigned{data[at]} << 8) | data[at + 1] : (unsigned{data[at + 1]} << 8) | data[at];
    };
    if (get16(2) != 0x2A)
        return;
    if ((big && (data[4] != 0 || data[5] != 0)) || (!big && (data[7] != 0 || data[6] != 0)))
        return;
    unsigned first = big ? get16(6) : get16(4);
    if (first > length - 2)
        return;
    unsigned tags = get16(first);
    if (tags == 0)
        return;
    first += 2;
    for (;;) {
        if (first > length - 12)
            return;
        if (get16(first) == 0x8769)
            break;
        if (--tags == 0)
            return;
        first += 12;
    }
    if ((big && (data[first + 8] != 0 || data[first + 9] != 0)) ||
        (!big && (data[first + 11] != 0 || data[first + 10] != 0)))
        return;
    unsigned at = big ? get16(first + 10) : get16(first + 8);
    if (at > length - 2)
        return;
    tags = get16(at);
    if (tags < 2)
        return;
    at += 2;
    do {
        if (at > length - 12)
            return;
        const unsigned tag = get16(at);
        if (tag == 0xA002 || tag == 0xA003) {
            const JDIMENSION value = tag == 0xA002 ? width : height;
            // Type LONG, count 1, the value: each in the block's byte order.
            const JOCTET bigEntry[10] = {0,
                                         4,
                                         0,
                                         0,
                                         0,
                                         1,
                                         static_cast<JOCTET>(value >> 24),
                                         static_cast<JOCTET>(value >> 16),
                                         static_cast<JOCTET>(value >> 8),
                                         static_cast<JOCTET>(value)};
            const JOCTET littleEntry[10] = {4,
                                            0,
                                            1,
                                            0,
                                            0,
                                            0,
                                            static_cast<JOCTET>(value),
                                            static_cast<JOCTET>(value >> 8),
                                            static_cast<JOCTET>(value >> 16),
                                            static_cast<JOCTET>(value >> 24)};
            std::memcpy(data + at + 2, big ? bigEntry : littleEntry, sizeof bigEntry);
        }
        at += 12;
    } while (--tags);
}

bool IsSegment(const jpeg_marker_struct* marker, int code, const char* name, unsigned length)
{
    return marker->marker == code && marker->data_length >= length && std::memcmp(marker->data, name, length) == 0;
}

// One transform of the bytes, its blocks rearranged; false when the picture is damaged or the
// transform would have to leave partial edge blocks where they are (not perfect).
bool RunTransform(std::span<const std::uint8_t> jpeg, std::int32_t code, std::vector<std::uint8_t>& out)
{
    const auto context = std::make_unique<TransformContext>();
    const auto errors = std::make_unique<TransformErrors>();
    const auto decompressor = std::make_unique<jpeg_decompress_struct>();
    const auto compressor = std::make_unique<jpeg_compress_struct>();
    const auto progress = std::make_unique<jpeg_progress_mgr>();
    const auto output = std::make_unique<unsigned char*>(nullptr);
    const auto outputSize = std::make_unique<unsigned long>(0);
    jpeg_std_error(&errors->pub);
    errors->pub.error_exit = TransformErrorExit;
    errors->pub.emit_message = TransformMessage;
    errors->pub.output_message = TransformSilence;
    decompressor->err = &errors->pub;
    compressor->err = &errors->pub;
    const auto release = [&] {
        jpeg_destroy_compress(compressor.get());
        jpeg_destroy_decompress(decompressor.get());
        std::free(*output);
        if (context->mapping != MAP_FAILED)
            ::munmap(context->mapping, context->mappingLength);
        std::free(context->heap);
    };
    if (setjmp(errors->jump)) {
        release();
        return false;
    }
    jpeg_create_decompress(decompressor.get());
    jpeg_create_compress(compressor.get());
    decompressor->client_data = context.get();
    compressor->client_data = context.get();
    progress->progress_monitor = TransformScanLimit;
    decompressor->progress = progress.get();
    context->code = code;
    jpeg_mem_src(decompressor.get(), jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_save_markers(decompressor.get(), JPEG_COM, 0xFFFF);
    for (int app = 0; app < 16; ++app)
        jpeg_save_markers(decompressor.get(), JPEG_APP0 + app, 0xFFFF);
    if (jpeg_read_header(decompressor.get(), TRUE) != JPEG_HEADER_OK) {
        release();
        return false;
    }
    jpeg_decompress_struct& source = *decompressor;
    // Perfect only: every edge the transform moves must be a whole MCU.
    const bool single = source.num_components == 1;
    const JDIMENSION mcuWidth = single ? DCTSIZE : static_cast<JDIMENSION>(source.max_h_samp_factor * DCTSIZE);
    const JDIMENSION mcuHeight = single ? DCTSIZE : static_cast<JDIMENSION>(source.max_v_samp_factor * DCTSIZE);
    const bool wholeColumns = source.image_width % mcuWidth == 0;
    const bool wholeRows = source.image_height % mcuHeight == 0;
    const bool movesColumns = code == 1 || code == 4 || code == 6 || code == 7;
    const bool movesRows = code == 2 || code == 4 || code == 5 || code == 6;
    const bool perfect = (!movesColumns || wholeColumns) && (!movesRows || wholeRows);
    if (!perfect) {
        release();
        return false;
    }
    context->sourceWidth = source.image_width;
    context->sourceHeight = source.image_height;
    context->realize = source.mem->realize_virt_arrays;
    source.mem->request_virt_barray = RequestSourceArray;
    source.mem->realize_virt_arrays = RealizeSourceArrays;
    source.mem->access_virt_barray = AccessArray;
    jvirt_barray_ptr* sourceArrays = jpeg_read_coefficients(decompressor.get());
    if (sourceArrays == nullptr || context->sources != source.num_components) {
        release();
        return false;
    }

    jpeg_compress_struct& target = *compressor;
    jpeg_mem_dest(compressor.get(), output.get(), outputSize.get());
    jpeg_copy_critical_parameters(decompressor.get(), compressor.get());
    if (single) {
        // Some decoders choke on grayscale pictures with other sampling factors.
        target.comp_info[0].h_samp_factor = 1;
        target.comp_info[0].v_samp_factor = 1;
    }
    const bool transposed = code == 3 || code == 4 || code == 5 || code == 7;
    if (transposed)
        TransposeParameters(compressor.get());
    const jpeg_marker_struct* first = source.marker_list;
    if (first != nullptr && IsSegment(first, JPEG_APP0 + 1, "Exif\0", 6)) {
        target.write_JFIF_header = FALSE;
        if (target.image_width != source.image_width || target.image_height != source.image_height)
            SetExifImageSize(first->data + 6, first->data_length - 6, target.image_width, target.image_height);
    }
    // The output's arrays, each with room for the rows the encoder asks for at a time.
    int maxH = 1;
    int maxV = 1;
    for (int ci = 0; ci < target.num_components; ++ci) {
        maxH = std::max(maxH, target.comp_info[ci].h_samp_factor);
        maxV = std::max(maxV, target.comp_info[ci].v_samp_factor);
    }
    jvirt_barray_ptr targetArrays[MAX_COMPONENTS] = {};
    for (int ci = 0; ci < target.num_components; ++ci) {
        const jpeg_component_info& component = target.comp_info[ci];
        const auto blocks = [](JDIMENSION size, int factor, int largest) {
            return static_cast<JDIMENSION>((std::uint64_t{size} * factor + largest * DCTSIZE - 1) /
                                           (largest * DCTSIZE));
        };
        const auto round = [](JDIMENSION value, int factor) {
            return static_cast<JDIMENSION>((value + factor - 1) / factor * factor);
        };
        BlockArray& array = context->output[ci];
        array.component = ci;
        array.output = true;
        array.width = round(blocks(target.image_width, component.h_samp_factor, maxH), component.h_samp_factor);
        array.height = round(blocks(target.image_height, component.v_samp_factor, maxV), component.v_samp_factor);
        context->outputCapacity[ci] = array.width;
        context->outputBlocks[ci].reset(new (std::nothrow) JBLOCK[std::size_t{array.width} * MAX_SAMP_FACTOR]);
        context->outputRows[ci].reset(new (std::nothrow) JBLOCKROW[MAX_SAMP_FACTOR]);
        if (!context->outputBlocks[ci] || !context->outputRows[ci]) {
            release();
            return false;
        }
        for (int row = 0; row < MAX_SAMP_FACTOR; ++row)
            context->outputRows[ci][row] =
                context->outputBlocks[ci].get() + static_cast<std::size_t>(row) * array.width;
        array.rows = context->outputRows[ci].get();
        targetArrays[ci] = reinterpret_cast<jvirt_barray_ptr>(&array);
    }
    target.mem->access_virt_barray = AccessArray;
    jpeg_write_coefficients(compressor.get(), targetArrays);
    // Every saved segment, but for a JFIF or Adobe segment the encoder writes itself.
    for (const jpeg_marker_struct* marker = source.marker_list; marker != nullptr; marker = marker->next) {
        if (target.write_JFIF_header && IsSegment(marker, JPEG_APP0, "JFIF", 5))
            continue;
        if (target.write_Adobe_marker && IsSegment(marker, JPEG_APP0 + 14, "Adobe", 5))
            continue;
        jpeg_write_marker(compressor.get(), marker->marker, marker->data, marker->data_length);
    }
    jpeg_finish_compress(compressor.get());
    jpeg_finish_decompress(decompressor.get());
    if (*output == nullptr || *outputSize == 0) {
        release();
        return false;
    }
    out.assign(*output, *output + *outputSize);
    release();
    return true;
}

std::int32_t TransformPicture(void* handle, std::span<const std::uint8_t> jpeg, std::int32_t code,
                              std::vector<std::uint8_t>& out);

// The transformed file with the EXIF thumbnail turned the same way, so that it shows what the
// picture now shows. A thumbnail that cannot be turned is left as it was.
void TurnExifThumbnail(void* handle, std::int32_t code, std::vector<std::uint8_t>& file)
{
    static constexpr std::uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
    std::size_t at = 2;
    while (at + 4 <= file.size() && file[at] == 0xFF && file[at + 1] != 0xDA && file[at + 1] != 0xD9) {
        const std::size_t length = (std::size_t{file[at + 2]} << 8) | file[at + 3];
        if (length < 2 || at + 2 + length > file.size())
            return;
        if (file[at + 1] == 0xE1 && length >= 2 + sizeof kExifHeader &&
            std::memcmp(&file[at + 4], kExifHeader, sizeof kExifHeader) == 0) {
            const std::span<const std::uint8_t> block(&file[at + 4 + sizeof kExifHeader],
                                                      length - 2 - sizeof kExifHeader);
            const std::span<const std::uint8_t> thumbnail = ExifJpegThumbnail(block);
            std::vector<std::uint8_t> turned;
            if (thumbnail.empty() || TransformPicture(handle, thumbnail, code, turned) != kCodecOk)
                return;
            const std::vector<std::uint8_t> newBlock = ExifBlockWithJpegThumbnail(block, turned);
            const std::size_t newLength = 2 + sizeof kExifHeader + newBlock.size();
            if (newBlock.empty() || newLength > 0xFFFF)
                return;
            std::vector<std::uint8_t> segment = {0xFF, 0xE1, static_cast<std::uint8_t>(newLength >> 8),
                                                 static_cast<std::uint8_t>(newLength)};
            segment.insert(segment.end(), std::begin(kExifHeader), std::end(kExifHeader));
            segment.insert(segment.end(), newBlock.begin(), newBlock.end());
            file.erase(file.begin() + static_cast<std::ptrdiff_t>(at),
                       file.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
            file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), segment.begin(), segment.end());
            return;
        }
        at += 2 + length;
    }
}

// The IJG quality (1 to 100) whose luminance table comes closest to the file's first table, so
// that a picture encoded again keeps the file's quality; 90 when the file has no table.
int EstimateQuality(std::span<const JpegSegment> segments)
{
    static constexpr int kLuminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                           14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                           18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                           49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    long fileSum = -1;
    for (const JpegSegment& segment : segments) {
        if (segment.marker != 0xDB)
            continue;
        const std::span<const std::uint8_t> tables = segment.payload;
        for (std::size_t at = 0; at < tables.size();) {
            const bool wide = (tables[at] >> 4) != 0;
            const int id = tables[at] & 0x0F;
            const std::size_t size = wide ? 128 : 64;
            if (at + 1 + size > tables.size())
                break;
            if (id == 0 && fileSum < 0) {
                fileSum = 0;
                for (std::size_t i = 0; i < 64; ++i)
                    fileSum += wide ? (tables[at + 1 + 2 * i] << 8) | tables[at + 2 + 2 * i] : tables[at + 1 + i];
            }
            at += 1 + size;
        }
    }
    if (fileSum < 0)
        return 90;
    // The table's sum grows steadily as the quality falls: the nearest sum is the quality.
    int best = 90;
    long bestDistance = std::numeric_limits<long>::max();
    for (int quality = 100; quality >= 1; --quality) {
        const long scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
        long sum = 0;
        for (const int value : kLuminance)
            sum += std::clamp((value * scale + 50) / 100, 1L, 255L);
        const long distance = std::labs(sum - fileSum);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = quality;
        }
    }
    return best;
}

// Where the pixel at (x, y) of the transformed picture comes from in a width by height source.
void SourceOf(std::int32_t code, int width, int height, int x, int y, int& sx, int& sy)
{
    switch (code) {
    case 1: sx = width - 1 - x, sy = y; break;
    case 2: sx = x, sy = height - 1 - y; break;
    case 3: sx = y, sy = x; break;
    case 4: sx = width - 1 - y, sy = height - 1 - x; break;
    case 5: sx = y, sy = height - 1 - x; break;
    case 6: sx = width - 1 - x, sy = height - 1 - y; break;
    case 7: sx = width - 1 - y, sy = x; break;
    default: sx = x, sy = y; break;
    }
}

// The file's header segments that describe the picture rather than its coding (APPn and COM),
// followed by the coding of the encoded file. The encoder's own Adobe segment stays, as it tells
// how its colours were coded; its JFIF segment gives way to the file's (or to none, as the file had).
std::vector<std::uint8_t> WithMarkersOf(std::span<const std::uint8_t> original, std::span<const std::uint8_t> encoded)
{
    const auto isApp = [](std::uint8_t marker) { return marker >= 0xE0 && marker <= 0xEF; };
    const auto isAdobe = [](const JpegSegment& s) {
        return s.marker == 0xEE && s.payload.size() >= 5 && std::memcmp(s.payload.data(), "Adobe", 5) == 0;
    };
    const auto append = [](std::vector<std::uint8_t>& out, const JpegSegment& s) {
        const std::size_t length = s.payload.size() + 2;
        out.insert(out.end(),
                   {0xFF, s.marker, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
        out.insert(out.end(), s.payload.begin(), s.payload.end());
    };
    const std::vector<JpegSegment> kept = JpegHeaderSegments(original);
    const std::vector<JpegSegment> coded = JpegHeaderSegments(encoded);
    std::vector<std::uint8_t> out = {0xFF, 0xD8};
    for (const JpegSegment& s : kept)
        if ((isApp(s.marker) || s.marker == 0xFE) && !isAdobe(s))
            append(out, s);
    const std::uint8_t* end = encoded.data() + 2;
    for (const JpegSegment& s : coded) {
        if (!(isApp(s.marker) && !isAdobe(s)) && s.marker != 0xFE)
            append(out, s);
        end = s.payload.data() + s.payload.size();
    }
    out.insert(out.end(), end, encoded.data() + encoded.size());
    return out;
}

// The picture decoded, transformed and encoded again at the file's quality and sampling (turned
// with it), for a transform whose partial edge blocks cannot be moved whole. Every pixel is kept;
// the cost is one encoding. False when the picture does not decode whole.
bool ReencodeTransformed(void* transformHandle, std::span<const std::uint8_t> jpeg, std::int32_t code, int width,
                         int height, int subsampling, int colorspace, std::vector<std::uint8_t>& out)
{
    const int format = colorspace == TJCS_GRAY                                ? TJPF_GRAY
                       : (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) ? TJPF_CMYK
                                                                              : TJPF_RGB;
    const std::size_t channels = static_cast<std::size_t>(tjPixelSize[format]);
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Two copies of the picture are held: a header claiming more than a gigapixel is not believed.
    if (width <= 0 || height <= 0 || pixels > (std::size_t{1} << 30))
        return false;
    // Left unfilled until the decoder writes it: a header that lies about its size costs no memory
    // before its data fails.
    const auto decoded = std::make_unique_for_overwrite<std::uint8_t[]>(pixels * channels);
    // The transform handle decompresses too; a warning means damage, never a picture with grey blocks.
    const int flags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS | TJFLAG_ACCURATEDCT;
    if (tjDecompress2(transformHandle, jpeg.data(), static_cast<unsigned long>(jpeg.size()), decoded.get(), width, 0,
                      height, format, flags) != 0)
        return false;
    const bool swapped = code == 3 || code == 4 || code == 5 || code == 7;
    const int newWidth = swapped ? height : width;
    const int newHeight = swapped ? width : height;
    const auto turned = std::make_unique_for_overwrite<std::uint8_t[]>(pixels * channels);
    for (int y = 0; y < newHeight; ++y)
        for (int x = 0; x < newWidth; ++x) {
            int sx = 0, sy = 0;
            SourceOf(code, width, height, x, y, sx, sy);
            std::memcpy(&turned[(static_cast<std::size_t>(y) * newWidth + x) * channels],
                        &decoded[(static_cast<std::size_t>(sy) * width + sx) * channels], channels);
        }
    int sampling = subsampling >= 0 && subsampling < TJ_NUMSAMP ? subsampling : TJSAMP_444;
    if (format == TJPF_GRAY)
        sampling = TJSAMP_GRAY;
    else if (swapped && sampling == TJSAMP_422)
        sampling = TJSAMP_440;
    else if (swapped && sampling == TJSAMP_440)
        sampling = TJSAMP_422;
    else if (swapped && sampling == TJSAMP_411)
        sampling = TJSAMP_444; // its turned form is no sampling the encoder offers
    const std::vector<JpegSegment> segments = JpegHeaderSegments(jpeg);
    bool progressive = false;
    for (const JpegSegment& s : segments)
        progressive = progressive || s.marker == 0xC2;
    const std::unique_ptr<void, TurboHandleRelease> compressor(tjInitCompress());
    if (!compressor)
        return false;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const int result =
        tjCompress2(compressor.get(), turned.get(), newWidth, 0, newHeight, format, &buffer, &size, sampling,
                    EstimateQuality(segments), TJFLAG_ACCURATEDCT | (progressive ? TJFLAG_PROGRESSIVE : 0));
    const std::unique_ptr<unsigned char, TurboBufferRelease> owned(buffer);
    if (result != 0 || buffer == nullptr || size == 0)
        return false;
    out = WithMarkersOf(jpeg, std::span<const std::uint8_t>(buffer, size));
    return true;
}

// The picture transformed: its blocks rearranged where they can be moved whole, else decoded,
// transformed and encoded again.
std::int32_t TransformPicture(void* handle, std::span<const std::uint8_t> jpeg, std::int32_t code,
                              std::vector<std::uint8_t>& out)
{
    // Know the picture before touching it: a header that does not parse is no JPEG at all.
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle, jpeg.data(), static_cast<unsigned long>(jpeg.size()), &width, &height, &subsampling,
                            &colorspace) != 0)
        return kCodecCorrupt;
    if (!RunTransform(jpeg, code, out)) {
        out.clear();
        // Only the size decides whether a perfect transform exists; anything else is damage.
        const int sampling = subsampling >= 0 && subsampling < TJ_NUMSAMP ? subsampling : 0;
        const bool raggedColumns = width % tjMCUWidth[sampling] != 0;
        const bool shortRows = height % tjMCUHeight[sampling] != 0;
        // Which edge each transform must move whole: 1 the right, 2 the bottom.
        static constexpr int kEdges[kJpegTransformLast + 1] = {0, 1, 2, 0, 3, 2, 3, 1};
        const bool edges = ((kEdges[code] & 1) != 0 && raggedColumns) || ((kEdges[code] & 2) != 0 && shortRows);
        if (!edges)
            return kCodecCorrupt;
        // Most camera pictures are no whole number of blocks on some side: rather than cut that
        // edge off, the picture is encoded again, whole.
        if (!ReencodeTransformed(handle, jpeg, code, width, height, subsampling, colorspace, out))
            return kCodecCorrupt;
    }
    return kCodecOk;
}

} // namespace

std::int32_t TransformJpeg(std::span<const std::uint8_t> jpeg, std::int32_t code, std::vector<std::uint8_t>& out)
{
    out.clear();
    if (code < 0 || code > kJpegTransformLast || jpeg.empty())
        return kCodecBadArgument;
    const std::unique_ptr<void, TurboHandleRelease> handle(tjInitTransform());
    if (!handle)
        return kCodecNoMemory;
    if (const std::int32_t result = TransformPicture(handle.get(), jpeg, code, out); result != kCodecOk) {
        out.clear();
        return result;
    }
    TurnExifThumbnail(handle.get(), code, out);
    return kCodecOk;
}

std::int32_t TransformJpegFile(const std::filesystem::path& source, const std::filesystem::path& destination,
                               std::int32_t code)
{
    if (source.empty() || destination.empty())
        return kCodecBadArgument;
    const std::u16string name = WideFromPath(source);
    ImageOpenRecord record{};
    record.name = name.c_str();
    SourceBytes bytes;
    if (bytes.Open(record) != kCodecOk)
        return kCodecReadFailed;
    std::vector<std::uint8_t> transformed;
    if (const std::int32_t result = TransformJpeg(bytes.Bytes(), code, transformed); result != kCodecOk)
        return result;
    // A fresh name (the host's temporary) holds nothing to protect: the file is written there
    // directly, and whoever moves it to its real name makes it durable. An existing file is
    // replaced whole through a temporary file beside it.
    const int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST)
        return kCodecNotWritable;
    if (fd >= 0) {
        std::size_t written = 0;
        while (written < transformed.size()) {
            const ssize_t step = ::write(fd, transformed.data() + written, transformed.size() - written);
            if (step < 0 && errno == EINTR)
                continue;
            if (step <= 0)
                break;
            written += static_cast<std::size_t>(step);
        }
        const bool closed = ::close(fd) == 0;
        if (written == transformed.size() && closed)
            return kCodecOk;
        // A cut file never stands at the destination.
        ::unlink(destination.c_str());
        return kCodecWriteFailed;
    }
    SafeFileWriter writer;
    if (!writer.Open(destination))
        return kCodecNotWritable;
    if (!writer.Write(transformed.data(), transformed.size()) || !writer.Commit())
        return kCodecWriteFailed;
    return kCodecOk;
}

} // namespace orquil::qxm
