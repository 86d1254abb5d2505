// The controller behind the basket pane: names, folders, disc usage, saving and loading, and the
// burn command's checks; message boxes are answered by a scripted prompt service.

#include "BurnTestSupport.h"
#include "output/burn/BurnController.h"
#include "output/burn/BurnDirEntries.h"
#include "platform/kernel/Synch.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestSupport.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>

using namespace orquil::test;
using orquil::window::CScopedPromptService;
using orquil::window::CScriptedPromptService;

namespace controller_fakes {

// Stands in for the pane and keeps what the controller last showed. The gauges start at -1, a
// value no disc usage or capacity has, so an update can be told from none.
struct RecordingView final : IBurnBasketView {
    void ListShow(CBurnFolder* folder, const CDirRefTable& entries) override
    {
        shown = folder;
        listed.clear();
        for (const DirEntryRefCountPtr& entry : entries)
            listed.push_back(entry->GetName());
    }
    void GaugeUsed(double bytes) override { used = bytes; }
    void GaugeCapacity(double bytes) override { capacity = bytes; }
    // Takes the lock because a background save may post while the test is polling Posted().
    void PostToBar(UINT message, WPARAM wParam) override
    {
        std::lock_guard lock(mutex);
        posted.emplace_back(message, wParam);
    }
    // Returns a copy made under the lock, so the caller can go through it while more messages
    // arrive.
    std::vector<std::pair<UINT, WPARAM>> Posted()
    {
        std::lock_guard lock(mutex);
        return posted;
    }
    CBurnFolder* shown = nullptr;
    std::vector<std::u16string> listed;
    double used = -1;
    double capacity = -1;
    std::mutex mutex;
    std::vector<std::pair<UINT, WPARAM>> posted;
};

// Gives each asset the same 6000 bytes of thumbnail, the figure behind the usage totals in the
// tests below.
struct FakeCatalog final : IBurnCatalog {
    bool GetThumbnailSizes(std::vector<std::pair<std::int64_t, double>>& assets) override
    {
        ++requests;
        for (auto& asset : assets)
            asset.second = thumbnailBytes;
        return true;
    }
    double thumbnailBytes = 6'000;
    int requests = 0;
};

// Counts inits and uninits so that a test can check they stay paired when the backup fails.
// BackupCatalog is the only step that can be made to fail.
struct FakeExport final : IBurnCatalogExport {
    bool BackupInit() override
    {
        ++inits;
        return true;
    }
    bool BackupAddAssetRecord(std::int64_t assetId, const std::u16string& path) override
    {
        records.emplace_back(assetId, path);
        return true;
    }
    bool BackupCatalog(const std::u16string& folder) override
    {
        target = folder;
        return !failBackup;
    }
    bool BackupUninit() override
    {
        ++uninits;
        return true;
    }
    std::vector<std::pair<std::int64_t, std::u16string>> records;
    std::u16string target;
    bool failBackup = false;
    int inits = 0;
    int uninits = 0;
};

// Answers the controller's questions from plain fields that a test sets beforehand, and counts the
// calls. The exporter and data pointers are borrowed; without an exporter there is no catalogue
// copy to make.
struct FakeHost final : IBurnControllerHost {
    IBurnCatalogExport* GetCatalogExport() override { return exporter; }
    IBurnCatalogExport* exporter = nullptr;
    IEntryDataManager* GetDataManager() override { return data; }
    IBurnCatalog* GetCatalog() override { return &catalog; }
    // An empty choice plays the user who cancels the file dialog: it returns false and leaves the
    // path untouched.
    bool BrowseForBasketFile(bool, std::u16string& path) override
    {
        ++browsed;
        if (chosen.empty())
            return false;
        path = chosen;
        return true;
    }
    bool GetIncludeCatalogOption() override { return includeCatalog; }
    bool GetHideExtensions() override { return hideExtensions; }
    // Only counts the call, so a test can tell whether Burn() got past its checks. It never
    // reports success.
    bool RunBurnWizard(CBurnController&, std::u16string&) override
    {
        ++wizards;
        return false;
    }
    bool ConfirmOpenInViewer() override
    {
        ++warnings;
        return openViewer;
    }
    // Keeps the count and the index, which are -1 until the viewer opens, as well as the entries
    // themselves.
    void OpenViewer(const CDirRefTable& entries, int index) override
    {
        viewed = entries.GetCount();
        viewedAt = index;
        viewedEntries = entries;
    }
    CDirRefTable viewedEntries;
    IEntryDataManager* data = nullptr;
    FakeCatalog catalog;
    bool openViewer = true;
    int warnings = 0;
    int viewed = -1;
    int viewedAt = -1;
    std::u16string chosen;
    bool includeCatalog = false;
    bool hideExtensions = false;
    int browsed = 0;
    int wizards = 0;
};

} // namespace controller_fakes

using namespace controller_fakes;

// Holds a controller wired to the fakes, with message boxes answered by a scripted service. Files
// are 1000 bytes unless a test says otherwise, which keeps the usage sums easy to follow.
class BurnController : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The static loads the language strings once per process. The check is repeated for each
        // test, so a failed load is reported by each of them instead of showing up as odd message
        // texts.
        static const bool loaded = orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
        ASSERT_TRUE(loaded);
        // Has to be set before Start(), which hands the host to the controller.
        host.data = &data;
        Start();
    }
    // Replaces the controller with one that has an empty basket. Tests that change a host option
    // such as includeCatalog call this again so that the new controller starts with it. The view
    // is kept, along with what it recorded so far.
    void Start()
    {
        controller = std::make_unique<CBurnController>();
        controller->Initialize(&host, &view);
    }
    // The size counts only when the file is created; for a file already there the existing
    // contents stay. Repeated calls with one name therefore lead to the same disk file.
    DirEntryRefCountPtr Disk(const std::string& name, std::size_t bytes = 1000)
    {
        const auto path = dir.path() / name;
        if (!std::filesystem::exists(path))
            WriteFile(path, std::string(bytes, 'x'));
        return data.Entry(path);
    }
    // Drops the result of the add; tests that care about it call AddEntries themselves.
    void AddTo(CBurnFolder* folder, std::initializer_list<DirEntryRefCountPtr> entries)
    {
        CDirRefTable table;
        for (const auto& entry : entries)
            table.Add(entry);
        controller->AddEntries(folder, table);
    }
    std::u16string P(const std::string& name) { return Utf8ToUtf16((dir.path() / name).string()); }
    std::vector<std::u16string> Texts()
    {
        std::vector<std::u16string> texts;
        for (const auto& q : prompts.Questions())
            texts.push_back(q.text);
        return texts;
    }
    // Compares the first 20 characters only, because a message can carry names or paths after its
    // fixed beginning. It looks at the fixture's own prompt service, not at one a test installs
    // locally.
    bool Asked(UINT id) const
    {
        const std::u16string text = orquil::lang::LoadString(id);
        for (const auto& q : prompts.Questions())
            if (q.text.substr(0, 20) == text.substr(0, 20))
                return true;
        return false;
    }
    // A save posts two messages, one at its start and one at its end, so two in the list mean it
    // is over. The list has to be empty before the save. After 60 seconds the wait gives up, and
    // the checks that follow it fail.
    void WaitForSaveEnd()
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (view.Posted().size() < 2 && std::chrono::steady_clock::now() < limit)
            controller->WaitForSaves();
    }

    // Members are destroyed in reverse order, so the controller goes first, while the prompt
    // service, the view, the host and the disk data it uses still exist. Keep the controller last.
    ScopedTempDir dir;
    FakeDiskData data;
    FakeHost host;
    RecordingView view;
    CScriptedPromptService prompts;
    CScopedPromptService scoped{&prompts};
    std::unique_ptr<CBurnController> controller;
};

