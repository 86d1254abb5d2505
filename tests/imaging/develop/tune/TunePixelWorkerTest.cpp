// The RAW tune worker over small buffers made here: the default chain against its transfer
// functions computed apart, the local exposure clamp, incremental brush updates, thread counts,
// defringing, cancellation and jobs that cannot run.

#include "imaging/develop/tune/TunePixelWorker.h"

#include "ImagingTestSupport.h"
#include "imaging/develop/tune/DevelopColorSpaces.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

using orquil::test::FillRandom;
using orquil::test::ImagingTest;

namespace {

// Neither side divides by the reduction factor of 3 used below, so the last sampled column and row
// fall on incomplete blocks.
constexpr int kW = 37, kH = 23;

// A pixel is four 16-bit words, and the row is counted in buffer order. All tests here address
// pixels through this function.
WORD* Pixel(const CDIBPtr& dib, int x, int memoryRow)
{
    return reinterpret_cast<WORD*>(dib->GetScanLine(memoryRow)) + 4 * x;
}

// Works out the expected transfer values without the tables under test: sRGB encode for 0, gamma
// 1.8 encode and decode for 2 and 3. As in the tables, the result is cut off, not rounded.
int Transfer(int type, int i)
{
    const double x = i / 65536.0;
    double f = 0;
    switch (type) {
    case 0: f = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055; break;
    case 2: f = std::pow(x, 1 / 1.8); break;
    case 3: f = std::pow(x, 1.8); break;
    }
    return static_cast<int>(65536 * f);
}

// Holds the settings and one set of tables that the jobs of a test share. A job keeps only a plain
// pointer to the tables, so the fixture must outlive it.
class TuneWorkerTest : public ImagingTest {
protected:
    void SetUp() override
    {
        ImagingTest::SetUp();
        settings.Exposure.Active = 1;
        tables = std::make_unique<DevelopRenderTables>();
    }

    // The first channel rises by about 77 from pixel to pixel, from 0 to 65457. The second stays
    // between 1000 and 33728 and the third falls from 65535, so channels that get swapped show up
    // in the result.
    CDIBPtr Gradient()
    {
        CDIBPtr dib = Factory().GetDIB(kW, kH, 64);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                WORD* p = Pixel(dib, x, y);
                p[0] = static_cast<WORD>((x * kH + y) * 65535 / (kW * kH));
                p[1] = static_cast<WORD>(p[0] / 2 + 1000);
                p[2] = static_cast<WORD>(65535 - p[0]);
                p[3] = 0;
            }
        return dib;
    }

    // Builds the tables from the settings and sets the job to cover the whole source. Settings
    // have to be changed before this call. Edits made to the tables by hand come after it, as it
    // may rebuild them.
    void Prepare(TunePassJob& job, const CDIBPtr& source)
    {
        tables->Prepare(settings, RenderTableInputs{}, nullptr, nullptr);
        job.tables = tables.get();
        job.source = source;
        job.output = Factory().GetDIB(source->GetWidth(), source->GetHeight(), 64);
        job.processRect = job.outputRect = RECT{0, 0, source->GetWidth(), source->GetHeight()};
        // The worker needs the reciprocal of the factor that the exposure table was built with.
        // Both must come from the same Prepare, or recovered highlights are scaled wrongly.
        job.inverseHighlightCompression = 1.0 / tables->highlightCompression;
    }

    /// Runs the job on the given number of threads with a progress call-back that asks to stop at
    /// once; answers how often it was called.
    int RunCancelledAtFirstReport(TunePassJob& job, const CDIBPtr& source, int threads)
    {
        Prepare(job, source);
        int calls = 0;
        job.progress = [](void* user, int, int) {
            ++*static_cast<int*>(user);
            return 0;
        };
        // The counter lives only as long as this call, so afterwards the job can be looked at but
        // not run again with the same user pointer.
        job.progressUser = &calls;
        omp_set_num_threads(threads);
        TuneRawPixels(job);
        omp_set_num_threads(omp_get_num_procs());
        return calls;
    }

    CDevelopParams settings;
    std::unique_ptr<DevelopRenderTables> tables;
};

} // namespace

