/*
 * Checks the metadata handler, which builds its table of fields and groups from fixed tag tables
 * and then binds it to a catalogue. Each test fills the fake catalogue first, constructs a handler
 * on it and calls Build; later changes to the catalogue are not expected to show in the fields by
 * themselves. During Build the handler also writes back, storing a column's tag and adding the
 * fixed codes that lookup lists need. The tests therefore look at both the handler's fields and
 * the fake's containers. The field tree tests build on the same fixture and flatten a tree into
 * group numbers.
 */
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataTagTables.h"
#include "metadata/MetadataValue.h"

#include "FakeMetadataCatalog.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"

#include <gtest/gtest.h>

namespace {

// The two kinds differ in their first number alone, which is enough for them to compare unequal.
constexpr GUID kExifKind{0x1, 0, 0, {0}};
constexpr GUID kIptcKind{0x2, 0, 0, {0}};

class MetadataHandlerTest : public testing::Test {
protected:
    // Field and group names come from the bundle, so it must be loaded before a handler is built.
    void SetUp() override { ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE)); }
    void TearDown() override { orquil::lang::UnloadBundle(); }

    FakeMetadataCatalog catalog;
};

TEST_F(MetadataHandlerTest, ColumnCandidatesAreTheDefaultColumnsWithTheirOrders)
{
    CMetadataHandler handler(&catalog);
    handler.Build();
    std::vector<CMetadataHandler::FieldCandidate> columns;
    handler.AddColumnCandidates(columns);
    // A row holds tag, group and order. The rows are sorted by tag, not by order: 44 stands near
    // the end although its order 2 puts it third on screen.
    const std::vector<CMetadataHandler::FieldCandidate> expected{
        {4, 1, 0}, {9, 1, 1}, {10, 1, 3}, {19, 2, 5}, {21, 2, 6}, {24, 2, 33}, {44, 3, 2}, {47, 3, 4}};
    EXPECT_EQ(columns, expected);

    // The running counter is shared by groups and fields and runs on into the EXIF tables.
    EXPECT_EQ(handler.GetFieldGroups()[1].id, 7);
    EXPECT_EQ(handler.GetFieldGroups()[3].id, 18);
    EXPECT_EQ(handler.GetFieldGroups()[2].id, 27);
    EXPECT_EQ(handler.GetFieldGroups()[4].id, 49);
    EXPECT_EQ(handler.GetField(31)->GetDisplayOrder(), 48);
}

TEST_F(MetadataHandlerTest, EveryTagHasItsFieldAndGroup)
{
    CMetadataHandler handler(&catalog);
    handler.Build();
    // The first four tags have a field object but no name and no group, so code that loops over
    // tags gets no null pointer here.
    for (int tag = 0; tag <= 3; ++tag) {
        ASSERT_NE(handler.GetField(tag), nullptr);
        EXPECT_TRUE(handler.GetField(tag)->Name().empty());
        EXPECT_EQ(handler.GetTagSlot(tag).group, -1);
    }
    for (int tag = 4; tag < kMetadataTagCount; ++tag) {
        SCOPED_TRACE(tag);
        ASSERT_NE(handler.GetField(tag), nullptr);
        EXPECT_FALSE(handler.GetField(tag)->Name().empty());
        const int group = handler.GetTagSlot(tag).group;
        ASSERT_GE(group, 1);
        const auto& members = handler.GetFieldGroups()[group].tags;
        // The link between tag and group is kept in two places, the tag's slot and the group's
        // member list. They must agree, with the tag listed exactly once.
        EXPECT_EQ(std::count(members.begin(), members.end(), tag), 1);
    }
    EXPECT_EQ(handler.GetTagSlot(10).group, 1);
    EXPECT_EQ(handler.GetTagSlot(31).group, 2);
    EXPECT_EQ(handler.GetTagSlot(44).group, 3);
    EXPECT_EQ(handler.GetTagSlot(70).group, 7);
    // Tag 480 sits in the same group as 70 despite the distance between them, so a group is not
    // simply a run of tags.
    EXPECT_EQ(handler.GetTagSlot(480).group, 7);
    EXPECT_EQ(handler.GetField(480)->GetType(), kFieldTypeMemo);
    EXPECT_EQ(handler.GetTagSlot(196).group, 13);
    EXPECT_EQ(handler.GetTagSlot(519).group, 26);
    EXPECT_EQ(handler.GetField(83)->GetAssetInfoMask(), 0x4000u);
    EXPECT_EQ(handler.GetField(97)->GetFlags(), kFieldUseFileProperties);
    EXPECT_EQ(handler.GetField(488)->GetEditKind(), 3);
    EXPECT_EQ(handler.GetFieldGroups()[0].children, (std::vector<int>{1, 2, 3, 4, 5, 24}));
}

