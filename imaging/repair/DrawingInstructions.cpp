/*
 * Strokes are turned into comma-separated text and back, and the round brush dabs used to paint
 * are built and clipped. Each FromText reads its fields in exactly the order the matching ToText
 * writes them, so the two must change together. MakeDrawingInstruction supplies the object for a
 * tool name, which FromText can then fill. The dab cache and ClipDabRect keep no link to the text
 * code.
 */
#include "imaging/repair/DrawingInstructions.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CGaussianBlur.h"
#include "imaging/CImageFilter.h"
#include "platform/lang/LanguageBundle.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

std::u16string Widen(const std::string& text)
{
    // Widens char by char, which is right only for ASCII; the callers pass nothing but formatted
    // numbers.
    return std::u16string(text.begin(), text.end());
}

// "%f": six decimals, a point, whatever the locale; not-a-number and infinities as 0.
std::u16string Float(float value)
{
    if (!std::isfinite(value))
        value = 0.0f;
    // The longest finite float takes 47 characters here: a sign, 39 digits, the point and six
    // decimals.
    char buffer[64];
    const auto r =
        std::to_chars(buffer, buffer + sizeof(buffer), static_cast<double>(value), std::chars_format::fixed, 6);
    return r.ec == std::errc() ? Widen(std::string(buffer, r.ptr)) : std::u16string(u"0.000000");
}

std::u16string Int(int value)
{
    return Widen(std::to_string(value));
}

// Tokens between commas; runs of commas are one separator. Once the text is used up the next
// request gives an empty token and the one after that fails.
class Tokens {
public:
    explicit Tokens(std::u16string_view text) : m_text(text) {}
    bool Next(std::u16string_view& token)
    {
        // Only commas merge: "3,,4" gives two tokens, but "3, ,4" gives three, the middle one a
        // blank that reads as 0.
        while (m_pos < m_text.size() && m_text[m_pos] == u',')
            ++m_pos;
        if (m_pos >= m_text.size()) {
            if (m_spent)
                return false;
            // Because of this one empty token, a text that lacks just its last field still parses,
            // with that field read as 0.
            m_spent = true;
            token = {};
            return true;
        }
        const std::size_t end = std::min(m_text.find(u',', m_pos), m_text.size());
        token = m_text.substr(m_pos, end - m_pos);
        m_pos = end;
        return true;
    }
    bool Int(int& out)
    {
        std::u16string_view t;
        if (!Next(t))
            return false;
        // False means the tokens ran out; text that is no number still succeeds and gives 0.
        // ReadNumber has already clamped the value to 32 bits, so the narrowing loses nothing.
        out = ReadNumber<long long>(t);
        return true;
    }
    bool Float(float& out)
    {
        std::u16string_view t;
        if (!Next(t))
            return false;
        const double v = ReadNumber<double>(t);
        // The limit lies just below the largest float, keeping the cast in range; anything bigger
        // becomes 0.
        out = std::isfinite(v) && std::fabs(v) < 3.0e38 ? static_cast<float>(v) : 0.0f;
        return true;
    }

private:
    // Reads the leading number and ignores what follows, so "12.7" read as an integer gives 12.
    template <class T> static T ReadNumber(std::u16string_view t)
    {
        std::size_t i = 0;
        while (i < t.size() && (t[i] == u' ' || t[i] == u'\t' || t[i] == u'\n' || t[i] == u'\r'))
            ++i;
        std::string digits;
        for (; i < t.size() && digits.size() < 64; ++i) {
            const char16_t c = t[i];
            if (!((c >= u'0' && c <= u'9') || c == u'-' || c == u'+' || c == u'.' || c == u'e' || c == u'E'))
                break;
            digits.push_back(static_cast<char>(c));
        }
        // from_chars accepts a minus sign but not a leading plus, so the plus is dropped.
        if (!digits.empty() && digits[0] == '+')
            digits.erase(0, 1);
        T value{};
        const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (r.ec != std::errc())
            return T{};
        // 5000000000 becomes 2147483647, while a number too long even for 64 bits has already
        // failed above and given 0.
        if constexpr (std::is_same_v<T, long long>)
            return std::clamp<long long>(value, INT32_MIN, INT32_MAX);
        return value;
    }

