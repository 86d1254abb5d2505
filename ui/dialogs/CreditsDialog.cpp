/*
 * Draws and runs the credits window. RunCreditsDialog builds the dialog and lays a canvas over it;
 * the canvas owns a CCreditsShow and a timer, and on each timeout it calls Tick and repaints when
 * that returns true. The show paints its backdrop once and composes each frame from a copy of it
 * plus the one current text. Tick chooses that text and hands it to Start, then Advance moves it
 * until it returns false and the state goes back to kIdle. Shuffle and animations draw on the same
 * random generator, which the constructor seeds first.
 */
#include "ui/dialogs/CreditsDialog.h"

#include "ui/dialogs/AboutBox.h"
#include "ui/dialogs/DialogServices.h"

#include "core/ui/DialogTemplates.h"
#include "imaging/ClassicRandom.h"
#include "platform/base/WinMath.h"
#include "platform/lang/LanguageBundle.h"

#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>

namespace orquil::dialogs {

namespace {

constexpr int kBand = 50;
constexpr int kHoldTicks = 100;
constexpr int kTitleBufferChars = 20;

QColor CreditsColor(COLORREF color)
{
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

BYTE Mix(BYTE start, BYTE end, double x)
{
    return static_cast<BYTE>(start * (1.0 - x) + end * x);
}

// The canvas that fills the credits dialog: paints the show's frames and closes on a click.
class CCreditsCanvas : public QWidget {
public:
    // The show takes its size from the dialog once and is not told of a later resize, so the
    // dialog must have its final size before the canvas is made.
    CCreditsCanvas(QDialog* dialog, const AboutBoxParams& params)
        : QWidget(dialog), m_dialog(dialog), m_show(params, dialog->width(), dialog->height(), dialog->logicalDpiY())
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(0, 0, dialog->width(), dialog->height());
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            if (m_show.Tick())
                repaint();
        });
        m_timer.start(kCreditsTickMs);
    }

    const CCreditsShow& Show() const { return m_show; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, m_show.Frame());
    }
    void mousePressEvent(QMouseEvent*) override { m_dialog->done(0); }

private:
    QDialog* m_dialog;
    CCreditsShow m_show;
    QTimer m_timer;
};

} // namespace

std::vector<std::u16string> SplitCreditsList(std::u16string_view list)
{
    std::vector<std::u16string> names;
    if (list.empty())
        return names;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(u',', start);
        // The last name has no comma after it and takes the rest: "a,,b" gives "a", "" and "b",
        // and "a," ends with an empty name.
        names.emplace_back(list.substr(start, comma == std::u16string_view::npos ? list.npos : comma - start));
        if (comma == std::u16string_view::npos)
            break;
        start = comma + 1;
    }
    return names;
}

void ShuffleCredits(std::vector<std::u16string>& names)
{
    // Each partner is drawn among the other entries: with one name there are none.
    const std::size_t n = names.size();
    // Also keeps n - 1 from being zero in the modulo below.
    if (n < 2)
        return;
    for (std::size_t i = 0; i < n; ++i) {
        orquil::imaging::Random();
        const auto r = static_cast<std::uint16_t>(orquil::imaging::Random());
        std::swap(names[i], names[1 + r % (n - 1)]);
    }
}

// Sizes are raised to at least 1 so that the backdrop has pixels to paint. In creditsSpacing,
// index 0 is the point size of the title, 1 to 3 those of the opening texts and 4 that of the
// names.
CCreditsShow::CCreditsShow(const AboutBoxParams& params, int width, int height, int dotsPerInch)
    : m_width(std::max(width, 1)), m_height(std::max(height, 1)), m_dpi(dotsPerInch > 0 ? dotsPerInch : 96),
      m_face(ToQString(params.creditsFontFace.substr(0, std::min<std::size_t>(params.creditsFontFace.size(), 31)))),
      m_namesSize(params.creditsSpacing[4]), m_textColor(params.creditsColors[0])
{
    for (int i = 0; i < 3; ++i) {
        m_texts[i] = ToQString(params.creditsTexts[i]);
        m_textSizes[i] = params.creditsSpacing[1 + i];
    }
    m_names = SplitCreditsList(params.creditsList);
    orquil::imaging::SeedRandom(static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch() / 1000));
    orquil::imaging::SeedRandom(static_cast<unsigned>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count()));
    ShuffleCredits(m_names);
    BuildBackdrop(params);
}

