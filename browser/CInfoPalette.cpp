/*
 * Draws a panel of shooting data for one image, and serves its tooltips and context menu. SetEntry
 * reads the entry's metadata once and keeps the texts and icon numbers of the five icon cells,
 * which the tooltips use later; Refresh feeds it the provider's shown entry and repaints. Painting
 * asks for the current entry again and reads its fields afresh, so the kept texts follow a change
 * of entry only after Refresh or SetEntry. LayoutFor supplies the measures for both painting and
 * hit testing, which have to agree. The footer's fields live in the browser options, where the
 * context menu's choose command rewrites them through an installed picker.
 */
#include "browser/CInfoPalette.h"

#include "browser/CPreviewOwner.h"
#include "browser/IBrowser.h"
#include "core/LocaleFormat.h"
#include "core/ui/MenuFunctions.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/CFileSystemDataManager.h"
#include "metadata/MetadataValue.h"
#include "options/COptions.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/ColorSchemes.h"
#include "ui/bars/MenuResource.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace {

// One picker is shared by every palette. It is a function-local static, so it is built on first
// use and SetFieldPicker may run before any palette exists.
CInfoPalette::FieldPicker& ThePicker()
{
    static CInfoPalette::FieldPicker picker;
    return picker;
}

// Fields the palette shows.
constexpr METADATA_TAG kMake = 55;
constexpr METADATA_TAG kModel = 56;
constexpr METADATA_TAG kExposureTime = 70;
constexpr METADATA_TAG kFNumber = 71;
constexpr METADATA_TAG kExposureProgram = 72;
constexpr METADATA_TAG kIsoSpeed = 74;
constexpr METADATA_TAG kExposureBias = 90;
constexpr METADATA_TAG kMeteringMode = 93;
constexpr METADATA_TAG kFlash = 95;
constexpr METADATA_TAG kFocalLength = 96;
constexpr METADATA_TAG kLensModel = 138;
// Source of the lighting text and icon in SetEntry; it has no cell of its own in the value row.
constexpr METADATA_TAG kMakerLightingText = 480;
// When this field supplies the footer, paintEvent wraps its text as "*(text)".
constexpr METADATA_TAG kSecondMakerText = 481;

constexpr UINT IDS_RAW_FILE = 35529;
constexpr UINT IDS_TIP_PROGRAM = 37941;
constexpr UINT IDS_TIP_LIGHTING = 35490;
constexpr UINT IDS_TIP_METERING = 35427;
constexpr UINT IDS_TIP_FLASH = 35385;
constexpr UINT IDR_PALETTE_MENU = 21288;
constexpr WORD kChooseFieldsCommand = 21296;
// The tallest block the layout aims for; a higher client area centres the block instead of
// stretching it.
constexpr int kBlockHeight = 160;

// Scheme entries of the palette's parts.
constexpr int kPaletteBackground = 21;
constexpr int kPaletteBackgroundEnd = 132;
constexpr int kPaletteBody = 132;
constexpr int kPaletteFrame = 22;
constexpr int kPaletteText = 117;
constexpr int kPaletteSeparator = 22;
constexpr int kPaletteSeparatorLight = 150;

