// Develop settings text: the writer, the tolerant reader with its upgrades, group copies and the
// rotation step.

#include "imaging/DevelopSettingsText.h"

#include "imaging/develop/LegacyDevelopText.h"

#include "imaging/CEITCCXMLParser.h"

#include <algorithm>
#include <functional>

namespace {

// Joins a group and a key with a dot, as in ToneCurves.Version. Writer and reader both build names
// this way, so a change here alters the stored format on both sides.
std::u16string Key(std::u16string_view group, std::u16string_view key)
{
    std::u16string text(group);
    text += u'.';
    text += key;
    return text;
}

// The digits and the minus sign are plain ASCII, so widening them one by one yields valid UTF-16.
std::u16string Number(std::int64_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

/// "Group.[entry].key" and "Group.[entry][stroke]".
std::u16string EntryKey(std::u16string_view group, std::size_t entry, std::u16string_view key)
{
    return std::u16string(group) + u".[" + Number(static_cast<std::int64_t>(entry)) + u"]." + std::u16string(key);
}
// Unlike an entry key there is no dot between the brackets: entry 2, stroke 0 of DetailBrushes is
// DetailBrushes.[2][0]. Both indices start at 0.
std::u16string StrokeKey(std::u16string_view group, std::size_t entry, std::size_t stroke)
{
    return std::u16string(group) + u".[" + Number(static_cast<std::int64_t>(entry)) + u"][" +
           Number(static_cast<std::int64_t>(stroke)) + u"]";
}

// The order must match the indices of Channel below, because the loops pair name c with channel c.
constexpr const char16_t* kChannels[] = {u"RGB", u"R", u"G", u"B"};

// Lets the curve code loop over four separate members. Any index outside 0 to 2 yields B, so
// callers keep to 0..3.
DevelopChannelCurve& Channel(DevelopCurveGroup& group, int i)
{
    switch (i) {
    case 0: return group.RGB;
    case 1: return group.R;
    case 2: return group.G;
    default: return group.B;
    }
}
// Casts const away just to reuse the switch; the result is const again, so nothing can be changed
// through it.
const DevelopChannelCurve& Channel(const DevelopCurveGroup& group, int i)
{
    return Channel(const_cast<DevelopCurveGroup&>(group), i);
}

// Separates the six layer groups by what they adjust (tuning or detail) and by shape (brush,
// gradient, radial). The three predicates below turn this into the choice of keys.
enum class LayerKind { TuningBrush, TuningGradient, TuningRadial, DetailBrush, DetailGradient, DetailRadial };

// Describes one layer group by its name in the text and by pointers to members, so that a single
// writer and a single reader serve all six groups.
struct LayerGroup {
    const char16_t* name;
    LayerKind kind;
    // Applied to a parameter block with .* to reach the group's data.
    AdjustmentLayers CDevelopParams::*group;
    // Applied to a mask in the same way. It must name the same group as the pointer above, or the
    // data of one group would be written under the flag of another.
    std::int32_t DevelopGroupMask::*flag;
};

// Kept apart from the table below because the clone and heal strokes are written between this
// group and the others.
constexpr LayerGroup kTuningBrushes{u"TuningBrushes", LayerKind::TuningBrush, &CDevelopParams::TuningBrushes,
                                    &DevelopGroupMask::TuningBrushes};
// The order of the rows is the order in which the groups appear in the written text.
constexpr LayerGroup kOtherLayers[] = {
    {u"TuningGradients", LayerKind::TuningGradient, &CDevelopParams::TuningGradients, &DevelopGroupMask::TuningGradients},
    {u"TuningRadialGradients", LayerKind::TuningRadial, &CDevelopParams::TuningRadialGradients,
     &DevelopGroupMask::TuningRadialGradients},
    {u"DetailBrushes", LayerKind::DetailBrush, &CDevelopParams::DetailBrushes, &DevelopGroupMask::DetailBrushes},
    {u"DetailGradients", LayerKind::DetailGradient, &CDevelopParams::DetailGradients, &DevelopGroupMask::DetailGradients},
    {u"DetailRadialGradients", LayerKind::DetailRadial, &CDevelopParams::DetailRadialGradients,
     &DevelopGroupMask::DetailRadialGradients},
};

bool IsTuning(LayerKind k) { return k == LayerKind::TuningBrush || k == LayerKind::TuningGradient || k == LayerKind::TuningRadial; }
bool IsRadial(LayerKind k) { return k == LayerKind::TuningRadial || k == LayerKind::DetailRadial; }
// Radial kinds count as gradients too: everything that is not one of the two brushes.
bool IsGradient(LayerKind k) { return k != LayerKind::TuningBrush && k != LayerKind::DetailBrush; }

// Compares with exact zero, so the smallest adjustment makes a layer count as effective.
// Feathering and strokes are left out, since they shape a layer without changing the picture by
// themselves.
bool IsNeutral(const AdjustmentLayer& e)
{
    return e.Exposure == 0.0 && e.FillLight == 0.0 && e.Contrast == 0 && e.Saturation == 0 && e.Clarity == 0 &&
           e.Sharpness == 0 && e.seventhAdjustment == 0;
}

// ---- Writing ----

class Writer {
public:
    // Keeps a reference and owns nothing; the document must outlive the writer.
    explicit Writer(CEITCCXMLParser& doc) : m_doc(doc) {}
    void Int(std::u16string_view key, std::int32_t v) { m_doc.WriteInt(key, v); }
    void Float(std::u16string_view key, double v) { m_doc.WriteFloat(key, v); }
    void Floats(std::u16string_view key, const double* v, std::int32_t n)
    {
        // A negative count would turn into a huge size_t in the cast, so it is raised to 0 first.
        m_doc.WriteFloatArray(key, v, static_cast<std::size_t>(std::max(n, 0)));
    }
    void Ints(std::u16string_view key, const std::int32_t* v, std::size_t n) { m_doc.WriteIntArray(key, v, n); }
    void String(std::u16string_view key, std::u16string_view v) { m_doc.AddStringParam(key, v); }

private:
    CEITCCXMLParser& m_doc;
};

// Writes one curve group under the given name: all node counts first, then the node arrays, then
// gamma and the two end points, each in the order RGB, R, G, B. ReadCurveKeys looks for the same
// names, so a key added here needs its partner there.
void WriteCurves(Writer& w, const char16_t* name, const DevelopCurveGroup& g, bool legacyKey)
{
    w.Int(Key(name, u"Active"), g.Active);
    w.Int(Key(name, u"Version"), g.Version);
    // Asked for by the brightness and contrast curves; the tone curves are written without this
    // key.
    if (legacyKey)
        w.Int(Key(name, u"UseLegacyCameraCurve"), g.UseLegacyCameraCurve);
    for (int c = 0; c < 4; ++c)
        w.Int(Key(name, std::u16string(kChannels[c]) + u"NodeCount"), Channel(g, c).NodeCount);
    for (int c = 0; c < 4; ++c) {
        const DevelopChannelCurve& ch = Channel(g, c);
        // Each node array is handled as 256 slots, so a larger count must not reach the array
        // write.
        const std::int32_t n = std::clamp(ch.NodeCount, 0, 256);
        w.Floats(Key(name, std::u16string(kChannels[c]) + u"NodesX"), ch.NodesX.data(), n);
        w.Floats(Key(name, std::u16string(kChannels[c]) + u"NodesY"), ch.NodesY.data(), n);
    }
    for (int c = 0; c < 4; ++c)
        w.Float(Key(name, std::u16string(kChannels[c]) + u"Gamma"), Channel(g, c).Gamma);
    for (int c = 0; c < 4; ++c)
        w.Int(Key(name, std::u16string(kChannels[c]) + u"BlackPoint"), Channel(g, c).BlackPoint);
    for (int c = 0; c < 4; ++c)
        w.Int(Key(name, std::u16string(kChannels[c]) + u"WhitePoint"), Channel(g, c).WhitePoint);
}

// Writes the slots by index, so a gap stays a gap: with slots 0 and 2 enabled, slot 1 leaves just
// its Enabled key and slot 2 keeps its number. Slots beyond kEntries are ignored, which matches
// what ReadLayers looks at.
void WriteLayers(Writer& w, const LayerGroup& lg, const AdjustmentLayers& g)
{
    w.Int(Key(lg.name, u"Version"), g.Version);
    w.Int(Key(lg.name, u"Active"), g.Active);
    for (std::size_t i = 0; i < g.entries.size() && i < AdjustmentLayers::kEntries; ++i) {
        const AdjustmentLayer& e = g.entries[i];
        w.Int(EntryKey(lg.name, i, u"Enabled"), e.Enabled);
        // A slot that is not enabled is finished after its Enabled key; ReadLayers stops at the
        // same point.
        if (!e.Enabled)
            continue;
        // A gradient without any adjustment is stored as inactive, although the layer in memory
        // keeps its Active value. A brush is stored as it is, even when all its adjustments are
        // zero.
        w.Int(EntryKey(lg.name, i, u"Active"), IsGradient(lg.kind) && IsNeutral(e) ? 0 : e.Active);
        if (IsRadial(lg.kind))
            w.Int(EntryKey(lg.name, i, u"Feathering"), e.Feathering);
        // Tuning layers carry the five tone settings and detail layers just sharpness. ReadLayers
        // makes the same distinction, so the two branches must stay in step.
        if (IsTuning(lg.kind)) {
            w.Float(EntryKey(lg.name, i, u"Exposure"), e.Exposure);
            w.Int(EntryKey(lg.name, i, u"Saturation"), e.Saturation);
            w.Int(EntryKey(lg.name, i, u"Contrast"), e.Contrast);
            w.Float(EntryKey(lg.name, i, u"FillLight"), e.FillLight);
            w.Int(EntryKey(lg.name, i, u"Clarity"), e.Clarity);
        } else {
            w.Int(EntryKey(lg.name, i, u"Sharpness"), e.Sharpness);
        }
        // The count goes with the strokes because the reader uses it as the upper end of its
        // search for stroke keys.
        w.Int(EntryKey(lg.name, i, u"NumStrokes"), static_cast<std::int32_t>(e.strokes.size()));
        for (std::size_t s = 0; s < e.strokes.size(); ++s)
            w.String(StrokeKey(lg.name, i, s), g.GetStroke(i, s));
    }
}

// ---- Reading ----

class Reader {
public:
    // Wraps the document so that each read also notes whether its key was there. Between Begin and
    // Seen this answers whether the text held any part of a group, which becomes the group's flag
    // in the mask.
    explicit Reader(CEITCCXMLParser& doc) : m_doc(doc) {}
    /// Each answers whether the key was there (and counts it towards the group).
    bool Int(std::u16string_view key, std::int32_t& v) { return Mark(m_doc.ReadInt(key, v) != 0); }
    bool Float(std::u16string_view key, double& v) { return Mark(m_doc.ReadFloat(key, v) != 0); }
    bool Floats(std::u16string_view key, double* v, std::size_t capacity, std::int32_t& count)
    {
        // Just the result 1 counts as a proper array, whereas the single values above accept any
        // result other than 0. The number of values read goes to count, which callers use to
        // replace a separately stored count.
        return Mark(m_doc.ReadFloatArray(key, v, capacity, count) == 1);
    }
    bool Ints(std::u16string_view key, std::int32_t* v, std::size_t capacity)
    {
        // The number of values is needed by the call but not passed on; callers of this method
        // read curves and sliders of fixed length.
        std::int32_t count = 0;
        return Mark(m_doc.ReadIntArray(key, v, capacity, count) == 1);
    }
    bool String(std::u16string_view key, std::u16string& v, std::size_t max)
    {
        return Mark(m_doc.ReadString(key, v, max) != 0);
    }
    /// Starts a group: nothing seen yet.
    void Begin() { m_seen = false; }
    bool Seen() const { return m_seen; }
    /// Reads without counting the key towards the group.
    /// Counts a key read some other way.
    bool Mark(bool present)
    {
        // Once true it stays true until the next Begin, so one missing key cannot undo an earlier
        // hit.
        m_seen = m_seen || present;
        return present;
    }

private:
    CEITCCXMLParser& m_doc;
    bool m_seen = false;
};

/// Version -1 first, so that a group written without one reads as the oldest.
void ReadVersion(CEITCCXMLParser& doc, std::u16string_view key, std::int32_t& version)
{
    version = -1;
    // Goes straight to the document and not through Reader, so a Version key alone does not make a
    // group count as present. The -1 set above stays when the key is absent, which makes the tests
    // for versions below 6 hold.
    doc.ReadInt(key, version);
}

// Reads the four channels under any group name, which lets CameraCurves keys land in the
// brightness and contrast curves. Active and Version are left to the caller. What is found is
// counted in the reader, so call Begin first.
void ReadCurveKeys(Reader& r, const char16_t* name, DevelopCurveGroup& g)
{
    // Counts are read before the arrays because each array read below reports its own number of
    // values into the same field.
    for (int c = 0; c < 4; ++c)
        r.Int(Key(name, std::u16string(kChannels[c]) + u"NodeCount"), Channel(g, c).NodeCount);
    for (int c = 0; c < 4; ++c) {
        DevelopChannelCurve& ch = Channel(g, c);
        r.Floats(Key(name, std::u16string(kChannels[c]) + u"NodesX"), ch.NodesX.data(), 256, ch.NodeCount);
        r.Floats(Key(name, std::u16string(kChannels[c]) + u"NodesY"), ch.NodesY.data(), 256, ch.NodeCount);
    }
    for (int c = 0; c < 4; ++c)
        r.Float(Key(name, std::u16string(kChannels[c]) + u"Gamma"), Channel(g, c).Gamma);
    for (int c = 0; c < 4; ++c)
        r.Int(Key(name, std::u16string(kChannels[c]) + u"BlackPoint"), Channel(g, c).BlackPoint);
    for (int c = 0; c < 4; ++c)
        r.Int(Key(name, std::u16string(kChannels[c]) + u"WhitePoint"), Channel(g, c).WhitePoint);
    // A count never passes its arrays, whatever the text said.
    for (int c = 0; c < 4; ++c)
        Channel(g, c).NodeCount = std::clamp(Channel(g, c).NodeCount, 0, 256);
}

/// Strokes a text can hold: no more than it has parameters.
std::size_t ParameterCount(CEITCCXMLParser& doc)
{
    // Gives an upper bound for the stroke loops, so a number in the text cannot make them run
    // longer than the text could justify.
    XMLNode* root = doc.GetRoot();
    if (root == nullptr)
        return 0;
    // The command element may be the root itself or a child of it; both shapes are accepted.
    XMLNode* command = root->GetName() == u"command" ? root : root->FindChild(u"command");
    XMLNode* parameters = command ? command->FindChild(u"parameters") : nullptr;
    return parameters ? parameters->GetChildren().size() : 0;
}

/// Hands each stroke the text holds to `add`, in order.
void ReadStrokes(CEITCCXMLParser& doc, std::int32_t count, const std::function<void(std::u16string)>& add,
                 const std::function<std::u16string(std::size_t)>& keyOf)
{
    // NumStrokes comes from the text and may be anything. A value of two billion in a text with 40
    // parameters gives a limit of 40, and a negative value gives 0.
    const std::size_t limit = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), ParameterCount(doc));
    for (std::size_t s = 0; s < limit; ++s) {
        std::u16string stroke;
        // A missing index is skipped and does not end the loop. If the keys [0] and [2] exist, add
        // is called twice, and the second stroke moves up to take the place after the first.
        if (doc.FindParameter(keyOf(s), u"string", false) == nullptr)
            continue;
        // The largest size_t removes the length limit, since a stroke may be a long string.
        doc.ReadString(keyOf(s), stroke, static_cast<std::size_t>(-1));
        add(std::move(stroke));
    }
}

