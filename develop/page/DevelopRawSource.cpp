// The RAW data of a picture for the develop page: the decoder's record read by its layout, and the
// view-sized linear copy of the mosaic the previews develop.

#include "develop/page/DevelopRawSource.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/develop/CDevelopProcessor.h"
#include "imaging/develop/DevelopStageOperations.h"
#include "imaging/develop/raw/CDemosaik.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The record's fields: flag bits and byte offsets.
constexpr std::uint32_t kHasText = 0x1;
// Each bit says that its fields are filled. ReadRawDecodeRecord reads a field only when its bit is
// set, and refuses a record without kHasRenderHead.
constexpr std::uint32_t kHasMultipliers = 0x2;
constexpr std::uint32_t kHasRenderHead = 0x4;
constexpr std::uint32_t kHasCamera = 0x8;
constexpr std::uint32_t kHasOrientation = 0x10;
constexpr std::uint32_t kHasRenderParams = 0x40;
constexpr std::uint32_t kHasWideMultipliers = 0x80;
constexpr std::uint32_t kHasColorMatrices = 0x100;
constexpr std::size_t kTextAt = 8;
constexpr std::size_t kMultipliersAt = 16;
constexpr std::size_t kColorMatrix1At = 32;
// A matrix is nine doubles, 72 bytes: the first runs from 32 to 104, the second from 104 to 176,
// where the lights begin.
constexpr std::size_t kColorMatrix2At = 104;
constexpr std::size_t kIlluminant1At = 176;
constexpr std::size_t kIlluminant2At = 180;
constexpr std::size_t kRenderHeadAt = 224;
constexpr std::size_t kCameraValuesAt = 256;
constexpr std::size_t kMakeAt = 276;
// A name takes 255 two-byte units, 510 bytes, so 276 + 510 gives 786 and 786 + 510 gives the lens
// name's 1296.
constexpr std::size_t kModelAt = 786;
constexpr std::size_t kLensAt = 1296;
constexpr std::size_t kNameRoom = 255;
constexpr std::size_t kOrientationAt = 1848;
constexpr std::size_t kMirroredAt = 1852;
constexpr std::size_t kRenderParamsAt = 1920;
constexpr std::size_t kWideMultipliersAt = 1928;
// Four doubles from 1928 end exactly here, so one check against this size covers every fixed
// offset above.
constexpr std::size_t kRecordSize = 1960;
/// The largest develop text taken from a record.
constexpr std::size_t kTextLimit = 1u << 20;

// These bits travel on the bitmap itself. This one tells DemosaicCameraMosaic and
// MakeDevelopViewSource that no mosaic step is due any more.
constexpr DWORD kFlagDemosaiced = 32;
constexpr DWORD kFlagLensCorrected = 1;

