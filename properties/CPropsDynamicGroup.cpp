/*
 * Shows the metadata fields of the selected entries as rows of a label and an editor, tracks what
 * the user changes and writes the changes to each entry. Rows can be put off: Rows() makes them on
 * first need, while RowsIfMade() lets layout and colouring pass over them. Values go first into
 * the row objects through the Show functions, and DoDataExchange then moves texts between rows and
 * windows. At apply, TakeSnapshot copies rows, pending preset values and date formats out of the
 * windows, and ApplyToEntry writes that copy to one entry at a time through the Commit functions.
 * Three signs run through all of it: italics mark a note instead of a value, a "*" keeps each
 * entry's own value, and a partial list value is one that some of the entries hold.
 */
#include "properties/CPropsDynamicGroup.h"

#include "browser/IBrowser.h"
#include "core/LocaleFormat.h"
#include "core/TextCodecs.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CKeywordManager.h"
#include "filemodel/MetadataTemplate.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataValue.h"
#include "options/COptions.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/base/WinMath.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowMessages.h"
#include "ui/CtlColor.h"
#include "ui/controls/CZELButtonST.h"
#include "ui/edits/CFlatComboBox.h"
#include "ui/edits/CZELMultiLineEdit.h"
#include "properties/editors/CDBDateTimeCtrl.h"
#include "properties/editors/CMultiValueOwner.h"
#include "properties/editors/CMultiValuePickerDialog.h"
#include "properties/CPropsGroupContainer.h"
#include "properties/CPropsScrollingWnd.h"
#include "properties/PaneColours.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPalette>
#include <QScreen>

#include <algorithm>
#include <optional>
#include <charconv>
#include <initializer_list>
#include <utility>
#include <set>

using orquil::props::SchemeQColor;

namespace {

constexpr UINT kGroupMultipleValuesString = 748;
constexpr UINT kGroupNotAvailableString = 22184;
// Label of the second last item of a filled list row. Choosing it writes nothing, so each entry
// keeps its own value; see CommitListValue.
constexpr UINT kListKeepValuesString = 349;
// Label of the last item of a filled list row. Choosing it writes lookup item 0 to the field.
constexpr UINT kListNoValueString = 110;
// The merged text of this list field is shown as plain text with its partial values marked
// separately, while other merged lists are loaded as rich text.
constexpr METADATA_TAG kGroupIptcKeywordsTag = 488;
constexpr int kGroupPickerWidth = 19;
// Value column width in pixels below which ValuesHaveRoom says no and row heights are left as they
// are.
constexpr int kMinimumFittedValueWidth = 40;

using RoleColour = std::pair<QPalette::ColorRole, QColor>;

/// Gives the widget the colours unless it holds them already: setting a palette walks the
/// widget's subtree, and the groups set theirs on every move of the selection.
void SetColours(QWidget& widget, std::initializer_list<RoleColour> colours)
{
    const QPalette& current = widget.palette();
    bool held = true;
    // All three colour groups have to match, because setColor(role, colour) below writes all
    // three. A brush that is merely inherited fails isBrushSet and is set explicitly.
    for (const auto& [role, colour] : colours)
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            held = held && current.isBrushSet(group, role) && current.brush(group, role) == QBrush(colour);
    if (held)
        return;
    QPalette palette = current;
    for (const auto& [role, colour] : colours)
        palette.setColor(role, colour);
    widget.setPalette(palette);
}

// The editors' picker, editing the request's values in place rather than writing the files: the
// group writes them itself at apply.
int RunMultiValuePicker(PropsValuePickerRequest& request)
{
    CMultiValuePickerDialog picker(request.frame, request.entries, 0, request.tag, request.parent, request.owner,
                                   request.title, request.data, request.assigned);
    const int result = static_cast<int>(picker.DoModal());
    // A cancelled dialog leaves the result text untouched, so the caller must look at the return
    // value before using it.
    if (result == IDOK)
        request.resultText = picker.GetResultText();
    return result;
}

// Holds the one picker shared by all groups. It starts as the real dialog, and SetPropsValuePicker
// can put another function in its place.
PropsValuePicker& ValuePicker()
{
    static PropsValuePicker picker = RunMultiValuePicker;
    return picker;
}

std::u16string Str(UINT id)
{
    return orquil::lang::LoadString(id);
}

QString Q(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

// Strips spaces, tabs, carriage returns and line feeds from both ends and keeps the inner ones: "
// a b \r\n" gives "a b". A text of nothing else gives an empty string, since the second loop stops
// at begin.
std::u16string Trimmed(std::u16string_view text)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t' || text[begin] == u'\r' || text[begin] == u'\n'))
        ++begin;
    while (end > begin &&
           (text[end - 1] == u' ' || text[end - 1] == u'\t' || text[end - 1] == u'\r' || text[end - 1] == u'\n'))
        --end;
    return std::u16string(text.substr(begin, end - begin));
}

// The space between rows: 4 pixels at 96 dpi, scaled to the primary screen, so 144 dpi gives 4 *
// 144 / 96 = 6. It is worked out on the first call and kept for the life of the process, so a
// later change of screen resolution has no effect on it.
int Gap()
{
    static const int gap = [] {
        const QScreen* screen = QApplication::primaryScreen();
        const int dpi = screen ? static_cast<int>(screen->logicalDotsPerInchX()) : 96;
        return MulDiv(4, dpi, 96);
    }();
    return gap;
}

// Limits the dates handed to the date control. A SYSTEMTIME of all zeros fails on its year, which
// is how SetFieldValue turns an empty time into "no date".
bool IsValidShownDate(const SYSTEMTIME& time)
{
    return time.wYear >= 1701 && time.wYear <= 2399 && time.wMonth <= 12 && time.wDay < 32;
}

/// The label tooltips of the IPTC and catalogue keyword fields.
UINT TooltipStringOf(METADATA_TAG tag)
{
    // Pairs of field tag and string id. A tag that is absent yields 0, which BuildRowWindows takes
    // as "no tooltip".
    static const std::map<METADATA_TAG, UINT> tips{
        {22, 382},  {482, 380}, {488, 365}, {490, 370}, {494, 372}, {495, 373}, {496, 362}, {497, 369},
        {498, 366}, {499, 374}, {500, 375}, {501, 376}, {502, 363}, {503, 371}, {504, 353}, {505, 381},
        {506, 377}, {507, 378}, {508, 364}, {509, 368}, {510, 367}, {511, 379}, {512, 356}, {513, 354},
        {514, 355}, {515, 357}, {516, 358}, {517, 359}, {518, 360}, {519, 361}};
    const auto found = tips.find(tag);
    return found == tips.end() ? 0 : found->second;
}

// Kept in a date row's shownTime while the control shows no date. It must differ from the FILETIME
// 0, which is what a cleared field is written as.
constexpr FILETIME kGroupNoShownTime{0xFFFFFFFFu, 0xFFFFFFFFu};

} // namespace

// One writable table for the whole process, indexed by tag. The index operator does not check its
// argument, so a tag has to be tested against 0 and kMetadataTagCount first, as FindRowByTag and
// AddFieldRow do.
std::array<PropsFieldRow, kMetadataTagCount>& PropsFieldRowTable()
{
    static std::array<PropsFieldRow, kMetadataTagCount> table;
    return table;
}

// Looks the tag up on either side of the pairs, so the relation works in both directions. -1 means
// the field has no partner.
METADATA_TAG LinkedPartnerTag(METADATA_TAG tag)
{
    for (const auto& [exif, iptc] : kLinkedFieldPairs) {
        if (tag == exif)
            return iptc;
        if (tag == iptc)
            return exif;
    }
    return -1;
}

// An empty function brings back the real dialog, so the stored picker stays callable.
void SetPropsValuePicker(PropsValuePicker picker)
{
    ValuePicker() = picker ? std::move(picker) : PropsValuePicker(RunMultiValuePicker);
}

// ---- Construction and rows ----

CPropsDynamicGroup::CPropsDynamicGroup(IPropsGroupOwner* owner, CDataManager* data, QWidget* ownerWidget)
    : CPropsGroup(ownerWidget), m_ownerTab(owner), m_data(data), m_multipleValuesText(Str(kGroupMultipleValuesString)),
      m_notAvailableText(Str(kGroupNotAvailableString))
{
    CreateHandle({}, {}, this);
    InitLineHeight();
    // Lets Qt paint the group with the Window colour of its palette, the one RefreshColours sets.
    setAutoFillBackground(true);
}

// The rows go while the group is still whole, with their event filters taken off first; the window
// handle goes last.
CPropsDynamicGroup::~CPropsDynamicGroup()
{
    RemoveAllRows();
    DestroyHandle();
}

// The splitter exists only after this has succeeded, which is why the layout code tests m_splitter
// for null.
BOOL CPropsDynamicGroup::CreateGroup(QWidget* container)
{
    if (!Create(container))
        return FALSE;
    m_splitter = new CSplitterControl(this);
    m_splitter->Create(QRect(0, 0, 6, 100), this);
    m_splitter->setProperty("controlId", kSplitterId);
    m_splitter->onMoved = [this](int position) { OnSplitterMoved(position); };
    m_splitter->show();
    RefreshColours();
    return TRUE;
}

const CPropsDynamicGroup::RowTable& CPropsDynamicGroup::Rows() const
{
    if (m_rowsDeferred) {
        // The groups are never const objects; a reader of the rows sees them made.
        auto* self = const_cast<CPropsDynamicGroup*>(this);
        // The flag has to fall before the build. Each row being built asks for the height of the
        // rows so far, through BuildRowWindows and GetRowsHeight, and so comes back into Rows();
        // with the flag still set the build would start again inside itself.
        self->m_rowsDeferred = false;
        self->BuildDeferredRows();
    }
    return m_rows;
}

// For work that matters only to existing windows, such as layout, colours and edit state. While
// the rows are put off it answers with an empty table, so the caller's loop does nothing and no
// window is made.
const CPropsDynamicGroup::RowTable& CPropsDynamicGroup::RowsIfMade() const
{
    static const RowTable none;
    return m_rowsDeferred ? none : Rows();
}

// Lets a question about a tag be answered with no while the rows are still put off, without making
// them. True means the tag surely has no row here; false means the rows themselves must be
// searched, and it is also the answer once they are made.
bool CPropsDynamicGroup::IsTagOutsidePutOffRows(METADATA_TAG tag) const
{
    if (!m_rowsDeferred)
        return false;
    if (tag < 0 || tag >= kMetadataTagCount)
        return true;
    // The tag's control id must lead back to the same tag in m_controlTags, or it belongs to
    // another field or to none of this group's.
    const auto known = m_controlTags.find(PropsFieldRowTable()[static_cast<std::size_t>(tag)].controlId);
    return known == m_controlTags.end() || known->second != tag;
}

CPropsControl* CPropsDynamicGroup::FindRowById(int controlId) const
{
    const std::map<unsigned, CPropsControl*>& byId = Rows().byId;
    const auto found = byId.find(static_cast<unsigned>(controlId));
    return found == byId.end() ? nullptr : found->second;
}

CPropsControl* CPropsDynamicGroup::FindRowByTag(METADATA_TAG tag) const
{
    if (tag < 0 || tag >= kMetadataTagCount || IsTagOutsidePutOffRows(tag))
        return nullptr;
    CPropsControl* row = FindRowById(PropsFieldRowTable()[static_cast<std::size_t>(tag)].controlId);
    // The control id alone is not proof: the row found under it must also carry the tag asked for.
    return row && row->GetFieldTag() == tag ? row : nullptr;
}

