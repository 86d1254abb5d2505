// The stored scope: the bytes of its values, what is written with and without "StartInLastDir",
// reading it back, and damaged values that are skipped instead of trusted.

#include "ScopeTestSupport.h"
#include "browser/scope/ScopePersistence.h"
#include "core/RegistrySettings.h"
#include "core/StringTable.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

namespace orquil::test {
namespace {

using namespace orquil::scope;

// Writes scopes into a real key under HKEY_CURRENT_USER with WriteScope, then checks both the raw
// values left there and the StoredScope that ReadScope builds from them. The fixture opens the
// key, answers folder, category and keyword lookups with small lambdas, and deletes the key when a
// test ends. The codecs for labels, item-ID arrays and archive paths are also called directly.
// Blocks are spelled out byte by byte, so a change to the stored layout fails here even if writer
// and reader still agree.
constexpr const char16_t* kKey = u"Software\\Orquil\\ScopeTest";

// Takes ints so that tables can mix numbers and characters without casts. Each value is cut to its
// low eight bits.
std::vector<std::byte> Bytes(std::initializer_list<int> values)
{
    std::vector<std::byte> bytes;
    for (int value : values)
        bytes.push_back(static_cast<std::byte>(value));
    return bytes;
}

// GoogleTest builds a new fixture for each TEST_F, so the key is reopened and the recorded lists
// start empty every time.
class ScopePersistenceTest : public testing::Test {
protected:
    ScopePersistenceTest()
    {
        settings.Open(HKEY_CURRENT_USER, kKey);
        // The folder's name alone decides its kind, so a test picks the storage path by naming a
        // folder: "photos.zip" is an archive, "disc" an offline disc, "private" is left out, and
        // other names are plain.
        services.classify = [](const DirEntryRefCountPtr& folder) {
            const std::u16string name = folder->GetName();
            if (name.ends_with(u".zip"))
                return StoredFolderKind::Archive;
            if (name == u"disc")
                return StoredFolderKind::OfflineDisc;
            if (name == u"private")
                return StoredFolderKind::LeftOut;
            return StoredFolderKind::Plain;
        };
        // The item-ID list of a test folder: its name's bytes and a two-byte terminator.
        services.itemIdList = [](const DirEntryRefCountPtr& folder) {
            // For "plain" this gives five letters and two zeros, seven bytes, which is the length
            // prefix the folder tests expect.
            const std::string name = orquil::text::Utf16ToUtf8(folder->GetName());
            std::vector<std::byte> list;
            for (char c : name)
                list.push_back(static_cast<std::byte>(c));
            list.push_back(std::byte{0});
            list.push_back(std::byte{0});
            return list;
        };
        services.entryFromItemIdList = [this](std::span<const std::byte> list) -> DirEntryRefCountPtr {
            // Two bytes are only the terminator, so a list needs at least three to hold a name;
            // shorter ones give a null entry.
            if (list.size() < 3)
                return {};
            // The explicit length drops the two terminator bytes: {'A', 0, 0} becomes "A".
            const std::string name(reinterpret_cast<const char*>(list.data()), list.size() - 2);
            return entries.Folder(name);
        };
        services.archivePath = [](const DirEntryRefCountPtr& folder) { return folder->GetPath(); };
        services.entryFromPath = [this](const std::u16string& path) -> DirEntryRefCountPtr {
            pathsAsked.push_back(path);
            return entries.data.GetDirEntryFromPathString(path, {});
        };
        // The id needs more than 32 bits, so a cut to 32 bits on the way to the registry or back
        // would show.
        services.offlineFolderId = [](const DirEntryRefCountPtr&) { return std::int64_t{0x1122334455}; };
        services.offlineEntry = [this](std::int64_t id) -> DirEntryRefCountPtr {
            offlineAsked.push_back(id);
            return entries.Folder("disc");
        };
        // Id 404 plays a deleted record. Other ids are found under one fixed name, so tests tell
        // returned categories apart by id.
        services.findCategory = [](std::int64_t id) -> std::optional<CCategory> {
            if (id == 404)
                return std::nullopt;
            return Category(id, u"C");
        };
        services.findKeyword = [](std::int64_t id) -> std::optional<CKeyword> {
            if (id == 404)
                return std::nullopt;
            return Keyword(id, u"K");
        };
        // The name "Pictures" is used by no stored folder here, so it shows that the fallback
        // stood in.
        services.fallbackFolder = [this] { return entries.Folder("Pictures"); };
    }
    ~ScopePersistenceTest() override
    {
        // The key is closed before its tree is deleted; the deletion keeps values from reaching
        // the next test.
        settings.Close();
        RegDeleteKeyTree(HKEY_CURRENT_USER, kKey);
    }