// Copying the bytes keeps the read well defined whatever the record's alignment. Nothing is
// checked here: the caller must have made sure that the offset lies inside the record.
template <class T>
T ReadAt(const BYTE* record, std::size_t offset)
{
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

// Stops at the first zero or after kNameRoom units, so a name without a terminator does not run
// into the next field.
std::u16string ReadName(const BYTE* record, std::size_t offset)
{
    std::u16string name;
    for (std::size_t i = 0; i < kNameRoom; ++i) {
        const auto c = ReadAt<char16_t>(record, offset + 2 * i);
        if (c == 0)
            break;
        name.push_back(c);
    }
    return name;
}

/// The colour channel of memory row y, column x of the pattern: its index, second green as green.
int SiteChannel(std::uint32_t pattern, int y, int x)
{
    // Two bits a site, two sites a row, eight rows before the pattern repeats. With pattern
    // 0x94949494, row 0 gives 0 and 1 and row 1 gives 1 and 2; row 3, column 1 reads the bits from
    // 14 up.
    const int index = static_cast<int>((pattern >> ((((y << 1) & 14) | (x & 1)) << 1)) & 3);
    return index == 3 ? 1 : index;
}

/// A colour matrix of the record (XYZ to camera, rows of three) with its light; false for an absent
/// light or an entry that is no number or absurdly large.
bool ReadColorMatrix(const BYTE* record, std::size_t matrixAt, std::size_t lightAt, dng_matrix& matrix,
                     std::uint32_t& light)
{
    const auto code = ReadAt<std::int32_t>(record, lightAt);
    if (code <= 0 || code > 255)
        return false;
    dng_matrix m(3, 3);
    bool any = false;
    for (std::uint32_t r = 0; r < 3; ++r)
        for (std::uint32_t c = 0; c < 3; ++c) {
            // Rows follow each other: row 1, column 2 lies 8 * 5 = 40 bytes into the matrix.
            const auto v = ReadAt<double>(record, matrixAt + 8 * (3 * r + c));
            if (!std::isfinite(v) || std::fabs(v) > 1e4)
                return false;
            any = any || v != 0.0;
            m(r, c) = v;
        }
    // Nine zeros count as an absent matrix, even with a valid light.
    if (!any)
        return false;
    // The outputs are written only now, after all nine entries have passed, so a refused matrix
    // leaves them as they were.
    matrix = m;
    light = static_cast<std::uint32_t>(code);
    return true;
}

// Shared by the float and the double multipliers. Zero, negative, infinite and not-a-number values
// fail, and the caller then falls back to another value.
bool ValidMultiplier(double v)
{
    return std::isfinite(v) && v > 0.0 && v < 1e4;
}

} // namespace

bool DevelopRawSource::IsUsable() const
{
    // The 64 bits matter because the loops here step through a row by four 16-bit words a site;
    // two by two is the smallest bitmap that holds a whole pattern cell.
    return mosaic.IsValid() && mosaic->GetBitCount() == 64 && mosaic->GetWidth() >= 2 && mosaic->GetHeight() >= 2 &&
           settings.mosaic != 0 && settings.IsUsable();
}

DevelopRequest MakeRawRequestTemplate(const DevelopRawSource& source)
{
    DevelopRequest request;
    request.isRaw = 1;
    request.rawSettings = source.settings;
    // Without multipliers from the shot, the request keeps those it was constructed with.
    if (source.hasCameraMultipliers)
        for (std::size_t k = 0; k < 4; ++k)
            request.channelMultipliers[k] = source.cameraMultipliers[k];
    return request;
}

