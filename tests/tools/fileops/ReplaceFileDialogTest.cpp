// The replace-file dialog: how two files of one name are told apart, and its answers (rename with
// its checks, a free name for all further files, deleting one of the two, replace and skip).

#include "tools/fileops/ReplaceFileDlg.h"

#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestApplication.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

using orquil::window::CScopedPromptService;
using orquil::window::CScriptedPromptService;

// Paths are built as UTF-8 std::string because the fixture also hands them to std::filesystem and
// std::ofstream; the dialog's question and facts take UTF-16, so each path crosses over here.
std::u16string Wide(const std::string& s) { return orquil::text::Utf8ToUtf16(s); }
std::string Narrow(const std::u16string& s) { return orquil::text::Utf16ToUtf8(s); }

// Facts made by hand, so the comparison can be tried without a file on disk. The times are plain
// numbers whose order alone matters: 9 is newer than 5.
ReplaceFileFacts File(std::uint64_t size, std::int64_t modified)
{
    ReplaceFileFacts facts;
    facts.exists = true;
    facts.size = size;
    facts.modified = modified;
    return facts;
}

// Both pictures of a row get the same time, 1000, so a date can never be what tells them apart. In
// exif each entry is one page: nullopt is a page without EXIF information, a vector is that page's
// items in order.
ReplaceFileFacts Picture(std::uint64_t size, int width, int height, std::uint32_t format = 1,
                         std::vector<std::optional<std::vector<std::u16string>>> exif = {})
{
    ReplaceFileFacts facts = File(size, 1000);
    facts.picture = true;
    facts.formatCode = format;
    facts.width = width;
    facts.height = height;
    facts.bitsPerPixel = 24;
    // The page count follows the EXIF table, so the two agree: Pages{three, three} gives 2, and no
    // table at all gives one page. It has to be taken before the next line moves exif away.
    facts.pages = exif.empty() ? 1 : static_cast<int>(exif.size());
    facts.exifPages = std::move(exif);
    return facts;
}

// Each test gets a new folder with two files of one name, and message boxes are answered by a
// script, so no test waits for a person.
class ReplaceFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        // The tests look for buttons by their English labels and compare whole English sentences,
        // so the language bundle has to be loaded before a dialog is built.
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        ASSERT_TRUE(m_dir.isValid());
        m_dest = m_dir.path().toStdString() + "/dest";
        m_src = m_dir.path().toStdString() + "/src";
        std::filesystem::create_directories(m_dest);
        std::filesystem::create_directories(m_src);
        // The stream is a temporary that closes at the end of the statement. So the content is on
        // disk before the sizes are read and before the file times are made alike below.
        std::ofstream(m_dest + "/a.jpg") << "old";
        // A second taken name. It serves as a name that a rename must refuse, and it makes a_3.jpg
        // the first free name after a.jpg.
        std::ofstream(m_dest + "/a_2.jpg") << "taken";
        std::ofstream(m_src + "/a.jpg") << "newer and longer";
        // Written one after the other, they may or may not differ in time: they are made alike.
        std::filesystem::last_write_time(m_src + "/a.jpg", std::filesystem::last_write_time(m_dest + "/a.jpg"));
    }
    // The file a.jpg is on its way into a folder that already holds an a.jpg, and a_3.jpg is the
    // name proposed for it. The question is also where the dialog leaves its results, so every run
    // needs a new one.
    ReplaceFileQuestion Question() const
    {
        ReplaceFileQuestion question;
        question.sourcePath = Wide(m_src + "/a.jpg");
        question.folder = Wide(m_dest);
        question.name = u"a_3.jpg";
        return question;
    }
    // With no pictures to load and no question before a delete, a test deals with the buttons
    // alone. Deleted files do not go to the trash, and a test about the confirmation switches
    // confirmDelete back on.
    static ReplaceFileSettings NoPictures()
    {
        ReplaceFileSettings settings;
        settings.showPictures = 0;
        settings.confirmDelete = false;
        settings.useTrash = false;
        return settings;
    }
    /// Runs the dialog and acts on it once it shows.
    int Run(ReplaceFileQuestion& question, const ReplaceFileSettings& settings,
            const std::function<void(ReplaceFileDlg&)>& act)
    {
        ReplaceFileDlg dialog(nullptr, question, settings);
        // A timer of zero cannot fire before an event loop runs, so act is called from inside
        // Run(), with the dialog open. Since Run() blocks, act has to see to it that the dialog
        // ends, by a button or by Answer().
        QTimer::singleShot(0, &dialog, [&] { act(dialog); });
        return dialog.Run(question);
    }

    QTemporaryDir m_dir;
    std::string m_dest;
    std::string m_src;
    CScriptedPromptService m_prompts;
    // Holds a pointer to m_prompts, so it is declared after it: members are built in this order
    // and destroyed in reverse, and the scope ends while the service still exists.
    CScopedPromptService m_scope{&m_prompts};
};

