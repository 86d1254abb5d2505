/*
 * Stores keyword sets as values of one registry key under the current user: a value's name is the
 * set's name and its binary data holds the fields. The key's unnamed value is kept apart and holds
 * the name of the current set, which is why empty names are refused or skipped when sets are
 * listed, read, saved or deleted. Saving through the class checks the fields first, while the free
 * function writes them unchecked.
 */
#include "browser/categories/assign/KeywordSets.h"

#include "core/RegistrySettings.h"
#include "platform/base/Text.h"
#include "platform/registry/Registry.h"

namespace {

constexpr unsigned kRefusedCharacterText = 1372;
constexpr unsigned kLevelTooLongText = 108;
constexpr std::size_t kMaxLevelLength = 125;

// Returns null when the key can't be opened, for instance before a set was ever saved; the readers
// treat that as having no sets. The caller closes the key.
HKEY OpenSets(REGSAM access)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKeywordSetsKey, 0, access, &key) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

} // namespace

// Each field is written as UTF-16 little-endian with a terminator, and one more terminator ends
// the block. Nulls inside a field are dropped, as they would shift the fields after it. The fields
// "a", "" and "b" give a 0 0 b 0 0, counted in characters.
std::vector<std::uint8_t> EncodeKeywordSet(const KeywordSetFields& fields)
{
    std::vector<std::uint8_t> out;
    const auto put = [&out](char16_t c) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    };
    for (const std::u16string& field : fields) {
        for (char16_t c : field)
            if (c != u'\0')
                put(c);
        put(u'\0');
    }
    put(u'\0');
    return out;
}

// An empty field also produces two terminators in a row, so decoding can't stop there; it goes on
// until the fields are full or the data runs out. Fields missing from a short block stay empty,
// and text without its terminator is dropped, as is an odd last byte.
KeywordSetFields DecodeKeywordSet(const std::uint8_t* bytes, std::size_t length)
{
    KeywordSetFields fields;
    if (!bytes)
        return fields;
    std::size_t field = 0;
    std::u16string current;
    for (std::size_t i = 0; i + 1 < length && field < fields.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (c != u'\0') {
            current += c;
            continue;
        }
        fields[field++] = std::move(current);
        current.clear();
    }
    return fields;
}

std::vector<std::u16string> EnumKeywordSetNames()
{
    std::vector<std::u16string> names;
    HKEY key = OpenSets(KEY_READ);
    if (!key)
        return names;
    for (DWORD index = 0;; ++index) {
        char16_t name[1024] = {};
        DWORD length = 1024;
        const LONG result = RegEnumValueW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        // The name doesn't fit the buffer: this one is left out and the listing goes on with the
        // next index.
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            break;
        if (length > 0)
            names.emplace_back(name, length);
    }
    RegCloseKey(key);
    return names;
}

// Ignores case because registry value names do too: saving "Birds" would overwrite "birds".
bool KeywordSetExists(const std::u16string& name)
{
    for (const std::u16string& set : EnumKeywordSetNames())
        if (orquil::text::EqualsNoCase(set, name))
            return true;
    return false;
}

bool ReadKeywordSet(const std::u16string& name, KeywordSetFields& fields)
{
    // Cleared first, so that a failed read leaves empty fields and not the caller's earlier ones.
    fields = {};
    if (name.empty())
        return false;
    HKEY key = OpenSets(KEY_READ);
    if (!key)
        return false;
    DWORD size = 0;
    DWORD type = 0;
    bool read = false;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        std::vector<std::uint8_t> bytes(size);
        if (RegQueryValueExW(key, name.c_str(), nullptr, &type, bytes.data(), &size) == ERROR_SUCCESS) {
            fields = DecodeKeywordSet(bytes.data(), size);
            read = true;
        }
    }
    RegCloseKey(key);
    return read;
}

bool SaveKeywordSet(const std::u16string& name, const KeywordSetFields& fields)
{
    if (name.empty())
        return false;
    CRegistrySettings sets;
    sets.Open(HKEY_CURRENT_USER, kKeywordSetsKey);
    const std::vector<std::uint8_t> bytes = EncodeKeywordSet(fields);
    return sets.WriteBinary(name.c_str(), bytes.data(), static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;
}

void DeleteKeywordSet(const std::u16string& name)
{
    // An empty name would address the unnamed value and delete the record of the current set.
    if (name.empty())
        return;
    CRegistrySettings sets;
    sets.Open(HKEY_CURRENT_USER, kKeywordSetsKey);
    sets.DeleteValue(name.c_str());
}

std::u16string ReadFirstKeywordSet()
{
    std::u16string first;
    HKEY key = OpenSets(KEY_READ);
    if (!key)
        return first;
    DWORD size = 0;
    DWORD type = 0;
    if (RegQueryValueExW(key, u"", nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        // The extra character leaves room for an odd byte count: 5 bytes give 3 characters, or 6
        // bytes. Stored strings may lack a terminator, so the text is cut at the first null if
        // there is one.
        std::u16string text(size / sizeof(char16_t) + 1, u'\0');
        DWORD read = size;
        if (RegQueryValueExW(key, u"", nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &read) == ERROR_SUCCESS) {
            text.resize(read / sizeof(char16_t));
            first = text.substr(0, text.find(u'\0'));
        }
    }
    RegCloseKey(key);
    return first;
}

// Returns 0 when the fields are acceptable, otherwise the number of the complaint's text. The bar
// isn't among the refused characters because it separates the levels of a keyword.
unsigned CheckKeywordSetFields(const KeywordSetFields& fields)
{
    for (const std::u16string& field : fields) {
        if (field.find_first_of(u"\\/:*?<>\"") != std::u16string::npos)
            return kRefusedCharacterText;
        std::size_t start = 0;
        // Runs once more when start equals the size, for the empty level after a trailing bar; end
        // + 1 then passes the size and ends the loop.
        while (start <= field.size()) {
            const std::size_t end = std::min(field.find(u'|', start), field.size());
            std::size_t first = start;
            std::size_t last = end;
            while (first < last && IsBlank(field[first]))
                ++first;
            while (last > first && IsBlank(field[last - 1]))
                --last;
            // Measured without surrounding blanks, for each level separately: 125 characters pass
            // and 126 are refused.
            if (last - first > kMaxLevelLength)
                return kLevelTooLongText;
            start = end + 1;
        }
    }
    return 0;
}

bool CKeywordSets::SetCurrent(const std::u16string& name)
{
    CRegistrySettings sets;
    sets.Open(HKEY_CURRENT_USER, kKeywordSetsKey);
    return sets.WriteString(u"", name.c_str()) == ERROR_SUCCESS;
}

bool CKeywordSets::Load(const std::u16string& name, KeywordSetFields& fields) const
{
    fields = {};
    const std::u16string chosen = name.empty() ? GetCurrent() : name;
    return !chosen.empty() && ReadKeywordSet(chosen, fields);
}

// Gives 0 when saved, a positive text number when the fields are refused, and -1 when the name is
// empty or the registry write fails.
int CKeywordSets::Save(const std::u16string& name, const KeywordSetFields& fields)
{
    if (const unsigned complaint = CheckKeywordSetFields(fields); complaint != 0)
        return static_cast<int>(complaint);
    return SaveKeywordSet(name, fields) ? 0 : -1;
}

// A set that has no name or can't be read counts as unmodified, since there is nothing stored to
// compare with.
bool CKeywordSets::IsModified(const std::u16string& name, const KeywordSetFields& fields) const
{
    KeywordSetFields stored;
    if (name.empty() || !ReadKeywordSet(name, stored))
        return false;
    return stored != fields;
}