CPropsControl* CPropsDynamicGroup::RowOfWidget(const QObject* widget) const
{
    // Only the value windows of rows made are watched.
    for (const auto& row : Rows().list) {
        // A focus event can come from a child inside the value window, so descendants count as the
        // row too.
        if (row->GetValueWnd() &&
            (row->GetValueWnd() == widget || row->GetValueWnd()->isAncestorOf(qobject_cast<const QWidget*>(widget))))
            return row.get();
    }
    return nullptr;
}

void CPropsDynamicGroup::RemoveAllRows()
{
    // A focused control going away reports its focus loss: not to a row half destroyed. Rows put
    // off have no windows, and are not made only to go.
    for (const auto& row : m_rows.list)
        if (QWidget* value = row->GetValueWnd())
            value->removeEventFilter(this);
    // The id map holds plain pointers to rows the list owns, so it is emptied before the list
    // destroys them. The widest label starts from 0 again and is measured anew as rows are added.
    m_rows.byId.clear();
    m_rows.list.clear();
    m_widestLabel = 0;
}

int CPropsDynamicGroup::GetRowsHeight() const
{
    return HeightOf(Rows());
}

// Rows are stacked in list order, so the last one gives the total. QRect::bottom() is the last
// pixel inside, hence the + 1: a value at y 40 with height 24 has bottom() 63, ends at 64, and
// with a gap of 4 the height is 68. The label counts as well, because it can reach lower than the
// value.
int CPropsDynamicGroup::HeightOf(const RowTable& rows) const
{
    if (rows.list.empty())
        return 0;
    const CPropsControl& last = *rows.list.back();
    int bottom = last.label ? last.label->geometry().bottom() + 1 : 0;
    if (QWidget* value = last.GetValueWnd())
        bottom = std::max(bottom, value->geometry().bottom() + 1);
    return bottom + Gap();
}

// Makes the row that suits the field's edit kind: 1 a date, 3 a rich list edit, 0 a plain edit or
// a drop-down list. An unknown field or another kind adds no row and reports nothing.
void CPropsDynamicGroup::AddFieldRow(METADATA_TAG tag)
{
    CMetadataHandler* handler = m_data ? m_data->GetMetadataHandler() : nullptr;
    const MetadataField* field = handler && tag >= 0 && tag < kMetadataTagCount ? handler->GetField(tag) : nullptr;
    if (!field)
        return;
    const PropsFieldRow& record = PropsFieldRowTable()[static_cast<std::size_t>(tag)];
    const BOOL readOnly = field->IsReadOnly() ? TRUE : FALSE;
    std::unique_ptr<CPropsValueControl> row;
    switch (field->GetEditKind()) {
    case 1: row = std::make_unique<CPropsDateTimeControl>(tag, readOnly); break;
    case 3: row = std::make_unique<CPropsRichEditControl>(tag, readOnly); break;
    case 0:
        // Three single-choice lookup fields get a drop-down list. Every other field of edit kind
        // 0, other lookup lists included, gets a text edit.
        if (field->GetType() == kFieldTypeSingleLookupList && (tag == 484 || tag == 485 || tag == 493))
            row = std::make_unique<CPropsComboBoxControl>(tag, readOnly);
        else
            row = std::make_unique<CPropsEditControl>(tag, field->GetType(), readOnly);
        break;
    default: return;
    }
    row->lineHeight = GetLineHeight();
    // The windows are built before the row joins the list, because their y comes from the height
    // of the rows already there. Counted in, the unfinished row would be the last one and spoil
    // that height.
    BuildRowWindows(*row, *field, record);
    m_rows.byId[static_cast<unsigned>(record.controlId)] = row.get();
    m_rows.list.push_back(std::move(row));
}

void CPropsDynamicGroup::BuildRowWindows(CPropsValueControl& row, const MetadataField& field,
                                         const PropsFieldRow& record)
{
    const int y = GetRowsHeight();
    // The group may have no real width yet. At least 40 pixels beyond the label column are
    // assumed, which leaves the value 40 - 10 - 1 = 29 pixels; later resizes correct it.
    const int clientWidth = std::max(width(), m_shownLabelSpace + 40);
    const int lineHeight = GetLineHeight();
    row.label = new QLabel(Q(field.Name()), this);
    row.label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    row.label->setGeometry(0, y + 2, m_shownLabelSpace, lineHeight);
    row.label->setFont(GetGroupFont());
    row.label->setProperty("controlId", -1);
    if (const UINT tip = TooltipStringOf(row.tag);
        tip != 0 && (row.GetKind() == kRowEdit || row.GetKind() == kRowRichEdit))
        row.label->setToolTip(Q(Str(tip)));
    row.label->show();

    // Ten pixels separate label and value and one is left at the right edge: with a label space of
    // 100 and a width of 300 the value starts at 110 and is 189 wide. The extra 4 in height are
    // the frame around one line.
    const QRect valueRect(m_shownLabelSpace + 10, y, clientWidth - 1 - (m_shownLabelSpace + 10), lineHeight + 4);
    const COLORREF fieldColour = GetSchemeColor(kValueFieldColour);
    QWidget* value = nullptr;
    switch (row.GetKind()) {
    case kRowEdit: {
        auto& edit = static_cast<CPropsEditControl&>(row);
        edit.edit = new CZELMultiLineEdit(this, record.controlId);
        edit.edit->SetBorderColor(fieldColour);
        if (record.maxLength > 0)
            edit.edit->SetLimitText(record.maxLength);
        edit.edit->setReadOnly(row.fieldReadOnly);
        // The row grows to its lines (FitHeight), so there is nothing to scroll; the frame is the
        // whole inset, as line height x lines + 4 counts it.
        edit.edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit.edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit.edit->document()->setDocumentMargin(0);
        edit.edit->setTabChangesFocus(true);
        if (edit.owner)
            edit.owner->ReloadLookupList(m_data);
        // The handler keeps the control id and not the row, so each change looks the row up again.
        edit.edit->onUserChange = [this, id = record.controlId] { OnValueChanged(id); };
        value = edit.edit;
        break;
    }
    case kRowRichEdit: {
        auto& rich = static_cast<CPropsRichEditControl&>(row);
        if (rich.hasPicker) {
            rich.picker = new CZELButtonST(this);
            rich.picker->setText(QStringLiteral("..."));
            // The button's id is the row's id moved up by m_lastControlId, and PickValues
            // subtracts the same amount: with a last id of 200, row 150 gets button 350, and 350 -
            // 200 leads back to row 150.
            rich.picker->setProperty("controlId", m_lastControlId + record.controlId);
            rich.picker->setGeometry(clientWidth - kGroupPickerWidth, y, kGroupPickerWidth, lineHeight + 4);
            rich.picker->SetButtonColors(fieldColour, GetSchemeColor(orquil::props::kEditText), fieldColour,
                                         GetSchemeColor(kButtonHighlight), FALSE);
            rich.picker->SetShaded(FALSE, FALSE);
            connect(rich.picker, &QAbstractButton::clicked, this,
                    [this, id = m_lastControlId + record.controlId] { PickValues(id); });
            rich.picker->show();
        }
        rich.richEdit = new CPropsRichEditControl::CPropsMultiValueRichEditCtrl(this);
        rich.richEdit->setProperty("controlId", record.controlId);
        rich.richEdit->tag = row.tag;
        // The edit is given a plain pointer; the row goes on owning the lookup owner.
        rich.richEdit->SetValueSource(rich.owner.get());
        rich.richEdit->SetBorderColor(fieldColour);
        rich.richEdit->setReadOnly(row.fieldReadOnly);
        rich.richEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        rich.owner->ReloadLookupList(m_data);
        rich.richEdit->onUserChange = [this, id = record.controlId] { OnValueChanged(id); };
        value = rich.richEdit;
        break;
    }
    case kRowDateTime: {
        auto& date = static_cast<CPropsDateTimeControl&>(row);
        date.dateTime = new CDBDateTimeCtrl(this, record.controlId);
        date.dateTime->SetBorderColor(fieldColour);
        if (row.fieldReadOnly) {
            date.dateTime->SetReadOnly(TRUE);
            date.dateTime->setEnabled(false);
        }
        value = date.dateTime;
        break;
    }
    case kRowComboBox: {
        auto& list = static_cast<CPropsComboBoxControl&>(row);
        list.list = new CFlatComboBox(this, record.controlId);
        FillListRow(list, field);
        list.list->setEnabled(!row.fieldReadOnly);
        // activated() is sent when the user picks an item, not when code changes the selection, so
        // showing a value does not count as an edit. It is also sent when the same item is picked
        // again, which OnValueChanged sorts out by comparing indexes.
        connect(list.list, QOverload<int>::of(&QComboBox::activated), this,
                [this, id = record.controlId](int) { OnValueChanged(id); });
        value = list.list;
        break;
    }
    default: break;
    }
    if (!value)
        return;
    value->setProperty("controlId", record.controlId);
    value->setFont(GetGroupFont());
    value->setGeometry(valueRect);
    // Brings the focus changes of the value window to eventFilter. RemoveAllRows takes the filter
    // off again before the window goes.
    value->installEventFilter(this);
    value->show();
    if (row.GetKind() == kRowRichEdit)
        PlacePicker(static_cast<CPropsRichEditControl&>(row));
    const QFontMetrics metrics(row.label->font());
    // SetLabelSpace uses this as the home position of the splitter.
    m_widestLabel = std::max(m_widestLabel, metrics.horizontalAdvance(row.label->text()));
}

void CPropsDynamicGroup::FillListRow(CPropsComboBoxControl& row, const MetadataField& field)
{
    CMetadataHandler* handler = m_data ? m_data->GetMetadataHandler() : nullptr;
    IMetadataCatalog* catalog = handler ? handler->GetCatalog() : nullptr;
    std::vector<MetadataLookupItem> items;
    // No readable lookup list leaves the list without items, not even the last two.
    if (!catalog || field.GetLookupListID() == 0 || !catalog->GetLookupListItems(field.GetLookupListID(), items))
        return;
    for (const MetadataLookupItem& item : items)
        row.list->addItem(Q(item.value));
    // These two must stay last and in this order, because other code finds them by counting from
    // the end. With three lookup items the count is 5, "keep" is index 3 (count - 2) and "no
    // value" is index 4 (count - 1); see OnValueChanged, ApplyPreset and CommitListValue.
    row.list->addItem(Q(Str(kListKeepValuesString)));
    row.list->addItem(Q(Str(kListNoValueString)));
    // A combo box selects its first item as soon as one is added, so the selection is taken back
    // until a value is shown.
    row.list->setCurrentIndex(-1);
}

// Adds a title above the value column. It has no value window, and that is how the loops over the
// rows tell it from a field.
void CPropsDynamicGroup::AddHeadingRow(UINT stringId)
{
    auto row = std::make_unique<CPropsLabelControl>();
    row->lineHeight = GetLineHeight();
    const int clientWidth = std::max(width(), m_shownLabelSpace + 40);
    row->label = new QLabel(Q(Str(stringId)), this);
    row->label->setProperty("controlId", -1);
    row->label->setFont(GetGroupFont());
    row->label->setGeometry(m_shownLabelSpace + 10, GetRowsHeight(), clientWidth - 1 - (m_shownLabelSpace + 10), GetLineHeight());
    row->label->show();
    // All headings share this one key, so the map knows just the last of them; the list holds
    // every one.
    m_rows.byId[kHeadingKey] = row.get();
    m_rows.list.push_back(std::move(row));
}

// ---- Layout ----

