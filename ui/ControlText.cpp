/*
 * Measures a text in the control's own font and cuts it from the end until it fits the width of
 * the contents.
 */
#include "ui/ControlText.h"

#include <QFontMetrics>
#include <QLabel>
#include <QString>

void SetTextEndEllipsis(QLabel* control, const std::u16string& text)
{
    if (control == nullptr)
        return;
    QString shown = QString::fromStdU16String(text);
    const QFontMetrics metrics(control->font());
    const int width = control->contentsRect().width();
    if (metrics.horizontalAdvance(shown) > width && shown.size() > 3) {
        shown += QStringLiteral("...");
        while (metrics.horizontalAdvance(shown) > width && shown.size() > 3) {
            // The last three units are the dots, so the one to drop sits at size minus 4:
            // "abcdef..." has 9 units, and index 5, the f, goes.
            qsizetype before = shown.size() - 4;
            // A character outside the basic plane goes whole.
            if (before > 0 && shown.at(before).isLowSurrogate() && shown.at(before - 1).isHighSurrogate())
                --before;
            shown.remove(before, shown.size() - 3 - before);
        }
    }
    control->setText(shown);
}
