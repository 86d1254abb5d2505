// The RAW tune worker: a row function over packed pixels, wrapped in one OpenMP loop over chunks of rows.

#include "imaging/develop/tune/TunePixelWorker.h"

#include "imaging/BlendModes.h"
#include "imaging/CDIB.h"
#include "imaging/HslConversion.h"
#include "imaging/NumericHelpers.h"
#include "imaging/develop/tune/CAdvancedColorProcessor.h"
#include "imaging/develop/tune/ColorPixelOperations.h"
#include "imaging/develop/tune/TuneMaskRows.h"

#include <omp.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// nearbyint without the library call: adding 1.5 x 2^52 rounds to an integer in the current
// rounding mode, exactly as nearbyint does, for every value the tables can give.
int Rint(double v)
{
    // Between 2^52 and 2^53 neighbouring doubles are exactly 1 apart, so the addition has to drop
    // the fraction. The two steps must not be merged by relaxed floating-point options, which
    // would cancel them.
    constexpr double kMagic = 6755399441055744.0;
    // Written as a negation so that a value that is not a number also lands here; it gives the
    // lower bound, which a later clamp to 0 turns into black.
    if (!(std::fabs(v) < 1073741824.0))
        return v > 0.0 ? 1073741824 : -1073741824;
    const double t = v + kMagic;
    return static_cast<int>(t - kMagic);
}

int Clamp(int v, int lo, int hi)
{
    return std::min(std::max(v, lo), hi);
}

#if defined(__SSE2__)
// Clamp(Rint(sum), 0, max) of the first three lanes. A sum is held to [0, max] before it is
// rounded, which ends where rounding first and clamping after would (a half above max rounds to
// even, beyond it); max(sum, 0) gives 0 for a sum that is not a number, as Rint's lower bound does.
inline void RoundSums(__m128 sums, int max, int out[3])
{
    // The operand order matters: _mm_max_ps returns its second operand when one is not a number,
    // so zero has to stand second.
    const __m128 bounded = _mm_min_ps(_mm_max_ps(sums, _mm_setzero_ps()), _mm_set1_ps(static_cast<float>(max)));
    // Rounds in the current mode like Rint, with halves to even by default: 2.5 gives 2.
    const __m128i lanes = _mm_cvtps_epi32(bounded);
    out[0] = _mm_cvtsi128_si32(lanes);
    // Only the lowest lane can be moved to an int, so the shuffle brings the wanted lane down
    // first.
    out[1] = _mm_cvtsi128_si32(_mm_shuffle_epi32(lanes, 1));
    out[2] = _mm_cvtsi128_si32(_mm_shuffle_epi32(lanes, 2));
}

// The same for double sums held two rows a vector (rows 0 and 1, row 2 and nothing).
inline void RoundSums(__m128d rows01, __m128d rows2, int max, int out[3])
{
    const __m128d zero = _mm_setzero_pd(), top = _mm_set1_pd(static_cast<double>(max));
    // Two doubles become two ints in the lower lanes. The second vector carries only row 2; its
    // other lane is padding and is not read.
    const __m128i a = _mm_cvtpd_epi32(_mm_min_pd(_mm_max_pd(rows01, zero), top));
    const __m128i b = _mm_cvtpd_epi32(_mm_min_pd(_mm_max_pd(rows2, zero), top));
    out[0] = _mm_cvtsi128_si32(a);
    out[1] = _mm_cvtsi128_si32(_mm_shuffle_epi32(a, 1));
    out[2] = _mm_cvtsi128_si32(b);
}

// m[0] x a + m[1] x b + m[2] x c (+ m[3] x d), row by row in the lanes: the scalar sums' order.
inline __m128 MatrixSums(const __m128* columns, int terms, const float* v)
{
    // The terms are added from left to right on purpose: floating-point addition depends on order,
    // and another grouping could differ from the scalar path in the last bit.
    __m128 s = _mm_mul_ps(columns[0], _mm_set1_ps(v[0]));
    for (int k = 1; k < terms; ++k)
        s = _mm_add_ps(s, _mm_mul_ps(columns[k], _mm_set1_ps(v[k])));
    return s;
}

// Needs two vectors a column because a register holds two doubles; otherwise it adds in the same
// order as the single-precision version.
inline void MatrixSums(const __m128d (*columns)[2], int terms, const double* v, __m128d& rows01, __m128d& rows2)
{
    __m128d k = _mm_set1_pd(v[0]);
    rows01 = _mm_mul_pd(columns[0][0], k);
    rows2 = _mm_mul_pd(columns[0][1], k);
    for (int c = 1; c < terms; ++c) {
        k = _mm_set1_pd(v[c]);
        rows01 = _mm_add_pd(rows01, _mm_mul_pd(columns[c][0], k));
        rows2 = _mm_add_pd(rows2, _mm_mul_pd(columns[c][1], k));
    }
}

// Clamp(Rint(row . v), 0, max) of a three-row matrix of `terms` columns, held by column in both
// precisions; single precision sums the values as floats.
inline void RoundedProduct(bool single, const __m128* columnsF, const __m128d (*columnsD)[2], int terms,
                           const double* v, int max, int out[3])
{
    if (single) {
        // Values are narrowed before the products, so that the whole sum runs in single precision
        // as in the scalar branch. There is room for four terms at most.
        float f[4] = {};
        for (int k = 0; k < terms; ++k)
            f[k] = static_cast<float>(v[k]);
        RoundSums(MatrixSums(columnsF, terms, f), max, out);
    } else {
        __m128d rows01, rows2;
        MatrixSums(columnsD, terms, v, rows01, rows2);
        RoundSums(rows01, rows2, max, out);
    }
}
#endif

// A clip level from a multiplier that the settings may have made huge or not a number.
int ClipLevel(double v)
{
    // Zero, negative and not-a-number levels all give 0, and then a pixel with a positive channel
    // counts as clipped.
    if (!(v >= 0.0))
        return 0;
    return v >= 1073741824.0 ? 1073741824 : static_cast<int>(v);
}

// Settings that are not numbers act as 0.
double Finite(double v)
{
    // Infinities also become 0; a later clamp would otherwise turn them into its limit.
    return std::isfinite(v) ? v : 0.0;
}

// Four source channels held as ints, so that steps can overshoot 16 bits or go below zero before
// the next clamp. x feeds the fourth column of the camera matrix and is not written to the output.
struct Pixel {
    int r, g, b, x;
};

// 16-bit copies of the 65536-entry int tables, made once a run: a quarter of the cache. With them
// the steps the job takes, read once, and for a job that runs both phases without per-pixel
// adjustments the lookups from the camera matrix's result to the output matrix's input as one
// table a channel.
struct CompactTables {
    // An empty vector means that the table is absent and its step does not run.
    std::vector<std::uint16_t> workingEncode, workingDecode, outputEncode, contrast;
    bool cameraMatrix = false, encodeWorking = false, cameraCurve = false, toneCurve = false;
    bool globalContrast = false, outputConversion = false;
    bool plainJob = false; ///< no step of the job needs more than the pixel itself
    std::array<std::vector<std::uint16_t>, 3> chain; ///< empty unless the job is plain and has both phases

