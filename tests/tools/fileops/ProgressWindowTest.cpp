// The file operation progress window: the items left, free names for conflicts, the standing
// answers, the replace-file answers and the Abort, Retry and Ignore question of a failed step.

#include "tools/fileops/CFileOperationProgressWnd.h"

#include "imageio/CFileOperation.h"
#include "imageio/SaverServices.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestApplication.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

using orquil::window::CScopedPromptService;
using orquil::window::CScriptedPromptService;

// The fixture builds its paths as UTF-8 strings, while entries, targets and expected names are
// UTF-16, so each path passes through here.
std::u16string ToU16(const std::string& s) { return orquil::text::Utf8ToUtf16(s); }

/// A source entry: only its path and parent are asked.
class PathEntry : public ISaverEntry {
public:
    // With the default null parent the entry is the top of its chain, as m_folder is. The parent
    // is shared, so a source keeps its folder alive.
    explicit PathEntry(std::u16string path, SaverEntryPtr parent = nullptr) : m_path(std::move(path)), m_parent(std::move(parent)) {}
    std::u16string GetPath() override { return m_path; }
    SaverEntryPtr GetParent() override { return m_parent; }
    ISaverDataManager* GetDataManager() override { return nullptr; }
    bool Exists() override { return true; }
    bool IsRawFile() override { return false; }
    bool CanEncode() override { return false; }
    bool IsFolder() override { return false; }
    bool IsFileSystemFolder() override { return false; }
    std::u16string GetDevelopSettings() override { return {}; }
    int SetDevelopSettings(const std::u16string&, void*, int) override { return 0; }
    int SetHasOriginal(int, int) override { return 0; }
    bool GetHasDevelopedVersion() override { return false; }
    void SetHasDevelopedVersion(bool) override {}
    bool GetMetadataText(int, std::u16string&) override { return false; }
    int CreateFolder(const std::u16string&, bool&) override { return 0; }
    void SetHiddenAttribute(bool, int) override {}
    bool IsExcludedFolder() override { return false; }
    void SetExcludedFolder() override {}
    std::unique_ptr<ISaverDocument> OpenImage() override { return nullptr; }

private:
    std::u16string m_path;
    SaverEntryPtr m_parent;
};

/// An entry of a data manager that has a private folder: a title, a storage folder, entries
/// compared by identity.
class ManagedEntry : public PathEntry {
public:
    // An empty title makes GetTitle fall back to GetName, so containers and ordinary folders show
    // their own name. The data manager is a plain pointer that is not owned and has to outlive the
    // entry's use.
    ManagedEntry(std::u16string path, SaverEntryPtr parent, ISaverDataManager* data, std::u16string title = {})
        : PathEntry(std::move(path), std::move(parent)), m_data(data), m_title(std::move(title))
    {
    }
    ISaverDataManager* GetDataManager() override { return m_data; }
    std::u16string GetTitle() override { return m_title.empty() ? GetName() : m_title; }
    // Two entries with equal paths still count as different. A test has to hand the very same
    // object to m_storage and to a container's parent for them to match.
    bool IsSameEntry(const SaverEntryPtr& other) override { return other.get() == this; }
    SaverEntryPtr GetPrivateStorageFolder() override { return m_storage; }
    // Set by the test: the open storage folder, or null while the private folder is closed.
    SaverEntryPtr m_storage;

private:
    ISaverDataManager* m_data;
    std::u16string m_title;
};

// Answers just the question for the private folder's root. Path lookups find nothing, so whatever
// the window shows has to come from the entries and their parents.
class PrivateFolderData : public ISaverDataManager {
public:
    SaverEntryPtr GetDirEntryFromPath(const std::u16string&) override { return nullptr; }
    int ListFolderByPath(const std::u16string&, std::vector<SaverEntryPtr>&) override { return 0; }
    SaverEntryPtr GetPrivateFolderRootEntry() override { return m_root; }
    ISaverCallbacks& Callbacks() override { return m_callbacks; }
    // Null until a test sets it. The root entry points back to this object with a plain pointer,
    // so the two do not keep each other alive.
    SaverEntryPtr m_root;

private:
    ISaverCallbacks m_callbacks;
};

