/*
 * Checks both directions of the category and keyword texts: a builder turns catalogue IDs into XML
 * or separated paths, and the receive functions read such texts back into recording trees. The
 * fake catalogue supplies names and parents to the builder, while the recording trees show which
 * names were assigned and which calls were made. Refused texts must leave the trees without a
 * single call. The last suite swaps the XML library module, so its steps depend on the order in
 * which they run.
 */
#include "metadata/CategoryKeywordText.h"
#include "metadata/MetadataValue.h"

#include "FakeMetadataCatalog.h"
#include "RecordingTrees.h"
#include "core/XmlLibrary.h"
#include "platform/base/Text.h"
#include "tests/support/ModuleRefusals.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

class CategoryKeywordTextTest : public testing::Test {
protected:
    void SetUp() override
    {
        // People > Family, Places > Paris, Places > Paris > Louvre, and names with separators.
        catalog.categories = {{1, u"People"}, {2, u"Family"}, {3, u"Places"}, {4, u"Paris"}, {5, u"Louvre"},
                              {6, u"a&b<c"},  {7, u"10:30"},  {8, u"x|y"},    {9, u"back\\slash"}};
        // Pairs are {child, parent}. An ID without a pair is a root, because the fake catalogue
        // then reports parent 0.
        catalog.categoryParents = {{2, 1}, {4, 3}, {5, 4}, {7, 6}};
        catalog.keywords = catalog.categories;
        catalog.keywordParents = catalog.categoryParents;
    }

    // Feeds the IDs to a fresh builder in the given order. The check is an EXPECT because the
    // fatal ASSERT macros cannot be used in a function that returns a value.
    CHierarchyBuilder Builder(CHierarchyBuilder::Kind kind, std::vector<std::int64_t> ids)
    {
        CHierarchyBuilder builder(kind, &catalog);
        std::vector<MetadataIDEntry> entries;
        for (auto id : ids)
            entries.push_back({id, 0});
        EXPECT_TRUE(builder.AddEntries(entries));
        return builder;
    }
    std::u16string Xml(std::vector<std::int64_t> ids)
    {
        std::u16string text;
        EXPECT_TRUE(Builder(CHierarchyBuilder::Kind::Categories, std::move(ids)).WriteXml(text));
        return text;
    }

    FakeMetadataCatalog catalog;
};

TEST_F(CategoryKeywordTextTest, XmlKeepsTheHierarchyAndMarksAssignedCategories)
{
    // The order of the IDs does not matter for nesting: Louvre (5) comes first but still ends up
    // under Places (3). Paris was not in the list, so it appears as a link between them with
    // Assigned="0".
    EXPECT_EQ(Xml({5, 3}), u"<Categories><Category Assigned=\"1\">Places<Category Assigned=\"0\">Paris"
                           u"<Category Assigned=\"1\">Louvre</Category></Category></Category></Categories>");
    EXPECT_EQ(Xml({2, 4}), u"<Categories><Category Assigned=\"0\">People<Category Assigned=\"1\">Family</Category>"
                           u"</Category><Category Assigned=\"0\">Places<Category Assigned=\"1\">Paris</Category>"
                           u"</Category></Categories>");
    // No entries is a success with an empty text, not an empty Categories element.
    EXPECT_EQ(Xml({}), u"");
    EXPECT_EQ(Xml({6}), u"<Categories><Category Assigned=\"1\">a&amp;b&lt;c</Category></Categories>");

    std::u16string paths;
    // Category paths put ":" between levels and "," between paths, and unlike the XML they leave
    // out that the parents are unassigned.
    Builder(CHierarchyBuilder::Kind::Categories, {2, 4}).GetPathText(paths);
    EXPECT_EQ(paths, u"People:Family,Places:Paris");
}

