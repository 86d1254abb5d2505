// Missing-entry handling: the answer codes and the questions asked on the way, over a scripted entry
// and scripted prompts, and over a catalogue whose volume leaves and comes back.
#include "shell/services/COrphanHandler.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/EntryServices.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/data/CDataManager.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "tests/filemodel/FakeEntryServices.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Stands in for the entry source, so the handler can be run without a disk or a catalogue. A test
// fills the public fields first, makes one call, and then reads the counters to see which
// questions the handler put to the entry and how often.
class ScriptedOrphanEntry : public IOrphanEntrySource {
public:
    bool hasParent = true;
    std::int32_t kind = kFolderFile;
    std::deque<bool> exists;    // one answer per check; missing when they run out
    std::deque<bool> unmounted; // one answer per question; the last one repeats
    std::int64_t rootId = 0;
    bool hasRecord = false;
    int existsChecks = 0;
    int changedReports = 0;
    bool askedForVolume = false;

    bool TakeParent(bool askForVolume) override
    {
        askedForVolume = askForVolume;
        return hasParent;
    }
    std::int32_t GetParentFolderKind() override { return kind; }
    // Counts the check before it looks at the script, so checks made after the answers ran out are
    // counted too. With {false, true} the file is missing at the first check and back at the
    // second; with an empty script it never turns up.
    bool ExistsNow() override
    {
        ++existsChecks;
        if (exists.empty())
            return false;
        const bool answer = exists.front();
        exists.pop_front();
        return answer;
    }
    // The last answer stays in the queue, so {true} means unmounted for good, while {true, false}
    // means unmounted at the first question and mounted from then on. An empty script means
    // mounted.
    bool IsParentOnUnmountedVolume() override
    {
        if (unmounted.empty())
            return false;
        const bool answer = unmounted.front();
        if (unmounted.size() > 1)
            unmounted.pop_front();
        return answer;
    }
    std::int64_t GetParentFolderRootID() override { return rootId; }
    bool GetFolderRootTexts(std::int64_t id, std::u16string& second, std::u16string& fifth) override
    {
        // The handler must pass on the id it got from GetParentFolderRootID, not one of its own
        // making.
        EXPECT_EQ(id, rootId);
        // Without a record both texts stay as the caller left them, and the false result is the
        // sole sign of it.
        if (!hasRecord)
            return false;
        second = u"5A1E-0C3B";
        fifth = u"Holiday Disc";
        return true;
    }
    std::u16string GetEntryPath() override { return u"/media/photos/beach.jpg"; }
    void OnEntryChanged() override { ++changedReports; }
};

} // namespace

