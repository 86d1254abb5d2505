/*
 * Shows the import-time properties of a set of file records as grouped rows, lets the user edit
 * them in place and writes the edits back to the records. Refresh fills the rows from the values
 * the records share and marks the differing ones as mixed; painting then lays the rows out, and
 * mouse hits, editors and buttons work from the rectangles the rows report. BeginEdit opens the
 * editor that fits the current row, and the editor's done message leads to OnEndEdit, which stores
 * the value in the records and notifies the owner. The link between the two is the pair m_current
 * and m_editing, so the selection must not move while an edit is open. Child widgets are created
 * on WM_CREATE, not in the constructor.
 */
#include "import/dialog/COfflinePropertyPane.h"

#include "browser/categories/CKeywordTree.h"
#include "browser/categories/CKeywordTreeDBCache.h"
#include "core/LocaleFormat.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataField.h"
#include "metadata/MetadataValue.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/ColorSchemes.h"
#include "properties/editors/CDBDateTimeCtrl.h"
#include "properties/editors/CKeywordRichEditCtrl.h"
#include "properties/editors/CPropertyKeywordEditCtrl.h"
#include "properties/editors/CMultiValuePickerDialog.h"
#include "properties/editors/CPropertyEdit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolTip>

#include <algorithm>
#include <set>

namespace orquil {

namespace {

constexpr UINT IDS_MIXED_VALUES = 748;
constexpr UINT IDS_LOOKUP_NONE = 110;
constexpr UINT IDS_CHECK_YES = 1222;
constexpr UINT IDS_CHECK_NO = 1223;
constexpr UINT IDS_KEYWORD_PICKER_TITLE = 17080;
constexpr int kTaggedTag = 24;
// Rows with this tag use the keyword editor instead of the general multi-value one and give up no
// space for a button.
constexpr int kKeywordsTag = 22;
// The one tag for which OnValueButton opens the picker; buttons of other tags do nothing there.
constexpr int kIptcKeywordsTag = 488;
// For this field OnEndEdit stores the index of the chosen entry as a number, not the entry itself.
constexpr int kRatingField = 21;
constexpr int kFirstButtonId = 106;
// Button tags beyond this count get no button; the ones created carry the ids 106, 107 and 108.
constexpr int kMaxButtons = 3;
// Used twice and has to agree: paintEvent shortens the row by this width, and PlaceButtons puts a
// button of the same width into the gap.
constexpr int kButtonWidth = 20;
constexpr int kWheelLines = 2;
constexpr int kKeywordEditId = 105;

// A COLORREF keeps red in its lowest byte, unlike Qt's packed RGB, so the channels are taken out
// one by one.
QColor SchemeColor(int entry)
{
    const COLORREF color = GetSchemeColor(entry);
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

// The casts to short keep the sign of each half: during a drag beyond the left edge the low word
// may be 0xFFFF, which must give x = -1 and not 65535.
QPoint PointOf(LPARAM lParam)
{
    return QPoint(static_cast<short>(lParam & 0xFFFF), static_cast<short>((lParam >> 16) & 0xFFFF));
}

std::u16string ListText(UINT id) { return orquil::lang::LoadString(id); }

// Holds the one runner shared by all lists of the process. It is created on first use and returned
// by reference, so SetPickerRunner can replace it; while it is empty, OnValueButton runs the
// picker itself.
COfflinePropertyList::PickerRunner& PickerRun()
{
    static COfflinePropertyList::PickerRunner runner;
    return runner;
}

// Joins with a comma and a space but adds no separator next to an empty side: "a" and "b" give "a,
// b", "" and "b" give "b". Loops can therefore start from an empty string. OnValueButton splits at
// commas and semicolons, so joined keywords come apart again there.
std::u16string JoinTexts(const std::u16string& first, const std::u16string& second)
{
    if (first.empty())
        return second;
    if (second.empty())
        return first;
    return first + u", " + second;
}

} // namespace

// ---- the import-time rows ----

} // namespace orquil

namespace orquil::importdialog {

// The row is bound to a fixed tag and to group 2; only its header, label and text come from the
// caller.
COfflinePropertyTaggedListItem::COfflinePropertyTaggedListItem(CPropertyListItemHeader* header, std::u16string label,
                                                               std::u16string text)
    : CPropertyListItem(header, kTaggedTag, std::move(label), std::move(text), true, false, 2, 0),
      m_yes(orquil::ListText(IDS_CHECK_YES)), m_no(orquil::ListText(IDS_CHECK_NO))
{
}

// Draws the label and a tick instead of a text value, and records the label and value cells on the
// way. A hidden row returns false before it draws or touches its cells, and paintEvent then leaves
// no gap for it.
bool COfflinePropertyTaggedListItem::Draw(QPainter& painter, const QRect& row, int labelWidth, const QFont& font,
                                          const QFont&)
{
    if (IsHidden())
        return false;
    painter.save();
    painter.setFont(font);
    // QRect corners are inclusive, hence the -1: a label width of 100 in a row starting at 0
    // covers x 0 to 99. The value cell begins at 105, which leaves room for the divider that
    // paintEvent draws at x 104.
    m_labelCell = QRect(QPoint(row.left(), row.top()), QPoint(row.left() + labelWidth - 1, row.bottom()));
    if (m_selected) {
        painter.fillRect(m_labelCell, SchemeColor(28));
        painter.setPen(SchemeColor(26));
    } else {
        painter.setPen(SchemeColor(117));
    }
    const QString label = painter.fontMetrics().elidedText(QString::fromStdU16String(m_label), Qt::ElideRight,
                                                           std::max(m_labelCell.width() - 5, 0));
    painter.drawText(m_labelCell.adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, label);
    m_valueCell = QRect(QPoint(row.left() + labelWidth + 5, row.top()), row.bottomRight());
    if (m_editable || m_highlighted)
        painter.fillRect(m_valueCell, SchemeColor(119));
    // The tick sits at the right end of the value cell, squeezed into a cell smaller than it.
    const int side = QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize);
    const int width = std::min(side, m_valueCell.width());
    const int height = std::min(side, m_valueCell.height());
    QStyleOptionButton box;
    // With a 16 pixel tick and a value cell ending at x 299 the box starts at 299 - 16 + 1 = 284;
    // in a cell 20 pixels high it sits 2 pixels below the top. A cell narrower or lower than the
    // tick makes the box start at the cell's own edge, so it never spills into the label.
    box.rect = QRect(width < side ? m_valueCell.left() : m_valueCell.right() - side + 1,
                     height < side ? m_valueCell.top() : m_valueCell.top() + (m_valueCell.height() - side) / 2, width,
                     height);
    box.state = QStyle::State_Enabled | (IsChecked() ? QStyle::State_On : QStyle::State_Off);
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter);
    painter.restore();
    return true;
}

