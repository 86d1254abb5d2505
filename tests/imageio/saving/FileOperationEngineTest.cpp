// Copy, move, shortcut, delete and rename with companions, over small folder trees.

#include "core/FileCopy.h"
#include "imageio/CFileOperation.h"
#include "imageio/FileOperationHost.h"
#include "imageio/NewFolderAndShortcut.h"
#include "platform/base/Text.h"
#include "platform/window/PromptService.h"
#include "tests/imageio/saving/SavingTestSupport.h"
#include "tests/support/ChildProcesses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace orquil::test;

namespace {

/// What a catalogue keeps of a file.
struct CatalogRecord {
    int rating = 0;
    std::string keywords;
    bool operator==(const CatalogRecord&) const = default;
};

/// A data manager with a catalogue of records by path, and a log of what it was told.
class CataloguedManager : public CFileSystemDataManager, public IFileOperationHost {
public:
    // A path counts as known only when a record stands under exactly that path; whether the file
    // exists plays no part. Tests choose between a catalogued and an unknown target by adding or
    // leaving out a record.
    SaverEntryPtr FindKnownEntry(const std::u16string& path) override
    {
        return records.contains(path) ? GetDirEntryFromPath(path) : nullptr;
    }
    // Every call is logged, but the record goes only when catalog is true. A test can thus tell a
    // file that was merely reported as gone from one whose rating and keywords were dropped too.
    void OnEntryDeleted(const SaverEntryPtr& entry, bool catalog, bool broadcast) override
    {
        deleted.push_back({entry->GetPath(), catalog, broadcast});
        if (catalog)
            records.erase(entry->GetPath());
    }
    // The log pairs the path the entry reports at the time of the call with the new path, while
    // the record is moved by the old path handed in, so the two do not depend on each other.
    void OnEntryRenamed(const SaverEntryPtr& entry, const std::u16string& oldPath, const std::u16string&,
                        const std::u16string& newPath, bool) override
    {
        MoveRecord(oldPath, newPath);
        renamed.emplace_back(entry->GetPath(), newPath);
    }
    // A source without a record changes nothing, so a record already standing at the target stays
    // as it was. Otherwise the target's record is overwritten and the source keeps its own.
    void CopyCatalogRecord(const SaverEntryPtr& source, const std::u16string& target) override
    {
        if (const auto found = records.find(source->GetPath()); found != records.end())
            records[target] = found->second;
    }
    void MoveCatalogRecord(const SaverEntryPtr& source, const std::u16string& target) override
    {
        MoveRecord(source->GetPath(), target);
    }

    struct Deletion {
        std::u16string path;
        bool catalog = false;
        bool broadcast = false;
    };
    std::map<std::u16string, CatalogRecord> records;
    std::vector<Deletion> deleted;
    std::vector<std::pair<std::u16string, std::u16string>> renamed;

private:
    // Nothing happens when no record stands under the old path; a record already under the new
    // path is overwritten. Renames and moves both come through here, so they treat records alike.
    void MoveRecord(const std::u16string& from, const std::u16string& to)
    {
        if (const auto found = records.find(from); found != records.end()) {
            // The insertion may come before the erase because a std::map keeps its iterators valid
            // when an element is added. The old record is read through the iterator here and given
            // up only on the next line.
            records[to] = found->second;
            records.erase(found);
        }
    }
};

/// The background queue as the operations keep it in step.
class RecordingTaskQueue : public IFileOperationTaskQueue {
public:
    // Pauses and resumes are counted rather than kept as a state, so a test can check that a whole
    // run pauses the queue once and resumes it once, and not once for each file.
    void Pause() override { ++pauses; }
    void Resume() override { ++resumes; }
    void CancelTaskForPath(const std::u16string& path) override { cancelled.push_back(path); }
    void CopyTaskToPath(const std::u16string& source, const std::u16string& target) override
    {
        copied.emplace_back(source, target);
    }
    void OnPathChanged(const std::u16string& oldPath, const std::u16string& newPath) override
    {
        changed.emplace_back(oldPath, newPath);
    }
    int pauses = 0;
    int resumes = 0;
    std::vector<std::u16string> cancelled;
    std::vector<std::pair<std::u16string, std::u16string>> copied;
    std::vector<std::pair<std::u16string, std::u16string>> changed;
};

/// The progress call-back's answers: 1 (go on) at every item start, the queue for questions.
struct ProgressScript {
    std::deque<int> answers;
    std::vector<std::pair<int, int>> questions; // state, error code
    // The default of -1 matches no item index, so a script lets every item start unless a test
    // sets this.
    int cancelAtItem = -1;

    // The call-back is a plain function pointer, so this is static and finds its script through
    // the context, which Prepare sets together with it. The script must outlive the run.
    static std::int32_t Answer(FileOperationProgress* progress)
    {
        auto* script = static_cast<ProgressScript*>(progress->context);
        // State 0 only reports progress. A report with no bytes done is taken as the start of an
        // item, and only there can the answer be 0, which cancels; reports from the middle of a
        // file are answered with 1.
        if (progress->state == 0) {
            const bool itemStart = progress->bytesDone == 0;
            return itemStart && static_cast<int>(progress->itemIndex) == script->cancelAtItem ? 0 : 1;
        }
        // The question is noted before an answer is looked up, so questions that meet an empty
        // queue are counted as well. Tests rely on this when they check that exactly one was
        // asked.
        script->questions.emplace_back(progress->state, progress->errorCode);
        // With the queue empty the answer is 1, which keeps the existing file on a name question
        // (state 1) but means repeat on an error question (state 2). A test whose error will not
        // go away therefore queues 3 as its last answer, which lets the error stand instead of
        // trying again.
        if (script->answers.empty())
            return 1;
        const int answer = script->answers.front();
        script->answers.pop_front();
        return answer;
    }
};

/// Fails the first chunk of the listed copies (counted from 1) with EIO.
std::atomic<int> g_copyNumber{0};
std::set<int> g_failingCopies;
// The hook gets the number of bytes already written. Only a call at 0 raises the counter, so later
// chunks of the same copy neither count nor fail, and a retry counts as a new copy. With the list
// {2, 3} the first copy passes, and the second and third stop with EIO before any data is written.
int FailListedCopies(std::uint64_t done)
{
    if (done != 0)
        return 0;
    return g_failingCopies.contains(++g_copyNumber) ? EIO : 0;
}

// Turns the failures on for one scope. The counter, the list and the hook are global, so two of
// these must not overlap: the second would restart the count, and the first to end would switch
// the hook off for both.
class ScopedCopyFailures {
public:
    explicit ScopedCopyFailures(std::set<int> copies)
    {
        // The count starts again for each object, so the numbers in the list are relative to its
        // creation and copies made by an earlier case do not shift them. The hook goes in last,
        // when the counter and the list are ready for it.
        g_copyNumber = 0;
        g_failingCopies = std::move(copies);
        orquil::detail::SetFileCopyWriteHook(FailListedCopies);
    }
    ~ScopedCopyFailures() { orquil::detail::SetFileCopyWriteHook(nullptr); }
};

// A file that is missing or cannot be opened reads as an empty string and raises no error.
// Comparing with a non-empty text therefore also proves that the file exists.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test gets its own temporary folder with "source" and "target" in it, a catalogue that
// starts empty and a recording task queue. The tests build a tree, run one or more operations over
// it, and then compare the disk, the records and the logs.
class FileOperationEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartStandardPlugIns();
        fs::create_directories(Source());
        fs::create_directories(Target());
        // The queue is installed for the whole process while the object belongs to this fixture.
        // The former one is kept and put back in TearDown, which runs before the members are
        // destroyed, so no pointer to a dead queue stays behind.
        m_previousQueue = SetFileOperationTaskQueue(&m_tasks);
    }
    void TearDown() override { SetFileOperationTaskQueue(m_previousQueue); }

    fs::path Source() const { return m_dir.path() / "source"; }
    fs::path Target() const { return m_dir.path() / "target"; }
    // Without a content the file holds its own name, so this helper cannot make an empty file.
    // Missing parent folders are created, which lets tests pass names such as "[Originals]/a.jpg"
    // directly.
    fs::path Make(const fs::path& path, const std::string& content = {})
    {
        fs::create_directories(path.parent_path());
        WriteFile(path, content.empty() ? path.filename().string() : content);
        return path;
    }
    SaverEntryPtr Entry(const fs::path& path) { return m_manager.GetDirEntryFromPath(U16(path)); }
    /// A source "a.txt" and, at its name in the target, a link to an older file elsewhere: that file.
    fs::path SourceOverALinkToAFileElsewhere()
    {
        const fs::path kept = Make(m_dir.path() / "kept" / "a.txt", "old");
        Make(Source() / "a.txt", "new");
        // Tests call this once per pass of a loop, and the pass before leaves a file or a link
        // under this name. It has to go first because create_symlink fails on a taken name; remove
        // takes away the link itself and not the file it leads to.
        fs::remove(Target() / "a.txt");
        fs::create_symlink(kept, Target() / "a.txt");
        return kept;
    }

    /// A set of the kind over the entries, into the target folder, answered by the script.
    void Prepare(CFileOperation& set, FileOperationKind kind, const std::vector<fs::path>& paths,
                 ProgressScript* script = nullptr, const fs::path& destination = {})
    {
        set.kind = kind;
        for (const fs::path& path : paths)
            set.AddEntry(Entry(path));
        // An empty destination stands for the usual target folder. Kinds that work in place, such
        // as rename and delete, get it as well, and their tests do not depend on it.
        set.destination = U16(destination.empty() ? Target() : destination);
        // Without a script no call-back is set. The shortcut tests use this to reach the
        // operation's own question, which then goes to the prompt service.
        if (script != nullptr) {
            set.progressCallback = &ProgressScript::Answer;
            set.callbackContext = script;
        }
    }

    // Declared first among the fixture's members and so destroyed last: the folder outlives the
    // manager and the queue that work on its paths.
    ScopedTempDir m_dir;
    CataloguedManager m_manager;
    RecordingTaskQueue m_tasks;
    IFileOperationTaskQueue* m_previousQueue = nullptr;
};

