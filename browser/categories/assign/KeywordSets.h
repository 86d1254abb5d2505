#pragma once
// Keyword sets: named groups of nine keyword paths ("Places|Beach") kept per user below the
// program key, each a binary value of nine NUL-ended UTF-16 texts and one more NUL; the default
// value names the set shown first.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using KeywordSetFields = std::array<std::u16string, 9>;

inline constexpr char16_t kKeywordSetsKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70\\KeywordSets";

/// The stored bytes: UTF-16LE, each field NUL-ended, then a NUL.
std::vector<std::uint8_t> EncodeKeywordSet(const KeywordSetFields& fields);
/// The fields of stored bytes: whole NUL-ended texts in order, the missing ones empty; an odd last
/// byte or a text without its NUL ends the reading there.
KeywordSetFields DecodeKeywordSet(const std::uint8_t* bytes, std::size_t length);

/// The set names in the store's order (the default value left out).
std::vector<std::u16string> EnumKeywordSetNames();
bool KeywordSetExists(const std::u16string& name);
/// False when the set cannot be read (no such value).
bool ReadKeywordSet(const std::u16string& name, KeywordSetFields& fields);
bool SaveKeywordSet(const std::u16string& name, const KeywordSetFields& fields);
void DeleteKeywordSet(const std::u16string& name);
std::u16string ReadFirstKeywordSet();

/// 0 when every field is a usable path, else the string id of the complaint: 1372 for a refused
/// character, 108 for a level longer than 125 characters. Stops at the first bad field.
unsigned CheckKeywordSetFields(const KeywordSetFields& fields);

/// What the properties pane's keyword group needs of the stored sets: the names, a set by name
/// (the current one for an empty name), saving, and the set shown first.
class CKeywordSets {
public:
    std::vector<std::u16string> GetNames() const { return EnumKeywordSetNames(); }
    /// The set shown first (the key's default value); empty when none is named.
    std::u16string GetCurrent() const { return ReadFirstKeywordSet(); }
    bool SetCurrent(const std::u16string& name);
    /// False when there is no such set (fields are then all empty).
    bool Load(const std::u16string& name, KeywordSetFields& fields) const;
    /// 0 when saved; the complaint's string id for unusable fields (nothing is written then), or
    /// -1 when the store refused.
    int Save(const std::u16string& name, const KeywordSetFields& fields);
    /// Whether fields differ (with case) from the stored set; a set that cannot be read is not.
    bool IsModified(const std::u16string& name, const KeywordSetFields& fields) const;
};
