#include "batch/settings/CBatchSepia.h"

CString CBatchSepia::ToXml(int indent) const
{
    return MakeIndent(indent) + u"<Sepia " + Attribute(u"Activated", BoolToText(Activated)) + u" />\n";
}

void BatchSepiaImpl::Load(CBatchSepia* target, const ProfileNode* element)
{
    if (!Begin(target, element, CString(kProfilePrefix) + u"Sepia"))
        return;
    ReadBool(u"@Activated", target->Activated);
    End();
}
