/*
 * Resets the settings of the local contrast enhancement and carries them to and from a single
 * <LCE> element that holds them all as attributes. ToXml and Load name the same ten attributes, so
 * a new setting needs a line in both and one in SetDefaults.
 */
#include "batch/settings/CBatchLCE.h"

void CBatchLCE::SetDefaults()
{
    // Repeats the member initialisers of the class, so a changed default has to be changed in both
    // places. Activated is left alone: a reset does not switch the operation on or off.
    BrighteningEnable = 1;
    BrighteningLevel = 100;
    BrighteningCompression = 0;
    DarkeningEnable = 1;
    DarkeningLevel = 100;
    DarkeningCompression = 0;
    ColorBoost = 67;
    UseExposureWarning = 0;
    UseAutoSettings = 0;
}

CString CBatchLCE::ToXml(int indent) const
{
    // Flags go through BoolToText and numbers through IntToText; Load has to read each attribute
    // with the matching ReadBool or ReadInt.
    return MakeIndent(indent) + u"<LCE " + Attribute(u"Activated", BoolToText(Activated)) + u" " +
           Attribute(u"BrighteningEnable", BoolToText(BrighteningEnable)) + u" " +
           Attribute(u"BrighteningLevel", IntToText(BrighteningLevel)) + u" " +
           Attribute(u"BrighteningCompression", IntToText(BrighteningCompression)) + u" " +
           Attribute(u"DarkeningEnable", BoolToText(DarkeningEnable)) + u" " +
           Attribute(u"DarkeningLevel", IntToText(DarkeningLevel)) + u" " +
           Attribute(u"DarkeningCompression", IntToText(DarkeningCompression)) + u" " +
           Attribute(u"ColorBoost", IntToText(ColorBoost)) + u" " +
           Attribute(u"UseExposureWarning", BoolToText(UseExposureWarning)) + u" " +
           Attribute(u"UseAutoSettings", BoolToText(UseAutoSettings)) + u" />\n";
}

void BatchLCEImpl::Load(CBatchLCE* target, const ProfileNode* element)
{
    if (!Begin(target, element, CString(kProfilePrefix) + u"LCE"))
        return;
    ReadBool(u"@Activated", target->Activated);
    ReadBool(u"@BrighteningEnable", target->BrighteningEnable);
    ReadInt(u"@BrighteningLevel", target->BrighteningLevel);
    ReadInt(u"@BrighteningCompression", target->BrighteningCompression);
    ReadBool(u"@DarkeningEnable", target->DarkeningEnable);
    ReadInt(u"@DarkeningLevel", target->DarkeningLevel);
    ReadInt(u"@DarkeningCompression", target->DarkeningCompression);
    ReadInt(u"@ColorBoost", target->ColorBoost);
    ReadBool(u"@UseExposureWarning", target->UseExposureWarning);
    ReadBool(u"@UseAutoSettings", target->UseAutoSettings);
    End();
}