QFont CCreditsShow::MakeFont(int points) const
{
    QFont font = m_face.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont) : QFont(m_face);
    // Points become pixels at 72 points to the inch: 12 points at 96 dpi give 16 pixels. The
    // result stays above zero, as Qt requires.
    font.setPixelSize(std::max(MulDiv(std::max(points, 1), m_dpi, 72), 1));
    font.setBold(true);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

void CCreditsShow::BuildBackdrop(const AboutBoxParams& params)
{
    const COLORREF band = params.creditsColors[1];
    const COLORREF start = params.creditsColors[2];
    const COLORREF end = params.creditsColors[3];
    m_backdrop = QImage(m_width, m_height, QImage::Format_RGB32);
    const int middle = m_height - 2 * kBand;
    for (int row = 0; row < m_height; ++row) {
        QRgb color;
        // A window of 100 rows or fewer has no middle part, so it is all band and the division
        // below never sees a zero.
        if (row < kBand || row >= m_height - kBand || middle <= 0) {
            color = qRgb(GetRValue(band), GetGValue(band), GetBValue(band));
        } else {
            // At a height of 300 the middle has 200 rows: row 50 gives 0, row 150 gives 0.5 and
            // the last one, row 249, gives 0.995, just short of the end colour.
            const double x = static_cast<double>(row - kBand) / middle;
            color = qRgb(Mix(GetRValue(start), GetRValue(end), x), Mix(GetGValue(start), GetGValue(end), x),
                         Mix(GetBValue(start), GetBValue(end), x));
        }
        auto* line = reinterpret_cast<QRgb*>(m_backdrop.scanLine(row));
        std::fill(line, line + m_width, color);
    }
    QPainter painter(&m_backdrop);
    painter.setFont(MakeFont(params.creditsSpacing[0]));
    painter.setPen(CreditsColor(params.creditsColors[0]));
    std::u16string title = orquil::lang::LoadString(kCreditsTitleString);
    title.resize(std::min<std::size_t>(title.size(), kTitleBufferChars - 1));
    painter.drawText(QRect(10, 0, m_width - 10, kBand), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     ToQString(params.productName) + QLatin1Char(' ') + ToQString(title));
    const QIcon icon = LoadDialogIcon(params.iconId);
    if (!icon.isNull())
        painter.drawPixmap(m_width - 41, 9, icon.pixmap(32, 32));
}

// Must run after each change of m_text or m_points, because start positions, end tests and the
// frame all work from m_w and m_h.
void CCreditsShow::Measure()
{
    const QFontMetrics metrics(MakeFont(m_points));
    const QRect bounds = metrics.boundingRect(QRect(0, 0, 0, 0), Qt::AlignCenter | Qt::TextSingleLine, m_text);
    m_w = bounds.width();
    m_h = bounds.height();
}

void CCreditsShow::Start(int animation, const QString& text, int points)
{
    m_animation = animation;
    m_text = text;
    m_points = animation == 5 ? 1 : points;
    m_targetPoints = points;
    Measure();
    m_state = kRunning;
    m_ticks = 0;
    m_hold = 0;
    m_alpha = 255;
    m_x = m_width / 2.0;
    m_y = m_height / 2.0;
    switch (animation) {
    case 1: m_alpha = 0; break;
    // m_y is the centre, so the top edge starts at m_height - 47, three pixels inside the lower
    // band, where Frame clips the text away.
    case 2: m_y = m_h / 2 + m_height - 47; break;
    case 3: m_x = -m_w / 2; break;
    case 4:
        m_x = -m_w / 2;
        m_dy = orquil::imaging::Random() % 5 - 10;
        break;
    case 6:
        m_x = -m_w / 2;
        m_y = m_h / 2 + kBand;
        m_base = 0;
        break;
    case 7:
        m_x = -m_w / 2;
        // Advance brakes by 0.3 per tick, so a start speed s carries the text about s * s / 0.6
        // pixels. With m_w = 80 and m_width = 400 the way to the middle is 240 and the root is 12;
        // the added 0.2 stretches the reach to about 248, past the middle.
        m_speed = std::sqrt((m_w / 2 + m_width / 2.0) * 0.6) + 0.2;
        break;
    default: break;
    }
}