TEST_F(CategoryKeywordTextTest, KeywordPathsAppearOnce)
{
    std::vector<std::u16string> paths;
    // The repeated 5 gives one path, and the paths keep the order in which their IDs first came.
    Builder(CHierarchyBuilder::Kind::Keywords, {5, 5, 2}).GetPathList(paths);
    EXPECT_EQ(paths, (std::vector<std::u16string>{u"Places|Paris|Louvre", u"People|Family"}));

    FakeMetadataCatalog missing;
    CHierarchyBuilder broken(CHierarchyBuilder::Kind::Keywords, &missing);
    // The catalogue is empty, so ID 42 has no name and AddEntries has to report failure.
    const MetadataIDEntry entry{42, 0};
    EXPECT_FALSE(broken.AddEntries({&entry, 1}));

    // Parents that loop (a damaged catalogue) end the walk instead of the stack.
    FakeMetadataCatalog looped;
    looped.keywords = {{1, u"A"}, {2, u"B"}, {3, u"Self"}};
    // 1 and 2 are each other's parent and 3 is its own, which covers both a ring of two and the
    // shortest possible one.
    looped.keywordParents = {{1, 2}, {2, 1}, {3, 3}};
    CHierarchyBuilder loop(CHierarchyBuilder::Kind::Keywords, &looped);
    for (std::int64_t id : {1, 3}) {
        const MetadataIDEntry looping{id, 0};
        EXPECT_FALSE(loop.AddEntries({&looping, 1}));
    }
}

TEST_F(CategoryKeywordTextTest, NamesWithSeparatorsSurviveTheRoundTrip)
{
    // 7 is the child of 6 while 8 and 9 are roots, so the separators are tested inside a nested
    // name as well as at the top.
    const std::vector<std::int64_t> ids{6, 7, 8, 9};

    std::u16string xml;
    ASSERT_TRUE(Builder(CHierarchyBuilder::Kind::Categories, ids).WriteXml(xml));
    RecordingTrees categories;
    ASSERT_TRUE(ReceiveEmbeddedCategories(orquil::text::Utf16ToUtf8(xml), categories));
    // XML escaping brings the names back unchanged, unlike the keyword route further down, which
    // replaces characters.
    EXPECT_EQ(categories.assigned, (std::vector<std::u16string>{u"a&b<c", u"10:30", u"x|y", u"back\\slash"}));

    std::vector<std::u16string> paths;
    Builder(CHierarchyBuilder::Kind::Keywords, ids).GetPathList(paths);
    // The colon is escaped although this path is separated by "|", so the escaping covers more
    // than the separator in use.
    EXPECT_EQ(paths[1], u"a&b<c|10\\:30");
    // Keywords from a file follow the dialogs' name rule: what a name may not hold becomes "_".
    RecordingTrees keywords;
    ASSERT_TRUE(ReceiveEmbeddedKeywords(paths, keywords));
    EXPECT_EQ(keywords.assigned, (std::vector<std::u16string>{u"a&b_c", u"10_30", u"x_y", u"back_slash"}));
    // The map's key is {parent ID, name}. Looking up the ID of the root "a&b_c" first proves that
    // "10_30" was made below it and not as another root.
    EXPECT_EQ(keywords.keywords.count({keywords.keywords.at({0, u"a&b_c"}), u"10_30"}), 1u);

    std::u16string categoryPaths;
    Builder(CHierarchyBuilder::Kind::Categories, ids).GetPathText(categoryPaths);
    std::vector<std::u16string> split;
    // Four IDs must give four pieces. No name holds a comma, so the split relies on the commas
    // between paths.
    ASSERT_TRUE(SplitEscapedPath(categoryPaths, u',', split));
    EXPECT_EQ(split.size(), 4u);
}

