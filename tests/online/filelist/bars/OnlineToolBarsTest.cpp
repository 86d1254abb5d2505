// The online list's status tool bar: the size slider by view mode, its range, live and final sizes,
// and the account texts.

#include "online/filelist/bars/COnlineToolBars.h"
#include "options/COptions.h"
#include "options/ThumbnailOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CCmdTarget.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/WindowFunctions.h"
#include "tests/online/model/FakeOnlineModel.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"
#include "ui/ColorSchemes.h"
#include "ui/bars/MenuResource.h"
#include "ui/online/TransferActivityIndicator.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QPainter>
#include <QToolButton>

#include <memory>
#include <mutex>
#include <vector>

namespace online_tool_bars_test {

using orquil::test::PumpUntil;

class AccountModel : public online_test::FakeOnlineModel {
public:
    OnlineAccountInfo GetAccountInfo() const override
    {
        std::lock_guard lock(m_accountLock);
        return m_account;
    }
    void SetAccount(const OnlineAccountInfo& account)
    {
        std::lock_guard lock(m_accountLock);
        m_account = account;
    }

private:
    mutable std::mutex m_accountLock;
    OnlineAccountInfo m_account;
};

class RecordingReceiver : public IOnlineThumbSizeNotificationReceiver {
public:
    void OnThumbSizeChanged(int width, int) override { finals.push_back(width); }
    void OnThumbSizeChanging(int width, int) override { lives.push_back(width); }
    std::vector<int> finals, lives;
};

class OnlineToolBars : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        if (!orquil::lang::IsBundleLoaded()) {
            ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        }
        options = std::make_unique<COptions>(u"Software\\Orquil Tests\\OnlineBars");
        m_parent = std::make_unique<QWidget>();
        m_parent->resize(700, 40);
        model.SetAccount(OnlineAccountInfo{3LL * 1073741824, 1073741824, 12});
        bar = new COnlineThumbToolBar(options.get(), &model, &receiver, nullptr, m_parent.get());
        ASSERT_TRUE(bar->CreateBar(m_parent.get()));
        bar->setGeometry(0, 0, 700, 30);
        m_parent->show();
    }
    void TearDown() override
    {
        orquil::window::HoldTimers(false);
        model.JoinWorkers();
        m_parent.reset();
    }
    int StoredWidth()
    {
        auto ref = options->GetOnlineThumbnailOptions();
        auto guard = ref.GetGuard();
        return guard.Lock()->GetOnlineThumbWidth();
    }
    int MaxSize()
    {
        auto ref = options->GetOnlineThumbnailOptions();
        auto guard = ref.GetGuard();
        return static_cast<int>(guard.Lock()->GetMaxDisplayThumbSize());
    }

    AccountModel model;
    RecordingReceiver receiver;
    std::unique_ptr<COptions> options;
    COnlineThumbToolBar* bar = nullptr;

private:
    std::unique_ptr<QWidget> m_parent;
};

TEST_F(OnlineToolBars, TheSliderShowsOnlyInThumbnailModes)
{
    for (DWORD mode : {0u, 1u, 2u, 3u, 4u, 5u}) {
        bar->ShowSizeControl(mode);
        const bool shown = mode == 0 || mode == 4 || mode == 5;
        EXPECT_EQ(bar->GetSizeControl().isVisible(), shown) << mode;
        EXPECT_EQ(COnlineThumbToolBar::IsSizeControlMode(mode), shown) << mode;
    }
}

