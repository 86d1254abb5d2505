// The finish page's clipboard document and its call to the file manager.

#include "batch/tools/BatchOutputNames.h"
#include "batch/wizard/CBatchProcessFinishLog.h"
#include "batch/wizard/CBatchProcessFinishPreset.h"
#include "batch/wizard/CBatchProcessSequenceNumberOptions.h"
#include "batch/wizard/BatchWizardRules.h"
#include "batch/wizard/FinishOutputs.h"
#include "tests/batch/wizard/BatchWizardTestSupport.h"
#include "ui/controls/OwnerDrawnButtons.h"

#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <map>

#include <regex>

namespace {

/// The value of a header field of the document ("StartFragment").
int Field(const std::string& data, const std::string& name)
{
    // The digits must be followed directly by a line feed, so a header line ending in CR LF would
    // not be found. Leading zeros do no harm, as stoi reads "0105" as 105.
    const std::regex pattern(name + ":([0-9]+)\n");
    std::smatch match;
    // A missing field gives -1. Cast to an unsigned position it lies past the end of any string,
    // so the compare and substr calls in the tests throw instead of passing by accident.
    if (!std::regex_search(data, match, pattern))
        return -1;
    return std::stoi(match[1].str());
}

// The header's numbers are byte positions in the UTF-8 data, not character counts. Each case cuts
// the data at those positions and compares what lies between them.
TEST(FinishClipboard, OffsetsPointAtTheirBytes)
{
    struct Case {
        std::vector<std::u16string> outputs;
        const char* fragment;
    };
    // The cases cover an empty list, a plain path, characters that would break the attribute, and
    // text outside ASCII. A blank becomes %20, a quote %22, and each é its two UTF-8 bytes,
    // %C3%A9. An empty output still gets an image tag with an empty source.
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
        // With 500 bytes in all, the zero byte included, EndHTML has to read 499.
        EXPECT_EQ(endHtml, static_cast<int>(data.size()) - 1) << "the end is before the zero byte";
        EXPECT_EQ(data.substr(static_cast<std::size_t>(startFragment),
                              static_cast<std::size_t>(endFragment - startFragment)),
                  c.fragment);
        EXPECT_NE(data.find("StartHTML:0"), std::string::npos) << "four digits at least";
    }
}

// Each of the 400 tags takes 63 bytes, so the fragment alone is 25,200 bytes long and its end
// needs five digits. Wider numbers lengthen the header, which moves the positions the header
// itself states, so both ends are checked against the bytes found there.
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
        // The tests install lambdas that capture their local variables by reference. These hooks
        // are not part of the fixture, so they would outlive the test and refer to dead variables
        // if they were not cleared here.
        batchwizard::SetShowItemsCall(nullptr);
        batchwizard::SetOpenFolderCall(nullptr);
        BatchWizardTest::TearDown();
    }
    /// Records the first output of a file as written.
    void RecordOutput(int i, const std::u16string& output)
    {
        // The wizard exists only after Prepare, so a test has to call that first.
        CBatchOutputOption& o = wizard->Context().Profile().OutputOption;
        const CString source(entries.GetAt(i)->GetPath());
        // The source path is the key of the record: it is added first, then its status and output
        // are set under the same key.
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
    // Flipped to false later to play a file manager that refuses the request, which must lead to
    // the folder call.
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
    // Two outputs are recorded but just the first is passed on, as a URI with its blank escaped.
    EXPECT_EQ(shown, QStringList{QStringLiteral("file:///out/a%20b.jpg")});
    EXPECT_TRUE(opened.isEmpty());
    answers = false;
    EXPECT_TRUE(wizard->FinishPage()->OpenOutputFolder());
    // The fallback gets a plain path with its closing slash, not a URI.
    EXPECT_EQ(opened, QStringLiteral("/out/"));

    wizard->FinishPage()->CopyOutputsAsHtml();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    // The clipboard carries the outputs twice: as the document with the byte positions under the
    // application's own type, and as ordinary HTML for other readers.
    const QByteArray data = mime->data(QStringLiteral("application/x-orquil-html-format"));
    EXPECT_TRUE(data.contains("<img src=\"file:///out/a%20b.jpg\"><img src=\"file:///out/b.jpg\">"));
    EXPECT_TRUE(mime->html().contains(QStringLiteral("file:///out/b.jpg")));
}

