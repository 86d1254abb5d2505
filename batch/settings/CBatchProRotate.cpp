#include "batch/settings/CBatchProRotate.h"

#include <algorithm>

CBatchProRotate::CBatchProRotate()
{
    FillNames();
}

void CBatchProRotate::FillNames()
{
    AddName(u"No rotation", NO_ROTATION);
    AddName(u"180", ROTATE_180);
    AddName(u"Left 90", LEFT_90);
    AddName(u"Right 90", RIGHT_90);
    AddName(u"Custom angle", CUSTOM_ANGLE);
}

void CBatchProRotate::SetDefaults()
{
    Option = NO_ROTATION;
    Angle = 0.0;
    AutomaticCropping = 1;
    red = green = blue = 255;
}

CString CBatchProRotate::ToXml(int indent) const
{
    const CString i0 = MakeIndent(indent);
    return i0 + u"<Rotate " + Attribute(u"Activated", BoolToText(Activated)) + u" " +
           Attribute(u"Angle", DoubleToText(Angle)) + u" " +
           Attribute(u"AutomaticCropping", BoolToText(AutomaticCropping)) + u" " +
           Attribute(u"Option", FindName(Option)) + u">\n" + MakeIndent(indent + 4) + u"<BackgroundColor " +
           Attribute(u"red", IntToText(red)) + u" " + Attribute(u"green", IntToText(green)) + u" " +
           Attribute(u"blue", IntToText(blue)) + u"/>\n" + i0 + u"</Rotate>\n";
}

void BatchProRotateImpl::Load(CBatchProRotate* target, const ProfileNode* element)
{
    if (!Begin(target, element, CString(kProfilePrefix) + u"Rotate"))
        return;
    auto clamped = [](int32_t& field) { return [&field](int32_t value) { field = std::clamp(value, 0, 255); }; };
    ReadDouble(u"@Angle", target->Angle);
    ReadInt(u".BackgroundColor@red", clamped(target->red));
    ReadInt(u".BackgroundColor@green", clamped(target->green));
    ReadInt(u".BackgroundColor@blue", clamped(target->blue));
    ReadCode(u"@Option", target->Option, CBatchProRotate::NO_ROTATION);
    ReadBool(u"@Activated", target->Activated);
    ReadBool(u"@AutomaticCropping", target->AutomaticCropping);
    End();
}
