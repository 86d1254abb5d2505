/*
 * Checks how registry changes reach a helper with raised rights and how its answer comes back.
 * ApplyAll packs the entries of a list into one block of bytes and passes it to the command runner
 * as input. The fixture replaces that runner with one that applies the block in this process, so
 * the tests can read the results from the current user's registry.
 */
#include "core/ElevatedRegistry.h"

#include "platform/kernel/CommandRunner.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr char16_t kKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70\\Elevated";

// Plays pkexec and the helper: applies the list here, failing the entry named "fails".
struct FakeElevation : orquil::CommandRunner {
    int exitStatus = 0;
    std::string seenProgram, seenHelper, seenInput;
    orquil::CommandResult Run(const std::string& program, const std::vector<std::string>& arguments,
                              std::string_view input) override
    {
        seenProgram = program;
        seenHelper = arguments.empty() ? "" : arguments[0];
        seenInput = input;
        orquil::CommandResult result;
        result.started = true;
        result.exitStatus = exitStatus;
        // Like a declined prompt, a nonzero status returns before any entry is applied and leaves
        // the output empty.
        if (exitStatus != 0)
            return result;
        std::vector<BYTE> list(input.begin(), input.end());
        // A true result means that the list was well formed; an entry that could not be applied is
        // reported through the output instead.
        EXPECT_TRUE(orquil::elevated::ApplyList(list, result.output));
        return result;
    }
};

class ElevatedRegistry : public ::testing::Test {
protected:
    void SetUp() override { previous = orquil::SetCommandRunner(&fake); }
    void TearDown() override { orquil::SetCommandRunner(previous); }
    FakeElevation fake;
    orquil::CommandRunner* previous = nullptr;
};

// Tells a missing key or value (nullopt) from a value that exists without data (an empty vector).
// Data longer than 256 bytes would also come back as nullopt, because the query then fails.
std::optional<std::vector<BYTE>> Value(const char16_t* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != 0)
        return std::nullopt;
    DWORD size = 256;
    std::vector<BYTE> data(size);
    const LONG result = RegQueryValueExW(key, name, nullptr, nullptr, data.data(), &size);
    RegCloseKey(key);
    if (result != 0)
        return std::nullopt;
    data.resize(size);
    return data;
}

TEST_F(ElevatedRegistry, ListTravelsByteExact)
{
    std::unique_ptr<Admin::CElevatedRegistry> object;
    ASSERT_EQ(CreateElevatedObject(nullptr, object), S_OK);
    RegDataEntryList list;
    AddInt32RegEntry(list, HKEY_LOCAL_MACHINE, u"K", u"N", 0x01020304);
    list.ApplyAll(*object);
    EXPECT_EQ(fake.seenProgram, "pkexec");
    EXPECT_NE(fake.seenHelper.find("orquil-elevated-registry"), std::string::npos);
    // The explicit lengths 8 and 24 are needed because the literals contain zero bytes, at which a
    // plain conversion to string would stop. Numbers are little-endian, so 0x01020304 ends the
    // block as 4, 3, 2, 1, and each name is UTF-16 preceded by its length in characters.
    const std::string expected = std::string("ORQELEV1") + std::string("\0\0\0\0" "\1\0\0\0", 8) +
                                 std::string("\1\0\0\0" "\2\0\0\0" "\1\0\0\0" "K\0" "\1\0\0\0" "N\0" "\4\3\2\1", 24);
    EXPECT_EQ(fake.seenInput, expected);
    EXPECT_EQ(Admin::RootNumber(HKEY_CURRENT_USER), 1u);
    // A handle that is no known root gets the same number as the current user's root.
    EXPECT_EQ(Admin::RootNumber(reinterpret_cast<HKEY>(0x1234)), 1u);
    EXPECT_EQ(Admin::RootNumber(HKEY_PERFORMANCE_NLSTEXT), 8u);
}

TEST_F(ElevatedRegistry, SecondOfThreeFails)
{
    for (bool stop : {true, false}) {
        HKEY key = nullptr;
        RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
        // Both rounds use the same key, so a value left from before would hide whether this round
        // wrote it.
        RegDeleteValueW(key, u"Third");
        RegCloseKey(key);
        std::unique_ptr<Admin::CElevatedRegistry> object;
        CreateElevatedObject(nullptr, object);
        RegDataEntryList list(stop);
        AddInt32RegEntry(list, HKEY_CURRENT_USER, kKey, u"First", 7);
        // A key name longer than 255 characters cannot be created: the registry refuses it.
        const std::u16string tooLong(300, u'k');
        AddStringRegEntry(list, HKEY_CURRENT_USER, tooLong.c_str(), u"", u"x");
        const BYTE bytes[3] = {1, 2, 3};
        AddBinaryRegEntry(list, HKEY_CURRENT_USER, kKey, u"Third", bytes, 3);
        EXPECT_FALSE(list.ApplyAll(*object)) << stop;
        EXPECT_TRUE(Value(u"First").has_value());
        // The list reports failure in both modes; the stop flag decides whether the entries after
        // the failed one are still applied.
        EXPECT_EQ(Value(u"Third").has_value(), !stop) << stop;
    }
}

TEST_F(ElevatedRegistry, DeclinedPromptAndEmptyBinary)
{
    std::unique_ptr<Admin::CElevatedRegistry> object;
    CreateElevatedObject(nullptr, object);
    RegDataEntryList list;
    AddBinaryRegEntry(list, HKEY_CURRENT_USER, kKey, u"Empty", nullptr, 0);
    fake.exitStatus = 126;
    EXPECT_FALSE(list.ApplyAll(*object));
    EXPECT_FALSE(Value(u"Empty").has_value());
    fake.exitStatus = 0;
    // The same list and object can be applied again after a refusal.
    EXPECT_TRUE(list.ApplyAll(*object));
    EXPECT_EQ(Value(u"Empty"), std::optional<std::vector<BYTE>>(std::vector<BYTE>{}));

    std::string answer;
    EXPECT_FALSE(orquil::elevated::ApplyList({'O', 'R', 'Q'}, answer));
    // One byte short of the list that was just accepted, so its last field is incomplete.
    std::vector<BYTE> cut(fake.seenInput.begin(), fake.seenInput.end() - 1);
    EXPECT_FALSE(orquil::elevated::ApplyList(cut, answer));
}

} // namespace
