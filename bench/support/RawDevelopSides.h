#pragma once
// The two sides of the RAW develop benchmarks over one DNG in memory: the camera data as the
// develop page reads it through the RAW decoder, and LibRaw's development of the file.
// Header-only: its users link develop_page, the RAW codec and LibRaw.

#include "bench/support/LibRawImage.h"
#include "develop/page/DevelopRawSource.h"
#include "imageio/DecodeHelpers.h"
#include "qxm/ID_DCRaw/RawDecoder.h"
#include "qxm/ImageKit/PlugInSupport.h"

#include <libraw/libraw.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace orquil::bench {

/// The mosaic's block taken over as it stands and the decoder's record read, the decoder closed
/// before anything develops; not usable (no mosaic) when the decoder refuses the file.
inline DevelopRawSource CameraDataOf(const std::vector<std::uint8_t>& bytes)
{
    DevelopRawSource source;
    orquil::qxm::RawDecoder raw;
    orquil::qxm::DibBuffer mosaic(orquil::qxm::GlobalDibAllocator());
    if (raw.Open(bytes) != orquil::qxm::kCodecOk || raw.DecodeMosaic(mosaic) != orquil::qxm::kCodecOk ||
        !ReadRawDecodeRecord(raw.LastRawInfo(), sizeof(orquil::qxm::RawDecodeInfo), source))
        return DevelopRawSource();
    source.mosaic = DIBFromPackedDIB(orquil::qxm::DetachGlobalDib(mosaic));
    return source;
}

/// LibRaw's 16-bit sRGB picture of the file with the camera's white balance, the file's own white
/// level and the sRGB curve: AHD interpolation, or with halfSize one pixel a 2 x 2 cell. Null when
/// LibRaw fails.
inline LibRawImage DevelopWithLibRaw(const std::vector<std::uint8_t>& bytes, bool halfSize)
{
    LibRaw raw;
    raw.imgdata.params.half_size = halfSize ? 1 : 0;
    raw.imgdata.params.use_camera_wb = 1;
    raw.imgdata.params.output_color = 1;
    raw.imgdata.params.output_bps = 16;
    raw.imgdata.params.user_qual = 3;
    raw.imgdata.params.no_auto_bright = 1;
    // The white level as the file gives it, not lowered to the brightest value found.
    raw.imgdata.params.adjust_maximum_thr = 0.0f;
    raw.imgdata.params.gamm[0] = 1.0 / 2.4;
    raw.imgdata.params.gamm[1] = 12.92;
    if (raw.open_buffer(const_cast<std::uint8_t*>(bytes.data()), bytes.size()) != LIBRAW_SUCCESS ||
        raw.unpack() != LIBRAW_SUCCESS || raw.dcraw_process() != LIBRAW_SUCCESS)
        return nullptr;
    int error = 0;
    return LibRawImage(raw.dcraw_make_mem_image(&error));
}

} // namespace orquil::bench
