#pragma once
// Checks a group's plain 32-bit values row by row through the store: the Load default on a fresh
// store, a planted value read back, and what SetDefaults puts (or keeps).
#include "tests/options/OptionsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace options_test {

inline constexpr char16_t kProgramKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";

struct DwordRow {
    const char16_t* name;
    std::int32_t loadDefault;
    std::optional<std::int32_t> resetTo; // none: SetDefaults keeps the value
};

inline std::string RowName(const DwordRow& row)
{
    std::string name;
    for (const char16_t* p = row.name; *p; ++p)
        name += char(*p);
    return name;
}

/// A value no row uses as a default, distinct per row.
inline std::int32_t PlantedValue(std::size_t row)
{
    return std::int32_t(0x5A00 + row);
}

template <class Group> void ExpectFreshStoreGivesLoadDefaults(std::u16string_view key, std::span<const DwordRow> rows)
{
    {
        Group group{std::u16string(key)};
        group.Save();
    }
    for (const DwordRow& row : rows) {
        SCOPED_TRACE(RowName(row));
        const auto stored = ReadStored(key, row.name);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->type, DWORD(REG_DWORD));
        EXPECT_EQ(stored->bytes.size(), 4u);
        EXPECT_EQ(std::int32_t(stored->Dword()), row.loadDefault);
    }
}

template <class Group> void ExpectPlantedValuesKeptThenDefaults(std::u16string_view key, std::span<const DwordRow> rows)
{
    for (std::size_t i = 0; i < rows.size(); ++i)
        ASSERT_TRUE(WriteStoredDword(key, rows[i].name, DWORD(PlantedValue(i))));
    Group group{std::u16string(key)};
    group.Save();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(RowName(rows[i]));
        EXPECT_EQ(std::int32_t(ReadStored(key, rows[i].name)->Dword()), PlantedValue(i));
    }
    group.SetDefaults();
    group.Save();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(RowName(rows[i]));
        EXPECT_EQ(std::int32_t(ReadStored(key, rows[i].name)->Dword()), rows[i].resetTo.value_or(PlantedValue(i)));
    }
}

} // namespace options_test