    // The order counts: the flags test the copied tables, and the chain is built from both, so it
    // comes last.
    explicit CompactTables(const TunePassJob& j)
    {
        const DevelopRenderTables& t = *j.tables;
        Copy(t.workingEncodeLut, workingEncode);
        Copy(t.workingDecodeLut, workingDecode);
        Copy(t.outputEncodeLut, outputEncode);
        Copy(t.contrastLut, contrast);
        cameraMatrix = j.colourCamera && !t.cameraToWorking.IsEmpty();
        // The legacy camera curve takes the place of the working encoding; the two are not applied
        // together.
        encodeWorking = !workingEncode.empty() && !j.useLegacyCameraCurve;
        cameraCurve = j.cameraCurve && !t.curveLut[0].empty();
        toneCurve = j.toneCurve && j.userCurve[0];
        globalContrast = j.contrast && !contrast.empty();
        // When effects follow, the pixels stay in the working encoding and skip the output matrix.
        outputConversion = !workingDecode.empty() && !j.effectsFollow && !t.workingToOutput.IsEmpty();
        bool local = false;
        for (int k = 0; k < kLocalSettings; ++k)
            local = local || j.anyLocal[k];
        // A step that needs a pixel's position, a mask or its other channels beyond the two
        // matrices has to be listed here. Left out, it would silently be skipped on the rows
        // PlainRow takes.
        plainJob = !local && !j.lighting && !j.highlightRecovery && !j.fillLight && !j.defringe &&
                   !j.colourProcessing && !j.crossProcess && !j.splitTone && !j.clipping && !j.incrementalUpdate;
        // The output conversion is required too, since Chain ends with the decode table, which
        // would otherwise be empty.
        if (plainJob && j.linearPhase && j.adjustmentPhase && outputConversion)
            for (int c = 0; c < 3; ++c) {
                chain[c].resize(65536);
                for (int i = 0; i < 65536; ++i)
                    chain[c][i] = Chain(j, c, i);
            }
    }

    /// What the steps between the two matrices make of a working value of channel c.
    std::uint16_t Chain(const TunePassJob& j, int c, int v) const
    {
        const DevelopRenderTables& t = *j.tables;
        // v is not clamped before this first lookup: it has to lie in 0 to 65535, as it does for
        // the indices the constructor passes.
        if (encodeWorking)
            v = workingEncode[v];
        // Must keep the order of the separate steps (encode, camera curve, tone curve, contrast,
        // decode), or rows with and without the chain would look different.
        if (cameraCurve)
            v = t.curveLut[c][std::clamp(v, 0, 65535)];
        v = std::clamp(v, 0, 65535);
        if (toneCurve)
            v = j.userCurve[c][v];
        if (globalContrast)
            v = contrast[v];
        return workingDecode[std::clamp(v, 0, 65535)];
    }

private:
    static void Copy(const std::vector<std::int32_t>& from, std::vector<std::uint16_t>& to)
    {
        // A table that is too short is treated as absent, so later lookups can rely on 65536
        // entries.
        if (from.size() < 65536)
            return;
        to.resize(65536);
        // Clamped before narrowing: an entry of 70000 becomes 65535 and does not wrap to 4464.
        for (std::size_t i = 0; i < to.size(); ++i)
            to[i] = static_cast<std::uint16_t>(std::clamp<std::int32_t>(from[i], 0, 65535));
    }
};

// Works on one row at a time for one thread. The pixels kept from a row pass through the first
// pass into a row buffer and from there through the second, while the job, tables and compact
// copies are only read.
class RowWorker {
public:
    // The buffer needs three values for each column of the processing rectangle. The references
    // are kept, so what they point to must outlive the worker.
    RowWorker(TunePassJob& job, const CompactTables& compact, std::vector<std::uint16_t>& buffer,
              TuneHistogramBlock* histA, TuneHistogramBlock* histB)
        : j(job), t(*job.tables), m_compact(compact), m_buffer(buffer), m_histA(histA), m_histB(histB)
    {
        CopyMatrices();
    }

    long long Row(int row);

private:
    int MaskColumn(int column) const { return tune::MaskColumn(j, column); }
    double LocalSum(int setting, int xm) const { return m_masks.Sum(j, setting, xm); }
    Pixel Exposure(const std::uint16_t* in, double ev) const
    {
        // The fast case reads the 65536-entry tables directly. Skipped and local exposure both go
        // to LocalExposure, which returns the input unchanged when exposure is skipped.
        if (!j.skipExposure && !j.anyLocal[kLocalExposure])
            return {m_exposure[0][in[0]], m_exposure[1][in[1]], m_exposure[2][in[2]], m_exposure[3][in[3]]};
        return LocalExposure(in, ev);
    }
    Pixel LocalExposure(const std::uint16_t* in, double ev) const;
    void Pass1(Pixel& p, const std::uint16_t* in, int column, double ev, int clip, const BYTE* mapB);
    void CameraToWorking(Pixel& p, const std::uint16_t* in, double ev, int clip) const;
    /// The camera matrix of a pixel without clipped channels.
    void CameraMatrix(Pixel& p) const;
    void EncodeWorking(Pixel& p) const
    {
        // The clamp keeps the index inside the table; without it a value below zero or above 65535
        // would read outside.
        if (m_encodeWorking) {
            p.r = m_workingEncode[Clamp(p.r, 0, 65535)];
            p.g = m_workingEncode[Clamp(p.g, 0, 65535)];
            p.b = m_workingEncode[Clamp(p.b, 0, 65535)];
        }
    }
    void CameraCurve(Pixel& p) const
    {
        if (m_cameraCurve) {
            p.r = t.curveLut[0][Clamp(p.r, 0, 65535)];
            p.g = t.curveLut[1][Clamp(p.g, 0, 65535)];
            p.b = t.curveLut[2][Clamp(p.b, 0, 65535)];
        }
    }
    void ToneCurve(int& r, int& g, int& b) const
    {
        if (m_toneCurve) {
            r = j.userCurve[0][Clamp(r, 0, 65535)];
            g = j.userCurve[1][Clamp(g, 0, 65535)];
            b = j.userCurve[2][Clamp(b, 0, 65535)];
        }
    }
    void WorkingToOutput(int& r, int& g, int& b) const;
    /// The output matrix and encoding of decoded working values.
    void OutputMatrix(const double in[3], int& r, int& g, int& b) const;
    // A row without sampled pixels, masks, brushes or overlay, of a job without per-pixel
    // adjustments: the same steps as Pass1 and Pass2, in one loop with the switches read once.
    void PlainRow(const tune::RowFrame& f);
    void Pass2(int& r, int& g, int& b, int column, int xm, bool samplePixel, const BYTE* edge, const BYTE* mapA,
               const BYTE* mapB);
    void Count(TuneHistogramBlock* h, int r, int g, int b) const;
    int LightingIndex(const BYTE* map, int column) const;

