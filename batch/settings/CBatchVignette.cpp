#include "batch/settings/CBatchVignette.h"

CBatchVignette::CBatchVignette()
{
    static constexpr const char16_t* kEffects[] = {
        u"color",     u"saturation", u"blur",   u"clouds",   u"edges", u"radial waves",  u"radial blue",
        u"zoom blue", u"crayon",     u"dauber", u"pixelate", u"old",   u"glowing edges", u"ripple"};
    int32_t code = 0;
    for (const char16_t* name : kEffects)
        AddName(name, code++);
}

void CBatchVignette::SetDefaults()
{
    Horizontal = 500;
    Vertical = 500;
    Clear = 216;
    Transition = 200;
    Round = 1;
    Operation = 0;
    red = green = blue = 0;
    ShowOutline = 0;
    Setting = 200;
}

CString CBatchVignette::ToXml(int indent) const
{
    const CString i0 = MakeIndent(indent);
    return i0 + u"<Vignette " + Attribute(u"Activated", BoolToText(Activated)) + u" " +
           Attribute(u"Horizontal", IntToText(Horizontal)) + u" " + Attribute(u"Vertical", IntToText(Vertical)) + u" " +
           Attribute(u"Clear", IntToText(Clear)) + u" " + Attribute(u"Transition", IntToText(Transition)) + u" " +
           Attribute(u"Round", BoolToText(Round)) + u" " + Attribute(u"Operation", FindName(Operation)) + u" " +
           Attribute(u"ShowOutline", BoolToText(ShowOutline)) + u" " + Attribute(u"Setting", IntToText(Setting)) +
           u">\n" + MakeIndent(indent + 4) + u"<Filter " + Attribute(u"red", IntToText(red)) + u" " +
           Attribute(u"green", IntToText(green)) + u" " + Attribute(u"blue", IntToText(blue)) + u"/>\n" + i0 +
           u"</Vignette>\n";
}

void BatchVignetteImpl::Load(CBatchVignette* target, const ProfileNode* element)
{
    if (!Begin(target, element, CString(kProfilePrefix) + u"Vignette"))
        return;
    ReadInt(u"@Clear", target->Clear);
    ReadInt(u"@Horizontal", target->Horizontal);
    ReadInt(u"@Vertical", target->Vertical);
    ReadInt(u"@Transition", target->Transition);
    ReadInt(u".Filter@red", target->red);
    ReadInt(u".Filter@green", target->green);
    ReadInt(u".Filter@blue", target->blue);
    ReadBool(u"@Activated", target->Activated);
    ReadBool(u"@ShowOutline", target->ShowOutline);
    ReadBool(u"@Round", target->Round);
    ReadInt(u"@Setting", target->Setting);
    ReadText(u"@Operation", [target](const CString& text) {
        const int32_t code = target->FindCode(text);
        target->Operation = code >= 0 ? code : 0;
        return code >= 0;
    });
    End();
}