void CPropsDynamicGroup::PlacePicker(CPropsRichEditControl& row)
{
    QWidget* value = row.richEdit;
    if (!value)
        return;
    const int clientWidth = width();
    const int left = m_shownLabelSpace + 10;
    if (!row.picker) {
        value->setGeometry(left, value->y(), std::max(0, clientWidth - left), value->height());
        return;
    }
    const int buttonX = clientWidth - row.picker->width();
    // When the label column leaves no room for both, the button is hidden and the value takes
    // whatever width remains, down to 0.
    if (left > buttonX - 1) {
        value->setGeometry(left, value->y(), std::max(0, clientWidth - left), value->height());
        row.picker->hide();
    } else {
        // Ends the value one pixel before the button. With a group width of 300, a button of 19
        // and a label space of 100, the button stands at 281 and the value runs from 110 with
        // width 300 - 19 - 100 - 11 = 170, up to 280.
        value->setGeometry(left, value->y(), clientWidth - row.picker->width() - m_shownLabelSpace - 11, value->height());
        row.picker->move(buttonX, value->y());
        row.picker->resize(row.picker->width(), value->height());
        row.picker->show();
    }
}

void CPropsDynamicGroup::SetLabelSpace(int width, BOOL initSplitter, BOOL moveSplitter)
{
    if (initSplitter && m_splitter) {
        m_splitter->minimumPosition = 0;
        m_splitter->maximumPosition = width + 2;
        m_splitter->SetHomePosition(m_widestLabel + 2);
    }
    // The wanted width is kept apart from the shown one, so a group that was narrow for a while
    // can return to it. Either flag marks the width as set by the program and open to limiting;
    // with both off it is the user's own and stays as given.
    m_labelSpace = width;
    m_labelSpaceAutomatic = initSplitter || moveSplitter;
    width = ShownLabelSpace();
    // Has to be stored before the loop below, because PlacePicker reads the shown label space from
    // the member. From here on the parameter holds the shown width, not the wanted one.
    m_shownLabelSpace = width;
    // After a drag the splitter already stands where the user put it, so it is moved only for a
    // width set by the program.
    if (m_labelSpaceAutomatic && m_splitter)
        m_splitter->move(width + 2, 0);
    const int clientWidth = this->width();
    // Rows put off take the label space when they are made.
    for (const auto& row : RowsIfMade().list) {
        QWidget* value = row->GetValueWnd();
        if (row->GetKind() == kRowLabel) {
            row->label->setGeometry(width + 10, row->label->y(), std::max(0, clientWidth - width - 10),
                                    row->label->height());
            continue;
        }
        if (row->label)
            row->label->resize(width, row->label->height());
        if (!value)
            continue;
        if (row->GetKind() == kRowRichEdit) {
            PlacePicker(static_cast<CPropsRichEditControl&>(*row));
            continue;
        }
        value->setGeometry(width + 10, value->y(), std::max(0, clientWidth - width - 10), value->height());
    }
    update();
}

int CPropsDynamicGroup::ShownLabelSpace() const
{
    // A label column set for the widest label never takes more than three fifths of a narrower group,
    // so the values stay in view; one the user dragged stays where it was put.
    const int clientWidth = width();
    if (!m_labelSpaceAutomatic || clientWidth <= 0)
        return m_labelSpace;
    // With a wanted label space of 150, a group 200 wide shows 200 * 3 / 5 = 120, and one 300 wide
    // shows the full 150.
    return std::min(m_labelSpace, clientWidth * 3 / 5);
}

// Stretches the rows to the group's width and fits their heights. It does not move anything
// vertically: true tells the caller that a height changed and LayoutRows has to follow.
bool CPropsDynamicGroup::FitRowWidths()
{
    bool changed = false;
    const int clientWidth = width();
    for (const auto& row : RowsIfMade().list) {
        if (row->GetKind() == kRowLabel) {
            row->label->resize(std::max(0, clientWidth - row->label->x()), row->label->height());
            continue;
        }
        QWidget* value = row->GetValueWnd();
        if (!value)
            continue;
        if (row->GetKind() == kRowRichEdit)
            PlacePicker(static_cast<CPropsRichEditControl&>(*row));
        else
            value->resize(std::max(0, clientWidth - value->x()), value->height());
        // Comes after the width is set, since the width decides how the text wraps and so how many
        // lines the height must hold. The "not available" note does not change heights.
        if (m_autoLayout && !m_notAvailableShown && ValuesHaveRoom() && row->FitHeight())
            changed = true;
    }
    return changed;
}

bool CPropsDynamicGroup::ValuesHaveRoom() const
{
    // A value column of a few pixels is a pane being laid out: text wrapped there would make the
    // rows, and the group's first height, many times what they are once the pane has its width.
    return width() - m_shownLabelSpace - 10 >= kMinimumFittedValueWidth;
}

// Stacks the rows from the top by their present heights and leaves widths alone. It does nothing
// while ApplyPreset has automatic layout switched off.
void CPropsDynamicGroup::LayoutRows()
{
    if (!m_autoLayout)
        return;
    int y = 0;
    for (const auto& row : RowsIfMade().list) {
        QWidget* value = row->GetValueWnd();
        if (!value) {
            row->label->move(row->label->x(), y);
            y += row->label->height() + Gap();
            continue;
        }
        // The label sits a little lower than its value, 2 pixels when built. The distance is
        // measured before the value moves and put back afterwards.
        const int labelOffset = row->label->y() - value->y();
        value->move(value->x(), y);
        if (row->GetKind() == kRowRichEdit) {
            auto& rich = static_cast<CPropsRichEditControl&>(*row);
            // Lands on the spot PlacePicker chose: a value from 110 with width 170 has right()
            // 279, and 279 + 2 = 281 is the button's x.
            if (rich.picker)
                rich.picker->move(value->geometry().right() + 2, y);
        }
        row->label->move(row->label->x(), y + labelOffset);
        // The taller of the two decides. A value of 24 beside a label of 20 set 2 lower takes 24,
        // so with a gap of 4 the next row starts 28 further down.
        const int height = std::max(value->height(), labelOffset + row->label->height());
        y += height + Gap();
    }
}

// Fits the height of one row, or of all rows when given null. The rows are restacked and a new
// group height requested only if some height really changed, so typing within a line costs no
// layout.
void CPropsDynamicGroup::RefitRowHeights(CPropsControl* only)
{
    if (!m_autoLayout || m_notAvailableShown || !ValuesHaveRoom())
        return;
    bool changed = false;
    for (const auto& row : RowsIfMade().list)
        if ((!only || row.get() == only) && row->FitHeight())
            changed = true;
    if (!changed)
        return;
    LayoutRows();
    RequestHeight(HeightOf(RowsIfMade()));
}

// Fits and restacks whether or not a height changed. ApplyPreset needs this at its end, since no
// layout took place while it ran.
void CPropsDynamicGroup::Relayout()
{
    FitRowWidths();
    LayoutRows();
    if (m_autoLayout)
        RequestHeight(HeightOf(RowsIfMade()));
}

void CPropsDynamicGroup::resizeEvent(QResizeEvent* event)
{
    CPropsGroup::resizeEvent(event);
    // Passes on the wanted width, not the shown one, so the label column can grow back as the
    // group widens. The TRUE keeps the width marked as automatic and moves the splitter along.
    if (m_labelSpaceAutomatic && ShownLabelSpace() != m_shownLabelSpace)
        SetLabelSpace(m_labelSpace, FALSE, TRUE);
    // A group of height 0 is not fitted. A new height is requested only after a row changed its
    // own, so the resize this brings about does not keep asking for more.
    if (height() != 0 && FitRowWidths()) {
        LayoutRows();
        if (m_autoLayout)
            RequestHeight(HeightOf(RowsIfMade()));
    }
    if (m_splitter)
        m_splitter->resize(m_splitter->width(), height());
}

void CPropsDynamicGroup::OnSplitterMoved(int position)
{
    // Undoes the 2 pixels that SetLabelSpace adds when it places the splitter. Both flags are off,
    // so the width counts as the user's choice and is no longer limited to three fifths.
    SetLabelSpace(position - 2, FALSE, FALSE);
    if (FitRowWidths()) {
        LayoutRows();
        RequestHeight(GetRowsHeight());
    }
    if (GetContainer()) {
        GetContainer()->repaint();
        GetContainer()->SaveState();
    }
}

// The order counts too: the same tags in another order are not the same fields. Asking makes rows
// that were put off, through GetFieldTags.
BOOL CPropsDynamicGroup::HasSameFields(const std::vector<METADATA_TAG>& tags) const
{
    std::vector<METADATA_TAG> shown;
    GetFieldTags(shown);
    return shown == tags ? TRUE : FALSE;
}

BOOL CPropsDynamicGroup::FocusField(METADATA_TAG tag)
{
    CPropsControl* row = FindRowByTag(tag);
    if (!row || !row->GetValueWnd())
        return FALSE;
    // The group is made active and opened before the focus moves, so that the field is in view
    // when it receives it.
    if (CPropsGroupContainer* container = GetContainer()) {
        container->SetActiveGroup(this);
        container->ExpandGroupWindow(this);
    }
    row->GetValueWnd()->setFocus(Qt::OtherFocusReason);
    return TRUE;
}

// ---- Read-only state and colours ----

void CPropsDynamicGroup::SetFieldReadOnly(METADATA_TAG tag, BOOL readOnly)
{
    CPropsControl* row = FindRowByTag(tag);
    if (!row)
        return;
    auto& value = static_cast<CPropsValueControl&>(*row);
    // A field that is read-only by itself stays locked whatever the group asks for.
    const bool locked = readOnly || value.fieldReadOnly;
    switch (row->GetKind()) {
    case kRowEdit: static_cast<CPropsEditControl&>(value).edit->setReadOnly(locked); break;
    case kRowRichEdit: {
        auto& rich = static_cast<CPropsRichEditControl&>(value);
        rich.richEdit->setReadOnly(locked);
        if (rich.picker)
            rich.picker->setEnabled(!locked);
        break;
    }
    case kRowDateTime: {
        auto& date = static_cast<CPropsDateTimeControl&>(value);
        date.dateTime->SetReadOnly(locked);
        date.dateTime->setEnabled(!locked);
        break;
    }
    case kRowComboBox: static_cast<CPropsComboBoxControl&>(value).list->setEnabled(!locked); break;
    default: return;
    }
    // Records what was asked for, not the combined lock, so that the two reasons for being
    // read-only stay apart. ClearNotAvailable and the edit handlers test both.
    value.groupReadOnly = readOnly;
}

void CPropsDynamicGroup::SetReadOnly(BOOL readOnly)
{
    for (const auto& row : Rows().list)
        if (row->GetValueWnd())
            SetFieldReadOnly(row->GetFieldTag(), readOnly);
}

// Appends in row order without clearing the vector, so the caller passes an empty one if it wants
// this group's tags alone.
void CPropsDynamicGroup::GetFieldTags(std::vector<METADATA_TAG>& tags) const
{
    for (const auto& row : Rows().list)
        if (row->GetValueWnd() && row->GetFieldTag() != -1)
            tags.push_back(row->GetFieldTag());
}

// While the rows are put off, a tag that is not among them is answered without making any. A tag
// that is among them does cause the rows to be made.
BOOL CPropsDynamicGroup::HasField(METADATA_TAG tag) const
{
    if (IsTagOutsidePutOffRows(tag))
        return FALSE;
    for (const auto& row : Rows().list)
        if (row->GetValueWnd() && row->GetFieldTag() == tag)
            return TRUE;
    return FALSE;
}

