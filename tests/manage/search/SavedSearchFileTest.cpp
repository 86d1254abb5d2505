// Saved-search files: the bytes written for each kind of content, reading back, damaged files,
// the folder operations and a write that fails part way.

#include "manage/search/SavedSearch.h"

#include "SearchTestSupport.h"

#include "platform/base/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

namespace fs = std::filesystem;
using search_test::ReadAll;
using search_test::TempFolder;

namespace {

/// Tags 19 and 21 carry keys with high bits set, so that a key cut to 16 bits would collide.
class FakeKeys : public ISavedSearchFieldKeys {
public:
    // A tag without a key gives 0.
    std::int64_t GetKey(std::int32_t tag) const override
    {
        auto it = m_keys.find(tag);
        return it == m_keys.end() ? 0 : it->second;
    }
    // The reverse of GetKey, by a search through the values: 0x200000005 gives 21, and a key that
    // is not in the map gives -1. The keys have to differ for the answer to be unique.
    std::int32_t GetTag(std::int64_t key) const override
    {
        for (const auto& [tag, k] : m_keys)
            if (k == key)
                return tag;
        return -1;
    }

private:
    std::map<std::int32_t, std::int64_t> m_keys{{19, 0x100000005}, {21, 0x200000005}, {22, 7}};
};

// Puts four bytes together with the lowest first, so 0C 00 00 00 reads as 12. The top byte is cast
// before its shift because it would otherwise move into the sign bit of an int. The caller has to
// make sure that at + 3 is inside the vector.
std::uint32_t U32At(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

void WriteAll(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    // Binary mode keeps the bytes as given on platforms that translate line ends in text mode.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Returns a criterion without values. Callers cast it to the class that belongs to the kind they
// asked for, so the kind and the cast have to be changed together.
std::unique_ptr<SavedSearchAdvBase> Criterion(std::int32_t kind, std::int32_t tag, std::int32_t op)
{
    auto criterion = MakeSavedSearchCriterion(kind);
    criterion->Tag = tag;
    criterion->Operator = op;
    return criterion;
}

// Fills every part of a saved search that these tests compare, with six criteria of different
// kinds. DamagedFiles relies on this order: the file name makes block 2, and the criterion without
// values comes last.
SavedSearchState FullState()
{
    SavedSearchState state;
    state.FileName = u"IMG_*";
    state.Words = {u"beach", u"sunset"};
    state.CategoryPaths = {u"Places\\Europe\\Paris"};
    state.Folders = {u"/home/anna/Pictures"};
    state.QuickFlags = 0x5D;
    state.SearchType = 1;
    // The top bit is set so that a reader treating the flags as signed or narrower would show up.
    state.BasicFlags = 0x80000003;
    auto text = Criterion(kSavedValueString, 22, 8);
    static_cast<SavedSearchString&>(*text).Values = {u"New York", u"Paris"};
    state.Criteria.push_back(std::move(text));
    auto date = Criterion(kSavedValueSystemTime, 19, 7);
    // SYSTEMTIME holds the weekday between month and day, so this is 5 March 2013, 9:00, and the
    // next value is the last second of that day.
    static_cast<SavedSearchDate&>(*date).Values = {SYSTEMTIME{2013, 3, 2, 5, 9, 0, 0, 0},
                                                   SYSTEMTIME{2013, 3, 2, 5, 23, 59, 59, 0}};
    state.Criteria.push_back(std::move(date));
    auto rating = Criterion(kSavedValueUInt, 21, 4);
    static_cast<SavedSearchUInt&>(*rating).Values = {3};
    state.Criteria.push_back(std::move(rating));
    auto fraction = Criterion(kSavedValueRational, 19, 1);
    static_cast<SavedSearchRationalValue&>(*fraction).Values = {{-3, 4}};
    state.Criteria.push_back(std::move(fraction));
    auto number = Criterion(kSavedValueDouble, 19, 5);
    static_cast<SavedSearchDouble&>(*number).Values = {2.5};
    state.Criteria.push_back(std::move(number));
    // Has no values, so its block is the shortest a criterion can have: a head of 8 bytes and 16
    // bytes of content. DamagedFiles finds it by counting 24 bytes back from the end.
    state.Criteria.push_back(Criterion(kSavedValueNone, 22, 2));
    return state;
}

} // namespace

TEST(SavedSearchBytes, LayoutOfEachKindOfContent)
{
    struct Case {
        const char* what;
        std::function<void(SavedSearchState&)> fill;
        std::size_t size;
        std::uint32_t blocks;
        std::uint32_t lastType;
        std::uint32_t lastLength;
    };
    const FakeKeys keys;
    // A file starts with 12 bytes of header and a first block of 8 + 12 bytes, which gives the 32
    // in each size. Any further block adds a head of 8 bytes, type and length, and then its
    // content. The name abc takes 3 characters and 2 terminators of 2 bytes each, so 32 + 8 + 10 =
    // 50.
    const Case cases[] = {
        {"zero flags", [](SavedSearchState&) {}, 32, 1, 1, 12},
        {"file name abc", [](SavedSearchState& s) { s.FileName = u"abc"; }, 50, 2, 2, 10},
        {"two words",
         [](SavedSearchState& s) {
             // Each word ends with a terminator and the list with one more: a, 0, b, c, 0, 0 are 6
             // units or 12 bytes.
             s.Words = {u"a", u"bc"};
         },
         32 + 8 + 12, 2, 3, 12},
        {"date between",
         [](SavedSearchState& s) {
             auto date = Criterion(kSavedValueSystemTime, 19, 7);
             // Two dates of 16 bytes follow the 16 fixed bytes of the criterion, which makes 48.
             // The case below, with one date, makes 32.
             static_cast<SavedSearchDate&>(*date).Values.resize(2);
             s.Criteria.push_back(std::move(date));
         },
         32 + 8 + 48, 2, 6, 48},
        {"date at most",
         [](SavedSearchState& s) {
             auto date = Criterion(kSavedValueSystemTime, 19, 4);
             static_cast<SavedSearchDate&>(*date).Values.resize(1);
             s.Criteria.push_back(std::move(date));
         },
         32 + 8 + 32, 2, 6, 32},
        {"yes/no", [](SavedSearchState& s) { s.Criteria.push_back(Criterion(kSavedValueNone, 22, 2)); }, 32 + 8 + 16, 2,
         6, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SavedSearchState state;
        c.fill(state);
        const std::vector<std::uint8_t> bytes = EncodeSavedSearch(state, &keys);
        ASSERT_EQ(bytes.size(), c.size);
        EXPECT_EQ(U32At(bytes, 0), 0x48435253u);
        EXPECT_EQ(U32At(bytes, 4), 0x00020000u);
        EXPECT_EQ(U32At(bytes, 8), c.blocks);
        EXPECT_EQ(U32At(bytes, 12), 1u);
        EXPECT_EQ(U32At(bytes, 16), 12u);
        // No case has more than two blocks, so the last one starts right after the header or at 12
        // + 20 = 32.
        const std::size_t last = c.blocks == 1 ? 12 : 32;
        EXPECT_EQ(U32At(bytes, last), c.lastType);
        EXPECT_EQ(U32At(bytes, last + 4), c.lastLength);
    }
}

TEST(SavedSearchBytes, FileNameBlockHoldsTextAndTwoNuls)
{
    SavedSearchState state;
    state.FileName = u"abc";
    const std::vector<std::uint8_t> bytes = EncodeSavedSearch(state, nullptr);
    // The content of block 2 starts at 40: 12 bytes of header, 20 of block 1 and 8 of the block's
    // own head.
    const std::vector<std::uint8_t> block(bytes.begin() + 40, bytes.end());
    EXPECT_EQ(block, (std::vector<std::uint8_t>{'a', 0, 'b', 0, 'c', 0, 0, 0, 0, 0}));
}

TEST(SavedSearchBytes, CriterionHeadCarriesTheWhole64BitKey)
{
    const FakeKeys keys;
    SavedSearchState state;
    state.Criteria.push_back(Criterion(kSavedValueNone, 21, 1));
    const std::vector<std::uint8_t> bytes = EncodeSavedSearch(state, &keys);
    ASSERT_EQ(bytes.size(), 56u);
    // The key of tag 21 is 0x200000005, stored with its low half first. Tag 19 has the same low
    // half, 5, so a reader that dropped the high half could return 19 instead of 21.
    EXPECT_EQ(U32At(bytes, 40), 5u);
    EXPECT_EQ(U32At(bytes, 44), 2u);
    SavedSearchState back;
    ASSERT_TRUE(DecodeSavedSearch(bytes.data(), bytes.size(), &keys, back));
    ASSERT_EQ(back.Criteria.size(), 1u);
    EXPECT_EQ(back.Criteria[0]->Tag, 21);
}

TEST(SavedSearchBytes, EverythingReadsBackAsWritten)
{
    const FakeKeys keys;
    const SavedSearchState state = FullState();
    const std::vector<std::uint8_t> bytes = EncodeSavedSearch(state, &keys);
    SavedSearchState back;
    ASSERT_TRUE(DecodeSavedSearch(bytes.data(), bytes.size(), &keys, back));
    EXPECT_EQ(back.FileName, state.FileName);
    EXPECT_EQ(back.Words, state.Words);
    EXPECT_EQ(back.CategoryPaths, state.CategoryPaths);
    EXPECT_EQ(back.Folders, state.Folders);
    EXPECT_EQ(back.QuickFlags, 0x5Du);
    EXPECT_EQ(back.SearchType, 1u);
    EXPECT_EQ(back.BasicFlags, 0x80000003u);
    ASSERT_EQ(back.Criteria.size(), state.Criteria.size());
    // The base class gives access to the number of values but not to the values, so the loop
    // compares what all kinds share. The casts below pick out single values and follow the order
    // of FullState.
    for (std::size_t i = 0; i < state.Criteria.size(); ++i) {
        EXPECT_EQ(back.Criteria[i]->Tag, state.Criteria[i]->Tag) << i;
        EXPECT_EQ(back.Criteria[i]->Operator, state.Criteria[i]->Operator) << i;
        EXPECT_EQ(back.Criteria[i]->ValueKind, state.Criteria[i]->ValueKind) << i;
        EXPECT_EQ(back.Criteria[i]->GetValueCount(), state.Criteria[i]->GetValueCount()) << i;
    }
    EXPECT_EQ(static_cast<SavedSearchString&>(*back.Criteria[0]).Values,
              (std::vector<std::u16string>{u"New York", u"Paris"}));
    EXPECT_EQ(static_cast<SavedSearchDate&>(*back.Criteria[1]).Values[1], (SYSTEMTIME{2013, 3, 2, 5, 23, 59, 59, 0}));
    EXPECT_EQ(static_cast<SavedSearchRationalValue&>(*back.Criteria[3]).Values[0], (SavedSearchRational{-3, 4}));
    EXPECT_EQ(static_cast<SavedSearchDouble&>(*back.Criteria[4]).Values[0], 2.5);
}

TEST(SavedSearchBytes, UnknownKeysAndNoHandlerGiveTagMinusOne)
{
    const FakeKeys keys;
    const std::vector<std::uint8_t> bytes = EncodeSavedSearch(FullState(), &keys);
    const FakeKeys* none = nullptr;
    SavedSearchState back;
    // Without a handler the load still succeeds and keeps the criteria. Just the link to a field
    // is lost.
    ASSERT_TRUE(DecodeSavedSearch(bytes.data(), bytes.size(), none, back));
    ASSERT_FALSE(back.Criteria.empty());
    for (const auto& criterion : back.Criteria)
        EXPECT_EQ(criterion->Tag, -1);
}

TEST(SavedSearchBytes, StringCriterionWithoutValuesIsNotWritten)
{
    SavedSearchState state;
    state.Criteria.push_back(Criterion(kSavedValueString, 22, 10));
    // The result is wholly empty, not the 32 bytes that a state with nothing in it gives. One
    // string criterion without values therefore stops the whole encoding, and callers have to take
    // an empty vector as nothing to store.
    EXPECT_TRUE(EncodeSavedSearch(state, nullptr).empty());
}

// Two rules show in the table. A file that ends where a header or a block head is still expected
// does not load. A block whose content is cut short or malformed ends the reading or is passed
// over, and the file loads with what was read by then.
TEST(SavedSearchBytes, DamagedFiles)
{
    const FakeKeys keys;
    const std::vector<std::uint8_t> good = EncodeSavedSearch(FullState(), &keys);
    // The offsets of the blocks: header 12, block 1 at 12 (20 bytes), block 2 at 32.
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        bool loads;
        std::size_t criteria;
        bool hasFileName;
    };
    // The counterpart of U32At: writes the lowest byte first. The caller has to keep at + 3 inside
    // the vector.
    auto setU32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    const std::size_t lastCriterion = good.size() - (8 + 16);
    // Offset 8 is the block count, 16 the length of block 1, 32 and 36 the type and length of
    // block 2. Cutting at 43 leaves the head of block 2 and 3 bytes of its content, so the file
    // loads without a name. An unknown type at 32 costs the file name alone, as its length still
    // leads to the next block. A count of 1000 runs past the end where a head is expected, so the
    // load fails even though all blocks were there.
    const Case cases[] = {
        {"empty", [](auto& b) { b.clear(); }, false, 0, false},
        {"header cut", [](auto& b) { b.resize(11); }, false, 0, false},
        {"wrong magic", [](auto& b) { b[0] = 'X'; }, false, 0, false},
        {"no blocks", [&](auto& b) { setU32(b, 8, 0); }, false, 0, false},
        {"cut inside the first head", [](auto& b) { b.resize(16); }, false, 0, false},
        {"cut inside block 2", [](auto& b) { b.resize(40 + 3); }, true, 0, false},
        {"cut inside the last criterion", [&](auto& b) { b.resize(good.size() - 1); }, true, 5, true},
        {"cut inside the last criterion's head", [&](auto& b) { b.resize(lastCriterion + 4); }, false, 5, true},
        {"block length of 4 GiB", [&](auto& b) { setU32(b, 36, 0xFFFFFFFFu); }, true, 0, false},
        {"criterion length under 16", [&](auto& b) { setU32(b, lastCriterion + 4, 3); }, true, 5, true},
        {"unknown value kind", [&](auto& b) { setU32(b, lastCriterion + 20, 9); }, true, 5, true},
        {"unknown block type", [&](auto& b) { setU32(b, 32, 77); }, true, 6, false},
        {"block count past the blocks", [&](auto& b) { setU32(b, 8, 1000); }, false, 6, true},
        {"first block too short", [&](auto& b) { setU32(b, 16, 4); }, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that damage does not add up.
        std::vector<std::uint8_t> bytes = good;
        c.damage(bytes);
        SavedSearchState back;
        EXPECT_EQ(DecodeSavedSearch(bytes.data(), bytes.size(), &keys, back), c.loads);
        // What a failed load leaves in the state is not checked, so the last two columns have no
        // effect in rows that do not load.
        if (c.loads) {
            EXPECT_EQ(back.Criteria.size(), c.criteria);
            EXPECT_EQ(!back.FileName.empty(), c.hasFileName);
        }
    }
}

TEST(SavedSearchBytes, FirstBlockLongerThanTwelveBytesIsSkippedByItsLength)
{
    SavedSearchState state;
    state.FileName = u"abc";
    std::vector<std::uint8_t> bytes = EncodeSavedSearch(state, nullptr);
    // Four more bytes in block 1.
    bytes[16] = 16;
    // Block 1 has its content from 20 to 32, so the new bytes go at its end and the next head
    // moves to 36. A reader that jumped to a fixed 32 would take 1, 2, 3, 4 for a block type.
    bytes.insert(bytes.begin() + 32, {1, 2, 3, 4});
    SavedSearchState back;
    ASSERT_TRUE(DecodeSavedSearch(bytes.data(), bytes.size(), nullptr, back));
    EXPECT_EQ(back.FileName, u"abc");
}

TEST(SavedSearchBytes, OddStringBlockLengthDropsTheHalfCharacter)
{
    SavedSearchState state;
    state.Words = {u"ab"};
    std::vector<std::uint8_t> bytes = EncodeSavedSearch(state, nullptr);
    // "ab" without its terminators, and one odd byte.
    bytes.resize(40 + 5);
    bytes[36] = 5;
    SavedSearchState back;
    ASSERT_TRUE(DecodeSavedSearch(bytes.data(), bytes.size(), nullptr, back));
    EXPECT_EQ(back.Words, (std::vector<std::u16string>{u"ab"}));
}

TEST(SavedSearchFiles, WriteReadListRenameDelete)
{
    TempFolder temp;
    const std::u16string folder = temp.Folder();
    SavedSearchState state;
    state.Words = {u"x"};
    ASSERT_TRUE(WriteSavedSearchFile(folder, static_cast<const ISavedSearchFieldKeys*>(nullptr), u"first", state));
    // A dot inside the name: the listing may take off no more than the .search ending, or this
    // would come back as a.
    ASSERT_TRUE(WriteSavedSearchFile(folder, static_cast<const ISavedSearchFieldKeys*>(nullptr), u"a.b", state));
    WriteAll(temp.File("notes.txt"), {1, 2, 3});
    // A folder with the right ending, which neither the listing nor SavedSearchFileExists may take
    // for a saved search.
    fs::create_directory(temp.File("folder.search"));

    std::vector<std::u16string> names;
    ListSavedSearches(folder, names);
    // The order in which a directory is read is not fixed, so the names are sorted before the
    // comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"a.b", u"first"}));

    EXPECT_TRUE(SavedSearchFileExists(folder, u"first"));
    EXPECT_FALSE(SavedSearchFileExists(folder, u"folder"));
    SavedSearchState back;
    ASSERT_TRUE(ReadSavedSearchFile(folder, static_cast<const ISavedSearchFieldKeys*>(nullptr), u"first", back));
    EXPECT_EQ(back.Words, state.Words);

    // Source and target are the same file here, so a rename that removed the target first would
    // lose it.
    RenameSavedSearchFile(folder, u"first", u"first");
    EXPECT_TRUE(SavedSearchFileExists(folder, u"first"));
    // Renaming onto an existing name replaces that file.
    RenameSavedSearchFile(folder, u"first", u"a.b");
    EXPECT_FALSE(SavedSearchFileExists(folder, u"first"));
    EXPECT_TRUE(SavedSearchFileExists(folder, u"a.b"));
    DeleteSavedSearchFile(folder, u"a.b");
    DeleteSavedSearchFile(folder, u"never there");
    // The vector still holds the two names from the first listing, so this also shows that
    // ListSavedSearches replaces its contents and does not append.
    ListSavedSearches(folder, names);
    EXPECT_TRUE(names.empty());
}

namespace {
// The number of the write step that is to fail. Step numbers start at 0, so -1 lets all of them
// pass.
int g_failAt = -1;
// Asked before or during each step of a write with that step's number; false makes the step fail.
bool FailingWrite(int write)
{
    return write != g_failAt;
}
} // namespace

TEST(SavedSearchFiles, WriteFailingAtAnyStepLeavesTheOldFileWhole)
{
    TempFolder temp;
    const std::u16string folder = temp.Folder();
    SavedSearchState old;
    old.FileName = u"old";
    ASSERT_TRUE(WriteSavedSearchFile(folder, static_cast<const ISavedSearchFieldKeys*>(nullptr), u"s", old));
    const std::vector<std::uint8_t> before = ReadAll(temp.File("s.search"));
    orquil::detail::SetSavedSearchWriteHook(&FailingWrite);
    // Fails steps 0, 1 and 2 in turn. After each failure the old file must still hold the same
    // bytes, so the new content may not touch it until the write is complete.
    for (g_failAt = 0; g_failAt < 3; ++g_failAt) {
        SCOPED_TRACE(g_failAt);
        EXPECT_FALSE(
            WriteSavedSearchFile(folder, static_cast<const ISavedSearchFieldKeys*>(nullptr), u"s", FullState()));
        EXPECT_EQ(ReadAll(temp.File("s.search")), before);
    }
    // The hook is global and would reach later tests. The checks in the loop are EXPECTs, which do
    // not leave the function, so a failed one still comes past this line.
    orquil::detail::SetSavedSearchWriteHook(nullptr);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& item : fs::directory_iterator(temp.File("")))
        ++files;
    EXPECT_EQ(files, 1u) << "no temporary file stays behind";
}

TEST(SavedSearchFiles, MissingFolderFailsToWrite)
{
    TempFolder temp;
    // The subfolder is never created, and writing must report that instead of making it.
    const std::u16string folder = temp.Folder() + u"missing/";
    EXPECT_FALSE(
        WriteSavedSearchFile(folder, static_cast<const ISavedSearchFieldKeys*>(nullptr), u"s", SavedSearchState()));
    SavedSearchState back;
    EXPECT_FALSE(ReadSavedSearchFile(folder, static_cast<const ISavedSearchFieldKeys*>(nullptr), u"s", back));
}

TEST(SavedSearchFiles, FolderTextIsTrimmedAndEndsWithOneSlash)
{
    // Spaces at both ends are dropped, a backslash at the end counts as a slash, and a run of
    // slashes at the end becomes one. Empty text gives the root, so callers can append a file name
    // directly.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"/home/a/Saved", u"/home/a/Saved/"},
        {u" /home/a/Saved// ", u"/home/a/Saved/"},
        {u"/home/a/Saved\\", u"/home/a/Saved/"},
        {u"", u"/"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(NormalizeSavedSearchFolder(in), out);
}

TEST(SavedSearchBytes, EveryCutAndEveryByteChangeReadsSafely)
{
    const FakeKeys keys;
    const std::vector<std::uint8_t> good = EncodeSavedSearch(FullState(), &keys);
    // A damaged file may be refused. If it is accepted, what was read has to survive another round
    // of writing and reading with the same number of criteria. The ASSERT leaves this lambda
    // alone, so the loops go on with the next variant.
    auto check = [&](const std::vector<std::uint8_t>& bytes) {
        SavedSearchState state;
        if (!DecodeSavedSearch(bytes.data(), bytes.size(), &keys, state))
            return;
        const std::vector<std::uint8_t> again = EncodeSavedSearch(state, &keys);
        // Happens when the damage left something that cannot be stored, such as a string criterion
        // that has lost its values.
        if (again.empty())
            return;
        SavedSearchState back;
        ASSERT_TRUE(DecodeSavedSearch(again.data(), again.size(), &keys, back));
        EXPECT_EQ(back.Criteria.size(), state.Criteria.size());
    };
    // The upper bound is included, so the lengths run from no bytes at all to the undamaged file.
    for (std::size_t size = 0; size <= good.size(); ++size)
        check(std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)));
    for (std::size_t at = 0; at < good.size(); ++at)
        for (std::uint8_t value : {0x00, 0x01, 0x7F, 0xFF}) {
            std::vector<std::uint8_t> bytes = good;
            // The values are the two ends of a byte and their neighbours in sign or size, which
            // makes lengths and counts too small in some variants and huge in others.
            bytes[at] = value;
            check(bytes);
        }
}
