#pragma once
// The per-item decisions of the frame's metadata editing commands (copy and paste metadata,
// captions, keywords, restoring originals), apart from the frame so that each
// rule can be checked on its own.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orquil::browser {

// ---- Copy metadata ----
/// The three boxes of the copy dialog and whether the IPTC and EXIF boxes may be changed.
struct CopyMetadataChoice {
    bool iptc = true;
    bool catalogue = true;
    bool exif = true;
    bool iptcEnabled = true;
    bool exifEnabled = true;
    bool operator==(const CopyMetadataChoice&) const = default;
};
/// The dialog's starting boxes. hasIptc and hasExif are empty when the query failed (the box then
/// stays ticked). EXIF stays ticked only for RAW pictures and the formats "PSD", "PNG", "JPG" and
/// "TIFF"; a box that starts clear cannot be ticked.
CopyMetadataChoice CopyMetadataStartChoice(std::optional<bool> hasIptc, std::optional<bool> hasExif, bool isRaw,
                                           std::string_view formatCode);

// ---- Describe ----
struct CaptionRequest {
    std::u16string caption;
    std::u16string name;
    /// The apply-to-all box shows only for the first of several entries.
    bool offerApplyToAll = false;
};
struct CaptionAnswer {
    bool ok = false;
    std::u16string text;
    bool applyToAll = false;
};
/// Asks for each entry's caption in turn: Cancel stops, OK sets that entry's caption (or, with
/// apply-to-all, every entry's) and goes on. Answers how many entries were asked.
int DescribeEntries(std::size_t count, const std::function<CaptionRequest(std::size_t)>& request,
                    const std::function<CaptionAnswer(const CaptionRequest&)>& ask,
                    const std::function<void(std::size_t, const std::u16string&)>& setCaption);

// ---- Keywords ----
/// Keyword paths typed in one line: split at ";" and line breaks, each trimmed, empty ones and
/// repeats (without case) dropped, in the order typed.
std::vector<std::u16string> SplitKeywordText(std::u16string_view text);
/// The keyword paths joined as the editor shows them.
std::u16string JoinKeywordText(const std::vector<std::u16string>& paths);
/// What a keyword edit changes: the paths to add to every entry and those to take off every
/// entry (the shared ones the user removed). Paths compare without case.
struct KeywordEdit {
    std::vector<std::u16string> add;
    std::vector<std::u16string> remove;
};
KeywordEdit DiffKeywords(const std::vector<std::u16string>& shared, const std::vector<std::u16string>& edited);

// ---- Restoring ----
/// One selected entry as the restore commands see it.
struct RestoreCandidate {
    bool isImage = true;
    bool isMediaFile = false;
    bool editable = false; ///< not RAW and an encoder writes its format
    bool developed = false;
    bool hasOriginal = false;
    bool inArchive = false;
};
/// Restore original is offered when some entry outside an archive keeps an original or is developed.
bool CanRestoreOriginal(const std::vector<RestoreCandidate>& entries);
/// Restore developed takes the editable, developed images that keep their original.
bool TakesRestoreDeveloped(const RestoreCandidate& entry);

// ---- Automatic rotation ----
/// The orientation field's text as the update rule reads it: a decimal number at its start, 0
/// without leading digits.
int OrientationFromText(std::u16string_view text);

} // namespace orquil::browser
