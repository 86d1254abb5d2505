// Every control of the library on one dialog in the dark scheme: each takes the dialog's colours
// from its answers. ORQUIL_EDITS_SCREENSHOT names a PNG file to keep the picture in.

#include "ui/edits/CAMSEdit.h"
#include "ui/edits/CFlatComboBox.h"
#include "ui/edits/CFontComboBox.h"
#include "ui/edits/CHScrollListBox.h"
#include "ui/edits/CMyHyperLink.h"
#include "ui/edits/CNumEdit.h"
#include "ui/edits/CNumericEdit.h"
#include "ui/edits/CSmallIconComboBox.h"
#include "ui/edits/CUpDownCtrl.h"
#include "ui/edits/CZELEdit.h"
#include "ui/edits/CZELListCtrl.h"
#include "ui/edits/CZELMultiLineEdit.h"
#include "ui/edits/CZELRadioButton.h"

#include "EditsTestSupport.h"

#include "ui/ColorSchemes.h"

#include <gtest/gtest.h>

#include <QLabel>

namespace {

using orquil::test::ColorParent;
using orquil::test::PixelAt;

struct DarkDialog {
    DarkDialog()
    {
        SetColorScheme(SchemeDark);
        const COLORREF text = GetSchemeColor(1);
        const COLORREF dialogBack = GetSchemeColor(21);
        const COLORREF editBack = GetSchemeColor(138);
        parent.dialog = {text, dialogBack, dialogBack};
        parent.statics = {text, dialogBack, dialogBack};
        parent.edit = {text, editBack, editBack};
        QPalette pal = parent.palette();
        pal.setColor(QPalette::Window, orquil::edits::ToQColor(dialogBack));
        pal.setColor(QPalette::WindowText, orquil::edits::ToQColor(text));
        pal.setColor(QPalette::Base, orquil::edits::ToQColor(editBack));
        pal.setColor(QPalette::Text, orquil::edits::ToQColor(text));
        pal.setColor(QPalette::Button, orquil::edits::ToQColor(GetSchemeColor(145)));
        pal.setColor(QPalette::ButtonText, orquil::edits::ToQColor(text));
        parent.setPalette(pal);
        parent.setAutoFillBackground(true);
        parent.resize(520, 330);

        auto label = [&](const char* text, int x, int y) {
            auto* l = new QLabel(QString::fromUtf8(text), &parent);
            l->setGeometry(x, y, 150, 20);
        };
        label("Radius", 10, 10);
        edit = new CZELEdit(&parent, 101);
        edit->setGeometry(120, 10, 60, 22);
        edit->SetWindowText(u"12");
        auto* spin = new CUpDownCtrl(&parent, 102);
        spin->setGeometry(180, 10, 16, 22);
        spin->SetRange32(0, 100);
        spin->SetBuddy(edit);
        spin->SetPos32(12);

        label("Amount (-/.)", 10, 40);
        auto* num = new CNumEdit(3, &parent, 103);
        num->setGeometry(120, 40, 76, 22);
        num->SetWindowText(u"-0.75");
        label("Strength", 10, 70);
        auto* ams = new CAMSNumericEdit(&parent, 3455, 9, 4);
        ams->setGeometry(120, 70, 76, 22);
        ams->setAlignment(Qt::AlignRight);
        ams->SetValue(2.5);
        auto* amsInt = new CAMSIntegerEdit(&parent, 3456);
        amsInt->setGeometry(200, 70, 50, 22);
        amsInt->setAlignment(Qt::AlignRight);
        amsInt->SetValue(40);
        label("Gamma", 10, 100);
        auto* numeric = new CNumericEdit(&parent, 104);
        numeric->setGeometry(120, 100, 76, 22);
        numeric->SetValue(2.2);

        combo = new CFlatComboBox(&parent, 105);
        combo->setGeometry(10, 135, 186, 22);
        combo->addItems({QStringLiteral("Fit to window"), QStringLiteral("100 %"), QStringLiteral("200 %")});
        combo->SetCueBanner(u"Choose a zoom");
        combo->SetCurSelNoFlicker(-1);
        combo->SetColors({GetSchemeColor(138), GetSchemeColor(1), static_cast<COLORREF>(-1), 0x6E6E6E, 0x4B4B4B,
                          0x6E6E6E, 0x808080, 0xFFFFFF});
        combo->m_focusHighlight = FALSE;
        auto* editable = new CFlatComboBox(&parent, 106);
        editable->setEditable(true);
        editable->setGeometry(10, 165, 186, 22);
        editable->addItems({QStringLiteral("Portrait"), QStringLiteral("Landscape")});
        editable->SetColors({GetSchemeColor(138), GetSchemeColor(1), static_cast<COLORREF>(-1), 0x6E6E6E, 0x4B4B4B,
                             0x4B4B4B, 0x808080, 0xFFFFFF});
        auto* fonts = new CFontComboBox(&parent, 107);
        fonts->setGeometry(10, 195, 186, 22);
        fonts->FillFonts();
        fonts->SelectFace(u"DejaVu Serif");
        fonts->SetColors({GetSchemeColor(138), GetSchemeColor(1), static_cast<COLORREF>(-1), 0x6E6E6E, 0x4B4B4B,
                          0x4B4B4B, 0x808080, 0xFFFFFF});
        auto* icons = new CSmallIconComboBox(&parent, 108);
        icons->setGeometry(10, 225, 60, 22);

        auto* first = new CZELRadioButton(&parent, 109);
        first->setText(QStringLiteral("Keep the original"));
        first->setGeometry(10, 255, 186, 22);
        first->setChecked(true);
        auto* second = new CZELRadioButton(&parent, 110);
        second->setText(QStringLiteral("Replace it (disabled)"));
        second->setGeometry(10, 280, 186, 22);
        second->setEnabled(false);
        auto* link = new CMyHyperLink(&parent, 111);
        link->SetWindowText(u"Learn more about numbers");
        link->SetNormalColor(GetSchemeColor(1));
        link->SetHoverColor(0xFFC080);
        link->setGeometry(10, 305, 186, 20);

        list = new CZELListCtrl(&parent, 112);
        list->setGeometry(220, 100, 290, 110);
        list->InsertColumn(0, u"Name", 150);
        list->InsertColumn(1, u"Size", 110);
        list->SetBkColor(GetSchemeColor(138));
        list->SetTextColor(GetSchemeColor(1));
        list->SetHighlightColors(GetSchemeColor(27), 0xFFFFFF);
        const char16_t* rows[][2] = {{u"IMG_0001.jpg", u"2.4 MB"},
                                     {u"IMG_0002.jpg", u"3.1 MB"},
                                     {u"A very long file name that does not fit.tif", u"48.0 MB"}};
        for (int i = 0; i < 3; ++i) {
            list->InsertItem(i, rows[i][0]);
            list->SetItemText(i, 1, rows[i][1]);
        }
        list->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
        list->SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);