// Reads one layer group; the result becomes its flag in the mask. The counterpart of WriteLayers,
// it uses the same slot numbers and the same choice of keys by kind.
bool ReadLayers(CEITCCXMLParser& doc, const LayerGroup& lg, AdjustmentLayers& g)
{
    // The Active key decides alone whether the group exists. Without it the remaining keys are not
    // looked at and the function returns before the version or the entries are touched.
    if (doc.ReadInt(Key(lg.name, u"Active"), g.Active) == 0)
        return false;
    ReadVersion(doc, Key(lg.name, u"Version"), g.Version);
    // Makes all slots exist before they are addressed by index, since the list may have arrived
    // shorter.
    g.entries.resize(AdjustmentLayers::kEntries);
    for (std::size_t i = 0; i < AdjustmentLayers::kEntries; ++i) {
        AdjustmentLayer& e = g.entries[i];
        doc.ReadInt(EntryKey(lg.name, i, u"Enabled"), e.Enabled);
        if (!e.Enabled)
            continue;
        doc.ReadInt(EntryKey(lg.name, i, u"Active"), e.Active);
        if (IsRadial(lg.kind))
            doc.ReadInt(EntryKey(lg.name, i, u"Feathering"), e.Feathering);
        if (IsTuning(lg.kind)) {
            doc.ReadFloat(EntryKey(lg.name, i, u"Exposure"), e.Exposure);
            doc.ReadInt(EntryKey(lg.name, i, u"Saturation"), e.Saturation);
            doc.ReadInt(EntryKey(lg.name, i, u"Contrast"), e.Contrast);
            doc.ReadFloat(EntryKey(lg.name, i, u"FillLight"), e.FillLight);
            doc.ReadInt(EntryKey(lg.name, i, u"Clarity"), e.Clarity);
        } else {
            doc.ReadInt(EntryKey(lg.name, i, u"Sharpness"), e.Sharpness);
        }
        // Starts at 0, so a slot without NumStrokes reads no strokes even if stroke keys are
        // there.
        std::int32_t strokes = 0;
        doc.ReadInt(EntryKey(lg.name, i, u"NumStrokes"), strokes);
        ReadStrokes(
            doc, strokes, [&](std::u16string stroke) { g.AddStroke(i, std::move(stroke)); },
            [&](std::size_t s) { return StrokeKey(lg.name, i, s); });
    }
    return true;
}

} // namespace

// The comparison is exact, including case and extension: AdobeRGB1998.icc matches,
// AdobeRGB1998.ICC does not. ParseDevelopSettingsGroups accepts a stored profile just when its
// name passes here.
bool IsWorkingSpaceProfile(std::u16string_view name)
{
    return name == u"sRGB Color Space Profile.icm" || name == u"ProPhoto.icm" || name == u"ColorMatchRGB.icc" ||
           name == u"AdobeRGB1998.icc";
}

