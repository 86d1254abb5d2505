/*
 * Builds, splits and matches path text held in caller buffers. The templates in the unnamed
 * namespace do the work for both char and char16_t, and many exported functions only fix the
 * character type. A typical call turns its pointers into views with View, where null reads as
 * empty text, edits a local string and writes it back through CopyBounded, so source and
 * destination may be the same buffer. The two wildcard functions share MatchFrom and differ in one
 * flag. Nothing is kept between calls, so they need no order.
 */
#include "core/PathFunctions.h"

#include "platform/base/Text.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

namespace {

template <class C> constexpr C kSeparator = C('/');

// Counts characters, not bytes, and takes null as length 0, which View, Duplicate and
// CopyWideString rely on.
template <class C> std::size_t Length(const C* text)
{
    std::size_t n = 0;
    if (text)
        while (text[n])
            ++n;
    return n;
}

// Copies at most capacity - 1 characters and terminates; answers false when text was cut.
template <class C> bool CopyBounded(C* destination, std::basic_string_view<C> text, std::size_t capacity)
{
    // Without room for even the terminator nothing is written; this also keeps capacity - 1 below
    // from wrapping round.
    if (capacity == 0)
        return false;
    // With a capacity of 4, "abc" is copied whole, while "abcd" is cut to "abc" and the answer is
    // false.
    const std::size_t n = text.size() < capacity ? text.size() : capacity - 1;
    // The text may lie inside destination, as when StripQuotes works in place, so the copy must
    // allow overlap.
    if (n)
        std::memmove(destination, text.data(), n * sizeof(C));
    destination[n] = C(0);
    return n == text.size();
}

template <class C> std::basic_string_view<C> View(const C* text)
{
    return text ? std::basic_string_view<C>(text, Length(text)) : std::basic_string_view<C>();
}

template <class C> void SetTrailing(C* path, BOOL add)
{
    if (!path)
        return;
    const std::size_t n = Length(path);
    if (n == 0)
        return;
    const bool hasSeparator = path[n - 1] == kSeparator<C>;
    if (add) {
        // The separator and the terminator need n + 2 characters. A path too long for that stays
        // as it is, without the separator.
        if (!hasSeparator && n + 1 < std::size_t(MAX_PATH)) {
            path[n] = kSeparator<C>;
            path[n + 1] = C(0);
        }
    } else if (hasSeparator) {
        // One separator goes per call: "/a//" becomes "/a/".
        path[n - 1] = C(0);
    }
}

// Joins with exactly one separator between the two parts; the joined text when it fits.
template <class C> void AppendComponent(std::basic_string<C>& path, std::basic_string_view<C> component)
{
    // All leading separators go, so "/a/" and "//b" join as "/a/b". With an empty path the result
    // is "b", a relative path.
    while (!component.empty() && component.front() == kSeparator<C>)
        component.remove_prefix(1);
    // A component made only of separators adds nothing, not even one separator: "/a" and "/" give
    // "/a".
    if (component.empty())
        return;
    if (!path.empty() && path.back() != kSeparator<C>)
        path += kSeparator<C>;
    path += component;
}

template <class C> void CopyAndAppend(C* destination, const C* source, const C* component)
{
    if (!destination || !source)
        return;
    // The result is built aside and component is read before the first write, so destination may
    // be either input.
    std::basic_string<C> joined(View(source));
    if (component)
        AppendComponent(joined, View(component));
    // A joined path that does not fit falls back to the source alone, because a component cut in
    // the middle would name a different item.
    if (joined.size() >= std::size_t(MAX_PATH))
        joined.assign(View(source));
    CopyBounded(destination, std::basic_string_view<C>(joined), MAX_PATH);
}

// Position of the dot that starts the extension of the last component, or npos.
template <class C> std::size_t ExtensionDot(std::basic_string_view<C> path)
{
    const std::size_t dot = path.rfind(C('.'));
    if (dot == std::basic_string_view<C>::npos)
        return dot;
    // A dot before the last separator belongs to a folder name: "/a.b/c" has its dot at 2 and its
    // separator at 4, so there is no extension.
    const std::size_t separator = path.rfind(kSeparator<C>);
    if (separator != std::basic_string_view<C>::npos && separator > dot)
        return std::basic_string_view<C>::npos;
    return dot;
}

template <class C> void ReplaceExt(const C* source, const C* extension, C* destination)
{
    if (!source || !destination)
        return;
    std::basic_string<C> result(View(source));
    const std::size_t dot = ExtensionDot(std::basic_string_view<C>(result));
    const std::basic_string_view<C> newExtension = View(extension);
    // A null extension counts as empty and also removes: "/a/b.txt" becomes "/a/b".
    if (newExtension.empty()) {
        if (dot != std::basic_string<C>::npos)
            result.erase(dot);
    } else {
        // The old dot is kept and the extension is appended as given, so it is passed without a
        // dot: "b.txt" with "md" gives "b.md".
        if (dot != std::basic_string<C>::npos)
            result.erase(dot + 1);
        else
            result += C('.');
        result += newExtension;
    }
    // A result that does not fit leaves destination untouched, with no cut text, and the caller
    // gets no sign of it.
    if (result.size() >= std::size_t(MAX_PATH))
        return;
    CopyBounded(destination, std::basic_string_view<C>(result), MAX_PATH);
}

template <class C> void AppendExt(const C* name, const C* extension, C* destination, int destinationSize)
{
    if (!name || !extension || !destination)
        return;
    std::basic_string_view<C> ext = View(extension);
    const std::basic_string_view<C> base = View(name);
    if (ext.empty() || base.empty() || destinationSize <= 0)
        return;
    // Reserves room for the dot and the terminator, counting a leading dot of the extension too.
    // "ab" with ".txt" counts 2 + 4 + 1 = 7 and so needs a size of 8. Past this test the final
    // copy cannot be cut.
    if (base.size() + ext.size() + 1 >= std::size_t(destinationSize))
        return;
    if (ext.front() == C('.'))
        ext.remove_prefix(1);
    std::basic_string<C> result(base);
    // A name that already ends in a dot gets no second one: "a." with "txt" gives "a.txt".
    if (result.back() != C('.'))
        result += C('.');
    result += ext;
    CopyBounded(destination, std::basic_string_view<C>(result), std::size_t(destinationSize));
}

// The folder part of a path: "/a/b" -> "/a", "/a" -> "/", "a" -> "", "/" stays "/".
template <class C> bool RemoveFileSpec(std::basic_string<C>& path)
{
    const std::size_t original = path.size();
    // A trailing separator is not a component of its own: "/a/b/" is first taken as "/a/b" and
    // then gives "/a". The size test keeps "/" whole.
    if (path.size() > 1 && path.back() == kSeparator<C>)
        path.pop_back();
    const std::size_t separator = path.rfind(kSeparator<C>);
    if (separator == std::basic_string<C>::npos)
        path.clear();
    else if (separator == 0)
        path.resize(1);
    else
        path.resize(separator);
    // Comparing sizes tells whether anything went: "/" and empty text stay as they are and answer
    // false.
    return path.size() != original;
}

template <class C> BOOL FolderOfPath(const C* source, C* destination)
{
    if (!source || !destination)
        return FALSE;
    std::basic_string<C> path(View(source));
    const bool removed = RemoveFileSpec(path);
    // The path is written even when nothing was removed, so "/" arrives in destination together
    // with the answer FALSE.
    CopyBounded(destination, std::basic_string_view<C>(path), MAX_PATH);
    return removed ? TRUE : FALSE;
}

// Length of the root of a path: 1 for "/...", the "//server/share/" prefix of a network path.
template <class C> std::size_t RootLength(std::basic_string_view<C> path)
{
    if (path.size() >= 2 && path[0] == kSeparator<C> && path[1] == kSeparator<C>) {
        // The two leading separators are already counted. In "//s/h/x" the third is at 3 and the
        // fourth at 5, so the root is the 6 characters "//s/h/".
        std::size_t separators = 2;
        for (std::size_t i = 2; i < path.size(); ++i) {
            if (path[i] == kSeparator<C> && ++separators == 4)
                return i + 1;
        }
        // With fewer than four separators the whole text is root, so "//s/h" gives 5.
        return path.size();
    }
    return (!path.empty() && path[0] == kSeparator<C>) ? 1 : 0;
}

template <class C> BOOL PathRoot(C* path)
{
    if (!path || !path[0])
        return FALSE;
    std::basic_string<C> root(View(path).substr(0, RootLength(View(path))));
    // "//s/h" gains its closing separator here, and a relative path such as "a/b", whose root
    // length is 0, becomes "/".
    if (root.empty() || root.back() != kSeparator<C>)
        root += kSeparator<C>;
    CopyBounded(path, std::basic_string_view<C>(root), MAX_PATH);
    return TRUE;
}

template <class C> void SplitFolderName(const C* path, C* folder, C* name, int mode)
{
    const std::basic_string_view<C> text = View(path);
    std::size_t at;
    if (mode == -1) {
        // The search for the first separator starts after a leading "//", so that "//s/h" splits
        // into "//s" and "h" and not into an empty folder and the rest.
        const std::size_t from = (text.size() >= 2 && text[0] == kSeparator<C> && text[1] == kSeparator<C>) ? 2 : 0;
        at = text.find(kSeparator<C>, from);
    } else {
        at = text.rfind(kSeparator<C>);
    }
    std::basic_string_view<C> folderPart;
    std::basic_string_view<C> namePart;
    // Without a separator the whole text goes to one side: to folder in mode -1, otherwise to
    // name. The other side becomes empty.
    if (at == std::basic_string_view<C>::npos) {
        (mode == -1 ? folderPart : namePart) = text;
    } else {
        // The separator itself goes to neither part: splitting "/a/b" at the last one gives "/a"
        // and "b", and "/a" gives an empty folder and "a".
        folderPart = text.substr(0, at);
        namePart = text.substr(at + 1);
    }
    // Copy the name first: folder may be the same buffer as path.
    std::basic_string<C> nameCopy(namePart);
    std::basic_string<C> folderCopy(folderPart);
    // Either output may be null when the caller wants only the other part.
    if (folder)
        CopyBounded(folder, std::basic_string_view<C>(folderCopy), MAX_PATH);
    if (name)
        CopyBounded(name, std::basic_string_view<C>(nameCopy), MAX_PATH);
}

// Null gives an allocated empty string, so the caller always has an array to release with
// delete[].
template <class C> C* Duplicate(const C* text)
{
    const std::size_t n = Length(text);
    C* copy = new C[n + 1];
    if (n)
        std::memcpy(copy, text, n * sizeof(C));
    copy[n] = C(0);
    return copy;
}

// No means this start failed but a later one may fit; Abort means that no later start can.
enum class Match { Yes, No, Abort };

// Walks pattern and name together. Abort stops every enclosing "*" from trying further
// positions: when the rest failed after the name ran out, no later start can succeed.
Match MatchFrom(const char16_t* name, const char16_t* pattern, bool withSets)
{
    for (; *pattern; ++pattern) {
        const char16_t p = *pattern;
        if (p == u'*') {
            if (!pattern[1] || !*name)
                return Match::Yes;
            // The star first takes nothing, then one more character per turn. For "ab" and "*b"
            // the rest "b" fails at "a" with No and succeeds at the second start.
            for (; *name; ++name) {
                const Match rest = MatchFrom(name, pattern + 1, withSets);
                // Yes and Abort both end the search at once and pass up through every enclosing
                // star; without this, patterns with several stars would retry hopeless starts many
                // times over.
                if (rest != Match::No)
                    return rest;
            }
            return Match::Abort;
        }
        // Every pattern character that gets this far needs one character of the name, so the code
        // below can read *name without a further test.
        if (!*name)
            return Match::Abort;
        if (p == u'?') {
            ++name;
            continue;
        }
        if (withSets && p == u'[') {
            const char16_t* end = pattern + 1;
            // The first "]" closes the set, so "]" cannot be a member. A set that is never closed
            // matches nothing.
            while (*end && *end != u']')
                ++end;
            if (!*end)
                return Match::No;
            const char16_t* item = pattern + 1;
            const bool negate = *item == u'!';
            if (negate)
                ++item;
            bool found = false;
            for (; item < end; ++item) {
                // A range needs all its three units before the closing bracket, so in "[a-]" both
                // "a" and "-" are plain members.
                if (item + 2 < end && item[1] == u'-' && item[0] != u'\\' && item[0] != u'[' && item[2] != u']') {
                    if (*name >= item[0] && *name <= item[2])
                        found = true;
                    // Together with the loop's own step this passes the whole range.
                    item += 2;
                } else if (*name == *item) {
                    found = true;
                }
            }
            // With "[!a-c]" the name character "b" is found while negate is set, so it fails; "x"
            // is not found and passes.
            if (found == negate)
                return Match::No;
            // Leaves pattern on the "]", which the step of the outer loop then passes.
            pattern = end;
            ++name;
            continue;
        }
        // The escaped character falls through to the plain comparison, so "\*" matches only a
        // star. A backslash that ends the pattern stands for itself.
        if (withSets && p == u'\\' && pattern[1])
            ++pattern;
        if (*pattern != *name)
            return Match::No;
        ++name;
    }
    // Left-over name text is No rather than Abort, because an enclosing star can still take more:
    // "*b" on "abb" fails at the first "b" and matches at the second.
    return *name ? Match::No : Match::Yes;
}

} // namespace

