/*
 * Exercises two further metadata families: Zel items, which hold text values under a key, and
 * Media items, which hold typed binary values under a tag. The Zel tests check that the key
 * decides which setters and number formats are accepted, and what a refusal leaves behind. The
 * Media tests turn values into display text, which needs a loaded language bundle, and parse text
 * back with a scripted prompt service in place. Each family ends with a chain copied into a sorted
 * table and out again.
 */
#include "metadata/MediaMetadata.h"
#include "metadata/ZelMetadata.h"

#include "core/LocaleFormat.h"
#include "core/StringTable.h"
#include "metadata/TextElement.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using orquil::lang::LoadString;
using orquil::metadata::TextValueAt;
using orquil::metadata::TextValueCount;

struct ZelItem {
    explicit ZelItem(std::int32_t key, const std::vector<std::string>& values = {})
    {
        Zel::Init(item, key);
        orquil::metadata::SetTextValues(item, values);
    }
    ~ZelItem() { Zel::FreeValues(item); }
    // A copy would share the values pointer, and both destructors would free it.
    ZelItem(const ZelItem&) = delete;
    ZelItem& operator=(const ZelItem&) = delete;
    ZelMetadataItem item{};
};

std::vector<std::string> ValuesOf(const ZelMetadataItem& item)
{
    std::vector<std::string> values;
    for (int i = 0; i < TextValueCount(item); ++i)
        values.emplace_back(TextValueAt(item, i));
    return values;
}

TEST(ZelItemTest, Numbers)
{
    // The key selects the format. A rating is one digit from 0 to 5, so "6" and "45" both fail;
    // flags accept true and false in any of the letter cases listed. Other keys yield no number
    // even when the text looks like one.
    struct Case {
        std::int32_t key;
        const char* value;
        int result;
        std::uint32_t number;
    } cases[] = {
        {ZEL_RATING, "4", 1, 4},          {ZEL_RATING, "0", 1, 0},
        {ZEL_RATING, "5", 1, 5},          {ZEL_RATING, "6", 0, 0},
        {ZEL_RATING, "six", 0, 0},        {ZEL_RATING, "45", 0, 0},
        {ZEL_TAGGED, "True", 1, 1},       {ZEL_TAGGED, "False", 1, 0},
        {ZEL_IMAGE_EDITED, "true", 1, 1}, {ZEL_GPS_LONGITUDE_PRESENT, "FALSE", 1, 0},
        {ZEL_TAGGED, "yes", 0, 0},        {ZEL_CAPTION, "4", 0, 0},
        {ZEL_COLOUR_LABEL, "True", 0, 0},
    };
    for (const Case& c : cases) {
        ZelItem item(c.key, {c.value});
        // 99 is no valid result, so a 0 afterwards shows that failure resets the output.
        std::uint32_t number = 99;
        EXPECT_EQ(Zel::GetNumber(item.item, &number), c.result) << c.key << " " << c.value;
        EXPECT_EQ(number, c.number) << c.key << " " << c.value;
    }
    ZelItem empty(ZEL_RATING);
    std::uint32_t number = 99;
    EXPECT_EQ(Zel::GetNumber(empty.item, &number), 0);
    EXPECT_EQ(number, 0u);
}