TEST_F(FileOperationEngineTest, CompanionsTakeTheNewNameOfTheirImage)
{
    // The first case needs CR2 to be known as a RAW type, because only there is the companion
    // expected under the image's name with its extension replaced (IMG_1.xmp). An ordinary image
    // has it appended, as in a.jpg.xmp.
    if (!IsRawFileByExtension(u"x.CR2"))
        GTEST_SKIP() << "no RAW decoder is registered for CR2";
    struct Case {
        std::vector<std::string> files;
        std::string selected;
        std::string newName;
        std::vector<std::string> expected;
    };
    // Each case covers another way of deriving a companion's name: extension replaced, extension
    // appended, and files in subfolders. For a.jpg copied as c.jpg the developed file a.jpg.jpg
    // must become c.jpg.jpg, so the whole image name is exchanged and the last extension stays.
    const Case cases[] = {
        {{"IMG_1.CR2", "IMG_1.xmp"}, "IMG_1.CR2", "Trip.CR2", {"Trip.CR2", "Trip.xmp"}},
        {{"a.jpg", "a.jpg.xmp"}, "a.jpg", "b.jpg", {"b.jpg", "b.jpg.xmp"}},
        {{"a.jpg", "[Originals]/a.jpg", "[Developed]/a.jpg.jpg"},
         "a.jpg",
         "c.jpg",
         {"c.jpg", "[Originals]/c.jpg", "[Developed]/c.jpg.jpg"}},
    };
    for (const Case& c : cases) {
        // Make creates the source folder again with the first file, but the target has to be made
        // by hand, because it must exist before the run. Starting empty also keeps files of an
        // earlier case from satisfying the checks below.
        fs::remove_all(Source());
        fs::remove_all(Target());
        fs::create_directories(Target());
        for (const std::string& name : c.files)
            Make(Source() / name);
        CFileOperation set(&m_manager);
        Prepare(set, FileOperationKind::Copy, {Source() / c.selected});
        set.newName = orquil::text::Utf8ToUtf16(c.newName);
        ASSERT_EQ(set.Execute(), 0) << c.newName;
        for (const std::string& name : c.expected)
            EXPECT_TRUE(fs::exists(Target() / name)) << c.newName << ": " << name;
    }
}

TEST_F(FileOperationEngineTest, RenameCarriesCompanionsAlong)
{
    struct Case {
        std::vector<std::string> files;
        std::string selected;
        std::string newName;
        std::vector<std::string> expected;
        // Files that must still be there under their old name after the rename.
        std::vector<std::string> unchanged;
    };
    const Case cases[] = {
        {{"a.jpg", "a.jpg.xmp", "[Originals]/a.jpg", "[Originals]/a.jpg.xmp", "[Developed]/a.jpg.jpg"},
         "a.jpg",
         "b.jpg",
         {"b.jpg", "b.jpg.xmp", "[Originals]/b.jpg", "[Originals]/b.jpg.xmp", "[Developed]/b.jpg.jpg"},
         {}},
        {{"clip.avi", "clip.thm"}, "clip.avi", "clip2.avi", {"clip2.avi", "clip2.thm"}, {}},
        // The camera's upper-case thumbnail file is found and follows its clip.
        {{"MVI_0001.MOV", "MVI_0001.THM"}, "MVI_0001.MOV", "Trip.MOV", {"Trip.MOV", "Trip.thm"}, {}},
        // Another kind of clip keeps its thumbnail file as it is.
        {{"clip.avi", "clip.thm"}, "clip.avi", "clip2.mov", {"clip2.mov"}, {"clip.thm"}},
        // Only the letter case changes: allowed, no numbered name.
        {{"a.jpg"}, "a.jpg", "A.JPG", {"A.JPG"}, {}},
    };
    for (const Case& c : cases) {
        fs::remove_all(Source());
        for (const std::string& name : c.files)
            Make(Source() / name);
        CFileOperation set(&m_manager);
        Prepare(set, FileOperationKind::Rename, {Source() / c.selected});
        set.newName = orquil::text::Utf8ToUtf16(c.newName);
        ASSERT_EQ(set.Execute(), 0) << c.newName;
        for (const std::string& name : c.expected)
            EXPECT_TRUE(fs::exists(Source() / name)) << c.newName << ": " << name;
        for (const std::string& name : c.unchanged)
            EXPECT_TRUE(fs::exists(Source() / name)) << c.newName << ": " << name;
        // This also holds for the case that changes only the letter case, as long as the file
        // system tells a.jpg from A.JPG. On one that does not, the old name would still be found.
        EXPECT_FALSE(fs::exists(Source() / c.selected)) << c.newName;
    }
}

TEST_F(FileOperationEngineTest, RenameToATakenNameNumbersIt)
{
    Make(Source() / "a.jpg", "mine");
    Make(Source() / "b.jpg", "other");
    m_manager.records[U16(Source() / "a.jpg")] = {4, "beach"};
    CFileOperation set(&m_manager);
    Prepare(set, FileOperationKind::Rename, {Source() / "a.jpg"});
    set.newName = u"b.jpg";
    ASSERT_EQ(set.Execute(), 0);
    // Execute writes the name really used back into newName, so a caller learns it from there. The
    // taken b.jpg gets the number 2 before its extension.
    EXPECT_EQ(set.newName, u"b (2).jpg");
    EXPECT_EQ(ReadText(Source() / "b.jpg"), "other");
    EXPECT_EQ(ReadText(Source() / "b (2).jpg"), "mine");
    // The catalogue record and the queued task follow the file.
    EXPECT_EQ(m_manager.records[U16(Source() / "b (2).jpg")], (CatalogRecord{4, "beach"}));
    ASSERT_EQ(m_tasks.changed.size(), 1u);
    EXPECT_EQ(m_tasks.changed[0].second, U16(Source() / "b (2).jpg"));
}

