/*
 * Stores the parameters of eleven overlay effects, writes them as XML and reads them back from a
 * profile. Each effect class adds nothing but a static layout naming its fields, their defaults
 * and the orders in which they are written and read; the shared base holds the values and does the
 * work by walking that layout. The container adds the on/off switch and the chosen effect, then
 * passes writing and loading on to its members in turn. Loading runs one reader for the
 * container's own two attributes and a fresh reader for each effect.
 */
#include "batch/settings/CBatchOverlayEffects.h"

#include <cstring>
#include <string_view>

// Keeps a reference to the layout, not a copy, so the layout must outlive the object; the
// function-local statics built by the macro below do.
CBatchOverlayEffect::CBatchOverlayEffect(const Layout& layout) : m_layout(layout)
{
    // Called from a constructor, this runs the base version even if a derived class overrides
    // SetDefaults.
    SetDefaults();
}

void CBatchOverlayEffect::SetDefaults()
{
    // Values sit at the same index as their field, and m_values has four slots, so a layout may
    // not have more than four fields.
    for (size_t i = 0; i < m_layout.fields.size(); ++i)
        m_values[i] = m_layout.fields[i].defaultValue;
}

int32_t& CBatchOverlayEffect::Value(const char16_t* name)
{
    for (size_t i = 0; i < m_layout.fields.size(); ++i)
        if (std::u16string_view(m_layout.fields[i].name) == name)
            return m_values[i];
    // Writing through this reference after a misspelled name changes the first field without any
    // sign of it.
    return m_values[0];
}

int32_t CBatchOverlayEffect::Value(const char16_t* name) const
{
    // The cast only reuses the lookup: the other overload modifies nothing, and the value is
    // returned by copy.
    return const_cast<CBatchOverlayEffect*>(this)->Value(name);
}

CString CBatchOverlayEffect::ToXml(int indent) const
{
    CString out = MakeIndent(indent) + u"<" + m_layout.element;
    // The order holds indexes into fields. Shift declares angle, amount, width and has the order
    // 1, 2, 0, so its defaults come out as amount 100, width 40, angle 315.
    for (int index : m_layout.writeOrder) {
        const Field& field = m_layout.fields[static_cast<size_t>(index)];
        const int32_t value = m_values[static_cast<size_t>(index)];
        out += CString(u" ") + Attribute(field.name, field.flag ? BoolToText(value) : IntToText(value));
    }
    return out + u"/>\n";
}

// The static is built on first use, so the base constructor receives a finished layout even when
// an effect is created during static initialisation.
#define ORQUIL_EFFECT_LAYOUT(ClassName, ...)                                                                           \
    const CBatchOverlayEffect::Layout& ClassName::TheLayout()                                                          \
    {                                                                                                                  \
        static const Layout layout = __VA_ARGS__;                                                                      \
        return layout;                                                                                                 \
    }                                                                                                                  \
    ClassName::ClassName() : CBatchOverlayEffect(TheLayout()) {}

// After the fields come the write order, then the read order. An index left out of either would
// silently drop that field from writing or loading.
ORQUIL_EFFECT_LAYOUT(CBatchOverlayEffectsBlur, {u"Blur", {{u"strength", 20, false}}, {0}, {0}})
ORQUIL_EFFECT_LAYOUT(CBatchOverlayEffectsTiles,
                     {u"Tiles", {{u"size", 200, false}, {u"scatter", 200, false}}, {0, 1}, {0, 1}})
ORQUIL_EFFECT_LAYOUT(CBatchOverlayEffectsWeave,
                     {u"Weave", {{u"strip", 27, false}, {u"gap", 99, false}}, {0, 1}, {0, 1}})
ORQUIL_EFFECT_LAYOUT(
    CBatchOverlayEffectsShift,
    {u"Shift", {{u"angle", 315, false}, {u"amount", 100, false}, {u"width", 40, false}}, {1, 2, 0}, {2, 0, 1}})
ORQUIL_EFFECT_LAYOUT(CBatchOverlayEffectsSwirl, {u"Swirl", {{u"strength", 40, false}}, {0}, {0}})
ORQUIL_EFFECT_LAYOUT(CBatchOverlayEffectsDauber,
                     {u"Dauber", {{u"intensity", 300, false}, {u"frequency", 300, false}}, {0, 1}, {1, 0}})
