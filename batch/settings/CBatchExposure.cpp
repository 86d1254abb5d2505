/*
 * Holds the settings of the exposure operation (automatic exposure, brightness, levels and curves)
 * and converts them to and from the Exposure element of a profile. Choices are number codes in
 * memory and names in the file, translated through the table filled in the constructor. The four
 * point lists of the curves are guarded by m_lock and pass through GetCurvePoints and
 * SetCurvePoints, while the other fields are read and written without it. Load also repairs what
 * it reads: it derives the strength factor, replaces unusable gammas and puts curve points in
 * order.
 */
#include "batch/settings/CBatchExposure.h"

#include "core/DebugPrint.h"

#include <algorithm>
#include <cmath>

namespace {

// Element names by index into Levels. Writing and reading share them, so the order and the count
// of four must match that array.
constexpr const char16_t* kLevelNames[] = {u"Luminance", u"Red", u"Green", u"Blue"};
// Element names by curve index, 0 to 3, as GetCurvePoints and SetCurvePoints take it.
constexpr const char16_t* kCurveNames[] = {u"RGBCurve", u"RedCurve", u"GreenCurve", u"BlueCurve"};

} // namespace

CBatchExposure::CBatchExposure()
{
    SetDefaults();
    // The group before the @ is needed because the short names repeat: Red, for one, occurs under
    // both Level and Curve. CodeText removes the group for the file.
    static constexpr std::pair<const char16_t*, int32_t> kNames[] = {
        {u"Exposure@Auto Contrast and Color", 1},
        {u"Exposure@Auto Contrast", 2},
        {u"Exposure@Red", 4},
        {u"Level@Luminance", 3},
        {u"Level@Red", 4},
        {u"Level@Green", 5},
        {u"Level@Blue", 6},
        {u"Curve@RGB", 7},
        {u"Curve@Red", 8},
        {u"Curve@Green", 9},
        {u"Curve@Blue", 10},
        {u"Tab@Brightness", 11},
        {u"Tab@Level", 12},
        {u"Tab@Auto Exposure", 13},
        {u"Tab@Curve", 14},
    };
    for (const auto& [name, code] : kNames)
        AddName(name, code);
}

// Written by hand because the lock cannot be copied; the new object gets its own. A field added to
// the class must be added to this list too, or copies silently get its initial value.
CBatchExposure::CBatchExposure(const CBatchExposure& other)
    : CBatchProOperation(other),
      CurrentTab(other.CurrentTab),
      AutoWarning(other.AutoWarning),
      AutoStrength(other.AutoStrength),
      AutoOption(other.AutoOption),
      AutoStrengthReal(other.AutoStrengthReal),
      BrightnessWarning(other.BrightnessWarning),
      Exposure(other.Exposure),
      FillLight(other.FillLight),
      Brightness(other.Brightness),
      Gamma(other.Gamma),
      GammaDouble(other.GammaDouble),
      Contrast(other.Contrast),
      LevelWarning(other.LevelWarning),
      LevelChannelCode(other.LevelChannelCode),
      Levels(other.Levels),
      CurveWarning(other.CurveWarning),
      ShowHistogrm(other.ShowHistogrm),
      ControlWidth(other.ControlWidth),
      ControlHeight(other.ControlHeight),
      CurveChannel(other.CurveChannel)
{
    // The curves are copied in the body, not in the initialiser list, so that the source's lock is
    // already held. The new object needs no locking, as no other thread can know it yet.
    std::lock_guard guard(other.m_lock);
    m_curves = other.m_curves;
}

void CBatchExposure::SetDefaults()
{
    CurrentTab = TAB_BRIGHTNESS;
    AutoWarning = 0;
    AutoStrength = 0;
    AutoOption = 1;
    AutoStrengthReal = 0.0;
    BrightnessWarning = 0;
    Exposure = 0;
    FillLight = 0;
    Brightness = 0;
    Gamma = 50;
    GammaDouble = 1.0;
    Contrast = 0;
    LevelWarning = 0;
    LevelChannelCode = 3;
    Levels.fill(LevelChannel{});
    CurveWarning = 0;
    ShowHistogrm = 1;
    ControlWidth = 191;
    ControlHeight = 197;
    CurveChannel = 7;
}

// Maps a slider position to the factor the engine uses, clamping to -50..50 first. Below zero it
// is linear: -50 gives 0 and -25 gives 0.25. From zero up it is exponential: 0 gives 0.5, 25 about
// 2.24 and 50 gives 10. Both halves meet at 0.5, so there is no jump at the middle.
double CBatchExposure::StrengthFactor(int position)
{
    const double p = std::clamp(position, -50, 50) / 50.0;
    return p >= 0 ? 0.5 * std::pow(20.0, p) : (p + 1.0) * 0.5;
}

