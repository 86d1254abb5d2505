#pragma once
// The rows of the property grid: a field's label and value text, the cells where the row last
// drew, and the editor it opens. Header rows group the rows under them and collapse them. Every
// row keeps its field's lookup values as a value owner.

#include "platform/base/WinTypes.h"
#include "properties/editors/CMultiValueOwner.h"

#include <QRect>

#include <memory>
#include <string>

class QFont;
class QPainter;

/// Where a point lies on a row.
enum PropertyHit { kHitHeader = 0, kHitLabel = 1, kHitValue = 2, kHitOutside = 3 };
/// The in-place editor of a row.
enum PropertyEditorKind { kEditText = 0, kEditDate = 1, kEditSingleLookup = 2, kEditCheckBox = 3 };

class CPropertyListItemHeader;

class CPropertyListItem : public CMultiValueOwner {
public:
    CPropertyListItem(CPropertyListItemHeader* header, METADATA_TAG tag, std::u16string label, std::u16string text,
                      bool editable, bool numeric, int group, int textLimit);
    ~CPropertyListItem() override;

    /// Draws the row into the rectangle (content coordinates) and stores its cells; false (nothing
    /// drawn) when a collapsed header hides it.
    virtual bool Draw(QPainter& painter, const QRect& row, int labelWidth, const QFont& font, const QFont& bold);
    /// Stores the cells Draw would, without drawing (rows out of view); false when hidden.
    virtual bool PlaceCells(const QRect& row, int labelWidth);
    virtual bool IsHeader() const { return false; }
    virtual bool IsCollapsed() const { return false; }
    bool IsHidden() const;
    /// Flips a header's state; the new collapsed state (0 for other rows).
    virtual int Toggle() { return 0; }
    /// The hit code of a point in window coordinates with the list scrolled down by offset pixels.
    virtual int HitTest(const QPoint& point, int offset) const;
    virtual int GetEditorKind() const { return kEditText; }
    virtual std::u16string GetText() const { return m_text; }
    virtual void SetTime(const SYSTEMTIME& time) { (void)time; }
    virtual void GetTime(SYSTEMTIME& time) const { (void)time; }
    virtual int GetLineCount() const { return 1; }
    virtual const MetadataStringList* GetLookupItems() const { return nullptr; }
    virtual void SetLookupItems(MetadataStringList items) { (void)items; }
    virtual bool IsMultiValue() const { return false; }

    const std::u16string& GetLabel() const { return m_label; }
    void SetText(std::u16string text) { m_text = std::move(text); }
    bool IsSelected() const { return m_selected; }
    void SetSelected(bool selected) { m_selected = selected; }
    bool IsHighlighted() const { return m_highlighted; }
    void SetHighlighted() { m_highlighted = true; }
    bool IsEditable() const { return m_editable; }
    bool IsNumeric() const { return m_numeric; }
    int GetGroupID() const { return m_group; }
    int GetTextLimit() const { return m_textLimit; }
    CPropertyListItemHeader* GetHeader() const { return m_header; }
    /// The cells shifted up by the scroll offset (window coordinates).
    QRect GetLabelRect(int offset = 0) const { return m_labelCell.translated(0, -offset); }
    QRect GetValueRect(int offset = 0) const { return m_valueCell.translated(0, -offset); }

protected:
    std::u16string m_label;
    std::u16string m_text;
    bool m_editable;
    bool m_numeric;
    CPropertyListItemHeader* m_header;
    QRect m_labelCell;
    QRect m_valueCell;
    bool m_selected = false;
    bool m_highlighted = false;
    int m_group;
    int m_textLimit;
};

class CPropertyListItemHeader : public CPropertyListItem {
public:
    CPropertyListItemHeader(std::u16string label, int group);
    bool Draw(QPainter& painter, const QRect& row, int labelWidth, const QFont& font, const QFont& bold) override;
    bool PlaceCells(const QRect& row, int labelWidth) override;
    bool IsHeader() const override { return true; }
    bool IsCollapsed() const override { return m_collapsed; }
    int Toggle() override;
    int HitTest(const QPoint& point, int offset) const override;

private:
    bool m_collapsed = false;
};

class CPropertyListItemDate : public CPropertyListItem {
public:
    CPropertyListItemDate(CPropertyListItemHeader* header, int group, METADATA_TAG tag, std::u16string label,
                          const SYSTEMTIME& date, bool editable);
    int GetEditorKind() const override { return kEditDate; }
    /// The user's short date and time; empty without a whole date.
    std::u16string GetText() const override;
    void SetTime(const SYSTEMTIME& time) override { m_date = time; }
    void GetTime(SYSTEMTIME& time) const override { time = m_date; }

private:
    SYSTEMTIME m_date;
};

class CPropertyListItemSingleLookupList : public CPropertyListItem {
public:
    CPropertyListItemSingleLookupList(CPropertyListItemHeader* header, int group, METADATA_TAG tag,
                                      std::u16string label, std::u16string text, bool editable);
    int GetEditorKind() const override { return kEditSingleLookup; }
    const MetadataStringList* GetLookupItems() const override { return m_items ? m_items.get() : nullptr; }
    void SetLookupItems(MetadataStringList items) override
    {
        m_items = std::make_unique<MetadataStringList>(std::move(items));
    }

private:
    std::unique_ptr<MetadataStringList> m_items;
};

class CPropertyListItemCheckBox : public CPropertyListItem {
public:
    CPropertyListItemCheckBox(CPropertyListItemHeader* header, int group, METADATA_TAG tag, std::u16string label,
                              std::u16string text, bool editable);
    int GetEditorKind() const override { return kEditCheckBox; }
};

class CPropertyListItemMultiline : public CPropertyListItem {
public:
    CPropertyListItemMultiline(CPropertyListItemHeader* header, int group, METADATA_TAG tag, std::u16string label,
                               std::u16string text, bool editable, bool multiValue, int textLimit);
    int GetLineCount() const override { return 3; }
    bool IsMultiValue() const override { return m_multiValue; }

private:
    bool m_multiValue;
};

/// The scheme colours of the grid, by entry.
inline constexpr int kPropPaneBackground = 116;
inline constexpr int kPropLabelText = 117;
inline constexpr int kPropValueText = 118;
inline constexpr int kPropEditableBackground = 119;
inline constexpr int kPropGridLine = 120;
inline constexpr int kPropHeaderBackground = 121;
inline constexpr int kPropHeaderText = 122;
inline constexpr int kPropSplitterDragged = 28;
inline constexpr int kPropSelectedLabel = 29;