TEST_F(ReplaceFileTest, TheSummarySaysHowTheFilesDifferAndColoursWhatDiffers)
{
    // The colours are COLORREF values, with red in the lowest byte: 0x0000FF is red and 0xFFFF00,
    // green and blue together, is cyan.
    constexpr std::uint32_t kGreen = 0x00FF00, kRed = 0x0000FF, kCyan = 0xFFFF00;
    using Pages = std::vector<std::optional<std::vector<std::u16string>>>;
    // The two tables differ at index 1, which the summary calls item 2, since it counts from 1.
    // Pages are counted the same way.
    const std::vector<std::u16string> three{u"a", u"b", u"c"};
    const std::vector<std::u16string> threeOther{u"a", u"x", u"c"};
    // One row per kind of difference. The flag pictures says whether the picture facts take part:
    // with false, a width of 40 against 80 goes unmentioned. A colour of 0 is expected where the
    // line does not stand out. In these rows an EXIF difference changes the summary but leaves the
    // description at 0, while other dimensions turn it cyan.
    const struct Case {
        const char* what;
        ReplaceFileFacts existing;
        ReplaceFileFacts source;
        bool pictures;
        const char16_t* summary;
        std::uint32_t sizeColour;
        std::uint32_t descriptionColour;
    } cases[] = {
        {"the same size and time", File(10, 5), File(10, 5), false, u"The two files have the same size and date.", 0, 0},
        {"a larger incoming file", File(10, 5), File(20, 5), false, u"The incoming file is larger.", kGreen, 0},
        {"a smaller, older incoming file", File(20, 9), File(10, 5), false,
         u"The files differ in size. The existing file is newer.", kRed, 0},
        {"a newer incoming file", File(10, 5), File(10, 9), false, u"The incoming file is newer.", kRed, 0},
        {"the same picture", Picture(10, 40, 30), Picture(10, 40, 30), true, u"The two pictures look the same.", 0, 0},
        {"pictures not compared when none is shown", Picture(10, 40, 30), Picture(10, 80, 30), false,
         u"The two files have the same size and date.", 0, 0},
        {"a larger incoming picture", Picture(10, 40, 30), Picture(10, 80, 30), true,
         u"The incoming picture is larger.", 0, kCyan},
        {"a smaller picture of another kind", Picture(10, 40, 30, 1), Picture(10, 20, 30, 2), true,
         u"The pictures are of different kinds. The pictures have different dimensions.", 0, kCyan},
        {"EXIF on one side only", Picture(10, 40, 30, 1, Pages{three}), Picture(10, 40, 30, 1, Pages{std::nullopt}),
         true, u"Their EXIF information differs.", 0, 0},
        {"an EXIF item of the first page", Picture(10, 40, 30, 1, Pages{three}),
         Picture(10, 40, 30, 1, Pages{threeOther}), true, u"EXIF item 2 differs.", 0, 0},
        {"an EXIF item of the second page, after the dimensions", Picture(10, 40, 30, 1, Pages{three, three}),
         Picture(10, 50, 30, 1, Pages{three, threeOther}), true,
         u"The incoming picture is larger. EXIF item 2 differs on page 2.", 0, kCyan},
        {"EXIF tables of other lengths on page 2", Picture(10, 40, 30, 1, Pages{three, three}),
         Picture(10, 40, 30, 1, Pages{three, {{u"a"}}}), true, u"Their EXIF information differs on page 2.", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReplaceFileComparison comparison = CompareReplaceFiles(c.existing, c.source, c.pictures);
        // Compared as UTF-8 so that a failure prints readable text instead of UTF-16 code units.
        EXPECT_EQ(Narrow(comparison.summary), Narrow(c.summary));
        EXPECT_EQ(comparison.sizeAndDateColour, c.sizeColour);
        EXPECT_EQ(comparison.descriptionColour, c.descriptionColour);
        // Each file's line starts with its size; a file of known time also gives its date.
        EXPECT_EQ(Narrow(comparison.existingSizeAndDate).rfind(std::to_string(c.existing.size) + " bytes", 0), 0u)
            << Narrow(comparison.existingSizeAndDate);
        // Searching backwards from position 0 can match at the very start and nowhere else, so
        // this is a test for a prefix: a size of 20 must give a line that begins with "20 bytes".
        EXPECT_EQ(Narrow(comparison.sourceSizeAndDate).rfind(std::to_string(c.source.size) + " bytes", 0), 0u);
    }
}

TEST_F(ReplaceFileTest, FactsComeFromTheFilesAndAMissingFileHasNone)
{
    const ReplaceFileFacts existing = ReadReplaceFileFacts(Wide(m_dest + "/a.jpg"), false);
    const ReplaceFileFacts source = ReadReplaceFileFacts(Wide(m_src + "/a.jpg"), false);
    EXPECT_TRUE(existing.exists);
    // The sizes are the lengths of the texts written in SetUp(): "old" has 3 bytes, "newer and
    // longer" has 16.
    EXPECT_EQ(existing.size, 3u);
    EXPECT_EQ(source.size, 16u);
    EXPECT_GT(existing.modified, 0);
    EXPECT_FALSE(ReadReplaceFileFacts(Wide(m_dest + "/none.jpg"), true).exists);
    // A file that is no picture shows none.
    EXPECT_FALSE(ReadReplaceFileFacts(Wide(m_dest + "/a.jpg"), true).picture);

    ReplaceFileQuestion question = Question();
    // The dialog is never shown or run here. Its labels and the name field are filled by the
    // constructor, so they can be read at once.
    ReplaceFileDlg dialog(nullptr, question, NoPictures());
    auto* summary = dialog.findChild<QLabel*>(QStringLiteral("control3759"));
    ASSERT_NE(summary, nullptr);
    // SetUp() gave both files the same time, so 16 bytes against 3 is the one difference left to
    // report, and no sentence about dates may follow.
    EXPECT_EQ(summary->text().toStdString(), "The incoming file is larger.");
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("control3752"))->text().toStdString(), "a.jpg");
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("control3751"))->text().toStdString(), "a_3.jpg");
}