TEST_F(MetadataHandlerTest, SmallExifTagsNameTheFileCaptionKeywordsPageAndComment)
{
    CMetadataHandler handler(&catalog);
    handler.Build();
    EXPECT_EQ(handler.GetField(50)->Name(), u"Caption");
    EXPECT_EQ(handler.GetField(51)->Name(), u"Keywords");
    EXPECT_EQ(handler.GetField(52)->Name(), u"Page Number");
    EXPECT_EQ(handler.GetField(53)->Name(), u"Comment");
}

TEST_F(MetadataHandlerTest, CatalogueBindingSetsTypesListsAndTheFieldSetMap)
{
    catalog.Bind(18, kFieldTypeDateTime);
    catalog.Bind(21, kFieldTypeInteger);
    catalog.Bind(44, kFieldTypeSingleLookupList);
    catalog.Bind(488, kFieldTypeMultiLookupList);
    // The pair for 600 names a tag that was never bound, and Build has to get past it.
    catalog.lookupPairs = {{44, 7}, {488, 8}, {600, 9}};
    catalog.lookupLists[7] = {{1, 7, "1", u"JPEG"}, {2, 7, "2", u"TIFF"}};
    catalog.lookupLists[8] = {{3, 8, "beach", u"beach"}};
    // Adds a third file type while Build runs. It has to be set before Build, and it shows whether
    // the list is read once more after registration.
    catalog.onRegisterFileTypes = [this](CMetadataHandler&) { catalog.lookupLists[7].push_back({4, 7, "3", u"PNG"}); };
    CMetadataHandler handler(&catalog);
    handler.Build();

    EXPECT_EQ(handler.GetField(18)->GetType(), kFieldTypeDateTime);
    EXPECT_EQ(handler.GetField(18)->GetEditKind(), 1);
    EXPECT_EQ(handler.GetField(21)->GetType(), kFieldTypeInteger);
    // Tag 19 was not bound and keeps the default type.
    EXPECT_EQ(handler.GetField(19)->GetType(), kFieldTypeString);
    std::int64_t id = 0;
    handler.GetSlotKey(21, id);
    // Bind gives a field the ID 1000 + tag, so 21 becomes 1021, and 1488 below leads back to 488.
    EXPECT_EQ(id, 1021);
    METADATA_TAG tag = -1;
    ASSERT_TRUE(handler.GetTagFromFieldSetFieldID(1488, tag));
    EXPECT_EQ(tag, 488);
    EXPECT_FALSE(handler.GetTagFromFieldSetFieldID(77, tag));

    // The file types are read again after registration.
    ASSERT_NE(handler.GetField(44)->GetLookupItems(), nullptr);
    EXPECT_EQ(handler.GetField(44)->GetLookupItems()->size(), 3u);
    MetadataLookupItem item;
    // Key and ID are separate numbers: PNG has key 3 but ID 4. Searching by ID 2 finds TIFF.
    ASSERT_TRUE(handler.FindFileTypeItemByKey(3, item));
    EXPECT_EQ(item.value, u"PNG");
    ASSERT_TRUE(handler.FindFileTypeItemByID(2, item));
    EXPECT_EQ(item.value, u"TIFF");
    EXPECT_FALSE(handler.FindFileTypeItemByKey(9, item));

    // A single-lookup field takes no added items; a multi-lookup field does, by ID.
    EXPECT_FALSE(handler.GetField(44)->AddLookupItem({10, 7, "x", u"x"}));
    EXPECT_TRUE(handler.GetField(488)->AddLookupItem({10, 8, "x", u"x"}));
    // An item needs an ID other than 0 before a field takes it.
    EXPECT_FALSE(handler.GetField(488)->AddLookupItem({0, 8, "y", u"y"}));
    // A field without a list answers a search with null, so callers need no check beforehand.
    EXPECT_EQ(handler.GetField(19)->FindLookupItemByKey(u"beach"), nullptr);
}