TEST_F(FileOperationEngineTest, NamesTheTargetCannotTakeAreRefused)
{
    Make(Source() / "a.jpg");
    // One name for each reason to refuse: empty, containing a separator, naming the parent folder,
    // and 256 characters, which is one more than a file name may have on Linux. Only a result
    // other than 0 and an untouched source are required, not a particular code.
    for (const std::u16string& name : {std::u16string(u""), std::u16string(u"x/y.jpg"), std::u16string(u".."),
                                       std::u16string(256, u'n')}) {
        CFileOperation set(&m_manager);
        Prepare(set, FileOperationKind::Rename, {Source() / "a.jpg"});
        set.newName = name;
        EXPECT_NE(set.Execute(), 0) << name.size();
        EXPECT_TRUE(fs::exists(Source() / "a.jpg"));
    }
}

TEST_F(FileOperationEngineTest, ErrorAnswersRepeatSkipOrEnd)
{
    struct Case {
        int answer;
        int result;
        bool firstCopied;
        bool secondCopied;
    };
    // The four answers to an error question. Both -1 and 2 skip the item and leave the result at
    // 0, since the run as a whole was not ended; 0 ends it with -7 before the second file is
    // reached.
    const Case cases[] = {
        {1, 0, true, true},   // repeat: the second try succeeds
        {-1, 0, false, true}, // skip
        {2, 0, false, true},  // skip
        {0, -7, false, false} // end
    };
    Make(Source() / "one.txt");
    Make(Source() / "two.txt");
    for (const Case& c : cases) {
        fs::remove_all(Target());
        fs::create_directories(Target());
        // Only copy number 1 fails. On repeat, one.txt is tried again as number 2 and passes, and
        // two.txt is number 3. After a skip, two.txt itself is number 2 and passes. So one
        // question is asked in every case, which the assertion below relies on.
        ScopedCopyFailures failures({1});
        ProgressScript script;
        script.answers = {c.answer};
        CFileOperation set(&m_manager);
        Prepare(set, FileOperationKind::Copy, {Source() / "one.txt", Source() / "two.txt"}, &script);
        EXPECT_EQ(set.Execute(), c.result) << c.answer;
        ASSERT_EQ(script.questions.size(), 1u) << c.answer;
        // A write that fails with EIO reaches the call-back as state 2 with the code -8.
        EXPECT_EQ(script.questions[0], std::make_pair(2, -8)) << c.answer;
        EXPECT_EQ(fs::exists(Target() / "one.txt"), c.firstCopied) << c.answer;
        EXPECT_EQ(fs::exists(Target() / "two.txt"), c.secondCopied) << c.answer;
    }
}

// Skipping a companion differs from skipping a selected item: there the run goes on and returns 0,
// here it stops and returns -14. An answer of 3 leaves the write error itself, -8, as the result.
TEST_F(FileOperationEngineTest, AFailedCompanionEndsTheRunWithItsCode)
{
    struct Case {
        const char* name;
        int answer;
        int result;
    };
    const Case cases[] = {
        {"the error stands", 3, -8},
        {"skipped", -1, -14},
        {"skipped too", 2, -14},
    };
    Make(Source() / "a.jpg");
    Make(Source() / "a.jpg.xmp");
    Make(Source() / "b.jpg");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Target());
        fs::create_directories(Target());
        // Copies in order: a.jpg, a.jpg.xmp (fails, and again in the quiet retry), b.jpg.
        ScopedCopyFailures failures({2, 3});
        ProgressScript script;
        script.answers = {c.answer};
        CFileOperation set(&m_manager);
        Prepare(set, FileOperationKind::Copy, {Source() / "a.jpg", Source() / "b.jpg"}, &script);
        EXPECT_EQ(set.Execute(), c.result);
        ASSERT_EQ(script.questions.size(), 1u) << "the quiet retry asks nothing";
        EXPECT_TRUE(fs::exists(Target() / "a.jpg")) << "what went before stays";
        EXPECT_FALSE(fs::exists(Target() / "a.jpg.xmp"));
        EXPECT_FALSE(fs::exists(Target() / "b.jpg")) << "the next image is not parted from its companions";
        std::vector<SaverEntryPtr> added;
        // Only what was really completed is listed as added. The image was copied before its
        // companion failed, so it must be reported even though the run ended with an error. Lists
        // the caller does not want are passed as null.
        set.GetResults(false, &added, nullptr, nullptr, nullptr);
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(added[0]->GetPath(), U16(Target() / "a.jpg"));
    }
}

TEST_F(FileOperationEngineTest, AKeptItemIsOfferedAsAnErrorExceptInAMove)
{
    struct Case {
        const char* name;
        FileOperationKind kind;
        std::deque<int> answers;
        bool offered;
    };
    // In the copy, 1 keeps the existing file and 3 then answers the error question that follows
    // with code -1000. The move asks no such second question, so its 3 stays unused. A shortcut
    // has no name question here and comes to the error question at once, so its script holds only
    // 3.
    const Case cases[] = {
        {"copy kept on the name question", FileOperationKind::Copy, {1, 3}, true},
        {"move kept on the name question", FileOperationKind::Move, {1, 3}, false},
        {"shortcut of a taken name among several", FileOperationKind::CreateShortcut, {3}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Source());
        fs::remove_all(Target());
        Make(Source() / "a.jpg", "new");
        Make(Source() / "b.jpg", "new");
        // A shortcut takes the item's name with the extension replaced by .lnk, so that is the
        // name that has to be taken in advance for it.
        Make(Target() / (c.kind == FileOperationKind::CreateShortcut ? "a.lnk" : "a.jpg"), "old");
        ProgressScript script;
        script.answers = c.answers;
        CFileOperation set(&m_manager);
        Prepare(set, c.kind, {Source() / "a.jpg", Source() / "b.jpg"}, &script);
        // The result is 0 even where 3 was the answer: a kept file is offered like an error but
        // does not make the run fail, unlike the write errors in the tests above.
        EXPECT_EQ(set.Execute(), 0);
        const bool offered = std::find(script.questions.begin(), script.questions.end(), std::make_pair(2, -1000)) !=
                             script.questions.end();
        EXPECT_EQ(offered, c.offered);
        EXPECT_TRUE(fs::exists(Target() / (c.kind == FileOperationKind::CreateShortcut ? "b.lnk" : "b.jpg")))
            << "the run goes on";
    }
}

TEST_F(FileOperationEngineTest, FolderIntoItselfIsRefused)
{
    fs::create_directories(m_dir.path() / "A" / "inner");
    fs::create_directories(m_dir.path() / "AB");
    Make(m_dir.path() / "A" / "photo.jpg");
    struct Case {
        fs::path destination;
        int result;
    };
    // AB begins with the same letters as A but is not inside it, so it must be accepted. A
    // comparison of the bare path strings, without regard to where a folder name ends, would
    // refuse it. The folder itself and one nested in it both give -9.
    const Case cases[] = {
        {m_dir.path() / "A", -9},
        {m_dir.path() / "A" / "inner", -9},
        {m_dir.path() / "AB", 0},
    };
    // The order matters: the copies leave A in place, while the last move takes it away. That move
    // also meets the AB/A the copy has made, and still has to return 0.
    for (const FileOperationKind kind : {FileOperationKind::Copy, FileOperationKind::Move}) {
        for (const Case& c : cases) {
            // Once a move has succeeded there is no source left, so a case placed after it would
            // have nothing to work on.
            if (!fs::exists(m_dir.path() / "A"))
                continue;
            CFileOperation set(&m_manager);
            Prepare(set, kind, {m_dir.path() / "A"}, nullptr, c.destination);
            EXPECT_EQ(set.Execute(), c.result) << c.destination;
        }
    }
    EXPECT_TRUE(fs::exists(m_dir.path() / "AB" / "A" / "photo.jpg"));
}