    // Returns the names in the order the registry lists them. They are copied into strings because
    // the table is gone once the method returns.
    std::vector<std::u16string> ValueNames()
    {
        StringTable names;
        names.SetOwnsItems(true);
        settings.EnumValueNames(names);
        std::vector<std::u16string> out;
        for (int i = 0; i < names.GetCount(); ++i)
            out.emplace_back(names.GetAt(i));
        return out;
    }
    // A missing value gives an empty vector, just as an empty one would; a test that must prove a
    // value is absent looks through ValueNames instead.
    std::vector<std::byte> Binary(const char16_t* name)
    {
        DWORD size = 0;
        std::unique_ptr<BYTE[]> data(settings.ReadAlloc(name, &size));
        if (!data)
            return {};
        const auto* raw = reinterpret_cast<const std::byte*>(data.get());
        return std::vector<std::byte>(raw, raw + size);
    }

    // Declared before the services, so it is destroyed after the lambdas that use it.
    ScopeEntries entries;
    CRegistrySettings settings;
    ScopeStoreServices services;
    std::vector<std::u16string> pathsAsked;
    // The ids passed to offlineEntry, in call order, so a test can check the exact id that was
    // read back.
    std::vector<std::int64_t> offlineAsked;
};

TEST_F(ScopePersistenceTest, LabelBlockBytes)
{
    const std::vector<std::byte> block = EncodeLabels({u"Red", u""});
    // Each label is a four-byte little-endian length and then its text. "Red" takes 4 + 3 bytes
    // and the empty label 4 with no text, 11 in all; the empty label is an entry of its own and
    // must survive.
    EXPECT_EQ(block, Bytes({0x03, 0, 0, 0, 0x52, 0x65, 0x64, 0, 0, 0, 0}));
    EXPECT_EQ(DecodeLabels(block), (std::vector<std::u16string>{u"Red", u""}));

    ScopeSelection scope;
    scope.labels = {u"Red", u""};
    WriteScope(settings, scope, 1, true, true, services);
    EXPECT_EQ(Binary(u"ViewFilterSavedLabels"), block);
    // The byte size is stored beside the block. The default of -1 can't be mistaken for a written
    // size.
    EXPECT_EQ(settings.ReadInt(u"ViewFilterSavedLabelsSize", -1), 11);
}

TEST_F(ScopePersistenceTest, DamagedBlocksStopAtTheBytesThereAre)
{
    struct Case {
        const char* what;
        std::vector<std::byte> block;
        std::vector<std::u16string> labels;
    };
    // A record counts only if all its bytes are there. In the second row "A" is complete and kept,
    // while the two bytes after it are too few for a length. In the third, adding 4 to 0xFFFFFFFF
    // in 32 bits would wrap to 3, so a length must be held against the bytes that remain.
    const Case cases[] = {
        {"length past the end", Bytes({0x09, 0, 0, 0, 0x52, 0x65, 0x64}), {}},
        {"second record cut", Bytes({0x01, 0, 0, 0, 0x41, 0xFF, 0xFF}), {u"A"}},
        {"huge length", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x41}), {}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DecodeLabels(c.block), c.labels);
    }
    struct ArrayCase {
        const char* what;
        std::vector<std::byte> block;
        DWORD count;
        std::size_t lists;
    };
    // The count is an upper limit and the block's end is another; whichever comes first stops the
    // reading. The first block holds 4 + 2 and 4 + 3 bytes, so a count of 2 gives both lists and a
    // count of 1 only the first. With 0xFFFFFFFF the single list is still returned, so the count
    // must not size an allocation.
    const ArrayCase arrays[] = {
        {"two lists", Bytes({2, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0x41, 0, 0}), 2, 2},
        {"count below the lists", Bytes({2, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0x41, 0, 0}), 1, 1},
        {"zero length skipped", Bytes({0, 0, 0, 0, 2, 0, 0, 0, 0, 0}), 2, 1},
        {"length past the end", Bytes({9, 0, 0, 0, 0, 0}), 1, 0},
        {"fewer than four bytes", Bytes({2, 0}), 1, 0},
        {"oversized count", Bytes({2, 0, 0, 0, 0, 0}), 0xFFFFFFFF, 1},
    };
    for (const ArrayCase& c : arrays) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DecodeItemIdArray(c.block, c.count).size(), c.lists);
    }
}

