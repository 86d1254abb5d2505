/*
 * Builds the advanced search form: a field picker and a list of criterion rows, each pairing a
 * CSearchProperty with the widgets that edit it. The property holds the truth: edits are parsed
 * into it by TakeValue or EditValue, normalized, and written back to the widgets by ShowValues.
 * Searches, saved records and form state are all produced from the properties, never from the
 * widgets. m_changed records whether the criteria differ from what was last loaded, stored or
 * cleared, so code that fills rows itself has to set or reset it last.
 */
#include "manage/search/CSearchAdvancedDlg.h"

#include "browser/CMultiSelectionDlg.h"
#include "browser/CViewFilter.h"
#include "browser/UpdateTypes.h"
#include "manage/search/CSearchValueDialogs.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataField.h"
#include "options/TreeOptions.h"
#include "platform/base/TimeConv.h"
#include "platform/window/PromptService.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

constexpr UINT kFieldListedAlready = 1236;
/// The calendar's date field when the frame has no options: the EXIF capture date and time.
constexpr std::int32_t kCaptureDateTag = 83;
constexpr UINT kEmptyCriterionQuestion = 1337;
constexpr UINT kListJoinText = 1224;
constexpr UINT kNoValueText = 1211;
constexpr UINT kYesText = 22150;
constexpr UINT kBetweenText = 1221;
constexpr UINT kNoText = 22151;
constexpr UINT kAddCriterionText = 23966;
constexpr UINT kRemoveCriterionText = 23959;

// One picker for all forms of the process, built on first use. While it is empty, EditValue opens
// the real selection dialog.
CSearchAdvancedDlg::LookupPicker& LookupPickerSlot()
{
    static CSearchAdvancedDlg::LookupPicker picker;
    return picker;
}

// Gives null when the browser, its data manager or the handler is missing, so callers need a
// single test.
CMetadataHandler* Handler(IBrowser* browser)
{
    CDataManager* data = browser ? browser->GetDataManager() : nullptr;
    return data ? data->GetMetadataHandler() : nullptr;
}

// Reads "1/250" as 1 and 250, and a plain "3" as 3/1. Text without a leading number, or with a
// slash and no number after it, is refused, and the outputs are written only on success.
bool ParseRational(const std::u16string& text, std::int32_t& numerator, std::int32_t& denominator)
{
    const std::size_t slash = text.find(u'/');
    // One char is made from each UTF-16 unit, so the slash position found in the wide text is
    // valid in the narrow copy too.
    const std::string narrow(text.begin(), text.end());
    char* end = nullptr;
    const long top = std::strtol(narrow.c_str(), &end, 10);
    if (end == narrow.c_str())
        return false;
    long bottom = 1;
    if (slash != std::u16string::npos) {
        const char* start = narrow.c_str() + slash + 1;
        bottom = std::strtol(start, &end, 10);
        if (end == start)
            return false;
    }
    // A zero denominator is no number: the fraction is refused.
    if (bottom == 0)
        return false;
    numerator = static_cast<std::int32_t>(top);
    denominator = static_cast<std::int32_t>(bottom);
    return true;
}

} // namespace

CSearchAdvancedDlg::CSearchAdvancedDlg(IBrowser* browser, ISearchActionSink* sink, QWidget* parent)
    : QWidget(parent), m_browser(browser), m_sink(sink), m_fieldPicker(new QComboBox(this)),
      m_addButton(new QPushButton(SearchText(kAddCriterionText), this)), m_rowsLayout(new QVBoxLayout)
{
    setObjectName(QStringLiteral("SearchAdvancedDlg"));
    // The task pane paints its groups in the scheme\'s light colours; the form keeps its own.
    setAutoFillBackground(true);
    m_fieldPicker->setProperty("controlId", kFieldPickerId);
    m_addButton->setProperty("controlId", kAddButtonId);
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(6, 6, 6, 6);
    auto* picker = new QHBoxLayout;
    picker->addWidget(m_fieldPicker, 1);
    picker->addWidget(m_addButton);
    rows->addLayout(picker);
    m_rowsLayout->setSpacing(2);
    rows->addLayout(m_rowsLayout);
    connect(m_addButton, &QPushButton::clicked, this, [this] {
        const std::int32_t tag = m_fieldPicker->currentData().toInt();
        // AddCriterion leaves m_changed alone, because loading uses it as well. The flag is set
        // here only when a row was really added, not for a field that is already listed.
        if (AddCriterion(FieldOfTag(tag), true))
            m_changed = true;
    });
    FillFieldPicker();
}