TEST_F(FileOperationEngineTest, TargetPathLimitsAreTheSystems)
{
    // Nested folders that bring the target folder's path to an exact length.
    auto folderOfLength = [&](std::size_t length) {
        fs::path folder = Target();
        // Each round adds 201 characters, a separator and 200 letters, as long as more than that
        // is missing. From a target path of 60 characters to a length of 4093, 20 rounds give
        // 4080, and the last name gets 4093 - 4080 - 1 = 12 letters. No single name exceeds 200,
        // so only the length of the whole path is put to the test.
        while (folder.string().size() + 201 < length)
            folder /= std::string(200, 'd');
        const std::size_t rest = length - folder.string().size() - 1;
        folder /= std::string(rest, 'e');
        fs::create_directories(folder);
        return folder;
    };
    Make(Source() / "f");
    struct Case {
        std::size_t pathLength;
        int result;
    };
    // Linux limits a path to 4096 bytes including the closing null, so 4095 characters are the
    // most that can be used. The source is named with a single letter, and with its separator it
    // takes exactly the two characters left free.
    for (const Case& c : {Case{4095, 0}, Case{4096, -16}}) {
        // The folder leaves room for "/f".
        const fs::path folder = folderOfLength(c.pathLength - 2);
        CFileOperation set(&m_manager);
        Prepare(set, FileOperationKind::Copy, {Source() / "f"}, nullptr, folder);
        EXPECT_EQ(set.Execute(), c.result) << c.pathLength;
        // Checks the helper rather than the operation: were the length off by one, the two cases
        // would no longer stand on either side of the limit.
        EXPECT_EQ((folder / "f").string().size(), c.pathLength);
        // Removing the topmost long folder takes the whole chain with it, so the next length
        // starts again from an empty target.
        fs::remove_all(Target() / std::string(200, 'd'));
    }
    CFileOperation longName(&m_manager);
    Prepare(longName, FileOperationKind::Copy, {Source() / "f"});
    longName.newName = std::u16string(256, u'n');
    EXPECT_EQ(longName.Execute(), -16);
    // The same set is run a second time with only its name changed. 255 characters are accepted
    // where 256 were refused, and a name that is too long gives the same -16 as a path that is too
    // long.
    longName.newName = std::u16string(255, u'n');
    EXPECT_EQ(longName.Execute(), 0);
}

TEST_F(FileOperationEngineTest, CopyOntoItselfGetsACopyName)
{
    Make(Source() / "a.jpg");
    Make(Source() / "a.jpg.xmp");
    // The copies of earlier passes stay, so each pass finds one more name taken: first no number,
    // then (2), then (3). The companion must get the same name as its image each time, or the two
    // would no longer belong together.
    for (const char* expected : {"a - Copy.jpg", "a - Copy (2).jpg", "a - Copy (3).jpg"}) {
        CFileOperation set(&m_manager);
        Prepare(set, FileOperationKind::Copy, {Source() / "a.jpg"}, nullptr, Source());
        ASSERT_EQ(set.Execute(), 0);
        EXPECT_TRUE(fs::exists(Source() / expected)) << expected;
        EXPECT_TRUE(fs::exists(Source() / (std::string(expected) + ".xmp"))) << expected;
    }
}

// The target's record may be touched only once the new content is in place. If it were dropped or
// overwritten before the write, the failure would leave the old picture without its rating and
// keywords. The tracker must stay empty as well, because nothing was replaced.
TEST_F(FileOperationEngineTest, FailedCopyOntoACataloguedFileKeepsItAndItsRecord)
{
    Make(Source() / "a.jpg", "new picture");
    Make(Target() / "a.jpg", "old picture");
    const std::u16string target = U16(Target() / "a.jpg");
    m_manager.records[target] = {5, "harbour;boats"};
    ScopedCopyFailures failures({1});
    ProgressScript script;
    script.answers = {2, 3}; // replace; then let the write error stand
    CFileOperation set(&m_manager);
    Prepare(set, FileOperationKind::Copy, {Source() / "a.jpg"}, &script);
    EXPECT_EQ(set.Execute(), -8);
    EXPECT_EQ(ReadText(Target() / "a.jpg"), "old picture");
    EXPECT_EQ(m_manager.records[target], (CatalogRecord{5, "harbour;boats"}));
    EXPECT_EQ(set.Tracker().GetCount(), 0);
    // No half-written temporary file stays beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(Target()), fs::directory_iterator()), 1);
}

// The two targets differ only in whether the catalogue knows them. The one with a record comes
// back through the tracker of replaced files, the other through the list of changed ones, and
// neither is reported as deleted.
TEST_F(FileOperationEngineTest, ReplacingACataloguedFileListsItAsReplaced)
{
    Make(Source() / "a.jpg", "new picture");
    Make(Source() / "b.jpg", "second");
    Make(Target() / "a.jpg", "old picture");
    Make(Target() / "b.jpg", "unknown to the catalogue");
    m_manager.records[U16(Source() / "a.jpg")] = {2, "source"};
    m_manager.records[U16(Target() / "a.jpg")] = {5, "target"};
    ProgressScript script;
    script.answers = {2, 2};
    CFileOperation set(&m_manager);
    Prepare(set, FileOperationKind::Copy, {Source() / "a.jpg", Source() / "b.jpg"}, &script);
    ASSERT_EQ(set.Execute(), 0);
    EXPECT_EQ(ReadText(Target() / "a.jpg"), "new picture");
    // The replaced file takes over the record of its source, rating 2 in place of 5: the rating
    // and keywords belong to the picture that now stands there.
    EXPECT_EQ(m_manager.records[U16(Target() / "a.jpg")], (CatalogRecord{2, "source"}));
    std::vector<SaverEntryPtr> added, deleted, changed;
    CDirEntryDeletedTracker copy;
    set.GetResults(false, &added, &deleted, &changed, &copy);
    EXPECT_TRUE(deleted.empty());
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0]->GetPath(), U16(Target() / "b.jpg"));
    const SaverEntryPtr replaced = copy.GetFirstReplaced();
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->GetPath(), U16(Target() / "a.jpg"));
    // The tracker is walked with GetFirstReplaced and then GetNextReplaced until a null entry
    // comes back. With one replaced file the second call already ends the walk, and an empty
    // tracker gives null at once.
    EXPECT_FALSE(copy.GetNextReplaced());
    EXPECT_FALSE(CDirEntryDeletedTracker().GetFirstReplaced());
}