    // A view, not a copy: the text must outlive this object and the tokens it hands out.
    std::u16string_view m_text;
    std::size_t m_pos = 0;
    bool m_spent = false;
};

// The largest point count a text may name: more than any stroke, few enough to allocate.
constexpr int kMaxPoints = 1 << 20;

} // namespace

std::u16string CAirbrushInstructions::GetDisplayName() const
{
    const std::u16string text = orquil::lang::LoadString(m_displayString);
    return text.empty() ? name : text;
}

CAirbrushInstructions::CAirbrushInstructions()
{
    name = u"Airbrush";
    displayName = u"Airbrush";
}

std::u16string CAirbrushInstructions::ToText() const
{
    // An inverted instruction is written as this word alone; its points and brush settings are not
    // saved.
    if (invert)
        return u"Invert";
    std::u16string text = Int(static_cast<int>(points.size())) + u", ";
    for (const InstructionPoint& p : points)
        text += Float(p.x) + u"," + Float(p.y) + u", ";
    text += Float(size) + u", " + Float(softness) + u", " + Int(colour) + u", " + Int(opacity) + u", " +
            Int(blendMode) + u", " + Int(mode) + u", " + Int(parameterA) + u", " + Int(parameterB);
    return text;
}

// Points are appended, not cleared, so call this on a newly made object. After a false return the
// fields read so far keep their new values.
bool CAirbrushInstructions::FromText(const std::u16string& text)
{
    if (text == u"Invert") {
        invert = 1;
        mode = 0;
        return true;
    }
    Tokens tokens(text);
    int count = 0;
    if (!tokens.Int(count))
        return false;
    if (count < 0 || count > kMaxPoints)
        return false; // a count no stroke has: nothing is drawn
    for (int i = 0; i < count; ++i) {
        InstructionPoint p;
        if (!tokens.Float(p.x) || !tokens.Float(p.y))
            return false;
        points.push_back(p);
    }
    return tokens.Float(size) && tokens.Float(softness) && tokens.Int(colour) && tokens.Int(opacity) &&
           tokens.Int(blendMode) && tokens.Int(mode) && tokens.Int(parameterA) && tokens.Int(parameterB);
}

CRepairToolInstructions::CRepairToolInstructions()
{
    name = u"Repair";
    displayName = u"Repair";
    m_displayString = 8828;
    // The text carries mode but neither parameterA nor reserved, so those two keep these
    // constructor values after loading.
    mode = 9;
    parameterA = 4;
    reserved = 2;
}

// The tail differs from the airbrush one: size, softness and mode, then the source and start
// points. Neither class can read the other's text correctly.
std::u16string CRepairToolInstructions::ToText() const
{
    std::u16string text = Int(static_cast<int>(points.size())) + u", ";
    for (const InstructionPoint& p : points)
        text += Float(p.x) + u"," + Float(p.y) + u", ";
    text += Float(size) + u", " + Float(softness) + u", " + Int(mode) + u", " + Float(source.x) + u"," +
            Float(source.y) + u", " + Float(start.x) + u"," + Float(start.y);
    return text;
}

bool CRepairToolInstructions::FromText(const std::u16string& text)
{
    Tokens tokens(text);
    int count = 0;
    if (!tokens.Int(count) || count < 0 || count > kMaxPoints)
        return false;
    for (int i = 0; i < count; ++i) {
        InstructionPoint p;
        if (!tokens.Float(p.x) || !tokens.Float(p.y))
            return false;
        points.push_back(p);
    }
    return tokens.Float(size) && tokens.Float(softness) && tokens.Int(mode) && tokens.Float(source.x) &&
           tokens.Float(source.y) && tokens.Float(start.x) && tokens.Float(start.y);
}