TEST_F(MetadataHandlerTest, WithoutClientIdsNothingIsBound)
{
    CMetadataHandler handler(&catalog);
    handler.Build();
    for (int tag = 0; tag <= 49; ++tag) {
        EXPECT_EQ(handler.GetFieldType(tag), kFieldTypeString) << tag;
        EXPECT_EQ(handler.GetField(tag)->GetLookupListID(), 0) << tag;
    }
    // With no matching column in the field set, Build must not write to the catalogue either.
    EXPECT_TRUE(catalog.clientIdWrites.empty());
}

TEST_F(MetadataHandlerTest, EmbedPendingColumnIsFoundByNameAndTheLastRowWins)
{
    // The name is compared without regard to case, so rows 51 and 53 both match and the later one
    // is used. The single write expected below is {53, 26}, and row 51 stays unassigned.
    catalog.fieldSetFields = {{51, 0, kFieldTypeBoolean, u"ZELDBUPOFF"},
                              {52, 0, kFieldTypeInteger, u"Other"},
                              {53, 0, kFieldTypeBoolean, u"zeldbupoff"}};
    CMetadataHandler handler(&catalog);
    handler.Build();
    ASSERT_EQ(catalog.clientIdWrites.size(), 1u);
    EXPECT_EQ(catalog.clientIdWrites[0], (std::pair<std::int64_t, std::int32_t>{53, 26}));
    EXPECT_EQ(catalog.fieldSetFields[2].clientId, 26);
    EXPECT_EQ(handler.GetField(26)->GetExtra(), 53);
    EXPECT_EQ(handler.GetField(26)->GetType(), kFieldTypeBoolean);
}

TEST_F(MetadataHandlerTest, LookupKeysKeepNonLatinText)
{
    catalog.Bind(488, kFieldTypeMultiLookupList);
    catalog.lookupPairs = {{488, 8}};
    // The list is entered empty on purpose: the fake refuses to read a list it does not know.
    catalog.lookupLists[8] = {};
    CMetadataHandler handler(&catalog);
    handler.Build();
    MetadataLookupItem first, second;
    ASSERT_TRUE(handler.AddLookupListItem(488, u"海", &first));
    ASSERT_TRUE(handler.AddLookupListItem(488, u"山", &second));
    // The key is the text in UTF-8, three bytes for this character. A conversion that replaced
    // unknown characters by "?" would give both items the same key, which the searches below would
    // reveal.
    EXPECT_EQ(first.key, "\xE6\xB5\xB7");
    const MetadataField* field = handler.GetField(488);
    ASSERT_NE(field->FindLookupItemByKey(u"山"), nullptr);
    EXPECT_EQ(field->FindLookupItemByKey(u"山")->itemId, second.itemId);
    EXPECT_EQ(field->FindLookupItemByKey(u"?"), nullptr);
    EXPECT_EQ(field->FindLookupItemByValue(u"海")->itemId, first.itemId);

    catalog.refuseAdds = true;
    MetadataLookupItem refused;
    EXPECT_FALSE(handler.AddLookupListItem(488, u"x", &refused));
    // The item pointer may be null when the caller does not want the result.
    EXPECT_FALSE(handler.AddLookupListItem(488, u"x", nullptr));

    // The new value has to reach the catalogue, so it is read back from there and not from the
    // field.
    EXPECT_EQ(handler.SetLookupListItemValue(first.itemId, u"sea"), 1);
    MetadataLookupItem stored;
    ASSERT_TRUE(catalog.GetLookupListItem(first.itemId, stored));
    EXPECT_EQ(stored.value, u"sea");
}

TEST_F(MetadataHandlerTest, SupportedKindsComeFromTheFirstPlugInNamingAFormat)
{
    // Format 10 is named by two plug-ins. The first row decides and the kinds are not merged, so
    // the second plug-in's kind is missing for 10 but present for 11.
    catalog.decoderKinds = {{10, {kExifKind}}, {10, {kIptcKind}}, {11, {kIptcKind}}};
    CMetadataHandler handler(&catalog);
    handler.Build();
    EXPECT_TRUE(handler.SupportsMetadataKind(10, kExifKind));
    EXPECT_FALSE(handler.SupportsMetadataKind(10, kIptcKind));
    EXPECT_TRUE(handler.SupportsMetadataKind(11, kIptcKind));
    EXPECT_FALSE(handler.SupportsMetadataKind(12, kExifKind));
}

