#include "properties/editors/ValueCompletion.h"

#include "platform/widgets/RichTextSubset.h"

#include <QChar>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace orquil::editors {

namespace {

bool IsSeparator(char16_t c) { return kValueSeparators.find(c) != std::u16string_view::npos; }
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Each character folds on its own, as Qt folds whole texts, so a text keeps its length and a name
// begins with a key exactly when its folded text begins with the folded key. A lone surrogate half
// stays as it is (Qt would turn some into U+FFFD depending on what comes before). Plain ASCII
// needs no table.
void AppendFolded(std::u16string& out, std::u16string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < 0x80) {
            out += c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1])) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, text[i + 1]));
            out += QChar::highSurrogate(folded);
            out += QChar::lowSurrogate(folded);
            ++i;
        } else if (QChar::isSurrogate(c)) {
            out += c;
        } else {
            out += static_cast<char16_t>(QChar::toCaseFolded(static_cast<char32_t>(c)));
        }
    }
}

// The order of two texts by their UTF-16 units, four at a time.
int CompareUnits(std::u16string_view a, std::u16string_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    std::size_t i = 0;
    for (; i + 4 <= common; i += 4) {
        std::uint64_t x = 0, y = 0;
        std::memcpy(&x, a.data() + i, sizeof x);
        std::memcpy(&y, b.data() + i, sizeof y);
        if (x != y) {
            const int bit =
                std::endian::native == std::endian::little ? std::countr_zero(x ^ y) : 63 - std::countl_zero(x ^ y);
            const std::size_t unit = std::endian::native == std::endian::little ? i + bit / 16 : i + 3 - bit / 16;
            return a[unit] < b[unit] ? -1 : 1;
        }
    }
    for (; i < common; ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

std::u16string Fold(std::u16string_view text)
{
    std::u16string folded;
    AppendFolded(folded, text);
    return folded;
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

void KeywordCompleter::Prepare(const std::vector<std::u16string>& names)
{
    // Each name is folded once, into one buffer: a short name's own string would be an allocation
    // per name and per move while sorting. The first four characters, packed in a number, order
    // most pairs in one comparison. Equal folded names keep the given order.
    struct FoldedName {
        std::uint64_t head;
        std::size_t from, size, index;
    };
    std::size_t total = 0;
    for (const std::u16string& name : names)
        total += name.size();
    std::u16string folded;
    folded.reserve(total);
    std::vector<FoldedName> order;
    order.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::size_t from = folded.size();
        AppendFolded(folded, names[i]);
        FoldedName name{0, from, folded.size() - from, i};
        // A missing character counts as the smallest: a tie is settled by the whole names.
        for (std::size_t c = 0; c < 4; ++c)
            name.head = (name.head << 16) | (c < name.size ? folded[from + c] : 0u);
        order.push_back(name);
    }
    const std::u16string_view all(folded);
    std::sort(order.begin(), order.end(), [all](const FoldedName& a, const FoldedName& b) {
        if (a.head != b.head)
            return a.head < b.head;
        const std::size_t skip = std::min({std::size_t{4}, a.size, b.size});
        const int compared =
            CompareUnits(all.substr(a.from + skip, a.size - skip), all.substr(b.from + skip, b.size - skip));
        return compared != 0 ? compared < 0 : a.index < b.index;
    });
    std::vector<std::u16string> sorted;
    sorted.reserve(names.size());
    std::u16string sortedFolded;
    sortedFolded.reserve(total);
    std::vector<std::size_t> ends;
    ends.reserve(names.size());
    for (const FoldedName& name : order) {
        sorted.push_back(names[name.index]);
        sortedFolded += all.substr(name.from, name.size);
        ends.push_back(sortedFolded.size());
    }
    std::u16string given;
    given.reserve(total);
    std::vector<std::size_t> givenEnds;
    givenEnds.reserve(names.size());
    for (const std::u16string& name : names) {
        given += name;
        givenEnds.push_back(given.size());
    }
    m_given = std::move(given);
    m_givenEnds = std::move(givenEnds);
    m_sorted = std::move(sorted);
    m_folded = std::move(sortedFolded);
    m_foldedEnds = std::move(ends);
}

bool KeywordCompleter::IsPreparedFor(const std::vector<std::u16string>& names) const
{
    if (names.size() != m_givenEnds.size())
        return false;
    // Read at every keystroke: the differences are gathered and looked at once per name, eight
    // bytes at a time, which a call to memcmp per short name would not beat.
    const char16_t* given = m_given.data();
    std::size_t from = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::size_t size = m_givenEnds[i] - from;
        if (names[i].size() != size)
            return false;
        const char16_t* name = names[i].data();
        std::uint64_t differ = 0;
        std::size_t at = 0;
        for (; at + 4 <= size; at += 4) {
            std::uint64_t a = 0, b = 0;
            std::memcpy(&a, name + at, sizeof a);
            std::memcpy(&b, given + from + at, sizeof b);
            differ |= a ^ b;
        }
        for (; at < size; ++at)
            differ |= static_cast<std::uint64_t>(name[at] ^ given[from + at]);
        if (differ != 0)
            return false;
        from = m_givenEnds[i];
    }
    return true;
}

std::u16string_view KeywordCompleter::FoldedAt(std::size_t position) const
{
    const std::size_t from = position == 0 ? 0 : m_foldedEnds[position - 1];
    return std::u16string_view(m_folded).substr(from, m_foldedEnds[position] - from);
}

KeywordCompletion KeywordCompleter::Complete(std::u16string_view text, int start, int end, bool allowCompletion,
                                             const std::vector<std::u16string>& names)
{
    KeywordCompletion result;
    result.text = std::u16string(text);
    result.selStart = start;
    result.selEnd = start;
    const ValueAtCaret at = FindValueAt(text, start);
    const std::u16string key = NormalizeKeywordKey(at.value);
    if (!key.empty()) {
        // The names are read afresh at every change: a changed list is ordered anew.
        if (!IsPreparedFor(names))
            Prepare(names);
        // The names that begin with the key stand together in the order.
        const std::u16string foldedKey = Fold(key);
        const std::u16string_view folded(foldedKey);
        // The first position in [low, high) whose name fails the test, the test holding for a leading run.
        const auto partition = [this](std::size_t low, std::size_t high, auto holds) {
            while (low < high) {
                const std::size_t middle = low + (high - low) / 2;
                if (holds(FoldedAt(middle)))
                    low = middle + 1;
                else
                    high = middle;
            }
            return low;
        };
        const std::size_t from = partition(0, m_sorted.size(), [&](std::u16string_view name) { return name < folded; });
        const std::size_t to =
            partition(from, m_sorted.size(), [&](std::u16string_view name) { return name.starts_with(folded); });
        result.list = std::span<const std::u16string>(m_sorted).subspan(from, to - from);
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
