/*
 * Turns drawn shapes into one line of comma-separated numbers and back. Each shape's ToText
 * appends its fields through the Put helpers, and its FromText reads them through a FieldReader,
 * which splits the text once and hands out the tokens in order. Fields are known by position
 * alone, so both methods of a shape must list them in the same order. One new field can go at the
 * end, where older texts still parse and give it 0. The names are set by the constructors and are
 * not part of the text.
 */
#include "imaging/filters/effects/DrawingInstructions.h"

#include "platform/lang/LanguageBundle.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

namespace {

std::u16string Resource(unsigned id)
{
    return orquil::lang::LoadString(id);
}

// The token in plain characters, without the leading blanks; anything outside ASCII ends it.
std::string Narrow(const std::u16string& token)
{
    // The blanks come from the ", " separators; from_chars does not skip them itself and would
    // find no number.
    std::string text;
    std::size_t i = 0;
    while (i < token.size() && (token[i] == u' ' || token[i] == u'\t' || token[i] == u'\n' || token[i] == u'\r' ||
                                token[i] == u'\v' || token[i] == u'\f'))
        ++i;
    for (; i < token.size() && token[i] < 0x80; ++i)
        text.push_back(static_cast<char>(token[i]));
    return text;
}

// As the C library reads an int: an optional sign and digits; anything else reads as 0, and a
// number past the range is held at its end.
int ReadInt(const std::u16string& token)
{
    std::string text = Narrow(token);
    bool negative = false;
    std::size_t start = 0;
    // from_chars accepts no plus sign, so the sign is taken off here and applied after the digits
    // are read.
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        start = 1;
    }
    long long value = 0;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    // No digits were found. Characters after a number are ignored, so 12abc reads as 12.
    if (end == first)
        return 0;
    // This is for numbers past even long long, where from_chars leaves value unset and the sign
    // alone picks the end. 3000000000 still fits and is held at 2147483647 by the clamp below.
    if (error == std::errc::result_out_of_range)
        return negative ? INT_MIN : INT_MAX;
    if (negative)
        value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

float ReadFloat(const std::u16string& token)
{
    std::string text = Narrow(token);
    bool negative = false;
    std::size_t start = 0;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        start = 1;
    }
    if (!text.empty() && start < text.size() && (text[start] == '+' || text[start] == '-'))
        return 0.0f; // two signs are no number
    double value = 0;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    // The general format takes plain and exponent notation, 0.25 as well as 2.5e-1.
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (end == first)
        return 0.0f;
    if (error == std::errc::result_out_of_range)
        value = std::fabs(value) < 1.0 ? 0.0 : std::numeric_limits<double>::infinity();
    if (negative)
        value = -value;
    // Narrowed as the stored value: past the float range it is infinite.
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
        return value < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

void PutFloat(std::u16string& out, float value, const char* after)
{
    // The longest float has 39 digits before the point, so sign, point and six decimals fit with
    // room to spare and the result needs no error check. 0.25 is written as 0.250000. For a
    // coordinate the rounding is at most 0.0000005, about 0.003 of a pixel on a width of 6000.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                      std::chars_format::fixed, 6);
    for (const char* p = buffer; p < result.ptr; ++p)
        out.push_back(static_cast<char16_t>(*p));
    for (const char* p = after; *p; ++p)
        out.push_back(static_cast<char16_t>(*p));
}

// Pen widths are shares of the picture's area, far below what six decimals hold: the shortest
// plain decimal that reads back as the same float (a 5-pixel pen on 6000 x 4000 would otherwise
// be written as 0 and replay 1 pixel wide). Texts written with six decimals read as before.
void PutWidth(std::u16string& out, float value, const char* after)
{
    char buffer[400];
    // The value must stay a float here. Widened to double as in PutFloat, the shortest form of
    // 0.1f would be 0.10000000149011612 instead of 0.1.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    for (const char* p = buffer; p < result.ptr; ++p)
        out.push_back(static_cast<char16_t>(*p));
    for (const char* p = after; *p; ++p)
        out.push_back(static_cast<char16_t>(*p));
}

void PutInt(std::u16string& out, int value, const char* after)
{
    // The longest int, -2147483648, takes 11 characters.
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    for (const char* p = buffer; p < result.ptr; ++p)
        out.push_back(static_cast<char16_t>(*p));
    for (const char* p = after; *p; ++p)
        out.push_back(static_cast<char16_t>(*p));
}

// Reads the fields in order; when the tokens run out the first missing field reads as 0 and any
// further field fails the parse. Fields read before a failure keep their new values.
class FieldReader {
public:
    explicit FieldReader(const std::u16string& text) : m_tokens(SplitInstructionText(text)) {}
    bool Int(int& field) { return Next([&](const std::u16string* t) { field = t ? ReadInt(*t) : 0; }); }
    bool Float(float& field) { return Next([&](const std::u16string* t) { field = t ? ReadFloat(*t) : 0.0f; }); }

private:
    // Passes the next token to the setter, or null for the one field that may be missing. A line
    // has ten fields: nine tokens set arrowMode to 0 and succeed, while eight set penStyle to 0
    // and fail at arrowMode. Tokens left over after the last field are not looked at, so a longer
    // text still parses.
    template <class Set> bool Next(Set set)
    {
        if (m_next < m_tokens.size()) {
            set(&m_tokens[m_next++]);
            return true;
        }
        if (m_missing++ > 0)
            return false;
        set(nullptr);
        return true;
    }
    std::vector<std::u16string> m_tokens;
    std::size_t m_next = 0;
    int m_missing = 0;
};

} // namespace

