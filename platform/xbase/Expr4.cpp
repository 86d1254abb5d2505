/*
 * Compiles the text of an xBase expression into a tree of typed nodes and works out its value, its
 * truth as a filter and its index key bytes. Parse checks types while the tree is built, then
 * looks for shapes that can be answered from raw record bytes. True and Key try those short ways
 * first and fall back to Eval, which walks the tree on the tables' current records. SetKeyForm
 * needs the type Parse found, so it comes after it. Evaluation reuses buffers inside the nodes and
 * the expression, so threads must not share it; RecordTrue and RecordKey leave those buffers
 * alone.
 */
#include "platform/xbase/Expr4.h"

#include "platform/base/Text.h"
#include "platform/xbase/Cdx.h"
#include "platform/xbase/Codes.h"
#include "platform/xbase/Data4.h"
#include "platform/xbase/Data4Impl.h"
#include "platform/xbase/Date4.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace orquil::xbase {

using format::UpperAscii;

std::string NumericKey(double value)
{
    return detail::EncodeNumericKey(value);
}
// The day is the whole part and the time its fraction, so noon adds 0.5. KeyOf and DirectKey both
// go through here, which keeps their key bytes the same.
double DateTimeKeyValue(std::int32_t julian, std::int32_t ms)
{
    return julian + ms / 86400000.0;
}

// Named, not file-local: the expression node, declared in the header, keeps both.
namespace expr4_syntax {

// The scanner and Node::op share these values: an operator keeps its token kind in the tree, and
// EvalOp switches on it. End is also the default of a fresh token and of nodes that are no
// operator.
enum class Tok {
    End,
    Number,
    String,
    Ident,
    Field,
    LParen,
    RParen,
    Comma,
    Plus,
    Minus,
    Star,
    Slash,
    Percent,
    Power,
    Eq,
    ExactEq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    Contains,
    And,
    Or,
    Not,
    True,
    False
};

// A new function needs a row in kFunctions, a case in TypeFunction for its type and length, and a
// case in EvalFunction; both switches answer e4unrecFunction for a value they do not handle. Two
// names may share a value, as TRIM and RTRIM do.
enum class Fn {
    Upper,
    Lower,
    Left,
    Right,
    Substr,
    Str,
    StrZero,
    Val,
    Dtos,
    Stod,
    Ctod,
    Dtoc,
    Deleted,
    Recno,
    Padr,
    Padl,
    Padc,
    Ltrim,
    Rtrim,
    Alltrim,
    Iif,
    DateTime,
    Ttoc,
    Ttod,
    Date,
    Year,
    Month,
    Day,
    BinToC,
    Len,
    Empty,
    Space,
    At,
    Abs,
    Int,
    Round,
    Max,
    Min
};

} // namespace expr4_syntax

namespace {

using expr4_syntax::Fn;
using expr4_syntax::Tok;

// The text is an identifier as written, a string without its delimiters, or the characters of a
// number; operators leave it empty. The number is set for Tok::Number.
struct Token {
    Tok kind = Tok::End;
    std::string text;
    double number = 0;
};

// The name must be in upper case, because ParseFunction compares it with the upper-cased name from
// the source. Both argument limits are inclusive.
struct FunctionEntry {
    const char* name;
    Fn fn;
    int minArgs, maxArgs;
};

// The counts here are a first check, and they let TypeFunction look at the required arguments
// without testing that they exist. DATETIME is narrower than its row says: TypeFunction also turns
// down one or two arguments.
const FunctionEntry kFunctions[] = {
    {"UPPER", Fn::Upper, 1, 1},     {"LOWER", Fn::Lower, 1, 1},       {"LEFT", Fn::Left, 2, 2},
    {"RIGHT", Fn::Right, 2, 2},     {"SUBSTR", Fn::Substr, 2, 3},     {"STR", Fn::Str, 1, 3},
    {"STRZERO", Fn::StrZero, 1, 3}, {"VAL", Fn::Val, 1, 1},           {"DTOS", Fn::Dtos, 1, 1},
    {"STOD", Fn::Stod, 1, 1},       {"CTOD", Fn::Ctod, 1, 1},         {"DTOC", Fn::Dtoc, 1, 2},
    {"DELETED", Fn::Deleted, 0, 0}, {"RECNO", Fn::Recno, 0, 0},       {"PADR", Fn::Padr, 2, 3},
    {"PADL", Fn::Padl, 2, 3},       {"PADC", Fn::Padc, 2, 3},         {"LTRIM", Fn::Ltrim, 1, 1},
    {"RTRIM", Fn::Rtrim, 1, 1},     {"TRIM", Fn::Rtrim, 1, 1},        {"ALLTRIM", Fn::Alltrim, 1, 1},
    {"IIF", Fn::Iif, 3, 3},         {"DATETIME", Fn::DateTime, 0, 7}, {"TTOC", Fn::Ttoc, 1, 2},
    {"TTOD", Fn::Ttod, 1, 1},       {"DATE", Fn::Date, 0, 0},         {"YEAR", Fn::Year, 1, 1},
    {"MONTH", Fn::Month, 1, 1},     {"DAY", Fn::Day, 1, 1},           {"BINTOC", Fn::BinToC, 1, 2},
    {"LEN", Fn::Len, 1, 1},         {"EMPTY", Fn::Empty, 1, 1},       {"SPACE", Fn::Space, 1, 1},
    {"AT", Fn::At, 2, 2},           {"ABS", Fn::Abs, 1, 1},           {"INT", Fn::Int, 1, 1},
    {"ROUND", Fn::Round, 2, 2},     {"MAX", Fn::Max, 2, 2},           {"MIN", Fn::Min, 2, 2},
};

bool IsAscii(std::string_view s)
{
    for (char c : s)
        if (std::uint8_t(c) >= 0x80)
            return false;
    return true;
}

// Upper-casing as the platform's text layer does it, kept to the input's byte length.
// Written into out, whose buffer is reused from one record to the next.
// Character fields are mostly blank padding, which no case mapping changes: only the text before
// it is looked at.
std::size_t TextEnd(std::string_view s)
{
    // Works back from the end in three step sizes. For "ABC" in a field of 100 bytes, end goes
    // from 100 to 36 by a run, then to 28, 20, 12 and 4 by words, and to 3 by a single byte.
    std::size_t end = s.size();
    static constexpr std::size_t kRun = 64;
    static const std::string kRunOfBlanks(kRun, ' ');
    while (end >= kRun && std::memcmp(s.data() + end - kRun, kRunOfBlanks.data(), kRun) == 0)
        end -= kRun; // long padding a run at a time
    constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
    // The copy into word avoids an unaligned read, and byte order does not matter because the
    // eight bytes compared are alike.
    for (std::uint64_t word = 0; end >= 8 && (std::memcpy(&word, s.data() + end - 8, 8), word == kBlanks);)
        end -= 8; // then a word at a time
    while (end > 0 && s[end - 1] == ' ')
        --end;
    return end;
}

// The result has as many bytes as the input in either branch. TypeFunction relies on that when it
// gives UPPER and LOWER the length of their argument.
void UpperText(std::string_view s, bool lower, std::string& out)
{
    const std::size_t end = TextEnd(s);
    if (IsAscii(s.substr(0, end))) {
        out.assign(s);
        const char first = lower ? 'A' : 'a';
        for (std::size_t i = 0; i < end; ++i) {
            char& c = out[i];
            // The cast to unsigned char makes bytes below the first letter wrap to large numbers,
            // so one comparison tests both ends of the alphabet. Upper and lower case letters
            // differ in the bit 0x20 alone: 'a' is 0x61 and 'A' is 0x41.
            if (static_cast<unsigned char>(c - first) < 26)
                c = char(c ^ 0x20);
        }
        return;
    }
    // Bytes that are not UTF-8 (a name in an older 8-bit character set) stay as they are, as in
    // the keys the tables compute from the same text.
    std::u16string wide = text::Utf8ToUtf16Lossless(s);
    out = text::Utf16ToUtf8(lower ? text::ToLower(wide) : text::ToUpper(wide));
    // A case mapping can need more bytes than the original letter. If the limit is 4 and byte 4
    // continues a character begun at byte 3, the cut moves back to 3 and the resize below puts a
    // blank in the free byte.
    if (out.size() > s.size()) {
        std::size_t cut = s.size();
        while (cut > 0 && (std::uint8_t(out[cut]) & 0xC0) == 0x80)
            --cut; // never leave half a character
        out.resize(cut);
    }
    out.resize(s.size(), ' ');
}

// Zero bytes count as padding here as well as blanks, so EMPTY holds for a text of zero bytes.
// LTrim removes blanks alone.
std::string RTrim(std::string_view s)
{
    std::size_t n = s.size();
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0'))
        --n;
    return std::string(s.substr(0, n));
}

std::string LTrim(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    return std::string(s.substr(i));
}

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3. A negative count of decimals rounds
// before the point, so -2 turns 1234 into 1200.
double RoundHalfAway(double v, int decimals)
{
    double scale = std::pow(10.0, decimals);
    double r = std::round(v * scale) / scale;
    return r;
}

// Right-aligns the number in len bytes, or fills the width with asterisks when it does not fit. A
// width of zero or less means 10, and the caps on width and decimals bound what is asked of buf.
void FormatNumber(double v, int len, int dec, bool zeroes, std::string& s)
{
    if (len <= 0)
        len = 10;
    len = std::min(len, 64);
    dec = std::clamp(dec, 0, 30);
    double r = RoundHalfAway(v, dec);
    char buf[128];
    int n = 0;
    // Below 1e15 the conversion to long long is exact and in range. Negative zero is left to
    // printf, which writes its sign while to_chars on an integer would lose it; a NaN fails the
    // comparison and goes there too.
    if (dec == 0 && std::fabs(r) < 1e15 && !(r == 0 && std::signbit(r))) {
        // Whole numbers (the usual key parts) as printf would print them, without its cost.
        char digits[24];
        auto res = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(r));
        int count = int(res.ptr - digits);
        if (zeroes && count <= len) {
            // The sign first, then zeros up to the width, then the digits (the join tables' keys).
            const bool negative = digits[0] == '-';
            // For -42 in a width of 6, digits is "-42" and count is 3, so four zeros are laid
            // down, the first becomes the sign, and "42" follows: "-00042".
            s.assign(std::size_t(len - count + (negative ? 1 : 0)), '0');
            if (negative)
                s[0] = '-';
            s.append(digits + (negative ? 1 : 0), res.ptr);
            return;
        }
        // When the digits are wider than len, n becomes count, and the width check below then sees
        // the overflow.
        n = std::max(len, count);
        std::memset(buf, ' ', std::size_t(n - count));
        std::memcpy(buf + (n - count), digits, std::size_t(count));
    } else {
        n = std::snprintf(buf, sizeof buf, "%*.*f", len, dec, r);
    }
    // snprintf answers the length the number needed even if buf was too short for it, so a huge
    // value is caught here and its cut text is not used.
    if (n < 0 || n > len) {
        s.assign(std::size_t(len), '*');
        return;
    }
    s.assign(buf, std::size_t(n));
    // The printed text has blanks and perhaps a minus sign before the digits. Both become zeros
    // and the sign moves to the front: -1.5 with width 8 and 2 decimals goes from "   -1.50" to
    // "-0001.50".
    if (zeroes) {
        bool negative = s.find('-') != std::string::npos;
        for (char& c : s)
            if (c == ' ' || c == '-')
                c = '0';
        if (negative)
            s[0] = '-';
    }
}

