/*
 * Lets the user pick a colour from a shared table of 20, or from a colour dialog, and paints it on
 * the button. A click runs the palette in a nested event loop; a cell or the dialog sets the
 * selected index, marks that entry as most recent and ends the loop, after which the button copies
 * the colour and tells its parent. A colour from the dialog that is not in the table replaces the
 * entry of age 20. Colours and ages are matched by index, and the ages must stay a permutation of
 * 1..20 for that choice to work. Both arrays can be stored in a stream or the registry, and
 * reading checks them before use.
 */
#include "ui/buttons/CColorBtn.h"

#include "ui/buttons/ButtonDrawing.h"

#include "core/ui/DialogTemplates.h"
#include "platform/gdi/GdiPaint.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QDataStream>
#include <QEventLoop>
#include <QGridLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace {

constexpr INT_PTR kIdOk = 1;
constexpr INT_PTR kIdCancel = 2;
constexpr UINT kOtherColorText = 46100;

// A COLORREF holds red in its low byte, so 0x000080 is dark red and 0x800000 dark blue.
constexpr std::array<COLORREF, 20> kInitialColors = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0, 0xC0DCC0, 0xF0CAA6,
    0xF0FBFF, 0xA4A0A0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
// One age per colour at the same index. Index 10 starts with age 20, so 0xF0FBFF is the first
// colour to be replaced.
constexpr std::array<BYTE, 20> kInitialAges = {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2};

constexpr DWORD kTableBytes = 80;
constexpr DWORD kAgeBytes = 20;

CColorBtn::ColorChooser& Chooser()
{
    static CColorBtn::ColorChooser chooser;
    return chooser;
}

// Twenty ages within 1..20 and none repeated means each occurs once. The array has 21 slots so
// that an age serves directly as the index; slot 0 stays unused.
bool IsAgePermutation(const BYTE* ages)
{
    std::array<bool, 21> seen{};
    for (DWORD i = 0; i < kAgeBytes; ++i) {
        if (ages[i] < 1 || ages[i] > 20 || seen[ages[i]])
            return false;
        seen[ages[i]] = true;
    }
    return true;
}

// Takes a table read from outside only when it is whole; anything else puts the initial one back.
BOOL AcceptTable(const BYTE* table, std::size_t tableSize, const BYTE* ages, std::size_t ageSize)
{
    if (tableSize != kTableBytes || ageSize != kAgeBytes || !IsAgePermutation(ages)) {
        CColorBtn::ResetColorTable();
        return FALSE;
    }
    for (std::size_t i = 0; i < 20; ++i) {
        // The low byte comes first, the reverse of TableBytes: A6 CA F0 00 gives 0x00F0CAA6.
        const BYTE* p = table + 4 * i;
        CColorBtn::s_colorTable[i] = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<COLORREF>(p[3]) << 24);
    }
    std::copy(ages, ages + kAgeBytes, CColorBtn::s_ages.begin());
    return TRUE;
}

// Shifting fixes the stored order whatever the machine's byte order: 0x00F0CAA6 becomes A6 CA F0
// 00.
std::array<BYTE, kTableBytes> TableBytes()
{
    std::array<BYTE, kTableBytes> bytes{};
    for (std::size_t i = 0; i < 20; ++i) {
        for (int b = 0; b < 4; ++b)
            bytes[4 * i + b] = static_cast<BYTE>(CColorBtn::s_colorTable[i] >> (8 * b));
    }
    return bytes;
}

std::u16string ValueName(const std::u16string& prefix, const char16_t* suffix)
{
    return prefix + suffix;
}

// A colour cell of the palette, filled with its table entry.
class CColorCell : public QAbstractButton {
public:
    CColorCell(int index, QWidget* parent) : QAbstractButton(parent), m_index(index)
    {
        setFixedSize(18, 18);
        setFocusPolicy(Qt::NoFocus);
        setProperty("controlId", kColorCellFirstId + index);
    }

protected:
    // The colour is read from the shared table at each paint, so a replaced entry shows the next
    // time the cell is drawn.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), orquil::ui::ToQColor(CColorBtn::s_colorTable[m_index]));
    }

