#pragma once
// The advanced search form: rows of field, operator and value, each a search property. Rows are
// keyed by the field's whole 64-bit client identifier, so no field is listed twice.

#include "manage/search/CSearchProperty.h"
#include "manage/search/SearchForms.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class MetadataField;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class SearchUpdatedUT;

/// The advanced part of a form snapshot: the rows as stored criteria.
struct AdvancedSearchFormState {
    SavedSearchState criteria;
    bool present = false;
};

class CSearchAdvancedDlg : public QWidget {
public:
    static constexpr int kTemplate = 231;
    static constexpr int kFieldPickerId = 3805;
    static constexpr int kAddButtonId = 3806;

    CSearchAdvancedDlg(IBrowser* browser, ISearchActionSink* sink, QWidget* parent = nullptr);
    ~CSearchAdvancedDlg() override;

    /// Appends the rows' phrases, the last row's first; false when a row's values make no phrase.
    bool FillRequest(SearchUpdatedUT& request);
    void StoreCriteria(SavedSearchState& record);
    void LoadCriteria(const SavedSearchState& record);
    /// Removes every row, or only the row on the calendar's date field.
    enum class ClearChoice { All, CalendarOnly };
    void ClearCriteria(ClearChoice choice = ClearChoice::All);
    /// The calendar's date range becomes a "between" row on the calendar's date field (the one
    /// row of that field, made when missing). Without force only while the scope is a calendar
    /// scope; nothing without date ranges or without that field.
    void TakeCalendarRange(bool force);
    bool IsModified() const { return m_changed; }
    /// A new row for the field; false (1236 when interactive) for a field listed already or one
    /// that cannot be searched.
    bool AddCriterion(const MetadataField* field, bool interactive);
    int GetCriterionCount() const { return static_cast<int>(m_rows.size()); }
    CSearchProperty* GetProperty(int row) const { return m_rows.at(static_cast<std::size_t>(row)).property.get(); }
    void SaveState(AdvancedSearchFormState& state);
    void RestoreState(const AdvancedSearchFormState& state);
    /// Fields offered in the picker: those of the frame's metadata handler that a property exists
    /// for (lookup-list fields when their list is known).
    void FillFieldPicker();
    /// Opens the row's own value editor: the date range, fraction or lookup-value dialog.
    void EditRowValue(int row);
    /// The text a row shows for its first value (a list row: its values' names; a yes/no row:
    /// the chosen item).
    std::u16string GetRowValueText(int row) const;
    /// The yes/no choice of a yes/no row (null for other rows).
    QComboBox* GetRowYesNo(int row) const;
    /// Picks the chosen items of a lookup list (key, chosen identifiers; false on Cancel). The
    /// multi-selection dialog by default; tests script it.
    using LookupPicker = std::function<bool(std::int64_t lookupListKey, std::vector<std::int64_t>& chosen)>;
    static void SetLookupPicker(LookupPicker picker);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        std::unique_ptr<CSearchProperty> property;
        QWidget* widget = nullptr;
        QComboBox* operators = nullptr;
        QLineEdit* lower = nullptr;
        QLineEdit* upper = nullptr;
        QLabel* between = nullptr;
        /// Yes/no rows choose their value here instead of typing it.
        QComboBox* yesNo = nullptr;
    };
    void AddRowWidgets(Row& row);
    void ShowValues(Row& row);
    void TakeValue(Row& row, bool upper);
    /// The row's own value editor (dates, fractions).
    void EditValue(Row& row);
    /// A list row's value: the names of its chosen lookup values, joined (1211 for none).
    std::u16string ListValueText(const CListSearchProperty& list) const;
    void RemoveRow(QWidget* widget);
    /// A text criterion with no text or a list criterion with nothing chosen.
    static bool HasNoValue(const CSearchProperty& property);
    const MetadataField* FieldOfTag(std::int32_t tag) const;
    /// The date field the calendar files pictures by.
    std::int32_t CalendarTag() const;

    IBrowser* m_browser;
    ISearchActionSink* m_sink;
    QComboBox* m_fieldPicker;
    QPushButton* m_addButton;
    QVBoxLayout* m_rowsLayout;
    std::vector<Row> m_rows;
    bool m_changed = false;
};
