// The camera's own data of a RAW file: its decoder opened on a source of its own (the shown
// picture's document is never disturbed), asked for the sensor mosaic with its record.

#include "develop/page/DevelopRawDecode.h"

#include "imageio/DecodeHelpers.h"
#include "imageio/FileImageSource.h"
#include "imaging/CDIB.h"
#include "plugins/ID_PlugIn.h"
#include "plugins/PlugInManager.h"
#include "platform/qxm/ImagePlugInRecords.h"

#include <algorithm>
#include <climits>

namespace {

/// The decoder's record is this large (its last field ends there).
constexpr std::size_t kRawRecordSize = 1960;

} // namespace

bool DecodeCameraData(const std::u16string& path, DevelopRawSource& out, PlugInProgressCallback progress,
                      void* progressContext)
{
    out = DevelopRawSource();
    if (path.empty())
        return false;
    FileImageSource source(path.c_str());
    if (!source.Open())
        return false;
    ImageOpenRecord record{};
    record.name = source.GetName();
    record.data = source.GetData();
    record.size = static_cast<std::int32_t>(std::min<std::uint64_t>(source.GetTotalSize(), INT32_MAX));
    record.callback = &ImageSourceEnsureAvailable;
    record.context = &source;
    PlugInHandle handle = nullptr;
    ID_PlugIn* decoder = ThePlugInManager().FindDecoderForFile(record, nullptr, &handle, true);
    if (decoder == nullptr || handle == nullptr) {
        source.Close();
        return false;
    }
    PageDecodeInput input{};
    input.flags = PAGE_DECODE_INPUT_CAMERA_DATA;
    input.pageIndex = 0;
    input.progress = progress;
    input.progressContext = progressContext;
    PageDecodeOutput output{};
    const std::int32_t result = decoder->PageDecode(handle, &input, &output);
    DevelopRawSource taken;
    bool described = false;
    if (result == 0 && (output.flags & PAGE_DECODE_RAW_INFO) && output.rawDecodeInfo != nullptr)
        // The record belongs to the plug-in: it is read before the image is closed.
        described = ReadRawDecodeRecord(output.rawDecodeInfo, kRawRecordSize, taken);
    CDIBPtr pixels;
    if (output.packedDib != nullptr)
        pixels = DIBFromPackedDIB(output.packedDib); // takes the block over
    if (output.metafile != nullptr)
        output.metafile = nullptr; // no RAW decoder gives one; never played here
    decoder->CloseImage(handle);
    source.Close();
    if (result != 0 || !described || !pixels.IsValid() || pixels->GetBitCount() != 64)
        return false;
    taken.mosaic = pixels;
    if (!taken.IsUsable())
        return false;
    out = std::move(taken);
    return true;
}