// A COLORREF keeps red in its lowest byte, while QColor takes the channels in red, green, blue
// order, so they are unpacked one by one. For example 0x000080FF becomes red 255, green 128, blue
// 0.
QColor PaletteColour(int entry)
{
    const COLORREF c = GetSchemeColor(entry);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

std::u16string S(UINT id)
{
    return orquil::lang::LoadString(id);
}

// Has no guard for an empty resource string: two empty texts are equal here. The icon rules
// therefore return early on empty metadata before calling it.
bool EqualNoCase(const std::u16string& a, const std::u16string& b)
{
    return QString::fromStdU16String(a).compare(QString::fromStdU16String(b), Qt::CaseInsensitive) == 0;
}

// The emptiness test matters because find reports an empty string at position 0, so a string that
// failed to load would otherwise match every text.
bool Contains(const std::u16string& text, UINT id)
{
    const std::u16string part = S(id);
    return !part.empty() && text.find(part) != std::u16string::npos;
}

// Exact and case-sensitive, unlike EqualNoCase. An empty resource string matches nothing.
bool Is(const std::u16string& text, UINT id)
{
    const std::u16string whole = S(id);
    return !whole.empty() && text == whole;
}

bool EndsWith(const std::u16string& text, std::u16string_view end)
{
    // A text shorter than the ending never ends in it: "f" does not end in "fl".
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Marks a missing value with two short strokes, nine pixels from end to end. With a centre of x =
// 50 they run from 45 to 48 and from 51 to 54; uncentred they start two pixels inside the left
// edge. The painter's pen stays changed, so callers set their own before drawing on.
void DrawPlaceholder(QPainter& painter, const QRect& rect, bool centred)
{
    QPen pen(PaletteColour(kPaletteText));
    pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    const int y = rect.center().y();
    const int x = centred ? rect.center().x() - 5 : rect.left() + 2;
    painter.drawLine(x, y, x + 3, y);
    painter.drawLine(x + 6, y, x + 9, y);
}

} // namespace

CInfoPalette::CInfoPalette(CPreviewOwner* provider, IBrowser* frame, QWidget* parent)
    : CWnd(parent), m_provider(provider), m_frame(frame)
{
    setProperty("controlId", kInfoPaletteId);
    setMouseTracking(true);
}

CInfoPalette::~CInfoPalette() = default;

// Replaces the picker for all palettes at once. With an empty one, the choose command leaves the
// stored fields as they are.
void CInfoPalette::SetFieldPicker(FieldPicker picker)
{
    ThePicker() = std::move(picker);
}

// ---- Rules ----

int CInfoPalette::MeteringIcon(const std::u16string& maker, const std::u16string& metering)
{
    // Besides saving work, this keeps an empty text from equalling a resource string that came
    // back empty in the EqualNoCase tests below.
    if (metering.empty())
        return -1;
    // Exact comparison: SetEntry passes the maker's first word with its case unchanged. The flag
    // selects between two icons for the same metering mode in two of the groups below.
    const bool canon = maker == u"Canon";
    if (EqualNoCase(metering, S(35174)) || EqualNoCase(metering, S(35175)) || EqualNoCase(metering, S(35176)))
        return canon ? 26 : 24;
    if (Is(metering, 35177))
        return 25;
    if (Is(metering, 35178) || EqualNoCase(metering, S(35179)))
        return canon ? 27 : 22;
    if (EqualNoCase(metering, S(35180)))
        return 23;
    return -1;
}

int CInfoPalette::ExposureProgramIcon(const std::u16string& program)
{
    if (program.empty())
        return -1;
    // Pairs of a string id and an icon number. The whole text has to equal the string, apart from
    // case, so a longer text that merely contains it gets no icon.
    const std::pair<UINT, int> table[] = {{35187, 0}, {35188, 1}, {35189, 2}, {35186, 3},
                                          {35191, 4}, {35193, 5}, {35190, 6}, {35192, 7}};
    for (const auto& [id, icon] : table)
        if (EqualNoCase(program, S(id)))
            return icon;
    return -1;
}

int CInfoPalette::FlashIcon(const std::vector<std::u16string>& flashList)
{
    if (flashList.empty())
        return -1;
    // Tells a real 0, which means the flash did not fire, from a failed conversion, which also
    // yields 0 but must give no icon.
    bool number = false;
    const int value = QString::fromStdU16String(flashList.front()).trimmed().toInt(&number, 10);
    if (!number)
        return -1;
    // Bit 0 of the flash value says whether the flash fired; the higher bits carry other details
    // and are ignored. So 25 (binary 11001) counts as fired and 16 (binary 10000) as not fired.
    return (value & 1) ? kFlashFired : kFlashNotFired;
}

int CInfoPalette::LightingIcon(const std::u16string& maker, const std::u16string& text)
{
    if (text.empty())
        return -1;
    // Selects which member of a Rule is used: kContains and kIs look at id, kEndsWith looks at
    // ending.
    enum Test { kContains, kIs, kEndsWith };
    struct Rule {
        Test test;
        UINT id;
        const char16_t* ending;
        int icon;
    };
    // Stays empty for a maker without a branch below, which sends the text straight to the common
    // table.
    std::vector<Rule> rules;
    if (maker == u"NIKON")
        rules = {{kContains, 35343, nullptr, 13}, {kIs, 35392, nullptr, 10},   {kContains, 35393, nullptr, 10},
                 {kEndsWith, 0, u"fl", 10},       {kEndsWith, 0, u"lamp", 10}, {kContains, 35406, nullptr, 8},
                 {kContains, 35450, nullptr, 18}, {kIs, 35472, nullptr, 11},   {kEndsWith, 0, u"k", 15}};
    else if (maker == u"Canon")
        rules = {{kContains, 35343, nullptr, 13}, {kContains, 35393, nullptr, 10}, {kContains, 35369, nullptr, 18},
                 {kEndsWith, 0, u"k", 15},        {kContains, 37820, nullptr, 16}};
    else if (maker == u"PENTAX")
        rules = {{kIs, 35422, nullptr, 18}, {kIs, 38154, nullptr, 15}, {kContains, 35393, nullptr, 10},
                 {kIs, 38153, nullptr, 17}};
    else if (maker == u"FUJIFILM")
        rules = {{kContains, 35369, nullptr, 18}, {kIs, 38154, nullptr, 15}, {kIs, 35422, nullptr, 18},
                 {kContains, 35393, nullptr, 10}};
    else if (maker == u"SONY")
        rules = {{kContains, 35343, nullptr, 13}, {kContains, 35393, nullptr, 10}, {kIs, 35422, nullptr, 18},
                 {kIs, 38154, nullptr, 15},       {kContains, 37820, nullptr, 16}};
    else if (maker == u"Minolta")
        rules = {{kContains, 35369, nullptr, 18}, {kContains, 35393, nullptr, 10}};
    // The first match wins, so the order within a maker's list is part of the rule. In the first
    // list a text ending in "fl" gets 10 even if it also contains a string listed further down,
    // unless an earlier rule has already taken it.
    for (const Rule& rule : rules) {
        // The test has to be chosen before ending is touched: it is null in the kContains and kIs
        // rules, and a string view cannot be built from a null pointer.
        const bool match = rule.test == kContains ? Contains(text, rule.id)
                           : rule.test == kIs     ? Is(text, rule.id)
                                                  : EndsWith(text, rule.ending);
        if (match)
            return rule.icon;
    }
    // Fallback for all makers, tried after their own rules. These are substring tests in table
    // order, so moving a row can change the icon of a text that contains several of the strings.
    const std::pair<UINT, int> common[] = {{35343, 13}, {35476, 9},  {35370, 9},  {35225, 14},
                                           {35361, 12}, {35483, 8},  {38113, 8},  {35385, 11},
                                           {35393, 10}, {35422, 18}, {35369, 18}, {35268, 18}};
    for (const auto& [id, icon] : common)
        if (Contains(text, id))
            return icon;
    return -1;
}

// Both paintEvent and IconCellAt take their measures from here; a change made in one of them alone
// would put the tooltips over the wrong cells.
CInfoPalette::Layout CInfoPalette::LayoutFor(int clientHeight, int marginY)
{
    Layout layout;
    // Above 160 pixels the spare height is split evenly over top and bottom. A height of 200 gives
    // offset 20 and a block of 160; at 201 the halving rounds down, so the offset stays 20 and the
    // block becomes 161.
    layout.offset = clientHeight > kBlockHeight ? (clientHeight - kBlockHeight) / 2 : 0;
    layout.blockHeight = clientHeight - 2 * layout.offset;
    const int content = layout.blockHeight - 2 * marginY;
    // Between 101 and 159 pixels the rows shrink with the block: height 130 with marginY 5 leaves
    // 120, so a row is 20. Two text rows and two grid rows of one and a half use five of the six
    // parts, and the footer gets the rest. Outside that range a row is fixed at 23, and in a block
    // of 100 or less the lower parts run past its end.
    layout.rowHeight = layout.blockHeight >= 101 && layout.blockHeight <= 159 ? content / 6 : 23;
    return layout;
}

// ---- The entry ----

std::u16string CInfoPalette::DisplayText(const DirEntryRefCountPtr& entry, METADATA_TAG tag) const
{
    MetadataValue value;
    std::u16string text;
    // Only what the entry has loaded: loading here would replace values the catalogue still has to write.
    if (!entry.IsNull() && entry->GetMetadata(tag, value, 3, false) && value.IsSet())
        value.GetDisplayText(text);
    // Empty for a null entry, for a field not loaded and for a value not set alike. Callers treat
    // all three as nothing to show.
    return text;
}

void CInfoPalette::SetEntry(const DirEntryRefCountPtr& entry)
{
    // Everything kept from the previous entry is cleared before the image test, so a folder,
    // another file or a null entry leaves no old tips or icons behind.
    m_entry = entry;
    m_programText.clear();
    m_lightingText.clear();
    m_meteringText.clear();
    m_flashText.clear();
    m_rawText.clear();
    // -1 stands for no icon, the same value the icon rules return when nothing matches. The slots
    // are 0 program, 1 lighting, 2 metering, 3 flash and 4 raw file, in the order GetCellTip uses.
    m_icons.fill(-1);
    if (entry.IsNull() || !entry->IsImage())
        return;
    // Judged by the file name alone, so the raw mark appears even when no metadata is loaded.
    if (IsRawFileByExtension(entry->GetPath())) {
        m_icons[4] = kRawIcon;
        m_rawText = S(IDS_RAW_FILE);
    }
    m_programText = DisplayText(entry, kExposureProgram);
    m_meteringText = DisplayText(entry, kMeteringMode);
    m_flashText = DisplayText(entry, kFlash);
    std::u16string maker = DisplayText(entry, kMake);
    // Cuts the maker to its first word for the comparisons in the icon rules: "NIKON CORPORATION"
    // becomes "NIKON". Without a space, find returns npos and substr keeps the whole text.
    maker = maker.substr(0, maker.find(u' '));
    m_icons[2] = MeteringIcon(maker, m_meteringText);
    m_icons[0] = ExposureProgramIcon(m_programText);
    if (!m_flashText.empty()) {
        MetadataValue flash;
        MetadataValue::LookupItemList list;
        std::vector<std::u16string> items;
        // The icon needs the raw number, not the display text, so the field is read a second time
        // in its list form. FlashIcon looks at the first item.
        if (entry->GetMetadata(kFlash, flash, 3, false) && flash.GetStringList(list))
            for (const auto& item : list)
                items.push_back(item.value);
        if (items.empty()) {
            // Without a list form the number itself stands as its one item.
            std::int64_t number = 0;
            if (flash.GetInt64(number))
                items.push_back(QString::number(number).toStdU16String());
        }
        m_icons[3] = FlashIcon(items);
    }
    m_lightingText = DisplayText(entry, kMakerLightingText);
    m_icons[1] = LightingIcon(maker, m_lightingText);
}

void CInfoPalette::Refresh()
{
    // Without a provider the entry last given to SetEntry stays, and the call amounts to a
    // repaint.
    if (m_provider)
        SetEntry(m_provider->GetShownEntry());
    update();
}

DirEntryRefCountPtr CInfoPalette::CurrentEntry() const
{
    // A provider takes precedence over the stored entry, even when it returns null.
    return m_provider ? m_provider->GetShownEntry() : m_entry;
}

std::vector<METADATA_TAG> CInfoPalette::ShownFields() const
{
    std::vector<METADATA_TAG> tags = {kModel,         kLensModel,   kMake,          kExposureProgram,
                                      kMeteringMode,  kFlash,       kIsoSpeed,      kFNumber,
                                      kExposureTime,  kExposureBias, kFocalLength};
    // The footer's fields are chosen by the user and may repeat one of the fixed ones; the search
    // keeps each tag in the list once.
    for (const METADATA_TAG tag : BottomFields())
        if (std::find(tags.begin(), tags.end(), tag) == tags.end())
            tags.push_back(tag);
    return tags;
}

std::vector<METADATA_TAG> CInfoPalette::BottomFields() const
{
    std::vector<METADATA_TAG> tags;
    COptions* options = m_frame ? m_frame->GetOptions() : nullptr;
    // With no frame or no options the list is empty, so the footer stays blank.
    if (!options)
        return tags;
    // The options are reached through a lockable guard, and the tags are copied out so that
    // callers can work on them after the guard is gone.
    auto guard = options->GetBrowserOptions().GetGuard();
    if (CBrowserOptions* browser = guard.Lock())
        browser->GetPreviewPhotoInfo(tags);
    return tags;
}

std::u16string CInfoPalette::GetCellTip(int cell) const
{
    // Holds pointers to the kept texts, in cell order 0 to 3. Cell 4 has no label and is answered
    // before the table is indexed.
    const std::pair<UINT, const std::u16string*> tips[] = {{IDS_TIP_PROGRAM, &m_programText},
                                                           {IDS_TIP_LIGHTING, &m_lightingText},
                                                           {IDS_TIP_METERING, &m_meteringText},
                                                           {IDS_TIP_FLASH, &m_flashText}};
    if (cell == 4)
        return m_rawText;
    // The range test has to come first: IconCellAt returns -1 outside the cells, and that must not
    // reach the table.
    if (cell < 0 || cell > 3 || tips[cell].second->empty())
        return {};
    return S(tips[cell].first) + u": " + *tips[cell].second;
}

int CInfoPalette::IconCellAt(QPoint point) const
{
    const Layout layout = LayoutFor(height(), m_marginY);
    const int contentWidth = width() - 2 * m_marginX;
    const int cellWidth = contentWidth / 5;
    // Has to equal the top of the first grid row in paintEvent: two text rows below the content's
    // top edge, plus the three pixels by which the first row is inset.
    const int top = layout.offset + m_marginY + 2 * layout.rowHeight + 3;
    const int cellHeight = layout.rowHeight * 3 / 2;
    // A palette narrower than its margins plus five pixels gives a cell width of zero or less;
    // leaving here also avoids the division by zero below.
    if (cellWidth <= 0 || point.y() < top || point.y() >= top + cellHeight || point.x() < m_marginX)
        return -1;
    const int cell = (point.x() - m_marginX) / cellWidth;
    // Integer division can leave up to four pixels at the right that belong to no cell. With a
    // content width of 203 a cell is 40 wide, and offsets 200 to 202 give cell 5, which is turned
    // into -1.
    return cell < 5 ? cell : -1;
}

bool CInfoPalette::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        m_hotCell = IconCellAt(help->pos());
        const std::u16string tip = GetCellTip(m_hotCell);
        // Moving from a cell with a tip to one without has to take the old tip down.
        if (tip.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), QString::fromStdU16String(tip), this);
        return true;
    }
    return CWnd::event(event);
}

