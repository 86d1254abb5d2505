// Expanding metadata text templates.

#include "filemodel/MetadataTemplate.h"

#include "core/LocaleFormat.h"
#include "filemodel/CAsset.h"
#include "filemodel/CCategoryManager.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CKeywordManager.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataField.h"
#include "metadata/MetadataValue.h"
#include "platform/base/TimeConv.h"

#include <cstdio>

namespace {

// The file's whole name: a derived text that the asset's values do not hold.
constexpr int kFileNameSlot = 4;
// Has two uses: EmitField expands this tag into keyword names with their parents, and
// FormatFieldValuePattern treats it as a list field.
constexpr int kKeywordsSlot = 22;
constexpr int kCategoriesSlot = 23;
constexpr int kIptcSupplementalCategoriesSlot = 486;
constexpr int kIptcKeywordsSlot = 488;
constexpr std::size_t kMaxDatePart = 260;

// Collects the output of one walk. Both members are references, so the string and the separator
// must outlive it. Emit closes a segment with the separator; Append leaves the segment open, for
// text built from several pieces.
class Emitter {
public:
    Emitter(std::u16string& out, const std::optional<std::u16string>& separator) : m_out(out), m_separator(separator) {}
    // An empty text still counts as a segment, so with a separator given it adds the separator
    // alone.
    void Emit(std::u16string_view text)
    {
        m_out += text;
        if (m_separator)
            m_out += *m_separator;
    }
    void Append(std::u16string_view text) { m_out += text; }
    void Separator()
    {
        if (m_separator)
            m_out += *m_separator;
    }

private:
    std::u16string& m_out;
    const std::optional<std::u16string>& m_separator;
};

/// The field a token names: the part after its last ":" in the group before it (of at least two
/// characters); -1 when it names none.
int FieldOfToken(CMetadataHandler& handler, std::u16string_view token, std::u16string_view& fieldName)
{
    // The last colon splits the token, so a group may itself hold colons: "ab:cd:ef" is group
    // "ab:cd", field "ef".
    const std::size_t colon = token.rfind(u':');
    if (colon == std::u16string_view::npos || colon < 2)
        return -1;
    fieldName = token.substr(colon + 1);
    const int tag = handler.FindTagByName(token.substr(0, colon), fieldName);
    // A tag is returned only if GetField has an object for it; FormatMetadataTemplate dereferences
    // that pointer without a further check.
    return tag >= 0 && handler.GetField(tag) != nullptr ? tag : -1;
}

// True for an empty token as well, so "<>" is a counter that CounterText writes without padding.
bool IsCounterToken(std::u16string_view token)
{
    for (const char16_t c : token)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Adds the token's number to the counter and keeps the token's width: "007" with counter 5 gives
// 12, padded to "012". The token must be digits only, which IsCounterToken has checked.
std::u16string CounterText(std::u16string_view token, std::uint32_t counter)
{
    if (token.empty())
        return orquil::text::Utf8ToUtf16(std::to_string(counter));
    // Wrapping arithmetic: an absurdly long token gives some number, never an overflow.
    std::uint32_t number = 0;
    for (const char16_t c : token)
        number = number * 10u + static_cast<std::uint32_t>(c - u'0');
    // Sums from 2147483648 upward come out negative: "2147483647" with counter 1 gives
    // "-2147483648".
    const auto value = static_cast<std::int32_t>(counter + number);
    // Widened to 64 bits before the sign is dropped, because the lowest 32-bit value has no
    // positive counterpart in 32 bits.
    std::string digits = std::to_string(value < 0 ? -static_cast<std::int64_t>(value) : value);
    const std::size_t width = token.size();
    std::string text = value < 0 ? "-" : "";
    // The minus sign counts towards the width. The comparison comes first because the subtraction
    // is unsigned and would wrap when the number is longer than the token; "9" with counter 1
    // simply grows to "10".
    const std::size_t pad = width > digits.size() + text.size() ? width - digits.size() - text.size() : 0;
    text.append(pad, '0');
    text += digits;
    return orquil::text::Utf8ToUtf16(text);
}

std::u16string DateText(const FILETIME& time, const MetadataTemplateOptions& options)
{
    SYSTEMTIME fields{};
    // A time that cannot be converted gives an empty text, which EmitField still writes as an
    // empty value.
    if (!FileTimeToSystemTime(&time, &fields))
        return {};
    const auto locale = orquil::locale::UserLocale();
    std::u16string date, clock;
    if (options.customFormats) {
        date = orquil::locale::FormatDatePicture(*locale, options.datePicture, fields);
        clock = orquil::locale::FormatTimePicture(*locale, options.timePicture, fields);
    } else {
        date = orquil::locale::FormatDatePicture(*locale, locale->shortDatePattern, fields);
        clock = orquil::locale::FormatTimePicture(*locale, locale->timePattern, fields);
    }
    // Each part is cut on its own and never lengthened, so the joined text has at most 260 + 1 +
    // 260 = 521 characters.
    date.resize(std::min(date.size(), kMaxDatePart));
    clock.resize(std::min(clock.size(), kMaxDatePart));
    // The space stands only between two filled parts, so an empty date or time picture leaves no
    // stray blank at either end.
    return date + (!date.empty() && !clock.empty() ? u" " : u"") + clock;
}

// Writes each keyword followed by its ancestors, nearest first, all parted by ", ": "Oak" under
// "Tree" under "Plant" gives "Oak, Tree, Plant". A flat list results, in which the end of one
// chain cannot be told from the next keyword. Identifiers the manager does not know are skipped.
std::u16string KeywordText(MetadataValue& value, CKeywordManager* keywords)
{
    std::u16string text;
    const MetadataIDEntry* ids = nullptr;
    std::int64_t count = 0;
    if (keywords == nullptr || !value.GetKeywordIDs(ids, count))
        return text;
    for (std::int64_t i = 0; i < count; ++i) {
        KeywordRecord record;
        if (!keywords->GetKeywordInfo(ids[i].id, record))
            continue;
        text += (text.empty() ? u"" : u", ") + record.NAME;
        // A parent loop in a damaged catalogue must not walk forever.
        for (int depth = 0; record.PRNT_ID != 0 && depth < 256; ++depth) {
            // The same record is refilled with the parent, which moves the loop one level up; a
            // parent that cannot be found ends the chain but keeps the names already written.
            if (!keywords->GetKeywordInfo(record.PRNT_ID, record))
                break;
            text += u", " + record.NAME;
        }
    }
    return text;
}

// Works as KeywordText does, but joins a category to its parents with "<" and separate categories
// with ", ": "Paris<France, Rome". These brackets are not taken for tokens, since ScanTemplate
// reads the template and not the output.
std::u16string CategoryText(MetadataValue& value, CCategoryManager* categories)
{
    std::u16string text;
    const MetadataIDEntry* ids = nullptr;
    std::int64_t count = 0;
    if (categories == nullptr || !value.GetCategoryIDs(ids, count))
        return text;
    for (std::int64_t i = 0; i < count; ++i) {
        CategoryRecord record;
        if (!categories->GetCategoryInfo(ids[i].id, record))
            continue;
        text += (text.empty() ? u"" : u", ") + record.NAME;
        // Bounded for the same reason as the keyword chain: at most 256 parents are followed.
        for (int depth = 0; record.PRNT_ID != 0 && depth < 256; ++depth) {
            if (!categories->GetCategoryInfo(record.PRNT_ID, record))
                break;
            text += u"<" + record.NAME;
        }
    }
    return text;
}

// Writes one field's value. A missing entry, asset or value, a zero date and a failed display text
// write nothing at all, not even the field name or a separator; a value that is present but not
// set writes an empty segment.
void EmitField(Emitter& emitter, const DirEntryRefCountPtr& entry, int tag, std::u16string_view fieldName,
               const MetadataField& field, const MetadataTemplateOptions& options)
{
    // With field names shown, the name and the value are two segments: "Title:" and the separator,
    // then the text and the separator.
    const auto emitValue = [&](std::u16string_view text) {
        if (options.showFieldNames) {
            emitter.Append(fieldName);
            emitter.Append(u":");
            emitter.Separator();
        }
        emitter.Emit(text);
    };
    // Comes before the asset lookup, so the name is written even for an entry without an asset.
    if (tag == kFileNameSlot && !entry.IsNull()) {
        emitValue(entry->GetName(true));
        return;
    }
    MetadataValue value;
    if (entry.IsNull() || entry->GetAsset() == nullptr || !entry->GetAsset()->GetMetadataValue(tag, value, 0))
        return;
    if (!value.IsSet()) {
        emitValue(u"");
        return;
    }
    std::u16string text;
    if (field.GetType() == kFieldTypeDateTime) {
        std::int64_t ticks = 0;
        value.GetInt64(ticks);
        if (ticks == 0)
            return;
        // Splits the 64-bit tick count into the low and high halves of a FILETIME:
        // 0x0000000200000001 gives low 1 and high 2.
        const FILETIME time{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32)};
        text = DateText(time, options);
    } else if (options.expandKeywords && tag == kKeywordsSlot) {
        text = KeywordText(value, options.keywords);
    } else if (options.expandCategories && tag == kCategoriesSlot) {
        text = CategoryText(value, options.categories);
    } else if (!value.GetDisplayText(text)) {
        return;
    }
    emitValue(text);
}

/// Walks the template; onField is called for each resolved field token.
template <class Literal, class Field, class Counter>
void ScanTemplate(CMetadataHandler& handler, std::u16string_view text, Literal literal, Field onField, Counter counter)
{
    std::size_t end = std::u16string_view::npos; // position of the last ">" handled (-1 at start)
    std::size_t open = text.find(u'<');
    while (open != std::u16string_view::npos) {
        const std::size_t from = end == std::u16string_view::npos ? 0 : end + 1;
        literal(text.substr(from, open - from));
        const std::size_t close = text.find(u'>', open + 1);
        if (close == std::u16string_view::npos) {
            // Without a closing ">" the rest is plain text, "<" included. The second argument
            // marks this case; both callers here ignore it.
            literal(text.substr(open), true);
            return;
        }
        const std::size_t inner = text.find(u'<', open + 1);
        // A "<" before the next ">" means the earlier one opened no token. In "a<b<c:d>" the
        // pieces are "a", then "<b", and the scan goes on at the second "<" with token "c:d".
        if (inner != std::u16string_view::npos && inner < close) {
            literal(text.substr(open, inner - open));
            // Makes the next round's literal start exactly at inner, so it is empty and "<b" is
            // not written twice.
            end = inner - 1;
            open = inner;
            continue;
        }
        const std::u16string_view token = text.substr(open + 1, close - open - 1);
        std::u16string_view fieldName;
        // A field token needs a colon and a counter has only digits, so no token can be both. One
        // that is neither goes out as literal text with its brackets.
        const int tag = FieldOfToken(handler, token, fieldName);
        if (tag >= 0)
            onField(tag, token, fieldName);
        else if (IsCounterToken(token))
            counter(token);
        else
            literal(text.substr(open, close - open + 1));
        end = close;
        open = text.find(u'<', end + 1);
    }
    // The tail after the last ">", or the whole text when it holds no "<".
    const std::size_t from = end == std::u16string_view::npos ? 0 : end + 1;
    literal(text.substr(std::min(from, text.size())));
}

} // namespace