CSearchAdvancedDlg::~CSearchAdvancedDlg() = default;

const MetadataField* CSearchAdvancedDlg::FieldOfTag(std::int32_t tag) const
{
    CMetadataHandler* handler = Handler(m_browser);
    return handler ? handler->GetField(tag) : nullptr;
}

// Offers the fields that are flagged for searching and for which a search property can be made.
// The property created in the test is only a probe and is dropped at once.
void CSearchAdvancedDlg::FillFieldPicker()
{
    m_fieldPicker->clear();
    CMetadataHandler* handler = Handler(m_browser);
    if (!handler)
        return;
    std::vector<std::pair<QString, std::int32_t>> fields;
    for (const CMetadataHandler::TagSlot& slot : handler->GetTagSlots()) {
        const MetadataField* field = slot.field.get();
        if (!field || !(field->GetFlags() & kFieldUseSearch) || !CreateSearchProperty(field))
            continue;
        // List values are picked from the field's lookup list, which must be known.
        const std::int32_t type = field->GetType();
        // A list field without a lookup list is left out, since there would be nothing to pick
        // from. The keywords field is exempt and stays in even when its list identifier is 0.
        if (field->GetTag() != kKeywordsTag && field->GetLookupListID() == 0 &&
            (type == kFieldTypeSingleLookupList || type == kFieldTypeMultiLookupList ||
             type == kFieldTypeMultiStringList))
            continue;
        fields.emplace_back(QString::fromStdU16String(field->Name()), field->GetTag());
    }
    // Pairs sort by name first and by tag second, so fields with equal names still come in a fixed
    // order.
    std::sort(fields.begin(), fields.end());
    for (const auto& [name, tag] : fields)
        m_fieldPicker->addItem(name, tag);
    m_addButton->setEnabled(m_fieldPicker->count() > 0);
}

// Keeps at most one row per field, where a field is the pair of client identifier and tag. A
// duplicate returns false, with a message only when interactive is set; loading and the calendar
// pass false to stay silent.
bool CSearchAdvancedDlg::AddCriterion(const MetadataField* field, bool interactive)
{
    std::unique_ptr<CSearchProperty> property = CreateSearchProperty(field);
    if (!property)
        return false;
    for (const Row& row : m_rows)
        if (row.property->GetFieldClientID() == property->GetFieldClientID() &&
            row.property->GetFieldTag() == property->GetFieldTag()) {
            if (interactive)
                SearchMessageBox(this, kFieldListedAlready, MB_OK | MB_ICONINFORMATION);
            return false;
        }
    // The row goes into the list before its widgets are built, because AddRowWidgets stores the
    // widget pointers in the Row it is given.
    m_rows.push_back(Row{std::move(property)});
    AddRowWidgets(m_rows.back());
    return true;
}

