/*
 * Builds the strings and pane widths of the status bar from plain numbers, holding no state of its
 * own. The text functions load a format from the language library, fall back to a built-in one
 * when the library gives nothing, and fill in the numbers. The width function takes its array by
 * value and hands back the shrunken copy.
 */
#include "viewer/ViewerStatusText.h"

#include "platform/lang/LanguageBundle.h"

#include <QString>

#include <algorithm>

namespace orquil::viewer {

namespace {

constexpr UINT kDecodeTimeText = 956;
constexpr UINT kEmptyListText = 957;
constexpr UINT kPagesText = 1088;
constexpr UINT kPageOfText = 1089;
// Room a pane takes beside its width: its borders and the gap to the next.
constexpr int kPaneFrame = 6;

QString Loaded(UINT id, const char16_t* fallback)
{
    const std::u16string text = orquil::lang::LoadString(id);
    return QString::fromStdU16String(text.empty() ? std::u16string(fallback) : text);
}

// Fills the %d placeholders of a format from the language library in order.
QString FillNumbers(QString format, std::initializer_list<int> numbers)
{
    // Each replacement removes one placeholder, so searching from the start again finds the next
    // one. Numbers left over once no percent sign remains are dropped.
    for (const int number : numbers) {
        const int at = format.indexOf(QStringLiteral("%"));
        if (at < 0)
            break;
        int end = at + 1;
        // "%02d" and the like: flags and a width before the d.
        while (end < format.size() && format[end] != u'd')
            ++end;
        const QString widthText = format.mid(at + 1, end - at - 1);
        // Only a zero-padded width counts: "%02d" gives 2, so 5 becomes "05", while "%d" gives 0
        // and no padding.
        const int width = widthText.startsWith(u'0') ? widthText.toInt() : 0;
        format.replace(at, end - at + 1, QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0')));
    }
    return format;
}

} // namespace

std::u16string PositionText(int current, int count, int page, int pages, bool pagesSelectable)
{
    if (count <= 0)
        return Loaded(kEmptyListText, u"No pictures").toStdU16String();
    // Positions and pages count from 0 inside and from 1 on screen: current 4 of 12 on page 1 of 3
    // reads "5/12 Page 2 of 3".
    QString text = QStringLiteral("%1/%2").arg(current + 1).arg(count);
    if (pages > 1) {
        text += u' ';
        text += pagesSelectable ? FillNumbers(Loaded(kPageOfText, u"Page %d of %d"), {page + 1, pages})
                                : FillNumbers(Loaded(kPagesText, u"%d pages"), {pages});
    }
    return text.toStdU16String();
}

std::u16string DecodeTimeText(DWORD milliseconds)
{
    const int seconds = static_cast<int>(milliseconds / 1000);
    // Cut off, not rounded: 1059 ms gives 1 and 5, shown as "1.05 s".
    const int hundredths = static_cast<int>((milliseconds % 1000) / 10);
    return FillNumbers(Loaded(kDecodeTimeText, u"%d.%02d s"), {seconds, hundredths}).toStdU16String();
}

StatusPaneWidths FitStatusPanes(StatusPaneWidths widths, int available, bool infoTextEmpty)
{
    constexpr int kInfoPane = 8;
    const auto excessOf = [&] {
        int total = 0;
        for (const int width : widths)
            total += width + kPaneFrame;
        return total - available;
    };
    int excess = excessOf();
    if (excess <= 0)
        return widths;
    int start = kInfoPane;
    if (infoTextEmpty) {
        widths[kInfoPane] = 0;
        start = kInfoPane - 1;
        excess = excessOf();
    }
    // Panes 9 and 10 never shrink. With eleven panes of 30 and 300 available, the excess is 11 *
    // 36 - 300 = 96: panes 8, 7 and 6 drop to 0 and pane 5 keeps 24.
    for (int pane = start; pane >= 0 && excess > 0; --pane) {
        int& width = widths[static_cast<std::size_t>(pane)];
        const int taken = std::min(excess, width);
        width -= taken;
        excess -= taken;
    }
    return widths;
}

} // namespace orquil::viewer
