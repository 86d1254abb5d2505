/*
 * Keeps develop settings as text in the current user's registry and on the clipboard, and fits the
 * crop to the picture's geometry. Saving, loading and listing presets share one path builder, so
 * they agree on where a preset lives. Presets and pasted settings are parsed into a copy first,
 * and the caller's settings and mask change only when the whole text was read. The crop functions
 * work on fractions of the picture: they turn them into pixels, constrain or rotate those, and
 * divide by the matching size again.
 */
#include "edit/develop/DevelopPresets.h"

#include "core/vocabulary/DevelopSettingsClipboard.h"
#include "core/RegistrySettings.h"
#include "core/StringTable.h"
#include "imaging/DevelopSettingsText.h"
#include "imaging/RotateFlipKernels.h"
#include "imaging/develop/DevelopRequest.h"
#include "imaging/develop/DevelopedSize.h"
#include "imaging/develop/TransformedSize.h"
#include "imaging/filters/blur/PolygonSpanRegion.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {

constexpr UINT IDS_LAST_USED_SETTINGS = 27408;
// Far beyond any settings text the page writes (a few hundred kilobytes with every curve and
// stroke); a larger value is foreign and is not read.
constexpr DWORD kMaxSettingsBytes = 16u * 1024u * 1024u;

std::u16string KindFolder(DevelopPresetKind kind)
{
    switch (kind) {
    case DevelopPresetKind::Global: return u"Global";
    case DevelopPresetKind::Tab: return u"Tab";
    case DevelopPresetKind::Group: return u"Group";
    }
    return {};
}

// Global presets sit directly under their kind's folder and ignore the owner; the other kinds add
// one level named after it. An empty result means that the owner is unusable, and callers must
// stop there.
std::u16string OwnerFolderPath(DevelopPresetKind kind, std::u16string_view owner)
{
    std::u16string path = std::u16string(kDevelopPresetsKey) + u"\\" + KindFolder(kind);
    if (kind != DevelopPresetKind::Global) {
        if (!IsValidDevelopPresetName(owner))
            return {};
        path += u"\\";
        path += owner;
    }
    return path;
}

/// The text of a string value, or nothing for a missing value, another type or an oversized one.
std::optional<std::u16string> ReadSettingsText(CRegistrySettings& key, const char16_t* name)
{
    // The first call passes no buffer and asks only for type and size, so a foreign or huge value
    // is turned down before anything is allocated for its text.
    DWORD type = 0;
    DWORD size = 0;
    if (key.ReadTyped(name, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ || size > kMaxSettingsBytes)
        return std::nullopt;
    DWORD read = 0;
    std::unique_ptr<char16_t[]> text(key.ReadString(name, &read));
    if (!text)
        return std::nullopt;
    return std::u16string(text.get());
}

// The turn in degrees that the crop has to follow: quarter turns of an active rotation plus, for
// raw pictures, the orientation from the request. Three quarter turns and an orientation of 180
// give 450, so the sum has to go through NormalisedAngle before it is used as an angle.
std::int32_t CropTurn(const CDevelopParams& settings, const DevelopRequest& request)
{
    std::int32_t turn = settings.Rotation.Active ? settings.Rotation.Rotate90 * 90 : 0;
    if (request.isRaw)
        turn += request.rawSettings.orientation;
    return turn;
}

int NormalisedAngle(int angle)
{
    // The remainder keeps the sign of the dividend in C++, so -90 stays -90 here and the next line
    // makes it 270; 450 becomes 90.
    angle %= 360;
    return angle < 0 ? angle + 360 : angle;
}

// Edges that differ by less than 1e-5 count as equal; flags and proportion numbers must match
// exactly.
bool SameCrop(const CDevelopParams& a, const CDevelopParams& b)
{
    const auto near = [](double x, double y) { return std::fabs(x - y) < 1e-5; };
    const auto& p = a.Crop;
    const auto& q = b.Crop;
    return p.Active == q.Active && p.Version == q.Version && p.Automatic == q.Automatic && near(p.Left, q.Left) &&
           near(p.Top, q.Top) && near(p.Right, q.Right) && near(p.Bottom, q.Bottom) &&
           p.ProportionConstrained == q.ProportionConstrained &&
           p.ProportionConstrainedOriginal == q.ProportionConstrainedOriginal &&
           p.ProportionOrientation == q.ProportionOrientation && p.ProportionNum == q.ProportionNum &&
           p.ProportionDen == q.ProportionDen;
}

LONG RoundHalfAway(double value) { return static_cast<LONG>(std::lround(value)); }

} // namespace