// Everything is gathered in locals and handed over at the end, so a refused record leaves out
// untouched. The mosaic is not part of the record; the caller sets it afterwards. The record and
// the blocks it points to must stay alive during the call.
bool ReadRawDecodeRecord(const void* data, std::size_t size, DevelopRawSource& out)
{
    if (data == nullptr || size < kRecordSize)
        return false;
    const auto* record = static_cast<const BYTE*>(data);
    const auto flags = ReadAt<std::uint32_t>(record, 0);
    if (!(flags & kHasRenderHead))
        return false;
    // Eight 32-bit values, 32 bytes from 224, ending where the camera values begin at 256.
    std::int32_t head[8];
    std::memcpy(head, record + kRenderHeadAt, sizeof head);
    const std::int32_t colours = head[2];
    const std::int32_t white = head[3];
    const auto pattern = static_cast<std::uint32_t>(head[4]);
    // The averaging and the second-green rule count on three colours, and the white level has to
    // fit a 16-bit sample.
    if (pattern == 0 || colours != 3 || white <= 0 || white > 65535)
        return false;

    RAWRenderSettings settings;
    settings.colorCount = colours;
    settings.whiteLevel = white;
    settings.mosaic = static_cast<std::int32_t>(pattern);
    // The head's 2 x 2 names the pattern's cell; the mosaic's rows are not repeated.
    settings.patternRows = 1;
    settings.patternColumns = 1;
    if (flags & kHasCamera) {
        for (std::size_t i = 0; i < settings.cameraValues.size(); ++i)
            settings.cameraValues[i] = ReadAt<std::int32_t>(record, kCameraValuesAt + 4 * i);
        // This value must lie below the white level: with white 16383, 16382 is kept, while 16383
        // or -1 becomes 0.
        if (settings.cameraValues[0] < 0 || settings.cameraValues[0] >= white)
            settings.cameraValues[0] = 0;
        settings.cameraDescription[0] = ReadName(record, kMakeAt);
        settings.cameraDescription[1] = ReadName(record, kModelAt);
        settings.cameraDescription[2] = ReadName(record, kLensAt);
    }
    std::array<float, 4> shot{1.0f, 1.0f, 1.0f, 1.0f};
    bool hasShot = false;
    if (flags & kHasMultipliers) {
        // Set by the flag bit alone: a single bad multiplier is replaced by 1, but the shot still
        // counts as having multipliers.
        hasShot = true;
        for (std::size_t k = 0; k < 4; ++k) {
            const auto v = ReadAt<float>(record, kMultipliersAt + 4 * k);
            shot[k] = ValidMultiplier(v) ? v : 1.0f;
        }
    }
    // The doubles win channel by channel, but only in the settings; shot keeps the floats for the
    // camera multipliers. A float of 2.0 with a double of 2.03 gives 2.03 in the settings and 2.0
    // in shot, and an invalid double leaves 2.0 in both.
    for (std::size_t k = 0; k < 4; ++k) {
        double v = shot[k];
        if (flags & kHasWideMultipliers) {
            const auto wide = ReadAt<double>(record, kWideMultipliersAt + 8 * k);
            if (ValidMultiplier(wide))
                v = wide;
        }
        settings.multipliers[k] = v;
    }
    int orientation = 0;
    int mirrored = 0;
    if (flags & kHasOrientation) {
        orientation = ReadAt<std::int32_t>(record, kOrientationAt);
        mirrored = ReadAt<std::int32_t>(record, kMirroredAt) ? 1 : 0;
        // Only quarter turns: anything else is taken as upright.
        orientation = ((orientation % 360) + 360) % 360;
        // By now -90 has become 270 and 450 has become 90; a value such as 45 is turned into 0.
        if (orientation % 90 != 0)
            orientation = 0;
    }
    settings.orientation = orientation;
    settings.mirrored = mirrored;
    if (flags & kHasRenderParams) {
        // The record holds a pointer here, not the parameters themselves. They are copied, so the
        // settings do not depend on the decoder's block later; a null pointer leaves the defaults.
        if (const auto* params = ReadAt<const CRAWRenderParams*>(record, kRenderParamsAt))
            settings.renderParams = *params;
    }
    // The camera's colour matrices, unless the render parameters brought a profile of their own.
    dng_camera_profile& profile = settings.renderParams.CameraProfile;
    // This has to follow the render parameters, whose assignment replaces the whole profile. Done
    // earlier, the matrices set here would be overwritten.
    if ((flags & kHasColorMatrices) && profile.ColorMatrix1().IsEmpty()) {
        dng_matrix first, second;
        std::uint32_t firstLight = 0, secondLight = 0;
        const bool hasFirst = ReadColorMatrix(record, kColorMatrix1At, kIlluminant1At, first, firstLight);
        const bool hasSecond = ReadColorMatrix(record, kColorMatrix2At, kIlluminant2At, second, secondLight);
        // The second matrix counts only beside a valid first one; alone it is dropped.
        if (hasFirst) {
            profile.SetColorMatrix1(first);
            profile.SetCalibrationIlluminant1(firstLight);
            if (hasSecond) {
                profile.SetColorMatrix2(second);
                profile.SetCalibrationIlluminant2(secondLight);
            }
        }
    }
    std::u16string text;
    if (flags & kHasText) {
        if (const auto* chars = ReadAt<const char16_t*>(record, kTextAt)) {
            std::size_t n = 0;
            // The text has no stated length, so the search for its end is bounded. Text with no
            // terminator within 1048576 units is dropped whole, not cut, since half a text could
            // be misread.
            while (n < kTextLimit && chars[n] != 0)
                ++n;
            if (n < kTextLimit)
                text.assign(chars, n);
        }
    }

    out.settings = settings;
    out.cameraMultipliers = shot;
    out.hasCameraMultipliers = hasShot;
    out.curveText = std::move(text);
    out.orientation = orientation;
    out.mirrored = mirrored;
    return true;
}

