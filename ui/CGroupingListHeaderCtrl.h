#pragma once
// The grouped list's column header: after painting its columns it asks the list to draw the empty
// area right of the last column (WM_DRAWITEM with control type 100).

#include "platform/gdi/CDC.h"
#include "platform/widgets/CWnd.h"

#include <QHeaderView>

struct DRAWITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemAction = 0;
    UINT itemState = 0;
    HWND hwndItem = nullptr;
    CDC* hDC = nullptr;
    RECT rcItem{};
    std::uintptr_t itemData = 0;
};

inline constexpr UINT ODA_DRAWENTIRE = 1;
inline constexpr UINT ODT_GROUPINGHEADER = 100;

class CGroupingListHeaderCtrl : public QHeaderView {
public:
    CGroupingListHeaderCtrl(HWND list, QWidget* parent);

    /// The client rectangle right of the last column in display order (from the left without columns).
    RECT EmptyAreaRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    /// With the property "ownerDrawSections" set, the list draws each section (WM_DRAWITEM with the
    /// section's logical index; item state 1 while it is pressed).
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    HWND m_list;
};
