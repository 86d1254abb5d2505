// A text fitted into a static control: kept whole when it fits, else cut before a trailing "...".
#include "ui/ControlText.h"

#include "ControlsTestApp.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>

namespace {

// The widths are measured with the label's own font, so the expectations hold for whatever font
// the machine has. Fixed cases cover the two extremes, a width in between checks that the cut is
// as small as possible, and a last text checks characters that take two UTF-16 units.
TEST(ControlText, TheEndGivesWayToDotsUntilTheTextFits)
{
    orquil::test::ControlsApp();
    QLabel label;
    const QFontMetrics metrics(label.font());
    const int dots = metrics.horizontalAdvance(QStringLiteral("..."));
    const int wide = metrics.horizontalAdvance(QStringLiteral("IMG_0001_harbour.jpg"));
    struct Case {
        const char* name;
        std::u16string text;
        int width;
        std::u16string shown;
    };
    // "abc" stays whole even at a width of 1, while the long name shrinks to the bare dots when
    // only they fit.
    const Case cases[] = {
        {"a text that fits stays whole", u"IMG_0001_harbour.jpg", wide + 4, u"IMG_0001_harbour.jpg"},
        {"three characters stay, however narrow", u"abc", 1, u"abc"},
        {"too narrow for anything but the dots", u"IMG_0001_harbour.jpg", dots, u"..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        label.resize(c.width, 20);
        SetTextEndEllipsis(&label, c.text);
        EXPECT_EQ(label.text().toStdU16String(), c.shown);
    }
    // Somewhere between: the start of the name, then the dots, within the width.
    label.resize(wide / 2, 20);
    SetTextEndEllipsis(&label, u"IMG_0001_harbour.jpg");
    const QString shown = label.text();
    ASSERT_TRUE(shown.endsWith(QStringLiteral("...")));
    const QString start = shown.chopped(3);
    EXPECT_FALSE(start.isEmpty());
    EXPECT_TRUE(QStringLiteral("IMG_0001_harbour.jpg").startsWith(start));
    EXPECT_LE(metrics.horizontalAdvance(shown), label.contentsRect().width());
    // One more character of the name together with the dots would be too wide, so the cut is the
    // shortest that fits.
    EXPECT_GT(metrics.horizontalAdvance(QStringLiteral("IMG_0001_harbour.jpg").left(start.size() + 1) +
                                        QStringLiteral("...")),
              label.contentsRect().width())
        << "no more is cut than needed";
    // A character outside the basic plane is never split.
    label.resize(metrics.horizontalAdvance(QString::fromUtf16(u"ab\U0001F30A...")) - 1, 20);
    // The label is one pixel too narrow for "ab", the first wave and the dots. A cut that went
    // back one UTF-16 unit at a time could stop between the wave's two halves.
    SetTextEndEllipsis(&label, u"ab\U0001F30A\U0001F30Acd");
    const QString cut = label.text();
    for (qsizetype i = 0; i < cut.size(); ++i) {
        // Both directions are checked: a high half needs its low half after it, and a low half
        // needs its high half before it.
        if (cut.at(i).isHighSurrogate()) {
            EXPECT_TRUE(i + 1 < cut.size() && cut.at(i + 1).isLowSurrogate()) << "no lone half at " << i;
        }
        if (cut.at(i).isLowSurrogate()) {
            EXPECT_TRUE(i > 0 && cut.at(i - 1).isHighSurrogate()) << "no lone half at " << i;
        }
    }
}

} // namespace