TEST_F(ReplaceFileTest, ARenameIsCheckedBeforeItEndsTheDialog)
{
    // Four names to refuse: an empty one, one with a path separator, the parent folder, and one
    // that is taken in the destination. Each must bring exactly one message.
    const struct Case {
        const char* typed;
        int expectedMessages;
    } refused[] = {{"", 1}, {"b/c.jpg", 1}, {"..", 1}, {"a_2.jpg", 1}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.typed);
        // The service keeps its list of questions over the whole test, so each pass counts from
        // where the last one ended.
        const std::size_t before = m_prompts.Questions().size();
        ReplaceFileQuestion question = Question();
        bool stillOpen = false;
        const int answer = Run(question, NoPictures(), [&](ReplaceFileDlg& dialog) {
            dialog.findChild<QLineEdit*>(QStringLiteral("control3751"))->setText(QString::fromUtf8(c.typed));
            for (QPushButton* button : dialog.findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("Re&name"))
                    button->click();
            // Read straight after the click: a refusal leaves the dialog open for another try. The
            // Answer() that follows ends it, as Run() would otherwise not return.
            stillOpen = dialog.isVisible();
            dialog.Answer(kReplaceFileSkip);
        });
        EXPECT_TRUE(stillOpen) << "a refused name ended the dialog";
        EXPECT_EQ(answer, kReplaceFileSkip);
        EXPECT_EQ(static_cast<int>(m_prompts.Questions().size() - before), c.expectedMessages);
        EXPECT_EQ(Narrow(question.folder), m_dest) << "a refused name changed the destination";
    }

    ReplaceFileQuestion question = Question();
    // No Answer() here: an accepted name has to end the dialog through the button itself.
    const int answer = Run(question, NoPictures(), [&](ReplaceFileDlg& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("control3751"))->setText(QStringLiteral("summer.jpg"));
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Re&name"))
                button->click();
    });
    EXPECT_EQ(answer, kReplaceFileRename);
    // The folder field changes its meaning on a rename. It goes in as the destination folder and
    // comes back as the full path of the new file, which is why the refused names above had to
    // leave it alone.
    EXPECT_EQ(Narrow(question.folder), m_dest + "/summer.jpg");
}

