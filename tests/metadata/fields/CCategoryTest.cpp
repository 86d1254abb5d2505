#include "metadata/CCategory.h"

#include <gtest/gtest.h>

namespace {

TEST(CCategoryTest, HandlesOwnTheirRecords)
{
    const CCategory empty;
    EXPECT_EQ(empty.GetID(), 0);
    EXPECT_EQ(empty.GetParentID(), 0);
    EXPECT_EQ(empty.GetRootID(), 0);
    EXPECT_TRUE(empty.GetName().empty());

    CCategory original(u"Paris", 3, 17, 1);
    CCategory copy(original);
    EXPECT_EQ(copy.GetName(), u"Paris");
    EXPECT_EQ(copy.GetRootID(), 3);
    EXPECT_EQ(copy.GetID(), 17);
    EXPECT_EQ(copy.GetAttributes(), 1u);
    EXPECT_EQ(copy.GetParentID(), 0);
    EXPECT_EQ(copy.GetRootIcon(), 0u);
    copy.SetName(u"Lyon");
    EXPECT_EQ(original.GetName(), u"Paris");
    EXPECT_EQ(copy.GetID(), 17);
}

TEST(CCategoryTest, KeywordCopiesLeaveTheDisplayTextBehind)
{
    CKeyword keyword(u"Beach", 5, 2);
    keyword.SetParentID(4);
    keyword.SetDisplayText(u"Beach (Places)");
    const CKeyword copy(keyword);
    EXPECT_EQ(copy.GetName(), u"Beach");
    EXPECT_EQ(copy.GetID(), 5);
    EXPECT_EQ(copy.GetParentID(), 4);
    EXPECT_EQ(copy.GetAttributes(), 2u);
    EXPECT_TRUE(copy.GetDisplayText().empty());
}

} // namespace
