/*
 * Stores the crop proportion and orientation and works out the crop rectangle for an image.
 * GetCropRect first finds the ratio, from the table or from Num and Den, then turns it to suit the
 * orientation, and finally cuts either the height or the width. The profile holds proportion and
 * orientation as names, which ToXml and Load translate through the one name table that FillNames
 * fills.
 */
#include "batch/settings/CBatchCrop.h"

#include <cmath>
#include <utility>

namespace {

struct ProportionRow {
    int32_t code;
    const char16_t* name;
    int32_t a;
    int32_t b;
};

// The wallet ratio is scaled by ten to stay in whole numbers. The custom row only supplies a name;
// its zeros are never used as a ratio, as GetCropRect takes Num and Den instead.
constexpr ProportionRow kProportions[] = {
    {1, u"1x1", 1, 1},     {2, u"2x3", 2, 3},   {3, u"3x5", 3, 5},
    {4, u"4x3", 4, 3},     {5, u"4x5", 4, 5},   {6, u"4x6", 4, 6},
    {7, u"5x7", 5, 7},     {8, u"8x10", 8, 10}, {9, u"wallet(2.5x3.5)", 25, 35},
    {10, u"ntsc", 4, 3},   {11, u"pal", 5, 4},  {12, u"widescreen 16:9", 16, 9},
    {13, u"custom", 0, 0},
};

/// x / y to the nearest integer, halves away from zero.
int64_t RoundedQuotient(int64_t x, int64_t y)
{
    return static_cast<int64_t>(std::llround(double(x) / double(y)));
}

} // namespace

CBatchCrop::CBatchCrop()
{
    FillNames();
}

void CBatchCrop::FillNames()
{
    for (const auto& row : kProportions)
        AddName(row.name, row.code);
    AddName(u"automatic", AUTOMATIC);
    AddName(u"landscape", LANDSCAPE);
    AddName(u"portrait", PORTRAIT);
    AddName(u"undefined", UNDEFINED);
}

void CBatchCrop::SetDefaults()
{
    Proportion = 1;
    Orientation = AUTOMATIC;
    Num = 1;
    Den = 1;
}

CString CBatchCrop::ToXml(int indent) const
{
    const CString i0 = MakeIndent(indent);
    return i0 + u"<Crop " + Attribute(u"Activated", BoolToText(Activated)) + u">\n" + MakeIndent(indent + 4) +
           u"<ConstrainCroppingProportion " + Attribute(u"Proportion", FindName(Proportion)) + u" " +
           Attribute(u"Orientation", FindName(Orientation)) + u">\n" + MakeIndent(indent + 8) + u"<CustomProportion " +
           Attribute(u"Num", IntToText(Num)) + u" " + Attribute(u"Den", IntToText(Den)) + u"/>\n" +
           MakeIndent(indent + 4) + u"</ConstrainCroppingProportion>\n" + i0 + u"</Crop>\n";
}

bool CBatchCrop::GetCropRect(int32_t width, int32_t height, RECT& rect) const
{
    int64_t a = 0;
    int64_t b = 0;
    if (Proportion == kCustom) {
        a = Num;
        b = Den;
    } else {
        bool found = false;
        for (const auto& row : kProportions) {
            if (row.code != kCustom && row.code == Proportion) {
                a = row.a;
                b = row.b;
                found = true;
            }
        }
        if (!found)
            return false;
    }
    switch (Orientation) {
    case AUTOMATIC:
        // Swaps when ratio and image do not lie the same way: 2x3 on a 4000 x 3000 image becomes
        // 3:2. A square image counts as upright, so 4x3 becomes 3:4 on it.
        if ((a <= b) != (width <= height))
            std::swap(a, b);
        break;
    case LANDSCAPE:
        if (a < b)
            std::swap(a, b);
        break;
    case PORTRAIT:
        if (a > b)
            std::swap(a, b);
        break;
    default: return false;
    }
    // Checked before the divisions below; a custom ratio can hold zero or negative parts.
    if (a <= 0 || b <= 0 || width <= 0 || height <= 0)
        return false;
    const int64_t w = width;
    const int64_t h = height;
    // Compares h / w with b / a by cross-multiplying in 64 bits, where products of two 32-bit
    // values cannot overflow. If true, the image is too tall and loses height. With 3:2 on 4000 x
    // 3000, 9000 > 8000, so the height becomes 2667, top is (3000 - 2667 + 1) / 2 = 167 and bottom
    // 2834.
    if (h * a > w * b) {
        const int64_t cropped = RoundedQuotient(w * b, a);
        const int64_t top = (h - cropped + 1) / 2;
        rect = {0, static_cast<LONG>(top), static_cast<LONG>(w), static_cast<LONG>(top + cropped)};
    } else {
        // Otherwise the full height stays and the width is cut: 1:1 on 4000 x 3000 gives 3000
        // columns, from 500 to 3500.
        const int64_t cropped = RoundedQuotient(h * a, b);
        const int64_t left = (w - cropped + 1) / 2;
        rect = {static_cast<LONG>(left), 0, static_cast<LONG>(left + cropped), static_cast<LONG>(h)};
    }
    return true;
}

void BatchCropImpl::Load(CBatchCrop* target, const ProfileNode* element)
{
    if (!Begin(target, element, CString(kProfilePrefix) + u"Crop"))
        return;
    ReadBool(u"@Activated", target->Activated);
    // Sets the field to the code of the name, or to the fallback for an unknown name, and tells
    // ReadText which of the two happened.
    auto readName = [&](const char16_t* key, int32_t& field, int32_t fallback) {
        ReadText(key, [&](const CString& text) {
            const int32_t code = target->FindCode(text);
            field = code < 0 ? fallback : code;
            return code >= 0;
        });
    };
    readName(u".ConstrainCroppingProportion@Proportion", target->Proportion, 1);
    readName(u".ConstrainCroppingProportion@Orientation", target->Orientation, CBatchCrop::AUTOMATIC);
    ReadInt(u".ConstrainCroppingProportion.CustomProportion@Num", target->Num);
    ReadInt(u".ConstrainCroppingProportion.CustomProportion@Den", target->Den);
    End();
}