COfflinePropertyListItemMultiline::COfflinePropertyListItemMultiline(CPropertyListItemHeader* header, int group,
                                                                     METADATA_TAG tag, std::u16string label,
                                                                     std::u16string text)
    : CPropertyListItem(header, tag, std::move(label), std::move(text), true, false, group, 0)
{
}

} // namespace orquil::importdialog

namespace orquil {

// ---- the list ----

COfflinePropertyList::COfflinePropertyList(CDataManager* data, std::vector<METADATA_TAG> buttonTags,
                                           bool multiValueEditors, QWidget* notify, QWidget* parent)
    : CWnd(parent), m_data(data), m_buttonTags(std::move(buttonTags)), m_multiValueEditors(multiValueEditors),
      m_notify(notify)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

COfflinePropertyList::~COfflinePropertyList() = default;

void COfflinePropertyList::SetPickerRunner(PickerRunner runner) { PickerRun() = std::move(runner); }

// Accepts any index and gives null outside the list, so callers can pass the -1 of RowFromPoint
// straight in and test only the pointer.
CPropertyListItem* COfflinePropertyList::GetRow(int index) const
{
    return index >= 0 && index < GetRowCount() ? m_rows[static_cast<std::size_t>(index)].get() : nullptr;
}

// Gives the first row with the tag, or null. Headers are passed over, because their tag does not
// stand for a value.
CPropertyListItem* COfflinePropertyList::FindRow(METADATA_TAG tag) const
{
    for (const auto& row : m_rows)
        if (row && !row->IsHeader() && row->GetTag() == tag)
            return row.get();
    return nullptr;
}

// Creates the fonts, the scroll bar, the editors and the buttons when WM_CREATE arrives. Until
// then there is no scroll bar, which is why the scrolling methods test it for null.
int COfflinePropertyList::OnCreate()
{
    m_font = QApplication::font();
    m_bold = m_font;
    m_bold.setWeight(QFont::Bold);
    m_italic = m_font;
    m_italic.setItalic(true);
    // The bold font sets the height for all rows, so one line has the same height whether its row
    // is editable or not.
    m_rowHeight = QFontMetrics(m_bold).height() + 3;
    // Needs the fonts set above, and leaves a width alone that the user has already dragged.
    if (!m_labelWidthSetByUser)
        FitLabelColumn();
    m_scrollBar = new QScrollBar(Qt::Vertical, this);
    m_scrollBar->hide();
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this] {
        // Scrolling ends an open edit.
        if (AnyEditorVisible())
            setFocus(Qt::OtherFocusReason);
        update();
    });
    m_plainEdit = new CPropertyEdit(this);
    m_plainEdit->setFont(m_font);
    m_plainEdit->hide();
    // Kept because the plain editor serves many rows: BeginEdit puts this limit back for a row
    // without its own, which would otherwise inherit that of the row edited before.
    m_defaultTextLimit = m_plainEdit->maxLength();
    m_listEditor = new CPropertyComboBox(this);
    m_listEditor->setFont(m_font);
    m_listEditor->hide();
    // Each button remembers its tag rather than a row pointer, so it finds its row anew whenever
    // it is placed or clicked.
    for (std::size_t i = 0; i < std::min<std::size_t>(m_buttonTags.size(), kMaxButtons); ++i) {
        auto* button = new CListButton(this);
        button->setText(QStringLiteral("..."));
        button->setFont(m_font);
        button->setProperty("controlId", kFirstButtonId + static_cast<int>(i));
        button->m_tag = m_buttonTags[i];
        button->hide();
        connect(button, &QAbstractButton::clicked, this, [this, button] { OnValueButton(button->m_tag); });
        m_buttons.push_back(button);
    }
    // Both multi-value editors are created together or not at all. BeginEdit and OnEndEdit rely on
    // this when they test only m_multiEdit and then may use m_keywordEdit.
    if (m_multiValueEditors) {
        m_multiEdit = new CPropertyMultiValueEditCtrl(this);
        m_multiEdit->setFont(m_font);
        m_multiEdit->hide();
        m_keywordEdit = new CPropertyKeywordEditCtrl(this, kKeywordEditId);
        m_keywordEdit->setFont(m_font);
        m_keywordEdit->hide();
        if (m_data != nullptr)
            m_keywordEdit->SetKeywordTree(GetKeywordTreeFactory().GetTree(m_data, true));
    }
    CountLines();
    return 0;
}

