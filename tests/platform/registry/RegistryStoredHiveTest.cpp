// A hive already on disk, opened again by a new process: a current one is read as it stands, one
// that lacks part of its schema or carries an older stamp is made current, and its keys stay.
#include "platform/base/StoreFolders.h"
#include "platform/registry/HiveJournals.h"
#include "platform/registry/Registry.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace fs = std::filesystem;
using namespace orquil::test;

namespace {

/// A plain SQLite connection to a hive, beside the registry's own.
class RawHive {
public:
    explicit RawHive(const fs::path& file)
    {
        EXPECT_EQ(sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_busy_timeout(m_db, 30000);
    }
    ~RawHive() { sqlite3_close_v2(m_db); }
    RawHive(const RawHive&) = delete;
    RawHive& operator=(const RawHive&) = delete;

    std::int64_t Number(const char* sql)
    {
        sqlite3_stmt* stmt = nullptr;
        std::int64_t value = -1;
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            value = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        return value;
    }
    void Run(const char* sql) { EXPECT_EQ(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

private:
    sqlite3* m_db = nullptr;
};

/// The registry of this process opens the hive of home anew: it leaves it for another home first.
void ReopenUserHive(const fs::path& home, const fs::path& elsewhere)
{
    ::setenv("ORQUIL_HOME", elsewhere.c_str(), 1);
    DWORD type = 0;
    std::string bytes;
    ASSERT_EQ(ReadValue(HKEY_CURRENT_USER, u"nothing", type, bytes), ERROR_FILE_NOT_FOUND);
    ::setenv("ORQUIL_HOME", home.c_str(), 1);
}

std::u16string ValueName(int i)
{
    const std::string name = "v" + std::to_string(i);
    return std::u16string(name.begin(), name.end());
}

} // namespace

TEST(RegistryStoredHive, OpensCurrentHivesWithoutWritingAndMendsOthers)
{
    struct Case {
        const char* label;
        const char* change; // what was done to the stored hive; null for none
        bool written;       // whether opening it again has to write
    };
    const Case cases[] = {
        {"current", nullptr, false},
        {"older stamp", "PRAGMA user_version = 0", true},
        {"foreign stamp", "PRAGMA application_id = 7", true},
        {"a table missing", "DROP TABLE hive_change", true},
        {"an index missing", "DROP INDEX hive_value_in_order", true},
    };
    const fs::path base = TestHome();
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path home = base / ("stored" + std::to_string(round));
        const fs::path elsewhere = base / ("other" + std::to_string(round++));
        ::setenv("ORQUIL_HOME", home.c_str(), 1);
        {
            ScopedKey key;
            ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Kept", key), ERROR_SUCCESS);
            ASSERT_EQ(WriteValue(key, u"v", REG_BINARY, "stored bytes"), ERROR_SUCCESS);
        }
        const fs::path file = orquil::store::ConfigFolder() / "registry.db";
        // Held open across the registry's new start, so that PRAGMA data_version tells whether
        // any other connection committed meanwhile.
        RawHive raw(file);
        if (c.change)
            raw.Run(c.change);
        const std::int64_t before = raw.Number("PRAGMA data_version");

        ReopenUserHive(home, elsewhere);
        ScopedKey key;
        ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, u"Software\\Kept", key, KEY_READ | KEY_WRITE), ERROR_SUCCESS);
        DWORD type = 0;
        std::string bytes;
        ASSERT_EQ(ReadValue(key, u"v", type, bytes), ERROR_SUCCESS);
        EXPECT_EQ(bytes, "stored bytes");

        EXPECT_EQ(raw.Number("PRAGMA data_version") != before, c.written);
        EXPECT_EQ(raw.Number("PRAGMA application_id"), 1330794834);
        EXPECT_EQ(raw.Number("PRAGMA user_version"), 1);
        EXPECT_EQ(raw.Number("SELECT count(*) FROM sqlite_master WHERE name IN ('hive_key', 'hive_key_by_name', "
                             "'hive_value', 'hive_value_in_order', 'hive_change')"),
                  5);
        // The mended hive takes writes again, the change log included.
        EXPECT_EQ(WriteValue(key, u"after", REG_DWORD, std::string(4, '\1')), ERROR_SUCCESS);
        EXPECT_EQ(ReadValue(key, u"after", type, bytes), ERROR_SUCCESS);
    }
    ::setenv("ORQUIL_HOME", base.c_str(), 1);
}

TEST(RegistryStoredHive, FoldingTheJournalEmptiesItAndKeepsEveryValue)
{
    const fs::path base = TestHome();
    const fs::path home = base / "folded";
    ::setenv("ORQUIL_HOME", home.c_str(), 1);
    ScopedKey key;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Folded", key), ERROR_SUCCESS);
    const auto writeAll = [&key](char fill) {
        for (int i = 0; i < 50; ++i) {
            const std::u16string name = ValueName(i);
            ASSERT_EQ(WriteValue(key, name.c_str(), REG_BINARY, std::string(300, fill)), ERROR_SUCCESS);
        }
    };
    const auto readAll = [&key](char fill) {
        for (int i = 0; i < 50; ++i) {
            const std::u16string name = ValueName(i);
            DWORD type = 0;
            std::string bytes;
            ASSERT_EQ(ReadValue(key, name.c_str(), type, bytes), ERROR_SUCCESS);
            EXPECT_EQ(bytes, std::string(300, fill));
        }
    };
    writeAll('a');
    const fs::path file = orquil::store::ConfigFolder() / "registry.db";
    const fs::path journal = file.string() + "-wal";
    ASSERT_GT(fs::file_size(journal), 0u);

    {
        // Another user in the middle of a read: the fold gives way, and nothing is lost.
        RawHive raw(file);
        raw.Run("BEGIN");
        EXPECT_EQ(raw.Number("SELECT count(*) FROM hive_value"), 50);
        orquil::registry::FoldHiveJournals();
        EXPECT_GT(fs::file_size(journal), 0u);
        readAll('a');
        raw.Run("COMMIT");
    }

    orquil::registry::FoldHiveJournals();
    EXPECT_TRUE(fs::exists(journal)) << "the journal file stays for users who may only read";
    EXPECT_EQ(fs::file_size(journal), 0u);
    readAll('a');
    {
        RawHive raw(file);
        EXPECT_EQ(raw.Number("SELECT count(*) FROM hive_value"), 50) << "the values are in the file itself";
    }
    // The hive goes on as before.
    writeAll('b');
    readAll('b');
    ::setenv("ORQUIL_HOME", base.c_str(), 1);
}