// Builds one Develop command whose parameters are the groups selected by the mask. A group that is
// not selected leaves no key at all, and that absence is how the parser later tells it apart from
// a group with default values. The names here and in ParseDevelopSettingsGroups form one format
// and must change together.
int WriteDevelopSettings(const CDevelopParams& p, const DevelopGroupMask& mask, std::u16string& text)
{
    CEITCCXMLParser doc;
    doc.CreateCommand(u"Develop");
    doc.IndexParameters();
    Writer w(doc);
    // Any other platform value is stored as an empty string. On reading, text other than Mac or
    // Windows leaves the block's platform as it was.
    w.String(u"Platform", p.Platform == CDevelopParams::kPlatformMac       ? u"Mac"
                          : p.Platform == CDevelopParams::kPlatformWindows ? u"Windows"
                                                                           : u"");

    // The exposure settings have a flag each but share Active and Version, so those two are
    // written as soon as one of the flags is set.
    if (mask.AnyExposure()) {
        w.Int(u"Exposure.Active", p.Exposure.Active);
        w.Int(u"Exposure.Version", p.Exposure.Version);
        if (mask.Treatment)
            w.Int(u"Exposure.Treatment", p.Exposure.Treatment);
        if (mask.Exposure)
            w.Float(u"Exposure.Exposure", p.Exposure.Exposure);
        if (mask.HighlightRecovery)
            w.Float(u"Exposure.HighlightRecovery", p.Exposure.HighlightRecovery);
        if (mask.FillLight)
            w.Float(u"Exposure.FillLight", p.Exposure.FillLight);
        if (mask.Contrast)
            w.Int(u"Exposure.Contrast", p.Exposure.Contrast);
        if (mask.Saturation)
            w.Int(u"Exposure.Saturation", p.Exposure.Saturation);
        if (mask.Vibrance)
            w.Int(u"Exposure.Vibrance", p.Exposure.Vibrance);
        if (mask.Clarity)
            w.Float(u"Exposure.ClarityStrength", p.Exposure.ClarityStrength);
    }
    if (mask.WhiteBalance) {
        const auto& g = p.WhiteBalance;
        w.Int(u"WhiteBalance.Active", g.Active);
        w.Int(u"WhiteBalance.Version", g.Version);
        w.Int(u"WhiteBalance.AsShot", g.AsShot);
        w.Int(u"WhiteBalance.Temperature", g.Temperature);
        w.Int(u"WhiteBalance.Tint", g.Tint);
        w.Int(u"WhiteBalance.Strength", g.Strength);
    }
    // The last argument leaves out UseLegacyCameraCurve, which belongs to the brightness and
    // contrast curves below.
    if (mask.ToneCurves)
        WriteCurves(w, u"ToneCurves", p.ToneCurves, false);
    if (mask.BrightnessContrastCurves)
        WriteCurves(w, u"BrightnessContrastCurves", p.BrightnessContrastCurves, true);
    if (mask.ColorProfile) {
        w.Int(u"ColorProfile.Active", p.ColorProfile.Active);
        w.Int(u"ColorProfile.Version", p.ColorProfile.Version);
        // Cuts the name to 259 characters, one fewer than the limit of 260 the parser passes when
        // it reads the name back.
        w.String(u"ColorProfile.ProfileName", p.ColorProfile.ProfileName.substr(0, 259));
    }
    if (mask.AdvancedHSL) {
        const auto& g = p.AdvancedHSL;
        w.Int(u"AdvancedHSL.Active", g.Active);
        w.Int(u"AdvancedHSL.Version", g.Version);
        w.Int(u"AdvancedHSL.Mode", g.Mode);
        // The curves are written in full with 256 values and the sliders with 8, whether or not
        // any nodes are set.
        w.Ints(u"AdvancedHSL.SaturationCurve", g.SaturationCurve.data(), 256);
        w.Ints(u"AdvancedHSL.BrightnessCurve", g.BrightnessCurve.data(), 256);
        w.Ints(u"AdvancedHSL.HueCurve", g.HueCurve.data(), 256);
        w.Ints(u"AdvancedHSL.SaturationSliders", g.SaturationSliders.data(), 8);
        w.Ints(u"AdvancedHSL.BrightnessSliders", g.BrightnessSliders.data(), 8);
        w.Ints(u"AdvancedHSL.HueSliders", g.HueSliders.data(), 8);
        w.Int(u"AdvancedHSL.NumSaturationNodes", g.NumSaturationNodes);
        w.Int(u"AdvancedHSL.iNumBrightnessNodes", g.iNumBrightnessNodes);
        w.Int(u"AdvancedHSL.iNumHueNodes", g.iNumHueNodes);
        // Limits a node count to the 256 slots the arrays are treated as having, so a stray count
        // cannot lead past their end.
        const auto n = [](std::int32_t c) { return std::clamp(c, 0, 256); };
        w.Floats(u"AdvancedHSL.SaturationNodesX", g.SaturationNodesX.data(), n(g.NumSaturationNodes));
        w.Floats(u"AdvancedHSL.SaturationNodesY", g.SaturationNodesY.data(), n(g.NumSaturationNodes));
        w.Floats(u"AdvancedHSL.BrightnessNodesX", g.BrightnessNodesX.data(), n(g.iNumBrightnessNodes));
        w.Floats(u"AdvancedHSL.BrightnessNodesY", g.BrightnessNodesY.data(), n(g.iNumBrightnessNodes));
        w.Floats(u"AdvancedHSL.HueNodesX", g.HueNodesX.data(), n(g.iNumHueNodes));
        w.Floats(u"AdvancedHSL.HueNodesY", g.HueNodesY.data(), n(g.iNumHueNodes));
        w.Int(u"AdvancedHSL.VerticalSaturation", g.VerticalSaturation);
        w.Int(u"AdvancedHSL.VerticalBrightness", g.VerticalBrightness);
        w.Int(u"AdvancedHSL.VerticalHue", g.VerticalHue);
    }
    if (mask.AdvancedBlackAndWhite) {
        const auto& g = p.AdvancedBlackAndWhite;
        w.Int(u"AdvancedBlackAndWhite.Active", g.Active);
        w.Int(u"AdvancedBlackAndWhite.Version", g.Version);
        w.Ints(u"AdvancedBlackAndWhite.BrightnessBandValues", g.BrightnessBandValues.data(), 8);
        w.Int(u"AdvancedBlackAndWhite.TintAmount", g.TintAmount);
        w.Int(u"AdvancedBlackAndWhite.TintHue", g.TintHue);
    }
    if (mask.Lighting) {
        const auto& g = p.Lighting;
        w.Int(u"Lighting.Active", g.Active);
        w.Int(u"Lighting.Version", g.Version);
        w.Int(u"Lighting.Mode", g.Mode);
        w.Float(u"Lighting.Simple.Shadows", g.SimpleShadows);
        w.Float(u"Lighting.Simple.Midtones", g.SimpleMidtones);
        w.Float(u"Lighting.Simple.Highlights", g.SimpleHighlights);
        w.Float(u"Lighting.ToneEQ.Brightening", g.ToneEQBrightening);
        w.Float(u"Lighting.ToneEQ.Darkening", g.ToneEQDarkening);
        // The limited count is also the one stored, so it agrees with the length of both arrays.
        // The parser compares the three numbers before it lets the points speak for the group.
        const std::int32_t eq = std::clamp(g.ToneEQNumEQPoints, 0, 16);
        w.Int(u"Lighting.ToneEQ.NumEQPoints", eq);
        w.Floats(u"Lighting.ToneEQ.BrighteningEQPoints", g.ToneEQBrighteningEQPoints.data(), eq);
        w.Floats(u"Lighting.ToneEQ.DarkeningEQPoints", g.ToneEQDarkeningEQPoints.data(), eq);
        w.Int(u"Lighting.ToneEQ.IsAutoBrightenCurve", g.ToneEQIsAutoBrightenCurve);
        w.Int(u"Lighting.ToneEQ.IsAutoDarkenCurve", g.ToneEQIsAutoDarkenCurve);
        w.Int(u"Lighting.Advanced.IsAutoBrightenCurve", g.AdvancedIsAutoBrightenCurve);
        w.Int(u"Lighting.Advanced.IsAutoDarkenCurve", g.AdvancedIsAutoDarkenCurve);
        w.Float(u"Lighting.Advanced.BrighteningComp", g.AdvancedBrighteningComp);
        w.Float(u"Lighting.Advanced.DarkeningComp", g.AdvancedDarkeningComp);
        w.Float(u"Lighting.Advanced.BrighteningAmp", g.AdvancedBrighteningAmp);
        w.Float(u"Lighting.Advanced.DarkeningAmp", g.AdvancedDarkeningAmp);
        // Curves that are not marked valid are left out altogether. On reading, the mark is set
        // again from the presence of both curves with 256 values each.
        if (g.curvesValid) {
            w.Floats(u"Lighting.BrighteningCurve", g.BrighteningCurve.data(), 256);
            w.Floats(u"Lighting.DarkeningCurve", g.DarkeningCurve.data(), 256);
        }
    }
    if (mask.SplitTone) {
        const auto& g = p.SplitTone;
        w.Int(u"SplitTone.Active", g.Active);
        w.Int(u"SplitTone.Version", g.Version);
        w.Int(u"SplitTone.HighlightsHue", g.HighlightsHue);
        w.Int(u"SplitTone.HighlightsSaturation", g.HighlightsSaturation);
        w.Int(u"SplitTone.ShadowsHue", g.ShadowsHue);
        w.Int(u"SplitTone.ShadowsSaturation", g.ShadowsSaturation);
        w.Int(u"SplitTone.Balance", g.Balance);
    }
    if (mask.Sharpening) {
        const auto& g = p.Sharpening;
        w.Int(u"Sharpening.Active", g.Active);
        w.Int(u"Sharpening.Version", g.Version);
        w.Int(u"Sharpening.Amount", g.Amount);
        w.Int(u"Sharpening.Radius", g.Radius);
        w.Int(u"Sharpening.Threshold", g.Threshold);
        w.Int(u"Sharpening.MaskAmount", g.MaskAmount);
        w.Int(u"Sharpening.Detail", g.Detail);
    }
    if (mask.NoiseReduction) {
        const auto& g = p.NoiseReduction;
        w.Int(u"NoiseReduction.Active", g.Active);
        w.Int(u"NoiseReduction.Version", g.Version);
        w.Float(u"NoiseReduction.Luma", g.Luma);
        w.Float(u"NoiseReduction.LumaStrength", g.LumaStrength);
        w.Float(u"NoiseReduction.Color", g.Color);
    }
    if (mask.ChromaticAberration) {
        const auto& g = p.ChromaticAberration;
        w.Int(u"ChromaticAberration.bActive", g.bActive);
        w.Int(u"ChromaticAberration.Version", g.Version);
        w.Int(u"ChromaticAberration.nRedCyan", g.nRedCyan);
        w.Int(u"ChromaticAberration.nBlueYellow", g.nBlueYellow);
        w.Int(u"ChromaticAberration.nDefringeStrength", g.nDefringeStrength);
        w.Int(u"ChromaticAberration.nDefringeRadius", g.nDefringeRadius);
        w.Int(u"ChromaticAberration.nDefringeColor", g.nDefringeColor);
    }
    if (mask.LensDistortion) {
        const auto& g = p.LensDistortion;
        w.Int(u"LensDistortion.bActive", g.bActive);
        w.Int(u"LensDistortion.Version", g.Version);
        w.Int(u"LensDistortion.nCorrection", g.nCorrection);
        w.Int(u"LensDistortion.bLegacyScaleCalculation", g.bLegacyScaleCalculation);
    }
    if (mask.Rotation) {
        w.Int(u"Rotation.Active", p.Rotation.Active);
        w.Int(u"Rotation.Version", p.Rotation.Version);
        w.Int(u"Rotation.Rotate90", p.Rotation.Rotate90);
        w.Float(u"Rotation.StraightenAngle", p.Rotation.StraightenAngle);
    }
    if (mask.Perspective) {
        const auto& g = p.Perspective;
        w.Int(u"Perspective.Active", g.Active);
        w.Int(u"Perspective.Version", g.Version);
        w.Int(u"Perspective.Vertical", g.Vertical);
        w.Int(u"Perspective.Horizontal", g.Horizontal);
        w.Int(u"Perspective.TrapezoidH", g.TrapezoidH);
        w.Int(u"Perspective.TrapezoidV", g.TrapezoidV);
    }
    if (mask.Vignette) {
        w.Int(u"Vignette.Active", p.Vignette.Active);
        w.Int(u"Vignette.Version", p.Vignette.Version);
        w.Int(u"Vignette.Radius", p.Vignette.Radius);
        w.Int(u"Vignette.Strength", p.Vignette.Strength);
    }
    if (mask.PostCropVignette) {
        const auto& g = p.PostCropVignette;
        w.Int(u"PostCropVignette.Active", g.Active);
        w.Int(u"PostCropVignette.Version", g.Version);
        w.Float(u"PostCropVignette.Strength", g.Strength);
        w.Float(u"PostCropVignette.Radius", g.Radius);
        w.Float(u"PostCropVignette.Feathering", g.Feathering);
        w.Float(u"PostCropVignette.Roundness", g.Roundness);
    }
    if (mask.SoftFocus) {
        const auto& g = p.SoftFocus;
        w.Int(u"SoftFocus.Active", g.Active);
        w.Int(u"SoftFocus.Version", g.Version);
        w.Float(u"SoftFocus.Strength", g.Strength);
        w.Float(u"SoftFocus.Brightness", g.Brightness);
        w.Float(u"SoftFocus.Contrast", g.Contrast);
        w.Float(u"SoftFocus.TonalWidth", g.TonalWidth);
    }
    if (mask.Style) {
        w.Int(u"Style.Active", p.Style.Active);
        // The version of this group is stored under CrossProcess while its other keys start with
        // Style. The parser uses the same pair of names; renaming one side would make the version
        // read as -1.
        w.Int(u"CrossProcess.Version", p.Style.Version);
        w.Float(u"Style.CrossProcessStrength", p.Style.CrossProcessStrength);
    }
    if (mask.Crop) {
        const auto& g = p.Crop;
        w.Int(u"Crop.Active", g.Active);
        w.Int(u"Crop.Version", g.Version);
        w.Int(u"Crop.Automatic", g.Automatic);
        w.Float(u"Crop.Left", g.Left);
        w.Float(u"Crop.Top", g.Top);
        w.Float(u"Crop.Right", g.Right);
        w.Float(u"Crop.Bottom", g.Bottom);
        w.Int(u"Crop.ProportionConstrained", g.ProportionConstrained);
        w.Int(u"Crop.ProportionConstrainedOriginal", g.ProportionConstrainedOriginal);
        w.Int(u"Crop.ProportionNum", g.ProportionNum);
        w.Int(u"Crop.ProportionDen", g.ProportionDen);
        w.Int(u"Crop.ProportionOrientation", g.ProportionOrientation);
    }
    if (mask.RedEye) {
        const auto& g = p.RedEye;
        // The three lists should describe the same eyes, but nothing here relies on equal length.
        // With 3 positions, 3 sizes and 2 darkening values, 2 eyes are written.
        const std::size_t n = std::min({g.positions.size(), g.sizes.size(), g.darkening.size()});
        // Positions are pairs in memory and two separate number arrays in the text.
        std::vector<double> xs, ys;
        for (std::size_t i = 0; i < n; ++i) {
            xs.push_back(g.positions[i].first);
            ys.push_back(g.positions[i].second);
        }
        w.Int(u"RedEye.Active", g.Active);
        w.Int(u"RedEye.Version", g.Version);
        w.Int(u"RedEye.EyeCount", static_cast<std::int32_t>(n));
        w.Floats(u"RedEye.EyePositionsX", xs.data(), static_cast<std::int32_t>(n));
        w.Floats(u"RedEye.EyePositionsY", ys.data(), static_cast<std::int32_t>(n));
        w.Floats(u"RedEye.EyeSizes", g.sizes.data(), static_cast<std::int32_t>(n));
        w.Floats(u"RedEye.EyeDarkeningAmounts", g.darkening.data(), static_cast<std::int32_t>(n));
    }
    if (mask.TuningBrushes)
        WriteLayers(w, kTuningBrushes, p.TuningBrushes);
    if (mask.CloneHeal) {
        // This group uses two prefixes, CloneHeal for the state and CloneHealBrushes for the
        // strokes. There are no slots, so a stroke key has a single index, as in
        // CloneHealBrushes.[0].
        w.Int(u"CloneHeal.Version", p.CloneHeal.Version);
        w.Int(u"CloneHeal.Active", p.CloneHeal.Active);
        w.Int(u"CloneHealBrushes.NumStrokes", static_cast<std::int32_t>(p.CloneHeal.strokes.size()));
        for (std::size_t s = 0; s < p.CloneHeal.strokes.size(); ++s)
            w.String(u"CloneHealBrushes.[" + Number(static_cast<std::int64_t>(s)) + u"]", p.CloneHeal.strokes[s]);
    }
    // The pointers to members pick the flag and the data of each row, so a new layer group needs a
    // table row and no code here.
    for (const LayerGroup& lg : kOtherLayers)
        if (mask.*lg.flag)
            WriteLayers(w, lg, p.*lg.group);
    doc.Write(text);
    return 1;
}