TEST_F(ReplaceFileTest, EnterInANameFieldAnswersWithThatFieldsButtonNotReplace)
{
    // Each name field belongs to a button of its own: 3751 to the rename, 3760 to keeping the
    // name. A null for typed leaves the text that the dialog put there.
    const struct Case {
        const char* field;
        const char* typed;
        int answer;
    } cases[] = {{"control3751", "summer.jpg", kReplaceFileRename}, {"control3760", nullptr, kReplaceFileKeepName}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        ReplaceFileQuestion question = Question();
        const int answer = Run(question, NoPictures(), [&](ReplaceFileDlg& dialog) {
            // Focus takes effect in the active window, so the dialog is made active first, and the
            // events are run afterwards so that the focus change has arrived before the key is
            // sent.
            QApplication::setActiveWindow(&dialog);
            auto* field = dialog.findChild<QLineEdit*>(QString::fromUtf8(c.field));
            ASSERT_NE(field, nullptr);
            field->setFocus();
            QApplication::processEvents();
            if (c.typed)
                field->setText(QString::fromUtf8(c.typed));
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            // Sent through the application, a key press that the field does not accept travels on
            // to its parents, as a real one would. That is how Enter could reach the dialog's
            // default button.
            QApplication::sendEvent(field, &enter);
            // If Enter ended nothing, Cancel lets Run() return, and the check on the answer below
            // reports the failure.
            if (dialog.isVisible())
                dialog.Answer(kReplaceFileCancel);
        });
        EXPECT_EQ(answer, c.answer) << "Enter after typing a name must not replace the existing file";
        if (c.typed)
            EXPECT_EQ(Narrow(question.folder), m_dest + "/summer.jpg");
    }
}

TEST_F(ReplaceFileTest, RenamingAllFurtherFilesTakesTheNextFreeName)
{
    ReplaceFileQuestion question = Question();
    const int answer = Run(question, NoPictures(), [&](ReplaceFileDlg& dialog) {
        // Ticked before the button is pressed, because the box changes what the button does: the
        // name is then worked out by the dialog, and the field for typing one is greyed.
        dialog.findChild<QCheckBox*>(QStringLiteral("control3758"))->setChecked(true);
        EXPECT_FALSE(dialog.findChild<QLineEdit*>(QStringLiteral("control3751"))->isEnabled());
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Re&name"))
                button->click();
    });
    EXPECT_EQ(answer, kReplaceFileRename);
    EXPECT_TRUE(question.applyToAll);
    // In the folder a.jpg and a_2.jpg are taken, so the search ends at a_3.jpg. As with a typed
    // name, the full path comes back in the folder field.
    EXPECT_EQ(Narrow(question.folder), m_dest + "/a_3.jpg");
}

