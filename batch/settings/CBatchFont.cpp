/*
 * Keeps the font of the batch text overlay and turns it into a <Font> profile element and back.
 * The constructor applies the defaults and then registers the names through which ToXml and the
 * reader translate codes, so both directions depend on that one table. The default face and
 * character set both follow from the language id found for LANG. The character set is not written
 * out, so the face read from a profile does not change it.
 */
#include "batch/settings/CBatchFont.h"

#include "core/QuotedUtf8.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

CBatchFont::CBatchFont()
{
    SetDefaults();
    static constexpr const char16_t* kNames[] = {u"normal", u"top-left",    u"top",      u"top-right",
                                                 u"left",   u"center",      u"right",    u"bottomleft",
                                                 u"bottom", u"bottomright", u"relative", u"pixels"};
    // Codes follow the position in the list, counted from 1: "top-left" is 2, "center" 6,
    // "relative" 11 and "pixels" 12. They have to agree with kCenter and SizeType, and a name
    // inserted in the middle shifts each code after it.
    int32_t code = 1;
    for (const char16_t* name : kNames)
        AddName(name, code++);
}

CString CBatchFont::LanguageIdOf(const char* locale)
{
    // getenv gives null when LANG is not set, and a string_view must not be built from a null
    // pointer.
    const std::string_view text = locale ? locale : "";
    auto startsWith = [&](std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; };
    if (startsWith("ja"))
        return CString(u"0411");
    static constexpr std::pair<std::string_view, const char16_t*> kChinese[] = {
        {"zh_CN", u"0804"}, {"zh_TW", u"0404"}, {"zh_HK", u"0c04"}, {"zh_SG", u"1004"}, {"zh_MO", u"1404"}};
    // Matching the prefix lets "zh_TW.UTF-8" give "0404"; a bare "zh" matches no entry and ends at
    // "0409" below.
    for (const auto& [prefix, id] : kChinese)
        if (startsWith(prefix))
            return CString(id);
    return CString(u"0409");
}

CString CBatchFont::UserDefaultLanguageId()
{
    return LanguageIdOf(std::getenv("LANG"));
}

CString CBatchFont::DefaultFaceName(const CString& languageId)
{
    return CString(languageId == u"0411" ? u"MS Gothic" : u"Arial");
}

uint8_t CBatchFont::DefaultCharacterSet(const CString& languageId)
{
    if (languageId == u"0411")
        return 128;
    if (languageId == u"0804")
        return 134;
    if (languageId == u"0404" || languageId == u"0c04" || languageId == u"1004" || languageId == u"1404")
        return 136;
    return 1;
}

void CBatchFont::SetDefaults()
{
    size = 50;
    sizeType = RELATIVE_SIZE;
    opacity = 100;
    bold = italic = underline = 0;
    alignment = kCenter;
    red = green = blue = 255;
    facename = DefaultFaceName(UserDefaultLanguageId());
    characterSet = DefaultCharacterSet(UserDefaultLanguageId());
}

int32_t CBatchFont::GetAlignmentAnchor() const
{
    static constexpr int32_t kAnchors[] = {0, 1, 2, 4, 5, 6, 8, 9, 10}; // codes 2 to 10
    // The table index is the code minus 2: code 6 picks entry 4, which holds 5, horizontal 1 plus
    // vertical 4. Code 1 and the size codes 11 and 12 share the name table but lie outside the
    // range and give -1.
    return alignment >= 2 && alignment <= 10 ? kAnchors[alignment - 2] : -1;
}

namespace {

/// Profiles saved before the face name was written as plain text hold it in the "=XX" form: ASCII
/// only, and exactly what encoding its decoded form gives. A plain name of that shape is written
/// in the same form, so that it reads back as it was.
bool InEscapedForm(const CString& text)
{
    const std::u16string_view view = text.View();
    if (view.find(u'=') == std::u16string_view::npos ||
        std::any_of(view.begin(), view.end(), [](char16_t unit) { return unit >= 0x80; }))
        return false;
    return EncodeQuotedUtf8(DecodeQuotedUtf8(text)) == text;
}

} // namespace

CString CBatchFont::ToXml(int indent) const
{
    const CString i0 = MakeIndent(indent);
    const CString face = InEscapedForm(facename) ? EncodeQuotedUtf8(facename) : facename;
    return i0 + u"<Font " + Attribute(u"size", IntToText(size)) + u" " + Attribute(u"size-type", FindName(sizeType)) +
           u" " + Attribute(u"opacity", IntToText(opacity)) + u" " + Attribute(u"bold", BoolToText(bold)) + u" " +
           Attribute(u"italic", BoolToText(italic)) + u" " + Attribute(u"underline", BoolToText(underline)) + u" " +
           Attribute(u"facename", XmlEscape(face)) + u" " + Attribute(u"alignment", FindName(alignment)) +
           u">\n" + MakeIndent(indent + 4) + u"<Foreground " + Attribute(u"red", IntToText(red)) + u" " +
           Attribute(u"green", IntToText(green)) + u" " + Attribute(u"blue", IntToText(blue)) + u"/>\n" + i0 +
           u"</Font>\n";
}

void BatchFontImpl::Load(CBatchFont* target, const ProfileNode* element)
{
    // When Begin returns false nothing is read and End is not called.
    if (!Begin(target, element, CString(kProfilePrefix) + u"TextOverlay.Text.Font"))
        return;
    ReadInt(u"@opacity", target->opacity);
    ReadInt(u"@size", target->size);
    ReadCode(u"@size-type", target->sizeType, CBatchFont::RELATIVE_SIZE);
    ReadInt(u".Foreground@red", target->red);
    ReadInt(u".Foreground@green", target->green);
    ReadInt(u".Foreground@blue", target->blue);
    ReadBool(u"@bold", target->bold);
    ReadBool(u"@italic", target->italic);
    ReadBool(u"@underline", target->underline);
    // The face name is stored as plain XML text, unlike the overlay text: "=" is an escape only in
    // the form older profiles hold.
    ReadText(u"@facename", [target](const CString& text) {
        target->facename = InEscapedForm(text) ? DecodeQuotedUtf8(text) : text;
        return true;
    });
    ReadCode(u"@alignment", target->alignment, 5);
    End();
}