// Writes every group whatever its state, inactive ones included, so the text describes the
// complete block.
int WriteAllDevelopSettings(const CDevelopParams& params, std::u16string& text)
{
    DevelopGroupMask all;
    all.SetAll();
    return WriteDevelopSettings(params, all, text);
}

// Reads settings text into params and reports in mask which groups it contained. It returns 0 with
// both outputs untouched when the text cannot be parsed. Otherwise params acts as the base: as a
// rule a setting whose key is missing keeps the value it had. Older forms are converted on the
// way, which is why the groups that were found all end up with version 7.
int ParseDevelopSettingsGroups(std::u16string_view text, CDevelopParams& params, DevelopGroupMask& mask)
{
    CEITCCXMLParser doc;
    // Well-formed only: the reader takes unclosed and crossed tags, which a cut or damaged
    // settings text would otherwise pass as a partial one.
    if (!doc.Parse(text, true) || doc.GetRoot() == nullptr)
        return 0;
    doc.IndexParameters();
    std::int32_t legacy = 0;
    // The presence of this key marks the earlier form; its value is not used here, since the
    // conversion gets the whole document.
    if (doc.ReadInt(u"ExposureCompensationAmount", legacy)) {
        // The earlier form: every group comes from the conversion, modern keys beside it are not read.
        CDevelopParams converted = params; // the reset keeps the base part
        // The conversion answers for the full block, so the caller is told that every group is
        // set.
        DevelopGroupMask all;
        all.SetAll();
        ConvertLegacyDevelopSettings(doc, converted, all);
        params = converted;
        mask = all;
        return 1;
    }

    // Read into a copy, so that a failure part way leaves the caller's block whole.
    CDevelopParams p = params;
    // Collects the flags while the groups are read. It replaces the caller's mask at the very end,
    // together with the block.
    DevelopGroupMask m;
    Reader r(doc);

    std::u16string platform;
    if (doc.ReadString(u"Platform", platform, 260)) {
        if (platform == u"Mac")
            p.Platform = CDevelopParams::kPlatformMac;
        else if (platform == u"Windows")
            p.Platform = CDevelopParams::kPlatformWindows;
    }

    // Exposure: each flag by its own key.
    doc.ReadInt(u"Exposure.Active", p.Exposure.Active);
    // The result of each read is stored as the flag itself. Exposure.Active on its own therefore
    // sets no flag, whereas in the groups below an Active key is enough.
    m.Treatment = doc.ReadInt(u"Exposure.Treatment", p.Exposure.Treatment);
    m.Exposure = doc.ReadFloat(u"Exposure.Exposure", p.Exposure.Exposure);
    m.HighlightRecovery = doc.ReadFloat(u"Exposure.HighlightRecovery", p.Exposure.HighlightRecovery);
    m.FillLight = doc.ReadFloat(u"Exposure.FillLight", p.Exposure.FillLight);
    m.Contrast = doc.ReadInt(u"Exposure.Contrast", p.Exposure.Contrast);
    m.Saturation = doc.ReadInt(u"Exposure.Saturation", p.Exposure.Saturation);
    m.Vibrance = doc.ReadInt(u"Exposure.Vibrance", p.Exposure.Vibrance);
    m.Clarity = doc.ReadFloat(u"Exposure.ClarityStrength", p.Exposure.ClarityStrength);
    // The version belongs to all exposure settings together, so it is read when at least one of
    // them was found.
    if (m.AnyExposure())
        ReadVersion(doc, u"Exposure.Version", p.Exposure.Version);

    // The pattern for most of the groups that follow: Begin clears the memory, each read through r
    // adds to it, and Seen becomes the flag. A text holding nothing but WhiteBalance.Tint thus
    // marks the whole group as present. Leaving out Begin would carry a hit over from the group
    // before.
    r.Begin();
    {
        auto& g = p.WhiteBalance;
        r.Int(u"WhiteBalance.Active", g.Active);
        r.Int(u"WhiteBalance.AsShot", g.AsShot);
        r.Int(u"WhiteBalance.Temperature", g.Temperature);
        r.Int(u"WhiteBalance.Tint", g.Tint);
        r.Int(u"WhiteBalance.Strength", g.Strength);
        // An assignment inside the condition, on purpose: it stores the flag and tests it. The
        // version is reset to -1 before it is read, so it must not be touched for a group the text
        // does not contain.
        if ((m.WhiteBalance = r.Seen()))
            ReadVersion(doc, u"WhiteBalance.Version", g.Version);
    }

    r.Begin();
    r.Int(u"ToneCurves.Active", p.ToneCurves.Active);
    ReadCurveKeys(r, u"ToneCurves", p.ToneCurves);
    if ((m.ToneCurves = r.Seen()))
        ReadVersion(doc, u"ToneCurves.Version", p.ToneCurves.Version);

    // Looks for the older name of the brightness and contrast curves. The result is needed twice,
    // here and again for the lens distortion.
    std::int32_t cameraCurves = 0;
    const bool hasCameraCurves = doc.ReadInt(u"CameraCurves.Active", cameraCurves) != 0;
    r.Begin();
    // The presence of CameraCurves.Active decides, not its value. The curves are then switched on
    // in legacy mode, and any BrightnessContrastCurves keys in the same text are not read.
    if (hasCameraCurves) {
        p.BrightnessContrastCurves.Active = 1;
        p.BrightnessContrastCurves.UseLegacyCameraCurve = 1;
        ReadCurveKeys(r, u"CameraCurves", p.BrightnessContrastCurves);
        // Set directly, because the CameraCurves.Active key was read past the reader and Seen
        // would miss a text without further curve keys.
        m.BrightnessContrastCurves = 1;
        p.BrightnessContrastCurves.Version = -1;
    } else {
        r.Int(u"BrightnessContrastCurves.Active", p.BrightnessContrastCurves.Active);
        r.Int(u"BrightnessContrastCurves.UseLegacyCameraCurve", p.BrightnessContrastCurves.UseLegacyCameraCurve);
        ReadCurveKeys(r, u"BrightnessContrastCurves", p.BrightnessContrastCurves);
        if ((m.BrightnessContrastCurves = r.Seen()))
            ReadVersion(doc, u"BrightnessContrastCurves.Version", p.BrightnessContrastCurves.Version);
    }

    {
        auto& g = p.ColorProfile;
        // Starts with the name already in the block, so a text with just an Active key is judged
        // by the profile that is set there.
        std::u16string name = g.ProfileName;
        const bool hasName = doc.ReadString(u"ColorProfile.ProfileName", name, 260) != 0;
        std::int32_t active = 0;
        const bool hasActive = doc.ReadInt(u"ColorProfile.Active", active) != 0;
        // A profile is taken over when it is active and its name is one of the known working
        // spaces.
        if ((hasName || hasActive) && IsWorkingSpaceProfile(name) && active != 0) {
            g.ProfileName = name;
            g.Active = active;
            m.ColorProfile = 1;
            ReadVersion(doc, u"ColorProfile.Version", g.Version);
        } else if (hasName || hasActive) {
            // An inactive or unknown profile clears the one in the block, and the flag stays
            // unset, so the caller learns of no profile. If the text has neither key, the block's
            // profile is left as it is.
            g.Active = 0;
            g.ProfileName.clear();
        }
    }

    r.Begin();
    {
        auto& g = p.AdvancedHSL;
        r.Int(u"AdvancedHSL.Active", g.Active);
        r.Int(u"AdvancedHSL.Mode", g.Mode);
        r.Ints(u"AdvancedHSL.SaturationCurve", g.SaturationCurve.data(), 256);
        r.Ints(u"AdvancedHSL.BrightnessCurve", g.BrightnessCurve.data(), 256);
        r.Ints(u"AdvancedHSL.HueCurve", g.HueCurve.data(), 256);
        r.Ints(u"AdvancedHSL.SaturationSliders", g.SaturationSliders.data(), 8);
        r.Ints(u"AdvancedHSL.BrightnessSliders", g.BrightnessSliders.data(), 8);
        r.Ints(u"AdvancedHSL.HueSliders", g.HueSliders.data(), 8);
        r.Int(u"AdvancedHSL.NumSaturationNodes", g.NumSaturationNodes);
        r.Int(u"AdvancedHSL.iNumBrightnessNodes", g.iNumBrightnessNodes);
        r.Int(u"AdvancedHSL.iNumHueNodes", g.iNumHueNodes);
        // The count found in the array replaces the one read above, and the Y array has the last
        // word. The separate count matters when an array is missing.
        r.Floats(u"AdvancedHSL.SaturationNodesX", g.SaturationNodesX.data(), 256, g.NumSaturationNodes);
        r.Floats(u"AdvancedHSL.SaturationNodesY", g.SaturationNodesY.data(), 256, g.NumSaturationNodes);
        r.Floats(u"AdvancedHSL.BrightnessNodesX", g.BrightnessNodesX.data(), 256, g.iNumBrightnessNodes);
        r.Floats(u"AdvancedHSL.BrightnessNodesY", g.BrightnessNodesY.data(), 256, g.iNumBrightnessNodes);
        r.Floats(u"AdvancedHSL.HueNodesX", g.HueNodesX.data(), 256, g.iNumHueNodes);
        r.Floats(u"AdvancedHSL.HueNodesY", g.HueNodesY.data(), 256, g.iNumHueNodes);
        r.Int(u"AdvancedHSL.VerticalSaturation", g.VerticalSaturation);
        r.Int(u"AdvancedHSL.VerticalBrightness", g.VerticalBrightness);
        r.Int(u"AdvancedHSL.VerticalHue", g.VerticalHue);
        // Counts taken from the text are limited to the length of the arrays, so later loops over
        // the nodes stay inside them.
        for (std::int32_t* count : {&g.NumSaturationNodes, &g.iNumBrightnessNodes, &g.iNumHueNodes})
            *count = std::clamp(*count, 0, 256);
        if ((m.AdvancedHSL = r.Seen())) {
            ReadVersion(doc, u"AdvancedHSL.Version", g.Version);
            // A missing version reads as -1 and so falls under this upgrade too: Mode -1 becomes
            // 0. From version 6 on, -1 is kept as stored.
            if (g.Version < 6 && g.Mode == -1)
                g.Mode = 0;
        }
    }

    r.Begin();
    {
        auto& g = p.AdvancedBlackAndWhite;
        r.Int(u"AdvancedBlackAndWhite.Active", g.Active);
        r.Ints(u"AdvancedBlackAndWhite.BrightnessBandValues", g.BrightnessBandValues.data(), 8);
        r.Int(u"AdvancedBlackAndWhite.TintAmount", g.TintAmount);
        r.Int(u"AdvancedBlackAndWhite.TintHue", g.TintHue);
        if ((m.AdvancedBlackAndWhite = r.Seen()))
            ReadVersion(doc, u"AdvancedBlackAndWhite.Version", g.Version);
    }

    r.Begin();
    {
        auto& g = p.Lighting;
        r.Int(u"Lighting.Active", g.Active);
        r.Int(u"Lighting.Mode", g.Mode);
        std::int32_t brightCount = 0;
        std::int32_t darkCount = 0;
        // Read past the reader on purpose: a single curve, or one of the wrong length, must not
        // make the group count as present.
        const bool bright = doc.ReadFloatArray(u"Lighting.BrighteningCurve", g.BrighteningCurve.data(), 256, brightCount) == 1;
        const bool dark = doc.ReadFloatArray(u"Lighting.DarkeningCurve", g.DarkeningCurve.data(), 256, darkCount) == 1;
        // The mark is worked out anew from this text, so a text without both full curves clears it
        // even if the block held valid ones.
        g.curvesValid = bright && dark && brightCount == 256 && darkCount == 256 ? 1 : 0;
        // Collects what the reader cannot judge, namely hits that depend on several keys together.
        bool seen = g.curvesValid != 0;
        r.Float(u"Lighting.Simple.Shadows", g.SimpleShadows);
        r.Float(u"Lighting.Simple.Midtones", g.SimpleMidtones);
        r.Float(u"Lighting.Simple.Highlights", g.SimpleHighlights);
        r.Float(u"Lighting.ToneEQ.Brightening", g.ToneEQBrightening);
        r.Float(u"Lighting.ToneEQ.Darkening", g.ToneEQDarkening);
        r.Int(u"Lighting.ToneEQ.IsAutoBrightenCurve", g.ToneEQIsAutoBrightenCurve);
        r.Int(u"Lighting.ToneEQ.IsAutoDarkenCurve", g.ToneEQIsAutoDarkenCurve);
        const bool hasCount = doc.ReadInt(u"Lighting.ToneEQ.NumEQPoints", g.ToneEQNumEQPoints) != 0;
        // Limited before the comparison below, to the 16 points each array can take.
        g.ToneEQNumEQPoints = std::clamp(g.ToneEQNumEQPoints, 0, 16);
        // The starting value -1 can never equal a count limited to 0..16, so an array that reports
        // nothing does not match by accident.
        std::int32_t brightEq = -1;
        std::int32_t darkEq = -1;
        const bool brightPoints =
            doc.ReadFloatArray(u"Lighting.ToneEQ.BrighteningEQPoints", g.ToneEQBrighteningEQPoints.data(), 16, brightEq) == 1;
        const bool darkPoints =
            doc.ReadFloatArray(u"Lighting.ToneEQ.DarkeningEQPoints", g.ToneEQDarkeningEQPoints.data(), 16, darkEq) == 1;
        // Equalizer points count towards the group when the stored count and both arrays agree. A
        // count of 5 with arrays of 5 and 5 does; 5 with 5 and 4 does not, and the group then
        // needs another of its keys to be present.
        seen = seen || (hasCount && brightPoints && darkPoints && brightEq == g.ToneEQNumEQPoints &&
                        darkEq == g.ToneEQNumEQPoints);
        r.Int(u"Lighting.Advanced.IsAutoBrightenCurve", g.AdvancedIsAutoBrightenCurve);
        r.Int(u"Lighting.Advanced.IsAutoDarkenCurve", g.AdvancedIsAutoDarkenCurve);
        r.Float(u"Lighting.Advanced.BrighteningComp", g.AdvancedBrighteningComp);
        r.Float(u"Lighting.Advanced.DarkeningComp", g.AdvancedDarkeningComp);
        r.Float(u"Lighting.Advanced.BrighteningAmp", g.AdvancedBrighteningAmp);
        r.Float(u"Lighting.Advanced.DarkeningAmp", g.AdvancedDarkeningAmp);
        if ((m.Lighting = seen || r.Seen()))
            ReadVersion(doc, u"Lighting.Version", g.Version);
    }

    r.Begin();
    {
        auto& g = p.SplitTone;
        r.Int(u"SplitTone.Active", g.Active);
        r.Int(u"SplitTone.HighlightsHue", g.HighlightsHue);
        r.Int(u"SplitTone.HighlightsSaturation", g.HighlightsSaturation);
        r.Int(u"SplitTone.ShadowsHue", g.ShadowsHue);
        r.Int(u"SplitTone.ShadowsSaturation", g.ShadowsSaturation);
        r.Int(u"SplitTone.Balance", g.Balance);
        if ((m.SplitTone = r.Seen()))
            ReadVersion(doc, u"SplitTone.Version", g.Version);
    }

    r.Begin();
    {
        auto& g = p.Sharpening;
        r.Int(u"Sharpening.Active", g.Active);
        r.Int(u"Sharpening.Amount", g.Amount);
        r.Int(u"Sharpening.Radius", g.Radius);
        r.Int(u"Sharpening.Threshold", g.Threshold);
        r.Int(u"Sharpening.MaskAmount", g.MaskAmount);
        r.Int(u"Sharpening.Detail", g.Detail);
        if ((m.Sharpening = r.Seen()))
            ReadVersion(doc, u"Sharpening.Version", g.Version);
    }

    r.Begin();
    {
        auto& g = p.NoiseReduction;
        r.Int(u"NoiseReduction.Active", g.Active);
        r.Float(u"NoiseReduction.Luma", g.Luma);
        // Remembered because the presence of this key tells more about the age of the values than
        // a missing version does.
        const bool hasStrength = r.Float(u"NoiseReduction.LumaStrength", g.LumaStrength);
        r.Float(u"NoiseReduction.Color", g.Color);
        if ((m.NoiseReduction = r.Seen())) {
            ReadVersion(doc, u"NoiseReduction.Version", g.Version);
            // Values that come with a luma strength are already in the newer scale, so they are
            // treated as version 6 and escape the conversion below.
            if (g.Version < 6 && hasStrength)
                g.Version = 6;
            // Converts the older scale: Luma 40 becomes 20, Color 40 becomes 30, and the strength
            // that did not exist yet is set to 0.5. This has to happen before the versions are
            // raised to 7 at the end, or the old values could no longer be recognised.
            if (g.Version < 6) {
                g.LumaStrength = 0.5;
                g.Luma *= 0.5;
                g.Color *= 0.75;
            }
        }
    }

    r.Begin();
    {
        auto& g = p.ChromaticAberration;
        r.Int(u"ChromaticAberration.bActive", g.bActive);
        r.Int(u"ChromaticAberration.nRedCyan", g.nRedCyan);
        r.Int(u"ChromaticAberration.nBlueYellow", g.nBlueYellow);
        r.Int(u"ChromaticAberration.nDefringeStrength", g.nDefringeStrength);
        r.Int(u"ChromaticAberration.nDefringeRadius", g.nDefringeRadius);
        r.Int(u"ChromaticAberration.nDefringeColor", g.nDefringeColor);
        if ((m.ChromaticAberration = r.Seen()))
            ReadVersion(doc, u"ChromaticAberration.Version", g.Version);
    }

    r.Begin();
    {
        auto& g = p.LensDistortion;
        r.Int(u"LensDistortion.bActive", g.bActive);
        r.Int(u"LensDistortion.nCorrection", g.nCorrection);
        // Text with the older camera curves and an active lens correction gets the legacy scale
        // calculation, whatever its own key says. The test needs bActive, so that key must be read
        // first.
        if (hasCameraCurves && g.bActive != 0)
            g.bLegacyScaleCalculation = 1;
        else
            r.Int(u"LensDistortion.bLegacyScaleCalculation", g.bLegacyScaleCalculation);
        if ((m.LensDistortion = r.Seen()))
            ReadVersion(doc, u"LensDistortion.Version", g.Version);
    }

    r.Begin();
    r.Int(u"Rotation.Active", p.Rotation.Active);
    r.Int(u"Rotation.Rotate90", p.Rotation.Rotate90);
    r.Float(u"Rotation.StraightenAngle", p.Rotation.StraightenAngle);
    if ((m.Rotation = r.Seen()))
        ReadVersion(doc, u"Rotation.Version", p.Rotation.Version);

    r.Begin();
    {
        auto& g = p.Perspective;
        r.Int(u"Perspective.Active", g.Active);
        r.Int(u"Perspective.Vertical", g.Vertical);
        r.Int(u"Perspective.Horizontal", g.Horizontal);
        r.Int(u"Perspective.TrapezoidH", g.TrapezoidH);
        r.Int(u"Perspective.TrapezoidV", g.TrapezoidV);
        if ((m.Perspective = r.Seen()))
            ReadVersion(doc, u"Perspective.Version", g.Version);
    }

    r.Begin();
    r.Int(u"Vignette.Active", p.Vignette.Active);
    r.Int(u"Vignette.Radius", p.Vignette.Radius);
    r.Int(u"Vignette.Strength", p.Vignette.Strength);
    if ((m.Vignette = r.Seen()))
        ReadVersion(doc, u"Vignette.Version", p.Vignette.Version);

    r.Begin();
    {
        auto& g = p.PostCropVignette;
        r.Int(u"PostCropVignette.Active", g.Active);
        r.Float(u"PostCropVignette.Strength", g.Strength);
        r.Float(u"PostCropVignette.Radius", g.Radius);
        r.Float(u"PostCropVignette.Feathering", g.Feathering);
        r.Float(u"PostCropVignette.Roundness", g.Roundness);
        if ((m.PostCropVignette = r.Seen()))
            ReadVersion(doc, u"PostCropVignette.Version", g.Version);
    }

    r.Begin();
    {
        auto& g = p.SoftFocus;
        r.Int(u"SoftFocus.Active", g.Active);
        r.Float(u"SoftFocus.Strength", g.Strength);
        r.Float(u"SoftFocus.Brightness", g.Brightness);
        r.Float(u"SoftFocus.Contrast", g.Contrast);
        r.Float(u"SoftFocus.TonalWidth", g.TonalWidth);
        if ((m.SoftFocus = r.Seen()))
            ReadVersion(doc, u"SoftFocus.Version", g.Version);
    }

    r.Begin();
    r.Int(u"Style.Active", p.Style.Active);
    r.Float(u"Style.CrossProcessStrength", p.Style.CrossProcessStrength);
    // The version comes from the CrossProcess prefix, the same name the writer uses for this
    // group.
    if ((m.Style = r.Seen()))
        ReadVersion(doc, u"CrossProcess.Version", p.Style.Version);

    r.Begin();
    {
        auto& g = p.Crop;
        r.Int(u"Crop.Active", g.Active);
        r.Int(u"Crop.Automatic", g.Automatic);
        r.Float(u"Crop.Left", g.Left);
        r.Float(u"Crop.Top", g.Top);
        r.Float(u"Crop.Right", g.Right);
        r.Float(u"Crop.Bottom", g.Bottom);
        r.Int(u"Crop.ProportionConstrained", g.ProportionConstrained);
        r.Int(u"Crop.ProportionConstrainedOriginal", g.ProportionConstrainedOriginal);
        r.Int(u"Crop.ProportionNum", g.ProportionNum);
        r.Int(u"Crop.ProportionDen", g.ProportionDen);
        // When the text holds a crop but no orientation, -1 results instead of the value left in
        // the block. The line sits between the other crop keys and the orientation so that a
        // stored orientation still replaces the -1, and a text without any crop changes nothing.
        if (r.Seen())
            g.ProportionOrientation = -1;
        r.Int(u"Crop.ProportionOrientation", g.ProportionOrientation);
        if ((m.Crop = r.Seen()))
            ReadVersion(doc, u"Crop.Version", g.Version);
    }

    r.Begin();
    {
        auto& g = p.RedEye;
        std::int32_t eyes = 0;
        r.Int(u"RedEye.Active", g.Active);
        r.Int(u"RedEye.EyeCount", eyes);
        // A negative eye count becomes 0 here; as a size_t it would otherwise be enormous.
        const std::size_t capacity = static_cast<std::size_t>(std::max(eyes, 0));
        std::vector<double> xs, ys, sizes, darkening;
        std::size_t count = capacity;
        for (std::vector<double>* list : {&xs, &ys, &sizes, &darkening}) {
            // The list's address selects its key, which lets one loop body treat the four arrays
            // alike.
            const char16_t* key = list == &xs      ? u"RedEye.EyePositionsX"
                                  : list == &ys    ? u"RedEye.EyePositionsY"
                                  : list == &sizes ? u"RedEye.EyeSizes"
                                                   : u"RedEye.EyeDarkeningAmounts";
            // Only a whole array counts; its own count replaces the eye count.
            if (r.Mark(doc.ReadFloatVector(key, *list, capacity) == 1))
                count = list->size();
            else
                list->clear();
        }
        // The shortest list decides, so every index used below exists in all four. If one array is
        // missing its list is empty, and no eyes remain.
        count = std::min({count, xs.size(), ys.size(), sizes.size(), darkening.size()});
        // The lists are rebuilt from the text in every case, so eyes that params held before the
        // call are not kept, even when the text has no red-eye keys.
        g.positions.clear();
        g.sizes.clear();
        g.darkening.clear();
        for (std::size_t i = 0; i < count; ++i) {
            g.positions.emplace_back(xs[i], ys[i]);
            g.sizes.push_back(sizes[i]);
            g.darkening.push_back(darkening[i]);
        }
        if ((m.RedEye = r.Seen()))
            ReadVersion(doc, u"RedEye.Version", g.Version);
    }

    // Layer groups go by their Active key alone, so the reader's memory plays no part and no Begin
    // is needed from here on.
    m.TuningBrushes = ReadLayers(doc, kTuningBrushes, p.TuningBrushes);
    // Follows the same rule as ReadLayers: without the Active key neither version nor strokes are
    // read.
    if (doc.ReadInt(u"CloneHeal.Active", p.CloneHeal.Active)) {
        m.CloneHeal = 1;
        ReadVersion(doc, u"CloneHeal.Version", p.CloneHeal.Version);
        std::int32_t strokes = 0;
        doc.ReadInt(u"CloneHealBrushes.NumStrokes", strokes);
        ReadStrokes(
            doc, strokes, [&](std::u16string stroke) { p.CloneHeal.strokes.push_back(std::move(stroke)); },
            [](std::size_t s) { return u"CloneHealBrushes.[" + Number(static_cast<std::int64_t>(s)) + u"]"; });
    }
    for (const LayerGroup& lg : kOtherLayers)
        m.*lg.flag = ReadLayers(doc, lg, p.*lg.group);

    // Marks the groups that were found as current, now that their values have been upgraded.
    // Running this earlier would hide the old versions from the upgrade steps. Groups missing from
    // the text keep the version they had in params.
    SetDevelopGroupVersions(&p, 7, m);
    // The caller's block and mask change here and not before, once everything has been read.
    params = std::move(p);
    mask = m;
    return 1;
}

