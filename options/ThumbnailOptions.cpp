/*
 * Keeps two thumbnail option groups, each loaded by its constructor and saved by its destructor.
 * The first owns the shared look: plain values handled through tables, and width, aspect and
 * overlay flags handled by hand because they need range checks, scaling or an index. The second
 * stores just its own width and asks the first for the rest through a guarded shared reference, so
 * a change there shows at the next call. Both get their box from ComputeThumbnailBoxSize.
 */
#include "options/ThumbnailOptions.h"

#include "options/OptionValueTable.h"

#include <array>
#include <cmath>
#include <utility>

using orquil::options::IntOption;

namespace {

using ThumbnailOption = IntOption<CThumbnailOptions>;
// Written before "ThumbWidth" and "ThumbAspect", in this order.
const std::array kThumbnailLeadingValues{
    ThumbnailOption{u"ThumbSpacingX", &CThumbnailOptions::ThumbSpacingX, 1, 1},
    ThumbnailOption{u"ThumbSpacingY", &CThumbnailOptions::ThumbSpacingY, 1, 1},
    ThumbnailOption{u"ThumbBorderSize", &CThumbnailOptions::ThumbBorderSize, 3, 3},
    ThumbnailOption{u"ShowLabels", &CThumbnailOptions::ShowLabels, 1, 1},
    ThumbnailOption{u"ShowThumbOnFolder", &CThumbnailOptions::ShowThumbOnFolder, 1, 1},
    ThumbnailOption{u"ShowThumbStyle", &CThumbnailOptions::ShowThumbStyle, 0, 0},
    ThumbnailOption{u"ShowDropShadow", &CThumbnailOptions::ShowDropShadow, 0, 0},
    ThumbnailOption{u"ShowThumbBackground", &CThumbnailOptions::ShowThumbBackground, 1, 1},
};
// Stands outside the two tables because Save writes it between "ThumbAspect" and the overlay
// flags; the table functions receive it as a span of one.
const ThumbnailOption kHighQualityScalingValue{u"ThumbHighQualityScaling", &CThumbnailOptions::ThumbHighQualityScaling,
                                               0, 0};
// Written after the overlay flags.
const std::array kThumbnailTrailingValues{
    ThumbnailOption{u"OverlayIconMode", &CThumbnailOptions::OverlayIconMode, 1, 1},
    ThumbnailOption{u"OverlayIconModeSaved", &CThumbnailOptions::OverlayIconModeSaved, 1, 1},
    ThumbnailOption{u"OverlayIconPreset", &CThumbnailOptions::OverlayIconPreset, 0, 0},
    ThumbnailOption{u"StoreMaxThumbSize", &CThumbnailOptions::StoreMaxThumbSize, 1, 1},
};

// One row per overlay, its position being the index into Overlays. The value holds for SetDefaults
// only; Load has its own default of 1 for a missing flag.
struct OverlayValue {
    const char16_t* name; // null: never stored
    BOOL resetTo;
};
// The row order must match OverlayIndex and the indices callers pass: moving a row would store a
// flag under another flag's name. The nameless row keeps its place so that the later ones stay at
// their index.
constexpr std::array<OverlayValue, CThumbnailOptions::kOverlayCount> kOverlayValues{{
    {u"ShowMetadataOverlay", 1},
    {u"ShowCategoryOverlay", 1},
    {u"ShowAudioOverlay", 1},
    {u"ShowRatingsOverlay", 1},
    {u"ShowIconOverlay", 1},
    {u"ShowOfflineOverlay", 1},
    {u"ShowExcludedOverlay", 1},
    {u"ShowShortcutOverlay", 1},
    {u"ShowTaggedOverlay", 1},
    {nullptr, 0},
    {u"ShowAutoRotateOverlay", 1},
    {u"ShowDevelopedOverlay", 1},
    {u"ShowEditedOverlay", 1},
    {u"ShowGeotaggedOverlay", 1},
    {u"ShowLabelOverlay", 0},
    {u"ShowUnsetOverlay", 1},
}};

// Positions in Overlays and in kOverlayValues alike. Positions 7, 9 and 15 have no name here, so
// the two group checks below do not ask for them.
enum OverlayIndex {
    kMetadataOverlay = 0,
    kCategoryOverlay = 1,
    kAudioOverlay = 2,
    kRatingsOverlay = 3,
    kIconOverlay = 4,
    kOfflineOverlay = 5,
    kExcludedOverlay = 6,
    kTaggedOverlay = 8,
    kAutoRotateOverlay = 10,
    kDevelopedOverlay = 11,
    kEditedOverlay = 12,
    kGeotaggedOverlay = 13,
    kLabelOverlay = 14,
};

constexpr std::int32_t kDefaultThumbWidth = 130;
// In thousandths: 750 stands for an aspect of 0.75.
constexpr std::int32_t kDefaultStoredAspect = 750;
// An aspect of 2 or more leaves a portrait box no width, 0 or less no height.
constexpr std::int32_t kMaxStoredAspect = 2000;

} // namespace

