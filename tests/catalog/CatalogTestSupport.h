#pragma once
// Helpers shared by the catalogue's tests: a new catalogue in a fresh folder, raw header edits,
// the error log, and a second process that holds a table.

#include "catalog/interface/CDBConnection.h"
#include "catalog/interface/CDBErrorLog.h"
#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBTableManager.h"
#include "catalog/tables/CDBContentTables.h"
#include "catalog/tables/CDBTables.h"
#include "platform/base/Text.h"
#include "platform/xbase/Data4.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace catalogtest {

namespace fs = std::filesystem;

inline std::u16string U16(const fs::path& path)
{
    return orquil::text::Utf8ToUtf16(path.string());
}

/// A new catalogue in folder (made by the connection, which is disconnected afterwards).
inline void CreateCatalog(const fs::path& folder)
{
    CDBConnection connection;
    ASSERT_EQ(kDBSuccess, connection.CreateCatalog(U16(folder), false, false));
}

inline std::string ReadBytes(const fs::path& path)
{
    return orquil::test::ReadFile(path);
}

/// Overwrites bytes at offset of a file in place.
inline void PatchBytes(const fs::path& path, std::size_t offset, const void* bytes, std::size_t size)
{
    std::string data = ReadBytes(path);
    ASSERT_LE(offset + size, data.size());
    std::memcpy(data.data() + offset, bytes, size);
    orquil::test::WriteFile(path, data);
}

template <class T> void PatchValue(const fs::path& path, std::size_t offset, T value)
{
    PatchBytes(path, offset, &value, sizeof value);
}

inline std::string ErrorLog()
{
    return ReadBytes(DBErrorLogPath());
}

/// Sets the version of the Config row of the catalogue in folder.
inline void SetConfigVersion(const fs::path& folder, int major, int minor)
{
    orquil::xbase::Code4 code;
    orquil::xbase::Data4 data(code);
    ASSERT_EQ(0, data.Open(folder / "Config.dbf"));
    ASSERT_EQ(0, data.Top());
    ASSERT_EQ(0, data.Field("MAJOR_VER").AssignLong(major));
    ASSERT_EQ(0, data.Field("MINOR_VER").AssignLong(minor));
    ASSERT_EQ(0, data.Write());
    data.Close();
}

/// A child process that opens a table, exclusively unless asked to share it, and holds it until destroyed.
class TableHolder {
public:
    enum class Access { Exclusive, Shared };

    explicit TableHolder(const fs::path& table, Access access = Access::Exclusive)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            orquil::xbase::Code4 code;
            if (access == Access::Exclusive) {
                code.accessMode = orquil::xbase::OPEN4DENY_RW;
                code.autoOpen = false;
            }
            orquil::xbase::Data4 data(code);
            const char state = data.Open(table) == 0 ? 'y' : 'n';
            if (::write(ready[1], &state, 1) != 1)
                ::_exit(2);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char state = 0;
        m_held = ::read(ready[0], &state, 1) == 1 && state == 'y';
        ::close(ready[0]);
    }
    ~TableHolder()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool Held() const { return m_held; }

private:
    pid_t m_pid = -1;
    bool m_held = false;
};

} // namespace catalogtest
