// A replayed filter step whose page asks its host for a view tool gets the real tool of the kind
// from the registered table, and the step renders; without the table the page gets none.

#include "../EditTestSupport.h"
#include "edit/operations/EditingOperations.h"
#include "edit/viewtools/CCropTool.h"
#include "edit/viewtools/CRotateAngleTool.h"
#include "edit/viewtools/ViewToolFactory.h"
#include "imaging/CDIB.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

namespace {

/// A page that asks its host for one tool kind and renders an inverted copy when it got the tool
/// it asked for.
class ToolPage : public IFilterBase {
public:
    ToolPage(IFilterCB& host, int kind, std::u16string key) : m_host(host), m_key(std::move(key))
    {
        CEditViewTool* tool = host.SetViewTool(kind);
        m_gotTool = kind == 1 ? dynamic_cast<CCropTool*>(tool) != nullptr
                              : dynamic_cast<CRotateAngleTool*>(tool) != nullptr;
        asked.push_back(kind);
    }
    ~ToolPage() override { toolAtClose.push_back(m_host.GetViewTool() != nullptr); }
    std::u16string GetKey() const override { return m_key; }
    void GetCapabilities(SheetCaps&) override {}
    std::u16string GetPageTitle() const override { return m_key; }
    std::u16string GetParameterText() const override { return {}; }
    int HasChanges(int) override { return 1; }
    CDIBPtr RenderFilteredImage(const CDIBPtr& source, const CDIBPtr&, const RECT&, int, int,
                                const SheetRenderProgress&, SheetRenderRequest&) override
    {
        if (!m_gotTool)
            return {};
        CDIBPtr out = edit_test::Factory()->CopyDIB(source);
        for (std::size_t i = 0; i < out->GetImageSize(); ++i)
            out->GetBits()[i] = static_cast<BYTE>(255 - out->GetBits()[i]);
        return out;
    }
    static inline std::vector<int> asked;
    static inline std::vector<bool> toolAtClose;

private:
    IFilterCB& m_host;
    std::u16string m_key;
    bool m_gotTool = false;
};

class ReplayTools : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsureApplication(); }
    void SetUp() override
    {
        ToolPage::asked.clear();
        ToolPage::toolAtClose.clear();
        RegisterFilterPageMaker(u"CCropDlg", [](const std::u16string&, IFilterCB& host, int) {
            return std::make_unique<ToolPage>(host, 1, u"Crop");
        });
        RegisterFilterPageMaker(u"CRotateAngleDlg", [](const std::u16string&, IFilterCB& host, int) {
            return std::make_unique<ToolPage>(host, 6, u"Rotate");
        });
    }
    void TearDown() override
    {
        RegisterFilterPageMaker(u"CCropDlg", {});
        RegisterFilterPageMaker(u"CRotateAngleDlg", {});
        RegisterReplayViewToolMaker({});
    }
};

} // namespace

TEST_F(ReplayTools, RecordedCropAndRotateStepsGetTheirRealTools)
{
    RegisterReplayViewToolMaker(CreateEditViewTool);
    const CDIBPtr source = edit_test::MakeImage(8, 6, 40);
    for (const char16_t* key : {u"Crop", u"Rotate"}) {
        CDialogFilterOperation step;
        step.m_strKey = key;
        CDIBPtr mask;
        const CDIBPtr out = step.Apply(source, mask, {});
        ASSERT_TRUE(out.IsValid()) << "the page got its tool and rendered";
        EXPECT_EQ(out->GetBits()[0], 215);
        EXPECT_EQ(step.GetViewTool(), nullptr) << "the tool served the one render";
    }
    EXPECT_EQ(ToolPage::asked, (std::vector<int>{1, 6}));
    EXPECT_EQ(ToolPage::toolAtClose, (std::vector<bool>{true, true})) << "the tool outlives its page";

    // Without the table a page gets no tool (and this one renders nothing).
    RegisterReplayViewToolMaker({});
    CDialogFilterOperation step;
    step.m_strKey = u"Crop";
    CDIBPtr mask;
    EXPECT_FALSE(step.Apply(source, mask, {}).IsValid());
}
