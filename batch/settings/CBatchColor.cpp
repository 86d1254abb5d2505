/*
 * Keeps the settings of the colour operation and converts them to and from the Color element of a
 * profile. White points and tabs are held as number codes in memory and as names in the file, and
 * the name table filled by the constructor serves both directions.
 */
#include "batch/settings/CBatchColor.h"

CBatchColor::CBatchColor()
{
    // Codes 0 to 6 are white points, 7 and 8 are the values of the Tab enum. The names are written
    // to profiles, so renaming one changes how existing files are read.
    static constexpr std::pair<const char16_t*, int32_t> kNames[] = {
        {u"Custom", 0},      {u"Sunny", 1}, {u"Cloudy", 2},         {u"Shade", 3},          {u"Tungsten", 4},
        {u"Fluorescent", 5}, {u"Flash", 6}, {u"Tab@Color Cast", 7}, {u"Tab@Saturation", 8},
    };
    for (const auto& [name, code] : kNames)
        AddName(name, code);
}

void CBatchColor::SetDefaults()
{
    CurrentTab = COLOR_CAST;
    Tint = 5;
    red = green = blue = 255;
    Strength = 100;
    WhitePoint = 0;
    Temperature = 4920;
    Saturation = 0;
}

CString CBatchColor::ToXml(int indent) const
{
    const CString i0 = MakeIndent(indent);
    // The tab is written without its group: code 7 is "Tab@Color Cast" in the table and "Color
    // Cast" in the file, which is why Load passes "Tab@" to ReadCode.
    const CString i4 = MakeIndent(indent + 4);
    // Channels stands unindented beside ColorCast, as profiles have always had it.
    return i0 + u"<Color " + Attribute(u"Activated", BoolToText(Activated)) + u" " +
           Attribute(u"CurrentTab", TextAfterLast(FindName(CurrentTab), u"@")) + u">\n" + i4 + u"<ColorCast " +
           Attribute(u"Strength", IntToText(Strength)) + u" " + Attribute(u"Tint", IntToText(Tint)) + u" " +
           Attribute(u"Temperature", IntToText(Temperature)) + u" " + Attribute(u"WhitePoint", FindName(WhitePoint)) +
           u"/>\n" + u"<Channels " + Attribute(u"red", IntToText(red)) + u" " + Attribute(u"green", IntToText(green)) +
           u" " + Attribute(u"blue", IntToText(blue)) + u"/>\n" + i4 + u"<Saturation " +
           Attribute(u"Saturation", IntToText(Saturation)) + u"/>\n" + i0 + u"</Color>\n";
}

void BatchColorImpl::Load(CBatchColor* target, const ProfileNode* element)
{
    if (!Begin(target, element, CString(kProfilePrefix) + u"Color"))
        return;
    ReadBool(u"@Activated", target->Activated);
    ReadCode(u"@CurrentTab", target->CurrentTab, CBatchColor::COLOR_CAST, u"Tab@");
    ReadInt(u".ColorCast@Strength", target->Strength);
    ReadInt(u".ColorCast@Tint", target->Tint);
    ReadInt(u".ColorCast@Temperature", target->Temperature);
    // An unknown white point name falls back to 0, Custom, and the lambda reports to ReadText that
    // the text was not recognised.
    ReadText(u".ColorCast@WhitePoint", [target](const CString& text) {
        const int32_t code = target->FindCode(text);
        target->WhitePoint = code >= 0 ? code : 0;
        return code >= 0;
    });
    ReadInt(u".Channels@red", target->red);
    ReadInt(u".Channels@green", target->green);
    ReadInt(u".Channels@blue", target->blue);
    ReadInt(u".Saturation@Saturation", target->Saturation);
    End();
}
