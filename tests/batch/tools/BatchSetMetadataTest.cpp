// The batch set-metadata tool: its value syntax, its writers over a real catalogue and files, and
// its stored settings.

#include "batch/tools/CBatchSetMetadata.h"
#include "core/RegistrySettings.h"
#include "filemodel/CCategoryManager.h"
#include "filemodel/CKeywordManager.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataCatalog.h"
#include "metadata/MetadataValue.h"
#include "platform/base/Text.h"
#include "tests/batch/BatchFileTestSupport.h"
#include "tests/batch/tools/ToolTestSupport.h"
#include "tests/support/TestCatalogManager.h"

#include <sys/stat.h>

namespace {

using Tool = CBatchSetMetadata;

// Lets narrow text, such as the name of the running test or a number from std::to_string, be used
// where the tool takes UTF-16.
std::u16string U(const char* text) { return orquil::text::Utf8ToUtf16(text); }

TEST(BatchSetMetadataValues, TheCounterReplacesRunsOfHashesAtTheirWidth)
{
    struct Case {
        const char16_t* value;
        int counter;
        const char16_t* expected;
    } cases[] = {
        {u"IMG_###", 3, u"IMG_003"},
        {u"IMG_###", 1000, u"IMG_1000"}, // never cut to the width
        {u"#-##", 7, u"7-07"},
        {u"\\#1 #", 4, u"#1 4"},         // an escaped hash is written plainly
        {u"a\\b\\*", 1, u"a\\b\\*"},     // other backslashes stay for the later steps
        {u"", 5, u""},
    };
    for (const Case& c : cases) {
        // Expand rewrites its argument in place, so it works on a copy and the case keeps its
        // value for the failure message.
        std::u16string text = c.value;
        // Each run of hashes is replaced by itself and padded with zeros to its own length: with
        // counter 7, "#-##" has runs of one and two and becomes "7-07".
        Tool::CNumberSequenceHandler(c.counter).Expand(text);
        EXPECT_EQ(text, c.expected) << orquil::text::Utf16ToUtf8(c.value);
    }
}

TEST(BatchSetMetadataValues, ListValuesKeepTheirFirstOccurrence)
{
    // Either separator ends a value. The pieces are a, b, a, an empty one and c; the second a and
    // the empty piece are dropped, and the rest is joined with a comma and a blank.
    EXPECT_EQ(Tool::CMultiValueStringItem::JoinUnique(u"a,b;a,,c", u",;"), u"a, b, c");
    // Blanks around a piece are trimmed before it is compared, so " a " is the same value as "a"
    // and a piece of blanks counts as empty.
    EXPECT_EQ(Tool::CMultiValueStringItem::JoinUnique(u"a, b; a ;  ", u",;"), u"a, b");
    // The same splitting and trimming for categories, but with the names returned as a list.
    EXPECT_EQ(Tool::CCategoryItem::SplitNames(u"a, b; a;;  "), (std::vector<std::u16string>{u"a", u"b"}));
    // Menu texts are cut after 30 characters; the whole text is kept.
    const std::u16string longText(31, u'x');
    const Tool::PopUpMenuItem item = Tool::MakeMenuItem(4000, longText);
    EXPECT_EQ(item.text, longText);
    EXPECT_EQ(item.menuText, std::u16string(30, u'x') + u"...");
    // Exactly 30 characters still fit, so no dots are added; the cut begins with the 31st.
    EXPECT_EQ(Tool::MakeMenuItem(4000, std::u16string(30, u'y')).menuText, std::u16string(30, u'y'));
}

TEST(BatchSetMetadataValues, TemplateNamesAreOneKeyComponent)
{
    EXPECT_TRUE(Tool::IsValidTemplateName(u"Holiday 2026"));
    EXPECT_FALSE(Tool::IsValidTemplateName(u""));
    EXPECT_FALSE(Tool::IsValidTemplateName(u"  "));
    // A backslash separates the levels of a registry path, so a name that contains one would be
    // more than a single key.
    EXPECT_FALSE(Tool::IsValidTemplateName(u"a\\b"));
    EXPECT_FALSE(Tool::IsValidTemplateName(u"..\\LastUsed"));
}

// Each test works under a registry key of its own. Tests that need a catalogue and real files call
// MakeFiles before MakeTool; tests of the stored settings pass a null data manager and need no
// files.
class BatchSetMetadataTest : public batchtest::BatchFileTest {
protected:
    void SetUp() override
    {
        BatchFileTest::SetUp();
        keyPath = u"Software\\ZEL Systems\\SetMetadataTest\\" +
                  U(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was broken off may have left the key behind. The tests of a first start rely
        // on finding nothing stored.
        RegDeleteKeyTree(HKEY_CURRENT_USER, keyPath.c_str());
    }
    // GoogleTest calls this after a failed ASSERT in the test body too, so the key is removed in
    // that case as well.
    void TearDown() override { RegDeleteKeyTree(HKEY_CURRENT_USER, keyPath.c_str()); }

    /// Catalogued JPEG files in a folder of the test volume.
    void MakeFiles(int count)
    {
        volume = std::make_unique<orquil::test::TestCatalogVolume>(Folder());
        CDataManager& data = volume->Manager();
        const auto pictures = Pictures();
        // The folder is catalogued first, because the entry of each file is then looked up by its
        // path within that folder.
        folder = CataloguePictures(data);
        ASSERT_FALSE(folder.IsNull());
        for (int i = 0; i < count; ++i) {
            const auto path = pictures / ("f" + std::to_string(i) + ".jpg");
            ASSERT_TRUE(WriteImage(path, batchtest::kJpg, 16, 8));
            paths.push_back(path);
            const DirEntryRefCountPtr entry = data.GetDirEntryFromPath(path.u16string(), folder);
            ASSERT_FALSE(entry.IsNull());
            entry->GetAssetID(2);
            entries.Add(entry);
        }
    }

    // Each call acts like a new start of the tool: it loads what is stored under the key of this
    // test. Tools made one after the other therefore see what the earlier ones saved, while they
    // share the host and the result tables.
    std::unique_ptr<Tool> MakeTool(CDataManager* data, bool iptc = true)
    {
        auto tool = std::make_unique<Tool>(&host, &changed, &added, &removed, &categoriesCreated, u"help.chm", iptc,
                                           data);
        tool->SetEntries(&entries);
        tool->LoadSettings(keyPath);
        return tool;
    }

    // Returns empty text both when the field cannot be read and when it holds nothing, so a
    // comparison with an empty string covers either case.
    static std::u16string Current(const DirEntryRefCountPtr& entry, int tag)
    {
        MetadataValue value;
        std::u16string text;
        if (entry->GetMetadata(tag, value, 0, true))
            value.GetDisplayText(text);
        return text;
    }

    // The cast to a reference throws when the named item is of another kind, so a test cannot go
    // on with the wrong type.
    static Tool::CStringItem& StringItem(Tool& tool, const char16_t* name)
    {
        return dynamic_cast<Tool::CStringItem&>(*tool.FindItem(name));
    }

    // Usable after MakeFiles, which creates the volume; until then the pointer is null.
    CDataManager& Data() { return volume->Manager(); }

    // The catalogue outlives the entries over it.
    std::unique_ptr<orquil::test::TestCatalogVolume> volume;
    batchtest::QuietToolHost host;
    CDirRefTable entries, changed, added, removed;
    int categoriesCreated = 0;
    std::u16string keyPath;
    DirEntryRefCountPtr folder;
    std::vector<std::filesystem::path> paths;
};

TEST_F(BatchSetMetadataTest, CaptionsTakeTheCounterTheCurrentValueAndFieldTokens)
{
    MakeFiles(3);
    auto tool = MakeTool(&Data());
    // Gives the second file a caption that looks like a field token, to be picked up by the "*" of
    // the pattern below.
    ASSERT_TRUE(entries.GetAt(1)->SetMetadata(19, MetadataValue(Data().GetMetadataHandler()->GetField(19),
                                                                std::u16string_view(u"Agent <007>")),
                                              0, true));

    // Three kinds of placeholder in one value: the hashes take the counter, "*" the caption the
    // file has now, and the number in angle brackets a field of the file.
    StringItem(*tool, u"BatchSetMetadataCaption").value = u"IMG_### * <12>";
    tool->startNumber = 1;
    // The preview shows what the run writes.
    EXPECT_EQ(tool->GetPreviewText(2, tool->FindItem(u"BatchSetMetadataCaption")), u"IMG_003  12");
    // Without an item the preview falls back to the name of the file.
    EXPECT_EQ(tool->GetPreviewText(2, nullptr), u"f2.jpg");

    EXPECT_EQ(tool->Process({}), Tool::RESULT_DONE);
    EXPECT_TRUE(tool->GetErrorList().empty());
    EXPECT_EQ(Current(entries.GetAt(0), 19), u"IMG_001  12");
    // A token inside the current value is the user's text, not a token to expand.
    EXPECT_EQ(Current(entries.GetAt(1), 19), u"IMG_002 Agent <007> 12");
    EXPECT_EQ(Current(entries.GetAt(2), 19), u"IMG_003  12");
    EXPECT_EQ(changed.GetCount(), 3);
    // A stored start number at the top of the range counts no further.
    tool->startNumber = 0x7FFFFFFF;
    // Adding the row to this start number would overflow an int, so the counter stays at
    // 2147483647. The caption from the run above now takes the place of "*", which is why the old
    // text stands inside the new one.
    EXPECT_EQ(tool->GetPreviewText(2, tool->FindItem(u"BatchSetMetadataCaption")), u"IMG_2147483647 IMG_003  12 12");
    tool->startNumber = 1;

    // Only empty fields: a caption with text stays, and the preview shows it.
    tool->onlyEmpty = 1;
    StringItem(*tool, u"BatchSetMetadataCaption").value = u"new";
    EXPECT_EQ(tool->GetPreviewText(0, tool->FindItem(u"BatchSetMetadataCaption")), u"IMG_001  12");
    // Skipping a filled field is no error: the run still ends as done.
    EXPECT_EQ(tool->Process({}), Tool::RESULT_DONE);
    EXPECT_EQ(Current(entries.GetAt(0), 19), u"IMG_001  12");

    // "*" alone leaves every field as it is.
    tool->onlyEmpty = 0;
    StringItem(*tool, u"BatchSetMetadataCaption").value = u"*";
    EXPECT_EQ(tool->Process({}), Tool::RESULT_DONE);
    EXPECT_EQ(Current(entries.GetAt(1), 19), u"IMG_002 Agent <007> 12");
}

TEST_F(BatchSetMetadataTest, EscapedCharactersAndDatesAreWrittenAsTheyStand)
{
    MakeFiles(1);
    auto tool = MakeTool(&Data());
    // The value itself reads a\*b \# c\d. The backslash disappears before the star and the hash,
    // which are then plain characters, and stays before the d, where it escapes nothing.
    StringItem(*tool, u"BatchSetMetadataCaption").value = u"a\\*b \\# c\\d";
    auto& date = dynamic_cast<Tool::CDateItem&>(*tool->FindItem(u"BatchSetMetadataDBDateTime"));
    date.enabled = 1;
    date.value = 133'000'000'000'000'000ULL; // a local FILETIME in 2022
    EXPECT_EQ(tool->Process({}), Tool::RESULT_DONE);
    EXPECT_EQ(Current(entries.GetAt(0), 19), u"a*b # c\\d");
    MetadataValue value;
    std::int64_t ticks = 0;
    // The second call relies on the first having filled the value; the && keeps it from running
    // after a failed read.
    ASSERT_TRUE(entries.GetAt(0)->GetMetadata(18, value, 0, true) && value.GetInt64(ticks));
    // The field hands out a signed 64-bit number. The value lies far below its limit, so the cast
    // changes nothing but the type for the comparison.
    EXPECT_EQ(static_cast<std::uint64_t>(ticks), date.value);
    // A date that copies a field the file lacks fails for that file and says so once.
    date.sourceField = 83;
    // The copied field replaces the fixed date, so the value that was written a moment ago does
    // not stand in for the missing source.
    EXPECT_EQ(tool->Process({}), Tool::RESULT_WITH_ERRORS);
    EXPECT_EQ(tool->GetErrorList().size(), 1u);
}

TEST_F(BatchSetMetadataTest, KeywordsAndCategoriesAreReplacedByTheDistinctValues)
{
    MakeFiles(1);
    auto tool = MakeTool(&Data());
    StringItem(*tool, u"BatchSetMetadataKeywords").value = u"a, b; a";
    StringItem(*tool, u"BatchSetMetadataCategories").value = u"Trips; trips";
    // The message is built even when the check passes, and front() may not be called on an empty
    // list, so the list is tested first.
    EXPECT_EQ(tool->Process({}), Tool::RESULT_DONE) << (tool->GetErrorList().empty() ? "" : orquil::text::Utf16ToUtf8(tool->GetErrorList().front()));

    std::vector<MetadataIDEntry> keywords;
    // The status list yields ids alone; the names have to be fetched one by one from the keyword
    // manager.
    ASSERT_TRUE(Data().GetKeywordManager()->GetKeywordStatusList({entries.GetAt(0)}, keywords));
    std::vector<std::u16string> names;
    for (const MetadataIDEntry& keyword : keywords) {
        KeywordRecord record;
        ASSERT_TRUE(Data().GetKeywordManager()->GetKeywordInfo(keyword.id, record));
        names.push_back(record.NAME);
    }
    // The order in which the ids come back is not part of what is tested, so the names are sorted
    // before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"a", u"b"}));

    std::vector<MetadataIDEntry> categories;
    ASSERT_TRUE(Data().GetCategoryManager()->GetCategoryStatusList({entries.GetAt(0)}, categories));
    EXPECT_EQ(categories.size(), 1u) << "one category, found again without case";
    // The tool counts through the pointer given to its constructor. "Trips" creates a category and
    // "trips" finds that one, so the count is 1.
    EXPECT_EQ(categoriesCreated, 1);
}

TEST_F(BatchSetMetadataTest, ExifAndIptcFieldsGoIntoTheFileInOneCommit)
{
    MakeFiles(2);
    auto tool = MakeTool(&Data());
    // Two hashes and start number 7 give 07 for the first file and 08 for the second.
    StringItem(*tool, u"BatchSetMetadataArtist").value = u"Photographer ##";
    StringItem(*tool, u"BatchSetMetadataIptcCountryCode").value = u"DEUX"; // three characters at most
    tool->startNumber = 7;
    ::chmod(paths[1].c_str(), 0444);
    // Both files are written in spite of this result: the errors are the lines about the country
    // code, which has four characters and is cut in each file.
    EXPECT_EQ(tool->Process({}), Tool::RESULT_WITH_ERRORS);
    struct stat info {};
    ASSERT_EQ(::stat(paths[1].c_str(), &info), 0);
    // The mask covers the write bits of owner, group and others, so none of them may have stayed
    // set after the file was opened for writing.
    EXPECT_EQ(info.st_mode & 0222, 0u) << "read-only again";
    ::chmod(paths[1].c_str(), 0644);

    // One cut line per file, naming the field and its limit.
    ASSERT_EQ(tool->GetErrorList().size(), 2u);
    // The line carries the name of the file it is about, so the user can tell the two otherwise
    // equal messages apart.
    EXPECT_NE(tool->GetErrorList()[0].find(u"f0.jpg : "), std::u16string::npos);
    EXPECT_NE(tool->GetErrorList()[0].find(u"3"), std::u16string::npos);

    // Read back from the files themselves.
    for (int i = 0; i < 2; ++i) {
        const DirEntryRefCountPtr entry = entries.GetAt(i);
        // Drops the values held in memory, so that the read below has to go to the file and cannot
        // be answered by what the tool has just set.
        entry->GetAssetOrNull()->FreeMetadataCache();
        MetadataValue value;
        std::u16string text;
        ASSERT_TRUE(entry->GetMetadata(63, value, kReadFileOnly, false) && value.GetDisplayText(text)) << i;
        // The second file was read-only during the run, so its text also proves that the write
        // went through there.
        EXPECT_EQ(text, i == 0 ? u"Photographer 07" : u"Photographer 08");
    }
}

TEST_F(BatchSetMetadataTest, IptcKeywordsAreStagedOnceEachAndTheCityReachesTheFile)
{
    MakeFiles(1);
    auto tool = MakeTool(&Data());
    // Both separators are mixed and "sea" comes twice, which leaves two keywords.
    StringItem(*tool, u"BatchSetMetadataIptcKeywords").value = u"sea; sand, sea";
    StringItem(*tool, u"BatchSetMetadataIptcCity").value = u"Porto";
    // The preview shows what is written: blanks around a value do not make it another one.
    EXPECT_EQ(tool->GetPreviewText(0, tool->FindItem(u"BatchSetMetadataIptcKeywords")), u"sea, sand");
    EXPECT_EQ(tool->Process({}), Tool::RESULT_DONE);
    // The values as the file's record holds them, once each and in the order typed.
    const DirEntryRefCountPtr entry = entries.GetAt(0);
    // The record is looked at before the cache is freed further down; the city is read after that,
    // so that it comes from the file.
    MetadataValue staged;
    MetadataValue::LookupItemList keywords;
    ASSERT_TRUE(entry->GetMetadata(488, staged, kReadRecordOnly, false) && staged.GetStringList(keywords));
    std::vector<std::u16string> texts;
    for (const MetadataLookupItem& keyword : keywords)
        texts.push_back(keyword.value);
    // Not sorted, unlike the keywords of the catalogue: the order typed is part of what must be
    // kept.
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"sea", u"sand"}));
    entry->GetAssetOrNull()->FreeMetadataCache();
    std::u16string city;
    MetadataValue cityValue;
    ASSERT_TRUE(entry->GetMetadata(496, cityValue, kReadFileOnly, false) && cityValue.GetDisplayText(city));
    EXPECT_EQ(city, u"Porto");
}