void SetTrailingBackslash(char16_t* path, BOOL add)
{
    SetTrailing(path, add);
}
void SetTrailingBackslashA(char* path, BOOL add)
{
    SetTrailing(path, add);
}

void CopyPathAndAppend(char16_t* destination, const char16_t* source, const char16_t* component)
{
    CopyAndAppend(destination, source, component);
}

void CopyPathAndAppendA(char* destination, const char* source, const char* component)
{
    CopyAndAppend(destination, source, component);
}

BOOL HasExtension(const char16_t* path, const char16_t* extension)
{
    const std::u16string_view text = View(path);
    const std::size_t dot = ExtensionDot(text);
    // A path without an extension compares as empty text, so a null or empty extension asks
    // whether the path has none.
    const std::u16string_view own = dot == std::u16string_view::npos ? std::u16string_view() : text.substr(dot + 1);
    std::u16string_view test = View(extension);
    if (!test.empty() && test.front() == u'.')
        test.remove_prefix(1);
    return orquil::text::EqualsNoCase(own, test) ? TRUE : FALSE;
}

void ReplaceExtension(const char16_t* source, const char16_t* extension, char16_t* destination)
{
    ReplaceExt(source, extension, destination);
}

void ReplaceExtensionA(const char* source, const char* extension, char* destination)
{
    ReplaceExt(source, extension, destination);
}

