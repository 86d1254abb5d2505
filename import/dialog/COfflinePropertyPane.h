#pragma once
// The import-time property pane: metadata and categories for files that are not catalogued yet.
// Two pages over a tab strip along the bottom: the property list of catalogue and IPTC fields,
// and the tree of categories with a tick box each. Every edit goes into the records the pane is
// given (in the import dialog: its own template record, copied into every checked file when the
// import starts); nothing is written to the catalogue here.

#include "import/CImportFileMetadata.h"
#include "import/ImportPresets.h"
#include "import/dialog/OfflineMetadata.h"
#include "platform/widgets/CWnd.h"
#include "properties/editors/CPropertyList.h"
#include "properties/editors/CPropertyListItem.h"

#include <QFont>
#include <QIcon>

#include <memory>
#include <set>
#include <string>
#include <vector>

class CCategoryTree;
class CDataManager;
class CImportSession;
class CPropertyComboBox;
class CPropertyDateTime;
class CPropertyEdit;
class CPropertyMultiValueEditCtrl;
class CPropertyTabCtrl;
class QScrollBar;
class QTreeWidget;
class QTreeWidgetItem;
class CPropertyKeywordEditCtrl;

namespace orquil::importdialog {

/// Sent to the notify window after every committed change (wParam 3 a value, 2 categories).
inline constexpr UINT WM_OFFLINE_PROPERTY_CHANGED = 0x0400 + 513;
inline constexpr DWORD kOfflineValueChanged = 3;
inline constexpr DWORD kOfflineCategoriesChanged = 2;
/// The tab ids of the pane and the value that keeps the last one.
inline constexpr int kOfflineMetadataTab = 1;
inline constexpr int kOfflineCategoriesTab = 2;
inline constexpr char16_t kOfflineTabValue[] = u"ImportPropertyPaneTabID";

/// The tagged state: a tick icon instead of a text; a click flips it.
class COfflinePropertyTaggedListItem final : public CPropertyListItem {
public:
    COfflinePropertyTaggedListItem(CPropertyListItemHeader* header, std::u16string label, std::u16string text);
    bool Draw(QPainter& painter, const QRect& row, int labelWidth, const QFont& font, const QFont& bold) override;
    int GetEditorKind() const override { return kEditCheckBox; }
    bool IsChecked() const { return m_text == m_yes; }
    void SetChecked(bool checked) { m_text = checked ? m_yes : m_no; }

private:
    std::u16string m_yes;
    std::u16string m_no;
};

/// A multi-valued text row of a settable height, edited without a length limit.
class COfflinePropertyListItemMultiline final : public CPropertyListItem {
public:
    COfflinePropertyListItemMultiline(CPropertyListItemHeader* header, int group, METADATA_TAG tag,
                                      std::u16string label, std::u16string text);
    int GetLineCount() const override { return m_lines; }
    bool IsMultiValue() const override { return true; }
    void SetLineCount(int lines) { m_lines = lines < 1 ? 1 : lines; }

private:
    int m_lines = 3;
};

} // namespace orquil::importdialog

namespace orquil {

/// The two-column list of the metadata page: labels and values under collapsible group headers,
/// the value all records share (string 748 in italics where they differ), edited in place.
class COfflinePropertyList final : public CWnd {
public:
    COfflinePropertyList(CDataManager* data, std::vector<METADATA_TAG> buttonTags, bool multiValueEditors,
                         QWidget* notify, QWidget* parent = nullptr);
    ~COfflinePropertyList() override;

    /// The owner appends rows, then lays them out; the list owns them.
    void AddRow(CPropertyListItem* row) { m_rows.emplace_back(row); }
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    CPropertyListItem* GetRow(int index) const;
    /// The first row of the field, or null.
    CPropertyListItem* FindRow(METADATA_TAG tag) const;

    void SetFiles(const importdialog::OfflineRecords& records);
    void Refresh();
    void UpdateLayout();
    /// Replaces every record's values by the preset's and shows them.
    void ApplyPreset(const ImportOrganizePreset& preset);

    void SelectRow(int index);
    void BeginEdit();
    bool ToggleGroup(CPropertyListItem* row);
    void MoveSelection(int forward);
    /// The row under a client point; -1 none.
    int RowFromPoint(const QPoint& point, int* code = nullptr) const;
    /// The "..." button of the IPTC keywords: the keyword picker over the records.
    void OnValueButton(METADATA_TAG tag);

