// The resizing dialog base over a template made here: its size limits, its anchored controls and
// grip, and the scheme colours of its controls, offscreen.
#include "ControlsTestApp.h"

#include "core/ui/DialogTemplates.h"
#include "ui/CResizingDialog.h"
#include "ui/ColorSchemes.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QSizeGrip>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using orquil::ui::CResizingDialog;

namespace {

// A dialog with five controls at known places is built in code, resized, and compared with where
// its anchors should have put them. TestResizingDialog supplies the template and sets its anchors
// in OnInitDialog; the fixture's Make creates it, shows it and lets posted messages run. Expected
// places are worked out from kTemplateRects and from the change against the size the dialog had
// when initialised, which is also its smallest size. The colour test changes the scheme for the
// whole process and has to put it back.
constexpr int kListId = 100;
constexpr int kLabelId = 101;
constexpr int kEditId = 102;
// The size of the template. Expected shifts are counted from it, except where a test resizes the
// dialog while it is made.
const QSize kMadeSize(300, 200);

/// Where the template puts its controls.
const std::map<int, QRect> kTemplateRects{
    {kListId, QRect(10, 10, 200, 150)}, {IDOK, QRect(220, 10, 70, 24)},     {IDCANCEL, QRect(220, 166, 70, 24)},
    {kLabelId, QRect(10, 170, 100, 20)}, {kEditId, QRect(220, 60, 70, 22)},
};

class TestResizingDialog : public CResizingDialog {
public:
    // For each direction, 1 lets the size change and 0 holds it at the made size.
    TestResizingDialog(int horizontal, int vertical) : CResizingDialog(0)
    {
        m_resizeHorizontally = horizontal;
        m_resizeVertically = vertical;
    }
    /// A size change while the dialog is made, with an anchor already there.
    QSize resizeWhileMade;

protected:
    // The template is built here instead of being loaded, and the caller takes ownership of it.
    std::unique_ptr<QDialog> LoadTemplate() override
    {
        auto content = std::make_unique<QDialog>();
        content->resize(kMadeSize);
        // Each control becomes a child of the content, which then owns it. The id is stored as a
        // property, and a control without an entry in kTemplateRects makes at() throw.
        auto place = [&](QWidget* control, int id) {
            control->setParent(content.get());
            control->setProperty(orquil::ui::kControlIdProperty, id);
            control->setGeometry(kTemplateRects.at(id));
        };
        place(new QListWidget, kListId);
        place(new QPushButton(QStringLiteral("OK")), IDOK);
        place(new QPushButton(QStringLiteral("Cancel")), IDCANCEL);
        place(new QLabel(QStringLiteral("Label")), kLabelId);
        place(new QLineEdit, kEditId);
        return content;
    }
    BOOL OnInitDialog() override
    {
        // In this case the anchor and the size event both come before the base class initialises,
        // which is the order under test.
        if (resizeWhileMade.isValid()) {
            AddAnchor(IDOK, kMove, kMove);
            // Delivered at once, as the window system does for a window that shows while made.
            const QSize before = size();
            resize(resizeWhileMade);
            QResizeEvent event(resizeWhileMade, before);
            QCoreApplication::sendEvent(this, &event);
        }
        // The base class takes the current size as its starting size, so a resize done above
        // counts as the made size.
        CResizingDialog::OnInitDialog();
        // The edit field gets no anchor on purpose: it is the control that must stay where it is.
        if (!resizeWhileMade.isValid()) {
            // The first mode is for the horizontal direction, the second for the vertical. Stretch
            // changes the size, move shifts the place and keep does neither.
            AddAnchor(kListId, kStretch, kStretch);
            AddAnchor(IDOK, kMove, kKeep);
            AddAnchor(IDCANCEL, kMove, kMove);
            AddAnchor(kLabelId, kKeep, kMove);
        }
        return TRUE;
    }
};

QRect RectOf(const CResizingDialog& dialog, int id)
{
    const QWidget* control = dialog.GetDlgItem(id);
    // A missing control gives an empty rectangle, so a comparison fails instead of following a
    // null pointer.
    return control ? control->geometry() : QRect();
}

/// Resizes as the user's drag does and lets the window settle.
void ResizeTo(QWidget& dialog, QSize size)
{
    dialog.resize(size);
    // Handling one message can post another, so the queue is drained several times before anything
    // is measured.
    for (int i = 0; i < 20; ++i)
        orquil::test::DrainPostedMessages();
}

class ResizingDialogTest : public testing::Test {
protected:
    void SetUp() override { orquil::test::ControlsApp(); }

    std::unique_ptr<TestResizingDialog> Make(int horizontal, int vertical, QSize resizeWhileMade = {})
    {
        auto dialog = std::make_unique<TestResizingDialog>(horizontal, vertical);
        // This must be set before Create, because OnInitDialog reads it while the dialog is made.
        dialog->resizeWhileMade = resizeWhileMade;
        // An ASSERT can't be used here, since it returns without a value and this function returns
        // the dialog.
        EXPECT_TRUE(dialog->Create(nullptr));
        dialog->show();
        orquil::test::DrainPostedMessages();
        return dialog;
    }
};

} // namespace