// For callers that do not need to know which groups the text contained.
int ParseDevelopSettings(std::u16string_view text, CDevelopParams& params)
{
    DevelopGroupMask ignored;
    return ParseDevelopSettingsGroups(text, params, ignored);
}

// Copies the selected groups and leaves everything else in the target alone, including the
// platform. Exposure is copied field by field because its settings have flags of their own; the
// other groups are assigned as a whole, version included.
void CopyDevelopGroups(const CDevelopParams& from, CDevelopParams& to, const DevelopGroupMask& mask)
{
    // Active and Version belong to all exposure settings, so copying a single one of them also
    // takes over these two.
    if (mask.AnyExposure()) {
        to.Exposure.Active = from.Exposure.Active;
        to.Exposure.Version = from.Exposure.Version;
    }
    if (mask.Treatment)
        to.Exposure.Treatment = from.Exposure.Treatment;
    if (mask.Exposure)
        to.Exposure.Exposure = from.Exposure.Exposure;
    if (mask.HighlightRecovery)
        to.Exposure.HighlightRecovery = from.Exposure.HighlightRecovery;
    if (mask.Contrast)
        to.Exposure.Contrast = from.Exposure.Contrast;
    if (mask.FillLight)
        to.Exposure.FillLight = from.Exposure.FillLight;
    if (mask.Saturation)
        to.Exposure.Saturation = from.Exposure.Saturation;
    if (mask.Vibrance)
        to.Exposure.Vibrance = from.Exposure.Vibrance;
    if (mask.Clarity)
        to.Exposure.ClarityStrength = from.Exposure.ClarityStrength;
// Works because each flag in the mask has the same name as its group in the parameter block. A
// group with a different name could not use this macro.
#define ORQUIL_COPY_GROUP(name)                                                                                        \
    if (mask.name)                                                                                                     \
        to.name = from.name;
    // A new group needs a line here as well as a row in the table of SetDevelopGroupVersions;
    // otherwise its flag has no effect.
    ORQUIL_COPY_GROUP(WhiteBalance)
    ORQUIL_COPY_GROUP(ColorProfile)
    ORQUIL_COPY_GROUP(ToneCurves)
    ORQUIL_COPY_GROUP(BrightnessContrastCurves)
    ORQUIL_COPY_GROUP(Lighting)
    ORQUIL_COPY_GROUP(Sharpening)
    ORQUIL_COPY_GROUP(NoiseReduction)
    ORQUIL_COPY_GROUP(ChromaticAberration)
    ORQUIL_COPY_GROUP(LensDistortion)
    ORQUIL_COPY_GROUP(Rotation)
    ORQUIL_COPY_GROUP(Perspective)
    ORQUIL_COPY_GROUP(Vignette)
    ORQUIL_COPY_GROUP(Crop)
    ORQUIL_COPY_GROUP(AdvancedHSL)
    ORQUIL_COPY_GROUP(AdvancedBlackAndWhite)
    ORQUIL_COPY_GROUP(SplitTone)
    ORQUIL_COPY_GROUP(RedEye)
    ORQUIL_COPY_GROUP(TuningBrushes)
    ORQUIL_COPY_GROUP(TuningGradients)
    ORQUIL_COPY_GROUP(TuningRadialGradients)
    ORQUIL_COPY_GROUP(DetailBrushes)
    ORQUIL_COPY_GROUP(DetailGradients)
    ORQUIL_COPY_GROUP(DetailRadialGradients)
    ORQUIL_COPY_GROUP(PostCropVignette)
    ORQUIL_COPY_GROUP(SoftFocus)
    ORQUIL_COPY_GROUP(Style)
    ORQUIL_COPY_GROUP(CloneHeal)
#undef ORQUIL_COPY_GROUP
}

