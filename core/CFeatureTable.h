#pragma once
// Which numbered features the program offers, and the build switches that pick variants of
// some dialogs and menus. One process-wide table exists before start-up code runs; features are
// only ever switched off at run time, the switches never change.

#include "platform/base/WinTypes.h"

#include <array>
#include <cstdint>

inline constexpr int kFeatureCount = 89;
inline constexpr int kBuildSwitchCount = 8;

/// Features other code names: the command line's "/edit", "/develop" and "/sync".
inline constexpr int kFeatureCommandLineEdit = 2;
inline constexpr int kFeatureCommandLineDevelop = 3;
inline constexpr int kFeatureCommandLineSync = 5;

class CFeatureTable {
public:
    /// Every feature on, every switch off, then the build's defaults.
    CFeatureTable();

    /// Switch 4 on; features 50, 55, 63 and 85 off.
    void ApplyBuildDefaults();
    /// TRUE; an index outside the table changes nothing and answers FALSE.
    BOOL SetFeature(int feature, BOOL on);
    /// 0 or 1; 0 for an index outside the table.
    BOOL IsEnabled(int feature) const;
    /// 0 or 1; 0 for an index outside the switches.
    BOOL GetSwitch(int index) const;

    /// The table of the process.
    static CFeatureTable& Instance();

private:
    std::array<std::uint8_t, kFeatureCount> m_features{};
    std::array<std::uint8_t, kBuildSwitchCount> m_switches{};
};

BOOL IsFeatureEnabled(int feature);
BOOL SetFeatureEnabled(int feature, BOOL on);
BOOL GetBuildSwitch(int index);

/// One record of a menu item table: the feature that gates the command, the position of the
/// sub-menu that holds it, and the command identifier.
struct FeatureMenuItem {
    std::int32_t feature;
    std::int32_t subMenuPosition;
    std::int32_t commandId;
};
static_assert(sizeof(FeatureMenuItem) == 12);
