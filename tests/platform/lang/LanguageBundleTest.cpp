/*
 * Tests loading a language bundle and looking up its strings, language, handle and files. The
 * loaded bundle is state shared by the whole process behind free functions, so the fixture loads
 * the English one before each test and unloads whatever is loaded afterwards. A successful load
 * must replace all of the previous bundle, and a failed one must leave it untouched.
 */
#include "platform/lang/LanguageBundle.h"
#include "platform/base/LastError.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <string>

namespace fs = std::filesystem;
using namespace orquil::lang;

namespace {

const fs::path kEnglish = fs::path(ORQUIL_LANG_DIR) / "1033" / "OrquilVantor7.rcc";

fs::path TestBundle(const char* name)
{
    return fs::path(ORQUIL_TEST_BUNDLES) / (std::string(name) + ".rcc");
}

class LanguageBundle : public testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running without a bundle.
    void SetUp() override { ASSERT_TRUE(LoadBundle(kEnglish)) << kEnglish; }
    void TearDown() override { UnloadBundle(); }
};

TEST_F(LanguageBundle, TheEnglishBundleHoldsTheStartUpStrings)
{
    EXPECT_TRUE(IsBundleLoaded());
    EXPECT_EQ(GetBundleLanguage(), 1033);
    EXPECT_NE(GetResourceHandle(), nullptr);
    EXPECT_EQ(LoadString(57344), u"Orquil Vantor 7"); // the application title
    EXPECT_EQ(LoadString(1034), u"Orquil Vantor 7");  // the product name
    EXPECT_FALSE(LoadString(3002).empty());
    EXPECT_TRUE(QFile::exists(BundleFilePath("strings.xml")));

    // Both programs get the same bundle.
    EXPECT_EQ(orquil::test::ReadFile(kEnglish), orquil::test::ReadFile(kEnglish.parent_path() / "OrquilVXVantor7.rcc"));
}

TEST_F(LanguageBundle, LoadStringWCutsTerminatesAndReportsMissingStrings)
{
    // The size counts the terminator and the answer does not: the title's 15 characters need a
    // size of 16, and a size of 5 yields 4.
    struct Case {
        UINT id;
        int size;
        int answer;
        std::u16string text;
    };
    const Case cases[] = {
        {57344, 64, 15, u"Orquil Vantor 7"},
        {57344, 16, 15, u"Orquil Vantor 7"}, // exactly room for the terminator
        {57344, 15, 14, u"Orquil Vantor "},
        {57344, 5, 4, u"Orqu"},
        {57344, 1, 0, u""},
        {4242, 64, 0, u""}, // missing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " into " << c.size);
        char16_t buffer[80];
        // The marker shows any write at index size. The buffer's 80 units keep that index in range
        // for the largest size, 64.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        EXPECT_EQ(LoadStringW(GetResourceHandle(), c.id, buffer, c.size), c.answer);
        EXPECT_EQ(std::u16string(buffer), c.text) << "always terminated";
        EXPECT_EQ(buffer[c.size], u'#') << "nothing written past the size";
    }

    // Size 0 hands out the bundle's own text.
    const char16_t* direct = nullptr;
    // The buffer argument is then the address of a pointer that receives the text. The text is
    // read with the returned length, so it need not be terminated.
    EXPECT_EQ(LoadStringW(nullptr, 57344, reinterpret_cast<LPWSTR>(&direct), 0), 15);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(std::u16string(direct, 15), u"Orquil Vantor 7");

    char16_t buffer[8] = u"x";
    EXPECT_EQ(LoadStringW(nullptr, 57344, nullptr, 8), 0);
    // A null handle stands for the loaded bundle, while any other value must match it.
    EXPECT_EQ(LoadStringW(reinterpret_cast<HINSTANCE>(buffer), 57344, buffer, 8), 0) << "not the bundle";
    EXPECT_EQ(LoadString(4242), u"");
}

TEST_F(LanguageBundle, AnUnusableBundleLeavesTheLoadedOneInPlace)
{
    orquil::test::ScopedTempDir dir;
    const fs::path notABundle = dir.path() / "OrquilVantor7.rcc";
    orquil::test::WriteFile(notABundle, "this is not a resource file");

    const fs::path bad[] = {
        TestBundle("duplicate"),
        TestBundle("badxml"),
        TestBundle("noid"),
        TestBundle("bigid"),
        TestBundle("nolanguage"),
        TestBundle("nostrings"),
        notABundle,
        dir.path() / "missing.rcc",
        fs::path("lang/1033/OrquilVantor7.rcc"),
    };
    for (const fs::path& path : bad) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(LoadBundle(path));
        // Checked after each bad file, so the failure is reported with the path that caused it.
        EXPECT_EQ(GetBundleLanguage(), 1033);
        EXPECT_EQ(LoadString(57344), u"Orquil Vantor 7");
        EXPECT_TRUE(QFile::exists(BundleFilePath("strings.xml")));
    }
}

TEST_F(LanguageBundle, AnotherLanguageReplacesTheFirstAndUnloadEmptiesAll)
{
    // Loaded over the English bundle without an unload in between.
    ASSERT_TRUE(LoadBundle(TestBundle("german")));
    EXPECT_EQ(GetBundleLanguage(), 1031);
    EXPECT_EQ(LoadString(1), u"Größe\nzweite Zeile");
    EXPECT_EQ(LoadString(1034), u"") << "strings of the first bundle are gone";
    char16_t buffer[8] = u"x";
    EXPECT_EQ(LoadStringW(nullptr, 2, buffer, 8), 0) << "an empty string copies nothing";
    // The 0 returned matches that for a missing string, but the old text in the buffer must be
    // gone.
    EXPECT_EQ(buffer[0], u'\0');

    // TearDown unloads once more after this, so the call has to accept that nothing is loaded.
    UnloadBundle();
    EXPECT_FALSE(IsBundleLoaded());
    EXPECT_EQ(GetBundleLanguage(), 0);
    EXPECT_EQ(GetResourceHandle(), nullptr);
    EXPECT_EQ(LoadString(1), u"");
    EXPECT_EQ(LoadStringW(nullptr, 1, buffer, 8), 0);
    EXPECT_FALSE(QFile::exists(BundleFilePath("strings.xml")));
}

} // namespace
