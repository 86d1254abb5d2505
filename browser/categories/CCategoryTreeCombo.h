#pragma once
// A drop-down list of the category tree as indented lines: 18 pixels a level and an icon where the
// entry has one in the open list, the chosen category without indentation in the closed box.

#include "browser/categories/CCategoryTree.h"

#include <QComboBox>
#include <QIcon>

#include <cstdint>
#include <map>
#include <vector>

class CCategoryTreeCombo : public QComboBox {
public:
    static constexpr int kIndent = 18;
    static constexpr int kItemHeight = 18;
    static constexpr int kIconSize = 16;
    /// Item data roles: the category ID, the icon number (negative: none) and the depth.
    static constexpr int kIdRole = Qt::UserRole;
    static constexpr int kIconRole = Qt::UserRole + 1;
    static constexpr int kDepthRole = Qt::UserRole + 2;

    explicit CCategoryTreeCombo(QWidget* parent = nullptr);

    /// Replaces the entries with the lines, in their order.
    void SetLines(const std::vector<TreeComboItem>& lines);
    /// The open list is as wide as its widest entry: text, indentation and icon. Answers that width.
    int SetHorizontalExtentFromItems();
    /// The chosen entry's icon number; -1 with nothing chosen or an entry without data.
    std::int32_t GetSelectedIcon() const;
    std::int64_t GetSelectedId() const;
    /// Where an entry's text starts: in the open list after its indentation and its icon, in the
    /// closed box at the edge.
    static int TextLeft(int depth, bool hasIcon, bool inList);
    /// The icon drawn for an icon number: the category tree's picture, kept once loaded.
    QIcon IconOf(std::int32_t icon);

private:
    std::map<std::int32_t, QIcon> m_icons;
};