TEST_F(FinishPageTest, EachListedFileCountsByItsOwnRecord)
{
    // a.jpg listed twice, b.jpg written under another name, c.jpg never reached.
    AddFiles(3);
    // The list is now a, a, b, c, which is why b.jpg is read from index 2 below. Records are kept
    // by path, so the single record of a.jpg has to count for both of its entries.
    entries.InsertAt(1, entries.GetAt(0));
    Prepare();
    CBatchOutputOption& o = wizard->Context().Profile().OutputOption;
    RecordOutput(0, u"/out/a.jpg");
    const CString b(entries.GetAt(2)->GetPath());
    o.AddRecord(b);
    // Status 4 is counted as a warning, where status 0 is a success.
    o.SetRecordStatus(b, 4);
    CBatchProcessFinish& finish = *wizard->FinishPage();
    // Activating the page does the counting, so the page need not be shown. The totals add up to
    // the four list entries: 2 + 1 + 1, with c.jpg failed because it has no record.
    finish.OnSetActive();
    EXPECT_EQ(finish.succeeded, 2);
    EXPECT_EQ(finish.warned, 1);
    EXPECT_EQ(finish.failed, 1);
}

TEST_F(FinishPageTest, FinishWritesTheProfileNameAndBrowsesTheOutputFolder)
{
    AddFiles(1);
    // The dot inside the name checks that only the closing ".xml" is taken off: "Web.small.xml"
    // has to be remembered as "Web.small", not "Web".
    SaveProfile(u"Web.small");
    std::u16string browsed;
    // Set before Prepare, which is the call that hands the host to the wizard.
    host.browseTo = [&](const std::u16string& folder) { browsed = folder; };
    Prepare();
    RecordOutput(0, u"/out/sub/a.jpg");
    ASSERT_EQ(wizard->Context().Profile().ProfileName, CString(u"Web.small.xml"));
    EXPECT_TRUE(wizard->FinishPage()->OnWizardFinish());
    EXPECT_EQ(batchwizard::ReadLastUsedProfile(), CString(u"Web.small"));
    // The folder comes without a closing slash here, unlike the one given to the open-folder call.
    EXPECT_EQ(browsed, u"/out/sub");
}

TEST_F(FinishPageTest, TheButtonsDrawTheirIconsAndEachClickStillDoesItsJob)
{
    AddFiles(1);
    Prepare();
    RecordOutput(0, u"/out/a.jpg");
    // This single row is what the log dialog has to list, giving "log 1" below.
    wizard->Context().Profile().OutputOption.AddLogRow(CString(u"Warning"), CString(u"a.jpg"), CString(u"Save"),
                                                       CString(u"exists"));
    CBatchProcessFinish& finish = *wizard->FinishPage();
    ShowPage(&finish);
    struct Case {
        const char* name;
        bool icon;
    };
    const Case cases[] = {
        {"viewLogButton", false}, {"saveProfileButton", true}, {"copyHtmlButton", false}, {"showOutputButton", true}};
    std::map<std::string, CSXButton*> buttons;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* button = finish.findChild<CSXButton*>(QString::fromLatin1(c.name));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetButtonStyle() & BS_TYPEMASK, BS_OWNERDRAW);
        EXPECT_EQ(button->GetIcon().isNull(), !c.icon);
        if (c.icon) {
            EXPECT_EQ(button->GetIcon().size(), QSize(16, 16));
            // The button must have room for 4 pixels, the 16-pixel icon, 8 more pixels and the
            // whole caption: a caption of 80 pixels needs at least 108.
            EXPECT_GE(button->sizeHint().width(), 4 + 16 + 8 + QFontMetrics(button->font()).horizontalAdvance(button->text()));
        }
        buttons[c.name] = button;
    }

    // The two dialogs come up modally; each is read and closed.
    QString seen;
    auto closeModal = [&seen] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* log = dynamic_cast<CBatchProcessFinishLog*>(modal))
            seen = QStringLiteral("log %1").arg(log->List()->topLevelItemCount());
        else if (dynamic_cast<CBatchProcessFinishPreset*>(modal))
            seen = QStringLiteral("preset");
        // Whatever dialog is up gets closed, even one of an unexpected type; otherwise the click
        // that opened it would not return and the test would hang.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    };
    // Queued before the click, because the click returns only once the dialog has closed. The
    // timer fires inside the dialog's own event loop.
    QTimer::singleShot(0, closeModal);
    QTest::mouseClick(buttons["viewLogButton"], Qt::LeftButton);
    EXPECT_EQ(seen, QStringLiteral("log 1"));
    QTimer::singleShot(0, closeModal);
    QTest::mouseClick(buttons["saveProfileButton"], Qt::LeftButton);
    EXPECT_EQ(seen, QStringLiteral("preset"));

    // Emptied first, so that the text found afterwards can only come from this click.
    QApplication::clipboard()->clear();
    QTest::mouseClick(buttons["copyHtmlButton"], Qt::LeftButton);
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_TRUE(mime->html().contains(QStringLiteral("file:///out/a.jpg")));

    QStringList shown;
    // Also keeps the test from calling a real file manager.
    batchwizard::SetShowItemsCall([&](const QStringList& uris) {
        shown = uris;
        return true;
    });
    QTest::mouseClick(buttons["showOutputButton"], Qt::LeftButton);
    EXPECT_EQ(shown, QStringList{QStringLiteral("file:///out/a.jpg")});
}

} // namespace