// A label, checked with no parent folder, may have 16 characters, and a name below it 64. Catalog
// is refused in any spelling, but only directly in the root and only while the catalogue goes on
// the disc.
TEST_F(BurnController, NamesFollowTheDiscRules)
{
    CBurnFolder* root = controller->GetRoot();
    CBurnFolder* trip = controller->CreateFolder(root, u"Trip");
    AddTo(trip, {Disk("a.jpg"), Disk("b.jpg")});
    const std::u16string n64(64, u'n');
    // The message is the ID of the expected string, 0 for none. The last two cases show that 92 is
    // a question, not a refusal: the answer decides whether the new extension is accepted.
    struct Case {
        const char* what;
        bool includeCatalog;
        CBurnFolder* parent;
        std::u16string oldName, newName;
        bool isFolder;
        std::vector<int> answers;
        bool accepted;
        UINT message;
    } cases[] = {
        {"label of 16", false, nullptr, u"Disc", std::u16string(16, u'L'), true, {}, true, 0},
        {"label of 17", false, nullptr, u"Disc", std::u16string(17, u'L'), true, {}, false, 116},
        {"name of 64", false, root, u"x", n64, true, {}, true, 0},
        {"name of 65", false, root, u"x", n64 + u"n", true, {}, false, 117},
        {"Catalog in the root with the catalogue", true, root, u"x", u"catalog", true, {}, false, 115},
        {"Catalog in the root without it", false, root, u"x", u"Catalog", true, {}, true, 0},
        {"Catalog deeper down", true, trip, u"x", u"Catalog", true, {}, true, 0},
        {"taken name", false, trip, u"a.jpg", u"B.JPG", false, {}, false, 89},
        {"case-only rename of the same file", false, trip, u"a.jpg", u"A.JPG", false, {}, true, 0},
        {"new extension, yes", false, trip, u"a.jpg", u"a.png", false, {IDYES}, true, 92},
        {"new extension, no", false, trip, u"a.jpg", u"a.png", false, {IDNO}, false, 92},
    };
    for (const Case& c : cases) {
        // A service of its own for each case, so the question count below belongs to this case
        // alone.
        CScriptedPromptService local;
        CScopedPromptService scope(&local);
        for (int answer : c.answers)
            local.QueueAnswer(answer);
        // Sets the option on the model without applying it: only the name check is of interest
        // here, not the usage.
        controller->GetModel()->SetIncludeCatalog(c.includeCatalog ? 1 : 0);
        EXPECT_EQ(controller->ValidateName(c.parent, c.oldName, c.newName, c.isFolder), c.accepted) << c.what;
        const auto questions = local.Questions();
        ASSERT_EQ(questions.size(), c.message ? 1u : 0u) << c.what;
        if (c.message) {
            const std::u16string expected = orquil::lang::LoadString(c.message);
            // Compares the beginning only, since the rest of the message may hold the name.
            EXPECT_EQ(questions[0].text.substr(0, 12), expected.substr(0, 12)) << c.what;
        }
    }
}

// The number or copy mark goes before the extension, and a name that is still free comes back
// unchanged.
TEST_F(BurnController, UniqueNamesInTheirStyles)
{
    CBurnFolder* root = controller->GetRoot();
    // Takes the name in string 85 first, so that NewFolder has to number its folders.
    ASSERT_TRUE(controller->CreateFolder(root, orquil::lang::LoadString(85)));
    EXPECT_EQ(controller->NewFolder(root)->GetName(), u"New Folder 1");
    EXPECT_EQ(controller->NewFolder(root)->GetName(), u"New Folder 2");
    AddTo(root, {Disk("a.jpg")});
    struct Case {
        CBurnController::UniqueStyle style;
        const char16_t* separator;
        const char16_t* name;
        const char16_t* expected;
    } cases[] = {
        {CBurnController::UniqueStyle::kCounting, u"_", u"a.jpg", u"a_1.jpg"},
        {CBurnController::UniqueStyle::kCopy, u"", u"a.jpg", u"a - Copy.jpg"},
        {CBurnController::UniqueStyle::kCounting, u"_", u"free.jpg", u"free.jpg"},
    };
    // MakeUniqueName only proposes a name and adds nothing, so the cases do not affect each other.
    for (const Case& c : cases)
        EXPECT_EQ(controller->MakeUniqueName(root, c.name, c.style, c.separator, 1), c.expected);
    // Adding a file whose name is taken numbers it with an underscore: the first a.jpg stays, and
    // these two become a_1.jpg and a_2.jpg.
    AddTo(root, {Disk("a.jpg")});
    AddTo(root, {Disk("a.jpg")});
    EXPECT_TRUE(root->FindFileByName(u"a_1.jpg"));
    EXPECT_TRUE(root->FindFileByName(u"a_2.jpg"));
    AddTo(root, {});
    // Goes straight to the folder, past the controller's naming, so that the copy name is taken as
    // well. The next copy then gets a number in brackets.
    root->AddFile(std::make_unique<CBurnFile>(Disk("a.jpg"), u"a - Copy.jpg"));
    controller->CommitPendingUsage();
    EXPECT_EQ(controller->MakeUniqueName(root, u"a.jpg", CBurnController::UniqueStyle::kCopy), u"a - Copy (1).jpg");
}