private:
    int m_index;
};

} // namespace

std::array<COLORREF, 20> CColorBtn::s_colorTable = kInitialColors;
std::array<BYTE, 20> CColorBtn::s_ages = kInitialAges;

CColorBtnDlg::CColorBtnDlg(CColorBtn* button) : QFrame(button, Qt::Popup), m_button(button)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
}

CColorBtnDlg::~CColorBtnDlg()
{
    if (m_loop)
        m_loop->quit();
}

// Runs once, at the first DoModal; later openings reuse the same widgets. Cells fill four rows of
// five: index 7 lands in row 1, column 2, with id 5108.
void CColorBtnDlg::Build()
{
    if (m_built)
        return;
    m_built = true;
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(2);
    for (int i = 0; i < 20; ++i) {
        auto* cell = new CColorCell(i, this);
        grid->addWidget(cell, i / 5, i % 5);
        QObject::connect(cell, &QAbstractButton::clicked, this, [this, i] { OnCellCommand(kColorCellFirstId + i); });
    }
    auto* other = new QPushButton(QString::fromStdU16String(orquil::lang::LoadString(kOtherColorText)), this);
    other->setProperty("controlId", kColorOtherId);
    other->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(other, 4, 0, 1, 5);
    QObject::connect(other, &QPushButton::clicked, this, [this] { OnOtherColor(); });
    adjustSize();
}

QPoint CColorBtnDlg::Placement(const QRect& button, const QSize& palette, const QSize& screen)
{
    QPoint at(button.left(), button.top() + button.height());
    const int bottom = at.y() + palette.height();
    // Subtracting the distance from the button's top to the palette's bottom puts the palette's
    // bottom edge at the button's top. With a button at 700, 24 high, a palette of 100 and a
    // screen of 768, the bottom would be 824, so y goes from 724 to 600.
    if (bottom > screen.height())
        at.ry() -= bottom - button.top();
    const int right = at.x() + palette.width();
    if (right > screen.width())
        at.rx() -= right - screen.width();
    return at;
}

// Blocks the caller in a local event loop while events go on being handled. A second call during
// that time answers cancel at once, which keeps m_loop pointing at a single loop.
INT_PTR CColorBtnDlg::DoModal()
{
    if (m_loop)
        return kIdCancel;
    Build();
    if (QWidget* other = orquil::ui::FindDialogControl(this, kColorOtherId))
        other->setEnabled(m_allowOther != FALSE);
    const QRect button(m_button->mapToGlobal(QPoint(0, 0)), m_button->size());
    QScreen* screen = QGuiApplication::primaryScreen();
    // With no screen the size is set so large that Placement has practically nothing to correct.
    const QSize screenSize = screen ? screen->geometry().size() : QSize(1 << 20, 1 << 20);
    move(Placement(button, size(), screenSize));
    m_selectedIndex = -1;
    // Preset to cancel before showing, since a click outside just hides the palette and sets no
    // result.
    m_result = kIdCancel;
    QEventLoop loop;
    m_loop = &loop;
    show();
    loop.exec();
    // The loop is a local object, so the pointer is cleared before it goes out of scope; IsRunning
    // and the hide handling test it.
    m_loop = nullptr;
    return m_result;
}

void CColorBtnDlg::OnCellCommand(int id)
{
    if (id < kColorCellFirstId || id > kColorCellLastId)
        return;
    m_selectedIndex = id - kColorCellFirstId;
    // The recency is updated before the loop ends, so the table and ages are settled when DoModal
    // returns.
    CColorBtn::UpdateRecency(m_selectedIndex);
    EndPalette(kIdOk);
}

