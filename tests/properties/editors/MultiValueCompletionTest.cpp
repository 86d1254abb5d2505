// The rich multi-value editor completing from a field's lookup list in a real catalogue.

#include "filemodel/catalog/CCatalogAccess.h"
#include "metadata/CMetadataHandler.h"
#include "platform/window/PromptService.h"
#include "properties/editors/CMultiValueEditCtrl.h"
#include "properties/editors/CMultiValueOwner.h"

#include "tests/support/TestApplication.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/TestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Types into the multi-value editor while its proposals come from a lookup list stored in a
// temporary catalogue. The fixture opens the catalogue, loads the field's list into an owner
// object, adds three values through it and then gives that object to the editor as its source.
// Without a list for the field the tests are skipped. A typed separator switches completion off,
// so a test that wants more proposals must allow it again.
constexpr METADATA_TAG kSupplementalCategories = 486;

class MultiValueCompletionTest : public ::testing::Test {
protected:
    // The editor is a widget: the application comes first.
    MultiValueCompletionTest() : m_editor((orquil::test::EnsureApplication(), std::make_unique<CMultiValueRichEditCtrl>())) {}

    void SetUp() override
    {
        m_catalog = std::make_unique<orquil::test::TestCatalogVolume>(m_dir.path());
        m_data = &m_catalog->Manager();
        // Stays zero when the field has no list, which skips the test before the editor gets a
        // source.
        std::int64_t listId = 0;
        m_data->GetMetadataHandler()->GetFieldDBID(kSupplementalCategories, listId);
        if (listId == 0)
            GTEST_SKIP() << "the catalogue keeps no list for the field";
        ASSERT_TRUE(m_owner.ReloadLookupList(m_data));
        // "Apple" and "Apricot" part at the third letter, so two keys can't tell them apart and
        // three can. An id of zero means that the value wasn't added.
        for (const char16_t* value : {u"Apricot", u"Apple", u"Bexley"})
            ASSERT_NE(m_owner.AddLookupValue(value, m_data), 0);
        m_edit.SetValueSource(&m_owner);
    }

    std::pair<int, int> Selection() const
    {
        int start = 0;
        int end = 0;
        m_edit.GetSelection(start, end);
        return {start, end};
    }

    // Declared before the catalogue so that the directory outlives the files opened in it.
    orquil::test::ScopedTempDir m_dir;
    std::unique_ptr<orquil::test::TestCatalogVolume> m_catalog;
    CDataManager* m_data = nullptr;
    orquil::window::CScriptedPromptService m_prompts;
    orquil::window::CScopedPromptService m_scope{&m_prompts};
    CMultiValueOwner m_owner{kSupplementalCategories};
    std::unique_ptr<CMultiValueRichEditCtrl> m_editor;
    // Members are initialised in declaration order, so this must stay below m_editor, which it
    // dereferences.
    CMultiValueRichEditCtrl& m_edit = *m_editor;
};

TEST_F(MultiValueCompletionTest, TypedValuesCompleteFromTheLookupList)
{
    // "Apple" is proposed although "Apricot" was added first.
    QTest::keyClick(&m_edit, 'A', Qt::ShiftModifier);
    EXPECT_EQ(m_edit.GetValueText(), u"Apple");
    EXPECT_EQ(Selection(), std::make_pair(1, 5));
    QTest::keyClicks(&m_edit, QStringLiteral("pr"));
    EXPECT_EQ(m_edit.GetValueText(), u"Apricot");
    EXPECT_EQ(Selection(), std::make_pair(3, 7));
    // A separator takes the proposal and ends completion until the host allows it again.
    QTest::keyClick(&m_edit, ',');
    EXPECT_EQ(m_edit.GetValueText(), u"Apricot,");
    // "Bexley" would match this "B", so the unchanged text shows that completion is off.
    QTest::keyClicks(&m_edit, QStringLiteral(" B"));
    EXPECT_EQ(m_edit.GetValueText(), u"Apricot, B");
}

TEST_F(MultiValueCompletionTest, CaseCountsAndTheWholeValueIsMatched)
{
    // A lower-case "a" matches neither "Apple" nor "Apricot", so nothing is appended.
    QTest::keyClick(&m_edit, 'a');
    EXPECT_EQ(m_edit.GetValueText(), u"a");
    EXPECT_EQ(Selection(), std::make_pair(1, 1));

    struct Case {
        std::u16string text;
        std::u16string result;
        std::pair<int, int> selection;
    } cases[] = {
        {u"Alpha, ex; Zed", u"Alpha, Bexley; Zed", {8, 13}},
        {u"Alpha, ox; Zed", u"Alpha, Box; Zed", {8, 8}},
    };
    // The "B" lands in front of letters already there, and the value up to the semicolon is
    // matched. "Bex" grows to "Bexley", selected from 8 behind the typed letter to 13. "Box" fits
    // nothing, though "B" alone would, and keeps a bare caret at 8.
    for (const Case& c : cases) {
        m_edit.SetCompletionAllowed(true);
        m_edit.SetValueText(c.text);
        m_edit.SetSelection(7, 7);
        QTest::keyClick(&m_edit, 'B', Qt::ShiftModifier);
        EXPECT_EQ(m_edit.GetValueText(), c.result);
        EXPECT_EQ(Selection(), c.selection);
    }
}

} // namespace