TEST_F(FileOperationEngineTest, ConflictAnswersOfCopyAndMove)
{
    struct Case {
        FileOperationKind kind;
        int answer;
        int result;
        std::string targetText;
        bool sourceStays;
    };
    // On a name question 1 keeps the target and 2 replaces it, in both kinds. Only a replacing
    // move removes the source; after keeping or cancelling, the source must still be there.
    const Case cases[] = {
        {FileOperationKind::Copy, 1, 0, "old", true},       // keep the existing file
        {FileOperationKind::Copy, -1, -11, "old", true},    // refused (and the error left to stand)
        {FileOperationKind::Copy, 0, -7, "old", true},      // cancelled
        {FileOperationKind::Copy, 2, 0, "new", true},       // replaced
        {FileOperationKind::Move, 1, 0, "old", true},       // skipped
        {FileOperationKind::Move, 2, 0, "new", false},      // replaced
        {FileOperationKind::Move, 0, -7, "old", true},      // cancelled
    };
    for (const Case& c : cases) {
        // Both files are written anew for each case, since an earlier one may have replaced the
        // target or moved the source away.
        Make(Source() / "a.txt", "new");
        Make(Target() / "a.txt", "old");
        ProgressScript script;
        // The 3 is for the error question that can follow the first one: a refused copy comes back
        // as an error, and letting it stand gives -11. Without it the empty queue would answer 1,
        // which means repeat. Cases that need no second answer leave it unused.
        script.answers = {c.answer, 3};
        CFileOperation set(&m_manager);
        Prepare(set, c.kind, {Source() / "a.txt"}, &script);
        EXPECT_EQ(set.Execute(), c.result) << static_cast<int>(c.kind) << " " << c.answer;
        EXPECT_EQ(ReadText(Target() / "a.txt"), c.targetText) << static_cast<int>(c.kind) << " " << c.answer;
        EXPECT_EQ(fs::exists(Source() / "a.txt"), c.sourceStays) << static_cast<int>(c.kind) << " " << c.answer;
        ASSERT_FALSE(script.questions.empty());
        EXPECT_EQ(script.questions[0].first, 1);
    }
}

TEST_F(FileOperationEngineTest, ACopyOverALinkWritesWhereItLeadsAndAMoveTakesTheLinksName)
{
    for (const FileOperationKind kind : {FileOperationKind::Copy, FileOperationKind::Move}) {
        // The link and the file it leads to are built again for each kind, because the copy
        // changes the content behind the link and the move puts a plain file in place of the link.
        const fs::path kept = SourceOverALinkToAFileElsewhere();
        ProgressScript script;
        script.answers = {2, 3};
        CFileOperation set(&m_manager);
        Prepare(set, kind, {Source() / "a.txt"}, &script);
        const bool copy = kind == FileOperationKind::Copy;
        EXPECT_EQ(set.Execute(), 0) << copy;
        EXPECT_EQ(ReadText(Target() / "a.txt"), "new") << copy;
        // A copy keeps the link and replaces the file it leads to, as cp does; a move renames the
        // file over the link, which leaves the file it led to alone.
        EXPECT_EQ(fs::is_symlink(Target() / "a.txt"), copy) << copy;
        EXPECT_EQ(ReadText(kept), copy ? "new" : "old") << copy;
        // One entry in the folder means that no temporary file was left beside the file the link
        // leads to. The copy writes into that folder, although it is not the one the user chose.
        EXPECT_EQ(std::distance(fs::directory_iterator(kept.parent_path()), fs::directory_iterator()), 1) << copy;
    }
}

TEST_F(FileOperationEngineTest, TheFileACopyWritesThroughALinkIsListedAsReplaced)
{
    for (const bool catalogued : {true, false}) {
        SCOPED_TRACE(catalogued ? "catalogued" : "not catalogued");
        const fs::path kept = SourceOverALinkToAFileElsewhere();
        // The results name the file behind the link by its resolved path. Resolving it here as
        // well keeps the comparison true when the temporary folder is itself reached through a
        // link.
        const std::u16string keptPath = U16(fs::canonical(kept));
        m_manager.records.clear();
        if (catalogued)
            m_manager.records[keptPath] = {4, "kept"};
        ProgressScript script;
        script.answers = {2, 3};
        CFileOperation set(&m_manager);
        Prepare(set, FileOperationKind::Copy, {Source() / "a.txt"}, &script);
        ASSERT_EQ(set.Execute(), 0);
        ASSERT_EQ(ReadText(kept), "new");
        std::vector<SaverEntryPtr> added, deleted, changed;
        CDirEntryDeletedTracker copy;
        set.GetResults(false, &added, &deleted, &changed, &copy);
        // The paths are gathered from both the changed list and the tracker, because which of them
        // an entry lands in depends on its having a record. The test asks only that the link's
        // name and the file behind it are both reported.
        std::vector<std::u16string> replaced;
        for (const SaverEntryPtr& entry : changed)
            replaced.push_back(entry->GetPath());
        for (SaverEntryPtr entry = copy.GetFirstReplaced(); entry; entry = copy.GetNextReplaced())
            replaced.push_back(entry->GetPath());
        EXPECT_NE(std::find(replaced.begin(), replaced.end(), keptPath), replaced.end());
        EXPECT_NE(std::find(replaced.begin(), replaced.end(), U16(Target() / "a.txt")), replaced.end());
        // Only the name the copy went to takes the source's record: the file behind the link was
        // never named, so its rating and keywords stay and it is only read again.
        EXPECT_EQ(m_manager.records.contains(keptPath), catalogued);
        if (catalogued) {
            EXPECT_EQ(m_manager.records[keptPath], (CatalogRecord{4, "kept"}));
        }
        EXPECT_FALSE(std::any_of(m_manager.deleted.begin(), m_manager.deleted.end(),
                                 [&](const auto& d) { return d.path == keptPath; }));
        EXPECT_TRUE(deleted.empty());
        // The log belongs to the fixture and would otherwise carry over into the next pass, as the
        // records would if they were not cleared at the top of the loop.
        m_manager.deleted.clear();
    }
}

// Copying from "[Originals]" onto the image it was kept for counts as a restore and differs from
// an ordinary replacing copy in two ways: the source is gone afterwards, and the image is required
// to keep its own record.
TEST_F(FileOperationEngineTest, CopyingAKeptOriginalOntoItsImageRestoresIt)
{
    ScopedDataHome home(m_dir.path() / "home");
    fs::create_directories(Source() / "[Originals]");
    // The two pictures differ in size, so their image data cannot be the same and the comparison
    // after the run shows which of them stands under a.jpg.
    ASSERT_TRUE(WriteJpeg(Source() / "a.jpg", MakePicture(40, 30)));
    ASSERT_TRUE(WriteJpeg(Source() / "[Originals]" / "a.jpg", MakePicture(64, 48)));
    // This has to be read before the run, since the restore uses the kept file up.
    const std::string original = JpegScanData(Source() / "[Originals]" / "a.jpg");
    m_manager.records[U16(Source() / "a.jpg")] = {5, "trip"};
    ProgressScript script;
    script.answers = {2, 3}; // replace, and let any error stand
    CFileOperation set(&m_manager);
    Prepare(set, FileOperationKind::Copy, {Source() / "[Originals]" / "a.jpg"}, &script, Source());
    EXPECT_EQ(set.Execute(), 0);
    EXPECT_EQ(JpegScanData(Source() / "a.jpg"), original) << "the image is its original again";
    EXPECT_FALSE(fs::exists(Source() / "[Originals]" / "a.jpg")) << "the kept copy is used up by the restore";
    EXPECT_EQ(m_manager.records[U16(Source() / "a.jpg")], (CatalogRecord{5, "trip"})) << "the image keeps its record";
    CDirEntryDeletedTracker tracker;
    set.GetResults(false, nullptr, nullptr, nullptr, &tracker);
    const SaverEntryPtr replaced = tracker.GetFirstReplaced();
    ASSERT_TRUE(replaced) << "the image is listed as replaced";
    EXPECT_EQ(replaced->GetPath(), U16(Source() / "a.jpg"));
}

