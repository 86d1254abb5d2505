/*
 * Pins down the stored byte layout of import settings and organize presets, and the limits of the
 * lists and histories kept beside them. Small helpers build raw bytes and item-ID lists by hand,
 * so that records are compared with literal bytes and not only with what the reader accepts.
 * Single records go through Serialize and Deserialize, whole lists through SaveToBytes and
 * LoadFromBytes, and one list through the registry as well. Damaged input is mostly made by
 * cutting or altering well-formed records, and the tests then count what survives loading.
 */
#include "ImportTestSupport.h"

#include "core/RegistrySettings.h"
#include "platform/registry/Registry.h"
#include "import/ImportPresets.h"

#include <QString>
#include <gtest/gtest.h>

#include <cstring>

namespace {

using orquil::import::AddFolderToHistory;
using orquil::import::AddTextToHistory;
using orquil::import::ParseFolderList;
using orquil::import::ParseTextHistory;
using orquil::import::SerializeFolderList;
using orquil::import::SerializeTextHistory;

// Takes ints so that numbers and character literals mix without casts. Values belong between 0 and
// 255, as the conversion keeps only the low eight bits.
ImportBytes Bytes(std::initializer_list<int> values)
{
    ImportBytes bytes;
    for (int value : values)
        bytes.push_back(static_cast<std::byte>(value));
    return bytes;
}

void Append(ImportBytes& to, const ImportBytes& more) { to.insert(to.end(), more.begin(), more.end()); }

/// An item-ID list of path components, as the shell layer writes it.
UniquePidl Pidl(std::initializer_list<const char*> names)
{
    // Each component is a two-byte little-endian count that includes itself, then the characters
    // without a terminator; a zero count closes the list. Pidl({"d"}) gives 3, 0, 'd', 0, 0.
    ImportBytes bytes;
    for (const char* name : names) {
        const std::size_t length = std::strlen(name);
        bytes.push_back(static_cast<std::byte>((length + 2) & 0xFF));
        bytes.push_back(static_cast<std::byte>((length + 2) >> 8));
        for (std::size_t i = 0; i < length; ++i)
            bytes.push_back(static_cast<std::byte>(name[i]));
    }
    bytes.push_back(std::byte{0});
    bytes.push_back(std::byte{0});
    return PidlFromBytes(bytes);
}

// The destination is filled in because a settings record whose destination does not resolve is
// refused on loading.
std::unique_ptr<ImportSettings> Settings(const char16_t* name)
{
    auto settings = std::make_unique<ImportSettings>();
    settings->name = name;
    settings->destination = Pidl({"home", "Pictures"});
    return settings;
}

TEST(ImportPresets, SettingsRecordsHaveTheirStoredLayout)
{
    ImportSettings settings;
    settings.name = u"Ab";
    settings.destination = Pidl({"d"});
    settings.backupFlag = true;
    settings.backup = Pidl({"b"});
    settings.subfolderFlag = true;
    settings.autoRotate = true;
    settings.isDefault = true;
    settings.subfolderMode = 3;
    settings.subfolderText = u"y";
    settings.templateName = u"";
    ImportBytes bytes;
    const std::size_t size = settings.Serialize(&bytes);
    EXPECT_EQ(size, bytes.size());
    // A null buffer only measures the record. The list test relies on this to find where its first
    // record ends.
    EXPECT_EQ(settings.Serialize(nullptr), size);
    // The size counts itself: 12 head bytes, 6 for the name, 5 for each folder list, 4 for the
    // subfolder text and 2 for the empty template name make 34. Texts are UTF-16 with a two-byte
    // terminator, so even an empty one takes 2 bytes.
    const ImportBytes golden = Bytes({
        34, 0, 0, 0,             // size
        0, 0, 1, 0,              // version 0x10000
        0x0B, 0x40, 3, 0,        // backup, subfolder, rotate, default; mode 3
        'A', 0, 'b', 0, 0, 0,    // name
        3, 0, 'd', 0, 0,         // destination
        3, 0, 'b', 0, 0,         // backup
        'y', 0, 0, 0,            // subfolder text
        0, 0,                    // template name
    });
    EXPECT_EQ(bytes, golden);

    // Reading starts from the literal bytes and not from the writer's output. consumed must reach
    // the end of the record, since records in a list lie back to back.
    ImportSettings read;
    std::size_t consumed = 0;
    ASSERT_TRUE(read.Deserialize(golden, consumed));
    EXPECT_EQ(consumed, golden.size());
    EXPECT_TRUE(read.IsEqual(settings, false));
    EXPECT_TRUE(read.isDefault);
    EXPECT_EQ(read.subfolderMode, 3);
    EXPECT_FALSE(read.renameFlag); // no template name
}

TEST(ImportPresets, OrganizeRecordsHaveTheirStoredLayout)
{
    ImportOrganizePreset preset;
    preset.name = u"K";
    // The empty text in the middle is not stored, so tag 22 takes 12 head bytes, 6 for "ab" and 4
    // for "c", which is the 22 in its size field.
    preset.tags.push_back({22, 2, {}, {u"ab", u"", u"c"}});
    preset.tags.push_back({7, 1, {5, -1}, {}});
    preset.tags.push_back({9, 2, {}, {}}); // no values: not written
    ImportBytes bytes;
    preset.Serialize(&bytes);
    // The sizes add up as 12 + 16 + 22 + 20 = 70. The name is stored like a text tag, with tag -1
    // and kind 2. Number tags have kind 1 and four little-endian bytes for each value, so -1
    // becomes four 0xFF bytes.
    const ImportBytes golden = Bytes({
        70, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0,                                 // head, not default
        16, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 'K', 0, 0, 0,     // the name
        22, 0, 0, 0, 22, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 'b', 0, 0, 0, 'c', 0, 0, 0,
        20, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
    });
    EXPECT_EQ(bytes, golden);
    ImportOrganizePreset read;
    std::size_t consumed = 0;
    ASSERT_TRUE(read.Deserialize(golden, consumed));
    EXPECT_EQ(read.name, u"K");
    ASSERT_EQ(read.tags.size(), 2u);
    EXPECT_EQ(read.tags[0].texts, (std::vector<std::u16string>{u"ab", u"c"}));
    EXPECT_EQ(read.tags[1].numbers, (std::vector<std::int32_t>{5, -1}));
    // The original still holds what was not written, tag 9 and the empty text. Both are taken out
    // so that the two presets hold the same tags when compared.
    preset.tags.pop_back();
    preset.tags[0].texts = {u"ab", u"c"};
    EXPECT_TRUE(read.IsEqual(preset, false));
    // The second argument of IsEqual decides whether letter case in the name counts: with true,
    // "K" and "k" match.
    read.name = u"k";
    EXPECT_FALSE(read.IsEqual(preset, false));
    EXPECT_TRUE(read.IsEqual(preset, true));
}

TEST(ImportPresets, OrganizeRecordsReadBackAsTheyAreWritten)
{
    // Stored records the writer would not make: read, written and read again they must give the
    // same preset, as the one the user chose.
    const auto sub = [](int tag, int kind, const ImportBytes& data) {
        // Three little-endian words, size, tag and kind, come before the data, and the size
        // includes their 12 bytes. Casting tag -1 to unsigned gives 0xFFFFFFFF, the mark of the
        // name.
        ImportBytes bytes;
        for (std::uint32_t word : {static_cast<std::uint32_t>(12 + data.size()), static_cast<std::uint32_t>(tag),
                                   static_cast<std::uint32_t>(kind)})
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<std::byte>((word >> (8 * i)) & 0xFF));
        Append(bytes, data);
        return bytes;
    };
    const auto record = [](const std::vector<ImportBytes>& subs) {
        ImportBytes body;
        for (const ImportBytes& s : subs)
            Append(body, s);
        // The size stays 0 here and is patched in once the body's length is known.
        ImportBytes bytes = Bytes({0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0});
        const auto size = static_cast<std::uint32_t>(12 + body.size());
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<std::size_t>(i)] = static_cast<std::byte>((size >> (8 * i)) & 0xFF);
        Append(bytes, body);
        return bytes;
    };
    const ImportBytes name = sub(-1, 2, Bytes({'K', 0, 0, 0}));
    // The tags column is what the first load must give. The first entry for a tag wins and a tag
    // without a value vanishes. Tag and kind together tell entries apart, so tag 7 stays twice
    // when it is once a number and once a text.
    struct Case {
        const char* what;
        ImportBytes value;
        std::vector<BaseTagInfo> tags;
    } cases[] = {
        {"a text tag without a text", record({name, sub(9, 2, Bytes({0, 0, 0, 0})), sub(7, 1, Bytes({5, 0, 0, 0}))}),
         {{7, 1, {5}, {}}}},
        {"an empty text tag", record({name, sub(9, 2, {})}), {}},
        {"a text tag twice", record({name, sub(22, 2, Bytes({'a', 0, 0, 0})), sub(22, 2, Bytes({'b', 0, 0, 0}))}),
         {{22, 2, {}, {u"a"}}}},
        {"a number tag twice", record({name, sub(7, 1, Bytes({1, 0, 0, 0})), sub(7, 1, Bytes({2, 0, 0, 0}))}),
         {{7, 1, {1}, {}}}},
        {"one tag as a number and as a text", record({name, sub(7, 1, Bytes({1, 0, 0, 0})), sub(7, 2, Bytes({'x', 0, 0, 0}))}),
         {{7, 1, {1}, {}}, {7, 2, {}, {u"x"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CImportOrganizeSettings list;
        list.LoadFromBytes(c.value);
        ASSERT_EQ(list.GetCount(), 1);
        const auto& read = static_cast<const ImportOrganizePreset&>(*list.GetAt(0));
        EXPECT_EQ(read.name, u"K");
        EXPECT_EQ(read.tags, c.tags);
        // Loaded from what the first list saved, not from c.value, which may hold entries the
        // first load dropped. Equal presets and equal bytes show that one load and save already
        // reaches a stable form.
        CImportOrganizeSettings again;
        again.LoadFromBytes(list.SaveToBytes());
        ASSERT_EQ(again.GetCount(), 1);
        EXPECT_TRUE(again.GetAt(0)->IsEqual(read, false));
        EXPECT_EQ(again.SaveToBytes(), list.SaveToBytes());
    }
}

TEST(ImportPresets, ListsRoundTripAndSkipWhatTheyCannotRead)
{
    CImportSettings list;
    auto first = Settings(u"Cards");
    first->templateName = std::u16string(300, u't'); // any length is written whole
    first->renameFlag = true;
    list.Add(std::move(first));
    list.Add(Settings(u""));
    ImportBytes value = list.SaveToBytes();

    // A newer record between them is skipped; a second nameless record is dropped.
    ImportBytes newer = Bytes({16, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // The measured length of "Cards" ends the copy right after that record, so the nameless record
    // behind it in value stays out and the tail brings its own.
    ImportBytes withNewer(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(list.GetAt(0)->Serialize(nullptr)));
    Append(withNewer, newer);
    Append(withNewer, ImportBytes(withNewer.begin(), withNewer.begin()));
    {
        CImportSettings tail;
        tail.Add(Settings(u""));
        tail.Add(Settings(u""));
        tail.Add(Settings(u"Last"));
        Append(withNewer, tail.SaveToBytes());
    }
    CImportSettings read;
    read.LoadFromBytes(withNewer);
    // "Cards" comes from the copied start, the nameless preset and "Last" from the tail. The
    // 16-byte record of version 0x20000 between them must not stop the walk, or only one preset
    // would load.
    ASSERT_EQ(read.GetCount(), 3);
    EXPECT_EQ(read.GetAt(0)->name, u"Cards");
    EXPECT_EQ(static_cast<ImportSettings*>(read.GetAt(0))->templateName.size(), 300u);
    EXPECT_TRUE(static_cast<ImportSettings*>(read.GetAt(0))->renameFlag);
    EXPECT_EQ(read.GetAt(1)->name, u"");
    EXPECT_EQ(read.GetAt(2)->name, u"Last");
    EXPECT_EQ(read.FindByName(u"cards"), 0);
    {
        // Letter case aside in every script: saving "été" over "Été" replaces it.
        CImportSettings accented;
        accented.Add(Settings(u"Été à Paris"));
        accented.Add(Settings(u"Ölfeld"));
        EXPECT_EQ(accented.FindByName(u"été À PARIS"), 0);
        EXPECT_EQ(accented.FindByName(u"ÖLFELD"), 1);
        // Only case is folded, not the accent: O and Ö stay different letters.
        EXPECT_EQ(accented.FindByName(u"Olfeld"), -1);
        accented.DeleteByName(u"öLFELD");
        EXPECT_EQ(accented.GetCount(), 1);
        EXPECT_FALSE(accented.GetAt(0)->IsEqual(*Settings(u"été à paris"), false)); // equality minds case
    }
    // The preset passed in does not count as its own match, so -1 says that no other one equals
    // it.
    EXPECT_EQ(read.FindSame(read.GetAt(0)), -1);
    // No record here was given isDefault; the index expected is that of the nameless preset.
    EXPECT_EQ(read.GetDefaultIndex(), 1);

    // Through the registry.
    list.Init(HKEY_CURRENT_USER, u"Software\\ImportPresetsTest");
    ASSERT_TRUE(list.Save());
    CImportSettings loaded;
    loaded.Init(HKEY_CURRENT_USER, u"Software\\ImportPresetsTest");
    loaded.Load();
    // The assembled bytes went only into read, so list saved just its own two presets, "Cards" and
    // the nameless one.
    ASSERT_EQ(loaded.GetCount(), 2);
    EXPECT_TRUE(loaded.GetAt(0)->IsEqual(*list.GetAt(0), false));
}

TEST(ImportPresets, DamagedRecordsAreBoundedByTheirBytes)
{
    // The cases below depend on these offsets: the head fills bytes 0 to 11, "Good" with its
    // terminator bytes 12 to 21, and the destination starts at byte 22. Another name would move
    // them.
    const ImportBytes good = [] {
        ImportBytes bytes;
        Settings(u"Good")->Serialize(&bytes);
        return bytes;
    }();
    struct Case {
        const char* what;
        ImportBytes value;
        int records;
    };
    std::vector<Case> cases;
    // Each of these lengths ends inside the 12-byte head.
    for (int length = 1; length <= 11; ++length)
        cases.push_back({"short", ImportBytes(good.begin(), good.begin() + length), 0});
    // The record is far shorter than 65536 bytes, so clearing the two low bytes makes the whole
    // size 0. A walk that advanced by such a size would not move on.
    ImportBytes zeroSize = good;
    zeroSize[0] = zeroSize[1] = std::byte{0};
    cases.push_back({"size 0", zeroSize, 0});
    // A top byte of 0x7F claims over two billion bytes. The record is still expected to load from
    // the bytes that are there.
    ImportBytes hugeSize = good;
    hugeSize[3] = std::byte{0x7F};
    cases.push_back({"size beyond the value", hugeSize, 1});
    // The head and three bytes of the name remain, one and a half UTF-16 units with no terminator.
    ImportBytes cutName(good.begin(), good.begin() + 15);
    cases.push_back({"cut inside the name", cutName, 0});
    ImportBytes badList = good;
    badList[12 + 10] = std::byte{0xFF}; // the destination's first count points past the end
    cases.push_back({"destination list runs out", badList, 0});
    ImportBytes escaping;
    {
        ImportSettings settings;
        settings.name = u"Up";
        settings.destination = Pidl({"..", "etc"});
        settings.Serialize(&escaping);
    }
    cases.push_back({"destination that resolves to no folder", escaping, 0});
    // Equal records that have a name both load, unlike nameless ones, of which a list keeps one.
    ImportBytes goodTwice = good;
    Append(goodTwice, good);
    ImportBytes trailing = goodTwice;
    trailing.push_back(std::byte{1});
    cases.push_back({"a stray byte after two records", trailing, 2});
    for (const Case& c : cases) {
        CImportSettings list;
        list.LoadFromBytes(c.value);
        EXPECT_EQ(list.GetCount(), c.records) << c.what << " (" << c.value.size() << " bytes)";
        // Settings records carry the version bytes 0, 0, 1, 0 and organize records 1, 0, 1, 0, so
        // nothing here may pass for an organize preset.
        CImportOrganizeSettings organize;
        organize.LoadFromBytes(c.value);
        EXPECT_EQ(organize.GetCount(), 0) << c.what;
    }

    // A backup folder that no longer resolves loads without backup.
    ImportSettings settings;
    settings.name = u"B";
    settings.destination = Pidl({"d"});
    settings.backupFlag = true;
    settings.backup = Pidl({".."});
    ImportBytes bytes;
    settings.Serialize(&bytes);
    ImportSettings read;
    std::size_t consumed = 0;
    // Unlike a bad destination, a bad backup folder does not cost the whole record. The flag and
    // the folder are dropped together, so the flag is not left set without a folder.
    ASSERT_TRUE(read.Deserialize(bytes, consumed));
    EXPECT_FALSE(read.backupFlag);
    EXPECT_EQ(read.backup, nullptr);
}

TEST(ImportPresets, FolderListsAndHistoriesKeepTheTenLatest)
{
    std::vector<UniquePidl> folders;
    for (int i = 0; i < 11; ++i)
        AddFolderToHistory(folders, Pidl({"p", std::to_string(i).c_str()}).get());
    // The loop leaves 10 down to 1, newest first. Adding 5 again moves it to the front instead of
    // doubling it: 5, 10, 9, 8, 7, 6, 4, 3, 2, 1.
    AddFolderToHistory(folders, Pidl({"p", "5"}).get());
    ASSERT_EQ(folders.size(), 10u);
    EXPECT_TRUE(IsSamePidl(folders[0].get(), Pidl({"p", "5"}).get()));
    EXPECT_TRUE(IsSamePidl(folders[1].get(), Pidl({"p", "10"}).get()));
    EXPECT_TRUE(IsSamePidl(folders[9].get(), Pidl({"p", "1"}).get())); // "0" went
    // "p" "5" takes 3 + 3 + 2 = 8 bytes and "p" "10" takes 9. Nine short lists, the long one and
    // the two-byte end make 83.
    const ImportBytes stored = SerializeFolderList(folders);
    EXPECT_EQ(stored.size(), 9 * 8 + 9 + 2u); // "p" "5" and the others, "p" "10", the end
    const std::vector<UniquePidl> read = ParseFolderList(stored);
    ASSERT_EQ(read.size(), 10u);
    EXPECT_TRUE(IsSamePidl(read[1].get(), folders[1].get()));
    // A damaged list ends the walk; what came before stays.
    ImportBytes damaged = stored;
    // The first list fills bytes 0 to 7, so byte 9 is the high half of the second list's first
    // count: 3 becomes 0x4003, or 16387, in a value of 83 bytes.
    damaged[9] = std::byte{0x40}; // the second list's first count runs past the end
    EXPECT_EQ(ParseFolderList(damaged).size(), 1u);
    // A single byte cannot hold a two-byte count.
    EXPECT_TRUE(ParseFolderList(Bytes({0xFF})).empty());

    std::vector<std::u16string> texts;
    for (int i = 0; i < 11; ++i)
        AddTextToHistory(texts, u"t" + QString::number(i).toStdU16String());
    AddTextToHistory(texts, u"t4");
    ASSERT_EQ(texts.size(), 10u);
    EXPECT_EQ(texts[0], u"t4");
    EXPECT_EQ(texts[9], u"t1");
    // Going through storage trims the first of these and loses the blank one, so ten texts come
    // back as nine and "spaced" keeps index 1.
    texts[1] = u"  spaced  ";
    texts[2] = u"   ";
    const ImportBytes multi = SerializeTextHistory(texts);
    const std::vector<std::u16string> again = ParseTextHistory(multi);
    ASSERT_EQ(again.size(), 9u);
    EXPECT_EQ(again[1], u"spaced");
    // Without its last terminator, the cut text is not taken; an odd byte ends the walk.
    EXPECT_EQ(ParseTextHistory(Bytes({'a', 0, 0, 0, 'b', 0})), (std::vector<std::u16string>{u"a"}));
    EXPECT_EQ(ParseTextHistory(Bytes({'a', 0, 0, 0, 'b'})), (std::vector<std::u16string>{u"a"}));
}

} // namespace