// Splits the mosaic into target.cx by target.cy boxes and writes the rounded mean of each. With a
// pattern, a site adds only the word of its own colour. Pattern 0 means that every pixel already
// holds all three colours, so all three words are summed and the limit of half the size does not
// apply.
CDIBPtr AverageMosaicBoxes(const CDIBPtr& mosaic, std::uint32_t pattern, SIZE target)
{
    if (!mosaic.IsValid() || mosaic->GetBitCount() != 64 || target.cx < 1 || target.cy < 1)
        return CDIBPtr();
    const int width = mosaic->GetWidth();
    const int height = mosaic->GetHeight();
    // Every box spans two rows and two columns at least, so each holds all three colours of a
    // two-by-two pattern.
    if (pattern != 0 && (target.cx > width / 2 || target.cy > height / 2))
        return CDIBPtr();
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    CDIBPtr out = factory ? factory->GetDIB(target.cx, target.cy, 64) : CDIBPtr();
    if (!out.IsValid())
        return CDIBPtr();
    // One entry more than boxes, so that each box ends where the next one starts. A width of 10
    // over 3 boxes gives 0, 3, 6, 10: boxes of 3, 3 and 4 columns with no gap or overlap. The
    // product is taken in 64 bits because it can exceed an int.
    std::vector<int> columnStart(static_cast<std::size_t>(target.cx) + 1);
    for (int i = 0; i <= target.cx; ++i)
        columnStart[static_cast<std::size_t>(i)] =
            static_cast<int>(static_cast<long long>(i) * width / target.cx);
    // A box is one site at least: an enlarged copy repeats sites.
    std::vector<int> columnEnd(static_cast<std::size_t>(target.cx));
    // Going from 2 columns to 4, the starts are 0, 0, 1, 1 and the ends 1, 1, 2, 2, so each column
    // is used twice and no box is empty.
    for (int i = 0; i < target.cx; ++i)
        columnEnd[static_cast<std::size_t>(i)] =
            std::max(columnStart[static_cast<std::size_t>(i) + 1],
                     std::min(columnStart[static_cast<std::size_t>(i)] + 1, width));
    // One row of boxes at a time, summed row by row of the mosaic: along a row the colour of a
    // site only changes with the column's parity. Rows of boxes apart on the thread team.
    std::atomic<bool> complete{true};
#pragma omp parallel
    {
        // Each thread has its own sums, declared inside the parallel region and cleared for every
        // row of boxes, so no locking is needed.
        std::vector<std::uint64_t> sums(3 * static_cast<std::size_t>(target.cx));
        std::vector<std::uint64_t> counts(3 * static_cast<std::size_t>(target.cx));
#pragma omp for schedule(static)
        for (int j = 0; j < target.cy; ++j) {
            // An OpenMP loop cannot be left early, so after a failure the remaining rows are
            // skipped one by one. The flag only ever goes from true to false and is judged after
            // the region has ended, so relaxed order is enough.
            if (!complete.load(std::memory_order_relaxed))
                continue;
            const int top = static_cast<int>(static_cast<long long>(j) * height / target.cy);
            const int bottom = std::max(static_cast<int>(static_cast<long long>(j + 1) * height / target.cy),
                                        std::min(top + 1, height));
            std::fill(sums.begin(), sums.end(), 0);
            std::fill(counts.begin(), counts.end(), 0);
            for (int y = top; y < bottom; ++y) {
                const auto* row = reinterpret_cast<const std::uint16_t*>(mosaic->GetScanLine(y));
                // A row has at most two colours, one for even and one for odd columns, so they are
                // worked out once a row and not for each site.
                const int even = pattern == 0 ? 0 : SiteChannel(pattern, y, 0);
                const int odd = pattern == 0 ? 0 : SiteChannel(pattern, y, 1);
                for (int i = 0; i < target.cx; ++i) {
                    std::uint64_t* sum = sums.data() + 3 * static_cast<std::size_t>(i);
                    std::uint64_t* count = counts.data() + 3 * static_cast<std::size_t>(i);
                    int x = columnStart[static_cast<std::size_t>(i)];
                    const int right = columnEnd[static_cast<std::size_t>(i)];
                    if (pattern == 0) {
                        std::uint64_t r = 0, g = 0, b = 0;
                        for (; x < right; ++x) {
                            const std::uint16_t* site = row + 4 * static_cast<std::size_t>(x);
                            r += site[0];
                            g += site[1];
                            b += site[2];
                        }
                        const auto n = static_cast<std::uint64_t>(right - columnStart[static_cast<std::size_t>(i)]);
                        sum[0] += r;
                        sum[1] += g;
                        sum[2] += b;
                        count[0] += n;
                        count[1] += n;
                        count[2] += n;
                        continue;
                    }
                    // A box may start on an odd column. That site is taken alone so that the pairs
                    // start on an even one. Columns 3 to 6 give 3 alone, the pair 4 and 5, then 6
                    // alone after the loop.
                    if ((x & 1) != 0 && x < right) {
                        sum[odd] += row[4 * static_cast<std::size_t>(x) + odd];
                        ++count[odd];
                        ++x;
                    }
                    std::uint64_t evenSum = 0, oddSum = 0, pairs = 0;
                    for (; x + 1 < right; x += 2, ++pairs) {
                        evenSum += row[4 * static_cast<std::size_t>(x) + even];
                        // The extra 4 steps to the next site, and odd then picks the word of that
                        // site's colour.
                        oddSum += row[4 * static_cast<std::size_t>(x) + 4 + odd];
                    }
                    sum[even] += evenSum;
                    count[even] += pairs;
                    sum[odd] += oddSum;
                    count[odd] += pairs;
                    if (x < right) {
                        sum[even] += row[4 * static_cast<std::size_t>(x) + even];
                        ++count[even];
                    }
                }
            }
            auto* destination = reinterpret_cast<std::uint16_t*>(out->GetScanLine(j));
            for (int i = 0; i < target.cx; ++i) {
                const std::uint64_t* sum = sums.data() + 3 * static_cast<std::size_t>(i);
                const std::uint64_t* count = counts.data() + 3 * static_cast<std::size_t>(i);
                std::uint16_t* pixel = destination + 4 * static_cast<std::size_t>(i);
                for (int c = 0; c < 3; ++c) {
                    // A box without a site of some colour has no mean. The whole result is then
                    // given up, so a caller never gets a partly filled copy.
                    if (count[c] == 0) {
                        complete.store(false, std::memory_order_relaxed);
                        break;
                    }
                    // Half the count is added to round to nearest: a sum of 10 over 4 sites gives
                    // 12 / 4 = 3, where plain division would give 2.
                    pixel[c] = static_cast<std::uint16_t>((sum[c] + count[c] / 2) / count[c]);
                }
                pixel[3] = 0;
            }
        }
    }
    if (!complete)
        return CDIBPtr();
    out->AddFlags(kFlagDemosaiced);
    return out;
}

