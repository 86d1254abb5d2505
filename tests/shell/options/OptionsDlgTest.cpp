// The options dialog's page protocol with small pages built in code, and the dialog base's data
// exchange, offscreen.
#include "shell/options/COptionsDlg.h"

#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "ui/dialogs/HelpPages.h"

#include "tests/shell/options/OptionsPageTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>
#include <string>

using namespace orquil::options;

namespace {

constexpr char16_t kOptDlgTestKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";
// The same id serves all test pages, since each page looks the control up among its own.
constexpr int kOptDlgCheckId = 5001;

// What a test page stores, keyed by page id, standing in for an option group.
struct OptDlgTestStore {
    // Reading with [] inserts a zero entry, so LoadPage leaves one for each page it loads. Tests
    // that ask whether a page was never applied use count() instead, which inserts nothing.
    std::map<int, int> values;
    std::map<int, int> applied;
    std::map<int, int> validated;
    // An id that is not listed reads as false, so pages validate unless a test says otherwise.
    std::map<int, bool> refuse;
};

// Keeps the loaded value beside the edited one, so that applying an untouched page is counted but
// neither writes to the store nor marks the page as changed.
class OptDlgTestPage : public COptionsDlgTemplate {
public:
    OptDlgTestPage(int id, uint32_t bits, OptDlgTestStore& store)
        : COptionsDlgTemplate(id, nullptr, nullptr, 0), m_bits(bits), m_store(store)
    {
        m_caption = QStringLiteral("Page %1").arg(id);
    }
    void LoadPage() override { m_value = m_loaded = m_store.values[m_pageId]; }
    void ApplyPage() override
    {
        ++m_store.applied[m_pageId];
        // m_changed is what the dialog goes by for its result and flags. A box checked on a page
        // loaded with 0 gives 1 against 0, so the value is stored and the page counts as changed.
        if (m_value != m_loaded) {
            m_store.values[m_pageId] = m_value;
            m_changed = 1;
        }
    }
    // Touches the member only; the store sees the 1 when the page is applied, so a Cancel after a
    // reset loses it.
    void ResetPage() override { m_value = 1; }
    BOOL Validate() override
    {
        ++m_store.validated[m_pageId];
        return m_store.refuse[m_pageId] ? FALSE : TRUE;
    }
    // Adds its bits with OR, because several pages write into the same flags.
    void AddUpdateFlags(uint32_t* flags) override { *flags |= m_bits; }
    QCheckBox* Box() const { return qobject_cast<QCheckBox*>(GetDlgItem(kOptDlgCheckId)); }

protected:
    std::unique_ptr<QDialog> LoadTemplate() override
    {
        auto dialog = std::make_unique<QDialog>();
        auto* box = new QCheckBox(QStringLiteral("Value"), dialog.get());
        // GetDlgItem and the exchange functions find a control by this property, not by its object
        // name.
        box->setProperty("controlId", kOptDlgCheckId);
        (new QVBoxLayout(dialog.get()))->addWidget(box);
        return dialog;
    }
    // One line serves both directions; the exchange object decides whether the member or the check
    // box is written.
    void DoDataExchange(orquil::ui::CDataExchange* dx) override { orquil::ui::DDX_Check(dx, kOptDlgCheckId, m_value); }

private:
    uint32_t m_bits;
    // A reference, so the store has to outlive the dialog that owns the pages.
    OptDlgTestStore& m_store;
    int m_value = 0;
    int m_loaded = 0;
};

// Pages 126 (child 10543), 135 (children 124, 176) and 129, as the tree orders them.
class OptDlgTestDialog : public COptionsDlg {
public:
    OptDlgTestDialog(OptDlgTestStore& store, bool fromBrowser)
        : COptionsDlg(nullptr, nullptr, fromBrowser), m_store(store)
    {
    }
    // Gives null for an id that is not in the tree. The cast from the item's stored pointer is
    // unchecked and holds because CreatePages adds nothing but OptDlgTestPage objects.
    OptDlgTestPage* Page(int id) const
    {
        QTreeWidgetItem* item = FindPageItem(id);
        return item ? static_cast<OptDlgTestPage*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
    }
    using COptionsDlg::OnCancel;
    using COptionsDlg::OnInitDialog;
    using COptionsDlg::OnOK;

protected:
    // The item returned for a parent page is what its children are attached to, so parents come
    // first. Pages 126 and 10543 share 0x40, and 124 and 176 share 0x2000, so six changed pages
    // yield four distinct bits.
    void CreatePages() override
    {
        QTreeWidgetItem* browser = AddPage(std::make_unique<OptDlgTestPage>(126, 0x40, m_store), nullptr);
        AddPage(std::make_unique<OptDlgTestPage>(10543, 0x40, m_store), browser);
        QTreeWidgetItem* list = AddPage(std::make_unique<OptDlgTestPage>(135, 0x1000, m_store), nullptr);
        AddPage(std::make_unique<OptDlgTestPage>(124, 0x2000, m_store), list);
        AddPage(std::make_unique<OptDlgTestPage>(176, 0x2000, m_store), list);
        AddPage(std::make_unique<OptDlgTestPage>(129, 0x8000, m_store), nullptr);
    }

private:
    OptDlgTestStore& m_store;
};

class OptionsDlgTest : public orquil::test::OptionsPageFixture {
protected:
    // The base set-up runs first. The key must exist before a test starts, because Remember opens
    // it and does not create it.
    void SetUp() override
    {
        OptionsPageFixture::SetUp();
        HKEY key = nullptr;
        ASSERT_EQ(
            RegCreateKeyExW(HKEY_CURRENT_USER, kOptDlgTestKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // Returns void because the ASSERT macros need that; a failure here leaves this helper but not
    // the calling test.
    static void Remember(DWORD page)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kOptDlgTestKey, 0, KEY_WRITE, &key), ERROR_SUCCESS);
        RegSetValueExW(key, u"LastOptionPage", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&page), sizeof(page));
        RegCloseKey(key);
    }
    // Returns the raw bytes, trimmed to the size the query reported. A missing key or value gives
    // an empty vector, which tests use to check that nothing was stored.
    static std::vector<BYTE> Stored(const char16_t* name, DWORD* type)
    {
        HKEY key = nullptr;
        std::vector<BYTE> data(256);
        DWORD size = static_cast<DWORD>(data.size());
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kOptDlgTestKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return {};
        if (RegQueryValueExW(key, name, nullptr, type, data.data(), &size) != ERROR_SUCCESS)
            size = 0;
        RegCloseKey(key);
        data.resize(size);
        return data;
    }
    // 0 means that no page is selected; none of the test pages has that id.
    static int CurrentId(const COptionsDlg& dlg)
    {
        return dlg.GetCurrentPage() ? dlg.GetCurrentPage()->GetPageID() : 0;
    }

