// The record classes: identifier vectors, typed field values and their map, the asset record.

#include "catalog/interface/CDBAssetRec.h"
#include "catalog/interface/CDBIDVector.h"

#include <gtest/gtest.h>

namespace {

// Goes through Add one ID at a time, so order and repeats survive; the duplicate cases below
// depend on that.
CDBIDVector Ids(std::initializer_list<std::int64_t> ids)
{
    CDBIDVector vector;
    for (std::int64_t id : ids)
        vector.Add(id);
    return vector;
}

} // namespace

TEST(CDBIDVectorTest, SetOperations)
{
    struct Case {
        const char* what;
        CDBIDVector left, right;
        void (CDBIDVector::*operation)(const CDBIDVector&);
        // What is left in the left operand, repeats included. Union drops the second 3,
        // subtracting one 2 from {1, 2, 2} leaves the other, and intersect keeps both 2s though
        // the right side has one.
        std::vector<std::int64_t> expected;
    } cases[] = {
        {"union", Ids({1, 2}), Ids({2, 3, 3}), &CDBIDVector::Union, {1, 2, 3}},
        {"subtract", Ids({1, 2, 2}), Ids({2}), &CDBIDVector::Subtract, {1, 2}},
        {"intersect", Ids({1, 2, 2, 4}), Ids({2, 3}), &CDBIDVector::Intersect, {2, 2}},
        {"append", Ids({1}), Ids({1, 5}), &CDBIDVector::Append, {1, 1, 5}},
    };
    for (Case& c : cases) {
        (c.left.*c.operation)(c.right);
        EXPECT_EQ(c.expected, c.left.Ids()) << c.what;
    }
}

TEST(CDBIDVectorTest, CursorAndBounds)
{
    CDBIDVector empty;
    std::int64_t id = -1;
    EXPECT_FALSE(empty.GetFirst(id));
    EXPECT_FALSE(empty.GetNext(id));
    CDBIDVector ids = Ids({7, 8});
    // Index 2 is one past the end; out of range yields 0, not an error.
    EXPECT_EQ(0, ids.GetAt(2));
    EXPECT_EQ(0, ids.GetAt(-1));
    ASSERT_TRUE(ids.GetFirst(id));
    EXPECT_EQ(7, id);
    ASSERT_TRUE(ids.GetNext(id));
    EXPECT_EQ(8, id);
    EXPECT_FALSE(ids.GetNext(id));
    // Asked again after the end, the cursor stays there instead of wrapping to 7.
    EXPECT_FALSE(ids.GetNext(id));
    EXPECT_TRUE(ids.Contains(8));
}

TEST(CDBFieldValueTest, MapOwnsValuesInInsertionOrderAndRefusesASecondValueOfAField)
{
    CDBFieldValueRecMap map;
    // Type t gets field ID 100 - t, so IDs fall from 100 to 89 as values go in; finding 100 at
    // position 0 rules out sorting by ID.
    for (int type = kFieldInteger; type <= kFieldMultiStringList; ++type)
        ASSERT_TRUE(map.Add(CDBFieldValueBase::Create(type, 100 - type))) << type;
    // ID 100 already belongs to the integer value; a different type does not make it a new field.
    EXPECT_FALSE(map.Add(CDBFieldValueBase::Create(kFieldString, 100)));
    EXPECT_EQ(nullptr, CDBFieldValueBase::Create(kFieldMemo, 1, false));
    EXPECT_EQ(nullptr, CDBFieldValueBase::Create(12, 1));
    ASSERT_EQ(12, map.GetCount());
    EXPECT_EQ(100, map.GetAt(0)->GetFieldID());
    EXPECT_EQ(kFieldRational, map.Find(90)->GetDataType());

    auto* text = static_cast<CDBFieldValueString*>(map.Find(95));
    EXPECT_FALSE(text->IsModified());
    text->SetValue(u"Lake");
    EXPECT_TRUE(text->IsModified());
    // A boolean nobody has set reads 255, distinct from both false and true.
    EXPECT_EQ(255, static_cast<CDBFieldValueBoolean*>(map.Find(97))->GetValue());
    auto* ratio = static_cast<CDBFieldValueRational*>(map.Find(90));
    ratio->SetRational(1, 4);
    EXPECT_DOUBLE_EQ(0.25, ratio->GetValue().quotient);
    // A zero denominator gives quotient 0.0, replacing the earlier 0.25, rather than infinity.
    ratio->SetRational(1, 0);
    EXPECT_EQ(0.0, ratio->GetValue().quotient);

    EXPECT_TRUE(map.Remove(95));
    EXPECT_EQ(nullptr, map.Find(95));
    EXPECT_EQ(11, map.GetCount());
}

TEST(CDBAssetRecTest, NewRecordDefaultsAndDeepCopy)
{
    CDBAssetRec record;
    EXPECT_EQ(-1, record.SORT_ORDER);
    EXPECT_EQ(-1, record.TAGGED);
    EXPECT_EQ(-1, record.ISTHMBROT);
    EXPECT_EQ(0u, record.m_setMask | record.m_loadedMask);
    // The map is absent until FieldValues() is first called, so readers of GetFieldValues() must
    // expect null.
    EXPECT_EQ(nullptr, record.GetFieldValues());

    record.NAME = u"IMG_0001.JPG";
    record.SetBit(assetbits::NAME);
    record.FieldValues().Add(CDBFieldValueBase::Create(kFieldString, 12));
    CDBAssetRec copy(record);
    // Changed after the copy: if both records shared one value, the copy would read "changed" too.
    static_cast<CDBFieldValueString*>(record.FieldValues().Find(12))->SetValue(u"changed");
    EXPECT_EQ(u"IMG_0001.JPG", copy.NAME);
    EXPECT_EQ(assetbits::Mask(assetbits::NAME), copy.m_setMask);
    EXPECT_EQ(u"", static_cast<CDBFieldValueString*>(copy.GetFieldValues()->Find(12))->GetValue());
}
