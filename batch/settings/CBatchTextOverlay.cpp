#include "batch/settings/CBatchTextOverlay.h"

#include "batch/settings/BatchStrings.h"
#include "core/QuotedUtf8.h"
#include "platform/lang/LanguageBundle.h"

CString EncodeOverlayText(const CString& text)
{
    std::u16string out;
    for (char16_t ch : text.View()) {
        switch (ch) {
        case u'&': out += u"&amp;"; break;
        case u'"': out += u"&#34;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'\r': out += u"&#13;"; break;
        case u'\n': out += u"&#10;"; break;
        case u'\t': out += u"&#9;"; break;
        default: out.push_back(ch);
        }
    }
    return EncodeQuotedUtf8(CString(std::move(out)));
}

CBatchTextOverlayText::CBatchTextOverlayText()
{
    SetDefaults();
    static constexpr const char16_t* kNames[] = {u"automatic",          u"pixels from left",   u"pixels from right",
                                                 u"percent from left",  u"percent from right", u"pixels from top",
                                                 u"pixels from bottom", u"percent from top",   u"percent from bottom"};
    int32_t code = 1;
    for (const char16_t* name : kNames)
        AddName(name, code++);
}

void CBatchTextOverlayText::SetDefaults()
{
    value = CString(orquil::lang::LoadString(IDS_BATCH_TEXT_OVERLAY_CAPTION));
    Font.SetDefaults();
    marginLeft = marginRight = 2;
    marginTop = marginBottom = 1;
    angle = 0.0;
    leftOffset = PERCENT_FROM_LEFT;
    rightOffset = PERCENT_FROM_RIGHT;
    topOffset = AUTOMATIC;
    bottomOffset = PERCENT_FROM_BOTTOM;
    leftValue = rightValue = topValue = bottomValue = 1;
    borderEnabled = 0;
    borderThickness = 1;
    borderOpacity = 100;
    borderRed = borderGreen = borderBlue = 0;
    fillEnabled = 0;
    fillOpacity = 75;
    fillRed = 64;
    fillGreen = 0;
    fillBlue = 128;
    effectAllowanceX = effectAllowanceY = 30;
}

CString CBatchTextOverlayText::ToXml(int indent) const
{
    // Called with the overlay's indent + 4: the Text element that holds the rest.
    const CString i0 = MakeIndent(indent);
    const CString i4 = MakeIndent(indent + 4);
    const CString i8 = MakeIndent(indent + 8);
    const CString i12 = MakeIndent(indent + 12);
    auto color = [](int32_t r, int32_t g, int32_t b) {
        return CString(u"<Color ") + Attribute(u"red", IntToText(r)) + u" " + Attribute(u"green", IntToText(g)) + u" " +
               Attribute(u"blue", IntToText(b)) + u"/>\n";
    };
    auto edge = [this](const char16_t* name, int32_t offset, int32_t distance) {
        return CString(u"<") + name + u" " + Attribute(u"offset", FindName(offset)) + u" " +
               Attribute(u"value", IntToText(distance)) + u"/>\n";
    };
    CString out = i0 + u"<Text>\n";
    out += i4 + u"<Text " + Attribute(u"value", EncodeOverlayText(value)) + u"/>\n";
    out += Font.ToXml(indent + 4);
    out += i4 + u"<Margins " + Attribute(u"left", IntToText(marginLeft)) + u" " +
           Attribute(u"right", IntToText(marginRight)) + u" " + Attribute(u"top", IntToText(marginTop)) + u" " +
           Attribute(u"bottom", IntToText(marginBottom)) + u"/>\n";
    out += i4 + u"<Rotate " + Attribute(u"angle", DoubleToText(angle)) + u"/>\n";
    out += i4 + u"<Box>\n";
    out += i8 + u"<Border " + Attribute(u"enabled", BoolToText(borderEnabled)) + u" " +
           Attribute(u"thickness", IntToText(borderThickness)) + u" " +
           Attribute(u"opacity", IntToText(borderOpacity)) + u">\n";
    out += i12 + color(borderRed, borderGreen, borderBlue);
    out += i8 + u"</Border>\n";
    out += i8 + u"<Fill " + Attribute(u"enabled", BoolToText(fillEnabled)) + u" " +
           Attribute(u"opacity", IntToText(fillOpacity)) + u">\n";
    out += i12 + color(fillRed, fillGreen, fillBlue);
    out += i8 + u"</Fill>\n";
    out += i8 + u"<Location>\n";
    out += i12 + edge(u"Left", leftOffset, leftValue);
    out += i12 + edge(u"Right", rightOffset, rightValue);
    out += i12 + edge(u"Top", topOffset, topValue);
    out += i12 + edge(u"Bottom", bottomOffset, bottomValue);
    out += i8 + u"</Location>\n";
    out += i4 + u"</Box>\n";
    out += i0 + u"</Text>\n";
    return out;
}