bool IsValidDevelopPresetName(std::u16string_view name)
{
    // A backslash separates key levels in the registry, so a name containing one would address a
    // deeper key instead of a preset in its folder.
    return !name.empty() && name.find(u'\\') == std::u16string_view::npos;
}

std::u16string DevelopPresetKeyPath(DevelopPresetKind kind, std::u16string_view owner, std::u16string_view name)
{
    if (!IsValidDevelopPresetName(name))
        return {};
    std::u16string path = OwnerFolderPath(kind, owner);
    if (path.empty())
        return {};
    path += u"\\";
    path += name;
    return path;
}

bool SaveDevelopPreset(DevelopPresetKind kind, std::u16string_view owner, std::u16string_view name,
                       const CDevelopParams& settings, const DevelopGroupMask& mask)
{
    const std::u16string path = DevelopPresetKeyPath(kind, owner, name);
    if (path.empty())
        return false;
    std::u16string text;
    WriteDevelopSettings(settings, mask, text);
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, path.c_str());
    // The text goes into the unnamed default value of the preset's own key, which is also where
    // LoadDevelopPreset reads it.
    return key.WriteString(nullptr, text.c_str()) == ERROR_SUCCESS;
}

bool LoadDevelopPreset(DevelopPresetKind kind, std::u16string_view owner, std::u16string_view name,
                       CDevelopParams& settings, DevelopGroupMask& mask)
{
    const std::u16string path = DevelopPresetKeyPath(kind, owner, name);
    if (path.empty())
        return false;
    // Read only: looking a preset up must not create its key.
    CRegistrySettings key;
    if (key.SetReadKey(HKEY_CURRENT_USER, path.c_str()) != ERROR_SUCCESS)
        return false;
    const std::optional<std::u16string> text = ReadSettingsText(key, nullptr);
    if (!text)
        return false;
    // The copy starts from the caller's settings, and parsing works on that copy, so a text that
    // fails halfway leaves both settings and mask as they were.
    CDevelopParams parsed = settings;
    DevelopGroupMask groups;
    if (ParseDevelopSettingsGroups(*text, parsed, groups) != 1)
        return false;
    settings = std::move(parsed);
    mask = groups;
    return true;
}

bool LoadGlobalDevelopPreset(std::u16string_view name, CDevelopParams& settings, DevelopGroupMask& mask)
{
    return LoadDevelopPreset(DevelopPresetKind::Global, {}, name, settings, mask);
}

bool LoadTabDevelopPreset(std::u16string_view name, std::u16string_view tab, CDevelopParams& settings,
                          DevelopGroupMask& mask)
{
    return LoadDevelopPreset(DevelopPresetKind::Tab, tab, name, settings, mask);
}

bool LoadGroupDevelopPreset(std::u16string_view name, std::u16string_view group, CDevelopParams& settings,
                            DevelopGroupMask& mask)
{
    return LoadDevelopPreset(DevelopPresetKind::Group, group, name, settings, mask);
}

std::vector<std::u16string> ListDevelopPresets(DevelopPresetKind kind, std::u16string_view owner)
{
    std::vector<std::u16string> names;
    const std::u16string path = OwnerFolderPath(kind, owner);
    if (path.empty())
        return names;
    CRegistrySettings key;
    if (key.SetReadKey(HKEY_CURRENT_USER, path.c_str()) != ERROR_SUCCESS)
        return names;
    StringTable table;
    table.SetOwnsItems(true);
    key.EnumSubKeyNames(table);
    for (int i = 0; i < table.GetCount(); ++i) {
        const std::u16string name = table.GetAt(i);
        // Each subkey is loaded for trial into fresh settings, so only names whose text really
        // parses are listed and nothing carries over from one preset to the next.
        CDevelopParams scratch;
        DevelopGroupMask mask;
        if (LoadDevelopPreset(kind, owner, name, scratch, mask))
            names.push_back(name);
    }
    return names;
}