// The signal handlers capture the row's widget and look the row up when they run. A captured Row
// reference would go stale, because adding or removing rows can move the others in memory. The
// lookup also means a handler sees the current property after LoadCriteria has swapped it.
void CSearchAdvancedDlg::AddRowWidgets(Row& row)
{
    // The field and its remove button on one line, the operator and values below.
    row.widget = new QWidget(this);
    auto* grid = new QGridLayout(row.widget);
    grid->setContentsMargins(0, 2, 0, 2);
    grid->addWidget(new QLabel(QString::fromStdU16String(row.property->GetDisplayName()), row.widget), 0, 0, 1, 2);
    auto* remove = new QPushButton(SearchText(kRemoveCriterionText), row.widget);
    grid->addWidget(remove, 0, 2);
    row.operators = new QComboBox(row.widget);
    std::u16string longest;
    // The combo is filled before its signal is connected further down, so building a row does not
    // count as a change by the user. The longest text is handed back too, but this form does not
    // use it.
    row.property->FillOperatorCombo(row.operators, longest);
    grid->addWidget(row.operators, 1, 0);
    row.lower = new QLineEdit(row.widget);
    row.upper = new QLineEdit(row.widget);
    auto* values = new QHBoxLayout;
    values->addWidget(row.lower, 1);
    // "and" between the two values of a range.
    row.between = new QLabel(SearchText(kBetweenText), row.widget);
    values->addWidget(row.between);
    values->addWidget(row.upper, 1);
    grid->addLayout(values, 1, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    // Dates and fractions have editors of their own beside the typed text.
    const bool list = dynamic_cast<CListSearchProperty*>(row.property.get()) != nullptr;
    if (list) {
        // The names of the chosen values, picked in their dialog only.
        row.lower->setReadOnly(true);
    }
    if (list || dynamic_cast<CDateSearchProperty*>(row.property.get()) ||
        dynamic_cast<CRationalSearchProperty*>(row.property.get())) {
        auto* pick = new QPushButton(QStringLiteral("..."), row.widget);
        pick->setMaximumWidth(pick->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 12);
        values->addWidget(pick);
        connect(pick, &QPushButton::clicked, this, [this, widget = row.widget] {
            for (Row& r : m_rows)
                if (r.widget == widget)
                    EditValue(r);
        });
    }
    // The filter lets Return in either edit start the search, see eventFilter.
    for (QLineEdit* edit : {row.lower, row.upper})
        edit->installEventFilter(this);
    QWidget* widget = row.widget;
    // A yes/no criterion is edited in a combo box, with Yes at index 0 and No at index 1. The
    // lower edit is hidden but still exists, so code that works on every row can rely on it.
    if (dynamic_cast<CBooleanSearchProperty*>(row.property.get())) {
        row.yesNo = new QComboBox(row.widget);
        row.yesNo->addItem(SearchText(kYesText));
        row.yesNo->addItem(SearchText(kNoText));
        values->addWidget(row.yesNo, 1);
        row.lower->setVisible(false);
        connect(row.yesNo, &QComboBox::currentIndexChanged, this, [this, widget](int index) {
            for (Row& r : m_rows)
                if (r.widget == widget)
                    if (auto* yesNo = dynamic_cast<CBooleanSearchProperty*>(r.property.get())) {
                        yesNo->Value = index == 0;
                        m_changed = true;
                    }
        });
    }
    connect(row.operators, &QComboBox::currentIndexChanged, this, [this, widget](int) {
        for (Row& r : m_rows)
            if (r.widget == widget) {
                // The operator decides whether the upper edit is shown and which bound of a date
                // the lower edit stands for, so the values are shown anew after each change.
                r.property->SetOperator(r.operators->currentData().toInt());
                r.property->Normalize();
                ShowValues(r);
                m_changed = true;
            }
    });
    // The text is taken when editing ends, not at each keystroke, so half-typed numbers and dates
    // are not parsed and rewritten under the cursor.
    connect(row.lower, &QLineEdit::editingFinished, this, [this, widget] {
        for (Row& r : m_rows)
            if (r.widget == widget)
                TakeValue(r, false);
    });
    connect(row.upper, &QLineEdit::editingFinished, this, [this, widget] {
        for (Row& r : m_rows)
            if (r.widget == widget)
                TakeValue(r, true);
    });
    connect(remove, &QPushButton::clicked, this, [this, widget] { RemoveRow(widget); });
    m_rowsLayout->addWidget(row.widget);
    ShowValues(row);
}

// Copies the property's values into the widgets. The signals of the edits are blocked meanwhile,
// and the upper edit with its "and" label is visible only for the between operator.
void CSearchAdvancedDlg::ShowValues(Row& row)
{
    CSearchProperty* property = row.property.get();
    const bool between = property->GetOperator() == kOpBetween;
    auto show = [](QLineEdit* edit, const std::u16string& text) {
        const QSignalBlocker quiet(edit);
        edit->setText(QString::fromStdU16String(text));
    };
    std::u16string lower;
    std::u16string upper;
    if (auto* number = dynamic_cast<CIntSearchProperty*>(property)) {
        lower = number->FormatValue(false);
        upper = number->FormatValue(true);
    } else if (auto* real = dynamic_cast<CDoubleSearchProperty*>(property)) {
        lower = real->FormatValue(false);
        upper = real->FormatValue(true);
    } else if (auto* date = dynamic_cast<CDateSearchProperty*>(property)) {
        // With a single bound only the lower edit is visible. For "at most" that bound is the
        // upper one, so the lower edit shows the upper date; TakeValue makes the same switch when
        // it reads the text back.
        lower = date->FormatValue(property->GetOperator() == kOpAtMost);
        upper = date->FormatValue(true);
    } else if (auto* fraction = dynamic_cast<CRationalSearchProperty*>(property)) {
        fraction->FormatValue(lower, false);
        fraction->FormatValue(upper, true);
    } else if (auto* text = dynamic_cast<CStringSearchProperty*>(property)) {
        lower = text->Text;
    } else if (auto* yesNo = dynamic_cast<CBooleanSearchProperty*>(property)) {
        // This text sits in the hidden edit. It matches what TakeValue reads, where empty text or
        // "0" means No.
        lower = yesNo->Value ? u"1" : u"0";
    } else if (dynamic_cast<CListSearchProperty*>(property)) {
        lower = ListValueText(*static_cast<CListSearchProperty*>(property));
    }
    show(row.lower, lower);
    show(row.upper, upper);
    row.upper->setVisible(between);
    row.between->setVisible(between);
    if (row.yesNo) {
        // Without the blocker, setting the index would run the handler that marks the form as
        // changed.
        const QSignalBlocker quiet(row.yesNo);
        const auto* yesNo = static_cast<CBooleanSearchProperty*>(property);
        row.yesNo->setCurrentIndex(yesNo->Value ? 0 : 1);
        row.lower->setVisible(false);
    }
}

// Opens the dialog that suits the property: a time range, a lookup list or a fraction. Cancelling
// returns before anything is altered, so the value and m_changed stay as they were. Other property
// types have no dialog and return at once.
void CSearchAdvancedDlg::EditValue(Row& row)
{
    if (auto* date = dynamic_cast<CDateSearchProperty*>(row.property.get())) {
        CSelectTimeRangeDlg dialog(date->GetOperator(), date->From, date->To, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        // The dialog also chooses the kind of range, which becomes the operator. An end that is
        // not valid in the dialog leaves the property's old date in place.
        date->SetOperator(dialog.GetKind());
        if (dialog.GetStart().valid)
            date->From = dialog.GetStart();
        if (dialog.GetEnd().valid)
            date->To = dialog.GetEnd();
    } else if (auto* list = dynamic_cast<CListSearchProperty*>(row.property.get())) {
        // The dialog works with 64-bit identifiers while the property stores 32-bit ones, so the
        // selection is copied out here and narrowed again below.
        std::vector<std::int64_t> chosen(list->Items.begin(), list->Items.end());
        bool picked = false;
        if (LookupPickerSlot()) {
            picked = LookupPickerSlot()(list->LookupListID, chosen);
        } else {
            CMultiSelectionDlg dialog(m_browser ? m_browser->GetDataManager() : nullptr, list->LookupListID, chosen, this);
            picked = dialog.DoModal() == IDOK;
        }
        if (!picked)
            return;
        // The new choice replaces the old one entirely; accepting with nothing chosen leaves the
        // criterion empty, and HasNoValue then reports it.
        list->Items.clear();
        // Item identifiers are stored as 32 bits; others cannot be one of the list's.
        for (std::int64_t id : chosen)
            if (id > 0 && id <= static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max()))
                list->Items.push_back(static_cast<std::uint32_t>(id));
    } else if (auto* fraction = dynamic_cast<CRationalSearchProperty*>(row.property.get())) {
        CSearchRationalDlg dialog(fraction->Value.numerator, fraction->Value.denominator, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        const SavedSearchRational value = dialog.GetValue();
        // The dialog edits one fraction, which goes to the lower value; the upper value of a range
        // is typed.
        fraction->SetValue(value.numerator, value.denominator, false);
    } else {
        return;
    }
    row.property->Normalize();
    std::u16string longest;
    // The date dialog may have changed the operator, so the combo is refilled along with the
    // values.
    row.property->FillOperatorCombo(row.operators, longest);
    ShowValues(row);
    m_changed = true;
}

// Parses the text of one edit into the property and shows the result again, so the user sees the
// value as it was understood. List properties have no branch, as their edit is read-only and their
// names are simply redrawn.
void CSearchAdvancedDlg::TakeValue(Row& row, bool upper)
{
    CSearchProperty* property = row.property.get();
    const std::u16string text = (upper ? row.upper : row.lower)->text().trimmed().toStdU16String();
    if (auto* number = dynamic_cast<CIntSearchProperty*>(property)) {
        number->SetValueFromText(text, upper);
    } else if (auto* real = dynamic_cast<CDoubleSearchProperty*>(property)) {
        real->SetValueFromText(text, upper);
    } else if (auto* date = dynamic_cast<CDateSearchProperty*>(property)) {
        date->ParseValue(text, upper || property->GetOperator() == kOpAtMost);
    } else if (auto* fraction = dynamic_cast<CRationalSearchProperty*>(property)) {
        std::int32_t numerator = 0;
        std::int32_t denominator = 0;
        // A refused fraction leaves the old value, and ShowValues below puts it back into the
        // edit. With "1/0" typed over 1/250, the property keeps 1/250.
        if (ParseRational(text, numerator, denominator))
            fraction->SetValue(numerator, denominator, upper);
    } else if (auto* words = dynamic_cast<CStringSearchProperty*>(property)) {
        words->Text = text;
    } else if (auto* yesNo = dynamic_cast<CBooleanSearchProperty*>(property)) {
        yesNo->Value = !(text.empty() || text == u"0");
    }
    property->Normalize();
    ShowValues(row);
    m_changed = true;
}

// Joins the names of the chosen items in the order they were chosen, with the separator from the
// resources and a space. The catalogue is asked only when something is chosen. If no name is
// found, the text for "no value" is returned, so the edit is not left blank.
std::u16string CSearchAdvancedDlg::ListValueText(const CListSearchProperty& list) const
{
    std::vector<MetadataLookupItem> items;
    CDataManager* data = m_browser ? m_browser->GetDataManager() : nullptr;
    CCatalogAccess* catalog = data ? data->GetCatalogGateway() : nullptr;
    if (!list.Items.empty() && catalog)
        catalog->GetLookupListItemList(list.LookupListID, items);
    std::u16string text;
    const std::u16string join = orquil::lang::LoadString(kListJoinText) + u" ";
    for (std::uint32_t id : list.Items) {
        // A value the list no longer has is left out.
        const auto item = std::find_if(items.begin(), items.end(),
                                       [id](const MetadataLookupItem& each) { return each.itemId == id; });
        if (item == items.end())
            continue;
        if (!text.empty())
            text += join;
        text += item->value;
    }
    return text.empty() ? orquil::lang::LoadString(kNoValueText) : text;
}

void CSearchAdvancedDlg::SetLookupPicker(LookupPicker picker)
{
    LookupPickerSlot() = std::move(picker);
}

// An index outside the rows is ignored.
void CSearchAdvancedDlg::EditRowValue(int row)
{
    if (row >= 0 && row < static_cast<int>(m_rows.size()))
        EditValue(m_rows[static_cast<std::size_t>(row)]);
}

// Returns what the user sees: the combo text for a yes/no row, whose edit is hidden, otherwise the
// lower edit. A bad index gives an empty string.
std::u16string CSearchAdvancedDlg::GetRowValueText(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || !m_rows[static_cast<std::size_t>(row)].lower)
        return {};
    const Row& shown = m_rows[static_cast<std::size_t>(row)];
    if (shown.yesNo)
        return shown.yesNo->currentText().toStdU16String();
    return shown.lower->text().toStdU16String();
}

QComboBox* CSearchAdvancedDlg::GetRowYesNo(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return nullptr;
    return m_rows[static_cast<std::size_t>(row)].yesNo;
}

// Finds the row by its widget, the one handle that stays the same while other rows come and go.
// Row references and iterators held by the caller must not be used afterwards.
void CSearchAdvancedDlg::RemoveRow(QWidget* widget)
{
    auto it = std::find_if(m_rows.begin(), m_rows.end(), [widget](const Row& row) { return row.widget == widget; });
    if (it == m_rows.end())
        return;
    // The call can come from the remove button, which is a child of this widget. Deleting the
    // widget at once would destroy the button while its clicked signal is still running.
    it->widget->deleteLater();
    m_rows.erase(it);
    m_changed = true;
}

// Turns the rows into query phrases and returns false when the user backs out. Phrases are added
// from the last row to the first, the reverse of the order on screen.
bool CSearchAdvancedDlg::FillRequest(SearchUpdatedUT& request)
{
    // The list takes over the phrases released into it below, so RemoveAll and the request's own
    // end free them.
    request.m_phrases.SetOwnsItems(true);
    // From the last row to the first: a row the user leaves out goes without disturbing the visit.
    for (std::size_t index = m_rows.size(); index-- > 0;) {
        Row& row = m_rows[index];
        if (HasNoValue(*row.property)) {
            std::u16string text = orquil::lang::LoadString(kEmptyCriterionQuestion);
            // The two characters of the placeholder are replaced by the field's name. A text
            // without the placeholder is shown unchanged.
            if (const std::size_t at = text.find(u"%s"); at != std::u16string::npos)
                text.replace(at, 2, row.property->GetDisplayName());
            // Yes searches with the empty criterion as it is, No removes the row and goes on, and
            // Cancel or closing the box stops the search.
            const int answer = SearchMessageBox(this, text, MB_YESNOCANCEL | MB_ICONQUESTION);
            if (answer == IDNO) {
                // The row reference is dead after this call, so the loop has to move on without
                // touching it.
                RemoveRow(row.widget);
                continue;
            }
            if (answer != IDYES) {
                // Phrases of the rows already visited are dropped, so the caller does not get half
                // a request. The user is then taken to the empty criterion: a list opens its
                // dialog, because its edit is read-only, and other rows get the focus.
                request.m_phrases.RemoveAll();
                if (dynamic_cast<CListSearchProperty*>(row.property.get()))
                    EditValue(row);
                else if (row.lower)
                    row.lower->setFocus();
                return false;
            }
        }
        // A criterion that cannot make its phrase (a fraction left without a denominator) asks for nothing.
        auto phrase = std::make_unique<CDBQueryPhraseRec>();
        if (row.property->AddToPhrase(*phrase))
            request.m_phrases.Add(phrase.release());
    }
    return true;
}

// Only text and list criteria can be empty. Text counts as empty when it splits into no values.
// Numbers, dates, fractions and yes/no values are never asked about.
bool CSearchAdvancedDlg::HasNoValue(const CSearchProperty& property)
{
    if (const auto* text = dynamic_cast<const CStringSearchProperty*>(&property))
        return CStringSearchProperty::SplitValues(text->Text).empty();
    if (const auto* list = dynamic_cast<const CListSearchProperty*>(&property))
        return list->Items.empty();
    return false;
}

// Appends to the record's criteria without clearing them first, and leaves out properties that
// yield no criterion. The form counts as unchanged afterwards.
void CSearchAdvancedDlg::StoreCriteria(SavedSearchState& record)
{
    for (const Row& row : m_rows)
        if (std::unique_ptr<SavedSearchAdvBase> criterion = row.property->ToCriterion())
            record.Criteria.push_back(std::move(criterion));
    m_changed = false;
}

// Replaces the rows with the record's criteria. Those whose field is unknown, whose data does not
// fit the property or whose field already has a row are skipped without a message, so the first
// criterion of a field wins.
void CSearchAdvancedDlg::LoadCriteria(const SavedSearchState& record)
{
    ClearCriteria();
    for (const auto& criterion : record.Criteria) {
        const MetadataField* field = FieldOfTag(criterion->Tag);
        // The criterion is read into a property of its own before a row is made, so one that
        // cannot be used leaves no empty row behind.
        std::unique_ptr<CSearchProperty> property = CreateSearchProperty(field);
        if (!property || !property->FromCriterion(*criterion))
            continue;
        if (!AddCriterion(field, false))
            continue;
        // AddCriterion built the row around a fresh default property. The loaded one takes its
        // place here, and the operator combo and edits must be filled again to match it.
        m_rows.back().property = std::move(property);
        m_rows.back().property->Normalize();
        std::u16string longest;
        m_rows.back().property->FillOperatorCombo(m_rows.back().operators, longest);
        ShowValues(m_rows.back());
    }
    // Reset after the loop, because refilling a connected operator combo can run the handler that
    // sets the flag.
    m_changed = false;
}

// Removes either all rows or just the row of the calendar's date field. Both choices leave the
// form marked as unchanged, even when no such row was found.
void CSearchAdvancedDlg::ClearCriteria(ClearChoice choice)
{
    if (choice == ClearChoice::All) {
        // The widgets are children of the form and would stay on screen if only the rows were
        // cleared.
        for (Row& row : m_rows)
            delete row.widget;
        m_rows.clear();
    } else {
        const std::int32_t tag = CalendarTag();
        auto it = std::find_if(m_rows.begin(), m_rows.end(),
                               [tag](const Row& row) { return row.property->GetFieldTag() == tag; });
        if (it != m_rows.end()) {
            delete it->widget;
            m_rows.erase(it);
        }
    }
    m_changed = false;
}

// Takes the date field from the calendar options and falls back to the capture date when there is
// no browser, no options or the lock yields nothing. The guard stays alive while the value is
// read.
std::int32_t CSearchAdvancedDlg::CalendarTag() const
{
    std::int32_t tag = kCaptureDateTag;
    if (COptions* options = m_browser ? m_browser->GetOptions() : nullptr) {
        auto group = options->GetCalendarViewOptions();
        auto guard = group.GetGuard();
        if (const CCalendarViewOptions* values = guard.Lock())
            tag = static_cast<std::int32_t>(values->CalendarTagName);
    }
    return tag;
}

// Copies the browser's calendar selection into the row of the calendar's date field, adding the
// row if needed. Without force this happens only when the view filter is limited by dates. An
// empty selection changes nothing, so an existing row keeps its dates.
void CSearchAdvancedDlg::TakeCalendarRange(bool force)
{
    const CViewFilter* scope = m_browser ? m_browser->GetViewFilter() : nullptr;
    if (!scope || (!force && !(scope->GetKind() & kScopeDates)))
        return;
    const std::vector<CCalendarDateRange>& ranges = scope->GetDateRanges();
    if (ranges.empty())
        return;
    const std::int32_t tag = CalendarTag();
    auto row = std::find_if(m_rows.begin(), m_rows.end(),
                            [tag](const Row& each) { return each.property->GetFieldTag() == tag; });
    if (row == m_rows.end()) {
        const MetadataField* field = FieldOfTag(tag);
        // A field that is unknown or does not hold a date and time gets no row, as the range could
        // not be stored in it.
        if (!field || field->GetType() != kFieldTypeDateTime || !AddCriterion(field, false))
            return;
        // The new row is the last one. The iterator has to be taken again, since adding to the
        // rows can invalidate the old one.
        row = std::prev(m_rows.end());
        m_changed = true;
    }
    auto* date = dynamic_cast<CDateSearchProperty*>(row->property.get());
    if (!date)
        return;
    // The ranges hold the catalogue's wall-clock times, whole seconds as the row shows them.
    auto endOf = [](const CCalendarDateRange& range, bool last) {
        FILETIME time{};
        last ? range.GetEnd(time) : range.GetStart(time);
        SearchDate value;
        FileTimeToSystemTimeOrZero(time, &value.time);
        value.time.wMilliseconds = 0;
        // A year of 0 marks a date that was not filled in, so it is not taken for a real bound.
        value.valid = value.time.wYear != 0;
        return value;
    };
    // One row holds one range, so it runs from the start of the first range to the end of the
    // last. Ranges of 1 to 3 May and 10 to 12 May become 1 to 12 May.
    date->From = endOf(ranges.front(), false);
    date->To = endOf(ranges.back(), true);
    date->SetOperator(kOpBetween);
    date->Normalize();
    // Refilling the combo would otherwise run the operator handler, which reads the operator back
    // from a partly filled combo and marks the form as changed.
    const QSignalBlocker quiet(row->operators);
    std::u16string longest;
    date->FillOperatorCombo(row->operators, longest);
    ShowValues(*row);
}

// Stores the criteria only if the form was changed; otherwise present is false and the criteria
// are left alone. Unlike StoreCriteria it does not reset m_changed, because keeping the state does
// not save the search.
void CSearchAdvancedDlg::SaveState(AdvancedSearchFormState& state)
{
    state.present = m_changed;
    if (!state.present)
        return;
    for (const Row& row : m_rows)
        if (std::unique_ptr<SavedSearchAdvBase> criterion = row.property->ToCriterion())
            state.criteria.Criteria.push_back(std::move(criterion));
}

void CSearchAdvancedDlg::RestoreState(const AdvancedSearchFormState& state)
{
    if (!state.present)
        return;
    LoadCriteria(state.criteria);
    // LoadCriteria resets the flag, so it is set again afterwards: a state is present only if the
    // form had changes when it was kept.
    m_changed = true;
}

// Handles Return and Enter for the value edits of the rows. Other keys and events go on to the
// base class.
bool CSearchAdvancedDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Return ends the edit and starts the search, as in the other forms.
            if (auto* edit = qobject_cast<QLineEdit*>(watched))
                Q_EMIT edit->editingFinished();
            if (m_sink)
                m_sink->PostAction(SearchAction::Start);
            // The key is used up here, so the edit does not handle it again and finish the same
            // edit twice.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
