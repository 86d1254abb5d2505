#include "properties/editors/ValueCompletion.h"

#include "platform/widgets/RichTextSubset.h"

#include <QString>

#include <algorithm>
#include <cstdint>

namespace orquil::editors {

namespace {

bool IsSeparator(char16_t c) { return kValueSeparators.find(c) != std::u16string_view::npos; }
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Plain ASCII folds without a round trip through Qt: the completion folds every name per keystroke.
void AppendFolded(std::u16string& out, std::u16string_view text)
{
    if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; })) {
        const std::size_t at = out.size();
        out += text;
        for (std::size_t i = at; i < out.size(); ++i)
            if (out[i] >= u'A' && out[i] <= u'Z')
                out[i] = static_cast<char16_t>(out[i] + (u'a' - u'A'));
        return;
    }
    const QString folded = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).toCaseFolded();
    out.append(reinterpret_cast<const char16_t*>(folded.utf16()), static_cast<std::size_t>(folded.size()));
}

std::u16string Fold(std::u16string_view text)
{
    std::u16string folded;
    AppendFolded(folded, text);
    return folded;
}

bool StartsWithFolded(std::u16string_view name, const std::u16string& foldedKey, std::size_t keySize)
{
    if (name.size() < keySize)
        return false;
    const std::u16string_view prefix = name.substr(0, keySize);
    if (foldedKey.size() == keySize) {
        bool ascii = true;
        for (std::size_t i = 0; i < keySize && ascii; ++i) {
            char16_t c = prefix[i];
            ascii = c < 0x80;
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c + (u'a' - u'A'));
            if (ascii && c != foldedKey[i])
                return false;
        }
        if (ascii)
            return true;
    }
    return Fold(prefix) == foldedKey;
}


std::u16string_view Trim(std::u16string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::u16string Splice(std::u16string_view text, const ValueAtCaret& at, std::u16string_view value)
{
    std::u16string out(text.substr(0, static_cast<std::size_t>(at.before + 1 + at.lead)));
    out += value;
    if (at.after >= 0)
        out += text.substr(static_cast<std::size_t>(at.after));
    return out;
}

} // namespace

ValueAtCaret FindValueAt(std::u16string_view text, int position)
{
    ValueAtCaret at;
    const int size = static_cast<int>(text.size());
    position = std::clamp(position, 0, size);
    for (int i = position - 1; i >= 0; --i) {
        if (IsSeparator(text[static_cast<std::size_t>(i)])) {
            at.before = i;
            break;
        }
    }
    for (int i = position; i < size; ++i) {
        if (IsSeparator(text[static_cast<std::size_t>(i)])) {
            at.after = i;
            break;
        }
    }
    const int from = at.before + 1;
    const int to = at.after >= 0 ? at.after : size;
    std::u16string_view value = text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    while (!value.empty() && IsBlank(value.front())) {
        value.remove_prefix(1);
        ++at.lead;
    }
    at.value = std::u16string(value);
    return at;
}

CompletionResult CompleteLookupValue(std::u16string_view text, int start, const std::vector<std::u16string>& values)
{
    CompletionResult result{std::u16string(text), start, start, false};
    if (start <= 0)
        return result;
    const ValueAtCaret at = FindValueAt(text, start);
    if (at.value.empty())
        return result;
    for (const std::u16string& value : values) {
        if (!value.starts_with(at.value))
            continue;
        result.text = Splice(text, at, value);
        result.selEnd = at.ValueStart() + static_cast<int>(value.size());
        result.selStart = std::min(start, result.selEnd);
        result.completed = true;
        return result;
    }
    return result;
}

std::u16string NormalizeKeywordKey(std::u16string_view value)
{
    std::u16string key(value);
    for (;;) {
        std::size_t at = key.find(u" <");
        if (at == std::u16string::npos)
            at = key.find(u"< ");
        if (at == std::u16string::npos)
            break;
        key.replace(at, 2, u"<");
    }
    return key;
}

bool IsForbiddenKeywordChar(char16_t c)
{
    return std::u16string_view(u"\"*/:>?\\|").find(c) != std::u16string_view::npos;
}

bool KeywordNameLess(std::u16string_view a, std::u16string_view b) { return Fold(a) < Fold(b); }