    OptDlgTestStore store;
};

// A request above 0 wins, then a remembered id other than 0, then the opener: 126 from the
// browser, 129 otherwise. An id that matches no page is not replaced by the next choice:
// remembering 999 or asking for 4242 leaves the dialog without a page.
TEST_F(OptionsDlgTest, StartPageFollowsRequestThenMemoryThenOpener)
{
    struct Row {
        DWORD remembered;
        int requested;
        bool fromBrowser;
        int expected;
    };
    const Row rows[] = {
        {0, 0, true, 126},    {0, 0, false, 129}, {176, 0, true, 176}, {176, 10543, false, 10543},
        {176, -1, true, 176}, {999, 0, true, 0},  {0, 4242, true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "remembered " << row.remembered << " requested " << row.requested);
        // Written for each row, 0 included, so that no row starts with the id left by the one
        // before.
        Remember(row.remembered);
        OptDlgTestDialog dlg(store, row.fromBrowser);
        dlg.SetStartPage(row.requested);
        ASSERT_TRUE(dlg.Create(nullptr));
        EXPECT_EQ(CurrentId(dlg), row.expected);
        if (row.expected) {
            EXPECT_TRUE(dlg.GetCurrentPage()->IsCreated());
        }
    }
}

TEST_F(OptionsDlgTest, EveryTreeItemShowsThePageIcon)
{
    OptDlgTestDialog dlg(store, true);
    ASSERT_TRUE(dlg.Create(nullptr));
    EXPECT_EQ(dlg.GetTree()->iconSize(), QSize(16, 16));
    int items = 0;
    // The iterator also descends into child items, which is why the count below is 6 and not the 3
    // top-level pages.
    for (QTreeWidgetItemIterator it(dlg.GetTree()); *it; ++it, ++items) {
        SCOPED_TRACE((*it)->text(0).toStdString());
        const QPixmap icon = (*it)->icon(0).pixmap(16, 16);
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.toImage(), dlg.GetTree()->topLevelItem(0)->icon(0).pixmap(16, 16).toImage());
    }
    EXPECT_EQ(items, 6);
}