TEST_F(CategoryKeywordTextTest, KeywordValuesGiveTheirPaths)
{
    MetadataField field(22, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    MetadataValue value;
    // The paths follow the order of the value's entries, 2 before 5.
    value.SetKeywords(&field, {{2, 0}, {5, 0}}, &catalog);
    std::vector<std::u16string> paths;
    ASSERT_TRUE(value.GetKeywordPathList(paths));
    EXPECT_EQ(paths, (std::vector<std::u16string>{u"People|Family", u"Places|Paris|Louvre"}));
}

TEST_F(CategoryKeywordTextTest, OnlyAssignedOneAssigns)
{
    // B says "true" and C has no attribute, so neither is assigned, yet both are created: four
    // categories, two assignments. The lower-case root element is accepted as well.
    RecordingTrees trees;
    ASSERT_TRUE(ReceiveEmbeddedCategories(
        "<categories><Category Assigned=\"1\">A<Category Assigned=\"true\">B</Category>"
        "<Category>C</Category><Category Assigned=\"1\">D</Category></Category></categories>",
        trees));
    EXPECT_EQ(trees.assigned, (std::vector<std::u16string>{u"A", u"D"}));
    EXPECT_EQ(trees.categories.size(), 4u);
    EXPECT_EQ(trees.calls, (std::vector<std::string>{"remove categories"}));
}

TEST_F(CategoryKeywordTextTest, BadTextsChangeNothing)
{
    // Well-formed XML, 1000 levels deep, which is refused for its depth alone.
    std::string deep = "<Categories>";
    for (int i = 0; i < 1000; ++i)
        deep += "<Category Assigned=\"1\">n";
    for (int i = 0; i < 1000; ++i)
        deep += "</Category>";
    deep += "</Categories>";
    const std::string texts[] = {
        "",
        "<Categories><Category>",
        "<Other><Category Assigned=\"1\">A</Category></Other>",
        "<Categories><Category Assigned=\"1\"></Category></Categories>",
        "<Categories><Category Assigned=\"1\">A</Category></Categories><Extra/>",
        "<!DOCTYPE Categories SYSTEM \"file:///etc/passwd\"><Categories/>",
        deep,
    };
    for (const std::string& text : texts) {
        RecordingTrees trees;
        EXPECT_FALSE(ReceiveEmbeddedCategories(text, trees)) << text.substr(0, 60);
        // An empty call list shows that the text is judged before the old categories are removed,
        // so a refused text costs the file nothing.
        EXPECT_TRUE(trees.calls.empty()) << text.substr(0, 60);
    }

    // Entities that expand into each other ("billion laughs"): refused by the expansion limit,
    // and the error says so.
    const struct {
        // Each level refers ten times to the one below. Counting the reference in the element, one
        // level makes 1 + 10 = 11 expansions and is accepted, while three levels make 1 + 10 + 100
        // + 1000 = 1111 and are refused.
        int levels;
        bool refused;
    } laughs[] = {{1, false}, {3, true}, {5, true}};
    for (const auto& c : laughs) {
        SCOPED_TRACE(c.levels);
        std::string text = "<!DOCTYPE Categories [<!ENTITY l0 \"ha\">";
        for (int level = 1; level <= c.levels; ++level) {
            text += "<!ENTITY l" + std::to_string(level) + " \"";
            for (int i = 0; i < 10; ++i)
                text += "&l" + std::to_string(level - 1) + ";";
            text += "\">";
        }
        text += "]><Categories><Category Assigned=\"1\">&l" + std::to_string(c.levels) + ";</Category></Categories>";
        RecordingTrees trees;
        std::string error;
        EXPECT_EQ(ReceiveEmbeddedCategories(text, trees, &error), !c.refused);
        if (c.refused) {
            EXPECT_TRUE(trees.calls.empty());
            EXPECT_NE(error.find("entity expansions"), std::string::npos) << error;
        } else {
            EXPECT_TRUE(error.empty()) << error;
            ASSERT_EQ(trees.categories.size(), 1u);
        }
    }

    // Empty levels are skipped; a text with nothing left, or a level breaking the name rule,
    // assigns nothing while the other texts still count.
    struct KeywordCase {
        // The last level left in a path is the one assigned, and the levels before it are its
        // parents. Blanks around a level are dropped, and a name may have 125 characters but not
        // 126.
        std::vector<std::u16string> paths;
        std::vector<std::u16string> assigned;
    } keywordCases[] = {
        {{u"Places|Europe|Paris"}, {u"Paris"}},
        {{u"Places||Europe|Paris|"}, {u"Paris"}},
        {{u"|Places| Europe |Paris"}, {u"Paris"}},
        {{u"Pla/ces|Ca?n*es"}, {u"Ca_n_es"}},
        {{u"A|"}, {u"A"}},
        {{u""}, {}},
        {{u"||"}, {}},
        {{u"Good", u"|B"}, {u"Good", u"B"}},
        {{u"..|x", u"Kept"}, {u"Kept"}},
        {{std::u16string(126, u'k'), std::u16string(125, u'k')}, {std::u16string(125, u'k')}},
    };
    for (const KeywordCase& c : keywordCases) {
        RecordingTrees trees;
        EXPECT_TRUE(ReceiveEmbeddedKeywords(c.paths, trees));
        EXPECT_EQ(trees.assigned, c.assigned) << orquil::text::Utf16ToUtf8(c.paths.front());
        ASSERT_FALSE(trees.calls.empty());
        // The old keywords are removed even when no path yields a name, so a list holding just an
        // empty text clears them.
        EXPECT_EQ(trees.calls.front(), "remove keywords");
    }
    RecordingTrees levels;
    ASSERT_TRUE(ReceiveEmbeddedKeywords({u"Places|Europe|Paris", u"Places|Europe|Rome"}, levels));
    // Places and Europe serve both paths, so the count is Places, Europe, Paris and Rome.
    EXPECT_EQ(levels.keywords.size(), 4u) << "the shared levels are made once";
    RecordingTrees excluded;
    // Such trees refuse the keywords before the removal, so nothing is called.
    excluded.catalogued = false;
    EXPECT_FALSE(ReceiveEmbeddedKeywords({u"A"}, excluded));
    EXPECT_TRUE(excluded.calls.empty());
}

// A suite of its own, so that its process has read no XML before it.
TEST(CategoryXmlLibrary, IsOpenedOnTheFirstTextAndAMissingOneRefusesNamingIt)
{
    using orquil::test::IsMapped;
    // True when an earlier test in this process has already read XML. The checks that the library
    // is not mapped are then passed over, since they could not hold.
    const bool opened = IsMapped(orquil::xml::kXmlLibraryModuleName);
    ASSERT_TRUE(opened || !IsMapped("libxerces")) << "the XML parser is loaded before any XML was read";
    const std::string text = "<Categories><Category Assigned=\"1\">A</Category></Categories>";
    FakeMetadataCatalog catalog;
    catalog.categories = {{1, u"A"}};
    for (const orquil::test::RefusedModule& c : orquil::test::RefusedModules(orquil::test::TestHome(), orquil::xml::kXmlLibraryEntryName)) {
        SCOPED_TRACE(c.what);
        orquil::xml::SetXmlLibraryModule(orquil::text::Utf8ToUtf16(c.module));
        RecordingTrees trees;
        std::string error;
        EXPECT_FALSE(ReceiveEmbeddedCategories(text, trees, &error));
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        EXPECT_TRUE(trees.calls.empty());
        CHierarchyBuilder builder(CHierarchyBuilder::Kind::Categories, &catalog);
        const std::vector<MetadataIDEntry> entries{{1, 0}};
        ASSERT_TRUE(builder.AddEntries(entries));
        // Starts with text so that the check below proves a failed write empties the string
        // instead of leaving the old content.
        std::u16string written = u"before";
        EXPECT_FALSE(builder.WriteXml(written));
        EXPECT_TRUE(written.empty());
    }
    EXPECT_TRUE(opened || !IsMapped("libxerces"));

    // Takes the refused module back out, for this test and those after it. The success that
    // follows shows that a failed opening is not remembered and the next text tries again.
    orquil::xml::SetXmlLibraryModule({});
    RecordingTrees trees;
    EXPECT_TRUE(ReceiveEmbeddedCategories(text, trees));
    EXPECT_FALSE(trees.calls.empty());
    EXPECT_TRUE(IsMapped("libxerces"));
}

} // namespace