// Expands the template for one entry; the entry may be null, in which case field tokens vanish
// while literals and counters are still written.
void FormatMetadataTemplate(CMetadataHandler& handler, std::u16string_view templateText, std::u16string& out,
                            const DirEntryRefCountPtr& entry, const MetadataTemplateOptions& options)
{
    std::u16string result;
    Emitter emitter(result, options.separator);
    ScanTemplate(
        handler, templateText, [&](std::u16string_view text, bool = false) { emitter.Emit(text); },
        [&](int tag, std::u16string_view, std::u16string_view fieldName) {
            EmitField(emitter, entry, tag, fieldName, *handler.GetField(tag), options);
        },
        [&](std::u16string_view token) { emitter.Emit(CounterText(token, options.counter)); });
    // Assigned only after the walk, so out may be the very string that templateText views.
    out = std::move(result);
}

std::u16string FormatMetadataToken(CMetadataHandler& handler, int group, int tag)
{
    std::u16string groupName, fieldName;
    handler.GetGroupName(group, groupName);
    handler.GetFieldName(tag, fieldName);
    return u"<" + groupName + u":" + fieldName + u">";
}

// Pairs the two lists by index and stops at the shorter one: three groups with two tags give two
// tokens, set side by side with nothing between them.
std::u16string JoinMetadataDisplayPairs(CMetadataHandler& handler, const std::vector<int>& groups,
                                        const std::vector<int>& tags)
{
    std::u16string text;
    for (std::size_t i = 0; i < groups.size() && i < tags.size(); ++i)
        text += FormatMetadataToken(handler, groups[i], tags[i]);
    return text;
}