    void CopyMatrices();

    TunePassJob& j;
    const DevelopRenderTables& t;
    // Built once and shared by the workers of all threads, so it must not change during the loop.
    const CompactTables& m_compact;
    // Raw table pointers: the output writes would otherwise make the compiler reload them.
    const std::uint16_t* m_exposure[4]{};
    const std::uint16_t* m_workingEncode = nullptr;
    const std::uint16_t* m_workingDecode = nullptr;
    const std::uint16_t* m_outputEncode = nullptr;
    const std::uint16_t* m_contrastLut = nullptr;
    // Columns taken from the camera matrix, at most four. The arrays start as zeros, so absent
    // columns add nothing to a sum.
    int m_cameraCols = 0;
    double m_camera[3][4]{};
    float m_cameraF[3][4]{};
    double m_output[3][3]{};
    float m_outputF[3][3]{};
#if defined(__SSE2__)
    // The single-precision matrices by column, a row a lane.
    __m128 m_cameraColumns[4]{};
    __m128 m_outputColumns[3]{};
    // The double matrices by column: rows 0 and 1, row 2 and nothing.
    __m128d m_cameraColumnsD[4][2]{};
    __m128d m_outputColumnsD[3][2]{};
#endif
    std::vector<std::uint16_t>& m_buffer;
    TuneHistogramBlock* m_histA;
    TuneHistogramBlock* m_histB;
    tune::LocalMaskRows m_masks;
    bool m_cameraMatrix = false, m_encodeWorking = false, m_cameraCurve = false, m_toneCurve = false;
    bool m_globalContrast = false, m_outputConversion = false;
    bool m_plainJob = false;
    // Either all three are set or none, so testing the first one is enough.
    const std::uint16_t* m_chain[3]{};
    bool m_anyLocal = false;
    int m_ym = 0;
};

Pixel RowWorker::LocalExposure(const std::uint16_t* in, double ev) const
{
    Pixel p{in[0], in[1], in[2], in[3]};
    if (j.skipExposure)
        return p;
    int* v[4] = {&p.r, &p.g, &p.b, &p.x};
    // Rows of this table are 1/70 stop apart, starting at -5 stops: an amount of +1 lies near row
    // 420. +5 would come to 700, one past the last of 700 rows, hence the clamp.
    int k = static_cast<int>(std::fabs(ev + 5.0) / (1.0 / 70.0));
    k = Clamp(k, 0, DevelopRenderTables::kLocalExposureSteps - 1);
    for (int c = 0; c < 4; ++c) {
        // Each exposure row holds 256 levels, the other way round from the rendered table, where
        // each level holds its exposures.
        const std::uint16_t* T = t.localExposureLut[c].data() + k * 256;
        // The high byte picks the entry and the rest mixes it with the next: 1000 / 256 = 3.906
        // lies between entries 3 and 4. Level 255 has no next entry and takes the last one.
        const double q = *v[c] / 256.0;
        const int i = static_cast<int>(q);
        *v[c] = i < 255 ? static_cast<int>(T[i] + (T[i + 1] - T[i]) * (q - i)) : T[255];
    }
    return p;
}

void RowWorker::CopyMatrices()
{
    // May be null when exposure is skipped; Fits has made sure of the tables when they are to be
    // read.
    for (int c = 0; c < 4; ++c)
        m_exposure[c] = t.exposureLut[c].empty() ? nullptr : t.exposureLut[c].data();
    m_workingEncode = m_compact.workingEncode.empty() ? nullptr : m_compact.workingEncode.data();
    m_workingDecode = m_compact.workingDecode.empty() ? nullptr : m_compact.workingDecode.data();
    m_outputEncode = m_compact.outputEncode.empty() ? nullptr : m_compact.outputEncode.data();
    m_contrastLut = m_compact.contrast.empty() ? nullptr : m_compact.contrast.data();
    const dng_matrix& M = t.cameraToWorking;
    // An empty matrix gives no columns, and CompactTables then leaves the camera step off.
    m_cameraCols = M.IsEmpty() ? 0 : std::min<int>(4, static_cast<int>(M.Cols()));
    for (int r = 0; r < 3 && r < static_cast<int>(M.Rows()); ++r)
        for (int c = 0; c < m_cameraCols; ++c)
            m_camera[r][c] = M(r, c), m_cameraF[r][c] = static_cast<float>(M(r, c));
    const dng_matrix& O = t.workingToOutput;
    // A smaller matrix is not copied, which leaves all the coefficients at zero.
    if (O.Rows() >= 3 && O.Cols() >= 3)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m_output[r][c] = O(r, c), m_outputF[r][c] = static_cast<float>(O(r, c));
#if defined(__SSE2__)
    // Stored by column with a row in each lane, so one multiply-add handles all the output rows at
    // once. _mm_setr_ps puts row 0 in the lowest lane, where RoundSums looks for it.
    for (int c = 0; c < 4; ++c)
        m_cameraColumns[c] = _mm_setr_ps(m_cameraF[0][c], m_cameraF[1][c], m_cameraF[2][c], 0.0f);
    for (int c = 0; c < 3; ++c)
        m_outputColumns[c] = _mm_setr_ps(m_outputF[0][c], m_outputF[1][c], m_outputF[2][c], 0.0f);
    for (int c = 0; c < 4; ++c)
        m_cameraColumnsD[c][0] = _mm_setr_pd(m_camera[0][c], m_camera[1][c]),
        m_cameraColumnsD[c][1] = _mm_setr_pd(m_camera[2][c], 0.0);
    for (int c = 0; c < 3; ++c)
        m_outputColumnsD[c][0] = _mm_setr_pd(m_output[0][c], m_output[1][c]),
        m_outputColumnsD[c][1] = _mm_setr_pd(m_output[2][c], 0.0);
#endif
    m_cameraMatrix = m_compact.cameraMatrix;
    m_encodeWorking = m_compact.encodeWorking;
    m_cameraCurve = m_compact.cameraCurve;
    m_toneCurve = m_compact.toneCurve;
    m_globalContrast = m_compact.globalContrast;
    m_outputConversion = m_compact.outputConversion;
    m_plainJob = m_compact.plainJob;
    for (int c = 0; c < 3; ++c)
        m_chain[c] = m_compact.chain[c].empty() ? nullptr : m_compact.chain[c].data();
}

int RowWorker::LightingIndex(const BYTE* map, int column) const
{
    if (!map)
        return 0;
    const int width = j.lightingMapB->GetWidth();
    return map[Clamp(column + j.lightingOffsetX, 0, width - 1)];
}