// Another colour scheme reaches the size control through the bar's colour change.
TEST_F(OnlineToolBars, TheSizeControlTakesTheBarsSchemeColourAgainWhenTheColoursChange)
{
    const int scheme = GetColorScheme();
    COnlineThumbSizeCtrl& control = bar->GetSizeControl();
    // The control's own background, as its painting lays it under the slider.
    const auto corner = [&control] {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        control.DrawBackground(painter, image.rect());
        painter.end();
        return image.pixel(4, 4) & 0xFFFFFF;
    };
    const auto expected = [this] {
        const COLORREF c = bar->GetBarSchemeColor();
        return static_cast<QRgb>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
    };
    for (int next : {SchemeLight, SchemeDark}) {
        SetColorScheme(next);
        SendMessageW(bar->GetSafeHwnd(), WM_SYSCOLORCHANGE, 0, 0);
        EXPECT_EQ(corner(), expected()) << next;
    }
    SetColorScheme(scheme);
    SendMessageW(bar->GetSafeHwnd(), WM_SYSCOLORCHANGE, 0, 0);
}

TEST_F(OnlineToolBars, TheSliderRangeAndItsLiveAndFinalSizes)
{
    COnlineThumbSizeCtrl& control = bar->GetSizeControl();
    EXPECT_EQ(control.GetSlider().GetRangeMin(), 75);
    EXPECT_EQ(control.GetSlider().GetRangeMax(), MaxSize());
    orquil::window::HoldTimers(true);
    const int before = StoredWidth();
    const HWND window = control.GetSafeHwnd();
    const LPARAM slider = reinterpret_cast<LPARAM>(control.GetSlider().GetSafeHwnd());
    for (int size : {120, 140, 160})
        SendMessage(window, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, size), slider);
    EXPECT_EQ(receiver.lives, (std::vector<int>{120, 140, 160}));
    EXPECT_TRUE(receiver.finals.empty());
    EXPECT_EQ(StoredWidth(), before);
    SendMessage(window, WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 160), slider);
    ASSERT_TRUE(orquil::window::FireTimer(window, CBaseThumbSizeCtrl::kCommitTimer));
    EXPECT_EQ(receiver.finals, std::vector<int>{160});
    EXPECT_EQ(StoredWidth(), 160);

    // Sizes outside the range are brought into it; a silent store tells no one.
    control.SetSize(10);
    EXPECT_EQ(StoredWidth(), 75);
    control.SetSize(MaxSize() + 500);
    EXPECT_EQ(StoredWidth(), MaxSize());
    receiver.finals.clear();
    control.StoreSize(90);
    EXPECT_EQ(StoredWidth(), 90);
    EXPECT_TRUE(receiver.finals.empty());
}

TEST_F(OnlineToolBars, GrowingAndShrinkingFromTheList)
{
    COnlineThumbSizeCtrl& control = bar->GetSizeControl();
    orquil::window::HoldTimers(true);
    control.SetSize(100);
    receiver.finals.clear();
    IOnlineThumbSizer& sizer = control;
    sizer.Grow(20);
    ASSERT_TRUE(PumpUntil([&] { return !receiver.lives.empty(); }));
    ASSERT_TRUE(orquil::window::FireTimer(control.GetSafeHwnd(), CBaseThumbSizeCtrl::kCommitTimer));
    EXPECT_EQ(receiver.finals, std::vector<int>{120});
    receiver.lives.clear();
    sizer.Shrink(1000);
    ASSERT_TRUE(PumpUntil([&] { return !receiver.lives.empty(); }));
    ASSERT_TRUE(orquil::window::FireTimer(control.GetSafeHwnd(), CBaseThumbSizeCtrl::kCommitTimer));
    EXPECT_EQ(receiver.finals, (std::vector<int>{120, 75}));
    EXPECT_EQ(StoredWidth(), 75);
}

