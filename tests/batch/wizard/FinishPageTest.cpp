// The finish page's clipboard document and its call to the file manager.

#include "batch/wizard/FinishOutputs.h"
#include "tests/batch/wizard/BatchWizardTestSupport.h"

#include <QClipboard>
#include <QMimeData>

#include <regex>

namespace {

/// The value of a header field of the document ("StartFragment").
int Field(const std::string& data, const std::string& name)
{
    const std::regex pattern(name + ":([0-9]+)\n");
    std::smatch match;
    if (!std::regex_search(data, match, pattern))
        return -1;
    return std::stoi(match[1].str());
}

TEST(FinishClipboard, OffsetsPointAtTheirBytes)
{
    struct Case {
        std::vector<std::u16string> outputs;
        const char* fragment;
    };
    const Case cases[] = {
        {{}, ""},
        {{u"/p/a.jpg"}, "<img src=\"file:///p/a.jpg\">"},
        {{u"/p/a b&\"c\".jpg", u""}, "<img src=\"file:///p/a%20b%26%22c%22.jpg\"><img src=\"\">"},
        {{u"/p/\u00e9t\u00e9 <1>.jpg"}, "<img src=\"file:///p/%C3%A9t%C3%A9%20%3C1%3E.jpg\">"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fragment);
        const std::string data = batchwizard::MakeHtmlClipboardData(c.outputs);
        ASSERT_FALSE(data.empty());
        EXPECT_EQ(data.back(), '\0');
        const int startHtml = Field(data, "StartHTML");
        const int endHtml = Field(data, "EndHTML");
        const int startFragment = Field(data, "StartFragment");
        const int endFragment = Field(data, "EndFragment");
        EXPECT_EQ(Field(data, "StartSelection"), startFragment);
        EXPECT_EQ(Field(data, "EndSelection"), endFragment);
        EXPECT_EQ(data.compare(static_cast<std::size_t>(startHtml), 6, "<html>"), 0);
        EXPECT_EQ(endHtml, static_cast<int>(data.size()) - 1) << "the end is before the zero byte";
        EXPECT_EQ(data.substr(static_cast<std::size_t>(startFragment),
                              static_cast<std::size_t>(endFragment - startFragment)),
                  c.fragment);
        EXPECT_NE(data.find("StartHTML:0"), std::string::npos) << "four digits at least";
    }
}

TEST(FinishClipboard, LongListsWidenTheNumbersAndStayExact)
{
    std::vector<std::u16string> outputs(400, u"/photos/holiday/picture-with-a-long-name.jpg");
    const std::string data = batchwizard::MakeHtmlClipboardData(outputs);
    const int startFragment = Field(data, "StartFragment");
    const int endFragment = Field(data, "EndFragment");
    EXPECT_GT(endFragment, 9999);
    EXPECT_EQ(data.compare(static_cast<std::size_t>(startFragment), 10, "<img src=\""), 0);
    EXPECT_EQ(data.compare(static_cast<std::size_t>(endFragment), 19, "<!--EndFragment -->"), 0);
}

class FinishPageTest : public batchtest::BatchWizardTest {
protected:
    void TearDown() override
    {
        batchwizard::SetShowItemsCall(nullptr);
        batchwizard::SetOpenFolderCall(nullptr);
        BatchWizardTest::TearDown();
    }
    /// Records the first output of a file as written.
    void RecordOutput(int i, const std::u16string& output)
    {
        CBatchOutputOption& o = wizard->Context().Profile().OutputOption;
        const CString source(entries.GetAt(i)->GetPath());
        o.AddRecord(source);
        o.SetRecordStatus(source, 0);
        o.SetRecordOutput(source, CString(output));
    }
};

TEST_F(FinishPageTest, TheOutputIsShownThroughTheFileManagerElseItsFolderOpens)
{
    AddFiles(2);
    Prepare();
    RecordOutput(0, u"/out/a b.jpg");
    RecordOutput(1, u"/out/b.jpg");
    QStringList shown;
    QString opened;
    bool answers = true;
    batchwizard::SetShowItemsCall([&](const QStringList& uris) {
        shown = uris;
        return answers;
    });
    batchwizard::SetOpenFolderCall([&](const QString& folder) {
        opened = folder;
        return true;
    });
    EXPECT_TRUE(wizard->FinishPage()->OpenOutputFolder());
    EXPECT_EQ(shown, QStringList{QStringLiteral("file:///out/a%20b.jpg")});
    EXPECT_TRUE(opened.isEmpty());
    answers = false;
    EXPECT_TRUE(wizard->FinishPage()->OpenOutputFolder());
    EXPECT_EQ(opened, QStringLiteral("/out/"));

    wizard->FinishPage()->CopyOutputsAsHtml();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    const QByteArray data = mime->data(QStringLiteral("application/x-orquil-html-format"));
    EXPECT_TRUE(data.contains("<img src=\"file:///out/a%20b.jpg\"><img src=\"file:///out/b.jpg\">"));
    EXPECT_TRUE(mime->html().contains(QStringLiteral("file:///out/b.jpg")));
}

TEST_F(FinishPageTest, FinishWritesTheProfileNameAndBrowsesTheOutputFolder)
{
    AddFiles(1);
    SaveProfile(u"Web.small");
    std::u16string browsed;
    host.browseTo = [&](const std::u16string& folder) { browsed = folder; };
    Prepare();
    RecordOutput(0, u"/out/sub/a.jpg");
    ASSERT_EQ(wizard->Context().Profile().ProfileName, CString(u"Web.small.xml"));
    EXPECT_TRUE(wizard->FinishPage()->OnWizardFinish());
    EXPECT_EQ(batchwizard::ReadLastUsedProfile(), CString(u"Web.small"));
    EXPECT_EQ(browsed, u"/out/sub");
}

} // namespace