// Focus comes before the modified state, and that before the plain colour. RefreshColours and
// WindowProc both ask here, so the palette and the colour answer agree.
COLORREF CPropsDynamicGroup::GetValueBackground(const CPropsControl& row) const
{
    QWidget* value = row.GetValueWnd();
    if (value && value->hasFocus())
        return GetSchemeColor(orquil::props::kFocusedEditBackground);
    if (row.IsModified())
        return GetSchemeColor(kModifiedValueBackground);
    return GetSchemeColor(kValueFieldColour);
}

void CPropsDynamicGroup::RefreshColours()
{
    const QColor paneText = SchemeQColor(orquil::props::kPaneText);
    const QColor editText = SchemeQColor(orquil::props::kEditText);
    SetColours(*this, {{QPalette::Window, SchemeQColor(orquil::props::kPanelFace)}, {QPalette::WindowText, paneText}});
    // Runs on each focus change, so it relies on SetColours to skip the widgets that already hold
    // their colours.
    const COLORREF fieldColour = GetSchemeColor(kValueFieldColour);
    // Rows put off take the colours when they are made.
    for (const auto& row : RowsIfMade().list) {
        if (row->label)
            SetColours(*row->label, {{QPalette::WindowText, paneText}});
        QWidget* value = row->GetValueWnd();
        if (!value)
            continue;
        row->SetBorderColor(fieldColour);
        const COLORREF back = GetValueBackground(*row);
        SetColours(*value, {{QPalette::Base, QColor(GetRValue(back), GetGValue(back), GetBValue(back))},
                            {QPalette::Text, editText}});
        if (row->GetKind() == kRowRichEdit) {
            auto& rich = static_cast<CPropsRichEditControl&>(*row);
            if (rich.picker)
                rich.picker->SetButtonColors(GetSchemeColor(orquil::props::kFocusedEditBackground),
                                             GetSchemeColor(orquil::props::kEditText), fieldColour,
                                             GetSchemeColor(kButtonHighlight), TRUE);
        }
    }
}

bool CPropsDynamicGroup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        if (CPropsControl* row = RowOfWidget(watched)) {
            const int id = row->GetValueWnd()->property("controlId").toInt();
            if (event->type() == QEvent::FocusIn)
                OnValueSetFocus(id);
            else
                OnValueKillFocus(id);
            // Follows the focus handlers, since they can change the modified state that the
            // background depends on. The event itself goes on to the base class and still reaches
            // the control.
            RefreshColours();
        }
    }
    return CPropsGroup::eventFilter(watched, event);
}

LRESULT CPropsDynamicGroup::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The value windows ask for their colours as they paint: they take the ones RefreshColours
    // gives their palettes, or they would fall back to the system's.
    if ((message == WM_CTLCOLOREDIT || message == WM_CTLCOLORSTATIC) && wParam != 0 && lParam != 0) {
        for (const auto& row : RowsIfMade().list) {
            const auto* value = dynamic_cast<const CWindowBase*>(row->GetValueWnd());
            if (!value || value->GetSafeHwnd() != reinterpret_cast<HWND>(lParam))
                continue;
            // For these messages wParam carries the address of the answer to fill in, and lParam
            // the handle of the window that is asking.
            auto* answer = reinterpret_cast<orquil::ui::CtlColorAnswer*>(wParam);
            answer->textColor = GetSchemeColor(orquil::props::kEditText);
            answer->backColor = GetValueBackground(*row);
            return orquil::ui::MakeCtlColorBrush(answer->backColor);
        }
    }
    if (message == WM_SYSCOLORCHANGE) {
        // The boxes keep the colours they were given until told: they take the new scheme's now.
        const LRESULT result = CWindowBase::WindowProc(message, wParam, lParam);
        RefreshColours();
        return result;
    }
    if (message == WM_NOTIFY && lParam != 0) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // A date change is reported by notification, with the control id in the header. If
        // OnValueChanged refuses it, as for a read-only row, the message goes on to the base
        // class.
        if (static_cast<int>(header->code) == DTN_DATETIMECHANGE && OnValueChanged(static_cast<int>(header->idFrom)))
            return 0;
    }
    return CWindowBase::WindowProc(message, wParam, lParam);
}

// ---- Showing values ----

void CPropsDynamicGroup::SetRowFont(const CPropsControl& row, bool italic)
{
    if (QWidget* value = row.GetValueWnd())
        value->setFont(italic ? GetItalicGroupFont() : GetGroupFont());
}

// Changes the row's stored text and font but not the window's text; DoDataExchange(false) has to
// follow. Rows that are neither plain nor rich edits are ignored.
void CPropsDynamicGroup::ShowText(CPropsValueControl& row, std::u16string text, bool mixed, bool rich)
{
    std::u16string* target = nullptr;
    if (row.GetKind() == kRowEdit)
        target = &static_cast<CPropsEditControl&>(row).text;
    else if (row.GetKind() == kRowRichEdit)
        target = &static_cast<CPropsRichEditControl&>(row).text;
    if (!target)
        return;
    *target = std::move(text);
    if (row.GetKind() == kRowRichEdit)
        static_cast<CPropsRichEditControl&>(row).textIsRich = rich;
    // The note takes the place of the text and is plain even in a rich row. Italics tell it from a
    // value that happens to read the same.
    if (row.GetValueWnd() && mixed) {
        *target = m_multipleValuesText;
        if (row.GetKind() == kRowRichEdit)
            static_cast<CPropsRichEditControl&>(row).textIsRich = false;
        SetRowFont(row, true);
        row.mixed = TRUE;
    } else {
        SetRowFont(row, false);
    }
}

void CPropsDynamicGroup::ShowDate(CPropsDateTimeControl& row, const MetadataValue& value, bool onlyWhenFormatDiffers)
{
    std::int64_t ticks = 0;
    SYSTEMTIME time{};
    FILETIME fileTime{};
    SetRowFont(row, false);
    bool shown = false;
    if (value.IsSet() && value.GetInt64(ticks)) {
        // The value is one 64-bit count, which a FILETIME keeps in two halves: the low 32 bits
        // first, the rest shifted down.
        fileTime.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) & 0xFFFFFFFFu);
        fileTime.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32);
        // The conversion, the range test and the control must all accept the date; if one refuses,
        // the row shows no date. Only an accepted date becomes the shown time that OnValueChanged
        // later compares with.
        shown = FileTimeToSystemTime(&fileTime, &time) && IsValidShownDate(time) &&
                row.dateTime->SetSystemTime(GDT_VALID, &time);
    }
    if (shown) {
        row.shownTime = fileTime;
    } else {
        row.dateTime->SetSystemTime(GDT_NONE, nullptr);
        row.shownTime = kGroupNoShownTime;
    }
    const std::u16string pattern = GetLocaleDateTimePattern(true, true);
    // Saves setting an unchanged format again. After a mixed value row.format holds the quoted
    // note, which differs from the pattern, so the normal format does come back.
    if (!onlyWhenFormatDiffers || pattern != row.format) {
        row.format = pattern;
        row.dateTime->SetFormat(pattern);
    }
}

void CPropsDynamicGroup::ShowListValue(CPropsComboBoxControl& row, const MetadataValue& value)
{
    MetadataValue::LookupItemList list;
    row.list->m_overrideText.clear();
    row.list->SetCueBanner(u"");
    if (value.IsSet() && value.GetStringList(list) && !list.empty()) {
        SetRowFont(row, false);
        // Shows the first value of the list, matched exactly and with case. One that is not among
        // the items gives -1, the same as no selection.
        const int index = row.list->findText(Q(list.front().value), Qt::MatchExactly | Qt::MatchCaseSensitive);
        row.list->SetCurSelNoFlicker(index);
        // The index shown is the base for OnValueChanged: picking the same item again does not
        // mark the row as modified.
        row.currentIndex = index;
    } else {
        row.list->SetCurSelNoFlicker(-1);
        row.currentIndex = -1;
    }
}

BOOL CPropsDynamicGroup::ShowEntryValues(const DirEntryRefCountPtr& entry)
{
    const RowTable& rows = Rows();
    // Runs before the null test, so the "not available" note goes away even when there is no entry
    // to show.
    ClearNotAvailable();
    if (entry.IsNull())
        return FALSE;
    for (const auto& rowPtr : rows.list) {
        CPropsControl& row = *rowPtr;
        if (!row.GetValueWnd() || row.GetFieldTag() == -1)
            continue;
        auto& valueRow = static_cast<CPropsValueControl&>(row);
        MetadataValue value;
        const bool read = entry->GetMetadata(row.GetFieldTag(), value, 0, true);
        std::u16string text;
        if (read && value.IsSet())
            value.GetDisplayText(text);
        switch (row.GetKind()) {
        case kRowEdit: ShowText(valueRow, text, false, false); break;
        case kRowRichEdit: {
            auto& rich = static_cast<CPropsRichEditControl&>(row);
            // Keyword paths are sorted and doubles and empty ones dropped before joining: "b",
            // "a", "b" and an empty path give "a, b".
            if (row.GetFieldTag() == ::kKeywordsTag && read) {
                std::vector<std::u16string> paths;
                value.GetKeywordPathList(paths);
                std::sort(paths.begin(), paths.end());
                paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
                text.clear();
                for (const std::u16string& path : paths) {
                    if (path.empty())
                        continue;
                    if (!text.empty())
                        text += u", ";
                    text += path;
                }
            }
            ShowText(valueRow, text, false, false);
            // One entry has no partial values, so those left from an earlier selection of several
            // are dropped here.
            rich.partialValues.clear();
            rich.hasPartialValues = FALSE;
            rich.richEdit->SetMixedValues(false, nullptr);
            break;
        }
        case kRowDateTime: ShowDate(static_cast<CPropsDateTimeControl&>(row), value, false); break;
        case kRowComboBox: ShowListValue(static_cast<CPropsComboBoxControl&>(row), value); break;
        default: break;
        }
    }
    DoDataExchange(false);
    return TRUE;
}