void RowWorker::Count(TuneHistogramBlock* h, int r, int g, int b) const
{
    if (!h)
        return;
    // The weights sum to 1024, so equal channels give their own level; 65535 falls in bin 255
    // after the shift by 8.
    const int luma = (306 * r + 601 * g + 117 * b + 512) >> 10;
    (*h)[Clamp(r >> 8, 0, 255)]++;
    (*h)[256 + Clamp(g >> 8, 0, 255)]++;
    (*h)[512 + Clamp(b >> 8, 0, 255)]++;
    (*h)[768 + Clamp(luma >> 8, 0, 255)]++;
}

void RowWorker::CameraToWorking(Pixel& p, const std::uint16_t* in, double ev, int clip) const
{
    const int max = j.max;
    // Columns past the matrix are zero in the copies, so four terms give the same sums.
    const bool single = j.singlePrecision != 0;
    // Single precision is kept through the whole sum and widened only at the end, matching what
    // CameraMatrix computes.
    auto dot = [&](int row, const double vec[4]) {
        if (single) {
            const float* m = m_cameraF[row];
            return static_cast<double>(m[0] * static_cast<float>(vec[0]) + m[1] * static_cast<float>(vec[1]) +
                                       m[2] * static_cast<float>(vec[2]) + m[3] * static_cast<float>(vec[3]));
        }
        const double* m = m_camera[row];
        return m[0] * vec[0] + m[1] * vec[1] + m[2] * vec[2] + m[3] * vec[3];
    };
    const double vec[4] = {static_cast<double>(p.r), static_cast<double>(p.g), static_cast<double>(p.b),
                           static_cast<double>(p.x)};
    // One channel above the clip level is enough: its true ratio to the others is lost, so the
    // plain matrix would give a false colour.
    if (j.highlightRecovery || p.r > clip || p.g > clip || p.b > clip || p.x > clip) {
        // The brightness to keep: the sum of the working channels before clipping, with negative
        // ones counted as 0.
        const double s1 = std::max(0.0, dot(0, vec)) + std::max(0.0, dot(1, vec)) + std::max(0.0, dot(2, vec));
        // Colour ratios from the clipped source through exposure alone.
        Pixel q = Exposure(in, ev);
        // Only values from the global exposure tables are scaled here; locally exposed or
        // unexposed ones are taken as they are.
        if (!j.skipExposure && !j.anyLocal[kLocalExposure]) {
            int* w[4] = {&q.r, &q.g, &q.b, &q.x};
            for (int c = 0; c < 4; ++c)
                *w[c] = Rint(*w[c] * j.inverseHighlightCompression + 0.5);
        }
        // Holding all channels to the same clip level lets a blown area lose its colour instead of
        // turning towards the strongest channel.
        const double clipped[4] = {
            static_cast<double>(std::min(q.r, clip)), static_cast<double>(std::min(q.g, clip)),
            static_cast<double>(std::min(q.b, clip)), static_cast<double>(std::min(q.x, clip))};
        const double w0 = std::max(0.0, dot(0, clipped)), w1 = std::max(0.0, dot(1, clipped)),
                     w2 = std::max(0.0, dot(2, clipped));
        const double sum = w0 + w1 + w2;
        // Scales the clipped colour back to the kept brightness. A kept sum of 90000 against
        // clipped channels of 30000, 20000 and 10000 gives 1.5, so the pixel becomes 45000, 30000
        // and 15000. A sum of 0 gives black.
        const double f = sum > 0.0 ? s1 / sum : 0.0;
        p.r = Clamp(Rint(f * w0 + 0.5), 0, max);
        p.g = Clamp(Rint(f * w1 + 0.5), 0, max);
        p.b = Clamp(Rint(f * w2 + 0.5), 0, max);
    } else {
        CameraMatrix(p);
    }
}

// Forced inline because it runs for each pixel inside the short loops of PlainRow.
[[gnu::always_inline]] inline void RowWorker::CameraMatrix(Pixel& p) const
{
    const int max = j.max;
    int rounded[3];
#if defined(__SSE2__)
    const double v[4] = {static_cast<double>(p.r), static_cast<double>(p.g), static_cast<double>(p.b),
                         static_cast<double>(p.x)};
    RoundedProduct(j.singlePrecision != 0, m_cameraColumns, m_cameraColumnsD, 4, v, max, rounded);
#else
    // The scalar path for targets without SSE2 uses the same term order, rounding and clamp as the
    // vector path.
    for (int row = 0; row < 3; ++row) {
        double s;
        if (j.singlePrecision) {
            const float* m = m_cameraF[row];
            s = m[0] * static_cast<float>(p.r) + m[1] * static_cast<float>(p.g) + m[2] * static_cast<float>(p.b) +
                m[3] * static_cast<float>(p.x);
        } else {
            const double* m = m_camera[row];
            s = m[0] * p.r + m[1] * p.g + m[2] * p.b + m[3] * p.x;
        }
        rounded[row] = Clamp(Rint(s), 0, max);
    }
#endif
    // x keeps its old value; the steps after the matrix do not read it.
    p.r = rounded[0], p.g = rounded[1], p.b = rounded[2];
}

// Takes a pixel from exposed camera values to the encoded working space. The camera curve is left
// to Row, because the early histogram has to be counted between the two.
void RowWorker::Pass1(Pixel& p, const std::uint16_t* in, int column, double ev, int clip, const BYTE* mapB)
{
    const int max = j.max;
    int* v[4] = {&p.r, &p.g, &p.b, &p.x};
    if (j.highlightRecovery && !t.highlightLut.empty())
        for (int c = 0; c < 4; ++c)
            *v[c] = t.highlightLut[Clamp(*v[c], 0, 65535)];

    if (j.fillLight) {
        if (j.anyLocal[kLocalFill]) {
            const int xm = MaskColumn(column);
            // The amount becomes a table column, 256 to the unit: 0.5 gives column 128. The bounds
            // keep the cast defined when settings are huge.
            int a = static_cast<int>(std::nearbyint(static_cast<float>(
                std::clamp(Finite((j.fillAmount + LocalSum(kLocalFill, xm)) * 256.0), -1024.0, 1024.0))));
            if (a >= 256)
                a = 255;
            // A total that rounds to zero or below leaves the pixel alone, so local amounts can
            // cancel the fill light but not darken with it.
            if (a >= 1)
                for (int c = 0; c < 4; ++c) {
                    const int u = Clamp(*v[c], 0, 65535);
                    const std::uint16_t* L = t.localFillLut.data();
                    // Mixes the rows of the high byte and the one above by the low byte: 0x1280
                    // lies halfway between rows 18 and 19. High byte 255 reads row 256, which is
                    // why Fits asks for 257 rows.
                    const int lo = L[(u >> 8) * 256 + a], hi = L[((u >> 8) + 1) * 256 + a];
                    *v[c] = lo + Rint((hi - lo) * ((u & 255) / 256.0));
                }
        } else if (!t.fillLut.empty()) {
            for (int c = 0; c < 4; ++c)
                *v[c] = t.fillLut[Clamp(*v[c], 0, 65535)];
        }
    }

    if (m_cameraMatrix) {
        CameraToWorking(p, in, ev, clip);
    } else if (!j.colourCamera) {
        // A camera without colour has its signal in the first channel alone. A colour camera
        // without a matrix keeps its channels as they are.
        p.g = p.b = p.r;
    }

    if (j.lighting && j.lightingGainMode && mapB) {
        const int m = LightingIndex(mapB, column);
        int* w[3] = {&p.r, &p.g, &p.b};
        for (int c = 0; c < 3; ++c) {
            // Gains are in units of 1/4096: 10000 with gain 8192 gives 20000. The product can
            // exceed 32 bits, hence long long.
            const long long prod = static_cast<long long>(std::max(*w[c], 0)) * t.gainA[m];
            *w[c] = static_cast<int>(std::min<long long>(prod >> 12, 65535));
        }
    }
    EncodeWorking(p);
}

