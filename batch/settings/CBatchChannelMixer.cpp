/*
 * Holds the channel mixer settings, writes them as one ChannelMixer element and reads them back;
 * ToXml and Load must use the same attribute names.
 */
#include "batch/settings/CBatchChannelMixer.h"

// The default shares add up to 100 (30 + 59 + 11). Activated is left as it is.
void CBatchChannelMixer::SetDefaults()
{
    Red = 30;
    Green = 59;
    Blue = 11;
    Brightness = 0;
}

CString CBatchChannelMixer::ToXml(int indent) const
{
    // Every attribute is followed by a blank, so the element closes with " />".
    return MakeIndent(indent) + u"<ChannelMixer " + Attribute(u"Activated", BoolToText(Activated)) + u" " +
           Attribute(u"Red", IntToText(Red)) + u" " + Attribute(u"Green", IntToText(Green)) + u" " +
           Attribute(u"Blue", IntToText(Blue)) + u" " + Attribute(u"Brightness", IntToText(Brightness)) + u" />\n";
}

void BatchChannelMixerImpl::Load(CBatchChannelMixer* target, const ProfileNode* element)
{
    // When Begin refuses the element, the target keeps its values.
    if (!Begin(target, element, CString(kProfilePrefix) + u"ChannelMixer"))
        return;
    ReadBool(u"@Activated", target->Activated);
    ReadInt(u"@Red", target->Red);
    ReadInt(u"@Green", target->Green);
    ReadInt(u"@Blue", target->Blue);
    ReadInt(u"@Brightness", target->Brightness);
    End();
}