void CColorBtnDlg::OnOtherColor()
{
    if (!m_allowOther) {
        EndPalette(kIdCancel);
        return;
    }
    // The pop-up steps aside while the colour dialog runs, and comes back when it is cancelled.
    m_chooserOpen = true;
    // m_chooserOpen has to be set before this, or hideEvent would take the hiding for a cancel and
    // end the loop.
    hide();
    COLORREF chosen = 0;
    const BOOL ok = CColorBtn::ChooseColor(RGB(0, 0, 0), m_fullColorDialog, m_button, &chosen);
    m_chooserOpen = false;
    if (!ok) {
        if (m_loop)
            show();
        return;
    }
    auto& table = CColorBtn::s_colorTable;
    // A colour already in the table keeps its place and just becomes recent, so picking it again
    // makes no duplicate. A new one overwrites the least recently used entry, which holds the
    // table at 20.
    const auto found = std::find(table.begin(), table.end(), chosen);
    if (found != table.end()) {
        m_selectedIndex = static_cast<int>(found - table.begin());
    } else {
        m_selectedIndex = CColorBtn::OldestIndex();
        table[m_selectedIndex] = chosen;
    }
    CColorBtn::UpdateRecency(m_selectedIndex);
    EndPalette(kIdOk);
}

void CColorBtnDlg::EndPalette(INT_PTR result)
{
    // The result is stored before hide(), because hideEvent may already end the loop. The quit
    // below is still needed: after the colour dialog the palette is hidden already, and hide()
    // then sends no event.
    m_result = result;
    m_chooserOpen = false;
    hide();
    if (m_loop)
        m_loop->quit();
}

void CColorBtnDlg::hideEvent(QHideEvent* event)
{
    // Closed from outside (a click elsewhere): the palette ends as cancelled.
    if (!m_chooserOpen && m_loop)
        m_loop->quit();
    QFrame::hideEvent(event);
}

CColorBtn::CColorBtn(QWidget* parent) : QPushButton(parent), m_palette(this)
{
    // The palette runs first, so the parent reads the new colour when it hears of the click.
    connect(this, &QPushButton::clicked, this, [this] {
        OnClicked();
        // The parent is told after a cancelled palette as well; the colour is then the old one.
        orquil::ui::NotifyParentClicked(this, GetSafeHwnd());
    });
}

CColorBtn::~CColorBtn()
{
    DestroyHandle();
}

// The rectangle's right and bottom are exclusive, so plain differences give the width and height.
// The control id is stored as a property before the handle is created.
BOOL CColorBtn::Create(const RECT& rect, QWidget* parent, int id)
{
    if (parent && parentWidget() != parent)
        setParent(parent);
    setProperty("controlId", id);
    setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    return CreateHandle({}, {}, this) != nullptr;
}

void CColorBtn::OnClicked()
{
    if (m_palette.DoModal() == kIdOk && m_palette.m_selectedIndex >= 0 && m_palette.m_selectedIndex < 20) {
        // The colour is copied, so this button keeps it when another button later replaces that
        // table entry.
        color = s_colorTable[m_palette.m_selectedIndex];
        update();
    }
}

// Keeps the ages a permutation: for an entry of age 5, ages 1 to 4 become 2 to 5 and the entry
// takes the freed 1, while ages 6 to 20 stay. An entry of age 1 changes nothing, and an index
// outside 0..19 is ignored.
void CColorBtn::UpdateRecency(int index)
{
    if (index < 0 || index >= 20)
        return;
    const BYTE age = s_ages[index];
    for (auto& other : s_ages) {
        if (other < age)
            ++other;
    }
    s_ages[index] = 1;
}

int CColorBtn::OldestIndex()
{
    const auto it = std::find(s_ages.begin(), s_ages.end(), BYTE{20});
    // The ages are always a permutation, so there is an age 20; the largest age is the fallback.
    return static_cast<int>((it != s_ages.end() ? it : std::max_element(s_ages.begin(), s_ages.end())) -
                            s_ages.begin());
}