/// STRZERO(v, len) of a whole number as FormatNumber writes it, into out (room for 64 bytes);
/// answers the bytes written, or 0 where FormatNumber must decide: fractions, -0, overflow, very
/// large values.
int WriteWholeZeroPadded(double v, int len, char* out)
{
    // The width follows the same defaults and cap as in FormatNumber, which keeps the two results
    // alike and the writes within the 64 bytes of out. As len is now at least 1, a return of 0
    // cannot be mistaken for a width.
    if (len <= 0)
        len = 10;
    len = std::min(len, 64);
    const double r = RoundHalfAway(v, 0);
    // The comparison is written in the negative so that a NaN is also handed to FormatNumber.
    if (!(std::fabs(r) < 1e15) || (r == 0 && std::signbit(r)))
        return 0;
    const long long whole = static_cast<long long>(r);
    const bool negative = whole < 0;
    unsigned long long u = negative ? 0ull - static_cast<unsigned long long>(whole) : static_cast<unsigned long long>(whole);
    char* end = out + len;
    char* at = end;
    do {
        if (at == out)
            return 0;
        *--at = char('0' + u % 10);
        u /= 10;
    } while (u);
    // The digits fill the whole width and leave no byte for the sign, as with -123456 in a width
    // of 6. FormatNumber then writes asterisks.
    if (negative && at == out)
        return 0;
    std::memset(out, '0', std::size_t(at - out));
    if (negative)
        out[0] = '-';
    return len;
}

std::string FormatNumber(double v, int len, int dec, bool zeroes)
{
    std::string s;
    FormatNumber(v, len, dec, zeroes, s);
    return s;
}

// Reads the number at the start of the text and ignores what follows it, so "12 pcs" gives 12. No
// number, or one out of range, gives 0. The plus sign is skipped by hand because from_chars does
// not accept one.
double ParseNumber(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    s.remove_prefix(i);
    if (!s.empty() && s[0] == '+')
        s.remove_prefix(1);
    double v = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (res.ec != std::errc())
        return 0;
    return v;
}

// A text that is too long keeps its first n bytes in all three modes. When centring leaves an odd
// number of fill bytes, the extra one goes to the right: "ABC" in 6 becomes " ABC  ".
std::string Pad(std::string_view s, std::size_t n, char fill, int where) // 0 right, 1 left, 2 centre
{
    if (s.size() >= n)
        return std::string(s.substr(0, n));
    std::size_t extra = n - s.size();
    std::size_t before = where == 1 ? extra : (where == 2 ? extra / 2 : 0);
    return std::string(before, fill) + std::string(s) + std::string(extra - before, fill);
}

} // namespace

// One node of the parsed tree. It owns its arguments, but data and code are plain pointers, so the
// tables and the context must outlive the expression. Which members count depends on kind:
// constant for Const, data and field for FieldRef, fn for Func, op for Op. The type and len are
// settled while parsing and do not change with the record.
struct Expr4::Node {
    enum Kind { Const, FieldRef, Func, Op } kind = Const;
    Tok op = Tok::End;
    Fn fn = Fn::Upper;
    Value constant;
    Data4* data = nullptr;
    int field = -1;
    std::vector<std::unique_ptr<Node>> args;
    ExprType type = ExprType::Logical;
    // Length of the result in bytes, from which the key length is taken. Memo-like fields have 0
    // here, which stands for a length not known beforehand.
    int len = 0;
    // Copied from the context when the operator is built, so a later change of that setting does
    // not reach an expression already parsed. The date format, in contrast, is read through code
    // at evaluation.
    bool exact = false;          // comparisons: the context's exact setting
    const Code4* code = nullptr; // functions that read the context's date format
    // The arguments' values, kept between evaluations so that their text buffers are reused.
    mutable std::vector<Value> values;
    bool isConstant() const { return kind == Const; }
};

namespace {

using Node = Expr4::Node;

// Recursive descent with one method for each level of precedence, from ParseOr as the loosest to
// ParsePrimary. On entry a level finds the first token of its part in m_tok, and on success it
// leaves there the token after its part. A negative result is an error and is passed straight up.
// Unary signs bind tighter than the power operator, so -2^2 is 4.
class Parser {
public:
    Parser(Data4& data, std::string_view src) : m_data(data), m_src(src) {}

    // A complete expression must use up the source. A closing bracket left over has its own code;
    // other leftovers, such as a second value with no operator between, count as an unknown
    // operator.
    int Run(std::unique_ptr<Node>& out)
    {
        int rc = Next();
        if (rc < 0)
            return rc;
        rc = ParseOr(out);
        if (rc < 0)
            return rc;
        if (m_tok.kind != Tok::End)
            return m_tok.kind == Tok::RParen ? e4rightMissing : e4unrecOperator;
        return 0;
    }

private:
    // Replaces m_tok with the next token and moves m_pos past it. At the end of the source the
    // fresh token stays at End and the result is 0; running out of text is an error just where a
    // value was still needed.
    int Next()
    {
        while (m_pos < m_src.size() && (m_src[m_pos] == ' ' || m_src[m_pos] == '\t'))
            ++m_pos;
        m_tok = Token{};
        if (m_pos >= m_src.size())
            return 0;
        char c = m_src[m_pos];
        auto rest = m_src.substr(m_pos);
        auto startsWith = [&](std::string_view word) {
            return rest.size() >= word.size() && UpperAscii(rest.substr(0, word.size())) == word;
        };
        // The dotted words come before numbers because both can start with a point. ".5" matches
        // none of the words and falls through to the number branch.
        if (c == '.') {
            static const std::pair<const char*, Tok> kDotted[] = {
                {".AND.", Tok::And}, {".OR.", Tok::Or},  {".NOT.", Tok::Not}, {".T.", Tok::True},
                {".F.", Tok::False}, {".Y.", Tok::True}, {".N.", Tok::False}};
            for (auto& [word, kind] : kDotted) {
                if (startsWith(word)) {
                    m_tok.kind = kind;
                    m_pos += std::strlen(word);
                    return 0;
                }
            }
        }
        if ((c >= '0' && c <= '9') ||
            (c == '.' && m_pos + 1 < m_src.size() && m_src[m_pos + 1] >= '0' && m_src[m_pos + 1] <= '9')) {
            std::size_t end = m_pos;
            while (end < m_src.size() && ((m_src[end] >= '0' && m_src[end] <= '9') || m_src[end] == '.'))
                ++end;
            m_tok.kind = Tok::Number;
            m_tok.text = std::string(m_src.substr(m_pos, end - m_pos));
            m_tok.number = ParseNumber(m_tok.text);
            m_pos = end;
            return 0;
        }
        // There is no escape character: the first closing delimiter ends the string. A text that
        // holds one kind of quote has to be written with another, for example ["] for a double
        // quote.
        if (c == '"' || c == '\'' || c == '[') {
            char close = c == '[' ? ']' : c;
            std::size_t end = m_src.find(close, m_pos + 1);
            if (end == std::string_view::npos)
                return e4complete;
            m_tok.kind = Tok::String;
            m_tok.text = std::string(m_src.substr(m_pos + 1, end - m_pos - 1));
            m_pos = end + 1;
            return 0;
        }
        // Bytes from 0x80 up count as letters, which keeps a field name with characters past ASCII
        // in one piece.
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || std::uint8_t(c) >= 0x80) {
            std::size_t end = m_pos;
            while (end < m_src.size() &&
                   ((m_src[end] >= 'A' && m_src[end] <= 'Z') || (m_src[end] >= 'a' && m_src[end] <= 'z') ||
                    (m_src[end] >= '0' && m_src[end] <= '9') || m_src[end] == '_' || std::uint8_t(m_src[end]) >= 0x80))
                ++end;
            m_tok.kind = Tok::Ident;
            m_tok.text = std::string(m_src.substr(m_pos, end - m_pos));
            m_pos = end;
            return 0;
        }
        static const std::pair<const char*, Tok> kOps[] = {
            {"**", Tok::Power},   {"==", Tok::ExactEq}, {"<>", Tok::Ne},    {"!=", Tok::Ne},    {"<=", Tok::Le},
            {">=", Tok::Ge},      {"->", Tok::End},     {"(", Tok::LParen}, {")", Tok::RParen}, {",", Tok::Comma},
            {"+", Tok::Plus},     {"-", Tok::Minus},    {"*", Tok::Star},   {"/", Tok::Slash},  {"%", Tok::Percent},
            {"^", Tok::Power},    {"=", Tok::Eq},       {"#", Tok::Ne},     {"<", Tok::Lt},     {">", Tok::Gt},
            {"$", Tok::Contains}, {"!", Tok::Not}};
        // The first match wins, so the two-character operators stand ahead of their first
        // characters in the table. With "<" first, "<=" would be read as two tokens.
        for (auto& [text, kind] : kOps) {
            if (rest.substr(0, std::strlen(text)) == text) {
                if (kind == Tok::End)
                    return e4unrecOperator; // "->" outside alias->field
                m_tok.kind = kind;
                m_pos += std::strlen(text);
                return 0;
            }
        }
        return e4unrecOperator;
    }

