#include "batch/settings/CBatchSharpness.h"

void CBatchSharpness::SetDefaults()
{
    Amount = 90;
    Threshold = 1;
    Radius = 2;
}

CString CBatchSharpness::ToXml(int indent) const
{
    return MakeIndent(indent) + u"<Sharpness " + Attribute(u"Activated", BoolToText(Activated)) + u" " +
           Attribute(u"Amount", IntToText(Amount)) + u" " + Attribute(u"Radius", IntToText(Radius)) + u" " +
           Attribute(u"Threshold", IntToText(Threshold)) + u"/>\n";
}

void BatchSharpnessImpl::Load(CBatchSharpness* target, const ProfileNode* element)
{
    if (!Begin(target, element, CString(kProfilePrefix) + u"Sharpness"))
        return;
    ReadInt(u"@Amount", target->Amount);
    ReadInt(u"@Radius", target->Radius);
    ReadInt(u"@Threshold", target->Threshold);
    ReadBool(u"@Activated", target->Activated);
    End();
}
