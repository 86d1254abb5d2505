// The comparison window's two heavy paths beside libvips: thumbnails of many JPEGs through the
// thumbnail decoder (400 twelve-megapixel files with ORQUIL_BENCH_FULL=1, else 8 small ones)
// beside vips_thumbnail, and four pictures decoded at full size for the panes (24 megapixels each
// with ORQUIL_BENCH_FULL=1) beside vips_jpegload of the same files.

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/DecoderPlugIns.h"
#include "core/ThreadLib.h"
#include "imageio/Image.h"
#include "imaging/CDIB.h"
#include "platform/window/CWindowBase.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/TestJpeg.h"
#include "tools/compare/ThumbnailDecoder.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <QApplication>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

/// Counts the results that reach it.
class Receiver : public CWindowBase {
public:
    // The window exists only for its handle: the decoder posts results to it, so the handle is
    // made with the object and lives as long as it does.
    Receiver() { CreateHandle(); }
    ~Receiver() override { DestroyHandle(); }
    LRESULT WindowProc(UINT message, WPARAM, LPARAM lParam) override
    {
        if (message == WM_THUMBNAIL_DECODED) {
            // The message carries a heap-allocated ImageInfo in lParam; taking it over here means
            // it is freed when this block ends, whether or not it holds a thumbnail.
            if (auto info = orquil::window::TakeOwnedPayload<ImageInfo>(lParam)) {
                // Counted before the thumbnail is looked at, so a picture that gave none still
                // lets the wait in DecodeOurThumbnails end. Such a picture adds no size, and the
                // shortfall shows when the sizes are counted against the files.
                ++received;
                if (info->thumbnail.IsValid())
                    sizes.emplace_back(info->thumbnail->GetWidth(), info->thumbnail->GetHeight());
            }
        }
        return 0;
    }
    int received = 0;
    std::vector<std::pair<long long, long long>> sizes;
};

// The state all four benchmarks share: the Qt application, which has to outlive the windows and
// event processing, and the paths of the pictures written for both sides.
struct Ground {
    std::unique_ptr<QApplication> application;
    std::vector<std::filesystem::path> thumbnails;
    std::vector<std::filesystem::path> panes;

    // The platform is chosen before QApplication is built, because Qt reads the variable at that
    // point. The final 0 keeps a value already set in the environment.
    Ground()
    {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // Static because QApplication keeps references to argc and argv for its whole life, which
        // is longer than this constructor.
        static int argc = 1;
        static char name[] = "bench_compare";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QApplication>(argc, argv);
        ThreadLib::Initialize();
        const std::filesystem::path folder = orquil::bench::StartDecoderPlugIns("compare");
        const bool full = orquil::bench::FullSize();
        const int count = full ? 400 : 8;
        for (int i = 0; i < count; ++i) {
            thumbnails.push_back(folder / ("t" + std::to_string(i) + ".jpg"));
            orquil::test::WriteTestJpeg(thumbnails.back(), full ? 4000 : 800, full ? 3000 : 600, i);
        }
        for (int i = 0; i < 4; ++i) {
            panes.push_back(folder / ("p" + std::to_string(i) + ".jpg"));
            orquil::test::WriteTestJpeg(panes.back(), full ? 6000 : 1200, full ? 4000 : 800, i * 7);
        }
        VIPS_INIT("bench_compare");
        // With the operation cache on, a repeated call on the same file could be answered from
        // memory, and later iterations would time a lookup.
        vips_cache_set_max(0);
    }
};

Ground& TheGround()
{
    // Built on the first call and then reused. Each benchmark asks for it before its timed loop,
    // so starting up and writing the pictures are never measured.
    static Ground ground;
    return ground;
}

/// Every file's thumbnail through the decoder, waited for; the thumbnails' sizes in the files' order.
std::vector<std::pair<long long, long long>> DecodeOurThumbnails(const Ground& ground)
{
    // Declared outside the decoder's scope so that the decoder is destroyed first, while the
    // window it notifies still exists.
    Receiver receiver;
    {
        CMyImageDecoder decoder;
        for (const auto& path : ground.thumbnails) {
            ThumbnailRequest request;
            request.image = std::make_unique<Image>(path.u16string().c_str(), 0);
            request.boxWidth = 100;
            request.boxHeight = 100;
            request.notifyWindow = receiver.GetSafeHwnd();
            request.tag = std::make_unique<ThumbnailRequestTag>(ThumbnailRequestTag{0, path.u16string()});
            decoder.Request(std::move(request));
        }
        // Results arrive as window messages, handled only while this thread processes events;
        // blocking here would never see them. Each pass handles pending events for up to 5 ms and
        // returns early when there are none, so the loop polls.
        while (receiver.received < static_cast<int>(ground.thumbnails.size()))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // A member of a local is not moved implicitly on return; without the move the vector would be
    // copied.
    return std::move(receiver.sizes);
}

/// The sizes of ours' thumbnails, for the check of the other side.
std::vector<std::pair<long long, long long>>& OursThumbnailSizes()
{
    // Filled by ThumbnailsOurs and read by ThumbnailsVips. If only the latter is run this stays
    // empty, and its count check compares 0 with the number of files.
    static std::vector<std::pair<long long, long long>> sizes;
    return sizes;
}

void ThumbnailsOurs(benchmark::State& state)
{
    Ground& ground = TheGround();
    // Once, outside the timing: every file gave a thumbnail, kept for the check of the other side.
    OursThumbnailSizes() = DecodeOurThumbnails(ground);
    if (!orquil::bench::SidesAgree(
            state, orquil::bench::CompareCounts("thumbnails made", static_cast<long long>(OursThumbnailSizes().size()),
                                                static_cast<long long>(ground.thumbnails.size()))))
        return;
    // Each iteration also pays for creating and destroying the window and the decoder.
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeOurThumbnails(ground));
}