    // One level of left-associative binary operators: operand (op operand)...
    int ParseLevel(std::unique_ptr<Node>& out, int (Parser::*operand)(std::unique_ptr<Node>&),
                   std::initializer_list<Tok> ops)
    {
        // The tree so far becomes the left operand of the next operator, because MakeOp puts its
        // new node into out. Thus 10-4-3 is (10-4)-3, and 2^3^2 is (2^3)^2, that is 64.
        int rc = (this->*operand)(out);
        while (rc >= 0 && std::find(ops.begin(), ops.end(), m_tok.kind) != ops.end()) {
            Tok k = m_tok.kind;
            std::unique_ptr<Node> rhs;
            if ((rc = Next()) < 0 || (rc = (this->*operand)(rhs)) < 0)
                return rc;
            rc = MakeOp(k, out, rhs);
        }
        return rc;
    }

    int ParseOr(std::unique_ptr<Node>& out) { return ParseLevel(out, &Parser::ParseAnd, {Tok::Or}); }
    int ParseAnd(std::unique_ptr<Node>& out) { return ParseLevel(out, &Parser::ParseNot, {Tok::And}); }

    // NOT takes a whole relation as its operand, so .NOT. A = B negates the comparison. Calling
    // itself lets several NOTs stand in a row.
    int ParseNot(std::unique_ptr<Node>& out)
    {
        if (m_tok.kind == Tok::Not) {
            int rc = Next();
            if (rc < 0 || (rc = ParseNot(out)) < 0)
                return rc;
            if (out->type != ExprType::Logical)
                return e4typeSub;
            auto n = std::make_unique<Node>();
            n->kind = Node::Op;
            n->op = Tok::Not;
            n->type = ExprType::Logical;
            n->len = 1;
            n->args.push_back(std::move(out));
            out = std::move(n);
            return 0;
        }
        return ParseRelation(out);
    }

    // Takes at most one comparison, without a loop. In A < B < C the second sign is left unread,
    // and Run turns the expression down.
    int ParseRelation(std::unique_ptr<Node>& out)
    {
        int rc = ParseAdd(out);
        if (rc < 0)
            return rc;
        Tok k = m_tok.kind;
        if (k == Tok::Eq || k == Tok::ExactEq || k == Tok::Ne || k == Tok::Lt || k == Tok::Gt || k == Tok::Le ||
            k == Tok::Ge || k == Tok::Contains) {
            std::unique_ptr<Node> rhs;
            if ((rc = Next()) < 0 || (rc = ParseAdd(rhs)) < 0)
                return rc;
            return MakeOp(k, out, rhs);
        }
        return 0;
    }

    int ParseAdd(std::unique_ptr<Node>& out) { return ParseLevel(out, &Parser::ParseMul, {Tok::Plus, Tok::Minus}); }
    int ParseMul(std::unique_ptr<Node>& out)
    {
        return ParseLevel(out, &Parser::ParsePower, {Tok::Star, Tok::Slash, Tok::Percent});
    }
    int ParsePower(std::unique_ptr<Node>& out) { return ParseLevel(out, &Parser::ParseUnary, {Tok::Power}); }

    int ParseUnary(std::unique_ptr<Node>& out)
    {
        if (m_tok.kind == Tok::Minus || m_tok.kind == Tok::Plus) {
            bool negate = m_tok.kind == Tok::Minus;
            int rc = Next();
            if (rc < 0 || (rc = ParseUnary(out)) < 0)
                return rc;
            if (out->type != ExprType::Numeric)
                return e4typeSub;
            // A minus sign becomes the subtraction 0 - x, so the evaluator needs no unary
            // operator. It also makes -5 an Op node and not a constant: ConstInt refuses it, and a
            // filter that compares a field with -5 goes through the evaluator.
            if (negate) {
                auto zero = std::make_unique<Node>();
                zero->type = ExprType::Numeric;
                zero->constant.type = ExprType::Numeric;
                zero->len = 8;
                // MakeOp leaves the new node in its left argument, here zero, from where it moves
                // to out.
                return MakeOp(Tok::Minus, zero, out) < 0 ? e4typeSub : (out = std::move(zero), 0);
            }
            return 0;
        }
        return ParsePrimary(out);
    }

    int ParsePrimary(std::unique_ptr<Node>& out)
    {
        // The limit bounds the recursion through brackets and function arguments, so that a long
        // run of opening brackets ends in an error before the stack does.
        if (++m_depth > 200)
            return e4overflow;
        auto n = std::make_unique<Node>();
        int rc = 0;
        switch (m_tok.kind) {
        case Tok::Number:
            n->type = n->constant.type = ExprType::Numeric;
            n->constant.number = m_tok.number;
            n->len = 8;
            break;
        case Tok::String:
            n->type = n->constant.type = ExprType::Character;
            n->constant.text = m_tok.text;
            n->len = int(m_tok.text.size());
            break;
        case Tok::True:
        case Tok::False:
            n->type = n->constant.type = ExprType::Logical;
            n->constant.logical = m_tok.kind == Tok::True;
            n->len = 1;
            break;
        case Tok::LParen:
            // Brackets leave no node of their own: the inner tree goes straight into out, and the
            // node made above is dropped.
            if ((rc = Next()) < 0 || (rc = ParseOr(out)) < 0)
                return rc;
            if (m_tok.kind != Tok::RParen)
                return e4rightMissing;
            --m_depth;
            return Next();
        case Tok::Ident: {
            std::string name = m_tok.text;
            // alias->field
            std::size_t save = m_pos;
            // Looks past blanks for an arrow, which makes the name an alias. If there is none,
            // m_pos goes back to just after the name, so a function's opening bracket has to
            // follow its name directly: "LEFT (X,2)" is read as a field called LEFT.
            while (m_pos < m_src.size() && m_src[m_pos] == ' ')
                ++m_pos;
            if (m_src.substr(m_pos, 2) == "->") {
                m_pos += 2;
                if ((rc = Next()) < 0)
                    return rc;
                if (m_tok.kind != Tok::Ident)
                    return e4unrecValue;
                Data4* other = m_data.CodeBase().FindAlias(name);
                // The table being parsed for wins over another table found under the same alias.
                if (UpperAscii(name) == UpperAscii(m_data.Alias()))
                    other = &m_data;
                if (!other)
                    return e4dataName;
                if ((rc = MakeField(*other, m_tok.text, *n)) < 0)
                    return rc;
                break;
            }
            m_pos = save;
            if (m_pos < m_src.size() && m_src[m_pos] == '(') {
                return ParseFunction(name, out);
            }
            if ((rc = MakeField(m_data, name, *n)) < 0)
                return rc;
            break;
        }
        case Tok::End: return e4complete;
        default: return e4unrecOperator;
        }
        --m_depth;
        out = std::move(n);
        return Next();
    }

    // Turns a field's type letter into the expression type and a length. Letters without a case of
    // their own count as numeric, so a new text or date type has to be added here or it would be
    // treated as a number.
    int MakeField(Data4& data, const std::string& name, Node& n)
    {
        int index = data.FieldNumber(name);
        if (index < 0)
            return e4unrecValue;
        const FieldDef& f = data.impl().fields[std::size_t(index)];
        n.kind = Node::FieldRef;
        n.data = &data;
        n.field = index;
        switch (f.type) {
        case 'C':
        case 'W':
        case 'V':
        case 'Q':
            n.type = ExprType::Character;
            n.len = f.length;
            break;
        case 'M':
        case 'X':
        case 'G':
            n.type = ExprType::Character;
            // The 0 marks an open length. LEFT with a constant count then uses that count as it
            // is, while for a field of known length it takes the smaller of the two.
            n.len = 0;
            break;
        case 'D':
            n.type = ExprType::Date;
            n.len = 8;
            break;
        case 'T':
        case '7':
            n.type = ExprType::DateTime;
            n.len = 8;
            break;
        case 'L':
            n.type = ExprType::Logical;
            n.len = 1;
            break;
        default:
            n.type = ExprType::Numeric;
            n.len = 8;
            break;
        }
        return 0;
    }

    // Entered with the name in m_tok and m_pos on the opening bracket, which is why two tokens are
    // fetched before the first argument. The number of arguments is checked ahead of TypeFunction,
    // since that indexes the required ones directly.
    int ParseFunction(const std::string& name, std::unique_ptr<Node>& out)
    {
        std::string upper = UpperAscii(name);
        const FunctionEntry* function = nullptr;
        for (const auto& f : kFunctions)
            if (upper == f.name)
                function = &f;
        if (!function)
            return e4unrecFunction;
        auto n = std::make_unique<Node>();
        n->kind = Node::Func;
        n->fn = function->fn;
        n->code = &m_data.CodeBase();
        int rc = Next(); // '('
        if (rc < 0 || (rc = Next()) < 0)
            return rc;
        if (m_tok.kind != Tok::RParen) {
            while (true) {
                std::unique_ptr<Node> arg;
                if ((rc = ParseOr(arg)) < 0)
                    return rc;
                n->args.push_back(std::move(arg));
                if (m_tok.kind == Tok::Comma) {
                    if ((rc = Next()) < 0)
                        return rc;
                    continue;
                }
                if (m_tok.kind != Tok::RParen)
                    return e4commaExpected;
                break;
            }
        }
        int count = int(n->args.size());
        if (count < function->minArgs || count > function->maxArgs)
            return e4numParms;
        if ((rc = TypeFunction(*n)) < 0)
            return rc;
        out = std::move(n);
        return Next();
    }