void CPropsDynamicGroup::ShowMergedValues(const PropsResultMap* values)
{
    const RowTable& rows = Rows();
    ClearNotAvailable();
    // Without a result the rows keep their values; just the "not available" note has been lifted
    // by then.
    if (!values)
        return;
    for (const auto& rowPtr : rows.list) {
        CPropsControl& row = *rowPtr;
        if (!row.GetValueWnd() || row.GetFieldTag() == -1)
            continue;
        auto& valueRow = static_cast<CPropsValueControl&>(row);
        const auto found = values->find(row.GetFieldTag());
        // A field the map does not contain is shown like one without a value.
        SingleResult empty;
        SingleResult result = found == values->end() ? empty : found->second;
        switch (row.GetKind()) {
        case kRowEdit: {
            std::u16string text;
            if (result.value.IsSet())
                result.value.GetDisplayText(text);
            ShowText(valueRow, text, result.mixed != 0, false);
            break;
        }
        case kRowRichEdit: {
            auto& rich = static_cast<CPropsRichEditControl&>(row);
            // This list is shown without rich text codes, so its partial values are found by
            // counting here. The temporary request manager has no worker started: the count runs
            // on the calling thread and is finished when BuildListRtf returns.
            if (row.GetFieldTag() == kGroupIptcKeywordsTag) {
                ShowText(valueRow, StripRichTextCodes(result.text), false, false);
                auto counts = std::make_unique<PropsValueCounts>();
                std::unique_ptr<std::unordered_map<std::u16string, int>> map;
                CPropsDataRequestManager counter(m_data);
                const CDirRefTable& entries = m_ownerTab->GetShownEntries();
                counter.BuildListRtf(kGroupIptcKeywordsTag, entries, counts->text, map);
                if (map)
                    counts->counts = std::move(*map);
                rich.SetPartialValues(std::move(counts), std::make_unique<CDirRefTable>(entries));
            } else {
                // A list field is passed as not mixed even when the entries differ, because its
                // text is already the union of their values.
                ShowText(valueRow, result.text, false, true);
                if (row.GetFieldTag() == ::kKeywordsTag) {
                    std::vector<std::int64_t> last;
                    std::unique_ptr<std::unordered_map<std::int64_t, int>> counts;
                    const CDirRefTable& entries = m_ownerTab->GetShownEntries();
                    // Collects the ids of keywords that some entries lack: with 5 entries, a
                    // keyword counted 3 times is partial and one counted 5 times is not.
                    // CommitKeywords needs them to avoid giving a partial keyword to every entry.
                    rich.partialKeywordIds.clear();
                    if (CPropsDataRequestManager(m_data).CountKeywordIds(entries, last, counts) && counts)
                        for (const auto& [id, count] : *counts)
                            if (count != entries.GetCount())
                                rich.partialKeywordIds.push_back(id);
                }
            }
            break;
        }
        case kRowDateTime: {
            auto& date = static_cast<CPropsDateTimeControl&>(row);
            date.mixed = result.mixed != 0 ? TRUE : FALSE;
            if (date.mixed) {
                date.dateTime->SetSystemTime(GDT_NONE, nullptr);
                SetRowFont(row, true);
                // Quoted text in a date format is shown literally, so the control displays the
                // note where the date would be. The format is stored too, which lets
                // OnValueChanged notice that it must be replaced once a date is chosen.
                date.format = u"'" + m_multipleValuesText + u" '";
                date.dateTime->SetFormat(date.format);
                date.shownTime = kGroupNoShownTime;
            } else {
                ShowDate(date, result.value, true);
            }
            break;
        }
        case kRowComboBox: {
            auto& list = static_cast<CPropsComboBoxControl&>(row);
            list.mixed = result.mixed != 0 ? TRUE : FALSE;
            if (list.mixed) {
                list.list->SetCurSelNoFlicker(-1);
                // With no item selected the box has room for a hint, and that is where the note
                // goes.
                list.list->SetCueBanner(m_multipleValuesText);
                list.list->m_overrideFont = GetItalicGroupFont();
                list.currentIndex = -1;
            } else {
                ShowListValue(list, result.value);
            }
            break;
        }
        default: break;
        }
    }
    DoDataExchange(false);
}

void CPropsDynamicGroup::ShowNotAvailable()
{
    const RowTable& rows = Rows();
    // Set before the texts are loaded: with this flag LoadRichText leaves out the partial marks,
    // RefitRowHeights keeps the heights, and the edit handlers ignore what the changes below set
    // off.
    m_notAvailableShown = true;
    for (const auto& rowPtr : rows.list) {
        CPropsControl& row = *rowPtr;
        if (!row.GetValueWnd() || row.GetFieldTag() == -1)
            continue;
        switch (row.GetKind()) {
        case kRowEdit: {
            auto& edit = static_cast<CPropsEditControl&>(row);
            edit.text = m_notAvailableText;
            SetRowFont(row, true);
            edit.edit->setReadOnly(true);
            break;
        }
        case kRowRichEdit: {
            auto& rich = static_cast<CPropsRichEditControl&>(row);
            // A rich row carries its italics inside the text, so its font is not changed here as
            // it is for the other rows.
            rich.text = u"{\\rtf1 \\i " + m_notAvailableText + u"\\i0 }";
            rich.textIsRich = true;
            rich.richEdit->setReadOnly(true);
            if (rich.picker)
                rich.picker->setEnabled(false);
            break;
        }
        case kRowDateTime: {
            auto& date = static_cast<CPropsDateTimeControl&>(row);
            date.dateTime->SetSystemTime(GDT_NONE, nullptr);
            SetRowFont(row, true);
            date.format = u"'" + m_notAvailableText + u" '";
            date.dateTime->SetFormat(date.format);
            date.dateTime->SetReadOnly(TRUE);
            date.dateTime->setEnabled(false);
            break;
        }
        case kRowComboBox: {
            auto& list = static_cast<CPropsComboBoxControl&>(row);
            list.list->SetCueBanner(m_notAvailableText);
            list.list->m_overrideFont = GetItalicGroupFont();
            list.list->setEnabled(false);
            break;
        }
        default: break;
        }
    }
    DoDataExchange(false);
}

void CPropsDynamicGroup::ClearNotAvailable()
{
    // Only rows made show the note: ShowNotAvailable makes them first.
    if (!m_notAvailableShown)
        return;
    for (const auto& rowPtr : Rows().list) {
        CPropsControl& row = *rowPtr;
        QWidget* value = row.GetValueWnd();
        if (!value)
            continue;
        // The focus is moved while the flag is still set, so OnValueKillFocus returns early and
        // the note is not taken for an edited value.
        if (value->hasFocus())
            setFocus();
        // Rows locked for their own reasons stay locked; only those the note had locked are opened
        // again.
        if (row.IsFieldReadOnly() || row.IsGroupReadOnly())
            continue;
        switch (row.GetKind()) {
        case kRowEdit: static_cast<CPropsEditControl&>(row).edit->setReadOnly(false); break;
        case kRowRichEdit: {
            auto& rich = static_cast<CPropsRichEditControl&>(row);
            rich.richEdit->setReadOnly(false);
            if (rich.picker)
                rich.picker->setEnabled(true);
            break;
        }
        case kRowDateTime: {
            auto& date = static_cast<CPropsDateTimeControl&>(row);
            date.dateTime->SetReadOnly(FALSE);
            date.dateTime->setEnabled(true);
            break;
        }
        case kRowComboBox: static_cast<CPropsComboBoxControl&>(row).list->setEnabled(true); break;
        default: break;
        }
    }
    // Cleared last, so that the handlers stay quiet until every row is usable again.
    m_notAvailableShown = false;
}

void CPropsDynamicGroup::LoadRichText(CPropsRichEditControl& row)
{
    // Holds back the edit's signals while its text is replaced, so that loading is not taken for
    // typing.
    QSignalBlocker blocker(row.richEdit);
    row.richEdit->setFont(row.mixed ? GetItalicGroupFont() : GetGroupFont());
    // Values read from files are plain text, whatever they hold; only merged lists are rich.
    if (row.textIsRich)
        row.richEdit->SetRichValueText(row.text);
    else
        row.richEdit->SetValueText(row.text);
    // Partial marks go on after the text they refer to is in place, and not over the "not
    // available" note.
    if (!m_notAvailableShown && row.tag == kGroupIptcKeywordsTag) {
        row.richEdit->SetMixedValues(row.hasPartialValues != FALSE, &row.partialValues);
        if (row.hasPartialValues)
            row.richEdit->ShowMixedValues();
    }
}

// With save set the window texts go into the rows, otherwise the rows' texts go into the windows.
// Date and list rows take no part: their controls are read directly when the value is needed.
void CPropsDynamicGroup::DoDataExchange(bool save)
{
    for (const auto& rowPtr : RowsIfMade().list) {
        CPropsControl& row = *rowPtr;
        if (row.GetKind() == kRowEdit) {
            auto& edit = static_cast<CPropsEditControl&>(row);
            if (save) {
                edit.text = edit.edit->GetWindowText();
            } else {
                QSignalBlocker blocker(edit.edit);
                edit.edit->SetWindowText(edit.text);
                edit.edit->moveCursor(QTextCursor::Start);
            }
        } else if (row.GetKind() == kRowRichEdit) {
            auto& rich = static_cast<CPropsRichEditControl&>(row);
            if (save) {
                rich.text = rich.richEdit->GetValueText();
                // What comes back from the window is plain text, whatever was loaded, so the rich
                // mark has to go with it.
                rich.textIsRich = false;
            } else {
                LoadRichText(rich);
            }
        }
    }
    // Newly loaded texts can have more or fewer lines than the old ones, so the row heights are
    // fitted again.
    if (!save)
        RefitRowHeights();
}

void CPropsDynamicGroup::ResetModifiedRows(BOOL resetValues)
{
    // Rows put off have no edits to drop.
    for (const auto& row : RowsIfMade().list)
        row->ResetModified(resetValues);
    // The rows are reset first and then copied into the windows. Pending preset values are dropped
    // as well, or HasChanges would still say yes.
    DoDataExchange(false);
    m_pendingValues.clear();
    RefreshColours();
}

BOOL CPropsDynamicGroup::HasChanges() const
{
    for (const auto& row : RowsIfMade().list)
        if (row->IsModified())
            return TRUE;
    // Preset values for fields without a row count as changes too.
    return HasPendingValues();
}

// Looks at the stored texts of plain edits, so typing counts only after DoDataExchange(true) has
// fetched it. Rich, date and list rows are not considered, and a group with its rows put off
// answers TRUE.
BOOL CPropsDynamicGroup::AreAllTextsEmpty() const
{
    for (const auto& row : RowsIfMade().list)
        if (row->GetKind() == kRowEdit && !static_cast<const CPropsEditControl&>(*row).text.empty())
            return FALSE;
    return TRUE;
}

// ---- Edit tracking ----

BOOL CPropsDynamicGroup::OnValueSetFocus(int controlId)
{
    CPropsControl* row = FindRowById(controlId);
    if (!row || row->IsFieldReadOnly() || row->IsGroupReadOnly() || m_notAvailableShown)
        return FALSE;
    if (row->GetKind() == kRowEdit) {
        auto& edit = static_cast<CPropsEditControl&>(*row);
        // The note gives way to a selected "*". Typing replaces it, and if it stays, the commit
        // functions take it as "keep each entry's value". OnValueKillFocus puts the note back when
        // nothing was typed.
        if (edit.mixed && !edit.modified) {
            edit.text = u"*";
            SetRowFont(edit, false);
            DoDataExchange(false);
            edit.edit->selectAll();
        }
        if (edit.owner)
            edit.owner->ReloadLookupList(m_data);
        // TRUE is returned for plain edits alone; rich rows have their lookup list reloaded but
        // still answer FALSE.
        return TRUE;
    }
    if (row->GetKind() == kRowRichEdit)
        static_cast<CPropsRichEditControl&>(*row).owner->ReloadLookupList(m_data);
    return FALSE;
}

