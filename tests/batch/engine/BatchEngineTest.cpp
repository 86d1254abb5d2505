// The batch engine's runs over real files: events, outputs, per-file statuses, log rows, the
// existing-output policies and stopping.

#include "batch/engine/BatchEngine.h"
#include "batch/engine/BatchEngineStrings.h"
#include "batch/settings/BatchProfile.h"
#include "tests/batch/BatchFileTestSupport.h"

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

using batchtest::kJpg;

/// Records every event; answers 7 at the chosen one.
class RecordingHost : public IBatchEngineHost {
public:
    // The engine's worker calls this while the test thread may be counting, hence the lock. The
    // event is recorded before the answer is chosen, so the event that stops a run is itself in
    // the list.
    std::intptr_t OnBatchEngineMessage(BatchEngineStatus& status) override
    {
        std::lock_guard guard(m_lock);
        events.push_back(status.event);
        if (status.event == ID_FINAL_IMAGE_AVAILABLE)
            finalFiles.push_back(status.fileIndex);
        return status.event == stopAt ? kBatchEngineStop : 1;
    }
    // Can be called while a run is going on, as it takes the same lock as the recording.
    int Count(std::int32_t code) const
    {
        std::lock_guard guard(m_lock);
        return static_cast<int>(std::count(events.begin(), events.end(), code));
    }

    // Set this before the run starts. Left at 0, it lets the runs here go to their end.
    std::int32_t stopAt = 0;
    // Events in order of arrival. Read the two lists directly only after the run has been joined,
    // since direct access takes no lock.
    std::vector<std::int32_t> events;
    std::vector<int> finalFiles;

private:
    // Mutable so that the const Count can lock it.
    mutable std::mutex m_lock;
};

// Holds one engine and one profile for a test. The engine works on the profile by pointer, so a
// test may change settings between runs without handing them over again, and finds statuses and
// log rows in the profile afterwards.
class BatchEngineTest : public batchtest::BatchFileTest {
protected:
    void SetUp() override
    {
        BatchFileTest::SetUp();
        CBatchOutputOption::SetFormatSource(
            [] { return std::vector<BatchEncoderFormat>{{kJpg, "JPG", "JPEG Image"}}; });
        profile = std::make_unique<BatchProfile>();
        profile->OutputOption.Format = static_cast<int32_t>(kJpg);
        profile->OutputOption.FileNameOption = CBatchOutputOption::KEEP_NAMES;
        engine.SetSettings(profile.get());
    }
    void TearDown() override
    {
        // Joined first, so that no worker is still running when the static format source is taken
        // away.
        engine.Join();
        CBatchOutputOption::SetFormatSource(nullptr);
    }

    // Runs the engine to its end, so that outputs, statuses and events can be read without a race.
    // A failed ASSERT leaves only this helper, not the test that called it.
    void Run(IBatchEngineHost& host)
    {
        engine.StartProcessing(BatchEngine::START, &host);
        ASSERT_TRUE(engine.Join(120000)) << "the worker did not end";
    }

    // With write set to false the entry is added for a path where no file exists, which is how a
    // test gets a missing file. The check inside is an EXPECT because an ASSERT cannot be used in
    // a function that returns a value.
    std::filesystem::path AddFile(const char* name, int width = 40, int height = 20, bool write = true)
    {
        const auto path = Folder() / name;
        if (write) {
            EXPECT_TRUE(WriteImage(path, kJpg, width, height));
        }
        engine.AddEntry(Entry(path));
        return path;
    }

    // Gives -1 for a file without a record, so that it is not mistaken for status 0.
    int StatusOf(const std::filesystem::path& path) const
    {
        return profile->OutputOption.GetRecordStatus(CString(path.u16string())).value_or(-1);
    }

    // Declared before the engine and therefore destroyed after it, as the engine holds a pointer
    // to it.
    std::unique_ptr<BatchProfile> profile;
    BatchEngine engine;
};