    // Accepts a numeric literal alone, not a calculation such as 2+3. The clamp comes before the
    // conversion to int, which would be undefined for a number too large for it; a fraction is cut
    // off, so 5.9 gives 5.
    static bool ConstInt(const Node& n, int& v)
    {
        if (!n.isConstant() || n.type != ExprType::Numeric)
            return false;
        v = int(std::clamp(n.constant.number, -1e6, 1e6));
        return true;
    }

    // Checks the argument types and settles the type and length of the result. Lengths have to be
    // known before a record is read, because index keys have a fixed size; functions whose width
    // sets that size therefore ask for a constant and answer e4notConstant otherwise.
    int TypeFunction(Node& n)
    {
        auto argType = [&](std::size_t i) { return n.args[i]->type; };
        // An argument that was left out passes, so the optional ones can be tested without looking
        // at the count first.
        auto needs = [&](std::size_t i, ExprType t) { return i >= n.args.size() || argType(i) == t; };
        int c = 0;
        switch (n.fn) {
        case Fn::Upper:
        case Fn::Lower:
        case Fn::Ltrim:
        case Fn::Rtrim:
        case Fn::Alltrim:
            if (!needs(0, ExprType::Character))
                return e4typeSub;
            n.type = ExprType::Character;
            // Trimming can shorten the text, but the length stays that of the argument, as the
            // most it can need. KeyOf fills the difference with blanks.
            n.len = n.args[0]->len;
            return 0;
        case Fn::Left:
        case Fn::Right:
            if (!needs(0, ExprType::Character) || !needs(1, ExprType::Numeric))
                return e4typeSub;
            n.type = ExprType::Character;
            // LEFT(NAME, 20) on a field of 12 bytes gets length 12. With a count that is not
            // constant, the length of the text is the upper limit.
            n.len = ConstInt(*n.args[1], c) ? std::max(0, c) : n.args[0]->len;
            if (n.args[0]->len > 0)
                n.len = std::min(n.len, n.args[0]->len);
            return 0;
        case Fn::Substr:
            if (!needs(0, ExprType::Character) || !needs(1, ExprType::Numeric) || !needs(2, ExprType::Numeric))
                return e4typeSub;
            n.type = ExprType::Character;
            n.len = n.args.size() == 3 && ConstInt(*n.args[2], c) ? std::max(0, c) : n.args[0]->len;
            return 0;
        case Fn::Str:
        case Fn::StrZero:
            if (!needs(0, ExprType::Numeric) || !needs(1, ExprType::Numeric) || !needs(2, ExprType::Numeric))
                return e4typeSub;
            n.type = ExprType::Character;
            n.len = 10;
            // ConstInt writes straight into n.len, and the range check below follows it. The limit
            // of 64 is the same at which FormatNumber caps the width, so the declared and the
            // written length agree.
            if (n.args.size() >= 2 && !ConstInt(*n.args[1], n.len))
                return e4notConstant;
            if (n.len <= 0 || n.len > 64)
                return e4lengthErr;
            return 0;
        case Fn::Val:
        case Fn::Len:
        case Fn::At:
            if (!needs(0, ExprType::Character) || !needs(1, ExprType::Character))
                return e4typeSub;
            n.type = ExprType::Numeric;
            n.len = 8;
            return 0;
        case Fn::Dtos:
            if (argType(0) != ExprType::Date && argType(0) != ExprType::DateTime)
                return e4typeSub;
            n.type = ExprType::Character;
            n.len = 8;
            return 0;
        case Fn::Stod:
        case Fn::Ctod:
            if (!needs(0, ExprType::Character))
                return e4typeSub;
            n.type = ExprType::Date;
            n.len = 8;
            return 0;
        case Fn::Dtoc:
            if (argType(0) != ExprType::Date && argType(0) != ExprType::DateTime)
                return e4typeSub;
            n.type = ExprType::Character;
            // The mere presence of a second argument selects the 8-byte year-month-day form; its
            // value is not looked at.
            n.len = n.args.size() == 2 ? 8 : int(m_data.CodeBase().dateFormat.size());
            return 0;
        case Fn::Deleted:
            n.type = ExprType::Logical;
            n.len = 1;
            n.data = &m_data;
            return 0;
        case Fn::Recno:
            n.type = ExprType::Numeric;
            n.len = 8;
            n.data = &m_data;
            return 0;
        case Fn::Padr:
        case Fn::Padl:
        case Fn::Padc:
            if (!needs(1, ExprType::Numeric) || !needs(2, ExprType::Character))
                return e4typeSub;
            n.type = ExprType::Character;
            // The type of the first argument is not checked, because EvalFunction has a text form
            // for each of the five types. The width must be constant, as it is the length of the
            // result.
            if (!ConstInt(*n.args[1], n.len))
                return e4notConstant;
            n.len = std::clamp(n.len, 0, 65500);
            return 0;
        case Fn::Iif:
            // Both branches need the same type, since the node can have just one. The longer
            // branch sets the length, and a key made from the shorter one is padded.
            if (argType(0) != ExprType::Logical || argType(1) != argType(2))
                return e4typeSub;
            n.type = argType(1);
            n.len = std::max(n.args[1]->len, n.args[2]->len);
            return 0;
        case Fn::DateTime:
            for (auto& a : n.args)
                if (a->type != ExprType::Numeric)
                    return e4typeSub;
            // Either no arguments, for the current time, or at least year, month and day.
            if (n.args.size() == 1 || n.args.size() == 2)
                return e4numParms;
            n.type = ExprType::DateTime;
            n.len = 8;
            return 0;
        case Fn::Ttoc:
            if (argType(0) != ExprType::DateTime && argType(0) != ExprType::Date)
                return e4typeSub;
            n.type = ExprType::Character;
            // The constant 1 selects digits without separators, 14 bytes in all, and EvalFunction
            // recognises that form by this length. Otherwise the date format is followed by a
            // blank and "hh:mm:ss", hence the 9.
            if (n.args.size() == 2 && ConstInt(*n.args[1], c) && c == 1)
                n.len = 14;
            else
                n.len = int(m_data.CodeBase().dateFormat.size()) + 9;
            return 0;
        case Fn::Ttod:
            if (argType(0) != ExprType::DateTime && argType(0) != ExprType::Date)
                return e4typeSub;
            n.type = ExprType::Date;
            n.len = 8;
            return 0;
        case Fn::Date:
            n.type = ExprType::Date;
            n.len = 8;
            return 0;
        case Fn::Year:
        case Fn::Month:
        case Fn::Day:
            if (argType(0) != ExprType::DateTime && argType(0) != ExprType::Date)
                return e4typeSub;
            n.type = ExprType::Numeric;
            n.len = 8;
            return 0;
        case Fn::BinToC:
            if (!needs(0, ExprType::Numeric) || !needs(1, ExprType::Numeric))
                return e4typeSub;
            n.type = ExprType::Character;
            n.len = 4;
            // The second argument is the number of bytes and must be 1, 2, 4 or 8; without it the
            // result has 4.
            if (n.args.size() == 2 && !ConstInt(*n.args[1], n.len))
                return e4notConstant;
            if (n.len != 1 && n.len != 2 && n.len != 4 && n.len != 8)
                return e4parm;
            return 0;
        case Fn::Empty:
            n.type = ExprType::Logical;
            n.len = 1;
            return 0;
        case Fn::Space:
            if (!needs(0, ExprType::Numeric))
                return e4typeSub;
            n.type = ExprType::Character;
            if (!ConstInt(*n.args[0], n.len))
                return e4notConstant;
            n.len = std::clamp(n.len, 0, 65500);
            return 0;
        case Fn::Abs:
        case Fn::Int:
        case Fn::Round:
            if (!needs(0, ExprType::Numeric) || !needs(1, ExprType::Numeric))
                return e4typeSub;
            n.type = ExprType::Numeric;
            n.len = 8;
            return 0;
        case Fn::Max:
        case Fn::Min:
            if (argType(0) != argType(1) || argType(0) == ExprType::Logical)
                return e4typeSub;
            n.type = argType(0);
            n.len = std::max(n.args[0]->len, n.args[1]->len);
            return 0;
        }
        return e4unrecFunction;
    }

    // Checks the operand types and joins both sides under a new node. On success that node is in
    // lhs and rhs is empty; on a type error both are left as they were.
    int MakeOp(Tok op, std::unique_ptr<Node>& lhs, std::unique_ptr<Node>& rhs)
    {
        auto n = std::make_unique<Node>();
        n->kind = Node::Op;
        n->op = op;
        n->exact = m_data.CodeBase().exact;
        ExprType a = lhs->type, b = rhs->type;
        switch (op) {
        case Tok::And:
        case Tok::Or:
            if (a != ExprType::Logical || b != ExprType::Logical)
                return e4typeSub;
            n->type = ExprType::Logical;
            n->len = 1;
            break;
        case Tok::Eq:
        case Tok::ExactEq:
        case Tok::Ne:
        case Tok::Lt:
        case Tok::Gt:
        case Tok::Le:
        case Tok::Ge:
            // A date and a date-time are the one pair of different types that can be compared;
            // EvalOp then looks at the day alone.
            if (a != b &&
                !((a == ExprType::Date && b == ExprType::DateTime) || (a == ExprType::DateTime && b == ExprType::Date)))
                return e4typeSub;
            n->type = ExprType::Logical;
            n->len = 1;
            break;
        case Tok::Contains:
            if (a != ExprType::Character || b != ExprType::Character)
                return e4typeSub;
            n->type = ExprType::Logical;
            n->len = 1;
            break;
        case Tok::Plus:
            // Texts join and their lengths add up. A date or date-time may stand on either side of
            // a number here, whereas with minus the number must be on the right.
            if (a == ExprType::Character && b == ExprType::Character) {
                n->type = ExprType::Character;
                n->len = lhs->len + rhs->len;
            } else if (a == ExprType::Numeric && b == ExprType::Numeric) {
                n->type = ExprType::Numeric;
            } else if ((a == ExprType::Date || a == ExprType::DateTime) && b == ExprType::Numeric) {
                n->type = a;
            } else if (a == ExprType::Numeric && (b == ExprType::Date || b == ExprType::DateTime)) {
                n->type = b;
            } else {
                return e4typeSub;
            }
            if (n->type != ExprType::Character)
                n->len = 8;
            break;
        case Tok::Minus:
            if (a == ExprType::Character && b == ExprType::Character) {
                n->type = ExprType::Character;
                n->len = lhs->len + rhs->len;
            } else if (a == ExprType::Numeric && b == ExprType::Numeric) {
                n->type = ExprType::Numeric;
            } else if ((a == ExprType::Date || a == ExprType::DateTime) && b == ExprType::Numeric) {
                n->type = a;
            } else if ((a == ExprType::Date && b == ExprType::Date) ||
                       (a == ExprType::DateTime && b == ExprType::DateTime)) {
                // The difference of two dates is a number: days for dates, seconds for date-times.
                // A mixed pair is refused.
                n->type = ExprType::Numeric;
            } else {
                return e4typeSub;
            }
            if (n->type != ExprType::Character)
                n->len = 8;
            break;
        default:
            if (a != ExprType::Numeric || b != ExprType::Numeric)
                return e4typeSub;
            n->type = ExprType::Numeric;
            n->len = 8;
            break;
        }
        n->args.push_back(std::move(lhs));
        n->args.push_back(std::move(rhs));
        lhs = std::move(n);
        return 0;
    }