TEST_F(ScopePersistenceTest, ArchivePathsJoinWithABarAndSplitWithoutEmptyParts)
{
    EXPECT_EQ(JoinArchivePaths({u"A"}), u"A");
    EXPECT_EQ(JoinArchivePaths({u"A", u"B"}), u"A|B");
    EXPECT_EQ(SplitArchivePaths(u"A|B"), (std::vector<std::u16string>{u"A", u"B"}));
    EXPECT_EQ(SplitArchivePaths(u"A||B|"), (std::vector<std::u16string>{u"A", u"B"}));
    EXPECT_TRUE(SplitArchivePaths(u"").empty());
}

TEST_F(ScopePersistenceTest, WithoutStartInLastDirOnlyTheModeAndContentsSwitchAreKept)
{
    ScopeSelection scope;
    scope.mode = kModeOrganize;
    // A category and a folder are set so that their absence from the key means something.
    scope.categories = {Category(5, u"C")};
    scope.folders.Add(entries.Folder("A"));
    WriteScope(settings, scope, 1, false, true, services);
    // The whole list is compared, so one extra value under the key fails the test.
    EXPECT_EQ(ValueNames(), (std::vector<std::u16string>{u"ViewFilterMode", u"TOCInUse"}));

    const StoredScope stored = ReadScope(settings, false, services);
    EXPECT_EQ(stored.selection.mode, kModeOrganize);
    EXPECT_EQ(stored.tocInUse, 1u);
    // Zero also shows that the fallback folder is not added when the last scope isn't wanted.
    EXPECT_EQ(stored.selection.folders.GetCount(), 0);
    EXPECT_TRUE(stored.selection.categories.empty());
}

TEST_F(ScopePersistenceTest, AnArchiveAndAPlainFolderAreStoredApart)
{
    ScopeSelection scope;
    scope.folders.Add(entries.Folder("photos.zip"));
    scope.folders.Add(entries.Folder("plain"));
    scope.folders.Add(entries.Folder("private"));
    WriteScope(settings, scope, 0, true, true, services);
    EXPECT_EQ(settings.ReadInt(u"ViewFilterSavedArchiveFolderCount", -1), 1);
    EXPECT_EQ(settings.ReadInt(u"ViewFilterSavedFolderCount", -1), 1);
    EXPECT_EQ(settings.ReadInt(u"ViewFilterSavedVaultrineFolderCount", -1), 0);
    std::unique_ptr<char16_t[]> archives(settings.ReadString(u"ViewFilterSavedArchiveFolder"));
    ASSERT_TRUE(archives);
    // An archive is stored as path text, not as an item-ID list.
    EXPECT_EQ(std::u16string(archives.get()), entries.Path("photos.zip"));
    // Length 7 covers the five letters and the terminator; with the four length bytes that makes
    // the stored size of 11.
    EXPECT_EQ(Binary(u"ViewFilterSavedFolder"), Bytes({7, 0, 0, 0, 'p', 'l', 'a', 'i', 'n', 0, 0}));
    EXPECT_EQ(settings.ReadInt(u"ViewFilterSavedFolderPIDLArraySize", -1), 11);
    const std::vector<std::u16string> names = ValueNames();
    // For a kind with no folders the count is written as 0 but the value itself is not created.
    EXPECT_EQ(std::count(names.begin(), names.end(), u"ViewFilterSavedVaultrineFolder"), 0);

    const StoredScope stored = ReadScope(settings, true, services);
    // "private" was never stored, so two folders come back and its absence doesn't count as a
    // loss.
    ASSERT_EQ(stored.selection.folders.GetCount(), 2);
    EXPECT_EQ(stored.selection.folders.GetAt(0)->GetName(), u"photos.zip");
    EXPECT_EQ(stored.selection.folders.GetAt(1)->GetName(), u"plain");
    EXPECT_FALSE(stored.foldersLost);
}