// The adjustments in the encoded working space, in place. Their order is fixed: each works on the
// result of the one before, and the histogram is taken just ahead of the tone curve.
void RowWorker::Pass2(int& r, int& g, int& b, int column, int xm, bool samplePixel, const BYTE* edge, const BYTE* mapA,
                      const BYTE* mapB)
{
    const int max = j.max;
    if (j.defringe && edge) {
        // Doubled, so an edge byte of 128 already counts as 256, the full scale of the division
        // below.
        const int e = 2 * edge[Clamp(column, 0, j.edgeMask->GetWidth() - 1)];
        if (e > 0) {
            float H, S, L;
            develop::RGBToHSL16(Clamp(r, 0, max), Clamp(g, 0, max), Clamp(b, 0, max), &H, &S, &L);
            const float w = DefringeWeightAt(j.defringeWeight, H, j.hueCentre);
            // Weights of 0.1 and less are dropped, which limits the change to hues close to the
            // centre and spares the others a lossy trip through HSL.
            if (H >= 0.0f && w > 0.1f) {
                // Lowers saturation only. An edge value of 256 with weight 1 and strength 0.5
                // halves S; the clamp stops stronger settings at grey.
                const float s2 =
                    std::clamp((1.0f - static_cast<float>(e) * w * j.defringeStrength / 256.0f) * S, 0.0f, 1.0f);
                WORD wr, wg, wb;
                HSLToRGB16(H, s2, L, &wr, &wg, &wb);
                r = wr, g = wg, b = wb;
            }
        }
    }
    if (j.lighting && mapB) {
        const int m = LightingIndex(mapB, column);
        int* w[3] = {&r, &g, &b};
        // In gain mode the lighting is split: Pass1 applied gainA before the encoding, and this
        // adds gainB with its offset after the curve.
        if (j.lightingGainMode) {
            for (int c = 0; c < 3; ++c) {
                const long long prod = static_cast<long long>(std::max(*w[c], 0)) * t.gainB[m];
                *w[c] = static_cast<int>(std::clamp<long long>(t.offsetB[m] + (prod >> 12), 0, 65535));
            }
        } else if (j.lightFloat && j.lightBlend && mapA) {
            const double k = j.lightBlend[LightingIndex(mapA, column)];
            for (int c = 0; c < 3; ++c) {
                const int v = *w[c];
                // A negative level would give a negative table index.
                if (v < 0) {
                    *w[c] = 0;
                    continue;
                }
                // The table entry is a gain, chosen by the map B value and the high byte of the
                // level. The blend weight k mixes the result with max, so k = 0 gives white.
                const double tt = j.lightFloat[m * 256 + (std::min(v, max) >> 8)];
                *w[c] = Clamp(Rint(tt * v * k + (1.0 - k) * max + 0.5), 0, max);
            }
        }
    }
    if (j.colourProcessing && j.colourProcessor) {
        const CAdvancedColorProcessor& cp = *j.colourProcessor;
        if (j.anyLocal[kLocalSaturation]) {
            const double sum = LocalSum(kLocalSaturation, xm);
            // Rounds halves away from zero, so that raising and lowering by the same amount act
            // alike: 1.5 gives 2 and -1.5 gives -2.
            const int a = static_cast<int>(sum < 0 ? sum - 0.5 : sum + 0.5);
            // With mode 0 the local amount is added to the global saturation; the table call
            // receives the local amount alone.
            if (cp.mode != 0)
                cp.ApplyTwoTables(r, g, b, a);
            else
                cp.ApplyHSL(r, g, b, a + cp.saturation);
        } else if (cp.mode != 0) {
            cp.ApplyOneTable(r, g, b);
        } else {
            cp.ApplyHSL(r, g, b, cp.saturation);
        }
    }
    if (j.crossProcess && j.crossProcessTable) {
        const double s = j.crossProcessStrength;
        // Colour processing may leave the range, and the next lines use the channels as table
        // indices.
        r = Clamp(r, 0, max), g = Clamp(g, 0, max), b = Clamp(b, 0, max);
        r = Clamp(Rint(j.crossProcessTable[r].red * s + r * (1.0 - s)), 0, max);
        g = Clamp(Rint(j.crossProcessTable[g].green * s + g * (1.0 - s)), 0, max);
        b = Clamp(Rint(j.crossProcessTable[b].blue * s + b * (1.0 - s)), 0, max);
    }
    if (j.splitTone && static_cast<int>(j.splitBalance.size()) > max) {
        r = Clamp(r, 0, max), g = Clamp(g, 0, max), b = Clamp(b, 0, max);
        // 131070 is twice 65535, so the index is the mean of the largest and smallest channel:
        // 60000, 20000 and 10000 give 35000.
        const int i = Clamp(Rint((std::max({r, g, b}) + std::min({r, g, b})) / 131070.0 * max), 0, max);
        const double bal = j.splitBalance[i], ks = j.splitShadowWeight, kh = j.splitHighlightWeight;
        int* w[3] = {&r, &g, &b};
        for (int c = 0; c < 3; ++c) {
            const double v = *w[c];
            // The balance entry weighs the shadow tint against the highlight tint, and the two
            // strengths set how far each replaces the channel.
            const double out = bal * (j.splitShadow[i][c] * ks + v * (1.0 - ks)) +
                               (1.0 - bal) * (j.splitHighlight[i][c] * kh + v * (1.0 - kh));
            *w[c] = Clamp(Rint(out), 0, max);
        }
    }
    // With the early histogram Row has already counted this pixel after Pass1; counting it again
    // would double it.
    if (samplePixel && !j.earlyHistogram)
        Count(m_histA, r, g, b);
    ToneCurve(r, g, b);
    if (j.contrast) {
        if (j.anyLocal[kLocalContrast]) {
            const double total = std::clamp(Finite(j.contrastAmount + LocalSum(kLocalContrast, xm)), -1000.0, 1000.0);
            // When the local amounts cancel the global contrast the pixel passes unchanged; the
            // global table is not used in its place.
            if (total != 0.0 && !t.localContrastLut.empty()) {
                // Columns are 0.78125 apart from -100 on: a total of 0 falls on column 128 and +25
                // on 160.
                const double x = (total + 100.0) / 0.78125;
                int col = static_cast<int>(std::nearbyint(static_cast<float>(x)));
                if (col < 0)
                    col = 0;
                int* w[3] = {&r, &g, &b};
                for (int c = 0; c < 3; ++c) {
                    const int row = Clamp(*w[c], 0, 65535) >> 8;
                    const std::int32_t* C = t.localContrastLut.data() + row * 256;
                    *w[c] =
                        col >= 255 ? C[255] : static_cast<int>(C[col] + (C[col + 1] - C[col]) * (x - std::trunc(x)));
                }
            }
        } else if (m_globalContrast) {
            r = m_contrastLut[Clamp(r, 0, 65535)];
            g = m_contrastLut[Clamp(g, 0, 65535)];
            b = m_contrastLut[Clamp(b, 0, 65535)];
        }
    }
    WorkingToOutput(r, g, b);
}

