#include "online/model/COnlineMetadataXml.h"

#include "core/Markup.h"
#include "metadata/MetadataFieldKeyTable.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

constexpr int kMetaFieldCaption = 19;
constexpr int kMetaFieldRating = 21;
constexpr int kMetaFieldKeywords = 22;
constexpr int kMetaFieldCategories = 23;
constexpr int kMetaFieldExifCaption = 50;
constexpr int kMetaFieldLatitudeRef = 141;
constexpr int kMetaFieldLatitude = 142;
constexpr int kMetaFieldLongitudeRef = 143;
constexpr int kMetaFieldLongitude = 144;
constexpr int kMetaFieldIptcKeywords = 488;
constexpr int kMetaFieldIptcCaption = 506;
constexpr std::size_t kKeywordListLimit = 1000;

std::u16string Ascii(const char* text)
{
    std::u16string out;
    for (; *text; ++text)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text)));
    return out;
}

std::u16string Decimal(long long value)
{
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    *end = '\0';
    return Ascii(buffer);
}

// "%f" in the C locale whatever the program's locale is.
std::u16string Fixed(double value)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::fixed, 6);
    if (result.ec != std::errc())
        return u"0.000000";
    *result.ptr = '\0';
    return Ascii(buffer);
}

std::u16string TwoDigits(int value, int width)
{
    std::u16string text = Decimal(value);
    while (static_cast<int>(text.size()) < width)
        text.insert(text.begin(), u'0');
    return text;
}

std::u16string Element(const std::u16string& name, const char* type, const std::u16string& value, const std::u16string& text)
{
    return u"<" + name + u" type=\"" + Ascii(type) + u"\" value=\"" + value + u"\">" + COnlineMetadataXml::Escape(text) + u"</"
        + name + u">\n";
}

std::u16string CleanKeyword(std::u16string keyword)
{
    for (char16_t& c : keyword) {
        if (c == u'|')
            c = u':';
        else if (c == u'&' || c == u'<' || c == u'>')
            c = u' ';
    }
    return keyword;
}

std::u16string QuoteKeyword(const std::u16string& keyword)
{
    if (keyword.find(u' ', 1) != std::u16string::npos && (keyword.empty() || keyword.front() != u'"'))
        return u"\"" + keyword + u"\"";
    return keyword;
}

// A keyword level as written, without the quotes the writer put around it.
std::u16string Unquote(std::u16string text)
{
    if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"')
        return text.substr(1, text.size() - 2);
    return text;
}

std::vector<std::u16string> Split(const std::u16string& text, char16_t separator)
{
    std::vector<std::u16string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
        if (end == std::u16string::npos)
            break;
        start = end + 1;
    }
    return parts;
}

bool ParseInt(const std::u16string& text, long long& value)
{
    std::string narrow;
    for (char16_t c : text) {
        if (c > 0x7F)
            return false;
        narrow.push_back(static_cast<char>(c));
    }
    std::size_t at = 0;
    while (at < narrow.size() && narrow[at] == ' ')
        ++at;
    const auto result = std::from_chars(narrow.data() + at, narrow.data() + narrow.size(), value);
    return result.ec == std::errc() && result.ptr != narrow.data() + at;
}

bool ParseReal(const std::u16string& text, double& value)
{
    std::string narrow;
    for (char16_t c : text) {
        if (c > 0x7F)
            return false;
        narrow.push_back(static_cast<char>(c));
    }
    const auto result = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    return result.ec == std::errc() && result.ptr != narrow.data();
}

std::u16string Text(const CString& text)
{
    return std::u16string(text.GetString(), static_cast<std::size_t>(text.GetLength()));
}

} // namespace

COnlineMetadataXml::COnlineMetadataXml(int ratingConversion) : m_ratingConversion(ratingConversion)
{
    for (const MetadataFieldKeyRecord& record : MetadataFieldKeyTable::Records())
        m_fields.push_back({std::u16string(record.key), record.tag, record.importable != 0});
    std::sort(m_fields.begin(), m_fields.end(), [](const auto& a, const auto& b) { return a.Name < b.Name; });
}