TEST(ZelItemTest, SettersByKey)
{
    ZelItem tagged(ZEL_TAGGED);
    EXPECT_EQ(Zel::SetBool(tagged.item, true), 1);
    EXPECT_EQ(ValuesOf(tagged.item), (std::vector<std::string>{"True"}));
    ZelItem caption(ZEL_CAPTION, {"old"});
    // A key that is not a flag refuses the call and keeps its old value.
    EXPECT_EQ(Zel::SetBool(caption.item, true), 0);
    EXPECT_EQ(ValuesOf(caption.item), (std::vector<std::string>{"old"}));

    StringTable three;
    three.SetOwnsItems(true);
    for (const char16_t* text : {u"sea", u"sky", u"sun"}) {
        // Four units are three letters and the terminator, so the words in this loop must stay
        // three letters long.
        auto* owned = new char16_t[4];
        std::memcpy(owned, text, 4 * sizeof(char16_t));
        three.Add(owned);
    }
    ZelItem keywords(ZEL_KEYWORDS);
    EXPECT_EQ(Zel::SetStrings(keywords.item, three), 1);
    EXPECT_EQ(ValuesOf(keywords.item), (std::vector<std::string>{"sea", "sky", "sun"}));
    // The same table serves a second call, so SetStrings must not have taken its strings away.
    EXPECT_EQ(Zel::SetStrings(caption.item, three), 0);
    EXPECT_EQ(ValuesOf(caption.item), (std::vector<std::string>{"old"}));

    // Empty entries are dropped before storing. One remains, so values points straight at "kiwi"
    // rather than at a list.
    EXPECT_EQ(Zel::SetStringList(keywords.item, {"", "kiwi"}), 1);
    ASSERT_EQ(keywords.item.valueCount, 1);
    EXPECT_STREQ(static_cast<const char*>(keywords.item.values), "kiwi");
    // When nothing is left the call still succeeds and the item has no values, unlike an empty
    // IPTC list, which stores one empty string.
    EXPECT_EQ(Zel::SetStringList(keywords.item, {"", ""}), 1);
    EXPECT_EQ(TextValueCount(keywords.item), 0);
    EXPECT_EQ(Zel::SetStringList(caption.item, {"a"}), 0);

    ZelItem notes(ZEL_NOTES, {"old"});
    // Null means leave the item alone and returns 0, whereas an empty string clears it and returns
    // 1.
    EXPECT_EQ(Zel::SetNarrowTextIfAny(notes.item, nullptr), 0);
    EXPECT_EQ(ValuesOf(notes.item), (std::vector<std::string>{"old"}));
    EXPECT_EQ(Zel::SetNarrowTextIfAny(notes.item, ""), 1);
    EXPECT_EQ(TextValueCount(notes.item), 0);
    EXPECT_EQ(Zel::SetNarrowText(notes.item, "note"), 1);
    EXPECT_EQ(Zel::SetText(notes.item, u"\u00e9t\u00e9"), 1);
    EXPECT_EQ(ValuesOf(notes.item), (std::vector<std::string>{"\xc3\xa9t\xc3\xa9"}));
    EXPECT_EQ(Zel::IsListField(ZEL_KEYWORDS), 1);
    EXPECT_EQ(Zel::IsListField(ZEL_CATEGORIES), 0);
    EXPECT_EQ(Zel::GetMaxLength(), 20480000);
}

TEST(ZelItemTest, LongTextIsCutBetweenCharacters)
{
    ZelItem settings(ZEL_DEVELOP_SETTINGS);
    // The two-byte letter starts on the last byte allowed. Cutting exactly at the limit would keep
    // half of it, so the result is one byte shorter than the limit.
    std::string text(Zel::kMaxLength - 1, 'x');
    text += "\xc3\xa9";
    EXPECT_EQ(Zel::SetNarrowText(settings.item, text.c_str()), 1);
    EXPECT_EQ(std::strlen(TextValueAt(settings.item, 0)), Zel::kMaxLength - 1);
}

TEST(ZelItemTest, TextOfTheValues)
{
    ZelItem keywords(ZEL_KEYWORDS, {"a", "b"});
    char text[10] = "";
    EXPECT_EQ(Zel::GetText(keywords.item, text, 10), 1);
    EXPECT_STREQ(text, "a,b");
    ZelItem caption(ZEL_CAPTION, {"0123456789"});
    std::strcpy(text, "keep");
    // Ten characters need eleven bytes with the terminator. The buffer stays untouched, yet the
    // result is 1; 0 is returned for an item without values.
    EXPECT_EQ(Zel::GetText(caption.item, text, 10), 1);
    EXPECT_STREQ(text, "keep");
    ZelItem none(ZEL_CAPTION);
    EXPECT_EQ(Zel::GetText(none.item, text, 10), 0);

    StringTable table;
    EXPECT_EQ(Zel::GetStrings(keywords.item, table), 1);
    EXPECT_EQ(table.GetCount(), 2);
    EXPECT_EQ(Zel::GetStrings(none.item, table), 0);
}