// One step of the running animation; false once it has ended.
bool CCreditsShow::Advance()
{
    // Read before the step: a held text does not change, so its ticks need no repaint, while the
    // tick that enters the hold still shows the last movement.
    m_redraw = m_state != kHolding;
    const double right = m_width + m_w / 2;
    switch (m_animation) {
    case 1:
        if (m_state == kRunning) {
            m_alpha = std::min(m_alpha + 5, 255);
            if (m_alpha == 255) {
                m_state = kHolding;
                m_hold = kHoldTicks;
            }
        } else if (m_state == kHolding) {
            if (--m_hold <= 0)
                m_state = kLeaving;
        } else {
            m_alpha = std::max(m_alpha - 5, 0);
            return m_alpha > 0;
        }
        return true;
    case 2: m_y -= 3; return !(m_y < kBand - m_h / 2);
    case 3: m_x += 3; return !(m_x > right);
    case 4:
        m_x += 3;
        m_y += m_dy;
        if (m_y < m_h / 2 + kBand || m_y > m_height - m_h / 2 - kBand)
            m_dy = -m_dy;
        return !(m_x > right);
    case 5:
        if (m_state == kRunning) {
            if (m_points < m_targetPoints) {
                ++m_points;
                Measure();
            } else {
                m_state = kHolding;
                m_hold = kHoldTicks;
            }
            return true;
        }
        return --m_hold > 0;
    case 6: {
        m_x += 3;
        ++m_ticks;
        // The speed grows by 0.3 per tick from m_base. After a landing at speed 9, m_base is -9
        // and the next tick gives -8.7, so the text rises, slows down and falls again.
        const double v = m_ticks * 0.3 + m_base;
        const double floor = m_height - m_h / 2 - kBand;
        const bool above = m_y <= floor;
        m_y += std::trunc(v);
        // Only a crossing from above counts; otherwise a text still below the floor while rising
        // would be turned round again.
        if (above && m_y > floor) {
            m_ticks = 0;
            m_base = -v;
        }
        return !(m_x > right);
    }
    case 7:
        if (m_state == kRunning) {
            ++m_ticks;
            const double previous = m_x;
            m_x = m_ticks * m_speed - m_w / 2 - 0.15 * m_ticks * m_ticks;
            // Past the middle, or turning back before it: stop there and hold.
            if (m_x >= m_width / 2.0 || m_x < previous) {
                m_x = m_width / 2.0;
                m_state = kHolding;
                m_hold = kHoldTicks;
            }
        } else if (m_state == kHolding) {
            if (--m_hold <= 0) {
                m_state = kLeaving;
                // The way out is computed from ticks since leaving the middle; without the reset
                // the text would jump ahead.
                m_ticks = 0;
            }
        } else {
            ++m_ticks;
            m_x = 0.15 * m_ticks * m_ticks + m_width / 2.0;
            return !(m_x > right);
        }
        return true;
    default: return false;
    }
}