KeywordCompletion CompleteKeyword(std::u16string_view text, int start, int end, bool allowCompletion,
                                  const std::vector<std::u16string>& names)
{
    KeywordCompletion result;
    result.text = std::u16string(text);
    result.selStart = start;
    result.selEnd = start;
    const ValueAtCaret at = FindValueAt(text, start);
    const std::u16string key = NormalizeKeywordKey(at.value);
    if (!key.empty()) {
        const std::u16string foldedKey = Fold(key);
        // Each match is folded once for the ordering, into one buffer: a short name's own string
        // would be an allocation per match and per move while sorting. What every match begins
        // with is skipped (the typed key and often more), and the next four characters, packed in
        // a number, order most pairs in one comparison. Equal folded names keep the given order.
        struct FoldedMatch {
            std::uint64_t head;
            std::size_t from, size, index;
        };
        std::u16string folded;
        std::vector<FoldedMatch> matches;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (!StartsWithFolded(names[i], foldedKey, key.size()))
                continue;
            const std::size_t from = folded.size();
            AppendFolded(folded, names[i]);
            matches.push_back({0, from, folded.size() - from, i});
        }
        std::size_t shared = matches.empty() ? 0 : matches.front().size;
        for (const FoldedMatch& match : matches) {
            std::size_t same = 0;
            const std::size_t most = std::min(shared, match.size);
            const std::size_t first = matches.front().from;
            while (same < most && folded[first + same] == folded[match.from + same])
                ++same;
            shared = same;
        }
        for (FoldedMatch& match : matches) {
            // A missing character counts as the smallest: a tie is settled by the whole names.
            for (std::size_t i = shared; i < shared + 4; ++i)
                match.head = (match.head << 16) | (i < match.size ? folded[match.from + i] : 0u);
            match.from += shared;
            match.size -= shared;
        }
        const std::u16string_view all(folded);
        std::sort(matches.begin(), matches.end(), [all](const FoldedMatch& a, const FoldedMatch& b) {
            if (a.head != b.head)
                return a.head < b.head;
            const int order = all.substr(a.from, a.size).compare(all.substr(b.from, b.size));
            return order != 0 ? order < 0 : a.index < b.index;
        });
        result.list.reserve(matches.size());
        for (const FoldedMatch& match : matches)
            result.list.push_back(names[match.index]);
    }
    if (result.list.empty())
        return result;
    if (!allowCompletion) {
        result.selEnd = std::max(start, end);
        return result;
    }
    // The user's characters keep their case; only the missing rest is added.
    const std::u16string& proposal = result.list.front();
    const std::u16string rest = proposal.size() > key.size() ? proposal.substr(key.size()) : std::u16string();
    result.text = Splice(text, at, at.value + rest);
    result.selStart = start;
    result.selEnd = at.ValueStart() + static_cast<int>(at.value.size() + rest.size());
    result.proposed = true;
    return result;
}

CompletionResult InsertChosenValue(std::u16string_view text, int start, std::u16string_view chosen)
{
    const ValueAtCaret at = FindValueAt(text, start);
    CompletionResult result;
    result.text = Splice(text, at, chosen);
    result.selStart = std::min(start, at.ValueStart() + static_cast<int>(chosen.size()));
    result.selEnd = at.ValueStart() + static_cast<int>(chosen.size());
    result.completed = true;
    return result;
}

CompletionResult RemoveSelection(std::u16string_view text, int start, int end)
{
    const int size = static_cast<int>(text.size());
    start = std::clamp(start, 0, size);
    end = std::clamp(end, start, size);
    CompletionResult result;
    result.text = std::u16string(text.substr(0, static_cast<std::size_t>(start)));
    result.text += text.substr(static_cast<std::size_t>(end));
    result.selStart = result.selEnd = start;
    return result;
}

QRect PlaceCompletionList(const QRect& workArea, const QRect& editor, int scrollBarHeight,
                          const std::function<QSize(QSize)>& needed)
{
    const int availableWidth = workArea.right() + 1 - editor.left();
    const int below = workArea.bottom() + 1 - (editor.bottom() + 1) - scrollBarHeight - 5;
    int width = 0;
    int height = 0;
    int top = 0;
    if (below >= 150) {
        const QSize want = needed(QSize(availableWidth, below));
        width = std::min(want.width(), availableWidth - 5);
        height = std::min(want.height(), below);
        top = editor.bottom() + 1 + 5;
    } else {
        const int above = editor.top() - workArea.top() - scrollBarHeight - 5;
        const QSize want = needed(QSize(availableWidth, above));
        width = std::min(want.width(), availableWidth - 5);
        height = std::max(0, std::min(want.height(), above));
        top = editor.top() - height - scrollBarHeight - 5;
    }
    return QRect(editor.left(), top, std::max(0, width), height + scrollBarHeight);
}

std::u16string FormatValuesAsRichText(std::u16string_view text,
                                      const std::function<bool(std::u16string_view)>& isPartial)
{
    std::vector<widgets::RichTextRun> runs;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t stop = std::min(text.find_first_of(kValueSeparators, at), text.size());
        const std::u16string_view value = text.substr(at, stop - at);
        const std::u16string_view core = Trim(value);
        if (isPartial && !core.empty() && isPartial(core)) {
            // Only the value leans; the blanks around it stay upright.
            const std::size_t lead = static_cast<std::size_t>(core.data() - value.data());
            runs.push_back({std::u16string(value.substr(0, lead)), false});
            runs.push_back({std::u16string(core), true});
            runs.push_back({std::u16string(value.substr(lead + core.size())), false});
        } else {
            runs.push_back({std::u16string(value), false});
        }
        if (stop < text.size())
            runs.push_back({std::u16string(1, text[stop]), false});
        at = stop + 1;
    }
    return widgets::WriteRichTextSubset(runs);
}

} // namespace orquil::editors