class ProgressWindowTest : public ::testing::Test {
protected:
    // The application has to exist before a widget is made, and the bundle has to be loaded before
    // texts are compared. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        ASSERT_TRUE(m_dir.isValid());
        m_dest = m_dir.path().toStdString() + "/dest";
        std::filesystem::create_directories(m_dest);
        std::filesystem::create_directories(m_dir.path().toStdString() + "/src");
        // Each name exists both in src and in dest, so copying any of the three is a conflict. The
        // tests compare names and answers, not the contents.
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
            std::ofstream(m_dest + "/" + name) << "old";
            std::ofstream(m_dir.path().toStdString() + "/src/" + name) << "new";
        }
        m_folder = std::make_shared<PathEntry>(ToU16(m_dir.path().toStdString() + "/src"));
    }
    // The dialog is static and outlasts a single window, and the tests install lambdas that
    // capture their locals by reference. Clearing it keeps a later test from calling into a stack
    // frame that is gone.
    void TearDown() override { CFileOperationProgressWnd::SetReplaceFileDialog({}); }

    SaverEntryPtr Source(const char* name)
    {
        return std::make_shared<PathEntry>(ToU16(m_dir.path().toStdString() + "/src/" + name), m_folder);
    }

    // Builds the event of a name conflict, state 1. The event keeps a pointer to the caller's
    // target, which starts as the source name and receives the window's choice, so target has to
    // outlive the event.
    FileOperationProgress Conflict(const char* name, std::u16string& target)
    {
        FileOperationProgress event;
        event.state = 1;
        event.entry = Source(name);
        event.destinationText = ToU16(m_dest);
        target = ToU16(name);
        event.targetName = &target;
        return event;
    }

    QTemporaryDir m_dir;
    std::string m_dest;
    SaverEntryPtr m_folder;
    CScriptedPromptService m_prompts;
    // Declared after m_prompts so that it is destroyed first: the service is still alive when the
    // scope ends. A test may open a nested scope with its own service.
    CScopedPromptService m_scope{&m_prompts};
};