int COfflinePropertyList::GetScrollPos() const { return m_scrollBar ? m_scrollBar->value() : 0; }

int COfflinePropertyList::ClientWidth() const
{
    return width() - (m_scrollBar && m_scrollBar->isVisible() ? m_scrollBar->width() : 0);
}

// Makes the label column as wide as the widest label, measured in bold for editable rows. Hidden
// rows count too, so opening a group does not shift the column.
void COfflinePropertyList::FitLabelColumn()
{
    m_labelWidth = 0;
    for (const auto& row : m_rows)
        if (row)
            m_labelWidth = std::max(m_labelWidth, QFontMetrics(row->IsEditable() ? m_bold : m_font)
                                                      .horizontalAdvance(QString::fromStdU16String(row->GetLabel())));
}

// Counts text lines, not rows, as a row can span several. The sum is what the scroll range is
// built from, so it has to be renewed whenever rows are hidden or shown.
void COfflinePropertyList::CountLines()
{
    m_totalLines = 0;
    for (const auto& row : m_rows)
        if (row && !row->IsHidden())
            m_totalLines += row->GetLineCount();
}

// Sets range, place and visibility of the bar from the line count. A negative position keeps the
// current one, as far as the new range allows; zero or more scrolls there.
void COfflinePropertyList::UpdateScrollBar(int position)
{
    if (m_scrollBar == nullptr)
        return;
    // With a height of 200 and a pitch of 20 a page holds 10 lines, so 25 lines give a maximum of
    // 15 and 8 lines give 0, which hides the bar. The lower bound of 1 keeps the page step valid
    // in a very low window.
    const int page = std::max(height() / RowPitch(), 1);
    const int maximum = std::max(m_totalLines - page, 0);
    m_scrollBar->setRange(0, maximum);
    m_scrollBar->setPageStep(page);
    m_scrollBar->setSingleStep(1);
    if (position >= 0)
        m_scrollBar->setValue(position);
    const int barWidth = m_scrollBar->sizeHint().width();
    m_scrollBar->setGeometry(width() - barWidth, 0, barWidth, height());
    m_scrollBar->setVisible(maximum > 0);
}

// Takes away buttons whose tag has no row now. m_shown mirrors the visible state, so a button
// already hidden is not hidden again.
void COfflinePropertyList::HideOrphanButtons()
{
    for (CListButton* button : m_buttons)
        if (FindRow(button->m_tag) == nullptr && button->m_shown) {
            button->hide();
            button->m_shown = false;
        }
}

// Brings everything that depends on the rows up to date and scrolls to the top. The lines are
// counted before the scroll bar is set, since its range comes from that count.
void COfflinePropertyList::UpdateLayout()
{
    if (!m_labelWidthSetByUser)
        FitLabelColumn();
    CountLines();
    UpdateScrollBar(0);
    HideOrphanButtons();
    update();
}

// Copies the list of pointers, not the records behind them. Edits go directly into those records,
// so they have to stay alive until another set is given or the list is gone.
void COfflinePropertyList::SetFiles(const importdialog::OfflineRecords& records)
{
    m_records = records;
    Refresh();
}

// Rebuilds what the rows show from the records. Values are emptied first, so that a tag without a
// common value does not keep the text of the files shown before; the last step renews the layout.
void COfflinePropertyList::Refresh()
{
    for (const auto& row : m_rows) {
        if (!row || row->IsHeader())
            continue;
        if (row->GetEditorKind() == kEditDate)
            row->SetTime(SYSTEMTIME{});
        else
            row->SetText(std::u16string());
    }
    m_mixed.clear();
    if (!m_records.empty()) {
        importdialog::OfflineCommonValues common = importdialog::FindCommonValues(m_records);
        m_mixed = common.mixed;
        for (const auto& row : m_rows) {
            if (!row || row->IsHeader())
                continue;
            const auto found = std::find_if(common.values.begin(), common.values.end(),
                                            [&row](const auto& value) { return value.tag == row->GetTag(); });
            if (found == common.values.end())
                continue;
            MetadataValue& value = found->value;
            if (auto* tagged = dynamic_cast<importdialog::COfflinePropertyTaggedListItem*>(row.get())) {
                std::int32_t on = 0;
                value.GetInt(on);
                tagged->SetChecked(on != 0);
            } else if (row->GetEditorKind() == kEditDate) {
                std::int64_t stamp = 0;
                SYSTEMTIME date{};
                FILETIME time{};
                // The stamp is a 64-bit FILETIME count cut into two halves: 0x0000000100000002
                // gives high 1 and low 2. The unsigned cast keeps the shift free of sign bits. If
                // the number cannot be read or converted, the row keeps the empty date set above.
                if (value.GetInt64(stamp)) {
                    time.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(stamp) & 0xFFFFFFFFu);
                    time.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(stamp) >> 32);
                    if (FileTimeToSystemTime(&time, &date))
                        row->SetTime(date);
                }
            } else {
                std::u16string shown;
                // A value without a field has nothing to format itself by, so only its
                // accompanying text is shown. When both exist, the formatted value comes first and
                // the text follows after a comma.
                if (value.GetField() != nullptr)
                    value.GetDisplayText(shown);
                row->SetText(JoinTexts(shown, found->text));
            }
        }
    }
    UpdateLayout();
}

