/*
 * Paints a frameless dialog with a place's five values and a thumbnail stack, and handles its
 * close button and dragging by hand because there is no system caption. SetInfo picks the values
 * out of the eight strings and fetches thumbnails for the images given to SetEntries, so
 * SetEntries has to come first. accept() packs values and images into one LocationRecord for the
 * owner before closing, while reject() closes without telling it. The mouse handlers share
 * m_closeState and m_dragging, and paintEvent colours the cross from m_closeState.
 */
#include "properties/CLocationInfoWindow.h"

#include "imaging/CDIB.h"
#include "platform/gdi/CDC.h"
#include "platform/lang/LanguageBundle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace {

constexpr int kWidth = 620;
constexpr int kHeight = 360;
constexpr QRgb kBackground = 0x1E1E1E;
constexpr QRgb kButtonBackground = 0x2D2D2D;
constexpr QRgb kButtonText = 0xC8C8C8;

// The constants carry no alpha; fromRgb ignores that byte and returns an opaque colour.
QColor Rgb(QRgb rgb)
{
    return QColor::fromRgb(rgb);
}

} // namespace

CLocationInfoWindow::CLocationInfoWindow(ILocationInfoOwner* owner, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_owner(owner)
{
    setProperty("controlId", 22721);
    for (std::size_t i = 0; i < m_labels.size(); ++i)
        m_labels[i] = orquil::lang::LoadString(IDS_LOCATION_LABEL_FIRST + static_cast<UINT>(i)) + u":";
    setWindowOpacity(230.0 / 255.0);
    // Without tracking, move events arrive only while a button is held, and the cross would not
    // light up on hover.
    setMouseTracking(true);
    // Qt holds back the resize event of a hidden widget until it is shown, so resizeEvent finds
    // both buttons although they are created further down.
    resize(kWidth, kHeight);
    // Six hex digits padded with zeros give a valid style sheet colour: 0x2D2D2D becomes #2d2d2d.
    const QString style = QStringLiteral("QPushButton { background: #%1; color: #%2; border: 1px solid #2A2A2A; "
                                         "padding: 3px 16px; font-family: Arial; }")
                              .arg(kButtonBackground, 6, 16, QLatin1Char('0'))
                              .arg(kButtonText, 6, 16, QLatin1Char('0'));
    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setProperty("controlId", 1);
    m_ok->setStyleSheet(style);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setProperty("controlId", 2);
    m_cancel->setStyleSheet(style);
    connect(m_ok, &QPushButton::clicked, this, &CLocationInfoWindow::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CLocationInfoWindow::reject);
    // Over the parent, a little below its centre.
    if (parent) {
        const QPoint centre = parent->mapToGlobal(parent->rect().center());
        move(centre.x() - kWidth / 2, centre.y() - kHeight / 2 + 15);
    }
}

CLocationInfoWindow::~CLocationInfoWindow() = default;

void CLocationInfoWindow::SetInfo(const std::array<std::u16string, 8>& texts)
{
    m_firstText = texts[0];
    // texts[4] and texts[7] are not kept. The slots hold sub-location, city, state or province,
    // country and country code, in that order, as accept() reads them back.
    m_values = {texts[1], texts[2], texts[3], texts[5], texts[6]};
    // Counted here, so a later SetEntries changes what accept() sends but not the number shown
    // until SetInfo runs again.
    m_imageCount = static_cast<int>(m_entries.size());
    m_thumbnails.clear();
    if (!m_owner)
        return;
    for (int i = 0; i < std::min(m_imageCount, 2); ++i) {
        CDIBPtr thumbnail = m_owner->GetLocationThumbnail(m_entries[std::size_t(i)], kThumbnailWidth, kThumbnailHeight);
        // A missing thumbnail is skipped, so the first picture in the stack can belong to the
        // second image.
        if (!thumbnail.IsNull())
            m_thumbnails.push_back(thumbnail);
    }
}

void CLocationInfoWindow::accept()
{
    if (m_owner) {
        LocationRecord record{m_values[3], m_values[4], m_values[2], m_values[1], m_values[0], m_entries};
        // The window is still open during this call, since QDialog::accept() runs only after it
        // returns.
        m_owner->ApplyLocationRecords({record}, this);
    }
    QDialog::accept();
}

// Maps a row to the slot shared by m_labels and m_values: row 0 gives slot 3, which SetInfo filled
// from texts[5]. The row must be 0 to 4.
int CLocationInfoWindow::ValueOfRow(int row)
{
    static constexpr int kOrder[5] = {3, 4, 2, 1, 0};
    return kOrder[row];
}

QFont CLocationInfoWindow::LabelFont() const
{
    QFont label(QStringLiteral("MS Shell Dlg 2"));
    label.setPixelSize(14);
    label.setWeight(QFont::Bold);
    return label;
}

QFont CLocationInfoWindow::ValueFont() const
{
    QFont value(QStringLiteral("MS Shell Dlg 2"));
    value.setPixelSize(14);
    value.setWeight(QFont::Thin);
    return value;
}

// Measures with LabelFont because paintEvent draws the labels in it; the two have to stay the
// same. A label 80 pixels wide puts its value at 50 + 80 + 10 = 140.
int CLocationInfoWindow::ValueLeft(int row) const
{
    const QFontMetrics metrics(LabelFont());
    const std::u16string& label = m_labels[std::size_t(ValueOfRow(row))];
    return 50 + metrics.horizontalAdvance(QString::fromStdU16String(label)) + 10;
}

QRect CLocationInfoWindow::CloseButtonRect() const
{
    return QRect(width() - kCloseButtonSize, 0, kCloseButtonSize, kCloseButtonSize);
}

// The first shift grows with the count so that the last frame lands at (55, 232). Two thumbnails
// give (61, 238) and then (55, 232), one gives (55, 232) alone, none gives an empty list.
std::vector<QRect> CLocationInfoWindow::ThumbnailFrames() const
{
    std::vector<QRect> frames;
    const int count = static_cast<int>(m_thumbnails.size());
    QRect area(55, 232, 115, 85);
    area.translate(6 * count - 6, 6 * count - 6);
    for (int i = 0; i < count; ++i) {
        frames.push_back(area);
        area.translate(-6, -6);
    }
    return frames;
}

void CLocationInfoWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(rect()), 10, 10);
    // The mask cuts the corners off the window itself; painting alone would leave them square.
    setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    const int buttonWidth = 90;
    // At a width of 620, Cancel starts at x 500 and OK at 400, which leaves 10 pixels between
    // them.
    m_cancel->setGeometry(width() - 30 - buttonWidth, height() - 50, buttonWidth, 26);
    m_ok->setGeometry(width() - 40 - 2 * buttonWidth, height() - 50, buttonWidth, 26);
}

void CLocationInfoWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect(), Rgb(kBackground));
    QPen outline(QColor(0x28, 0x28, 0x28, 0x28));
    outline.setWidth(3);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(1, 1, width() - 4, height() - 4), 10, 10);

    const QColor labelColour = Rgb(kButtonText);
    const QColor valueColour(250, 85, 85);
    painter.setFont(LabelFont());
    painter.setPen(labelColour);
    const QString title = QString::fromStdU16String(orquil::lang::LoadString(IDS_LOCATION_IMAGES)) +
                          QStringLiteral(": %1").arg(m_imageCount);
    painter.drawText(QRect(50, 40, width() - 50, 20), Qt::AlignLeft | Qt::AlignVCenter, title);
    for (int row = 0; row < 5; ++row) {
        // Rows start at 70, 100, 130, 160 and 190, so the last ends at 210, above the thumbnail
        // stack.
        const int top = 70 + row * 30;
        const int index = ValueOfRow(row);
        painter.setFont(LabelFont());
        painter.setPen(labelColour);
        painter.drawText(QRect(50, top, 400, 20), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromStdU16String(m_labels[std::size_t(index)]));
        // The first three rows' values are bold like their labels, the city and sub-location thin.
        painter.setFont(row < 3 ? LabelFont() : ValueFont());
        painter.setPen(valueColour);
        const int left = ValueLeft(row);
        painter.drawText(QRect(left, top, width() - left, 20), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromStdU16String(m_values[std::size_t(index)]));
    }

    // The close button: a cross that lights up under the mouse and darkens while pressed.
    const QRect close = CloseButtonRect().adjusted(8, 8, -8, -8);
    QPen cross(m_closeState == 2 ? QColor(120, 120, 120) : m_closeState == 1 ? QColor(250, 85, 85) : labelColour);
    cross.setWidth(2);
    painter.setPen(cross);
    painter.drawLine(close.topLeft(), close.bottomRight());
    painter.drawLine(close.topRight(), close.bottomLeft());

    const std::vector<QRect> frames = ThumbnailFrames();
    // Drawn back to front, so the later frame covers part of the earlier one. The brush is still
    // NoBrush, so drawPath adds only an outline to the filled shape.
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const QRect& frame = frames[i];
        QPainterPath path;
        path.addRoundedRect(QRectF(frame.adjusted(-2, -2, 0, 0)), 4, 4);
        painter.fillPath(path, QColor(0x14, 0x14, 0x14));
        painter.setPen(QPen(QColor(0x28, 0x28, 0x28), 1));
        painter.drawPath(path);
    }
    if (!frames.empty() && !m_thumbnails.empty()) {
        const CDIBPtr& thumbnail = m_thumbnails.front();
        const QImage picture = DibToQImage(thumbnail->GetBitmapInfo(), thumbnail->GetBits());
        const QRect front = frames.back();
        // The front frame's centre is (112, 274), so a 90 by 60 picture is drawn from (67, 244).
        const QPoint at(front.center().x() - picture.width() / 2, front.center().y() - picture.height() / 2);
        painter.drawImage(at, picture);
    }
}

void CLocationInfoWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        return;
    }
    const bool over = CloseButtonRect().contains(event->position().toPoint());
    // Pressed lasts only while the pointer stays on the button. Sliding off gives 0 and coming
    // back gives 1, so a release there no longer closes the window.
    const int state = over ? (m_closeState == 2 ? 2 : 1) : 0;
    if (state != m_closeState) {
        m_closeState = state;
        update(CloseButtonRect());
    }
}

void CLocationInfoWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QDialog::mousePressEvent(event);
    // Tested before dragging starts, so a press on the cross does not move the window.
    if (CloseButtonRect().contains(event->position().toPoint())) {
        m_closeState = 2;
        update(CloseButtonRect());
        return;
    }
    // Anywhere else the window moves as if dragged by its caption.
    m_dragging = true;
    // The cursor's distance from the window's corner; mouseMoveEvent subtracts it to keep the same
    // point under the cursor.
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void CLocationInfoWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QDialog::mouseReleaseEvent(event);
    m_dragging = false;
    const bool over = CloseButtonRect().contains(event->position().toPoint());
    // Closing needs both the press and the release on the button; a drag that ends over it only
    // turns it hot.
    if (over && m_closeState == 2) {
        reject();
        return;
    }
    m_closeState = over ? 1 : 0;
    update(CloseButtonRect());
}

void CLocationInfoWindow::leaveEvent(QEvent* event)
{
    QDialog::leaveEvent(event);
    m_closeState = 0;
    update();
}
