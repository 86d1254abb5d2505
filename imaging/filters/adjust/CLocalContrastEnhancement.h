#pragma once
// Local contrast enhancement: every pixel is brightened by a gain read at its local maximum level
// and darkened about white by a gain read at its local minimum level, so shadows open without
// clipping the highlights beside them. The two local maps are built once and kept while the map
// settings (and the picture) stay the same, so a change of the curves only re-runs the tone mapping.

#include "imaging/CImageFilter.h"

#include <array>
#include <cstdint>
#include <memory>

class CLCEParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CLCEParams>(*this); }

    const double* BrighteningCurve = nullptr; ///< 256 gains by local maximum; none acts as all 1
    const double* DarkeningCurve = nullptr;   ///< 256 gains about white by local minimum; none: all 1
    std::int32_t MaxMapRadius = 0;
    std::int32_t MinMapRadius = 0;
    std::int32_t ColorBoost = 67; ///< per cent of the brightening applied per channel
    std::int32_t LogToneCurve = 1;
    std::int32_t SineToneCurve = 1;
    std::int32_t PerceptualBrightening = 1;
    std::int32_t ColorPriority = 1; ///< source mode of the maps (IP_LocalMinMax)
    std::int32_t DarkenFirst = 1;
    std::int32_t LocalMinMaxMethod = 2; ///< smoothing kind of the maps
    std::int32_t FillLight = 0;         ///< 0 .. 100
    std::int32_t Contrast = 0;          ///< per cent
    std::int32_t ShowClipping = 0;
    RECT Rect{}; ///< output region, top-down; empty is the whole picture
    std::int32_t NormalizeMaps = 0;
};

/// The perceptual brightening table, 256 x 256 floats at M x 256 + i: 8-bit outputs, or with
/// sixteenBit gains for 16-bit samples (entry 0 the gain at the dark end, B[M]). Computed in double
/// and stored as floats.
std::unique_ptr<float[]> BuildPerceptualBrighteningTable(const double* brightening, bool sixteenBit);

class CLocalContrastEnhancement : public CImageFilter {
public:
    /// Accepts 8-bit grey, 16-bit grey, 24-bit and 64-bit pictures.
    CLocalContrastEnhancement();
    ~CLocalContrastEnhancement() override;

    void SetKeepCache(int keep) override;
    /// Drops both maps and forgets the picture's key.
    void ClearCachedMaps();
    /// The same operation under the develop pipeline's names.
    void Reset() { ClearCachedMaps(); }

    /// The tone-mapped region of the input; null for a region outside the picture, another block,
    /// a failed allocation or a cancel.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;

    /// Builds (or keeps) the maps for this picture; a key names the picture so that later calls
    /// with the same key reuse them. Non-zero on success.
    int PrepareMinMaxDIBs(const CDIBPtr& input, int maxMapRadius, int minMapRadius, int colorPriority,
                          int localMinMaxMethod, int normalizeMaps, ImagingProgress progress, void* user,
                          float progressStart, float progressEnd, const std::uint64_t* key);
    int Compute(const CDIBPtr& input, int maxMapRadius, int minMapRadius, int colorPriority, int localMinMaxMethod,
                int normalizeMaps, ImagingProgress progress, void* user, float progressStart, float progressEnd,
                const std::uint64_t* key)
    {
        return PrepareMinMaxDIBs(input, maxMapRadius, minMapRadius, colorPriority, localMinMaxMethod, normalizeMaps,
                                 progress, user, progressStart, progressEnd, key);
    }
    int CreateMinMaxDIBs(const CDIBPtr& input, int maxMapRadius, int minMapRadius, int colorPriority,
                         int localMinMaxMethod, int normalizeMaps, ImagingProgress progress, void* user,
                         float progressStart, float progressEnd, const std::uint64_t* key);
    /// The black, white and luma histograms of the input under the current maps.
    int CreateMinMaxHistograms(const CDIBPtr& input);

    /// The per-pixel stage: output (region size, input depth) from input and the maps. 1 when every
    /// row was written, 0 for a refused input or a cancel.
    int ApplyFilter(CDIBPtr& output, const CDIBPtr& input, const double* brightening, const double* darkening,
                    int colorBoost, int logToneCurve, int sineToneCurve, int darkenFirst, int perceptual,
                    int fillLight, int contrast, int showClipping, const RECT& region, ImagingProgress progress,
                    void* user, float progressStart, float progressEnd);

    void SetBuildHistograms(int flag) { m_buildHistograms = flag; }
    void SetCollectOutputHistogram(int flag) { m_collectOutputHistogram = flag; }
    const std::uint32_t* GetWhiteHistogram() const { return m_whiteHistogram.get(); }
    const std::uint32_t* GetBlackHistogram() const { return m_blackHistogram.get(); }
    const std::uint32_t* GetLuminanceHistogram() const { return m_lumaHistogram.data(); }
    const std::uint32_t* GetOutputHistogram() const { return m_outputHistogram.data(); }
    /// The local levels at (x, y), y from the top; 0 without maps or outside 1 .. size - 1.
    int GetLocalMinMax(int x, int y, BYTE* maximum, BYTE* minimum) const;

    const CDIBPtr& GetMinimumMap() const { return m_minMap; }
    const CDIBPtr& GetMaximumMap() const { return m_maxMap; }
    std::uint64_t GetImageKey() const { return m_imageKey; }

private:
    void DropMaps();

    CDIBPtr m_minMap;
    CDIBPtr m_maxMap;
    std::uint64_t m_imageKey = 0;
    int m_cachedMaxMapRadius = -9999;
    int m_cachedMinMapRadius = -9999;
    int m_cachedColorPriority = 1;
    int m_cachedLocalMinMaxMethod = -1;
    int m_keepMaps = 1;
    std::unique_ptr<std::uint32_t[]> m_blackHistogram;
    std::unique_ptr<std::uint32_t[]> m_whiteHistogram;
    std::array<std::uint32_t, 256> m_lumaHistogram{};
    std::array<std::uint32_t, 256> m_outputHistogram{};
    int m_buildHistograms = 0;
    int m_collectOutputHistogram = 0;
};