TEST(ZelMetadataTest, TableSortedByKey)
{
    ZelMetadataItem* chain = nullptr;
    // Each node is put in front, so the chain runs keywords, caption, rating. The table order
    // differs from both that and its reverse, so only real sorting passes.
    for (std::int32_t key : {ZEL_RATING, ZEL_CAPTION, ZEL_KEYWORDS}) {
        auto* item = static_cast<ZelMetadataItem*>(std::calloc(1, sizeof(ZelMetadataItem)));
        Zel::Init(*item, key);
        Zel::SetNarrowText(*item, "v");
        item->next = chain;
        chain = item;
    }
    ZelMetadata table(chain);
    // The table must have copied the nodes by now. Zel nodes are released by the same function as
    // IPTC ones.
    FreeIptcChain(chain);
    ASSERT_EQ(table.GetCount(), 3);
    EXPECT_EQ(table.GetAt(0)->key, ZEL_CAPTION);
    EXPECT_EQ(table.GetAt(2)->key, ZEL_KEYWORDS);
    EXPECT_EQ(table.FindItem(ZEL_RATING), table.GetAt(1));
    EXPECT_EQ(table.FindItem(ZEL_NOTES), nullptr);
    ZelMetadataItem* copy = table.ToChain();
    // The chain copy starts with the highest key, the reverse of the table order.
    EXPECT_EQ(copy->key, ZEL_KEYWORDS);
    FreeIptcChain(copy);
}

class MediaDisplayTest : public testing::Test {
protected:
    // The expected texts come from LoadString, so the bundle must be loaded before a test body
    // runs. A failed assertion here makes GoogleTest skip the body.
    void SetUp() override { ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE)); }
    void TearDown() override { orquil::lang::UnloadBundle(); }
};

struct MediaItem {
    MediaItem(std::uint16_t tag, std::uint16_t type) { Media::Init(item, tag, type); }
    ~MediaItem() { Media::FreeValue(item); }
    MediaItem(const MediaItem&) = delete;
    MediaItem& operator=(const MediaItem&) = delete;
    MediaMetadataItem item{};
};

std::u16string Display(const MediaMetadataItem& item, int room = 64)
{
    // Filling with '#' instead of zeros means the terminator has to come from GetDisplayText.
    std::vector<char16_t> buffer(static_cast<std::size_t>(room), u'#');
    if (Media::GetDisplayText(item, buffer.data(), room, nullptr) != 1)
        return u"<none>";
    return buffer.data();
}

TEST_F(MediaDisplayTest, DisplayTexts)
{
    MediaItem duration(0xF001, EXIF_DOUBLE);
    // Shown as minutes and seconds with the fraction dropped: 125.7 gives 2 * 60 + 5, not 2:06.
    Media::SetDouble(duration.item, 125.7);
    EXPECT_EQ(Display(duration.item), u"2:05");
    MediaItem length(0xF108, EXIF_LONG);
    Media::SetLong(length.item, 3599);
    EXPECT_EQ(Display(length.item), u"59:59");
    // The value must be treated as unsigned: 4294967295 is 71582788 * 60 + 15. Minutes are not
    // carried over into hours.
    Media::SetLong(length.item, 0xFFFFFFFFu);
    EXPECT_EQ(Display(length.item), u"71582788:15");

    MediaItem rates(0xF100, EXIF_SHORT);
    const std::uint16_t pair[2] = {44100, 2};
    // Four bytes of 16-bit values make a count of 2, and several values are shown in brackets.
    Exif::InitFromBytes(rates.item, 0xF100, EXIF_SHORT, pair, 4);
    EXPECT_EQ(Display(rates.item), u"(44100,2)");
    // The text has nine characters, so eight units cannot hold it and the call fails instead of
    // cutting it.
    EXPECT_EQ(Display(rates.item, 8), u"<none>");

    // Expected labels are looked up by id, so rewording the bundle does not break the test. Values
    // without a label, such as 7 for 0xF003, appear as plain numbers. The grouped number is built
    // with FormatIntGrouped, so it follows the same locale rules.
    struct Case {
        std::uint16_t tag;
        std::uint32_t value;
        std::u16string text;
    } cases[] = {
        {0xF000, 2, LoadString(35288)}, {0xF000, 3, LoadString(35288)},
        {0xF000, 4, LoadString(35289)}, {0xF000, 1, LoadString(35287)},
        {0xF000, 0, LoadString(35286)}, {0xF003, 1, LoadString(35290)},
        {0xF003, 2, LoadString(35291)}, {0xF003, 7, u"7"},
        {0xF109, 3, LoadString(35295)}, {0xF10E, 0, LoadString(35291)},
        {0xF10E, 3, LoadString(35298)}, {0xF10E, 4, u"4"},
        {0xF10F, 1, LoadString(35300)}, {0xF004, 1234567, FormatIntGrouped(1234567)},
    };
    for (const Case& c : cases) {
        MediaItem item(c.tag, EXIF_LONG);
        Media::SetLong(item.item, c.value);
        EXPECT_EQ(Display(item.item), c.text) << std::hex << c.tag << " " << std::dec << c.value;
    }

    MediaItem title(0xF002, EXIF_ASCII);
    Media::SetAscii(title.item, u"abc");
    // The count includes the terminator. Four bytes still fit inside the item, so the value
    // pointer leads to the inline bytes and not to a separate block.
    EXPECT_EQ(title.item.count, 4u);
    EXPECT_EQ(Exif::GetValuePointer(title.item), title.item.value.inlineBytes);
    EXPECT_EQ(Display(title.item), u"abc");

    MediaItem flags(0xF000, EXIF_LONG);
    Media::SetLong(flags.item, 6);
    char16_t number[8];
    // GetNumberText gives the raw number without a label, and refuses text items.
    EXPECT_EQ(Media::GetNumberText(flags.item, number, 8), 1);
    EXPECT_EQ(std::u16string(number), u"6");
    EXPECT_EQ(Media::GetNumberText(title.item, number, 8), 0);
}