void AppendExtension(const char16_t* name, const char16_t* extension, char16_t* destination, int destinationSize)
{
    AppendExt(name, extension, destination, destinationSize);
}

void AppendExtensionA(const char* name, const char* extension, char* destination, int destinationSize)
{
    AppendExt(name, extension, destination, destinationSize);
}

BOOL GetFolderOfPath(const char16_t* source, char16_t* destination)
{
    return FolderOfPath(source, destination);
}
BOOL GetFolderOfPathA(const char* source, char* destination)
{
    return FolderOfPath(source, destination);
}

BOOL StripQuotes(const char16_t* source, char16_t* destination, int destinationSize)
{
    if (!destination || destinationSize < 1)
        return FALSE;
    std::u16string_view text = View(source);
    while (!text.empty() && text.front() == u'"')
        text.remove_prefix(1);
    // When no closing quote exists, find answers npos and substr keeps everything. Text of the
    // form "a b" c in quotes like these gives a b; what follows the closing quote is dropped.
    text = text.substr(0, text.find(u'"'));
    // When the text does not fit, destination still receives the cut, terminated beginning along
    // with the answer FALSE.
    return CopyBounded(destination, text, std::size_t(destinationSize)) ? TRUE : FALSE;
}

BOOL ExpandToLongPath(const char16_t* path, char16_t* destination)
{
    if (!destination)
        return FALSE;
    if (path != destination)
        CopyBounded(destination, View(path), MAX_PATH);
    return TRUE;
}

