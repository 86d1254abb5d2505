#pragma once
// Per-hue weights that spare skin tones and reds from colour adjustments: one minus the larger of
// a Gaussian bump on the skin hue (0.054 of the circle) and the red bumps at both ends, with a
// second set at a third of the strengths. Rebuilt only when the four settings change.

#include <array>
#include <memory>

class CHueProtectionTables {
public:
    CHueProtectionTables() = default;
    ~CHueProtectionTables();
    CHueProtectionTables(const CHueProtectionTables&) = delete;
    CHueProtectionTables& operator=(const CHueProtectionTables&) = delete;

    /// settings: skin width, red width, skin strength, red strength. 1 when the tables are valid
    /// (nothing is rebuilt for the settings they hold), 0 on allocation failure (all released).
    int Build(const std::array<int, 4>& settings, int count);
    void Release();
    /// Number of table builds so far (a build with equal settings does none).
    int GetBuildCount() const { return m_builds; }

    std::unique_ptr<std::array<int, 4>> settings;
    std::unique_ptr<float[]> skinBump, redBump, weights;
    std::unique_ptr<float[]> skinBumpThird, redBumpThird, weightsThird;
    int count = 0;

private:
    int m_builds = 0;
};