// Tokens are added to whatever the tokens string already holds. Counters and unresolved tokens
// stay in the template with their brackets: if "ab:cd" resolves, "A <ab:cd> <3>" leaves "A  <3>"
// and adds "<ab:cd>".
void ExtractMetadataTokens(CMetadataHandler& handler, std::u16string& templateText, std::u16string& tokens,
                           const std::optional<std::u16string>& separator)
{
    std::u16string rest;
    Emitter emitter(rest, separator);
    const std::u16string source = templateText;
    ScanTemplate(
        handler, source, [&](std::u16string_view text, bool = false) { emitter.Emit(text); },
        [&](int, std::u16string_view token, std::u16string_view fieldName) {
            const std::u16string_view group = token.substr(0, token.rfind(u':'));
            tokens += (tokens.empty() ? u"" : u", ") + (u"<" + std::u16string(group) + u":" + std::u16string(fieldName) + u">");
        },
        [&](std::u16string_view token) { emitter.Emit(u"<" + std::u16string(token) + u">"); });
    templateText = std::move(rest);
}

MetadataDateFormats MetadataDateFormats::Of(const CBrowserOptions& options)
{
    return {options.OutputCustomFormatSelected != 0, options.OutputCustomDateFormat, options.OutputCustomTimeFormat};
}

