#pragma once
// The small part of rich text the program writes itself (merged value lists, escaped typed text):
// "{\rtf1", "\i" and "\i0", the escapes "\\", "\{" and "\}", and "\uN?" for any other character.
// Other control words are skipped; text that is not rich text is shown as it stands. The writer
// gives back what the reader understands.

#include <string>
#include <string_view>
#include <vector>

class QTextEdit;

namespace orquil::widgets {

struct RichTextRun {
    std::u16string text;
    bool italic = false;
    friend bool operator==(const RichTextRun&, const RichTextRun&) = default;
};

/// True when the text starts with "{\rtf".
bool IsRichText(std::u16string_view text);
/// The runs of the text, neighbours of one style joined; plain text gives one upright run.
std::vector<RichTextRun> ParseRichTextSubset(std::u16string_view text);
/// The text with every backslash doubled and a backslash before each brace.
std::u16string EscapeRichText(std::u16string_view text);
/// The runs as rich text the reader gives back unchanged: "{\rtf1 ", "\i " and "\i0 " around
/// italic runs, the escapes, and "\uN?" for every character above 127.
std::u16string WriteRichTextSubset(const std::vector<RichTextRun>& runs);
/// Every UTF-16 unit above 127 as "\uN?" (N unsigned), the rest as it stands.
std::u16string ToAsciiRichText(std::u16string_view text);

/// Replaces the edit's content by the runs of the text in its current font.
void SetRichTextSubset(QTextEdit& edit, std::u16string_view text);

} // namespace orquil::widgets