// Runs the handler over a table of scripted entries. By the rows, 0 means there is nothing to
// settle, 1 that the user agreed to update the catalogue, 2 that the file stays missing, and 3
// that its volume is away and was not brought back.
TEST(OrphanHandlerTest, AnswerCodesFollowTheEntryAndTheUsersChoices)
{
    // The captions are compared with strings loaded by number, so the bundle has to be in place
    // before the first row runs.
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANG_DIR "/1033/OrquilVantor7.rcc"));
    struct Row {
        const char* name;
        bool hasParent;
        std::int32_t kind;
        std::deque<bool> exists;
        std::deque<bool> unmounted;
        std::int64_t rootId;
        bool hasRecord;
        int errorOnly, askForVolume;
        std::vector<int> answers;
        int expected;
        std::vector<unsigned> captions; // of the questions asked, in order
        int existsChecks;
        int changedReports;
    };
    // The four rows without a parent or with another folder kind end before the disk is checked.
    // Error-only comes before the volume question, even on an unmounted volume. Take "mounted but
    // the file is gone, No": the first check fails and the volume is away, so 170 is asked and
    // answered OK; the second check fails too, but the volume is now mounted, so 10544 is asked,
    // and No gives 2 after two checks and two questions.
    const Row rows[] = {
        {"no parent", false, kFolderFile, {}, {}, 0, false, 0, 1, {}, 0, {}, 0, 0},
        {"archive folder", true, kFolderArchive, {}, {}, 0, false, 0, 1, {}, 0, {}, 0, 0},
        {"offline disc folder", true, kFolderOfflineDisc, {}, {}, 0, false, 0, 1, {}, 0, {}, 0, 0},
        {"private archive folder", true, kFolderPrivateArchive, {}, {}, 0, false, 0, 1, {}, 0, {}, 0, 0},
        {"present", true, kFolderFile, {true}, {}, 0, false, 0, 1, {}, 0, {}, 1, 0},
        {"error only", true, kFolderFile, {}, {}, 0, false, 1, 1, {IDOK}, 2, {10544}, 1, 0},
        {"error only on an unmounted volume", true, kFolderFile, {}, {true}, 7, true, 1, 1, {IDOK}, 2, {10544}, 1, 0},
        {"unmounted, may not ask", true, kFolderFile, {}, {true}, 7, true, 0, 0, {}, 3, {}, 1, 0},
        {"unmounted without a root", true, kFolderFile, {}, {true}, 0, false, 0, 1, {}, 2, {}, 1, 0},
        {"unmounted without a root record", true, kFolderFile, {}, {true}, 7, false, 0, 1, {}, 2, {}, 1, 0},
        {"insert cancelled", true, kFolderFile, {}, {true}, 7, true, 0, 1, {IDCANCEL}, 3, {170}, 1, 0},
        {"volume inserted then OK", true, kFolderFile, {false, true}, {true}, 7, true, 0, 1, {IDOK}, 0, {170}, 2, 0},
        {"still unmounted: asked again",
         true,
         kFolderFile,
         {},
         {true},
         7,
         true,
         0,
         1,
         {IDOK, IDCANCEL},
         3,
         {170, 170},
         2,
         0},
        {"mounted but the file is gone, No",
         true,
         kFolderFile,
         {},
         {true, false},
         7,
         true,
         0,
         1,
         {IDOK, IDNO},
         2,
         {170, 10544},
         2,
         0},
        {"missing, No", true, kFolderFile, {}, {false}, 0, false, 0, 1, {IDNO}, 2, {10544}, 1, 0},
        {"missing, Yes updates the catalogue",
         true,
         kFolderFile,
         {},
         {false},
         0,
         false,
         0,
         1,
         {IDYES},
         1,
         {10544},
         1,
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh entry and a fresh prompt service for each row keep counters and unused answers
        // from leaking into the next one.
        ScriptedOrphanEntry entry;
        entry.hasParent = row.hasParent;
        entry.kind = row.kind;
        entry.exists = row.exists;
        entry.unmounted = row.unmounted;
        entry.rootId = row.rootId;
        entry.hasRecord = row.hasRecord;
        orquil::window::CScriptedPromptService prompts;
        for (int answer : row.answers)
            prompts.QueueAnswer(answer);
        // Declared after prompts, so it is destroyed first and never outlives the service it
        // points to.
        orquil::window::CScopedPromptService scoped(&prompts);
        COrphanHandler handler;
        EXPECT_EQ(handler.ResolveMissingEntry(nullptr, entry, row.errorOnly, row.askForVolume), row.expected);
        // The flag has to reach TakeParent in all rows, also in those that end right after it
        // because there is no parent.
        EXPECT_EQ(entry.askedForVolume, row.askForVolume != 0);
        const auto questions = prompts.Questions();
        // Stops the test on a different count, because the loop below uses the question's index to
        // read the expected captions.
        ASSERT_EQ(questions.size(), row.captions.size());
        for (std::size_t i = 0; i < questions.size(); ++i)
            EXPECT_EQ(questions[i].caption, orquil::lang::LoadString(row.captions[i])) << i;
        // An answer left over means that an expected question was never asked, even if the
        // returned code happens to match.
        EXPECT_EQ(prompts.PendingAnswers(), 0u);
        EXPECT_EQ(entry.existsChecks, row.existsChecks);
        EXPECT_EQ(entry.changedReports, row.changedReports);
        for (const auto& question : questions) {
            // The caption tells the kinds of question apart. The volume question is tested for
            // first; what remains is a plain error box in error-only rows and the Yes/No question
            // in the others.
            if (question.caption == orquil::lang::LoadString(170)) {
                // Both texts of the root record must show up in the message, so the user can tell
                // which volume to insert.
                EXPECT_NE(question.text.find(u"5A1E-0C3B"), std::u16string::npos);
                EXPECT_NE(question.text.find(u"Holiday Disc"), std::u16string::npos);
                EXPECT_EQ(question.type, MB_ICONQUESTION | MB_OKCANCEL);
            } else if (row.errorOnly) {
                EXPECT_EQ(question.type, MB_ICONERROR | MB_OK);
            } else {
                EXPECT_NE(question.text.find(u"/media/photos/beach.jpg"), std::u16string::npos);
                // The second button is the default, which is No here, so pressing Enter by reflex
                // does not change the catalogue.
                EXPECT_EQ(question.type, MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2);
            }
        }
    }
    orquil::lang::UnloadBundle();
}

