/*
 * Checks the rules that CImageFilter::Apply keeps for its filters: format conversion, splitting
 * into strips, cancelling and copying flags. CRowMix is a fake filter whose output depends on the
 * row number, and it records in global atomics what it was given and whether it ran whole. Tests
 * set the number of processors through ProcessorCount, reset the counters and then call Apply, so
 * the order of these steps matters. The last test compares the constants of the real filter
 * classes with a table.
 */
#include "ImagingTestSupport.h"

#include "imaging/CGamma.h"
#include "imaging/CGaussianBlur.h"
#include "imaging/CImageFilter.h"
#include "imaging/CResample.h"
#include "imaging/filters/adjust/CChannelMixer.h"
#include "imaging/filters/adjust/CColorCast.h"
#include "imaging/filters/adjust/CColorize.h"
#include "imaging/filters/adjust/CCurves.h"
#include "imaging/filters/adjust/CDespeckle.h"
#include "imaging/filters/adjust/CFreeAngleRotate.h"
#include "imaging/filters/adjust/CLocalContrastEnhancement.h"
#include "imaging/filters/adjust/CMedian.h"
#include "imaging/filters/adjust/CPyramidNLMDenoise.h"
#include "imaging/filters/adjust/CSaturation.h"
#include "imaging/filters/adjust/CUnsharpMask.h"
#include "imaging/filters/adjust/CVignette.h"
#include "imaging/filters/blur/CBlinds.h"
#include "imaging/filters/blur/CDauber.h"
#include "imaging/filters/blur/CDiffuseGlow.h"
#include "imaging/filters/blur/CEmboss.h"
#include "imaging/filters/blur/CFurryEdges.h"
#include "imaging/filters/blur/CMagicWandSelector.h"
#include "imaging/filters/blur/CNegative.h"
#include "imaging/filters/blur/CPixelate.h"
#include "imaging/filters/blur/CRipple.h"
#include "imaging/filters/blur/CScatteredTiles.h"
#include "imaging/filters/blur/CShift.h"
#include "imaging/filters/blur/CSpread.h"
#include "imaging/filters/blur/CStainedGlass.h"
#include "imaging/filters/blur/CSwirl.h"
#include "imaging/filters/blur/CWeave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <omp.h>

using orquil::test::FillRandom;
using orquil::test::ImagingTest;

namespace {

// Types no filter of the program registers: taking a real one (the RGB filter's 39, split tone's
// 43) let a later test's strips run these fakes when the tests ran in another order.
constexpr int kSeparateType = 27;
// Differs from the type above in WritesSharedOutput: strips of this one write into a common
// picture, while strips of the other return pictures of their own.
constexpr int kSharedType = 28;

class CRowMixParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CRowMixParams>(*this); }
};

std::atomic<int> g_wholeRuns{0};
// The pixel format Run was handed, which shows whether Apply converted the input. It is atomic
// because several strips may store it at once, all with the same value.
std::atomic<int> g_seenFormat{0};
std::atomic<int> g_fullHeight{0}; // a run over this many rows with its own output is a whole run

// Each output byte is the input byte plus the memory row it belongs to, so a strip that stitches a
// row into the wrong place shows. The shared-output form writes only its rows, through the usual
// parallel row loop with its continue flag.
class CRowMix : public CImageFilter {
public:
    // The order of the formats is kept, since the conversion picks from the list in order.
    explicit CRowMix(int type, std::vector<int> formats = {PF_RGB24, PF_RGB64}) : m_type(type)
    {
        m_acceptedFormats = std::move(formats);
    }
    int GetFilterType() const override { return m_type; }
    int SupportsStrips() const override { return 1; }
    int WritesSharedOutput() const override { return m_type == kSharedType ? 1 : 0; }

    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override
    {
        g_seenFormat = input->GetPixelFormat();
        int first = 0, end = input->GetHeight();
        // With a shared picture the filter must stay within firstRow and endRow, because other
        // threads fill the remaining rows of the same memory. Without one it makes an output as
        // high as its own input.
        if (params.outputDIB) {
            output = params.outputDIB;
            first = params.firstRow;
            end = std::min(params.endRow, input->GetHeight());
        } else {
            output = CDIBFactory::Acquire()->GetDIB(input->GetWidth(), input->GetHeight(), input->GetBitCount(),
                                                    input->GetNumColors(), input->GetPalette());
            // A strip's input is lower than the full picture, so only a run over the complete
            // height is counted as whole.
            if (input->GetHeight() == g_fullHeight)
                ++g_wholeRuns;
        }
        if (!output)
            return output;
        const std::size_t bytes = input->GetWidth() * static_cast<std::size_t>(input->GetBitCount() / 8);
        std::atomic<int> go{1};
#pragma omp parallel for schedule(static)
        for (int y = first; y < end; ++y) {
            // An OpenMP loop may not be left with break, so once the flag falls the remaining rows
            // are passed over one by one.
            if (!go.load(std::memory_order_relaxed))
                continue;
            const BYTE* from = input->GetScanLine(y);
            BYTE* to = output->GetScanLine(y);
            // In a separate strip y starts again at 0, and rowOrigin adds the rows above it. Row 5
            // of a strip that begins at row 20 gets 25, just as row 25 does in a whole run. The
            // sum wraps at 256 in both cases, so the comparison still holds.
            for (std::size_t i = 0; i < bytes; ++i)
                to[i] = static_cast<BYTE>(from[i] + y + params.rowOrigin);
            // Only thread 0 of the loop reports, so one run never calls the progress function from
            // two threads at a time.
            if (omp_get_thread_num() == 0 && params.progress &&
                !params.progress(params.progressUser, y, input->GetHeight()))
                go.store(0, std::memory_order_relaxed);
        }
        // Some rows were skipped, so the half-filled picture is dropped and an empty handle tells
        // the caller that the run was stopped.
        if (!go.load())
            output = CDIBPtr();
        return output;
    }

private:
    int m_type;
};