BOOL CPropsDynamicGroup::OnValueChanged(int controlId)
{
    CPropsControl* row = FindRowById(controlId);
    if (!row || row->IsFieldReadOnly() || row->IsGroupReadOnly() || m_notAvailableShown)
        return FALSE;
    auto& value = static_cast<CPropsValueControl&>(*row);
    switch (row->GetKind()) {
    case kRowEdit:
        value.modified = TRUE;
        RefitRowHeights(row);
        break;
    case kRowRichEdit: {
        auto& rich = static_cast<CPropsRichEditControl&>(value);
        RefitRowHeights();
        if (!rich.modified) {
            // The row counts as modified only if the text differs from what was shown, ignoring
            // case and one trailing ", ". With "a, b" shown, neither "A, b" nor "a, b, " is a
            // change, but "a, c" is. Once marked, the row stays modified even if the old text is
            // typed back.
            const QString now = Q(rich.richEdit->GetValueText());
            const QString shown = Q(rich.textIsRich ? StripRichTextCodes(rich.text) : rich.text);
            if (now.compare(shown, Qt::CaseInsensitive) != 0 &&
                now.compare(shown + QStringLiteral(", "), Qt::CaseInsensitive) != 0)
                rich.modified = TRUE;
        }
        if (!rich.modified)
            return TRUE;
        break;
    }
    case kRowDateTime: {
        auto& date = static_cast<CPropsDateTimeControl&>(value);
        SYSTEMTIME time{};
        if (date.dateTime->GetSystemTime(time) == GDT_VALID) {
            const std::u16string pattern = GetLocaleDateTimePattern(true, true);
            // The first date chosen in a mixed row ends the note: the normal format replaces the
            // quoted one and the italics go.
            if (date.mixed && date.format != pattern) {
                date.format = pattern;
                date.dateTime->SetFormat(pattern);
                SetRowFont(date, false);
            }
            FILETIME chosen{};
            SystemTimeToFileTime(&time, &chosen);
            // Choosing the date already shown is no change. Where no date was shown, any valid one
            // is.
            if (!date.HasShownTime() || !(date.shownTime == chosen))
                date.modified = TRUE;
        } else if (date.HasShownTime()) {
            // A date was shown and the control now has none, so the user cleared it.
            date.modified = TRUE;
        }
        break;
    }
    case kRowComboBox: {
        auto& list = static_cast<CPropsComboBoxControl&>(value);
        const int selected = list.list->currentIndex();
        const int count = list.list->count();
        // The last two items are instructions and not values, and are set in italics: indexes 3
        // and 4 in a list of 5. The test for 0 is needed because in a list with fewer than two
        // items count - 2 is negative and "no selection" would pass.
        const bool placeholder = selected >= count - 2 && selected >= 0;
        list.list->m_overrideFont = placeholder ? GetItalicGroupFont() : GetGroupFont();
        list.list->SetCueBanner(u"");
        if (selected != list.currentIndex) {
            list.currentIndex = selected;
            list.modified = TRUE;
        }
        break;
    }
    default: return FALSE;
    }
    // The tab hears only of real modifications, not of every notification from a control.
    if (value.modified)
        m_ownerTab->SetChangesPending(TRUE);
    return TRUE;
}

BOOL CPropsDynamicGroup::OnValueKillFocus(int controlId)
{
    CPropsControl* row = FindRowById(controlId);
    if (!row)
        return FALSE;
    if (row->IsFieldReadOnly() || row->IsGroupReadOnly() || m_notAvailableShown)
        return TRUE;
    auto& value = static_cast<CPropsValueControl&>(*row);
    if (row->GetKind() == kRowEdit || row->GetKind() == kRowRichEdit) {
        if (value.modified) {
            // The typed text must be in the row before the tab is asked to bring other places
            // showing this field into line.
            DoDataExchange(true);
            m_ownerTab->SyncField(value.tag);
        } else if (value.mixed) {
            // Nothing was typed, so the "*" put in on focus is replaced by the note and its
            // italics again.
            if (row->GetKind() == kRowEdit)
                static_cast<CPropsEditControl&>(value).text = m_multipleValuesText;
            else
                static_cast<CPropsRichEditControl&>(value).text = m_multipleValuesText;
            SetRowFont(value, true);
            DoDataExchange(false);
        } else if (row->GetKind() == kRowRichEdit) {
            auto& rich = static_cast<CPropsRichEditControl&>(value);
            const std::u16string now = rich.richEdit->GetValueText();
            const std::u16string shown = rich.textIsRich ? StripRichTextCodes(rich.text) : rich.text;
            // A separator was added but no further value: the last two characters are selected and
            // removed. Signals are blocked meanwhile, so the clean-up is not seen as an edit.
            if (now == shown + u", ") {
                QSignalBlocker blocker(rich.richEdit);
                QTextCursor cursor = rich.richEdit->textCursor();
                cursor.movePosition(QTextCursor::End);
                cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, 2);
                cursor.removeSelectedText();
            }
        }
        return TRUE;
    }
    // A date or list control holds its value itself, so there is no text to fetch before syncing.
    if (value.modified)
        m_ownerTab->SyncField(value.tag);
    return TRUE;
}

// ---- Programmatic values and presets ----

void CPropsDynamicGroup::SetFieldValue(METADATA_TAG tag, const std::u16string& text, const SYSTEMTIME& time,
                                       int listIndex, BOOL force)
{
    CPropsControl* row = FindRowByTag(tag);
    if (!row)
        return;
    auto& value = static_cast<CPropsValueControl&>(*row);
    switch (row->GetKind()) {
    case kRowEdit: {
        auto& edit = static_cast<CPropsEditControl&>(value);
        // Setting the text that is already there does not mark the row as modified unless the
        // caller forces it.
        if (text == edit.text && !force)
            return;
        ShowText(edit, text, false, false);
        // Unlike the date and list cases below, text rows do not go through OnValueChanged here,
        // so the caller reports the pending change to the tab itself, as PickValues and
        // ApplyPreset do.
        edit.modified = TRUE;
        DoDataExchange(false);
        break;
    }
    case kRowRichEdit: {
        auto& rich = static_cast<CPropsRichEditControl&>(value);
        if (text == rich.text && !force)
            return;
        // The new text applies to all entries, so the old partial marks go. PickValues, which can
        // have new ones, sets them after this call.
        rich.partialValues.clear();
        rich.hasPartialValues = FALSE;
        ShowText(rich, text, false, false);
        rich.modified = TRUE;
        DoDataExchange(false);
        break;
    }
    case kRowDateTime: {
        auto& date = static_cast<CPropsDateTimeControl&>(value);
        SYSTEMTIME shown{};
        const bool hasDate = date.dateTime->GetSystemTime(shown) == GDT_VALID;
        if (hasDate && !force && shown.wYear == time.wYear && shown.wMonth == time.wMonth && shown.wDay == time.wDay &&
            shown.wHour == time.wHour && shown.wMinute == time.wMinute && shown.wSecond == time.wSecond &&
            shown.wMilliseconds == time.wMilliseconds)
            return;
        // A time outside the shown range, or one the control refuses, clears the date instead of
        // leaving the old one standing.
        if (!IsValidShownDate(time) || time.wYear == 0 || !date.dateTime->SetSystemTime(GDT_VALID, &time))
            date.dateTime->SetSystemTime(GDT_NONE, nullptr);
        // Marked before the call because OnValueChanged compares with the shown date and would not
        // mark a forced equal one. The call is still needed to change a mixed row's format and to
        // tell the tab.
        date.modified = TRUE;
        OnValueChanged(date.dateTime->GetDlgCtrlID());
        break;
    }
    case kRowComboBox: {
        auto& list = static_cast<CPropsComboBoxControl&>(value);
        if (list.list->currentIndex() == listIndex && !force)
            return;
        list.list->SetCurSelNoFlicker(listIndex);
        list.modified = TRUE;
        OnValueChanged(list.list->GetDlgCtrlID());
        break;
    }
    default: break;
    }
    RefreshColours();
}

// Fills the one output that suits the row's kind and leaves the others as they came in, so the
// caller sets them beforehand. It reads the controls and thus sees text that has not been saved to
// the row yet.
void CPropsDynamicGroup::GetFieldValue(METADATA_TAG tag, std::u16string& text, SYSTEMTIME& time, int& listIndex)
{
    if (CPropsControl* row = FindRowByTag(tag)) {
        switch (row->GetKind()) {
        case kRowEdit: {
            auto& edit = static_cast<CPropsEditControl&>(*row);
            text = edit.edit->GetWindowText();
            return;
        }
        case kRowRichEdit: text = static_cast<CPropsRichEditControl&>(*row).richEdit->GetValueText(); return;
        case kRowDateTime: static_cast<CPropsDateTimeControl&>(*row).dateTime->GetSystemTime(time); return;
        case kRowComboBox: listIndex = static_cast<CPropsComboBoxControl&>(*row).list->currentIndex(); return;
        default: return;
        }
    }
    // A field without a row can still have a value waiting from a preset.
    const auto pending = m_pendingValues.find(tag);
    if (pending == m_pendingValues.end())
        return;
    text = pending->second.text;
    FileTimeToSystemTimeOrZero(pending->second.date, &time);
}

void CPropsDynamicGroup::ApplyPreset(IPresetValues& preset)
{
    // The preset's values go into the rows, made first.
    Rows();
    CMetadataHandler* handler = m_data ? m_data->GetMetadataHandler() : nullptr;
    // Keeps each value set below from fitting and restacking the rows; Relayout does it once at
    // the end.
    m_autoLayout = false;
    // Walks all control ids of the group, not just its rows, so that preset values for fields
    // without a row are found too. The test id > 0 means that a group starting at id 0 has no ids
    // to walk.
    for (int id = m_firstControlId; id <= m_lastControlId && id > 0; ++id) {
        CPropsControl* row = FindRowById(id);
        if (row && row->GetFieldTag() != -1 && row->GetValueWnd()) {
            const METADATA_TAG tag = row->GetFieldTag();
            const std::u16string& name = PropsFieldRowTable()[static_cast<std::size_t>(tag)].presetValueName;
            if (name.empty())
                continue;
            SYSTEMTIME none{};
            std::u16string value;
            switch (row->GetKind()) {
            case kRowEdit:
            case kRowRichEdit:
                // A "*" in the preset leaves an untouched row alone. On a row already modified it
                // is set like any text, and by the rule for "*" each entry then keeps its own
                // value.
                if (!preset.GetString(name, value) || (value == u"*" && !row->IsModified()))
                    break;
                // Forced when the row has partial values, because an equal text would otherwise be
                // skipped and the partial marks would survive the preset.
                SetFieldValue(tag, value, none, -1,
                              row->GetKind() == kRowRichEdit &&
                                  static_cast<CPropsRichEditControl&>(*row).hasPartialValues);
                break;
            case kRowComboBox: {
                auto& list = static_cast<CPropsComboBoxControl&>(*row);
                if (!preset.GetString(name, value) || (value == u"*" && !row->IsModified()))
                    break;
                // A known text selects its item. An unknown one selects "keep" at count - 2, and
                // an empty one selects "no value" at count - 1, but only if the row shows
                // something to clear. With 5 items in the box these are 3 and 4.
                const int count = list.list->count();
                int index = -1;
                if (!value.empty()) {
                    index = list.list->findText(Q(value), Qt::MatchExactly | Qt::MatchCaseSensitive);
                    if (index < 0)
                        index = count - 2;
                } else if (list.list->currentIndex() >= 0 || list.mixed) {
                    index = count - 1;
                } else {
                    break;
                }
                SetFieldValue(tag, u"", none, index, FALSE);
                break;
            }
            case kRowDateTime: {
                DWORD enabled = 0;
                FILETIME time{};
                SYSTEMTIME converted{};
                // A date that is switched off, is zero or cannot be converted leaves the row as it
                // is; a preset does not clear a date.
                if (preset.GetDate(name, enabled, time) && enabled != 0 &&
                    (time.dwLowDateTime != 0 || time.dwHighDateTime != 0) && FileTimeToSystemTime(&time, &converted))
                    SetFieldValue(tag, u"", converted, -1, FALSE);
                break;
            }
            default: break;
            }
            if (row->IsModified()) {
                m_ownerTab->SetChangesPending(TRUE);
                m_ownerTab->SyncField(tag);
            }
            continue;
        }
        // The index operator adds an unknown id with tag 0, and the test tag > 0 below then passes
        // over it.
        const METADATA_TAG tag = m_controlTags[id];
        const MetadataField* field = handler && tag > 0 ? handler->GetField(tag) : nullptr;
        if (!field)
            continue;
        const std::u16string& name = PropsFieldRowTable()[static_cast<std::size_t>(tag)].presetValueName;
        if (name.empty())
            continue;
        bool stored = false;
        if (field->GetEditKind() == 0 || field->GetEditKind() == 3) {
            std::u16string value;
            // With no row to ask, an earlier pending value plays the part of "modified": without
            // one, a "*" has nothing to replace.
            if (!preset.GetString(name, value) || (value == u"*" && m_pendingValues.count(tag) == 0))
                continue;
            m_pendingValues[tag].text = value;
            stored = true;
        } else if (field->GetEditKind() == 1) {
            DWORD enabled = 0;
            FILETIME time{};
            if (preset.GetDate(name, enabled, time) && enabled != 0 &&
                (time.dwLowDateTime != 0 || time.dwHighDateTime != 0)) {
                m_pendingValues[tag].date = time;
                stored = true;
            }
        }
        if (stored) {
            m_ownerTab->SetChangesPending(TRUE);
            m_ownerTab->SyncField(tag);
        }
    }
    // Switched on again before Relayout, which requests a height only with automatic layout on.
    m_autoLayout = true;
    Relayout();
}

