// Two costs of editing in the viewer, each beside an outside reference in one run:
// - an undo step of a 16-bit-per-channel picture spilled to its swap file and read back, beside
//   dd writing and reading the same bytes in the same folder;
// - an edited JPEG saved in place through the saver (quality 90, full chroma, optimised Huffman
//   tables), beside vips jpegsave of the same pixels at the same settings.
// The pictures are 24 megapixels (6000 x 4000) with ORQUIL_BENCH_FULL=1, else 640 x 480.

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/JpegFolder.h"
#include "bench/support/JpegSize.h"
#include "bench/support/QuietTool.h"
#include "imageio/Image.h"
#include "imageio/SaveAsRequest.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/SwapFile.h"
#include "metadata/CMetadataList.h"
#include "plugins/PlugIn.h"
#include "plugins/PlugInManager.h"
#include "imageview/undo/CIngredient.h"
#include "imageview/undo/CUndoBuffer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace {

int Width()
{
    return orquil::bench::FullSize() ? 6000 : 640;
}
int Height()
{
    return orquil::bench::FullSize() ? 4000 : 480;
}

struct Ground {
    orquil::bench::JpegFolder folder{"undo-save", 1};
    fs::path swapRoot;
    fs::path stepBytes; // the spilled step's bytes, the reference's input
    fs::path jpeg;      // the picture saved in place
    fs::path vipsInput; // the same pixels for vips
    CDIBPtr step;
    CDIBPtr edited;

    Ground()
    {
        if (folder.files.empty())
            return;
        ThePlugInManager().ScanPlugIns(PLUGIN_KIND_ENCODER);
        swapRoot = folder.plugIns / "swap";
        fs::create_directories(swapRoot);
        step = CDIBFactory::Acquire()->GetDIB(Width(), Height(), 64);
        const std::size_t stride = step->GetStride();
        for (int y = 0; y < Height(); ++y) {
            BYTE* row = step->GetScanLine(y);
            for (std::size_t i = 0; i < stride; ++i)
                row[i] = static_cast<BYTE>((i * 7 + static_cast<std::size_t>(y)) & 0xFF);
        }
        stepBytes = folder.plugIns / "step.zel";
        if (!WriteDIBToDisk(step, stepBytes.u16string().c_str()))
            stepBytes.clear();

        jpeg = folder.pictures / "edited.jpg";
        orquil::test::WriteTestJpeg(jpeg, Width(), Height(), 3);
        Image image(jpeg.u16string().c_str(), 0);
        ImageDecodeRequest request;
        request.bitsPerPixel = 24;
        if (image.Decode(request))
            edited = CDIBFactory::Acquire()->CopyDIB(image.GetPageDIB(-1));
        vipsInput = folder.plugIns / "edited.v";
        orquil::bench::QuietTool convert({"/usr/bin/vips", "copy", jpeg.string(), vipsInput.string()});
        if (!convert.Run().succeeded)
            vipsInput.clear();
    }
};

Ground& TheGround()
{
    static Ground ground;
    return ground;
}

class Step : public CIngredient {
public:
    CString GetName() const override { return CString(u"Paint"); }
    bool ChangesImage() const override { return true; }
};

void UndoStepSpillAndReload(benchmark::State& state)
{
    Ground& ground = TheGround();
    if (!ground.step.IsValid() || ground.stepBytes.empty())
        return state.SkipWithError("no step picture");
    CUndoBuffer buffer;
    buffer.SetFolderRoot(ground.swapRoot);
    buffer.SetMemoryBudget([] { return std::size_t{0}; }); // every step but the first goes to disk
    Step ingredient;
    const CDIBPtr first = CDIBFactory::Acquire()->GetDIB(16, 16, 64);
    const auto spillAndReload = [&] {
        buffer.Clear();
        buffer.Push(first, &ingredient, first->GetRect(), FALSE);
        buffer.Push(ground.step, &ingredient, ground.step->GetRect(), FALSE);
        return buffer.GetLastUndoImage();
    };
    {
        // Checked once: the step comes back from disk with every byte, as dd's copy must.
        const CDIBPtr back = spillAndReload();
        if (!back.IsValid())
            return state.SkipWithError("the step did not come back");
        if (!orquil::bench::SidesAgree(state, orquil::bench::CompareBytes("step read back", back->GetBits(),
                                                                         back->GetImageSize(), ground.step->GetBits(),
                                                                         ground.step->GetImageSize())))
            return;
    }
    for (auto _ : state) {
        const CDIBPtr back = spillAndReload();
        if (!back.IsValid())
            return state.SkipWithError("the step did not come back");
        benchmark::DoNotOptimize(back->GetBitCount());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(ground.step->GetImageSize()));
}

/// Runs dd's copy of the step once and stops the benchmark unless it copied every byte.
bool DdCopiesTheStep(benchmark::State& state, orquil::bench::QuietTool& write, const fs::path& target,
                     const fs::path& step)
{
    if (!write.Run().succeeded) {
        state.SkipWithError("dd failed");
        return false;
    }
    std::error_code error;
    return orquil::bench::SidesAgree(
        state, orquil::bench::CompareCounts("bytes dd wrote", static_cast<long long>(fs::file_size(target, error)),
                                            static_cast<long long>(fs::file_size(step, error))));
}

