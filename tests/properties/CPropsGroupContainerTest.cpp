// The group container: defaults without saved state, auto-collapse of the lowest groups (Shift
// inverts it), the shared height of auto-sizing groups, the registry state exactly as stored and
// read back, damaged state falling back to defaults, and the view name prompt.
#include "properties/CPropsGroupContainer.h"

#include "core/RegistrySettings.h"
#include "core/StringTable.h"
#include "platform/base/Text.h"
#include "platform/kernel/Synch.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "ui/bars/MenuResource.h"
#include "properties/CPropertyDialog.h"
#include "properties/PaneColours.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/ColorSchemes.h"

#include "tests/properties/PropsUiTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QMenu>

#include <map>

namespace {

constexpr char16_t kProgramKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";

class FakeGroup : public CPropsGroup {
public:
    FakeGroup(const QString& title, int height, int labelSpace = -1) : CPropsGroup(nullptr), m_labelSpace(labelSpace)
    {
        setWindowTitle(title);
        resize(180, height);
    }
    BOOL CreateGroup(QWidget* container) override { return Create(container); }
    int GetLabelSpace() override { return m_labelSpace; }
    void SetLabelSpace(int width, BOOL, BOOL) override { m_labelSpace = width; }
    int GetContentHeight() override { return content; }
    int FitToHeight(int offered) override
    {
        CPropsGroup::FitToHeight(offered);
        offers.push_back(offered);
        return std::min(offered, std::max(content, 1));
    }
    int content = 0;
    std::vector<int> offers;

private:
    int m_labelSpace;
};

struct StoredValue {
    DWORD type = 0;
    std::u16string text;
    std::uint32_t number = 0;
    friend bool operator==(const StoredValue&, const StoredValue&) = default;
};
using Dump = std::map<std::u16string, StoredValue>;

Dump DumpKey(const std::u16string& path)
{
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, path.c_str());
    StringTable names;
    names.SetOwnsItems(true);
    key.EnumValueNames(names);
    Dump dump;
    for (int i = 0; i < names.GetCount(); ++i) {
        const std::u16string name = names.GetAt(i);
        StoredValue value;
        DWORD size = 0;
        key.ReadTyped(name.c_str(), &value.type, nullptr, &size);
        std::vector<std::uint8_t> bytes(size);
        key.ReadTyped(name.c_str(), &value.type, bytes.data(), &size);
        if (value.type == REG_DWORD && size == 4)
            std::memcpy(&value.number, bytes.data(), 4);
        else if (value.type == REG_SZ)
            value.text.assign(reinterpret_cast<const char16_t*>(bytes.data()), size / 2);
        dump[name] = value;
    }
    return dump;
}

StoredValue Dword(std::uint32_t n) { return {REG_DWORD, {}, n}; }
StoredValue Sz(const std::u16string& text) { return {REG_SZ, text + u'\0', 0}; }

class GroupContainerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::PropsApp();
        MakeContainer();
    }

    void MakeContainer()
    {
        m_groups.clear();
        m_container.reset();
        m_container = std::make_unique<CPropsGroupContainer>();
        m_container->resize(220, 400);
        m_container->SetProgramKey(kProgramKey);
        m_container->SetContainerName(u"Metadata");
        m_container->SetViewName(u"Mine");
        for (const auto& [title, height] : {std::pair{"IPTC", 120}, {"EXIF", 150}, {"Catalogue", 100}}) {
            m_groups.push_back(std::make_unique<FakeGroup>(QString::fromUtf8(title), height,
                                                           std::string(title) == "EXIF" ? 90 : -1));
            m_container->AddGroupWindow(m_groups.back().get());
        }
        m_container->show();
        m_container->LoadState();
    }

    std::vector<bool> Expanded() const
    {
        std::vector<bool> states;
        for (int g = 0; g < m_container->GetGroupCount(); ++g)
            states.push_back(m_container->IsGroupExpanded(g));
        return states;
    }

    std::unique_ptr<CPropsGroupContainer> m_container;
    std::vector<std::unique_ptr<FakeGroup>> m_groups;
};

