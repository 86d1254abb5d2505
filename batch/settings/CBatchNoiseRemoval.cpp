/*
 * Resets the noise removal settings and carries them to and from one <NoiseRemoval> element. The
 * filter is stored as text, so the table that writes it and the one that reads it must agree on
 * the codes.
 */
#include "batch/settings/CBatchNoiseRemoval.h"

void CBatchNoiseRemoval::SetDefaults()
{
    Option = HYBRID;
    Amount = 25;
    Radius = 15;
    ColorNoiseReduction = 50;
}

CString CBatchNoiseRemoval::MethodText(int32_t method)
{
    static constexpr const char16_t* kTexts[] = {u"X", u"Plus", u"Hybrid", u"Square", u"Despeckle"};
    // The index is the Method value, so the texts have to keep the enum's order: 2 gives "Hybrid".
    // The range test keeps another value from reading past the table.
    return method >= 0 && method <= 4 ? CString(kTexts[method]) : CString();
}

CString CBatchNoiseRemoval::ToXml(int indent) const
{
    return MakeIndent(indent) + u"<NoiseRemoval " + Attribute(u"Activated", BoolToText(Activated)) + u" " +
           Attribute(u"Amount", IntToText(Amount)) + u" " + Attribute(u"Radius", IntToText(Radius)) + u" " +
           Attribute(u"ColorNoiseReduction", IntToText(ColorNoiseReduction)) + u" " +
           Attribute(u"Option", MethodText(Option)) + u"/>\n";
}

void BatchNoiseRemovalImpl::Load(CBatchNoiseRemoval* target, const ProfileNode* element)
{
    if (!Begin(target, element, CString(kProfilePrefix) + u"NoiseRemoval"))
        return;
    ReadBool(u"@Activated", target->Activated);
    ReadInt(u"@Amount", target->Amount);
    ReadInt(u"@Radius", target->Radius);
    ReadInt(u"@ColorNoiseReduction", target->ColorNoiseReduction);
    ReadText(u"@Option", [target](const CString& text) {
        // Each name carries its own code, so the order here does not matter: "Plus" stands third
        // and still gives 1.
        static constexpr std::pair<const char16_t*, int32_t> kOrder[] = {
            {u"X", 0}, {u"Hybrid", 2}, {u"Plus", 1}, {u"Square", 3}, {u"Despeckle", 4}};
        for (const auto& [name, code] : kOrder) {
            if (text.CompareNoCase(name) == 0) {
                target->Option = code;
                return true;
            }
        }
        // An unknown text selects X, not the HYBRID of SetDefaults, and leaves a note in the debug
        // info.
        target->Option = CBatchNoiseRemoval::X;
        target->AppendDebugInfo(CString(u"unknown option: ") + text);
        return false;
    });
    End();
}
