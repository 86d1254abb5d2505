// Built with the standard library's debug mode, which checks that the comparison is a strict
// weak ordering while it sorts.
#include "metadata/CMetadataSorter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// One position answers for both the plain and the category order, and apart from the path the
// other getters report no value or a constant. Two entries with the same path and position
// therefore give a comparison the same answers.
class PositionedEntry : public IMetadataEntry {
public:
    PositionedEntry(std::u16string path, std::int32_t position) : m_path(std::move(path)), m_position(position) {}
    const std::u16string& GetPath() override { return m_path; }
    bool IsFolder(int, bool) override { return false; }
    std::int32_t GetSortOrder(int) override { return m_position; }
    std::int32_t GetCategorySortOrder() override { return m_position; }
    bool GetWidth(std::int32_t&, int) override { return false; }
    bool GetHeight(std::int32_t&, int) override { return false; }
    bool GetBitDepth(std::int32_t&, int) override { return false; }
    bool GetPageCount(std::int32_t&, int) override { return false; }
    bool GetImageFormatCode(std::uint32_t&, int) override { return false; }
    bool GetFileSize(std::uint64_t&, int) override { return false; }
    std::int32_t GetRating(int) override { return 0; }
    bool IsTagged(int) override { return false; }
    bool IsDeveloped(int) override { return false; }
    bool IsImageEdited(int) override { return false; }
    bool GetMetadataValue(std::int32_t, MetadataValue&, int) override { return false; }

private:
    std::u16string m_path;
    std::int32_t m_position;
};

TEST(SortDebugModeTest, TenThousandEqualPositionsSortClean)
{
    std::vector<PositionedEntry> entries;
    // Paths repeat every 10 entries and positions every 3, so entry 30 carries the same data as
    // entry 0 and the sort meets hundreds of full ties.
    for (int i = 0; i < 10000; ++i)
        entries.emplace_back(u"/p/img" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u".jpg",
                             i % 3 == 0 ? -1 : 5);
    std::vector<IMetadataEntry*> list;
    // Pointers are taken only once the vector is complete, since growing it would move the
    // entries.
    for (auto& entry : entries)
        list.push_back(&entry);
    // The list is not reset between the passes, so the second one starts from the order the first
    // one left.
    for (int categoryOrder : {0, 1}) {
        const SortRule rule(2, 0, 1, categoryOrder, 0, 0, 1, 0, 3);
        std::sort(list.begin(), list.end(), [&](IMetadataEntry* a, IMetadataEntry* b) {
            return CMetadataSorter::CompareEntries(*a, *b, rule) < 0;
        });
        // Position -1 belongs behind 5 although it is the smaller number, in both passes.
        EXPECT_EQ(list.front()->GetSortOrder(3), 5);
        EXPECT_EQ(list.back()->GetSortOrder(3), -1);
    }
}

TEST(SortDebugModeTest, TheSortedOrderOfEqualPositionsAndNamesSortsClean)
{
    std::vector<PositionedEntry> entries;
    for (int i = 0; i < 10000; ++i) {
        // Mixes letter case, folders, digits and a non-ASCII letter. For i = 2 the path is
        // /p/img02.jpg and for i = 12 it is /p/img2.jpg, names that differ only by a leading zero.
        const char16_t* names[] = {u"/p/img", u"/q/IMG", u"/p/img0", u"/p/stra\u00DFe"};
        entries.emplace_back(names[i % 4] + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u".jpg",
                             i % 3 == 0 ? -1 : 5);
    }
    std::vector<IMetadataEntry*> list;
    for (auto& entry : entries)
        list.push_back(&entry);
    for (int key : {2, 4}) {
        const SortRule rule(key, 0, key == 2, 0, 0, 0, 1, 0, 3);
        // The result holds indices into list, not entries, and list itself is still indexed in its
        // first order below.
        const std::vector<std::uint32_t> order = SortedEntryOrder(list, rule);
        ASSERT_EQ(order.size(), list.size());
        // Checking neighbours is enough when the comparison is transitive; 0 is accepted because
        // ties are expected.
        for (std::size_t i = 1; i < order.size(); ++i)
            EXPECT_LE(CMetadataSorter::CompareEntries(*list[order[i - 1]], *list[order[i]], rule), 0) << i;
    }
}

} // namespace