TEST(MediaItemTest, FormatFromText)
{
    orquil::window::CScriptedPromptService prompts;
    // Routes prompts to the scripted service while in scope. It is declared after the service so
    // that it is destroyed first.
    orquil::window::CScopedPromptService scope(&prompts);

    MediaItem rate(0xF004, EXIF_LONG);
    EXPECT_EQ(Media::FormatFromText(rate.item, u"44100", 0), 1);
    std::int32_t value = 0;
    ASSERT_EQ(Media::GetInt(rate.item, &value), 1);
    EXPECT_EQ(value, 44100);

    MediaItem comment(0x9286, EXIF_ASCII);
    EXPECT_EQ(Media::FormatFromText(comment.item, u"Hi", 0), 1);
    // Formatting may change the type: this tag goes in as ASCII and ends up undefined, so read the
    // type again after the call.
    EXPECT_EQ(comment.item.type, EXIF_UNDEFINED);

    MediaItem signedByte(0xF005, EXIF_SBYTE);
    Media::SetSByte(signedByte.item, -3);
    // A type that cannot be parsed reports through one prompt, returns 0 and keeps the old value,
    // here -3.
    EXPECT_EQ(Media::FormatFromText(signedByte.item, u"5", 0), 0);
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions()[0].text, u"Media::FormatFromText not working for UNICODE yet");
    EXPECT_EQ(prompts.Questions()[0].caption, u"ERROR");
    ASSERT_EQ(Media::GetInt(signedByte.item, &value), 1);
    EXPECT_EQ(value, -3);

    MediaItem rational(0xF006, EXIF_RATIONAL);
    Media::SetRational(rational.item, 1, 3);
    // Rationals are refused too, and the stored 1/3 remains.
    EXPECT_EQ(Media::FormatFromText(rational.item, u"1/2", 0), 0);
    double real = 0;
    ASSERT_EQ(Media::GetDouble(rational.item, &real), 1);
    EXPECT_DOUBLE_EQ(real, 1.0 / 3);

    MediaItem invalid(0xF007, 0);
    EXPECT_EQ(Media::FormatFromText(invalid.item, u"1", 0), 0);
}

TEST(MediaMetadataTest, TableSortedByUnsignedTag)
{
    MediaMetadataItem* chain = nullptr;
    for (std::uint16_t tag : {0xF108, 0x9286, 0xF000}) {
        // malloc leaves the node uninitialised, so Init has to run before the setter, and next is
        // set by hand.
        auto* item = static_cast<MediaMetadataItem*>(std::malloc(sizeof(MediaMetadataItem)));
        Media::Init(*item, tag, EXIF_SHORT);
        Media::SetShort(*item, 1);
        item->next = chain;
        chain = item;
    }
    MediaMetadata table(chain);
    FreeExifChain(chain);
    ASSERT_EQ(table.GetCount(), 3);
    EXPECT_EQ(table.GetAt(0)->tag, 0x9286);
    EXPECT_EQ(table.GetAt(2)->tag, 0xF108);
    EXPECT_EQ(table.FindItem(0xF000), table.GetAt(1));
    // As 32 bits, -4096 is 0xFFFFF000, the sign-extended form of 0xF000. It must not match, so the
    // lookup may not shorten its argument to 16 bits.
    EXPECT_EQ(table.FindItem(static_cast<std::uint32_t>(-4096)), nullptr);
    MediaMetadataItem* copy = table.ToChain();
    // As with the other tables, the copied chain runs from the highest tag down and is freed by
    // the caller.
    EXPECT_EQ(copy->tag, 0xF108);
    FreeExifChain(copy);
}

} // namespace
