/*
 * Stores one byte per feature and per build switch, range-checks each index passed in, and lets
 * the free functions at the end reach the single table behind Instance.
 */
#include "core/CFeatureTable.h"

namespace {

bool IsFeatureIndex(int feature)
{
    return feature >= 0 && feature < kFeatureCount;
}

} // namespace

CFeatureTable::CFeatureTable()
{
    m_features.fill(1);
    m_switches.fill(0);
    // Must follow the fills, which would overwrite these defaults.
    ApplyBuildDefaults();
}

void CFeatureTable::ApplyBuildDefaults()
{
    m_switches[4] = 1;
    for (int feature : {50, 55, 63, 85})
        m_features[static_cast<std::size_t>(feature)] = 0;
}

BOOL CFeatureTable::SetFeature(int feature, BOOL on)
{
    // Outside input must not write past the table.
    if (!IsFeatureIndex(feature))
        return FALSE;
    // Normalised to 0 or 1, because narrowing a BOOL of 256 to a byte would store 0.
    m_features[static_cast<std::size_t>(feature)] = on ? 1 : 0;
    return TRUE;
}

BOOL CFeatureTable::IsEnabled(int feature) const
{
    return IsFeatureIndex(feature) ? m_features[static_cast<std::size_t>(feature)] : 0;
}

BOOL CFeatureTable::GetSwitch(int index) const
{
    return index >= 0 && index < kBuildSwitchCount ? m_switches[static_cast<std::size_t>(index)] : 0;
}

CFeatureTable& CFeatureTable::Instance()
{
    // Constructed once, on the first call, even if several threads arrive together.
    static CFeatureTable table;
    return table;
}

BOOL IsFeatureEnabled(int feature)
{
    return CFeatureTable::Instance().IsEnabled(feature);
}

BOOL SetFeatureEnabled(int feature, BOOL on)
{
    return CFeatureTable::Instance().SetFeature(feature, on);
}

BOOL GetBuildSwitch(int index)
{
    return CFeatureTable::Instance().GetSwitch(index);
}