TEST_F(OptionsDlgTest, CancelStoresTheSelectedPageAndItsCaption)
{
    OptDlgTestDialog dlg(store, true);
    dlg.SetStartPage(124);
    ASSERT_TRUE(dlg.Create(nullptr));
    // An edit that Cancel must discard; the checks at the end find page 124 neither applied nor
    // changed in the store.
    dlg.Page(124)->Box()->setChecked(true);
    dlg.OnCancel();
    DWORD type = 0;
    const std::vector<BYTE> id = Stored(u"LastOptionPage", &type);
    EXPECT_EQ(type, REG_DWORD);
    ASSERT_EQ(id.size(), 4u);
    // The low byte comes first: 124 is 0x7C in id[0] and 0 in id[1]. The shift binds tighter than
    // the OR.
    EXPECT_EQ(id[0] | id[1] << 8, 124);
    const std::vector<BYTE> name = Stored(u"LastOptionPageName", &type);
    EXPECT_EQ(type, REG_SZ);
    const std::u16string expected = u"Page 124";
    // The stored size includes the terminating zero: "Page 124" has 8 characters, so (8 + 1) * 2 =
    // 18 bytes, the last two of them 0.
    ASSERT_EQ(name.size(), (expected.size() + 1) * 2);
    EXPECT_EQ(name[name.size() - 1], 0);
    EXPECT_EQ(name[name.size() - 2], 0);
    EXPECT_EQ(store.applied.count(124), 0u);
    EXPECT_EQ(store.values[124], 0);
}

TEST_F(OptionsDlgTest, OkAppliesOnlyShownPagesAndCollectsTheirFlags)
{
    {
        // The block destroys the first dialog before the second is built on the same store.
        OptDlgTestDialog dlg(store, true);
        ASSERT_TRUE(dlg.Create(nullptr));
        dlg.OnOK();
        EXPECT_EQ(dlg.result(), IDCANCEL); // nothing changed
        EXPECT_EQ(dlg.GetUpdateFlags(), 0u);
        EXPECT_EQ(store.applied[126], 1);
        EXPECT_EQ(store.applied.count(135), 0u); // never shown
        EXPECT_EQ(store.validated.count(135), 0u);
    }
    OptDlgTestDialog dlg(store, true);
    ASSERT_TRUE(dlg.Create(nullptr));
    // Selecting the item creates and shows the page at once, so its check box is available in the
    // lines that follow.
    dlg.GetTree()->setCurrentItem(dlg.FindPageItem(176));
    ASSERT_EQ(CurrentId(dlg), 176);
    dlg.Page(176)->Box()->setChecked(true);
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), IDOK);
    // Page 126 was shown as well but did not change, so its 0x40 is missing from the flags.
    EXPECT_EQ(dlg.GetUpdateFlags(), 0x2000u);
    EXPECT_EQ(store.values[176], 1);
    // Page 124 is a sibling of 176 with the same flag bits, yet it was never shown and therefore
    // not applied.
    EXPECT_EQ(store.applied.count(124), 0u);
}

TEST_F(OptionsDlgTest, RefusingChildPageStopsOkAndIsSelected)
{
    // Validate reads this at the moment it is called, both when the selection moves away and when
    // OK is pressed.
    store.refuse[10543] = true;
    OptDlgTestDialog dlg(store, true);
    dlg.SetStartPage(10543);
    ASSERT_TRUE(dlg.Create(nullptr));
    dlg.Page(10543)->Box()->setChecked(true);
    // Leaving a refusing page is refused too.
    dlg.GetTree()->setCurrentItem(dlg.FindPageItem(129));
    EXPECT_EQ(CurrentId(dlg), 10543);
    dlg.OnOK();
    EXPECT_EQ(CurrentId(dlg), 10543);
    EXPECT_EQ(store.applied.count(10543), 0u);
    EXPECT_EQ(store.values[10543], 0);
    DWORD type = 0;
    EXPECT_TRUE(Stored(u"LastOptionPage", &type).empty()); // OK stopped before anything was stored
}