bool IsDevelopPresetApplied(DevelopPresetKind kind, std::u16string_view owner, std::u16string_view name,
                            const CDevelopParams& settings, const DevelopGroupMask& mask)
{
    CDevelopParams preset;
    DevelopGroupMask presetMask;
    if (!LoadDevelopPreset(kind, owner, name, preset, presetMask))
        return false;
    // Only groups that both the preset holds and the caller asks about are compared. They are
    // copied over a duplicate of the current settings; if that changes nothing, the preset is
    // already in effect.
    presetMask.Intersect(mask);
    CDevelopParams applied = settings;
    CopyDevelopGroups(preset, applied, presetMask);
    return applied.IsSameDevelop(settings);
}

int LoadDefaultDevelopSettings(CDevelopParams& settings)
{
    // The value name comes from the language resources, so loading and saving must use the same
    // string id. An empty name would address the key's default value and is refused.
    const std::u16string valueName = orquil::lang::LoadString(IDS_LAST_USED_SETTINGS);
    if (valueName.empty())
        return 0;
    CRegistrySettings key;
    if (key.SetReadKey(HKEY_CURRENT_USER, kDevelopRegistryKey) != ERROR_SUCCESS)
        return 0;
    const std::optional<std::u16string> text = ReadSettingsText(key, valueName.c_str());
    if (!text)
        return 0;
    return ParseDevelopSettings(*text, settings);
}

bool SaveDefaultDevelopSettings(const CDevelopParams& settings, const DevelopGroupMask& mask)
{
    const std::u16string valueName = orquil::lang::LoadString(IDS_LAST_USED_SETTINGS);
    if (valueName.empty())
        return false;
    std::u16string text;
    WriteDevelopSettings(settings, mask, text);
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, kDevelopRegistryKey);
    return key.WriteString(valueName.c_str(), text.c_str()) == ERROR_SUCCESS;
}

bool CopyDevelopSettingsToClipboard(const CDevelopParams& settings, const DevelopGroupMask& mask)
{
    std::u16string text;
    if (WriteDevelopSettings(settings, mask, text) != 1)
        return false;
    return CopyDevelopSettingsToClipboard(std::u16string_view(text));
}

bool ReadDevelopSettingsFromBlock(const BYTE* data, std::size_t size, CDevelopParams& settings,
                                  DevelopGroupMask& mask)
{
    const std::optional<std::u16string> text = ReadDevelopSettingsBlock(data, size);
    if (!text)
        return false;
    CDevelopParams parsed = settings;
    DevelopGroupMask groups;
    if (ParseDevelopSettingsGroups(*text, parsed, groups) != 1)
        return false;
    settings = std::move(parsed);
    mask = groups;
    return true;
}

bool PasteDevelopSettings(CDevelopParams& settings, DevelopGroupMask& mask)
{
    // The clipboard reader goes through the block reader, which refuses empty, odd and
    // one-byte blocks.
    const std::optional<std::u16string> text = PasteDevelopSettingsFromClipboard();
    if (!text)
        return false;
    CDevelopParams parsed = settings;
    DevelopGroupMask groups;
    if (ParseDevelopSettingsGroups(*text, parsed, groups) != 1)
        return false;
    settings = std::move(parsed);
    mask = groups;
    return true;
}

bool HasDevelopSettingsOnClipboard() { return IsDevelopSettingsOnClipboard(); }

// Tells whether a paste would bring any of the masked groups. It parses the clipboard into
// throwaway settings, so the current ones are not touched.
bool ClipboardHasAnyGroup(const DevelopGroupMask& mask)
{
    CDevelopParams scratch;
    DevelopGroupMask pasted;
    if (!PasteDevelopSettings(scratch, pasted))
        return false;
    DevelopGroupMask counted = mask;
    counted.Intersect(pasted);
    // Red eye and the six local adjustment lists do not count: a clipboard that holds nothing else
    // answers false.
    counted.RedEye = 0;
    counted.TuningBrushes = counted.TuningGradients = counted.TuningRadialGradients = 0;
    counted.DetailBrushes = counted.DetailGradients = counted.DetailRadialGradients = 0;
    return !counted.Empty();
}