TEST_F(FileOperationEngineTest, MoveTakesCatalogueRecordsCompanionsAndTasksAlong)
{
    Make(Source() / "a.jpg");
    Make(Source() / "a.jpg.xmp");
    Make(Source() / "sub" / "b.jpg");
    m_manager.records[U16(Source() / "a.jpg")] = {3, "x"};
    CFileOperation set(&m_manager);
    Prepare(set, FileOperationKind::Move, {Source() / "a.jpg", Source() / "sub"});
    ASSERT_EQ(set.Execute(), 0);
    for (const char* name : {"a.jpg", "a.jpg.xmp", "sub/b.jpg"}) {
        EXPECT_TRUE(fs::exists(Target() / name)) << name;
        EXPECT_FALSE(fs::exists(Source() / name)) << name;
    }
    EXPECT_EQ(m_manager.records[U16(Target() / "a.jpg")], (CatalogRecord{3, "x"}));
    // The background queue is held once around the whole set and let go once, although several
    // files are moved. A missing resume would leave it standing still after the operation.
    EXPECT_EQ(m_tasks.pauses, 1);
    EXPECT_EQ(m_tasks.resumes, 1);
    // A queued task is found by the path of its file, so the queue must be told old and new path
    // together. Only the pair for a.jpg is looked for; notices for other files are allowed.
    const std::pair<std::u16string, std::u16string> moved{U16(Source() / "a.jpg"), U16(Target() / "a.jpg")};
    EXPECT_NE(std::find(m_tasks.changed.begin(), m_tasks.changed.end(), moved), m_tasks.changed.end());
    std::vector<SaverEntryPtr> added, deleted;
    set.GetResults(false, &added, &deleted, nullptr, nullptr);
    // Two items were selected, yet each list holds three entries.
    EXPECT_EQ(added.size(), 3u);
    EXPECT_EQ(deleted.size(), 3u);
}

/// Removes a file when the item of the index starts (for a file that goes between listing and moving).
struct RemoveAtItemStart {
    std::size_t item = 0;
    fs::path file;
    int questions = 0;

    // Cancels nothing: every report and every question is answered with 1. Questions are only
    // counted, so the test can require that there were none. The file is removed at the item's
    // first report, after the set has been listed but before that item is moved.
    static std::int32_t Answer(FileOperationProgress* progress)
    {
        auto* self = static_cast<RemoveAtItemStart*>(progress->context);
        if (progress->state != 0)
            ++self->questions;
        else if (progress->bytesDone == 0 && progress->itemIndex == self->item)
            fs::remove(self->file);
        return 1;
    }
};

TEST_F(FileOperationEngineTest, ACompanionGoneBeforeItsMoveIsPassedOverAndTheTargetsKept)
{
    for (const bool targetHasOne : {false, true}) {
        fs::remove_all(Target());
        fs::create_directories(Target());
        Make(Source() / "a.jpg");
        Make(Source() / "a.jpg.xmp", "ours");
        if (targetHasOne)
            Make(Target() / "a.jpg.xmp", "theirs");
        // Items are counted from 0 and a companion follows its image, so a.jpg is item 0 and
        // a.jpg.xmp is item 1. The image has already been moved when the companion vanishes.
        RemoveAtItemStart remove{1, Source() / "a.jpg.xmp"};
        CFileOperation set(&m_manager);
        Prepare(set, FileOperationKind::Move, {Source() / "a.jpg"});
        set.progressCallback = &RemoveAtItemStart::Answer;
        set.callbackContext = &remove;
        EXPECT_EQ(set.Execute(), 0) << targetHasOne;
        EXPECT_TRUE(fs::exists(Target() / "a.jpg")) << targetHasOne;
        EXPECT_EQ(remove.questions, 0) << targetHasOne;
        // A companion already at the target must survive. If it were cleared away to make room
        // before the source was known to be there, both would be lost.
        if (targetHasOne)
            EXPECT_EQ(ReadText(Target() / "a.jpg.xmp"), "theirs");
        else
            EXPECT_FALSE(fs::exists(Target() / "a.jpg.xmp"));
    }
}

// Every source is already its own target here. The files must not be treated as taken names or as
// moved, so nothing may appear in the deleted list: a caller acting on it would drop entries that
// still exist.
TEST_F(FileOperationEngineTest, MoveIntoItsOwnFolderKeepsEverything)
{
    Make(Source() / "a.jpg");
    Make(Source() / "b.jpg");
    CFileOperation set(&m_manager);
    Prepare(set, FileOperationKind::Move, {Source() / "a.jpg", Source() / "b.jpg"}, nullptr, Source());
    EXPECT_EQ(set.Execute(), 0);
    std::vector<SaverEntryPtr> deleted;
    set.GetResults(false, nullptr, &deleted, nullptr, nullptr);
    EXPECT_TRUE(deleted.empty());
    EXPECT_TRUE(fs::exists(Source() / "a.jpg"));
}

TEST_F(FileOperationEngineTest, ShortcutsLinkEachItemAndSkipTakenNames)
{
    Make(Source() / "a.jpg");
    Make(Source() / "b.jpg");
    Make(Target() / "a.lnk", "already here");
    CFileOperation set(&m_manager);
    // With several items and no call-back the taken a.lnk is passed over and the run goes on to
    // b.jpg. For a single item the operation asks through the prompt service, as the tests further
    // down show.
    Prepare(set, FileOperationKind::CreateShortcut, {Source() / "a.jpg", Source() / "b.jpg"});
    EXPECT_EQ(set.Execute(), 0);
    EXPECT_EQ(ReadText(Target() / "a.lnk"), "already here");
    ASSERT_TRUE(fs::is_symlink(Target() / "b.lnk"));
    EXPECT_EQ(fs::read_symlink(Target() / "b.lnk"), Source() / "b.jpg");
}

TEST_F(FileOperationEngineTest, AShortcutOfAFolderShortcutLinksTheFolder)
{
    Make(Source() / "album" / "a.jpg");
    fs::create_directory_symlink(Source() / "album", Source() / "album link");
    CFileOperation set(&m_manager);
    Prepare(set, FileOperationKind::CreateShortcut, {Source() / "album link"});
    ASSERT_EQ(set.Execute(), 0);
    ASSERT_EQ(set.CreatedPaths().size(), 1u);
    const fs::path link = orquil::text::Utf16ToUtf8(set.CreatedPaths()[0]);
    ASSERT_TRUE(fs::is_symlink(link));
    // The new link must hold the resolved path of the folder, not that of the link that was
    // selected. The removal below proves it: a link to the old link would lead nowhere after that.
    EXPECT_EQ(fs::read_symlink(link), fs::canonical(Source() / "album"));
    fs::remove(Source() / "album link");
    EXPECT_TRUE(fs::exists(link / "a.jpg")) << "the new link does not hang on the old one";
}

TEST_F(FileOperationEngineTest, AShortcutThatCannotReplaceTheOldOneLeavesItAndItsRecord)
{
    Make(Source() / "a.jpg");
    // A folder of that name cannot be replaced by a link: the write fails after the user said Yes.
    fs::create_directories(Target() / "a.lnk");
    const std::u16string old = U16(Target() / "a.lnk");
    // The record lets the test see the order of steps: it must not be removed when the user agrees
    // to the replacement, but only after the new link is really in place.
    m_manager.records[old] = {4, "kept"};
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scope{&prompts};
    prompts.QueueAnswer(IDYES);
    CFileOperation set(&m_manager);
    Prepare(set, FileOperationKind::CreateShortcut, {Source() / "a.jpg"});
    EXPECT_NE(set.Execute(), 0);
    EXPECT_TRUE(fs::is_directory(Target() / "a.lnk"));
    ASSERT_EQ(m_manager.records.count(old), 1u) << "the old item's catalogue records stay";
    EXPECT_EQ(m_manager.records[old], (CatalogRecord{4, "kept"}));
}