    bool IsMixed(METADATA_TAG tag) const { return m_mixed.count(tag) != 0; }
    int GetCurrentRow() const { return m_current; }
    int GetLabelWidth() const { return m_labelWidth; }
    int GetTotalLines() const { return m_totalLines; }
    int GetScrollPos() const;
    bool IsEditing() const { return m_editing; }
    CPropertyEdit* GetPlainEdit() const { return m_plainEdit; }
    CPropertyComboBox* GetListEditor() const { return m_listEditor; }
    CPropertyDateTime* GetDateEditor() const { return m_dateEditor; }
    CPropertyMultiValueEditCtrl* GetMultiValueEdit() const { return m_multiEdit; }
    CPropertyKeywordEditCtrl* GetKeywordEdit() const { return m_keywordEdit; }
    int GetButtonCount() const { return static_cast<int>(m_buttons.size()); }
    CListButton* GetButton(int index) const { return m_buttons[static_cast<std::size_t>(index)]; }
    /// The default limit of rows without a length of their own.
    int GetDefaultTextLimit() const { return m_defaultTextLimit; }

    /// The modal run of the keyword picker (tests answer for the user).
    using PickerRunner = std::function<INT_PTR(CMultiValuePickerDialog&)>;
    static void SetPickerRunner(PickerRunner runner);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    int OnCreate() override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    int RowPitch() const { return m_rowHeight + 1; }
    int ScrollOffset() const { return RowPitch() * GetScrollPos(); }
    int ClientWidth() const;
    void FitLabelColumn();
    void CountLines();
    void UpdateScrollBar(int position);
    void HideOrphanButtons();
    void PlaceButtons();
    QRect EditorFrame(const CPropertyListItem* row) const;
    void OnEndEdit(bool commit);
    bool AnyEditorVisible() const;
    void NotifyChanged();

    void OnLButtonDown(const QPoint& point);
    void OnLButtonUp();
    void OnMouseMove(const QPoint& point);
    void OnRButtonDown(const QPoint& point);
    void OnKeyDown(int key);

    CDataManager* m_data;
    std::vector<std::unique_ptr<CPropertyListItem>> m_rows;
    std::vector<METADATA_TAG> m_buttonTags;
    bool m_multiValueEditors;
    QWidget* m_notify;
    importdialog::OfflineRecords m_records;
    std::set<METADATA_TAG> m_mixed;
    QFont m_font;
    QFont m_bold;
    QFont m_italic;
    int m_rowHeight = 16;
    int m_labelWidth = 0;
    bool m_labelWidthSetByUser = false;
    int m_totalLines = 0;
    int m_current = 0;
    bool m_editing = false;
    bool m_dragging = false;
    int m_lastDragX = 0;
    CPropertyEdit* m_plainEdit = nullptr;
    CPropertyDateTime* m_dateEditor = nullptr;
    CPropertyComboBox* m_listEditor = nullptr;
    CPropertyMultiValueEditCtrl* m_multiEdit = nullptr;
    /// Completes from its own copy of the catalogue's keyword tree.
    CPropertyKeywordEditCtrl* m_keywordEdit = nullptr;
    int m_defaultTextLimit = 32767;
    std::vector<CListButton*> m_buttons;
    QScrollBar* m_scrollBar = nullptr;
};

} // namespace orquil

namespace orquil::importdialog {

/// The pages' common base: the child controls take the colour scheme's colours.
class COfflinePropertyDialog : public CWnd {
public:
    explicit COfflinePropertyDialog(QWidget* parent = nullptr);

protected:
    /// The scheme's colours, taken afresh whenever the page shows (the scheme may have changed).
    virtual void ApplyColors();
    void showEvent(QShowEvent* event) override;
};

/// Tab 1: the catalogue's own fields and the IPTC fields in one property list.
class COfflinePropsMetadataDlg final : public COfflinePropertyDialog {
public:
    static constexpr int kListId = 1425;

