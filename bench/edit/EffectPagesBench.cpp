// The user-defined convolution page's render of a 7 x 7 integer kernel beside vips_conv with the
// same integer mask, and the noise page's median (the 3 x 3 square) beside vips_median, on one
// 24-bit picture of 1600 x 1200 (ORQUIL_BENCH_FULL=1: 6000 x 4000, 24 megapixels). After the table:
// "ratio user-convolution-7x7-vs-vips-conv VALUE" and "ratio median-vs-vips-median VALUE", our
// time over libvips's (below 1 = faster).

#include "bench/edit/PageBenchSupport.h"
#include "bench/support/BenchPictures.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/VipsRender.h"

#include "edit/pages/effects/NoisePages.h"
#include "edit/pages/effects/UserConvolutionPage.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CEITCCXMLParser.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cstdlib>
#include <map>
#include <string>

namespace {

using orquil::bench::Render;

int Width()
{
    return orquil::bench::FullSize() ? 6000 : 1600;
}

int Height()
{
    return orquil::bench::FullSize() ? 4000 : 1200;
}

void EnsureRuntime()
{
    static const bool ready = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "bench";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        return VIPS_INIT("bench_edit_effects") == 0;
    }();
    (void)ready;
}

const CDIBPtr& Picture()
{
    static const CDIBPtr picture = [] {
        CDIBFactory::CreateInstance();
        CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(Width(), Height(), 24);
        for (int y = 0; y < Height(); ++y) {
            BYTE* row = dib->GetScanLine(y);
            for (int x = 0; x < 3 * Width(); ++x)
                row[x] = static_cast<BYTE>((x * 7 + y * 13 + (x * y) % 31) % 256);
        }
        return dib;
    }();
    return picture;
}

/// 7 x 7 coefficients, a soft blur with a sharp centre, and their divisor.
constexpr int kKernel[49] = {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 1, 1, 2, 3, 3, 3, 2, 1, 1, 2, 3, 8, 3, 2, 1, 1,
                             2, 3, 3, 3, 2, 1, 1, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1};
int Divisor()
{
    int sum = 0;
    for (int k : kKernel)
        sum += k;
    return sum;
}

std::u16string KernelText()
{
    std::u16string text = u"Bench 7x7,7";
    for (int k : kKernel)
        text += u"," + QString::number(k).toStdU16String();
    text += u"," + QString::number(Divisor()).toStdU16String() + u",0";
    CEITCCXMLParser parser;
    parser.CreateCommand(u"UserDefinedConvolution");
    parser.AddStringParam(u"Filter", text);
    std::u16string document;
    parser.Write(document);
    return document;
}

VipsImage* Wrap(const CDIBPtr& dib)
{
    return vips_image_new_from_memory(dib->GetBits(), dib->GetImageSize(), dib->GetWidth(), dib->GetHeight(), 3,
                                      VIPS_FORMAT_UCHAR);
}

/// What each of our pages rendered last, by page, for the reference side's check.
CDIBPtr& OursRendered(const std::string& page)
{
    static std::map<std::string, CDIBPtr> rendered;
    return rendered[page];
}

void BM_UserConvolution_Ours(benchmark::State& state)
{
    EnsureRuntime();
    CUserDefinedConvolutionDlg page;
    page.SetXMLParameterString(PresetEntry{KernelText(), {}}, 0);
    if (page.GetKernel().Size != 7) {
        state.SkipWithError("the kernel did not load");
        return;
    }
    orquil::bench::RenderPageLoop(state, page, Picture(), 2);
    OursRendered("convolution") = orquil::bench::RenderPageOnce(page, Picture(), 2);
}

void BM_UserConvolution_Vips(benchmark::State& state)
{
    EnsureRuntime();
    VipsImage* mask = vips_image_new_matrix(7, 7);
    for (int i = 0; i < 49; ++i)
        *VIPS_MATRIX(mask, i % 7, i / 7) = kKernel[i];
    vips_image_set_double(mask, "scale", Divisor());
    vips_image_set_double(mask, "offset", 0);
    for (auto _ : state) {
        VipsImage* in = Wrap(Picture());
        VipsImage* out = nullptr;
        if (vips_conv(in, &out, mask, "precision", VIPS_PRECISION_INTEGER, nullptr) != 0) {
            state.SkipWithError("vips_conv failed");
            g_object_unref(in);
            break;
        }
        Render(out);
        g_object_unref(in);
    }
    // Once: the same integer kernel and divisor, so away from the edges the pictures may part only
    // by one step of rounding the sum.
    VipsImage* in = Wrap(Picture());
    VipsImage* out = nullptr;
    vips_conv(in, &out, mask, "precision", VIPS_PRECISION_INTEGER, nullptr);
    g_object_unref(in);
    if (!state.error_occurred())
        orquil::bench::SidesAgree(state, orquil::bench::CompareToVipsRows("the convolved picture", OursRendered("convolution"),
                                                                          out, 3, 1, 45));
    else if (out)
        g_object_unref(out);
    g_object_unref(mask);
}

void BM_Median_Ours(benchmark::State& state)
{
    EnsureRuntime();
    CNoiseRemoveDlg page;
    page.SetMethod(CNoiseRemoveDlg::kMedianA);
    orquil::bench::RenderPageLoop(state, page, Picture(), 0);
    OursRendered("median") = orquil::bench::RenderPageOnce(page, Picture(), 0);
}

void BM_Median_Vips(benchmark::State& state)
{
    EnsureRuntime();
    for (auto _ : state) {
        VipsImage* in = Wrap(Picture());
        VipsImage* out = nullptr;
        if (vips_median(in, &out, 3, nullptr) != 0) {
            state.SkipWithError("vips_median failed");
            g_object_unref(in);
            break;
        }
        Render(out);
        g_object_unref(in);
    }
    // Once: the median of the same 3 x 3 square of each channel is one value, so away from the edges
    // the pictures must be equal.
    VipsImage* in = Wrap(Picture());
    VipsImage* out = nullptr;
    vips_median(in, &out, 3, nullptr);
    g_object_unref(in);
    if (!state.error_occurred())
        orquil::bench::SidesAgree(state, orquil::bench::CompareToVipsRows("the median picture", OursRendered("median"), out, 1,
                                                                          0, 0));
    else if (out)
        g_object_unref(out);
}

} // namespace

BENCHMARK(BM_UserConvolution_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UserConvolution_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Median_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Median_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("user-convolution-7x7-vs-vips-conv", "BM_UserConvolution_Ours", "BM_UserConvolution_Vips", Wall);
ORQUIL_BENCH_RATIO("median-vs-vips-median", "BM_Median_Ours", "BM_Median_Vips", Wall);