const OnlineMetadataField* COnlineMetadataXml::FindField(const std::u16string& name) const
{
    if (name.size() > 54)
        return nullptr;
    const auto it = std::lower_bound(m_fields.begin(), m_fields.end(), name,
                                     [](const OnlineMetadataField& field, const std::u16string& key) { return field.Name < key; });
    return it != m_fields.end() && it->Name == name ? &*it : nullptr;
}

std::u16string COnlineMetadataXml::Escape(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        switch (c) {
        case u'&': out += u"&#038;"; break;
        case u'<': out += u"&#060;"; break;
        case u'>': out += u"&#062;"; break;
        case u'"': out += u"&#034;"; break;
        case u'\'': out += u"&#039;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

std::u16string COnlineMetadataXml::Unescape(const std::u16string& text)
{
    static const struct {
        const char16_t* reference;
        char16_t character;
    } kReferences[] = {{u"&#038;", u'&'}, {u"&#060;", u'<'}, {u"&#062;", u'>'}, {u"&#034;", u'"'}, {u"&#039;", u'\''}};
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        if (text[i] == u'&') {
            for (const auto& r : kReferences) {
                const std::u16string_view reference(r.reference);
                if (text.compare(i, reference.size(), reference) == 0) {
                    out.push_back(r.character);
                    i += reference.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out.push_back(text[i++]);
    }
    return out;
}

double COnlineMetadataXml::ParseCoordinate(const std::u16string& text)
{
    std::vector<std::u16string> runs;
    std::u16string run;
    for (char16_t c : text) {
        if ((c >= u'0' && c <= u'9') || c == u'.') {
            run.push_back(c);
        } else if (!run.empty()) {
            runs.push_back(run);
            run.clear();
        }
    }
    if (!run.empty())
        runs.push_back(run);
    double parts[3] = {0, 0, 0};
    for (std::size_t i = 0; i < runs.size() && i < 3; ++i) {
        if (i < 2) {
            long long whole = 0;
            ParseInt(runs[i], whole);
            parts[i] = static_cast<double>(whole);
        } else {
            ParseReal(runs[i], parts[i]);
        }
    }
    return parts[0] + parts[1] / 60.0 + parts[2] / 3600.0;
}

int COnlineMetadataXml::Write(IOnlineMetadataEntry& entry, std::u16string& text) const
{
    int result = 1;
    text = u"<?xml version=\"1.0\"?>\n<online-metadata version='2.0'>\n";
    text += u"<file name=\"" + Escape(entry.GetName()) + u"\">\n";

    const int rating = entry.GetRating();
    if (rating > 0) {
        const std::u16string r = Decimal(m_ratingConversion == 0 ? 6 - rating : rating);
        text += u"<MDSF_DB_RATING type=\"int\" value=\"" + r + u"\">" + r + u"</MDSF_DB_RATING>\n";
    }

    std::u16string caption = entry.GetCatalogCaption();
    if (caption.empty())
        caption = entry.GetDisplayText(kMetaFieldIptcCaption);
    if (caption.empty())
        caption = entry.GetDisplayText(kMetaFieldExifCaption);
    if (!caption.empty())
        text += u"<MDSF_DB_CAPTION type=\"str\" value=\"\">" + Escape(caption) + u"</MDSF_DB_CAPTION>\n";

    std::u16string keywords;
    std::size_t length = 0;
    int count = 0;
    std::vector<std::u16string> taken;
    bool stopped = false;
    auto take = [&](const std::u16string& raw, bool checkTaken) {
        const std::u16string keyword = CleanKeyword(raw);
        if (checkTaken && std::find(taken.begin(), taken.end(), keyword) != taken.end())
            return;
        if (!checkTaken)
            taken.push_back(keyword);
        length += keyword.size();
        if (length > kKeywordListLimit) {
            stopped = true;
            result = -1;
            return;
        }
        if (count > 0)
            keywords += u",";
        keywords += QuoteKeyword(keyword);
        ++count;
    };
    for (const std::u16string& keyword : entry.GetItems(kMetaFieldKeywords)) {
        if (stopped)
            break;
        take(keyword, false);
    }
    for (const std::u16string& keyword : entry.GetItems(kMetaFieldIptcKeywords)) {
        if (stopped)
            break;
        take(keyword, true);
    }
    if (count > 0)
        text += u"<MDSF_DB_KEYWORDS type=\"strlist\" value=\"" + Decimal(count) + u"\">" + Escape(keywords) + u"</MDSF_DB_KEYWORDS>\n";

    const std::u16string categories = entry.GetDisplayText(kMetaFieldCategories);
    if (!categories.empty())
        text += u"<MDSF_DB_CATEGORIES type=\"strlist\" value=\"1\">" + Escape(categories) + u"</MDSF_DB_CATEGORIES>\n";

    for (const OnlineMetadataField& field : m_fields) {
        if (field.Id == kMetaFieldCaption || field.Id == kMetaFieldRating || field.Id == kMetaFieldKeywords
            || field.Id == kMetaFieldCategories || field.Id == kMetaFieldExifCaption)
            continue;
        OnlineMetadataValue value;
        if (!entry.GetValue(field.Id, value) || value.Display.empty())
            continue;
        if (field.Id == kMetaFieldLatitude || field.Id == kMetaFieldLongitude) {
            double degrees = ParseCoordinate(value.Display);
            const std::vector<std::u16string> reference = entry.GetItems(field.Id == kMetaFieldLatitude ? kMetaFieldLatitudeRef : kMetaFieldLongitudeRef);
            if (reference.size() == 1) {
                if (field.Id == kMetaFieldLatitude && reference[0] != u"N")
                    degrees = -degrees;
                if (field.Id == kMetaFieldLongitude && reference[0] == u"W")
                    degrees = -degrees;
            }
            text += Element(field.Name, "double", Fixed(degrees), value.Display);
            continue;
        }
        switch (value.Kind) {
        case 0:
        case 3: text += Element(field.Name, "int", Decimal(value.Int), value.Display); break;
        case 2: text += Element(field.Name, "double", Fixed(value.Real), value.Display); break;
        case 4:
            text += Element(field.Name, "date",
                            TwoDigits(value.Year, 4) + TwoDigits(value.Month, 2) + TwoDigits(value.Day, 2) + TwoDigits(value.Hour, 2)
                                + TwoDigits(value.Minute, 2) + TwoDigits(value.Second, 2),
                            value.Display);
            break;
        case 5:
        case 6: text += Element(field.Name, "str", {}, value.Display); break;
        case 8:
            // The key is an attribute value: escaped, so that a quote in it cannot end the attribute.
            text += Element(field.Name, "lookup", value.LookupItems == 1 ? Escape(value.LookupKey) : u"0", value.Display);
            break;
        case 10:
            text += Element(field.Name, "rational", Decimal(value.Numerator) + u"/" + Decimal(value.Denominator), value.Display);
            break;
        case 11: {
            std::u16string joined;
            for (std::size_t i = 0; i < value.Items.size(); ++i)
                joined += (i ? u"," : u"") + value.Items[i];
            text += Element(field.Name, "strlist", Decimal(static_cast<long long>(value.Items.size())), joined);
            break;
        }
        default: text += Element(field.Name, "other", {}, value.Display); break;
        }
    }
    text += u"</file>\n</online-metadata>\n";
    return result;
}

bool COnlineMetadataXml::Read(const std::u16string& text, IOnlineMetadataEntry& entry) const
{
    if (text.size() > kMaxDocumentLength)
        return false;
    CMarkup markup;
    if (!markup.SetDoc(CString(text.c_str(), static_cast<int>(text.size()))))
        return false;
    if (!markup.FindElem(u"online-metadata") || Text(markup.GetAttrib(u"version")) != u"2.0")
        return false;
    markup.IntoElem();
    if (!markup.FindElem(u"file"))
        return true;
    markup.IntoElem();
    while (markup.FindElem()) {
        const std::u16string tag = Text(markup.GetTagName());
        const std::u16string type = Text(markup.GetAttrib(u"type"));
        const std::u16string valueText = Unescape(Text(markup.GetAttrib(u"value")));
        const std::u16string body = Unescape(Text(markup.GetData()));
        if (tag == u"MDSF_DB_RATING") {
            long long r = 0;
            if (!ParseInt(valueText, r))
                continue;
            r = m_ratingConversion == 0 ? 6 - r : r;
            entry.SetRating(static_cast<int>(std::clamp<long long>(r, 0, 5)));
        } else if (tag == u"MDSF_DB_CATEGORIES" || tag == u"MDSF_DB_KEYWORDS") {
            const bool keywords = tag == u"MDSF_DB_KEYWORDS";
            for (const std::u16string& path : Split(body, u',')) {
                std::vector<std::u16string> levels;
                for (const std::u16string& level : Split(path, u':')) {
                    const std::u16string name = keywords ? Unquote(level) : level;
                    if (!name.empty())
                        levels.push_back(name);
                }
                if (levels.empty())
                    continue;
                if (keywords)
                    entry.AssignKeywordPath(levels);
                else
                    entry.AssignCategoryPath(levels);
            }
        } else {
            const OnlineMetadataField* field = FindField(tag);
            if (!field || !field->Settable)
                continue;
            OnlineMetadataValue value;
            value.Kind = entry.GetFieldKind(field->Id);
            if (type == u"int") {
                long long number = 0;
                if (!ParseInt(valueText, number))
                    continue;
                value.Int = static_cast<std::int32_t>(std::clamp<long long>(number, INT32_MIN, INT32_MAX));
            } else if (type == u"str") {
                value.Display = body;
            } else if (type == u"double") {
                if (!ParseReal(valueText, value.Real))
                    continue;
            } else if (type == u"date") {
                if (valueText.size() != 14 || !std::all_of(valueText.begin(), valueText.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
                    continue;
                auto part = [&](std::size_t at, std::size_t n) {
                    long long v = 0;
                    ParseInt(valueText.substr(at, n), v);
                    return static_cast<int>(v);
                };
                value.Year = part(0, 4);
                value.Month = part(4, 2);
                value.Day = part(6, 2);
                value.Hour = part(8, 2);
                value.Minute = part(10, 2);
                value.Second = part(12, 2);
                if (value.Year < 1970 || value.Year > 3000)
                    value.Year = 2000;
                if (value.Month < 1 || value.Month > 12)
                    value.Month = 1;
                if (value.Day < 1 || value.Day > 31)
                    value.Day = 1;
                if (value.Hour > 23)
                    value.Hour = 0;
                if (value.Minute > 59)
                    value.Minute = 0;
                if (value.Second > 59)
                    value.Second = 0;
            } else if (type == u"rational") {
                const std::vector<std::u16string> parts = Split(valueText, u'/');
                long long numerator = 0;
                long long denominator = 0;
                if (parts.size() != 2 || !ParseInt(parts[0], numerator) || !ParseInt(parts[1], denominator))
                    continue;
                value.Numerator = static_cast<std::int32_t>(numerator);
                value.Denominator = static_cast<std::int32_t>(denominator);
            } else if (type == u"strlist") {
                if (value.Kind != 8 && value.Kind != 9 && value.Kind != 11)
                    continue;
                long long wanted = 0;
                if (!ParseInt(valueText, wanted) || wanted <= 0)
                    continue;
                const std::vector<std::u16string> items = wanted == 1 ? std::vector<std::u16string>{body} : Split(body, u',');
                for (const std::u16string& item : items) {
                    if (static_cast<long long>(value.Items.size()) >= wanted)
                        break;
                    if (entry.IsInLookupList(field->Id, item))
                        value.Items.push_back(item);
                }
                if (value.Items.empty())
                    continue;
            } else if (type == u"lookup") {
                value.LookupKey = valueText;
            } else {
                continue;
            }
            entry.SetValue(field->Id, value);
        }
    }
    entry.Commit();
    return true;
}