namespace {

// Works on a wizard that looks as if its run had ended, to check that managing profiles afterwards
// does not lose the run's records and log. Finished needs the files added and the wizard prepared
// beforehand.
class FinishPresetTest : public batchtest::BatchWizardTest {
protected:
    /// A finished run of two files over the loaded profile.
    void Finished()
    {
        CBatchOutputOption& o = wizard->Context().Profile().OutputOption;
        for (int i = 0; i < entries.GetCount(); ++i) {
            const CString source(entries.GetAt(i)->GetPath());
            o.AddRecord(source);
            o.SetRecordStatus(source, 0);
            // The output is named after the position in the list: entry 0 gives /out/a.jpg and
            // entry 1 gives /out/b.jpg.
            o.SetRecordOutput(source, CString(u"/out/" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u".jpg"));
        }
        o.AddLogRow(CString(u"Warning"), CString(u"a.jpg"), CString(u"Save"), CString(u"exists"));
    }
};

TEST_F(FinishPresetTest, DeletingAnotherProfileKeepsTheRun)
{
    AddFiles(2);
    SaveProfile(u"Current", [](BatchProfile& p) { p.Sepia.Activated = 1; });
    SaveProfile(u"Other");
    // Written before Prepare so that, of the two saved profiles, the wizard starts with this one;
    // the assertion on the dialog's list depends on it.
    batchwizard::WriteLastUsedProfile(CString(u"Current"));
    Prepare();
    Finished();
    // Kept to compare addresses: deleting another profile must leave the same object in place, not
    // load an equal one.
    const BatchProfile* before = &wizard->Context().Profile();
    CBatchProcessFinishPreset dialog(wizard->Context());
    ASSERT_EQ(dialog.ProfileList()->currentText(), QStringLiteral("Current"));
    dialog.ProfileList()->setCurrentIndex(dialog.ProfileList()->findText(QStringLiteral("Other")));
    // The answer has to be waiting before the call, since the question is asked and answered
    // within DeleteSelected.
    prompts.QueueAnswer(IDYES);
    dialog.DeleteSelected();
    EXPECT_FALSE(std::filesystem::exists(Profiles() / "Other.xml"));
    EXPECT_EQ(&wizard->Context().Profile(), before) << "the run's settings stay";
    EXPECT_EQ(wizard->Context().Profile().ProfileName, CString(u"Current.xml"));
    EXPECT_EQ(wizard->Context().Profile().OutputOption.GetRecordCount(), 2u);
    // The page counts again from the records, so this shows that they are still usable after the
    // deletion and not merely present.
    wizard->FinishPage()->OnSetActive();
    EXPECT_EQ(wizard->FinishPage()->succeeded, 2);

    // Its own file gone, the settings fall back, and still the run's records and rows stay.
    dialog.ProfileList()->setCurrentIndex(dialog.ProfileList()->findText(QStringLiteral("Current")));
    prompts.QueueAnswer(IDYES);
    dialog.DeleteSelected();
    // An empty name marks settings that belong to no saved profile.
    EXPECT_TRUE(wizard->Context().Profile().ProfileName.IsEmpty());
    EXPECT_EQ(wizard->Context().Profile().OutputOption.GetRecordCount(), 2u);
    EXPECT_EQ(wizard->Context().Profile().OutputOption.GetLog().size(), 1u);
    // Both profiles are gone, so there is nothing left to delete.
    EXPECT_FALSE(dialog.DeleteButton()->isEnabled());
}

TEST_F(FinishPresetTest, SaveAsNewCarriesTheRecordsAndTheLog)
{
    AddFiles(2);
    SaveProfile(u"Foobar");
    Prepare();
    Finished();
    CBatchProcessFinishPreset dialog(wizard->Context());
    struct Case {
        const char16_t* name;
        bool saved;
    };
    // "foobar" is refused because it differs from the saved "Foobar" only in case, while "Fo" is
    // accepted although that name begins with it. "a;b" is refused as well, and comes last to show
    // that a refusal leaves the profile saved just before it in place.
    for (const Case c : {Case{u"foobar", false}, Case{u"Fo", true}, Case{u"a;b", false}}) {
        SCOPED_TRACE(orquil::text::Utf16ToUtf8(c.name));
        // A refusal shows up as a further question and a successful save as none, so the count
        // from before the call tells them apart.
        const auto asked = prompts.Questions().size();
        dialog.askName = [&] { return CString(c.name); };
        dialog.SaveAsNew();
        EXPECT_EQ(prompts.Questions().size() == asked, c.saved);
        // Fetched anew in each round, as saving under a new name changes the current profile.
        const BatchProfile& now = wizard->Context().Profile();
        EXPECT_EQ(now.OutputOption.GetRecordCount(), 2u);
        EXPECT_EQ(now.OutputOption.GetLog().size(), 1u);
    }
    EXPECT_EQ(wizard->Context().Profile().ProfileName, CString(u"Fo.xml"));
    EXPECT_EQ(dialog.ProfileList()->currentText(), QStringLiteral("Fo"));
    EXPECT_EQ(wizard->FinishPage()->OutputPaths(), (std::vector<std::u16string>{u"/out/a.jpg", u"/out/b.jpg"}));
}

TEST(SequenceNumberOptions, LettersAndNumbersTurnIntoEachOther)
{
    orquil::test::EnsureApplication();
    struct Case {
        int start, numbers;
        const char* shown;
    };
    // Letters are digits of base 26 with A as 0: "BB" is 1 * 26 + 1 = 27 and "ZZ" is 25 * 26 + 25
    // = 675. A second value of 1 shows the start as a plain number.
    for (const Case c : {Case{27, 0, "BB"}, Case{0, 0, "A"}, Case{675, 0, "ZZ"}, Case{42, 1, "42"}}) {
        CBatchProcessSequenceNumberOptions dialog(nullptr, c.start, c.numbers);
        EXPECT_EQ(dialog.Field()->text().toStdString(), c.shown);
        EXPECT_EQ(dialog.start, c.start);
    }
    CBatchProcessSequenceNumberOptions dialog(nullptr, 1, 0);
    // Changing the text updates the start at once, without accept: "BA" is 1 * 26 + 0 = 26.
    dialog.Field()->setText(QStringLiteral("BA"));
    EXPECT_EQ(dialog.start, 26);
    // The digit is dropped and the small letters are raised, so the field corrects itself.
    dialog.Field()->setText(QStringLiteral("b1c"));
    EXPECT_EQ(dialog.Field()->text(), QStringLiteral("BC"));

    // Numbers count from 1 and letters from 0, so a switch keeps the place in the sequence rather
    // than the value: 5 is the fifth number, and E, with the value 4, is the fifth letter.
    // Switching back adds the one again.
    CBatchProcessSequenceNumberOptions toggled(nullptr, 5, 1);
    toggled.ChooseLetters();
    EXPECT_EQ(toggled.Field()->text(), QStringLiteral("E"));
    toggled.ChooseNumbers();
    EXPECT_EQ(toggled.Field()->text(), QStringLiteral("5"));
    CBatchProcessSequenceNumberOptions one(nullptr, 1, 1);
    one.ChooseLetters();
    EXPECT_EQ(one.Field()->text(), QStringLiteral("A"));
    // After accept the dialog holds the letter value, 0 for A, together with the letter mode.
    one.accept();
    EXPECT_EQ(one.start, 0);
    EXPECT_EQ(one.numbers, 0);
    // The largest start allowed: a step up leaves it unchanged, and a step down still works.
    CBatchProcessSequenceNumberOptions top(nullptr, 999999999, 1);
    top.Step(1);
    EXPECT_EQ(top.start, 999999999);
    top.Step(-1);
    EXPECT_EQ(top.start, 999999998);

    // A start past five letters is shown and kept whole: the five-letter limit is for typing.
    CBatchProcessSequenceNumberOptions large(nullptr, 20000000, 0);
    EXPECT_EQ(large.Field()->text(), QString::fromStdU16String(FormatLetterNumber(1, 20000000)));
    large.accept();
    EXPECT_EQ(large.start, 20000000);
    CBatchProcessSequenceNumberOptions upper(nullptr, 11881375, 0); // "ZZZZZ"
    // 26 to the fifth power is 11881376, the first value that needs six letters. Stepping has to
    // reach it although typing stops at five.
    upper.Step(1);
    EXPECT_EQ(upper.Field()->text(), QStringLiteral("BAAAAA"));
    EXPECT_EQ(upper.start, 11881376);
    // Six digits and more switch to letters and back whole.
    for (const int value : {123456, 12000001}) {
        CBatchProcessSequenceNumberOptions switched(nullptr, value, 1);
        switched.ChooseLetters();
        EXPECT_EQ(switched.Field()->text(), QString::fromStdU16String(FormatLetterNumber(1, value - 1)));
        switched.ChooseNumbers();
        EXPECT_EQ(switched.Field()->text(), QString::number(value));
    }
}

} // namespace
