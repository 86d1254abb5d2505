// The edit categories, operations and operation names, and the registry value behind operation 89.
#include "core/vocabulary/EditVocabulary.h"

#include "core/RegistrySettings.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <set>

// Holds the edit tables and their queries to fixed counts and answers. Category and operation rows
// are checked to sit at the index equal to their id, names are looked up exactly, and the
// operation queries run on rows built by BuildEditOperationTable from a 0 or 1. The last link is
// the registry: the value read by ReadDifferenceEnabled goes into that builder and decides whether
// operation 89 is listed.
TEST(EditVocabulary, TablesHaveTheirRowsOnceEach)
{
    EXPECT_EQ(EditCategoryTable.size(), 31u);
    for (std::size_t i = 0; i < EditCategoryTable.size(); ++i)
        EXPECT_EQ(EditCategoryTable[i].id, static_cast<std::int32_t>(i));

    const EditOperationRows rows = BuildEditOperationTable(0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].operationId, static_cast<std::int32_t>(i));
        // The column is 0 even for operation 84, yet the query for 84 with format 296 is expected
        // to answer 1 further down, so that answer cannot come from this column.
        EXPECT_EQ(rows[i].formats[8], 0) << "no operation accepts format 296; row " << i;
    }

    std::set<std::u16string_view> names;
    // Indexed by the numeric value of EditOperationKind, so the kinds must stay within 0 to 2; a
    // further kind needs a longer array here.
    int kinds[3] = {};
    int effects = 0;
    for (const EditOperationName& row : EditOperationNameTable) {
        names.insert(row.name);
        ++kinds[static_cast<int>(row.kind)];
        // The comparison adds 0 or 1. An effect id of 0 means that the name has no effect
        // operation, as with Exposure, so operation 0 cannot be named as an effect.
        effects += row.effectOperationId != 0;
        if (row.effectOperationId != 0) {
            EXPECT_EQ(row.kind, EditOperationKind::Filter);
            EXPECT_GT(row.effectOperationId, 0);
            EXPECT_LT(row.effectOperationId, 91);
        }
    }
    // The set drops repeats, so its size matches the sum of the kinds, 67 + 2 + 7 = 76, only while
    // no name occurs twice.
    EXPECT_EQ(names.size(), 76u) << "every name distinct";
    EXPECT_EQ(kinds[0], 67);
    EXPECT_EQ(kinds[1], 2);
    EXPECT_EQ(kinds[2], 7);
    EXPECT_EQ(effects, 41);
}

// A result of 0 does not tell a miss from a hit: INVALID, the unmatched "color" and the empty name
// give 0 alike. Matching respects case and trailing blanks, so "COLOR " misses while "COLOR" gives
// 1.
TEST(EditVocabulary, CategoryLookupsAreExact)
{
    struct Case {
        std::u16string_view name;
        std::int32_t id;
        std::int32_t remembersTab;
    };
    const Case cases[] = {
        {u"INVALID", 0, 0}, {u"ADVANCEDCOLOR", 2, 1}, {u"COLOR", 1, 0}, {u"DEVELOP", 30, 0},
        {u"LCE", 26, 1},    {u"PIXELFORMAT", 0, 0},   {u"color", 0, 0}, {u"", 0, 0},
        {u"COLOR ", 0, 0},  {u"DISTORT", 13, 1},      {u"RAW", 25, 0},
    };
    for (const Case& c : cases) {
        // Narrowed one character at a time for the failure text only, which works because the
        // names in the table are plain ASCII.
        const std::string name(c.name.begin(), c.name.end());
        EXPECT_EQ(GetEditCategoryId(c.name), c.id) << name;
        EXPECT_EQ(GetEditCategoryRemembersTab(c.name), c.remembersTab) << name;
    }
}