// For aspects between 0 and 2 the longer side is baseWidth and the aspect shortens the other. Up
// to 1 the height shrinks: 100 at 0.75 gives 100 x 75. Above 1 the width shrinks by as much as the
// aspect exceeds 1: 100 at 1.25 gives 75 x 100. An aspect of exactly 1 gives a square.
ThumbnailBoxSize ComputeThumbnailBoxSize(std::int32_t baseWidth, float aspect)
{
    // In double: a float cannot hold every width, and the largest would convert back out of range.
    const double width = double(baseWidth);
    if (aspect > 1.0f)
        return {static_cast<std::int32_t>((2.0 - double(aspect)) * width), baseWidth};
    // The conversion cuts off the fraction: 130 at 0.75 is 97.5 and becomes 97.
    return {baseWidth, static_cast<std::int32_t>(width * double(aspect))};
}

CThumbnailOptions::CThumbnailOptions(std::u16string keyPath) : COptionsTemplate(std::move(keyPath))
{
    Load();
    // Comes after Load, so this overlay is off whatever Load leaves in its slot.
    Overlays[kUnstoredOverlay] = FALSE;
}

CThumbnailOptions::~CThumbnailOptions()
{
    Save();
}

void CThumbnailOptions::Load()
{
    CRegistrySettings settings;
    settings.Open(GetRootKey(), GetKeyPath().c_str());
    orquil::options::LoadIntOptions<CThumbnailOptions>(settings, *this, kThumbnailLeadingValues);
    orquil::options::LoadIntOptions<CThumbnailOptions>(settings, *this, {&kHighQualityScalingValue, 1});
    orquil::options::LoadIntOptions<CThumbnailOptions>(settings, *this, kThumbnailTrailingValues);

    ThumbWidth = settings.ReadInt(u"ThumbWidth", kDefaultThumbWidth);
    // A stored width of 0 or below would make an empty or negative box, so it counts as missing.
    if (ThumbWidth < 1)
        ThumbWidth = kDefaultThumbWidth;
    std::int32_t storedAspect = settings.ReadInt(u"ThumbAspect", kDefaultStoredAspect);
    // The check is on the stored integer, before scaling: 1 to 1999 pass, while 0, -5 and 2000
    // turn into 750.
    if (storedAspect <= 0 || storedAspect >= kMaxStoredAspect)
        storedAspect = kDefaultStoredAspect;
    ThumbAspect = float(storedAspect) / 1000.0f;

    for (std::size_t i = 0; i < kOverlayValues.size(); ++i)
        if (kOverlayValues[i].name)
            Overlays[i] = settings.ReadInt(kOverlayValues[i].name, 1);
    MaxDisplayThumbSize = DWORD(settings.ReadInt(u"MaxDisplayThumbSize", 320));
    // The session flags are not stored, so loading again clears them.
    SessionFlags = {};
}

void CThumbnailOptions::Save()
{
    CRegistrySettings settings;
    settings.Open(GetRootKey(), GetKeyPath().c_str());
    settings.SkipUnchangedWrites();
    orquil::options::SaveIntOptions<CThumbnailOptions>(settings, *this, kThumbnailLeadingValues);
    // From here the writing order is fixed by hand: width, aspect, scaling, overlay flags, then
    // the trailing table.
    settings.WriteInt(u"ThumbWidth", ThumbWidth);
    // Rounded, not truncated: 0.251f times 1000 is 250.99998, and each Save would shrink the stored value.
    settings.WriteInt(u"ThumbAspect", static_cast<std::int32_t>(std::lround(double(ThumbAspect) * 1000.0)));
    orquil::options::SaveIntOptions<CThumbnailOptions>(settings, *this, {&kHighQualityScalingValue, 1});
    for (std::size_t i = 0; i < kOverlayValues.size(); ++i)
        if (kOverlayValues[i].name)
            settings.WriteInt(kOverlayValues[i].name, Overlays[i]);
    orquil::options::SaveIntOptions<CThumbnailOptions>(settings, *this, kThumbnailTrailingValues);
}

