#pragma once
// Shared plumbing of the option groups: tables of 32-bit values (name, member, load default,
// reset value) read and written in table order, texts read as owned strings, and the default
// folders below the per-user data folder.

#include "core/RegistrySettings.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace option_values {

/// One REG_DWORD value of a group. A row without a reset value keeps its value in SetDefaults.
template <class Group> struct DwordRow {
    const char16_t* name;
    DWORD Group::*member;
    std::int32_t loadDefault;
    std::optional<std::int32_t> reset = std::nullopt;
};

template <class Group> void ReadRows(CRegistrySettings& settings, Group& group, std::span<const DwordRow<Group>> rows)
{
    for (const DwordRow<Group>& row : rows)
        group.*row.member = static_cast<DWORD>(settings.ReadInt(row.name, row.loadDefault));
}

template <class Group>
void WriteRows(CRegistrySettings& settings, const Group& group, std::span<const DwordRow<Group>> rows)
{
    for (const DwordRow<Group>& row : rows)
        settings.WriteInt(row.name, static_cast<std::int32_t>(group.*row.member));
}

template <class Group> void ResetRows(Group& group, std::span<const DwordRow<Group>> rows)
{
    for (const DwordRow<Group>& row : rows) {
        if (row.reset)
            group.*row.member = static_cast<DWORD>(*row.reset);
    }
}

/// The stored text, or nothing when the value is absent.
std::optional<std::u16string> ReadText(CRegistrySettings& settings, const char16_t* name);
/// The stored text, or the fallback when the value is absent.
std::u16string ReadText(CRegistrySettings& settings, const char16_t* name, const std::u16string& fallback);
LONG WriteText(CRegistrySettings& settings, const char16_t* name, const std::u16string& text);

/// `<per-user data folder>/<tail>`; empty when there is no data folder.
std::u16string DataFolderPath(std::u16string_view tail);
/// The user's Documents folder; empty when it cannot be resolved.
std::u16string DocumentsFolderPath();

/// The number in decimal, as value and sub-key names carry it.
std::u16string DecimalText(std::size_t n);

/// A text of the language bundle; empty when it is missing.
std::u16string BundleText(unsigned id);

} // namespace option_values
