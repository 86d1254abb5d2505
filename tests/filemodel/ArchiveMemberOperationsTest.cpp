// Deleting, renaming, copying and moving pictures that lie inside archives, and copying and moving
// pictures into them: a file operation changes them in their archive (a delete after one question,
// since nothing goes to the Trash), copies their bytes out or puts files in as members, and an
// archive that cannot be changed is a failure, never a success with the member as it was.

#include "FakeEntryServices.h"
#include "ProgramArchivePlugIns.h"
#include "filemodel/CAsset.h"
#include "filemodel/browse/CBrowseAndScanManager.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/folders/ArchiveServices.h"
#include "filemodel/folders/CArchiveFolder.h"
#include "imageio/CFileOperation.h"
#include "platform/window/PromptService.h"
#include "plugins/PlugInManager.h"
#include "tests/qxm/archives/ArchiveTestSupport.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <zip.h>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;
using orquil::qxm::test::MakeTar;
using orquil::qxm::test::MakeZip;

// Gathers the names into a set, so neither the order of the entries nor a repeated name matters to
// a comparison. A zip that cannot be opened gives an empty set, which fails against the non-empty
// sets the tests expect.
std::set<std::string> ZipNames(const fs::path& path)
{
    std::set<std::string> names;
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr)
        return names;
    // An entry that stands for a folder is counted like a file and keeps its trailing slash, so a
    // copied folder shows up as "album/" beside "album/f.jpg".
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
        names.insert(zip_get_name(archive, static_cast<zip_uint64_t>(i), 0));
    zip_close(archive);
    return names;
}