// Confirming the reset creates and resets all six pages, so OK applies six and collects 0x40 |
// 0x1000 | 0x2000 | 0x8000 = 0xB040. If the question is declined, the start page alone is applied,
// unchanged and without flags. A confirmed reset followed by Cancel applies nothing.
TEST_F(OptionsDlgTest, ResetAllBuildsEveryPageAndOkAppliesThem)
{
    struct Row {
        int answer;
        bool thenOk;
        int expectedApplied;
        uint32_t expectedFlags;
    };
    const Row rows[] = {{IDOK, true, 6, 0x40 | 0x1000 | 0x2000 | 0x8000}, {IDCANCEL, true, 1, 0}, {IDOK, false, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        // A fresh store per row keeps the counts apart. It stands before the dialog because the
        // pages refer to it.
        OptDlgTestStore local;
        orquil::window::CScriptedPromptService prompts;
        prompts.QueueAnswer(row.answer);
        orquil::window::CScopedPromptService scoped(&prompts);
        OptDlgTestDialog dlg(local, true);
        ASSERT_TRUE(dlg.Create(nullptr));
        dlg.OnResetAll();
        if (row.thenOk)
            dlg.OnOK();
        else
            dlg.OnCancel();
        int applied = 0;
        for (const auto& [id, count] : local.applied)
            applied += count;
        EXPECT_EQ(applied, row.expectedApplied);
        EXPECT_EQ(dlg.GetUpdateFlags(), row.expectedFlags);
        // Holds one entry for each page that was loaded: 1 where the reset was applied, otherwise
        // the 0 it was loaded with.
        for (const auto& [id, value] : local.values)
            EXPECT_EQ(value, row.thenOk && row.answer == IDOK ? 1 : 0) << id;
    }
}

TEST_F(OptionsDlgTest, HelpButtonAndF1OpenTheSelectedPagesTopic)
{
    // An empty help folder: the missing page's message names the topic that was asked for.
    orquil::dialogs::SetHelpFolder(std::filesystem::path(std::getenv("ORQUIL_HOME")) / "no-help");
    struct Row {
        int page;
        bool byKey;
        const char16_t* topic;
    };
    const Row rows[] = {{176, false, u"103200.html"}, {10543, true, u"102100.html"}, {129, false, u"112000.html"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.page);
        orquil::window::CScriptedPromptService prompts;
        prompts.QueueAnswer(IDOK);
        orquil::window::CScopedPromptService scoped(&prompts);
        OptDlgTestDialog dlg(store, true);
        dlg.SetStartPage(row.page);
        ASSERT_TRUE(dlg.Create(nullptr));
        // The key goes to the dialog itself and the click to the help button; both must open the
        // topic of the selected page.
        if (row.byKey)
            QTest::keyClick(&dlg, Qt::Key_F1);
        else
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(ID_OPTIONS_HELP)), Qt::LeftButton);
        ASSERT_EQ(prompts.Questions().size(), 1u);
        EXPECT_NE(prompts.Questions()[0].text.find(row.topic), std::u16string::npos);
    }
    // A page id without a topic of its own falls back to the general one.
    EXPECT_EQ(OptionsPageHelpTopic(4242), 101000);
    // The help folder is global, so it is put back for the tests that run later in the process.
    orquil::dialogs::SetHelpFolder({});
}

TEST_F(OptionsDlgTest, ButtonsRouteByIdAndEscapeCancels)
{
    OptDlgTestDialog dlg(store, true);
    dlg.SetStartPage(135);
    ASSERT_TRUE(dlg.Create(nullptr));
    dlg.Page(135)->Box()->setChecked(true);
    // Sent to the check box inside the page, so the key has to find its way from there to the
    // dialog before it can cancel.
    QTest::keyClick(dlg.Page(135)->Box(), Qt::Key_Escape);
    EXPECT_EQ(dlg.result(), IDCANCEL);
    EXPECT_EQ(store.values[135], 0); // nothing applied
    DWORD type = 0;
    EXPECT_FALSE(Stored(u"LastOptionPage", &type).empty());

    // No start page is requested, so the id stored by the Cancel above decides, ahead of the 126
    // that the browser would get.
    OptDlgTestDialog again(store, true);
    ASSERT_TRUE(again.Create(nullptr));
    EXPECT_EQ(CurrentId(again), 135); // remembered by Cancel
    again.Page(135)->Box()->setChecked(true);
    QTest::mouseClick(qobject_cast<QPushButton*>(again.GetDlgItem(IDOK)), Qt::LeftButton);
    EXPECT_EQ(again.result(), IDOK);
    EXPECT_EQ(again.GetUpdateFlags(), 0x1000u);
    EXPECT_EQ(store.values[135], 1);
}