// Adding makes the basket dirty, clearing and a finished save make it clean, and a rename of the
// label or of a file makes it dirty again.
TEST_F(BurnController, DirtyFollowsChangesRenamesAndClearing)
{
    EXPECT_FALSE(controller->IsDirty());
    CBurnFolder* root = controller->GetRoot();
    AddTo(root, {Disk("a.jpg")});
    EXPECT_TRUE(controller->IsDirty());
    controller->ClearBasket();
    EXPECT_FALSE(controller->IsDirty());
    // The root pointer from before ClearBasket() is used again here: clearing empties the root and
    // resets its label but keeps the folder itself.
    EXPECT_EQ(root->GetName(), u"New Disc");
    EXPECT_TRUE(controller->IsEmpty());

    // A rename alone, the label included, is a change to save.
    ASSERT_TRUE(controller->RenameFolder(root, u"Holiday"));
    EXPECT_TRUE(controller->IsDirty());
    controller = nullptr;
    Start();
    AddTo(controller->GetRoot(), {Disk("b.jpg")});
    // A load that cannot read its file leaves the added b.jpg in the basket, which the save below
    // then writes.
    ASSERT_TRUE(controller->LoadBasketFrom(P("none.xml")) == CBurnPersistenceEngine::kLoadUnreadable);
    host.chosen = P("basket.xml");
    ASSERT_TRUE(controller->SaveBasket());
    WaitForSaveEnd();
    // Holds only after the wait, because SaveBasket returns before the background save is over.
    EXPECT_FALSE(controller->IsDirty());
    const DirEntryRefCountPtr entry = controller->GetRoot()->GetFiles().front()->GetEntry();
    ASSERT_TRUE(controller->RenameItem(controller->GetRoot(), entry, u"renamed.jpg"));
    EXPECT_TRUE(controller->IsDirty());
}