bool MeanMosaicAround(const CDIBPtr& mosaic, std::uint32_t pattern, POINT centre, int side, double mean[3])
{
    if (!mean || !mosaic.IsValid() || mosaic->GetBitCount() != 64 || side < 2)
        return false;
    const int width = mosaic->GetWidth();
    const int height = mosaic->GetHeight();
    // Rows on whole repeats of the pattern (eight rows at most), columns on pairs, so that the
    // window's sites keep their colours.
    const int rows = (side + 7) & ~7;
    // A side of 5 gives a window of 6 columns by 8 rows, so it can be larger than asked for, and
    // the size check below uses these rounded values.
    const int columns = (side + 1) & ~1;
    if (width < columns || height < rows)
        return false;
    // Rounding down comes after the clamp, so it can only move the window towards 0 and never past
    // the far edge. With width 100, centre 50 and 6 columns, 47 becomes 46. The even column and
    // the multiple of eight rows let the window's own row 0 and column 0 stand on the pattern's
    // start, as AverageMosaicBoxes assumes.
    const int left = std::clamp(static_cast<int>(centre.x) - columns / 2, 0, width - columns) & ~1;
    const int top = std::clamp(static_cast<int>(centre.y) - rows / 2, 0, height - rows) & ~7;
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    CDIBPtr window = factory ? factory->GetDIB(columns, rows, 64) : CDIBPtr();
    if (!window.IsValid())
        return false;
    for (int y = 0; y < rows; ++y)
        std::memcpy(window->GetScanLine(y), mosaic->GetScanLine(top + y) + 8 * static_cast<std::size_t>(left),
                    8 * static_cast<std::size_t>(columns));
    // One box over the whole window. The copy is made because the averaging works on a complete
    // bitmap.
    const CDIBPtr boxed = AverageMosaicBoxes(window, pattern, SIZE{1, 1});
    if (!boxed.IsValid())
        return false;
    const auto* pixel = reinterpret_cast<const std::uint16_t*>(boxed->GetScanLine(0));
    // These are the rounded 16-bit means, not exact fractions; mean is written only on success.
    for (int c = 0; c < 3; ++c)
        mean[c] = pixel[c];
    return true;
}

