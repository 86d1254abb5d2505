// The end of writing catalogue information into files: the summary's four numbers, the error
// list and its export as UTF-16 text or comma-separated values.

#include "tools/fileops/EmbedReport.h"

#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace embed_report_test {
namespace {

namespace fs = std::filesystem;
using orquil::fileops::EmbedErrorRow;
using orquil::window::CScopedPromptService;
using orquil::window::CScriptedPromptService;

// Joins two bytes at a time, low byte first, into UTF-16 units. A byte-order mark is not removed:
// it comes back as the first unit, so the text export test drops it with substr(1). An odd last
// byte is ignored because the loop needs a full pair, and empty input gives empty text.
std::u16string FromUtf16Le(const std::string& bytes)
{
    std::u16string text;
    // The casts to unsigned char come before the shift and the OR, so a byte of 0x80 or more is
    // not sign-extended into the other half. The bytes 0xFF 0xFE give 0xFF | 0xFE00 = 0xFEFF.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return text;
}

// Reads the expected wording from the same bundle that SetUp loads, so the tests compare against
// string ids and not fixed English. It is of use only after SetUp has run.
std::u16string Text(UINT id)
{
    return orquil::lang::LoadString(id);
}

CBrowser::EmbedError Failure(const std::u16string& path, const std::u16string& reason, int status)
{
    CBrowser::EmbedError error{path, reason};
    error.status = status;
    return error;
}

class EmbedReportTest : public ::testing::Test {
protected:
    // The fatal assertion matters: when the bundle does not load, GoogleTest skips the test body,
    // which would otherwise compare strings that were not loaded.
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    }
    // The chooser is set through a free function and so outlasts a single test. The export tests
    // install lambdas that capture their locals by reference, and clearing the chooser here keeps
    // a later test from calling into a dead stack frame.
    void TearDown() override { orquil::fileops::SetExportFileChooser({}); }

    // The widest name is in the second row (22 characters against 9), while the widest reason and
    // folder are in the first. An export that measured one row alone would therefore get at least
    // one column wrong.
    std::vector<EmbedErrorRow> m_rows{
        {u"beach.jpg", u"The file is read-only.", u"/photos/summer"},
        {u"a much longer name.nef", u"No place", u"/photos"},
    };
};

TEST_F(EmbedReportTest, TextExportIsPaddedUtf16WithAByteOrderMark)
{
    const std::string bytes = orquil::fileops::ExportEmbedErrorsText(m_rows);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
    const std::u16string text = FromUtf16Le(bytes).substr(1);

    // The name column is as wide as the longest name. The other two also take their titles into
    // account, as a translated title may be wider than the values below it.
    const std::size_t a = std::u16string(u"a much longer name.nef").size();
    const std::size_t b = std::max(Text(21822).size(), std::u16string(u"The file is read-only.").size());
    const std::size_t c = std::max(Text(21816).size(), std::u16string(u"/photos/summer").size());
    std::u16string title = Text(21821);
    title.resize(a + 1, u' ');
    std::u16string reason = Text(21822);
    reason.resize(b + 1, u' ');
    std::u16string location = Text(21816);
    location.resize(c, u' ');
    // The first two columns have one extra space as a gap and the last has none, so a line is (a +
    // 1) + (b + 1) + c wide. That is the a + b + c + 2 used for the rule of equals signs.
    const std::u16string expectedHead = title + reason + location + u"\r\n" + std::u16string(a + b + c + 2, u'=') +
                                        u"\r\n\r\n";
    // Has to be fatal, since the substr at expectedHead.size() further down throws when the text
    // is shorter than the head.
    ASSERT_GE(text.size(), expectedHead.size());
    EXPECT_EQ(text.substr(0, expectedHead.size()), expectedHead) << "titles padded to the longest name plus one";
    std::u16string row = u"beach.jpg";
    row.resize(a + 1, u' ');
    std::u16string rowReason = u"The file is read-only.";
    rowReason.resize(b + 1, u' ');
    std::u16string rowLocation = u"/photos/summer";
    rowLocation.resize(c, u' ');
    EXPECT_EQ(text.substr(expectedHead.size(), row.size() + rowReason.size() + rowLocation.size() + 2),
              row + rowReason + rowLocation + u"\r\n");
}