// Changes the members only; the store follows at the next Save. The session flags and the nameless
// overlay keep their values.
void CThumbnailOptions::SetDefaults()
{
    orquil::options::ResetIntOptions<CThumbnailOptions>(*this, kThumbnailLeadingValues);
    orquil::options::ResetIntOptions<CThumbnailOptions>(*this, {&kHighQualityScalingValue, 1});
    orquil::options::ResetIntOptions<CThumbnailOptions>(*this, kThumbnailTrailingValues);
    ThumbWidth = kDefaultThumbWidth;
    // A square box, whereas a store without "ThumbAspect" loads as 0.75.
    ThumbAspect = 1.0f;
    for (std::size_t i = 0; i < kOverlayValues.size(); ++i)
        if (kOverlayValues[i].name)
            Overlays[i] = kOverlayValues[i].resetTo;
}

BOOL CThumbnailOptions::GetOverlay(int index) const
{
    // An index outside the array reads as an overlay that is off, so callers need no check of
    // their own; SetOverlay ignores such an index.
    return index >= 0 && index < kOverlayCount ? Overlays[std::size_t(index)] : FALSE;
}

void CThumbnailOptions::SetOverlay(int index, BOOL on)
{
    if (index >= 0 && index < kOverlayCount)
        Overlays[std::size_t(index)] = on;
}

bool CThumbnailOptions::IsAnyOverlayShown() const
{
    // Runs over positions 0 to 14, including 7 and 9, which neither group check covers. With
    // position 7 alone switched on, this returns true and both group checks return false. Position
    // 15 is not looked at.
    for (int i = 0; i <= kLabelOverlay; ++i)
        if (Overlays[std::size_t(i)])
            return true;
    return false;
}

bool CThumbnailOptions::IsAnyIconOverlayShown() const
{
    // These five and the eight in IsAnyStatusOverlayShown do not overlap; a new overlay has to be
    // added to one of the lists to be noticed there.
    for (int i : {kOfflineOverlay, kExcludedOverlay, kRatingsOverlay, kLabelOverlay, kIconOverlay})
        if (Overlays[std::size_t(i)])
            return true;
    return false;
}

bool CThumbnailOptions::IsAnyStatusOverlayShown() const
{
    for (int i : {kMetadataOverlay, kCategoryOverlay, kAudioOverlay, kAutoRotateOverlay, kDevelopedOverlay,
                  kEditedOverlay, kGeotaggedOverlay, kTaggedOverlay})
        if (Overlays[std::size_t(i)])
            return true;
    return false;
}

ThumbnailBoxSize CThumbnailOptions::GetThumbnailBoxSize(bool small) const
{
    // The small box replaces only the width; it keeps the proportions of the full one.
    return ComputeThumbnailBoxSize(small ? kSmallBoxWidth : ThumbWidth, ThumbAspect);
}

ThumbnailBoxSize CThumbnailOptions::ListBoxOf(const CThumbnailOptions* values)
{
    const ThumbnailBoxSize box = values ? values->GetThumbnailBoxSize(false) : ThumbnailBoxSize{};
    // A valid width and aspect can still round down to nothing: 130 at 1.999 leaves a width of
    // 0.13, cut to 0. Such a box is replaced by the one for width 130 and aspect 0.75.
    return box.width > 0 && box.height > 0 ? box : ThumbnailBoxSize{130, 97};
}

COnlineThumbnailOptions::COnlineThumbnailOptions(std::u16string keyPath, LockedSharedRef<CThumbnailOptions> thumbnails)
    : COptionsTemplate(std::move(keyPath)), m_thumbnails(std::move(thumbnails))
{
    Load();
}

COnlineThumbnailOptions::~COnlineThumbnailOptions()
{
    Save();
}

void COnlineThumbnailOptions::Load()
{
    CRegistrySettings settings;
    settings.Open(GetRootKey(), GetKeyPath().c_str());
    OnlineThumbWidth = settings.ReadInt(u"OnlineThumbWidth", 100);
}

