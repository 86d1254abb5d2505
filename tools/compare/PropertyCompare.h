#pragma once
// The compared properties of the images: the TAB-separated plain text of one image, its caption
// with every value that differs from another shown image's value at the same position in bold,
// and the label and value rows of the properties panel.
//
// Captions are kept as rich text of a small subset ({\rtf1, \b, \b0, \uN?, \\, \{, \}). File
// names and metadata are outside input: every token is escaped for that subset only when the
// caption is made, after the text was cut, so nothing from a file can change the markup and the
// plain texts stay as the file has them.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orquil::compare {

/// What one place shows (the seven switches of a caption template's place).
struct LabelSwitches {
    bool fileName = true;
    bool fileSize = true;
    bool dimensions = true;
    bool type = true;
    bool date = true;
    bool fieldNames = true;
    bool metadata = true;
};

/// The five basic values of an entry, formatted; empty when unknown.
struct BasicValues {
    std::u16string name;
    std::u16string size;
    std::u16string dimensions;
    std::u16string type;
    std::u16string date;
};

inline constexpr std::size_t kInfoTextLimit = 1024;

/// The type text without the product word and the file-kind word around the format's name.
std::u16string BareTypeText(std::u16string type, std::u16string_view productWord, std::u16string_view kindWord);

/// Name, dimensions, type, size and date each followed by a TAB (a switched-off value leaves its
/// TAB), then the expanded metadata template (TAB separated) when shown; cut to 1024 characters.
std::u16string BuildPlainInfo(const BasicValues& values, const LabelSwitches& show, std::u16string_view metadata);

/// Splits at any of the separators, skipping empty tokens; an empty separator set gives the
/// whole text as one token.
std::vector<std::u16string> SplitTokens(std::u16string_view text, std::u16string_view separators);

/// Escapes a token for the caption's rich text: \\, \{, \}, and \uN? for every character outside
/// printable ASCII (control characters included).
std::u16string EscapeRtf(std::u16string_view text);

/// The caption of `own`: "{\rtf1 " then " token " for each token, bold ("\b token \b0") where
/// any of the others has a different token at that position, then " }".
std::u16string HighlightDifferences(const std::u16string& own, const std::vector<std::u16string>& others,
                                    std::u16string_view separators = u"\t");

/// The caption with one more line at its end: the line is escaped like a token and starts after a
/// line separator, so it wraps on its own under the compared values.
std::u16string AppendCaptionLine(const std::u16string& caption, std::u16string_view line);

/// One run of caption text.
struct CaptionRun {
    std::u16string text;
    bool bold = false;
    bool operator==(const CaptionRun&) const = default;
};

/// Reads a caption made by HighlightDifferences; nothing for text outside the subset.
std::optional<std::vector<CaptionRun>> ParseCaptionRtf(std::u16string_view rtf);

/// The panel's rows of one group: a token ending in a colon is a label, any other a value under
/// the pending label; two labels in a row give the first an empty value, as does a label at the
/// end. `endsWithLabel` tells that the last row came from such a final label.
struct PanelRow {
    std::u16string label;
    std::u16string value;
    bool operator==(const PanelRow&) const = default;
};
std::vector<PanelRow> ParsePanelText(std::u16string_view text, bool* endsWithLabel = nullptr);

/// The panel's basic group: for each shown value its label, TAB, value, TAB; cut to 1024.
std::u16string BuildPanelBasicText(const BasicValues& values, const LabelSwitches& show,
                                   const std::u16string (&labels)[5]);

} // namespace orquil::compare