TEST_F(OnlineToolBars, AccountTextsChangeOnlyWithTheProfile)
{
    const OnlineAccountTexts first = bar->GetAccountTexts();
    EXPECT_EQ(first.Quota, FormatAccountInfo(OnlineAccountInfo{3LL * 1073741824, 1073741824, 12}).Quota);
    model.SetAccount(OnlineAccountInfo{1073741824, 0, 40});
    model.FromWorker([](COnlineChangeNotifier& notifier) { notifier.NotifyCurrentFolderChanged(OnlineNodePtr()); });
    model.JoinWorkers();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->GetAccountTexts().Files, first.Files);
    model.FromWorker([](COnlineChangeNotifier& notifier) { notifier.NotifyAccountChanged(); });
    model.JoinWorkers();
    const QString expected = FormatAccountInfo(OnlineAccountInfo{1073741824, 0, 40}).Files;
    ASSERT_TRUE(PumpUntil([&] { return bar->GetAccountTexts().Files == expected; }));
    EXPECT_NE(expected, first.Files);
}

TEST_F(OnlineToolBars, TextsAreClippedAtTheTextAreasRightEdge)
{
    for (int width : {700, 260, 200}) {
        SCOPED_TRACE(width);
        bar->setGeometry(0, 0, width, 30);
        QCoreApplication::processEvents();
        const QRect area = bar->GetTextArea();
        EXPECT_EQ(area.right() + 1, width - 160);
        EXPECT_EQ(area.left(), 10);
        for (const QRect& label : bar->GetLabelRects()) {
            if (!label.isEmpty()) {
                EXPECT_LE(label.right(), area.right());
            }
        }
        EXPECT_EQ(bar->GetSizeControl().geometry(), QRect(width - 150, 15 - 12, 150, 25));
        // The activity icon sits in its 16-pixel square left of the slider.
        ASSERT_TRUE(bar->GetActivityIndicator());
        EXPECT_EQ(bar->GetActivityIndicator()->Square().left(), width - 173);
        EXPECT_EQ(bar->GetActivityIndicator()->Square().width(), 16);
    }
}

/// Records the commands that reach it; every command of the three menus is enabled.
class RecordingCommands : public CCmdTarget {
public:
    RecordingCommands()
    {
        OnUpdateCommandUIRange(21731, 21744, [this](CCmdUI* ui) {
            ui->Enable(TRUE);
            ui->SetRadio(ui->m_nID == radio ? TRUE : FALSE);
        });
        OnCommandRange(21731, 21744, [this](UINT id) { ran.push_back(id); });
    }
    UINT radio = 0;
    std::vector<UINT> ran;
};

TEST(OnlineViewToolBar, ThreeMenuButtonsSendTheirCommandsToTheTarget)
{
    orquil::test::EnsureApplication();
    if (!orquil::lang::IsBundleLoaded())
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    QWidget parent;
    RecordingCommands commands;
    commands.radio = 21735;
    auto* bar = new COnlineViewToolBar(&parent);
    ASSERT_TRUE(bar->CreateBar(&parent, &commands));
    std::vector<QToolButton*> buttons;
    for (QToolButton* button : bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        if (button->property("menuResource").isValid()) // not the bar's own extension button
            buttons.push_back(button);
    std::vector<std::vector<int>> menus;
    for (QToolButton* button : buttons) {
        EXPECT_FALSE(button->text().isEmpty());
        std::vector<int> ids;
        for (QAction* action : button->menu()->actions())
            ids.push_back(orquil::ui::GetActionCommand(action));
        menus.push_back(ids);
    }
    // View mode, sort field, selection.
    const std::vector<std::vector<int>> expected = {{21734, 21735}, {21731, 21732, 21733}, {21736, 21743, 21744}};
    EXPECT_EQ(menus, expected);
    ASSERT_EQ(menus.size(), 3u);
    QMenu* view = buttons[0]->menu();
    QMetaObject::invokeMethod(view, "aboutToShow");
    EXPECT_TRUE(view->actions()[1]->isChecked()) << "the update pass marks the view in force";
    EXPECT_FALSE(view->actions()[0]->isChecked());
    view->actions()[0]->trigger();
    buttons[2]->menu()->actions()[2]->trigger();
    EXPECT_EQ(commands.ran, (std::vector<UINT>{21734, 21744}));
}

} // namespace online_tool_bars_test