BOOL GetParentFolder(char16_t* path)
{
    if (!path || IsRootPath(path))
        return FALSE;
    std::u16string text(View(path));
    // For "//s/h/x" this leaves "//s/h", which gets its separator back below; "/a" leaves "/",
    // which already ends in one.
    RemoveFileSpec(text);
    // A parent that is a network share keeps its separator, as every root does.
    if (!text.empty() && text.back() != u'/' && IsRootPath((text + u'/').c_str()))
        text += u'/';
    CopyBounded(path, std::u16string_view(text), MAX_PATH);
    return TRUE;
}

BOOL GetPathRoot(char16_t* path)
{
    return PathRoot(path);
}
BOOL GetPathRootA(char* path)
{
    return PathRoot(path);
}

BOOL StripPathRoot(char16_t* path, char16_t* destination)
{
    if (!path || !path[0] || !destination)
        return FALSE;
    // Writes into the caller's own path, so that buffer changes too. The view must be taken
    // afterwards, or it would miss the added separator.
    SetTrailingBackslash(path, TRUE);
    const std::u16string_view text = View(path);
    std::u16string_view rest = text;
    if (text.size() >= 2 && text[0] == u'/' && text[1] == u'/') {
        // A network path loses "//server/", as a drive path loses its letter.
        const std::size_t third = text.find(u'/', 2);
        if (third == std::u16string_view::npos)
            return FALSE;
        // "//s/h" has become "//s/h/" by now and gives "h/". A path such as "/a" skips this branch
        // and is copied as "/a/".
        rest = text.substr(third + 1);
    }
    CopyBounded(destination, rest, MAX_PATH);
    return TRUE;
}

