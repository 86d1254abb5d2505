// Drives a stepwise decode over any bytes the way the image view's rounds do: a start, then steps
// of a few rows with the band table, then the stop, and paints what was decoded at another size.
// Whatever the input, nothing may crash, hang or read outside the bands reported.

#include "fuzz/support/ScratchFolder.h"
#include "imageio/Image.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ScaledDrawing.h"
#include "platform/base/Text.h"
#include "plugins/PlugInManager.h"
#include "imageview/ImageView.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace {

void StartPlugIns()
{
    static const bool started = [] {
        CDIBFactory::CreateInstance();
        const std::filesystem::path folder = orquil::fuzz::ScratchFolder("viewer-decode-steps");
        std::filesystem::create_directories(folder / "PlugIns");
        std::filesystem::copy_file(ZELSTD_PLUGIN_PATH, folder / "PlugIns" / "IDE_ZELStd.qxm",
                                   std::filesystem::copy_options::overwrite_existing);
        PlugInManagerStartup startup;
        startup.productTitle = u"Orquil Vantor 7";
        startup.programFolder = orquil::text::Utf8ToUtf16(folder.string());
        ThePlugInManager().Init(startup);
        ThePlugInManager().ScanPlugIns(PLUGIN_KIND_DECODER);
        return true;
    }();
    (void)started;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    StartPlugIns();
    if (size < 2)
        return 0;
    // The first byte picks the step size and the target box, the rest is the file.
    const int steps = 1 + (data[0] & 7);
    const int box = 16 << (data[0] >> 6);
    Image image(u"input", data + 1, size - 1);
    if (!image.CanOpen())
        return 0;
    ImageDecodeRequest request;
    request.width = box;
    request.height = box;
    if (!image.DecodeStart(request))
        return 0;
    std::array<RECT, kMaxDecodedBands> bands{};
    for (int round = 0; round < 100000 && image.IsDecoding() && !image.IsDecodeComplete(); ++round) {
        int count = 0;
        if (!image.DecodeStep(steps, &count, bands.data()))
            break;
    }
    if (image.IsDecoding())
        image.DecodeStop(true);
    const CDIBPtr page = image.GetPageDIB(-1);
    if (page.IsValid()) {
        const RECT source{0, 0, page.IsValid()->GetWidth(), page.IsValid()->GetHeight()};
        DrawScaledAreaAverage(nullptr, RECT{0, 0, 7, 5}, source, 1, page, nullptr, nullptr, {});
        DrawScaledFiltered(nullptr, RECT{0, 0, 3 * source.right, 3 * source.bottom}, source, 1, page, nullptr,
                           nullptr, {}, 1);
    }
    return 0;
}