// With default settings a value is encoded with gamma 1.8, decoded again and then encoded for
// sRGB. Each step cuts off its fraction, so the first two do not cancel out: 1000 becomes 6416 and
// then 999. The expected value therefore has to go through all three.
TEST_F(TuneWorkerTest, DefaultsFollowTheTransferChain)
{
    const CDIBPtr source = Gradient();
    // On this simple chain both precisions must give the very same integers.
    for (int singlePrecision : {0, 1}) {
        TunePassJob job;
        Prepare(job, source);
        job.singlePrecision = singlePrecision;
        // An identity matrix takes the colour conversion out, so each channel depends on its own
        // input alone.
        tables->workingToOutput = IdentityMatrix(3, 3);
        ASSERT_GE(TuneRawPixels(job), 0);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                for (int c = 0; c < 3; ++c) {
                    const int v = Pixel(source, x, y)[c];
                    const int expected = Transfer(0, std::min(Transfer(3, Transfer(2, v)), 65535));
                    ASSERT_EQ(Pixel(job.output, x, y)[c], expected) << x << ',' << y << ' ' << c;
                    ASSERT_EQ(Pixel(job.output, x, y)[3], 0);
                }
    }
}

TEST_F(TuneWorkerTest, LocalExposureIsClampedToFiveStops)
{
    settings.TuningBrushes.Active = 1;
    AdjustmentLayer& e = settings.TuningBrushes.entries[0];
    e.Active = e.Enabled = 1;
    // This amount only makes Prepare build the local exposure tables. What the worker applies is
    // the amount that each run puts in the job.
    e.Exposure = 1.0;
    e.mask = Factory().GetDIB(kW, kH, 8);
    // A mask of 255 everywhere applies the full amount to every pixel.
    std::memset(e.mask->GetBits(), 255, static_cast<std::size_t>(e.mask->GetStride()) * kH);
    const CDIBPtr source = Gradient();
    auto run = [&](double amount, double global) {
        TunePassJob job;
        Prepare(job, source);
        job.anyLocal[kLocalExposure] = 1;
        job.exposure = global;
        job.local[0][kLocalExposure].count = 1;
        job.local[0][kLocalExposure].masks[0] = e.mask;
        job.local[0][kLocalExposure].amounts[0] = amount;
        job.maskWidth = kW, job.maskHeight = kH;
        EXPECT_GE(TuneRawPixels(job), 0);
        return job.output;
    };
    auto same = [](const CDIBPtr& a, const CDIBPtr& b) {
        return std::memcmp(a->GetBits(), b->GetBits(), static_cast<std::size_t>(a->GetStride()) * kH) == 0;
    };
    // The local amount and the global exposure are added up before the clamp: 3 + 4 = 7 is held at
    // 5, the sum that 1 + 4 gives.
    EXPECT_TRUE(same(run(10.0, 0.0), run(5.0, 0.0)));
    EXPECT_TRUE(same(run(3.0, 4.0), run(1.0, 4.0)));
    EXPECT_TRUE(same(run(-10.0, 0.0), run(-5.0, 0.0)));
    // Without this check the test would also pass if local exposure had no effect at all.
    EXPECT_FALSE(same(run(1.0, 0.0), run(0.0, 0.0)));
}

TEST_F(TuneWorkerTest, ABrushUpdateChangesOnlyMaskedPixels)
{
    const CDIBPtr source = Gradient();
    CDIBPtr brush = Factory().GetDIB(kW, kH, 8);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            brush->GetScanLine(y)[x] = (x + y) % 3 == 0 ? 200 : 0;
    TunePassJob job;
    Prepare(job, source);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < 4; ++c)
                Pixel(job.output, x, y)[c] = 4321;
    job.incrementalUpdate = 1;
    job.activeBrushIndex = 0;
    job.activeBrushMask = brush;
    job.anyLocal[kLocalSaturation] = 1; // local lists present
    job.maskWidth = kW, job.maskHeight = kH;
    ASSERT_GE(TuneRawPixels(job), 0);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // Mask rows count from the top, buffer rows from the bottom.
            const bool painted = brush->GetScanLine(y)[x] != 0;
            // The comparison works both ways: an unpainted pixel must still hold the marker, and a
            // painted one must have been written.
            EXPECT_EQ(Pixel(job.output, x, y)[0] == 4321, !painted) << x << ',' << y;
        }
}

