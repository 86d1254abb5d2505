// The flat combo boxes: scheme colours and the folder icon while they do not hold the focus, the
// system look while the user types, the hot frame that clears after the pointer leaves, and the
// colour object's ownership; and how the end of the list reports a choice or a cancel.

#include "BarsFrameSupport.h"
#include "browser/CQSComboBoxEx.h"
#include "core/ui/BitmapFunctions.h"

#include <QLineEdit>
#include <QPixmap>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace orquil::test {
namespace {

QColor FlatTestColor(COLORREF color)
{
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

class CountingColors final : public CCustomColors {
public:
    explicit CountingColors(int* deleted) : m_deleted(deleted) {}
    ~CountingColors() override { ++*m_deleted; }
    COLORREF GetBackColor() override { return RGB(1, 2, 250); }

private:
    int* m_deleted;
};

class FlatComboTest : public BarsUiTest {
protected:
    FlatComboTest()
    {
        host.resize(300, 80);
        auto* layout = new QVBoxLayout(&host);
        other = new QLineEdit(&host);
        layout->addWidget(other);
        host.show();
        host.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&host));
    }
    template <class Box> Box* Place(Box* box, int id)
    {
        box->Create(&host, id);
        box->setGeometry(10, 40, 250, 24);
        box->show();
        return box;
    }
    static int RedIcon()
    {
        QPixmap red(16, 16);
        red.fill(Qt::red);
        return GetSystemImageList(true)->Add("application/x-flat-combo-test", QIcon(red));
    }

    QWidget host;
    QLineEdit* other = nullptr;
};

TEST_F(FlatComboTest, UnfocusedBoxesAreFlatInTheScheme)
{
    auto* box = Place(new CMyComboBoxEx, 100);
    other->setFocus();
    // The pointer away from the box, so its frame is the plain one.
    QCursor::setPos(host.mapToGlobal(QPoint(295, 5)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return box->GetSubclass()->IsHot() == 0; }, 2000));
    const int middle = box->height() / 2;
    const int iconY = (box->height() - 15) / 2 + 8;

    struct Case {
        int icon;
        QColor atIcon;
    };
    const QColor back = FlatTestColor(GetSchemeColor(173));
    // The current item carries an icon, so the edit leaves room for it, as the path box's items do.
    const int red = RedIcon();
    box->addItem(GetSystemImageList(true)->Icon(red), QString());
    box->setCurrentIndex(0);
    for (const Case& c : {Case{red, QColor(Qt::red)}, Case{-1, back}}) {
        box->SetItemIcon(c.icon);
        const QImage image = box->grab().toImage();
        SCOPED_TRACE(c.icon);
        EXPECT_EQ(image.pixelColor(0, middle), FlatTestColor(GetSchemeColor(175)));
        EXPECT_EQ(image.pixelColor(box->width() / 2, 2), back);
        EXPECT_EQ(image.pixelColor(3 + 8, iconY), c.atIcon);
    }
    EXPECT_EQ(box->lineEdit()->palette().color(QPalette::Base), back);
    EXPECT_EQ(box->lineEdit()->palette().color(QPalette::Text), FlatTestColor(GetSchemeColor(174)));

    // Typing: the system look, in place; leaving: flat again without a resize.
    const QSize size = box->size();
    box->setFocus();
    EXPECT_TRUE(box->GetSubclass()->HasFocusInside());
    EXPECT_EQ(box->lineEdit()->palette().color(QPalette::Base), QPalette().color(QPalette::Base));
    const QImage focused = box->grab().toImage();
    EXPECT_NE(focused.pixelColor(0, middle), FlatTestColor(GetSchemeColor(175)));
    other->setFocus();
    EXPECT_EQ(box->size(), size);
    EXPECT_EQ(box->grab().toImage().pixelColor(0, middle), FlatTestColor(GetSchemeColor(175)));
    EXPECT_EQ(box->lineEdit()->palette().color(QPalette::Base), back);
}