// Stamps one version on the selected groups without converting any values, so upgrades have to be
// done beforehand. Returns 0 for a null block and 1 otherwise.
int SetDevelopGroupVersions(CDevelopParams* params, std::int32_t version, const DevelopGroupMask& mask)
{
    if (params == nullptr)
        return 0;
    CDevelopParams& p = *params;
    // Exposure stands outside the table because several flags share this one version.
    if (mask.AnyExposure())
        p.Exposure.Version = version;
    // Pairs each flag with the address of its version inside the caller's block. The addresses are
    // valid for this call, which is as long as the table lives.
    const std::pair<std::int32_t DevelopGroupMask::*, std::int32_t*> groups[] = {
        {&DevelopGroupMask::WhiteBalance, &p.WhiteBalance.Version},
        {&DevelopGroupMask::ColorProfile, &p.ColorProfile.Version},
        {&DevelopGroupMask::ToneCurves, &p.ToneCurves.Version},
        {&DevelopGroupMask::BrightnessContrastCurves, &p.BrightnessContrastCurves.Version},
        {&DevelopGroupMask::Lighting, &p.Lighting.Version},
        {&DevelopGroupMask::Sharpening, &p.Sharpening.Version},
        {&DevelopGroupMask::NoiseReduction, &p.NoiseReduction.Version},
        {&DevelopGroupMask::ChromaticAberration, &p.ChromaticAberration.Version},
        {&DevelopGroupMask::LensDistortion, &p.LensDistortion.Version},
        {&DevelopGroupMask::Rotation, &p.Rotation.Version},
        {&DevelopGroupMask::Perspective, &p.Perspective.Version},
        {&DevelopGroupMask::Vignette, &p.Vignette.Version},
        {&DevelopGroupMask::Crop, &p.Crop.Version},
        {&DevelopGroupMask::AdvancedHSL, &p.AdvancedHSL.Version},
        {&DevelopGroupMask::AdvancedBlackAndWhite, &p.AdvancedBlackAndWhite.Version},
        {&DevelopGroupMask::SplitTone, &p.SplitTone.Version},
        {&DevelopGroupMask::RedEye, &p.RedEye.Version},
        {&DevelopGroupMask::TuningBrushes, &p.TuningBrushes.Version},
        {&DevelopGroupMask::TuningGradients, &p.TuningGradients.Version},
        {&DevelopGroupMask::TuningRadialGradients, &p.TuningRadialGradients.Version},
        {&DevelopGroupMask::DetailBrushes, &p.DetailBrushes.Version},
        {&DevelopGroupMask::DetailGradients, &p.DetailGradients.Version},
        {&DevelopGroupMask::DetailRadialGradients, &p.DetailRadialGradients.Version},
        {&DevelopGroupMask::PostCropVignette, &p.PostCropVignette.Version},
        {&DevelopGroupMask::SoftFocus, &p.SoftFocus.Version},
        {&DevelopGroupMask::Style, &p.Style.Version},
        {&DevelopGroupMask::CloneHeal, &p.CloneHeal.Version},
    };
    for (const auto& [flag, field] : groups)
        if (mask.*flag)
            *field = version;
    return 1;
}