/// The bytes of one member of a zip; empty when it has none of that name.
std::string ZipMember(const fs::path& path, const char* name)
{
    std::string bytes;
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr)
        return bytes;
    // A missing member gives a null handle and leaves the bytes empty, so a missing member and one
    // with no content look the same to the caller.
    if (zip_file_t* member = zip_fopen(archive, name, 0)) {
        char buffer[4096];
        // zip_fread gives 0 at the end and a negative value on an error. Both end the loop, so a
        // member that fails halfway comes back short and its comparison fails.
        for (zip_int64_t got; (got = zip_fread(member, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, static_cast<std::size_t>(got));
        zip_fclose(member);
    }
    zip_close(archive);
    return bytes;
}

/// The answer to "the target exists" of the running operation, and how often it was asked.
int g_existsAnswer = 2;
// Nothing but the tests sets this back to zero, so a test that checks the count clears it before
// each transfer.
int g_existsAsked = 0;

// The default answer of Transfer. State 1 is the question about a taken name, and only there does
// the test's own answer go out: in the copy tests 2 replaces the member and 3 keeps it. In state 2
// the same number 3 is given for an item that failed.
std::int32_t AnswerExists(FileOperationProgress* progress)
{
    // An item's failure is the operation's (no retry); everything else goes on.
    if (progress->state == 2)
        return 3;
    // Calls in other states are answered with 1 and not counted, so the count holds only questions
    // about taken names.
    if (progress->state != 1)
        return 1;
    ++g_existsAsked;
    return g_existsAnswer;
}

/// Whether the question about a taken name knew the archive's names, last time it was asked.
bool g_knewMembers = false;

/// Answers "the target exists" with another name, one that a member of the archive has.
std::int32_t AnswerWithATakenName(FileOperationProgress* progress)
{
    if (progress->state == 2)
        return 3;
    if (progress->state != 1)
        return 1;
    ++g_existsAsked;
    // Both a taken and a free name are tried. A callback that said yes to everything, or no to
    // everything, would leave the flag false, and so would an operation that offers no callback at
    // all.
    g_knewMembers = progress->nameTaken && progress->nameTaken(u"keep.jpg") && !progress->nameTaken(u"free.jpg");
    *progress->targetName = u"keep.jpg";
    return 2;
}

/// What the question about a taken member name was told of that member, last time it was asked.
std::optional<FileOperationExistingMember> g_member;
/// Whether the member's own delete, called from the question, said it went.
bool g_memberRemoved = false;

/// Deletes the existing member from the question, as its delete button does, and skips the item.
std::int32_t DeleteTheExistingMember(FileOperationProgress* progress)
{
    if (progress->state == 2)
        return 3;
    if (progress->state != 1)
        return 1;
    ++g_existsAsked;
    // The description is copied into a global because the test looks at its size and date after
    // the operation, and its progress record, are gone.
    g_member = progress->existingMember;
    // Stays false in three cases: no member was described, the description has no delete function,
    // or the delete itself said no. The test can then tell a refused delete from one that worked.
    g_memberRemoved = g_member && g_member->remove && g_member->remove();
    // This answer skips the item, so the incoming file is not written even though its name has
    // just become free.
    return -1;
}

/// The entries the data manager told the program had changed.
std::vector<std::u16string> g_updated;

// A plain function, because its address goes into the callback table. It notes only the path,
// which the test can count later without holding on to the entry.
void RecordUpdated(const DirEntryRefCountPtr* entry)
{
    if (entry != nullptr && !entry->IsNull())
        g_updated.push_back((*entry)->GetPath(false));
}

// Each test gets its own temporary folder and data manager, while the plug-ins are loaded once for
// all of them. The tests write real zip and tar files, run the operation through CFileOperation or
// the data manager, and then read the archives back with libzip or byte for byte, so a wrong
// listing in the program cannot hide a wrong archive.
class ArchiveMemberOperations : public ::testing::Test {
protected:
    /// The archive plug-ins of the build, found as the program finds them, once for the process.
    static void SetUpTestSuite()
    {
        StartProgramArchivePlugIns(AM_ZIP_PATH);
    }

    // Paired with StaticTerm at the end of TearDown, so the archive folders' static state is set
    // up before a data manager exists and ends after it is gone.
    ArchiveMemberOperations() { CArchiveFolder::StaticInit(); }
    void SetUp() override
    {
        // The tests need both: zip as the archive that can be changed and tar as the one that
        // cannot. Without them a failed operation would say nothing about the operation itself, so
        // the test stops here.
        ASSERT_TRUE(ThePlugInManager().IsArchiveExtension(u"zip"));
        ASSERT_TRUE(ThePlugInManager().IsArchiveExtension(u"tar"));
        // The host is a member of the fixture, so the one that was installed before is kept and
        // put back in TearDown. Otherwise the global pointer would outlive this object.
        m_previousHost = SetArchivePlugInHost(&m_host);
        m_manager = std::make_unique<CDataManager>(U16(m_dir.path() / "Catalog"), u"ORQVTAG", 0);
        // The creator makes nothing and only returns a fixed code, so these tests run without a
        // catalogue of their own. The two tests about records use a TestCatalogVolume instead.
        m_manager->SetCatalogCreator([](const std::u16string&) { return 513; });
        m_manager->InitRootsAndOnline();
    }
    void TearDown() override
    {
        // The order is the reverse of the setup. The listed entries go first because they came
        // from the manager, the password cache is cleared while the manager's pointer still names
        // a live object, and only then do the manager, the host and the static state go.
        m_listed.RemoveAll();
        CArchiveFolder::CPasswordCache::RemoveForDataManager(m_manager.get());
        m_manager.reset();
        SetArchivePlugInHost(m_previousHost);
        CArchiveFolder::StaticTerm();
    }

    /// A delete of the items (paths below the test folder), for good.
    int Delete(const std::vector<std::string>& items, std::uint32_t flags, std::vector<std::u16string>* gone = nullptr)
    {
        CFileOperation set(m_manager.get());
        set.kind = FileOperationKind::Delete;
        // The no-undo flag is set on every delete here, whatever the caller passes. The caller's
        // flags only add to it, for instance to leave out the confirmation.
        set.flags = CFileOperation::kNoUndo | flags;
        // Called through the interface, GetDirEntryFromPath takes just a path and gives the kind
        // of entry that AddEntry accepts. The manager's own two-argument form is the one used for
        // listing.
        ISaverDataManager& saver = *m_manager;
        for (const std::string& item : items)
            set.AddEntry(saver.GetDirEntryFromPath(U16(m_dir.path() / item)));
        const int result = set.Delete(true);
        std::vector<SaverEntryPtr> deleted;
        // The third argument receives the entries that were deleted, as the operation recorded
        // them. A test can so check what was reported as gone apart from what really left the
        // disk.
        set.GetResults(true, nullptr, &deleted, nullptr, nullptr);
        if (gone != nullptr)
            for (const SaverEntryPtr& entry : deleted)
                gone->push_back(entry->GetPath());
        return result;
    }

    /// Lists a folder as the browser does, so its items are known (and held) by the data manager.
    void List(const std::string& folder)
    {
        // A failed assertion returns from this helper only. The calling test goes on, with the
        // failure already recorded.
        const DirEntryRefCountPtr entry = m_manager->GetDirEntryFromPath(U16(m_dir.path() / folder), {});
        ASSERT_FALSE(entry.IsNull());
        ASSERT_TRUE(orquil::browse::ListPreviewEntries(entry, m_listed, nullptr));
    }

    /// Renames the item (a path below the test folder) as the file list does.
    int Rename(const std::string& item, const std::u16string& name)
    {
        // Calls Rename on the operation directly, so the test sees its own result codes. The new
        // name is a bare name and the member stays in its folder: sub/c.jpg with the name d.jpg
        // becomes sub/d.jpg.
        CFileOperation set(m_manager.get());
        set.kind = FileOperationKind::Rename;
        set.newName = name;
        ISaverDataManager& saver = *m_manager;
        set.AddEntry(saver.GetDirEntryFromPath(U16(m_dir.path() / item)));
        return set.Rename();
    }

    /// Copies or moves the items (paths below the test folder) into the folder as a paste does;
    /// the operation's code.
    int Transfer(FileOperationKind kind, const std::vector<std::string>& items, const std::string& folder,
                 FileOperationProgressCallback answer = &AnswerExists)
    {
        // Everything goes through ExecuteOperation, so the data manager chooses the way by where
        // the items and the destination lie. Both are looked up by path, which may name a plain
        // folder, an archive or a folder inside an archive.
        ISaverDataManager& saver = *m_manager;
        CFileOperation set(m_manager.get());
        set.kind = kind;
        set.progressCallback = answer;
        for (const std::string& item : items)
            set.AddEntry(saver.GetDirEntryFromPath(U16(m_dir.path() / item)));
        set.destinationEntry = saver.GetDirEntryFromPath(U16(m_dir.path() / folder));
        // Starts at a value other than success, so a run that never writes its result cannot pass
        // for a good one.
        int result = 1;
        m_manager->ExecuteOperation(set, nullptr, &result);
        return result;
    }

    // Declared first and so destroyed last: the files on disk outlast the host and the data
    // manager that work on them.
    ScopedTempDir m_dir;
    CManagerArchivePlugInHost m_host{ThePlugInManager()};
    IArchivePlugInHost* m_previousHost = nullptr;
    // Keeps the listed entries alive during the test. It is declared before the manager and would
    // be destroyed after it, which is why TearDown empties it by hand.
    CDirRefTable m_listed;
    std::unique_ptr<CDataManager> m_manager;
};

// Mixes two members from different folders of one archive with an ordinary file, so one operation
// has to cover both kinds and still ask only once.
TEST_F(ArchiveMemberOperations, AMemberGoesFromItsArchiveAfterOneQuestion)
{
    MakeZip(m_dir.path() / "b.zip", {{"a.jpg", "a"}, {"sub/c.jpg", "c"}, {"keep.jpg", "k"}});
    WriteFile(m_dir.path() / "beside.jpg", "x");
    List("b.zip");
    List("b.zip/sub");
    orquil::window::CScriptedPromptService prompt;
    orquil::window::CScopedPromptService scope(&prompt);
    // Exactly one answer is queued, and the number of questions is checked below.
    prompt.QueueAnswer(IDYES);
    std::vector<std::u16string> gone;
    EXPECT_EQ(Delete({"b.zip/a.jpg", "b.zip/sub/c.jpg", "beside.jpg"}, 0, &gone), 0);
    // Nothing of an archive can go to the Trash: asked once, for good, for the file beside too.
    ASSERT_EQ(prompt.Questions().size(), 1u);
    // Only a part of the wording is checked, enough to show that the question speaks of a lasting
    // delete and not of the Trash.
    EXPECT_NE(prompt.Questions()[0].text.find(u"for good"), std::u16string::npos);
    // The set also shows that no entry for the emptied folder "sub/" is left behind.
    EXPECT_EQ(ZipNames(m_dir.path() / "b.zip"), (std::set<std::string>{"keep.jpg"}));
    EXPECT_FALSE(fs::exists(m_dir.path() / "beside.jpg"));
    // Compared as sets, so the order in which the members and the file were deleted does not
    // matter.
    EXPECT_EQ(std::set<std::u16string>(gone.begin(), gone.end()),
              (std::set<std::u16string>{U16(m_dir.path() / "b.zip/a.jpg"), U16(m_dir.path() / "b.zip/sub/c.jpg"),
                                        U16(m_dir.path() / "beside.jpg")}));
}

TEST_F(ArchiveMemberOperations, ADeclinedOrRefusedDeleteLeavesTheArchiveAndReportsNothingGone)
{
    MakeZip(m_dir.path() / "b.zip", {{"a.jpg", "a"}, {"keep.jpg", "k"}});
    // The tar plug-in reads archives but cannot take members out of them.
    MakeTar(m_dir.path() / "t.tar", {{"a.jpg", "a"}});
    // The whole file is compared later, not just its names, so an archive that was rewritten with
    // the same members would be noticed too.
    const auto tarBefore = ReadFile(m_dir.path() / "t.tar");
    List("b.zip");
    List("t.tar");
    struct Case {
        const char* item;
        std::uint32_t flags;
        int answer;
        int result;
    };
    // The zip could be changed but the user says no. For the tar the confirmation is switched off,
    // so what is tested is the plug-in's refusal and not an answer.
    const Case cases[] = {
        {"b.zip/a.jpg", 0, IDNO, kFileOpCancelled},
        {"t.tar/a.jpg", CFileOperation::kNoFileConfirmation, 0, kFileOpFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // A new prompt for each case, so neither answers nor questions carry over from the one
        // before.
        orquil::window::CScriptedPromptService prompt;
        orquil::window::CScopedPromptService scope(&prompt);
        if (c.answer != 0)
            prompt.QueueAnswer(c.answer);
        std::vector<std::u16string> gone;
        EXPECT_EQ(Delete({c.item}, c.flags, &gone), c.result);
        // Neither a cancelled nor a failed delete may report an entry as deleted, since a caller
        // would take it off its list while the member is still there.
        EXPECT_TRUE(gone.empty());
    }
    EXPECT_EQ(ZipNames(m_dir.path() / "b.zip"), (std::set<std::string>{"a.jpg", "keep.jpg"}));
    EXPECT_EQ(ReadFile(m_dir.path() / "t.tar"), tarBefore);
}

TEST_F(ArchiveMemberOperations, AMemberIsRenamedInItsArchiveUnlessTheNameIsTakenOrUnusable)
{
    MakeZip(m_dir.path() / "b.zip", {{"a.jpg", "a"}, {"keep.jpg", "k"}, {"sub/c.jpg", "c"}});
    MakeTar(m_dir.path() / "t.tar", {{"a.jpg", "a"}});
    List("b.zip");
    List("b.zip/sub");
    List("t.tar");
    struct Case {
        const char* item;
        std::u16string name;
        int result;
    };
    // The order matters because the cases share one archive. The first needs a.jpg to be there
    // still, and the fourth renames it away; run the other way round, keep.jpg would find the name
    // a.jpg free and the refusal would not be tested.
    const Case cases[] = {
        {"b.zip/keep.jpg", u"a.jpg", -11},  // taken: never numbered or overwritten
        {"b.zip/keep.jpg", u"k?.jpg", -17}, // a name the archive cannot hold
        {"t.tar/a.jpg", u"b.jpg", -1},      // this plug-in cannot change its archives
        {"b.zip/a.jpg", u"renamed.jpg", 0},
        {"b.zip/sub/c.jpg", u"d.jpg", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(Rename(c.item, c.name), c.result);
    }
    // The name keep.jpg is still there after two refused renames, and the member in the folder
    // kept its folder.
    EXPECT_EQ(ZipNames(m_dir.path() / "b.zip"), (std::set<std::string>{"renamed.jpg", "keep.jpg", "sub/d.jpg"}));
    // The renamed member is known under its new path.
    const DirEntryRefCountPtr renamed = m_manager->GetDirEntryFromPath(U16(m_dir.path() / "b.zip/renamed.jpg"), {});
    // Looked up by path again rather than through the old entry, so the manager itself must know
    // the new name.
    ASSERT_FALSE(renamed.IsNull());
    EXPECT_EQ(renamed->GetName(), u"renamed.jpg");
}

TEST_F(ArchiveMemberOperations, AMemberCopiedOutIsAFileWithItsBytesAndTheArchiveStays)
{
    MakeZip(m_dir.path() / "b.zip", {{"a.jpg", "picture a"}, {"sub/c.jpg", "picture c"}});
    fs::create_directories(m_dir.path() / "to");
    List("b.zip");
    List("b.zip/sub");
    ISaverDataManager& saver = *m_manager;
    // Built by hand instead of through Transfer, so the copy runs without a progress callback and
    // the return value of ExecuteOperation can be checked along with the code.
    CFileOperation set(m_manager.get());
    set.kind = FileOperationKind::Copy;
    for (const char* item : {"b.zip/a.jpg", "b.zip/sub/c.jpg"})
        set.AddEntry(saver.GetDirEntryFromPath(U16(m_dir.path() / item)));
    set.destinationEntry = saver.GetDirEntryFromPath(U16(m_dir.path() / "to"));
    int result = -5;
    EXPECT_TRUE(m_manager->ExecuteOperation(set, nullptr, &result));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFile(m_dir.path() / "to" / "a.jpg"), "picture a");
    // A single member is copied under its bare name: sub/c.jpg lands as to/c.jpg and no folder
    // "sub" is made. Extracting a whole archive keeps the folder.
    EXPECT_EQ(ReadFile(m_dir.path() / "to" / "c.jpg"), "picture c");
    EXPECT_EQ(ZipNames(m_dir.path() / "b.zip"), (std::set<std::string>{"a.jpg", "sub/c.jpg"}));
}

TEST_F(ArchiveMemberOperations, AMemberMovedOutLeavesItsArchiveUnlessTheArchiveCannotChange)
{
    MakeZip(m_dir.path() / "b.zip", {{"a.jpg", "picture a"}, {"keep.jpg", "k"}});
    MakeTar(m_dir.path() / "t.tar", {{"t.jpg", "picture t"}});
    const auto tarBefore = ReadFile(m_dir.path() / "t.tar");
    fs::create_directories(m_dir.path() / "to");
    List("b.zip");
    List("t.tar");
    struct Case {
        const char* item;
        const char* name;
        int result;
        bool arrived;
    };
    // A move out is a copy followed by taking the member out. For the tar the second half cannot
    // be done, so the file already written must go again, and the target is expected not to exist.
    const Case cases[] = {{"b.zip/a.jpg", "a.jpg", 0, true}, {"t.tar/t.jpg", "t.jpg", kFileOpSystemError, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(Transfer(FileOperationKind::Move, {c.item}, "to"), c.result);
        EXPECT_EQ(fs::exists(m_dir.path() / "to" / c.name), c.arrived);
    }
    EXPECT_EQ(ReadFile(m_dir.path() / "to" / "a.jpg"), "picture a");
    EXPECT_EQ(ZipNames(m_dir.path() / "b.zip"), (std::set<std::string>{"keep.jpg"}));
    // The tar plug-in cannot take the member out: it stays, and no second copy is left behind.
    EXPECT_EQ(ReadFile(m_dir.path() / "t.tar"), tarBefore);
}

TEST_F(ArchiveMemberOperations, AnArchiveExtractedToAFolderLeavesItsMembersThereAndStaysWhole)
{
    MakeZip(m_dir.path() / "b.zip", {{"a.jpg", "picture a"}, {"sub/c.jpg", "picture c"}});
    MakeTar(m_dir.path() / "t.tar", {{"t.jpg", "picture t"}});
    fs::create_directories(m_dir.path() / "to");
    // Kept to show that extracting only reads the archive. Neither archive is listed before, so
    // the operation has to open them itself.
    const auto zipBefore = ReadFile(m_dir.path() / "b.zip");
    orquil::window::CScriptedPromptService prompt;
    orquil::window::CScopedPromptService scope(&prompt);
    ISaverDataManager& saver = *m_manager;
    CFileOperation set(m_manager.get());
    set.kind = FileOperationKind::Extract;
    set.progressCallback = &AnswerExists;
    for (const char* item : {"b.zip", "t.tar"})
        set.AddEntry(saver.GetDirEntryFromPath(U16(m_dir.path() / item)));
    set.destinationEntry = saver.GetDirEntryFromPath(U16(m_dir.path() / "to"));
    int result = -5;
    EXPECT_TRUE(m_manager->ExecuteOperation(set, nullptr, &result));
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(prompt.Questions().empty()) << "nothing failed";
    EXPECT_EQ(ReadFile(m_dir.path() / "to" / "a.jpg"), "picture a");
    // Unlike a copy of single members, extracting keeps the path inside the archive, so the member
    // lands in its folder.
    EXPECT_EQ(ReadFile(m_dir.path() / "to" / "sub" / "c.jpg"), "picture c");
    EXPECT_EQ(ReadFile(m_dir.path() / "to" / "t.jpg"), "picture t");
    EXPECT_EQ(ReadFile(m_dir.path() / "b.zip"), zipBefore);
    std::vector<SaverEntryPtr> added;
    // The second argument receives the entries that were added. They are the top level of what was
    // extracted: the folder "sub" is reported, and sub/c.jpg inside it is not listed separately.
    set.GetResults(false, &added, nullptr, nullptr, nullptr);
    std::set<std::u16string> paths;
    for (const SaverEntryPtr& entry : added)
        paths.insert(entry->GetPath());
    EXPECT_EQ(paths, (std::set<std::u16string>{U16(m_dir.path() / "to" / "a.jpg"), U16(m_dir.path() / "to" / "sub"),
                                              U16(m_dir.path() / "to" / "t.jpg")}));
}

TEST_F(ArchiveMemberOperations, AnExtractThatCannotReadItsArchiveSaysSo)
{
    // The extension makes it an archive by name while the content is plain text, so the failure
    // comes only when it is opened.
    WriteFile(m_dir.path() / "broken.zip", "no archive at all");
    fs::create_directories(m_dir.path() / "to");
    orquil::window::CScriptedPromptService prompt;
    orquil::window::CScopedPromptService scope(&prompt);
    // Only checked to be no success, as the exact code is not what matters here. The empty target
    // folder and the warning below are.
    EXPECT_NE(Transfer(FileOperationKind::Extract, {"broken.zip"}, "to"), 0);
    EXPECT_TRUE(fs::is_empty(m_dir.path() / "to"));
    ASSERT_EQ(prompt.Questions().size(), 1u);
    // The message type holds buttons and icon in one number, so the mask leaves just the icon to
    // compare.
    EXPECT_EQ(prompt.Questions()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
}

TEST_F(ArchiveMemberOperations, FilesCopiedIntoAnArchiveBecomeItsMembersAndAMemberOfTheirNameIsReplacedOnlyWhenAsked)
{
    MakeZip(m_dir.path() / "b.zip", {{"a.jpg", "old a"}, {"sub/c.jpg", "c"}});
    MakeZip(m_dir.path() / "o.zip", {{"o.jpg", "picture o"}});
    MakeTar(m_dir.path() / "t.tar", {{"t.jpg", "t"}});
    const auto tarBefore = ReadFile(m_dir.path() / "t.tar");
    fs::create_directories(m_dir.path() / "src" / "album");
    WriteFile(m_dir.path() / "src" / "a.jpg", "new a");
    WriteFile(m_dir.path() / "src" / "n.jpg", "new n");
    WriteFile(m_dir.path() / "src" / "album" / "f.jpg", "picture f");
    List("b.zip");
    List("b.zip/sub");
    List("o.zip");
    struct Case {
        const char* item;
        const char* folder;
        int answer;
        int result;
        const char* member;
        const char* bytes;
        int asked;
    };
    // All cases write to the same b.zip and build on each other. Keeping "old a" has to come
    // before replacing it, since after the replacement the old bytes could no longer be found. The
    // last column is 0 where the name is free, as for n.jpg, which may exist in the top folder and
    // in "sub" at once.
    const Case cases[] = {
        {"src/n.jpg", "b.zip", 2, 0, "n.jpg", "new n", 0},
        {"src/n.jpg", "b.zip/sub", 2, 0, "sub/n.jpg", "new n", 0},
        {"o.zip/o.jpg", "b.zip", 2, 0, "o.jpg", "picture o", 0},
        // The member of that name is seen: the user is asked, and only Replace replaces it
        // (keeping it is the user's answer, no failure).
        {"src/a.jpg", "b.zip", 3, 0, "a.jpg", "old a", 1},
        {"src/a.jpg", "b.zip", 2, 0, "a.jpg", "new a", 1},
        {"src/album", "b.zip", 2, 0, "album/f.jpg", "picture f", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " into " + c.folder);
        g_existsAnswer = c.answer;
        g_existsAsked = 0;
        EXPECT_EQ(Transfer(FileOperationKind::Copy, {c.item}, c.folder), c.result);
        // Reads the bytes and not only the name: for a.jpg the name is there after both answers,
        // and just the content tells a kept member from a replaced one.
        EXPECT_EQ(ZipMember(m_dir.path() / "b.zip", c.member), c.bytes);
        EXPECT_EQ(g_existsAsked, c.asked);
    }
    // The copied folder leaves an entry of its own, "album/", beside the file in it. The folder
    // "sub/" has none, because MakeZip was given only the path of its file.
    EXPECT_EQ(ZipNames(m_dir.path() / "b.zip"), (std::set<std::string>{"a.jpg", "n.jpg", "o.jpg", "sub/c.jpg",
                                                                        "sub/n.jpg", "album/", "album/f.jpg"}));
    EXPECT_EQ(ReadFile(m_dir.path() / "src" / "a.jpg"), "new a") << "a copy leaves its source";
    EXPECT_EQ(ZipNames(m_dir.path() / "o.zip"), (std::set<std::string>{"o.jpg"}));
    // The new members are found where the list looks for them.
    EXPECT_FALSE(m_manager->GetDirEntryFromPath(U16(m_dir.path() / "b.zip/sub/n.jpg"), {}).IsNull());
    // An archive its plug-in cannot change is a failure, and stays as it was.
    g_existsAnswer = 2;
    // The name n.jpg is free in the tar, so the failure comes from the archive that cannot be
    // changed and not from a conflict.
    EXPECT_EQ(Transfer(FileOperationKind::Copy, {"src/n.jpg"}, "t.tar"), kFileOpSystemError);
    EXPECT_EQ(ReadFile(m_dir.path() / "t.tar"), tarBefore);
}

TEST_F(ArchiveMemberOperations, AFileWhoseNameTheArchiveCannotTakeIsNamedInTheWarning)
{
    // Static because the callback below is a lambda without captures, which can reach a static but
    // not a local. It keeps its content between runs in one process and is therefore cleared
    // first.
    static std::vector<std::u16string> warned;
    warned.clear();
    // The braces leave all other callbacks empty, so just the name warning is supplied.
    DataManagerAppCallbacks table{};
    table.ShowUnicodeNameError = [](HWND, const std::u16string& path) { warned.push_back(path); };
    SetDataManagerAppCallbacks(&table);
    MakeZip(m_dir.path() / "b.zip", {{"keep.jpg", "k"}});
    fs::create_directories(m_dir.path() / "src");
    // A question mark is allowed in a file name on this file system but not in a member name, so
    // the file can be made and then be refused by the archive.
    WriteFile(m_dir.path() / "src" / "a?.jpg", "bad");
    WriteFile(m_dir.path() / "src" / "n.jpg", "good");
    EXPECT_EQ(Transfer(FileOperationKind::Copy, {"src/a?.jpg"}, "b.zip"), kFileOpNotAnsi);
    // The warning names the full path of the source file, so the user can find the file that did
    // not fit.
    EXPECT_EQ(warned, std::vector<std::u16string>{U16(m_dir.path() / "src" / "a?.jpg")});
    EXPECT_TRUE(fs::exists(m_dir.path() / "src" / "a?.jpg")) << "the file stays where it was";
    // A name the archive takes warns of nothing.
    warned.clear();
    EXPECT_EQ(Transfer(FileOperationKind::Copy, {"src/n.jpg"}, "b.zip"), 0);
    EXPECT_TRUE(warned.empty());
    EXPECT_EQ(ZipNames(m_dir.path() / "b.zip"), (std::set<std::string>{"keep.jpg", "n.jpg"}));
    // The table is a local, so its address is taken back before the test returns.
    SetDataManagerAppCallbacks(nullptr);
}

TEST_F(ArchiveMemberOperations, FilesMovedIntoAnArchiveLeaveTheirPlaceUnlessTheArchiveCannotTakeThem)
{
    MakeZip(m_dir.path() / "b.zip", {{"keep.jpg", "k"}});
    MakeZip(m_dir.path() / "o.zip", {{"o.jpg", "picture o"}, {"stay.jpg", "s"}});
    MakeTar(m_dir.path() / "t.tar", {{"t.jpg", "t"}});
    const auto tarBefore = ReadFile(m_dir.path() / "t.tar");
    fs::create_directories(m_dir.path() / "src" / "album");
    WriteFile(m_dir.path() / "src" / "m.jpg", "picture m");
    WriteFile(m_dir.path() / "src" / "album" / "f.jpg", "picture f");
    WriteFile(m_dir.path() / "src" / "x.jpg", "picture x");
    List("b.zip");
    List("o.zip");
    struct Case {
        const char* item;
        const char* folder;
        int result;
        bool sourceStays;
    };
    // Covers a file, a member of another archive and a whole folder, each of which must leave its
    // place. In the last case the archive refuses, so the picture must still be at its source.
    const Case cases[] = {
        {"src/m.jpg", "b.zip", 0, false},
        {"o.zip/o.jpg", "b.zip", 0, false},
        {"src/album", "b.zip", 0, false},
        {"src/x.jpg", "t.tar", kFileOpSystemError, true},
    };
    g_existsAnswer = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " into " + c.folder);
        EXPECT_EQ(Transfer(FileOperationKind::Move, {c.item}, c.folder), c.result);
        const std::string item = c.item;
        // A member has no path of its own on disk, so fs::exists cannot tell whether it stayed.
        // For the item from o.zip the archive's names are read instead.
        const bool stays = item.starts_with("o.zip/") ? ZipNames(m_dir.path() / "o.zip").count("o.jpg") == 1
                                                      : fs::exists(m_dir.path() / c.item);
        EXPECT_EQ(stays, c.sourceStays);
    }
    EXPECT_EQ(ZipMember(m_dir.path() / "b.zip", "m.jpg"), "picture m");
    EXPECT_EQ(ZipMember(m_dir.path() / "b.zip", "o.jpg"), "picture o");
    EXPECT_EQ(ZipMember(m_dir.path() / "b.zip", "album/f.jpg"), "picture f");
    EXPECT_EQ(ZipNames(m_dir.path() / "o.zip"), (std::set<std::string>{"stay.jpg"}));
    EXPECT_EQ(ReadFile(m_dir.path() / "t.tar"), tarBefore);
    EXPECT_EQ(ReadFile(m_dir.path() / "src" / "x.jpg"), "picture x");
}

TEST_F(ArchiveMemberOperations, AnotherNameChosenForAMemberOfTheSameNameNeverOverwritesTheMemberThatHasIt)
{
    MakeZip(m_dir.path() / "b.zip", {{"a.jpg", "old a"}, {"keep.jpg", "kept"}});
    fs::create_directories(m_dir.path() / "src");
    List("b.zip");
    // Both rounds use the same archive. Since neither may change it, the second starts from the
    // same members as the first.
    for (FileOperationKind kind : {FileOperationKind::Copy, FileOperationKind::Move}) {
        SCOPED_TRACE(static_cast<int>(kind));
        WriteFile(m_dir.path() / "src" / "a.jpg", "new a");
        g_existsAsked = 0;
        g_knewMembers = false;
        // The code is 0 although nothing was written. The name a.jpg is taken, the answer is
        // keep.jpg, that is taken as well, and the item is then left out without counting as a
        // failure.
        EXPECT_EQ(Transfer(kind, {"src/a.jpg"}, "b.zip", &AnswerWithATakenName), 0);
        // The second conflict brings no further question. The callback would give the same name
        // each time, so asking until it is free would never end.
        EXPECT_EQ(g_existsAsked, 1);
        EXPECT_TRUE(g_knewMembers) << "the question could not see which names the archive has";
        EXPECT_EQ(ZipMember(m_dir.path() / "b.zip", "keep.jpg"), "kept");
        EXPECT_EQ(ZipMember(m_dir.path() / "b.zip", "a.jpg"), "old a");
        EXPECT_EQ(ReadFile(m_dir.path() / "src" / "a.jpg"), "new a") << "the picture was not moved, so it stays";
    }
}

// The question about a member of the incoming file's name shows that member as the archive lists
// it, and its delete takes the member out of the archive; the item is then skipped.
TEST_F(ArchiveMemberOperations, TheQuestionAboutATakenMemberKnowsItsSizeAndDateAndCanDeleteIt)
{
    struct Case {
        FileOperationKind kind;
        const char* archive;
        bool listed; // browsed before, or only named as the destination
    };
    const Case cases[] = {
        {FileOperationKind::Copy, "copy.zip", true},
        {FileOperationKind::Move, "move.zip", true},
        {FileOperationKind::Copy, "unlisted.zip", false},
    };
    fs::create_directories(m_dir.path() / "src");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        // Each case has its own archive because the answer deletes a member, and a shared one
        // would have no a.jpg left for the next case.
        MakeZip(m_dir.path() / c.archive, {{"a.jpg", "the old member"}, {"keep.jpg", "kept"}});
        WriteFile(m_dir.path() / "src" / "a.jpg", "new a");
        // When the archive was not listed before, the description of the member has to come from a
        // listing that the operation gets for itself.
        if (c.listed)
            List(c.archive);
        g_existsAsked = 0;
        g_member.reset();
        g_memberRemoved = false;
        // The code is not looked at, since the item is skipped on purpose. What counts is what the
        // question was told and what is left in the archive and at the source.
        Transfer(c.kind, {"src/a.jpg"}, c.archive, &DeleteTheExistingMember);
        EXPECT_EQ(g_existsAsked, 1);
        ASSERT_TRUE(g_member.has_value()) << "the question was told nothing of the member";
        // The length of "the old member" is 14 bytes. The incoming "new a" has 5, so a mix-up of
        // the two files would show.
        EXPECT_EQ(g_member->size, 14u);
        // The test archives' members are stamped 2020-09-13 12:26:40 UTC.
        EXPECT_EQ(g_member->modified, (1600000000LL + 11644473600LL) * 10000000LL);
        EXPECT_TRUE(g_memberRemoved);
        // Just the other member is left: the old a.jpg was deleted by the question, and the new
        // one was not put in its place.
        EXPECT_EQ(ZipNames(m_dir.path() / c.archive), std::set<std::string>{"keep.jpg"});
        EXPECT_EQ(ReadFile(m_dir.path() / "src" / "a.jpg"), "new a") << "a skipped picture stays where it was";
    }
}

TEST_F(ArchiveMemberOperations, AnArchiveInsideAnArchiveReplacedByACopyIsListedAsTheNewOne)
{
    const fs::path built = m_dir.path() / "built";
    fs::create_directories(built);
    MakeZip(built / "old.zip", {{"old.jpg", "o"}});
    MakeZip(built / "new.zip", {{"new.jpg", "n"}});
    MakeZip(m_dir.path() / "outer.zip", {{"inner.zip", ReadFile(built / "old.zip")}});
    fs::create_directories(m_dir.path() / "src");
    fs::copy_file(built / "new.zip", m_dir.path() / "src" / "inner.zip");
    // Lists into a table of its own, so the entries held in m_listed stay as they are. An entry
    // that is not found or cannot be listed gives an empty set.
    const auto names = [&](const std::string& folder) {
        CDirRefTable table;
        std::set<std::u16string> out;
        const DirEntryRefCountPtr entry = m_manager->GetDirEntryFromPath(U16(m_dir.path() / folder), {});
        if (!entry.IsNull() && orquil::browse::ListPreviewEntries(entry, table, nullptr))
            for (int i = 0; i < table.GetCount(); ++i)
                out.insert(table.GetAt(i)->GetName());
        return out;
    };
    List("outer.zip");
    // Opening the inner archive once is part of the setup: it makes the manager read the old one,
    // so there is something out of date that the copy must replace.
    ASSERT_EQ(names("outer.zip/inner.zip"), std::set<std::u16string>{u"old.jpg"});
    g_existsAnswer = 2;
    // The outer archive has an inner.zip already, so this copy goes through the question and is
    // answered with replace.
    ASSERT_EQ(Transfer(FileOperationKind::Copy, {"src/inner.zip"}, "outer.zip"), 0);
    // The open listing and the extracted copy of the old inner archive are not shown again.
    EXPECT_EQ(names("outer.zip/inner.zip"), std::set<std::u16string>{u"new.jpg"});
}

TEST_F(ArchiveMemberOperations, ACopyIntoAnArchiveTakesTheRecordOnlyWhenAskedAndTellsOfTheMemberItReplaced)
{
    const fs::path dir = m_dir.path() / "catalogued";
    // Brings its own volume, catalogue and data manager, and the lookups below go to that manager.
    // The fixture's own has no catalogue that could hold a rating.
    TestCatalogVolume catalog(dir);
    DataManagerAppCallbacks table{};
    table.PrepareCatalogNotifications = [] { return 1; };
    table.PostEntryUpdated = &RecordUpdated;
    SetDataManagerAppCallbacks(&table);
    CDataManager& manager = catalog.Manager();
    const fs::path photos = dir / "volume" / "Photos";
    fs::create_directories(photos);
    WriteFile(photos / "rated.jpg", "r");
    MakeZip(photos / "b.zip", {{"sub/x.jpg", "x"}});
    CCatalogAccess* gateway = manager.GetCatalogGateway();
    ASSERT_NE(gateway, nullptr);
    std::int64_t folderId = 0;
    std::int64_t assetId = 0;
    // The folder needs its catalogue ID first, because the asset is added under it.
    ASSERT_TRUE(manager.GetDirEntryFromPath(U16(photos), {})->EnsureFolderCatalogID(folderId, true));
    ASSERT_TRUE(gateway->AddAsset(u"rated.jpg", folderId, assetId, 2));
    const DirEntryRefCountPtr rated = manager.GetDirEntryFromPath(U16(photos / "rated.jpg"), {});
    // The rating of 4 is written to the catalogue, so a copy that takes the record along can be
    // told from a new member without one, which reads 0.
    ASSERT_TRUE(rated->GetAsset()->SetRating(4, kUpdateStore, true));

    ISaverDataManager& saver = manager;
    // Like Transfer, but for the catalogue's manager and with flags, since whether the record goes
    // along is decided by a flag.
    const auto copy = [&](const std::string& folder, std::uint32_t flags) {
        CFileOperation set(&manager);
        set.kind = FileOperationKind::Copy;
        set.flags = flags;
        set.progressCallback = &AnswerExists;
        set.AddEntry(saver.GetDirEntryFromPath(U16(photos / "rated.jpg")));
        set.destinationEntry = saver.GetDirEntryFromPath(U16(photos / folder));
        int result = 1;
        manager.ExecuteOperation(set, nullptr, &result);
        return result;
    };
    struct Case {
        const char* folder;
        std::uint32_t flags;
        std::int32_t rating; // of the new member
        bool told;           // the member was replaced, and the program told so
    };
    // The third case repeats the first. By then rated.jpg is a member of b.zip, so the same copy
    // becomes a replacement and the program must be told of the changed member. The second goes to
    // "sub", where the name is free, and asks for no record.
    const Case cases[] = {
        {"b.zip", 0, 4, false},
        {"b.zip/sub", CFileOperation::kNoCatalogCopy, 0, false},
        {"b.zip", 0, 4, true},
    };
    g_existsAnswer = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // Cleared for each case, since the first and third expect a different count for the same
        // path.
        g_updated.clear();
        ASSERT_EQ(copy(c.folder, c.flags), 0);
        const std::u16string member = U16(photos / c.folder / "rated.jpg");
        const DirEntryRefCountPtr entry = manager.GetDirEntryFromPath(member, {});
        ASSERT_FALSE(entry.IsNull());
        const AssetPtr asset = entry->GetAsset();
        // Without an asset the value is -1, so a missing asset is not taken for a picture with no
        // rating, which is 0.
        EXPECT_EQ(asset ? asset->GetRating(0) : -1, c.rating);
        // Exactly one notice is expected for the replaced member, so a repeated one fails as well
        // as a missing one. Notices about other paths are not counted.
        EXPECT_EQ(std::count(g_updated.begin(), g_updated.end(), member), c.told ? 1 : 0);
    }
    EXPECT_EQ(ZipNames(photos / "b.zip"), (std::set<std::string>{"rated.jpg", "sub/x.jpg", "sub/rated.jpg"}));
}