TEST_F(ProgressWindowTest, FreeNamesCountOnFromTheName)
{
    // With a_2.jpg taken, a.jpg has to move on to a_3.jpg. d_4.jpg already ends in a number, so
    // counting continues from it and gives d_5.jpg, not d_4_2.jpg.
    std::ofstream(m_dest + "/a_2.jpg") << "x";
    std::ofstream(m_dest + "/d_4.jpg") << "x";
    // README is not in the folder and still becomes README_2: the given name itself is never the
    // proposal. A separator of 0 stands for the underscore, the leading dot of .hidden starts no
    // extension, and a separator without a number, as in x_.jpg, counts from 1.
    struct Case {
        const char16_t* name;
        char16_t separator;
        const char16_t* expected;
    } cases[] = {
        {u"a.jpg", u'_', u"a_3.jpg"},  {u"b.jpg", u'_', u"b_2.jpg"},   {u"b.jpg", u'-', u"b-2.jpg"},
        {u"b.jpg", 0, u"b_2.jpg"},     {u"d_4.jpg", u'_', u"d_5.jpg"}, {u"README", u'_', u"README_2"},
        {u".hidden", u'_', u".hidden_2"}, {u"x_.jpg", u'_', u"x_1.jpg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProposeFreeFileName(ToU16(m_dest), c.name, c.separator), c.expected) << orquil::text::Utf16ToUtf8(c.name);
}

TEST_F(ProgressWindowTest, AFolderThatIsNoFolderOnDiskSaysWhichNamesAreTaken)
{
    // As in an archive: the names are its members', and nothing of them is on disk.
    const std::set<std::u16string> members = {u"x.jpg", u"x_2.jpg"};
    // Neither name is on disk in m_dest, so a check of the disk alone would stop at x_2.jpg. Only
    // this predicate can push the proposal on to x_3.jpg.
    const auto taken = [&](const std::u16string& name) { return members.contains(name); };
    EXPECT_EQ(ProposeFreeFileName(ToU16(m_dest), u"x.jpg", u'_', taken), u"x_3.jpg");
    std::u16string proposed;
    std::uint64_t shownSize = 0;
    bool deletes = false;
    // Runs inside OnEvent and records what the window handed over. It answers with KeepName, which
    // leaves the offered free name as the target.
    CFileOperationProgressWnd::SetReplaceFileDialog([&](QWidget*, ReplaceFileQuestion& question) {
        proposed = question.name;
        // The dialog is given the member as its archive lists it, and the archive's delete of it.
        shownSize = question.existingMember ? question.existingMember->size : 0;
        deletes = question.existingMember && question.existingMember->remove && question.existingMember->remove();
        return kReplaceFileKeepName;
    });
    // With 0 the dialog is asked and offered x_3.jpg. With 1 the standing answer takes the same
    // free name silently, so the empty offered text marks that no dialog is expected.
    struct Case {
        DWORD collide;
        const char16_t* offered; // to the dialog; nothing when it is not shown
        const char16_t* target;
    } cases[] = {{0, u"x_3.jpg", u"x_3.jpg"}, {1, u"", u"x_3.jpg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.collide);
        // Cleared for each case, since a name left over from the first would hide that the second
        // showed no dialog.
        proposed.clear();
        CFileOperationProgressWnd window(nullptr, 0, c.collide, u'_');
        std::u16string target;
        FileOperationProgress event = Conflict("x.jpg", target);
        event.nameTaken = taken;
        // A size of 77 and a remove that returns true differ from the reset values 0 and false, so
        // the checks below show whether the dialog really received the member.
        event.existingMember = FileOperationExistingMember{77, 0, [] { return true; }};
        shownSize = 0;
        deletes = false;
        EXPECT_EQ(window.OnEvent(event), 2);
        EXPECT_EQ(proposed, c.offered);
        const bool asked = c.offered[0] != 0;
        EXPECT_EQ(shownSize, asked ? 77u : 0u);
        EXPECT_EQ(deletes, asked);
        EXPECT_EQ(target, c.target) << "keeping both would have replaced the member";
    }
}

TEST_F(ProgressWindowTest, TheStandingAnswerSettlesEveryConflictWithoutADialog)
{
    // The dialog would answer Replace, which matches the second case. Its result alone could not
    // reveal a needless question, so the calls are counted.
    int asked = 0;
    CFileOperationProgressWnd::SetReplaceFileDialog([&](QWidget*, ReplaceFileQuestion&) {
        ++asked;
        return kReplaceFileReplace;
    });
    // 1 takes a free name, 2 keeps the name and goes on, 3 returns -1 to skip the item and leaves
    // the target as it was.
    struct Case {
        DWORD collide;
        int result;
        const char16_t* names[3];
    } cases[] = {
        {1, 2, {u"a_2.jpg", u"b_2.jpg", u"c_2.jpg"}},
        {2, 2, {u"a.jpg", u"b.jpg", u"c.jpg"}},
        {3, -1, {u"a.jpg", u"b.jpg", u"c.jpg"}},
    };
    for (const Case& c : cases) {
        // One window takes all three conflicts of a case, so the answer has to hold beyond the
        // first one.
        CFileOperationProgressWnd window(nullptr, 0, c.collide, u'_');
        const char* sources[] = {"a.jpg", "b.jpg", "c.jpg"};
        for (int i = 0; i < 3; ++i) {
            std::u16string target;
            FileOperationProgress event = Conflict(sources[i], target);
            EXPECT_EQ(window.OnEvent(event), c.result) << c.collide << " " << i;
            EXPECT_EQ(target, c.names[i]) << c.collide << " " << i;
        }
    }
    EXPECT_EQ(asked, 0);
}

TEST_F(ProgressWindowTest, TheReplaceAnswersAndApplyToAll)
{
    // The free name a_2.jpg stays in the target even after Cancel or Skip; Replace puts back a.jpg
    // and Rename sets the typed name. KeepName with apply to all sets ReplacesAll, not RenamesAll.
    // An unknown answer such as 1234 skips this item and sets no standing answer, even with
    // applyToAll.
    struct Case {
        int answer;
        bool applyToAll;
        int result;
        const char16_t* name;
        bool cancelled;
        bool replaceAll;
        bool renameAll;
        bool skipAll;
    } cases[] = {
        {kReplaceFileCancel, false, 0, u"a_2.jpg", true, false, false, false},
        {kReplaceFileReplace, true, 2, u"a.jpg", false, true, false, false},
        {kReplaceFileSkip, true, -1, u"a_2.jpg", false, false, false, true},
        {kReplaceFileRename, true, 2, u"renamed.jpg", false, false, true, false},
        {kReplaceFileKeepName, true, 2, u"a_2.jpg", false, true, false, false},
        {kReplaceFileKeepName, false, 2, u"a_2.jpg", false, false, false, false},
        {1234, true, -1, u"a_2.jpg", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        std::u16string proposed;
        CFileOperationProgressWnd::SetReplaceFileDialog([&](QWidget*, ReplaceFileQuestion& question) {
            proposed = question.name;
            question.applyToAll = c.applyToAll;
            // Done for every answer, but only Rename takes it up, using the last part of the path:
            // renamed.jpg. The other rows show that the edited folder is ignored.
            question.folder += u"/renamed.jpg";
            return c.answer;
        });
        CFileOperationProgressWnd window(nullptr, 1, 0, u'_');
        std::u16string target;
        FileOperationProgress event = Conflict("a.jpg", target);
        EXPECT_EQ(window.OnEvent(event), c.result);
        // The dialog was offered the free name.
        EXPECT_EQ(proposed, u"a_2.jpg");
        EXPECT_EQ(target, c.name);
        EXPECT_EQ(window.IsCancelRequested(), c.cancelled);
        EXPECT_EQ(window.ReplacesAll(), c.replaceAll);
        EXPECT_EQ(window.RenamesAll(), c.renameAll);
        EXPECT_EQ(window.SkipsAll(), c.skipAll);
    }
}

TEST_F(ProgressWindowTest, ProgressCountsTheItemsLeft)
{
    CFileOperationProgressWnd window(nullptr, 1, 0, u'_');
    const char* names[] = {"a.jpg", "b.jpg", "c.jpg"};
    for (int i = 0; i < 3; ++i) {
        FileOperationProgress event;
        event.entry = Source(names[i]);
        // The index counts from zero, so the first of three items shows 3 remaining with the bar
        // at 0, and the last shows 1 remaining with the bar at 2 of 3.
        event.itemIndex = static_cast<std::uint64_t>(i);
        event.itemCount = 3;
        EXPECT_EQ(window.OnEvent(event), 2);
        EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("control3743"))->text().toStdString(),
                  std::to_string(3 - i) + " items remaining");
        auto* items = window.findChild<QProgressBar*>(QStringLiteral("control3744"));
        EXPECT_EQ(items->value(), i);
        EXPECT_EQ(items->maximum(), 3);
        // The text in front of the name is loaded from the bundle, so the check follows its
        // wording. The folder label below shows just the last part of the parent's path.
        EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("control3739"))->text().toStdU16String(),
                  orquil::lang::LoadString(1131) + ToU16(names[i]));
        EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("control3742"))->text().toStdU16String(), u"src");
    }
    // The request only shows at the next event, which returns 0. That event is left empty: the
    // cancel has to be answered without an entry.
    window.RequestCancel();
    FileOperationProgress event;
    EXPECT_EQ(window.OnEvent(event), 0);
}