TEST_F(BatchSetMetadataTest, ReadOnlyFilesAreWrittenOnlyWhenTheUserAgrees)
{
    MakeFiles(2);
    auto tool = MakeTool(&Data());
    StringItem(*tool, u"BatchSetMetadataCaption").value = u"x";
    ::chmod(paths[0].c_str(), 0444);
    // Answers each question of the tool with no, where the host of the fixture lets the run go on.
    class RefusingHost : public batchtest::QuietToolHost {
    public:
        bool ShowMessage(unsigned, bool) override { return false; }
    } refusing;
    // This tool gets no counter for created categories; its run sets nothing but a caption.
    Tool refused(&refusing, &changed, &added, &removed, nullptr, u"help.chm", false, &Data());
    refused.SetEntries(&entries);
    refused.LoadSettings(keyPath);
    StringItem(refused, u"BatchSetMetadataCaption").value = u"x";
    EXPECT_EQ(refused.Process({}), Tool::RESULT_REFUSED);
    // The second file is writable, yet its caption stays empty too: one refusal ends the whole run
    // and does not just skip the read-only file.
    EXPECT_EQ(Current(entries.GetAt(1), 19), u"");
    ::chmod(paths[0].c_str(), 0644);

    // A stop asked for at the second file keeps the first file's change.
    int files = 0;
    EXPECT_EQ(tool->Process([&](const std::u16string& text, int step) {
        // Step 0 with a text is taken as the beginning of a file; other calls for the same file
        // must not raise the count.
        if (step == 0 && !text.empty())
            ++files;
        // At the first file the count is 1 and the run goes on. At the second it is 2, and the
        // false returned stops the run before that file is written.
        return files < 2;
    }),
              Tool::RESULT_STOPPED);
    EXPECT_EQ(Current(entries.GetAt(0), 19), u"x");
    EXPECT_EQ(Current(entries.GetAt(1), 19), u"");
}