[[gnu::always_inline]] inline void RowWorker::WorkingToOutput(int& r, int& g, int& b) const
{
    // Without the conversion the values stay in the working encoding, and the caller clamps them.
    if (!m_outputConversion)
        return;
    // The matrix holds for linear values only, so the working encoding is undone first and the
    // output encoding is applied after it.
    const double in[3] = {static_cast<double>(m_workingDecode[Clamp(r, 0, 65535)]),
                          static_cast<double>(m_workingDecode[Clamp(g, 0, 65535)]),
                          static_cast<double>(m_workingDecode[Clamp(b, 0, 65535)])};
    OutputMatrix(in, r, g, b);
}

[[gnu::always_inline]] inline void RowWorker::OutputMatrix(const double in[3], int& r, int& g, int& b) const
{
    const int max = j.max;
    int out[3];
#if defined(__SSE2__)
    RoundedProduct(j.singlePrecision != 0, m_outputColumns, m_outputColumnsD, 3, in, max, out);
#else
    for (int row = 0; row < 3; ++row) {
        double s;
        if (j.singlePrecision)
            s = m_outputF[row][0] * static_cast<float>(in[0]) + m_outputF[row][1] * static_cast<float>(in[1]) +
                m_outputF[row][2] * static_cast<float>(in[2]);
        else
            s = m_output[row][0] * in[0] + m_output[row][1] * in[1] + m_output[row][2] * in[2];
        out[row] = Clamp(Rint(s), 0, max);
    }
#endif
    // The product was clamped to 0 to max, and Fits requires max to be 65535, so the values can
    // index the table directly.
    if (m_outputEncode)
        out[0] = m_outputEncode[out[0]], out[1] = m_outputEncode[out[1]], out[2] = m_outputEncode[out[2]];
    r = out[0], g = out[1], b = out[2];
}

void RowWorker::PlainRow(const tune::RowFrame& f)
{
    // No pixel of such a row is sampled, so only the columns that are really output need work.
    const int from = std::max(j.processRect.left, j.outputRect.left);
    const int to = std::min(j.processRect.right, j.outputRect.right);
    // Shifted back by the offset, so that source and output can both be indexed by the column in
    // the output.
    const auto* src = reinterpret_cast<const std::uint16_t*>(f.source) - 4 * f.sourceColumnOffset;
    auto* out = reinterpret_cast<std::uint16_t*>(f.output);
    const double ev = j.exposure;
    const int clip = ClipLevel(j.max * j.exposure);
    const int max = j.max;
    const bool exposure = !j.skipExposure, linear = j.linearPhase != 0, adjust = j.adjustmentPhase != 0;
    const bool grey = !j.colourCamera;
    // Step by step over a run of pixels: each loop's pixels are independent of one another, so
    // the processor overlaps them instead of waiting on one pixel's chain of lookups and sums.
    constexpr int kRun = 128;
    Pixel px[kRun];
    for (int start = from; start < to; start += kRun) {
        const int n = std::min(kRun, to - start);
        const std::uint16_t* in = src + 4 * start;
        if (exposure)
            for (int i = 0; i < n; ++i)
                px[i] = {m_exposure[0][in[4 * i]], m_exposure[1][in[4 * i + 1]], m_exposure[2][in[4 * i + 2]],
                         m_exposure[3][in[4 * i + 3]]};
        else
            for (int i = 0; i < n; ++i)
                px[i] = {in[4 * i], in[4 * i + 1], in[4 * i + 2], in[4 * i + 3]};
        if (linear) {
            if (m_cameraMatrix) {
                bool clipped = false;
                // Plain ors without short cuts keep the loop free of branches.
                for (int i = 0; i < n; ++i)
                    clipped |= (px[i].r > clip) | (px[i].g > clip) | (px[i].b > clip) | (px[i].x > clip);
                if (clipped)
                    for (int i = 0; i < n; ++i)
                        CameraToWorking(px[i], in + 4 * i, ev, clip);
                else
                    for (int i = 0; i < n; ++i)
                        CameraMatrix(px[i]);
            } else if (grey) {
                for (int i = 0; i < n; ++i)
                    px[i].g = px[i].b = px[i].r;
            }
            // The chain exists only for jobs with both phases and the output conversion, so it
            // covers all that remains and the run ends here.
            if (m_chain[0]) {
                WORD* o = out + 4 * start;
                for (int i = 0; i < n; ++i) {
                    // Every value here is already within 16 bits (max is 65535): the matrices'
                    // sums are clamped, the lookups give 16-bit values.
                    const double working[3] = {static_cast<double>(m_chain[0][px[i].r]),
                                               static_cast<double>(m_chain[1][px[i].g]),
                                               static_cast<double>(m_chain[2][px[i].b])};
                    int r, g, b;
                    OutputMatrix(working, r, g, b);
                    o[4 * i] = static_cast<WORD>(r);
                    o[4 * i + 1] = static_cast<WORD>(g);
                    o[4 * i + 2] = static_cast<WORD>(b);
                    o[4 * i + 3] = 0;
                }
                continue;
            }
            for (int i = 0; i < n; ++i) {
                EncodeWorking(px[i]);
                CameraCurve(px[i]);
            }
        }
        // Stands for the 16-bit row buffer between the two passes of Row: the same clamp at the
        // same point keeps both paths equal.
        for (int i = 0; i < n; ++i)
            px[i] = {Clamp(px[i].r, 0, 65535), Clamp(px[i].g, 0, 65535), Clamp(px[i].b, 0, 65535), 0};
        if (adjust) {
            for (int i = 0; i < n; ++i) {
                ToneCurve(px[i].r, px[i].g, px[i].b);
                if (m_globalContrast)
                    px[i] = {m_contrastLut[px[i].r], m_contrastLut[px[i].g], m_contrastLut[px[i].b], 0};
            }
            for (int i = 0; i < n; ++i)
                WorkingToOutput(px[i].r, px[i].g, px[i].b);
        }
        WORD* o = out + 4 * start;
        for (int i = 0; i < n; ++i) {
            o[4 * i] = static_cast<WORD>(Clamp(px[i].r, 0, max));
            o[4 * i + 1] = static_cast<WORD>(Clamp(px[i].g, 0, max));
            o[4 * i + 2] = static_cast<WORD>(Clamp(px[i].b, 0, max));
            // The fourth word is written as 0, as Row does, so that no old data stays in the
            // output.
            o[4 * i + 3] = 0;
        }
    }
}