TEST(EditVocabulary, OperationQueries)
{
    // The two row sets differ only in the number given to the builder. Operation 89 is unlisted in
    // the first and listed in the second; 87 stays unlisted even in the second.
    const EditOperationRows absent = BuildEditOperationTable(0);
    const EditOperationRows enabled = BuildEditOperationTable(1);
    enum Query { Q1, Q2, Q3, Q4, Q5 };
    struct Case {
        const char* what;
        Query query;
        std::int32_t id; // category for Q1, operation otherwise
        // Read by Q1 and Q2 only; the other queries take no format, and their cases carry 0 as a
        // filler.
        std::int32_t format;
        std::int32_t expected;
        const EditOperationRows* rows;
    };
    // Ids outside the tables, such as category 31 or operations -1, 92 and 1000, are expected to
    // answer 0 like a plain refusal. Operation 91 is still valid although effect ids stop at 90.
    const Case cases[] = {
        {"PIXELFORMAT is category 0, which accepts nothing", Q1, GetEditCategoryId(u"PIXELFORMAT"), 40, 0, &absent},
        {"category 0, format 65", Q1, 0, 65, 0, &absent},
        {"category 0, format 80", Q1, 0, 80, 0, &absent},
        {"DISTORT, 65", Q1, 13, 65, 1, &absent},
        {"RAW, 72", Q1, 25, 72, 0, &absent},
        {"RAW, 40", Q1, 25, 40, 1, &absent},
        {"format outside the eleven", Q1, 13, 24, 0, &absent},
        {"nothing accepts 296", Q1, 13, 296, 0, &absent},
        {"unknown category", Q1, 31, 40, 0, &absent},
        {"develop accepts format 0", Q2, 84, 0, 1, &absent},
        {"develop accepts 296", Q2, 84, 296, 1, &absent},
        {"develop accepts 65", Q2, 84, 65, 1, &absent},
        {"RAW operation, 48", Q2, 83, 48, 0, &absent},
        {"RAW operation, 40", Q2, 83, 40, 1, &absent},
        {"the diffuse glow takes 24-bit pictures", Q2, 91, 40, 1, &absent},
        {"the diffuse glow takes 1-bit pictures", Q2, 91, 65, 1, &absent},
        {"unknown operation", Q2, 92, 40, 0, &absent},
        {"negative operation", Q2, -1, 40, 0, &absent},
        {"unknown format", Q2, 16, 7, 0, &absent},
        {"pattern D accepts 80", Q2, 15, 80, 1, &absent},
        {"pattern C refuses 80", Q2, 1, 80, 0, &absent},
        {"pattern B accepts 80", Q2, 79, 80, 1, &absent},
        {"89 unlisted without the value", Q3, 89, 0, 0, &absent},
        {"89 listed with the value 1", Q3, 89, 0, 1, &enabled},
        {"87 never listed", Q3, 87, 0, 0, &enabled},
        {"0 is listed", Q3, 0, 0, 1, &absent},
        {"unknown operation unlisted", Q3, 1000, 0, 0, &absent},
        {"flagB of 85", Q4, 85, 0, 1, &absent},
        {"flagB of 84", Q4, 84, 0, 0, &absent},
        {"flagC of 84", Q5, 84, 0, 1, &absent},
        {"flagC of 3", Q5, 3, 0, 1, &absent},
        {"flagC of 4", Q5, 4, 0, 0, &absent},
        {"flagC unknown", Q5, -5, 0, 0, &absent},
    };
    for (const Case& c : cases) {
        // The expected answers are 0 or 1, so -1 makes a case fail if no branch of the switch sets
        // a result.
        std::int32_t got = -1;
        switch (c.query) {
        case Q1: got = IsEditCategoryAvailable(c.id, c.format, *c.rows); break;
        case Q2: got = IsEditOperationAvailable(c.id, c.format, *c.rows); break;
        case Q3: got = IsEditOperationListed(c.id, *c.rows); break;
        case Q4: got = GetEditOperationFlagB(c.id, *c.rows); break;
        case Q5: got = GetEditOperationFlagC(c.id, *c.rows); break;
        }
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

// Needs the value to be absent from the current user's Edit key at the start, because the first
// check expects the fallback 0.
TEST(EditVocabulary, DifferenceEnabledComesFromTheEditKey)
{
    EXPECT_EQ(ReadDifferenceEnabled(), 0u) << "absent";
    CRegistrySettings settings;
    settings.Open(HKEY_CURRENT_USER, u"Software\\ZEL Systems\\Varnox\\Version 1.0\\Edit");
    // Stops the test when the write fails, since the checks after it would then read the old
    // state.
    ASSERT_EQ(settings.WriteInt(u"Difference Enabled", 1), ERROR_SUCCESS);
    settings.Close();
    EXPECT_EQ(ReadDifferenceEnabled(), 1u);
    // Follows the whole path: the stored 1 is read back, handed to the builder and turns operation
    // 89 into a listed one.
    EXPECT_EQ(IsEditOperationListed(89, BuildEditOperationTable(ReadDifferenceEnabled())), 1);
}

TEST(EditVocabulary, OperationNamesAreCaseSensitive)
{
    struct Case {
        std::u16string_view name;
        bool found;
        EditOperationKind kind;
        std::int32_t effect;
    };
    // The name with the explicit length 6 includes the null character, so it must miss: the lookup
    // compares the whole view and does not stop at a terminator. For names that are not found,
    // kind and effect are fillers.
    const Case cases[] = {
        {u"Swirl", true, EditOperationKind::Filter, 28},
        {u"swirl", false, EditOperationKind::Filter, 0},
        {u"Airbrush", true, EditOperationKind::DrawingTool, 0},
        {u"SelectionInvert", true, EditOperationKind::Selection, 0},
        {u"Exposure", true, EditOperationKind::Filter, 0},
        {u"PerspectiveCorrection", true, EditOperationKind::Filter, 81},
        {u"Weave", true, EditOperationKind::Filter, 45},
        {u"", false, EditOperationKind::Filter, 0},
        {std::u16string_view(u"Swirl\0", 6), false, EditOperationKind::Filter, 0},
    };
    for (const Case& c : cases) {
        const EditOperationName* row = FindEditOperationName(c.name);
        ASSERT_EQ(row != nullptr, c.found) << std::string(c.name.begin(), c.name.end());
        if (row) {
            EXPECT_EQ(row->kind, c.kind);
            EXPECT_EQ(row->effectOperationId, c.effect);
        }
    }
}
