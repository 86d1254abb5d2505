// The registry calls within one process: values, names, paths, enumeration, errors.
#include "platform/registry/Registry.h"
#include "platform/base/Text.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace orquil::test;

namespace {

// One value to store and read back. The label serves both as the value's name in the registry and
// as the text in failure messages, so it has to be unique within the table.
struct TypedValue {
    const char* label;
    DWORD type;
    std::string bytes;
};

// The table pairs types with data that does not always fit them: strings without a terminator, a
// REG_DWORD of three bytes, an unknown type number. The registry has to keep type and bytes as
// given and neither repair nor refuse them.
std::vector<TypedValue> ValueCases()
{
    const DWORD dword = 0xDEADBEEF;
    const QWORD qword = 0x0123456789ABCDEFull;
    return {
        {"string with terminator", REG_SZ, Utf16Bytes(std::u16string(u"Stra\u00DFe", 6) + u'\0')},
        {"string without terminator", REG_SZ, Utf16Bytes(u"no end")},
        {"string outside the BMP", REG_SZ, Utf16Bytes(std::u16string(u"pic \U0001F600 \U00020000") + u'\0')},
        {"empty string", REG_SZ, Utf16Bytes(std::u16string(1, u'\0'))},
        {"expandable string", REG_EXPAND_SZ, Utf16Bytes(std::u16string(u"%HOME%\\x") + u'\0')},
        {"string list", REG_MULTI_SZ, Utf16Bytes(std::u16string(u"a\0bc\0\0", 6))},
        {"string list without terminators", REG_MULTI_SZ, Utf16Bytes(u"/photos/one.jpg")},
        {"dword", REG_DWORD, Bytes(&dword, 4)},
        {"qword", REG_QWORD, Bytes(&qword, 8)},
        {"dword of three bytes", REG_DWORD, std::string("\x01\x02\x03", 3)},
        {"odd-length binary", REG_BINARY, std::string("\x00\xFF\x10\x00\x7F\x80\x01", 7)},
        {"empty binary", REG_BINARY, std::string()},
        {"none with data", REG_NONE, std::string("\x00\x01", 2)},
        {"unknown type", 0x12345, std::string("raw")},
    };
}

} // namespace

