#pragma once
// The brightening and darkening curves of local contrast enhancement, and the statistics of the
// picture's local levels (the filter's two 2-D histograms) that bound them: how much a curve
// clips, the scale that keeps clipping at a fraction of the picture, the automatic band equaliser
// and the shapes the lighting settings ask for (simple zones, tone EQ bands, advanced envelopes,
// clicks and drags on the curve control).

#include <array>
#include <cstdint>
#include <memory>

/// output[i] = base + height x exp(-(i - centre)^2 / (2 sigma^2)), i = 0 .. 255.
void BuildGaussianBump(double centre, double base, double height, double sigma, double* output);
/// The same, flat at base + height below (or above) the centre where the flag asks for it.
void BuildOneSidedGaussian(double centre, double base, double height, double sigma, int flatBelow, int flatAbove,
                           double* output);
/// The one-sided curve over count samples at positions i / (count - 1) in 0 .. 1.
void BuildGaussianCurve(double centre, double base, double height, double sigma, int flatBelow, int flatAbove,
                        double* output, int count);

class CLCELightCurve {
public:
    using Curve = std::array<double, 256>;
    struct GlobalStatistics {
        double meanMaximumLevel = 0, meanMinimumLevel = 0, meanStatistic = 0;
        double maximumLevelDeviation = 0, minimumLevelDeviation = 0;
        double maximumLevelSkew = 0, minimumLevelSkew = 0, spread = 0;
    };

    CLCELightCurve();
    virtual ~CLCELightCurve();
    CLCELightCurve(const CLCELightCurve&) = delete;
    CLCELightCurve& operator=(const CLCELightCurve&) = delete;

    /// Called after every change of a curve; the curve control repaints here.
    virtual void OnCurvesChanged() {}

    void Reset();
    void SetPerceptual(int flag) { m_perceptual = flag != 0; }
    /// The filter's white and black histograms (256 x 256 counts, either may be null); unchanged
    /// histograms change nothing.
    void SetData(const std::uint32_t* white, const std::uint32_t* black);
    void SetDisplayHistograms(const std::uint32_t* luma, const std::uint32_t* output);
    void CopyFirstCurveTable(double* out) const;
    void CopySecondCurveTable(double* out) const;
    void SetBrighteningCurve(const double* curve);
    void SetDarkeningCurve(const double* curve);
    void ResetBrighteningCurve();
    void ResetDarkeningCurve();
    void SnapshotCurves();
    void ClearSnapshot() { m_snapshot = 0; }

    long long BrighteningClipMeasure(const double* curve, double x) const;
    long long DarkeningClipMeasure(const double* curve, double x) const;
    /// The scale at which the curve's clipping meets fraction x total (which: 0 brightening,
    /// 1 darkening); 0 without the histogram.
    double FindCompression(const double* curve, double fraction, int which) const;
    static void ScaleCurve(const double* source, double factor, double cap, double* destination);
    void CompressBrighteningCurve(int allowUp, int allowDown, double fraction, double factor);
    void CompressDarkeningCurve(int allowUp, int allowDown, double fraction, double factor);
    double GetClippedBrighteningFraction() const;
    double GetClippedDarkeningFraction() const;
    double GetBrighteningHeadroom(double fraction) const;
    double GetDarkeningHeadroom(double fraction) const;
    double GetAutomaticBrighteningCompression(double unused);
    double GetAutomaticDarkeningCompression(double unused);
    int ComputeStatistics();

    void BuildBrighteningEQ(int bands, const double* weights, double x, double* out) const;
    void BuildDarkeningEQ(int bands, const double* weights, double x, double* out) const;
    int SetBrighteningEQ(int bands, const double* weights);
    int SetDarkeningEQ(int bands, const double* weights);
    int GetBrighteningBandMaxima(double fraction, int bands, double* weights);
    int GetDarkeningBandMaxima(double fraction, int bands, double* weights);
    int BuildAutoBrighteningEQ(double amplitude, double fraction, double x, int bands, double* weightsOut, double* out);
    int BuildAutoDarkeningEQ(double amplitude, double fraction, double x, int bands, double* weightsOut, double* out);
    int SetAutoBrighteningEQ(double amplitude, double fraction, double x, int bands, double* weightsOut);
    int SetAutoDarkeningEQ(double amplitude, double fraction, double x, int bands, double* weightsOut);
    double GetAutoBrighteningAtLevel(int bands, int level);
    double GetAutoDarkeningAtLevel(int bands, int level);

