// The filter base on a camera-sized picture, side by side with libvips and Expat: the Gaussian
// blur through CImageFilter::Apply on 1 and all threads against vips_gaussblur, the histogram set
// of 8 and 16 bits a channel against vips_hist_find, and reading a develop settings text of 2,000
// keys against Expat reading the same text into a map of its keys. ORQUIL_BENCH_FULL=1 gives the
// 6000 x 4000 size; the default is small so a once-through run stays quick.

#include "bench/support/BenchPictures.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CGaussianBlur.h"
#include "imaging/DevelopSettingsText.h"
#include "imaging/HistogramSet.h"

#include <benchmark/benchmark.h>
#include <expat.h>
#include <omp.h>
#include <vips/vips.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr float kRadius = 8.0f;

SIZE SourceSize()
{
    return orquil::bench::FullSize() ? SIZE{6000, 4000} : SIZE{600, 400};
}

int AllThreads()
{
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// bitsPerPixel 24 or 64, filled with a smooth pattern and some noise.
const CDIBPtr& Photo(int bitsPerPixel)
{
    static CDIBPtr photos[2];
    CDIBPtr& photo = photos[bitsPerPixel == 64 ? 1 : 0];
    if (!photo) {
        CDIBFactory::CreateInstance();
        const SIZE size = SourceSize();
        photo = CDIBFactory::Acquire()->GetDIB(size.cx, size.cy, bitsPerPixel);
        std::mt19937 random(1);
        for (int y = 0; y < size.cy; ++y) {
            BYTE* row = photo->GetScanLine(y);
            const int samples = bitsPerPixel == 64 ? 4 : 3;
            for (int x = 0; x < size.cx; ++x)
                for (int c = 0; c < samples; ++c) {
                    const double wave = std::sin(x * 0.01 + c) * std::cos(y * 0.013);
                    const unsigned v = static_cast<unsigned>(32768 + 30000 * wave) + (random() & 255);
                    if (bitsPerPixel == 64)
                        reinterpret_cast<std::uint16_t*>(row)[samples * x + c] = static_cast<std::uint16_t>(v);
                    else
                        row[samples * x + c] = static_cast<BYTE>(v >> 8);
                }
        }
    }
    return photo;
}

void InitVips()
{
    static const bool ready = [] {
        VIPS_INIT("bench_strip_runner");
        vips_cache_set_max(0);
        return true;
    }();
    (void)ready;
}

template <typename Body> void Measure(benchmark::State& state, Body&& body)
{
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state)
        body();
    cpu.Report(state);
}

/// Ours' blur of the photo on the given number of threads.
CDIBPtr OursBlurred(const CDIBPtr& photo, int threads)
{
    CGaussianBlur blur;
    CGaussianBlurParams params;
    params.Radius = kRadius;
    params.multiThread = threads > 1 ? 1 : 0;
    CDIBPtr output;
    blur.Apply(output, photo, params);
    return output;
}

void BlurOurs(benchmark::State& state)
{
    const int threads = state.range(0) ? AllThreads() : 1;
    omp_set_num_threads(threads);
    const CDIBPtr& photo = Photo(24);
    Measure(state, [&] { benchmark::DoNotOptimize(OursBlurred(photo, threads).IsValid()); });
    omp_set_num_threads(AllThreads());
}

