#pragma once
// Moves and stretches the items of a resizable dialog by anchoring rules, from the rectangles the
// items had when they were added and the dialog's client size at that time.

#include "platform/base/WinTypes.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class CDlgItemResizer {
public:
    enum Flags : int {
        kKeepLeft = 1,
        kFollowRight = 2,
        kKeepTop = 4,
        kFollowBottom = 8,
        kHideWhenClipped = 16,
    };

    virtual ~CDlgItemResizer() = default;

    /// Records the item (flags 0 add nothing) with its rectangle in the parent's client coordinates;
    /// the first item also records the parent's client size.
    void AddItem(QWidget* item, int flags);
    /// From the dialog's size handling: moves every item for the dialog's new client size.
    void Resize(QWidget* dialog);

private:
    struct Item {
        int flags = 0;
        QPointer<QWidget> window;
        RECT initial{};
    };

    std::vector<Item> m_items;
    int m_width = 0;
    int m_height = 0;
};