        auto* paths = new CHScrollListBox(&parent, 113);
        paths->setGeometry(220, 220, 290, 60);
        paths->AddString(u"/home/user/Pictures/2026/Holidays/Coast/IMG_4711.jpg");
        paths->AddString(u"/home/user/Pictures/scans");
        paths->setPalette(pal);

        notes = new CZELMultiLineEdit(&parent, 114);
        notes->setGeometry(260, 10, 250, 80);
        notes->SetWindowText(u"Notes on the picture\nsecond line");

        parent.show();
        orquil::test::DrainEvents();
    }
    ~DarkDialog() { SetColorScheme(SchemeDark); }

    ColorParent parent;
    CZELEdit* edit = nullptr;
    CFlatComboBox* combo = nullptr;
    CZELListCtrl* list = nullptr;
    CZELMultiLineEdit* notes = nullptr;
};

TEST(DarkDialog, ControlsTakeTheSchemeColoursFromTheirDialog)
{
    DarkDialog dialog;
    const QImage shot = dialog.parent.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (const QByteArray path = qgetenv("ORQUIL_EDITS_SCREENSHOT"); !path.isEmpty())
        shot.save(QString::fromLocal8Bit(path));
    const COLORREF border = BlendColorRef(GetSchemeColor(1), GetSchemeColor(138), 0.75);
    EXPECT_EQ(PixelAt(shot, 120, 20), border) << "edit border";
    EXPECT_EQ(PixelAt(shot, 121, 20), GetSchemeColor(138)) << "edit ring";
    EXPECT_EQ(PixelAt(shot, 260, 50), border) << "multi-line border";
    EXPECT_EQ(PixelAt(shot, 220, 150), BlendColorRef(GetSchemeColor(1), GetSchemeColor(21), 0.75)) << "list border";
    EXPECT_EQ(PixelAt(shot, 11, 136), GetSchemeColor(138)) << "combo field";
    EXPECT_EQ(PixelAt(shot, 10, 140), 0x6E6E6Eu) << "combo border";
}

} // namespace