TEST_F(ReplaceFileTest, DeletingOneOfTheTwoSkipsTheFileAndARefusedDeleteKeepsBoth)
{
    for (const bool source : {false, true}) {
        SCOPED_TRACE(source ? "the incoming file" : "the existing file");
        // Both files are written anew on each pass, since the pass before has deleted one of them.
        std::ofstream(m_dest + "/a.jpg") << "old";
        std::ofstream(m_src + "/a.jpg") << "newer and longer";
        ReplaceFileQuestion question = Question();
        ReplaceFileSettings settings = NoPictures();
        settings.confirmDelete = true;
        // The first press is refused at the question, the second is confirmed.
        m_prompts.QueueAnswer(IDNO);
        // Answers are handed out in the order they were queued, so No meets the first press and
        // Yes the second.
        m_prompts.QueueAnswer(IDYES);
        const QString label = source ? QStringLiteral("Delete the &incoming file") : QStringLiteral("Delete the &existing file");
        bool keptAfterNo = false;
        const int answer = Run(question, settings, [&](ReplaceFileDlg& dialog) {
            for (QPushButton* button : dialog.findChildren<QPushButton*>())
                if (button->text() == label) {
                    button->click();
                    // Looked at between the two presses, as the second one deletes a file and ends
                    // the dialog.
                    keptAfterNo = std::filesystem::exists(m_dest + "/a.jpg") && std::filesystem::exists(m_src + "/a.jpg");
                    button->click();
                }
        });
        EXPECT_TRUE(keptAfterNo);
        EXPECT_EQ(answer, kReplaceFileSkip);
        // One file must be gone and the other still there. On the first pass source is false, so
        // the existing file must be missing and the incoming one present; on the second pass it is
        // the other way round.
        EXPECT_EQ(std::filesystem::exists(m_dest + "/a.jpg"), source);
        EXPECT_EQ(std::filesystem::exists(m_src + "/a.jpg"), !source);
    }
}

