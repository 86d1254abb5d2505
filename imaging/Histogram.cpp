/*
 * Counts how often each level of red, green, blue and luminance occurs in a picture, and keeps
 * such counts with their peaks in Histogram. The counting functions write to plain arrays supplied
 * by the caller and clear them first, so a Histogram must already be Reset to the right number of
 * bins before its data is passed in. Peaks are not kept up to date by counting or reducing:
 * ComputeMaxima has to run after the last change to the counts. Progress callbacks can stop any of
 * the counting functions, which then return false.
 */
#include "imaging/Histogram.h"

#include "imaging/CDIB.h"
#include "imaging/ImageScaling.h"
#include "imaging/filters/adjust/TeamSize.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Products of each 8-bit level and its channel weight, scaled by 1024, so that the luminance of a
// pixel takes three lookups, two additions and a shift.
struct LuminanceTables {
    std::array<int, 256> red, green, blue;
};

const LuminanceTables& Luminance()
{
    static const LuminanceTables tables = [] {
        LuminanceTables t;
        for (int i = 0; i < 256; ++i) {
            // The weights add up to 1024, so white gives 255 * 1024 >> 10 = 255 and the result
            // never leaves the 256 bins.
            t.red[static_cast<std::size_t>(i)] = 306 * i;
            t.green[static_cast<std::size_t>(i)] = 601 * i;
            t.blue[static_cast<std::size_t>(i)] = 117 * i;
        }
        return t;
    }();
    return tables;
}

// Reports when the percentage of rows done grows; false when the callback cancels.
struct RowProgress {
    ImagingProgress progress;
    void* user;
    int height;
    // Starting at 0 means that 0 percent is never reported: with 3000 rows the first call comes at
    // row 30, as 1 percent.
    int last = 0;
    bool Row(int done)
    {
        if (!progress)
            return true;
        // The product is formed in 64 bits because rows * 100 can exceed an int for very tall
        // pictures.
        const int percent = static_cast<int>(static_cast<long long>(done) * 100 / height);
        if (percent <= last)
            return true;
        last = percent;
        return progress(user, percent, 100) != 0;
    }
};

} // namespace

Histogram::Histogram(int bins)
{
    Reset(bins);
}

// Also marks the histogram valid, so a caller that wants an empty, invalid one has to call
// SetValid(0) afterwards. The picture is left alone.
void Histogram::Reset(int bins)
{
    m_bins = bins;
    for (auto* array : {&red, &green, &blue, &luminance})
        array->assign(static_cast<std::size_t>(bins), 0);
    redMax = greenMax = blueMax = luminanceMax = 0;
    m_valid = 1;
}

// Copies counts, peaks and validity but not the picture. With differing bin counts the target
// becomes a 256-bin histogram holding the first 256 entries of the source; nothing is summed into
// groups here, which is what ReduceTo256 does.
void Histogram::CopyFrom(const Histogram& other)
{
    if (other.m_bins == m_bins) {
        red = other.red;
        green = other.green;
        blue = other.blue;
        luminance = other.luminance;
    } else {
        Reset(256);
        auto first256 = [](const std::vector<std::int32_t>& from, std::vector<std::int32_t>& to) {
            std::copy_n(from.begin(), std::min<std::size_t>(256, from.size()), to.begin());
        };
        first256(other.red, red);
        first256(other.green, green);
        first256(other.blue, blue);
        first256(other.luminance, luminance);
    }
    redMax = other.redMax;
    greenMax = other.greenMax;
    blueMax = other.blueMax;
    luminanceMax = other.luminanceMax;
    m_valid = other.m_valid;
}

void Histogram::ReduceTo256()
{
    // Any other size is left as it is, so calling this on a histogram that already has 256 bins is
    // harmless.
    if (m_bins != 65536)
        return;
    for (auto* array : {&red, &green, &blue, &luminance}) {
        std::vector<std::int32_t> reduced(256, 0);
        // Each new bin sums 256 neighbouring ones, which amounts to keeping the high byte of the
        // level: level 1000 goes to bin 3. The sums can be higher than the old peaks, so the
        // maxima are stale after this.
        for (std::size_t i = 0; i < 65536; ++i)
            reduced[i / 256] += (*array)[i];
        *array = std::move(reduced);
    }
    m_bins = 256;
}

bool Histogram::IsEqual(const Histogram& other) const
{
    // Peaks and picture are not compared; two histograms with the same counts and validity are
    // equal even if ComputeMaxima ran on only one.
    return m_bins == other.m_bins && m_valid == other.m_valid && red == other.red && green == other.green &&
           blue == other.blue && luminance == other.luminance;
}

