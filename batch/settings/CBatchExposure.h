#pragma once
// Settings of the batch exposure: automatic exposure, brightness, levels and tone curves, and
// which of the four the engine applies.

#include "batch/settings/ProfileReader.h"

#include "platform/base/WinTypes.h"

#include <array>
#include <mutex>
#include <vector>

class CBatchExposure : public CBatchProOperation {
public:
    enum Tab : int32_t { TAB_BRIGHTNESS = 11, TAB_LEVEL = 12, TAB_AUTO_EXPOSURE = 13, TAB_CURVE = 14 };
    enum Curve : int { CURVE_RGB = 0, CURVE_RED = 1, CURVE_GREEN = 2, CURVE_BLUE = 3 };
    /// A curve keeps at most this many points: the engine's curve tables have this many slots.
    static constexpr size_t kMaxCurvePoints = 256;

    struct LevelChannel {
        int32_t black = 0;
        double gamma = 1.0;
        int32_t white = 255;
    };

    CBatchExposure();
    /// A copy for a render of its own; the curves are read under the other's lock.
    CBatchExposure(const CBatchExposure& other);
    CString ToXml(int indent) const override;
    void SetDefaults() override;

    /// The automatic exposure's strength for a slider position of -50 .. 50: 0 .. 0.5 below the
    /// middle, 0.5 x 20^(position / 50) above it. The profile stores only the position.
    static double StrengthFactor(int position);

    /// The points of a curve, copied under the object's lock.
    std::vector<POINT> GetCurvePoints(int curve) const;
    void SetCurvePoints(int curve, std::vector<POINT> points);

    int32_t CurrentTab = TAB_BRIGHTNESS;
    int32_t AutoWarning = 0;
    int32_t AutoStrength = 0;
    int32_t AutoOption = 1;
    double AutoStrengthReal = 0.0;
    int32_t BrightnessWarning = 0;
    int32_t Exposure = 0;
    int32_t FillLight = 0;
    int32_t Brightness = 0;
    int32_t Gamma = 50;
    double GammaDouble = 1.0;
    int32_t Contrast = 0;
    int32_t LevelWarning = 0;
    int32_t LevelChannelCode = 3;
    /// Luminance, red, green, blue.
    std::array<LevelChannel, 4> Levels{};
    int32_t CurveWarning = 0;
    int32_t ShowHistogrm = 1;
    int32_t ControlWidth = 191;
    int32_t ControlHeight = 197;
    int32_t CurveChannel = 7;

private:
    /// The first name of a code, without its group prefix.
    CString CodeText(int32_t code) const;

    mutable std::mutex m_lock;
    std::array<std::vector<POINT>, 4> m_curves;
};

class BatchExposureImpl : public CBatchReader {
public:
    void Load(CBatchExposure* target, const ProfileNode* element);

private:
    void ReadCurve(CBatchExposure* target, int curve, const char16_t* elementName);
};