// ---- Painting ----

void CInfoPalette::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0, PaletteColour(kPaletteBackground));
    background.setColorAt(1, PaletteColour(kPaletteBackgroundEnd));
    // Painted before the entry is checked, so a palette without an image still shows its
    // background.
    painter.fillRect(rect(), background);
    const DirEntryRefCountPtr entry = CurrentEntry();
    if (entry.IsNull() || !entry->IsImage())
        return;

    const Layout layout = LayoutFor(height(), m_marginY);
    const QRect block(0, layout.offset, width(), layout.blockHeight);
    const QRect content = block.adjusted(m_marginX, m_marginY, -m_marginX, -m_marginY);
    const int row = layout.rowHeight;

    painter.setPen(PaletteColour(kPaletteFrame));
    painter.setBrush(PaletteColour(kPaletteBody));
    // An outline is drawn one pixel beyond a QRect's right and bottom edges, so the rectangle is
    // reduced by one to keep the frame inside the content.
    painter.drawRoundedRect(content.adjusted(0, 0, -1, -1), 3, 3);
    painter.fillRect(QRect(content.left() + 1, content.top() + 1, content.width() - 2, 2),
                     PaletteColour(kPaletteSeparatorLight));

    QFont header = font();
    header.setBold(true);
    QFont values = font();
    // Five sevenths go to the model and lens names, the rest to dimensions and file size. A
    // content width of 210 gives 150 for the names.
    const int leftWidth = content.width() * 5 / 7;
    const QRect line1(content.left() + 3, content.top() + 3, leftWidth - 3, row);
    const QRect line2 = line1.translated(0, row);
    // Shared by the header, the side column and the footer. An empty text becomes a placeholder,
    // centred when the flags ask for centring.
    const auto drawText = [&](const QRect& where, const std::u16string& text, int flags, const QFont& with) {
        if (text.empty()) {
            DrawPlaceholder(painter, where, (flags & Qt::AlignHCenter) != 0);
            return;
        }
        // Has to precede the elision: fontMetrics measures in the painter's current font, and bold
        // header text is wider than value text.
        painter.setFont(with);
        painter.setPen(PaletteColour(kPaletteText));
        const QString shown = painter.fontMetrics().elidedText(QString::fromStdU16String(text), Qt::ElideRight,
                                                               where.width());
        painter.drawText(where, flags | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    };
    drawText(line1, DisplayText(entry, kModel), Qt::AlignLeft, header);
    drawText(line2, DisplayText(entry, kLensModel), Qt::AlignLeft, header);

    const int boundary = content.left() + leftWidth;
    painter.setPen(PaletteColour(kPaletteSeparator));
    painter.drawLine(boundary, line1.top() + row / 2, boundary, line2.bottom() - row / 2);
    painter.setPen(PaletteColour(kPaletteSeparatorLight));
    painter.drawLine(boundary + 1, line1.top() + row / 2, boundary + 1, line2.bottom() - row / 2);
    const QRect side1(boundary + 3, line1.top(), content.right() - 3 - (boundary + 3), row);
    std::u16string dimensions;
    // If the dimensions cannot be had the place stays blank, with no placeholder; the file size
    // below is handled the same way.
    if (entry->GetAsset() && entry->GetAsset()->GetDimensionsText(dimensions, 0))
        drawText(side1, dimensions, Qt::AlignRight, values);
    std::uint64_t size = 0;
    if (entry->IsFile() && !entry->IsFolder(0) && entry->GetFileSize(size, 0))
        drawText(side1.translated(0, row), FormatFileSizeShort(orquil::lang::GetResourceHandle(), size), Qt::AlignRight,
                 values);

    const int cellWidth = content.width() / 5;
    const int cellHeight = row * 3 / 2;
    // The order of the cells; ShownFields lists them too.
    const METADATA_TAG cellTags[] = {kIsoSpeed, kFNumber, kExposureTime, kExposureBias, kFocalLength};
    // Row 0 holds the icon cells that IconCellAt and the tips refer to, row 1 the five values from
    // cellTags.
    for (int gridRow = 0; gridRow < 2; ++gridRow) {
        const int top = line2.bottom() + 1 + gridRow * cellHeight;
        painter.setPen(PaletteColour(kPaletteSeparator));
        painter.drawLine(content.left() + 3, top, content.right() - 3, top);
        painter.setPen(PaletteColour(kPaletteSeparatorLight));
        painter.drawLine(content.left() + 3, top + 1, content.right() - 3, top + 1);
        for (int cell = 0; cell < 5; ++cell) {
            const QRect box(content.left() + cell * cellWidth, top + 2, cellWidth, cellHeight - 2);
            if (cell < 4) {
                painter.setPen(PaletteColour(kPaletteSeparator));
                painter.drawLine(box.right(), box.top(), box.right(), box.bottom() - row / 2);
            }
            if (gridRow == 0) {
                // The icon images are not in the language library: every icon cell shows its mark.
                DrawPlaceholder(painter, box, true);
                continue;
            }
            const std::u16string text = DisplayText(entry, cellTags[cell]);
            if (text.empty()) {
                DrawPlaceholder(painter, box, true);
                continue;
            }
            // The second half keeps its separator, so joining the halves restores the text:
            // "f/2.8" splits into "f" and "/2.8". The halves are drawn apart in the ISO cell,
            // where "ISO 200" would put "ISO" above and "200" below.
            const std::size_t split = text.find(cellTags[cell] == kFNumber ? u'/' : u' ');
            if (split == std::u16string::npos)
                continue;
            painter.setFont(values);
            painter.setPen(PaletteColour(kPaletteText));
            const QString first = QString::fromStdU16String(text.substr(0, split));
            const QString second = QString::fromStdU16String(text.substr(split));
            if (cellTags[cell] == kIsoSpeed) {
                painter.drawText(box.adjusted(0, 0, 0, -box.height() / 2), Qt::AlignCenter, first);
                painter.drawText(box.adjusted(0, box.height() / 2, 0, 0), Qt::AlignCenter, second);
            } else {
                painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine,
                                 painter.fontMetrics().elidedText(first + second, Qt::ElideRight, box.width()));
            }
        }
    }

    const int gridBottom = line2.bottom() + 1 + 2 * cellHeight;
    const QRect footer(content.left() + 2, gridBottom, content.width() - 2, content.bottom() - gridBottom);
    // In a low palette the grid already reaches the content's bottom edge, which leaves no room
    // for the footer.
    if (footer.height() <= 0)
        return;
    for (METADATA_TAG tag : BottomFields()) {
        std::u16string text = DisplayText(entry, tag);
        // Trailing blanks would push the centred text to the left, and a text made of blanks alone
        // has to count as empty.
        while (!text.empty() && text.back() == u' ')
            text.pop_back();
        if (text.empty()) {
            DrawPlaceholder(painter, footer, true);
            continue;
        }
        if (tag == kSecondMakerText)
            text = u"*(" + text + u")";
        drawText(footer, text, Qt::AlignHCenter, values);
        // The footer has room for one value: the first chosen field that has a text is shown, so
        // the order of the chosen fields is their priority.
        break;
    }
}