void CColorBtn::ResetColorTable()
{
    s_colorTable = kInitialColors;
    s_ages = kInitialAges;
}

// Raw bytes with no length in front: the table, then the ages, in the same order both ways. The
// ages are read only after a full table, and a failed read of -1 counts as 0 bytes, so AcceptTable
// sees a wrong size and resets.
BOOL CColorBtn::Serialize(QDataStream& archive, BOOL storing)
{
    if (storing) {
        const auto table = TableBytes();
        archive.writeRawData(reinterpret_cast<const char*>(table.data()), kTableBytes);
        archive.writeRawData(reinterpret_cast<const char*>(s_ages.data()), kAgeBytes);
        return archive.status() == QDataStream::Ok;
    }
    std::array<BYTE, kTableBytes> table{};
    std::array<BYTE, kAgeBytes> ages{};
    const int tableRead = archive.readRawData(reinterpret_cast<char*>(table.data()), kTableBytes);
    const int agesRead = tableRead == static_cast<int>(kTableBytes)
                             ? archive.readRawData(reinterpret_cast<char*>(ages.data()), kAgeBytes)
                             : 0;
    return AcceptTable(table.data(), static_cast<std::size_t>(std::max(tableRead, 0)), ages.data(),
                       static_cast<std::size_t>(std::max(agesRead, 0)));
}

BOOL CColorBtn::LoadColorTable(const std::u16string& subKey, const std::u16string& prefix)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return FALSE;
    // One byte more than expected, so a longer value shows as too long instead of being cut.
    std::array<BYTE, kTableBytes + 1> table{};
    std::array<BYTE, kAgeBytes + 1> ages{};
    DWORD tableSize = static_cast<DWORD>(table.size());
    DWORD agesSize = static_cast<DWORD>(ages.size());
    const std::u16string tableName = ValueName(prefix, u"-ClrTable");
    const std::u16string agesName = ValueName(prefix, u"-ClrTableMRU");
    const bool tableRead =
        RegQueryValueExW(key, tableName.c_str(), nullptr, nullptr, table.data(), &tableSize) == ERROR_SUCCESS;
    const bool agesRead =
        RegQueryValueExW(key, agesName.c_str(), nullptr, nullptr, ages.data(), &agesSize) == ERROR_SUCCESS;
    RegCloseKey(key);
    // A value that could not be read is passed with size 0, which AcceptTable refuses just as it
    // refuses 81 bytes.
    return AcceptTable(table.data(), tableRead ? tableSize : 0, ages.data(), agesRead ? agesSize : 0);
}

BOOL CColorBtn::SaveColorTable(const std::u16string& subKey, const std::u16string& prefix)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return FALSE;
    const auto table = TableBytes();
    const std::u16string tableName = ValueName(prefix, u"-ClrTable");
    const std::u16string agesName = ValueName(prefix, u"-ClrTableMRU");
    const bool tableWritten =
        RegSetValueExW(key, tableName.c_str(), 0, REG_BINARY, table.data(), kTableBytes) == ERROR_SUCCESS;
    // Tried even when the colours could not be written, so a FALSE answer can leave one of the two
    // values updated.
    const bool agesWritten =
        RegSetValueExW(key, agesName.c_str(), 0, REG_BINARY, s_ages.data(), kAgeBytes) == ERROR_SUCCESS;
    RegCloseKey(key);
    return tableWritten && agesWritten;
}

// An empty function brings the toolkit's dialog back, as ChooseColor tests for one before calling
// it.
void CColorBtn::SetColorChooser(ColorChooser chooser)
{
    Chooser() = std::move(chooser);
}

