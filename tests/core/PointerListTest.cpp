#include "core/PointerList.h"

#include <gtest/gtest.h>

namespace {

TEST(PointerList, HeadTailAndRemoval)
{
    PointerList list;
    EXPECT_EQ(list.RemoveHead(), nullptr);
    EXPECT_EQ(list.RemoveTail(), nullptr);
    int a = 1, b = 2, c = 3;
    ASSERT_EQ(list.AddTail(&a), 1);
    ASSERT_EQ(list.AddTail(&b), 1);
    ASSERT_EQ(list.AddTail(&c), 1);
    ASSERT_EQ(list.AddTail(&a), 1);
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list.Remove(&a), 1); // the first one, from the head
    EXPECT_EQ(list.GetHead()->m_item, &b);
    EXPECT_EQ(list.GetTail()->m_item, &a);
    EXPECT_EQ(list.Remove(&list), 0);
    EXPECT_EQ(list.RemoveNode(nullptr), 0);
    EXPECT_EQ(list.RemoveTail(), &a);
    EXPECT_EQ(list.RemoveNode(list.GetHead()), 1);
    EXPECT_EQ(list.RemoveHead(), &c);
    EXPECT_EQ(list.GetHead(), nullptr);
    EXPECT_EQ(list.GetTail(), nullptr);
    EXPECT_EQ(list.GetCount(), 0);
}

} // namespace