TEST_F(BatchSetMetadataTest, RatingsAndLookupListsKeepTheirKeepEntryAfterTheirValues)
{
    MakeFiles(2);
    auto tool = MakeTool(&Data());
    auto& rating = dynamic_cast<Tool::CComboItem&>(*tool->FindItem(u"BatchSetMetadataDBRating"));
    // The choices are the ratings 0 to 5 at the indexes 0 to 5, so the entry that keeps the field
    // comes next, at index 6.
    EXPECT_EQ(rating.ChoiceTexts().size(), 6u);
    EXPECT_EQ(rating.GetKeepIndex(), 6);
    EXPECT_EQ(rating.selectedIndex, rating.GetKeepIndex());
    for (const char16_t* name : {u"BatchSetMetadataIptcUrgency", u"BatchSetMetadataIptcCategory",
                                 u"BatchSetMetadataIptcObjectCycle"}) {
        auto& item = dynamic_cast<Tool::CComboItem&>(*tool->FindItem(name));
        // The length of these lists comes from their contents, so the index is compared with the
        // number of choices and not with a fixed number.
        EXPECT_EQ(item.GetKeepIndex(), static_cast<int>(item.ChoiceTexts().size()));
        EXPECT_EQ(item.selectedIndex, item.GetKeepIndex()) << "a new item keeps the field";
    }

    // For ratings the index is the number of stars: 4 is shown as "4" in the preview and read back
    // as 4 below.
    rating.selectedIndex = 4;
    EXPECT_EQ(tool->GetPreviewText(0, &rating), u"4");
    EXPECT_EQ(tool->Process({}), Tool::RESULT_DONE);
    MetadataValue value;
    std::int32_t stars = 0;
    ASSERT_TRUE(entries.GetAt(1)->GetMetadata(21, value, 0, true) && value.GetInt(stars));
    EXPECT_EQ(stars, 4);

    // The folder takes no rating: the file gets a line.
    CDirRefTable folders;
    folders.Add(folder);
    // The same tool goes on with a table that holds the folder alone, with the rating of 4 still
    // selected.
    tool->SetEntries(&folders);
    EXPECT_EQ(tool->Process({}), Tool::RESULT_WITH_ERRORS);
    EXPECT_EQ(tool->GetErrorList().size(), 1u);
}

