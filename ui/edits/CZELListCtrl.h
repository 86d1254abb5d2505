#pragma once
// The program's report list: the edit's flat border, and cells drawn by the control itself so that
// a selected cell is highlighted only behind its text, in the program's colours.

#include "platform/window/CWindowBase.h"

#include <QPixmap>
#include <QTreeWidget>

#include <string_view>
#include <vector>

inline constexpr UINT LVIS_SELECTED = 0x0002;

class CZELListCtrl : public QTreeWidget, public CWindowBase {
public:
    explicit CZELListCtrl(QWidget* parent = nullptr, int id = 0);
    ~CZELListCtrl() override;

    void SetFlatBorder(BOOL flat);
    void SetBorderColor(COLORREF color);
    void SetHighlightColors(COLORREF highlight, COLORREF highlightText);
    COLORREF GetHighlightColor() const { return m_highlightColor; }
    COLORREF GetHighlightTextColor() const { return m_highlightTextColor; }

    int InsertColumn(int column, std::u16string_view heading, int width);
    /// Answers the new item's index, -1 when the index is outside the list.
    int InsertItem(int item, std::u16string_view text, int image = -1);
    BOOL SetItemText(int item, int subItem, std::u16string_view text);
    int GetItemCount() const;
    BOOL SetItemState(int item, UINT state, UINT mask);
    void SetBkColor(COLORREF color);
    COLORREF GetBkColor() const { return m_backColor; }
    void SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return m_textColor; }
    /// The small images, drawn in column 0 when first-column icons is on.
    void SetSmallImages(std::vector<QPixmap> images) { m_smallImages = std::move(images); }
    const QPixmap* SmallImage(int index) const;

    /// Drawn by the owner's choice: the item's small image in column 0.
    BOOL m_firstColumnIcons = FALSE;

protected:
    bool event(QEvent* event) override;

private:
    void PaintBorder();

    BOOL m_flatBorder = TRUE;
    COLORREF m_highlightTextColor;
    COLORREF m_highlightColor;
    COLORREF m_borderColor = static_cast<COLORREF>(-1);
    COLORREF m_backColor;
    COLORREF m_textColor;
    std::vector<QPixmap> m_smallImages;
};