CDIBPtr MakeRawViewSource(const DevelopRawSource& source, SIZE target)
{
    if (!source.IsUsable() || target.cx < 1 || target.cy < 1)
        return CDIBPtr();
    const auto pattern = static_cast<std::uint32_t>(source.settings.mosaic);
    // The cheap way first. From a mosaic 6000 sites wide, a view up to 3000 wide can come from
    // boxes, while one of 4000 takes the longer way below. A failure in the boxes for another
    // reason goes on there too.
    if (CDIBPtr boxes = AverageMosaicBoxes(source.mosaic, pattern, target); boxes.IsValid())
        return boxes;
    // Boxes too small for every colour: demosaic a copy of the whole mosaic, then average it down.
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    // The demosaic works on a copy, so the picture's mosaic keeps its measured values.
    CDIBPtr work = factory ? factory->CopyDIB(source.mosaic) : CDIBPtr();
    if (!work.IsValid())
        return CDIBPtr();
    CDemosaikParams block;
    block.formatSwitch = 0;
    block.Pattern = pattern;
    block.RowRepeat = 1;
    block.SecondRepeat = 1;
    block.ColorCount = source.settings.colorCount;
    block.Quality = 1;
    block.Balance = 1;
    for (std::size_t k = 0; k < 4; ++k) {
        const double v = source.settings.multipliers[k];
        // Zero, negative or not-a-number multipliers are replaced by 1, so none of them reaches
        // the demosaic.
        block.Multipliers[k] = v > 0.0 ? v : 1.0;
    }
    block.firstRow = 0;
    block.endRow = work->GetHeight();
    CDemosaik demosaic;
    CDIBPtr out;
    const CDIBPtr full = demosaic.Apply(out, work, block);
    if (!full.IsValid())
        return CDIBPtr();
    // At the target size nothing is left to average. The mark that AverageMosaicBoxes would set
    // must then be set here.
    if (full->GetWidth() == target.cx && full->GetHeight() == target.cy) {
        full->AddFlags(kFlagDemosaiced);
        return full;
    }
    // Each pixel holds all its colours by now, hence pattern 0, which also permits targets above
    // half the size.
    return AverageMosaicBoxes(full, 0, target);
}

