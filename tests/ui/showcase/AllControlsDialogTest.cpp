// Every standard control on one dialog in the dark scheme. One parent answers the colour questions
// of edits, lists and the group box alike. ORQUIL_SHOWCASE_SCREENSHOT names a PNG file to keep the
// picture in; ORQUIL_SHOWCASE_HOLD_MS keeps the dialog up that long for a look at the screen.

#include "ui/buttons/CChoiceWindowBtn.h"
#include "ui/buttons/CColorBtn.h"
#include "ui/buttons/CHyperlinkBtn.h"
#include "ui/buttons/CIconButton.h"
#include "ui/buttons/CModeSwitchingButton.h"
#include "ui/buttons/CZELGroupBox.h"
#include "ui/controls/CZELButtonST.h"
#include "ui/controls/OwnerDrawnButtons.h"
#include "ui/edits/CFlatComboBox.h"
#include "ui/edits/CHScrollListBox.h"
#include "ui/edits/CMyHyperLink.h"
#include "ui/edits/CNumEdit.h"
#include "ui/edits/CUpDownCtrl.h"
#include "ui/edits/CZELEdit.h"
#include "ui/edits/CZELListCtrl.h"
#include "ui/edits/CZELMultiLineEdit.h"
#include "ui/edits/CZELRadioButton.h"

#include "platform/gdi/GdiPaint.h"
#include "platform/widgets/CWnd.h"
#include "tests/ui/ControlsTestApp.h"
#include "ui/ColorSchemes.h"
#include "ui/CtlColor.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include <array>