void BlurVips(benchmark::State& state)
{
    InitVips();
    vips_concurrency_set(state.range(0) ? AllThreads() : 1);
    const CDIBPtr& photo = Photo(24);
    const SIZE size = SourceSize();
    // The blur's passes are tents of half-width b; libvips gets the Gaussian that meets them,
    // measured below: 0.8 of b / sqrt(3). (The full b / sqrt(3) blurred wider than ours, 22 levels
    // off at 29.6 dB, and cost libvips a larger mask.)
    const double s = 0.75 * kRadius;
    const double sigma = 0.8 * std::sqrt(s * s + 1.0) / std::sqrt(3.0);
    {
        // Once: ours' tent passes (on the same threads) against libvips's Gaussian of the sigma
        // timed. The photo is too smooth for another spread to show, so the two run on blocks of
        // black and white of its size, but a border of three radii where each extends the edges
        // its own way: 3 levels apart at most, 47.6 dB (measured; 0.78 or 0.85 of the full sigma
        // lie 16 and 5 levels off), held to 6 and 44 dB.
        static const CDIBPtr blocks = [&] {
            CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(size.cx, size.cy, 24);
            std::mt19937 random(2);
            std::vector<BYTE> shade(static_cast<std::size_t>(size.cx / 16 + 1) * (size.cy / 16 + 1));
            for (BYTE& v : shade)
                v = (random() & 1) ? 255 : 0;
            for (int y = 0; y < size.cy; ++y)
                for (int x = 0; x < 3 * size.cx; ++x)
                    dib->GetScanLine(y)[x] = shade[static_cast<std::size_t>(y / 16) * (size.cx / 16 + 1) + x / 3 / 16];
            return dib;
        }();
        const int threads = state.range(0) ? AllThreads() : 1;
        omp_set_num_threads(threads);
        const CDIBPtr ours = OursBlurred(blocks, threads);
        omp_set_num_threads(AllThreads());
        VipsImage* in = vips_image_new_from_memory(blocks->GetBits(), blocks->GetImageSize(), size.cx, size.cy, 3,
                                                   VIPS_FORMAT_UCHAR);
        VipsImage* out = nullptr;
        if (vips_gaussblur(in, &out, sigma, nullptr) != 0)
            out = nullptr;
        g_object_unref(in);
        if (!orquil::bench::SidesAgree(state, orquil::bench::CompareToVipsRows("the blurred blocks", ours, out,
                                                                               static_cast<int>(3 * kRadius), 6, 44)))
            return;
    }
    Measure(state, [&] {
        VipsImage* in = vips_image_new_from_memory(photo->GetBits(), photo->GetImageSize(), size.cx, size.cy, 3,
                                                   VIPS_FORMAT_UCHAR);
        VipsImage* out = nullptr;
        if (vips_gaussblur(in, &out, sigma, nullptr) == 0) {
            std::size_t bytes = 0;
            void* pixels = vips_image_write_to_memory(out, &bytes);
            benchmark::DoNotOptimize(pixels);
            g_free(pixels);
            g_object_unref(out);
        } else {
            state.SkipWithError("libvips failed");
        }
        g_object_unref(in);
    });
}

/// libvips's counts of the picture's samples, per band and bin (bins interleaved), as uint32.
std::vector<std::uint32_t> VipsHistogram(const CDIBPtr& photo, bool deep, int& bins, int& bands)
{
    const SIZE size = SourceSize();
    VipsImage* in = vips_image_new_from_memory(photo->GetBits(), photo->GetImageSize(), size.cx, size.cy, deep ? 4 : 3,
                                               deep ? VIPS_FORMAT_USHORT : VIPS_FORMAT_UCHAR);
    VipsImage* out = nullptr;
    std::vector<std::uint32_t> counts;
    if (vips_hist_find(in, &out, nullptr) == 0) {
        std::size_t bytes = 0;
        auto* data = static_cast<std::uint32_t*>(vips_image_write_to_memory(out, &bytes));
        counts.assign(data, data + bytes / sizeof(std::uint32_t));
        bins = vips_image_get_width(out);
        bands = vips_image_get_bands(out);
        g_free(data);
        g_object_unref(out);
    }
    g_object_unref(in);
    return counts;
}

