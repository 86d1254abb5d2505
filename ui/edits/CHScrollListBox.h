#pragma once
// A list box whose horizontal scroll extent follows its widest string, so long paths and names can
// be scrolled to. Adding measures only the new string; deleting rescans (from remembered widths).

#include "platform/window/CWindowBase.h"

#include <QFontMetrics>
#include <QListWidget>

#include <optional>

#include <string>
#include <string_view>
#include <vector>

// Attributes of Dir.
inline constexpr UINT DDL_READWRITE = 0x0000;
inline constexpr UINT DDL_DIRECTORY = 0x0010;
inline constexpr UINT DDL_EXCLUSIVE = 0x8000;

class CHScrollListBox : public QListWidget, public CWindowBase {
public:
    explicit CHScrollListBox(QWidget* parent = nullptr, int id = 0);
    ~CHScrollListBox() override;

    /// The new item's index, LB_ERR when it could not be added.
    int AddString(std::u16string_view text);
    /// index -1 appends; an index past the end is LB_ERR.
    int InsertString(int index, std::u16string_view text);
    /// The count of items left, LB_ERR for an index outside the list.
    int DeleteString(int index);
    void ResetContent();
    /// Adds the names in a folder that match the pattern of "folder/pattern" ("*" and "?"), sorted;
    /// with DDL_DIRECTORY also the sub-folders as "[name]", with DDL_EXCLUSIVE only those. The index
    /// of the last name added; LB_ERR for a folder that cannot be read.
    int Dir(UINT attributes, std::u16string_view pathSpec);
    int GetCount() const { return count(); }
    std::u16string GetText(int index) const;

    /// Widens the extent for a string put into the list by other means.
    void ExtendForText(std::u16string_view text);
    int GetHorizontalExtent() const { return m_extent; }
    void SetHorizontalExtent(int extent);
    /// The width a string takes in the list's font: its advance plus 3; with tab stops its width
    /// with tabs expanded to every eighth average character width, plus 2.
    int StringWidth(const QString& text) const;
    /// The list box's tab-stop style; the widths are measured again.
    void SetUseTabStops(bool use);

protected:
    void changeEvent(QEvent* event) override;

private:
    void RecomputeExtent();
    void Widen(int width);
    void ApplyWidest(int width);

    int m_extent = 0;
    // Widths of the items in order, kept while every item came through the calls above.
    std::vector<int> m_widths;
    // The extent is the widest of m_widths (not set or widened for a string outside the list).
    bool m_extentIsWidest = true;
    bool m_useTabStops = false;
    mutable std::optional<QFontMetrics> m_metrics;
};