void COnlineThumbnailOptions::Save()
{
    CRegistrySettings settings;
    settings.Open(GetRootKey(), GetKeyPath().c_str());
    settings.SkipUnchangedWrites();
    settings.WriteInt(u"OnlineThumbWidth", OnlineThumbWidth);
}

void COnlineThumbnailOptions::SetDefaults()
{
    OnlineThumbWidth = 100;
}

// Runs the callback on the shared group while the guard is alive and returns its result by value,
// so callbacks should hand back plain values, not pointers into the group. The definition has to
// precede the getters, since its return type is deduced from the body.
template <class Read> auto COnlineThumbnailOptions::ReadThumbnails(Read read) const
{
    // The guard must stay a named local: it has to outlive the call to read, which uses the
    // pointer taken from it.
    auto guard = m_thumbnails.GetGuard();
    const CThumbnailOptions* thumbnails = guard.Lock();
    // A set always hands a live group; an empty reference reads as zero.
    return thumbnails ? read(*thumbnails) : decltype(read(*thumbnails)){};
}

DWORD COnlineThumbnailOptions::GetShowEditedOverlay() const
{
    return ReadThumbnails([](const CThumbnailOptions& t) { return DWORD(t.GetOverlay(kEditedOverlay)); });
}

DWORD COnlineThumbnailOptions::GetShowDevelopedOverlay() const
{
    return ReadThumbnails([](const CThumbnailOptions& t) { return DWORD(t.GetOverlay(kDevelopedOverlay)); });
}

DWORD COnlineThumbnailOptions::GetShowIconOverlay() const
{
    return ReadThumbnails([](const CThumbnailOptions& t) { return DWORD(t.GetOverlay(kIconOverlay)); });
}

DWORD COnlineThumbnailOptions::GetThumbHighQualityScaling() const
{
    return ReadThumbnails([](const CThumbnailOptions& t) { return t.ThumbHighQualityScaling; });
}

DWORD COnlineThumbnailOptions::GetShowThumbBackground() const
{
    return ReadThumbnails([](const CThumbnailOptions& t) { return t.ShowThumbBackground; });
}

DWORD COnlineThumbnailOptions::GetShowDropShadow() const
{
    return ReadThumbnails([](const CThumbnailOptions& t) { return t.ShowDropShadow; });
}

DWORD COnlineThumbnailOptions::GetMaxDisplayThumbSize() const
{
    return ReadThumbnails([](const CThumbnailOptions& t) { return t.MaxDisplayThumbSize; });
}

bool COnlineThumbnailOptions::GetSessionFlag() const
{
    // Asks for flag 0 alone.
    return ReadThumbnails([](const CThumbnailOptions& t) { return t.GetSessionFlag(0); });
}

BOOL COnlineThumbnailOptions::GetOverlay(int index) const
{
    // The range check is in the shared group's GetOverlay, so an index outside the array gives
    // FALSE here too.
    return ReadThumbnails([index](const CThumbnailOptions& t) { return t.GetOverlay(index); });
}

bool COnlineThumbnailOptions::IsAnyOverlayShown() const
{
    // The whole loop over the flags runs under one guard instead of taking a new one for each
    // flag.
    return ReadThumbnails([](const CThumbnailOptions& t) { return t.IsAnyOverlayShown(); });
}

bool COnlineThumbnailOptions::IsAnyIconOverlayShown() const
{
    return ReadThumbnails([](const CThumbnailOptions& t) { return t.IsAnyIconOverlayShown(); });
}

bool COnlineThumbnailOptions::IsAnyStatusOverlayShown() const
{
    return ReadThumbnails([](const CThumbnailOptions& t) { return t.IsAnyStatusOverlayShown(); });
}

ThumbnailBoxSize COnlineThumbnailOptions::GetThumbnailBoxSize() const
{
    // Only the aspect is copied out under the guard; the width is this group's own. Width 100 and
    // aspect 0.75 give 100 x 75. With an empty reference the aspect is 0 and so is the height, and
    // no replacement box is put in as ListBoxOf does.
    const float aspect = ReadThumbnails([](const CThumbnailOptions& t) { return t.ThumbAspect; });
    return ComputeThumbnailBoxSize(OnlineThumbWidth, aspect);
}