// The preset changes the records, not the rows, so the rows have to be read again afterwards.
void COfflinePropertyList::ApplyPreset(const ImportOrganizePreset& preset)
{
    importdialog::ApplyOrganizePreset(m_records, preset, m_data);
    Refresh();
}

// ---- painting ----

void COfflinePropertyList::paintEvent(QPaintEvent*)
{
    const int clientWidth = ClientWidth();
    // Keeps at least 20 pixels for the values: at a client width of 300 a label width of 290
    // becomes 280. The smaller width is stored, because hit tests and the divider use the same
    // member.
    if (clientWidth - 20 < m_labelWidth)
        m_labelWidth = std::max(clientWidth - 20, 0);
    const int offset = ScrollOffset();
    QPainter painter(this);
    painter.fillRect(rect(), SchemeColor(116));
    // From here on rows are laid out in unscrolled coordinates, so the rectangles they keep do not
    // depend on the scroll position. Code that places widgets or tests the mouse passes the offset
    // to the row instead.
    painter.translate(0, -offset);
    const QString mixedText = QString::fromStdU16String(ListText(IDS_MIXED_VALUES));
    int y = 0;
    for (const auto& owned : m_rows) {
        CPropertyListItem* row = owned.get();
        if (!row)
            continue;
        const int h = row->GetLineCount() * m_rowHeight;
        QRect cell(0, y, clientWidth, h);
        // Leaves the strip for the value button: a cell ending at x 299 now ends at 279, and the
        // button takes 280 to 299.
        if (row->IsEditable() && row->IsMultiValue() && row->GetTag() != kKeywordsTag)
            cell.setRight(cell.right() - kButtonWidth);
        // A row that draws nothing does not advance y, so the rows after a closed group move up
        // directly below its header.
        if (!row->Draw(painter, cell, m_labelWidth, m_font, m_bold))
            continue;
        // Paints over the value that Draw has just put there, which is why it comes after it. The
        // fill repeats the background for the row's state, so no trace of the old text shows
        // through.
        if (!row->IsHeader() && IsMixed(row->GetTag())) {
            const QRect value = row->GetValueRect();
            painter.fillRect(value, SchemeColor(row->IsEditable() || row->IsHighlighted() ? 119 : 116));
            painter.save();
            painter.setFont(m_italic);
            painter.setPen(SchemeColor(118));
            painter.drawText(value, row->GetLineCount() == 1 ? (Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine)
                                                              : (Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap),
                             mixedText);
            painter.restore();
        }
        if (!row->IsHeader())
            painter.fillRect(QRect(m_labelWidth + 4, y, 1, h), SchemeColor(m_dragging ? 28 : 120));
        // The line takes one pixel of its own, hence the + 1 below: with rows of 19 pixels they
        // start at 0, 20 and 40.
        painter.fillRect(QRect(0, y + h, clientWidth, 1), SchemeColor(120));
        y += h + 1;
    }
    // Has to follow the loop, because the buttons are placed by the value rectangles of this very
    // layout.
    PlaceButtons();
}

// Moves each button next to its row's value, or hides it when the row is absent, hidden or not
// editable. It runs at every paint, so geometry and visibility are touched only when they differ
// from the remembered state.
void COfflinePropertyList::PlaceButtons()
{
    const int offset = ScrollOffset();
    for (CListButton* button : m_buttons) {
        CPropertyListItem* row = FindRow(button->m_tag);
        if (row && row->IsEditable() && !row->IsHidden()) {
            const QRect value = row->GetValueRect(offset);
            const QRect target(value.right() + 1, value.top(), kButtonWidth, value.height());
            if (target != button->m_cachedRect) {
                button->setGeometry(target);
                button->m_cachedRect = target;
            }
            if (!button->m_shown) {
                button->show();
                button->m_shown = true;
            }
        } else if (button->m_shown) {
            button->hide();
            button->m_shown = false;
        }
    }
}

// ---- selection, groups and editing ----

int COfflinePropertyList::RowFromPoint(const QPoint& point, int* code) const
{
    const int offset = ScrollOffset();
    for (int i = 0; i < GetRowCount(); ++i) {
        const CPropertyListItem* row = GetRow(i);
        if (!row)
            continue;
        const int hit = row->HitTest(point, offset);
        if (hit != kHitOutside) {
            if (code)
                *code = hit;
            return i;
        }
    }
    if (code)
        *code = kHitOutside;
    return -1;
}

// Makes one row the selected and current one; an index outside the list changes nothing. m_current
// also decides which row BeginEdit opens and OnEndEdit writes to.
void COfflinePropertyList::SelectRow(int index)
{
    CPropertyListItem* row = GetRow(index);
    if (!row)
        return;
    for (const auto& other : m_rows)
        if (other)
            other->SetSelected(false);
    row->SetSelected(true);
    m_current = index;
    const QRect label = row->GetLabelRect(ScrollOffset());
    if (m_scrollBar && label.top() < 0)
        m_scrollBar->setValue(GetScrollPos() - row->GetLineCount());
    else if (m_scrollBar && label.bottom() >= height())
        m_scrollBar->setValue(GetScrollPos() + row->GetLineCount());
    update();
}