// Adds the quarter turns of delta to those of target and turns the crop along with them. The
// result is 1, or 0 when an active perspective correction had to be given up. The straighten angle
// and the other settings of delta are not looked at.
int CombineDevelopRotation(const CDevelopParams& delta, CDevelopParams& target)
{
    int result = 1;
    std::int32_t sum = target.Rotation.Rotate90 + delta.Rotation.Rotate90;
    target.Rotation.Active = 1;
    if (sum < -1)
        sum = 2;
    else if (sum > 2)
        sum = -1;
    // An active perspective correction is reset rather than turned. The crop goes back to the full
    // frame, 0 to 1 in both directions, at the same time. Since Crop.Active is then 0, the block
    // below leaves these edges alone.
    if (target.Perspective.Active != 0) {
        target.Perspective.Active = 0;
        target.Perspective.Vertical = target.Perspective.Horizontal = 0;
        target.Perspective.TrapezoidH = target.Perspective.TrapezoidV = 0;
        target.Crop.Active = 0;
        target.Crop.Left = target.Crop.Top = 0.0;
        target.Crop.Right = target.Crop.Bottom = 1.0;
        result = 0;
    }
    if (target.Crop.Active != 0) {
        // The old edges are saved first, because each case overwrites members that its later
        // assignments still need.
        const double l = target.Crop.Left, t = target.Crop.Top, r = target.Crop.Right, b = target.Crop.Bottom;
        // Goes by the turn being added, not by the sum, since the stored crop already fits the
        // target's previous orientation.
        switch (delta.Rotation.Rotate90) {
        // Maps a point (x, y) to (1 - y, x). The crop left 0.1, top 0.2, right 0.5, bottom 0.9
        // becomes left 0.1, top 0.1, right 0.8, bottom 0.5, so width 0.4 and height 0.7 change
        // places.
        case 1: target.Crop.Left = 1 - b, target.Crop.Top = l, target.Crop.Right = 1 - t, target.Crop.Bottom = r; break;
        // The opposite turn maps (x, y) to (y, 1 - x): the same crop becomes left 0.2, top 0.5,
        // right 0.9, bottom 0.9.
        case -1: target.Crop.Left = t, target.Crop.Top = 1 - r, target.Crop.Right = b, target.Crop.Bottom = 1 - l; break;
        // A half turn swaps opposite edges and keeps the size: the same crop becomes left 0.5, top
        // 0.1, right 0.9, bottom 0.8.
        case 2: target.Crop.Left = 1 - r, target.Crop.Top = 1 - b, target.Crop.Right = 1 - l, target.Crop.Bottom = 1 - t; break;
        default: break;
        }
    }
    target.Rotation.Rotate90 = sum;
    return result;
}