// Writes all cases into one key first and reads them afterwards, so a value that disturbed another
// one would show. Each value is then queried three times: for its size alone, into a buffer with
// room to spare, and into one that is a byte too small.
TEST(Registry, EveryValueTypeRoundTripsByteForByte)
{
    ScopedKey key;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Types", key), ERROR_SUCCESS);
    const auto cases = ValueCases();
    for (const TypedValue& c : cases) {
        const std::u16string name = orquil::text::Utf8ToUtf16(c.label);
        ASSERT_EQ(WriteValue(key, name.c_str(), c.type, c.bytes), ERROR_SUCCESS) << c.label;
    }
    // Read back through a fresh handle, so nothing comes from the writer's side.
    ScopedKey reader;
    ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, u"Software\\Types", reader), ERROR_SUCCESS);
    for (const TypedValue& c : cases) {
        SCOPED_TRACE(c.label);
        const std::u16string name = orquil::text::Utf8ToUtf16(c.label);
        DWORD type = 0;
        DWORD size = 0;
        // With a null buffer the call reports type and size and succeeds, which is how a caller
        // learns how much to allocate.
        ASSERT_EQ(RegQueryValueExW(reader, name.c_str(), nullptr, &type, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(size, c.bytes.size());
        EXPECT_EQ(type, c.type);

        // Four guard bytes of 0x55 follow the room for the data. They also give the empty value a
        // buffer that is not null.
        std::string got(c.bytes.size() + 4, '\x55');
        // The size goes in as the room in the buffer and comes back as the length of the data: a
        // 14-byte string goes in as 18 and returns as 14.
        size = static_cast<DWORD>(got.size());
        ASSERT_EQ(RegQueryValueExW(reader, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(got.data()), &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(got.substr(0, size), c.bytes);
        EXPECT_EQ(got.substr(size), std::string(4, '\x55')) << "nothing written past the data";

        // An empty value has no shorter buffer, and its size minus one would wrap around to a huge
        // number.
        if (!c.bytes.empty()) {
            size = static_cast<DWORD>(c.bytes.size() - 1);
            EXPECT_EQ(
                RegQueryValueExW(reader, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(got.data()), &size),
                ERROR_MORE_DATA);
            EXPECT_EQ(size, c.bytes.size()) << "the needed size is reported";
        }
    }
}

// Follows the default value through its life: absent in a new key, written under the empty name,
// read and deleted under the null name, and absent again.
TEST(Registry, DefaultValueAndMissingValues)
{
    ScopedKey key;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Default", key), ERROR_SUCCESS);
    DWORD type = 0;
    std::string bytes;
    EXPECT_EQ(ReadValue(key, nullptr, type, bytes), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(WriteValue(key, u"", REG_SZ, Utf16Bytes(std::u16string(u"x\0", 2))), ERROR_SUCCESS);
    ASSERT_EQ(ReadValue(key, nullptr, type, bytes), ERROR_SUCCESS) << "null and empty name are the default value";
    EXPECT_EQ(bytes, Utf16Bytes(std::u16string(u"x\0", 2)));
    EXPECT_EQ(ReadValue(key, u"absent", type, bytes), ERROR_FILE_NOT_FOUND);
    // Deleting what is not there is reported as an error and not passed over as done.
    EXPECT_EQ(RegDeleteValueW(key, u"absent"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueW(key, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(ReadValue(key, u"", type, bytes), ERROR_FILE_NOT_FOUND);

    // A buffer without a size is refused; type-only queries work.
    BYTE buffer[4];
    // The value does not exist either, so the result also shows that the arguments are checked
    // before the name is looked up.
    EXPECT_EQ(RegQueryValueExW(key, u"absent", nullptr, nullptr, buffer, nullptr), ERROR_INVALID_PARAMETER);
    ASSERT_EQ(WriteValue(key, u"n", REG_DWORD, std::string(4, '\0')), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(key, u"n", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
}

// ReadUserDwordOnce takes a path and a value name and needs no handle. Whatever keeps it from
// finding a REG_DWORD, be it a missing key, a missing value, another type or a malformed path,
// gives an empty optional and no error code.
TEST(Registry, OneShotDwordReadsSeeWhatTheKeysHold)
{
    ScopedKey key;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\OneShot\\Inner", key), ERROR_SUCCESS);
    const DWORD seven = 7;
    // The four bytes are taken from the number in memory, so the data has the machine's own byte
    // order.
    ASSERT_EQ(WriteValue(key, u"Number", REG_DWORD, std::string(reinterpret_cast<const char*>(&seven), 4)),
              ERROR_SUCCESS);
    // The text is a 7 as well, so a reader that converted strings to numbers would be caught.
    ASSERT_EQ(WriteValue(key, u"Text", REG_SZ, Utf16Bytes(std::u16string(u"7\0", 2))), ERROR_SUCCESS);
    using orquil::registry::ReadUserDwordOnce;
    EXPECT_EQ(ReadUserDwordOnce(u"Software\\OneShot\\Inner", u"Number"), std::optional<DWORD>(7));
    EXPECT_EQ(ReadUserDwordOnce(u"software\\oneshot\\inner", u"NUMBER"), std::optional<DWORD>(7)) << "any case";
    EXPECT_EQ(ReadUserDwordOnce(u"Software\\OneShot\\Inner", u"Text"), std::nullopt) << "another type";
    EXPECT_EQ(ReadUserDwordOnce(u"Software\\OneShot\\Inner", u"Absent"), std::nullopt);
    EXPECT_EQ(ReadUserDwordOnce(u"Software\\OneShot\\Missing", u"Number"), std::nullopt);
    EXPECT_EQ(ReadUserDwordOnce(u"Software\\\\OneShot", u"Number"), std::nullopt) << "an empty component";
}

// Stores each name once as a key and once as a value in that key, then looks up both under the
// other spelling. Keys and values have to follow the same folding rule.
TEST(Registry, NamesMatchWithoutCaseAndKeepTheirSpelling)
{
    // A stored name, the spelling it is looked up by, and whether the two have to meet.
    struct Case {
        const char16_t* stored;
        const char16_t* looked;
        bool match;
    };
    // Upper-casing letter by letter is not enough for these rows: the sharp s folds to two
    // letters, so a name of six characters matches one of seven. The last two rows guard against
    // the opposite error, since neither dropping an accent nor a shared beginning makes a match.
    const Case cases[] = {
        {u"Setting", u"SETTING", true},
        {u"\u00C4rger", u"\u00E4RGER", true},                                         // Ärger / äRGER
        {u"\u041A\u043B\u044E\u0447", u"\u043A\u041B\u042E\u0427", true},             // Ключ / кЛЮЧ
        {u"\u03A3\u03BF\u03C6\u03CC\u03C2", u"\u03C3\u039F\u03A6\u038C\u03A3", true}, // final sigma folds too
        {u"Stra\u00DFe", u"STRASSE", true},                                           // full folding
        {u"\U00010400x", u"\U00010428X", true},                                       // Deseret, outside the BMP
        {u"e", u"\u00E9", false},
        {u"Setting", u"Settings", false},
    };
    ScopedKey base;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Names", base), ERROR_SUCCESS);
    for (const Case& c : cases) {
        SCOPED_TRACE(orquil::text::Utf16ToUtf8(c.stored));
        ScopedKey key;
        ASSERT_EQ(CreateKey(base, c.stored, key), ERROR_SUCCESS);
        ASSERT_EQ(WriteValue(key, c.stored, REG_DWORD, std::string(4, '\1')), ERROR_SUCCESS);

        ScopedKey again;
        EXPECT_EQ(OpenKey(base, c.looked, again), c.match ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
        DWORD type = 0;
        std::string bytes;
        EXPECT_EQ(ReadValue(key, c.looked, type, bytes), c.match ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
        // Removed so that the next row starts without it and the listing at the end of the test
        // finds MixedCase alone.
        ASSERT_EQ(RegDeleteKeyW(base, c.stored), ERROR_SUCCESS);
    }

    // The first spelling stays: a second write under another case updates the same value.
    ScopedKey key;
    DWORD disposition = 0;
    ASSERT_EQ(CreateKey(base, u"MixedCase", key, KEY_ALL_ACCESS, &disposition), ERROR_SUCCESS);
    // The disposition tells the two calls apart: the first made the key, the second found it under
    // another spelling.
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    ScopedKey same;
    ASSERT_EQ(CreateKey(base, u"MIXEDCASE", same, KEY_ALL_ACCESS, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    ASSERT_EQ(WriteValue(key, u"ValueName", REG_DWORD, std::string(4, '\1')), ERROR_SUCCESS);
    ASSERT_EQ(WriteValue(key, u"VALUENAME", REG_DWORD, std::string(4, '\2')), ERROR_SUCCESS);
    // One name in the list proves that the second write did not add a value beside the first.
    EXPECT_EQ(ValueNames(key), std::vector<std::u16string>{u"ValueName"});
    EXPECT_EQ(SubKeyNames(base), std::vector<std::u16string>{u"MixedCase"});
}

// Pins the path grammar: a backslash separates, a slash is an ordinary character in a name, one
// backslash at the end is ignored, and empty components are refused.
TEST(Registry, KeyPathsSplitOnBackslashOnly)
{
    ScopedKey key;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Tools\\Rotate/Flip\\", key), ERROR_SUCCESS);
    ScopedKey tools;
    ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, u"Software\\Tools", tools, KEY_READ), ERROR_SUCCESS);
    EXPECT_EQ(SubKeyNames(tools), std::vector<std::u16string>{u"Rotate/Flip"});
    ScopedKey missing;
    // Rotate alone must not exist. It would if the slash had been taken for a separator when the
    // key was made.
    EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, u"Software\\Tools\\Rotate", missing), ERROR_FILE_NOT_FOUND);
    // A failed open leaves the handle null.
    EXPECT_EQ(missing.Get(), nullptr);

    // An empty component in the middle, one at the start, and two backslashes at the end. The last
    // differs from the path above, where a single one at the end is accepted.
    for (const char16_t* bad : {u"Software\\\\Tools", u"\\Software", u"a\\\\"}) {
        ScopedKey k;
        EXPECT_EQ(CreateKey(HKEY_CURRENT_USER, bad, k), ERROR_INVALID_PARAMETER);
    }
    // 256 characters in one component, one above the registry's limit of 255 for a key name.
    const std::u16string tooLong(256, u'k');
    EXPECT_EQ(CreateKey(HKEY_CURRENT_USER, tooLong.c_str(), key), ERROR_INVALID_PARAMETER);

    // An empty sub-key opens another handle to the same key.
    ScopedKey same;
    ASSERT_EQ(OpenKey(tools, u"", same), ERROR_SUCCESS);
    // The handles differ although the key is the same, so each one has to be closed on its own.
    EXPECT_NE(same.Get(), tools.Get());
    EXPECT_EQ(SubKeyNames(same), SubKeyNames(tools));
}

// Sub-keys are listed by name whatever order they were made in, values by the time they were first
// written. The second half goes through the index and buffer rules of the two enumeration calls,
// using the lists built in the first half.
TEST(Registry, SubKeysInNameOrderValuesInCreationOrder)
{
    ScopedKey key;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Order", key), ERROR_SUCCESS);
    // Made out of order and in mixed case. The expected list puts b before B2 and the umlaut after
    // c, so case does not count and the umlaut is not sorted beside the letter a.
    for (const char16_t* name : {u"b", u"\u00E4", u"A", u"c", u"B2"}) {
        ScopedKey sub;
        ASSERT_EQ(CreateKey(key, name, sub), ERROR_SUCCESS);
    }
    EXPECT_EQ(SubKeyNames(key), (std::vector<std::u16string>{u"A", u"b", u"B2", u"c", u"\u00E4"}));

    for (const char16_t* name : {u"z", u"a", u"M"})
        ASSERT_EQ(WriteValue(key, name, REG_DWORD, std::string(4, '\0')), ERROR_SUCCESS);
    // Overwrites the value a under another case, with another type and longer data. It has to keep
    // its second place.
    ASSERT_EQ(WriteValue(key, u"A", REG_SZ, Utf16Bytes(u"kept in place")), ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(key), (std::vector<std::u16string>{u"z", u"a", u"M"}));
    // A value that is deleted and written again counts as new and moves from the first place to
    // the last.
    ASSERT_EQ(RegDeleteValueW(key, u"z"), ERROR_SUCCESS);
    ASSERT_EQ(WriteValue(key, u"z", REG_DWORD, std::string(4, '\0')), ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(key), (std::vector<std::u16string>{u"a", u"M", u"z"}));

    // Name buffers: characters including the terminator in, without it out.
    char16_t name[8];
    // Index 2 is B2, which needs three characters with its terminator; room for two is one too
    // few.
    DWORD size = 2;
    EXPECT_EQ(RegEnumKeyExW(key, 2, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA); // "B2"
    size = 3;
    ASSERT_EQ(RegEnumKeyExW(key, 2, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    // The count that comes back leaves out the terminator: 3 went in, 2 comes out.
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(std::u16string(name), u"B2");
    size = 8;
    // The key has five sub-keys, so index 5 is the first one past the end.
    EXPECT_EQ(RegEnumKeyExW(key, 5, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    DWORD type = 0;
    // Value 0 is now a, with 13 characters and no terminator, that is 26 bytes. Two bytes of room
    // are too few, and the call has to report the full 26.
    BYTE data[2];
    DWORD dataSize = sizeof data;
    size = 8;
    EXPECT_EQ(RegEnumValueW(key, 0, name, &size, nullptr, &type, data, &dataSize), ERROR_MORE_DATA);
    EXPECT_EQ(dataSize, Utf16Bytes(u"kept in place").size());
    // Here the name buffer is the one that is too small: a needs two characters with its
    // terminator. The data pointer is null and asks for the size only, so it cannot be the cause
    // of the error.
    size = 1;
    dataSize = 0;
    EXPECT_EQ(RegEnumValueW(key, 0, name, &size, nullptr, &type, nullptr, &dataSize), ERROR_MORE_DATA);
    size = 8;
    EXPECT_EQ(RegEnumValueW(key, 3, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
}

// The counts and maxima are what a caller uses to size its enumeration buffers. The name lengths
// leave out the terminator, so a buffer needs one character more than reported.
TEST(Registry, QueryInfoKeyCountsAndLongestNames)
{
    ScopedKey key;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Info", key), ERROR_SUCCESS);
    // The longest name starts with a character outside the BMP: two units for it and three for the
    // letters make 5, where a count of characters would give 4.
    for (const char16_t* name : {u"ab", u"\U0001F600xyz", u"q"}) {
        ScopedKey sub;
        ASSERT_EQ(CreateKey(key, name, sub), ERROR_SUCCESS);
    }
    ASSERT_EQ(WriteValue(key, u"short", REG_BINARY, std::string(3, 'x')), ERROR_SUCCESS);
    ASSERT_EQ(WriteValue(key, u"a longer name", REG_BINARY, std::string(40, 'x')), ERROR_SUCCESS);

    DWORD subKeys = 0, maxSubKey = 0, values = 0, maxValueName = 0, maxValue = 0;
    FILETIME written{};
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values, &maxValueName,
                               &maxValue, nullptr, &written),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 3u);
    EXPECT_EQ(maxSubKey, 5u) << "UTF-16 units: a surrogate pair counts twice";
    EXPECT_EQ(values, 2u);
    // "a longer name" has 13 characters. Its 40 bytes of data are also the largest, against 3 for
    // the other value.
    EXPECT_EQ(maxValueName, 13u);
    EXPECT_EQ(maxValue, 40u);
    // A FILETIME counts steps of 100 nanoseconds from the year 1601, so its upper half is far
    // above zero for any present-day time. Zero would mean that no time was filled in.
    EXPECT_NE(written.dwHighDateTime, 0u);
}

// Deletes a key through its parent while a handle to it is open. From then on reading, writing,
// deleting, listing and creating through that handle must all answer ERROR_KEY_DELETED, which
// tells a dead key from a missing value.
TEST(Registry, HandleOfDeletedKeyAnswersKeyDeleted)
{
    ScopedKey key;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Gone\\Sub", key), ERROR_SUCCESS);
    ASSERT_EQ(WriteValue(key, u"v", REG_DWORD, std::string(4, '\0')), ERROR_SUCCESS);
    // The tree is deleted from the level above, so the handle's key goes as part of a subtree and
    // is not named in the call.
    ASSERT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Gone"), ERROR_SUCCESS);

    DWORD type = 0;
    std::string bytes;
    EXPECT_EQ(ReadValue(key, u"v", type, bytes), ERROR_KEY_DELETED);
    EXPECT_EQ(WriteValue(key, u"v", REG_DWORD, std::string(4, '\0')), ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteValueW(key, u"v"), ERROR_KEY_DELETED);
    char16_t name[16];
    DWORD size = 16;
    EXPECT_EQ(RegEnumKeyExW(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    ScopedKey child;
    // Creating a sub-key must not bring the deleted parent back to life.
    EXPECT_EQ(CreateKey(key, u"child", child), ERROR_KEY_DELETED);

    // A new key of the same name is another key: the old handle stays dead.
    ScopedKey recreated;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Gone\\Sub", recreated), ERROR_SUCCESS);
    // The path exists again, yet the handle belongs to the key that was deleted and not to the
    // path.
    EXPECT_EQ(ReadValue(key, u"v", type, bytes), ERROR_KEY_DELETED);
}

// Builds Tree with A and B below it, copies it into itself and across hives, then takes it apart.
// The steps build on each other: the copies need the tree that the refused delete left in place,
// and the last delete works only because the tree was emptied before.
TEST(Registry, DeleteKeyRefusesSubKeysDeleteTreeAndCopyTree)
{
    ScopedKey key;
    // Makes the levels Tree and A on the way to B.
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Tree\\A\\B", key), ERROR_SUCCESS);
    ASSERT_EQ(WriteValue(key, u"deep", REG_SZ, Utf16Bytes(u"d")), ERROR_SUCCESS);
    ScopedKey tree;
    ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, u"Software\\Tree", tree, KEY_ALL_ACCESS), ERROR_SUCCESS);
    ASSERT_EQ(WriteValue(tree, u"top", REG_DWORD, std::string(4, '\7')), ERROR_SUCCESS);

    EXPECT_EQ(RegDeleteKeyW(tree, u"A"), ERROR_ACCESS_DENIED) << "a key with sub-keys stays";
    EXPECT_EQ(RegDeleteKeyW(tree, u"Missing"), ERROR_FILE_NOT_FOUND);

    // Copy the tree into a key of its own subtree: one snapshot, no endless recursion.
    ScopedKey copy;
    // The target lies inside the source, so a copy that read the tree while writing it would meet
    // its own output.
    ASSERT_EQ(CreateKey(tree, u"A\\Copy", copy, KEY_ALL_ACCESS), ERROR_SUCCESS);
    ASSERT_EQ(RegCopyTreeW(tree, nullptr, copy), ERROR_SUCCESS);
    DWORD type = 0;
    std::string bytes;
    // The null sub-key copies what is below the tree's own handle, so its value top lands directly
    // in the target.
    EXPECT_EQ(ReadValue(copy, u"top", type, bytes), ERROR_SUCCESS);
    ScopedKey deepCopy;
    ASSERT_EQ(OpenKey(copy, u"A\\B", deepCopy), ERROR_SUCCESS);
    EXPECT_EQ(ReadValue(deepCopy, u"deep", type, bytes), ERROR_SUCCESS);
    EXPECT_EQ(bytes, Utf16Bytes(u"d"));
    // Only A appears: the content of Tree was copied, not a key named Tree around it.
    EXPECT_EQ(SubKeyNames(copy), (std::vector<std::u16string>{u"A"}));
    ScopedKey copyOfCopy;
    EXPECT_EQ(OpenKey(copy, u"A\\Copy", copyOfCopy), ERROR_SUCCESS) << "the empty copy key as it was at the snapshot";
    // The copy of the target is empty, as the target was before the copy began. Anything below it
    // would mean that the copy had gone on into its own output.
    EXPECT_EQ(SubKeyNames(copyOfCopy), std::vector<std::u16string>{});

    // Copy between the hives.
    ScopedKey machine;
    ASSERT_EQ(CreateKey(HKEY_LOCAL_MACHINE, u"Software\\FromUser", machine, KEY_ALL_ACCESS), ERROR_SUCCESS);
    ASSERT_EQ(RegCopyTreeW(HKEY_CURRENT_USER, u"Software\\Tree\\A\\B", machine), ERROR_SUCCESS);
    // The value deep stands directly in the target key, since the path names the source whose
    // content is copied and B itself is not made again.
    EXPECT_EQ(ReadValue(machine, u"deep", type, bytes), ERROR_SUCCESS);

    // Emptying a key keeps it; deleting a tree removes it.
    ASSERT_EQ(RegDeleteTreeW(tree, nullptr), ERROR_SUCCESS);
    // The handle still answers after the call, so the key itself was kept; only its sub-keys and
    // values are gone.
    EXPECT_EQ(SubKeyNames(tree), std::vector<std::u16string>{});
    EXPECT_EQ(ValueNames(tree), std::vector<std::u16string>{});
    // The delete that refuses keys with sub-keys now goes through, because the tree has none left.
    ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Tree"), ERROR_SUCCESS);
    ScopedKey gone;
    EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, u"Software\\Tree", gone), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Tree"), ERROR_FILE_NOT_FOUND);
}

// The rights asked for when a handle is opened bind that handle, not the key: the same key can be
// written through one handle and is refused through another.
TEST(Registry, AccessRightsAndBadHandles)
{
    ScopedKey writer;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Rights", writer), ERROR_SUCCESS);
    ScopedKey reader;
    ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, u"Software\\Rights", reader, KEY_READ), ERROR_SUCCESS);
    EXPECT_EQ(WriteValue(reader, u"v", REG_DWORD, std::string(4, '\0')), ERROR_ACCESS_DENIED);
    // The value v does not exist, yet the answer is a denial. Rights are checked before the
    // lookup, so a handle without them learns nothing about the value.
    EXPECT_EQ(RegDeleteValueW(reader, u"v"), ERROR_ACCESS_DENIED);
    ScopedKey child;
    EXPECT_EQ(CreateKey(reader, u"child", child), ERROR_ACCESS_DENIED);
    ScopedKey setOnly;
    // A right to set values does not include the right to read them.
    ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, u"Software\\Rights", setOnly, KEY_SET_VALUE), ERROR_SUCCESS);
    DWORD type = 0;
    std::string bytes;
    EXPECT_EQ(ReadValue(setOnly, u"v", type, bytes), ERROR_ACCESS_DENIED);

    // HKEY_CLASSES_ROOT is a predefined handle, but writing to it is answered like a number that
    // was not handed out at all.
    EXPECT_EQ(WriteValue(HKEY_CLASSES_ROOT, u"v", REG_DWORD, std::string(4, '\0')), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WriteValue(reinterpret_cast<HKEY>(0x1234), u"v", REG_DWORD, std::string(4, '\0')), ERROR_INVALID_HANDLE);
    // A plain HKEY, because the test closes it by hand and then uses it twice more.
    HKEY closed = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Rights", 0, KEY_READ, &closed), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(closed), ERROR_INVALID_HANDLE);
    EXPECT_EQ(ReadValue(closed, u"v", type, bytes), ERROR_INVALID_HANDLE);
    // A null pointer with a length of 4 promises data that is not there.
    EXPECT_EQ(RegSetValueExW(writer, u"v", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
}

// The 8-bit calls take names and text as UTF-8 while the store holds UTF-16. The value is written
// through one interface and read through both, so each direction of the conversion is checked by
// itself.
TEST(Registry, AnsiInterfaceStoresUtf16AndConvertsBack)
{
    ScopedKey key;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Ansi", key), ERROR_SUCCESS);
    // The literal is split because a hex escape takes in every hex digit after it: in one piece,
    // the e would become part of the escape.
    const std::string text = "Gr\xC3\xBC\xC3\x9F"
                             "e \xF0\x9F\x98\x80"; // "Grüße 😀"
    const std::string withEnd = text + '\0';
    ASSERT_EQ(RegSetValueExA(key, "Gr\xC3\xBC\xC3\x9F", 0, REG_SZ, reinterpret_cast<const BYTE*>(withEnd.data()),
                             static_cast<DWORD>(withEnd.size())),
              ERROR_SUCCESS);

    DWORD type = 0;
    std::string wide;
    ASSERT_EQ(ReadValue(key, u"GR\u00DCSS", type, wide), ERROR_SUCCESS) << "the name converts and folds";
    EXPECT_EQ(type, REG_SZ);
    // Eight units of text, the last character taking two of them, and the terminator: 18 bytes
    // stored for the 13 that were passed in.
    EXPECT_EQ(wide, Utf16Bytes(u"Gr\u00FC\u00DFe \U0001F600" + std::u16string(1, u'\0')));

    DWORD size = 0;
    ASSERT_EQ(RegQueryValueExA(key, "gr\xC3\xBC\xC3\x9F", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    // The size is that of the converted text, 13 bytes with the terminator, and not the 18 bytes
    // that are stored.
    EXPECT_EQ(size, withEnd.size());
    std::string narrow(size, '\0');
    ASSERT_EQ(
        RegQueryValueExA(key, "gr\xC3\xBC\xC3\x9F", nullptr, &type, reinterpret_cast<BYTE*>(narrow.data()), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(narrow, withEnd);
    size = 3;
    EXPECT_EQ(
        RegQueryValueExA(key, "gr\xC3\xBC\xC3\x9F", nullptr, &type, reinterpret_cast<BYTE*>(narrow.data()), &size),
        ERROR_MORE_DATA);
    // A buffer that is too small also gets the size in UTF-8 bytes, so the caller can allocate
    // from it and try again.
    EXPECT_EQ(size, withEnd.size());

    // Binary data passes through the 8-bit interface untouched.
    const std::string raw("\xC3\x00\xFF", 3);
    ASSERT_EQ(RegSetValueExA(key, "raw", 0, REG_BINARY, reinterpret_cast<const BYTE*>(raw.data()), 3), ERROR_SUCCESS);
    ASSERT_EQ(ReadValue(key, u"raw", type, wide), ERROR_SUCCESS);
    EXPECT_EQ(wide, raw);
}

// Eight threads work on keys of their own below one shared parent, so they compete for making the
// parent and for the store, but not for values. That is why each thread can expect to read back
// exactly what it has just written.
TEST(Registry, ManyThreadsAtOnce)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 100;
    // The threads only count what went wrong; the count is checked once, after they have ended.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop goes on changing it while the
        // threads run.
        threads.emplace_back([t, &failures] {
            const std::u16string path = u"Software\\Threads\\T" + orquil::text::Utf8ToUtf16(std::to_string(t));
            for (int i = 0; i < kRounds; ++i) {
                ScopedKey key;
                if (CreateKey(HKEY_CURRENT_USER, path.c_str(), key) != ERROR_SUCCESS) {
                    ++failures;
                    continue;
                }
                // Unique to thread and round: thread 3 in round 42 writes 3042 into v2. A value
                // from another thread or an earlier round would be recognised.
                const DWORD value = static_cast<DWORD>(t * 1000 + i);
                // Ten names are used in turn, so from round 10 on each write replaces an existing
                // value.
                const std::u16string name = u"v" + orquil::text::Utf8ToUtf16(std::to_string(i % 10));
                if (WriteValue(key, name.c_str(), REG_DWORD, Bytes(&value, 4)) != ERROR_SUCCESS)
                    ++failures;
                DWORD type = 0;
                std::string bytes;
                if (ReadValue(key, name.c_str(), type, bytes) != ERROR_SUCCESS || bytes != Bytes(&value, 4))
                    ++failures;
            }
        });
    }
    // Joined before the counter and the keys are read, and before the counter they refer to goes
    // out of scope.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    ScopedKey all;
    ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, u"Software\\Threads", all), ERROR_SUCCESS);
    // Exactly one key per thread: none was lost or made twice while the shared parent was being
    // created.
    EXPECT_EQ(SubKeyNames(all).size(), static_cast<std::size_t>(kThreads));
}

namespace {

// A change made to a key behind the back of an open handle, and what that handle has to answer
// afterwards for a present value, a second one and one that was absent at first.
struct ChangeAfterRead {
    const char* label;
    // Changes Software\Seen (values a = "1", b = "2") through handles of its own.
    std::function<void()> change;
    LONG a; // what reading a, b and c through the first handle answers afterwards
    // Null where a can no longer be read, so there are no bytes to compare.
    const char* aBytes;
    LONG b;
    LONG c;
};

// Opens the key under another spelling and with a new handle, so the write shares neither the
// handle nor the exact path with the reader.
void WriteThroughOtherHandle(const char16_t* name, const std::string& bytes)
{
    ScopedKey other;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"software\\SEEN", other), ERROR_SUCCESS);
    ASSERT_EQ(WriteValue(other, name, REG_BINARY, bytes), ERROR_SUCCESS);
}

} // namespace

// Reads through one handle before and after a change made elsewhere in the process. Whatever the
// registry remembers from the first reads, an absent value included, must not outlive the change.
TEST(Registry, ReadsSeeEveryEarlierWriteOfTheKey)
{
    const ChangeAfterRead cases[] = {
        {"value set", [] { WriteThroughOtherHandle(u"A", "10"); }, ERROR_SUCCESS, "10", ERROR_SUCCESS,
         ERROR_FILE_NOT_FOUND},
        {"value added", [] { WriteThroughOtherHandle(u"c", "3"); }, ERROR_SUCCESS, "1", ERROR_SUCCESS, ERROR_SUCCESS},
        {"value deleted",
         [] {
             ScopedKey other;
             ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Seen", other), ERROR_SUCCESS);
             ASSERT_EQ(RegDeleteValueW(other, u"b"), ERROR_SUCCESS);
         },
         ERROR_SUCCESS, "1", ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND},
        {"values replaced",
         [] {
             ScopedKey other;
             ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Seen", other), ERROR_SUCCESS);
             // The list leaves out b, so b has to be gone afterwards, while a has new bytes and c
             // appears for the first time.
             ASSERT_EQ(orquil::registry::ReplaceKeyValues(other, {{u"a", REG_BINARY, "11"}, {u"c", REG_BINARY, "3"}}),
                       ERROR_SUCCESS);
         },
         ERROR_SUCCESS, "11", ERROR_FILE_NOT_FOUND, ERROR_SUCCESS},
        {"key deleted", [] { ASSERT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Seen"), ERROR_SUCCESS); },
         ERROR_KEY_DELETED, nullptr, ERROR_KEY_DELETED, ERROR_KEY_DELETED},
        {"key renamed", [] { ASSERT_EQ(RegRenameKey(HKEY_CURRENT_USER, u"Software\\Seen", u"Seen2"), ERROR_SUCCESS); },
         ERROR_KEY_DELETED, nullptr, ERROR_KEY_DELETED, ERROR_KEY_DELETED},
        {"own values emptied",
         [] {
             ScopedKey other;
             ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Seen", other), ERROR_SUCCESS);
             // The null sub-key empties the key and keeps it. The reads therefore report missing
             // values, not a deleted key as in the two rows above.
             ASSERT_EQ(RegDeleteTreeW(other, nullptr), ERROR_SUCCESS);
         },
         ERROR_FILE_NOT_FOUND, nullptr, ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND},
    };
    for (const ChangeAfterRead& c : cases) {
        SCOPED_TRACE(c.label);
        // The results are not checked, because in the first round there is nothing to delete.
        // Seen2 is what the renaming row leaves behind.
        RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Seen");
        RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Seen2");
        ScopedKey key;
        ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Seen", key), ERROR_SUCCESS);
        ASSERT_EQ(WriteValue(key, u"a", REG_BINARY, "1"), ERROR_SUCCESS);
        ASSERT_EQ(WriteValue(key, u"b", REG_BINARY, "2"), ERROR_SUCCESS);
        DWORD type = 0;
        std::string bytes;
        // Reads before the change, of values there and not there.
        ASSERT_EQ(ReadValue(key, u"a", type, bytes), ERROR_SUCCESS);
        ASSERT_EQ(bytes, "1");
        // The failed read matters as much as the others: an absence that was remembered here would
        // hide the c that some rows add.
        ASSERT_EQ(ReadValue(key, u"c", type, bytes), ERROR_FILE_NOT_FOUND);
        c.change();
        EXPECT_EQ(ReadValue(key, u"a", type, bytes), c.a);
        if (c.aBytes) {
            EXPECT_EQ(bytes, c.aBytes);
        }
        EXPECT_EQ(ReadValue(key, u"b", type, bytes), c.b);
        EXPECT_EQ(ReadValue(key, u"c", type, bytes), c.c);
    }
}

namespace {

// The same idea one level up: a change to the tree, and what earlier handles of the parent and of
// the sub-key then find, list and create.
struct TreeChangeAfterWalk {
    const char* label;
    // Changes the tree Software\Paths (sub-key Sub with values x = "1", y = "2"; no sub-key
    // Missing) through handles of its own.
    std::function<void()> change;
    LONG sub; // opening Sub and Missing through the earlier handle of Software\Paths afterwards
    LONG missing;
    LONG subFromRoot; // opening Software\Paths\Sub from the root
    const char* listed; // the values listed through the earlier handle of Sub
    DWORD created; // what creating Sub through the earlier handle then does (0: fails)
};

} // namespace

// Opens, misses and lists keys before the change so that there is something to go stale, then
// repeats it all through the same handles. Each row states the result for the parent's handle, for
// the full path from the root and for the handle of Sub.
TEST(Registry, OpensAndListingsSeeEveryEarlierChangeOfTheTree)
{
    // Built from the error number in the form ListedValues returns for a key it cannot list. The
    // rows keep only a pointer into this string, so it has to live as long as the table.
    const std::string gone = "error " + std::to_string(ERROR_KEY_DELETED);
    // Turns a change that needs a handle of Sub into one without arguments, as the table wants it.
    // The inner function holds its own copy of the change because it runs after this one has
    // returned.
    const auto subKey = [](const std::function<void(HKEY)>& change) {
        return [change] {
            ScopedKey other;
            ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"software\\PATHS\\sub", other), ERROR_SUCCESS);
            change(other);
        };
    };
    const TreeChangeAfterWalk cases[] = {
        {"sub-key deleted", [] { ASSERT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Paths\\Sub"), ERROR_SUCCESS); },
         ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND, gone.c_str(), REG_CREATED_NEW_KEY},
        {"sub-key renamed",
         [] { ASSERT_EQ(RegRenameKey(HKEY_CURRENT_USER, u"Software\\Paths\\Sub", u"Missing"), ERROR_SUCCESS); },
         ERROR_FILE_NOT_FOUND, ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, gone.c_str(), REG_CREATED_NEW_KEY},
        {"missing key made",
         [] {
             ScopedKey made;
             ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Paths\\Missing", made), ERROR_SUCCESS);
         },
         ERROR_SUCCESS, ERROR_SUCCESS, ERROR_SUCCESS, "x=1,y=2", REG_OPENED_EXISTING_KEY},
        {"deeper keys written",
         [] {
             ScopedKey paths;
             ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Paths", paths), ERROR_SUCCESS);
             // The path has two levels, so Missing is made on the way to Deep. Sub is not named
             // and stays, unlike in the row below where the sub-keys are replaced.
             ASSERT_EQ(orquil::registry::WriteSubKeys(paths, {{u"Missing\\Deep", {{u"v", REG_BINARY, "1"}}}}),
                       ERROR_SUCCESS);
         },
         ERROR_SUCCESS, ERROR_SUCCESS, ERROR_SUCCESS, "x=1,y=2", REG_OPENED_EXISTING_KEY},
        {"sub-keys replaced",
         [] {
             ScopedKey paths;
             ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Paths", paths), ERROR_SUCCESS);
             // The new list names only Missing, so Sub is dropped and the earlier handle of Sub is
             // dead.
             ASSERT_EQ(orquil::registry::ReplaceSubKeys(paths, {{u"Missing", {}}}), ERROR_SUCCESS);
         },
         ERROR_FILE_NOT_FOUND, ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, gone.c_str(), REG_CREATED_NEW_KEY},
        {"whole tree deleted", [] { ASSERT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Paths"), ERROR_SUCCESS); },
         ERROR_KEY_DELETED, ERROR_KEY_DELETED, ERROR_FILE_NOT_FOUND, gone.c_str(), 0},
        {"value added", subKey([](HKEY other) { ASSERT_EQ(WriteValue(other, u"z", REG_BINARY, "3"), ERROR_SUCCESS); }),
         ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_SUCCESS, "x=1,y=2,z=3", REG_OPENED_EXISTING_KEY},
        {"value overwritten keeps its place",
         subKey([](HKEY other) { ASSERT_EQ(WriteValue(other, u"X", REG_BINARY, "9"), ERROR_SUCCESS); }),
         ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_SUCCESS, "x=9,y=2", REG_OPENED_EXISTING_KEY},
        {"value deleted", subKey([](HKEY other) { ASSERT_EQ(RegDeleteValueW(other, u"x"), ERROR_SUCCESS); }),
         ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_SUCCESS, "y=2", REG_OPENED_EXISTING_KEY},
        {"values replaced", subKey([](HKEY other) {
             // b is passed before a, and the expected listing keeps that order; sorted by name it
             // would be the other way round.
             ASSERT_EQ(orquil::registry::ReplaceKeyValues(other, {{u"b", REG_BINARY, "5"}, {u"a", REG_BINARY, "6"}}),
                       ERROR_SUCCESS);
         }),
         ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_SUCCESS, "b=5,a=6", REG_OPENED_EXISTING_KEY},
        {"own values emptied", subKey([](HKEY other) { ASSERT_EQ(RegDeleteTreeW(other, nullptr), ERROR_SUCCESS); }),
         ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_SUCCESS, "", REG_OPENED_EXISTING_KEY},
    };
    for (const TreeChangeAfterWalk& c : cases) {
        SCOPED_TRACE(c.label);
        RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Paths");
        {
            ScopedKey sub;
            ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Paths\\Sub", sub), ERROR_SUCCESS);
            ASSERT_EQ(WriteValue(sub, u"x", REG_BINARY, "1"), ERROR_SUCCESS);
            ASSERT_EQ(WriteValue(sub, u"y", REG_BINARY, "2"), ERROR_SUCCESS);
        }
        ScopedKey paths;
        ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, u"Software\\Paths", paths), ERROR_SUCCESS);
        // Walks and listings before the change, of keys there and not there.
        ScopedKey sub;
        ScopedKey probe;
        ASSERT_EQ(OpenKey(paths, u"Sub", sub), ERROR_SUCCESS);
        // The miss is part of the setup: rows that make Missing show whether its absence was
        // remembered.
        ASSERT_EQ(OpenKey(paths, u"Missing", probe), ERROR_FILE_NOT_FOUND);
        ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, u"Software\\Paths\\Sub", probe), ERROR_SUCCESS);
        ASSERT_EQ(ListedValues(sub), "x=1,y=2");
        c.change();
        // Asked for in capitals, so the lookup after the change does not repeat the spelling used
        // before it.
        EXPECT_EQ(OpenKey(paths, u"SUB", probe), c.sub);
        EXPECT_EQ(OpenKey(paths, u"Missing", probe), c.missing);
        // A Missing that now exists must not make the keys below it seem to exist as well.
        if (c.missing == ERROR_SUCCESS) {
            EXPECT_EQ(OpenKey(paths, u"Missing\\Absent", probe), ERROR_FILE_NOT_FOUND);
        }
        EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, u"Software\\Paths\\Sub", probe), c.subFromRoot);
        EXPECT_EQ(ListedValues(sub), c.listed);
        DWORD disposition = 0;
        // Comes last because it can change the tree: where Sub is gone it makes a new one, which
        // would spoil the checks above.
        const LONG created = CreateKey(paths, u"Sub", probe, KEY_READ | KEY_WRITE, &disposition);
        // Zero is neither of the two dispositions, so it can stand for a creation that has to fail
        // because the parent itself was deleted.
        if (c.created == 0) {
            EXPECT_EQ(created, ERROR_KEY_DELETED);
        } else {
            EXPECT_EQ(created, ERROR_SUCCESS);
            EXPECT_EQ(disposition, c.created);
        }
    }
    // A key renamed back and forth: the earlier handle of the moved key stays gone.
    ScopedKey moved;
    // Sub exists here because the last row of the table kept it.
    ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, u"Software\\Paths\\Sub", moved), ERROR_SUCCESS);
    ASSERT_EQ(RegRenameKey(HKEY_CURRENT_USER, u"Software\\Paths\\Sub", u"Other"), ERROR_SUCCESS);
    ASSERT_EQ(RegRenameKey(HKEY_CURRENT_USER, u"Software\\Paths\\Other", u"Sub"), ERROR_SUCCESS);
    ScopedKey again;
    EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, u"Software\\Paths\\Sub", again), ERROR_SUCCESS);
    // The path leads to a key of the old name again, but the handle follows the key it was opened
    // on and not the name.
    EXPECT_EQ(ListedValues(moved), "error " + std::to_string(ERROR_KEY_DELETED));
}

