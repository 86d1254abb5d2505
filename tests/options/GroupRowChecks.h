#pragma once
// Table checks shared by the option-group tests: every 32-bit value of a group with its load
// default and its SetDefaults value (or kept), checked through what Save stores.
#include "tests/options/OptionsTestSupport.h"

#include "platform/lang/LanguageBundle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace options_test {

inline constexpr char16_t kOptionKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";

/// One REG_DWORD value: its load default and its SetDefaults value (nothing: kept).
struct DwordCase {
    const char16_t* name;
    std::int32_t loadDefault;
    std::optional<std::int32_t> reset;
};

inline std::string Narrow(std::u16string_view text)
{
    return std::string(text.begin(), text.end());
}

inline void ExpectStoredDword(std::u16string_view key, std::u16string_view name, std::int32_t expected)
{
    const std::optional<RawValue> raw = ReadStored(key, name);
    ASSERT_TRUE(raw) << Narrow(name) << " was not written";
    EXPECT_EQ(raw->type, DWORD(REG_DWORD)) << Narrow(name);
    EXPECT_EQ(raw->bytes.size(), 4u) << Narrow(name);
    EXPECT_EQ(static_cast<std::int32_t>(raw->Dword()), expected) << Narrow(name);
}

inline void ExpectStoredText(std::u16string_view key, std::u16string_view name, std::u16string_view expected)
{
    const std::optional<RawValue> raw = ReadStored(key, name);
    ASSERT_TRUE(raw) << Narrow(name) << " was not written";
    EXPECT_EQ(raw->type, DWORD(REG_SZ)) << Narrow(name);
    EXPECT_EQ(raw->Text(), std::u16string(expected)) << Narrow(name);
}

/// A fresh store: the group loads every default and Save writes each as a REG_DWORD (under
/// storedKey, for a group made on key that keeps its values in a key of its own).
template <class Group>
void CheckFreshDefaults(std::u16string_view key, std::span<const DwordCase> rows, std::u16string_view storedKey = {})
{
    const std::u16string_view stored = storedKey.empty() ? key : storedKey;
    {
        Group group{std::u16string(key)};
        group.Save();
    }
    for (const DwordCase& row : rows)
        ExpectStoredDword(stored, row.name, row.loadDefault);
}

/// Stored values load as they are; SetDefaults puts back its values and keeps the others.
template <class Group>
void CheckSetDefaults(std::u16string_view key, std::span<const DwordCase> rows, std::u16string_view storedKey = {})
{
    const std::u16string_view stored = storedKey.empty() ? key : storedKey;
    constexpr std::int32_t kPlanted = 7777;
    for (const DwordCase& row : rows)
        ASSERT_TRUE(WriteStoredDword(stored, row.name, DWORD(kPlanted)));
    {
        Group group{std::u16string(key)};
        group.SetDefaults();
        group.Save();
    }
    for (const DwordCase& row : rows)
        ExpectStoredDword(stored, row.name, row.reset ? *row.reset : kPlanted);
}

inline bool LoadOptionsBundle()
{
    return orquil::lang::LoadBundle(ORQUIL_OPTIONS_LANGUAGE_BUNDLE);
}

} // namespace options_test