TEST_F(MetadataHandlerTest, NamesDerivedSourcesAndMakerNoteMapping)
{
    CMetadataHandler handler(&catalog);
    handler.Build();
    std::u16string fileGroup, exifGroup;
    handler.GetGroupName(1, fileGroup);
    handler.GetGroupName(7, exifGroup);
    EXPECT_EQ(handler.FindTagByName(fileGroup, handler.GetField(4)->Name()), 4);
    // The name exists, but in another group, so the search needs both to match.
    EXPECT_EQ(handler.FindTagByName(exifGroup, handler.GetField(4)->Name()), -1);

    std::vector<METADATA_TAG> sources;
    EXPECT_TRUE(CMetadataHandler::GetDerivedFieldSources(47, sources));
    EXPECT_EQ(sources, (std::vector<METADATA_TAG>{42, 45, 40, 43}));
    EXPECT_FALSE(CMetadataHandler::GetDerivedFieldSources(5, sources));
    // A maker note tag is turned into the general tag for the same fact, and one without a
    // counterpart gives -1.
    EXPECT_EQ(CMetadataHandler::MapMakerNoteTag(343), 138);
    EXPECT_EQ(CMetadataHandler::MapMakerNoteTag(210), 480);
    EXPECT_EQ(CMetadataHandler::MapMakerNoteTag(219), -1);
}

TEST_F(MetadataHandlerTest, TagTablesFindSlotsForNativeTags)
{
    CMetadataHandler handler(&catalog);
    handler.Build();
    const MetadataTagTables& tables = handler.GetMetadataLibWrapper();
    struct Case {
        int kind;
        std::uint32_t tag;
        int found;
        std::int32_t slot;
    };
    // IPTC tags carry the record in the low half and the dataset in the high half: 25 with record
    // 2 is 0x190002 and leads to slot 488. In the EXIF table, 0xB000 serves as a base for GPS
    // tags, so 0xB000 + 31 is looked up as a number of its own. The last row uses an unknown kind.
    const Case cases[] = {
        {kTagKindExif, 37500, 1, 98},         {kTagKindExif, 33434, 1, 70},   {kTagKindExif, 0xB000 + 31, 1, 171},
        {kTagKindExif, 0xB000, 1, 140},       {kTagKindIptc, 0x1E0002, 0, -1}, {kTagKindIptc, (25u << 16) | 2, 1, 488},
        {kTagKindIptc, (10u << 16) | 99, 1, 519}, {kTagKindMedia, 0xF10E, 1, 192}, {kTagKindProgram, 14, 1, 31},
        {5, 1, 0, -1},
    };
    for (const Case& c : cases) {
        // A start value that no case expects. It proves that a failed search writes -1 and does
        // not leave the variable as it was.
        std::int32_t slot = 77;
        EXPECT_EQ(tables.FindSlotForTag(c.kind, c.tag, slot), c.found) << c.kind << ":" << c.tag;
        EXPECT_EQ(slot, c.slot) << c.kind << ":" << c.tag;
    }
    EXPECT_EQ(tables.FindTagRow(kTagKindExif, 270)->writeType, 2);

    std::int32_t slot = -1;
    // The same name is tried under 12 and 13. Tag 196 belongs to group 13, so the first search
    // finds nothing.
    EXPECT_EQ(tables.FindMakerNoteSlot(12, orquil::lang::LoadString(35421), slot), 0);
    ASSERT_EQ(tables.FindMakerNoteSlot(13, orquil::lang::LoadString(35421), slot), 1);
    EXPECT_EQ(slot, 196);
}

} // namespace

#include "metadata/MetadataFieldTree.h"

