/*
 * Checks that one options object hands out the same file list group at every call, while two
 * objects over the same key hand out different ones.
 */
#include "app/options/COptions.h"

#include <gtest/gtest.h>

namespace {

constexpr char16_t kSetKey[] = u"Software\\ZEL Systems\\Orquil Vantor 7 Test";

TEST(OptionSet, OneGetterTwiceHandsOutOneGroupAndTwoSetsTwo)
{
    COptions first(kSetKey);
    COptions second(kSetKey);
    CFileListOptions* a = first.GetFileListOptions().GetGuard().Lock();
    CFileListOptions* b = first.GetFileListOptions().GetGuard().Lock();
    CFileListOptions* c = second.GetFileListOptions().GetGuard().Lock();
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

} // namespace
