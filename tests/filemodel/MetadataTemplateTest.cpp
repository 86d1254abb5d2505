// Metadata text templates: literal segments with separators, counters, field tokens read from an
// entry, unknown and unbalanced tokens, and the set-metadata asterisk pattern.

#include "FakeEntryServices.h"
#include "filemodel/CAsset.h"
#include "filemodel/MetadataTemplate.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataValue.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/metadata/fields/FakeMetadataCatalog.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace orquil::test {
namespace {

// Gives each test one entry, a.jpg, with the caption "Harbour" held in its record. The entry is
// declared last and so released first, while the manager, handler and catalogue it was built with
// still exist.
class MetadataTemplate : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running without its language texts.
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        m_fields.Bind(19, kFieldTypeString);
        m_fields.Bind(488, kFieldTypeString);
        m_handler.Build();
        m_manager.metadataHandler = &m_handler;
        m_manager.metadataCatalog = &m_fields;
        WriteFile(m_dir.path() / "a.jpg", "x");
        m_entry = m_manager.Child(m_manager.Folder(U16(m_dir.path())), u"a.jpg");
        m_entry->GetAsset()->SetCaption(u"Harbour", kUpdateRecordOnly, true);
        // The record is changed between LockRecord and UnlockRecord, which have to stay paired.
        // The file holds just "x", so the caption can only come from the record.
        AssetRecord* record = m_entry->GetAsset()->LockRecord();
        record->MarkLoaded(kFieldCaption);
        m_entry->GetAsset()->UnlockRecord();
    }

    // Leaving out the separator leaves the option unset, and segments are then joined directly.
    // The counter is added to the number written in a counter token.
    std::u16string Expand(std::u16string_view text, std::uint32_t counter, std::optional<std::u16string> separator = {})
    {
        MetadataTemplateOptions options;
        options.counter = counter;
        options.separator = std::move(separator);
        std::u16string out;
        FormatMetadataTemplate(m_handler, text, out, m_entry, options);
        return out;
    }
    // Takes the group from the handler's own slot, so the tests need not spell out the token's
    // text.
    std::u16string CaptionToken() { return FormatMetadataToken(m_handler, m_handler.GetTagSlot(19).group, 19); }

    ScopedTempDir m_dir;
    FakeMetadataCatalog m_fields;
    CMetadataHandler m_handler{&m_fields};
    FakeDataManager m_manager;
    DirEntryRefCountPtr m_entry;
};