void CPropsDynamicGroup::PickValues(int buttonId)
{
    CPropsControl* found = FindRowById(buttonId - m_lastControlId);
    if (!found || found->GetKind() != kRowRichEdit)
        return;
    auto& row = static_cast<CPropsRichEditControl&>(*found);
    if (!row.owner || !ValuePicker())
        return;
    row.owner->ReloadLookupList(m_data);
    AssignedMultiValues assigned;
    // Turns the text in the edit into value records, splitting at commas and semicolons, with the
    // row's partial values passed along so the picker can show them as such.
    row.owner->TokenizeValues(row.richEdit->GetValueText(), &row.partialValues, assigned, m_data, u",;");
    // A copy from before the dialog, which edits assigned in place through the request.
    const AssignedMultiValues before = assigned;
    std::u16string title;
    GetTitle(title);
    PropsValuePickerRequest request;
    request.parent = this;
    request.frame = m_ownerTab->GetFrame();
    request.entries = m_ownerTab->GetShownEntries();
    request.tag = row.tag;
    request.owner = row.owner.get();
    request.title = title + u" " + row.label->text().toStdU16String();
    request.data = m_data;
    // The request points at a local variable and at the row's own lookup owner, so the picker must
    // be done with them when it returns.
    request.assigned = &assigned;
    if (ValuePicker()(request) == IDOK) {
        // A value may have changed between partial and held by all while the text stayed the same.
        // Comparing the records catches that, and the force flag then marks the row as modified.
        const bool changed = assigned != before;
        SetFieldValue(row.tag, request.resultText, SYSTEMTIME{}, -1, changed ? TRUE : FALSE);
        if (row.modified)
            m_ownerTab->SetChangesPending(TRUE);
        // Rebuilt after SetFieldValue, which clears the marks when it sets the text. The records
        // carry ids, so each partial one is looked up in the owner to get its text.
        row.partialValues.clear();
        for (const AssignedMultiValue& value : assigned) {
            if (!value.partial)
                continue;
            for (int i = 0; i < row.owner->GetValueCount(); ++i)
                if (row.owner->GetValueID(i) == value.id)
                    row.partialValues.push_back(row.owner->GetValueText(i));
        }
        row.hasPartialValues = row.partialValues.empty() ? FALSE : TRUE;
        row.richEdit->SetMixedValues(row.hasPartialValues != FALSE, &row.partialValues);
        row.richEdit->SetValueText(row.richEdit->GetValueText());
    }
    if (row.picker)
        row.picker->setFocus();
}

// ---- Commit ----

PropsGroupSnapshot CPropsDynamicGroup::TakeSnapshot()
{
    // Copies all that writing needs, so ApplyToEntry can work from the copy without reading a
    // control. Unmodified rows are included with their flag off and are skipped there.
    const RowTable& rows = Rows();
    // Fetches the typed texts first; without this the snapshot would hold what was last shown or
    // saved.
    DoDataExchange(true);
    PropsGroupSnapshot snapshot;
    for (const auto& rowPtr : rows.list) {
        const CPropsControl& row = *rowPtr;
        if (!row.GetValueWnd() || row.GetFieldTag() == -1)
            continue;
        PropsRowSnapshot shot;
        shot.kind = row.GetKind();
        shot.tag = row.GetFieldTag();
        shot.modified = row.IsModified();
        switch (row.GetKind()) {
        case kRowEdit: {
            const auto& edit = static_cast<const CPropsEditControl&>(row);
            shot.text = edit.text;
            shot.hasOwner = edit.owner != nullptr;
            break;
        }
        case kRowRichEdit: {
            const auto& rich = static_cast<const CPropsRichEditControl&>(row);
            shot.text = rich.text;
            shot.hasOwner = true;
            shot.partialValues = rich.partialValues;
            shot.partialKeywordIds = rich.partialKeywordIds;
            break;
        }
        case kRowDateTime: {
            SYSTEMTIME time{};
            const auto& date = static_cast<const CPropsDateTimeControl&>(row);
            // No date in the control, or one that does not convert, leaves hasDate false. For a
            // modified row that later means "clear the field".
            shot.hasDate = date.dateTime->GetSystemTime(time) == GDT_VALID && SystemTimeToFileTime(&time, &shot.date);
            break;
        }
        case kRowComboBox: {
            const auto& list = static_cast<const CPropsComboBoxControl&>(row);
            shot.listIndex = list.list->currentIndex();
            // The count goes along because "keep" and "no value" are recognised by their distance
            // from the end of the list.
            shot.listCount = list.list->count();
            if (shot.listIndex >= 0)
                shot.listText = list.list->itemText(shot.listIndex).toStdU16String();
            break;
        }
        default: break;
        }
        snapshot.rows.push_back(std::move(shot));
    }
    snapshot.pending = m_pendingValues;
    // Notes which linked fields have a place on the tab. SetLinkedPartner does not write to those,
    // as they have an editor of their own.
    for (int tag = 0; tag < kMetadataTagCount; ++tag)
        if (LinkedPartnerTag(tag) != -1 && m_ownerTab->IsFieldShown(tag))
            snapshot.tabFields.push_back(tag);
    snapshot.frame = m_ownerTab->GetFrame();
    // Without a frame, options or a locked settings object the snapshot keeps its default date
    // formats.
    if (IBrowser* frame = snapshot.frame) {
        if (COptions* options = frame->GetOptions()) {
            auto group = options->GetBrowserOptions();
            auto guard = group.GetGuard();
            if (const CBrowserOptions* browser = guard.Lock())
                snapshot.dateFormats = MetadataDateFormats::Of(*browser);
        }
    }
    return snapshot;
}

void CPropsDynamicGroup::GetModifiedTags(std::vector<METADATA_TAG>& tags)
{
    // Besides collecting tags this reloads the lookup lists of all text rows, modified or not.
    // Tags are appended, those of the rows first and then the pending ones.
    for (const auto& row : RowsIfMade().list) {
        if (row->GetKind() == kRowEdit) {
            if (auto& owner = static_cast<CPropsEditControl&>(*row).owner)
                owner->ReloadLookupList(m_data);
        } else if (row->GetKind() == kRowRichEdit) {
            static_cast<CPropsRichEditControl&>(*row).owner->ReloadLookupList(m_data);
        }
        if (row->IsModified() && row->GetFieldTag() != -1)
            tags.push_back(row->GetFieldTag());
    }
    for (const auto& [tag, value] : m_pendingValues)
        tags.push_back(tag);
}

// Gives each tag one lookup owner, loaded on first use and kept with the snapshot, so writing to
// many entries reads each list once. The reference is good for as long as the snapshot keeps the
// owner.
CMultiValueOwner& CPropsDynamicGroup::LookupOwner(const PropsGroupSnapshot& snapshot, METADATA_TAG tag) const
{
    std::shared_ptr<CMultiValueOwner>& owner = snapshot.lookupOwners.owners[tag];
    if (!owner) {
        owner = std::make_shared<CMultiValueOwner>(tag);
        owner->ReloadLookupList(m_data);
    }
    return *owner;
}

// Writes the modified rows and then the pending values to one entry. Results of the single fields
// are not gathered: a field that cannot be written does not stop the next, and FALSE means only
// that there was no entry.
BOOL CPropsDynamicGroup::ApplyToEntry(const PropsGroupSnapshot& snapshot, const DirEntryRefCountPtr& entry,
                                      int entryIndex) const
{
    if (entry.IsNull())
        return FALSE;
    for (const PropsRowSnapshot& row : snapshot.rows) {
        if (!row.modified)
            continue;
        switch (row.kind) {
        case kRowEdit:
            if (row.hasOwner) {
                CommitMultiValue(snapshot, entry, LookupOwner(snapshot, row.tag), false, row.tag, row.text, entryIndex,
                                 nullptr, nullptr);
            } else {
                CommitTextValue(snapshot, entry, row.tag, row.text, entryIndex);
            }
            break;
        case kRowRichEdit:
            CommitMultiValue(snapshot, entry, LookupOwner(snapshot, row.tag), true, row.tag, row.text, entryIndex,
                             &row.partialValues, &row.partialKeywordIds);
            break;
        case kRowDateTime:
            // No date writes the FILETIME 0, which clears the field.
            CommitDateValue(snapshot, row.hasDate ? row.date : FILETIME{}, entry, row.tag);
            break;
        case kRowComboBox: CommitListValue(snapshot, row, entry); break;
        default: break;
        }
    }
    CMetadataHandler* handler = m_data ? m_data->GetMetadataHandler() : nullptr;
    for (const auto& [tag, pending] : snapshot.pending) {
        const MetadataField* field = handler ? handler->GetField(tag) : nullptr;
        if (!field)
            continue;
        // A pending value has no row to tell its kind, so the way of writing is chosen from the
        // field itself, along the same lines as the rows above.
        if (field->GetEditKind() == 1) {
            CommitDateValue(snapshot, pending.date, entry, tag);
        } else if (field->GetEditKind() == 3 ||
                   (field->GetEditKind() == 0 && field->GetType() == kFieldTypeMultiStringList)) {
            CommitMultiValue(snapshot, entry, LookupOwner(snapshot, tag), field->GetEditKind() == 3, tag, pending.text,
                             entryIndex, nullptr, nullptr);
        } else {
            CommitTextValue(snapshot, entry, tag, pending.text, entryIndex);
        }
    }
    return TRUE;
}

// Works out the text for one particular entry, so the same input can give different results from
// entry to entry; entryIndex tells the formatter which one it is. Without a metadata handler the
// text stays as typed.
void CPropsDynamicGroup::ExpandValueText(const PropsGroupSnapshot& snapshot, const DirEntryRefCountPtr& entry,
                                         METADATA_TAG tag, std::u16string& text, int entryIndex) const
{
    CMetadataHandler* handler = m_data ? m_data->GetMetadataHandler() : nullptr;
    if (!handler)
        return;
    FormatFieldValuePattern(*handler, entry, tag, text, snapshot.dateFormats, false, tag == ::kKeywordsTag,
                            static_cast<std::uint32_t>(entryIndex), m_data->GetKeywordManager());
}

