/*
 * Gives the option groups one way to move texts between the settings store and owned UTF-16
 * strings, with small helpers for folder paths, numbers as text and order checks. Reading with a
 * fallback goes through the optional overload, so both decode stored bytes alike.
 */
#include "options/OptionValueTable.h"

#include "platform/base/SpecialFolders.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"

#include <cstring>
#include <memory>
#include <vector>

namespace orquil::options {

// As many indices as there are places, all in range and none repeated, must cover every place, so
// no second pass is needed. {2, 0, 1} passes, {0, 2, 2} fails at the repeat, {0, 3, 1} on the
// range; an empty order passes.
bool IsPermutation(std::span<const std::int32_t> order)
{
    std::vector<bool> seen(order.size(), false);
    for (const std::int32_t index : order) {
        if (index < 0 || std::size_t(index) >= order.size() || seen[std::size_t(index)])
            return false;
        seen[std::size_t(index)] = true;
    }
    return true;
}

std::optional<std::u16string> ReadText(CRegistrySettings& settings, const char16_t* name)
{
    DWORD size = 0;
    const std::unique_ptr<BYTE[]> bytes(settings.ReadAlloc(name, &size));
    if (!bytes)
        return std::nullopt;
    // The text ends at its first NUL or with the stored bytes, whichever comes first.
    std::u16string text(size / 2, u'\0');
    // An odd last byte is left out: 5 stored bytes make two characters, and 4 bytes are copied.
    std::memcpy(text.data(), bytes.get(), text.size() * 2);
    if (const std::size_t end = text.find(u'\0'); end != std::u16string::npos)
        text.resize(end);
    return text;
}

std::u16string ReadText(CRegistrySettings& settings, const char16_t* name, const std::u16string& fallback)
{
    std::optional<std::u16string> text = ReadText(settings, name);
    // A text that was read but is empty is returned as it is; the fallback stands in for absence
    // alone.
    return text ? std::move(*text) : fallback;
}

LONG WriteText(CRegistrySettings& settings, const char16_t* name, const std::u16string& text)
{
    return settings.WriteString(name, text.c_str());
}

LONG WriteText(CRegistryWriteBatch& batch, const char16_t* name, const std::u16string& text)
{
    return batch.WriteString(name, text.c_str());
}

std::u16string DataFolderPath(std::u16string_view tail)
{
    const std::filesystem::path folder = orquil::SpecialFolderPath(orquil::SpecialFolder::LocalAppData, true);
    if (folder.empty())
        return {};
    std::u16string path = orquil::text::Utf8ToUtf16Lossless(folder.string());
    // The separator is put in here, so the tail comes without a leading one.
    path += u'/';
    path += tail;
    return path;
}

std::u16string DocumentsFolderPath()
{
    const std::filesystem::path folder = orquil::UserDirectory("DOCUMENTS");
    return folder.empty() ? std::u16string() : orquil::text::Utf8ToUtf16Lossless(folder.string());
}

std::u16string DecimalText(std::size_t n)
{
    std::u16string text;
    // Decimal digits are ASCII, so widening them one by one is exact.
    for (char c : std::to_string(n))
        text += static_cast<char16_t>(c);
    return text;
}

std::u16string BundleText(unsigned id)
{
    return orquil::lang::LoadString(id);
}

} // namespace orquil::options
