/*
 * Decides what the metadata editing commands do to a selection, leaving the dialogs and the
 * storing to the caller. For keywords, JoinKeywordText makes the line to edit, SplitKeywordText
 * reads it back, and DiffKeywords turns the two lists into additions and removals. Captions are
 * asked for in a loop driven by callbacks, and the rest are small tests on one entry or a
 * selection.
 */
#include "manage/MetadataEditSteps.h"

#include <QString>

#include <algorithm>

namespace orquil::browser {

// Example: hasIptc false and hasExif true for a non-RAW "BMP" leave both boxes clear and locked.
// With hasExif empty, the format is not looked at and the EXIF box stays ticked.
CopyMetadataChoice CopyMetadataStartChoice(std::optional<bool> hasIptc, std::optional<bool> hasExif, bool isRaw,
                                           std::string_view formatCode)
{
    CopyMetadataChoice choice;
    if (hasIptc)
        choice.iptc = *hasIptc;
    if (hasExif) {
        const bool kept = formatCode == "PSD" || formatCode == "PNG" || formatCode == "JPG" || formatCode == "TIFF";
        choice.exif = *hasExif && (isRaw || kept);
    }
    choice.iptcEnabled = choice.iptc;
    choice.exifEnabled = choice.exif;
    return choice;
}

int DescribeEntries(std::size_t count, const std::function<CaptionRequest(std::size_t)>& request,
                    const std::function<CaptionAnswer(const CaptionRequest&)>& ask,
                    const std::function<void(std::size_t, const std::u16string&)>& setCaption)
{
    int asked = 0;
    for (std::size_t i = 0; i < count; ++i) {
        CaptionRequest question = request(i);
        // Overrides whatever the request callback put in this field.
        question.offerApplyToAll = i == 0 && count > 1;
        ++asked;
        const CaptionAnswer answer = ask(question);
        // Captions accepted before the cancel stay set: with three entries, OK then Cancel sets
        // the first and returns 2.
        if (!answer.ok)
            break;
        if (question.offerApplyToAll && answer.applyToAll) {
            // Starts at 0 because the first entry's own caption has not been set yet.
            for (std::size_t j = 0; j < count; ++j)
                setCaption(j, answer.text);
            break;
        }
        setCaption(i, answer.text);
    }
    return asked;
}

namespace {

// The carriage return counts as a blank, so text with CR LF breaks, split at the LF, leaves no
// stray CR on a path.
std::u16string Trimmed(std::u16string_view text)
{
    const auto space = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end && space(text[start]))
        ++start;
    while (end > start && space(text[end - 1]))
        --end;
    return std::u16string(text.substr(start, end - start));
}

bool SameNoCase(const std::u16string& a, const std::u16string& b)
{
    return QString::fromStdU16String(a).compare(QString::fromStdU16String(b), Qt::CaseInsensitive) == 0;
}

bool ContainsNoCase(const std::vector<std::u16string>& list, const std::u16string& item)
{
    return std::any_of(list.begin(), list.end(), [&](const std::u16string& other) { return SameNoCase(other, item); });
}

} // namespace

// Example: "Sea; sea;\r\nBoats|Red;" gives "Sea" and "Boats|Red". The first spelling of a repeated
// path is the one kept, and blanks around "|" inside a path are left alone.
std::vector<std::u16string> SplitKeywordText(std::u16string_view text)
{
    std::vector<std::u16string> paths;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(u";\n", start);
        if (end == std::u16string_view::npos)
            end = text.size();
        std::u16string path = Trimmed(text.substr(start, end - start));
        if (!path.empty() && !ContainsNoCase(paths, path))
            paths.push_back(std::move(path));
        // When no separator is left, end is the text's size, so this steps past it and ends the
        // loop.
        start = end + 1;
    }
    return paths;
}

std::u16string JoinKeywordText(const std::vector<std::u16string>& paths)
{
    std::u16string text;
    for (const std::u16string& path : paths) {
        if (!text.empty())
            text += u"; ";
        text += path;
    }
    return text;
}

// Example: shared "Sea", "Sun" edited to "sea", "Moon" adds "Moon" and removes "Sun"; the change
// of case alone is no edit.
KeywordEdit DiffKeywords(const std::vector<std::u16string>& shared, const std::vector<std::u16string>& edited)
{
    KeywordEdit edit;
    for (const std::u16string& path : edited)
        if (!ContainsNoCase(shared, path))
            edit.add.push_back(path);
    for (const std::u16string& path : shared)
        if (!ContainsNoCase(edited, path))
            edit.remove.push_back(path);
    return edit;
}

bool CanRestoreOriginal(const std::vector<RestoreCandidate>& entries)
{
    return std::any_of(entries.begin(), entries.end(), [](const RestoreCandidate& entry) {
        return !entry.inArchive && (entry.hasOriginal || entry.developed);
    });
}

bool TakesRestoreDeveloped(const RestoreCandidate& entry)
{
    return entry.isImage && !entry.isMediaFile && entry.editable && entry.developed && entry.hasOriginal;
}

// Skips neither blanks nor a sign, unlike OrientationAllowsAutoRotate: "6x" gives 6, while " 6"
// and "-1" give 0. The bound is tested before each digit is added, so the value stays at or below
// 999999 and cannot overflow.
int OrientationFromText(std::u16string_view text)
{
    int value = 0;
    for (std::size_t i = 0; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && value < 100000; ++i)
        value = value * 10 + (text[i] - u'0');
    return value;
}

} // namespace orquil::browser
