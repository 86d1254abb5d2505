#pragma once
// Completion of the value under the caret as plain functions of the text, the selection and the
// offered values, so the editors only apply what these answer. A value is the text between two
// separators (comma or semicolon); the text before the first and after the last counts too.

#include <QRect>
#include <QSize>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orquil::editors {

inline constexpr std::u16string_view kValueSeparators = u",;";

struct ValueAtCaret {
    int before = -1;   // the separator before the value, -1 without one
    int after = -1;    // the separator at or after the caret, -1 without one
    int lead = 0;      // blanks at the start of the value
    std::u16string value; // the value without its leading blanks
    int ValueStart() const { return before + 1 + lead; }
};

/// The value around the position.
ValueAtCaret FindValueAt(std::u16string_view text, int position);

struct CompletionResult {
    std::u16string text;
    int selStart = 0;
    int selEnd = 0;
    bool completed = false; // a proposal was put in and selected
};

/// The lookup-value completion of a change with the caret at `start`: the first value, in the
/// given order, that begins with the typed value (letter case kept) replaces it and its rest is
/// selected; otherwise the text stays and the caret goes to `start`.
CompletionResult CompleteLookupValue(std::u16string_view text, int start, const std::vector<std::u16string>& values);

/// The typed keyword as the display names are matched: blanks around "<" dropped.
std::u16string NormalizeKeywordKey(std::u16string_view value);
/// Characters a keyword cannot hold; "<" is allowed (it separates a namesake's parents).
bool IsForbiddenKeywordChar(char16_t c);
/// Letter case ignored, for ordering the list.
bool KeywordNameLess(std::u16string_view a, std::u16string_view b);

struct KeywordCompletion {
    std::span<const std::u16string> list; // the matching display names, sorted without case
    std::u16string text;
    int selStart = 0;
    int selEnd = 0;
    bool proposed = false; // the rest of list[0] was added and selected
};

/// The keyword completion of changes to one editor. The names' caseless order is worked out once
/// and kept while the names given stay the same, so a keystroke only looks up the names the key
/// begins. The list of an answer stays valid until the next call.
class KeywordCompleter {
public:
    /// The names that begin with the typed key (case ignored); with completion allowed the
    /// missing rest of the first name is added after the user's own characters and selected;
    /// without, text and selection stay.
    KeywordCompletion Complete(std::u16string_view text, int start, int end, bool allowCompletion,
                               const std::vector<std::u16string>& names);

private:
    bool IsPreparedFor(const std::vector<std::u16string>& names) const;
    void Prepare(const std::vector<std::u16string>& names);
    std::u16string_view FoldedAt(std::size_t position) const;

    std::u16string m_given; // the names as last given, one after another
    std::vector<std::size_t> m_givenEnds;
    std::vector<std::u16string> m_sorted; // the same in caseless order, namesakes as given
    std::u16string m_folded;              // the sorted names folded, one after another
    std::vector<std::size_t> m_foldedEnds;
};

/// The value under the caret replaced by the chosen keyword; the keyword selected.
CompletionResult InsertChosenValue(std::u16string_view text, int start, std::u16string_view chosen);
/// The selection removed, the caret at its start.
CompletionResult RemoveSelection(std::u16string_view text, int start, int end);

/// Where the completion list goes: below the editor when at least 150 pixels remain there,
/// otherwise above. `needed` answers the size the list wants within the given bounds.
QRect PlaceCompletionList(const QRect& workArea, const QRect& editor, int scrollBarHeight,
                          const std::function<QSize(QSize)>& needed);

/// The value text as rich text: each value whose trimmed text `isPartial` accepts in italics,
/// everything escaped, separators and blanks kept.
std::u16string FormatValuesAsRichText(std::u16string_view text,
                                      const std::function<bool(std::u16string_view)>& isPartial);

} // namespace orquil::editors
