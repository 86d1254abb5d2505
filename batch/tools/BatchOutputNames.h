#pragma once
// Output file names of the batch tools and the batch engine: the name template engine with its
// letter numbers, case modes and search and replace, and the free-name helpers.

#include "filemodel/DirEntryRefCountPtr.h"

#include <cstdint>
#include <functional>
#include <string>

/// What the template engine needs for metadata tokens. Without an expander, tokens stay as
/// written and no character is replaced.
struct OutputNameContext {
    std::function<std::u16string(const std::u16string& name, const DirEntryRefCountPtr& entry)> expandTokens;
};

enum NameCaseMode : int {
    NAME_CASE_NONE = 0,
    NAME_CASE_BASE_LOWER = 1,
    NAME_CASE_EXTENSION_LOWER = 2,
    NAME_CASE_ALL_LOWER = 3,
    NAME_CASE_BASE_UPPER = 4,
    NAME_CASE_EXTENSION_UPPER = 5,
    NAME_CASE_ALL_UPPER = 6,
};

/// Appends the name built from the template to output. "#" runs are the number (decimal digits
/// or letters, the run's length a minimum width), "*" the source name without its extension,
/// "\" copies the next character. The source's extension is added when the template has no ".";
/// a template ending in "." gives a name without extension.
void BuildOutputFileName(const OutputNameContext* context, const std::u16string& sourceName,
                         const std::u16string& nameTemplate, std::int64_t number, int caseMode,
                         std::u16string& output, bool digits, bool replaceOn = false,
                         const std::u16string& search = {}, const std::u16string& replacement = {},
                         bool caseSensitive = false, const DirEntryRefCountPtr& entry = {});

void ApplyNameCase(std::u16string& name, int caseMode);
/// Base 26 with "A" = 0, padded on the left with "A" to at least width letters.
std::u16string FormatLetterNumber(int width, std::int64_t number);
std::int64_t ParseLetterNumber(const std::u16string& text);
int LetterDigitsNeeded(std::int64_t number);
/// What a letter-number box keeps of the typed text: small letters raised, every other character
/// dropped; caret, when given, moves to stay after the same kept characters.
std::u16string UpperLettersOnly(const std::u16string& text, int* caret = nullptr);
std::u16string ReplaceNoCase(const std::u16string& text, const std::u16string& search,
                             const std::u16string& replacement);
/// "_" and n before the name's last ".", or at the end when it has none.
std::u16string InsertNumberSuffix(const std::u16string& name, int n);
/// Characters a file name may not hold become "-".
std::u16string ReplaceInvalidNameCharacters(const std::u16string& name);

/// When path exists, the first free name of the name, "_", a number from 2 and the extension
/// (the bundle's pattern 695); the path itself when it is free. A name over a file name's 255
/// bytes loses characters from its end, never all of them. Empty when no number up to 9999 is
/// free or no such name fits.
std::u16string FindFreeNumberedName(const std::u16string& path);

/// Whether a file or folder exists at the path.
bool PathExists(const std::u16string& path);
