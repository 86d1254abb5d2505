// The resize page: each kind of size shows its own controls and values, presets, swapping, the
// binding boxes, limits, print units, the resolution box, and that only edits switch it on.

#include "batch/wizard/BatchResizePage.h"
#include "tests/batch/wizard/BatchWizardTestSupport.h"
#include "tests/support/WindowShot.h"
#include "ui/edits/CUpDownCtrl.h"
#include "ui/sliders/ColorPicker.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace {

using R = CBatchProResize;
using Page = CDialogBatchProcessResize;

// Fixture around one page that is built anew for each test. A test puts settings in through
// Load(), acts on the page's controls, then reads the result from Working(), from the edits' text
// or through Stored(). Tests that need the whole wizard build it with the base class's helpers and
// leave this page aside.
class ResizePageTest : public batchtest::BatchWizardTest {
protected:
    void Load(const R& settings)
    {
        // The copy lives in the fixture, so the address given to the page stays valid until
        // TearDown() destroys the page, even when the caller passed a temporary such as R().
        m_settings.CopyFrom(settings);
        page->LoadSettings(&m_settings, true);
    }
    /// Types into an edit as the user would: the whole text replaced.
    static void Type(QLineEdit* edit, const QString& text)
    {
        // insert() replaces the selection in a single change, so an empty text clears the edit.
        // setText() would not do here, because Qt does not emit textEdited for it.
        edit->selectAll();
        edit->insert(text);
    }
    // isVisibleTo() tells whether the widget would be visible if the page were shown. Most tests
    // never show the page, and isVisible() would then be false for each control.
    bool Shown(const QWidget* w) const { return w->isVisibleTo(page.get()); }
    R Stored()
    {
        // Stores into separate settings, so that reading the result leaves m_settings, which the
        // page was loaded from, untouched.
        R out;
        page->StoreSettings(&out);
        return out;
    }

    void SetUp() override
    {
        batchtest::BatchWizardTest::SetUp();
        page = std::make_unique<Page>();
    }
    void TearDown() override
    {
        // The reverse of SetUp(): the page goes first, while what the base class set up is still
        // in place.
        page.reset();
        batchtest::BatchWizardTest::TearDown();
    }

    std::unique_ptr<Page> page;
    R m_settings;
};