long long RowWorker::Row(int row)
{
    tune::RowFrame f;
    // The reduced copy may have 8 or 3 bytes a pixel; other sizes leave reducedRow null and are
    // not written.
    if (!tune::FrameRow(j, row, m_masks, 8, 3, f))
        return 0;
    // Sampled rows are excluded because PlainRow neither counts nor fills the reduced copy; that
    // is also why 0 samples is the right answer here.
    if (m_plainJob && f.inOutputRows && !f.sampledRow && !f.local && !f.brushRow && !f.overlayRow) {
        PlainRow(f);
        return 0;
    }
    const RECT& pr = j.processRect;
    const RECT& orc = j.outputRect;
    const int d = f.reduction;
    const auto* src = reinterpret_cast<const std::uint16_t*>(f.source);
    auto* out = reinterpret_cast<std::uint16_t*>(f.output);
    m_anyLocal = f.local;
    m_ym = f.maskRow;
    const BYTE* edge = nullptr;
    if (j.defringe && j.edgeMask.IsValid())
        edge = j.edgeMask->GetScanLine(Clamp(row, 0, j.edgeMask->GetHeight() - 1));

    double ev = j.exposure;
    int clip = ClipLevel(j.max * j.exposure);
    if (j.anyLocal[kLocalExposure])
        clip = 0; // per pixel below

    // Pass 1 into the row buffer.
    std::uint16_t* buffer = m_buffer.data();
    // Counts the pixels kept, not the columns: skipped columns leave no gaps in the buffer.
    int packed = 0;
    for (int col = pr.left; col < pr.right; ++col) {
        const bool inOutput = f.inOutputRows && col >= orc.left && col < orc.right;
        const bool samplePixel = f.sampledRow && col % d == 0;
        if (!inOutput && !samplePixel)
            continue;
        const int xm = m_anyLocal || f.overlayRow ? MaskColumn(col) : 0;
        if (f.brushRow && tune::MaskByte(f.brushRow, f.brushWidth, xm) == 0)
            continue;
        const std::uint16_t* in = src + 4 * (col - f.sourceColumnOffset);
        if (j.anyLocal[kLocalExposure]) {
            // The bounds are the range of the local exposure table. Changed for each pixel, since
            // the masks differ along the row.
            ev = std::clamp(Finite(j.exposure + LocalSum(kLocalExposure, xm)), -5.0, 5.0);
            double power = 1.0;
            if (ev != 0.0) {
                if (j.brushPainting) {
                    // The quick power of two of a stroke being painted: exponent bits only.
                    const std::uint64_t bits = static_cast<std::uint64_t>(static_cast<std::uint32_t>(
                                                   static_cast<int>(ev * 1109377 + 1072632447)))
                                               << 32;
                    // The number fills the upper half of a double, where the exponent and the
                    // leading fraction bits lie, so a linear step in ev becomes roughly a power of
                    // two. With ev within 5 stops it fits an int.
                    std::memcpy(&power, &bits, sizeof power);
                } else {
                    power = std::exp2(ev);
                }
            }
            // The clip level follows the exposure of this very pixel; a fixed one would call
            // brightened pixels clipped too early.
            clip = ClipLevel(power * j.baseline * j.max);
        }
        Pixel p = Exposure(in, ev);
        if (j.linearPhase) {
            Pass1(p, in, col, ev, clip, f.mapB);
            // Taken after the working encoding but before the camera curve, which is why that
            // curve is not part of Pass1.
            if (samplePixel && j.earlyHistogram)
                Count(m_histA, p.r, p.g, p.b);
            CameraCurve(p);
        }
        // The buffer is 16 bits wide, and without the clamp a negative value would wrap to a
        // bright one.
        buffer[3 * packed] = static_cast<std::uint16_t>(Clamp(p.r, 0, 65535));
        buffer[3 * packed + 1] = static_cast<std::uint16_t>(Clamp(p.g, 0, 65535));
        buffer[3 * packed + 2] = static_cast<std::uint16_t>(Clamp(p.b, 0, 65535));
        ++packed;
    }

    // Pass 2 from the row buffer, in the same order.
    long long samples = 0;
    // Follows packed from the first pass. The two loops must skip exactly the same columns, or
    // each later pixel would get the colour of another.
    int read = 0;
    for (int col = pr.left; col < pr.right; ++col) {
        const bool inOutput = f.inOutputRows && col >= orc.left && col < orc.right;
        const bool samplePixel = f.sampledRow && col % d == 0;
        if (!inOutput && !samplePixel)
            continue;
        const int xm = m_anyLocal || f.overlayRow ? MaskColumn(col) : 0;
        if (f.brushRow && tune::MaskByte(f.brushRow, f.brushWidth, xm) == 0)
            continue;
        int r = buffer[3 * read], g = buffer[3 * read + 1], b = buffer[3 * read + 2];
        ++read;
        if (j.adjustmentPhase)
            Pass2(r, g, b, col, xm, samplePixel, edge, f.mapA, f.mapB);
        // Also covers jobs without the adjustment phase. The shifts and narrowing casts below rely
        // on it.
        r = Clamp(r, 0, j.max), g = Clamp(g, 0, j.max), b = Clamp(b, 0, j.max);
        if (samplePixel) {
            samples += 3;
            // When a reduced copy is wanted the second histogram is left alone here.
            if (m_histB && !j.reducedWanted)
                Count(m_histB, r, g, b);
            if (f.reducedRow && col / d < f.reducedWidth) {
                BYTE* at = f.reducedRow + static_cast<std::size_t>(col / d) * f.reducedBytes;
                // The 8-byte copy keeps 16 bits in red, green, blue order; the 3-byte copy takes
                // the high bytes with blue first.
                if (f.reducedBytes == 8) {
                    const std::uint16_t px[4] = {static_cast<std::uint16_t>(r), static_cast<std::uint16_t>(g),
                                                 static_cast<std::uint16_t>(b), 0};
                    std::memcpy(at, px, sizeof px);
                } else {
                    at[0] = static_cast<BYTE>(b >> 8), at[1] = static_cast<BYTE>(g >> 8),
                    at[2] = static_cast<BYTE>(r >> 8);
                }
            }
        }
        if (!inOutput)
            continue;
        // Done after the counting and the reduced copy, so that neither sees the warning colours.
        if (j.clipping && !j.effectsFollow)
            TintClippedPixel(r, g, b, j.max, 255, j.max - 255);
        // The output is addressed by the full column, while the source above is offset when it
        // covers only the rectangle.
        WORD* o = out + 4 * col;
        o[0] = static_cast<WORD>(r), o[1] = static_cast<WORD>(g), o[2] = static_cast<WORD>(b), o[3] = 0;
        if (f.overlayRow) {
            const BYTE m = tune::MaskByte(f.overlayRow, f.overlayWidth, xm);
            if (m != 0)
                BlendPixelByMode16(o, j.overlayColour16.data(), static_cast<int>(m / 255.0 * 38550), 0);
        }
    }
    return samples;
}