// The operation's own question comes with the progress window hidden first.
TEST_F(FileOperationEngineTest, TheOperationHidesTheProgressWindowBeforeItsOwnQuestion)
{
    Make(Source() / "a.jpg");
    Make(Target() / "a.lnk", "already here");
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scope{&prompts};
    prompts.QueueAnswer(IDNO);
    // Hide is a plain function pointer, so the lambda cannot capture anything and reaches the
    // prompts and the log through static variables.
    static orquil::window::CScriptedPromptService* asked = nullptr;
    static std::vector<std::pair<void*, std::size_t>> hides; // context, questions asked by then
    // The statics outlive the test while the prompts do not, so both are set again on every run,
    // which matters when the test is repeated in one process.
    asked = &prompts;
    hides.clear();
    // Only the address of this variable is used. It stands for the window's context and shows that
    // Hide is given the same pointer that was set on the operation.
    int window = 0;
    CFileOperation set(&m_manager);
    Prepare(set, FileOperationKind::CreateShortcut, {Source() / "a.jpg"});
    set.callbackContext = &window;
    set.appCallbacks.Hide = [](void* context) { hides.emplace_back(context, asked->Questions().size()); };
    set.Execute();
    ASSERT_EQ(prompts.Questions().size(), 1u);
    ASSERT_EQ(hides.size(), 1u);
    EXPECT_EQ(hides[0].first, &window);
    // No question had been asked when Hide was called, so the progress window was out of the way
    // before the prompt came up.
    EXPECT_EQ(hides[0].second, 0u);
    EXPECT_EQ(ReadText(Target() / "a.lnk"), "already here");
}

// Adds scripted answers for the confirmation and a data folder inside the temporary one. Deleted
// files thus land in a Trash the test can look into, not in that of the user running the tests.
class FileOperationDeleteTest : public FileOperationEngineTest {
protected:
    void SetUp() override
    {
        FileOperationEngineTest::SetUp();
        m_home = std::make_unique<ScopedDataHome>(m_dir.path() / "data");
    }
    fs::path Trash() const { return m_dir.path() / "data" / "Trash"; }
    orquil::window::CScriptedPromptService m_prompt;
    // Holds the address of the prompt service above it and so has to be declared after it: members
    // are destroyed in reverse order, and the scope ends before the object it points to.
    orquil::window::CScopedPromptService m_promptScope{&m_prompt};
    std::unique_ptr<ScopedDataHome> m_home;
};

TEST_F(FileOperationDeleteTest, DeleteGoesToTheTrashUnlessNoUndo)
{
    struct Case {
        std::string item;
        bool folder;
        std::uint32_t flags;
        bool inTrash;
    };
    // The flag 0x2 asks for a delete without undo, so the file is gone from the source and must
    // not be in the Trash. The folder case shows that a folder goes there with its contents.
    const Case cases[] = {
        {"photo.jpg", false, 0, true},
        {"album", true, 0, true},
        {"gone.jpg", false, 0x2, false},
    };
    for (const Case& c : cases) {
        const fs::path item = Source() / c.item;
        if (c.folder)
            Make(item / "inside.jpg");
        else
            Make(item);
        // The folder gets a companion too, album.xmp. In every case it must disappear together
        // with its item.
        Make(Source() / (c.item + ".xmp"));
        m_prompt.QueueAnswer(IDYES);
        CFileOperation set(&m_manager);
        Prepare(set, FileOperationKind::Delete, {item});
        set.flags = c.flags;
        EXPECT_EQ(set.Execute(), 0) << c.item;
        EXPECT_FALSE(fs::exists(item)) << c.item;
        EXPECT_FALSE(fs::exists(Source() / (c.item + ".xmp"))) << c.item;
        EXPECT_EQ(fs::exists(Trash() / "files" / c.item), c.inTrash) << c.item;
        if (c.inTrash) {
            // The Trash keeps two parts for each item: the item under "files", and under "info" a
            // note of the same name plus .trashinfo, whose Path line tells where it has to go on a
            // restore.
            const std::string info = ReadText(Trash() / "info" / (c.item + ".trashinfo"));
            EXPECT_NE(info.find("Path=" + item.string() + "\n"), std::string::npos) << info;
        }
        if (c.folder) {
            EXPECT_TRUE(fs::exists(Trash() / "files" / c.item / "inside.jpg"));
        }
    }
    // One question for each of the three runs, although each deletes a companion as well: the
    // confirmation covers the whole set.
    EXPECT_EQ(m_prompt.Questions().size(), 3u);
}

TEST_F(FileOperationDeleteTest, DecliningDeletesNothing)
{
    Make(Source() / "photo.jpg");
    m_prompt.QueueAnswer(IDNO);
    CFileOperation set(&m_manager);
    Prepare(set, FileOperationKind::Delete, {Source() / "photo.jpg"});
    // Declining gives the same -7 as a cancel in the progress call-back, so a caller can treat
    // both alike.
    EXPECT_EQ(set.Execute(), -7);
    EXPECT_TRUE(fs::exists(Source() / "photo.jpg"));
    EXPECT_TRUE(m_manager.deleted.empty());
}

TEST_F(FileOperationDeleteTest, ADeleteThatFailsForOneItemStillRecordsTheOthersThatWent)
{
    // The Trash cannot note where a file of this name came from: its info file's name is too long.
    const std::string tooLong = std::string(246, 'n') + ".jpg";
    Make(Source() / "photo.jpg");
    // The name has 246 + 4 = 250 characters, which the file system accepts. With the 10 of
    // ".trashinfo" it comes to 260, above the limit of 255, so the file can exist but its note
    // cannot be written.
    Make(Source() / tooLong);
    m_prompt.QueueAnswer(IDYES);
    CFileOperation set(&m_manager);
    Prepare(set, FileOperationKind::Delete, {Source() / "photo.jpg", Source() / tooLong});
    // The run is reported as failed although one of its two items went. A caller must therefore
    // not conclude from this code that nothing has changed.
    EXPECT_EQ(set.Execute(), kFileOpFailed);
    EXPECT_TRUE(fs::exists(Source() / tooLong)) << "an item the Trash refused is never removed for good";
    EXPECT_TRUE(fs::exists(Trash() / "files" / "photo.jpg"));
    ASSERT_EQ(m_manager.deleted.size(), 1u) << "the item that went is recorded as gone";
    EXPECT_TRUE(m_manager.deleted[0].broadcast);
}