// Opens or closes a group and returns false for anything but a header. The lines are recounted
// before the bar is updated, and -1 keeps the view where it was instead of jumping to the top.
bool COfflinePropertyList::ToggleGroup(CPropertyListItem* row)
{
    if (!row || !row->IsHeader())
        return false;
    row->Toggle();
    CountLines();
    UpdateScrollBar(-1);
    update();
    return true;
}

// Steps up for 0 and down for any other value, passing over hidden rows. At either end the
// selection stays; it does not wrap around.
void COfflinePropertyList::MoveSelection(int forward)
{
    const int direction = forward ? 1 : -1;
    for (int i = m_current + direction; i >= 0 && i < GetRowCount(); i += direction)
        if (const CPropertyListItem* row = GetRow(i); row && !row->IsHidden()) {
            SelectRow(i);
            return;
        }
}

bool COfflinePropertyList::AnyEditorVisible() const
{
    for (const QWidget* editor : std::initializer_list<const QWidget*>{m_plainEdit, m_listEditor, m_dateEditor,
                                                                        m_multiEdit, m_keywordEdit})
        if (editor && editor->isVisible())
            return true;
    return false;
}

// Widens the value cell so that the editor covers the gap beside the divider and the lines above
// and below: a value at (105, 20) of 195 x 19 gives a frame at (100, 19) of 200 x 21.
QRect COfflinePropertyList::EditorFrame(const CPropertyListItem* row) const
{
    const QRect value = row->GetValueRect(ScrollOffset());
    return QRect(value.left() - 5, value.top() - 1, value.width() + 5, value.height() + 2);
}

// Loads the current row into the editor for its kind and shows it over the value. Each branch sets
// m_editing before the editor starts, because OnEndEdit ignores a commit while the flag is down.
void COfflinePropertyList::BeginEdit()
{
    CPropertyListItem* row = GetRow(m_current);
    if (!row || !row->IsEditable() || row->IsHeader())
        return;
    const QRect frame = EditorFrame(row);
    switch (row->GetEditorKind()) {
    case kEditText:
        // A multi-value row falls back to the plain editor when the list was built without
        // multi-value editors. OnEndEdit repeats this condition to read from the same control, so
        // the two have to change together.
        if (row->IsMultiValue() && m_multiEdit != nullptr) {
            row->ReloadLookupList(m_data);
            CPropertyMultiValueEditCtrl* editor = row->GetTag() == kKeywordsTag ? m_keywordEdit : m_multiEdit;
            editor->SetValueSource(row);
            editor->SetValueText(row->GetText());
            m_editing = true;
            editor->BeginEdit(frame);
            editor->selectAll();
        } else {
            m_plainEdit->SetNumeric(row->IsNumeric());
            m_plainEdit->setMaxLength(row->GetTextLimit() > 0 ? row->GetTextLimit() : m_defaultTextLimit);
            m_plainEdit->setText(QString::fromStdU16String(row->GetText()));
            m_editing = true;
            m_plainEdit->BeginEdit(frame);
            m_plainEdit->selectAll();
        }
        break;
    case kEditDate: {
        // The date editor is created on demand. A commit releases it; after a cancelled edit it
        // stays and is used again here.
        if (m_dateEditor == nullptr)
            m_dateEditor = new CPropertyDateTime(this);
        SYSTEMTIME date{};
        row->GetTime(date);
        m_editing = true;
        m_dateEditor->BeginEdit(row->GetValueRect(ScrollOffset()), &date);
        break;
    }
    case kEditSingleLookup: {
        m_listEditor->clear();
        CMetadataHandler* handler = m_data ? m_data->GetMetadataHandler() : nullptr;
        CCatalogAccess* catalog = m_data ? m_data->GetCatalogGateway() : nullptr;
        std::int64_t listId = 0;
        if (handler)
            handler->GetFieldDBID(row->GetTag(), listId);
        MetadataStringList items;
        if (listId != 0 && catalog && catalog->GetLookupListItemList(listId, items)) {
            row->SetLookupItems(std::move(items));
            int selection = 0;
            const MetadataStringList* values = row->GetLookupItems();
            for (std::size_t i = 0; i < values->size(); ++i) {
                m_listEditor->addItem(QString::fromStdU16String((*values)[i].value));
                if ((*values)[i].value == row->GetText())
                    selection = static_cast<int>(i);
            }
            // The empty choice goes in last, so its index equals the number of lookup items: with
            // 5 items they are 0 to 4 and "none" is 5. OnEndEdit recognises it by that position,
            // not by its text.
            m_listEditor->addItem(QString::fromStdU16String(ListText(IDS_LOOKUP_NONE)));
            m_listEditor->setCurrentIndex(selection);
        }
        m_editing = true;
        m_listEditor->BeginEdit(frame);
        break;
    }
    case kEditCheckBox:
        if (dynamic_cast<importdialog::COfflinePropertyTaggedListItem*>(row) != nullptr) {
            // The tick flips at once; there is no editor.
            m_editing = true;
            OnEndEdit(true);
            return;
        }
        m_listEditor->clear();
        // The order matters: OnEndEdit stores the index as the value, so No has to be 0 and Yes 1.
        m_listEditor->addItem(QString::fromStdU16String(ListText(IDS_CHECK_NO)));
        m_listEditor->addItem(QString::fromStdU16String(ListText(IDS_CHECK_YES)));
        m_listEditor->setCurrentIndex(row->GetText() == ListText(IDS_CHECK_YES) ? 1 : 0);
        m_editing = true;
        m_listEditor->BeginEdit(frame);
        break;
    default: break;
    }
}

