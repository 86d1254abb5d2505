/*
 * Repaints each pixel with the mean colour of the commonest brightness class around it.
 * OilPaintRows first reduces the input to a map of class numbers, then goes over each window
 * twice, once to count classes and once to average the winning one, before OilPaintBoost adjusts
 * the result. Run supplies the output picture and drops it if the worker returns 0. The
 * constructor also registers the filter for strip processing, where GetStripOverlap states how
 * many neighbouring rows a strip needs.
 */
#include "imaging/filters/blur/COilPaint.h"

#include "imaging/filters/blur/FilterOutput.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

using namespace orquil::imaging;

COilPaint::COilPaint()
{
    static std::once_flag registered;
    // The registered lambda constructs further COilPaint objects; the once flag keeps their
    // constructors from registering again.
    std::call_once(registered, [] {
        RegisterStripFilter(17, [] { return std::unique_ptr<CImageFilter>(std::make_unique<COilPaint>()); });
    });
}
COilPaint::~COilPaint() = default;

int COilPaint::GetStripOverlap(int, const CFilterParams& params) const
{
    const auto* block = dynamic_cast<const COilPaintParams*>(&params);
    // A window reaches Radius rows up and down, so a strip needs that many extra rows. A negative
    // radius counts as 0, as it does in OilPaintRows.
    return block ? std::max(block->Radius, 0) : 0;
}

// In each case classes times 2 to the power of shift is 256, so a brightness byte shifted right
// stays below classes. Levels 10 gives 16 classes and shift 4, which takes brightness 255 to class
// 15. Settings above 255 fall back to 8 classes.
void OilPaintClasses(int levels, int* classes, int* shift)
{
    struct Step {
        int upTo, classes, shift;
    } const steps[] = {{2, 2, 7}, {4, 4, 6}, {8, 8, 5}, {16, 16, 4}, {32, 32, 3}, {64, 64, 2}, {128, 128, 1}, {255, 256, 0}};
    for (const Step& s : steps)
        if (levels <= s.upTo) {
            *classes = s.classes, *shift = s.shift;
            return;
        }
    *classes = 8, *shift = 5;
}

void OilPaintBoost(BYTE* bgr, int boost)
{
    if (boost == 0)
        return;
    const long long e = boost;
    // The channel that leads, pushed further; held inside 0..255 rather than wrapping round.
    const auto push = [e](BYTE& v, long long strong, long long weak) {
        long long n = v;
        // The push weakens as the channel nears the end it moves towards. With boost 3 on blue,
        // 120 gains 30 and 150 gains 15, while 180 and above stay as they are. A negative boost
        // mirrors this with limits 100 and 60.
        if ((v < 140 && e > 0) || (v > 100 && e < 0))
            n += strong * e;
        else if ((v < 180 && e > 0) || (v > 60 && e < 0))
            n += weak * e;
        v = static_cast<BYTE>(std::clamp<long long>(n, 0, 255));
    };
    BYTE& blue = bgr[0];
    BYTE& green = bgr[1];
    BYTE& red = bgr[2];
    // Blue must lead both others strictly, and red must exceed green; remaining ties go to green,
    // so a neutral grey has its green pushed.
    if (red < blue && green < blue)
        push(blue, 10, 5);
    else if (green < red)
        push(red, 6, 3);
    else
        push(green, 3, 1);
}

int OilPaintRows(const CDIBPtr& output, const CDIBPtr& input, const COilPaintParams& params)
{
    if (!output || !input || input->GetBitCount() != 24 || output->GetBitCount() != 24 || !input->GetHeader() ||
        input->GetHeader()->biCompression != 0 || output->GetWidth() != input->GetWidth() ||
        output->GetHeight() != input->GetHeight())
        return 0;
    int classes = 0, shift = 0;
    OilPaintClasses(params.Levels, &classes, &shift);
    const int width = input->GetWidth(), height = input->GetHeight();
    std::vector<BYTE> map;
    try {
        map.resize(static_cast<std::size_t>(width) * height);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    for (int y = 0; y < height; ++y) {
        const BYTE* in = input->GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            const BYTE* p = in + 3 * x;
            // The weights 2, 5 and 1 add up to 8, so the shift by 3 returns to 0..255. Red 200,
            // green 100, blue 40 gives 940 >> 3 = 117, which is class 3 at shift 5.
            map[static_cast<std::size_t>(y) * width + x] = static_cast<BYTE>(((2 * p[2] + 5 * p[1] + p[0]) >> 3) >> shift);
        }
    }
    // The radius is widened so that y + r and x + r cannot overflow for a very large setting.
    const long long r = std::max(params.Radius, 0);
    int counts[256];
    for (int y = 0; y < height; ++y) {
        const int top = static_cast<int>(std::max<long long>(y - r, 0));
        const int bottom = static_cast<int>(std::min<long long>(y + r, height - 1));
        BYTE* out = output->GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            const int left = static_cast<int>(std::max<long long>(x - r, 0));
            const int right = static_cast<int>(std::min<long long>(x + r, width - 1));
            // Clearing only the first classes counters is enough, since the map holds no larger
            // number.
            std::fill(counts, counts + classes, 0);
            for (int wy = top; wy <= bottom; ++wy) {
                const BYTE* m = &map[static_cast<std::size_t>(wy) * width];
                for (int wx = left; wx <= right; ++wx)
                    ++counts[m[wx]];
            }
            int dominant = 0;
            // The strict comparison lets the darker class win a tie.
            for (int c = 1; c < classes; ++c)
                if (counts[c] > counts[dominant])
                    dominant = c;
            long long sum[3] = {0, 0, 0};
            long long n = 0;
            for (int wy = top; wy <= bottom; ++wy) {
                const BYTE* m = &map[static_cast<std::size_t>(wy) * width];
                const BYTE* in = input->GetScanLine(wy);
                for (int wx = left; wx <= right; ++wx)
                    if (m[wx] == dominant) {
                        sum[0] += in[3 * wx], sum[1] += in[3 * wx + 1], sum[2] += in[3 * wx + 2];
                        ++n;
                    }
            }
            BYTE* o = out + 3 * x;
            for (int c = 0; c < 3; ++c)
                o[c] = static_cast<BYTE>(n ? sum[c] / n : 0);
            // The boost changes the output pixel only; later windows still average the untouched
            // input.
            OilPaintBoost(o, params.Smoothness);
        }
        if (params.progress && !params.progress(params.progressUser, y, height))
            return 0;
    }
    return 1;
}

CDIBPtr COilPaint::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    CurrentInputScope scope(m_currentSource, input);
    output = CDIBPtr();
    auto* block = dynamic_cast<COilPaintParams*>(&params);
    if (!block || !input)
        return output;
    CDIBPtr result = NewOutputLike(input);
    if (result && OilPaintRows(result, input, *block))
        output = result;
    return output;
}
