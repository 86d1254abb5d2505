/*
 * Builds output file names from a template and finds free names beside existing files.
 * BuildOutputFileName expands the template first, then the metadata tokens, adds the extension,
 * searches and replaces, and changes the case last, so each step works on the result of the ones
 * before it. ParseLetterNumber reverses FormatLetterNumber for numbers from 0 up, with A as the
 * digit 0. FindFreeNumberedName tests its candidates with PathExists and returns a name without
 * creating the file.
 */
#include "batch/tools/BatchOutputNames.h"

#include "platform/base/CString.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

namespace {

// FindFreeNumberedName puts the base name for %1, the number for %2 and the extension with its dot
// for %3.
constexpr unsigned kNumberedNamePattern = 695;
// A file name's limit on Linux file systems.
constexpr std::size_t kMaxNameBytes = 255;
// ReplaceNoCase leaves matches alone that start at this index or later, counted in the text as
// changed so far.
constexpr std::size_t kReplaceLimit = 520;

std::u16string Upper(const std::u16string& text)
{
    CString copy(text);
    copy.MakeUpper();
    return copy.Str();
}

std::u16string Lower(const std::u16string& text) { return orquil::text::ToLower(text); }

std::u16string Decimal(std::int64_t number, int width)
{
    // The clamp below keeps the padded number inside this buffer. Width 3 turns 7 into 007; a
    // number longer than the width is written in full.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%0*lld", std::clamp(width, 0, 40), static_cast<long long>(number));
    return orquil::text::Utf8ToUtf16(buffer);
}

/// Where the text's last character starts (a surrogate pair is one); 0 for one character or none.
std::size_t StartOfLastCharacter(const std::u16string& text)
{
    if (text.size() < 2)
        return 0;
    std::size_t at = text.size() - 1;
    // A low surrogate behind a high one belongs to the same character, so a cut at this index
    // takes both and leaves no half pair.
    if (text[at] >= 0xDC00 && text[at] <= 0xDFFF && text[at - 1] >= 0xD800 && text[at - 1] <= 0xDBFF)
        --at;
    return at;
}

} // namespace

// Raises a power of 26 until it passes the number: 25 needs 1 letter, 26 needs 2. Zero and
// negative numbers give 0, for which FormatLetterNumber still writes one letter.
int LetterDigitsNeeded(std::int64_t number)
{
    if (number < 1)
        return 0;
    int k = 0;
    std::int64_t power = 1;
    while (number >= power && k < 14) {
        power *= 26;
        ++k;
    }
    return k;
}

std::u16string FormatLetterNumber(int width, std::int64_t number)
{
    // The needed letters win over a smaller width, so no leading digit is lost; 264 limits only
    // the padding, as the needed count stays within 14.
    const int count = std::min(std::max(width, LetterDigitsNeeded(number)), 264);
    std::u16string letters(static_cast<std::size_t>(std::max(count, 1)), u'A');
    std::int64_t value = std::max<std::int64_t>(number, 0);
    // Digits are filled in from the right and the rest stays A: width 3 and number 27 give ABB,
    // since 27 is 1 * 26 + 1.
    for (std::size_t i = letters.size(); i-- > 0 && value > 0;) {
        letters[i] = static_cast<char16_t>(u'A' + value % 26);
        value /= 26;
    }
    return letters;
}

// Expects capital letters only, the form UpperLettersOnly returns. BA gives 1 * 26 + 0 = 26,
// leading A letters add nothing, and an empty text gives 0.
std::int64_t ParseLetterNumber(const std::u16string& text)
{
    std::int64_t value = 0;
    for (char16_t c : text)
        value = value * 26 + (c - u'A');
    return value;
}

std::u16string UpperLettersOnly(const std::u16string& text, int* caret)
{
    std::u16string kept;
    int keptBeforeCaret = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        if (c < u'A' || c > u'Z')
            continue;
        kept += c;
        // Compares with the caret's old value, which is therefore overwritten only after the loop.
        // For a1b with the caret at 2 the kept text is AB and the caret becomes 1.
        if (caret != nullptr && static_cast<int>(i) < *caret)
            ++keptBeforeCaret;
    }
    if (caret != nullptr)
        *caret = keptBeforeCaret;
    return kept;
}