// Carries a value over to the linked field of the other standard. The commit functions ignore the
// result, so a partner that cannot be written does not keep the field itself from being written.
bool CPropsDynamicGroup::SetLinkedPartner(const PropsGroupSnapshot& snapshot, const DirEntryRefCountPtr& entry,
                                          METADATA_TAG tag, const MetadataValue& value,
                                          const std::u16string* text) const
{
    const METADATA_TAG partner = LinkedPartnerTag(tag);
    // No partner, or a partner with its own place on the tab, means nothing to do here: writing it
    // as well could overwrite what the user entered there.
    if (partner == -1 ||
        std::find(snapshot.tabFields.begin(), snapshot.tabFields.end(), partner) != snapshot.tabFields.end())
        return false;
    CMetadataHandler* handler = m_data->GetMetadataHandler();
    const MetadataField* field = handler ? handler->GetField(partner) : nullptr;
    if (!field)
        return false;
    MetadataValue copy;
    // The partner may be of another type, so the value is converted: to list records when the text
    // is at hand, to the same tick count for dates, and otherwise by way of its display text.
    if (text && (field->GetType() == kFieldTypeMultiLookupList || field->GetType() == kFieldTypeMultiStringList)) {
        CMultiValueOwner& owner = LookupOwner(snapshot, partner);
        AssignedMultiValues assigned;
        if (!owner.TokenizeValues(*text, nullptr, assigned, m_data, u""))
            return false;
        MetadataStringList records;
        owner.GetAssignedRecords(assigned, records);
        if (!copy.SetStringList(field, records))
            return false;
    } else if (field->GetType() == kFieldTypeDateTime) {
        std::int64_t ticks = 0;
        if (!value.GetInt64(ticks) || !copy.SetInt64(field, ticks))
            return false;
    } else {
        std::u16string display;
        MetadataValue source(value);
        source.GetDisplayText(display);
        if (!copy.SetString(field, display))
            return false;
    }
    return entry->SetMetadata(partner, copy, 2, false);
}

BOOL CPropsDynamicGroup::CommitTextValue(const PropsGroupSnapshot& snapshot, const DirEntryRefCountPtr& entry,
                                         METADATA_TAG tag, const std::u16string& text, int entryIndex) const
{
    // Trimmed before the test, so " * " counts as a bare "*" as well.
    std::u16string copy = Trimmed(text);
    // A bare "*" keeps each entry's own value, whatever the field's type.
    if (copy == u"*")
        return TRUE;
    CMetadataHandler* handler = m_data ? m_data->GetMetadataHandler() : nullptr;
    const MetadataField* field = handler ? handler->GetField(tag) : nullptr;
    if (!field)
        return FALSE;
    MetadataValue value;
    bool set = false;
    switch (field->GetType()) {
    case kFieldTypeInteger: {
        // Characters outside ASCII become "?", where the conversion stops. It takes the leading
        // digits, so "12 cm" gives 12. A text without leading digits, or a number too large for 32
        // bits, leaves the 0 it started with.
        std::string digits;
        for (char16_t c : copy)
            digits += c < 0x80 ? static_cast<char>(c) : '?';
        std::int32_t number = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), number);
        set = value.SetInt(field, number);
        break;
    }
    case kFieldTypeString:
    case kFieldTypeMemo:
        ExpandValueText(snapshot, entry, tag, copy, entryIndex);
        set = value.SetString(field, copy);
        break;
    case kFieldTypeSingleLookupList: {
        IMetadataCatalog* catalog = handler->GetCatalog();
        std::vector<MetadataLookupItem> items;
        if (!catalog || field->GetLookupListID() == 0 || !catalog->GetLookupListItems(field->GetLookupListID(), items))
            return FALSE;
        // An empty text clears the choice with item 0. Any other text must equal one of the list's
        // values exactly; if none matches, set stays false and nothing is written.
        if (copy.empty()) {
            set = value.SetLookupItemByID(field, 0);
        } else {
            for (const MetadataLookupItem& item : items)
                if (item.value == copy) {
                    set = value.SetListFromText(field, orquil::text::Utf8ToUtf16(item.key));
                    break;
                }
        }
        break;
    }
    default: return FALSE;
    }
    if (!set)
        return FALSE;
    // The partner gets the text after trimming and expansion, not the raw input.
    SetLinkedPartner(snapshot, entry, tag, value, &copy);
    return entry->SetMetadata(tag, value, 2, false) ? TRUE : FALSE;
}

BOOL CPropsDynamicGroup::CommitMultiValue(const PropsGroupSnapshot& snapshot, const DirEntryRefCountPtr& entry,
                                          CMultiValueOwner& owner, bool severalValues, METADATA_TAG tag,
                                          const std::u16string& text, int entryIndex,
                                          const std::vector<std::u16string>* partialValues,
                                          const std::vector<std::int64_t>* partialKeywordIds) const
{
    if (Trimmed(text) == u"*")
        return TRUE;
    CMetadataHandler* handler = m_data ? m_data->GetMetadataHandler() : nullptr;
    const MetadataField* field = handler ? handler->GetField(tag) : nullptr;
    // Keywords are let through whatever their field type, because they take their own route below.
    if (!field || (field->GetType() != kFieldTypeMultiLookupList && field->GetType() != kFieldTypeMultiStringList &&
                   tag != ::kKeywordsTag))
        return FALSE;
    std::u16string copy = text;
    ExpandValueText(snapshot, entry, tag, copy, entryIndex);
    MetadataValue value;
    AssignedMultiValues assigned;
    if (severalValues && tag != ::kKeywordsTag) {
        if (!owner.TokenizeValues(copy, partialValues, assigned, m_data, u",;"))
            return FALSE;
        // With partial values the result depends on what this entry holds already, so the value is
        // built per entry and not simply from the text.
        const bool anyPartial = partialValues && !partialValues->empty();
        if (!owner.BuildValueForEntry(anyPartial, entry, assigned, snapshot.frame, value))
            return FALSE;
    } else if (severalValues) {
        // Keywords are assigned and removed through the keyword manager, so neither the partner
        // step nor SetMetadata below applies to them.
        return CommitKeywords(entry, owner, copy, partialKeywordIds);
    } else {
        if (!owner.TokenizeValues(Trimmed(copy), nullptr, assigned, m_data, u""))
            return FALSE;
        MetadataStringList records;
        owner.GetAssignedRecords(assigned, records);
        if (!value.SetStringList(field, records))
            return FALSE;
    }
    SetLinkedPartner(snapshot, entry, tag, value, nullptr);
    return entry->SetMetadata(tag, value, 2, false) ? TRUE : FALSE;
}

// Brings the entry's keywords to the wanted set by adding and removing single ones. With 1 and 2
// held, and 1, 4 and a partial 3 in the text, the wanted set is 1 and 4: 3 is left out because
// this entry lacked it, 4 is added and 2 is removed.
BOOL CPropsDynamicGroup::CommitKeywords(const DirEntryRefCountPtr& entry, CMultiValueOwner& owner,
                                        const std::u16string& text,
                                        const std::vector<std::int64_t>* partialKeywordIds) const
{
    CKeywordManager* keywords = m_data->GetKeywordManager();
    AssignedMultiValues assigned;
    if (!keywords || !owner.TokenizeKeywords(text, partialKeywordIds, assigned, m_data, u",;", keywords))
        return FALSE;
    std::vector<std::int64_t> held;
    MetadataValue current;
    const MetadataIDEntry* ids = nullptr;
    std::int64_t count = 0;
    // If the keywords cannot be read the held list stays empty, so nothing is removed; the wanted
    // ones that are not partial are then all added.
    if (entry->GetMetadata(::kKeywordsTag, current, 0, true) && current.GetKeywordIDs(ids, count))
        for (std::int64_t i = 0; i < count; ++i)
            held.push_back(ids[i].id);
    // A keyword only some entries held stays with those; the others are everybody's.
    std::vector<std::int64_t> wanted;
    for (const AssignedMultiValue& value : assigned)
        if (!value.partial || std::find(held.begin(), held.end(), value.id) != held.end())
            wanted.push_back(value.id);
    std::vector<std::int64_t> added;
    for (const std::int64_t id : wanted)
        if (std::find(held.begin(), held.end(), id) == held.end())
            added.push_back(id);
    // The additions first: a refused or cancelled request leaves every keyword the entry had.
    if (!added.empty() && !keywords->AssignKeywordsToEntries(added, {entry}, nullptr, false))
        return FALSE;
    // Ends at the first removal that is refused. Keywords removed before it stay removed.
    for (const std::int64_t id : held)
        if (std::find(wanted.begin(), wanted.end(), id) == wanted.end() &&
            !keywords->RemoveKeywordFromEntries(id, {entry}))
            return FALSE;
    return TRUE;
}

BOOL CPropsDynamicGroup::CommitDateValue(const PropsGroupSnapshot& snapshot, const FILETIME& time,
                                         const DirEntryRefCountPtr& entry, METADATA_TAG tag) const
{
    CMetadataHandler* handler = m_data ? m_data->GetMetadataHandler() : nullptr;
    const MetadataField* field = handler ? handler->GetField(tag) : nullptr;
    if (!field || field->GetType() != kFieldTypeDateTime)
        return FALSE;
    MetadataValue value;
    // Joins the halves again, the reverse of the split in ShowDate. The high half is widened
    // before the shift, because shifting a 32-bit value by 32 is undefined.
    const std::int64_t ticks =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    if (!value.SetInt64(field, ticks))
        return FALSE;
    SetLinkedPartner(snapshot, entry, tag, value, nullptr);
    return entry->SetMetadata(tag, value, 2, false) ? TRUE : FALSE;
}

BOOL CPropsDynamicGroup::CommitListValue(const PropsGroupSnapshot& snapshot, const PropsRowSnapshot& row,
                                         const DirEntryRefCountPtr& entry) const
{
    (void)snapshot;
    // No selection and the "keep" item both mean that the entry's value stays, which counts as
    // success.
    if (row.listIndex < 0 || row.listIndex == row.listCount - 2)
        return TRUE;
    CMetadataHandler* handler = m_data ? m_data->GetMetadataHandler() : nullptr;
    const MetadataField* field = handler ? handler->GetField(row.tag) : nullptr;
    if (!field || field->GetType() != kFieldTypeSingleLookupList)
        return FALSE;
    IMetadataCatalog* catalog = handler->GetCatalog();
    std::vector<MetadataLookupItem> items;
    if (!catalog || field->GetLookupListID() == 0 || !catalog->GetLookupListItems(field->GetLookupListID(), items))
        return FALSE;
    MetadataValue value;
    bool set = false;
    if (row.listIndex == row.listCount - 1) {
        set = value.SetLookupItemByID(field, 0);
    } else {
        // The lookup list is read anew here, so the item is found by its text and not by its
        // index, which might have moved. A text no longer in the list leaves set false, and
        // nothing is written.
        for (const MetadataLookupItem& item : items)
            if (item.value == row.listText) {
                set = value.SetListFromText(field, orquil::text::Utf8ToUtf16(item.key));
                break;
            }
    }
    return set && entry->SetMetadata(row.tag, value, 2, false) ? TRUE : FALSE;
}

// Makes the group's rows match the fields of a view: family picks the tags that belong to this
// group and section gives the heading for each. TRUE means the rows were rebuilt.
BOOL SyncGroupWithView(CPropsDynamicGroup& group, const std::vector<CCustomPropertyData>& view,
                       bool (*family)(METADATA_TAG), UINT (*section)(METADATA_TAG), bool bulkUpdate)
{
    std::vector<METADATA_TAG> tags;
    for (const CCustomPropertyData& record : view)
        if (!record.IsTitle && family(record.Tag))
            tags.push_back(record.Tag);
    // Same tags in the same order keep the present rows, and with them any unsaved edits. Past
    // this point the old rows are destroyed.
    if (group.HasSameFields(tags))
        return FALSE;
    group.RemoveAllRows();
    std::set<UINT> labelled;
    for (const METADATA_TAG tag : tags) {
        const UINT label = section(tag);
        // A heading goes in before the first field of its section and is not repeated: sections A,
        // A, B, A give headings A and B. A label of 0 means no heading.
        if (label != 0 && labelled.insert(label).second)
            group.AddHeadingRow(label);
        group.AddFieldRow(tag);
    }
    // During a bulk update the height is left for the caller to request, once all is in place.
    if (!bulkUpdate)
        group.RequestHeight(group.GetRowsHeight());
    return TRUE;
}