TEST_F(ProgressWindowTest, AnItemOfThePrivateFolderShowsThePrivateFoldersTitleAsItsFolder)
{
    // Declared before the entries, which hold plain pointers to it, so it is destroyed after these
    // local handles are released.
    PrivateFolderData data;
    auto root = std::make_shared<ManagedEntry>(u"/private", nullptr, &data, u"Private Folder");
    data.m_root = root;
    auto storage = std::make_shared<ManagedEntry>(u"/home/u/data/1", nullptr, &data);
    // A container lies in a storage folder and the shown item lies in the container. The link to
    // the private folder is therefore found at the parent of the item's parent.
    auto container = std::make_shared<ManagedEntry>(u"/home/u/data/1/7.zip", storage, &data);
    auto other = std::make_shared<ManagedEntry>(u"/home/u/data/2", nullptr, &data);
    auto otherContainer = std::make_shared<ManagedEntry>(u"/home/u/data/2/7.zip", other, &data);
    auto home = std::make_shared<ManagedEntry>(u"/home/u", nullptr, &data);
    auto folder = std::make_shared<ManagedEntry>(u"/home/u/pictures", home, &data);
    // With storage open, the parent of 7.zip is the root's storage folder, so the root's title is
    // shown. When closed, or with the parent data/2, nothing matches and the container's own name
    // remains. The ordinary folder has a parent as well, which must not match either.
    struct Case {
        const char* what;
        SaverEntryPtr parent;
        bool open;
        const char16_t* expected;
    } cases[] = {
        {"member of a container of the open storage folder", container, true, u"Private Folder"},
        {"the same while the private folder is closed", container, false, u"7.zip"},
        {"member of a container of another storage folder", otherContainer, true, u"7.zip"},
        {"file of an ordinary folder", folder, true, u"pictures"},
    };
    for (const Case& c : cases) {
        // Opens or closes the private folder for this case. The same object as the container's
        // parent is needed, because entries compare by identity.
        root->m_storage = c.open ? storage : nullptr;
        CFileOperationProgressWnd window(nullptr, 1, 0, u'_');
        FileOperationProgress event;
        event.entry = std::make_shared<ManagedEntry>(c.parent->GetPath() + u"/a.jpg", c.parent, &data);
        event.itemCount = 1;
        EXPECT_EQ(window.OnEvent(event), 2);
        EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("control3742"))->text().toStdU16String(), c.expected) << c.what;
    }
}

