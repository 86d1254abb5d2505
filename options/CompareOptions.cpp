/*
 * Carries the comparison window's settings between registry values and plain members. The
 * constructor loads and the destructor saves, so an edit made in memory is written at the latest
 * when the group is destroyed. Plain integers go through one row table that Load and Save share,
 * while the three places go through ReadPlace and WritePlace, which build each value name from a
 * prefix and a suffix.
 */
#include "options/CompareOptions.h"

#include "options/OptionValueTable.h"

#include <array>
#include <utility>

namespace {

using orquil::options::IntOption;

// Load and Save both walk these rows, so a new integer option needs a row here and a member. The
// numbers repeat the member initialisers in the class; change both together.
constexpr std::array<IntOption<CCompareOptions>, 18> kCompareRows{{
    {u"CompareUEWarning", &CCompareOptions::CompareUEWarning, 0},
    {u"CompareOEWarning", &CCompareOptions::CompareOEWarning, 0},
    {u"CompareUEThreshold", &CCompareOptions::CompareUEThreshold, 0},
    {u"CompareOEThreshold", &CCompareOptions::CompareOEThreshold, 255},
    {u"CompareHistogram", &CCompareOptions::CompareHistogram, 0},
    {u"CompareHistRed", &CCompareOptions::CompareHistRed, 0},
    {u"CompareHistGreen", &CCompareOptions::CompareHistGreen, 0},
    {u"CompareHistBlue", &CCompareOptions::CompareHistBlue, 0},
    {u"CompareHistGrey", &CCompareOptions::CompareHistGrey, 1},
    {u"CompareText", &CCompareOptions::CompareText, 0},
    {u"PrevNextButtons", &CCompareOptions::PrevNextButtons, 1},
    {u"CompareZoomMode", &CCompareOptions::CompareZoomMode, 3},
    {u"CompareZoomLock", &CCompareOptions::CompareZoomLock, 1},
    {u"ComparePanLock", &CCompareOptions::ComparePanLock, 1},
    {u"CompareMaximized", &CCompareOptions::CompareMaximized, 1},
    {u"MagnifyingGlassPower", &CCompareOptions::MagnifyingGlassPower, 4},
    {u"MagnifyingGlassSmoothing", &CCompareOptions::MagnifyingGlassSmoothing, 1},
    {u"PropertiesPanel", &CCompareOptions::PropertiesPanel, 0},
}};

using Place = CCompareOptions::PlaceValues;
struct PlaceFlag {
    const char16_t* suffix;
    DWORD Place::*member;
};
// ReadPlace pairs this table with a defaults array by position, so a flag added or moved here
// needs the same change in both arrays.
constexpr PlaceFlag kPlaceFlags[] = {
    {u"ShowFileName", &Place::ShowFileName}, {u"ShowFileSize", &Place::ShowFileSize},
    {u"ShowDims", &Place::ShowDims},         {u"ShowType", &Place::ShowType},
    {u"ShowDate", &Place::ShowDate},         {u"FieldNames", &Place::FieldNames},
    {u"ShowMetaData", &Place::ShowMetaData},
};

// Load defaults per place, in kPlaceFlags order: only the thumbnails show little by default.
constexpr DWORD kFullPlaceDefaults[] = {1, 1, 1, 1, 1, 1, 1};
// Positions 0 and 6 are ShowFileName and ShowMetaData, the two that start on when nothing is
// stored.
constexpr DWORD kThumbPlaceDefaults[] = {1, 0, 0, 0, 0, 0, 1};

void ReadPlace(CRegistrySettings& settings, const std::u16string& prefix, const DWORD (&defaults)[7], Place& place)
{
    // The default list stays only when no text is stored. Save then writes it out, so from that
    // point a change of language no longer alters it.
    place.MetaDataFields = CCompareOptions::BuildDefaultFieldList();
    if (std::optional<std::u16string> stored = orquil::options::ReadText(settings, (prefix + u"MetaDataFields").c_str()))
        place.MetaDataFields = std::move(*stored);
    // For the prefix "Thumb", i = 1 reads "ThumbShowFileSize" with the default 0.
    for (std::size_t i = 0; i < std::size(kPlaceFlags); ++i)
        place.*kPlaceFlags[i].member = static_cast<DWORD>(
            settings.ReadInt((prefix + kPlaceFlags[i].suffix).c_str(), static_cast<std::int32_t>(defaults[i])));
}

void WritePlace(CRegistrySettings& settings, const std::u16string& prefix, const Place& place)
{
    orquil::options::WriteText(settings, (prefix + u"MetaDataFields").c_str(), place.MetaDataFields);
    for (const PlaceFlag& flag : kPlaceFlags)
        settings.WriteInt((prefix + flag.suffix).c_str(), static_cast<std::int32_t>(place.*flag.member));
}

constexpr const char16_t* kWindowValues[] = {u"IC_WindowLeft", u"IC_WindowTop", u"IC_WindowRight", u"IC_WindowBottom"};

} // namespace

CCompareOptions::CCompareOptions(std::u16string keyPath) : COptionsTemplate(std::move(keyPath))
{
    Load();
}

CCompareOptions::~CCompareOptions()
{
    // Must run here and not in the base destructor: by then these members are gone and Save is
    // pure virtual.
    Save();
}

std::u16string CCompareOptions::BuildDefaultFieldList()
{
    const std::u16string group = orquil::options::BundleText(kDefaultGroupText);
    std::u16string list;
    // The entries follow each other without a separator: group G with fields A and B would give
    // "<G:A><G:B>".
    for (unsigned field : kDefaultFieldTexts)
        list += u"<" + group + u":" + orquil::options::BundleText(field) + u">";
    return list;
}

void CCompareOptions::Load()
{
    CRegistrySettings settings;
    settings.Open(m_rootKey, m_keyPath.c_str());
    orquil::options::LoadIntOptions<CCompareOptions>(settings, *this, kCompareRows);
    ReadPlace(settings, u"Image", kFullPlaceDefaults, Image);
    ReadPlace(settings, u"Thumb", kThumbPlaceDefaults, Thumb);
    // Same order as kWindowValues, since one index serves both arrays.
    std::int32_t* window[] = {&IC_WindowLeft, &IC_WindowTop, &IC_WindowRight, &IC_WindowBottom};
    for (std::size_t i = 0; i < 4; ++i)
        *window[i] = settings.ReadInt(kWindowValues[i], 0);
    ReadPlace(settings, u"PropPanel", kFullPlaceDefaults, PropPanel);
}

void CCompareOptions::Save()
{
    CRegistrySettings settings;
    settings.Open(m_rootKey, m_keyPath.c_str());
    settings.SkipUnchangedWrites();
    orquil::options::SaveIntOptions<CCompareOptions>(settings, *this, kCompareRows);
    WritePlace(settings, u"Image", Image);
    WritePlace(settings, u"Thumb", Thumb);
    WritePlace(settings, u"PropPanel", PropPanel);
    const std::int32_t window[] = {IC_WindowLeft, IC_WindowTop, IC_WindowRight, IC_WindowBottom};
    for (std::size_t i = 0; i < 4; ++i)
        settings.WriteInt(kWindowValues[i], window[i]);
}

void CCompareOptions::SetDefaults() {}

// Changes memory only; the rectangle reaches the registry with the next Save.
void CCompareOptions::SetWindowRect(const RECT& rect)
{
    IC_WindowLeft = rect.left;
    IC_WindowTop = rect.top;
    IC_WindowRight = rect.right;
    IC_WindowBottom = rect.bottom;
}
