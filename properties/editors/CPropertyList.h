#pragma once
// The two-column metadata grid of the properties pane: labels left of a draggable splitter, values
// right, grouped under collapsible headers. It shows one file's fields, edits a value in place and
// writes it back into the file through the entry. Only the rows in view are painted.

#include "filemodel/CDirRefTable.h"
#include "options/GeneralOptions.h"
#include "platform/widgets/CWnd.h"
#include "ui/controls/CZELButtonST.h"
#include "properties/editors/CPropertyListItem.h"

#include <QRect>

#include <memory>
#include <string>
#include <vector>

class CMultiValuePickerDialog;
class CPropertyComboBox;
class CPropertyDateTime;
class CPropertyEdit;
class CPropertyMultiValueEditCtrl;
class IBrowser;
class QScrollBar;

inline constexpr int ID_PROPERTY_COPY = 10380;
inline constexpr int ID_PROPERTY_COPY_ALL = 10381;
inline constexpr int IDR_PROPERTY_LIST_MENU = 10415;
inline constexpr int kRatingTag = 21;

namespace orquil {

/// The "..." button of a multi-value row, which opens the value picker.
class CListButton : public CZELButtonST {
public:
    explicit CListButton(QWidget* parent = nullptr) : CZELButtonST(parent) {}

    QRect m_cachedRect;
    bool m_shown = false;
    METADATA_TAG m_tag = -1;
};

class CPropertyList : public CWnd {
public:
    /// Loads the group states and the label width of the group from the owner's options; with
    /// no owner nothing is loaded, stored or written.
    CPropertyList(bool customMode, IBrowser* owner, bool summaryMode, int group,
                  const std::vector<METADATA_TAG>* listButtonTags, bool multiValueEditing, QWidget* parent = nullptr);
    ~CPropertyList() override;

    /// Creates the window (class "Control") with its editors.
    BOOL Create(const RECT& rect, QWidget* parent, int id);

    void SetEntry(DirEntryRefCountPtr entry) { m_entry = std::move(entry); }
    void ReloadGroupStates();
    void Refresh();
    /// Ends an open edit by taking the focus (the editor commits).
    void EndEdit();

    // The rows, in display order; the list owns them.
    void AddRow(CPropertyListItem* row);
    void RemoveAllRows();
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    CPropertyListItem* GetRow(int index) const;
    int IndexOfRow(const CPropertyListItem* row) const;
    void SelectOnly(int index);
    void HighlightRow(CPropertyListItem* row);

    int GetRowPitch() const { return m_rowHeight + 1; }
    int GetRowHeight() const { return m_rowHeight; }
    int MeasureText(const std::u16string& text, bool bold) const;
    int GetLabelWidth() const { return m_labelWidth; }
    bool IsLabelWidthFixed() const { return m_labelWidthFixed; }
    int GetSelectedIndex() const { return m_selected; }
    int GetVisibleLineCount() const { return m_visibleLines; }
    int GetScrollPos() const;
    void SetScrollPos(int position);
    int GetScrollMax() const;
    const std::vector<PropertyGroupState>& GetGroupStates() const { return m_groupStates; }

    void SelectRow(int index);
    /// Toggles a header row and stores the groups' states; false for other rows.
    bool ToggleHeader(CPropertyListItem* row);
    void BeginEdit();
    /// The index of the row under a window point (-1 none) and its hit code.
    int HitTestRow(const QPoint& point, int* code = nullptr) const;

    /// All rows as text: headers alone, fields indented with their values aligned.
    std::u16string BuildCopyAllText() const;
    /// Runs a command of the list's menu.
    void OnMenuCommand(int command);
    /// Opens the value picker of list button index.
    void OnListButton(int index);

    CPropertyEdit* GetTextEditor() const { return m_textEditor; }
    CPropertyDateTime* GetDateEditor() const { return m_dateEditor; }
    CPropertyComboBox* GetComboEditor() const { return m_comboEditor; }
    CPropertyMultiValueEditCtrl* GetMultiValueEditor() const { return m_multiValueEditor; }
    CListButton* GetListButton(int index) const;
    bool IsEditorVisible() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    int OnCreate() override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;
    /// Runs the picker modally; tests replace the run.
    virtual INT_PTR RunValuePicker(CMultiValuePickerDialog& picker);

private:
    void LoadLabelWidth();
    void StoreLabelWidth();
    void ApplyGroupStates();
    void ComputeLabelWidth();
    void CountVisibleLines();
    void UpdateScrollRange();
    int ClientWidth() const;
    int ScrollOffset() const { return GetRowPitch() * GetScrollPos(); }
    QRect EditorFrame(const CPropertyListItem* row) const;
    void PlaceListButtons();
    CListButton* ButtonForTag(METADATA_TAG tag) const;
    void ApplyListButtonColors();
    void CommitEdit();
    void WriteValue(CPropertyListItem* row, const MetadataValue& value);
    std::u16string GroupName() const;

    void OnLButtonDown(const QPoint& point);
    void OnLButtonUp();
    void OnLButtonDblClk(const QPoint& point);
    void OnRButtonDown(const QPoint& point);
    void OnMouseMove(const QPoint& point);
    void OnKeyDown(int key);
    void OnMouseWheel(int delta);

    std::vector<std::unique_ptr<CPropertyListItem>> m_rows;
    int m_labelWidth = 0;
    QFont m_font;
    QFont m_boldFont;
    int m_rowHeight = 16;
    int m_selected = 0;
    CPropertyEdit* m_textEditor = nullptr;
    CPropertyDateTime* m_dateEditor = nullptr;
    CPropertyComboBox* m_comboEditor = nullptr;
    std::vector<CListButton*> m_listButtons;
    int m_visibleLines = 0;
    DirEntryRefCountPtr m_entry;
    IBrowser* m_owner;
    bool m_dragging = false;
    QPoint m_lastDragPoint;
    bool m_labelWidthFixed = false;
    std::vector<PropertyGroupState> m_groupStates;
    std::vector<METADATA_TAG> m_listButtonTags;
    int m_defaultTextLimit = 32767;
    bool m_summaryMode;
    int m_group;
    CPropertyMultiValueEditCtrl* m_multiValueEditor = nullptr;
    bool m_multiValueEditing;
    bool m_customMode;
    QScrollBar* m_scrollBar = nullptr;
    int m_editingRow = -1; // the row an open editor was opened for
};

} // namespace orquil