TEST_F(GroupContainerTest, WithoutSavedStateEveryGroupIsOpenAndTheFirstActive)
{
    EXPECT_EQ(Expanded(), (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(m_container->GetAutoCollapse());
    EXPECT_EQ(m_container->GetActiveGroup(), m_groups[0].get());
    EXPECT_EQ(m_container->GetViewKeyPath(), std::u16string(kProgramKey) + u"\\PropertiesPane\\Metadata\\Views\\Mine");
    m_container->SetViewName(u"");
    EXPECT_EQ(m_container->GetViewKeyPath(), std::u16string(kProgramKey) + u"\\PropertiesPane\\Metadata\\Views\\");
}

// The captions have the pane's panel face with etched edges, joined to the body of an open group,
// and the scheme's own open or closed icon before the title.
TEST_F(GroupContainerTest, CaptionsHaveThePanelFaceEtchedEdgesAndTheSchemesIcon)
{
    using namespace orquil::props;
    const int scheme = GetColorScheme();
    m_container->SetGroupExpanded(1, false);
    struct Case {
        int scheme;
        int group;
        int icon;
    };
    const Case cases[] = {{SchemeDark, 0, 22169}, {SchemeDark, 1, 22168}, {SchemeLight, 0, 22171},
                          {SchemeLight, 1, 22170}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icon);
        SetColorScheme(c.scheme);
        const QImage shown = m_container->widget()->grab().toImage();
        const QRect caption = m_container->GetGroupCaptionRect(c.group);
        ASSERT_FALSE(caption.isEmpty());
        const auto at = [&](int x, int y) { return QColor(shown.pixel(x, y)); };
        EXPECT_EQ(at(caption.left(), caption.center().y()), SchemeQColor(kPanelLightEdge));
        EXPECT_EQ(at(caption.left() + 1, caption.center().y()), SchemeQColor(kPanelDarkEdge));
        EXPECT_EQ(at(caption.right() - 3, caption.top() + 4), SchemeQColor(kPanelFace));
        const bool open = c.group == 0;
        EXPECT_EQ(at(caption.center().x(), caption.bottom()),
                  open ? SchemeQColor(kPanelFace) : SchemeQColor(kPanelLightEdge))
            << "an open group's caption joins its body";
        const QImage icon =
            QIcon(orquil::lang::BundleFilePath(QStringLiteral("icons/%1.ico").arg(c.icon))).pixmap(16, 16).toImage();
        ASSERT_FALSE(icon.isNull()) << "the bundle carries the icon";
        const QPoint origin(caption.left() + 1, caption.top() + caption.height() / 2 - 8);
        int opaque = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (qAlpha(icon.pixel(x, y)) == 255) {
                    ++opaque;
                    EXPECT_EQ(at(origin.x() + x, origin.y() + y), QColor(icon.pixel(x, y))) << x << ", " << y;
                }
        EXPECT_GT(opaque, 0);
    }
    SetColorScheme(scheme);
}

TEST_F(GroupContainerTest, ExpandingCollapsesTheLowestOthersAndShiftInvertsIt)
{
    // Captions 25, bodies +2, a margin of 8 and gaps of 10 in a 400 pixel pane.
    m_container->CollapseAllGroups();
    m_container->ClickCaption(0, false);
    m_container->ClickCaption(1, false);
    EXPECT_EQ(Expanded(), (std::vector<bool>{true, true, false}));
    m_container->ClickCaption(2, false);
    EXPECT_EQ(Expanded(), (std::vector<bool>{true, false, true}))
        << "the lowest expanded group other than the new one goes first";
    EXPECT_EQ(m_container->GetActiveGroup(), m_groups[2].get());

    m_container->ClickCaption(1, true);
    EXPECT_EQ(Expanded(), (std::vector<bool>{true, true, true})) << "Shift keeps the others";

    m_container->SetAutoCollapse(FALSE, FALSE);
    m_container->CollapseAllGroups();
    m_container->ClickCaption(0, false);
    m_container->ClickCaption(1, false);
    m_container->ClickCaption(2, true);
    EXPECT_EQ(Expanded(), (std::vector<bool>{true, false, true})) << "Shift collapses when auto-collapse is off";

    m_container->ClickCaption(0, false);
    EXPECT_EQ(Expanded(), (std::vector<bool>{false, false, true})) << "a click on an open group closes it";
}

TEST_F(GroupContainerTest, AutoFitGivesWhatOneGroupLeavesToTheOther)
{
    CPropsGroupContainer container;
    FakeGroup small(QStringLiteral("Keywords"), 50);
    FakeGroup large(QStringLiteral("Categories"), 300);
    small.content = 50;
    large.content = 400;
    container.AddGroupWindow(&small);
    container.AddGroupWindow(&large);
    container.SetGroupExpanded(0, true);
    container.SetGroupExpanded(1, true);
    container.SetAutoFit(TRUE);
    // 479 high: each of two groups gets a share of 225 less its 25 pixel caption, 200.
    container.resize(220, 479);
    container.show();
    ASSERT_EQ(container.GetClientHeight(), 479);
    container.AutoFit(nullptr);
    ASSERT_FALSE(small.offers.empty());
    ASSERT_FALSE(large.offers.empty());
    EXPECT_EQ(small.offers.back(), 200);
    EXPECT_EQ(large.offers.back(), 350) << "its share and the 150 the small group leaves";
    EXPECT_EQ(large.height(), 350);
}

TEST_F(GroupContainerTest, StateSurvivesReopeningExactlyAsStored)
{
    m_container->ClickCaption(2, true); // collapse the catalogue group
    m_groups[1]->SetLabelSpace(110, FALSE, FALSE);
    m_container->SetActiveGroup(m_groups[1].get());
    m_container->SetAutoCollapse(FALSE, FALSE);
    m_container->SaveState();

    const std::u16string container = std::u16string(kProgramKey) + u"\\PropertiesPane\\Metadata";
    EXPECT_EQ(DumpKey(container), (Dump{{u"AutoCollapse", Dword(0)}}));
    EXPECT_EQ(DumpKey(container + u"\\Views\\Mine"), (Dump{{u"", Sz(u"EXIF")},
                                                          {u"IPTC", Dword(1)},
                                                          {u"EXIF", Dword(1)},
                                                          {u"EXIFLabelSpace", Dword(110)},
                                                          {u"Catalogue", Dword(0)}}));

    MakeContainer();
    EXPECT_EQ(Expanded(), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(m_container->GetActiveGroup(), m_groups[1].get());
    EXPECT_EQ(m_groups[1]->GetLabelSpace(), 110);
    EXPECT_FALSE(m_container->GetAutoCollapse());
}

TEST_F(GroupContainerTest, SavingAnUnchangedStateWritesNothingAndAChangeWritesItsValue)
{
    m_container->SetActiveGroup(m_groups[1].get());
    m_container->SaveState();
    const std::u16string container = std::u16string(kProgramKey) + u"\\PropertiesPane\\Metadata";
    const Dump before = DumpKey(container + u"\\Views\\Mine");

    CRegistrySettings view;
    view.Open(HKEY_CURRENT_USER, (container + u"\\Views\\Mine").c_str());
    CRegistrySettings probe;
    probe.Open(HKEY_CURRENT_USER, (container + u"\\Probe").c_str());
    HANDLE viewChanged = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE probeChanged = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(viewChanged, nullptr);
    ASSERT_NE(probeChanged, nullptr);
    const auto arm = [](CRegistrySettings& key, HANDLE event) {
        return RegNotifyChangeKeyValue(key.GetWriteKey(), FALSE, REG_NOTIFY_CHANGE_LAST_SET, event, TRUE);
    };
    const auto saveAndSettle = [&] {
        m_container->SaveState();
        // Changes are told in the order written: once the probe's is, any of the save's has been.
        ASSERT_EQ(arm(probe, probeChanged), ERROR_SUCCESS);
        probe.WriteInt(u"Written", 1);
        ASSERT_EQ(WaitForSingleObject(probeChanged, 60000), WAIT_OBJECT_0);
        ResetEvent(probeChanged);
    };

    ASSERT_EQ(arm(view, viewChanged), ERROR_SUCCESS);
    ASSERT_NO_FATAL_FAILURE(saveAndSettle());
    EXPECT_EQ(WaitForSingleObject(viewChanged, 0), WAIT_TIMEOUT) << "nothing changed, nothing written";
    EXPECT_EQ(DumpKey(container + u"\\Views\\Mine"), before);

    m_container->ClickCaption(2, true); // collapse the catalogue group
    ASSERT_NO_FATAL_FAILURE(saveAndSettle());
    EXPECT_EQ(WaitForSingleObject(viewChanged, 0), WAIT_OBJECT_0);
    Dump after = before;
    after[u"Catalogue"] = Dword(0);
    EXPECT_EQ(DumpKey(container + u"\\Views\\Mine"), after);
    CloseHandle(viewChanged);
    CloseHandle(probeChanged);
}

TEST_F(GroupContainerTest, TheContextMenuOpensOrClosesEveryGroupAndSwitchesAutoCollapse)
{
    const std::u16string container = std::u16string(kProgramKey) + u"\\PropertiesPane\\Metadata";
    auto menuState = [&] {
        std::vector<std::pair<int, bool>> items;
        std::unique_ptr<QMenu> menu = m_container->CreateContextMenu();
        if (menu)
            for (const QAction* action : menu->actions())
                items.emplace_back(orquil::ui::GetActionCommand(action), action->isChecked());
        return items;
    };
    using Items = std::vector<std::pair<int, bool>>;
    EXPECT_EQ(menuState(), (Items{{22189, false}, {22190, false}, {0, false}, {22191, true}}));

    m_container->OnContextCommand(CPropsGroupContainer::kMenuCollapseAll);
    EXPECT_EQ(Expanded(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(DumpKey(container + u"\\Views\\Mine").at(u"EXIF"), Dword(0)) << "saved at once";

    m_container->OnContextCommand(CPropsGroupContainer::kMenuAutoCollapse);
    EXPECT_FALSE(m_container->GetAutoCollapse());
    EXPECT_EQ(DumpKey(container).at(u"AutoCollapse"), Dword(0));
    EXPECT_EQ(menuState().back(), (std::pair<int, bool>{22191, false}));
    m_container->OnContextCommand(CPropsGroupContainer::kMenuAutoCollapse);
    EXPECT_TRUE(m_container->GetAutoCollapse());

    // Opening every group cannot go with collapsing the others: it switches that off.
    m_container->OnContextCommand(CPropsGroupContainer::kMenuExpandAll);
    EXPECT_EQ(Expanded(), (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(m_container->GetAutoCollapse());
    EXPECT_EQ(DumpKey(container).at(u"AutoCollapse"), Dword(0));
    EXPECT_EQ(DumpKey(container + u"\\Views\\Mine").at(u"EXIF"), Dword(1));

    m_container->OnContextCommand(12345);
    EXPECT_EQ(Expanded(), (std::vector<bool>{true, true, true})) << "another command changes nothing";
}

TEST_F(GroupContainerTest, DamagedStateFallsBackToDefaults)
{
    const std::u16string container = std::u16string(kProgramKey) + u"\\PropertiesPane\\Metadata";
    {
        CRegistrySettings key;
        key.Open(HKEY_CURRENT_USER, container.c_str());
        key.WriteString(u"AutoCollapse", u"no");
        CRegistrySettings view;
        view.Open(HKEY_CURRENT_USER, (container + u"\\Views\\Mine").c_str());
        view.WriteInt(u"", 7);                            // the active title as a number
        view.WriteString(u"IPTC", u"0");                 // a text where a DWORD belongs
        view.WriteBinary(u"EXIF", "\x00\x00", 2);        // two bytes
        view.WriteInt(u"Catalogue", 5);                  // neither open nor closed
        view.WriteInt(u"EXIFLabelSpace", -40);           // a negative width
    }
    MakeContainer();
    EXPECT_EQ(Expanded(), (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(m_container->GetAutoCollapse());
    EXPECT_EQ(m_container->GetActiveGroup(), m_groups[0].get());
    EXPECT_EQ(m_groups[1]->GetLabelSpace(), 90);
}

TEST_F(GroupContainerTest, NamePromptRefusesReservedAndUnstorableNames)
{
    {
        CRegistrySettings existing;
        existing.Open(HKEY_CURRENT_USER,
                      (std::u16string(kProgramKey) + u"\\PropertiesPane\\Metadata\\Views\\Holiday").c_str());
        existing.WriteInt(u"IPTC", 1);
    }
    using Verdict = CMetadataViewPromptNameDlg::Verdict;
    struct Case {
        std::u16string name;
        Verdict verdict;
    };
    const Case cases[] = {
        {u"", Verdict::Empty},
        {orquil::lang::LoadString(345), Verdict::Reserved},
        {orquil::text::ToUpper(orquil::lang::LoadString(344)), Verdict::Reserved},
        {u"Trips\\2024", Verdict::Reserved},
        {std::u16string(256, u'v'), Verdict::Reserved},
        {std::u16string(255, u'v'), Verdict::Accepted},
        {u"holiday", Verdict::Exists},
        {u"Walks", Verdict::Accepted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.size());
        EXPECT_EQ(CMetadataViewPromptNameDlg::CheckName(c.name, kProgramKey), c.verdict);
    }

    // Through the dialog: blank stays silently, reserved says 22251, an existing view asks 12274.
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scope(&prompts);
    CMetadataViewPromptNameDlg dialog(kProgramKey);
    dialog.GetEdit()->setText(QStringLiteral("   "));
    dialog.accept();
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_TRUE(prompts.Questions().empty());
    dialog.GetEdit()->setText(QStringLiteral("A\\B"));
    dialog.accept();
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions()[0].text, orquil::lang::LoadString(22251));
    prompts.QueueAnswer(IDNO);
    dialog.GetEdit()->setText(QStringLiteral(" Holiday "));
    dialog.accept();
    ASSERT_EQ(prompts.Questions().size(), 2u);
    EXPECT_EQ(prompts.Questions()[1].text, orquil::lang::LoadString(12274));
    EXPECT_EQ(dialog.result(), 0);
    prompts.QueueAnswer(IDYES);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.m_name, u"Holiday");
}

} // namespace