// SendMessage returns only after the receiver has handled the message, so the records must already
// hold the new values when this is called.
void COfflinePropertyList::NotifyChanged()
{
    if (m_notify != nullptr)
        SendMessage(orquil::widgets::HandleFromWidget(m_notify), importdialog::WM_OFFLINE_PROPERTY_CHANGED,
                    importdialog::kOfflineValueChanged, 0);
}

// Takes the value from the editor, shows it in the row and writes it to the records. A cancelled
// edit, or an end message without an open edit, changes neither.
void COfflinePropertyList::OnEndEdit(bool commit)
{
    // The flag is cleared before any work, so a second end message for the same edit finds it down
    // and commits nothing twice.
    const bool wasEditing = m_editing;
    m_editing = false;
    CPropertyListItem* row = GetRow(m_current);
    if (!commit || !wasEditing || !row)
        return;
    CMetadataHandler* handler = m_data ? m_data->GetMetadataHandler() : nullptr;
    // Without a handler, or for a tag it does not know, the field is null. Text and date rows then
    // still commit, with a value that was never set and the row's text.
    const MetadataField* field = handler ? handler->GetField(row->GetTag()) : nullptr;
    MetadataValue value;
    switch (row->GetEditorKind()) {
    case kEditText: {
        const bool multi = row->IsMultiValue() && m_multiEdit != nullptr;
        CPropertyMultiValueEditCtrl* editor = row->GetTag() == kKeywordsTag ? m_keywordEdit : m_multiEdit;
        const std::u16string text = multi ? editor->GetValueText() : m_plainEdit->text().toStdU16String();
        row->SetText(text);
        m_plainEdit->SetNumeric(false);
        if (field != nullptr) {
            const std::int32_t type = field->GetType();
            if (type == kFieldTypeInteger) {
                std::int32_t number = 0;
                try {
                    // stoi reads leading digits only, so "12 mm" gives 12. It throws for text
                    // without a number and for one beyond the range of int, and both then count as
                    // 0.
                    number = text.empty() ? 0 : std::stoi(orquil::text::Utf16ToUtf8(text));
                } catch (...) {
                    number = 0;
                }
                value.SetInt(field, number);
            } else if (type == kFieldTypeMultiLookupList || type == kFieldTypeMultiStringList || row->GetTag() == kKeywordsTag) {
                // The words travel as the record's text.
                if (row->GetTag() == kKeywordsTag)
                    value.SetKeywords(field, {}, nullptr);
                else
                    value.SetStringList(field, {});
            } else {
                value.SetString(field, text);
            }
        }
        break;
    }
    case kEditDate: {
        SYSTEMTIME date{};
        // Stays 0 unless the editor holds a valid date, so an emptied date is stored as 0 rather
        // than as the old one.
        std::int64_t stamp = 0;
        if (m_dateEditor && m_dateEditor->GetSystemTime(date) == GDT_VALID) {
            row->SetTime(date);
            FILETIME time{};
            if (SystemTimeToFileTime(&date, &time))
                stamp = static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                                  time.dwLowDateTime);
        }
        if (m_dateEditor) {
            // Deletion is deferred to the event loop, since this can run while the editor's own
            // code is still on the call stack. The pointer is cleared at once, so the next date
            // edit creates a new control.
            m_dateEditor->deleteLater();
            m_dateEditor = nullptr;
        }
        if (field != nullptr)
            value.SetInt64(field, stamp);
        break;
    }
    case kEditSingleLookup: {
        row->SetText(m_listEditor->currentText().toStdU16String());
        const MetadataStringList* items = row->GetLookupItems();
        // The stored choice is built from the field and the lookup items, so without either of
        // them the records stay as they are.
        if (field == nullptr || items == nullptr)
            return;
        const int selection = m_listEditor->currentIndex();
        if (selection < 0)
            return;
        const bool none = selection >= static_cast<int>(items->size());
        // For the rating the position itself is the value: index 3 is stored as 3, and the empty
        // choice as 0. Other fields take the chosen item, or the item id 0 for none.
        if (row->GetTag() == kRatingField)
            value.SetInt(field, none ? 0 : selection);
        else if (none)
            value.SetLookupItemByID(field, 0);
        else
            value.SetStringList(field, {(*items)[static_cast<std::size_t>(selection)]});
        break;
    }
    case kEditCheckBox:
        if (auto* tagged = dynamic_cast<importdialog::COfflinePropertyTaggedListItem*>(row)) {
            tagged->SetChecked(!tagged->IsChecked());
            update();
            if (field == nullptr)
                return;
            value.SetInt(field, tagged->IsChecked() ? 1 : 0);
        } else {
            row->SetText(m_listEditor->currentText().toStdU16String());
            if (field == nullptr)
                return;
            // A combo box without a selection reports -1, which is stored as 0, the same as No.
            value.SetInt(field, std::max(m_listEditor->currentIndex(), 0));
        }
        break;
    default: return;
    }
    importdialog::CommitOfflineValue(m_records, row->GetTag(), value, row->GetText());
    // The edit covers all loaded records, so the tag no longer differs between them. Without this
    // the next paint would still lay the mixed text over the new value.
    m_mixed.erase(row->GetTag());
    NotifyChanged();
    update();
}