// With the catalogue on, a catalogued file costs its size, 6000 for the thumbnail and 4000 more;
// an uncatalogued one its size and 17000; an excluded one its size alone. With it off, only sizes
// count.
TEST_F(BurnController, DiscUsageCountsFilesAndTheirCatalogueShare)
{
    // Set before a second Start(), because the controller made in SetUp began with the option off.
    host.includeCatalog = true;
    Start();
    CBurnFolder* root = controller->GetRoot();
    CBurnFolder* other = controller->CreateFolder(root, u"Other");
    auto catalogued = Disk("catalogued.jpg", 1000);
    data.Disk(dir.path() / "catalogued.jpg").assetId = 77;
    auto loose = Disk("loose.jpg", 2000);
    auto excluded = Disk("excluded.jpg", 3000);
    data.Disk(dir.path() / "excluded.jpg").outside = true;

    // Each step continues from the total of the one before, so their order matters. The sums run
    // 11000, 22000, 41000, 44000, then 7000 with the catalogue off and 44000 again with it on.
    struct Step {
        const char* what;
        std::function<void()> act;
        double used;
    } steps[] = {
        {"catalogued: size + thumbnail + 4000", [&] { AddTo(root, {catalogued}); }, 1000 + 10'000},
        {"the same file twice counts twice", [&] { AddTo(other, {catalogued}); }, 2 * 11'000},
        {"uncatalogued adds 17000", [&] { AddTo(root, {loose}); }, 22'000 + 2000 + 17'000},
        {"excluded adds its size only", [&] { AddTo(root, {excluded}); }, 41'000 + 3000},
        {"catalogue off",
         [&] {
             // The model gets the new setting first, and ApplyIncludeCatalog is then given the
             // former one. Where the two agree, as in the later "unchanged setting" step, the
             // total stays as it is.
             controller->GetModel()->SetIncludeCatalog(0);
             controller->ApplyIncludeCatalog(true);
         },
         2000 + 2000 + 3000},
        {"catalogue on again restores",
         [&] {
             controller->GetModel()->SetIncludeCatalog(1);
             controller->ApplyIncludeCatalog(false);
         },
         44'000},
        {"unchanged setting leaves the total", [&] { controller->ApplyIncludeCatalog(true); }, 44'000},
        {"one copy removed", [&] { controller->RemoveFolder(other); }, 33'000},
        {"a file that grew",
         [&] {
             // The controller learns of the new size only through RefreshUsage. The file goes from
             // 2000 to 2500 bytes, so 33000 becomes 33500.
             WriteFile(dir.path() / "loose.jpg", std::string(2500, 'y'));
             CDirRefTable changed;
             changed.Add(loose);
             controller->RefreshUsage(changed);
         },
         33'500},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_DOUBLE_EQ(controller->GetUsedBytes(), step.used) << step.what;
        // The gauge has to follow each change, not just the controller's own sum.
        EXPECT_DOUBLE_EQ(view.used, step.used) << step.what;
    }
    // Usage is kept per file with a count of its places in the basket; removing the other folder
    // brought this one from two to one.
    EXPECT_EQ(controller->GetUsage().at(catalogued->GetAssetUniqueID()).count, 1);

    // A root item named Catalog keeps the catalogue off.
    controller->GetModel()->SetIncludeCatalog(0);
    controller->ApplyIncludeCatalog(true);
    // Sizes alone are left: 1000 + 2500 + 3000 = 6500.
    const double without = controller->GetUsedBytes();
    controller->CreateFolder(root, u"CATALOG");
    controller->GetModel()->SetIncludeCatalog(1);
    // Turning the catalogue on fails because its folder would clash with CATALOG in the root, in
    // whatever case that is written. The total stays at sizes only.
    EXPECT_FALSE(controller->ApplyIncludeCatalog(false));
    EXPECT_DOUBLE_EQ(controller->GetUsedBytes(), without);
    EXPECT_TRUE(Asked(115));

    struct Media {
        int kind;
        double capacity;
    } media[] = {{1, 737'280'000.0}, {3, 4'700'000'000.0}, {7, 50'050'629'632.0}, {0, 0}};
    for (const Media& m : media) {
        controller->SetOutputMedia(m.kind);
        EXPECT_DOUBLE_EQ(view.capacity, m.capacity) << m.kind;
    }
    // A value the controller would not set by itself: kind 2 must leave the gauge alone, unlike
    // kind 0, which sets it to 0.
    view.capacity = -5;
    controller->SetOutputMedia(2);
    EXPECT_DOUBLE_EQ(view.capacity, -5);
}

// SaveBasket returns true even for a folder that does not exist, because the write runs in the
// background. Its failure shows only in the second message, whose wParam is 1 for success and 0
// for failure.
TEST_F(BurnController, BackgroundSavePostsItsMessagesAndFailuresStayDirty)
{
    AddTo(controller->GetRoot(), {Disk("a.jpg")});
    struct Case {
        const char* what;
        std::u16string path;
        WPARAM ok;
    } cases[] = {
        {"saved", P("basket.xml"), 1},
        {"no such folder", P("missing/basket.xml"), 0},
    };
    for (const Case& c : cases) {
        // Makes the basket dirty again, so the first case shows a good save clearing the mark and
        // the second a failed one leaving it.
        controller->NewFolder(controller->GetRoot());
        // WaitForSaveEnd counts messages, so those of the previous save have to go first.
        view.posted.clear();
        host.chosen = c.path;
        ASSERT_TRUE(controller->SaveBasket()) << c.what;
        WaitForSaveEnd();
        const auto posted = view.Posted();
        ASSERT_EQ(posted.size(), 2u) << c.what;
        // 0x0400 is WM_USER, the start of the private message range; 500 marks the beginning of
        // the save and 501 its end.
        EXPECT_EQ(posted[0].first, 0x0400u + 500) << c.what;
        EXPECT_EQ(posted[1].first, 0x0400u + 501) << c.what;
        EXPECT_EQ(posted[1].second, c.ok) << c.what;
        EXPECT_EQ(controller->IsDirty(), c.ok == 0) << c.what;
    }
    host.chosen.clear();
    view.posted.clear();
    // Cancelling the file dialog starts no save, so the bar gets neither message.
    EXPECT_FALSE(controller->SaveBasket());
    EXPECT_TRUE(view.Posted().empty());
}

// Closing goes ahead after a no, or after a yes whose save succeeded. A cancelled file dialog and
// a failed save both keep the basket open, so no change is lost.
TEST_F(BurnController, ClosingAsksYesNoCancelAndStaysOpenOnAFailedSave)
{
    struct Case {
        const char* what;
        int answer;
        std::u16string path;
        bool closes;
        bool saved;
    } cases[] = {
        {"no closes without saving", IDNO, P("x.xml"), true, false},
        {"cancel stays open", IDCANCEL, P("x.xml"), false, false},
        {"yes saves then closes", IDYES, P("yes.xml"), true, true},
        {"yes with a cancelled dialog stays open", IDYES, u"", false, false},
        {"yes with a failed save stays open", IDYES, P("missing/y.xml"), false, false},
    };
    for (const Case& c : cases) {
        // A fresh controller with one added file, so each case starts dirty and without the
        // effects of the last one.
        Start();
        AddTo(controller->GetRoot(), {Disk("a.jpg")});
        CScriptedPromptService local;
        CScopedPromptService scope(&local);
        local.QueueAnswer(c.answer);
        host.chosen = c.path;
        EXPECT_EQ(controller->AskSaveOnClose(), c.closes) << c.what;
        ASSERT_FALSE(local.Questions().empty());
        EXPECT_EQ(local.Questions()[0].type & MB_TYPEMASK, MB_YESNOCANCEL) << c.what;
        // The file is looked for straight after the call, without a wait: AskSaveOnClose has to
        // return only once the save is over. The empty path stands for the cancelled dialog and
        // names no file.
        EXPECT_EQ(!c.path.empty() && std::filesystem::exists(Utf16ToUtf8(c.path)), c.saved) << c.what;
    }
    // An empty basket is not offered.
    Start();
    CScriptedPromptService quiet;
    CScopedPromptService scope(&quiet);
    EXPECT_TRUE(controller->AskSaveOnClose());
    EXPECT_TRUE(quiet.Questions().empty());
}

// A load that goes on without a missing file gives a basket that differs from its file, so it is
// dirty at once, while the file keeps its full list until the user saves.
TEST_F(BurnController, LoadingWithoutMissingFilesMarksDirtyAndKeepsTheFile)
{
    CBurnFolder* root = controller->GetRoot();
    AddTo(root, {Disk("a.jpg"), Disk("b.jpg")});
    ASSERT_TRUE(controller->AskSaveOnClose() || true);
    host.chosen = P("basket.xml");
    ASSERT_TRUE(controller->SaveBasket());
    WaitForSaveEnd();
    // Read before the load, to compare with the file afterwards.
    const std::string stored = ReadFile(dir.path() / "basket.xml");
    std::filesystem::remove(dir.path() / "b.jpg");

    // The yes goes to the question whether to load without the missing b.jpg.
    prompts.QueueAnswer(IDYES);
    EXPECT_EQ(controller->LoadBasketFrom(P("basket.xml")), CBurnPersistenceEngine::kLoadDone);
    EXPECT_EQ(controller->GetRoot()->GetFiles().size(), 1u);
    EXPECT_TRUE(controller->IsDirty());
    EXPECT_EQ(ReadFile(dir.path() / "basket.xml"), stored);
    // Only a.jpg counts, by its size: the catalogue option is off here.
    EXPECT_DOUBLE_EQ(controller->GetUsedBytes(), 1000);

    // A bad file leaves the basket as it was, with its message.
    WriteFile(dir.path() / "bad.xml", "<BurnBasket><Version>2.0</Version></BurnBasket>");
    // The basket still has its one file after the refusal, so a load replaces the old basket only
    // when it succeeds.
    EXPECT_EQ(controller->LoadBasketFrom(P("bad.xml")), CBurnPersistenceEngine::kLoadWrongVersion);
    EXPECT_EQ(controller->GetRoot()->GetFiles().size(), 1u);
    EXPECT_TRUE(Asked(96));
}

// A load that ends part way, with files already read, leaves a saved basket saved and its usage
// as it was.
TEST_F(BurnController, ALoadEndedPartWayLeavesTheBasketAsItWas)
{
    AddTo(controller->GetRoot(), {Disk("a.jpg")});
    host.chosen = P("basket.xml");
    ASSERT_TRUE(controller->SaveBasket());
    WaitForSaveEnd();
    ASSERT_FALSE(controller->IsDirty());
    // The figure to return to: b.jpg is read before each load ends, and its bytes must not stay in
    // the total.
    const double used = controller->GetUsedBytes();
    // Puts the file on disk only; it is in the files to be loaded, not in the basket.
    Disk("b.jpg");
    const std::string file =
        "<File><Name>b.jpg</Name><Path>" + (dir.path() / "b.jpg").string() + "</Path><Pidl>00000000</Pidl></File>";
    // Leaves Disc and Sub open, and each case closes them in its own text.
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?><BurnBasket><Version>1.0</Version>"
                             "<HasCustomSort>0</HasCustomSort><IncludeCatalog>0</IncludeCatalog><Tree><Folder>"
                             "<Name>Disc</Name><Folder><Name>Sub</Name>";
    // In the first case b.jpg is read and c.jpg then lacks its Pidl element, which ends the load.
    // In the second b.jpg is read in two folders before gone.jpg raises the question that is
    // answered no.
    struct Case {
        const char* what;
        std::string text;
        int answer; // to the missing-files question; 0 for none asked
        int result;
    } cases[] = {
        {"a file without its list",
         head + file + "<File><Name>c.jpg</Name><Path>/c.jpg</Path></File></Folder>" + "</Folder></Tree></BurnBasket>",
         0, CBurnPersistenceEngine::kLoadMalformed},
        {"no to the missing files",
         head + file + "</Folder>" + file + "<File><Name>gone.jpg</Name><Path>" + (dir.path() / "gone.jpg").string() +
             "</Path><Pidl>00000000</Pidl></File></Folder></Tree></BurnBasket>",
         IDNO, CBurnPersistenceEngine::kLoadCancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(dir.path() / "part.xml", c.text);
        if (c.answer)
            prompts.QueueAnswer(c.answer);
        EXPECT_EQ(controller->LoadBasketFrom(P("part.xml")), c.result);
        EXPECT_FALSE(controller->IsDirty());
        EXPECT_DOUBLE_EQ(controller->GetUsedBytes(), used);
        ASSERT_EQ(controller->GetRoot()->GetFiles().size(), 1u);
        EXPECT_EQ(controller->GetRoot()->GetFiles().front()->GetName(), u"a.jpg");
    }
    // An empty basket whose label was changed keeps that change to save.
    Start();
    // The rename alone makes this empty basket dirty, and a load that ends early must neither
    // clear that mark nor bring back the old label.
    ASSERT_TRUE(controller->RenameFolder(controller->GetRoot(), u"Holiday"));
    ASSERT_TRUE(controller->IsDirty());
    // part.xml still holds the second case's text, in which gone.jpg is missing.
    prompts.QueueAnswer(IDNO);
    EXPECT_EQ(controller->LoadBasketFrom(P("part.xml")), CBurnPersistenceEngine::kLoadCancelled);
    EXPECT_TRUE(controller->IsDirty());
    EXPECT_EQ(controller->GetRoot()->GetName(), u"Holiday");
}

// Burn() runs the wizard only if no other one is open and the disc paths are short enough. The
// wizard count staying at 1 shows that both refusals come before it.
TEST_F(BurnController, BurnChecksTheOpenWizardAndDiscPaths)
{
    AddTo(controller->GetRoot(), {Disk("a.jpg")});
    EXPECT_EQ(controller->Burn(), 0);
    EXPECT_EQ(host.wizards, 1);

    // An event of this name stands for a wizard that is already open. It is created unsignalled,
    // as its existence is what counts.
    HANDLE other = CreateEventW(nullptr, FALSE, FALSE, reinterpret_cast<LPCWSTR>(u"OrquilBurnBasketWizard"));
    ASSERT_TRUE(other);
    EXPECT_EQ(controller->Burn(), 1510);
    EXPECT_EQ(host.wizards, 1);
    // The name goes away with its last handle; otherwise the later Burn() would report the open
    // wizard instead of the path.
    CloseHandle(other);

    CBurnFolder* folder = controller->GetRoot();
    // Four nested names of 60 characters and three separators make a path of 243, still within the
    // limit.
    for (int i = 0; i < 4; ++i)
        folder = controller->CreateFolder(folder, std::u16string(60, static_cast<char16_t>(u'a' + i)));
    std::u16string offending;
    EXPECT_TRUE(controller->CheckDiscPaths(controller->GetRoot(), offending));
    AddTo(folder, {Disk("longer.jpg")});
    // The name is set on the file directly to get an exact length: 4 * 60 + 4 separators + 12 =
    // 256, the longest path allowed. One more character gives the 257 refused below.
    folder->GetFiles().front()->SetName(std::u16string(12, u'f'));
    EXPECT_TRUE(controller->CheckDiscPaths(controller->GetRoot(), offending));
    folder->GetFiles().front()->SetName(std::u16string(13, u'f'));
    EXPECT_FALSE(controller->CheckDiscPaths(controller->GetRoot(), offending));
    EXPECT_EQ(offending.size(), 257u);
    // The reported path starts with the first folder's name, with neither a leading separator nor
    // the disc label.
    EXPECT_NE(offending.front(), u'\\');
    EXPECT_EQ(controller->Burn(), 139);
    EXPECT_EQ(host.wizards, 1);
}

TEST_F(BurnController, AddingMirrorsDiskTreesAndAnswersNameClashes)
{
    // A disk tree: folders before files at every level, as on disk.
    const auto trip = dir.path() / "Trip";
    std::filesystem::create_directories(trip / "Day 1");
    WriteFile(trip / "Day 1" / "a.jpg", "a");
    WriteFile(trip / "cover.jpg", "c");
    AddTo(controller->GetRoot(), {data.Entry(trip)});
    // Found by a name in another case: lookups in a folder ignore case, as the clash checks do.
    CBurnFolder* added = controller->GetRoot()->FindSubfolderByName(u"trip");
    ASSERT_TRUE(added);
    ASSERT_TRUE(added->FindSubfolderByName(u"Day 1"));
    EXPECT_TRUE(added->FindSubfolderByName(u"Day 1")->FindFileByName(u"a.jpg"));
    EXPECT_TRUE(added->FindFileByName(u"cover.jpg"));
    // The same tree again merges into the folder; its files clash.
    struct Case {
        const char* what;
        std::vector<int> answers;
        int result;
        std::vector<std::u16string> names;
        std::size_t questions;
    } cases[] = {
        {"rename, for all", {IDYES, IDYES}, 3, {u"x.jpg", u"x_1.jpg", u"x_2.jpg"}, 2},
        {"skip keeps the basket's item", {IDNO, IDNO, IDNO, IDNO}, 3, {u"x.jpg"}, 4},
        {"cancel stops", {IDCANCEL}, 1, {u"x.jpg"}, 1},
    };
    for (const Case& c : cases) {
        Start();
        CBurnFolder* root = controller->GetRoot();
        AddTo(root, {Disk("x.jpg")});
        // The new files come from the same disk file, so name and path would not show a swap; the
        // entry's ID does.
        const DirEntryRefCountPtr kept = root->GetFiles().front()->GetEntry();
        CScriptedPromptService local;
        CScopedPromptService scope(&local);
        for (int answer : c.answers)
            local.QueueAnswer(answer);
        CDirRefTable twice;
        twice.Add(Disk("x.jpg"));
        twice.Add(Disk("x.jpg"));
        EXPECT_EQ(controller->AddEntries(root, twice), c.result) << c.what;
        std::vector<std::u16string> names;
        for (const auto& file : root->GetFiles())
            names.push_back(file->GetName());
        EXPECT_EQ(names, c.names) << c.what;
        EXPECT_EQ(root->GetFiles().front()->GetEntry()->GetUniqueID(), kept->GetUniqueID()) << c.what;
        EXPECT_EQ(local.Questions().size(), c.questions) << c.what;
        // One disk file under three names takes three times its bytes.
        EXPECT_DOUBLE_EQ(controller->GetUsedBytes(), 1000.0 * names.size()) << c.what;
    }
}

// The name-conflict dialog's answers: Replace puts the new file in place of the basket's, the
// answer that removes the basket's item skips the new one too; neither ends the add.
TEST_F(BurnController, ReplacingAnswersOfTheNameConflictDialogKeepTheAddGoing)
{
    // The add brings a clashing x.jpg and a free y.jpg. Replacing and skipping both leave two
    // files, so the count alone does not tell them apart; keptTheOld does.
    struct Case {
        const char* what;
        int answer;
        std::size_t files;
        bool keptTheOld;
    } cases[] = {
        {"replace", CBurnController::kConflictReplace, 2, false},
        {"remove the basket's and skip", CBurnController::kConflictRemoveBoth, 1, false},
        {"skip", CBurnController::kConflictSkip, 2, true},
    };
    for (const Case& c : cases) {
        Start();
        CBurnFolder* root = controller->GetRoot();
        AddTo(root, {Disk("x.jpg")});
        const DirEntryRefCountPtr old = root->GetFiles().front()->GetEntry();
        int asked = 0;
        // The dialog is installed for the whole program and captures locals by reference, so it
        // has to be taken out again before they go out of scope.
        SetBurnNameConflictDialog([&](HWND, BurnNameQuestion&) {
            ++asked;
            return c.answer;
        });
        CDirRefTable entries;
        entries.Add(Disk("x.jpg"));
        entries.Add(Disk("y.jpg"));
        EXPECT_EQ(controller->AddEntries(root, entries), 3) << c.what;
        SetBurnNameConflictDialog({});
        // y.jpg clashes with nothing, so only x.jpg raises the question.
        EXPECT_EQ(asked, 1) << c.what;
        EXPECT_EQ(root->GetFiles().size(), c.files) << c.what;
        EXPECT_TRUE(root->FindFileByName(u"y.jpg")) << c.what;
        // Old and new have the same path, so they are told apart by the ID of their entry.
        const bool oldThere = std::any_of(root->GetFiles().begin(), root->GetFiles().end(), [&](const auto& file) {
            return file->GetEntry()->GetUniqueID() == old->GetUniqueID();
        });
        EXPECT_EQ(oldThere, c.keptTheOld) << c.what;
        // What stays under the name is the old file or the new one in its place, never a numbered copy.
        EXPECT_EQ(root->FindFileByName(u"x.jpg") != nullptr, c.answer != CBurnController::kConflictRemoveBoth)
            << c.what;
        EXPECT_FALSE(root->FindFileByName(u"x_1.jpg")) << c.what;
    }
}

// A file added under two names is read once; when the first name is replaced within the same add,
// the other name still counts the file's bytes.
TEST_F(BurnController, AFileReplacedDuringAnAddLeavesItsOtherNameCounted)
{
    // With the catalogue, the catalogued file costs 1000 + 6000 + 4000 = 11000 and the other one
    // 3000 + 17000 = 20000, together 31000.
    struct Case {
        const char* what;
        bool includeCatalog;
        double used;
    } cases[] = {
        {"sizes only", false, 1000 + 3000},
        {"with the catalogue: a thumbnail for the catalogued one, the flat share for the other", true,
         1000 + 6000 + 4000 + 3000 + 17'000},
    };
    std::filesystem::create_directories(dir.path() / "other");
    for (const Case& c : cases) {
        host.includeCatalog = c.includeCatalog;
        Start();
        CBurnFolder* root = controller->GetRoot();
        const DirEntryRefCountPtr file = Disk("x.jpg", 1000);
        data.Disk(dir.path() / "x.jpg").assetId = 77;
        const DirEntryRefCountPtr namesake = Disk("other/x.jpg", 3000);
        // The second x.jpg is renamed x_1.jpg; the other folder's x.jpg then replaces the first.
        const int answers[] = {CBurnController::kConflictRename, CBurnController::kConflictReplace};
        std::size_t asked = 0;
        SetBurnNameConflictDialog([&](HWND, BurnNameQuestion& question) {
            // An empty name leaves the choice to the controller, which numbers the file as
            // x_1.jpg.
            question.name.clear();
            // The index stops at the last answer, so a question too many cannot run past the
            // table; the count check below reports it instead.
            return answers[std::min<std::size_t>(asked++, 1)];
        });
        CDirRefTable entries;
        entries.Add(file);
        entries.Add(file);
        entries.Add(namesake);
        EXPECT_EQ(controller->AddEntries(root, entries), 3) << c.what;
        SetBurnNameConflictDialog({});
        EXPECT_EQ(asked, 2u) << c.what;
        std::vector<std::u16string> paths;
        for (const auto& item : root->GetFiles())
            paths.push_back(item->GetPath());
        // The renamed file comes first: replacing takes the old x.jpg out and puts the new one at
        // the end of the list.
        EXPECT_EQ(paths, (std::vector<std::u16string>{P("x.jpg"), P("other/x.jpg")})) << c.what;
        EXPECT_TRUE(root->FindFileByName(u"x_1.jpg")) << c.what;
        ASSERT_TRUE(root->FindFileByName(u"x.jpg")) << c.what;
        EXPECT_EQ(root->FindFileByName(u"x.jpg")->GetPath(), P("other/x.jpg")) << c.what;
        EXPECT_DOUBLE_EQ(controller->GetUsedBytes(), c.used) << c.what;
        // The file counted twice while it had both names. Dropping its usage along with the
        // replaced name would lose the bytes of x_1.jpg.
        EXPECT_EQ(controller->GetUsage().at(file->GetAssetUniqueID()).count, 1) << c.what;
    }
}

// A name the disc cannot take leaves that item out: the rest of the add goes on, and one warning
// afterwards names what was left out.
TEST_F(BurnController, ANameTooLongLeavesOnlyItsItemOutAndIsReported)
{
    // 62 letters and the extension make 66 characters, over the limit of 64. The folder's name has
    // 65.
    const std::string longName = std::string(62, 'l') + ".jpg";
    const auto folder = dir.path() / (std::string(65, 'f'));
    std::filesystem::create_directories(folder);
    WriteFile(folder / "inside.jpg", "i");
    CDirRefTable entries;
    entries.Add(Disk("first.jpg"));
    entries.Add(Disk(longName));
    entries.Add(data.Entry(folder));
    entries.Add(Disk("last.jpg"));
    CBurnFolder* root = controller->GetRoot();
    // Leaving items out is not a stop: the add still reports 3, and last.jpg, which comes after
    // both refused items, goes in.
    EXPECT_EQ(controller->AddEntries(root, entries), 3);
    std::vector<std::u16string> names;
    for (const auto& file : root->GetFiles())
        names.push_back(file->GetName());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"first.jpg", u"last.jpg"}));
    // The folder is refused together with what is in it, so inside.jpg does not turn up in the
    // root either.
    EXPECT_EQ(root->GetFirstSubfolder(), nullptr);
    const std::vector<std::u16string> texts = Texts();
    // One warning serves for both items. It begins like string 117 and gives their full disk
    // paths, so the user can find them.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(Asked(117));
    EXPECT_NE(texts[0].find(P(longName)), std::u16string::npos);
    EXPECT_NE(texts[0].find(Utf8ToUtf16(folder.string())), std::u16string::npos);
}

TEST_F(BurnController, AnInstalledReplaceDialogAnswersNameClashes)
{
    // The dialog is told both files and checks typed names against the basket folder.
    struct Reply {
        int answer;
        const char16_t* typed;
        bool forAll;
    };
    // A typed name that is already in the folder is not trusted: x.jpg becomes x_1.jpg. After 3748
    // the basket has no x.jpg any more, so the second file goes in without a question. An unknown
    // answer such as 3750 stops the add just as cancel does.
    struct Case {
        const char* what;
        std::vector<Reply> replies;
        int result;
        std::vector<std::u16string> names;
    } cases[] = {
        {"a typed name", {{3749, u"y.jpg", false}, {3749, u"z.jpg", false}}, 3, {u"x.jpg", u"y.jpg", u"z.jpg"}},
        {"a typed name taken after all is numbered", {{3749, u"x.jpg", false}, {3746, u"", false}}, 3,
         {u"x.jpg", u"x_1.jpg"}},
        {"rename for all", {{3749, u"", true}}, 3, {u"x.jpg", u"x_1.jpg", u"x_2.jpg"}},
        {"skip", {{3746, u"", false}, {3746, u"", false}}, 3, {u"x.jpg"}},
        {"cancel", {{2, u"", false}}, 1, {u"x.jpg"}},
        {"removing the basket's item skips the first, the second then goes in freely", {{3748, u"", false}}, 3, {u"x.jpg"}},
        {"anything else stops as well", {{3750, u"", false}}, 1, {u"x.jpg"}},
    };
    for (const Case& c : cases) {
        Start();
        CBurnFolder* root = controller->GetRoot();
        AddTo(root, {Disk("x.jpg")});
        std::size_t asked = 0;
        std::vector<BurnNameQuestion> questions;
        SetBurnNameConflictDialog([&](HWND, BurnNameQuestion& question) {
            // Stored before the reply changes it, so the checks below see the question as the
            // controller asked it.
            questions.push_back(question);
            // at() throws if the controller asks more often than the case has replies; asking too
            // seldom is caught by the count below.
            const Reply& reply = c.replies.at(asked++);
            question.name = reply.typed;
            question.applyToAll = reply.forAll;
            return reply.answer;
        });
        CDirRefTable twice;
        twice.Add(Disk("x.jpg"));
        twice.Add(Disk("x.jpg"));
        EXPECT_EQ(controller->AddEntries(root, twice), c.result) << c.what;
        SetBurnNameConflictDialog({});
        std::vector<std::u16string> names;
        for (const auto& file : root->GetFiles())
            names.push_back(file->GetName());
        EXPECT_EQ(names, c.names) << c.what;
        EXPECT_EQ(asked, c.replies.size()) << c.what;
        ASSERT_FALSE(questions.empty());
        EXPECT_EQ(questions[0].name, u"x.jpg") << c.what;
        EXPECT_EQ(questions[0].existingPath, root->GetFiles().front()->GetPath()) << c.what;
        EXPECT_EQ(questions[0].newPath, Disk("x.jpg")->GetPath()) << c.what;
        // The question's name check still works after the add, as it looks at the basket folder,
        // which lives until the next Start(). It ignores case, and x.jpg is in the folder at the
        // end of each case.
        EXPECT_TRUE(questions[0].nameTaken(u"X.JPG")) << c.what;
        EXPECT_FALSE(questions[0].nameTaken(u"free.jpg")) << c.what;
    }
}

// A folder becomes the current one, a picture opens the viewer after a warning, and a file the
// viewer cannot show does neither.
TEST_F(BurnController, ActivatingAnItemShowsAFolderOrOpensTheViewer)
{
    CBurnFolder* root = controller->GetRoot();
    CBurnFolder* trip = controller->CreateFolder(root, u"Trip");
    AddTo(root, {Disk("a.jpg"), Disk("notes.txt")});
    CDirRefTable listed;
    root->GetEntries(listed);
    ASSERT_EQ(listed.GetCount(), 3);
    // The entry at index 0 is the folder, listed ahead of the files.
    controller->ActivateItem(listed.GetAt(0), listed, 0);
    EXPECT_EQ(controller->GetCurrentFolder(), trip) << "a folder is shown";
    EXPECT_EQ(host.viewed, -1);

    // The order of the two files is not taken for granted, so they are told apart by name.
    const DirEntryRefCountPtr picture = listed.GetAt(1)->GetName() == u"a.jpg" ? listed.GetAt(1) : listed.GetAt(2);
    const DirEntryRefCountPtr text = listed.GetAt(1)->GetName() == u"a.jpg" ? listed.GetAt(2) : listed.GetAt(1);
    controller->ActivateItem(text, listed, 2);
    EXPECT_EQ(host.warnings, 0) << "a file the viewer does not show is passed over";
    host.openViewer = false;
    controller->ActivateItem(picture, listed, 1);
    EXPECT_EQ(host.warnings, 1);
    EXPECT_EQ(host.viewed, -1) << "the warning kept the viewer closed";
    host.openViewer = true;
    controller->ActivateItem(picture, listed, 1);
    // The whole list goes to the viewer, the folder and notes.txt included, so the index means the
    // same in both.
    EXPECT_EQ(host.viewed, 3);
    EXPECT_EQ(host.viewedAt, 1);
    // The viewer gets the files themselves in the list's order: a basket folder stays as it is.
    ASSERT_EQ(host.viewedEntries.GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Files are listed through a CBurnFileDirEntry that stands for the file in the basket. The
        // viewer needs the disk entry behind it; the cast gives null for the folder, which is
        // passed on as it is.
        const auto* proxy = dynamic_cast<const CBurnFileDirEntry*>(&listed.GetAt(i).GetEntry());
        const DirEntryRefCountPtr expected = proxy ? proxy->GetDiskEntry() : listed.GetAt(i);
        EXPECT_TRUE(host.viewedEntries.GetAt(i) == expected);
        if (proxy) {
            EXPECT_EQ(dynamic_cast<const CBurnFileDirEntry*>(&host.viewedEntries.GetAt(i).GetEntry()), nullptr);
        }
    }
}

// Of the three files only a.jpg is recorded: loose.jpg has no asset ID, and outside.jpg has one
// but is marked as outside.
TEST_F(BurnController, TheCatalogueCopyRecordsEachCataloguedFileWithItsDiscPath)
{
    FakeExport exporter;
    host.exporter = &exporter;
    CBurnFolder* trip = controller->CreateFolder(controller->GetRoot(), u"Trip");
    CBurnFolder* day = controller->CreateFolder(trip, u"Day 1");
    AddTo(day, {Disk("a.jpg")});
    AddTo(controller->GetRoot(), {Disk("loose.jpg"), Disk("outside.jpg")});
    // The IDs are set after the files were added, so the export has to look them up when it runs.
    data.Disk(dir.path() / "a.jpg").assetId = 11;
    data.Disk(dir.path() / "outside.jpg").assetId = 12;
    data.Disk(dir.path() / "outside.jpg").outside = true;

    const auto temp = dir.path() / "temp";
    ASSERT_TRUE(controller->ExportCatalogToDisc(Utf8ToUtf16(temp.string())));
    ASSERT_EQ(exporter.records.size(), 1u);
    EXPECT_EQ(exporter.records[0].first, 11);
    // The path is built from the basket's folders below the root, not from the place on disk, and
    // leaves out the disc label.
    EXPECT_EQ(exporter.records[0].second, u"<CD,CD,Removable,Removable\\CD>:/Trip/Day 1/a.jpg");
    // The target ends in a slash. The temp folder did not exist before, so the export creates the
    // whole chain of folders itself.
    EXPECT_EQ(exporter.target, Utf8ToUtf16((temp / "Catalog" / "70Vantor").string()) + u"/");
    EXPECT_TRUE(std::filesystem::is_directory(temp / "Catalog" / "70Vantor"));
    EXPECT_EQ(exporter.inits, exporter.uninits);

    exporter.failBackup = true;
    EXPECT_FALSE(controller->ExportCatalogToDisc(Utf8ToUtf16(temp.string())));
    // The session is closed even though the backup failed in between.
    EXPECT_EQ(exporter.inits, exporter.uninits);
    host.exporter = nullptr;
    // Without an exporter there is nothing to copy, which counts as success and does not hold up
    // the burn.
    EXPECT_TRUE(controller->ExportCatalogToDisc(Utf8ToUtf16(temp.string())));
}

TEST_F(BurnController, BasketItemsMoveAndCopyBetweenFolders)
{
    // A drop is a 32-bit count followed by that many 32-bit IDs, low byte first. A count of 2 with
    // one ID behind it, or a huge count with none, gives an empty list instead of a partial one.
    struct Payload {
        std::string bytes;
        std::vector<std::int32_t> ids;
    } payloads[] = {
        {EncodeBasketDrop({7, -3, 65536}), {7, -3, 65536}},
        {EncodeBasketDrop({}), {}},
        {std::string("\x02\x00\x00\x00\x01\x00\x00\x00", 8), {}},
        {std::string("\xFF\xFF\xFF\xFF", 4), {}},
        {"", {}},
    };
    for (const Payload& p : payloads)
        EXPECT_EQ(DecodeBasketDrop(p.bytes), p.ids);
    // The length is given because the literal contains zero bytes, at the first of which the
    // string would otherwise end.
    EXPECT_EQ(EncodeBasketDrop({1}), std::string("\x01\x00\x00\x00\x01\x00\x00\x00", 8));

    CBurnFolder* root = controller->GetRoot();
    CBurnFolder* trip = controller->CreateFolder(root, u"Trip");
    CBurnFolder* day = controller->CreateFolder(trip, u"Day");
    AddTo(trip, {Disk("a.jpg")});
    const auto id = [](const CBurnFolder* f) { return f->GetEntry()->GetUniqueID(); };
    // The ID names the item in the basket and survives a move, so the copy below can use it again.
    const std::int32_t file = trip->GetFiles().front()->GetEntry()->GetUniqueID();

    // A move keeps the item and its usage; a copy in the same folder gets the copy name.
    EXPECT_EQ(controller->TransferItems(root, {file}, 2), 1);
    EXPECT_TRUE(trip->GetFiles().empty());
    ASSERT_EQ(root->GetFiles().size(), 1u);
    EXPECT_EQ(root->GetFiles().front()->GetEntry()->GetUniqueID(), file);
    EXPECT_EQ(controller->TransferItems(root, {file}, 3), 1);
    EXPECT_TRUE(root->FindFileByName(u"a - Copy.jpg"));
    // Moving changes nothing in the total; the copy adds another 1000 bytes for the same disk
    // file.
    EXPECT_DOUBLE_EQ(controller->GetUsedBytes(), 2000);

    // Folders never go into themselves or below themselves, and the root never moves.
    EXPECT_EQ(controller->TransferItems(day, {id(trip)}, 2), 0);
    EXPECT_EQ(controller->TransferItems(day, {id(root)}, 3), 0);
    EXPECT_EQ(day->GetParentFolder(), trip);

    // A copy into its own subfolder copies it once, not its new copy.
    EXPECT_EQ(controller->TransferItems(day, {id(trip)}, 3), 1);
    CBurnFolder* copied = day->FindSubfolderByName(u"Trip");
    ASSERT_TRUE(copied);
    ASSERT_TRUE(copied->FindSubfolderByName(u"Day"));
    EXPECT_EQ(copied->FindSubfolderByName(u"Day")->GetFirstSubfolder(), nullptr);

    // A move into another folder takes the subtree along.
    CBurnFolder* other = controller->CreateFolder(root, u"Other");
    EXPECT_EQ(controller->TransferItems(other, {id(day)}, 1), 1);
    EXPECT_EQ(day->GetParentFolder(), other);
    // The copy of Trip made above sits in Day and moves with it.
    EXPECT_TRUE(day->FindSubfolderByName(u"Trip"));
    // An ID that is not in the basket is passed over and counts as nothing transferred.
    EXPECT_EQ(controller->TransferItems(other, {123456789}, 1), 0);
}
