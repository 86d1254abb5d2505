// One decoder of the standard plug-in on arbitrary bytes: open, every page's information,
// metadata and pixels at full size, at each reduced scale, from an embedded thumbnail and through
// the host's thumbnail road into a 160 x 160 box, and the metadata rewrite of every format on the
// same bytes, and for JPEG (QXM_FUZZ_JPEG_TRANSFORM) every lossless transform JPEGTransW offers.
// Built once per format (QXM_FUZZ_DECODER).

#include "qxm/IDE_ZELStd/BmpCodec.h"
#include "qxm/IDE_ZELStd/JpegCodec.h"
#include "qxm/IDE_ZELStd/JpegTransform.h"
#include "qxm/IDE_ZELStd/PngCodec.h"
#include "qxm/IDE_ZELStd/StdFormats.h"
#include "qxm/IDE_ZELStd/TiffCodec.h"
#include "qxm/ImageKit/MetadataChains.h"

#include "ThumbnailBox.h"
#include "imaging/CDIBFactory.h"

#include <cstddef>
#include <cstdint>

using namespace orquil::qxm;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A megapixel reaches every path of the decoders while keeping each input's allocations inside
    // the fuzzer's memory limit and its time (every page decoded seven times over, unoptimised)
    // inside its time-out; larger pictures take the refusal path.
    SetMaxDecodePixels(std::uint64_t{1} << 20);
    CDIBFactory::CreateInstance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    MetadataBlocks fresh;
    fresh.comment = "comment";
    fresh.xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>";
    fresh.iptc = {0x1C, 2, 120, 0, 1, 'c'};
    // One ASCII field (Make), so edited EXIF meets whatever the input stores.
    fresh.exif = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x0F, 0x01, 2, 0, 4, 0, 0, 0, 'A', 'b', 'c', 0, 0, 0, 0, 0};
    std::vector<std::uint8_t> rewritten;
    for (const std::uint32_t format : {kJpegFormat, kPngFormat, kTiffFormat, kGifFormat, kWebpFormat})
        RewriteMetadataFor(format, bytes, fresh, rewritten);
    // The bytes as a stored EXIF block, edited: maker note and thumbnail carried over.
    ExifMetadataItem* fields = ExifBlockToChain(bytes);
    EditedExifBlock(bytes, ExifChainToBlock(fields));
    FreeExifFields(fields);
    // The bytes as a stored EXIF block whose thumbnail is decoded at a reduced size.
    JpegDecoder thumbnail;
    if (thumbnail.Open(ExifJpegThumbnail(bytes)) == kCodecOk) {
        DibBuffer dib;
        thumbnail.DecodePage(0, 5, 3, dib);
    }
#ifdef QXM_FUZZ_JPEG_TRANSFORM
    // What JPEGTransW does with the file's bytes; whatever it writes must open as a JPEG again.
    for (std::int32_t code = 0; code <= kJpegTransformLast; ++code) {
        std::vector<std::uint8_t> transformed;
        if (TransformJpeg(bytes, code, transformed) == kCodecOk) {
            JpegDecoder check;
            if (check.Open(transformed) != kCodecOk)
                __builtin_trap();
        }
    }
#endif
    QXM_FUZZ_DECODER decoder;
    if (decoder.Open(bytes) != kCodecOk)
        return 0;
    for (std::int32_t page = 0; page < decoder.PageCount() && page < 8; ++page) {
        PageInfo info;
        decoder.GetPageInfo(page, info);
        MetadataBlocks blocks;
        if (decoder.GetMetadata(page, blocks) == kCodecOk) {
            FreeExifFields(blocks.exifIsFileItself ? ExifBlockToChain(bytes, true) : ExifBlockToChain(blocks.exif));
            FreeIptcFields(IptcBlockToChain(blocks.iptc));
        }
        DibBuffer dib;
        decoder.DecodePage(page, 0, 0, dib);
        decoder.DecodePage(page, 9, 7, dib);
        // Exactly each reduced scale's size, where rounding meets the smallest scale that covers it.
        for (const std::int32_t denominator : {2, 4, 8})
            decoder.DecodePage(page, (info.width + denominator - 1) / denominator,
                               (info.height + denominator - 1) / denominator, dib);
        decoder.DecodeEmbeddedThumbnail(page, 1, 1, dib);
        DecodeIntoThumbnailBox(decoder, page);
    }
    return 0;
}
