#include "manage/search/SearchHistory.h"

#include "platform/registry/Registry.h"

#include <algorithm>

namespace {
constexpr char16_t kProgramKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";
/// A history of 100 entries of 260 characters stays far below this.
constexpr DWORD kLargestHistory = 1024 * 1024;
} // namespace

std::vector<unsigned char> EncodeSearchHistory(const std::vector<std::u16string>& entries)
{
    std::vector<unsigned char> bytes;
    int kept = 0;
    for (const std::u16string& entry : entries) {
        if (entry.empty())
            continue;
        if (kept++ == kSearchHistoryMax)
            break;
        for (char16_t c : entry) {
            bytes.push_back(static_cast<unsigned char>(c));
            bytes.push_back(static_cast<unsigned char>(c >> 8));
        }
        bytes.insert(bytes.end(), {0, 0});
    }
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

std::vector<std::u16string> DecodeSearchHistory(const unsigned char* data, std::size_t size)
{
    std::vector<std::u16string> entries;
    std::u16string entry;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const char16_t c = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        if (c != 0) {
            entry.push_back(c);
            continue;
        }
        if (entry.empty())
            break;
        entries.push_back(std::move(entry));
        entry.clear();
        if (static_cast<int>(entries.size()) == kSearchHistoryMax)
            break;
    }
    return entries;
}

std::vector<std::u16string> LoadSearchHistory(const char16_t* valueName)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    DWORD type = 0;
    DWORD size = 0;
    std::vector<std::u16string> entries;
    if (RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_BINARY &&
        size <= kLargestHistory) {
        std::vector<unsigned char> bytes(size);
        if (RegQueryValueExW(key, valueName, nullptr, &type, bytes.data(), &size) == ERROR_SUCCESS)
            entries = DecodeSearchHistory(bytes.data(), std::min<std::size_t>(size, bytes.size()));
    }
    RegCloseKey(key);
    return entries;
}

void SaveSearchHistory(const char16_t* valueName, const std::vector<std::u16string>& entries)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    const std::vector<unsigned char> bytes = EncodeSearchHistory(entries);
    RegSetValueExW(key, valueName, 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
}

void PushSearchHistory(std::vector<std::u16string>& entries, const std::u16string& text)
{
    if (text.empty())
        return;
    entries.erase(std::remove(entries.begin(), entries.end(), text), entries.end());
    entries.insert(entries.begin(), text);
    if (entries.size() > static_cast<std::size_t>(kSearchHistoryMax))
        entries.resize(kSearchHistoryMax);
}