// Applies a rotation to stored settings. Returns -1 without touching result when the text cannot
// be read, otherwise the answer of CombineDevelopRotation: 1, or 0 when the perspective was
// dropped.
int RotateDevelopSettingsText(std::u16string_view text, std::u16string& result, const CDevelopParams& delta)
{
    // Without earlier settings there is nothing to combine, so delta itself is written out as the
    // full block.
    if (text.empty()) {
        WriteAllDevelopSettings(delta, result);
        return 1;
    }
    CDevelopParams block(0);
    if (ParseDevelopSettings(text, block) == 0)
        return -1;
    const int combined = CombineDevelopRotation(delta, block);
    // Writes all groups, so the new text also contains those the old text lacked, with the values
    // the fresh block gave them.
    WriteAllDevelopSettings(block, result);
    return combined;
}

// Produces text with nothing but the platform and the colour profile. The name is not checked
// here; the parser later accepts it just if IsWorkingSpaceProfile knows it.
void MakeColorProfileSettingsText(std::u16string& result, std::u16string_view profileName)
{
    CDevelopParams block(0);
    block.ColorProfile.Active = 1;
    block.ColorProfile.ProfileName = std::u16string(profileName.substr(0, 259));
    DevelopGroupMask mask;
    mask.ColorProfile = 1;
    WriteDevelopSettings(block, mask, result);
}

// Replaces the colour profile and keeps the other groups found in the text. Returns 0 and leaves
// result alone when the text is not empty and cannot be parsed.
int SetColorProfileInSettingsText(std::u16string_view text, std::u16string& result, const CDevelopParams& params)
{
    CDevelopParams block(0);
    DevelopGroupMask mask;
    // Empty text is allowed and skips the parser, which leaves the fresh block and mask as the
    // starting point.
    if (!text.empty() && ParseDevelopSettingsGroups(text, block, mask) == 0)
        return 0;
    block.ColorProfile = params.ColorProfile;
    // The parser leaves this flag unset when the text had no usable profile, so it is set here to
    // get the new one written. The other flags stay as found, which avoids adding groups the text
    // did not have.
    mask.ColorProfile = 1;
    WriteDevelopSettings(block, mask, result);
    return 1;
}

int SetColorProfileNameInSettingsText(std::u16string_view text, std::u16string& result, std::u16string_view profileName)
{
    // Serves as a carrier for the profile; SetColorProfileInSettingsText takes nothing else from
    // it.
    CDevelopParams profile(0);
    profile.ColorProfile.Active = 1;
    profile.ColorProfile.ProfileName = std::u16string(profileName.substr(0, 259));
    return SetColorProfileInSettingsText(text, result, profile);
}