// Runs the same reads, misses and listings over keys of very different size. The caller must not
// be able to tell from the answers how much of a key the registry holds in memory.
TEST(Registry, KeysOfManyValuesOrLargeOnesReadEachValue)
{
    // The number of values in a key and the number of fill bytes in each.
    struct Shape {
        const char* label;
        int values;
        std::size_t size;
    };
    // A few dozen small values (a settings key), more values than are kept at once, and a few
    // values too large together to keep.
    const Shape shapes[] = {{"settings", 60, 4}, {"long list", 1500, 8}, {"large values", 6, 20000}};
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.label);
        const std::u16string path = u"Software\\Many\\" + orquil::text::Utf8ToUtf16(shape.label);
        ScopedKey key;
        ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, path.c_str(), key), ERROR_SUCCESS);
        std::vector<orquil::registry::ValueToWrite> values;
        // The index goes in front of the fill, so no two values are alike: number 12 in the first
        // shape is "12xxxx". A read that returned a neighbour's data would be caught.
        const auto data = [&](int i, char fill) { return std::to_string(i) + std::string(shape.size, fill); };
        for (int i = 0; i < shape.values; ++i)
            values.push_back({u"v" + orquil::text::Utf8ToUtf16(std::to_string(i)), REG_BINARY, data(i, 'x')});
        ASSERT_EQ(orquil::registry::ReplaceKeyValues(key, values), ERROR_SUCCESS);

        DWORD type = 0;
        std::string bytes;
        for (int i = 0; i < shape.values; ++i) {
            // Looked up with a capital V although stored with a small one, so the case rule is
            // tested at each size too.
            const std::u16string name = u"V" + orquil::text::Utf8ToUtf16(std::to_string(i));
            ASSERT_EQ(ReadValue(key, name.c_str(), type, bytes), ERROR_SUCCESS) << i;
            ASSERT_EQ(bytes, data(i, 'x')) << i;
        }
        EXPECT_EQ(ReadValue(key, u"absent", type, bytes), ERROR_FILE_NOT_FOUND);
        // Listed in the order they were written, whether kept or read one at a time.
        const std::vector<std::u16string> names = ValueNames(key);
        // Stops here on a wrong count, because the loop below uses the index on this list without
        // a check.
        ASSERT_EQ(names.size(), static_cast<std::size_t>(shape.values));
        for (int i = 0; i < shape.values; ++i)
            ASSERT_EQ(names[static_cast<std::size_t>(i)], u"v" + orquil::text::Utf8ToUtf16(std::to_string(i))) << i;
        const int last = shape.values - 1;
        const std::u16string lastName = u"v" + orquil::text::Utf8ToUtf16(std::to_string(last));
        ScopedKey other;
        ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, path.c_str(), other), ERROR_SUCCESS);
        // The new data has the same length and differs only in its fill, so comparing sizes would
        // not reveal an outdated answer.
        ASSERT_EQ(WriteValue(other, lastName.c_str(), REG_BINARY, data(last, 'y')), ERROR_SUCCESS);
        ASSERT_EQ(ReadValue(key, lastName.c_str(), type, bytes), ERROR_SUCCESS);
        EXPECT_EQ(bytes, data(last, 'y'));
        // The first value has to be untouched by the overwriting of the last one.
        ASSERT_EQ(ReadValue(key, u"v0", type, bytes), ERROR_SUCCESS);
        EXPECT_EQ(bytes, data(0, 'x'));
    }
}