// Names must match exactly, including case; an unknown name gives null, which the caller has to
// check. The two gradient names share a class and differ only in the flag passed.
std::unique_ptr<DrawingInstruction> MakeDrawingInstruction(std::u16string_view toolName)
{
    if (toolName == u"Airbrush")
        return std::make_unique<CAirbrushInstructions>();
    if (toolName == u"Repair")
        return std::make_unique<CRepairToolInstructions>();
    if (toolName == u"Line")
        return std::make_unique<CLineInstructions>();
    if (toolName == u"Ellipse")
        return std::make_unique<CEllipseInstructions>();
    if (toolName == u"Rectangle")
        return std::make_unique<CRectangleInstructions>();
    if (toolName == u"Gradient" || toolName == u"Radial Gradient")
        return std::make_unique<CGradientInstructions>(toolName == u"Radial Gradient");
    if (toolName == u"Polygon")
        return std::make_unique<CPolygonInstructions>();
    if (toolName == u"Bezier")
        return std::make_unique<CBezierInstructions>();
    return nullptr;
}

CDIBPtr& BrushDabCache::GetDab(CDIBPtr& result, int a, int b, int bits)
{
    // One dab is kept, and it is reused only if diameter, blur and depth all match. The depth is
    // read from the image itself, so it needs no field of its own.
    if (image.IsValid() && blur == b && diameter == a && image->GetBitCount() == bits) {
        result = image;
        return result;
    }
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    // The blur needs a margin of b on each side: diameter 20 with blur 5 gives a side of 30. The
    // 64-bit sum cannot overflow before the range check.
    const long long side = static_cast<long long>(a) + 2LL * b;
    if (!factory || a < 0 || b < 0 || side <= 0 || side > 65535 || (bits != 8 && bits != 16)) {
        result = CDIBPtr();
        return result;
    }
    const int s = static_cast<int>(side);
    CDIBPtr dab = bits == 8 ? factory->GetGreyDIB(s, s) : factory->GetDIB(s, s, 16, 0, nullptr, nullptr, true, 0);
    if (!dab.IsValid()) {
        result = CDIBPtr();
        return result;
    }
    const int r = a / 2, m = s / 2;
#pragma omp parallel for schedule(static)
    for (int i = 0; i < s; ++i) {
        BYTE* row = dab->GetScanLine(i);
        for (int j = 0; j < s; ++j) {
            const float dx = static_cast<float>(j - m), dy = static_cast<float>(i - m);
            // The distance is truncated before the comparison. With radius 10, an offset of (9, 4)
            // is 9.85 away, counts as 9 and is filled, while (10, 0) stays empty.
            const bool full = static_cast<int>(std::sqrt(dx * dx + dy * dy)) < r;
            if (bits == 8)
                row[j] = full ? 255 : 0;
            else
                reinterpret_cast<std::uint16_t*>(row)[j] = full ? 65535 : 0;
        }
    }
    if (b > 0) {
        CGaussianBlur gauss;
        CGaussianBlurParams params;
        params.Radius = static_cast<float>(b);
        params.IntegerKernel = 1;
        CDIBPtr blurred;
        dab = gauss.Apply(blurred, dab, params);
    }
    if (dab.IsValid()) {
        image = dab;
        diameter = a;
        blur = b;
    }
    result = image;
    return result;
}

// Moves rect by p − q, then cuts it to the picture. With rect (0, 0, 30, 30), p (10, 50), q (15,
// 15) and a 100 × 100 picture, it becomes (−5, 35, 25, 65), is clipped to (0, 35, 25, 65), and
// offset x is 5, the dab columns to skip.
BOOL ClipDabRect(const RECT& rect, POINT p, POINT q, SIZE size, POINT* offset, RECT* clipped)
{
    const long long dx = static_cast<long long>(p.x) - q.x, dy = static_cast<long long>(p.y) - q.y;
    long long l = rect.left + dx, t = rect.top + dy, r = rect.right + dx, b = rect.bottom + dy;
    if (b <= 0 || t >= size.cy - 1 || r <= 0 || l >= size.cx - 1)
        return FALSE;
    if (l < 0) {
        // Offset is written only on an axis that is cut at the left or top, so the caller must set
        // it to zero beforehand.
        if (offset)
            offset->x = static_cast<LONG>(-l);
        l = 0;
    }
    if (t < 0) {
        if (offset)
            offset->y = static_cast<LONG>(-t);
        t = 0;
    }
    b = std::min<long long>(b, size.cy - 1);
    r = std::min<long long>(r, size.cx - 1);
    if (clipped)
        *clipped = RECT{static_cast<LONG>(l), static_cast<LONG>(t), static_cast<LONG>(r), static_cast<LONG>(b)};
    return TRUE;
}