std::vector<std::u16string> SplitInstructionText(const std::u16string& text)
{
    std::vector<std::u16string> tokens;
    std::u16string current;
    for (char16_t c : text) {
        // An empty token is dropped, so a field left empty does not read as 0 but moves all later
        // fields one place forward. A token of blanks only is kept and does read as 0.
        if (c == u',') {
            if (!current.empty())
                tokens.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    // The last token has no comma after it; a text that does end in a comma adds nothing here.
    if (!current.empty())
        tokens.push_back(std::move(current));
    return tokens;
}

std::u16string ArrowDisplayName()
{
    return Resource(26189);
}

// Placeholders that each shape's constructor replaces, as the base constructor runs first.
DrawingInstruction::DrawingInstruction() : name(u"unknown tool name"), displayName(u"unknown tool name") {}
DrawingInstruction::~DrawingInstruction() = default;

CLineInstructions::CLineInstructions()
{
    // The name is a fixed English word, while the display name is loaded from the language
    // resources once, at construction, and kept from then on.
    name = u"Line";
    displayName = Resource(8208);
}

std::u16string CLineInstructions::ToText() const
{
    std::u16string out;
    PutFloat(out, startX, ",");
    PutFloat(out, startY, ",");
    PutFloat(out, endX, ",");
    // The blank after some commas makes no difference to reading. A line with all fields at 0
    // gives "0.000000,0.000000,0.000000,0.000000, 0, 0, 0, 0, 0, 0".
    PutFloat(out, endY, ", ");
    PutWidth(out, width, ", ");
    PutInt(out, color, ", ");
    PutInt(out, opacity, ", ");
    PutInt(out, blendMode, ", ");
    PutInt(out, penStyle, ", ");
    PutInt(out, arrowMode, "");
    return out;
}

bool CLineInstructions::FromText(const std::u16string& text)
{
    try {
        FieldReader r(text);
        // The && chain fixes the reading order from left to right and stops at the first failure.
        // Callers that need the old values after a false result must parse into a separate object.
        return r.Float(startX) && r.Float(startY) && r.Float(endX) && r.Float(endY) && r.Float(width) &&
               r.Int(color) && r.Int(opacity) && r.Int(blendMode) && r.Int(penStyle) && r.Int(arrowMode);
    } catch (...) {
        return false;
    }
}

CEllipseInstructions::CEllipseInstructions()
{
    name = u"Ellipse";
    displayName = Resource(8210);
}

std::u16string CEllipseInstructions::ToText() const
{
    std::u16string out;
    PutFloat(out, left, ",");
    PutFloat(out, top, ",");
    PutFloat(out, right, ",");
    PutFloat(out, bottom, ", ");
    PutWidth(out, outlineWidth, ", ");
    PutInt(out, outlineColor, ", ");
    // The fill colour is written even when filled is 0, so it survives for a shape that is drawn
    // as an outline.
    PutInt(out, fillColor, ", ");
    PutInt(out, filled, ", ");
    PutInt(out, opacity, ", ");
    PutInt(out, blendMode, "");
    return out;
}

bool CEllipseInstructions::FromText(const std::u16string& text)
{
    try {
        FieldReader r(text);
        return r.Float(left) && r.Float(top) && r.Float(right) && r.Float(bottom) && r.Float(outlineWidth) &&
               r.Int(outlineColor) && r.Int(fillColor) && r.Int(filled) && r.Int(opacity) && r.Int(blendMode);
    } catch (...) {
        return false;
    }
}

// The ellipse constructor has already run and set its own names, which are replaced here.
CRectangleInstructions::CRectangleInstructions()
{
    name = u"Rectangle";
    displayName = Resource(8207);
}

std::u16string CRectangleInstructions::ToText() const
{
    // The first ten fields are those of the ellipse in the same order, with the corner roundness
    // added at the end. A change to the ellipse's list is not picked up here by itself.
    std::u16string out;
    PutFloat(out, left, ",");
    PutFloat(out, top, ",");
    PutFloat(out, right, ",");
    PutFloat(out, bottom, ", ");
    PutWidth(out, outlineWidth, ", ");
    PutInt(out, outlineColor, ", ");
    PutInt(out, fillColor, ", ");
    PutInt(out, filled, ", ");
    PutInt(out, opacity, ", ");
    PutInt(out, blendMode, ", ");
    PutInt(out, cornerRoundness, "");
    return out;
}

bool CRectangleInstructions::FromText(const std::u16string& text)
{
    try {
        FieldReader r(text);
        // A text with only the ellipse's ten fields is accepted: the missing eleventh reads as 0,
        // a plain rectangle.
        return r.Float(left) && r.Float(top) && r.Float(right) && r.Float(bottom) && r.Float(outlineWidth) &&
               r.Int(outlineColor) && r.Int(fillColor) && r.Int(filled) && r.Int(opacity) && r.Int(blendMode) &&
               r.Int(cornerRoundness);
    } catch (...) {
        return false;
    }
}

// The names follow the constructor's argument alone. FromText reads radial as an ordinary field
// and leaves both names as they are.
CGradientInstructions::CGradientInstructions(bool isRadial) : radial(isRadial ? 1 : 0)
{
    name = isRadial ? u"Radial Gradient" : u"Gradient";
    displayName = Resource(isRadial ? 8829 : 8209);
}

std::u16string CGradientInstructions::ToText() const
{
    std::u16string out;
    PutInt(out, radial, ", ");
    // Four points, x before y, in the same order as the chain in FromText.
    for (float v : {x0, y0, x1, y1, x2, y2, x3, y3})
        PutFloat(out, v, ", ");
    PutInt(out, invert, ", ");
    // The text ends in a comma, which is harmless: the splitter drops the empty token after it.
    PutInt(out, softness, ",");
    return out;
}

bool CGradientInstructions::FromText(const std::u16string& text)
{
    try {
        FieldReader r(text);
        return r.Int(radial) && r.Float(x0) && r.Float(y0) && r.Float(x1) && r.Float(y1) && r.Float(x2) &&
               r.Float(y2) && r.Float(x3) && r.Float(y3) && r.Int(invert) && r.Int(softness);
    } catch (...) {
        return false;
    }
}

namespace {

// More corners than any clicked polygon has: a text claiming more is refused before it is read.
constexpr int kMaxPolygonPoints = 1 << 16;

} // namespace

CPolygonInstructions::CPolygonInstructions()
{
    name = u"Polygon";
    displayName = Resource(29340);
}

std::u16string CPolygonInstructions::ToText() const
{
    std::u16string out;
    // The corner count goes first, because the reader cannot tell otherwise where the corners end
    // and the pen width begins. Three corners make 13 fields: the count, six coordinates and six
    // settings.
    PutInt(out, static_cast<int>(points.size()), ", ");
    for (const InstructionPoint& p : points) {
        PutFloat(out, p.x, ",");
        PutFloat(out, p.y, ", ");
    }
    PutWidth(out, width, ", ");
    PutInt(out, color, ", ");
    PutInt(out, fillColor, ", ");
    PutInt(out, filled, ", ");
    PutInt(out, opacity, ", ");
    PutInt(out, blendMode, "");
    return out;
}

bool CPolygonInstructions::FromText(const std::u16string& text)
{
    try {
        FieldReader r(text);
        int count = 0;
        // The count is checked before the old corners are cleared, so a refused count leaves them
        // in place. An empty text reads as count 0 and passes here, then fails at the width with
        // the corners gone.
        if (!r.Int(count) || count < 0 || count > kMaxPolygonPoints)
            return false;
        points.clear();
        for (int i = 0; i < count; ++i) {
            InstructionPoint p;
            // A text that ends among the corners fails here, with the corners read so far left in
            // points.
            if (!r.Float(p.x) || !r.Float(p.y))
                return false;
            points.push_back(p);
        }
        // Only the last of these may be missing, and only if no corner coordinate was: the
        // allowance of one missing field covers the whole text.
        return r.Float(width) && r.Int(color) && r.Int(fillColor) && r.Int(filled) && r.Int(opacity) &&
               r.Int(blendMode);
    } catch (...) {
        return false;
    }
}

CBezierInstructions::CBezierInstructions()
{
    name = u"Bezier";
    displayName = Resource(29341);
}

std::u16string CBezierInstructions::ToText() const
{
    std::u16string out;
    // A curve has exactly four points, so no count is written, unlike the polygon. With the five
    // settings that makes 13 fields.
    for (int i = 0; i < 4; ++i) {
        PutFloat(out, points[i].x, ",");
        PutFloat(out, points[i].y, i < 3 ? "," : ", ");
    }
    PutWidth(out, width, ", ");
    PutInt(out, color, ", ");
    PutInt(out, opacity, ", ");
    PutInt(out, blendMode, ", ");
    PutInt(out, penStyle, "");
    return out;
}

bool CBezierInstructions::FromText(const std::u16string& text)
{
    try {
        FieldReader r(text);
        // The points are overwritten in place, so a text that ends early leaves new points mixed
        // with old ones and returns false.
        for (InstructionPoint& p : points)
            if (!r.Float(p.x) || !r.Float(p.y))
                return false;
        // There is no fill to read: the order is width, colour, opacity, blend mode and pen style,
        // as ToText writes it.
        return r.Float(width) && r.Int(color) && r.Int(opacity) && r.Int(blendMode) && r.Int(penStyle);
    } catch (...) {
        return false;
    }
}