    Data4& m_data;
    std::string_view m_src;
    // Offset of the first byte after m_tok, so looking at m_src from here sees what follows the
    // current token.
    std::size_t m_pos = 0;
    Token m_tok;
    int m_depth = 0;
};

// One number for day and time, so that two values can be ordered by a single comparison. For plain
// dates the fraction stays zero as long as ms does.
double AsDays(const Value& v)
{
    return v.julian + v.ms / 86400000.0;
}

int CompareText(std::string_view a, std::string_view b, bool exact, bool rightLength)
{
    // The usual xBase rule when exact is off: the right side sets how many bytes count. "SMITH" =
    // "SM" holds, while "SM" = "SMITH" does not, because the left side is filled up with blanks.
    // An empty right side equals whatever is on the left.
    if (!exact && rightLength) {
        if (b.empty())
            return 0;
        std::string left(a.substr(0, std::min(a.size(), b.size())));
        left.resize(b.size(), ' ');
        int c = std::memcmp(left.data(), b.data(), b.size());
        return c;
    }
    // Here the shorter text counts as padded with blanks, so "AB" equals "AB  ". Bytes are
    // compared unsigned, which puts those past ASCII after the letters, as memcmp does in the
    // branch above.
    std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = i < a.size() ? std::uint8_t(a[i]) : ' ';
        unsigned char y = i < b.size() ? std::uint8_t(b[i]) : ' ';
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

int Eval(const Node& n, Value& out);

// Evaluates the arguments into the node's own values and then computes the result into out. The
// first argument that fails ends the call with its code. Keeping the values in the node saves
// allocations from record to record, but it means one tree cannot be evaluated twice at the same
// time.
int EvalFunction(const Node& n, Value& out)
{
    std::vector<Value>& a = n.values;
    if (a.size() != n.args.size())
        a.resize(n.args.size());
    // IIF is left out because it must evaluate just the branch it takes. IIF(N=0, 0, 10/N) would
    // otherwise fail on the division when N is 0.
    if (n.fn != Fn::Iif) {
        for (std::size_t i = 0; i < n.args.size(); ++i) {
            int rc = Eval(*n.args[i], a[i]);
            if (rc < 0)
                return rc;
        }
    }
    out.Reset();
    out.type = n.type;
    auto num = [&](std::size_t i, double dflt) { return i < a.size() ? a[i].number : dflt; };
    switch (n.fn) {
    case Fn::Upper: UpperText(a[0].text, false, out.text); return 0;
    case Fn::Lower: UpperText(a[0].text, true, out.text); return 0;
    case Fn::Left: {
        long count = std::max(0L, long(a[1].number));
        out.text.assign(a[0].text, 0, std::size_t(std::min<long>(count, long(a[0].text.size()))));
        return 0;
    }
    case Fn::Right: {
        std::size_t count = std::size_t(std::max(0L, long(a[1].number)));
        if (count >= a[0].text.size())
            out.text.assign(a[0].text);
        else
            out.text.assign(a[0].text, a[0].text.size() - count);
        return 0;
    }
    case Fn::Substr: {
        // Positions start at 1, and a smaller start counts as 1. SUBSTR("ABCDEF", 3, 2) gives
        // "CD". A start past the end leaves the text empty, and without a count the rest of the
        // text is taken.
        long start = std::max(1L, long(a[1].number));
        long count = a.size() == 3 ? std::max(0L, long(a[2].number)) : long(a[0].text.size());
        if (std::size_t(start - 1) < a[0].text.size())
            out.text.assign(a[0].text, std::size_t(start - 1), std::size_t(count));
        return 0;
    }
    case Fn::Str:
    case Fn::StrZero:
        FormatNumber(a[0].number, int(num(1, 10)), int(num(2, 0)), n.fn == Fn::StrZero, out.text);
        return 0;
    case Fn::Val: out.number = ParseNumber(a[0].text); return 0;
    case Fn::Dtos: out.text = JulianToDtos(a[0].julian); return 0;
    case Fn::Stod: out.julian = DtosToJulian(a[0].text); return 0;
    case Fn::Ctod: out.julian = ParseDate(a[0].text, n.code->dateFormat); return 0;
    case Fn::Dtoc:
        out.text = a.size() == 2 ? JulianToDtos(a[0].julian) : FormatDate(a[0].julian, n.code->dateFormat);
        return 0;
    case Fn::Deleted: out.logical = n.data->Deleted(); return 0;
    case Fn::Recno: out.number = double(n.data->RecNo()); return 0;
    case Fn::Padr:
    case Fn::Padl:
    case Fn::Padc: {
        // Other types are turned into text first. Numbers are rounded to whole ones and lose their
        // leading blanks, so PADL(7, 3, "0") gives "007".
        std::string s;
        switch (a[0].type) {
        case ExprType::Character: s = a[0].text; break;
        case ExprType::Numeric: s = LTrim(FormatNumber(a[0].number, 20, 0, false)); break;
        case ExprType::Date: s = JulianToDtos(a[0].julian); break;
        case ExprType::DateTime: s = FormatDateTimeText(a[0].julian, a[0].ms); break;
        case ExprType::Logical: s = a[0].logical ? "T" : "F"; break;
        }
        char fill = a.size() == 3 && !a[2].text.empty() ? a[2].text[0] : ' ';
        out.text = Pad(s, std::size_t(std::max(0L, long(a[1].number))), fill,
                       n.fn == Fn::Padr ? 0 : (n.fn == Fn::Padl ? 1 : 2));
        return 0;
    }
    case Fn::Ltrim: out.text = LTrim(a[0].text); return 0;
    case Fn::Rtrim: out.text = RTrim(a[0].text); return 0;
    case Fn::Alltrim: out.text = LTrim(RTrim(a[0].text)); return 0;
    case Fn::Iif: {
        // The condition has a value of its own here, and the chosen branch writes directly into
        // out.
        Value cond;
        int rc = Eval(*n.args[0], cond);
        if (rc < 0)
            return rc;
        return Eval(*n.args[cond.logical ? 1 : 2], out);
    }
    case Fn::DateTime:
        if (a.empty()) {
            NowUtc(out.julian, out.ms);
            return 0;
        }
        out.julian = JulianFromDate(int(a[0].number), int(a[1].number), int(a[2].number));
        // An impossible date such as 30 February leaves the blank date-time, and the time
        // arguments are then ignored.
        if (out.julian == 0)
            return 0;
        // A time outside the day becomes midnight and does not carry over: 25 hours make 90000000
        // ms, and ms is set to 0.
        out.ms = int(((num(3, 0) * 60 + num(4, 0)) * 60 + num(5, 0)) * 1000 + num(6, 0));
        if (out.ms < 0 || out.ms >= 86400000)
            out.ms = 0;
        return 0;
    case Fn::Ttoc: {
        // Both forms cut pieces from "CCYYMMDDhh:mm:ss.ttt", where the hours start at 8, the
        // minutes at 11 and the seconds at 14. Milliseconds are dropped in either form.
        if (n.len == 14) {
            std::string t = FormatDateTimeText(a[0].julian, a[0].ms);
            out.text = t.substr(0, 8) + t.substr(8, 2) + t.substr(11, 2) + t.substr(14, 2);
        } else {
            std::string t = FormatDateTimeText(a[0].julian, a[0].ms);
            out.text = FormatDate(a[0].julian, n.code->dateFormat) + " " + t.substr(8, 8);
        }
        return 0;
    }
    case Fn::Ttod: out.julian = a[0].julian; return 0;
    case Fn::Date: {
        // The current day is that of UTC. The time has to be cleared, because comparisons of two
        // dates include ms, and DATE() would then differ from a field holding the same day.
        NowUtc(out.julian, out.ms);
        out.ms = 0;
        return 0;
    }
    case Fn::Year: out.number = DateFromJulian(a[0].julian).year; return 0;
    case Fn::Month: out.number = DateFromJulian(a[0].julian).month; return 0;
    case Fn::Day: out.number = DateFromJulian(a[0].julian).day; return 0;
    case Fn::BinToC: {
        // Big-endian with the sign bit flipped, so the bytes sort as the numbers do.
        std::int64_t v = std::int64_t(a[0].number);
        int size = n.len;
        // With 2 bytes, 5 becomes 80 05 and -1 becomes 7F FF, so the negative number sorts first.
        // Bits above the chosen size are dropped.
        std::uint64_t bits = std::uint64_t(v) ^ (1ULL << (size * 8 - 1));
        out.text.assign(std::size_t(size), '\0');
        for (int i = 0; i < size; ++i)
            out.text[std::size_t(i)] = char(bits >> (8 * (size - 1 - i)));
        return 0;
    }
    case Fn::Len: out.number = double(a[0].text.size()); return 0;
    case Fn::Empty:
        switch (a[0].type) {
        case ExprType::Character: out.logical = RTrim(a[0].text).empty(); break;
        case ExprType::Numeric: out.logical = a[0].number == 0; break;
        case ExprType::Date:
        case ExprType::DateTime: out.logical = a[0].julian == 0; break;
        case ExprType::Logical: out.logical = !a[0].logical; break;
        }
        return 0;
    case Fn::Space: out.text.assign(std::size_t(n.len), ' '); return 0;
    case Fn::At: {
        // The text looked for is the first argument and the text searched the second: AT("C",
        // "ABCD") is 3. Zero means not found, and an empty first argument also gives 0.
        std::size_t pos = a[0].text.empty() ? std::string::npos : a[1].text.find(a[0].text);
        out.number = pos == std::string::npos ? 0 : double(pos + 1);
        return 0;
    }
    case Fn::Abs: out.number = std::fabs(a[0].number); return 0;
    case Fn::Int: out.number = std::trunc(a[0].number); return 0;
    case Fn::Round: out.number = RoundHalfAway(a[0].number, int(std::clamp(a[1].number, -15.0, 15.0))); return 0;
    case Fn::Max:
    case Fn::Min: {
        int c = 0;
        if (a[0].type == ExprType::Character)
            c = CompareText(a[0].text, a[1].text, true, false);
        else if (a[0].type == ExprType::Numeric)
            c = a[0].number < a[1].number ? -1 : (a[0].number > a[1].number ? 1 : 0);
        else
            c = AsDays(a[0]) < AsDays(a[1]) ? -1 : (AsDays(a[0]) > AsDays(a[1]) ? 1 : 0);
        // On a tie MAX keeps the first argument and MIN the second. That shows with texts which
        // differ in trailing blanks alone, as these compare equal.
        out = (n.fn == Fn::Max) == (c >= 0) ? a[0] : a[1];
        return 0;
    }
    }
    return e4unrecFunction;
}

// Evaluates the left operand, settles NOT and the short circuits, and goes on to the right operand
// when it is still needed. Errors of an operand that was skipped therefore do not appear.
int EvalOp(const Node& n, Value& out)
{
    if (n.values.size() != 2)
        n.values.resize(2);
    Value& a = n.values[0];
    Value& b = n.values[1];
    int rc = Eval(*n.args[0], a);
    if (rc < 0)
        return rc;
    // This comes before the right operand is touched, since a NOT node has a single argument.
    if (n.op == Tok::Not) {
        out.Reset();
        out.logical = !a.logical;
        return 0;
    }
    // The answer is the state Reset leaves, which is taken to be a false logical value.
    if (n.op == Tok::And && !a.logical) { // short circuit
        out.Reset();
        return 0;
    }
    if (n.op == Tok::Or && a.logical) {
        out.Reset();
        out.logical = true;
        return 0;
    }
    if ((rc = Eval(*n.args[1], b)) < 0)
        return rc;
    out.Reset();
    out.type = n.type;
    switch (n.op) {
    case Tok::And:
    case Tok::Or: out.logical = b.logical; return 0;
    case Tok::Eq:
    case Tok::ExactEq:
    case Tok::Ne:
    case Tok::Lt:
    case Tok::Gt:
    case Tok::Le:
    case Tok::Ge: {
        int c = 0;
        switch (a.type) {
        case ExprType::Character: {
            bool exact = n.exact;
            // The == operator compares length and bytes, with no padding, so "AB" == "AB " is
            // false. The other comparisons follow the context's exact setting.
            if (n.op == Tok::ExactEq)
                c = a.text == b.text ? 0 : (a.text < b.text ? -1 : 1);
            else
                c = CompareText(a.text, b.text, exact, true);
            break;
        }
        case ExprType::Numeric: c = a.number < b.number ? -1 : (a.number > b.number ? 1 : 0); break;
        case ExprType::Date:
        case ExprType::DateTime: {
            double x = AsDays(a), y = AsDays(b);
            // With a date on one side and a date-time on the other, the time is ignored: 1 March
            // equals 1 March at 14:00.
            if (a.type != b.type) { // a date compares with the day of a date-time
                x = a.julian;
                y = b.julian;
            }
            c = x < y ? -1 : (x > y ? 1 : 0);
            break;
        }
        case ExprType::Logical: c = int(a.logical) - int(b.logical); break;
        }
        switch (n.op) {
        case Tok::Eq:
        case Tok::ExactEq: out.logical = c == 0; break;
        case Tok::Ne: out.logical = c != 0; break;
        case Tok::Lt: out.logical = c < 0; break;
        case Tok::Gt: out.logical = c > 0; break;
        case Tok::Le: out.logical = c <= 0; break;
        default: out.logical = c >= 0; break;
        }
        return 0;
    }
    case Tok::Contains: out.logical = b.text.find(a.text) != std::string::npos; return 0;
    case Tok::Plus:
        if (n.type == ExprType::Character) {
            out.text.assign(a.text);
            out.text.append(b.text);
        } else if (n.type == ExprType::Numeric) {
            out.number = a.number + b.number;
        } else if (n.type == ExprType::Date) {
            // Adds whole days; a fraction in the number is cut off.
            out.julian = a.type == ExprType::Date ? a.julian + int(b.number) : b.julian + int(a.number);
        } else {
            const Value& t = a.type == ExprType::DateTime ? a : b;
            double secs = a.type == ExprType::DateTime ? b.number : a.number;
            // The number counts seconds. Rounding down with floor makes the time come out positive
            // when going back: one second past midnight plus -2 gives a total of -1000, so days is
            // -1 and ms is 86399000.
            double total = double(t.ms) + secs * 1000.0;
            long long days = (long long)std::floor(total / 86400000.0);
            out.julian = std::int32_t(t.julian + days);
            out.ms = std::int32_t(total - double(days) * 86400000.0);
        }
        return 0;
    case Tok::Minus:
        if (n.type == ExprType::Character) {
            // Minus on texts moves the trailing padding of the left side to the end, so "AB  " -
            // "CD" gives "ABCD  ". The total length is the sum of both, as MakeOp declared it.
            std::string left = RTrim(a.text);
            out.text = left + b.text + std::string(a.text.size() - left.size(), ' ');
        } else if (n.type == ExprType::Numeric) {
            // The operands decide the unit: days between two dates, seconds between two
            // date-times.
            if (a.type == ExprType::Date)
                out.number = double(a.julian - b.julian);
            else if (a.type == ExprType::DateTime)
                out.number = (AsDays(a) - AsDays(b)) * 86400.0;
            else
                out.number = a.number - b.number;
        } else if (n.type == ExprType::Date) {
            out.julian = a.julian - int(b.number);
        } else {
            double total = double(a.ms) - b.number * 1000.0;
            long long days = (long long)std::floor(total / 86400000.0);
            out.julian = std::int32_t(a.julian + days);
            out.ms = std::int32_t(total - double(days) * 86400000.0);
        }
        return 0;
    case Tok::Star: out.number = a.number * b.number; return 0;
    case Tok::Slash:
        // Dividing by zero is reported as an error and not passed on as infinity, which would
        // otherwise end up in a filter or key. The remainder below does the same.
        if (b.number == 0)
            return e4overflow;
        out.number = a.number / b.number;
        return 0;
    case Tok::Percent:
        if (b.number == 0)
            return e4overflow;
        out.number = std::fmod(a.number, b.number);
        return 0;
    case Tok::Power: out.number = std::pow(a.number, b.number); return 0;
    default: return e4unrecOperator;
    }
}

// Dispatches on the kind of node and is the point where EvalFunction and EvalOp recurse. A field
// is read from the current record of the table stored in the node, which need not be the table the
// expression was parsed for.
int Eval(const Node& n, Value& out)
{
    switch (n.kind) {
    case Node::Const: out = n.constant; return 0;
    case Node::FieldRef: return n.data->impl().FieldValue(n.field, out, *n.data);
    case Node::Func: return EvalFunction(n, out);
    case Node::Op: return EvalOp(n, out);
    }
    return e4info;
}

} // namespace

