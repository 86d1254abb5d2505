#pragma once
// A plain grouped list that loads the controller's group table as the list window does, for the
// tests that drive the file-list controller without the real list window.

#include "filemodel/CGroupTable.h"
#include "ui/CGroupingListCtrl.h"

#include <vector>

namespace orquil::test {

/// Where the list puts a header row before a group's items.
enum class GroupHeaderRows {
    None,
    EveryGroup,
    /// Only when the table is grouped.
    WhenGrouped,
};

class GroupTableRowList : public CGroupingListCtrl {
public:
    explicit GroupTableRowList(GroupHeaderRows headers, int width = 400, int height = 300) : m_headers(headers)
    {
        Create(RECT{0, 0, width, height}, nullptr, 114);
        resize(width, height);
    }
    ~GroupTableRowList() override { DestroyHandle(); }

    void Load(CGroupTable& groups)
    {
        const bool headers = m_headers == GroupHeaderRows::EveryGroup ||
                             (m_headers == GroupHeaderRows::WhenGrouped && groups.IsGrouped());
        std::vector<Item_Tag> rows;
        const int count = groups.GetGroupCount();
        for (int g = 0; g < count; ++g) {
            const int header = static_cast<int>(rows.size());
            const int size = groups.GetGroupEntryCount(g, true);
            if (headers) {
                Item_Tag h;
                h.type = GLC_HEADER;
                h.visible = 1;
                h.itemIndex = -1;
                h.groupRef = g;
                h.groupOrdinal = g;
                h.groupSize = size;
                h.expanded = 1;
                rows.push_back(h);
            }
            for (int i = 0; i < size; ++i) {
                Item_Tag t;
                t.type = GLC_ITEM;
                t.visible = 1;
                t.itemIndex = i;
                t.groupRef = headers ? header : 0;
                rows.push_back(t);
            }
        }
        m_rows = rows;
        m_rowCount = static_cast<int>(rows.size());
        m_grouped = headers ? 1 : 0;
        m_groupCount = headers ? count : 0;
        m_itemCount = m_rowCount - m_groupCount;
        ClearSelection();
        FinishFilling();
    }
    void Clear()
    {
        m_rows.clear();
        m_rowCount = m_itemCount = m_groupCount = 0;
        ClearSelection();
        FinishFilling();
    }
    std::vector<int> Selected() const { return {GetSelectedSet().begin(), GetSelectedSet().end()}; }

private:
    GroupHeaderRows m_headers;
};

} // namespace orquil::test