TEST_F(BatchSetMetadataTest, ALookupFieldTakesItsEntryFromTheRating)
{
    MakeFiles(4);
    CMetadataHandler& handler = *Data().GetMetadataHandler();
    // The category's list starts empty in a catalogue: it holds the three entries alone.
    const MetadataField* category = handler.GetField(485);
    ASSERT_NE(category, nullptr);
    for (const char16_t* text : {u"high", u"normal", u"low"}) {
        MetadataLookupItem item;
        // An entry belongs to a list through this id, which is taken from the field, so the three
        // texts become the choices of that field.
        item.lookupListId = category->GetLookupListID();
        item.value = text;
        ASSERT_TRUE(handler.GetCatalog()->AddLookupListItem(item));
    }
    // Made after the list is filled, so that its item offers the three new entries.
    auto tool = MakeTool(&Data());
    auto& item = dynamic_cast<Tool::CComboItem&>(*tool->FindItem(u"BatchSetMetadataIptcCategory"));
    ASSERT_EQ(item.ChoiceTexts().size(), 3u);
    EXPECT_EQ(item.GetKeepIndex(), 3) << "after the list's own values";
    // Field 21 is the rating, the same field the stars are read back from in the test above. With
    // a source set, the rating of each file picks the entry.
    item.sourceField = 21;
    // Ratings 0, 2, 3 and 5: cleared, the second entry, then the last entry.
    const int ratings[] = {0, 2, 3, 5};
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(entries.GetAt(i)->GetAssetOrNull()->SetRating(ratings[i], kUpdateFileFirst, false));
    // The rating is used as a position counted from 1: 2 gives "normal" and 3 gives "low". 5 lies
    // past the end of three entries and takes the last, and 0 clears the field.
    const char16_t* expected[] = {u"", u"normal", u"low", u"low"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tool->GetPreviewText(i, &item), expected[i]) << i;
}

