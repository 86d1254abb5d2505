#include "batch/settings/CBatchTextOverlayEffect.h"

void CBatchOverlayBevel::SetDefaults()
{
    enabled = 0;
    bevel = 5;
    elevation = 20;
    strength = 10;
    angle = 315;
}

CString CBatchOverlayBevel::ToXml(int indent) const
{
    return MakeIndent(indent) + u"<Bevel " + Attribute(u"enabled", BoolToText(enabled)) + u" " +
           Attribute(u"bevel", IntToText(bevel)) + u" " + Attribute(u"elevation", IntToText(elevation)) + u" " +
           Attribute(u"strength", IntToText(strength)) + u" " + Attribute(u"angle", IntToText(angle)) + u"/>\n";
}

void CBatchOverlayShadow::SetDefaults()
{
    enabled = 0;
    distance = 6;
    opacity = 100;
    blur = 10;
    angle = 315;
}

CString CBatchOverlayShadow::ToXml(int indent) const
{
    return MakeIndent(indent) + u"<Shadow " + Attribute(u"enabled", BoolToText(enabled)) + u" " +
           Attribute(u"distance", IntToText(distance)) + u" " + Attribute(u"opacity", IntToText(opacity)) + u" " +
           Attribute(u"blur", IntToText(blur)) + u" " + Attribute(u"angle", IntToText(angle)) + u"/>\n";
}

CBatchTextOverlayEffect::CBatchTextOverlayEffect()
{
    static constexpr const char16_t* kNames[] = {
        u"normal",  u"screen",     u"multiply",   u"dodge", u"burn",       u"overlay", u"difference", u"darken",
        u"lighten", u"hard light", u"soft light", u"hue",   u"saturation", u"color",   u"luminosity"};
    int32_t code = kNormal;
    for (const char16_t* name : kNames)
        AddName(name, code++);
}

void CBatchTextOverlayEffect::SetDefaults()
{
    BlendMode = kNormal;
    Shadow.SetDefaults();
    Bevel.SetDefaults();
    Effects.SetDefaults();
}

CString CBatchTextOverlayEffect::ToXml(int indent) const
{
    const CString i0 = MakeIndent(indent);
    return i0 + u"<" + GetElementName() + u" " + Attribute(u"BlendMode", FindName(BlendMode)) + u">\n" +
           Shadow.ToXml(indent + 4) + Bevel.ToXml(indent + 4) + Effects.ToXml(indent + 4) + i0 + u"</" +
           GetElementName() + u">\n";
}

CBatchTextOverlayTextEffect::CBatchTextOverlayTextEffect()
{
    Shadow.enabled = 1;
}

void CBatchTextOverlayTextEffect::SetDefaults()
{
    CBatchTextOverlayEffect::SetDefaults();
    Shadow.enabled = 1;
}

void BatchOverlayBevelImpl::Load(CBatchOverlayBevel* target, const ProfileNode* element, const CString& prefix)
{
    if (!Begin(target, element, prefix))
        return;
    ReadBool(u"@enabled", target->enabled);
    ReadInt(u"@bevel", target->bevel);
    ReadInt(u"@angle", target->angle);
    ReadInt(u"@elevation", target->elevation);
    ReadInt(u"@strength", target->strength);
    End();
}

void BatchOverlayShadowImpl::Load(CBatchOverlayShadow* target, const ProfileNode* element, const CString& prefix)
{
    if (!Begin(target, element, prefix))
        return;
    ReadBool(u"@enabled", target->enabled);
    ReadInt(u"@angle", target->angle);
    ReadInt(u"@blur", target->blur);
    ReadInt(u"@distance", target->distance);
    ReadInt(u"@opacity", target->opacity);
    End();
}

void BatchTextOverlayEffectImpl::Load(CBatchTextOverlayEffect* target, const ProfileNode* element, const CString& prefix)
{
    if (!Begin(target, element, prefix))
        return;
    ReadCode(u"@BlendMode", target->BlendMode, CBatchTextOverlayEffect::kNormal);
    End();
    BatchOverlayBevelImpl().Load(&target->Bevel, element, prefix + u".Bevel");
    BatchOverlayShadowImpl().Load(&target->Shadow, element, prefix + u".Shadow");
    BatchOverlayEffectsImpl().Load(&target->Effects, element, prefix + u".Effects");
}
