/*
 * Stores a list of recent texts as one binary registry value under the current user and reads it
 * back. The value is a run of zero-terminated UTF-16 texts closed by an empty one, so "ab" and "c"
 * take six units, or 12 bytes. FormatHistory and ParseHistory must agree on this layout;
 * PushHistory changes only the list in memory, and WriteHistory has to follow to keep the change.
 */
#include "batch/tools/BatchHistory.h"

#include "core/RegistrySettings.h"
#include "platform/registry/Registry.h"

#include <algorithm>
#include <cstring>
#include <memory>

std::vector<std::u16string> ParseHistory(const unsigned char* bytes, std::size_t size)
{
    std::vector<std::u16string> texts;
    if (bytes == nullptr || size < 2 || size % 2 != 0)
        return texts;
    std::vector<char16_t> units(size / 2);
    // Copied rather than cast, because the byte buffer need not be aligned for char16_t.
    std::memcpy(units.data(), bytes, size);
    std::u16string current;
    for (char16_t unit : units) {
        if (unit != 0) {
            current += unit;
            continue;
        }
        if (current.empty())
            return texts; // the list's end
        texts.push_back(current);
        current.clear();
    }
    // No empty text ends the list: not a list this program wrote.
    return {};
}

std::vector<unsigned char> FormatHistory(const std::vector<std::u16string>& texts, std::size_t maxCount,
                                         std::size_t maxBytes)
{
    std::vector<unsigned char> bytes;
    std::size_t count = 0;
    for (const std::u16string& text : texts) {
        // An empty text would read back as the end of the list, so writing stops there and the
        // texts after it are left out.
        if (count == maxCount || text.empty())
            break;
        const std::size_t need = (text.size() + 1) * 2;
        // The extra 2 keeps room for the closing zero unit: "ab" needs 6 bytes and is taken only
        // if 8 still fit.
        if (bytes.size() + need + 2 > maxBytes)
            break;
        const std::size_t at = bytes.size();
        bytes.resize(at + need, 0);
        std::memcpy(bytes.data() + at, text.data(), text.size() * 2);
        ++count;
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

void PushHistory(std::vector<std::u16string>& texts, const std::u16string& text, std::size_t maxCount)
{
    if (text.empty())
        return;
    // Removing an equal text first moves a repeated entry to the front instead of listing it
    // twice. The text must not refer to an element of this list, since erasing shifts the elements
    // before the insert reads it.
    std::erase(texts, text);
    texts.insert(texts.begin(), text);
    if (texts.size() > maxCount)
        texts.resize(maxCount);
}

std::vector<std::u16string> ReadHistory(const std::u16string& keyPath, const char16_t* valueName)
{
    CRegistrySettings settings;
    if (settings.SetReadKey(HKEY_CURRENT_USER, keyPath.c_str()) != 0)
        return {};
    DWORD size = 0;
    std::unique_ptr<BYTE[]> bytes(settings.ReadAlloc(valueName, &size));
    // A null buffer gives an empty list, the same result as a missing key.
    return ParseHistory(bytes.get(), size);
}

bool WriteHistory(const std::u16string& keyPath, const char16_t* valueName, const std::vector<std::u16string>& texts,
                  std::size_t maxCount)
{
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, keyPath.c_str());
    const std::vector<unsigned char> bytes = FormatHistory(texts, maxCount);
    return settings.WriteBinary(valueName, bytes.data(), static_cast<DWORD>(bytes.size())) == 0;
}