namespace {

// Takes over the bundle and catalogue set-up under a suite name of its own.
class MetadataFieldTreeTest : public MetadataHandlerTest {};

/// Group numbers of the tree's table nodes in depth-first order (-1 for a node without table).
std::vector<int> GroupOrder(CTree::Node* node)
{
    std::vector<int> order;
    for (CTree::Node* child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
        // A node may stand in the tree without a field table, so the pointer is checked before its
        // group number is read.
        auto* table = static_cast<MetadataFieldTree::MetadataFieldTreeNode*>(child)->GetFieldTable();
        order.push_back(table ? table->GetGroupNumber() : -1);
        // The node's own number is already in the list, so parents come before their children. The
        // node passed in at the top is not listed.
        const auto below = GroupOrder(child);
        order.insert(order.end(), below.begin(), below.end());
    }
    return order;
}

TEST_F(MetadataFieldTreeTest, FileMetadataTreeLeavesOutTheOwnGroups)
{
    CMetadataHandler handler(&catalog);
    handler.Build();
    MetadataFieldTree all;
    BuildFieldTree(handler, all, 0, 0);
    // The order is that of the tree, not of the numbers: 5 comes after the whole run from 6 to 23.
    // Groups 6, 10 and 11 appear as -1, so the length stays the same as if they had tables.
    std::vector<int> expected{-1, 1, 2, 3, 4};
    for (int g = 6; g <= 23; ++g)
        expected.push_back(g == 6 || g == 10 || g == 11 ? -1 : g); // empty EXIF sections have no table
    expected.insert(expected.end(), {5, 24, 25, 26, 27, 28, 29});
    EXPECT_EQ(GroupOrder(all.GetRoot()), expected);
    EXPECT_EQ(all.FindField(3, 44), handler.GetField(44));
    // The field exists, but the search is limited to the named group. An unknown group number
    // gives null as well.
    EXPECT_EQ(all.FindField(2, 44), nullptr);
    EXPECT_EQ(all.FindField(99, 44), nullptr);

    MetadataFieldTree properties;
    // With this flag the tree drops groups 1, 2, 3 and 5, while groups such as 13 and 25 must
    // still appear once.
    BuildFieldTree(handler, properties, kFieldUseFileProperties, 0);
    const auto order = GroupOrder(properties.GetRoot());
    EXPECT_EQ(order.front(), -1);
    for (int own : {1, 2, 3, 5})
        EXPECT_EQ(std::count(order.begin(), order.end(), own), 0) << own;
    EXPECT_EQ(std::count(order.begin(), order.end(), 13), 1);
    EXPECT_EQ(std::count(order.begin(), order.end(), 25), 1);
}

TEST_F(MetadataHandlerTest, GpsReferenceListsHoldTheirFixedCodes)
{
    // The hemisphere and altitude codes read from a file are taken only when the field's list holds
    // them; a catalogue creates those lists empty.
    const struct {
        METADATA_TAG tag;
        std::vector<std::string> codes;
    } references[] = {{141, {"N", "S"}}, {143, {"E", "W"}}, {145, {"0", "1"}}, {159, {"N", "S"}}, {161, {"E", "W"}}};
    for (const auto& reference : references) {
        catalog.Bind(reference.tag, kFieldTypeSingleLookupList);
        // List IDs are 3000 + tag, so tag 141 uses list 3141. The lists are entered empty because
        // Build has to fill them.
        catalog.lookupPairs.push_back({reference.tag, 3000 + reference.tag});
        catalog.lookupLists[3000 + reference.tag] = {};
    }
    // An older catalogue whose latitude list already knows the north.
    catalog.lookupLists[3141] = {{77, 3141, "N", u"N"}};
    CMetadataHandler handler(&catalog);
    handler.Build();
    for (const auto& reference : references) {
        SCOPED_TRACE(reference.tag);
        const MetadataField* field = handler.GetField(reference.tag);
        ASSERT_NE(field->GetLookupItems(), nullptr);
        EXPECT_EQ(field->GetLookupItems()->size(), 2u);
        EXPECT_EQ(catalog.lookupLists[3000 + reference.tag].size(), 2u) << "stored in the catalogue";
        for (const std::string& code : reference.codes) {
            // Widening char by char is enough because the codes are plain ASCII.
            const std::u16string text(code.begin(), code.end());
            const MetadataLookupItem* item = field->FindLookupItemByKey(text);
            ASSERT_NE(item, nullptr) << code;
            EXPECT_EQ(item->value, text);
            MetadataValue value;
            // The call's success and the value being set are checked separately, as a code missing
            // from the list must not pass for a stored one.
            ASSERT_TRUE(value.SetListFromText(field, text));
            EXPECT_TRUE(value.IsSet()) << code;
        }
    }
    EXPECT_EQ(handler.GetField(141)->FindLookupItemByKey(u"N")->itemId, 77) << "an existing code is kept";

    // A second start finds the codes there and adds none.
    CMetadataHandler again(&catalog);
    again.Build();
    EXPECT_EQ(catalog.lookupLists[3143].size(), 2u);
}

TEST_F(MetadataHandlerTest, CameraSettingListsHoldEveryCodeOfTheirSet)
{
    // A file's code is taken only when the field's list holds it; a catalogue creates the lists empty.
    const struct {
        // count is the full size of the set. held and notHeld probe its ends and gaps: the light
        // source list has 4 and 9 but not 5, and the flash list is the unbroken run from 0 to 127,
        // which makes 128.
        METADATA_TAG tag;
        std::size_t count;
        std::vector<std::u16string> held, notHeld;
    } lists[] = {
        {57, 8, {u"1", u"6", u"8"}, {u"0", u"9"}},                                // orientation
        {94, 21, {u"0", u"4", u"9", u"17", u"24", u"255"}, {u"5", u"16", u"25"}}, // light source
        {95, 128, {u"0", u"16", u"89", u"127"}, {u"128"}},                        // flash
        {104, 3, {u"1", u"65535"}, {u"0", u"3"}},                                 // colour space
        {123, 2, {u"0", u"1"}, {u"2"}},                                           // white balance
        {152, 3, {u"K", u"M", u"N"}, {u"k"}},                                     // GPS speed unit
        {484, 8, {u"High", u"2", u"Normal", u"Low"}, {u"1", u"9"}},               // IPTC urgency, read as words
        {493, 3, {u"morning", u"evening", u"both"}, {u"a"}},                      // IPTC object cycle
    };
    for (const auto& list : lists) {
        catalog.Bind(list.tag, kFieldTypeSingleLookupList);
        catalog.lookupPairs.push_back({list.tag, 3000 + list.tag});
        catalog.lookupLists[3000 + list.tag] = {};
    }
    // An older catalogue whose orientation list knows its upright code under another text.
    catalog.lookupLists[3057] = {{91, 3057, "1", u"Upright"}};
    CMetadataHandler handler(&catalog);
    handler.Build();
    for (const auto& list : lists) {
        SCOPED_TRACE(list.tag);
        const MetadataField* field = handler.GetField(list.tag);
        ASSERT_NE(field->GetLookupItems(), nullptr);
        EXPECT_EQ(field->GetLookupItems()->size(), list.count);
        EXPECT_EQ(catalog.lookupLists[3000 + list.tag].size(), list.count) << "stored in the catalogue";
        for (const std::u16string& code : list.held) {
            MetadataValue value;
            ASSERT_TRUE(value.SetListFromText(field, code));
            EXPECT_TRUE(value.IsSet()) << orquil::text::Utf16ToUtf8(code);
        }
        // These codes are looked up rather than set, because what matters is that the list has no
        // such key.
        for (const std::u16string& code : list.notHeld)
            EXPECT_EQ(field->FindLookupItemByKey(code), nullptr) << orquil::text::Utf16ToUtf8(code);
    }
    const MetadataLookupItem* upright = handler.GetField(57)->FindLookupItemByKey(u"1");
    EXPECT_EQ(upright->itemId, 91) << "an existing code keeps its item";
    EXPECT_EQ(upright->value, u"Upright");
    EXPECT_EQ(handler.GetField(57)->FindLookupItemByKey(u"6")->value, u"6");
    // For urgency and object cycle the key is a word and the value is the code: "High" stands for
    // 1 and "evening" for p. That is why u"1" counts as not held in the urgency list. In the
    // orientation list an added item has the same text for both, as "6" shows.
    EXPECT_EQ(handler.GetField(484)->FindLookupItemByKey(u"High")->value, u"1") << "the code goes to the file";
    EXPECT_EQ(handler.GetField(493)->FindLookupItemByKey(u"evening")->value, u"p");

    CMetadataHandler again(&catalog);
    again.Build();
    // The flash list is the longest, so a repeated fill would show most clearly, as 256 items.
    EXPECT_EQ(catalog.lookupLists[3095].size(), 128u) << "a second start adds none";
}

TEST_F(MetadataHandlerTest, AReferenceListTheCatalogueRefusesStaysAsItWas)
{
    catalog.Bind(141, kFieldTypeSingleLookupList);
    catalog.lookupPairs = {{141, 3141}};
    catalog.lookupLists[3141] = {};
    // A reference bound as text has no list to fill.
    catalog.Bind(143, kFieldTypeString);
    // Set before Build, so the additions of the fixed codes are turned down.
    catalog.refuseAdds = true;
    CMetadataHandler handler(&catalog);
    handler.Build();
    ASSERT_NE(handler.GetField(141)->GetLookupItems(), nullptr);
    // The field must not show codes that the catalogue did not store, so its list stays present
    // but empty, in step with the catalogue's.
    EXPECT_TRUE(handler.GetField(141)->GetLookupItems()->empty());
    EXPECT_TRUE(catalog.lookupLists[3141].empty());
    // Bound as text and without a lookup pair, tag 143 has no list at all, which is null and not
    // an empty list.
    EXPECT_EQ(handler.GetField(143)->GetLookupItems(), nullptr);
    EXPECT_EQ(catalog.lookupLists.count(0), 0u);
}

} // namespace