void DdWriteAndRead(benchmark::State& state)
{
    Ground& ground = TheGround();
    if (ground.stepBytes.empty())
        return state.SkipWithError("no step bytes");
    const fs::path target = ground.swapRoot / "dd.bin";
    orquil::bench::QuietTool write({"/usr/bin/dd", "if=" + ground.stepBytes.string(), "of=" + target.string(),
                                    "bs=4M", "status=none"});
    orquil::bench::QuietTool read({"/usr/bin/dd", "if=" + target.string(), "of=/dev/null", "bs=4M", "status=none"});
    if (!DdCopiesTheStep(state, write, target, ground.stepBytes))
        return;
    std::error_code error;
    for (auto _ : state) {
        if (!write.Run().succeeded || !read.Run().succeeded)
            return state.SkipWithError("dd failed");
        fs::remove(target, error);
    }
}

/// The floor of a spilled step: dd's copy out and back, plus what dd never does and the undo must,
/// the step coming back as a picture in memory: a fresh buffer of its size, cleared as every new
/// picture is, then released. undo_spill_reload_vs_dd_floor sets the undo beside this.
void DdAndFreshPicture(benchmark::State& state)
{
    Ground& ground = TheGround();
    if (ground.stepBytes.empty() || !ground.step.IsValid())
        return state.SkipWithError("no step bytes");
    const fs::path target = ground.swapRoot / "dd-floor.bin";
    orquil::bench::QuietTool write(
        {"/usr/bin/dd", "if=" + ground.stepBytes.string(), "of=" + target.string(), "bs=4M", "status=none"});
    orquil::bench::QuietTool read({"/usr/bin/dd", "if=" + target.string(), "of=/dev/null", "bs=4M", "status=none"});
    // Once: the floor copies the whole step, as the undo spills it.
    if (!DdCopiesTheStep(state, write, target, ground.stepBytes))
        return;
    std::error_code error;
    for (auto _ : state) {
        if (!write.Run().succeeded || !read.Run().succeeded)
            return state.SkipWithError("dd failed");
        const CDIBPtr picture = CDIBFactory::Acquire()->GetDIB(ground.step->GetWidth(), ground.step->GetHeight(),
                                                               ground.step->GetBitCount());
        if (!picture.IsValid())
            return state.SkipWithError("no memory for the picture");
        benchmark::DoNotOptimize(picture->GetBits());
        fs::remove(target, error);
    }
}

/// Checked once after a side's first save: a JPEG of the edited picture's size.
bool SavedWhole(benchmark::State& state, const char* side, const fs::path& file)
{
    const Ground& ground = TheGround();
    const auto [width, height] = orquil::bench::JpegSize(file);
    return orquil::bench::SidesAgree(state, orquil::bench::CompareSizes(std::string("JPEG ") + side + " wrote", width,
                                                                        height, ground.edited->GetWidth(),
                                                                        ground.edited->GetHeight()));
}

void SaveEditedJpegInPlace(benchmark::State& state)
{
    Ground& ground = TheGround();
    if (!ground.edited.IsValid())
        return state.SkipWithError("no edited picture");
    bool checked = false;
    for (auto _ : state) {
        SaveAsRequest request;
        request.sourceDIB = ground.edited;
        request.sourcePath = ground.jpeg.u16string();
        request.targetPath = ground.jpeg.u16string();
        request.formatCode = kJpegFormatCode;
        request.showProgress = 0;
        request.reportFailure = 0;
        CMetadataList* list = CMetadataList::Create();
        request.metadataList = list;
        const bool written = RunSaveAsDialog(request);
        list->Release();
        if (!written)
            return state.SkipWithError("the save failed");
        if (!checked && !(checked = true, SavedWhole(state, "ours", ground.jpeg)))
            return;
    }
}

void VipsJpegSave(benchmark::State& state)
{
    Ground& ground = TheGround();
    if (ground.vipsInput.empty())
        return state.SkipWithError("vips is missing");
    // Ours codes with Huffman tables made for the picture (a second pass over its coefficients,
    // a smaller file); the reference's default tables would spare it that pass.
    orquil::bench::QuietTool save({"/usr/bin/vips", "jpegsave", ground.vipsInput.string(),
                                   (ground.folder.output / "edited.jpg").string(), "--Q", "90",
                                   "--subsample-mode", "off", "--optimize-coding"});
    if (!save.Run().succeeded)
        return state.SkipWithError("vips jpegsave failed");
    if (!SavedWhole(state, "vips", ground.folder.output / "edited.jpg"))
        return;
    for (auto _ : state) {
        if (!save.Run().succeeded)
            return state.SkipWithError("vips jpegsave failed");
    }
}

} // namespace

BENCHMARK(UndoStepSpillAndReload)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DdWriteAndRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DdAndFreshPicture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SaveEditedJpegInPlace)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VipsJpegSave)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("undo_spill_reload_vs_dd", "UndoStepSpillAndReload", "DdWriteAndRead", Wall);
ORQUIL_BENCH_RATIO("undo_spill_reload_vs_dd_floor", "UndoStepSpillAndReload", "DdAndFreshPicture", Wall);
ORQUIL_BENCH_RATIO("edited_jpeg_save_vs_vips_jpegsave", "SaveEditedJpegInPlace", "VipsJpegSave", Wall);