// Phase 0 lets the first tick pass, phases 1 to 3 show the opening texts, and from phase 4 on the
// names follow one another in an endless circle. A text that ends leaves kIdle behind, and the
// next tick starts its successor.
bool CCreditsShow::Tick()
{
    m_redraw = false;
    if (m_phase == 0) {
        m_phase = 1;
        return false;
    }
    if (m_phase <= 3) {
        if (m_state == kIdle) {
            while (m_phase <= 3 && m_texts[m_phase - 1].isEmpty())
                ++m_phase;
            if (m_phase <= 3) {
                Start(1, m_texts[m_phase - 1], m_textSizes[m_phase - 1]);
                return true;
            }
        } else {
            if (!Advance()) {
                m_state = kIdle;
                ++m_phase;
            }
            return m_redraw;
        }
    }
    if (m_state == kIdle) {
        if (m_names.empty())
            return false;
        const std::u16string& name = m_names[m_nextName];
        m_nextName = (m_nextName + 1) % m_names.size();
        // A draw from 0 to 32767 becomes 1 to 7: 16384 gives 3.5, cut to 3, and so animation 4.
        const int animation = 1 + static_cast<int>(orquil::imaging::Random() / 32768.0 * 7);
        Start(animation, ToQString(name), m_namesSize);
        return true;
    }
    if (!Advance())
        m_state = kIdle;
    return m_redraw;
}

QImage CCreditsShow::Frame() const
{
    QImage frame = m_backdrop.copy();
    if (m_alpha <= 0 || m_text.isEmpty() || m_state == kIdle)
        return frame;
    const QRect middle(0, kBand, m_width, std::max(m_height - 2 * kBand, 0));
    const QRect box(static_cast<int>(m_x - m_w / 2), static_cast<int>(m_y - m_h / 2), static_cast<int>(m_w),
                    static_cast<int>(m_h));
    const QRect area = box.intersected(middle);
    if (area.isEmpty())
        return frame;
    // The text goes onto a cut-out of the backdrop, clipped to the middle, so that the fade can
    // mix both pixel by pixel.
    QImage drawn = frame.copy(area);
    {
        QPainter painter(&drawn);
        painter.setFont(MakeFont(m_points));
        painter.setPen(CreditsColor(m_textColor));
        painter.drawText(box.translated(-area.topLeft()), Qt::AlignCenter | Qt::TextSingleLine, m_text);
    }
    // At 255 the blend would fall just short of the text colour, since 100 * 255 >> 8 is 99, so
    // opaque text skips it.
    if (m_alpha < 255) {
        for (int row = 0; row < drawn.height(); ++row) {
            const auto* under = reinterpret_cast<const QRgb*>(frame.constScanLine(area.top() + row)) + area.left();
            auto* over = reinterpret_cast<QRgb*>(drawn.scanLine(row));
            for (int column = 0; column < drawn.width(); ++column) {
                const auto blend = [this](int p, int q) { return p + (((q - p) * m_alpha) >> 8); };
                const QRgb p = under[column];
                const QRgb q = over[column];
                over[column] = qRgb(blend(qRed(p), qRed(q)), blend(qGreen(p), qGreen(q)), blend(qBlue(p), qBlue(q)));
            }
        }
    }
    QPainter painter(&frame);
    painter.drawImage(area.topLeft(), drawn);
    return frame;
}

} // namespace orquil::dialogs

INT_PTR RunCreditsDialog(QWidget* owner, const AboutBoxParams& params)
{
    std::unique_ptr<QDialog> dialog =
        orquil::ui::LoadDialogTemplateWithShellFont(params.resourceModule, kCreditsTemplateId, owner);
    if (!dialog)
        return -1;
    orquil::dialogs::ConnectCommandButtons(dialog.get());
    std::u16string title = orquil::lang::LoadString(kCreditsTitleString);
    title.resize(std::min<std::size_t>(title.size(), 19));
    dialog->setWindowTitle(orquil::dialogs::ToQString(params.productName) + QLatin1Char(' ') +
                           orquil::dialogs::ToQString(title));
    dialog->setFixedSize(dialog->size());
    // The dialog is the parent and deletes the canvas. Made last, the canvas lies above the
    // template's controls; made before exec, it is shown together with the dialog.
    new orquil::dialogs::CCreditsCanvas(dialog.get(), params);
    dialog->exec();
    return 0;
}