TEST_F(BatchSetMetadataTest, SettingsTemplatesAndRecentValuesLiveUnderTheToolKey)
{
    // Settings work without a catalogue, so the data manager is null here, and the IPTC items are
    // switched off.
    auto tool = MakeTool(nullptr, false);
    // A first start writes the version and starts from the defaults.
    EXPECT_EQ(tool->Version(), u"1.0");
    EXPECT_EQ(tool->Items().size(), 18u);
    EXPECT_EQ(tool->Items().front()->RegistryName(), u"BatchSetMetadataDateTimeDigitized");
    EXPECT_EQ(tool->Items().back()->RegistryName(), u"BatchSetMetadataCaption");
    // The default of a text item is "*", which leaves the field as it is, so a tool started for
    // the first time changes no caption.
    EXPECT_EQ(StringItem(*tool, u"BatchSetMetadataCaption").value, u"*");
    EXPECT_EQ(tool->startNumber, 1);
    {
        CRegistrySettings key;
        key.Open(HKEY_CURRENT_USER, (keyPath + u"\\BatchSetMetadata").c_str());
        char16_t version[8] = {};
        DWORD size = sizeof version;
        // On input the size is the room in the buffer in bytes, not in characters. The buffer is
        // zeroed, so the text read into it is terminated.
        ASSERT_EQ(key.ReadValue(u"Version", version, &size), 0);
        EXPECT_EQ(std::u16string(version), u"1.0");
    }

    // Finish without "save as default": LastUsed gets only that flag; the value goes to the
    // recently used list, written byte-exact.
    StringItem(*tool, u"BatchSetMetadataArtist").value = u"Me";
    // Goes into the stored texts, a list apart from the recently used values, so the bytes checked
    // below hold "Me" alone.
    StringItem(*tool, u"BatchSetMetadataArtist").AddText(u"Stored");
    tool->startNumber = 5;
    tool->SaveOnExit(true, true);
    {
        CRegistrySettings recent;
        recent.Open(HKEY_CURRENT_USER, (keyPath + u"\\BatchSetMetadata\\RecentlyUsed").c_str());
        unsigned char bytes[64] = {};
        DWORD size = sizeof bytes;
        ASSERT_EQ(recent.ReadValue(u"BatchSetMetadataArtist", bytes, &size), 0);
        // UTF-16 with the low byte first: M, e, the zero that ends the string and one more zero
        // that ends the list, which makes four characters or eight bytes.
        const unsigned char expected[] = {'M', 0, 'e', 0, 0, 0, 0, 0};
        EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + size),
                  std::vector<unsigned char>(expected, expected + sizeof expected));
        // The call before has overwritten the size with the number of bytes it read, so the room
        // in the buffer must be set again.
        size = sizeof bytes;
        ASSERT_EQ(recent.ReadValue(u"BatchSetMetadataCaption", bytes, &size), 0);
        EXPECT_EQ(size, 2u) << "an empty list is one zero character";
    }
    auto second = MakeTool(nullptr, false);
    // The first tool had 5 when it was closed, but without saveAsDefault the number is not kept
    // and the new tool begins at 1.
    EXPECT_EQ(second->startNumber, 1) << "not saved as default";
    EXPECT_EQ(StringItem(*second, u"BatchSetMetadataArtist").value, u"*");
    ASSERT_EQ(StringItem(*second, u"BatchSetMetadataArtist").Recent().size(), 1u);
    EXPECT_EQ(StringItem(*second, u"BatchSetMetadataArtist").Recent()[0].text, u"Me");
    // The recent values have the commands from 4000 on and there are at most ten of them, so the
    // stored texts begin at 4010 and the two ranges do not meet.
    EXPECT_EQ(StringItem(*second, u"BatchSetMetadataArtist").Stored()[0].command, 4010);

    // Saved as default, the values come back.
    StringItem(*second, u"BatchSetMetadataArtist").value = u"Her";
    // With this flag the values and the start number are written as the new defaults, and the
    // third tool finds them.
    second->saveAsDefault = 1;
    second->startNumber = 9;
    second->SaveOnExit(false, true);
    auto third = MakeTool(nullptr, false);
    EXPECT_EQ(third->startNumber, 9);
    EXPECT_EQ(StringItem(*third, u"BatchSetMetadataArtist").value, u"Her");
    // The latest value stands in front, so "Her" comes before the older "Me".
    EXPECT_EQ(StringItem(*third, u"BatchSetMetadataArtist").Recent()[0].text, u"Her");

    // Templates: names without case, no overwrite unless asked, a bad name refused.
    StringItem(*third, u"BatchSetMetadataArtist").value = u"T1";
    EXPECT_TRUE(third->SaveTemplate(u"Trip", false));
    EXPECT_TRUE(third->TemplateExists(u"TRIP"));
    StringItem(*third, u"BatchSetMetadataArtist").value = u"T2";
    // The name exists and overwriting was not asked for, so the template keeps T1; the load
    // further down proves it.
    EXPECT_FALSE(third->SaveTemplate(u"Trip", false));
    // Permission to overwrite does not help a name that is no single key.
    EXPECT_FALSE(third->SaveTemplate(u"a\\b", true));
    // Puts the item back to "*", so that the T1 found later can have come from the template alone.
    third->ResetAll();
    EXPECT_EQ(StringItem(*third, u"BatchSetMetadataArtist").value, u"*");
    ASSERT_TRUE(third->LoadTemplate(u"Trip"));
    EXPECT_EQ(StringItem(*third, u"BatchSetMetadataArtist").value, u"T1");
    // The name comes back as it was typed, although lookups ignore its case.
    EXPECT_EQ(third->GetTemplateNames(), (std::vector<std::u16string>{u"Trip"}));
    EXPECT_TRUE(third->DeleteTemplate(u"Trip"));
    EXPECT_TRUE(third->GetTemplateNames().empty());
}