TEST_F(ResizingDialogTest, NeverSmallerThanMadeAndAFixedDirectionStays)
{
    struct Case {
        const char* name;
        int horizontal;
        int vertical;
        QSize asked;
        QSize expected;
    };
    // Each direction is limited on its own: asked for 250 by 260, the dialog becomes 300 by 260,
    // with only the width raised to the minimum.
    const Case cases[] = {
        {"smaller both ways", 1, 1, QSize(200, 100), kMadeSize},
        {"narrower only", 1, 1, QSize(250, 260), QSize(300, 260)},
        {"larger", 1, 1, QSize(420, 330), QSize(420, 330)},
        {"fixed width, larger", 0, 1, QSize(420, 330), QSize(300, 330)},
        {"fixed width, smaller", 0, 1, QSize(200, 100), kMadeSize},
        {"fixed height", 1, 0, QSize(420, 330), QSize(420, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TestResizingDialog> dialog = Make(c.horizontal, c.vertical);
        ASSERT_TRUE(dialog->IsInitialised());
        EXPECT_EQ(dialog->GetMinimumTrackSize(), kMadeSize);
        ResizeTo(*dialog, c.asked);
        EXPECT_EQ(dialog->size(), c.expected);
    }
    // Resizing allowed again lets a fixed width grow.
    std::unique_ptr<TestResizingDialog> dialog = Make(0, 1);
    // The dialog was made with a fixed width, so reaching 420 shows that this call lifts the
    // restriction afterwards.
    dialog->EnableResize();
    ResizeTo(*dialog, QSize(420, 330));
    EXPECT_EQ(dialog->size(), QSize(420, 330));
}

TEST_F(ResizingDialogTest, AnchoredControlsFollowTheEdgesAndTheGripKeepsItsCorner)
{
    std::unique_ptr<TestResizingDialog> dialog = Make(1, 1);
    QSizeGrip* grip = dialog->GetGripper();
    ASSERT_NE(grip, nullptr);
    EXPECT_EQ(dialog->GetDlgItem(CResizingDialog::kGripperId), grip);

    struct Step {
        QSize size;
        int dx;
        int dy;
    };
    // Larger, then larger again, then back: every place follows the total change.
    const Step steps[] = {{QSize(400, 260), 100, 60}, {QSize(450, 300), 150, 100}, {kMadeSize, 0, 0}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.dx);
        ResizeTo(*dialog, step.size);
        ASSERT_EQ(dialog->size(), step.size);
        // The top left corner stays and the far edges move: at 400 by 260 the list grows from 200
        // by 150 to 300 by 210.
        EXPECT_EQ(RectOf(*dialog, kListId), kTemplateRects.at(kListId).adjusted(0, 0, step.dx, step.dy));
        // Only x changes, from 220 to 320 in the first step.
        EXPECT_EQ(RectOf(*dialog, IDOK), kTemplateRects.at(IDOK).translated(step.dx, 0));
        EXPECT_EQ(RectOf(*dialog, IDCANCEL), kTemplateRects.at(IDCANCEL).translated(step.dx, step.dy));
        EXPECT_EQ(RectOf(*dialog, kLabelId), kTemplateRects.at(kLabelId).translated(0, step.dy));
        EXPECT_EQ(RectOf(*dialog, kEditId), kTemplateRects.at(kEditId));
        // Mode 2 keeps the distance to the right edge.
        EXPECT_EQ(step.size.width() - RectOf(*dialog, IDOK).right(), kMadeSize.width() - kTemplateRects.at(IDOK).right());
        // QRect's right and bottom are the last pixels inside, hence the minus one: a width of 400
        // ends at 399.
        EXPECT_EQ(grip->geometry().bottomRight(), QPoint(step.size.width() - 1, step.size.height() - 1));
    }
    dialog->HideGripper();
    EXPECT_TRUE(grip->isHidden());
}

TEST_F(ResizingDialogTest, ASizeChangeWhileTheDialogIsMadeMovesNothing)
{
    const QSize made(360, 240);
    std::unique_ptr<TestResizingDialog> dialog = Make(1, 1, made);
    // The button already had a moving anchor when the size changed, yet it keeps its template
    // place.
    EXPECT_EQ(RectOf(*dialog, IDOK), kTemplateRects.at(IDOK));
    // That size is where initialisation starts from.
    EXPECT_EQ(dialog->GetMinimumTrackSize(), made);
    ResizeTo(*dialog, QSize(400, 260));
    // The shift is 400 - 360 = 40 and 260 - 240 = 20. Counting from the template's 300 by 200
    // would wrongly give 100 and 60.
    EXPECT_EQ(RectOf(*dialog, IDOK), kTemplateRects.at(IDOK).translated(40, 20));
}

TEST_F(ResizingDialogTest, ControlsTakeTheSchemeColours)
{
    for (int scheme : {SchemeLight, SchemeDark}) {
        SCOPED_TRACE(scheme);
        // The scheme is set before the dialog is made, so the colours are those given at creation,
        // not after a later switch.
        SetColorScheme(scheme);
        std::unique_ptr<TestResizingDialog> dialog = Make(1, 1);
        auto color = [](int entry) {
            // A COLORREF holds red in its lowest byte, unlike Qt's own colour value, so the
            // channels are taken out one by one.
            const COLORREF value = GetSchemeColor(entry);
            return QColor(GetRValue(value), GetGValue(value), GetBValue(value));
        };
        // The list and the edit field are checked through the palette roles for input areas, the
        // button and label below through those for windows.
        for (int id : {kListId, kEditId}) {
            const QPalette palette = dialog->GetDlgItem(id)->palette();
            EXPECT_EQ(palette.color(QPalette::Base), color(67)) << id;
            EXPECT_EQ(palette.color(QPalette::Text), color(68)) << id;
        }
        for (int id : {IDOK, kLabelId}) {
            const QPalette palette = dialog->GetDlgItem(id)->palette();
            EXPECT_EQ(palette.color(QPalette::Window), color(71)) << id;
            EXPECT_EQ(palette.color(QPalette::WindowText), color(65)) << id;
        }
        EXPECT_EQ(dialog->palette().color(QPalette::Window), color(71));
    }
    // The scheme belongs to the process, so the light one is put back for whatever runs next.
    SetColorScheme(SchemeLight);
}