// The digits in the token give the start value and the least width: "<007>" with counter 12 gives
// 19, padded to "019", while "<5>" grows to "17". Empty brackets start from 0.
TEST_F(MetadataTemplate, CountersLiteralsAndUnbalancedBrackets)
{
    // In "x<1y<2>" the first "<" meets another before any ">", so it stays literal and only "<2>"
    // becomes 2 + 4 = 6. Tokens with an unknown group or field are kept whole, brackets included.
    const struct {
        const char16_t* text;
        std::uint32_t counter;
        const char16_t* expected;
    } cases[] = {
        {u"<007>", 12, u"019"},  {u"<5>", 12, u"17"},      {u"<>", 12, u"12"},     {u"IMG_<001>", 4, u"IMG_005"},
        {u"<12>", 4, u"16"},     {u"a<b", 4, u"a<b"},      {u"x<1y<2>", 4, u"x<1y6"}, {u"<Nope:Field>", 0, u"<Nope:Field>"},
        {u"<x:Caption>", 0, u"<x:Caption>"}, {u"a>b<", 0, u"a>b<"}, {u"", 0, u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Expand(c.text, c.counter), c.expected) << orquil::text::Utf16ToUtf8(c.text);
}

// The separator also follows the last segment, hence the space after "B".
TEST_F(MetadataTemplate, EverySegmentIsFollowedByTheSeparator)
{
    EXPECT_EQ(Expand(u"A<1>B", 0, u" "), u"A 1 B ");
}

TEST_F(MetadataTemplate, FieldTokensReadTheEntry)
{
    const std::u16string token = CaptionToken();
    EXPECT_EQ(Expand(u"[" + token + u"]", 0), u"[Harbour]");
    // Extraction edits the text in place: the field token moves to the second string, the counter
    // token stays.
    std::u16string text = u"<3>" + token + u" tail";
    std::u16string tokens;
    ExtractMetadataTokens(m_handler, text, tokens, std::nullopt);
    EXPECT_EQ(tokens, token);
    EXPECT_EQ(text, u"<3> tail");
}

// The file's name is no stored value of the asset: the token still gives it, with its extension
// (captions of prints and contact sheets use it most).
TEST_F(MetadataTemplate, TheFileNameTokenGivesTheEntrysName)
{
    const std::u16string token = FormatMetadataToken(m_handler, m_handler.GetTagSlot(4).group, 4);
    EXPECT_EQ(token, u"<File:Name>");
    EXPECT_EQ(Expand(token + u" at dusk", 0), u"a.jpg at dusk");
}

TEST_F(MetadataTemplate, AFieldIsNamedUnderItsOwnGroupOrTheGroupAboveIt)
{
    // Exposure Time sits in a group below EXIF; both names read the field (empty here), an
    // unknown field under EXIF stays as written.
    const int tag = m_handler.FindTagByName(u"EXIF", u"Exposure Time");
    // The tag indexes a slot next, so a failed lookup has to stop the test here.
    ASSERT_GT(tag, 0);
    std::u16string own;
    m_handler.GetGroupName(m_handler.GetTagSlot(tag).group, own);
    // Checks the premise: if the field's own group were EXIF, the two expansions below would test
    // the same name twice.
    EXPECT_NE(own, u"EXIF");
    EXPECT_EQ(Expand(u"[" + FormatMetadataToken(m_handler, m_handler.GetTagSlot(tag).group, tag) + u"]", 0), u"[]");
    EXPECT_EQ(Expand(u"[<EXIF:Exposure Time>]", 0), u"[]");
    EXPECT_EQ(Expand(u"[<EXIF:No Such Field>]", 0), u"[<EXIF:No Such Field>]");
}

TEST_F(MetadataTemplate, HugeAndMalformedTemplatesNeverCrash)
{
    const std::u16string digits(10000, u'9');
    const std::u16string expanded = Expand(u"<" + digits + u">", 1);
    // Ten thousand nines fit no integer type, so only the length is checked: the brackets go and
    // the width stays.
    EXPECT_EQ(expanded.size(), digits.size());
    EXPECT_EQ(Expand(u"<<<<" + digits, 0), u"<<<<" + digits);
    EXPECT_EQ(Expand(u">>>><", 0), u">>>><");
    std::u16string wide = u"<" + std::u16string(10000, u'a') + u":" + std::u16string(10000, u'b') + u">";
    EXPECT_EQ(Expand(wide, 0), wide);
}

// The asterisk stands for the field's present value, and the pattern is rewritten in place.
// Keywords come in wrapped in commas, outer spaces are trimmed, a backslash keeps an asterisk
// literal, and counter tokens still work: "<1>-*" with counter 0 gives "1-Harbour".
TEST_F(MetadataTemplate, TheAsteriskPatternOfSetMetadata)
{
    MetadataValue keywords;
    ASSERT_TRUE(keywords.SetString(m_handler.GetField(488), u"sea"));
    ASSERT_TRUE(m_entry->GetAsset()->SetMetadataValue(488, keywords, kUpdateRecordOnly, 0, 0));
    CBrowserOptions options(u"Software\\ZEL Systems\\Orquil Vantor\\70");
    const struct {
        int tag;
        const char16_t* pattern;
        const char16_t* expected;
    } cases[] = {
        {488, u"new;*", u"new;,sea,"},
        {19, u"  * at night ", u"Harbour at night"},
        {19, u"star \\*", u"star *"},
        {19, u"<1>-*", u"1-Harbour"},
    };
    for (const auto& c : cases) {
        std::u16string text = c.pattern;
        FormatFieldValuePattern(m_handler, m_entry, c.tag, text, options, false, false, 0);
        EXPECT_EQ(text, c.expected) << orquil::text::Utf16ToUtf8(c.pattern);
    }
}

} // namespace
} // namespace orquil::test