void Histogram::SetValid(int value)
{
    // Invalidating also drops the counts. The flag is stored after Reset because Reset sets it to
    // 1.
    if (value == 0)
        Reset(256);
    m_valid = value;
}

void Histogram::ComputeMaxima()
{
    auto maxOf = [](const std::vector<std::int32_t>& v) {
        return v.empty() ? 0 : std::max(0, *std::max_element(v.begin(), v.end()));
    };
    redMax = maxOf(red);
    greenMax = maxOf(green);
    blueMax = maxOf(blue);
    luminanceMax = maxOf(luminance);
}

bool ComputeHistograms(const CDIBPtr& image, std::int32_t* red, std::int32_t* green, std::int32_t* blue,
                       std::int32_t* luminance, ImagingProgress progress, void* user)
{
    if (!image.IsValid())
        return false;
    const CDIB& dib = *image.Get();
    const BITMAPINFOHEADER* h = dib.GetHeader();
    const int bits = dib.GetBitCount();
    const bool accepted = (h->biCompression == BI_RGB || h->biCompression == BI_RGB16) &&
                          (bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 64);
    if (!accepted)
        return false;
    // The caller's arrays must have this many entries, since the clearing below writes all of
    // them.
    const std::size_t bins = bits == 64 ? 65536 : 256;
    for (std::int32_t* array : {red, green, blue, luminance})
        if (array)
            std::memset(array, 0, bins * sizeof(std::int32_t));
    // Fetched before any threads start, so they share a finished table.
    const LuminanceTables& lum = Luminance();
    const RGBQUAD* palette = dib.GetPalette();
    const int colors = dib.GetNumColors();
    const int width = dib.GetWidth(), height = dib.GetHeight();
    // Counts one row into the given bins, any of which may be left out.
    const auto countRow = [&](const BYTE* line, std::int32_t* r_, std::int32_t* g_, std::int32_t* b_,
                              std::int32_t* l_) {
        for (int x = 0; x < width; ++x) {
            int r, g, b;
            if (bits == 64) {
                const BYTE* p = line + 8 * static_cast<std::size_t>(x);
                r = p[0] | (p[1] << 8);
                g = p[2] | (p[3] << 8);
                b = p[4] | (p[5] << 8);
            } else if (bits == 24) {
                b = line[3 * x];
                g = line[3 * x + 1];
                r = line[3 * x + 2];
            } else {
                // Packed pixels run from the high bits down: for 4 bits an even x is the high half
                // of its byte, and for 1 bit x = 10 is bit 5 of byte 1.
                const int index = bits == 8   ? line[x]
                                  : bits == 4 ? ((x & 1) ? (line[x >> 1] & 15) : (line[x >> 1] >> 4))
                                              : (line[x >> 3] >> (7 - (x & 7))) & 1;
                // An index beyond the palette, or a picture without one, counts as black.
                const RGBQUAD q = index < colors && palette ? palette[index] : RGBQUAD{};
                r = q.rgbRed;
                g = q.rgbGreen;
                b = q.rgbBlue;
            }
            if (r_)
                ++r_[r];
            if (g_)
                ++g_[g];
            if (b_)
                ++b_[b];
            if (l_) {
                // The 16-bit sum is at most 65535 * 1000, which fits an int, and divides back to
                // 65535, the last bin.
                const int l = bits == 64
                                  ? (587 * g + 299 * r + 114 * b) / 1000
                                  : (lum.red[static_cast<std::size_t>(r)] + lum.green[static_cast<std::size_t>(g)] +
                                     lum.blue[static_cast<std::size_t>(b)]) >>
                                        10;
                ++l_[l];
            }
        }
    };
    RowProgress report{progress, user, height};
    // Palette pictures are counted straight into the caller's arrays on one thread, so a cancel
    // leaves partial counts there.
    if (bits != 24 && bits != 64) {
        for (int row = 0; row < height; ++row) {
            const BYTE* line = dib.GetScanLine(row);
            if (!line)
                return false;
            countRow(line, red, green, blue, luminance);
            if (!report.Row(row + 1))
                return false;
        }
        return true;
    }
    // Colour pictures are counted by rows in parallel between progress reports, each thread into
    // bins of its own, which are added up at the end.
    const int team =
        orquil::imaging::TeamForSamples(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // A report needs all threads to have finished, so rows are handed out in blocks of about one
    // percent; without a callback a single block covers the picture.
    const int chunk = progress ? std::max(1, height / 100) : std::max(height, 1);
    std::int32_t* const wanted[4] = {red, green, blue, luminance};
    // One block per thread, each with four runs of bins. At 65536 bins that is 1 MB per thread.
    std::vector<std::int32_t> own(static_cast<std::size_t>(team) * 4 * bins, 0);
    std::atomic<bool> missingRow{false};
    for (int first = 0; first < height; first += chunk) {
        const int end = std::min(height, first + chunk);
#pragma omp parallel num_threads(team)
        {
            std::int32_t* mine = own.data() + static_cast<std::size_t>(omp_get_thread_num()) * 4 * bins;
            std::int32_t* bin[4];
            for (std::size_t c = 0; c < 4; ++c)
                bin[c] = wanted[c] ? mine + c * bins : nullptr;
#pragma omp for schedule(static)
            for (int row = first; row < end; ++row) {
                const BYTE* line = dib.GetScanLine(row);
                if (line)
                    countRow(line, bin[0], bin[1], bin[2], bin[3]);
                else
                    missingRow = true;
            }
        }
        // The parallel region has ended here, so the callback runs on the calling thread alone.
        // Leaving now keeps the caller's arrays at zero, since the totals are added only after the
        // last block.
        if (missingRow || !report.Row(end))
            return false;
    }
    for (std::size_t c = 0; c < 4; ++c)
        if (wanted[c])
            for (int t = 0; t < team; ++t) {
                // Thread 1's blue bins, with 256 bins per channel, start at (1 * 4 + 2) * 256 =
                // 1536.
                const std::int32_t* counted = own.data() + (static_cast<std::size_t>(t) * 4 + c) * bins;
                for (std::size_t i = 0; i < bins; ++i)
                    wanted[c][i] += counted[i];
            }
    return true;
}

bool ComputeIndexHistogram(const CDIBPtr& image, std::int32_t* bins, ImagingProgress progress, void* user)
{
    if (!image.IsValid() || !bins)
        return false;
    const CDIB& dib = *image.Get();
    if (dib.GetBitCount() == 24)
        return ComputeHistograms(image, nullptr, nullptr, nullptr, bins, progress, user);
    if (dib.GetBitCount() != 8 || dib.GetHeader()->biCompression != BI_RGB)
        return false;
    std::memset(bins, 0, 256 * sizeof(std::int32_t));
    RowProgress report{progress, user, dib.GetHeight()};
    for (int row = 0; row < dib.GetHeight(); ++row) {
        const BYTE* line = dib.GetScanLine(row);
        // The stored byte itself is counted; the palette plays no part, unlike in
        // ComputeHistograms.
        for (int x = 0; x < dib.GetWidth(); ++x)
            ++bins[line[x]];
        if (!report.Row(row + 1))
            return false;
    }
    return true;
}

bool ComputeHistogram16(const CDIBPtr& image, std::int32_t* bins, ImagingProgress progress, void* user)
{
    if (!image.IsValid() || !bins || image->GetBitCount() != 16)
        return false;
    const CDIB& dib = *image.Get();
    std::memset(bins, 0, 256 * sizeof(std::int32_t));
    RowProgress report{progress, user, dib.GetHeight()};
    for (int row = 0; row < dib.GetHeight(); ++row) {
        const BYTE* line = dib.GetScanLine(row);
        // Samples are stored low byte first, so the odd byte is the high one: 0x1234 is counted in
        // bin 0x12.
        for (int x = 0; x < dib.GetWidth(); ++x)
            ++bins[line[2 * x + 1]];
        if (!report.Row(row + 1))
            return false;
    }
    return true;
}

bool FitHistogramPicture(Histogram& histogram, const CDIBPtr& image)
{
    if (!image.IsValid())
        return false;
    int w = image->GetWidth(), h = image->GetHeight();
    // The longer side becomes 250 and the other follows in proportion, truncated: 4000 x 3000
    // gives 250 x 187. Smaller pictures keep their size.
    if (w > 250 || h > 250) {
        if (w >= h) {
            h = static_cast<int>(static_cast<long long>(h) * 250 / w);
            w = 250;
        } else {
            w = static_cast<int>(static_cast<long long>(w) * 250 / h);
            h = 250;
        }
    }
    // A very narrow picture can scale to 0 on its short side, 10000 x 10 for example, so each side
    // is held at 1 or more. A failed resize replaces the previous picture with an invalid one.
    histogram.picture = ResizeDIB(image, SIZE{std::max(w, 1), std::max(h, 1)}, RESIZE_ROW_SAMPLING, nullptr, nullptr);
    return histogram.picture.IsValid() != nullptr;
}