CBatchTextOverlay::CBatchTextOverlay()
{
    TextEffects.SetDefaults();
    BoxEffects.SetDefaults();
    AddName(u"text", TAB_TEXT);
    AddName(u"box effect", TAB_BOX_EFFECT);
    AddName(u"text effect", TAB_TEXT_EFFECT);
}

void CBatchTextOverlay::SetDefaults()
{
    tab = TAB_TEXT;
    Text.SetDefaults();
    TextEffects.SetDefaults();
    BoxEffects.SetDefaults();
}

CString CBatchTextOverlay::ToXml(int indent) const
{
    const CString i0 = MakeIndent(indent);
    return i0 + u"<TextOverlay " + Attribute(u"Activated", BoolToText(Activated)) + u" " +
           Attribute(u"tab", FindName(tab)) + u">\n" + Text.ToXml(indent + 4) + TextEffects.ToXml(indent + 4) +
           BoxEffects.ToXml(indent + 4) + i0 + u"</TextOverlay>\n";
}

void BatchTextOverlayTextImpl::Load(CBatchTextOverlayText* target, const ProfileNode* element, const CString& prefix)
{
    if (!Begin(target, element, prefix))
        return;
    ReadText(u".Text@value", [target](const CString& text) {
        target->value = DecodeQuotedUtf8(text);
        return true;
    });
    ReadInt(u".Margins@left", target->marginLeft);
    ReadInt(u".Margins@right", target->marginRight);
    ReadInt(u".Margins@top", target->marginTop);
    ReadInt(u".Margins@bottom", target->marginBottom);
    ReadDouble(u".Rotate@angle", target->angle);
    ReadBool(u".Box.Border@enabled", target->borderEnabled);
    ReadInt(u".Box.Border@thickness", target->borderThickness);
    ReadInt(u".Box.Border@opacity", target->borderOpacity);
    ReadInt(u".Box.Border.Color@red", target->borderRed);
    ReadInt(u".Box.Border.Color@green", target->borderGreen);
    ReadInt(u".Box.Border.Color@blue", target->borderBlue);
    ReadBool(u".Box.Fill@enabled", target->fillEnabled);
    ReadInt(u".Box.Fill@opacity", target->fillOpacity);
    ReadInt(u".Box.Fill.Color@red", target->fillRed);
    ReadInt(u".Box.Fill.Color@green", target->fillGreen);
    ReadInt(u".Box.Fill.Color@blue", target->fillBlue);
    ReadCode(u".Box.Location.Left@offset", target->leftOffset, CBatchTextOverlayText::AUTOMATIC);
    ReadInt(u".Box.Location.Left@value", target->leftValue);
    ReadCode(u".Box.Location.Right@offset", target->rightOffset, CBatchTextOverlayText::AUTOMATIC);
    ReadInt(u".Box.Location.Right@value", target->rightValue);
    ReadCode(u".Box.Location.Top@offset", target->topOffset, CBatchTextOverlayText::AUTOMATIC);
    ReadInt(u".Box.Location.Top@value", target->topValue);
    ReadCode(u".Box.Location.Bottom@offset", target->bottomOffset, CBatchTextOverlayText::AUTOMATIC);
    ReadInt(u".Box.Location.Bottom@value", target->bottomValue);
    BatchFontImpl().Load(&target->Font, element);
    End();
}

void BatchTextOverlayImpl::Load(CBatchTextOverlay* target, const ProfileNode* element)
{
    const CString prefix = CString(kProfilePrefix) + u"TextOverlay";
    if (!Begin(target, element, prefix))
        return;
    ReadBool(u"@Activated", target->Activated);
    ReadCode(u"@tab", target->tab, CBatchTextOverlay::TAB_TEXT);
    End();
    BatchTextOverlayTextImpl().Load(&target->Text, element, prefix + u".Text");
    BatchTextOverlayEffectImpl().Load(&target->TextEffects, element, prefix + u".TextEffects");
    BatchTextOverlayEffectImpl().Load(&target->BoxEffects, element, prefix + u".BoxEffects");
}