CDIBPtr MakeDevelopViewSource(const RAWRenderSettings& settings, const CDIBPtr& source, SIZE target)
{
    if (!source.IsValid())
        return CDIBPtr();
    const DWORD flags = source->GetFlags();
    CDIBPtr view;
    if (flags & kFlagDemosaiced) {
        // Even at equal size the view is a bitmap of its own, so the flags added below do not land
        // on the caller's source.
        view = source->GetWidth() == target.cx && source->GetHeight() == target.cy
                   ? CDIBFactory::Acquire()->CopyDIB(source)
                   : AverageMosaicBoxes(source, 0, target);
    } else {
        // MakeRawViewSource reads the mosaic and the settings alone, so the other members can keep
        // their defaults.
        DevelopRawSource raw;
        raw.mosaic = source;
        raw.settings = settings;
        view = MakeRawViewSource(raw, target);
    }
    // The previews must not correct the lens of a view made from a corrected picture again.
    if (view.IsValid())
        view->AddFlags(kFlagDemosaiced | (flags & kFlagLensCorrected));
    return view;
}

namespace {

// The progress numbers are ignored; the answer is 1 to go on and 0 once the cancel flag is set.
int KeepGoing(void* cancel, int, int)
{
    return static_cast<const std::atomic<bool>*>(cancel)->load() ? 0 : 1;
}

/// A processor holding the picture's request over the image, and settings that poll the flag.
struct StageRun {
    // The request is copied, so base stays as it is, and the same image serves as full and view
    // source. The settings keep a pointer to cancel, so the flag must outlive this object. The
    // const_cast only fits the pointer to progressUser: KeepGoing turns it back to const and just
    // reads it.
    StageRun(const DevelopRequest& base, const CDIBPtr& image, const std::atomic<bool>& cancel) : settings(1)
    {
        DevelopRequest request = base;
        request.mode = 2;
        request.fullSource = image;
        request.viewSource = image;
        processor.SetRequest(request);
        settings.progress = &KeepGoing;
        settings.progressUser = const_cast<std::atomic<bool>*>(&cancel);
    }
    CDevelopProcessor processor;
    CDevelopParams settings;
};

} // namespace

CDIBPtr DemosaicCameraMosaic(const DevelopRequest& base, const CDIBPtr& mosaic, const std::atomic<bool>& cancel)
{
    if (!mosaic.IsValid() || !base.isRaw || !base.rawSettings.mosaic)
        return CDIBPtr();
    // The same bitmap comes back, not a copy, so a change to the result would also change the
    // source.
    if (mosaic->GetFlags() & kFlagDemosaiced)
        return mosaic;
    DevelopStageOperations* stages = GetDevelopStageOperations();
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    // The copy is made only when both the stages and the factory are there; otherwise work stays
    // null and the call ends below.
    CDIBPtr work = stages && factory ? factory->CopyDIB(mosaic) : CDIBPtr();
    if (!work.IsValid())
        return CDIBPtr();
    // The proof's chain demosaics a copy of the mosaic just so: its result then stands for that step.
    StageRun run(base, mosaic, cancel);
    CDIBPtr image = stages->Demosaic(run.processor, work, run.settings, 1);
    // The flag is read once more after the stage, so an image that arrives after a cancel is
    // dropped and not marked as finished.
    if (!image.IsValid() || cancel.load())
        return CDIBPtr();
    image->AddFlags(kFlagDemosaiced);
    return image;
}

// Meant to follow DemosaicCameraMosaic. The picture is handed to the stage directly, without the
// working copy made there, and a picture that is not RAW gives null.
CDIBPtr CorrectCameraLens(const DevelopRequest& base, const CDIBPtr& image, const std::atomic<bool>& cancel)
{
    DevelopStageOperations* stages = GetDevelopStageOperations();
    if (!image.IsValid() || !stages || !base.isRaw)
        return CDIBPtr();
    StageRun run(base, image, cancel);
    CDIBPtr corrected = stages->LensWarp(run.processor, image, run.settings);
    if (!corrected.IsValid() || cancel.load())
        return CDIBPtr();
    // MakeDevelopViewSource reads this mark from the result and passes it on to the view.
    corrected->AddFlags(kFlagLensCorrected);
    return corrected;
}