// An archive member has no file to read or delete: the dialog shows what the archive says of it
// and deletes it through the archive, whose refusal keeps both.
TEST_F(ReplaceFileTest, AnArchiveMemberIsShownAsItsArchiveListsItAndDeletedThroughIt)
{
    // This archive is never created. What the dialog shows of the member therefore has to come
    // from the question, not from the disk.
    const std::string zip = m_dest + "/b.zip";
    const std::int64_t written = 133000000000000000LL; // June 2022, as a file time
    struct Case {
        const char* what;
        bool removes;
        int answer;
    };
    const Case cases[] = {
        {"the archive deletes it", true, kReplaceFileSkip},
        {"the archive refuses", false, kReplaceFileCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReplaceFileQuestion question = Question();
        question.folder = Wide(zip);
        int removeCalls = 0;
        // The member's size, its time, and the call that deletes it and returns whether it went.
        // The call captures this pass's locals by reference, which holds because Run() returns
        // before they go out of scope.
        question.existingMember = FileOperationExistingMember{1234, written, [&] {
                                                                   ++removeCalls;
                                                                   return c.removes;
                                                               }};
        ReplaceFileSettings settings = NoPictures();
        std::string sizeText;
        bool stillOpen = false;
        const int answer = Run(question, settings, [&](ReplaceFileDlg& dialog) {
            sizeText = dialog.findChild<QLabel*>(QStringLiteral("control3755"))->text().toStdString();
            // Queued for the refusal alone. When the delete works no box appears, and an unused
            // answer would be left over for a later question.
            if (!c.removes)
                m_prompts.QueueAnswer(IDOK); // the "could not delete" box
            for (QPushButton* button : dialog.findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("Delete the &existing file"))
                    button->click();
            stillOpen = dialog.isVisible();
            if (stillOpen)
                dialog.Answer(kReplaceFileCancel);
        });
        // The expected text is made by the same comparison from the same size and time, so the
        // test does not fix how a date is written.
        ReplaceFileFacts member;
        member.exists = true;
        member.size = 1234;
        member.modified = written;
        const ReplaceFileFacts none;
        EXPECT_EQ(sizeText, Narrow(CompareReplaceFiles(member, none, false).existingSizeAndDate));
        // Guards the check above: if the member's facts were ignored, the label would show the
        // text for a file that does not exist.
        EXPECT_NE(sizeText, Narrow(CompareReplaceFiles(none, none, false).existingSizeAndDate));
        // One press is one call, also when the archive refuses: the dialog does not try again by
        // itself.
        EXPECT_EQ(removeCalls, 1);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(stillOpen, !c.removes);
        EXPECT_TRUE(std::filesystem::exists(m_src + "/a.jpg"));
    }
}

TEST_F(ReplaceFileTest, TheBasketsQuestionNeverReplacesAndChecksNamesInTheBasket)
{
    // The basket's folder holds "a.jpg" and "b.jpg"; nothing of it is a folder on disk.
    const auto taken = [](const std::u16string& name) { return name == u"a.jpg" || name == u"b.jpg"; };
    const auto press = [](ReplaceFileDlg& dialog, const QString& text) {
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == text)
                button->click();
    };
    // The basket has no folder to look in, so the settings stand in for it: existingPath names the
    // file to show as the existing one, and nameTaken decides which names are in use.
    ReplaceFileSettings settings = NoPictures();
    settings.existingPath = Wide(m_dest + "/a.jpg");
    settings.nameTaken = taken;

    // A refused name brings one message and leaves the proposed a_3.jpg in the question. An
    // accepted one brings none and replaces it.
    const struct Case {
        const char* typed;
        int answer;
        const char* name;
        std::size_t messages;
    } cases[] = {
        {"b.jpg", kReplaceFileSkip, "a_3.jpg", 1},
        {"a:b.jpg", kReplaceFileSkip, "a_3.jpg", 1},
        {"a_2.jpg", kReplaceFileRename, "a_2.jpg", 0}, // taken on disk, free in the basket
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::size_t before = m_prompts.Questions().size();
        ReplaceFileQuestion question = Question();
        question.folder.clear();
        const int answer = Run(question, settings, [&](ReplaceFileDlg& dialog) {
            for (QPushButton* button : dialog.findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("&Replace")) {
                    EXPECT_FALSE(button->isEnabled()) << "the basket never replaces an item";
                }
            // Asks whether the field would show together with the dialog, so it is the field's own
            // hidden state that is tested, not that of the window around it.
            EXPECT_FALSE(dialog.findChild<QLineEdit*>(QStringLiteral("control3760"))->isVisibleTo(&dialog));
            EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("control3752"))->text(), QStringLiteral("a.jpg"));
            dialog.findChild<QLineEdit*>(QStringLiteral("control3751"))->setText(QString::fromUtf8(c.typed));
            press(dialog, QStringLiteral("Re&name"));
            if (dialog.isVisible())
                dialog.Answer(kReplaceFileSkip);
        });
        EXPECT_EQ(answer, c.answer);
        // Without a folder there is no path to return, so the accepted name comes back in the name
        // field, unlike the rename into a folder on disk.
        EXPECT_EQ(Narrow(question.name), c.name);
        EXPECT_EQ(m_prompts.Questions().size() - before, c.messages);
    }
}

} // namespace