std::u16string ReplaceNoCase(const std::u16string& text, const std::u16string& search,
                             const std::u16string& replacement)
{
    if (search.empty())
        return text;
    std::u16string result = text;
    std::u16string lowered = Lower(text);
    const std::u16string needle = Lower(search);
    std::size_t at = lowered.find(needle);
    while (at != std::u16string::npos && at < kReplaceLimit) {
        // Both strings get the same edit, so that an index found in the lowered copy still fits
        // the result. The search goes on behind the inserted text, so a replacement that contains
        // the search text is not replaced again.
        lowered.replace(at, needle.size(), replacement);
        result.replace(at, needle.size(), replacement);
        at = lowered.find(needle, at + replacement.size());
    }
    return result;
}

void ApplyNameCase(std::u16string& name, int caseMode)
{
    if (caseMode == NAME_CASE_ALL_LOWER) {
        name = Lower(name);
        return;
    }
    if (caseMode == NAME_CASE_ALL_UPPER) {
        name = Upper(name);
        return;
    }
    if (caseMode == NAME_CASE_NONE)
        return;
    // The last dot splits the name: a.b.JPG has the base a.b and the extension JPG.
    const std::size_t dot = name.rfind(u'.');
    std::u16string base = dot == std::u16string::npos ? name : name.substr(0, dot);
    std::u16string extension = dot == std::u16string::npos ? std::u16string() : name.substr(dot + 1);
    switch (caseMode) {
    case NAME_CASE_BASE_LOWER:
        base = Lower(base);
        break;
    case NAME_CASE_EXTENSION_LOWER:
        extension = Lower(extension);
        break;
    case NAME_CASE_BASE_UPPER:
        base = Upper(base);
        break;
    case NAME_CASE_EXTENSION_UPPER:
        extension = Upper(extension);
        break;
    default:
        return;
    }
    // The split took the dot away, and it comes back only with an extension, so a name ending in a
    // dot loses it in these modes.
    name = extension.empty() ? base : base + u'.' + extension;
}

// Swaps one character for one, so a/b:c becomes a-b-c. It takes a bare name; the slashes of a path
// would be changed too.
std::u16string ReplaceInvalidNameCharacters(const std::u16string& name)
{
    std::u16string result = name;
    for (char16_t& c : result)
        if (c < 0x20 || c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' ||
            c == u'>' || c == u'|')
            c = u'-';
    return result;
}

void BuildOutputFileName(const OutputNameContext* context, const std::u16string& sourceName,
                         const std::u16string& nameTemplate, std::int64_t number, int caseMode,
                         std::u16string& output, bool digits, bool replaceOn, const std::u16string& search,
                         const std::u16string& replacement, bool caseSensitive, const DirEntryRefCountPtr& entry)
{
    // No printf-style pass follows, so a "%" of the source stays a single "%".
    const std::u16string& source = sourceName;
    // With digits on, the template img_*_##, the source cat.png and the number 7 give img_cat_07;
    // the template has no dot, so .png follows.
    std::u16string name;
    for (std::size_t i = 0; i < nameTemplate.size();) {
        const char16_t c = nameTemplate[i];
        if (c == u'#') {
            std::size_t run = 0;
            while (i + run < nameTemplate.size() && nameTemplate[i + run] == u'#')
                ++run;
            name += digits ? Decimal(number, static_cast<int>(run)) : FormatLetterNumber(static_cast<int>(run), number);
            i += run;
        } else if (c == u'*') {
            name += source;
            const std::size_t dot = name.rfind(u'.');
            if (dot != std::u16string::npos)
                name.erase(dot);
            ++i;
        } else if (c == u'\\') {
            // A lone backslash at the end copies nothing.
            if (i + 1 < nameTemplate.size())
                name += nameTemplate[i + 1];
            // Steps over the backslash and the copied character, so an escaped # or * is not
            // expanded.
            i += 2;
        } else {
            name += c;
            ++i;
        }
    }
    // Expanded values may hold slashes or colons, so the replacement must come after the
    // expansion.
    if (context != nullptr && context->expandTokens)
        name = ReplaceInvalidNameCharacters(context->expandTokens(name, entry));
    // The template decides here, not the built name: a dot that came in with a token value does
    // not keep the source's extension away.
    const std::size_t templateDot = nameTemplate.rfind(u'.');
    if (templateDot == std::u16string::npos) {
        const std::size_t sourceDot = sourceName.rfind(u'.');
        if (sourceDot != std::u16string::npos) {
            std::u16string extension = sourceName.substr(sourceDot);
            if (caseMode == NAME_CASE_EXTENSION_LOWER)
                extension = Lower(extension);
            else if (caseMode == NAME_CASE_EXTENSION_UPPER)
                extension = Upper(extension);
            name += extension;
        }
    } else if (templateDot + 1 == nameTemplate.size() && !name.empty()) {
        name.pop_back();
    }
    // Works on the full name, so the search text can match in the extension as well.
    if (replaceOn && !search.empty()) {
        if (caseSensitive) {
            for (std::size_t at = name.find(search); at != std::u16string::npos;
                 at = name.find(search, at + replacement.size()))
                name.replace(at, search.size(), replacement);
        } else {
            name = ReplaceNoCase(name, search, replacement);
        }
    }
    ApplyNameCase(name, caseMode);
    // Appended, so a folder that the caller already put into output stays in front.
    output += name;
}