// The hidden placeholder marks the room for the pages. Positions are mapped to the dialog first,
// so the comparison does not depend on which parent each widget has.
TEST_F(OptionsDlgTest, PagesFillThePlaceholdersRoomAndFollowResizing)
{
    OptDlgTestDialog dlg(store, true);
    ASSERT_TRUE(dlg.Create(nullptr));
    QWidget* placeholder = dlg.GetDlgItem(IDC_OPTIONS_PLACEHOLDER);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_FALSE(placeholder->isVisible());
    for (const QSize size : {QSize(720, 500), QSize(1000, 760)}) {
        dlg.resize(size);
        dlg.show();
        // Layout and resize events have to be handled before the geometry is read; otherwise the
        // old sizes would be compared.
        QApplication::processEvents();
        const QRect area(placeholder->mapTo(&dlg, QPoint(0, 0)), placeholder->size());
        EXPECT_GE(area.height(), 400);
        EXPECT_EQ(dlg.GetPageArea(), area);
        const QWidget* page = dlg.Page(126);
        EXPECT_EQ(QRect(page->mapTo(&dlg, QPoint(0, 0)), page->size()), area);
    }
}

// Each member starts with a value its control can show, goes to the control on Create, and comes
// back with UpdateData(TRUE). The radio member is an index into a group named by its first id: 2
// means control 20 + 2 = 22.
TEST(CDialogExchangeTest, MembersAndControlsTradeValues)
{
    class ExchangeDialog : public orquil::ui::CDialog {
    public:
        ExchangeDialog() : CDialog(0) {}
        int check = 1, radio = 2, combo = 1, slider = 40;
        QString text = QStringLiteral("abc");
        using CDialog::OnInitDialog;

    protected:
        std::unique_ptr<QDialog> LoadTemplate() override
        {
            auto dialog = std::make_unique<QDialog>();
            auto* layout = new QVBoxLayout(dialog.get());
            auto add = [&](QWidget* w, int id) {
                w->setProperty("controlId", id);
                layout->addWidget(w);
            };
            add(new QCheckBox, 10);
            // The buttons share one parent, so Qt makes them exclusive: checking 21 later clears
            // the others.
            for (int i = 0; i < 3; ++i)
                add(new QRadioButton, 20 + i);
            auto* combo = new QComboBox;
            combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
            add(combo, 30);
            add(new QSlider, 40);
            add(new QLineEdit, 50);
            return dialog;
        }
        void DoDataExchange(orquil::ui::CDataExchange* dx) override
        {
            orquil::ui::DDX_Check(dx, 10, check);
            orquil::ui::DDX_Radio(dx, 20, radio);
            orquil::ui::DDX_CBIndex(dx, 30, combo);
            orquil::ui::DDX_Slider(dx, 40, slider);
            orquil::ui::DDX_Text(dx, 50, text);
        }
    };
    // There is no fixture here, and a QApplication must exist before the first widget is created.
    orquil::test::EnsureOptionsTestApp();
    ExchangeDialog dlg;
    ASSERT_TRUE(dlg.Create(nullptr));
    EXPECT_TRUE(qobject_cast<QCheckBox*>(dlg.GetDlgItem(10))->isChecked());
    EXPECT_TRUE(qobject_cast<QRadioButton*>(dlg.GetDlgItem(22))->isChecked());
    EXPECT_EQ(qobject_cast<QComboBox*>(dlg.GetDlgItem(30))->currentIndex(), 1);
    EXPECT_EQ(qobject_cast<QSlider*>(dlg.GetDlgItem(40))->value(), 40);
    EXPECT_EQ(qobject_cast<QLineEdit*>(dlg.GetDlgItem(50))->text(), QStringLiteral("abc"));

    // Values no control offers: the combo selects nothing, the radio group checks nothing.
    dlg.combo = 7;
    dlg.radio = 5;
    EXPECT_TRUE(dlg.UpdateData(FALSE));
    EXPECT_EQ(qobject_cast<QComboBox*>(dlg.GetDlgItem(30))->currentIndex(), -1);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(qobject_cast<QRadioButton*>(dlg.GetDlgItem(20 + i))->isChecked());

    qobject_cast<QCheckBox*>(dlg.GetDlgItem(10))->setChecked(false);
    qobject_cast<QRadioButton*>(dlg.GetDlgItem(21))->setChecked(true);
    qobject_cast<QLineEdit*>(dlg.GetDlgItem(50))->setText(QStringLiteral("xyz"));
    // The radio member becomes 21 - 20 = 1. The combo box still has no selection from the step
    // before, so its member goes from 7 to -1.
    EXPECT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.check, 0);
    EXPECT_EQ(dlg.radio, 1);
    EXPECT_EQ(dlg.combo, -1);
    EXPECT_EQ(dlg.text, QStringLiteral("xyz"));
    EXPECT_EQ(dlg.GetDlgItem(99), nullptr);
}

} // namespace