TEST_F(ArchiveMemberOperations, ACopiedArchiveTakesTheCatalogueRecordsOfItsPicturesAlongWhenAsked)
{
    const fs::path dir = m_dir.path() / "catalogued";
    TestCatalogVolume catalog(dir);
    DataManagerAppCallbacks table{};
    table.PrepareCatalogNotifications = [] { return 1; };
    SetDataManagerAppCallbacks(&table);
    CDataManager& manager = catalog.Manager();
    const fs::path photos = dir / "volume" / "Photos";
    fs::create_directories(photos / "kept");
    fs::create_directories(photos / "bare");
    MakeZip(photos / "album.zip", {{"a.jpg", "a"}, {"sub/b.jpg", "b"}, {"c.jpg", "c"}});
    CCatalogAccess* gateway = manager.GetCatalogGateway();
    ASSERT_NE(gateway, nullptr);
    // Two rated members, one never catalogued.
    for (const auto& [member, rating] : {std::pair{"a.jpg", 4}, std::pair{"sub/b.jpg", 3}}) {
        // The archive serves as a folder in the path. For sub/b.jpg the parent is album.zip/sub,
        // which gets the folder ID, and b.jpg is the name filed under it.
        const fs::path path = photos / "album.zip" / member;
        std::int64_t folderId = 0;
        std::int64_t assetId = 0;
        ASSERT_TRUE(manager.GetDirEntryFromPath(U16(path.parent_path()), {})->EnsureFolderCatalogID(folderId, true));
        ASSERT_TRUE(gateway->AddAsset(U16(path.filename()), folderId, assetId, 2));
        ASSERT_TRUE(manager.GetDirEntryFromPath(U16(path), {})->GetAsset()->SetRating(rating, kUpdateStore, true));
    }
    // Gives -1 when there is no entry or no asset and 0 for a picture without a rating, so a copy
    // that cannot be found does not pass as one without a record.
    const auto ratingOf = [&](const fs::path& path) {
        const DirEntryRefCountPtr entry = manager.GetDirEntryFromPath(U16(path), {});
        const AssetPtr asset = entry.IsNull() ? AssetPtr() : entry->GetAsset();
        return asset ? asset->GetRating(0) : -1;
    };

    struct Case {
        const char* folder;
        std::uint32_t flags;
        std::int32_t a, b, c; // the copy's ratings
    };
    // Both copies come from the same archive and differ only in the flag. The picture c.jpg was
    // never rated, so its copy must read 0 even when the records go along.
    const Case cases[] = {
        {"kept", 0, 4, 3, 0},
        // The frame's option not to take catalogue information along covers the members too.
        {"bare", CFileOperation::kNoCatalogCopy, 0, 0, 0},
    };
    ISaverDataManager& saver = manager;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        CFileOperation set(&manager);
        set.kind = FileOperationKind::Copy;
        set.flags = c.flags;
        set.progressCallback = &AnswerExists;
        set.AddEntry(saver.GetDirEntryFromPath(U16(photos / "album.zip")));
        set.destinationEntry = saver.GetDirEntryFromPath(U16(photos / c.folder));
        int result = 1;
        manager.ExecuteOperation(set, nullptr, &result);
        ASSERT_EQ(result, 0);
        const fs::path copy = photos / c.folder / "album.zip";
        // Both copies must hold all members, so a rating of 0 in the second means that the record
        // was left out and not the picture.
        ASSERT_EQ(ZipNames(copy), (std::set<std::string>{"a.jpg", "sub/b.jpg", "c.jpg"}));
        EXPECT_EQ(ratingOf(copy / "a.jpg"), c.a);
        EXPECT_EQ(ratingOf(copy / "sub" / "b.jpg"), c.b);
        EXPECT_EQ(ratingOf(copy / "c.jpg"), c.c);
    }
    // The source's records stay its own.
    EXPECT_EQ(ratingOf(photos / "album.zip" / "a.jpg"), 4);
    // Checked after both copies, so a record that was moved to the copy instead of being
    // duplicated would show here.
    EXPECT_EQ(ratingOf(photos / "album.zip" / "sub" / "b.jpg"), 3);
}

} // namespace
} // namespace orquil::test