TEST_F(ScopePersistenceTest, TheWholeSelectionComesBack)
{
    ScopeSelection scope;
    scope.mode = kModeSelective | kModeFolders | kModeOrganize | kModeCalendar;
    scope.organizeFlags = kOrganizeRatings | kOrganizeLabels | kOrganizeKeywords;
    scope.folders.Add(entries.Folder("disc"));
    scope.categories = {Category(11, u"C"), Category(0x123456789A, u"C")};
    scope.keywords = {Keyword(21, u"K")};
    scope.ratings = {0, 5};
    // The "ü" takes a label beyond ASCII, so encoding and decoding must agree on more than
    // single-byte letters.
    scope.labels = {u"Rot", u"Grün"};
    scope.dateRanges = {Range(2013, 1, 1, 0, 2013, 12, 31, 23, 59)};
    WriteScope(settings, scope, 1, true, true, services);
    // Offline ids stand in eight little-endian bytes each, without the length prefix that item-ID
    // lists have.
    EXPECT_EQ(Binary(u"ViewFilterSavedVaultrineFolder"), Bytes({0x55, 0x44, 0x33, 0x22, 0x11, 0, 0, 0}));
    // Four bytes for each rating; rating 0 is a real choice and is stored like the others.
    EXPECT_EQ(Binary(u"ViewFilterSavedRatings"), Bytes({0, 0, 0, 0, 5, 0, 0, 0}));
    EXPECT_EQ(Binary(u"ViewFilterSavedCalDateRanges").size(), 32u);

    const StoredScope stored = ReadScope(settings, true, services);
    const ScopeSelection& back = stored.selection;
    EXPECT_EQ(back.mode, scope.mode);
    EXPECT_EQ(back.organizeFlags, scope.organizeFlags);
    EXPECT_EQ(offlineAsked, (std::vector<std::int64_t>{0x1122334455}));
    ASSERT_EQ(back.folders.GetCount(), 1);
    ASSERT_EQ(back.categories.size(), 2u);
    EXPECT_EQ(back.categories[1].GetID(), 0x123456789A);
    ASSERT_EQ(back.keywords.size(), 1u);
    EXPECT_EQ(back.ratings, scope.ratings);
    EXPECT_EQ(back.labels, scope.labels);
    ASSERT_EQ(back.dateRanges.size(), 1u);
    // The end is compared as a FILETIME, both halves, so a shift of the 23:59 end would be
    // noticed.
    FILETIME written{};
    FILETIME read{};
    scope.dateRanges[0].GetEnd(written);
    back.dateRanges[0].GetEnd(read);
    EXPECT_EQ(written.dwLowDateTime, read.dwLowDateTime);
    EXPECT_EQ(written.dwHighDateTime, read.dwHighDateTime);
}

TEST_F(ScopePersistenceTest, DeletedCategoriesAndKeywordsDoNotComeBack)
{
    ScopeSelection scope;
    scope.mode = kModeOrganize;
    // The missing category comes first, so the reader has to go on past it to reach id 12.
    scope.categories = {Category(404, u"gone"), Category(12, u"kept")};
    scope.keywords = {Keyword(404, u"gone")};
    WriteScope(settings, scope, 0, true, true, services);
    const StoredScope stored = ReadScope(settings, true, services);
    ASSERT_EQ(stored.selection.categories.size(), 1u);
    EXPECT_EQ(stored.selection.categories[0].GetID(), 12);
    EXPECT_TRUE(stored.selection.keywords.empty());
}