// Sets the crop to a rectangle that fits the picture after lens, straightening and perspective
// changes. An active manual crop is the starting point; otherwise it is the full frame. Settings
// with neither an active crop nor such a change are left alone.
void SetDefaultCrop(CDevelopParams& settings, SIZE imageSize, const DevelopRequest* request)
{
    if (imageSize.cx < 1 || imageSize.cy < 1)
        return;
    auto& crop = settings.Crop;
    const bool geometry = settings.LensDistortion.bActive ||
                          (settings.Rotation.Active && settings.Rotation.StraightenAngle != 0.0) ||
                          (settings.Perspective.Active &&
                           (settings.Perspective.Vertical || settings.Perspective.Horizontal ||
                            settings.Perspective.TrapezoidH || settings.Perspective.TrapezoidV));
    if (!crop.Active && !geometry)
        return;

    const DevelopRequest noRequest;
    const DevelopRequest& r = request ? *request : noRequest;
    POINT polygon[4];
    SIZE transformed{};
    // Without a transformed outline the plain picture serves as the polygon. Its corners name
    // pixels, so the far ones are at width - 1 and height - 1.
    if (!GetTransformedSize(imageSize, settings, polygon, &transformed, nullptr)) {
        polygon[0] = {0, 0};
        polygon[1] = {imageSize.cx - 1, 0};
        polygon[2] = {imageSize.cx - 1, imageSize.cy - 1};
        polygon[3] = {0, imageSize.cy - 1};
        transformed = imageSize;
    }

    double left = 0.0, top = 0.0, right = 1.0, bottom = 1.0;
    // An automatic crop starts again from the full frame each time, so it can grow back once a
    // correction is reduced; a manual one keeps its edges.
    if (crop.Active && !crop.Automatic) {
        left = crop.Left;
        top = crop.Top;
        right = crop.Right;
        bottom = crop.Bottom;
    }
    // A crop that is being switched on takes its proportion from the user's stored defaults. A
    // fallback of 0:0 leads through the next test to the picture's own proportion.
    if (!crop.Active) {
        CRegistrySettings key;
        key.SetReadKey(HKEY_CURRENT_USER, kDevelopRegistryKey);
        crop.ProportionConstrained = key.ReadInt(u"Crop.Default.ProportionConstrained", 1);
        crop.ProportionNum = key.ReadInt(u"Crop.Default.Proportion.Num", 0);
        crop.ProportionDen = key.ReadInt(u"Crop.Default.Proportion.Den", 0);
        crop.ProportionOrientation = 2;
    }
    if (crop.ProportionNum == 0 || crop.ProportionDen == 0)
        crop.ProportionConstrainedOriginal = 1;

    // The crop must be off while the developed size is computed, because the fractions refer to
    // the uncropped picture. It is switched on again only after the rectangle has been fitted.
    crop.Active = 0;
    const SIZE output = GetDevelopedSize(imageSize, 0, settings, r);
    const int turn = NormalisedAngle(CropTurn(settings, r));
    SIZE turned = imageSize;
    if (turn % 180 != 0)
        std::swap(turned.cx, turned.cy);
    // The outline was computed for the unturned picture, so it is turned to match the output. The
    // size is swapped after the points, since RotatePoints needs the size they still belong to.
    if (turn != 0) {
        RotatePoints(transformed, turn, polygon, 4);
        if (turn % 180 != 0)
            std::swap(transformed.cx, transformed.cy);
    }

    // The original proportion is that of the turned picture: 4000 x 3000 with a turn of 90 gives
    // 3000:4000.
    if (crop.ProportionConstrainedOriginal) {
        crop.ProportionNum = turned.cx;
        crop.ProportionDen = turned.cy;
    }
    std::int32_t& num = crop.ProportionNum;
    std::int32_t& den = crop.ProportionDen;
    const bool imagePortrait = turned.cx < turned.cy;
    // Puts the proportion the right way round before it is used as a ratio: 0 wants landscape, 1
    // portrait, the default follows the picture, and -1 takes the direction from the crop itself.
    switch (crop.ProportionOrientation) {
    case -1: {
        // On a 3000 x 2000 picture, a crop of 0.25 by 0.5 measures 750 x 1000 and is portrait, so
        // 3:2 is swapped to 2:3. That differs from the landscape picture, so the orientation is
        // stored as 1; had it agreed, it would be 2. The -1 is thus resolved once and does not
        // remain.
        const int cropWidth = static_cast<int>((right - left) * turned.cx);
        const int cropHeight = static_cast<int>((bottom - top) * turned.cy);
        if ((num < den) != (cropWidth < cropHeight))
            std::swap(num, den);
        if ((num < den) == imagePortrait)
            crop.ProportionOrientation = 2;
        else
            crop.ProportionOrientation = num < den ? 1 : 0;
        break;
    }
    case 0:
        if (num < den)
            std::swap(num, den);
        break;
    case 1:
        if (num > den)
            std::swap(num, den);
        break;
    default:
        if ((num < den) != imagePortrait)
            std::swap(num, den);
        break;
    }

    // The divisions below need a size of at least one pixel; on this way out the crop stays
    // switched off.
    if (output.cx < 1 || output.cy < 1)
        return;
    RECT rect{RoundHalfAway(left * output.cx), RoundHalfAway(top * output.cy), RoundHalfAway(right * output.cx),
              RoundHalfAway(bottom * output.cy)};
    // Width over height, so 3:2 gives 1.5; a zero denominator falls back to a square.
    const double ratio = den != 0 ? static_cast<double>(num) / den : 1.0;
    // The rectangle is changed in place, so the fractions have to be taken from it after this
    // call.
    ConstrainRectInPolygon(&rect, polygon, 4, crop.ProportionConstrained, ratio, 0, 0);
    crop.Active = 1;
    crop.Left = static_cast<double>(rect.left) / output.cx;
    crop.Top = static_cast<double>(rect.top) / output.cy;
    crop.Right = static_cast<double>(rect.right) / output.cx;
    crop.Bottom = static_cast<double>(rect.bottom) / output.cy;
}