std::u16string InsertNumberSuffix(const std::u16string& name, int n)
{
    const std::u16string suffix = u"_" + orquil::text::Utf8ToUtf16(std::to_string(n));
    const std::size_t dot = name.rfind(u'.');
    if (dot == std::u16string::npos)
        return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

bool PathExists(const std::u16string& path)
{
    struct stat info {};
    // lstat does not follow links, so a link whose target is gone still counts as existing. A
    // failing call gives false whatever its reason.
    return !path.empty() && ::lstat(orquil::text::Utf16ToUtf8(path).c_str(), &info) == 0;
}

std::u16string FindFreeNumberedName(const std::u16string& path)
{
    if (!PathExists(path))
        return path;
    const std::size_t slash = path.rfind(u'/');
    const std::size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind(u'.');
    // A dot that starts the name begins no extension: .profile is all base.
    const bool hasExtension = dot != std::u16string::npos && dot > nameStart;
    const std::u16string folder = path.substr(0, nameStart);
    std::u16string base = path.substr(nameStart, (hasExtension ? dot : path.size()) - nameStart);
    const std::u16string extension = hasExtension ? path.substr(dot) : std::u16string();
    std::u16string pattern = orquil::lang::LoadString(kNumberedNamePattern);
    // Without %2 each try would give the same name, and without %1 the base would be lost, so a
    // pattern lacking either is not used.
    if (pattern.find(u"%1") == std::u16string::npos || pattern.find(u"%2") == std::u16string::npos)
        pattern = u"%1_%2%3";
    for (int n = 2; n <= 9999; ++n) {
        const std::u16string number = orquil::text::Utf8ToUtf16(std::to_string(n));
        // Each number starts again from the full base, as the cut depends on the number's length.
        // With .jpg and the pattern %1_%2%3, a base of 300 ASCII letters keeps 249 of them for _2
        // and 248 for _10.
        std::u16string shortened = base;
        std::u16string name;
        do {
            // One pass over the pattern, so a "%2" inside the name is never taken for the number.
            name.clear();
            for (std::size_t i = 0; i < pattern.size(); ++i) {
                if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] >= u'1' && pattern[i + 1] <= u'3') {
                    name += pattern[i + 1] == u'1' ? shortened : pattern[i + 1] == u'2' ? number : extension;
                    ++i;
                } else {
                    name += pattern[i];
                }
            }
            // Only the limit on one name shortens it, a whole character at a time, never to nothing.
            const std::size_t cut = StartOfLastCharacter(shortened);
            if (orquil::text::Utf16ToUtf8(name).size() <= kMaxNameBytes || cut == 0)
                break;
            shortened.erase(cut);
        } while (true);
        // The number and extension alone are too long: no name can be written.
        if (orquil::text::Utf16ToUtf8(name).size() > kMaxNameBytes)
            return {};
        const std::u16string candidate = folder + name;
        if (!PathExists(candidate))
            return candidate;
    }
    return {};
}