TEST_F(BatchEngineTest, RunsTheChainOverThreeFilesOneMissing)
{
    profile->Rotate.Activated = 1;
    profile->Rotate.Option = CBatchProRotate::RIGHT_90;
    profile->Rotate.Angle = 90.0;
    profile->Resize.Activated = 1;
    profile->Resize.type = CBatchProResize::PIXEL_DIMENSIONS;
    profile->Resize.pixelWidth = 50;
    profile->Resize.pixelHeight = 50;
    // The 40 x 20 picture has sides of 2 to 1, so inside 50 x 50 it fills only 50 x 25, or 25 x 50
    // once turned. The bars make up the rest, and without them one side of the output would be 25.
    profile->Resize.aspectHandling = CBatchProResize::ADD_BARS;
    profile->Sepia.Activated = 1;
    profile->OutputOption.DestinationOption = CBatchOutputOption::SPECIFIC_FOLDER;
    profile->OutputOption.SpecificFolder = u"out"; // below the first file's folder
    const auto a = AddFile("a.jpg");
    const auto missing = AddFile("missing.jpg", 40, 20, false);
    const auto c = AddFile("c.jpg");
    RecordingHost host;
    Run(host);

    ASSERT_FALSE(host.events.empty());
    EXPECT_EQ(host.events.front(), ID_ABOUT_TO_START_ENGINE);
    EXPECT_EQ(host.events.back(), ID_ENGINE_STOPPED);
    // The missing file gets its start and end events like the others, but no final image, so
    // finalFiles holds the indexes 0 and 2.
    EXPECT_EQ(host.Count(ID_ABOUT_TO_PROCESS_FILE), 3);
    EXPECT_EQ(host.Count(ID_FILE_PROCESSING_DONE), 3);
    EXPECT_EQ(host.finalFiles, (std::vector<int>{0, 2}));
    // Three active operations on each of the two files that can be decoded make 6. The missing
    // file starts none.
    EXPECT_EQ(host.Count(ID_ABOUT_TO_START_OPERATION), 6);
    EXPECT_EQ(host.Count(ID_ABOUT_TO_STOP_OPERATION), 6);

    for (const char* name : {"a.jpg", "c.jpg"}) {
        const auto decoded = Read(Folder() / "out" / name);
        EXPECT_EQ(decoded.width, 50) << name;
        EXPECT_EQ(decoded.height, 50) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(Folder() / "out" / "missing.jpg"));
    EXPECT_EQ(StatusOf(a), 0);
    EXPECT_EQ(StatusOf(missing), 5);
    EXPECT_EQ(StatusOf(c), 0);

    const CString failed(orquil::lang::LoadString(IDS_BATCH_STATUS_FAILED));
    int missingRows = 0;
    for (const auto& row : profile->OutputOption.GetLog())
        if (row->file == CString(missing.u16string())) {
            EXPECT_EQ(row->status, failed);
            ++missingRows;
        }
    EXPECT_EQ(missingRows, 2) << "logged by the processing and by the saving step";
    EXPECT_TRUE(Leftovers(Folder()).empty());
}

TEST_F(BatchEngineTest, AProfileWithoutOperationsStillConvertsAndWrites)
{
    profile->OutputOption.DestinationOption = CBatchOutputOption::SPECIFIC_FOLDER;
    profile->OutputOption.SpecificFolder = CString((Folder() / "plain").u16string());
    profile->OutputOption.FileNameOption = CBatchOutputOption::BY_TEMPLATE;
    // The three # signs become a number of three digits counted up from TemplateStart, so x.jpg
    // gives IMG_001 and y.jpg IMG_002.
    profile->OutputOption.Template = u"IMG_###";
    profile->OutputOption.TemplateStart = 1;
    AddFile("x.jpg", 30, 10);
    AddFile("y.jpg", 30, 10);
    RecordingHost host;
    Run(host);
    EXPECT_EQ(host.Count(ID_OPERATION_SET_STARTED), 0);
    // Arrives twice in this run of two files, so it does not mark the end of a run;
    // ID_ENGINE_STOPPED does.
    EXPECT_EQ(host.Count(ID_ABOUT_TO_STOP_ENGINE), 2);
    // Named in lower case, as the program's other writers name files, whatever case the format's name has.
    EXPECT_EQ(Read(Folder() / "plain" / "IMG_001.jpg").width, 30);
    EXPECT_EQ(Read(Folder() / "plain" / "IMG_002.jpg").width, 30);
    EXPECT_FALSE(std::filesystem::exists(Folder() / "plain" / "IMG_001.JPG"));
}