// The special members are defined here because destroying the tree needs the full definition of
// Node, which the header does not have.
Expr4::Expr4() = default;
Expr4::~Expr4() = default;
Expr4::Expr4(Expr4&&) noexcept = default;
Expr4& Expr4::operator=(Expr4&&) noexcept = default;

// Clears what was derived from the former tree before parsing, so a failure leaves an expression
// without a root, which Evaluate answers with e4info. The filter terms and key parts point to
// nodes inside m_root and must not outlive it. The key form set earlier is kept, which is why the
// key length is worked out again on both ways out.
int Expr4::Parse(Data4& data, std::string_view source)
{
    m_root.reset();
    m_deletedOf = nullptr;
    m_terms.clear();
    m_keyRoad = KeyRoad::Evaluate;
    m_parts.clear();
    m_source.assign(source);
    m_data = &data;
    std::unique_ptr<Node> root;
    int rc = Parser(data, source).Run(root);
    if (rc < 0) {
        NoteKeyLen();
        return rc;
    }
    m_root = std::move(root);
    m_deletedNot = false;
    // Recognises DELETED() under a number of NOTs as the whole expression. For .NOT. DELETED() the
    // first step flips m_deletedNot to true and the second finds the function, so True needs just
    // the deletion mark.
    for (const Node* n = m_root.get(); n->kind == Node::Op || n->kind == Node::Func; n = n->args[0].get()) {
        if (n->kind == Node::Func) {
            if (n->fn == Fn::Deleted)
                m_deletedOf = n->data;
            break;
        }
        if (n->op != Tok::Not || n->args.size() != 1)
            break;
        m_deletedNot = !m_deletedNot;
    }
    // The list is usable only if the whole filter could be split. A partial one would let through
    // records that fail the part left out, so it is dropped and the evaluator decides.
    if (!m_deletedOf && m_root->type == ExprType::Logical && !CollectFilterTerms(*m_root))
        m_terms.clear();
    auto isText = [](const Node& n) { return n.kind == Node::FieldRef && n.type == ExprType::Character; };
    // A key that is a bare field of one of these types can be built from its stored bytes. Other
    // types stay on the Evaluate road.
    if (m_root->kind == Node::FieldRef) {
        switch (m_root->data->impl().fields[std::size_t(m_root->field)].type) {
        case 'C': m_keyRoad = KeyRoad::Text; break;
        case 'I': m_keyRoad = KeyRoad::Integer; break;
        case 'B': m_keyRoad = KeyRoad::Double; break;
        case 'T':
        case '7': m_keyRoad = KeyRoad::DateTime; break;
        default: break;
        }
    } else if (m_root->kind == Node::Func && m_root->fn == Fn::Left && m_root->args.size() == 2 &&
               m_root->args[1]->isConstant() && m_root->args[1]->type == ExprType::Numeric &&
               m_root->args[0]->kind == Node::Func && m_root->args[0]->fn == Fn::Upper &&
               m_root->args[0]->args.size() == 1 && isText(*m_root->args[0]->args[0])) {
        m_keyRoad = KeyRoad::UpperLeft;
    } else if (m_root->type == ExprType::Character) {
        // STR(field, n[, d]) or STRZERO(...) of a numeric field with constant widths, joined by +.
        auto collect = [this](const auto& self, const Node& n) -> bool {
            // The left side is collected before the right, so m_parts ends up in the order of the
            // text. The lambda is handed to itself because it cannot name itself.
            if (n.kind == Node::Op && n.op == Tok::Plus && n.type == ExprType::Character && n.args.size() == 2)
                return self(self, *n.args[0]) && self(self, *n.args[1]);
            if (n.kind != Node::Func || (n.fn != Fn::Str && n.fn != Fn::StrZero) || n.args.empty() ||
                n.args[0]->kind != Node::FieldRef || n.args[0]->type != ExprType::Numeric)
                return false;
            for (std::size_t i = 1; i < n.args.size(); ++i)
                if (!n.args[i]->isConstant() || n.args[i]->type != ExprType::Numeric)
                    return false;
            // A missing width or count of decimals gets the defaults EvalFunction uses, 10 and 0;
            // different ones here would make keys that do not match evaluated ones.
            const double len = n.args.size() > 1 ? n.args[1]->constant.number : 10;
            const double dec = n.args.size() > 2 ? n.args[2]->constant.number : 0;
            m_parts.push_back({n.args[0].get(), int(len), int(dec), n.fn == Fn::StrZero});
            return true;
        };
        // A sum with one unsuitable part may already have added others, so the list is emptied
        // again.
        if (collect(collect, *m_root))
            m_keyRoad = KeyRoad::Joined;
        else
            m_parts.clear();
    }
    NoteKeyLen();
    return 0;
}