// An id is read only from a marker that opens the path, has digits alone between its brackets and
// is closed. Anything else gives 0, which therefore stands for "no root".
TEST(OrphanHandlerTest, UnmountedRootTextsGiveTheirRootID)
{
    // The path may end right after the marker or go on behind it. The two long numbers cover
    // overflow: a signed 64-bit value ends at 9223372036854775807, which has 19 digits, so 20 or
    // 23 digits must give 0 and not a wrapped id.
    const std::pair<const char16_t*, std::int64_t> cases[] = {
        {u"<Unmounted [42]>/photos/a.jpg", 42},
        {u"<Unmounted [42]>", 42},
        {u"/media/usb/<Unmounted [42]>", 0},
        {u"<Unmounted []>/a", 0},
        {u"<Unmounted [4x]>/a", 0},
        {u"<Unmounted [-3]>/a", 0},
        {u"<Unmounted [12345678901234567890123]>/a", 0},
        {u"<Unmounted [99999999999999999999]>", 0},
        {u"<Unmounted [7", 0},
        {u"", 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(UnmountedRootIDOfPath(cases[i].first), cases[i].second) << "case " << i;
}

// Uses the real entry source over a file in a temporary folder, to show that the answer follows
// the disk and that a Yes reaches the report callback.
TEST(OrphanHandlerTest, EntriesOfTheModelAreCheckedOnDisk)
{
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANG_DIR "/1033/OrquilVantor7.rcc"));
    orquil::test::ScopedTempDir dir;
    const auto file = dir.path() / "beach.jpg";
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the entry is looked up.
    std::ofstream(file) << "x";
    orquil::test::FakeDataManager entries;
    const DirEntryRefCountPtr folder = entries.Folder(orquil::text::Utf8ToUtf16(dir.path().string()));
    const DirEntryRefCountPtr entry = entries.Child(folder, u"beach.jpg");
    ASSERT_FALSE(entry.IsNull());
    std::vector<std::u16string> changed;
    const auto report = [&changed](const DirEntryRefCountPtr& what) { changed.push_back(what->GetPath()); };
    COrphanHandler handler;
    {
        CDirEntryOrphanSource source(entry, nullptr, report);
        // No prompt answers are scripted here, because a file that is present has to be settled
        // without a question.
        EXPECT_EQ(handler.ResolveMissingEntry(nullptr, source, 0, 1), 0);
    }
    // The entry object was made while the file existed and is used again below, so the handler has
    // to notice the loss by a new check.
    std::filesystem::remove(file);
    struct Row {
        int answer;
        int expected;
        std::size_t reports;
    };
    // Both rows can share the entry, since neither answer brings the file back. No gives 2 and
    // reports nothing; Yes gives 1 and reports the entry once.
    for (const Row row : {Row{IDNO, 2, 0}, Row{IDYES, 1, 1}}) {
        SCOPED_TRACE(row.answer);
        changed.clear();
        orquil::window::CScriptedPromptService prompts;
        prompts.QueueAnswer(row.answer);
        orquil::window::CScopedPromptService scoped(&prompts);
        CDirEntryOrphanSource source(entry, nullptr, report);
        EXPECT_EQ(handler.ResolveMissingEntry(nullptr, source, 0, 1), row.expected);
        ASSERT_EQ(prompts.Questions().size(), 1u);
        EXPECT_NE(prompts.Questions()[0].text.find(u"beach.jpg"), std::u16string::npos);
        ASSERT_EQ(changed.size(), row.reports);
        if (row.reports) {
            EXPECT_EQ(changed[0], entry->GetPath());
        }
    }
    orquil::lang::UnloadBundle();
}