// Carries an unchanged crop along when only the turn differs between the two settings, so that it
// keeps framing the same part of the picture. Answers true when it has dealt with the crop, false
// when there was nothing to carry over.
bool AdjustCropForRotation(const CDevelopParams& oldSettings, CDevelopParams& newSettings, SIZE imageSize,
                           const DevelopRequest& request)
{
    const int oldTurn = CropTurn(oldSettings, request);
    const int newTurn = CropTurn(newSettings, request);
    // If the crop differs as well, the new settings already bring their own, and turning that one
    // would move it away from where it was put.
    if (oldTurn == newTurn || !SameCrop(oldSettings, newSettings) || !newSettings.Crop.Active)
        return false;
    auto& crop = newSettings.Crop;
    const int difference = NormalisedAngle(newTurn - oldTurn);
    // A quarter turn exchanges width and height: a constrained landscape 3:2 becomes a portrait
    // 2:3. Orientations other than 0 and 1 name no fixed direction and stay.
    if (crop.ProportionConstrained && difference % 180 != 0) {
        std::swap(crop.ProportionNum, crop.ProportionDen);
        if (crop.ProportionOrientation == 0)
            crop.ProportionOrientation = 1;
        else if (crop.ProportionOrientation == 1)
            crop.ProportionOrientation = 0;
    }
    // The edges of an automatic crop are not turned here; SetDefaultCrop starts such a crop from
    // the full frame anyway.
    if (crop.Automatic)
        return true;

    SIZE size = imageSize;
    // The fractions still describe the picture under the old turn, so its size must be put in that
    // orientation before they become pixels.
    if (NormalisedAngle(oldTurn) % 180 != 0)
        std::swap(size.cx, size.cy);
    const double w = size.cx;
    const double h = size.cy;
    // The far edges are made inclusive: at 400 pixels wide, 0.25 to 0.75 gives columns 100 to 299,
    // which are 200 pixels.
    const LONG x0 = RoundHalfAway(w * crop.Left);
    const LONG x1 = RoundHalfAway(w * crop.Right) - 1;
    const LONG y0 = RoundHalfAway(h * crop.Top);
    const LONG y1 = RoundHalfAway(h * crop.Bottom) - 1;
    POINT corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    RotatePoints(size, difference, corners, 4);
    const SIZE rotated = RotateSize(size, difference);
    // Turning changes which corner is top left, so the edges are found again as the smallest and
    // largest coordinates. The 200 columns above become 200 rows after a quarter turn, or 0.5 of
    // the new height of 400.
    LONG minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const POINT& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // The corners name the last pixel inside, so the far edges lie one pixel further: dividing
    // (max + 1) by the turned size gives back the fractions exactly after every quarter turn.
    crop.Left = static_cast<double>(minX) / rotated.cx;
    crop.Top = static_cast<double>(minY) / rotated.cy;
    crop.Right = static_cast<double>(maxX + 1) / rotated.cx;
    crop.Bottom = static_cast<double>(maxY + 1) / rotated.cy;
    return true;
}