    void SetSimpleCurves(double shadows, double midtones, double highlights);
    int GetAutoSimpleSettings(double* shadows, double* midtones, double* highlights) const;
    void GetSimpleSettingsForLevels(int darkeningLevel, int brighteningLevel, double* shadows, double* midtones,
                                    double* highlights) const;
    void SetToneEQCurves(int bands, const double* brighteningPoints, const double* darkeningPoints, double sigma,
                         double brighteningMax, double darkeningMax);
    int SetAdvancedBrightening(double compression, double fraction, double amplitude);
    int SetAdvancedDarkening(double compression, double fraction, double amplitude);
    void AddBrighteningBump(int level, double fraction);
    void AddDarkeningBump(int level, double fraction);
    double FindBrighteningOffset(int level, double fraction, double x) const;
    double FindDarkeningOffset(int level, double fraction, double x) const;
    void AddBandBump(int brighteningLevel, double brighteningAmount, int darkeningLevel, double darkeningAmount,
                     double sigma);

    const Curve& Brightening() const { return m_b; }
    const Curve& Darkening() const { return m_d; }
    const Curve& BrighteningLimit() const { return m_brighteningLimit; }
    const Curve& DarkeningLimit() const { return m_darkeningLimit; }
    std::uint32_t Total() const { return m_total; }
    int StatisticsValid() const { return m_statisticsValid; }
    const GlobalStatistics& Statistics() const { return m_global; }
    const Curve& WhiteRowMeans() const { return m_whiteMean; }
    const Curve& BlackRowMeans() const { return m_blackMean; }
    double MaxBrighteningFactor() const { return m_maxBrightening; }
    /// The largest gains the shapes may give (pages set their own over the tuning defaults);
    /// values below 1 are taken as 1.
    void SetMaxFactors(double brightening, double darkening);
    double MaxDarkeningFactor() const { return m_maxDarkening; }
    int CurveCount() const { return m_mogCurves; }

private:
    double PerceptualGainLimit(double v, double t) const;
    void UpdateLimits();
    void Restore(Curve& curve, const Curve& snapshot) const;
    bool HaveWhite() const { return m_whiteTail != nullptr; }
    bool HaveBlack() const { return m_blackHead != nullptr; }
    /// The fit at f, limited to at most cap (0 without the histogram).
    double Fit(const double* curve, double fraction, int which) const { return FindCompression(curve, fraction, which); }
    void BrighteningOffsetCurve(double p, double fraction, double x, double* curve) const;
    void DarkeningOffsetCurve(double p, double fraction, double x, double* curve) const;

    // Tuning values.
    double m_maxBrightening = 6, m_maxDarkening = 3, m_modifySigma = 40;
    double m_maxBrightnessAdd = 1.5, m_maxDarknessAdd = 1.2;
    double m_brightenOffsetDelta = 60, m_darkenOffsetDelta = 70;
    double m_mogBrightenSigma = 60, m_mogDarkenSigma = 70;
    int m_mogCurves = 15;
    double m_autoBrightenPercentile = 50, m_autoDarkenPercentile = 50;
    double m_brightenLevelPercent = 70, m_darkenLevelPercent = 70;

    Curve m_b{}, m_d{}, m_bSnapshot{}, m_dSnapshot{};
    int m_snapshot = 0;
    Curve m_brighteningLimit{}, m_darkeningLimit{};
    std::uint32_t m_total = 0;
    int m_statisticsValid = 0;
    bool m_perceptual = false;
    Curve m_brighteningBands{}, m_darkeningBands{};
    int m_brighteningBandCount = 0, m_darkeningBandCount = 0;
    Curve m_whiteMean{}, m_whiteDeviation{}, m_blackMean{}, m_blackDeviation{};
    GlobalStatistics m_global;
    std::array<std::uint32_t, 256> m_displayLuma{}, m_displayOutput{};
    std::array<std::uint32_t, 256> m_whiteRowSums{}, m_blackRowSums{};
    std::unique_ptr<std::uint32_t[]> m_white, m_black, m_whiteTail, m_blackHead;
};