// Checked once before the timing: ours counts each colour channel's samples into the same bins as
// libvips. The channels lie in memory blue first in a 24-bit picture, red first in a 64-bit one.
std::string HistogramDifference(int bitsPerPixel)
{
    const bool deep = bitsPerPixel == 64;
    const CDIBPtr& photo = Photo(bitsPerPixel);
    HistogramSet set;
    if (!set.ComputeFromDIB(photo))
        return "the sides differ: ours counted nothing";
    InitVips();
    int bins = 0, bands = 0;
    const std::vector<std::uint32_t> theirs = VipsHistogram(photo, deep, bins, bands);
    if (theirs.empty() || bands < 3)
        return "libvips counted nothing";
    // Ours folds a 16-bit channel's 65,536 bins into 256 of 256 each; libvips's 16-bit histogram ends
    // at the largest sample found.
    const int ourBins = set.GetBinCount();
    const int fold = deep ? 256 : 1;
    if (bins > ourBins * fold)
        return orquil::bench::CompareCounts("histogram bins", bins, ourBins * fold);
    const std::int32_t* ours[3] = {set.GetRedCounts(), set.GetGreenCounts(), set.GetBlueCounts()};
    const int bandOf[3] = {deep ? 0 : 2, 1, deep ? 2 : 0};
    static const char* const names[3] = {"red", "green", "blue"};
    for (int c = 0; c < 3; ++c) {
        std::vector<std::int64_t> mine(ours[c], ours[c] + ourBins), other(static_cast<std::size_t>(ourBins), 0);
        for (int bin = 0; bin < bins; ++bin)
            other[static_cast<std::size_t>(bin / fold)] += theirs[static_cast<std::size_t>(bin) * bands + bandOf[c]];
        const std::string difference = orquil::bench::CompareBytes(std::string(names[c]) + " counts", mine.data(),
                                                                   mine.size() * sizeof(std::int64_t), other.data(),
                                                                   other.size() * sizeof(std::int64_t));
        if (!difference.empty())
            return difference;
    }
    return {};
}

void HistogramOurs(benchmark::State& state)
{
    const CDIBPtr& photo = Photo(static_cast<int>(state.range(0)));
    if (!orquil::bench::SidesAgree(state, HistogramDifference(static_cast<int>(state.range(0)))))
        return;
    Measure(state, [&] {
        HistogramSet set;
        benchmark::DoNotOptimize(set.ComputeFromDIB(photo));
    });
}

void HistogramVips(benchmark::State& state)
{
    InitVips();
    vips_concurrency_set(AllThreads());
    const bool deep = state.range(0) == 64;
    const CDIBPtr& photo = Photo(deep ? 64 : 24);
    const SIZE size = SourceSize();
    if (!orquil::bench::SidesAgree(state, HistogramDifference(deep ? 64 : 24)))
        return;
    Measure(state, [&] {
        VipsImage* in = vips_image_new_from_memory(photo->GetBits(), photo->GetImageSize(), size.cx, size.cy,
                                                   deep ? 4 : 3, deep ? VIPS_FORMAT_USHORT : VIPS_FORMAT_UCHAR);
        VipsImage* out = nullptr;
        if (vips_hist_find(in, &out, nullptr) == 0) {
            std::size_t bytes = 0;
            void* counts = vips_image_write_to_memory(out, &bytes);
            benchmark::DoNotOptimize(counts);
            g_free(counts);
            g_object_unref(out);
        } else {
            state.SkipWithError("libvips failed");
        }
        g_object_unref(in);
    });
}

// The settings text of every group (the part ours reads back whole), and the whole text with filler
// keys up to 2,000 parameters.
struct SettingsTexts {
    std::u16string groups;
    std::u16string whole;
    std::size_t keys = 0;
};

const SettingsTexts& LongSettingsText()
{
    static const SettingsTexts texts = [] {
        SettingsTexts t;
        CDevelopParams params(1);
        params.Exposure.Active = 1;
        params.Exposure.Exposure = 0.5;
        // A working space in use: a colour profile group without one is dropped when read.
        params.ColorProfile.Active = 1;
        params.ColorProfile.ProfileName = u"ProPhoto.icm";
        WriteAllDevelopSettings(params, t.groups);
        std::size_t keys = 0;
        for (std::size_t at = t.groups.find(u" id=\""); at != std::u16string::npos;
             at = t.groups.find(u" id=\"", at + 1))
            ++keys;
        std::u16string filler;
        for (std::size_t i = keys; i < 2000; ++i) {
            filler += u"<int id=\"Extra.Key";
            for (char c : std::to_string(i))
                filler.push_back(static_cast<char16_t>(c));
            filler += u"\">7</int>";
        }
        t.keys = std::max<std::size_t>(keys, 2000);
        const std::size_t end = t.groups.rfind(u"</parameters>");
        t.whole = t.groups.substr(0, end) + filler + t.groups.substr(end);
        return t;
    }();
    return texts;
}