// RootLength has the last word in the network test: "a/b/c/d/" also has four separators, one of
// them at index 1, but its root length is 0. "//s/h" without the closing separator is not a root.
BOOL IsRootPath(const char16_t* path)
{
    const std::u16string_view text = View(path);
    if (text.empty())
        return FALSE;
    if (text == u"/")
        return TRUE;
    // A network root is "//server/share/": its fourth separator is its last character.
    return (text.size() > 2 && text[1] == u'/' && text.back() == u'/' &&
            std::count(text.begin(), text.end(), u'/') == 4 && RootLength(text) == text.size())
               ? TRUE
               : FALSE;
}

void SplitPathFolderName(const char16_t* path, char16_t* folder, char16_t* name, int mode)
{
    SplitFolderName(path, folder, name, mode);
}

void SplitPathFolderNameA(const char* path, char* folder, char* name, int mode)
{
    SplitFolderName(path, folder, name, mode);
}

char16_t* DuplicateWideString(const char16_t* text)
{
    return Duplicate(text);
}
char* DuplicateAnsiString(const char* text)
{
    return Duplicate(text);
}

char16_t* CopyWideString(char16_t* destination, const char16_t* source)
{
    if (!destination)
        return destination;
    // There is no size to check against: destination must hold the source length plus the
    // terminator. A null source gives empty text.
    const std::size_t n = Length(source);
    if (n)
        std::memmove(destination, source, n * sizeof(char16_t));
    destination[n] = u'\0';
    return destination;
}

