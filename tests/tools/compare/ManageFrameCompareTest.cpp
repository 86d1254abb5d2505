// Tools > Compare of a real Manage frame: the selected pictures open in the comparison window, the
// frame hides while it is open, answers the window's context item as its comparison entries, and
// shows itself again when the window closes.

#include "FrameCommandFixture.h"

#include "browser/frame/BrowserToolRules.h"
#include "tools/compare/CImageComparator.h"
#include "tools/compare/CompareBrowserTools.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestJpeg.h"

#include <QApplication>

namespace orquil::test {
namespace {

using orquil::browser::tools::TOOLS_COMPARE;

class ManageFrameCompareTest : public FrameCommandFixture {
protected:
    static void SetUpTestSuite()
    {
        InstallImageComparison();
        plugIns = new DecoderPlugIns();
    }
    static void TearDownTestSuite()
    {
        delete plugIns;
        plugIns = nullptr;
    }
    static DecoderPlugIns* plugIns;
    void SetUp() override
    {
        FrameCommandFixture::SetUp();
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            ASSERT_TRUE(WriteTestJpeg(Photos() / name, 160, 120, name[0]));
        OpenListFrame();
        Show({"a.jpg", "b.jpg", "c.jpg"});
    }
    static CImageComparator* OpenComparator()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = dynamic_cast<CImageComparator*>(widget); window && window->isVisible())
                return window;
        return nullptr;
    }
};

DecoderPlugIns* ManageFrameCompareTest::plugIns = nullptr;

TEST_F(ManageFrameCompareTest, TheCompareCommandOpensTheSelectedPicturesAndHidesTheFrame)
{
    Select({"a.jpg", "c.jpg"});
    RunHandler(TOOLS_COMPARE);
    CImageComparator* window = OpenComparator();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetSession().GetCount(), 2);
    EXPECT_EQ(window->GetSession().GetPaneCount(), 2);
    EXPECT_FALSE(m_browser->isVisible());
    EXPECT_EQ(m_browser->IsComparatorActive(), 1);
    // The frame's comparison entries are the window's context item.
    window->SetActivePane(1);
    CDirRefTable context;
    m_browser->GetEntries(kSourceComparator, context, 1);
    ASSERT_EQ(context.GetCount(), 1);
    EXPECT_EQ(context.GetAt(0)->GetName(), u"c.jpg");
    window->close();
    ProcessEvents();
    EXPECT_TRUE(m_browser->isVisible());
    EXPECT_EQ(m_browser->IsComparatorActive(), 0);
    CDirRefTable none;
    m_browser->GetEntries(kSourceComparator, none, 1);
    EXPECT_EQ(none.GetCount(), 0);
}

} // namespace
} // namespace orquil::test