TEST_F(BatchEngineTest, ExistingOutputsFollowThePolicy)
{
    struct Case {
        int option;
        const char* expectedNew;  ///< the file written, or null when skipped
        bool originalKept;
    };
    // 7 skips the file, 8 replaces the existing output and 9 keeps it and writes under the next
    // free name, o_2.jpg.
    const Case cases[] = {{7, nullptr, true}, {8, "o.jpg", false}, {9, "o_2.jpg", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        // Each case starts with an empty folder and an empty entry list. Otherwise the o_2.jpg or
        // the entry of an earlier case would change the result.
        std::filesystem::remove_all(Folder());
        std::filesystem::create_directories(Folder() / "out");
        engine.RemoveAll();
        profile->OutputOption.DestinationOption = CBatchOutputOption::SPECIFIC_FOLDER;
        profile->OutputOption.SpecificFolder = CString((Folder() / "out").u16string());
        profile->OutputOption.OutputExistOption = c.option;
        const auto source = AddFile("o.jpg", 64, 32);
        // Plain text instead of a picture, so one comparison tells whether the engine wrote over
        // it.
        std::ofstream(Folder() / "out" / "o.jpg") << "existing";
        RecordingHost host;
        Run(host);
        // Status 4 comes in all three cases, so it says that an output was already there, not what
        // was done about it.
        EXPECT_EQ(StatusOf(source), 4);
        EXPECT_EQ(orquil::test::ReadFile(Folder() / "out" / "o.jpg") == "existing", c.originalKept);
        if (c.expectedNew != nullptr) {
            EXPECT_EQ(Read(Folder() / "out" / c.expectedNew).width, 64);
        }
        EXPECT_TRUE(Leftovers(Folder()).empty());
    }
}

TEST_F(BatchEngineTest, AResultOverItsOwnSourceKeepsTheOriginalFirstOrLeavesTheSource)
{
    for (const bool keeps : {true, false}) {
        SCOPED_TRACE(keeps);
        std::filesystem::remove_all(Folder());
        std::filesystem::create_directories(Folder());
        engine.RemoveAll();
        // Together with KEEP_NAMES from the set-up, this makes the output path the source's own
        // path.
        profile->OutputOption.DestinationOption = CBatchOutputOption::BESIDE_SOURCE;
        profile->OutputOption.OutputExistOption = 8; // replace
        profile->Rotate.Activated = 1;
        profile->Rotate.Option = CBatchProRotate::RIGHT_90;
        profile->Rotate.Angle = 90.0;
        const auto source = AddFile("same.JPG", 40, 20);
        const std::string before = orquil::test::ReadFile(source);
        std::vector<std::u16string> asked;
        // Asked before the source is written over. A true answer lets the engine go on, and false
        // makes it leave the source alone and fail the file.
        engine.SetKeepOriginal([&](const DirEntryRefCountPtr& entry, const CString& path) {
            asked.push_back(path.Str());
            EXPECT_TRUE(entry && entry->GetPath() == path.Str());
            return keeps;
        });
        RecordingHost host;
        Run(host);
        // The callback refers to locals of this round, while the engine lives as long as the
        // fixture, so it has to go before the round ends.
        engine.SetKeepOriginal({});
        EXPECT_EQ(asked, std::vector<std::u16string>{source.u16string()});
        if (keeps) {
            // The source was 40 wide and 20 high, so a width of 20 proves that the turned picture
            // took its place.
            EXPECT_EQ(Read(source).width, 20) << "turned in place";
        } else {
            EXPECT_EQ(orquil::test::ReadFile(source), before) << "the source stays as it was";
            EXPECT_EQ(StatusOf(source), 5);
            bool logged = false;
            // Searches the details for a word, so a new wording of that message has to keep it or
            // this test must change too.
            for (const auto& row : profile->OutputOption.GetLog())
                logged = logged || row->details.Str().find(u"original") != std::u16string::npos;
            EXPECT_TRUE(logged);
        }
        EXPECT_TRUE(Leftovers(Folder()).empty());
    }
}

TEST_F(BatchEngineTest, ARerunDecodesAFileThatChangedSinceTheLastRun)
{
    std::filesystem::create_directories(Folder() / "out");
    profile->OutputOption.DestinationOption = CBatchOutputOption::SPECIFIC_FOLDER;
    profile->OutputOption.SpecificFolder = CString((Folder() / "out").u16string());
    profile->OutputOption.OutputExistOption = 8; // replace
    const auto source = AddFile("r.jpg", 40, 20);
    RecordingHost first;
    Run(first);
    EXPECT_EQ(Read(Folder() / "out" / "r.jpg").width, 40);
    ASSERT_TRUE(WriteImage(source, kJpg, 64, 32));
    RecordingHost second;
    // The entry list stays in the engine after a run, so this run takes the same entry again
    // without a new AddFile.
    Run(second);
    EXPECT_EQ(Read(Folder() / "out" / "r.jpg").width, 64) << "the file as it is now, not the last run's pixels";
}

TEST_F(BatchEngineTest, AnAnswerForAllLaterFilesHoldsInTheNextRun)
{
    std::filesystem::create_directories(Folder() / "out");
    profile->OutputOption.DestinationOption = CBatchOutputOption::SPECIFIC_FOLDER;
    profile->OutputOption.SpecificFolder = CString((Folder() / "out").u16string());
    profile->OutputOption.OutputExistOption = CBatchOutputOption::ASK;
    int asked = 0;
    CString askedText;
    engine.SetOutputExistsQuestion([&](const CString& text, bool& applyToAll) {
        ++asked;
        askedText = text;
        // Asks the engine to use this answer from now on. The count of 1 after two runs shows that
        // the choice is kept beyond the run in which it was given.
        applyToAll = true;
        return 1; // write under a new name
    });
    AddFile("k.jpg");
    std::ofstream(Folder() / "out" / "k.jpg") << "existing";
    RecordingHost first;
    Run(first);
    RecordingHost second;
    Run(second);
    EXPECT_EQ(asked, 1);
    // The question gets the output's name without its ending, followed by a line break.
    EXPECT_EQ(askedText, CString(u"k\n"));
    EXPECT_TRUE(std::filesystem::exists(Folder() / "out" / "k_2.jpg"));
    // The first run finds k.jpg taken and writes k_2.jpg; the second finds both taken and writes
    // k_3.jpg.
    EXPECT_TRUE(std::filesystem::exists(Folder() / "out" / "k_3.jpg"));
    EXPECT_EQ(orquil::test::ReadFile(Folder() / "out" / "k.jpg"), "existing");
}

TEST_F(BatchEngineTest, AnswerSevenStopsAfterTheStep)
{
    profile->Sepia.Activated = 1;
    AddFile("s1.jpg");
    AddFile("s2.jpg");
    RecordingHost host;
    host.stopAt = ID_FINAL_IMAGE_AVAILABLE;
    Run(host);
    // The stop comes at the final image of s1.jpg, so s2.jpg is never begun. After a stop, neither
    // the file's end event nor the engine's is sent.
    EXPECT_EQ(host.Count(ID_ABOUT_TO_PROCESS_FILE), 1);
    EXPECT_EQ(host.Count(ID_ENGINE_STOPPED), 0);
    EXPECT_EQ(host.Count(ID_FILE_PROCESSING_DONE), 0);
    EXPECT_FALSE(engine.IsRunning());
}

/// Holds the first message until the engine, starting a second run, waits for the first.
class GatedHost : public RecordingHost {
public:
    std::intptr_t OnBatchEngineMessage(BatchEngineStatus& status) override
    {
        {
            std::unique_lock lock(gate);
            entered = true;
            changed.notify_all();
            // The wait is limited, so a test that never opens the gate fails instead of hanging.
            // Once open is set, later messages pass straight through.
            changed.wait_for(lock, std::chrono::minutes(2), [this] { return open; });
        }
        // Called after the gate's lock is released, so the two mutexes are never held together.
        return RecordingHost::OnBatchEngineMessage(status);
    }
    void Open()
    {
        std::lock_guard lock(gate);
        open = true;
        changed.notify_all();
    }
    // True once the worker has delivered its first message, even if that happened before this
    // call; false after two minutes without one.
    bool WaitEntered()
    {
        std::unique_lock lock(gate);
        return changed.wait_for(lock, std::chrono::minutes(2), [this] { return entered; });
    }

    std::mutex gate;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;
};

TEST_F(BatchEngineTest, ASecondRunJoinsTheFirst)
{
    AddFile("j1.jpg");
    AddFile("j2.jpg");
    GatedHost first;
    engine.StartProcessing(BatchEngine::START, &first);
    ASSERT_TRUE(first.WaitEntered());
    // The pump runs while the second StartProcessing waits for the first worker. Opening the gate
    // only there makes sure that the first run is still alive when the second is asked for.
    engine.SetWaitPump([&first] { first.Open(); });
    RecordingHost second;
    engine.StartProcessing(BatchEngine::START, &second);
    ASSERT_TRUE(engine.Join(120000));
    // The first worker saw its quit request and ended before the second began.
    EXPECT_EQ(first.Count(ID_ENGINE_STOPPED), 0);
    // The first message may come before any file is begun, so 0 and 1 are both right; a second
    // file would mean that the quit request was missed.
    EXPECT_LE(first.Count(ID_ABOUT_TO_PROCESS_FILE), 1);
    EXPECT_EQ(second.Count(ID_ENGINE_STOPPED), 1);
    EXPECT_EQ(second.Count(ID_FILE_PROCESSING_DONE), 2);
    // The pump refers to the local host first, so it is removed before that host goes out of
    // scope.
    engine.SetWaitPump(nullptr);
}

TEST_F(BatchEngineTest, RunnerTableKeepsNoiseRemovalBeforeSharpness)
{
    // GetRunner takes a position in the table and GetRunnerForOperation an operation's number.
    // Positions 8 and 9 fix the order in which the two operations stand.
    EXPECT_EQ(engine.GetRunner(8), engine.GetRunnerForOperation(BatchProfile::NOISE_REMOVAL));
    EXPECT_EQ(engine.GetRunner(9), engine.GetRunnerForOperation(BatchProfile::SHARPNESS));
    EXPECT_EQ(engine.GetRunner(13), nullptr);
    // An unknown operation number still gives a runner, unlike a position such as 13, which gives
    // null.
    EXPECT_NE(engine.GetRunnerForOperation(-1), nullptr);
    // No entries were added here, so any index is out of range and gives an empty pointer.
    EXPECT_EQ(engine.GetEntry(5), DirEntryRefCountPtr());
    EXPECT_EQ(engine.GetCurrentFileIndex(), -1);
}

} // namespace