// Tells the framework how to make a CRowMix for each type number, which the strip threads need to
// create their own instances. The global object registers at program start, and tests make another
// one to claim the numbers again.
struct Registration {
    Registration()
    {
        RegisterStripFilter(kSeparateType,
                            [] { return std::unique_ptr<CImageFilter>(std::make_unique<CRowMix>(kSeparateType)); });
        RegisterStripFilter(kSharedType,
                            [] { return std::unique_ptr<CImageFilter>(std::make_unique<CRowMix>(kSharedType)); });
    }
} g_registration;

int StopAtOnce(void*, int, int)
{
    return 0;
}

// Forces a processor count for one scope, so that splitting does not depend on the machine. The
// destructor sets it back to 0, which keeps the forced value out of later cases.
struct ProcessorCount {
    explicit ProcessorCount(int count) { SetFilterProcessorCountForTest(count); }
    ~ProcessorCount() { SetFilterProcessorCountForTest(0); }
};

// Two empty handles count as different, so a pair of failed runs cannot pass as equal. The
// comparison covers only the bytes that hold pixels, rounded up: 9 pixels of 24 bits are 27 bytes,
// and the padding after them may differ.
bool SamePixels(const CDIBPtr& a, const CDIBPtr& b)
{
    if (!a || !b || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() ||
        a->GetBitCount() != b->GetBitCount())
        return false;
    const std::size_t bytes = (a->GetWidth() * static_cast<std::size_t>(a->GetBitCount()) + 7) / 8;
    for (int y = 0; y < a->GetHeight(); ++y)
        if (std::memcmp(a->GetScanLine(y), b->GetScanLine(y), bytes) != 0)
            return false;
    return true;
}

} // namespace