// A chooser that was set takes over completely, with all the arguments; fullOpen matters only to
// it. In the toolkit's path `chosen` may be null.
BOOL CColorBtn::ChooseColor(COLORREF initial, BOOL fullOpen, QWidget* parent, COLORREF* chosen)
{
    if (Chooser())
        return Chooser()(initial, fullOpen, parent, chosen);
    // The toolkit's colour dialog always shows its custom colours; there is no locked variant.
    const QColor picked = QColorDialog::getColor(orquil::ui::ToQColor(initial), parent);
    if (!picked.isValid())
        return FALSE;
    if (chosen)
        *chosen = orquil::ui::FromQColor(picked);
    return TRUE;
}

void CColorBtn::paintEvent(QPaintEvent*)
{
    // The face is drawn into an image first and copied to the widget in one step; the inner block
    // ends the device context before the image is read.
    QImage buffer(size(), QImage::Format_RGB32);
    {
        CDC dc(&buffer);
        const int L = 0, T = 0, R = width(), B = height();
        const bool enabled = isEnabled();
        orquil::ui::DrawClassicPushFace(&dc, RECT{L, T, R, B}, isDown());
        HPEN grey = CreatePen(PS_SOLID, 1, RGB(0x80, 0x80, 0x80));
        HGDIOBJ oldPen = dc.SelectObject(GetStockObject(WHITE_PEN));
        // The divider is a white line with a grey one to its left, which looks like a groove: at
        // width 60 they stand at x 50 and 49, and the swatch ends at 45.
        dc.MoveToEx(R - 10, T + 4, nullptr);
        dc.LineTo(R - 10, B - 4);
        dc.SelectObject(grey);
        dc.MoveToEx(R - 11, T + 4, nullptr);
        dc.LineTo(R - 11, B - 4);
        dc.SelectObject(enabled ? GetStockObject(BLACK_PEN) : static_cast<HGDIOBJ>(grey));
        const int y = B / 2;
        // LineTo leaves out its end point, so the arrow's rows are five pixels (R - 4 to R - 8),
        // three (R - 5 to R - 7) and one at R - 6, pointing down.
        dc.MoveToEx(R - 4, y - 1, nullptr);
        dc.LineTo(R - 9, y - 1);
        dc.MoveToEx(R - 5, y, nullptr);
        dc.LineTo(R - 8, y);
        orquil::ui::SetPixelOnDC(&dc, R - 6, y + 1, enabled ? RGB(0, 0, 0) : RGB(255, 255, 255));
        // A disabled button gets white pixels down the arrow's right slope, for an engraved look,
        // and no colour swatch.
        if (!enabled) {
            orquil::ui::SetPixelOnDC(&dc, R - 4, y - 1, RGB(255, 255, 255));
            orquil::ui::SetPixelOnDC(&dc, R - 5, y, RGB(255, 255, 255));
        } else {
            dc.SelectObject(GetStockObject(BLACK_PEN));
            const RECT swatch{L + 5, T + 4, R - 15, B - 4};
            FillSolidRect(&dc, swatch, color);
            // The empty brush lets Rectangle draw just the black outline; a filled one would cover
            // the swatch.
            dc.SelectObject(GetStockObject(NULL_BRUSH));
            dc.Rectangle(swatch.left, swatch.top, swatch.right, swatch.bottom);
        }
        if (hasFocus()) {
            // Steps of two pixels make the focus frame dotted.
            for (int x = L + 3; x < R - 4; x += 2) {
                orquil::ui::SetPixelOnDC(&dc, x, T + 3, RGB(0, 0, 0));
                orquil::ui::SetPixelOnDC(&dc, x, B - 4, RGB(0, 0, 0));
            }
            for (int yy = T + 3; yy < B - 4; yy += 2) {
                orquil::ui::SetPixelOnDC(&dc, L + 3, yy, RGB(0, 0, 0));
                orquil::ui::SetPixelOnDC(&dc, R - 4, yy, RGB(0, 0, 0));
            }
        }
        // The old pen goes back first, since a GDI pen must not be deleted while it is selected in
        // a context.
        dc.SelectObject(oldPen);
        DeleteObject(grey);
    }
    QPainter(this).drawImage(0, 0, buffer);
}