TEST_F(ResizePageTest, EachTypeShowsItsControlsAndValues)
{
    struct Case {
        const char* name;
        std::function<void(R&)> set;
        QString width, height; // the megapixels in `width` for type 1
        // Which groups of controls must be visible: both sides, the binding boxes, print unit and
        // resolution, reduce/enlarge, and the bar colour.
        bool sides, binds, print, reduce, bars;
    };
    // The rows pin the rules together: binding boxes come with pixels and print but not with
    // percent, reduce/enlarge is hidden for percent alone, and the bar colour follows ADD_BARS.
    // Fields that a row leaves unset keep their defaults, which is why the last row expects a
    // height of 600 beside the width of 0 that is shown as 1.
    const Case cases[] = {
        {"the default: megapixels", [](R&) {}, "1", "", false, false, false, true, false},
        {"percent with bars",
         [](R& r) {
             r.type = R::PERCENT;
             r.percentWidth = 50;
             r.percentHeight = 25;
             r.aspectHandling = R::ADD_BARS;
         },
         "50", "25", true, false, false, false, true},
        {"pixels stretched",
         [](R& r) {
             r.type = R::PIXEL_DIMENSIONS;
             r.pixelWidth = 1024;
             r.pixelHeight = 768;
             r.aspectHandling = R::STRETCH;
         },
         "1024", "768", true, true, false, true, false},
        {"print in centimetres",
         [](R& r) {
             r.type = R::PRINT_DIMENSIONS;
             r.printWidth = 12.5;
             r.printHeight = 9;
             r.unit = R::CM;
             r.aspectHandling = R::ADD_BARS;
         },
         "12.5", "9", true, true, true, true, true},
        {"a zero value shows the smallest",
         [](R& r) {
             r.type = R::PIXEL_DIMENSIONS;
             r.pixelWidth = 0;
             r.aspectHandling = R::STRETCH;
         },
         "1", "600", true, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        R settings;
        c.set(settings);
        Load(settings);
        EXPECT_EQ(page->TypeBox()->currentData().toInt(), settings.type);
        // The megapixels edit and the side controls exclude each other: for a given type exactly
        // one of the two groups is visible.
        EXPECT_EQ(Shown(page->MegapixelsEdit()), !c.sides);
        EXPECT_EQ(Shown(page->WidthEdit()), c.sides);
        EXPECT_EQ(Shown(page->SwapButton()), c.sides);
        EXPECT_EQ(Shown(page->AspectButton(R::ORIGINAL)), c.sides);
        EXPECT_EQ(Shown(page->UnitLabel()), c.sides);
        EXPECT_EQ(Shown(page->WidthBindsBox()), c.binds);
        EXPECT_EQ(Shown(page->UnitBox()), c.print);
        EXPECT_EQ(Shown(page->ResolutionBox()), c.print);
        EXPECT_EQ(Shown(page->ReduceEnlargeBox()), c.reduce);
        EXPECT_EQ(Shown(page->BarColourPicker()), c.bars);
        // This holds for megapixels too, where the aspect buttons are hidden: the hidden button
        // must still carry the loaded choice, or changing to a type with sides would start from a
        // wrong one.
        EXPECT_TRUE(page->AspectButton(settings.aspectHandling)->isChecked());
        if (c.sides) {
            EXPECT_EQ(page->WidthEdit()->text(), c.width);
            EXPECT_EQ(page->HeightEdit()->text(), c.height);
        } else {
            EXPECT_EQ(page->MegapixelsEdit()->text(), c.width);
        }
        if (c.print) {
            EXPECT_EQ(page->UnitBox()->currentData().toInt(), settings.unit);
        }
        EXPECT_EQ(page->ResamplingBox()->currentData().toInt(), settings.resampling);
    }
}

TEST_F(ResizePageTest, TheDefaultMegapixelsStayMegapixelsWhenAnotherControlChanges)
{
    Load(R());
    EXPECT_EQ(page->TypeBox()->currentData().toInt(), R::MEGAPIXELS);
    page->ResamplingBox()->setCurrentIndex(page->ResamplingBox()->findData(R::MITCHELL));
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user.
    // Emitting it by hand makes this count as such a choice.
    page->ResamplingBox()->activated(page->ResamplingBox()->currentIndex());
    Type(page->MegapixelsEdit(), QStringLiteral("2.5"));
    const R stored = Stored();
    EXPECT_EQ(stored.type, R::MEGAPIXELS);
    EXPECT_DOUBLE_EQ(stored.megapixels, 2.5);
    EXPECT_EQ(stored.resampling, R::MITCHELL);
    EXPECT_EQ(stored.pixelWidth, 800) << "the other types' values are left as they were";
}

// Pins the code behind each row, since the codes are what gets stored. Types, reduce/enlarge and
// resampling run upwards without gaps, but the units run 5, 7, 6, so a unit's code cannot be
// worked out from its row and has to be looked up through the item data.
TEST_F(ResizePageTest, TheListsCarryTheirCodesInOrder)
{
    auto codes = [](QComboBox* box) {
        std::vector<int> out;
        for (int i = 0; i < box->count(); ++i)
            out.push_back(box->itemData(i).toInt());
        return out;
    };
    EXPECT_EQ(codes(page->TypeBox()), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(codes(page->UnitBox()), (std::vector<int>{5, 7, 6}));
    EXPECT_EQ(codes(page->ReduceEnlargeBox()), (std::vector<int>{12, 13, 14}));
    EXPECT_EQ(codes(page->ResamplingBox()), (std::vector<int>{18, 19, 20, 21, 22, 23, 24, 25}));
}

TEST_F(ResizePageTest, PresetsSetTheValuesOfTheirType)
{
    // startUnit is the unit before the preset is chosen and unit the one expected after it. For
    // megapixels width holds the value and height is not used.
    struct Case {
        int type;
        int startUnit;
        const char* row;
        double width, height;
        int unit;
    };
    // The two print rows start in the unit that the preset does not use: A4 turns inches into
    // millimetres and 8.5 x 11 turns millimetres into inches. A preset that set the numbers but
    // left the unit alone would fail here.
    const Case cases[] = {
        {R::MEGAPIXELS, R::INCHES, "1.5", 1.5, 0, R::INCHES},
        {R::PERCENT, R::INCHES, "33%", 33, 33, R::INCHES},
        {R::PIXEL_DIMENSIONS, R::INCHES, "3200x2048  (WQSXGA)", 3200, 2048, R::INCHES},
        {R::PIXEL_DIMENSIONS, R::INCHES, "128x160 (Sony Ericcson)", 128, 160, R::INCHES},
        {R::PRINT_DIMENSIONS, R::INCHES, "A4", 210, 297, R::MM},
        {R::PRINT_DIMENSIONS, R::MM, "8.5 x 11", 8.5, 11, R::INCHES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        R settings;
        settings.type = c.type;
        settings.unit = c.startUnit;
        settings.aspectHandling = R::STRETCH;
        Load(settings);
        QMenu menu;
        // Filled after Load(), when the page already has the type whose presets are wanted.
        page->FillPresetsMenu(menu);
        // The row is found by its exact text, double spaces included. If nothing matches, row
        // stays -1 and the assertion below ends the test before it is used as an index.
        int row = -1;
        for (int i = 0; i < menu.actions().size(); ++i)
            if (menu.actions()[i]->text() == QString::fromLatin1(c.row))
                row = i;
        ASSERT_GE(row, 0);
        menu.actions()[row]->trigger();
        const R& w = page->Working();
        switch (c.type) {
        case R::MEGAPIXELS:
            EXPECT_DOUBLE_EQ(w.megapixels, c.width);
            EXPECT_EQ(page->MegapixelsEdit()->text(), QString::fromLatin1(c.row));
            break;
        case R::PERCENT:
            EXPECT_DOUBLE_EQ(w.percentWidth, c.width);
            EXPECT_DOUBLE_EQ(w.percentHeight, c.height);
            break;
        case R::PIXEL_DIMENSIONS:
            EXPECT_EQ(w.pixelWidth, c.width);
            EXPECT_EQ(w.pixelHeight, c.height);
            break;
        default:
            EXPECT_DOUBLE_EQ(w.printWidth, c.width);
            EXPECT_DOUBLE_EQ(w.printHeight, c.height);
            EXPECT_EQ(w.unit, c.unit);
            EXPECT_EQ(page->UnitBox()->currentData().toInt(), c.unit);
        }
        if (c.type != R::MEGAPIXELS) {
            // QString::number() drops trailing zeros, so 210 is compared as "210" and 8.5 as
            // "8.5", which is also how the edits must show them.
            EXPECT_EQ(page->WidthEdit()->text(), QString::number(c.width));
            EXPECT_EQ(page->HeightEdit()->text(), QString::number(c.height));
        }
    }
    // The size and the last entries guard against rows lost or added at the end of the lists. A
    // deliberate change to the presets has to be made here as well.
    EXPECT_EQ(Page::PresetsOf(R::PIXEL_DIMENSIONS).size(), 41u);
    EXPECT_STREQ(Page::PresetsOf(R::PIXEL_DIMENSIONS).back().text, "7680x4800 (WHUXGA)");
    EXPECT_STREQ(Page::PresetsOf(R::MEGAPIXELS).back().text, "10");
    EXPECT_STREQ(Page::PresetsOf(R::PERCENT).back().text, "1000%");
    EXPECT_STREQ(Page::PresetsOf(R::PRINT_DIMENSIONS).back().text, "A10");
}

TEST_F(ResizePageTest, SwapExchangesTheSidesOfTheType)
{
    struct Case {
        int type;
        QString width, height;
    };
    // The texts are those expected after the swap. Percent starts from the 50 by 25 set below,
    // while pixels and print start from their defaults, 800 by 600 and 6 by 4.
    const Case cases[] = {
        {R::PERCENT, "25", "50"}, {R::PIXEL_DIMENSIONS, "600", "800"}, {R::PRINT_DIMENSIONS, "4", "6"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        R settings;
        settings.type = c.type;
        settings.percentWidth = 50;
        settings.percentHeight = 25;
        settings.aspectHandling = R::STRETCH;
        Load(settings);
        page->SwapButton()->click();
        EXPECT_EQ(page->WidthEdit()->text(), c.width);
        EXPECT_EQ(page->HeightEdit()->text(), c.height);
    }
    // The last round swapped the print sides, so the pixel width must still be the default 800.
    EXPECT_EQ(page->Working().pixelWidth, 800) << "only the current type's sides change";
}

TEST_F(ResizePageTest, TheBindingBoxesGiveTheFitCodes)
{
    // aspect and fit are loaded, then one box is clicked: width's if clickWidth is set, otherwise
    // height's. expected is the fit code that must result.
    struct Case {
        const char* name;
        int aspect, fit;
        bool clickWidth;
        int expected;
        bool widthChecked, heightChecked;
    };
    // With bars or stretching the boxes tick separately, but one must stay ticked: from WIDTH, a
    // click on width would leave none, so it changes nothing. With ORIGINAL exactly one side
    // binds, so clicking the free box moves the binding there. In the last row the loaded
    // WIDTH_AND_HEIGHT is first narrowed to WIDTH, and the click on height then gives HEIGHT.
    const Case cases[] = {
        {"bars: unticking width leaves height", R::ADD_BARS, R::WIDTH_AND_HEIGHT, true, R::HEIGHT, false, true},
        {"bars: ticking width again binds both", R::ADD_BARS, R::HEIGHT, true, R::WIDTH_AND_HEIGHT, true, true},
        {"bars: the only box stays ticked", R::ADD_BARS, R::WIDTH, true, R::WIDTH, true, false},
        {"bars: unticking height leaves width", R::STRETCH, R::WIDTH_OR_HEIGHT, false, R::WIDTH, true, false},
        {"bars: ticking height binds both", R::STRETCH, R::WIDTH, false, R::WIDTH_AND_HEIGHT, true, true},
        {"original: the binding moves to height", R::ORIGINAL, R::WIDTH, false, R::HEIGHT, false, true},
        {"original: the binding moves to width", R::ORIGINAL, R::HEIGHT, true, R::WIDTH, true, false},
        {"original: the bound box stays ticked", R::ORIGINAL, R::WIDTH, true, R::WIDTH, true, false},
        {"original: both become width, then height", R::ORIGINAL, R::WIDTH_AND_HEIGHT, false, R::HEIGHT, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        R settings;
        settings.type = R::PIXEL_DIMENSIONS;
        settings.aspectHandling = c.aspect;
        settings.fit = c.fit;
        Load(settings);
        (c.clickWidth ? page->WidthBindsBox() : page->HeightBindsBox())->click();
        EXPECT_EQ(page->Working().fit, c.expected);
        EXPECT_EQ(page->WidthBindsBox()->isChecked(), c.widthChecked);
        EXPECT_EQ(page->HeightBindsBox()->isChecked(), c.heightChecked);
        // A side can be edited unless the other one binds alone: HEIGHT disables the width edit,
        // WIDTH disables the height edit, and with both bound both stay enabled.
        EXPECT_EQ(page->WidthEdit()->isEnabled(), c.expected != R::HEIGHT);
        EXPECT_EQ(page->HeightEdit()->isEnabled(), c.expected != R::WIDTH);
    }
}

TEST_F(ResizePageTest, KeepingTheProportionsBindsOneSide)
{
    R settings;
    settings.type = R::PIXEL_DIMENSIONS;
    settings.aspectHandling = R::ADD_BARS;
    Load(settings);
    EXPECT_TRUE(page->BarColourPicker()->isVisibleTo(page.get()));
    // Choosing ORIGINAL has to bring the fit to one side, and it takes the width. The height then
    // follows from the proportions, so its edit is disabled.
    page->AspectButton(R::ORIGINAL)->click();
    EXPECT_EQ(page->Working().aspectHandling, R::ORIGINAL);
    EXPECT_EQ(page->Working().fit, R::WIDTH);
    EXPECT_FALSE(page->HeightEdit()->isEnabled());
    EXPECT_FALSE(page->BarColourPicker()->isVisibleTo(page.get()));
    page->AspectButton(R::STRETCH)->click();
    EXPECT_EQ(page->Working().aspectHandling, R::STRETCH);
    EXPECT_EQ(page->Working().fit, R::WIDTH) << "the binding stays as it was";

    // In percent, kept proportions scale both sides alike.
    settings.type = R::PERCENT;
    settings.percentWidth = 40;
    settings.percentHeight = 70;
    Load(settings);
    // The width's value wins when the proportions become kept: 40 by 70 turns into 40 by 40. From
    // then on typing in either edit sets both, so 65 typed as the height also becomes the width.
    page->AspectButton(R::ORIGINAL)->click();
    EXPECT_EQ(page->HeightEdit()->text(), QStringLiteral("40"));
    Type(page->HeightEdit(), QStringLiteral("65"));
    EXPECT_EQ(page->WidthEdit()->text(), QStringLiteral("65"));
    EXPECT_DOUBLE_EQ(page->Working().percentWidth, 65);
}

TEST_F(ResizePageTest, ValuesAreClampedIntoTheTypesLimits)
{
    // Too large is rewritten at once; too small only when the edit is left, since it may be the
    // start of what is being typed. The working copy holds the clamped value throughout.
    struct Case {
        // typed goes into the edit, shown is its text right afterwards and left its text once the
        // focus has gone. value is what the working copy must hold straight after typing, before
        // the focus leaves.
        int type, unit;
        bool megapixels;
        const char* typed;
        const char* shown;
        const char* left;
        double value;
    };
    // Typing "0" as a pixel width leaves "0" in the edit while the working copy already holds 1,
    // and leaving the edit writes "1". Typing "40000" becomes "32767" at once. The print limit
    // depends on the unit, 327.67 in inches but 3276.7 in centimetres. In the last row 1234.9 is
    // within the limits, so the text stays and only the stored number loses its fraction.
    const Case cases[] = {
        {R::PIXEL_DIMENSIONS, R::INCHES, false, "0", "0", "1", 1},
        {R::PIXEL_DIMENSIONS, R::INCHES, false, "", "", "1", 1},
        {R::PIXEL_DIMENSIONS, R::INCHES, false, "40000", "32767", "32767", 32767},
        {R::PERCENT, R::INCHES, false, "20000", "10000", "10000", 10000},
        {R::PRINT_DIMENSIONS, R::INCHES, false, "400", "327.67", "327.67", 327.67},
        {R::PRINT_DIMENSIONS, R::CM, false, "5000", "3276.7", "3276.7", 3276.7},
        {R::MEGAPIXELS, R::INCHES, true, "100", "60", "60", 60},
        {R::MEGAPIXELS, R::INCHES, true, "0", "0", "0.1", 0.1},
        {R::MEGAPIXELS, R::INCHES, true, "0.05", "0.05", "0.1", 0.1},
        {R::PIXEL_DIMENSIONS, R::INCHES, false, "1234.9", "1234.9", "1234.9", 1234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        R settings;
        settings.type = c.type;
        settings.unit = c.unit;
        settings.aspectHandling = R::STRETCH;
        Load(settings);
        QLineEdit* edit = c.megapixels ? page->MegapixelsEdit() : page->WidthEdit();
        Type(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown));
        const R& work = page->Working();
        // The tested edit is the width for all types but megapixels, so the matching field of the
        // working copy is picked by type.
        const double value = c.megapixels                      ? work.megapixels
                             : c.type == R::PRINT_DIMENSIONS ? work.printWidth
                             : c.type == R::PERCENT          ? work.percentWidth
                                                             : work.pixelWidth;
        EXPECT_DOUBLE_EQ(value, c.value);
        // The page is not shown here and has no real focus to lose, so the event is sent directly.
        // sendEvent() returns after it has been handled, and the text can be checked right away.
        QFocusEvent leaving(QEvent::FocusOut);
        QApplication::sendEvent(edit, &leaving);
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.left));
    }
    EXPECT_EQ(page->Working().pixelWidth, 1234) << "pixels are whole";

    // Typed key by key into an emptied edit, a value below one comes out as typed.
    for (auto [typed, megapixels] : {std::pair{"0.5", 0.5}, std::pair{"0.25", 0.25}}) {
        SCOPED_TRACE(typed);
        R settings;
        Load(settings);
        QLineEdit* edit = page->MegapixelsEdit();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        // On the way to "0.5" the edit holds "", "0" and "0.", which all lie below the minimum of
        // 0.1. If one of them were rewritten at once, the remaining keys would land in the
        // rewritten text and the result would not be what was typed.
        QTest::keyClicks(edit, QString::fromLatin1(typed));
        EXPECT_EQ(edit->text(), QString::fromLatin1(typed));
        EXPECT_DOUBLE_EQ(page->Working().megapixels, megapixels);
    }

    // A spin click below one step leaves the spin and shows one step.
    R settings;
    settings.type = R::PIXEL_DIMENSIONS;
    settings.pixelWidth = 1;
    settings.aspectHandling = R::STRETCH;
    Load(settings);
    // At 1 the spin has nowhere to go down to, so both its position and the text must stay at 1.
    // The step up that follows shows that it still moves normally.
    page->WidthSpin()->Step(false, 1);
    EXPECT_EQ(page->WidthSpin()->GetPos32(), 1);
    EXPECT_EQ(page->WidthEdit()->text(), QStringLiteral("1"));
    page->WidthSpin()->Step(true, 1);
    EXPECT_EQ(page->WidthEdit()->text(), QStringLiteral("2"));
    EXPECT_EQ(page->Working().pixelWidth, 2);
    settings.type = R::MEGAPIXELS;
    Load(settings);
    // A step of this spin is worth 0.1 megapixels, so the default 1 becomes 1.1.
    page->MegapixelsSpin()->Step(true, 1);
    EXPECT_EQ(page->MegapixelsEdit()->text(), QStringLiteral("1.1"));
    EXPECT_DOUBLE_EQ(page->Working().megapixels, 1.1);
}

TEST_F(ResizePageTest, EachTypeKeepsItsOwnValuesAndPrintUnitsConvert)
{
    R settings;
    settings.type = R::PIXEL_DIMENSIONS;
    // 12000 is a valid pixel width but lies above the percent limit of 10000. If the types shared
    // a value, it would come back clamped after the visit to percent.
    settings.pixelWidth = 12000;
    settings.aspectHandling = R::STRETCH;
    Load(settings);
    page->ChooseType(R::PERCENT);
    EXPECT_EQ(page->WidthEdit()->text(), QStringLiteral("100"));
    page->ChooseType(R::PIXEL_DIMENSIONS);
    EXPECT_EQ(page->WidthEdit()->text(), QStringLiteral("12000"));

    page->ChooseType(R::PRINT_DIMENSIONS);
    struct Step {
        int unit;
        const char* width;
        const char* height;
    };
    // The steps build on each other, because each conversion starts from the rounded numbers shown
    // before it. The default 6 by 4 inches is 152.4 by 101.6 mm, shown as 152 by 102. Back in
    // inches, 152 / 25.4 gives 5.98 and not 6, and 102 / 25.4 gives 4.02. Changing the order or
    // leaving out a step changes the expected texts.
    const Step steps[] = {
        {R::MM, "152", "102"}, {R::INCHES, "5.98", "4.02"}, {R::CM, "15.2", "10.2"}, {R::MM, "152", "102"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.unit);
        page->ChooseUnit(s.unit);
        EXPECT_EQ(page->WidthEdit()->text(), QString::fromLatin1(s.width));
        EXPECT_EQ(page->HeightEdit()->text(), QString::fromLatin1(s.height));
        EXPECT_EQ(page->Working().unit, s.unit);
    }
}

TEST_F(ResizePageTest, TheResolutionBoxChoosesByTheBeginningOfItsItems)
{
    struct Case {
        int dpi;
        const char* shown;
    };
    // The box shows the first item that begins with the loaded number: 30 selects "300" and 7
    // selects "72". No item begins with 123, so one is added for it. What the box shows must not
    // flow back into the settings, so 30 is still stored as 30.
    const Case cases[] = {{300, "300"}, {30, "300"}, {123, "123"}, {7, "72"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        R settings;
        settings.type = R::PRINT_DIMENSIONS;
        settings.dpi = c.dpi;
        Load(settings);
        EXPECT_EQ(page->ResolutionBox()->currentText(), QString::fromLatin1(c.shown));
        EXPECT_EQ(Stored().dpi, c.dpi) << "the number stays as loaded";
    }
    // Checked after 7 has been loaded, so the added item also has to survive a later load.
    EXPECT_GE(page->ResolutionBox()->findText(QStringLiteral("123")), 0) << "an unlisted number gets its own item";
    page->ChooseResolutionItem(page->ResolutionBox()->findText(QStringLiteral("600")));
    EXPECT_EQ(page->Working().dpi, 600);
    QLineEdit* typed = page->ResolutionBox()->lineEdit();
    // Typed text counts by its leading number: "85 dpi" gives 85, and "none", which has no digits
    // at the start, gives 0.
    for (auto [text, dpi] : {std::pair{"85 dpi", 85}, std::pair{"none", 0}}) {
        typed->selectAll();
        QTest::keyClicks(typed, QString::fromLatin1(text));
        EXPECT_EQ(page->Working().dpi, dpi) << text;
    }
}

TEST_F(ResizePageTest, StoringGivesBackWhatWasLoaded)
{
    auto make = [](std::function<void(R&)> set) {
        R r;
        set(r);
        return r;
    };
    // The rows set nearly all fields away from their defaults, so that a field the page forgets to
    // load or store shows up as a difference.
    const R cases[] = {
        R(),
        make([](R& r) {
            r.type = R::PRINT_DIMENSIONS;
            r.printWidth = 8.5;
            r.printHeight = 11;
            r.unit = R::INCHES;
            r.dpi = 240;
            r.aspectHandling = R::ADD_BARS;
            r.fit = R::WIDTH_OR_HEIGHT;
            r.reduceEnlarge = R::REDUCE;
            r.resampling = R::BOX;
            // The three bytes differ from each other, so colour channels exchanged on the way
            // through the picker would be noticed.
            r.SetBarColor(0x123456);
        }),
        make([](R& r) {
            r.type = R::PIXEL_DIMENSIONS;
            r.pixelWidth = 1920;
            r.pixelHeight = 1080;
            r.fit = R::HEIGHT;
            r.reduceEnlarge = R::ENLARGE;
            r.resampling = R::VEDUVORO;
        }),
        make([](R& r) {
            r.type = R::PERCENT;
            r.percentWidth = 12.5;
            r.percentHeight = 12.5;
            // Belongs to a type that is not the current one, and must still come through the page
            // unchanged.
            r.megapixels = 7.3;
        }),
    };
    for (const R& c : cases) {
        Load(c);
        const R stored = Stored();
        R expected(c);
        expected.Activated = 1; // a store outside a load is the user's
        // Comparing the XML checks all saved fields at once, and a field added to the XML later is
        // covered without a change here.
        EXPECT_EQ(stored.ToXml(0).ToUtf8(), expected.ToXml(0).ToUtf8());
    }
    // Defaults bring everything back but the switch.
    Load(cases[1]);
    page->DefaultsButton()->click();
    // Activated is set by hand because pressing the button is itself an edit: the values return to
    // their defaults, but the operation stays switched on.
    R defaults;
    defaults.Activated = 1;
    EXPECT_EQ(Stored().ToXml(0).ToUtf8(), defaults.ToXml(0).ToUtf8());
    EXPECT_EQ(page->Working().type, R::MEGAPIXELS);
    EXPECT_EQ(page->Working().GetBarColor(), defaults.GetBarColor());
}

TEST_F(ResizePageTest, OnlyTheUsersEditsSwitchTheOperationOn)
{
    R profileResize;
    int reports = 0;
    // Plays the part of the owner of the page: each report stores the page into profileResize, so
    // the waits below can watch that object.
    page->onParametersChanged = [&] {
        page->StoreSettings(&profileResize);
        ++reports;
    };
    page->show();
    // With false the load itself reports once, and the callback stores the page while the load is
    // still running. That store must leave Activated at 0, whereas a store after the load sets it
    // to 1.
    page->LoadSettings(&profileResize, false);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(profileResize.Activated, 0) << "loading switches nothing on";
    EXPECT_FALSE(page->ChangeTimer().isActive());

    // The picker reports its colour at its paint; the loaded colour is no edit.
    page->BarColourPicker()->Render();
    EXPECT_FALSE(page->ChangeTimer().isActive());

    // A type whose values read as the last type's is still a change.
    R pixels;
    pixels.type = R::PIXEL_DIMENSIONS;
    pixels.pixelWidth = pixels.pixelHeight = 100;
    pixels.aspectHandling = R::STRETCH;
    page->LoadSettings(&pixels, true);
    page->ChooseType(R::PERCENT); // 100 % by 100 %: the edits read as they did
    EXPECT_TRUE(page->ChangeTimer().isActive());
    // The edit has only started the timer, and the value arrives when the timer fires and the
    // callback stores. qWaitFor() runs the event loop and returns as soon as the condition holds,
    // so the 10000 ms are an upper bound and not a delay.
    EXPECT_TRUE(QTest::qWaitFor([&] { return profileResize.type == R::PERCENT; }, 10000));

    page->ChooseType(R::PIXEL_DIMENSIONS);
    Type(page->WidthEdit(), QStringLiteral("640"));
    EXPECT_TRUE(page->ChangeTimer().isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return profileResize.pixelWidth == 640; }, 10000));
    EXPECT_EQ(profileResize.Activated, 1);
    EXPECT_EQ(profileResize.type, R::PIXEL_DIMENSIONS);
    EXPECT_EQ(profileResize.pixelWidth, 640);
}

TEST_F(ResizePageTest, TheOperationsPageShowsTheProfilesMegapixelsAndAnEditSwitchesItOn)
{
    AddFiles(1);
    auto& sheet = Prepare();
    sheet.show();
    CBatchProcessMainPage& main = *sheet.MainPage();
    int row = -1;
    // The row is looked up by its operation, so this test does not depend on the order of the
    // rows. The search starts at 1, so a row of -1 afterwards means that none was found.
    for (int r = 1; r < CBatchProcessMainPage::kResultRow; ++r)
        if (CBatchProcessMainPage::RowValue(r) == BatchProfile::RESIZE)
            row = r;
    ASSERT_GT(row, 0);
    main.SelectRow(row);
    // The cast gives null if selecting the row brought up some other page, and the assertion then
    // stops the test.
    auto* resize = dynamic_cast<Page*>(main.CurrentSettingsPage());
    ASSERT_NE(resize, nullptr);
    EXPECT_EQ(resize->TypeBox()->currentData().toInt(), R::MEGAPIXELS);
    EXPECT_TRUE(resize->MegapixelsEdit()->isVisible());
    EXPECT_EQ(resize->MegapixelsEdit()->text(), QStringLiteral("1"));
    // A reference into the sheet's live profile: the wait below watches it change, which a copy
    // would never do.
    const R& settings = sheet.Context().Profile().Resize;
    EXPECT_EQ(settings.Activated, 0) << "showing the page switches nothing on";

    Type(resize->MegapixelsEdit(), QStringLiteral("2"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return settings.Activated == 1; }, 10000));
    EXPECT_EQ(settings.type, R::MEGAPIXELS);
    EXPECT_DOUBLE_EQ(settings.megapixels, 2.0);
    EXPECT_TRUE(main.IsRowChecked(row));
    orquil::test::ShotWindow(sheet, "wizard-resize-megapixels", "ORQUIL_BATCH_SHOTS");

    resize->ChooseType(R::PRINT_DIMENSIONS);
    resize->ChooseAspect(R::ADD_BARS);
    orquil::test::ShotWindow(sheet, "wizard-resize-print", "ORQUIL_BATCH_SHOTS");
    R print;
    print.type = R::PRINT_DIMENSIONS;
    print.aspectHandling = R::ADD_BARS;
    // Declared after print, so it is destroyed first and the settings it was loaded from outlive
    // it.
    Page alone;
    alone.LoadSettings(&print, true);
    orquil::test::ShotWindow(alone, "resize-page-print", "ORQUIL_BATCH_SHOTS");
}

TEST_F(ResizePageTest, AnEditStillWaitingForItsTimerIsKeptWhenThePageIsLeft)
{
    AddFiles(1);
    auto& sheet = Prepare();
    sheet.show();
    CBatchProcessMainPage& main = *sheet.MainPage();
    const BatchProfile& profile = sheet.Context().Profile();
    // Fixed positions in the list of operations, which must follow any change in its order. The
    // casts below confirm the first two by the type of page they bring up.
    constexpr int kCropRow = 2;
    constexpr int kResizeRow = 3;
    constexpr int kSharpenRow = 10;

    // Typed, then another operation clicked before the timer ran out.
    main.SelectRow(kResizeRow);
    auto* resize = dynamic_cast<Page*>(main.CurrentSettingsPage());
    ASSERT_NE(resize, nullptr);
    Type(resize->MegapixelsEdit(), QStringLiteral("2"));
    // Makes sure the edit is still pending. Had the timer already run, the checks after the change
    // of row would pass without proving anything.
    ASSERT_TRUE(resize->ChangeTimer().isActive());
    // Nothing runs the event loop between typing and this call, so the value can reach the profile
    // only if leaving the page stores it directly. The timer must be stopped as well, or it would
    // report again later.
    main.SelectRow(kCropRow);
    EXPECT_EQ(profile.Resize.Activated, 1);
    EXPECT_DOUBLE_EQ(profile.Resize.megapixels, 2.0);
    EXPECT_TRUE(main.IsRowChecked(kResizeRow));
    EXPECT_FALSE(resize->ChangeTimer().isActive());

    // A crop proportion chosen, then another operation: the crop is kept, and its report does
    // not land on the page shown next (switching that operation on).
    auto* crop = dynamic_cast<CDialogBatchCrop*>(main.CurrentSettingsPage());
    ASSERT_NE(crop, nullptr);
    const int fourByThree = crop->ProportionBox()->findData(4);
    crop->ProportionBox()->setCurrentIndex(fourByThree);
    // setCurrentIndex() alone is not a user's choice to Qt, so activated() is emitted to start the
    // crop page's timer.
    Q_EMIT crop->ProportionBox()->activated(fourByThree);
    ASSERT_TRUE(crop->ChangeTimer().isActive());
    main.SelectRow(kSharpenRow);
    EXPECT_EQ(profile.Crop.Activated, 1);
    EXPECT_EQ(profile.Crop.Proportion, 4);
    EXPECT_FALSE(crop->ChangeTimer().isActive());
    // A crop report arriving after the change of row would be taken for an edit of the page now
    // shown and would switch sharpening on.
    EXPECT_EQ(profile.Sharpness.Activated, 0);
    EXPECT_FALSE(main.IsRowChecked(kSharpenRow));

    // Typed, then Next at once: the run takes what was typed.
    main.SelectRow(kResizeRow);
    // The pointer from the first visit is used again, so a settings page has to stay alive while
    // another operation is shown.
    Type(resize->MegapixelsEdit(), QStringLiteral("0.5"));
    EXPECT_EQ(main.OnWizardNext(), orquil::ui::kWizardDefaultPage);
    EXPECT_DOUBLE_EQ(profile.Resize.megapixels, 0.5);
    EXPECT_FALSE(resize->ChangeTimer().isActive());

    // Typed, then saved as a profile at once: the saved profile holds it.
    Type(resize->MegapixelsEdit(), QStringLiteral("3"));
    // Answers the question for a name in place of the user, so that saving runs through without
    // waiting for input.
    main.askProfileName = [] { return CString(u"Web"); };
    main.SaveProfileAs();
    // Read back from the store and not from the live profile, since the pending edit has to be
    // taken over before the profile is written, not after.
    const BatchProfile* saved = sheet.Context().Store().Load(CString(u"Web"));
    ASSERT_NE(saved, nullptr);
    EXPECT_DOUBLE_EQ(saved->Resize.megapixels, 3.0);
}

} // namespace