TEST_F(FileOperationDeleteTest, OnlineItemsAreNeverTakenForLocalFiles)
{
    // The file system would read these paths from its own root; they name items of the service.
    const fs::path online = "//orquil-online-root/u1/Trips";
    struct Case {
        const char* what;
        FileOperationKind kind;
        std::vector<fs::path> items;
        fs::path destination;
    };
    // One online path is enough to refuse the whole set, whether it is an item or the destination,
    // and whether or not local items stand beside it. The mixed delete matters most: its local
    // photo must not go while the online one is refused.
    const Case cases[] = {
        {"delete an online file", FileOperationKind::Delete, {online / "a.jpg"}, {}},
        {"delete a local file with an online one", FileOperationKind::Delete, {Source() / "photo.jpg", online / "a.jpg"},
         {}},
        {"rename an online file", FileOperationKind::Rename, {online / "a.jpg"}, {}},
        {"copy a local file into an online folder", FileOperationKind::Copy, {Source() / "photo.jpg"}, online},
        {"move a local file into the online root", FileOperationKind::Move, {Source() / "photo.jpg"},
         "//orquil-online-root"},
        {"move an online file into a local folder", FileOperationKind::Move, {online / "a.jpg"}, Target()},
        {"link an online file", FileOperationKind::CreateShortcut, {online / "a.jpg"}, Target()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make(Source() / "photo.jpg");
        ProgressScript script;
        CFileOperation set(&m_manager);
        Prepare(set, c.kind, c.items, &script, c.destination);
        // Only the rename needs a name, but setting it for every kind does no harm, as none of
        // these sets may run.
        set.newName = u"b.jpg";
        EXPECT_EQ(set.Execute(), kFileOpNotSupported);
        EXPECT_TRUE(script.questions.empty());
        EXPECT_TRUE(m_prompt.Questions().empty()) << "nothing is asked of a set that is not run";
        EXPECT_TRUE(fs::exists(Source() / "photo.jpg"));
        EXPECT_TRUE(fs::is_empty(Target()));
        EXPECT_TRUE(m_manager.deleted.empty());
        EXPECT_TRUE(m_manager.renamed.empty());
    }
    // No new folder or shortcut is made there either; the refusal is shown.
    std::u16string made;
    EXPECT_EQ(CreateNewFolder(Entry(online), made), 0);
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(CreateNewShortcut(nullptr, Entry(online)), 0);
    // One message for the folder and one for the shortcut. The loop above must have added none,
    // because the count includes everything asked since the test began.
    EXPECT_EQ(m_prompt.Questions().size(), 2u);
    // The same copy with local paths only is run.
    Make(Source() / "photo.jpg");
    // The counterpart to the refusals: the same manager, photo and target work once all paths are
    // local, so the refusals above came from the online paths and not from the setup.
    CFileOperation set(&m_manager);
    Prepare(set, FileOperationKind::Copy, {Source() / "photo.jpg"});
    EXPECT_EQ(set.Execute(), 0);
    EXPECT_TRUE(fs::exists(Target() / "photo.jpg"));
}

constexpr char kReadOnlyDeleteFolder[] = "ORQUIL_READONLY_DELETE_FOLDER";

/// As an ordinary user: deletes photo.jpg of a folder that user may not change. 0 when the delete
/// failed, said so and left the file whole.
int DeleteFromReadOnlyFolder(const fs::path& folder)
{
    // The return values tell the parent what went wrong: 77 when the privileges could not be
    // dropped, 2 when the delete did not report a failure, 3 when the file is missing or changed,
    // and 4 when the manager was told of a deletion that did not happen.
    if (!DropPrivileges())
        return 77;
    orquil::window::CScriptedPromptService prompt;
    orquil::window::CScopedPromptService scope(&prompt);
    prompt.QueueAnswer(IDYES);
    CataloguedManager manager;
    CFileOperation set(&manager);
    set.kind = FileOperationKind::Delete;
    set.AddEntry(manager.GetDirEntryFromPath(U16(folder / "photo.jpg")));
    if (set.Execute() != kFileOpFailed)
        return 2;
    if (ReadText(folder / "photo.jpg") != "keep me")
        return 3;
    return manager.deleted.empty() ? 0 : 4;
}

// The DISABLED_ prefix keeps this out of ordinary runs; the test below starts it by its full name
// in a child process. Giving up privileges cannot be undone for the process, so it must not happen
// in the one that runs the other tests.
TEST(FileOperationDeleteChild, DISABLED_ReadOnlyFolder)
{
    const char* folder = std::getenv(kReadOnlyDeleteFolder);
    if (!folder)
        GTEST_SKIP() << "runs only as a child of the delete tests";
    // _exit does not flush the standard streams, so their text would be lost without this. It also
    // skips the test framework's own ending, and the exit status is exactly the value the helper
    // returned.
    std::fflush(nullptr);
    ::_exit(DeleteFromReadOnlyFolder(folder));
}

TEST_F(FileOperationDeleteTest, AnItemOfAFolderTheUserMayNotChangeStaysAndTheDeleteFails)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to prepare a folder that another user cannot change";
    Make(Source() / "photo.jpg", "keep me");
    // The other user reaches the folder and may make the Trash; only the folder itself is closed.
    fs::create_directories(m_dir.path() / "data");
    // Removing or renaming a file needs write permission on its folder, not on the file. Source is
    // therefore set to 0555 while the way to it is opened with 0755, and the data folder is open
    // to all, so a failure can come only from the closed folder.
    ASSERT_EQ(::chmod(m_dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod((m_dir.path() / "data").c_str(), 0777), 0);
    ASSERT_EQ(::chmod(Source().c_str(), 0555), 0);
    const pid_t child = StartSelfRole({"FileOperationDeleteChild.DISABLED_ReadOnlyFolder",
                                       {kReadOnlyDeleteFolder, "XDG_DATA_HOME="},
                                       {std::string(kReadOnlyDeleteFolder) + "=" + Source().string(),
                                        "XDG_DATA_HOME=" + (m_dir.path() / "data").string()}});
    ASSERT_GT(child, 0);
    // The folder's mode is set back as soon as the child has ended and before any check, so it is
    // restored on the skipping path as well.
    const int status = WaitForExit(child);
    ::chmod(Source().c_str(), 0755);
    if (status == 77)
        GTEST_SKIP() << "cannot drop privileges";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadText(Source() / "photo.jpg"), "keep me");
}

TEST_F(FileOperationDeleteTest, ConfirmationFlagsSilenceTheQuestion)
{
    Make(Source() / "photo.jpg");
    CFileOperation set(&m_manager);
    Prepare(set, FileOperationKind::Delete, {Source() / "photo.jpg"});
    // No answer is queued, since the three flags together must suppress the question altogether.
    // The delete is otherwise a full one: the manager is told once, with both the catalogue and
    // the broadcast mark set.
    set.flags = 0x4 | 0x8 | 0x10;
    EXPECT_EQ(set.Execute(), 0);
    EXPECT_TRUE(m_prompt.Questions().empty());
    ASSERT_EQ(m_manager.deleted.size(), 1u);
    EXPECT_TRUE(m_manager.deleted[0].catalog);
    EXPECT_TRUE(m_manager.deleted[0].broadcast);
}

TEST_F(FileOperationEngineTest, NewFolderTakesTheNextFreeNumber)
{
    fs::create_directories(Source() / "New Folder");
    fs::create_directories(Source() / "New Folder (2)");
    std::u16string made;
    // The result is non-zero on success, unlike Execute, where 0 is success. The path of the new
    // folder comes back in the second argument; the unnumbered name counts as the first, so with
    // (2) taken the next is (3).
    ASSERT_NE(CreateNewFolder(Entry(Source()), made), 0);
    EXPECT_EQ(made, U16(Source() / "New Folder (3)"));
    EXPECT_TRUE(fs::is_directory(Source() / "New Folder (3)"));
}

// The wizard is set as a plain function, so its calls are recorded in a global, which the test has
// to clear before use.
std::vector<std::u16string> g_wizardPaths;
// Records the path and leaves the placeholder as it was given, which the caller takes as a
// cancelled wizard.
void RecordingWizard(HWND, const std::u16string& placeholder)
{
    g_wizardPaths.push_back(placeholder);
}

TEST_F(FileOperationEngineTest, NewShortcutNeverTruncatesAnExistingFile)
{
    Make(Source() / "New Shortcut.lnk", "someone's file");
    g_wizardPaths.clear();
    // The setter hands back the wizard set before. It is put back right after the call, before the
    // checks, so that a failing assertion cannot leave the recording one in place for other tests.
    const NewShortcutWizard previous = SetNewShortcutWizard(&RecordingWizard);
    // Returns non-zero even though the wizard was cancelled and no shortcut remains: the value
    // says that the wizard was run, while the refusal of an online folder gives 0.
    EXPECT_NE(CreateNewShortcut(nullptr, Entry(Source())), 0);
    SetNewShortcutWizard(previous);
    EXPECT_EQ(ReadText(Source() / "New Shortcut.lnk"), "someone's file");
    ASSERT_EQ(g_wizardPaths.size(), 1u);
    EXPECT_EQ(g_wizardPaths[0], U16(Source() / "New Shortcut (2).lnk"));
    // The wizard was cancelled: its empty placeholder went again.
    EXPECT_FALSE(fs::exists(Source() / "New Shortcut (2).lnk"));
}

} // namespace