// Lets the user pick keywords from the lookup list and writes the choice to all records. The
// picker starts either from what the records hold, when they differ, or from the words in the row;
// both ways fill the same assigned list.
void COfflinePropertyList::OnValueButton(METADATA_TAG tag)
{
    if (tag != kIptcKeywordsTag)
        return;
    CPropertyListItem* row = FindRow(tag);
    if (!row || !row->IsEditable())
        return;
    CMetadataHandler* handler = m_data ? m_data->GetMetadataHandler() : nullptr;
    const MetadataField* field = handler ? handler->GetField(tag) : nullptr;
    if (field == nullptr)
        return;
    row->ReloadLookupList(m_data);
    AssignedMultiValues assigned;
    std::u16string tokens;
    if (IsMixed(tag) && m_records.size() > 1) {
        // The records hold different keywords: the picker shows those of only some as partial,
        // and no record loses its own before the user chose.
        std::vector<std::pair<std::int64_t, std::size_t>> counts;
        for (CImportFileMetadata* record : m_records) {
            const CImportFileMetadata::Value* held = record != nullptr ? record->GetValue(tag) : nullptr;
            if (held == nullptr)
                continue;
            // A record can hold keywords as text, as a list in its value, or both, so the two are
            // joined before they are split into ids.
            std::u16string words = held->text;
            MetadataStringList listed;
            if (held->value.GetField() != nullptr && held->value.GetStringList(listed))
                for (const MetadataLookupItem& item : listed)
                    words = JoinTexts(words, item.value);
            importdialog::SplitFieldTokens(words, handler);
            AssignedMultiValues ids;
            if (!row->TokenizeValues(words, nullptr, ids, m_data, u",;"))
                continue;
            // Counts a keyword once per record. Otherwise, with two records, one holding "a, a"
            // and the other only "b", a would reach 2 and pass for a keyword of both.
            std::set<std::int64_t> once;
            for (const AssignedMultiValue& value : ids) {
                if (!once.insert(value.id).second)
                    continue;
                const auto found = std::find_if(counts.begin(), counts.end(),
                                                [&value](const auto& entry) { return entry.first == value.id; });
                if (found != counts.end())
                    ++found->second;
                else
                    counts.push_back({value.id, 1});
            }
        }
        for (const auto& [id, count] : counts)
            assigned.push_back({id, count < m_records.size() ? 1 : 0});
    } else {
        // The words typed into the row become the picker's assigned values (new ones join the
        // field's lookup list first); field tokens stay behind the keywords chosen.
        std::u16string typed = row->GetText();
        tokens = importdialog::SplitFieldTokens(typed, handler);
        if (!row->TokenizeValues(typed, nullptr, assigned, m_data, u",;"))
            return;
        MetadataStringList chosen;
        row->GetAssignedRecords(assigned, chosen);
        MetadataValue list;
        list.SetStringList(field, chosen);
        for (CImportFileMetadata* record : m_records)
            if (record != nullptr)
                record->SetValue(list, std::u16string());
    }
    // The picker gets the address of the assigned list, and the same list is read again after OK.
    // It therefore has to outlive the dialog.
    CMultiValuePickerDialog picker(nullptr, CDirRefTable(), 24, tag, this, row, ListText(IDS_KEYWORD_PICKER_TITLE), m_data,
                                   &assigned);
    picker.SetCompactLayout(true);
    const INT_PTR answer = PickerRun() ? PickerRun()(picker) : picker.DoModal();
    if (answer != IDOK)
        return;
    MetadataStringList picked;
    row->GetAssignedRecords(assigned, picked);
    std::u16string text;
    for (const MetadataLookupItem& item : picked)
        text = JoinTexts(text, item.value);
    text = JoinTexts(text, tokens);
    for (CImportFileMetadata* record : m_records) {
        if (record == nullptr)
            continue;
        // An empty choice removes the value instead of leaving an empty one. Otherwise the list in
        // the value is emptied and the words go into the text, so that Refresh, which joins both,
        // does not show them twice.
        if (text.empty()) {
            record->RemoveValue(tag);
        } else {
            MetadataValue reset;
            reset.SetStringList(field, {});
            record->SetValue(reset, text);
        }
    }
    Refresh();
    NotifyChanged();
}

// ---- input ----

bool COfflinePropertyList::event(QEvent* e)
{
    // Shows the full label or value as a tip, but only when it is wider than its cell less the 5
    // pixel inset. With a cell of 100 pixels a text of 96 gets a tip and one of 95 does not.
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const CPropertyListItem* row = GetRow(RowFromPoint(help->pos()));
        if (row) {
            const int offset = ScrollOffset();
            const QRect label = row->GetLabelRect(offset);
            const bool onLabel = label.contains(help->pos());
            const QRect cell = onLabel ? label : row->GetValueRect(offset);
            const std::u16string text = onLabel ? row->GetLabel() : row->GetText();
            const QFont& font = row->IsEditable() ? m_bold : (!onLabel && IsMixed(row->GetTag())) ? m_italic : m_font;
            if (cell.contains(help->pos()) &&
                cell.width() - 5 < QFontMetrics(font).horizontalAdvance(QString::fromStdU16String(text))) {
                QToolTip::showText(help->globalPos(), QString::fromStdU16String(text), this, cell);
                return true;
            }
        }
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    if (e->type() == QEvent::KeyPress) {
        // Enter and Escape stay here: a hosting dialog must not take them as OK or Cancel.
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            BeginEdit();
            return true;
        }
    }
    return CWnd::event(e);
}