// Returns a copy made under the lock, so the caller can walk the points while another thread
// replaces them. An index outside 0..3 gives an empty list.
std::vector<POINT> CBatchExposure::GetCurvePoints(int curve) const
{
    if (curve < 0 || curve > 3)
        return {};
    std::lock_guard lock(m_lock);
    return m_curves[static_cast<size_t>(curve)];
}

// Replaces the whole list under the lock; an index outside 0..3 is ignored. The points are stored
// as given, since sorting and limiting are done in ReadCurve.
void CBatchExposure::SetCurvePoints(int curve, std::vector<POINT> points)
{
    if (curve < 0 || curve > 3)
        return;
    std::lock_guard lock(m_lock);
    m_curves[static_cast<size_t>(curve)] = std::move(points);
}

// Drops the group from a table name: code 8, "Curve@Red", gives "Red".
CString CBatchExposure::CodeText(int32_t code) const
{
    return TextAfterLast(FindName(code), u"@");
}

CString CBatchExposure::ToXml(int indent) const
{
    const CString i0 = MakeIndent(indent);
    const CString i4 = MakeIndent(indent + 4);
    const CString i8 = MakeIndent(indent + 8);
    const CString i12 = MakeIndent(indent + 12);
    CString out = i0 + u"<Exposure " + Attribute(u"Activated", BoolToText(Activated)) + u" " +
                  Attribute(u"CurrentTab", CodeText(CurrentTab)) + u">\n";
    out += i4 + u"<AutoExposure " + Attribute(u"Warning", BoolToText(AutoWarning)) + u" " +
           Attribute(u"Strength", IntToText(AutoStrength)) + u" " + Attribute(u"Option", CodeText(AutoOption)) +
           u"/>\n";
    out += i4 + u"<Brightness " + Attribute(u"Warning", BoolToText(BrightnessWarning)) + u" " +
           Attribute(u"Exposure", IntToText(Exposure)) + u" " + Attribute(u"FillLight", IntToText(FillLight)) + u" " +
           Attribute(u"Brightness", IntToText(Brightness)) + u" " + Attribute(u"Gamma", IntToText(Gamma)) + u" " +
           Attribute(u"GammaDouble", DoubleToText(GammaDouble)) + u" " + Attribute(u"Contrast", IntToText(Contrast)) +
           u"/>\n";
    out += i4 + u"<Level " + Attribute(u"Warning", BoolToText(LevelWarning)) + u" " +
           Attribute(u"Channel", CodeText(LevelChannelCode)) + u">\n";
    out += i8 + u"<Channels>\n";
    for (size_t i = 0; i < Levels.size(); ++i)
        out += i12 + u"<" + kLevelNames[i] + u" " + Attribute(u"black", IntToText(Levels[i].black)) + u" " +
               Attribute(u"gamma", DoubleToText(Levels[i].gamma)) + u" " +
               Attribute(u"white", IntToText(Levels[i].white)) + u"/>\n";
    out += i8 + u"</Channels>\n" + i4 + u"</Level>\n";
    // The spelling ShowHistogrm is part of the file format: Load looks for the same attribute
    // name, so both must stay alike.
    out += i4 + u"<Curve " + Attribute(u"Warning", BoolToText(CurveWarning)) + u" " +
           Attribute(u"ShowHistogrm", BoolToText(ShowHistogrm)) + u" " +
           Attribute(u"ControlWidth", IntToText(ControlWidth)) + u" " +
           Attribute(u"ControlHeight", IntToText(ControlHeight)) + u" " +
           Attribute(u"Channel", CodeText(CurveChannel)) + u">\n";
    for (int curve = 0; curve < 4; ++curve) {
        // Each curve is fetched as its own snapshot, and the lock is not held while the text is
        // built. An empty curve gets no element, which ReadCurve turns back into an empty list.
        const std::vector<POINT> points = GetCurvePoints(curve);
        if (points.empty())
            continue;
        out += i8 + u"<" + kCurveNames[curve] + u">\n";
        for (const POINT& point : points)
            out += i12 + u"<Point " + Attribute(u"x", IntToText(point.x)) + u" " + Attribute(u"y", IntToText(point.y)) +
                   u"/>\n";
        out += i8 + u"</" + kCurveNames[curve] + u">\n";
    }
    out += i4 + u"</Curve>\n" + i0 + u"</Exposure>\n";
    return out;
}