// Contrast, fill light and recovery are all on, so the shared tables of each step are read by
// several threads at once.
TEST_F(TuneWorkerTest, OneAndEightThreadsGiveTheSameBytes)
{
    CDIBPtr source = Factory().GetDIB(kW, kH, 64);
    FillRandom(source, 7);
    settings.Exposure.Contrast = 30;
    settings.Exposure.FillLight = 0.4;
    settings.Exposure.HighlightRecovery = 0.3;
    std::vector<CDIBPtr> outputs;
    std::vector<long long> samples;
    for (int threads : {1, 8}) {
        omp_set_num_threads(threads);
        TunePassJob job;
        Prepare(job, source);
        // The values in the settings only shape the tables; these flags make the worker use them.
        job.contrast = job.fillLight = job.highlightRecovery = 1;
        job.sample = 1;
        job.reductionFactor = 3;
        // The early histogram is on in the second run only, so the test also shows that it changes
        // neither the pixels nor the number of samples.
        job.earlyHistogram = threads == 8;
        samples.push_back(TuneRawPixels(job));
        outputs.push_back(job.output);
    }
    omp_set_num_threads(omp_get_num_procs());
    EXPECT_EQ(samples[0], samples[1]);
    // Every third column and row is sampled, starting with the first: 13 columns times 8 rows
    // times 3 channels is 312.
    EXPECT_EQ(samples[0], 3LL * ((kW + 2) / 3) * ((kH + 2) / 3));
    EXPECT_EQ(std::memcmp(outputs[0]->GetBits(), outputs[1]->GetBits(),
                          static_cast<std::size_t>(outputs[0]->GetStride()) * kH),
              0);
}

TEST_F(TuneWorkerTest, DefringeSkipsGreyAndFarHues)
{
    // The four pixels are a grey, an orange-red, a magenta of hue 0.75 and a green. The mask of
    // 255 marks all of them as edges, so hue and saturation alone decide what changes.
    CDIBPtr source = Factory().GetDIB(4, 1, 64);
    const WORD pixels[4][3] = {
        {30000, 30000, 30000}, {40000, 12000, 10000}, {40000, 20000, 60000}, {9000, 40000, 10000}};
    for (int x = 0; x < 4; ++x)
        for (int c = 0; c < 3; ++c)
            Pixel(source, x, 0)[c] = pixels[x][c];
    CDIBPtr edge = Factory().GetDIB(4, 1, 8);
    std::memset(edge->GetScanLine(0), 255, 4);
    for (float centre : {0.8f, 1.05f}) {
        TunePassJob job;
        Prepare(job, source);
        tables->workingToOutput = IdentityMatrix(3, 3);
        // With the linear steps, the exposure and the working decode off, an untouched pixel
        // leaves with its input value, and any difference comes from defringing.
        job.linearPhase = 0;
        job.skipExposure = 1;
        tables->workingDecodeLut.clear();
        job.defringe = 1;
        job.edgeMask = edge;
        job.hueCentre = centre;
        job.defringeStrength = 5.0f;
        FillDefringeWeights(job.defringeWeight);
        ASSERT_GE(TuneRawPixels(job), 0);
        // Grey is never touched; at a centre of 1.05 an orange-red of hue 0.01 lies below the table.
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(Pixel(job.output, 0, 0)[c], pixels[0][c]);
        if (centre > 1.0f) {
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(Pixel(job.output, 1, 0)[c], pixels[1][c]);
        }
        // A magenta near the centre loses saturation.
        if (centre < 1.0f) {
            // The blue and green words start 60000 - 20000 = 40000 apart, so a smaller gap means
            // less saturation.
            EXPECT_LT(Pixel(job.output, 2, 0)[2] - Pixel(job.output, 2, 0)[1], 40000);
        }
    }
}

TEST(DefringeWeights, IndicesBelowTheTableWeighNothing)
{
    std::array<float, 256> w;
    FillDefringeWeights(w);
    EXPECT_FLOAT_EQ(w[128], 1.0f);
    // The weights are a bell curve around index 128: eight steps away the value is exp(-0.5),
    // about 0.61.
    EXPECT_FLOAT_EQ(w[120], static_cast<float>(std::exp(-64.0 / 128.0)));
    struct Case {
        float hue, centre, expected;
    };
    // A hue equal to the centre reads index 128, and one that lies 1.0 below it reads index 0.
    // With a centre of 1.05 a hue of 0.05 is thus the last to get a weight from the table, and
    // 0.01 falls below it and gets 0.
    for (const Case& t : {Case{0.8f, 0.8f, 1.0f}, Case{0.01f, 1.05f, 0.0f}, Case{-1.0f, 0.8f, 0.0f},
                          Case{-1.0f, 1.05f, 0.0f}, Case{0.05f, 1.05f, w[0]}})
        EXPECT_FLOAT_EQ(DefringeWeightAt(w, t.hue, t.centre), t.expected) << t.hue << ' ' << t.centre;
}