void COfflinePropertyList::OnLButtonDown(const QPoint& point)
{
    // Focus leaves an open editor before the selection can move. OnEndEdit writes to the row that
    // m_current names, so the other order could put the text into the wrong row.
    setFocus(Qt::MouseFocusReason);
    // The grip is checked before the rows and is 3 pixels wide: at a label width of 100 it takes x
    // 102 to 104, the last being the divider itself.
    if (point.x() > m_labelWidth + 1 && point.x() < m_labelWidth + 5) {
        setCursor(Qt::SizeHorCursor);
        m_lastDragX = point.x();
        m_dragging = true;
        update();
        return;
    }
    int code = kHitOutside;
    const int index = RowFromPoint(point, &code);
    CPropertyListItem* row = GetRow(index);
    if (!row)
        return;
    if (code == kHitHeader) {
        ToggleGroup(row);
        return;
    }
    if (code == kHitLabel || code == kHitValue) {
        // The first click selects a row and only a click on the row already selected opens its
        // editor.
        if (index == m_current && row->IsSelected())
            BeginEdit();
        else
            SelectRow(index);
    }
}

void COfflinePropertyList::OnLButtonUp()
{
    if (!m_dragging)
        return;
    setCursor(Qt::ArrowCursor);
    m_dragging = false;
    // From now on the width belongs to the user, and UpdateLayout no longer fits it to the labels.
    m_labelWidthSetByUser = true;
    update();
}

void COfflinePropertyList::OnMouseMove(const QPoint& point)
{
    if (m_dragging) {
        // Near the edges the move is dropped and m_lastDragX stays as it was, so the first move
        // back inside adds the whole distance since the last accepted one and the divider does not
        // drift from the pointer.
        if (point.x() < 10 || point.x() > ClientWidth() - 12)
            return;
        m_labelWidth += point.x() - m_lastDragX;
        m_lastDragX = point.x();
        repaint();
        return;
    }
    setCursor(point.x() > m_labelWidth + 1 && point.x() < m_labelWidth + 5 ? Qt::SizeHorCursor : Qt::ArrowCursor);
}

void COfflinePropertyList::OnRButtonDown(const QPoint& point)
{
    setFocus(Qt::MouseFocusReason);
    int code = kHitOutside;
    const int index = RowFromPoint(point, &code);
    // Only selects, even on a row already selected; an editor is never opened by the right button,
    // and headers do not toggle.
    if (code == kHitLabel || code == kHitValue)
        SelectRow(index);
}

void COfflinePropertyList::OnKeyDown(int key)
{
    CPropertyListItem* current = GetRow(m_current);
    switch (key) {
    case VK_HOME: SelectRow(0); break;
    case VK_END:
        for (int i = GetRowCount() - 1; i >= 0; --i)
            if (const CPropertyListItem* row = GetRow(i); row && !row->IsHidden()) {
                SelectRow(i);
                break;
            }
        break;
    case VK_UP: MoveSelection(0); break;
    case VK_DOWN: MoveSelection(1); break;
    // Left closes an open group when its header is current and otherwise moves up; Right opens a
    // closed one and otherwise moves down.
    case VK_LEFT:
        if (current && current->IsHeader() && !current->IsCollapsed())
            ToggleGroup(current);
        else
            MoveSelection(0);
        break;
    case VK_RIGHT:
        if (current && current->IsHeader() && current->IsCollapsed())
            ToggleGroup(current);
        else
            MoveSelection(1);
        break;
    default: break;
    }
}

LRESULT COfflinePropertyList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: return OnCreate();
    case WM_SIZE:
        // An open editor was placed for the old size, so its edit is ended by taking the focus
        // away before the layout changes.
        if (AnyEditorVisible())
            setFocus(Qt::OtherFocusReason);
        if (width() > 0 && height() > 0) {
            UpdateScrollBar(-1);
            repaint();
        }
        return 0;
    case WM_LBUTTONDOWN: OnLButtonDown(PointOf(lParam)); return 0;
    case WM_LBUTTONUP: OnLButtonUp(); return 0;
    case WM_RBUTTONDOWN: OnRButtonDown(PointOf(lParam)); return 0;
    case WM_MOUSEMOVE: OnMouseMove(PointOf(lParam)); return 0;
    case WM_MOUSEWHEEL:
        if (hasFocus() && m_scrollBar) {
            // The wheel delta is the signed high word. Only its sign counts: a positive one moves
            // two lines up and a negative one two lines down, whatever its size.
            const int delta = static_cast<short>((wParam >> 16) & 0xFFFF);
            if (delta != 0)
                m_scrollBar->setValue(GetScrollPos() + (delta > 0 ? -kWheelLines : kWheelLines));
            update();
        }
        return 1;
    case WM_KEYDOWN: OnKeyDown(static_cast<int>(wParam)); return 0;
    // A wParam of 1 commits the edit; any other value drops it.
    case WM_EDITOR_DONE: OnEndEdit(wParam == 1); return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

} // namespace orquil
