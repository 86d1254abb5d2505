#pragma once
// Shared plumbing of the option groups. The plain 32-bit values of a group stand in one table
// each: name, member, Load default and the value SetDefaults puts (none: SetDefaults keeps it).
// Load, Save and SetDefaults walk the same table, so a value cannot be read under one name and
// written under another. Beside them: texts read as owned strings and the default folders.

#include "core/RegistrySettings.h"
#include "core/RegistryWriteBatch.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace orquil::options {

template <class Group> struct IntOption {
    const char16_t* name;
    std::variant<DWORD Group::*, std::int32_t Group::*> member;
    std::int32_t loadDefault;
    std::optional<std::int32_t> resetTo = std::nullopt;
};

template <class Group> void AssignIntOption(Group& group, const IntOption<Group>& option, std::int32_t value)
{
    std::visit(
        [&](auto member) { group.*member = static_cast<std::remove_reference_t<decltype(group.*member)>>(value); },
        option.member);
}

template <class Group> std::int32_t IntOptionValue(const Group& group, const IntOption<Group>& option)
{
    return std::visit([&](auto member) { return static_cast<std::int32_t>(group.*member); }, option.member);
}

template <class Group>
void LoadIntOptions(CRegistrySettings& settings, Group& group, std::span<const IntOption<Group>> options)
{
    for (const IntOption<Group>& option : options)
        AssignIntOption(group, option, settings.ReadInt(option.name, option.loadDefault));
}

/// Writer: the settings object, or a batch of writes to it.
template <class Group, class Writer>
void SaveIntOptions(Writer& settings, const Group& group, std::span<const IntOption<Group>> options)
{
    for (const IntOption<Group>& option : options)
        settings.WriteInt(option.name, IntOptionValue(group, option));
}

template <class Group> void ResetIntOptions(Group& group, std::span<const IntOption<Group>> options)
{
    for (const IntOption<Group>& option : options)
        if (option.resetTo)
            AssignIntOption(group, option, *option.resetTo);
}

/// Puts the values that have a load default and keeps the others: the groups whose SetDefaults
/// is their Load defaults.
template <class Group> void ResetIntOptionsToLoadDefaults(Group& group, std::span<const IntOption<Group>> options)
{
    for (const IntOption<Group>& option : options)
        AssignIntOption(group, option, option.loadDefault);
}

/// Counts read from the store stop here, so a hand-edited count never drives a long loop.
inline constexpr std::int32_t kMaxStoredListItems = 256;

/// True when order holds every index 0..n-1 exactly once.
bool IsPermutation(std::span<const std::int32_t> order);

/// The stored text, or nothing when the value is absent.
std::optional<std::u16string> ReadText(CRegistrySettings& settings, const char16_t* name);
/// The stored text, or the fallback when the value is absent.
std::u16string ReadText(CRegistrySettings& settings, const char16_t* name, const std::u16string& fallback);
LONG WriteText(CRegistrySettings& settings, const char16_t* name, const std::u16string& text);
LONG WriteText(CRegistryWriteBatch& batch, const char16_t* name, const std::u16string& text);

/// `<per-user data folder>/<tail>`; empty when there is no data folder.
std::u16string DataFolderPath(std::u16string_view tail);
/// The user's Documents folder; empty when it cannot be resolved.
std::u16string DocumentsFolderPath();

/// The number in decimal, as value and sub-key names carry it.
std::u16string DecimalText(std::size_t n);

/// A text of the language bundle; empty when it is missing.
std::u16string BundleText(unsigned id);

} // namespace orquil::options