TEST_F(ProgressWindowTest, FailedStepsAskAbortRetryOrIgnore)
{
    // A known system code supplies the message, as 5 and 112 do, and error -4 has its own text
    // without one. Code 0, the unknown 99999 and error -3 fall back to the general text. Retry
    // returns 1, Ignore -1 and Abort 0.
    struct Case {
        const char* name;
        int error;
        std::uint32_t system;
        int answer;
        int result;
        const char16_t* message;
    } cases[] = {
        {"access denied, retry", -8, 5, IDRETRY, 1, u"Access is denied."},
        {"in use, ignore", -4, 0, IDIGNORE, -1, u"being used by another process"},
        {"abort", -8, 112, IDABORT, 0, u"not enough space"},
        {"no system code: still asked", -8, 0, IDIGNORE, -1, u"could not be copied"},
        {"an unknown system code: still asked", -8, 99999, IDRETRY, 1, u"could not be copied"},
        {"another error: still asked", -3, 0, IDIGNORE, -1, u"could not be copied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh service for each case, in place of the fixture's, so the count of one question
        // below belongs to this case alone.
        CScriptedPromptService prompts;
        CScopedPromptService scope(&prompts);
        // Queued before the event is sent, since the question is asked and answered within
        // OnEvent.
        prompts.QueueAnswer(c.answer);
        CFileOperationProgressWnd window(nullptr, 0, 0, u'_');
        FileOperationProgress event;
        event.state = 2;
        event.entry = Source("a.jpg");
        event.errorCode = c.error;
        event.systemError = c.system;
        EXPECT_EQ(window.OnEvent(event), c.result);
        const auto questions = prompts.Questions();
        ASSERT_EQ(questions.size(), 1u);
        // Searching backwards from position 0 can only match at the start, so this checks that the
        // message begins with the quoted file name.
        EXPECT_EQ(questions[0].text.rfind(u"\"a.jpg\": ", 0), 0u);
        EXPECT_NE(questions[0].text.find(c.message), std::u16string::npos);
        // The mask leaves only the button set, so the icon and default button bits are free to
        // change.
        EXPECT_EQ(questions[0].type & MB_TYPEMASK, MB_ABORTRETRYIGNORE);
        EXPECT_EQ(window.IsCancelRequested(), c.answer == IDABORT);
    }
}

TEST_F(ProgressWindowTest, AnItemKeptWhereItWasAsksNothingAndIsSkipped)
{
    CScriptedPromptService prompts;
    CScopedPromptService scope(&prompts);
    CFileOperationProgressWnd window(nullptr, 0, 0, u'_');
    FileOperationProgress event;
    event.state = 2;
    event.entry = Source("a.jpg");
    // This code alone sets the event apart from the failed steps above: no question is asked, no
    // answer is queued, and the result is 2 rather than the -1 of an ignored failure.
    event.errorCode = kFileOpKept;
    EXPECT_EQ(window.OnEvent(event), 2);
    EXPECT_TRUE(prompts.Questions().empty());
    EXPECT_FALSE(window.IsCancelRequested());
}

TEST_F(ProgressWindowTest, TheWindowComesWithTheRunAndGoesAtItsEnd)
{
    CFileOperation set;
    // The kind is set before AttachTo and Begin because it decides whether a window is made at
    // all; the rename run at the end gets none.
    set.kind = FileOperationKind::Move;
    CFileOperationProgressWnd::AttachTo(set);
    ASSERT_NE(set.appCallbacks.Begin, nullptr);
    // Attaching only fills in the callbacks. The window is made by Begin, which stores it as the
    // context that Hide and End are given later.
    EXPECT_EQ(set.callbackContext, nullptr);
    set.appCallbacks.Begin(nullptr, &set, nullptr, nullptr);
    ASSERT_NE(set.callbackContext, nullptr);
    auto* window = static_cast<CFileOperationProgressWnd*>(set.callbackContext);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle().toStdU16String(), orquil::lang::LoadString(1136));

    // A message of the operation's own hides the window; the timer shows it again.
    ASSERT_NE(set.appCallbacks.Hide, nullptr);
    set.appCallbacks.Hide(set.callbackContext);
    EXPECT_FALSE(window->isVisible());
    QElapsedTimer waited;
    waited.start();
    // The timer can only fire while events are processed, so a plain sleep would never bring the
    // window back. The limit of 3000 ms lets the test fail instead of hanging.
    while (!window->isVisible() && waited.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(window->isVisible());
    // A run without a window has a null context, so Hide has to accept null.
    set.appCallbacks.Hide(nullptr);
    set.appCallbacks.End(set.callbackContext);

    CFileOperation rename;
    rename.kind = FileOperationKind::Rename;
    CFileOperationProgressWnd::AttachTo(rename);
    // Begin can still be called for a rename, but it leaves both the context and the progress
    // callback null, so no window follows the run.
    rename.appCallbacks.Begin(nullptr, &rename, nullptr, nullptr);
    EXPECT_EQ(rename.callbackContext, nullptr);
    EXPECT_EQ(rename.progressCallback, nullptr);
}

} // namespace