    COfflinePropsMetadataDlg(CDataManager* data, QWidget* notify, QWidget* parent = nullptr);
    void SetFiles(const OfflineRecords& records);
    void ApplyPreset(const ImportOrganizePreset& preset);
    orquil::COfflinePropertyList* GetList() const { return m_list; }

protected:
    int OnCreate() override;
    void OnSize(int cx, int cy) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void BuildRows();

    CDataManager* m_data;
    QWidget* m_notify;
    OfflineRecords m_records;
    orquil::COfflinePropertyList* m_list = nullptr;
};

/// Tab 2: every category with a tick box, ticked when every record holds it, partial when some
/// do; a click assigns or removes it in every record. The context menu makes new categories.
class COfflinePropsCategoriesDlg final : public COfflinePropertyDialog {
public:
    static constexpr int kTreeId = 3594;
    enum TickState { kUnticked = 1, kTicked = 2, kPartial = 3 };

    COfflinePropsCategoriesDlg(CCategoryTree* tree, QWidget* notify, QWidget* parent = nullptr);
    void SetFiles(const OfflineRecords& records);
    /// Fills the tree from the category tree again (every level sorted by name).
    void FillTree();
    QTreeWidget* GetTree() const { return m_tree; }
    QTreeWidgetItem* FindItem(std::int64_t categoryId) const;
    TickState GetTickState(const QTreeWidgetItem* item) const;
    /// What a click on the item's tick box does.
    void ClickTick(QTreeWidgetItem* item);
    /// The context menu's command: a new category under the item (null: the top level).
    void CreateCategory(QTreeWidgetItem* item);

    /// The modal run of the create dialog (tests answer for the user).
    using CreateRunner = std::function<int(QDialog&)>;
    static void SetCreateRunner(CreateRunner runner);

protected:
    int OnCreate() override;
    void OnSize(int cx, int cy) override;
    void ApplyColors() override;

private:
    void UpdateCheckStates();
    void SetTickState(QTreeWidgetItem* item, TickState state);

    CCategoryTree* m_categories;
    QWidget* m_notify;
    OfflineRecords m_records;
    QTreeWidget* m_tree = nullptr;
    QIcon m_icons[4];
    bool m_filling = false;
};

class COfflinePropertyPane final : public CWnd {
public:
    static constexpr int kTabStripId = 3913;
    static constexpr int kMetadataPageId = 101;
    static constexpr int kCategoriesPageId = 102;

    /// The data manager gives the pages the field table, the catalogue's lookup lists and the
    /// program's shared category tree; without one the pages edit texts only.
    explicit COfflinePropertyPane(CDataManager* data, QWidget* parent = nullptr);
    ~COfflinePropertyPane() override;

    /// Makes the strip and the pages and opens the tab last chosen (stored under root, path).
    BOOL Initialize(HKEY root, const std::u16string& path);
    /// The pane edits a template record of its own from now on.
    void BindTemplate(CImportSession* session);
    /// Ignored while the template is bound.
    void SetFiles(const OfflineRecords& records);
    /// The template into the record of every checked file of the session's list.
    void ApplyTemplateToCheckedFiles();
    void ApplyPreset(const ImportOrganizePreset& preset);
    bool IsInitialized() const { return m_initialized; }
    bool IsTemplateBound() const { return m_templateBound; }
    const CImportFileMetadata* GetTemplate() const { return m_template.get(); }
    CImportFileMetadata* GetTemplate() { return m_template.get(); }
    void RecalcLayout();

    CPropertyTabCtrl* GetTabStrip() const { return m_tabs; }
    COfflinePropsMetadataDlg* GetMetadataPage() const { return m_metadata; }
    COfflinePropsCategoriesDlg* GetCategoriesPage() const { return m_categoryPage; }
    /// Selects a tab as a click on it would.
    void SelectTab(int id);

protected:
    void OnSize(int cx, int cy) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void OnTabChanged();

    CDataManager* m_data;
    CPropertyTabCtrl* m_tabs = nullptr;
    OfflineRecords m_records;
    bool m_templateBound = false;
    std::unique_ptr<CImportFileMetadata> m_template;
    COfflinePropsMetadataDlg* m_metadata = nullptr;
    COfflinePropsCategoriesDlg* m_categoryPage = nullptr;
    HKEY m_root = nullptr;
    std::u16string m_path;
    bool m_initialized = false;
};

} // namespace orquil::importdialog