TEST_F(BatchSetMetadataTest, TheRecentListHoldsTenDistinctValues)
{
    auto tool = MakeTool(nullptr, false);
    Tool::CStringItem& item = StringItem(*tool, u"BatchSetMetadataArtist");
    // Each value is put in front, so the list runs from 9 down to 0 afterwards and is full.
    for (int i = 0; i < 10; ++i)
        item.AddRecent(U(std::to_string(i).c_str()));
    ASSERT_EQ(item.Recent().size(), 10u);
    EXPECT_EQ(item.Recent().front().text, u"9");
    EXPECT_EQ(item.Recent().front().command, 4000);
    // A value already there drops the oldest and adds nothing.
    item.AddRecent(u"5");
    // Room is made before the duplicate is noticed: the oldest value, 0, is dropped, and since 5
    // is there already nothing is added. Nine values remain, with 1 as the last.
    EXPECT_EQ(item.Recent().size(), 9u);
    EXPECT_EQ(item.Recent().back().text, u"1");
}

TEST_F(BatchSetMetadataTest, DamagedStoredValuesGiveTheDefaults)
{
    {
        CRegistrySettings key;
        key.Open(HKEY_CURRENT_USER, (keyPath + u"\\BatchSetMetadata\\LastUsed\\BatchSetMetadataDateTime").c_str());
        // Three bytes are too few for a 64-bit date. Value and Enabled are read separately, so the
        // date falls back to its default while the item is still enabled.
        const unsigned char shortDate[3] = {1, 2, 3};
        key.WriteBinary(u"Value", shortDate, sizeof shortDate);
        key.WriteInt(u"Enabled", 1);
        CRegistrySettings last;
        last.Open(HKEY_CURRENT_USER, (keyPath + u"\\BatchSetMetadata\\LastUsed").c_str());
        // The rating has the choices 0 to 5 and its keep entry at 6, so 99 is out of range.
        last.WriteInt(u"BatchSetMetadataDBRating", 99);
        CRegistrySettings recent;
        recent.Open(HKEY_CURRENT_USER, (keyPath + u"\\BatchSetMetadata\\RecentlyUsed").c_str());
        // Three bytes are not a whole number of UTF-16 characters, so the list is dropped as a
        // whole and not read up to the damaged place.
        const unsigned char odd[3] = {'a', 0, 'b'};
        recent.WriteBinary(u"BatchSetMetadataArtist", odd, sizeof odd);
        // Two complete strings, "a" and "b", without the extra zero that should end the list.
        // Reading stops at the end of the data and keeps both.
        const unsigned char unended[8] = {'a', 0, 0, 0, 'b', 0, 0, 0};
        recent.WriteBinary(u"BatchSetMetadataCopyright", unended, sizeof unended);
    }
    // Made after the block above has closed its keys, since the stored values are read while the
    // tool is being set up.
    auto tool = MakeTool(nullptr, false);
    auto& date = dynamic_cast<Tool::CDateItem&>(*tool->FindItem(u"BatchSetMetadataDateTime"));
    EXPECT_EQ(date.value, date.defaultValue);
    EXPECT_EQ(date.enabled, 1);
    auto& rating = dynamic_cast<Tool::CComboItem&>(*tool->FindItem(u"BatchSetMetadataDBRating"));
    // An index out of range selects the entry that clears the field, whereas a new item begins at
    // the one that keeps it.
    EXPECT_EQ(rating.selectedIndex, rating.GetClearIndex());
    EXPECT_TRUE(StringItem(*tool, u"BatchSetMetadataArtist").Recent().empty());
    ASSERT_EQ(StringItem(*tool, u"BatchSetMetadataCopyright").Recent().size(), 2u) << "a list without its end";
    EXPECT_EQ(StringItem(*tool, u"BatchSetMetadataCopyright").Recent()[1].text, u"b");
}

} // namespace