ExprType Expr4::Type() const
{
    return m_root ? m_root->type : ExprType::Logical;
}

// Size of the key body before SetKeyForm's choices: the text's length for character results, 1 for
// logical ones, and 8 for numbers, dates and date-times.
int Expr4::Len() const
{
    if (!m_root)
        return 0;
    switch (m_root->type) {
    case ExprType::Character: return m_root->len;
    case ExprType::Logical: return 1;
    default: return 8;
    }
}

int Expr4::Evaluate(Value& out) const
{
    if (!m_root)
        return e4info;
    return Eval(*m_root, out);
}

// Splits a filter into terms joined by AND, such as QTY > 5 .AND. .NOT. DELETED(), and adds them
// to m_terms. False means some part has another form; terms added up to then stay in the list, and
// the caller clears them.
bool Expr4::CollectFilterTerms(const Node& n)
{
    if (n.kind == Node::Op && n.op == Tok::And && n.args.size() == 2)
        return CollectFilterTerms(*n.args[0]) && CollectFilterTerms(*n.args[1]);
    FilterTerm term{};
    const Node* at = &n;
    for (; at->kind == Node::Op && at->op == Tok::Not && at->args.size() == 1; at = at->args[0].get())
        term.deletedNot = !term.deletedNot;
    if (at->kind == Node::Func && at->fn == Fn::Deleted && at->data) {
        term.kind = FilterTerm::Kind::Deleted;
        term.field = at;
        m_terms.push_back(term);
        return true;
    }
    // If at has moved, a NOT stands over something other than DELETED(), and a term has no way to
    // express that.
    if (at != &n || n.kind != Node::Op || n.args.size() != 2)
        return false;
    const Node& field = *n.args[0];
    const Node& constant = *n.args[1];
    // The field has to be on the left and the literal on the right; 5 < QTY is left to the
    // evaluator.
    if (field.kind != Node::FieldRef || field.type != ExprType::Numeric || !constant.isConstant() ||
        constant.type != ExprType::Numeric)
        return false;
    const char type = field.data->impl().fields[std::size_t(field.field)].type;
    // TermTrue decodes just these two stored forms itself, so other numeric types must not become
    // terms.
    if (type != 'I' && type != 'B')
        return false;
    switch (n.op) {
    case Tok::Eq:
    case Tok::ExactEq: term.kind = FilterTerm::Kind::Eq; break;
    case Tok::Ne: term.kind = FilterTerm::Kind::Ne; break;
    case Tok::Lt: term.kind = FilterTerm::Kind::Lt; break;
    case Tok::Gt: term.kind = FilterTerm::Kind::Gt; break;
    case Tok::Le: term.kind = FilterTerm::Kind::Le; break;
    case Tok::Ge: term.kind = FilterTerm::Kind::Ge; break;
    default: return false;
    }
    term.field = &field;
    term.constant = constant.constant.number;
    m_terms.push_back(term);
    return true;
}

// As the evaluator compares numbers: a value neither below nor above the constant is equal to it.
bool Expr4::TermTrue(const FilterTerm& term, const char* record) const
{
    // With a record given, the mark is its first byte, an asterisk for a deleted record; without
    // one the table is asked. Comparing with deletedNot applies the NOTs.
    if (term.kind == FilterTerm::Kind::Deleted)
        return (record ? record[0] == '*' : term.field->data->Deleted()) != term.deletedNot;
    const Node& field = *term.field;
    const auto& im = field.data->impl();
    const FieldDef& f = im.fields[std::size_t(field.field)];
    // A null record means the current record in the table's own buffer. Field offsets count from
    // the start of the record, deletion mark included.
    const char* p = (record ? record : im.record.data()) + f.offset;
    double value;
    if (f.type == 'B')
        std::memcpy(&value, p, 8);
    else
        value = double(std::int32_t(format::GetLE32(reinterpret_cast<const std::uint8_t*>(p))));
    const int c = value < term.constant ? -1 : (value > term.constant ? 1 : 0);
    switch (term.kind) {
    case FilterTerm::Kind::Eq: return c == 0;
    case FilterTerm::Kind::Ne: return c != 0;
    case FilterTerm::Kind::Lt: return c < 0;
    case FilterTerm::Kind::Gt: return c > 0;
    case FilterTerm::Kind::Le: return c <= 0;
    default: return c >= 0;
    }
}

// Answers 1 or 0, or a negative code when evaluation fails or the expression is not logical. The
// two short ways come first and do not need the evaluator.
int Expr4::True() const
{
    if (m_deletedOf)
        return m_deletedOf->Deleted() != m_deletedNot ? 1 : 0;
    if (!m_terms.empty()) {
        for (const FilterTerm& term : m_terms)
            if (!TermTrue(term))
                return 0;
        return 1;
    }
    Value& v = m_value;
    int rc = Evaluate(v);
    if (rc < 0)
        return rc;
    if (v.type != ExprType::Logical)
        return e4typeSub;
    return v.logical ? 1 : 0;
}

// The bytes of a record passed in belong to the table given to Parse, so a field of another table
// cannot be read from them. For a DELETED term the node is the function, whose data pointer serves
// the same check.
bool Expr4::OwnField(const Node* field) const
{
    return field && field->data == m_data;
}

// Judges a record by its bytes alone and returns 1 or 0, or -1 if they are not enough. A caller
// must not take -1 for false: it means the filter has to be evaluated on the current record.
int Expr4::RecordTrue(const char* record) const
{
    if (m_deletedOf)
        return m_deletedOf == m_data ? (record[0] == '*') != m_deletedNot : -1;
    if (m_terms.empty())
        return -1;
    // Ownership is checked for the whole list before a term is tested. Otherwise a first term that
    // fails would give 0 for a filter which, on other records, gives -1.
    for (const FilterTerm& term : m_terms)
        if (!OwnField(term.field))
            return -1;
    for (const FilterTerm& term : m_terms)
        if (!TermTrue(term, record))
            return 0;
    return 1;
}

bool Expr4::RecordKey(const char* record, std::string& out) const
{
    // A null prefix asks the table's null flags of its current record.
    if (m_nullPrefix || m_keyRoad == KeyRoad::Evaluate)
        return false;
    // Checks that the fields involved belong to the table of the record. For the UpperLeft road
    // the field sits two levels down, inside LEFT and UPPER.
    if (m_keyRoad == KeyRoad::Joined) {
        for (const KeyPart& part : m_parts)
            if (!OwnField(part.field))
                return false;
    } else if (!OwnField(m_keyRoad == KeyRoad::UpperLeft ? m_root->args[0]->args[0].get() : m_root.get())) {
        return false;
    }
    // There is no prefix byte to leave room for, as that form was refused above. If DirectKey
    // answers false, out has the right size but no usable key.
    out.resize(std::size_t(m_keyLen));
    return DirectKey(out.data(), out.size(), record);
}

std::string Expr4::KeyOf(const Value& v) const
{
    std::string key;
    KeyOf(v, key);
    return key;
}

void Expr4::KeyOf(const Value& v, std::string& key) const
{
    // Builds the key body by type, after the byte 0x80 if keys carry a null prefix. It knows the
    // value but not whether a field was null; Key handles that case before it gets here.
    key.clear();
    if (m_nullPrefix)
        key.push_back(char(0x80));
    switch (Type()) {
    case ExprType::Character:
        key.append(v.text);
        // The length includes the prefix already in key, so a text of 10 bytes fills up to 11.
        // Longer text is cut and shorter text padded.
        key.resize(std::size_t(KeyLen()), ' ');
        return;
    case ExprType::Numeric:
        if (m_integerKey) {
            AppendIntegerKey(v.number, key);
            return;
        }
        detail::AppendNumericKey(v.number, key);
        return;
    case ExprType::Date: detail::AppendNumericKey(double(v.julian), key); return;
    case ExprType::DateTime: detail::AppendNumericKey(DateTimeKeyValue(v.julian, v.ms), key); return;
    case ExprType::Logical: key.push_back(v.logical ? 'T' : 'F'); return;
    }
}

