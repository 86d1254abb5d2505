// The stored forms of the metadata rows, their query phrases and the merge of fetched values.
#include "browser/categories/assign/MetadataValueBlobs.h"
#include "metadata/CMetadataGroupDefn.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

namespace {

// Takes plain ints so that expected blobs can mix numbers and character literals without casts.
// The cast keeps the low eight bits, so 256 would become 0.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<std::uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// Checks the layout against bytes written out by hand, then reads ever longer prefixes of one
// blob. A record whose bytes are not all present is left out whole, never returned in part.
TEST(MetadataValueBlobsTest, CommonFieldsRoundTripByteExactAndDamagedBlobsReadWholeRecords)
{
    const std::vector<CommonFieldRecord> records{{74, 1, 0, u"ISO"}, {17, 2, 1, u"Auteur \u00e9"}};
    const std::vector<std::uint8_t> blob = WriteCommonFieldsBlob(records);
    // Four little-endian 32-bit numbers, 74, 1, 0 and the name's length 3, then the name itself:
    // 16 + 3 = 19 bytes.
    const std::vector<std::uint8_t> first = Bytes({74, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 'I', 'S', 'O'});
    ASSERT_GE(blob.size(), first.size());
    EXPECT_EQ(std::vector<std::uint8_t>(blob.begin(), blob.begin() + static_cast<long>(first.size())), first);
    EXPECT_EQ(ReadCommonFieldsBlob(blob.data(), blob.size()), records);
    // The other direction: writing what was read gives the same bytes, so a load and save leaves a
    // stored row unchanged.
    EXPECT_EQ(WriteCommonFieldsBlob(ReadCommonFieldsBlob(blob.data(), blob.size())), blob);

    struct Case {
        const char* name;
        // The length told to the reader. The buffer behind it is the whole blob each time, so a
        // reader that ignored the length would find real records there and return too many.
        std::size_t length;
        std::size_t records;
    } cases[] = {
        {"empty", 0, 0},
        {"inside the first header", 7, 0},
        {"first record whole", first.size(), 1},
        {"second name cut short", blob.size() - 1, 1},
        {"whole", blob.size(), 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadCommonFieldsBlob(blob.data(), c.length).size(), c.records) << c.name;
    // A name length past the bytes present stops there.
    std::vector<std::uint8_t> lying = first;
    // Bytes 12 to 15 hold the name's length. With 0xFF lowest and 0x7F highest it reads
    // 0x7F0000FF, about 2.1 thousand million, and still positive as a signed number, while three
    // bytes follow.
    lying[12] = 0xFF;
    lying[15] = 0x7F;
    EXPECT_TRUE(ReadCommonFieldsBlob(lying.data(), lying.size()).empty());
    // A null pointer gives no records even when the length claims 40 bytes.
    EXPECT_TRUE(ReadCommonFieldsBlob(nullptr, 40).empty());
}

// A selected value carries two strings, the value and its text, and either may be empty, as the
// second record's value is.
TEST(MetadataValueBlobsTest, SelectedValuesRoundTripAndCountTheirLengths)
{
    const std::vector<SelectedValueRecord> records{{44, 3, 1, u"1179011412", u"TIFF"}, {17, 2, 0, u"", u"Ann"}};
    const std::vector<std::uint8_t> blob = WriteSelectedValues(records);
    EXPECT_EQ(blob.size(), GetSelectedValuesSize(records));
    // Each record costs 20 fixed bytes plus its two strings: 34 for the first and 23 for the
    // second, 57 in all.
    EXPECT_EQ(blob.size(), (10u + 4u + 20u) + (0u + 3u + 20u));
    // The first four numbers: 44, 3, 1 and then 10, the length of "1179011412".
    const std::vector<std::uint8_t> head = Bytes({44, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 10, 0, 0, 0});
    EXPECT_EQ(std::vector<std::uint8_t>(blob.begin(), blob.begin() + 16), head);
    EXPECT_EQ(ReadSelectedValues(blob.data(), blob.size()), records);
    EXPECT_EQ(ReadSelectedValues(blob.data(), blob.size() - 1).size(), 1u) << "the cut record is dropped";
    // The first record needs 34 bytes, so 33 hold none.
    EXPECT_EQ(ReadSelectedValues(blob.data(), 33).size(), 0u);
}

// Makes a row as the phrase builder and the merge take it, with the same string as value and as
// text. A class is handed over by address, so the caller keeps it alive as long as the node is
// used.
CMetadataValueNode Node(std::int64_t key, std::int32_t source, std::int32_t type, std::u16string value,
                        const CMetadataGroupDefn* range = nullptr)
{
    CMetadataValueNode node;
    node.fieldKey = key;
    node.valueSource = source;
    node.fieldType = type;
    node.value = value;
    node.text = value;
    node.range = range;
    return node;
}

// Nodes that share a field key are joined into one phrase with a list of values. The table covers
// how the source of the value, the field type and the match-all flag choose the operator, and when
// no phrase comes out.
TEST(MetadataValueBlobsTest, SelectedValuesBecomeOnePhrasePerField)
{
    const CMetadataGroupDefn low(0, 100, 200);
    const CMetadataGroupDefn high(0, 400, kGroupRangeAtLeast);
    const CMetadataGroupDefn upTo(0, kGroupValueDouble, 2.5, kGroupRangeAtMost);
    // Larger than 32 bits hold: cut to an unsigned 32-bit key it would become 705032705, and the
    // phrase would name another field.
    const std::int64_t bigKey = 5000000001;
    const CMetadataValueNode lookupA = Node(44, kValuesFromLookupList, 8, u"12");
    const CMetadataValueNode lookupB = Node(44, kValuesFromLookupList, 8, u"13");
    const CMetadataValueNode groupA = Node(bigKey, kValuesFromGroups, 3, u"", &low);
    const CMetadataValueNode groupB = Node(bigKey, kValuesFromGroups, 3, u"", &high);
    const CMetadataValueNode real = Node(71, kValuesFromGroups, 4, u"", &upTo);
    const CMetadataValueNode author = Node(17, kValuesFromCatalogue, 1, u"Ann");
    const CMetadataValueNode listAll = Node(488, kValuesFromLookupList, 9, u"7");
    const CMetadataValueNode noOperator = Node(99, kValuesFromLookupList, 1, u"x");

    // Numbers keep the C locale whatever the user's.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied before the switch, because a later setlocale call may overwrite the string the
    // pointer refers to.
    const std::string saved = previous ? previous : "C";
    // German writes a decimal comma, so a bound printed by the user's locale would come out as
    // "2,5" and not match the expected "2.5".
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");

    // A string rather than a character, so that + joins it with the literals on both sides of it.
    const std::u16string sep(1, CDBQueryPhraseRec::kValueSeparator);
    struct Expected {
        std::string field;
        std::int32_t op;
        std::u16string values;
    };
    struct Case {
        const char* name;
        // May hold null entries, which the builder passes over: the catalogue case has one after
        // its value and still expects a single phrase.
        std::vector<const CMetadataValueNode*> nodes;
        bool matchAll;
        // Operator 7 takes pairs of ends laid flat, lower before upper, with "NULL" for an open
        // end. The classes 100 to 200 and 400 upwards thus give 100, 200, 400, NULL.
        std::vector<Expected> phrases;
    } cases[] = {
        {"two lookup values", {&lookupA, &lookupB}, false, {{"44", 8, u"12" + sep + u"13"}}},
        {"two groups", {&groupA, &groupB}, false, {{"5000000001", 7, u"100" + sep + u"200" + sep + u"400" + sep + u"NULL"}}},
        {"upper bound only, real", {&real}, false, {{"71", 7, u"NULL" + sep + u"2.5"}}},
        {"catalogue value", {&author, nullptr}, false, {{"17", 1, u"Ann"}}},
        {"list field, match all", {&listAll}, true, {{"488", 9, u"7"}}},
        {"list field, match any", {&listAll}, false, {{"488", 8, u"7"}}},
        {"no operator for the type", {&noOperator}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CDBQueryPhraseRec> phrases = BuildMetadataQueryPhrases(c.nodes, c.matchAll);
        // Has to hold before the loop, which indexes both lists by the same i.
        ASSERT_EQ(phrases.size(), c.phrases.size());
        for (std::size_t i = 0; i < phrases.size(); ++i) {
            EXPECT_EQ(phrases[i].FieldName, c.phrases[i].field);
            EXPECT_EQ(phrases[i].Operator, c.phrases[i].op);
            EXPECT_EQ(phrases[i].Values, c.phrases[i].values);
        }
    }
    // The locale belongs to the whole process, so tests that run later would otherwise inherit it.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// Compares two answers for many numbers: whether the phrase's pair of ends admits the number, and
// whether the class itself contains it. A difference would mean that a query finds other pictures
// than the class describes.
TEST(MetadataValueBlobsTest, AClassPhraseFindsExactlyTheValuesOfItsClass)
{
    // Every class of the store as the catalogue reads its phrase: a pair of ends, "NULL" open.
    CMetadataGroupDefnStore::InitLock();
    // Fetched after InitLock, and the lock is deleted at the end, when the last class has been
    // used.
    const CMetadataGroupDefnStore* store = CMetadataGroupDefnStore::Get();
    ASSERT_NE(store, nullptr);
    // Evaluates a phrase of one pair. Both ends are inclusive, so a class that excludes its edge
    // needs a bound beside the edge in its phrase, not the edge itself.
    auto pairHolds = [](const CDBQueryPhraseRec& phrase, double v) {
        // Values are counted from 1: the first is the lower end, the second the upper.
        auto end = [&](int index, bool lower) {
            const std::u16string text = phrase.GetValue(index);
            if (text == u"NULL")
                return true;
            // Bounds are ASCII digits, so narrowing each character loses nothing. std::stod
            // follows the current C locale, which must use the decimal point here.
            const double bound = std::stod(std::string(text.begin(), text.end()));
            return lower ? v >= bound : v <= bound;
        };
        return end(1, true) && end(2, false);
    };
    for (const METADATA_TAG tag : {8, 96, 74, 70, 71}) {
        const MetadataGroupDefnList* classes = store->FindDefinitions(tag);
        ASSERT_NE(classes, nullptr);
        std::vector<double> samples{0.0, 1e9};
        // Samples crowd around the edges, where the two answers could part. An edge of 100 gives
        // 100, the nearest doubles below and above it, 99, 101, 99.9 and 100.1. The samples of all
        // classes of the tag are pooled, so each class also meets its neighbours' edges.
        for (const auto& c : *classes)
            for (double edge :
                 {c->GetDoubleLower(), c->GetDoubleUpper(), c->GetDoubleBound(), double(c->GetIntegerLower()),
                  double(c->GetIntegerUpper()), double(c->GetIntegerBound())})
                for (double near : {edge, std::nextafter(edge, -1.0), std::nextafter(edge, 1e10), edge - 1, edge + 1,
                                    edge * 0.999, edge * 1.001})
                    samples.push_back(near);
        for (std::size_t i = 0; i < classes->size(); ++i) {
            const CMetadataGroupDefn& group = *(*classes)[i];
            const CMetadataValueNode node = Node(tag, kValuesFromGroups, 4, u"", &group);
            const std::vector<CDBQueryPhraseRec> phrases = BuildMetadataQueryPhrases({&node}, false);
            ASSERT_EQ(phrases.size(), 1u) << "tag " << tag << " class " << i;
            ASSERT_EQ(phrases[0].Operator, 7);
            ASSERT_EQ(phrases[0].GetValueCount(), 2) << "tag " << tag << " class " << i;
            for (double v : samples) {
                // A class of whole numbers is asked through ContainsInteger, and the cast is
                // reached only for a v without a fraction.
                const bool inClass = group.GetValueKind() == kGroupValueInteger
                                         ? v == std::floor(v) && group.ContainsInteger(static_cast<std::int64_t>(v))
                                         : group.ContainsDouble(v);
                // The pair 100 to 200 would admit 150.5 although no whole-number class contains
                // it, so fractions are left out for these classes.
                if (group.GetValueKind() == kGroupValueInteger && v != std::floor(v))
                    continue; // ISO speeds are whole numbers
                EXPECT_EQ(pairHolds(phrases[0], v), inClass) << "tag " << tag << " class " << i << " value " << v;
            }
        }
    }
    CMetadataGroupDefnStore::DeleteLock();
}

// The merge keeps the rows already there in their order, adds no second row for a known value and
// puts new values at the end.
TEST(MetadataValueBlobsTest, ASecondFetchAppendsNewValuesAndKeepsVanishedOnes)
{
    CMetadataValueNode field = Node(17, kValuesFromCatalogue, 1, u"");
    field.fieldTag = 17;
    std::vector<CMetadataValueNode> rows;
    EXPECT_FALSE(MergeFetchedValues(rows, {}, field)) << "no value: the field shows no children";
    EXPECT_TRUE(MergeFetchedValues(rows, {u"Ann", u"Bob"}, field));
    // Ann is known and stays first, Bob is missing from this fetch but keeps his row, and Cy is
    // appended: Ann, Bob, Cy.
    EXPECT_TRUE(MergeFetchedValues(rows, {u"Cy", u"Ann"}, field));
    std::vector<std::u16string> texts;
    for (const CMetadataValueNode& row : rows)
        texts.push_back(row.text);
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"Ann", u"Bob", u"Cy"}));
    // A new row takes its tag from the field node given to the merge.
    EXPECT_EQ(rows[2].fieldTag, 17);
    CMetadataValueNode same = rows[0];
    EXPECT_TRUE(rows[0].IsSameValue(same));
    // The copy now differs from its source in this flag alone, which is enough to make it a
    // different value.
    same.setFlag = 1;
    EXPECT_FALSE(rows[0].IsSameValue(same)) << "a commonly used row is another row";
}

} // namespace
