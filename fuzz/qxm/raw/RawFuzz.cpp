// The RAW decoder on arbitrary bytes: open, information, metadata, the embedded preview, the
// developed sensor data at full and half size, and the host's thumbnail road into a 160 x 160 box.

#include "qxm/ID_DCRaw/RawDecoder.h"
#include "qxm/ImageKit/MetadataChains.h"

#include "../ThumbnailBox.h"
#include "imaging/CDIBFactory.h"

#include <cstddef>
#include <cstdint>

using namespace orquil::qxm;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Keep single allocations inside the fuzzer's memory limit.
    SetMaxDecodePixels(std::uint64_t{1} << 22);
    CDIBFactory::CreateInstance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    RawDecoder decoder;
    if (decoder.Open(bytes) != kCodecOk)
        return 0;
    PageInfo info;
    decoder.GetPageInfo(0, info);
    MetadataBlocks blocks;
    if (decoder.GetMetadata(0, blocks) == kCodecOk) {
        FreeExifFields(blocks.exifIsFileItself ? ExifBlockToChain(bytes, true) : ExifBlockToChain(blocks.exif));
        FreeIptcFields(IptcBlockToChain(blocks.iptc));
    }
    DibBuffer dib;
    decoder.DecodePreview(0, 0, dib);
    decoder.DecodePage(0, 0, 0, dib);
    decoder.DecodePage(0, 9, 7, dib);
    DecodeIntoThumbnailBox(decoder, 0);
    return 0;
}