void ThumbnailsVips(benchmark::State& state)
{
    Ground& ground = TheGround();
    for (auto _ : state) {
        for (const auto& path : ground.thumbnails) {
            VipsImage* out = nullptr;
            if (vips_thumbnail(path.c_str(), &out, 100, "height", 100, nullptr) != 0) {
                state.SkipWithError("vips_thumbnail failed");
                return;
            }
            std::size_t size = 0;
            // libvips images are lazy; writing the result to memory forces the remaining pixel
            // work into the timing.
            void* pixels = vips_image_write_to_memory(out, &size);
            g_free(pixels);
            g_object_unref(out);
        }
    }
    // Once: a thumbnail of every file, of the size libvips makes for the same box.
    std::string difference =
        orquil::bench::CompareCounts("thumbnails made", static_cast<long long>(OursThumbnailSizes().size()),
                                     static_cast<long long>(ground.thumbnails.size()));
    // The loop is entered only when the counts agree, which keeps the index into our sizes in
    // range. All sources have the same dimensions, so pairing by index does not depend on the
    // order results arrived in. For example, 800 x 600 and 4000 x 3000 both fit the box as 100 x
    // 75.
    for (std::size_t i = 0; difference.empty() && i < ground.thumbnails.size(); ++i) {
        VipsImage* out = nullptr;
        if (vips_thumbnail(ground.thumbnails[i].c_str(), &out, 100, "height", 100, nullptr) != 0)
            return state.SkipWithError("vips_thumbnail failed");
        difference =
            orquil::bench::CompareSizes("a thumbnail", OursThumbnailSizes()[i].first, OursThumbnailSizes()[i].second,
                                        vips_image_get_width(out), vips_image_get_height(out));
        g_object_unref(out);
    }
    orquil::bench::SidesAgree(state, difference);
}

/// The sizes of ours' pane pictures, for the check of the other side.
std::vector<std::pair<long long, long long>>& OursPaneSizes()
{
    static std::vector<std::pair<long long, long long>> sizes;
    return sizes;
}

void PanesOurs(benchmark::State& state)
{
    Ground& ground = TheGround();
    for (auto _ : state) {
        for (const auto& path : ground.panes) {
            // A fresh Image for every decode, so no page held by an earlier object can be reused.
            Image image(path.u16string().c_str(), 0);
            ImageDecodeRequest request;
            request.mode = 1;
            if (!image.Decode(request)) {
                state.SkipWithError("the decode failed");
                return;
            }
            const CDIBPtr page = image.GetPageDIB(-1);
            benchmark::DoNotOptimize(page);
            // The benchmark body may be entered several times and loops over the same files, so
            // recording stops once there is one size per pane; otherwise the count check in
            // PanesVips would fail.
            if (OursPaneSizes().size() < ground.panes.size() && page.IsValid())
                OursPaneSizes().emplace_back(page->GetWidth(), page->GetHeight());
        }
    }
}

void PanesVips(benchmark::State& state)
{
    Ground& ground = TheGround();
    for (auto _ : state) {
        for (const auto& path : ground.panes) {
            VipsImage* in = nullptr;
            if (vips_jpegload(path.c_str(), &in, nullptr) != 0) {
                state.SkipWithError("vips_jpegload failed");
                return;
            }
            std::size_t size = 0;
            // Loading alone gives a lazy image; the full decode happens here.
            void* pixels = vips_image_write_to_memory(in, &size);
            g_free(pixels);
            g_object_unref(in);
        }
    }
    // Once: every pane decoded whole, at the size libvips gives.
    std::string difference = orquil::bench::CompareCounts(
        "panes decoded", static_cast<long long>(OursPaneSizes().size()), static_cast<long long>(ground.panes.size()));
    for (std::size_t i = 0; difference.empty() && i < ground.panes.size(); ++i) {
        VipsImage* in = nullptr;
        if (vips_jpegload(ground.panes[i].c_str(), &in, nullptr) != 0)
            return state.SkipWithError("vips_jpegload failed");
        // Width and height are known once the file is opened, so this check decodes no pixels.
        difference = orquil::bench::CompareSizes("a pane", OursPaneSizes()[i].first, OursPaneSizes()[i].second,
                                                 vips_image_get_width(in), vips_image_get_height(in));
        g_object_unref(in);
    }
    orquil::bench::SidesAgree(state, difference);
}

} // namespace

// Registration order matters: each of our benchmarks stands before its libvips peer, which reads
// the sizes it left behind. Real time is used because work done on other threads would be missing
// from the main thread's CPU time.
BENCHMARK(ThumbnailsOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ThumbnailsVips)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PanesOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PanesVips)->Unit(benchmark::kMillisecond)->UseRealTime();

// The benchmarks are named by strings here, so renaming a function means changing its name in
// these lines too.
ORQUIL_BENCH_RATIO("thumbnails_vs_vips_thumbnail", "ThumbnailsOurs", "ThumbnailsVips", Wall);
ORQUIL_BENCH_RATIO("pane_decode_vs_vips_jpegload", "PanesOurs", "PanesVips", Wall);