// The first row has nothing to escape and must come out bare. The second has one trigger in each
// field: a comma, quotation marks, which are doubled inside the quoted field, and a line feed,
// which stays a lone \n although the rows end in \r\n.
TEST_F(EmbedReportTest, CsvFieldsAreQuotedWhereTheyMustBe)
{
    const std::vector<EmbedErrorRow> rows{
        {u"plain.jpg", u"The file is read-only.", u"/photos"},
        {u"a, b.jpg", u"said \"no\"", u"/line\nbreak"},
    };
    const std::string bytes = orquil::fileops::ExportEmbedErrorsCsv(rows);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_NE(static_cast<unsigned char>(bytes[0]), 0xFF) << "no byte-order mark";
    const std::u16string expected = Text(21821) + u"," + Text(21822) + u"," + Text(21816) + u"\r\n" +
                                    u"plain.jpg,The file is read-only.,/photos\r\n" +
                                    u"\"a, b.jpg\",\"said \"\"no\"\"\",\"/line\nbreak\"\r\n";
    EXPECT_EQ(FromUtf16Le(bytes), expected);
}

TEST_F(EmbedReportTest, TheChosenNameTakesTheFiltersExtensionOnlyWithoutOne)
{
    // A dot counts as an extension neither in a folder name (u.d) nor at the start of the file
    // name (.errors). A name that has an extension keeps it even when the other format was chosen.
    // The last path, 261 characters long with its slash, comes back unchanged, without an
    // extension.
    const struct {
        std::u16string chosen;
        bool csv;
        std::u16string expected;
    } cases[] = {
        {u"/home/u/errors", false, u"/home/u/errors.txt"},
        {u"/home/u/errors", true, u"/home/u/errors.csv"},
        {u"/home/u/errors.log", true, u"/home/u/errors.log"},
        {u"/home/u.d/errors", false, u"/home/u.d/errors.txt"},
        {u"/home/u/.errors", false, u"/home/u/.errors.txt"},
        {u"/" + std::u16string(260, u'x'), false, u"/" + std::u16string(260, u'x')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(orquil::fileops::ExportFileName(c.chosen, c.csv), c.expected);
}

TEST_F(EmbedReportTest, SummaryCountsFilesHandledWrittenAndFailed)
{
    // The written figure is the handled count less the failures: 2 - 1 = 1 in the second case.
    // There the total is 3, so the file that was not handled appears in neither of the last two
    // figures. The errors button depends on there being an error to show.
    const struct {
        int files;
        int processed;
        std::vector<CBrowser::EmbedError> errors;
        const char* shown[4];
        bool errorsButton;
    } cases[] = {
        {1, 1, {}, {"1", "1*", "1", "0"}, false},
        {3, 2, {Failure(u"/photos/a.jpg", u"read-only", 7)}, {"3", "2*", "1", "1"}, true},
    };
    for (const auto& c : cases) {
        orquil::fileops::CEmbedSummary summary(nullptr, c.files, c.processed, c.errors);
        const char* names[] = {"Files", "Processed", "Written", "Failed"};
        for (int i = 0; i < 4; ++i) {
            // The labels are found by object name, which makes those names part of what the dialog
            // must keep. The fatal null check protects the dereference that follows.
            auto* label = summary.findChild<QLabel*>(QLatin1String(names[i]));
            ASSERT_NE(label, nullptr) << names[i];
            EXPECT_EQ(label->text().toStdString(), c.shown[i]) << names[i];
        }
        auto* button = summary.findChild<QPushButton*>(QStringLiteral("ShowErrors"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->isEnabled(), c.errorsButton);
        // The handled count's asterisk is explained, and the title is not cut.
        auto* footnote = summary.findChild<QLabel*>(QStringLiteral("Footnote"));
        ASSERT_NE(footnote, nullptr);
        EXPECT_TRUE(footnote->text().startsWith(QLatin1Char('*'))) << footnote->text().toStdString();
        EXPECT_GT(footnote->text().size(), 2);
        EXPECT_EQ(summary.windowTitle().toStdString(), "Write Catalogue Information to Files");
        EXPECT_GT(summary.minimumWidth(), summary.fontMetrics().horizontalAdvance(summary.windowTitle()));
    }
}

TEST_F(EmbedReportTest, ErrorListNamesEachFileAndExportsIt)
{
    orquil::test::ScopedTempDir dir;
    // The middle record has an empty path. It must drop out without disturbing the order of the
    // other two, which is why three errors give two rows.
    const std::vector<CBrowser::EmbedError> errors{
        Failure(u"/photos/summer/beach.jpg", u"The file is read-only.", 7),
        Failure(u"", u"nothing", 1),
        Failure(u"/photos/raw.nef", u"No place", 6),
    };
    orquil::fileops::CEmbedErrorLog log(nullptr, errors);
    auto* list = log.findChild<QTreeWidget*>(QStringLiteral("Errors"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), 2) << "a record without a file is not listed";
    EXPECT_EQ(list->topLevelItem(0)->text(0).toStdString(), "beach.jpg");
    EXPECT_EQ(list->topLevelItem(0)->text(1).toStdString(), "The file is read-only.");
    EXPECT_EQ(list->topLevelItem(0)->text(2).toStdString(), "/photos/summer");

    const fs::path chosen = dir.path() / "errors";
    // Takes the place of the file dialog. The name is returned without an extension and with the
    // CSV flag set, so the export has to add .csv itself, and the result is read back from
    // errors.csv.
    orquil::fileops::SetExportFileChooser([&](QWidget*) {
        return orquil::fileops::ExportChoice{chosen.u16string(), true};
    });
    log.OnExport();
    const std::string written = orquil::test::ReadFile(dir.path() / "errors.csv");
    EXPECT_EQ(FromUtf16Le(written).substr(0, Text(21821).size()), Text(21821));
    EXPECT_NE(FromUtf16Le(written).find(u"raw.nef,No place,/photos\r\n"), std::u16string::npos);
}

TEST_F(EmbedReportTest, AnExportThatCannotBeWrittenSaysSoAndLeavesTheOldFile)
{
    orquil::test::ScopedTempDir dir;
    const fs::path existing = dir.path() / "errors.txt";
    orquil::test::WriteFile(existing, "old list");
    const std::vector<CBrowser::EmbedError> errors{Failure(u"/photos/a.jpg", u"read-only", 7)};
    orquil::fileops::CEmbedErrorLog log(nullptr, errors);
    CScriptedPromptService prompts;
    CScopedPromptService scope(&prompts);
    // Two ways for a write to fail: the parent folder does not exist, or the target name already
    // belongs to a folder. The second one is created just below, before the loop runs.
    const struct {
        fs::path target;
    } cases[] = {{dir.path() / "no such folder" / "errors.txt"}, {dir.path() / "a folder.txt"}};
    fs::create_directory(dir.path() / "a folder.txt");
    for (const auto& c : cases) {
        orquil::fileops::SetExportFileChooser(
            [&](QWidget*) { return orquil::fileops::ExportChoice{c.target.u16string(), false}; });
        log.OnExport();
    }
    const auto questions = prompts.Questions();
    // One message for each failed export; the count is checked before the first entry is read.
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].text, Text(21825));
    EXPECT_EQ(orquil::test::ReadFile(existing), "old list");
}

TEST_F(EmbedReportTest, PictureForReview)
{
    // Only when a review folder is given (a real window under a display server).
    const char* folder = std::getenv("ORQUIL_REVIEW_PICTURES");
    // GTEST_SKIP returns from the test body, so no window is created on an ordinary run.
    if (!folder)
        GTEST_SKIP() << "no review folder";
    const std::vector<CBrowser::EmbedError> errors{
        Failure(u"/photos/summer/beach.jpg", Text(21832), 7),
        Failure(u"/photos/raw/DSC_0042.NEF", Text(21831), 6),
    };
    orquil::fileops::CEmbedSummary summary(nullptr, 5, 5, errors);
    summary.show();
    orquil::fileops::CEmbedErrorLog log(nullptr, errors);
    log.show();
    // Delivers the events queued by the two show calls before the windows are grabbed.
    QApplication::processEvents();
    EXPECT_TRUE(summary.grab().save(QString::fromUtf8(folder) + "/embed-summary.png"));
    EXPECT_TRUE(log.grab().save(QString::fromUtf8(folder) + "/embed-errors.png"));
}

} // namespace
} // namespace embed_report_test