void FormatFieldValuePattern(CMetadataHandler& handler, const DirEntryRefCountPtr& entry, int tag, std::u16string& text,
                             const CBrowserOptions& options, bool expandCategories, bool expandKeywords,
                             std::uint32_t counter, CKeywordManager* keywords, CCategoryManager* categories)
{
    FormatFieldValuePattern(handler, entry, tag, text, MetadataDateFormats::Of(options), expandCategories,
                            expandKeywords, counter, keywords, categories);
}

// Runs in two steps, first the asterisks and then the tokens, and replaces text with the result.
void FormatFieldValuePattern(CMetadataHandler& handler, const DirEntryRefCountPtr& entry, int tag, std::u16string& text,
                             const MetadataDateFormats& formats, bool expandCategories, bool expandKeywords,
                             std::uint32_t counter, CKeywordManager* keywords, CCategoryManager* categories)
{
    const bool listField = tag == kIptcKeywordsSlot || tag == kKeywordsSlot || tag == kIptcSupplementalCategoriesSlot;
    std::u16string pattern;
    std::optional<std::u16string> current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // Only a backslash directly before an asterisk is special; any other stays in the text.
        // With current text "Sea", the pattern "\*-*" becomes "*-Sea".
        if (c == u'\\' && i + 1 < text.size() && text[i + 1] == u'*') {
            pattern += u'*';
            ++i;
            continue;
        }
        if (c != u'*') {
            pattern += c;
            continue;
        }
        // The value is read at the first unescaped asterisk and reused for later ones, so a
        // pattern without any does no lookup here. With no entry, asset or value it stays empty.
        if (!current) {
            current.emplace();
            MetadataValue value;
            if (!entry.IsNull() && entry->GetAsset() != nullptr && entry->GetAsset()->GetMetadataValue(tag, value, 0))
                value.GetDisplayText(*current);
        }
        // In a list field "x*" with current text "Sea" gives "x,Sea,"; an empty current text gives
        // "x,,".
        pattern += listField ? u"," + *current + u"," : *current;
    }
    // The separator and field names keep their defaults, so the segments join without anything
    // between them.
    MetadataTemplateOptions expand;
    expand.customFormats = formats.custom;
    expand.datePicture = formats.datePicture;
    expand.timePicture = formats.timePicture;
    expand.expandCategories = expandCategories;
    expand.expandKeywords = expandKeywords;
    expand.counter = counter;
    expand.keywords = keywords;
    expand.categories = categories;
    std::u16string expanded;
    FormatMetadataTemplate(handler, pattern, expanded, entry, expand);
    const auto isSpace = [](char16_t ch) { return ch == u' ' || ch == u'\t' || ch == u'\r' || ch == u'\n'; };
    std::size_t first = 0, last = expanded.size();
    while (first < last && isSpace(expanded[first]))
        ++first;
    // Stops at first, so a text of nothing but blanks ends up empty.
    while (last > first && isSpace(expanded[last - 1]))
        --last;
    text = expanded.substr(first, last - first);
}

FileNameTokens MakeFileNameTokens(CDataManager& data, const MetadataDateFormats& formats)
{
    CMetadataHandler* handler = data.GetMetadataHandler();
    if (handler == nullptr)
        return {};
    // Two stages: the outer function binds a path, the inner one expands a template for it. Path
    // and formats are copied into the functions, while the data manager and its handler are only
    // referred to.
    return [&data, handler, formats](const std::u16string& path) {
        return [&data, handler, formats, path](std::u16string_view templateText) {
            MetadataTemplateOptions options;
            options.customFormats = formats.custom;
            options.datePicture = formats.datePicture;
            options.timePicture = formats.timePicture;
            std::u16string out;
            // The entry is looked up at each expansion, not when the path is bound. The counter
            // stays 0, so "<007>" gives "007".
            FormatMetadataTemplate(*handler, templateText, out, data.GetDirEntryFromPathString(path, {}), options);
            return out;
        };
    };
}
