#pragma once
// Free functions on path text. Paths are native: '/' is the separator. The wide functions work
// on caller buffers of MAX_PATH characters unless a size is passed, and never write past them;
// the functions with the suffix A take 8-bit text (UTF-8). Allocated results are new[] arrays
// that the caller frees with delete[].

#include "platform/base/WinTypes.h"

#include <string>
#include <string_view>

/// The root of the online storage namespace. Paths below it name items of the online service,
/// never local files, though the file system would read them as paths from its own root.
inline constexpr char16_t kOnlineStorageRoot[] = u"//orquil-online-root";

/// True for the online root and the paths below it ("//orquil-online-rootx" is not one).
bool IsOnlineStoragePath(std::u16string_view path);

/// An online path read from a list that older builds wrote with "\\" as the separator
/// ("\\\\orquil-online-root\\u1\\Trips") comes back in the "/" form; other text is returned as it is.
std::u16string OnlineStoragePathFromStored(std::u16string_view path);

/// Adds a trailing separator (unless one is there) or removes one; an empty path stays empty.
void SetTrailingBackslash(char16_t* path, BOOL add);
void SetTrailingBackslashA(char* path, BOOL add);

/// Copies source into destination and appends component (when given) with one separator between.
void CopyPathAndAppend(char16_t* destination, const char16_t* source, const char16_t* component);
void CopyPathAndAppendA(char* destination, const char* source, const char* component);

/// Case-insensitive test of the path's extension; the leading dot of extension is optional.
BOOL HasExtension(const char16_t* path, const char16_t* extension);

/// Replaces, adds or (with an empty extension) removes the extension of the last component.
void ReplaceExtension(const char16_t* source, const char16_t* extension, char16_t* destination);
void ReplaceExtensionA(const char* source, const char* extension, char* destination);

/// name + "." + extension into destination when it fits in destinationSize characters.
void AppendExtension(const char16_t* name, const char16_t* extension, char16_t* destination, int destinationSize);
void AppendExtensionA(const char* name, const char* extension, char* destination, int destinationSize);

/// Copies the path and removes its last component; TRUE when something was removed.
BOOL GetFolderOfPath(const char16_t* source, char16_t* destination);
BOOL GetFolderOfPathA(const char* source, char* destination);

/// Skips leading double quotes and copies up to the next one; 0 when it does not fit.
BOOL StripQuotes(const char16_t* source, char16_t* destination, int destinationSize);

/// There are no short (8.3) names here: the long path is the path itself. Always 1.
BOOL ExpandToLongPath(const char16_t* path, char16_t* destination);

/// Removes the last component; 0 and no change for a root.
BOOL GetParentFolder(char16_t* path);

/// Reduces the path to its root with a trailing separator; 0 for an empty path.
BOOL GetPathRoot(char16_t* path);
BOOL GetPathRootA(char* path);

/// The path without its volume part ("//server/" of a network path), with a trailing separator.
BOOL StripPathRoot(char16_t* path, char16_t* destination);

/// True for "/" and for "//server/share/".
BOOL IsRootPath(const char16_t* path);

/// Splits at the first separator (mode -1) or the last one (any other mode).
void SplitPathFolderName(const char16_t* path, char16_t* folder, char16_t* name, int mode);
void SplitPathFolderNameA(const char* path, char* folder, char* name, int mode);

char16_t* DuplicateWideString(const char16_t* text);
char* DuplicateAnsiString(const char* text);
char16_t* CopyWideString(char16_t* destination, const char16_t* source);
/// Copies at most capacity - 2 characters, then upper-cases each character.
void CopyUpperCase(char16_t* destination, const char16_t* source, int capacity);
void RemoveSpaces(char16_t* text);

/// h = (h + 1) * c over the signed bytes, modulo the modulus (0 for a modulus of 0).
DWORD HashString(const char* text, DWORD modulus, BOOL ignoreCase);

/// Case-sensitive match with "*" and "?".
BOOL MatchWildcard(const char16_t* name, const char16_t* pattern);
/// Case-sensitive match with "*", "?", "[...]" sets ("!" negates, "a-z" ranges) and "\" escapes.
BOOL MatchPattern(const char16_t* name, const char16_t* pattern);

/// The path as 8-bit text for narrow-character interfaces (new[]).
char* GetShortPathAnsi(const char16_t* path);