ORQUIL_EFFECT_LAYOUT(CBatchOverlayEffectsSpread, {u"Spread", {{u"distance", 400, false}}, {0}, {0}})
ORQUIL_EFFECT_LAYOUT(CBatchOverlayEffectsRipple,
                     {u"Ripple", {{u"wavelength", 20, false}, {u"amplitude", 6, false}}, {0, 1}, {0, 1}})
ORQUIL_EFFECT_LAYOUT(
    CBatchOverlayEffectsStripes,
    {u"Stripes", {{u"width", 40, false}, {u"angle", 315, false}, {u"opacity", 50, false}}, {1, 2, 0}, {0, 1, 2}})
ORQUIL_EFFECT_LAYOUT(
    CBatchOverlayEffectsPixelate,
    {u"Pixelate", {{u"width", 10, false}, {u"height", 10, false}, {u"square", 0, true}}, {0, 1, 2}, {0, 1, 2}})
ORQUIL_EFFECT_LAYOUT(
    CBatchOverlayEffectsFurryEdges,
    {u"FurryEdges",
     {{u"angle", 315, false}, {u"length", 200, false}, {u"frequency", 200, false}, {u"outline", 0, true}},
     {1, 0, 2, 3},
     {0, 1, 2, 3}})
#undef ORQUIL_EFFECT_LAYOUT

CBatchOverlayEffects::CBatchOverlayEffects()
{
    // Codes are given by position, so this list must follow the Option enumerators: "furry edges"
    // is fifth and FURRY_EDGES is 5. It does not follow the order of Members().
    static constexpr const char16_t* kNames[] = {u"dauber",      u"tiles",    u"blur",  u"spread",
                                                 u"furry edges", u"ripple",   u"shift", u"swirl",
                                                 u"stripes",     u"pixelate", u"weave"};
    int32_t code = 1;
    for (const char16_t* name : kNames)
        AddName(name, code++);
}

void CBatchOverlayEffects::SetDefaults()
{
    option = DAUBER;
    enabled = 0;
}

std::array<CBatchOverlayEffect*, 11> CBatchOverlayEffects::Members()
{
    return {&Blur, &Tiles, &Weave, &Shift, &Swirl, &Dauber, &Spread, &Ripple, &Stripes, &Pixelate, &FurryEdges};
}

std::array<const CBatchOverlayEffect*, 11> CBatchOverlayEffects::Members() const
{
    return {&Blur, &Tiles, &Weave, &Shift, &Swirl, &Dauber, &Spread, &Ripple, &Stripes, &Pixelate, &FurryEdges};
}

CString CBatchOverlayEffects::ToXml(int indent) const
{
    CString out = MakeIndent(indent) + u"<Effects " + Attribute(u"enabled", BoolToText(enabled)) + u" " +
                  Attribute(u"option", FindName(option)) + u">\n";
    // All eleven are written whichever is chosen, so the parameters of the unchosen effects
    // survive a save and a load.
    for (const CBatchOverlayEffect* effect : Members())
        out += effect->ToXml(indent + 4);
    return out + MakeIndent(indent) + u"</Effects>\n";
}

void BatchOverlayEffectImpl::Load(CBatchOverlayEffect* target, const ProfileNode* element, const CString& prefix)
{
    if (!Begin(target, element, prefix))
        return;
    const auto& layout = target->GetLayout();
    for (int index : layout.readOrder) {
        const auto& field = layout.fields[static_cast<size_t>(index)];
        const CString key = CString(u"@") + field.name;
        if (field.flag)
            ReadBool(key, target->Value(field.name));
        else
            ReadInt(key, target->Value(field.name));
    }
    End();
}

void BatchOverlayEffectsImpl::Load(CBatchOverlayEffects* target, const ProfileNode* element, const CString& prefix)
{
    if (!Begin(target, element, prefix))
        return;
    ReadBool(u"@enabled", target->enabled);
    ReadCode(u"@option", target->option, CBatchOverlayEffects::DAUBER);
    End();
    // Each effect is read through its own reader because Begin and End bracket a single target.
    // The key prefix grows by the element name, giving for instance a prefix ending in ".Blur".
    for (CBatchOverlayEffect* effect : target->Members()) {
        BatchOverlayEffectImpl reader;
        reader.Load(effect, element, prefix + u"." + effect->GetLayout().element);
    }
}