// Ours reads the text into the settings block; the reference is Expat reading it into a map of
// keys to values, the least a reader of these keys builds. Writing the block back is timed on its
// own, without a ratio.
void SettingsOurs(benchmark::State& state)
{
    const SettingsTexts& texts = LongSettingsText();
    {
        // Checked once: what ours read writes back as the very text of every group.
        CDevelopParams params(0);
        DevelopGroupMask mask;
        std::u16string written;
        if (ParseDevelopSettingsGroups(texts.whole, params, mask))
            WriteDevelopSettings(params, mask, written);
        if (!orquil::bench::SidesAgree(
                state, orquil::bench::CompareBytes("settings read and written back", written.data(), written.size() * 2,
                                                   texts.groups.data(), texts.groups.size() * 2)))
            return;
    }
    Measure(state, [&] {
        CDevelopParams params(0);
        DevelopGroupMask mask;
        benchmark::DoNotOptimize(ParseDevelopSettingsGroups(texts.whole, params, mask));
    });
}

void SettingsOursWrite(benchmark::State& state)
{
    CDevelopParams params(0);
    DevelopGroupMask mask;
    ParseDevelopSettingsGroups(LongSettingsText().whole, params, mask);
    Measure(state, [&] {
        std::u16string written;
        WriteDevelopSettings(params, mask, written);
        benchmark::DoNotOptimize(written.size());
    });
}

struct ExpatKeys {
    std::map<std::string, std::string> values;
    std::string* open = nullptr;
};

void XMLCALL ExpatStart(void* data, const XML_Char*, const XML_Char** attributes)
{
    auto* keys = static_cast<ExpatKeys*>(data);
    keys->open = nullptr;
    for (const XML_Char** a = attributes; a[0]; a += 2)
        if (std::strcmp(a[0], "id") == 0)
            keys->open = &keys->values[a[1]];
}

void XMLCALL ExpatEnd(void* data, const XML_Char*)
{
    static_cast<ExpatKeys*>(data)->open = nullptr;
}

void XMLCALL ExpatText(void* data, const XML_Char* text, int length)
{
    auto* keys = static_cast<ExpatKeys*>(data);
    if (keys->open)
        keys->open->append(text, static_cast<std::size_t>(length));
}

/// Expat's read of the text: its keys and values; -1 keys when it failed.
long long ExpatRead(const std::string& text)
{
    ExpatKeys keys;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &keys);
    XML_SetElementHandler(parser, ExpatStart, ExpatEnd);
    XML_SetCharacterDataHandler(parser, ExpatText);
    const bool read = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) != XML_STATUS_ERROR;
    XML_ParserFree(parser);
    return read ? static_cast<long long>(keys.values.size()) : -1;
}

void SettingsExpat(benchmark::State& state)
{
    const std::u16string& wide = LongSettingsText().whole;
    const std::string text(wide.begin(), wide.end()); // the text is ASCII
    if (!orquil::bench::SidesAgree(state,
                                   orquil::bench::CompareCounts("keys Expat read", ExpatRead(text),
                                                                static_cast<long long>(LongSettingsText().keys))))
        return;
    Measure(state, [&] { benchmark::DoNotOptimize(ExpatRead(text)); });
}

} // namespace

BENCHMARK(BlurOurs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BlurVips)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HistogramOurs)->Arg(24)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HistogramVips)->Arg(24)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SettingsOurs)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(SettingsOursWrite)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(SettingsExpat)->Unit(benchmark::kMicrosecond)->UseRealTime();

ORQUIL_BENCH_RATIO("strips_vs_vips_gaussblur", "BlurOurs/1", "BlurVips/1", Wall);
ORQUIL_BENCH_RATIO("strips_vs_vips_gaussblur_cpu", "BlurOurs/1", "BlurVips/1", ProcessCpu);
ORQUIL_BENCH_RATIO("strips_vs_vips_gaussblur_one_thread", "BlurOurs/0", "BlurVips/0", Wall);
ORQUIL_BENCH_RATIO("histogram_set_vs_vips_hist_find_8bit", "HistogramOurs/24", "HistogramVips/24", Wall);
ORQUIL_BENCH_RATIO("histogram_set_vs_vips_hist_find_16bit", "HistogramOurs/64", "HistogramVips/64", Wall);
ORQUIL_BENCH_RATIO("develop_text_vs_expat", "SettingsOurs", "SettingsExpat", Wall);