void CopyUpperCase(char16_t* destination, const char16_t* source, int capacity)
{
    if (!destination || capacity < 1)
        return;
    // A capacity of 10 leaves at most 8 characters; capacities 1 and 2 leave none, and the result
    // is empty text.
    const std::size_t limit = capacity >= 2 ? std::size_t(capacity - 2) : 0;
    std::u16string_view text = View(source);
    if (text.size() > limit)
        text = text.substr(0, limit);
    CopyBounded(destination, text, std::size_t(capacity));
    // Each unit is mapped alone and in place, so the length stays the same and the halves of
    // surrogate pairs are unchanged.
    for (std::size_t i = 0; destination[i]; ++i)
        destination[i] = static_cast<char16_t>(u_toupper(destination[i]));
}

void RemoveSpaces(char16_t* text)
{
    if (!text)
        return;
    // The write position never passes the read position, so the text can be packed in its own
    // buffer. Only U+0020 goes; tabs and other blanks stay.
    char16_t* out = text;
    for (const char16_t* in = text; *in; ++in) {
        if (*in != u' ')
            *out++ = *in;
    }
    *out = u'\0';
}

DWORD HashString(const char* text, DWORD modulus, BOOL ignoreCase)
{
    if (!text || modulus == 0)
        return 0;
    DWORD h = 0;
    for (const char* p = text; *p; ++p) {
        // The explicit sign makes bytes above 0x7F count as negative on every platform, whatever
        // the sign of plain char, so the hash of UTF-8 text does not vary.
        signed char c = static_cast<signed char>(*p);
        // Negative values must not reach toupper, so the bytes of non-ASCII characters are hashed
        // without case folding.
        if (ignoreCase && c >= 0)
            c = static_cast<signed char>(std::toupper(c));
        // For "ab" h goes from (0 + 1) * 97 = 97 to (97 + 1) * 98 = 9604; a modulus of 100 then
        // gives 4. Overflow wraps, as the type is unsigned.
        h = (h + 1) * static_cast<DWORD>(static_cast<std::int32_t>(c));
    }
    return h % modulus;
}

BOOL MatchWildcard(const char16_t* name, const char16_t* pattern)
{
    if (!name || !pattern)
        return FALSE;
    // With sets off, "[" and "\" are ordinary characters, so names that contain them can be
    // matched literally.
    return MatchFrom(name, pattern, false) == Match::Yes ? TRUE : FALSE;
}

BOOL MatchPattern(const char16_t* name, const char16_t* pattern)
{
    if (!name || !pattern)
        return FALSE;
    return MatchFrom(name, pattern, true) == Match::Yes ? TRUE : FALSE;
}

char* GetShortPathAnsi(const char16_t* path)
{
    const std::string text = orquil::text::Utf16ToUtf8(View(path));
    // The converted string ends with this function, so the caller receives a separate array.
    return Duplicate(text.c_str());
}

bool IsOnlineStoragePath(std::u16string_view path)
{
    const std::u16string_view root(kOnlineStorageRoot);
    // The size test comes first: when the path is exactly the root there is no character after it
    // to read.
    return path.starts_with(root) && (path.size() == root.size() || path[root.size()] == u'/');
}

std::u16string OnlineStoragePathFromStored(std::u16string_view path)
{
    std::u16string text(path);
    // The stored form is derived from the constant, so the two spellings cannot drift apart.
    std::u16string old(kOnlineStorageRoot);
    std::replace(old.begin(), old.end(), u'/', u'\\');
    // The root must end at a separator or at the end of the text. Other text keeps its
    // backslashes, which are valid in native file names.
    if (text.starts_with(old) && (text.size() == old.size() || text[old.size()] == u'\\'))
        std::replace(text.begin(), text.end(), u'\\', u'/');
    return text;
}