TEST_F(ImagingTest, ApplyFollowsTheFilterConventions)
{
    // Real filters of these type numbers register themselves when first made: take them back.
    const Registration registration;
    const auto palette = orquil::test::ColourPalette(256);
    // The two expected formats and expectWhole are read only when expectResult is true; in rows
    // that expect no picture they have no effect.
    struct Case {
        const char* name;
        int type;
        int bits;
        int height;
        int processors;
        int formatSwitch;
        std::vector<int> formats;
        bool cancel;
        bool expectResult;
        int expectFormat;
        int expectSeenFormat;
        bool expectWhole;
    };
    // The first case has 4 processors and still runs whole because of its 19 rows, whereas the
    // conversion cases use 1 processor so that splitting stays out of them. The stop cases repeat
    // the same cancel for a whole run, for separate strips and for a shared output, since each has
    // its own way of dropping the result.
    const Case cases[] = {
        {"under 20 rows runs whole", kSeparateType, 24, 19, 4, 1, {PF_RGB24}, false, true, PF_RGB24, PF_RGB24, true},
        {"palette runs on 24 bits and comes back", kSeparateType, 8, 30, 1, 1, {PF_RGB24, PF_RGB64}, false, true,
         PF_PALETTE8, PF_RGB24, true},
        {"32 bits into 24 only is null", kSeparateType, 32, 30, 1, 1, {PF_RGB24}, false, false, 0, 0, true},
        {"switch off hands the input over", kSeparateType, 32, 30, 1, 0, {PF_RGB24}, false, true, PF_RGB32,
         PF_RGB32, true},
        {"stop at the first row whole", kSeparateType, 24, 40, 1, 1, {PF_RGB24}, true, false, 0, 0, true},
        {"stop at the first row in strips", kSeparateType, 24, 40, 4, 1, {PF_RGB24}, true, false, 0, 0, false},
        {"stop at the first row shared", kSharedType, 24, 40, 4, 1, {PF_RGB24}, true, false, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessorCount processors(c.processors);
        CDIBPtr input = c.bits == 8 ? Factory().GetDIB(8, c.height, 8, 256, palette.data())
                                    : Factory().GetDIB(8, c.height, c.bits);
        FillRandom(input, 4);
        // A flag set on the input has to be found on the result, even when the picture was
        // converted on the way.
        input->AddFlags(0x100);
        CRowMix filter(c.type, c.formats);
        CRowMixParams params;
        params.formatSwitch = c.formatSwitch;
        if (c.cancel)
            params.progress = &StopAtOnce;
        // The counters are global and carry over from the previous case, so they are reset before
        // Apply. g_fullHeight must be set by then too, or whole runs are not recognised.
        g_wholeRuns = 0;
        g_seenFormat = 0;
        g_fullHeight = c.height;
        CDIBPtr output;
        const CDIBPtr result = filter.Apply(output, input, params);
        EXPECT_EQ(static_cast<bool>(result), c.expectResult);
        // Apply gives its result twice, as return value and through the first argument, and both
        // must agree, also when they are empty.
        EXPECT_TRUE(output == result);
        if (c.expectResult) {
            EXPECT_EQ(result->GetPixelFormat(), c.expectFormat);
            EXPECT_EQ(g_seenFormat.load(), c.expectSeenFormat);
            EXPECT_EQ(result->GetFlags() & 0x100, 0x100u);
            EXPECT_EQ(g_wholeRuns.load(), c.expectWhole ? 1 : 0);
        }
    }
}

TEST_F(ImagingTest, StripsEqualTheWholeRun)
{
    const Registration registration;
    for (int type : {kSeparateType, kSharedType}) {
        for (int bits : {24, 64}) {
            // 61 rows cannot be divided evenly by 2 or 4, so the strips have unequal heights and a
            // wrong row offset shows. The width of 9 gives 24-bit rows of 27 bytes, which need
            // padding.
            CDIBPtr input = Factory().GetDIB(9, 61, bits);
            FillRandom(input, 8);
            CRowMixParams whole;
            // Switching threads off gives the reference picture from one pass over all rows.
            whole.multiThread = 0;
            CDIBPtr output;
            const CDIBPtr expected = CRowMix(type).Apply(output, input, whole);
            ASSERT_TRUE(expected);
            for (int strips : {2, 4}) {
                SCOPED_TRACE(testing::Message() << type << " " << bits << " " << strips);
                ProcessorCount processors(strips);
                g_wholeRuns = 0;
                g_fullHeight = 61;
                CRowMixParams params;
                CDIBPtr split;
                EXPECT_TRUE(SamePixels(CRowMix(type).Apply(split, input, params), expected));
                // Equal pixels alone would also come from a run that was never split, so the
                // counter has to confirm that no pass covered the whole height.
                EXPECT_EQ(g_wholeRuns.load(), 0) << "ran in strips";
            }
        }
    }
}

// What the framework reads of each filter class: the number its strip threads make it by, its name,
// how it may be split, and the formats it is handed, in the order the conversion picks from.
struct FilterConstants {
    int type, nameId, strips, shared, overlap;
    std::vector<int> formats;
    int threadCap;
};

// Derives from the filter under test so that Read can reach members meant for subclasses, such as
// m_acceptedFormats and m_threadCap. The overlap is asked for with 100 and default parameters, and
// the table below holds only for those arguments.
template <class F>
class ConstantsOf : public F {
public:
    FilterConstants Read() const
    {
        const CRowMixParams params;
        return {this->GetFilterType(),        this->GetNameResourceID(),
                this->SupportsStrips(),       this->WritesSharedOutput(),
                this->GetStripOverlap(100, params), this->m_acceptedFormats,
                this->m_threadCap};
    }
};

// Pairs the name with a function instead of a value, so the filter is made only when its case runs
// and the name is already in the trace.
template <class F>
std::pair<const char*, std::function<FilterConstants()>> Row(const char* name)
{
    return {name, [] { return ConstantsOf<F>().Read(); }};
}

TEST_F(ImagingTest, EveryFilterClassCarriesItsConstants)
{
    struct Case {
        std::pair<const char*, std::function<FilterConstants()>> filter;
        FilterConstants expected;
    };
    // The numbers stand in the order of FilterConstants. CEmboss, for example, is type 13 with
    // name 8150, can be split, does not share its output, and needs an overlap of 3. CSwirl has 1,
    // 1, 0 there: split, shared and without overlap. A type number changed in a filter has to be
    // changed here as well.
    const Case cases[] = {
        {Row<CResample>("CResample"), {7, 8162, 0, 0, 0, {72, 40, 48}, 2}},
        {Row<CFreeAngleRotate>("CFreeAngleRotate"), {21, 8151, 0, 0, 0, {72, 40, 48}, -1}},
        {Row<CGamma>("CGamma"), {0, 8134, 0, 0, 0, {65, 129, 68, 132, 72, 136, 37, 40}, -1}},
        {Row<CChannelMixer>("CChannelMixer"), {26, 8139, 0, 0, 0, {40, 48}, -1}},
        {Row<CColorCast>("CColorCast"), {0, 8134, 0, 0, 0, {40, 48}, -1}},
        {Row<CSaturation>("CSaturation"), {29, 8165, 1, 0, 0, {40, 48}, -1}},
        {Row<CCurves>("CCurves"), {41, 8145, 0, 0, 0, {40, 48}, -1}},
        {Row<CDespeckle>("CDespeckle"), {0, 8134, 0, 0, 0, {72, 40, 48}, -1}},
        {Row<CMedian>("CMedian"), {31, 8155, 1, 1, 0, {72, 80, 40, 48}, -1}},
        {Row<CPyramidNLMDenoise>("CPyramidNLMDenoise"), {51, 8159, 0, 0, 0, {40, 48, 72, 80}, -1}},
        {Row<CColorize>("CColorize"), {18, 8141, 1, 0, 0, {72, 40}, -1}},
        {Row<CLocalContrastEnhancement>("CLocalContrastEnhancement"), {0, 8134, 0, 0, 0, {72, 80, 40, 48}, -1}},
        {Row<CUnsharpMask>("CUnsharpMask"), {40, 8134, 0, 0, 0, {72, 80, 40, 48}, -1}},
        {Row<CVignette>("CVignette"), {0, 8134, 0, 0, 0, {40}, -1}},
        {Row<CGaussianBlur>("CGaussianBlur"), {10, 8152, 0, 0, 0, {40, 48, 72, 80}, -1}},
        {Row<CNegative>("CNegative"), {0, 8179, 0, 0, 0, {40, 48, 65, 129, 68, 132, 72, 136}, -1}},
        {Row<CFurryEdges>("CFurryEdges"), {0, 8175, 0, 0, 0, {40}, -1}},
        {Row<CWeave>("CWeave"), {35, 8193, 0, 0, 0, {40}, -1}},
        {Row<CDauber>("CDauber"), {5, 8146, 0, 0, 0, {40}, -1}},
        {Row<CShift>("CShift"), {0, 8188, 0, 0, 0, {40}, -1}},
        {Row<CScatteredTiles>("CScatteredTiles"), {34, 8186, 0, 0, 0, {40}, -1}},
        {Row<CBlinds>("CBlinds"), {0, 8173, 0, 0, 0, {40}, -1}},
        {Row<CSwirl>("CSwirl"), {19, 8169, 1, 1, 0, {40}, -1}},
        {Row<CEmboss>("CEmboss"), {13, 8150, 1, 0, 3, {40}, -1}},
        {Row<CPixelate>("CPixelate"), {0, 8184, 0, 0, 0, {40}, -1}},
        {Row<CRipple>("CRipple"), {6, 8164, 1, 1, 0, {40}, -1}},
        {Row<CSpread>("CSpread"), {0, 8134, 0, 0, 0, {40}, -1}},
        {Row<CStainedGlass>("CStainedGlass"), {0, 8189, 0, 0, 0, {40}, -1}},
        {Row<CMagicWandSelector>("CMagicWandSelector"), {0, 8134, 0, 0, 0, {40}, -1}},
        {Row<CDiffuseGlow>("CDiffuseGlow"), {0, 8134, 0, 0, 0, {40}, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter.first);
        const FilterConstants got = c.filter.second();
        EXPECT_EQ(got.type, c.expected.type);
        EXPECT_EQ(got.nameId, c.expected.nameId);
        EXPECT_EQ(got.strips, c.expected.strips);
        EXPECT_EQ(got.shared, c.expected.shared);
        EXPECT_EQ(got.overlap, c.expected.overlap);
        // The vectors are compared element by element, so the same formats in another order fail
        // too; a different order could make Apply convert to another format.
        EXPECT_EQ(got.formats, c.expected.formats);
        EXPECT_EQ(got.threadCap, c.expected.threadCap);
    }
}