TEST_F(ScopePersistenceTest, DamagedValuesAreSkipped)
{
    struct Case {
        const char* what;
        // Only the values a row names are written, so everything else is read as missing, the mode
        // included.
        std::map<std::u16string, std::int32_t> counts;
        std::map<std::u16string, std::vector<std::byte>> blocks;
        int folders;
        std::size_t categories;
        std::size_t ratings;
        bool lost;
    };
    // One complete list: four length bytes and three for "A" with its terminator, 7 in all, the
    // size the "whole" row states.
    const std::vector<std::byte> plain = Bytes({3, 0, 0, 0, 'A', 0, 0});
    // A block that doesn't match its count is dropped entirely: two ratings need 8 bytes, so 5
    // bytes give none, not even the first. The first two rows expect no folder, so a positive
    // category or ratings count holds back the fallback even when its block is rejected. A folder
    // count of 1 may be the stored folder or the fallback; the lost flag marks a stored folder
    // that couldn't be read.
    const Case cases[] = {
        {"category count above its block",
         {{u"ViewFilterSavedCatCount", 1000000}},
         {{u"ViewFilterSavedCat", Bytes({1, 0, 0, 0, 0, 0, 0, 0})}},
         0, 0, 0, false},
        {"ratings block of another size",
         {{u"ViewFilterSavedRatingsCount", 2}},
         {{u"ViewFilterSavedRatings", Bytes({1, 0, 0, 0, 2})}},
         0, 0, 0, false},
        {"negative count", {{u"ViewFilterSavedRatingsCount", -3}}, {}, 1, 0, 0, false},
        {"item-ID array shorter than its size",
         {{u"ViewFilterSavedFolderCount", 1}, {u"ViewFilterSavedFolderPIDLArraySize", 64}},
         {{u"ViewFilterSavedFolder", plain}},
         1, 0, 0, true},
        {"item-ID array whole",
         {{u"ViewFilterSavedFolderCount", 1}, {u"ViewFilterSavedFolderPIDLArraySize", 7}},
         {{u"ViewFilterSavedFolder", plain}},
         1, 0, 0, false},
        {"archive value missing", {{u"ViewFilterSavedArchiveFolderCount", 2}}, {}, 1, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from an empty key, or values of the row before would mix in. The key is
        // opened again because a handle to a deleted key can't be written through.
        RegDeleteKeyTree(HKEY_CURRENT_USER, kKey);
        settings.Open(HKEY_CURRENT_USER, kKey);
        for (const auto& [name, value] : c.counts)
            settings.WriteInt(name.c_str(), value);
        for (const auto& [name, block] : c.blocks)
            settings.WriteBinary(name.c_str(), block.data(), static_cast<DWORD>(block.size()));
        const StoredScope stored = ReadScope(settings, true, services);
        EXPECT_EQ(stored.selection.folders.GetCount(), c.folders);
        EXPECT_EQ(stored.selection.categories.size(), c.categories);
        EXPECT_EQ(stored.selection.ratings.size(), c.ratings);
        EXPECT_EQ(stored.foldersLost, c.lost);
    }
}

TEST_F(ScopePersistenceTest, AKeywordScopeReadsBackWithTheFallbackFolder)
{
    ScopeSelection scope;
    scope.mode = kModeOrganize;
    scope.organizeFlags = kOrganizeKeywords;
    scope.keywords = {Keyword(3, u"K")};
    WriteScope(settings, scope, 0, true, true, services);
    const StoredScope stored = ReadScope(settings, true, services);
    // No folder was stored, yet one comes back: a scope with only keywords still gets the fallback
    // folder, and keeps its keyword.
    ASSERT_EQ(stored.selection.folders.GetCount(), 1);
    EXPECT_EQ(stored.selection.folders.GetAt(0)->GetName(), u"Pictures");
    EXPECT_EQ(stored.selection.keywords.size(), 1u);
}

} // namespace
} // namespace orquil::test