TEST_F(FlatComboTest, SchemeChangeReachesTheTextAtTheNextPaint)
{
    // Both copies: the path box's and the quick search box's.
    auto* path = Place(new CMyComboBoxEx, 100);
    auto* search = Place(new CQSComboBoxEx, 101);
    search->SubclassCombo(search);
    other->setFocus();
    const int scheme = GetColorScheme();
    for (int next : {scheme == 0 ? 1 : 0, scheme}) {
        SetColorScheme(next);
        for (const auto& [box, textEntry] : {std::pair<CMyComboBoxEx*, int>{path, 174}, {search, 176}}) {
            SCOPED_TRACE(testing::Message() << "scheme " << next << " text entry " << textEntry);
            const QImage image = box->grab().toImage();
            const QLineEdit* edit = box->lineEdit();
            EXPECT_EQ(edit->palette().color(QPalette::Base), FlatTestColor(GetSchemeColor(173)));
            EXPECT_EQ(edit->palette().color(QPalette::Text), FlatTestColor(GetSchemeColor(textEntry)));
            EXPECT_EQ(image.pixelColor(edit->geometry().center()), FlatTestColor(GetSchemeColor(173)));
        }
    }
    // Unchanged colours leave the edit's palette alone, so painting never asks for another paint.
    struct PaletteChanges : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            count += event->type() == QEvent::PaletteChange;
            return false;
        }
    } changes;
    path->lineEdit()->installEventFilter(&changes);
    path->grab();
    path->grab();
    QApplication::processEvents();
    EXPECT_EQ(changes.count, 0);
    path->lineEdit()->removeEventFilter(&changes);
}

TEST_F(FlatComboTest, HotFrameClearsAfterThePointerLeaves)
{
    auto* box = Place(new CMyComboBoxEx, 100);
    other->setFocus();
    const int middle = box->height() / 2;
    QCursor::setPos(box->mapToGlobal(QPoint(20, middle)));
    QTest::mouseMove(box, QPoint(20, middle));
    ASSERT_EQ(box->GetSubclass()->IsHot(), 1);
    EXPECT_EQ(box->grab().toImage().pixelColor(0, middle), FlatTestColor(GetSchemeColor(141)));
    // Still inside: the check keeps it hot.
    box->GetSubclass()->PollPointer();
    EXPECT_EQ(box->GetSubclass()->IsHot(), 1);
    // No further mouse move reaches the box; the poll notices the pointer is gone.
    QCursor::setPos(host.mapToGlobal(QPoint(5, 5)));
    box->GetSubclass()->PollPointer();
    EXPECT_EQ(box->GetSubclass()->IsHot(), 0);
    EXPECT_EQ(box->grab().toImage().pixelColor(0, middle), FlatTestColor(GetSchemeColor(175)));
}

TEST_F(FlatComboTest, ColourObjectsAreOwnedOnce)
{
    int deleted = 0;
    auto* box = Place(new CMyComboBoxEx, 100);
    other->setFocus();
    auto* colors = new CountingColors(&deleted);
    box->SetColors(colors);
    box->SetColors(colors);
    box->SetColors(nullptr);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(box->GetColors(), colors);
    EXPECT_EQ(box->grab().toImage().pixelColor(box->width() / 2, 2), QColor(1, 2, 250));
    box->SetColors(new CCustomColors);
    EXPECT_EQ(deleted, 1);
}

TEST_F(FlatComboTest, QuickSearchCopyDiffersWhereItShould)
{
    auto* box = Place(new CQSComboBoxEx, 101);
    // The quick search box installs the flat look itself.
    EXPECT_EQ(box->GetSubclass(), nullptr);
    box->SubclassCombo(box);
    box->SubclassCombo(box);
    ASSERT_NE(box->GetSubclass(), nullptr);
    other->setFocus();
    box->ApplyEditColors();
    EXPECT_EQ(box->lineEdit()->palette().color(QPalette::Text), FlatTestColor(GetSchemeColor(176)));
    const int red = RedIcon();
    box->addItem(GetSystemImageList(true)->Icon(red), QString());
    box->setCurrentIndex(0);
    box->SetItemIcon(red);
    const QImage image = box->grab().toImage();
    EXPECT_EQ(image.pixelColor(3 + 8, (box->height() - 15) / 2 + 8), FlatTestColor(GetSchemeColor(173)));
}

TEST_F(FlatComboTest, ListEndsReportAChoiceOrOneLateCancel)
{
    struct Row {
        const char* name;
        bool opens, chooses;
        int opened, chosen, cancelled;
    };
    const Row rows[] = {
        {"closed without a choice", true, false, 1, 0, 1},
        {"an item chosen as the list closes", true, true, 1, 1, 0},
        {"an item chosen from the keyboard", false, true, 0, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto* box = Place(new CMyComboBoxEx, 102);
        box->addItem(QStringLiteral("one"));
        int opened = 0, chosen = 0, cancelled = 0;
        box->SetSelectionHandlers([&] { ++opened; }, [&] { ++chosen; }, [&] { ++cancelled; });
        if (row.opens) {
            box->showPopup();
            box->hidePopup();
            EXPECT_EQ(cancelled, 0) << "the cancel waits for a choice that may follow";
        }
        if (row.chooses)
            Q_EMIT box->activated(0);
        QApplication::processEvents();
        EXPECT_EQ(opened, row.opened);
        EXPECT_EQ(chosen, row.chosen);
        EXPECT_EQ(cancelled, row.cancelled);
        delete box;
    }
}

} // namespace
} // namespace orquil::test
