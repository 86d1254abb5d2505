// The profile store: names, files, listing and the settings in use.

#include "batch/engine/BatchProfileStore.h"
#include "batch/settings/BatchProfile.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace {

// Gives each test a new store over the profiles folder, so the settings in use start afresh with
// every test.
class BatchProfileStoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE)); }
    void SetUp() override
    {
        folder = orquil::test::TestHome() / "profiles";
        store = std::make_unique<BatchProfileStore>(CString(folder.u16string()));
    }
    std::filesystem::path folder;
    std::unique_ptr<BatchProfileStore> store;
};

TEST_F(BatchProfileStoreTest, NamesBecomeFileNamesAndBack)
{
    // Outer spaces and asterisks are dropped and the ending is put in lower case, while the name
    // keeps its own case.
    EXPECT_EQ(BatchProfileStore::MakeFileName(u"  *My.XML* "), CString(u"My.xml"));
    EXPECT_EQ(BatchProfileStore::DisplayName(u"My.xml"), CString(u"My"));
    // Only the part after the last slash or backslash is kept.
    EXPECT_EQ(BatchProfileStore::MakeFileName(u"a/b\\Web"), CString(u"Web.xml"));
    EXPECT_EQ(BatchProfileStore::MakeFileName(u"**"), CString(u"**.xml"));
    // Includes both path separators, which MakeFileName would cut at. That is why Save refuses
    // bad\name below instead of writing name.xml.
    for (const char16_t* bad : {u"a>b", u"a<b", u"a?", u"a:b", u"a;b", u"it's", u"a\"b", u"a/b", u"a\\b"})
        EXPECT_FALSE(BatchProfileStore::IsValidName(bad));
    EXPECT_TRUE(BatchProfileStore::IsValidName(u"Web pictures (small)"));
}

TEST_F(BatchProfileStoreTest, SavedProfilesListLoadAndDelete)
{
    std::vector<CString> names;
    store->List(names);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(store->GetCurrent(), store->GetDefault());

    // The current settings are still the default object here, so this changes the default itself.
    store->GetCurrent()->Rotate.Activated = 1;
    store->GetCurrent()->Rotate.Angle = 90.0;
    ASSERT_TRUE(store->SaveAs(u"  *My.XML* "));
    EXPECT_TRUE(std::filesystem::exists(folder / "My.xml"));
    EXPECT_FALSE(store->Save(u"bad\\name"));
    EXPECT_FALSE(std::filesystem::exists(folder / "name.xml"));

    store->ResetToDefault();
    // Switches the default's rotation off, so that the 1 and the 90.0 checked below can only come
    // from the file.
    store->GetDefault()->Rotate.Activated = 0;
    BatchProfile* loaded = store->Load(u"My");
    ASSERT_NE(loaded, store->GetDefault());
    EXPECT_EQ(loaded->Rotate.Activated, 1);
    EXPECT_DOUBLE_EQ(loaded->Rotate.Angle, 90.0);
    EXPECT_EQ(loaded->ProfileName, CString(u"My.xml"));

    names.clear();
    store->List(names);
    EXPECT_EQ(names, (std::vector<CString>{CString(u"My")}));

    ::chmod((folder / "My.xml").c_str(), 0444);
    // A read-only profile is refused and stays on disk.
    EXPECT_FALSE(store->Delete(u"My"));
    ::chmod((folder / "My.xml").c_str(), 0644);
    EXPECT_TRUE(store->Delete(u"My"));
    // Deleting the profile in use puts the default back in its place.
    EXPECT_EQ(store->GetCurrent(), store->GetDefault());
    EXPECT_FALSE(store->Delete(u"My")) << "a missing file";
}

TEST_F(BatchProfileStoreTest, ABrokenProfileLeavesTheCurrentSettings)
{
    store->GetCurrent()->Sepia.Activated = 1;
    ASSERT_TRUE(store->SaveAs(u"Good"));
    BatchProfile* good = store->GetCurrent();
    std::ofstream(folder / "Broken.xml") << "<ZELSystems><Orquil";
    // Load hands back the settings in use when the file cannot be read, so the same pointer means
    // that nothing was replaced.
    EXPECT_EQ(store->Load(u"Broken"), good);
    EXPECT_EQ(store->GetCurrent()->Sepia.Activated, 1);
}

TEST_F(BatchProfileStoreTest, ElementNamesMatchWithoutCase)
{
    std::ofstream(folder / "Case.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZELSYSTEMS><orquil package=\"vantor\" version=\"2.0\">"
           "<batchprocess><SEPIA Activated=\"true\" /></batchprocess></orquil></ZELSYSTEMS>\n";
    BatchProfile* loaded = store->Load(u"Case");
    // A failed load would give back the settings in use, which are the default in this test, so a
    // different pointer shows that the file was read.
    ASSERT_NE(loaded, store->GetDefault());
    EXPECT_EQ(loaded->Sepia.Activated, 1);
}

} // namespace