namespace {

// QRgb keeps red in the high colour byte and COLORREF keeps it in the low one, so the channels are
// moved one by one; comparing the raw numbers would swap red and blue. Alpha is dropped.
COLORREF PixelOf(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return RGB(static_cast<BYTE>(qRed(p)), static_cast<BYTE>(qGreen(p)), static_cast<BYTE>(qBlue(p)));
}

// The way back from PixelOf, needed because QPalette takes QColor while the scheme hands out
// COLORREF values.
QColor Q(COLORREF color)
{
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

// The dialog: answers every colour question from the scheme, as the program's dialogs do.
class SchemeDialog : public CWnd {
public:
    // wParam carries a pointer to the asking control's CtlColorAnswer, not a device context, so
    // the colours are written straight into it. They are filled in even when answers is false;
    // only the returned brush tells the control whether to use them. Edits get editBack, while
    // static and dialog questions get dialogBack.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORSTATIC || message == WM_CTLCOLORDLG) {
            const COLORREF back = message == WM_CTLCOLOREDIT ? editBack : dialogBack;
            auto* answer = reinterpret_cast<orquil::ui::CtlColorAnswer*>(wParam);
            answer->textColor = text;
            answer->backColor = back;
            return answers ? orquil::ui::MakeCtlColorBrush(back) : 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

    // Turned off in the second half of the test to make WindowProc return 0 in place of a brush.
    bool answers = true;
    COLORREF text = 0;
    COLORREF dialogBack = 0;
    COLORREF editBack = 0;
};

// Qt needs its application object before the first widget is constructed. Base classes are built
// before members, so having this as a base of AllControlsDialog creates the application ahead of
// the dialog member; a call in the constructor body would come too late.
struct AppFirst {
    AppFirst() { orquil::test::ControlsApp(); }
};

struct AllControlsDialog : private AppFirst {
    AllControlsDialog()
    {
        // The scheme must be chosen before the first GetSchemeColor call, because the colours read
        // below are copied into the dialog and the controls.
        SetColorScheme(SchemeDark);
        dialog.text = GetSchemeColor(1);
        dialog.dialogBack = GetSchemeColor(21);
        dialog.editBack = GetSchemeColor(138);
        dialog.Create(u"", RECT{0, 0, 640, 420}, nullptr, 0);
        QPalette pal = dialog.palette();
        // The QLabel captions ask no colour question through WindowProc. They draw from the
        // palette they inherit from the dialog, so the palette repeats the same scheme colours.
        pal.setColor(QPalette::Window, Q(dialog.dialogBack));
        pal.setColor(QPalette::WindowText, Q(dialog.text));
        pal.setColor(QPalette::Base, Q(dialog.editBack));
        pal.setColor(QPalette::Text, Q(dialog.text));
        pal.setColor(QPalette::Button, Q(GetSchemeColor(145)));
        pal.setColor(QPalette::ButtonText, Q(dialog.text));
        dialog.setPalette(pal);
        dialog.setAutoFillBackground(true);

        auto label = [&](const char* caption, int x, int y) {
            auto* l = new QLabel(QString::fromUtf8(caption), &dialog);
            l->setGeometry(x, y, 100, 20);
        };
        const std::array<COLORREF, 8> comboColors{GetSchemeColor(138), GetSchemeColor(1), static_cast<COLORREF>(-1),
                                                  0x6E6E6E, 0x4B4B4B, 0x6E6E6E, 0x808080, 0xFFFFFF};

        // Edits and lists.
        label("Radius", 10, 10);
        // The controls are made with the dialog as their parent, which deletes them with itself.
        // The edit, notes and box pointers therefore stay good for as long as the dialog lives,
        // and nothing here is deleted by hand.
        edit = new CZELEdit(&dialog, 101);
        edit->setGeometry(110, 10, 60, 22);
        edit->SetWindowText(u"12");
        auto* spin = new CUpDownCtrl(&dialog, 102);
        spin->setGeometry(170, 10, 16, 22);
        spin->SetRange32(0, 100);
        spin->SetBuddy(edit);
        // The position agrees with the text "12" given to the edit above, so the pair shows one
        // value whichever side is read.
        spin->SetPos32(12);
        label("Amount", 10, 40);
        auto* amount = new CNumEdit(2, &dialog, 103);
        amount->setGeometry(110, 40, 76, 22);
        amount->SetWindowText(u"-0.75");
        auto* combo = new CFlatComboBox(&dialog, 104);
        combo->setGeometry(10, 70, 176, 22);
        combo->addItems({QStringLiteral("Fit to window"), QStringLiteral("100 %")});
        combo->setCurrentIndex(0);
        combo->SetColors(comboColors);
        auto* keep = new CZELRadioButton(&dialog, 105);
        keep->setText(QStringLiteral("Keep the original"));
        keep->setGeometry(10, 100, 176, 22);
        keep->setChecked(true);
        auto* link = new CMyHyperLink(&dialog, 106);
        link->SetWindowText(u"Learn more");
        link->SetNormalColor(GetSchemeColor(1));
        link->setGeometry(10, 126, 176, 20);
        notes = new CZELMultiLineEdit(&dialog, 107);
        notes->setGeometry(200, 10, 200, 60);
        notes->SetWindowText(u"Notes on the picture\nsecond line");
        auto* list = new CZELListCtrl(&dialog, 108);
        list->setGeometry(200, 80, 200, 70);
        list->InsertColumn(0, u"Name", 120);
        list->InsertColumn(1, u"Size", 70);
        list->SetBkColor(GetSchemeColor(138));
        list->SetTextColor(GetSchemeColor(1));
        list->InsertItem(0, u"IMG_0001.jpg");
        list->SetItemText(0, 1, u"2.4 MB");
        list->InsertItem(1, u"IMG_0002.jpg");
        list->SetItemText(1, 1, u"3.1 MB");
        auto* paths = new CHScrollListBox(&dialog, 109);
        paths->setGeometry(410, 10, 220, 60);
        paths->AddString(u"/home/user/Pictures/2026/Holidays/IMG_4711.jpg");
        paths->AddString(u"/home/user/Pictures/scans");
        paths->setPalette(pal);

        // The program's own buttons, in a group box.
        box = new CZELGroupBox(&dialog);
        // The box is 390 wide and 140 high. The buttons below are children of the dialog, not of
        // the box, so their rectangles are in dialog coordinates and are merely chosen to fall
        // inside it.
        box->Create(u"Buttons", RECT{10, 160, 400, 300}, &dialog, 200);
        auto* color = new CColorBtn(&dialog);
        color->Create(RECT{20, 185, 80, 209}, &dialog, 201);
        color->color = RGB(200, 60, 40);
        auto* icon = new CIconButton(&dialog);
        icon->Create(u"Icon", RECT{90, 185, 170, 209}, &dialog, 202);
        auto* choice = new CChoiceWindowBtn(&dialog);
        choice->Create(u"", RECT{180, 185, 210, 209}, &dialog, 203);
        choice->AddChoice(u"Name", 1);
        choice->AddChoice(u"Date", 0);
        auto* mode = new CModeSwitchingButton(&dialog);
        mode->Create(u"Browse", RECT{220, 185, 300, 209}, &dialog, 204);
        std::array<DWORD, CModeSwitchingButton::ColorCount> modeColors{};
        // The fill comes first so that no entry is left at zero; the lines after it overwrite the
        // entries that need a colour of their own. Swapping the order would wipe them out again.
        modeColors.fill(0xFF3A3A3A);
        modeColors[CModeSwitchingButton::Background] = 0xFF202020;
        modeColors[CModeSwitchingButton::Glow] = 0xFFFFFFFF;
        // Both loops include their last enumerator and rely on the enumerators between the two
        // ends being consecutive. A new one inserted in a range takes on that range's colour.
        for (int i = CModeSwitchingButton::SelectedUpperTop; i <= CModeSwitchingButton::SelectedLowerBottom; ++i)
            modeColors[i] = 0xFF2060B0;
        for (int i = CModeSwitchingButton::NormalText; i <= CModeSwitchingButton::SelectedText; ++i)
            modeColors[i] = 0xFFE0E0E0;
        mode->SetColors(modeColors);
        mode->SetSelected(1);
        auto* web = new CHyperlinkBtn(&dialog);
        web->Create(RECT{20, 220, 200, 244}, &dialog, 205);
        web->SetText(u"Open the web page");
        web->SetTextColor(GetSchemeColor(1));
        web->SetBackgroundColors(dialog.dialogBack, dialog.dialogBack);

        // The standard push buttons.
        auto* apply = new CZELButtonST(&dialog);
        apply->Create(u"Apply", BS_PUSHBUTTON, RECT{20, 255, 120, 285}, &dialog, 301);
        auto* finish = new CSXButton(&dialog);
        finish->Create(u"&Finish", BS_PUSHBUTTON, RECT{130, 255, 230, 285}, &dialog, 302);
        auto* plain = new CButtonSTExt(FALSE, &dialog);
        plain->Create(u"Cancel", BS_PUSHBUTTON, RECT{240, 255, 340, 285}, &dialog, 303);
        auto* close = new CTitleBarButton(&dialog);
        close->Create(u"", BS_PUSHBUTTON, RECT{360, 258, 384, 282}, &dialog, 304);

        dialog.show();
        // Messages posted while the controls were being created and shown are handled here, so the
        // pictures grabbed later show the settled state.
        orquil::test::DrainPostedMessages();
    }
    // The scheme is shared by the whole program and outlives this object, so it is left dark for
    // whatever runs next.
    ~AllControlsDialog() { SetColorScheme(SchemeDark); }

    SchemeDialog dialog;
    CZELEdit* edit = nullptr;
    CZELMultiLineEdit* notes = nullptr;
    CZELGroupBox* box = nullptr;
};

TEST(AllControlsDialog, OneParentAnswersEditsAndButtonsAlike)
{
    AllControlsDialog all;
    // The grab renders the dialog with its children into one picture, so the positions below are
    // dialog coordinates. RGB32 gives PixelOf opaque pixels whatever format the platform uses for
    // pixmaps.
    const QImage shot = all.dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (const QByteArray path = qgetenv("ORQUIL_SHOWCASE_SCREENSHOT"); !path.isEmpty())
        shot.save(QString::fromLocal8Bit(path));
    const COLORREF text = GetSchemeColor(1);
    const COLORREF editBack = GetSchemeColor(138);
    const COLORREF dialogBack = GetSchemeColor(21);
    // The edit starts at x 110 and covers rows 10 to 31, so (110, 20) lies on its left border,
    // away from the corners. The border is a blend of the two answered colours, which shows that
    // both the text and the background colour arrived.
    EXPECT_EQ(PixelOf(shot, 110, 20), BlendColorRef(text, editBack, 0.75)) << "edit border";
    // One pixel further in, between the border and the text, the plain background shows.
    EXPECT_EQ(PixelOf(shot, 111, 20), editBack) << "edit ring";
    // The multi-line edit starts at x 200 and covers rows 10 to 69, so row 40 crosses the middle
    // of its left border.
    EXPECT_EQ(PixelOf(shot, 200, 40), BlendColorRef(text, editBack, 0.75)) << "multi-line border";
    // The group box asks the same question and takes the same answer.
    const QImage boxImage = all.box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // This picture is of the box alone, so x 0 is its own left frame, and row 80 of 140 is well
    // below the caption. The expected colour blends with dialogBack, not editBack, because the box
    // does not ask as an edit.
    EXPECT_EQ(PixelOf(boxImage, 0, 80), BlendColorRef(text, dialogBack, 0.2)) << "group box frame";
    // The wait keeps the event loop running, so the window goes on painting. It stands before
    // answers is switched off, so the screen shows the scheme's colours. Text that is not a number
    // converts to 0 and gives no real pause.
    if (const QByteArray hold = qgetenv("ORQUIL_SHOWCASE_HOLD_MS"); !hold.isEmpty())
        QTest::qWait(hold.toInt());

    // Colours set but no brush answered: the question went to the default handling, for both.
    all.dialog.answers = false;
    all.edit->update();
    all.box->update();
    const QImage plain = all.dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The same pixel as before now has the system window colour in place of editBack.
    EXPECT_EQ(PixelOf(plain, 111, 20), GetSysColor(COLOR_WINDOW)) << "edit ring";
    const QImage plainBox = all.box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The box falls back to a different pair than the edit, window text on the button face, while
    // the 0.2 blend stays the same.
    EXPECT_EQ(PixelOf(plainBox, 0, 80),
              BlendColorRef(GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_BTNFACE), 0.2))
        << "group box frame";
}

} // namespace