// Checks what the row loop relies on without testing again: formats, sizes, the mask scale and the
// tables of the exposure mode in use. A missing table of most later steps just turns the step off.
bool Fits(const TunePassJob& job)
{
    if (!job.tables || !job.source.IsValid() || !job.output.IsValid())
        return false;
    if (job.source->GetBitCount() != 64 || job.output->GetBitCount() != 64)
        return false;
    const RECT& r = job.processRect;
    if (r.left < 0 || r.top < 0 || r.right <= r.left || r.bottom <= r.top)
        return false;
    if (r.right > job.output->GetWidth() || r.bottom > job.output->GetHeight())
        return false;
    // When the source covers only the rectangle, its size is compared; otherwise it has to reach
    // the rectangle's far edges.
    const int sourceRows = job.sourceRowsMatchOutput ? r.bottom : r.bottom - r.top;
    const int sourceColumns = job.sourceRowsMatchOutput ? r.right : r.right - r.left;
    if (sourceRows > job.source->GetHeight() || sourceColumns > job.source->GetWidth())
        return false;
    if (job.maskScale <= 0.0 || !std::isfinite(job.maskScale))
        return false;
    const auto& t = *job.tables;
    if (!job.skipExposure) {
        const auto& need = job.anyLocal[kLocalExposure] ? t.localExposureLut : t.exposureLut;
        // Local exposure reads 700 rows of 256 levels, global exposure one entry for each 16-bit
        // value.
        const std::size_t size = job.anyLocal[kLocalExposure] ? 700u * 256 : 65536u;
        for (const auto& table : need)
            if (table.size() < size)
                return false;
    }
    if (job.fillLight && job.anyLocal[kLocalFill] && t.localFillLut.size() < 257u * 256)
        return false;
    // The tables have 65536 entries and some divisors are written out for this range, so another
    // maximum cannot run.
    if (job.max != 65535)
        return false;
    return true;
}

} // namespace

// A bell curve around entry 128: the centre has weight 1, and entries 8 steps away have exp(-0.5),
// about 0.61.
void FillDefringeWeights(std::array<float, 256>& weights)
{
    for (int i = 0; i < 256; ++i)
        weights[i] = static_cast<float>(std::exp(-(i - 128.0) * (i - 128.0) / 128.0));
}

float DefringeWeightAt(const std::array<float, 256>& weights, float hue, float hueCentre)
{
    // Equal hues meet the peak at 128, and a distance of 0.0625 gives entry 120. The index only
    // falls with distance, so entries above 128 are not reached; distances well past 1 turn it
    // negative and give weight 0.
    const int index = static_cast<int>(128.0f - std::fabs(hue - hueCentre) * 128.0f);
    return index >= 0 && index < 256 ? weights[static_cast<std::size_t>(index)] : 0.0f;
}

// Runs the job and returns three for each sampled pixel, or -1 when nothing was run. The job is
// changed: histogram blocks may be added, and the row counter and cancel flag are updated.
long long TuneRawPixels(TunePassJob& job)
{
    if (!Fits(job))
        return -1;
    const int threads = omp_get_max_threads();
    // One block a thread, so the counts need no locking; the caller has to add the blocks up.
    // Existing blocks keep their counts.
    if (static_cast<int>(job.histogramA.size()) < threads)
        job.histogramA.resize(threads, TuneHistogramBlock{});
    // An empty second histogram means that it is not wanted, so it is grown only when the caller
    // supplied a block.
    const bool withB = !job.histogramB.empty();
    if (withB && static_cast<int>(job.histogramB.size()) < threads)
        job.histogramB.resize(threads, TuneHistogramBlock{});
    const int width = job.processRect.right - job.processRect.left;
    const int top = job.processRect.top, bottom = job.processRect.bottom;
    const int rectHeight = bottom - top;
    long long samples = 0;
    // Built after Fits, because it reads the job's tables, and before the threads start, which
    // then share it for reading.
    const CompactTables compact(job);
    // Progress goes from the calling thread only; it alone reads and writes this flag.
    bool reported = false;
    auto report = [&](int done) {
        reported = true;
        // Maps the finished rows into this stage's part of the progress: 50 of 200 rows between
        // 0.2 and 0.6 gives 0.3, reported as 30 of 100.
        const float percent = static_cast<float>(
            (static_cast<double>(done) / rectHeight * (job.progressEnd - job.progressStart) + job.progressStart) *
            100.0);
        if (job.progress(job.progressUser, static_cast<int>(std::nearbyint(percent)), 100) == 0)
            job.cancel.store(1);
    };

#pragma omp parallel reduction(+ : samples)
    {
        const int thread = omp_get_thread_num();
        // Each thread has its own row buffer, allocated once and reused for the rows it takes.
        std::vector<std::uint16_t> buffer(static_cast<std::size_t>(width) * 3);
        RowWorker worker(job, compact, buffer, &job.histogramA[thread], withB ? &job.histogramB[thread] : nullptr);
#pragma omp for schedule(dynamic, 16)
        for (int row = top; row < bottom; ++row) {
            // A parallel loop cannot be left early, so after a cancel the remaining rows are only
            // passed over. A late view of the flag costs at most some extra rows, so relaxed order
            // is enough.
            if (job.cancel.load(std::memory_order_relaxed))
                continue;
            samples += worker.Row(row);
            const int done = job.rowsDone.fetch_add(1) + 1;
            // Thread 0 is the calling thread, so the callback never runs on a worker. The test on
            // the row number keeps the calls few.
            if (thread == 0 && row % 10 == 0 && job.progress)
                report(done);
        }
    }
    // Rows go out in chunks: a small job may be done before the calling thread took one. It still
    // hears of the end, and may cancel, as it did when it always had the first rows.
    if (!reported && job.progress && !job.cancel.load())
        report(job.rowsDone.load());
    // After a cancel this is the count of the rows that were finished, not -1.
    return samples;
}