void BatchExposureImpl::Load(CBatchExposure* target, const ProfileNode* element)
{
    if (!Begin(target, element, CString(kProfilePrefix) + u"Exposure"))
        return;
    ReadInt(u".Brightness@Exposure", target->Exposure);
    ReadInt(u".Brightness@Contrast", target->Contrast);
    ReadInt(u".Brightness@FillLight", target->FillLight);
    ReadInt(u".Brightness@Brightness", target->Brightness);
    ReadInt(u".Brightness@Gamma", target->Gamma);
    ReadDouble(u".Brightness@GammaDouble", target->GammaDouble);
    ReadBool(u".Brightness@Warning", target->BrightnessWarning);
    // Must be read before the factor is derived from it. The factor is clamped but the position is
    // not: 80 in the file stays 80 here and gives the same factor as 50, which is 10.
    ReadInt(u".AutoExposure@Strength", target->AutoStrength);
    // The engine runs on the factor, which the file does not hold: without this a loaded profile
    // would run the automatic exposure at no strength until its page was touched.
    target->AutoStrengthReal = CBatchExposure::StrengthFactor(target->AutoStrength);
    ReadBool(u"@Activated", target->Activated);
    ReadBool(u".AutoExposure@Warning", target->AutoWarning);
    ReadCode(u"@CurrentTab", target->CurrentTab, CBatchExposure::TAB_AUTO_EXPOSURE, u"Tab@");
    ReadCode(u".AutoExposure@Option", target->AutoOption, 1, u"Exposure@");
    ReadInt(u".Curve@ControlWidth", target->ControlWidth);
    ReadInt(u".Curve@ControlHeight", target->ControlHeight);
    ReadCode(u".Curve@Channel", target->CurveChannel, 7, u"Curve@");
    ReadBool(u".Curve@Warning", target->CurveWarning);
    ReadBool(u".Curve@ShowHistogrm", target->ShowHistogrm);
    ReadBool(u".Level@Warning", target->LevelWarning);
    ReadCode(u".Level@Channel", target->LevelChannelCode, 3, u"Level@");
    // The keys have the form ".Level.Channels.Red@gamma", below the prefix given to Begin.
    for (size_t i = 0; i < 4; ++i)
        ReadDouble(CString(u".Level.Channels.") + kLevelNames[i] + u"@gamma", target->Levels[i].gamma);
    for (size_t i = 0; i < 4; ++i)
        ReadInt(CString(u".Level.Channels.") + kLevelNames[i] + u"@black", target->Levels[i].black);
    for (size_t i = 0; i < 4; ++i)
        ReadInt(CString(u".Level.Channels.") + kLevelNames[i] + u"@white", target->Levels[i].white);
    // The negated test catches not-a-number as well as zero and negative values, which level.gamma
    // <= 0.0 would let through.
    for (auto& level : target->Levels)
        if (!(level.gamma > 0.0))
            level.gamma = 1.0;
    for (int curve = 0; curve < 4; ++curve)
        ReadCurve(target, curve, kCurveNames[curve]);
    End();
}

// Rebuilds one curve from the flat records of the profile and always stores the result, so a
// profile without this curve empties the one in the target.
void BatchExposureImpl::ReadCurve(CBatchExposure* target, int curve, const char16_t* elementName)
{
    const CString pointKey = Prefix() + u".Curve." + elementName + u".Point";
    const CString xKey = pointKey + u"@x";
    const CString yKey = pointKey + u"@y";
    std::vector<CXTData*> records;
    // One partial search brings the records of the points together with those of their x and y
    // attributes, as their keys all contain pointKey. The full comparisons in the loop tell them
    // apart.
    Find(pointKey, MATCH_PART | MATCH_ANY_CASE, records);
    std::vector<POINT> points;
    for (CXTData* record : records) {
        const CString key = record->GetText();
        CXTData* value = GetAt(1, record->GetRecord());
        // A missing value, or one that GetInt rejects by throwing, counts as 0, so one bad number
        // does not stop the loading.
        auto coordinate = [value]() -> int32_t {
            try {
                return value ? value->GetInt() : 0;
            } catch (const CXTException&) {
                return 0;
            }
        };
        // A Point record opens a new point at 0, 0 and the x and y records after it fill in the
        // latest one. This relies on each element's record coming before those of its attributes;
        // a coordinate ahead of the first point is ignored.
        if (key.CompareNoCase(pointKey) == 0)
            points.push_back({0, 0});
        else if (!points.empty() && key.CompareNoCase(xKey) == 0)
            points.back().x = coordinate();
        else if (!points.empty() && key.CompareNoCase(yKey) == 0)
            points.back().y = coordinate();
    }
    // The engine spreads a curve over tables of 256 slots and its spline divides by the distance
    // between neighbours: keep the points in x order, one per x, and no more than fit.
    std::stable_sort(points.begin(), points.end(), [](const POINT& a, const POINT& b) { return a.x < b.x; });
    const size_t read = points.size();
    points.erase(std::unique(points.begin(), points.end(), [](const POINT& a, const POINT& b) { return a.x == b.x; }),
                 points.end());
    // The list is sorted by now, so the points cut off are those with the largest x.
    if (points.size() > CBatchExposure::kMaxCurvePoints)
        points.resize(CBatchExposure::kMaxCurvePoints);
    if (points.size() != read)
        DebugPrintf(u"%s: %d of %d curve points kept\n", pointKey.GetString(), static_cast<int>(points.size()),
                    static_cast<int>(read));
    target->SetCurvePoints(curve, std::move(points));
}