// Uses a real catalogue and the overload that takes the entry and the data manager, first for a
// deleted file and then for a volume that goes away.
TEST(OrphanHandlerTest, AGoneFileLeavesTheCatalogueAndAVolumeThatLeftIsAskedForByItsRecord)
{
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANG_DIR "/1033/OrquilVantor7.rcc"));
    orquil::test::ScopedTempDir dir;
    orquil::test::TestCatalogVolume catalog(dir.path());
    CDataManager& data = catalog.Manager();
    const std::filesystem::path pictures = dir.path() / "volume" / "pics";
    std::filesystem::create_directories(pictures);
    std::int64_t folderId = 0;
    // The folder needs its catalogue id first, because the assets below are added under it.
    ASSERT_TRUE(data.GetDirEntryFromPath(pictures.u16string(), {})->EnsureFolderCatalogID(folderId, true));
    std::vector<DirEntryRefCountPtr> entries;
    // The order matters: entries[0] is the file to be deleted and entries[1] the one whose volume
    // leaves.
    for (const char16_t* name : {u"gone.jpg", u"away.jpg"}) {
        std::ofstream(pictures / name) << "x";
        std::int64_t assetId = 0;
        ASSERT_TRUE(data.GetCatalogGateway()->AddAsset(name, folderId, assetId, 2));
        entries.push_back(data.GetDirEntryFromPath((pictures / name).u16string(), {}));
        ASSERT_FALSE(entries.back().IsNull());
    }
    COrphanHandler handler;
    // Asks the catalogue and not the disk. The query's own success is checked apart from its
    // result, so a failed query is not mistaken for an absent row.
    const auto listed = [&](const char16_t* name) {
        std::int64_t found = 0;
        bool there = false;
        EXPECT_TRUE(data.GetCatalogGateway()->FindAssetID(folderId, name, found, there));
        return there;
    };

    // A file deleted from a mounted volume: a Yes takes it out of the catalogue.
    std::filesystem::remove(pictures / "gone.jpg");
    {
        orquil::window::CScriptedPromptService prompts;
        orquil::window::CScopedPromptService scoped(&prompts);
        prompts.QueueAnswer(IDYES);
        EXPECT_EQ(handler.ResolveMissingEntry(nullptr, entries[0], &data, 0, 1), 1);
        ASSERT_EQ(prompts.Questions().size(), 1u);
        EXPECT_EQ(prompts.Questions()[0].caption, orquil::lang::LoadString(IDS_ORPHAN_CAPTION));
        EXPECT_FALSE(listed(u"gone.jpg"));
        // The neighbour in the same folder must survive, which shows that the Yes removed one
        // asset and not the folder's contents.
        EXPECT_TRUE(listed(u"away.jpg"));
    }

    // The volume leaves: its picture is asked for by the names its folder-root record keeps.
    auto volumes = std::dynamic_pointer_cast<orquil::test::FixedVolumes>(GetVolumeProvider());
    // The cast gives null if another kind of volume provider is installed; the test then stops
    // before using it.
    ASSERT_NE(volumes, nullptr);
    const std::vector<VolumeInfo> present = volumes->GetVolumes();
    ASSERT_EQ(present.size(), 1u);
    volumes->Withdraw(present[0].root);
    const DirEntryRefCountPtr& away = entries[1];
    // Has to be read after the withdrawal: the entry was made while the volume was present, and
    // its path is expected to begin with the unmounted marker only now.
    const std::int64_t rootId = UnmountedRootIDOfPath(away->GetPath());
    ASSERT_GT(rootId, 0) << orquil::text::Utf16ToUtf8(away->GetPath());
    FolderRootRecord root;
    ASSERT_TRUE(data.GetFolderRootCatalog()->GetFolderRootRec(rootId, root));
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped(&prompts);
    prompts.QueueAnswer(IDCANCEL);
    EXPECT_EQ(handler.ResolveMissingEntry(nullptr, away, &data, 0, 1), 3);
    ASSERT_EQ(prompts.Questions().size(), 1u);
    const auto question = prompts.Questions()[0];
    EXPECT_EQ(question.caption, orquil::lang::LoadString(IDS_ORPHAN_INSERT_VOLUME_CAPTION));
    EXPECT_NE(question.text.find(u'"' + root.VOL_NAME + u'"'), std::u16string::npos);
    // A "%s" still in the text would mean that a name was not filled in.
    EXPECT_EQ(question.text.find(u"%s"), std::u16string::npos);
    // A caller that may not ask hears so without a word; the record stays in the catalogue.
    EXPECT_EQ(handler.ResolveMissingEntry(nullptr, away, &data, 0, 0), 3);
    EXPECT_EQ(prompts.Questions().size(), 1u);
    EXPECT_TRUE(listed(u"away.jpg"));
    orquil::lang::UnloadBundle();
}