// The key of one field, of LEFT(UPPER(field), n), or of the Joined road, written straight from
// the record into the size bytes at at: the same bytes as KeyOf makes of the evaluated value,
// without building the value first. False where the value has to be evaluated after all (other
// types, text with bytes past ASCII).
bool Expr4::DirectKey(char* at, std::size_t size, const char* record) const
{
    // The caller has already written a null prefix, if there is one, and at points behind it, so
    // size covers the key body alone.
    if (m_keyRoad == KeyRoad::Joined)
        return JoinedKey(at, size, record);
    const Node& field = m_keyRoad == KeyRoad::UpperLeft ? *m_root->args[0]->args[0] : *m_root;
    const auto& im = field.data->impl();
    const FieldDef& f = im.fields[std::size_t(field.field)];
    const char* p = (record ? record : im.record.data()) + f.offset;
    switch (m_keyRoad) {
    case KeyRoad::Text: {
        // Neither the field nor the key may be overrun, so the shorter length decides and blanks
        // fill the rest.
        const std::size_t copied = std::min(std::size_t(f.length), size);
        std::memcpy(at, p, copied);
        std::memset(at + copied, ' ', size - copied);
        return true;
    }
    case KeyRoad::Integer: {
        const std::int32_t value = std::int32_t(format::GetLE32(reinterpret_cast<const std::uint8_t*>(p)));
        if (m_integerKey)
            WriteIntegerKey(value, at); // already whole and in range: no rounding
        else
            detail::WriteNumericKey(double(value), at);
        return true;
    }
    case KeyRoad::Double: {
        double value;
        std::memcpy(&value, p, 8);
        // A number stored as a double may have a fraction or exceed 32 bits, so it has to pass
        // through the rounding and limits of IntegerKeyValue first.
        if (m_integerKey)
            WriteIntegerKey(IntegerKeyValue(value), at);
        else
            detail::WriteNumericKey(value, at);
        return true;
    }
    case KeyRoad::DateTime: {
        std::int32_t julian = 0, ms = 0;
        StoredDateTime(p, julian, ms);
        detail::WriteNumericKey(DateTimeKeyValue(julian, ms), at);
        return true;
    }
    case KeyRoad::UpperLeft: {
        if (f.type != 'C')
            return false;
        // LEFT counts bytes; bytes past ASCII before the padding of what is kept send the text to
        // the evaluator's case mapping. Past an ASCII head the mapping changes none of its bytes,
        // so only the bytes kept are looked at, and only their text before the padding upper-cased.
        const long count = std::max(0L, long(m_root->args[1]->constant.number));
        // With LEFT(UPPER(NAME), 4) and "Anna Müller" the kept bytes are "Anna", so the key is
        // made here; with a count of 6 the first byte of the ü is kept too, and the evaluator
        // takes over.
        const std::size_t copied = std::min({std::size_t(count), std::size_t(f.length), size});
        const std::string_view text(p, copied);
        const std::size_t end = TextEnd(text);
        if (!IsAscii(text.substr(0, end)))
            return false;
        std::memcpy(at, p, copied);
        for (std::size_t k = 0, upTo = std::min(copied, end); k < upTo; ++k)
            if (static_cast<unsigned char>(at[k] - 'a') < 26)
                at[k] = char(at[k] ^ 0x20);
        std::memset(at + copied, ' ', size - copied);
        return true;
    }
    default: return false;
    }
}

// What EvalFunction and the + of texts make of STR and STRZERO calls, without the values in
// between: each call's text in turn, cut or blank-padded to the key's size.
bool Expr4::JoinedKey(char* at, std::size_t size, const char* record) const
{
    // STRZERO(ID,5)+STR(POS,3) with 42 and 7 writes "00042" and then "  7", 8 bytes in all. The
    // variable used is the place where the next part goes.
    std::size_t used = 0;
    for (const KeyPart& part : m_parts) {
        const Node& field = *part.field;
        const auto& im = field.data->impl();
        const FieldDef& f = im.fields[std::size_t(field.field)];
        const char* p = (record ? record : im.record.data()) + f.offset;
        double value;
        if (f.type == 'B') {
            std::memcpy(&value, p, 8);
        } else if (f.type == 'I') {
            value = double(std::int32_t(format::GetLE32(reinterpret_cast<const std::uint8_t*>(p))));
        } else if (record) {
            return false; // read through the table's current record
        } else {
            if (im.FieldValue(field.field, m_partValue, *field.data) < 0)
                return false; // the evaluator reports it
            value = m_partValue.number;
        }
        char digits[64];
        const char* text = digits;
        std::size_t length = 0;
        // A result of 0 leaves length at 0, and the general FormatNumber below then makes the
        // text. The buffer of 64 bytes is the room WriteWholeZeroPadded asks for.
        if (part.zeroes && part.dec == 0)
            length = std::size_t(WriteWholeZeroPadded(value, part.len, digits));
        // A record given is keyed on one of several threads sharing this expression: its text is made
        // in a buffer of its own.
        std::string own;
        if (length == 0) {
            std::string& formatted = record ? own : m_partText;
            FormatNumber(value, part.len, part.dec, part.zeroes, formatted);
            text = formatted.data();
            length = formatted.size();
        }
        // Taking the smaller length keeps used from passing size, so the subtraction cannot wrap
        // and the final fill has a valid count.
        const std::size_t copied = std::min(length, size - used);
        std::memcpy(at + used, text, copied);
        used += copied;
    }
    std::memset(at + used, ' ', size - used);
    return true;
}

// Rounds to a whole number and holds values outside the 32-bit range at its ends, so 3000000000
// gives INT32_MAX. Halves follow the current rounding mode, to even by default: 2.5 gives 2,
// unlike ROUND in the evaluator.
std::int32_t Expr4::IntegerKeyValue(double number)
{
    double r = std::nearbyint(number);
    return r <= -2147483648.0 ? INT32_MIN : r >= 2147483647.0 ? INT32_MAX : std::int32_t(r);
}

void Expr4::AppendIntegerKey(double number, std::string& key)
{
    char bytes[4];
    WriteIntegerKey(IntegerKeyValue(number), bytes);
    key.append(bytes, 4);
}

void Expr4::WriteIntegerKey(std::int32_t number, char* out)
{
    // Flipping the sign bit and writing the highest byte first makes the bytes sort as the numbers
    // do: 5 becomes 80 00 00 05 and -1 becomes 7F FF FF FF.
    std::uint32_t bits = std::uint32_t(number) ^ 0x80000000u;
    out[0] = char(bits >> 24);
    out[1] = char(bits >> 16);
    out[2] = char(bits >> 8);
    out[3] = char(bits);
}

int Expr4::Key(std::string& out) const
{
    // One null field makes the whole key null. Such a key is all zero bytes and sorts before the
    // others, which start with 0x80.
    if (m_nullPrefix && AnyNull(m_root.get())) {
        out.assign(std::size_t(m_keyLen), '\0');
        return 0;
    }
    if (m_keyRoad != KeyRoad::Evaluate) {
        // Written in place: the caller's buffer already holds a key of this size from the last row.
        if (out.size() != std::size_t(m_keyLen))
            out.resize(std::size_t(m_keyLen));
        char* at = out.data();
        if (m_nullPrefix)
            *at++ = char(0x80);
        // When the direct way gives up, the bytes written so far do not matter, because KeyOf
        // clears the string and builds it again with its prefix.
        if (DirectKey(at, std::size_t(out.data() + out.size() - at)))
            return 0;
    }
    Value& v = m_value;
    int rc = Evaluate(v);
    if (rc < 0)
        return rc;
    KeyOf(v, out);
    return 0;
}

// Chooses how keys are laid out. The 4-byte integer form is granted for numeric expressions alone,
// so the call has to follow Parse, when the type is known.
void Expr4::SetKeyForm(bool integerKey, bool nullPrefix)
{
    m_integerKey = integerKey && Type() == ExprType::Numeric;
    m_nullPrefix = nullPrefix;
    NoteKeyLen();
}

void Expr4::NoteKeyLen()
{
    // For a text of 10 bytes with a null prefix this is 11, and for an integer key with one it is
    // 5. The sum is kept in a member, so a change of the tree or the key form has to come through
    // here.
    m_keyLen = (m_integerKey ? 4 : Len()) + (m_nullPrefix ? 1 : 0);
}

int Expr4::KeyLen() const
{
    return m_keyLen;
}

// True for a bare field alone; a calculation such as ID+0 does not count, even if its values are
// whole.
bool Expr4::IsIntegerField() const
{
    return m_root && m_root->kind == Node::FieldRef &&
           m_root->data->impl().fields[std::size_t(m_root->field)].type == 'I';
}

// Looks for a field in the tree that can hold null, going by the table's definition and not by the
// current record, in contrast to AnyNull.
bool Expr4::UsesNullable() const
{
    auto walk = [](const auto& self, const Node* n) -> bool {
        if (!n)
            return false;
        if (n->kind == Node::FieldRef && n->data->impl().fields[std::size_t(n->field)].nullBit >= 0)
            return true;
        for (auto& a : n->args)
            if (self(self, a.get()))
                return true;
        return false;
    };
    return walk(walk, m_root.get());
}

// Asks the current record and stops at the first null field. It does not follow the logic of the
// expression, so a null in the IIF branch that is not taken counts as well.
bool Expr4::AnyNull(const Node* n)
{
    if (!n)
        return false;
    if (n->kind == Node::FieldRef)
        return n->data->impl().IsNull(n->data->impl().fields[std::size_t(n->field)]);
    for (auto& a : n->args)
        if (AnyNull(a.get()))
            return true;
    return false;
}

} // namespace orquil::xbase