// On one thread the order is fixed: the first row is done, the report asks to stop, and the other
// 22 rows are skipped. That is why exact counts can be expected.
TEST_F(TuneWorkerTest, CancelSkipsTheRemainingRows)
{
    const CDIBPtr source = Gradient();
    TunePassJob job;
    const int calls = RunCancelledAtFirstReport(job, source, 1);
    EXPECT_EQ(job.cancel.load(), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(job.rowsDone.load(), 1);
}

// On many threads a small job may be done before the calling thread takes rows: it still hears
// of the job and can cancel it.
TEST_F(TuneWorkerTest, ManyThreadsStillReportAndCancel)
{
    const CDIBPtr source = Gradient();
    TunePassJob job;
    const int calls = RunCancelledAtFirstReport(job, source, 8);
    EXPECT_EQ(job.cancel.load(), 1);
    // Only a lower bound holds here, because how many rows finish before the stop depends on the
    // scheduling.
    EXPECT_GE(calls, 1);
}

// Extreme, infinite and NaN settings must still give tables whose entries are valid indices, as
// the worker uses 16-bit values to index the next table. The test asks for bounds and a finished
// run, not for particular tones.
TEST_F(TuneWorkerTest, OutOfRangeSettingsStayInsideTheTables)
{
    struct Case {
        double ev, highlight, fill;
        int contrast;
    };
    const Case cases[] = {
        {7.5, 40.0, 0.6, 90}, {-20.0, 1e9, -3.0, -500}, {NAN, NAN, NAN, 0}, {INFINITY, 2.0, 50.0, 100}};
    const CDIBPtr source = Gradient();
    for (const Case& t : cases) {
        settings.Exposure.Exposure = t.ev;
        settings.Exposure.HighlightRecovery = t.highlight;
        settings.Exposure.FillLight = t.fill;
        settings.Exposure.Contrast = t.contrast;
        TunePassJob job;
        Prepare(job, source);
        // A comparison with NaN is false, so recovery stays off in the NaN case.
        job.highlightRecovery = t.highlight > 0.0;
        job.fillLight = job.contrast = 1;
        job.exposure = std::exp2(t.ev);
        for (const std::int32_t v : tables->highlightLut)
            ASSERT_TRUE(v >= 0 && v <= 65535) << t.highlight;
        EXPECT_GE(TuneRawPixels(job), 0) << t.ev;
    }
}

// Each case starts from a job that would run and spoils one condition, so the -1 can be traced to
// that condition.
TEST_F(TuneWorkerTest, JobsThatCannotRun)
{
    const CDIBPtr source = Gradient();
    struct Case {
        const char* what;
        void (*spoil)(TunePassJob&);
    };
    const Case cases[] = {
        {"no source", [](TunePassJob& j) { j.source = CDIBPtr(); }},
        {"no tables", [](TunePassJob& j) { j.tables = nullptr; }},
        {"rectangle past the output", [](TunePassJob& j) { j.processRect.right += 1; }},
        {"empty rectangle", [](TunePassJob& j) { j.processRect.bottom = j.processRect.top; }},
        {"mask scale 0", [](TunePassJob& j) { j.maskScale = 0.0; }},
        {"local exposure without its tables", [](TunePassJob& j) { j.anyLocal[kLocalExposure] = 1; }},
    };
    for (const Case& t : cases) {
        TunePassJob job;
        Prepare(job, source);
        t.spoil(job);
        EXPECT_EQ(TuneRawPixels(job), -1) << t.what;
    }
}

// The worker's output pinned by hash over a table of jobs (both precisions, mixing camera and
// output matrices with clipped highlights, fill light, highlight recovery and contrast; one job or
// the RAW road's two passes, with and without sampled rows), so a faster pixel loop keeps every byte.
TEST_F(TuneWorkerTest, PinsKeepEveryByte)
{
    CDIBPtr source = Factory().GetDIB(kW, kH, 64);
    // The pinned hashes belong to this seed and this picture size; a change to either calls for
    // new ones.
    FillRandom(source, 11);
    struct Case {
        const char* name;
        int singlePrecision;
        bool mixing;
        double exposure;
        bool fillAndRecovery;
        bool twoPasses; ///< exposure and the camera steps first, the adjustments on that result
        bool sampled;   ///< every third row and column sampled for the histograms and the reduced copy
        std::uint64_t hash;
    };
    // Equal hashes are part of the test. Sampling rows or splitting the work into two passes must
    // not change the bytes, so those cases repeat the hash of the plain run with the same
    // precision. Single and double precision agree for the defaults but not once the matrices mix
    // channels.
    const Case cases[] = {
        {"defaults, single", 1, false, 1.0, false, false, false, 0xf456a06f5e2ae477},
        {"defaults, double", 0, false, 1.0, false, false, false, 0xf456a06f5e2ae477},
        {"mixing, clipped, single", 1, true, 1.7, false, false, false, 0x1eb3cb2fba7414b1},
        {"mixing, clipped, double", 0, true, 1.7, false, false, false, 0xb2d34fad416b7b13},
        {"fill and recovery, single", 1, true, 1.2, true, false, false, 0x865fdcdaa3c973e8},
        {"mixing, clipped, double, sampled", 0, true, 1.7, false, false, true, 0xb2d34fad416b7b13},
        {"mixing, clipped, double, two passes", 0, true, 1.7, false, true, false, 0xb2d34fad416b7b13},
        {"mixing, clipped, single, two passes, sampled", 1, true, 1.7, false, true, true, 0x1eb3cb2fba7414b1},
        {"fill and recovery, double, two passes", 0, true, 1.2, true, true, false, 0xc9ebba738d5ed34b},
    };
    for (const Case& c : cases) {
        settings.Exposure.Contrast = 25;
        settings.Exposure.FillLight = c.fillAndRecovery ? 0.4 : 0.0;
        settings.Exposure.HighlightRecovery = c.fillAndRecovery ? 0.3 : 0.0;
        // Runs one pass and answers its output. The pass number matters only in the cases with two
        // passes.
        auto run = [&](const CDIBPtr& from, int pass) {
            TunePassJob job;
            Prepare(job, from);
            if (c.mixing) {
                dng_matrix camera(3, 3), output(3, 3);
                // The rows of both matrices add up to 1, so greys stay grey. The negative entries
                // push saturated colours below 0 or above full scale, which brings the clamping
                // into play.
                const double cm[3][3] = {{1.3, -0.2, -0.1}, {-0.15, 1.25, -0.1}, {0.05, -0.3, 1.25}};
                const double om[3][3] = {{1.2, -0.1, -0.1}, {-0.05, 1.1, -0.05}, {0.0, -0.2, 1.2}};
                for (std::uint32_t r = 0; r < 3; ++r)
                    for (std::uint32_t k = 0; k < 3; ++k)
                        camera(r, k) = cm[r][k], output(r, k) = om[r][k];
                // Set after Prepare, so that it does not replace them with matrices derived from
                // the settings.
                tables->cameraToWorking = camera;
                tables->workingToOutput = output;
            }
            job.singlePrecision = c.singlePrecision;
            job.exposure = c.exposure;
            job.contrast = 1;
            job.fillLight = job.highlightRecovery = c.fillAndRecovery ? 1 : 0;
            if (c.twoPasses) {
                // The first pass does the exposure and the linear steps. The second must skip the
                // exposure, or it would be applied twice.
                job.skipExposure = pass == 2 ? 1 : 0;
                job.linearPhase = pass == 1 ? 1 : 0;
                job.adjustmentPhase = pass == 2 ? 1 : 0;
            }
            if (c.sampled) {
                job.sample = 1;
                job.reductionFactor = 3;
                job.reducedWanted = 1;
                // Rounded up to 13 by 8 pixels, so the incomplete blocks at the right and the end
                // still have a place.
                job.reduced = Factory().GetDIB((kW + 2) / 3, (kH + 2) / 3, 64);
                job.histogramB.resize(1);
            }
            EXPECT_GE(TuneRawPixels(job), 0) << c.name;
            return job.output;
        };
        CDIBPtr output = run(source, 1);
        // The second pass reads the output of the first and writes to a new picture.
        if (c.twoPasses)
            output = run(output, 2);
        // Each byte is mixed in by xor and then a multiplication, low byte before high byte. The
        // order counts, so swapped pixels or channels change the hash, and unsigned overflow
        // simply wraps.
        std::uint64_t hash = 14695981039346656037ULL;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                for (int k = 0; k < 4; ++k) {
                    const WORD v = Pixel(output, x, y)[k];
                    hash = (hash ^ (v & 0xFF)) * 1099511628211ULL;
                    hash = (hash ^ (v >> 8)) * 1099511628211ULL;
                }
        // A mismatch prints the new hash in hexadecimal, in the form the table uses.
        EXPECT_EQ(hash, c.hash) << c.name << " 0x" << std::hex << hash;
    }
}