// ---- The field list ----

std::unique_ptr<QMenu> CInfoPalette::CreateContextMenu()
{
    std::unique_ptr<QMenu> commands = orquil::ui::LoadSubMenuResource(IDR_PALETTE_MENU, 0, this);
    if (!commands)
        return nullptr;
    // The histogram's curve commands share the menu; they are the preview pane's.
    for (QAction* action : commands->actions()) {
        // actions() returns a copy of the list, so removing an action from the menu does not
        // disturb the loop.
        const int id = orquil::ui::GetActionCommand(action);
        if (id == 21294 || id == 21295 || id == 21293)
            commands->removeAction(action);
    }
    // Has to follow the removals, which can leave separators side by side or at the end of the
    // menu.
    RemoveRedundantMenuSeparators(commands.get());
    return commands;
}

void CInfoPalette::contextMenuEvent(QContextMenuEvent* event)
{
    std::unique_ptr<QMenu> commands = CreateContextMenu();
    if (!commands || commands->actions().isEmpty())
        return;
    // exec blocks until the menu closes and returns null when it is dismissed. The chosen action
    // belongs to the menu, so commands has to outlive the test of its command.
    QAction* chosen = commands->exec(event->globalPos());
    if (chosen && orquil::ui::GetActionCommand(chosen) == kChooseFieldsCommand)
        ChooseBottomFields();
}

void CInfoPalette::ChooseBottomFields()
{
    if (!m_frame)
        return;
    COptions* options = m_frame->GetOptions();
    CDataManager* data = m_frame->GetDataManager();
    if (!options)
        return;
    // Works on a copy that the picker edits in place. No options guard is held in this function
    // while the picker is open; one is taken afterwards to store the result.
    std::vector<METADATA_TAG> fields = BottomFields();
    // A false result discards the edited copy. The picker has to accept a null metadata handler,
    // which it gets when the frame has no data manager.
    if (ThePicker() && ThePicker()(data ? data->GetMetadataHandler() : nullptr, fields, this)) {
        auto guard = options->GetBrowserOptions().GetGuard();
        if (CBrowserOptions* browser = guard.Lock())
            browser->SetPreviewPhotoInfo(fields);
    }
    update();
}
