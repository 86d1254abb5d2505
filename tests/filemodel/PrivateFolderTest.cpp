// The private folder over the zip plug-in of the build: storage folders and their proof archive,
// containers with the folder of their first item, items moved in (always encrypted), opening
// with right and wrong passwords, and the small private-archive and null folder kinds.

#include "ArchiveFolderTestSupport.h"
#include "FakeFolderServices.h"
#include "filemodel/folders/CPrivateFolderRoot.h"
#include "platform/window/PromptService.h"
#include "tests/qxm/archives/ArchiveTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <zip.h>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

// The folder code hands out UTF-16 paths, while the disk checks use std::filesystem, so a path
// returned by the private folder passes through here before it touches the disk.
fs::path U8(const std::u16string& path)
{
    return orquil::text::Utf16ToUtf8(path);
}

// Answers password questions from a queue instead of showing a dialog. The constructor installs
// the object as the current prompts and keeps the ones it replaced; the destructor puts those
// back, so nested instances have to end in reverse order of creation.
class ScriptedPrivatePrompts final : public IPrivateFolderPrompts {
public:
    ScriptedPrivatePrompts() : m_previous(SetPrivateFolderPrompts(this)) {}
    ~ScriptedPrivatePrompts() override { SetPrivateFolderPrompts(m_previous); }

    /// An answer to the next question: a password, or "" to cancel; createNew for the open prompt.
    struct Answer {
        std::string password;
        bool createNew = false;
    };
    std::deque<Answer> answers;
    // Counts a question even when no answer was queued for it.
    int asked = 0;

    bool AskNewPassword(std::string& password) override
    {
        // This question has no "create new" choice, so the flag taken from the queue is dropped.
        // Both kinds of question draw from the same queue, in the order they are asked.
        bool unused = false;
        return Next(password, unused);
    }
    bool AskOpenPassword(std::string& password, bool& createNew) override { return Next(password, createNew); }

private:
    bool Next(std::string& password, bool& createNew)
    {
        ++asked;
        // A question nobody planned for counts as cancelled, so the test goes on to its checks
        // instead of waiting for input.
        if (answers.empty())
            return false;
        password = answers.front().password;
        createNew = answers.front().createNew;
        answers.pop_front();
        // {"pw"} is accepted, {""} is a cancel, and {"", true} is accepted with an empty password
        // because createNew alone is an answer.
        return !password.empty() || createNew;
    }
    IPrivateFolderPrompts* m_previous;
};

/// Every file member of a zip, and whether it is encrypted.
std::map<std::string, bool> EncryptionOf(const fs::path& path)
{
    std::map<std::string, bool> members;
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    // An archive that cannot be opened gives an empty map, which then fails the comparison with
    // the expected members; no separate error is reported.
    if (archive == nullptr)
        return members;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        // The name belongs to the open archive, so it is copied into a string before zip_close.
        const std::string name = stat.name;
        // Folder entries end in '/' and hold no data to encrypt. With "trip/" and "trip/x.jpg" in
        // the zip, the map holds just "trip/x.jpg".
        if (!name.empty() && name.back() != '/')
            members[name] = stat.encryption_method != ZIP_EM_NONE;
    }
    zip_close(archive);
    return members;
}

// Gives a test a closed private folder with the zip plug-in loaded and both password prompts
// scripted. A test usually calls CreateWith to open it, then moves items in and compares Listed()
// and the files on disk.
class PrivateFolderTest : public ::testing::Test {
protected:
    PrivateFolderTest() : m_plugIns({AM_ZIP_PATH})
    {
        CArchiveFolder::StaticInit();
        // The fake manager needs the data folder's path before the real root can exist, so a
        // temporary root without a manager is asked for it. The order is path, manager, root.
        m_data = CPrivateFolderRoot(nullptr).GetDataFolder();
        m_manager = std::make_unique<FakeFolderDataManager>(m_data);
        m_root = std::make_unique<CPrivateFolderRoot>(m_manager.get());
    }
    ~PrivateFolderTest() override
    {
        // The root was built on a plain pointer to the manager, so it goes first. The password
        // cache is cleared next, while the manager is still alive, and StaticTerm comes last to
        // match StaticInit in the constructor.
        m_root.reset();
        CArchiveFolder::CPasswordCache::RemoveForDataManager(m_manager.get());
        CArchiveFolder::StaticTerm();
    }
    // Queues one answer and starts the creation without checking the outcome, because one test
    // expects it to fail. Tests that need an open folder assert IsOpen or the storage path
    // themselves.
    void CreateWith(const std::string& password)
    {
        m_prompts.answers.push_back({password});
        m_root->CreateNew();
    }
    // A set drops order and repeats: the result tells which names show, not where or how often.
    std::set<std::u16string> Listed()
    {
        CDirRefTable table;
        // This stays an EXPECT because a gtest ASSERT cannot be used in a function that returns a
        // value. Tests also call this on a closed folder, where listing must still succeed and
        // give nothing.
        EXPECT_TRUE(m_root->ListContents({}, table, {}, nullptr));
        std::set<std::u16string> names;
        for (const DirEntryRefCountPtr& entry : table)
            names.insert(entry->GetName());
        return names;
    }

    // Members are destroyed from the last to the first: root and manager, then the prompts, then
    // the plug-ins, and the temporary folder at the end.
    ScopedTempDir m_dir;
    BuiltArchivePlugIns m_plugIns;
    ScriptedPrivatePrompts m_prompts;
    ScriptedPasswordPrompt m_archivePrompt;
    std::u16string m_data;
    std::unique_ptr<FakeFolderDataManager> m_manager;
    std::unique_ptr<CPrivateFolderRoot> m_root;
};

// Covers the storage folder's whole life: numbering, the archive that proves the password,
// reopening after a wrong password, and refusal of a password that another storage folder already
// uses.
TEST_F(PrivateFolderTest, TheFirstStorageFolderIsOneAndItsRestoreArchiveProvesThePassword)
{
    ASSERT_FALSE(m_data.empty());
    EXPECT_EQ(fs::path(U8(m_data)).filename(), "data");
    CreateWith("pw");
    ASSERT_TRUE(m_root->IsOpen());
    EXPECT_EQ(m_root->GetStoragePath(), m_data + u"/1");
    const fs::path storage = U8(m_root->GetStoragePath());
    // Comparing the whole map also fails on an extra member, so the archive must hold exactly one
    // encrypted file.
    EXPECT_EQ(EncryptionOf(storage / "Restore.zip"), (std::map<std::string, bool>{{"Restore.txt", true}}));
    // The text that went into the archive must not stay beside it in the clear.
    EXPECT_FALSE(fs::exists(storage / "Restore.txt"));

    // Another object opens the same storage folder with the password, and no other one with a wrong one.
    CPrivateFolderRoot again(m_manager.get());
    orquil::window::CScriptedPromptService boxes;
    orquil::window::CScopedPromptService scope(&boxes);
    m_prompts.answers.push_back({"wrong"});
    // Passwords and message boxes come from separate queues. The dialogue here is "wrong", a box
    // answered Yes, then "pw"; only the order within each queue matters.
    boxes.QueueAnswer(IDYES);
    m_prompts.answers.push_back({"pw"});
    again.Open();
    EXPECT_EQ(again.GetStoragePath(), m_data + u"/1");
    // One box for the wrong password and none for the right one.
    EXPECT_EQ(boxes.Questions().size(), 1u);

    // A password already in use is refused for a new folder; the next one makes folder 2.
    CPrivateFolderRoot third(m_manager.get());
    m_prompts.answers.push_back({"pw"});
    m_prompts.answers.push_back({"other"});
    // This box belongs to the refusal of "pw", which already opens folder 1. After OK the password
    // is asked again, and "other" is accepted.
    boxes.QueueAnswer(IDOK);
    third.CreateNew();
    EXPECT_EQ(third.GetStoragePath(), m_data + u"/2");

    third.Close();
    EXPECT_FALSE(third.IsOpen());
}

// When the proof archive cannot be made, creation must undo itself: no storage path, not open, and
// no numbered folder left on disk.
TEST_F(PrivateFolderTest, AStorageFolderWithoutItsRestoreArchiveIsNotLeftBehind)
{
    // A plug-in that reads zips but cannot make them: Restore.zip cannot be created.
    BuiltArchivePlugIns readOnly({AM_ARCHIVE_PATH});
    // Replaces the current plug-in host until the end of the test. It is declared after readOnly,
    // so it is destroyed first and never forwards to a plug-in set that is gone.
    struct ZipAsReadOnly final : IArchivePlugInHost {
        explicit ZipAsReadOnly(IArchivePlugInHost* other) : inner(other), previous(SetArchivePlugInHost(this)) {}
        ~ZipAsReadOnly() override { SetArchivePlugInHost(previous); }
        // The requested name is ignored and looked up as "x.7z", so a ".zip" name also gets the
        // plug-in that cannot write zips.
        AM_PlugIn* FindArchiver(const std::u16string&) override { return inner->FindArchiver(u"x.7z"); }
        IArchivePlugInHost* inner;
        IArchivePlugInHost* previous;
    } host(&readOnly);
    CreateWith("pw");
    EXPECT_TRUE(m_root->GetStoragePath().empty());
    EXPECT_FALSE(m_root->IsOpen());
    // is_empty throws for a missing path, so this also requires the data folder itself to have
    // survived the clean-up.
    EXPECT_TRUE(fs::is_empty(U8(m_data)));
}

TEST_F(PrivateFolderTest, ARestoreArchiveIsWrittenByTheZipWriterWhenAReaderComesFirst)
{
    // ".zip" names go to a plug-in that only reads zips; the writer lookup finds the one that writes them.
    BuiltArchivePlugIns readOnly({AM_ARCHIVE_PATH});
    // Splits the two lookups: by file name the reader answers, while the request for a zip writer
    // goes to the other host. Restore.zip can therefore be made only if creation uses the second
    // lookup.
    struct ReaderFirst final : IArchivePlugInHost {
        ReaderFirst(IArchivePlugInHost* reader, IArchivePlugInHost* writer)
            : reader(reader), writer(writer), previous(SetArchivePlugInHost(this))
        {
        }
        ~ReaderFirst() override { SetArchivePlugInHost(previous); }
        AM_PlugIn* FindArchiver(const std::u16string&) override { return reader->FindArchiver(u"x.7z"); }
        AM_PlugIn* FindZipArchivePlugIn(std::uint32_t& formatId) override
        {
            return writer->FindZipArchivePlugIn(formatId);
        }
        IArchivePlugInHost* reader;
        IArchivePlugInHost* writer;
        IArchivePlugInHost* previous;
    } host(&readOnly, &m_plugIns);
    CreateWith("pw");
    ASSERT_EQ(m_root->GetStoragePath(), m_data + u"/1");
    EXPECT_EQ(EncryptionOf(fs::path(U8(m_root->GetStoragePath())) / "Restore.zip"),
              (std::map<std::string, bool>{{"Restore.txt", true}}));
}

// Follows three moves into two containers, then checks encryption, original paths, and what
// closing and reopening change.
TEST_F(PrivateFolderTest, ItemsMovedInAreEncryptedAndRememberWhereTheyCameFrom)
{
    const fs::path photos = m_dir.path() / "photos";
    fs::create_directories(photos / "trip" / "day1");
    WriteFile(photos / "a.jpg", "a");
    WriteFile(photos / "trip" / "x.jpg", "x");
    WriteFile(photos / "trip" / "day1" / "y.jpg", "y");
    const fs::path elsewhere = m_dir.path() / "elsewhere";
    fs::create_directories(elsewhere);
    WriteFile(elsewhere / "a.jpg", "second a");

    // The refusal must leave the file where it is, since the same move has to succeed once the
    // folder is open.
    EXPECT_EQ(m_root->MoveItemIn(U16(photos / "a.jpg")), kFolderNotSupported); // closed
    EXPECT_TRUE(Listed().empty());
    CreateWith("pw");
    ASSERT_TRUE(m_root->IsOpen());

    EXPECT_EQ(m_root->MoveItemIn(U16(photos / "a.jpg")), 0);
    EXPECT_EQ(m_root->MoveItemIn(U16(photos / "trip")), 0);
    // The same name again goes into the container that holds the first.
    EXPECT_EQ(m_root->MoveItemIn(U16(elsewhere / "a.jpg")), 0);
    EXPECT_EQ(m_root->MoveItemIn(U16(photos / "b?.jpg")), -18);
    EXPECT_FALSE(fs::exists(photos / "a.jpg"));
    EXPECT_FALSE(fs::exists(photos / "trip"));

    const std::u16string storage = m_root->GetStoragePath();
    const fs::path first = fs::path(U8(storage)) / "0.zip";
    const fs::path second = fs::path(U8(storage)) / "1.zip";
    EXPECT_EQ(EncryptionOf(first), (std::map<std::string, bool>{{"a.jpg", true}}));
    EXPECT_EQ(EncryptionOf(second), (std::map<std::string, bool>{{"trip/x.jpg", true}, {"trip/day1/y.jpg", true}}));
    // A second, independent reader confirms what libzip reported; without 7z on the machine this
    // part is left out.
    if (HaveProgram("/usr/bin/7z")) {
        for (const fs::path& container : {first, second}) {
            // "-slt" prints one field per line for each entry, and "-p-" supplies a dummy password
            // so that 7z does not stop to ask for one.
            const std::string report = RunProgram({"/usr/bin/7z", "l", "-slt", "-p-", container.string()});
            std::size_t files = 0;
            std::size_t encrypted = 0;
            // The leading line break ties the match to the start of a field. For 1.zip this counts
            // trip/x.jpg and trip/day1/y.jpg, so 2 files, and the next loop must find 2 encrypted
            // entries.
            for (std::size_t at = report.find("\nFolder = -"); at != std::string::npos;
                 at = report.find("\nFolder = -", at + 1))
                ++files;
            for (std::size_t at = report.find("\nEncrypted = +"); at != std::string::npos;
                 at = report.find("\nEncrypted = +", at + 1))
                ++encrypted;
            // Without this, a report in which neither text was found would pass as 0 equal to 0.
            EXPECT_GT(files, 0u);
            EXPECT_EQ(encrypted, files) << report;
        }
    }

    EXPECT_EQ(Listed(), (std::set<std::u16string>{u"a.jpg", u"trip"}));
    // The second a.jpg came from "elsewhere", yet the answer is still photos/a.jpg: container 0
    // keeps the folder of its first item.
    EXPECT_EQ(m_root->GetOriginalPathOf(storage + u"/0.zip/a.jpg"), U16(photos) + u"/a.jpg");
    EXPECT_EQ(m_root->GetOriginalPathOf(storage + u"/1.zip/trip/day1/y.jpg"), U16(photos) + u"/trip/day1/y.jpg");
    EXPECT_TRUE(m_root->PathExists(storage + u"/1.zip/trip/day1"));

    // Closed, nothing shows and no container answers; open again, all is there.
    auto container = m_root->ContainerFolder(storage + u"/0.zip");
    // The picture has to open before the close; otherwise the null result after it would prove
    // nothing. The container object is held across Close on purpose, to show that it stops
    // answering too.
    EXPECT_NE(container->OpenItemImageByName(storage + u"/0.zip/a.jpg", 2), nullptr) << "its pictures open";
    m_root->Close();
    EXPECT_TRUE(Listed().empty());
    EXPECT_FALSE(container->PathExists(storage + u"/0.zip/a.jpg"));
    EXPECT_EQ(container->OpenItemImageByName(storage + u"/0.zip/a.jpg", 2), nullptr) << "nor opens a picture";
    m_prompts.answers.push_back({"pw"});
    m_root->Open();
    EXPECT_EQ(Listed(), (std::set<std::u16string>{u"a.jpg", u"trip"}));
    // The ordinary archive prompt was not asked once, so the containers got their password from
    // the private folder.
    EXPECT_TRUE(m_archivePrompt.Names().empty());
}

// A symbolic link cannot go into the container, and its presence must neither fail the move nor
// lead to the file it points to.
TEST_F(PrivateFolderTest, AMovedFolderLeavesBehindWhatTheContainerCannotHold)
{
    const fs::path trip = m_dir.path() / "photos" / "trip";
    fs::create_directories(trip / "day1");
    WriteFile(trip / "x.jpg", "x");
    WriteFile(trip / "day1" / "y.jpg", "y");
    WriteFile(m_dir.path() / "outside.jpg", "outside");
    fs::create_symlink(m_dir.path() / "outside.jpg", trip / "link.jpg");
    CreateWith("pw");
    ASSERT_TRUE(m_root->IsOpen());
    EXPECT_EQ(m_root->MoveItemIn(U16(trip)), 0);
    // The pictures went in; the link stays with its folder, and what it points to is untouched.
    EXPECT_FALSE(fs::exists(trip / "x.jpg"));
    // The emptied subfolder is removed, while trip itself has to stay because it still holds the
    // link.
    EXPECT_FALSE(fs::exists(trip / "day1"));
    // is_symlink looks at the link itself, where exists would follow it to its target.
    EXPECT_TRUE(fs::is_symlink(trip / "link.jpg"));
    EXPECT_TRUE(fs::exists(m_dir.path() / "outside.jpg"));
    // A copy leaves every original.
    const fs::path album = m_dir.path() / "album";
    fs::create_directories(album);
    WriteFile(album / "z.jpg", "z");
    // The second argument true makes this a copy instead of a move.
    EXPECT_EQ(m_root->MoveItemIn(U16(album), true), 0);
    EXPECT_TRUE(fs::exists(album / "z.jpg"));
}

TEST_F(PrivateFolderTest, ItemsRestoredComeOutWholeAndLeaveTheirContainers)
{
    const fs::path photos = m_dir.path() / "photos";
    fs::create_directories(photos / "trip" / "day1");
    WriteFile(photos / "a.jpg", "picture a");
    WriteFile(photos / "trip" / "x.jpg", "x");
    WriteFile(photos / "trip" / "day1" / "y.jpg", "y");
    const fs::path back = m_dir.path() / "back";
    fs::create_directories(back);
    // This file takes the name that a private item will later ask for, to show that restoring does
    // not overwrite.
    WriteFile(back / "taken.jpg", "already here");
    EXPECT_EQ(m_root->MoveItemOut(U16(photos / "a.jpg"), U16(back)), kFolderNotSupported); // closed
    CreateWith("pw");
    ASSERT_TRUE(m_root->IsOpen());
    ASSERT_EQ(m_root->MoveItemIn(U16(photos / "a.jpg")), 0);
    ASSERT_EQ(m_root->MoveItemIn(U16(photos / "trip")), 0);
    WriteFile(photos / "taken.jpg", "private taken");
    ASSERT_EQ(m_root->MoveItemIn(U16(photos / "taken.jpg")), 0);
    const std::u16string storage = m_root->GetStoragePath();
    // Containers are numbered in the order of the moves: a.jpg in 0.zip, trip in 1.zip, taken.jpg
    // in 2.zip.
    const std::u16string a = storage + u"/0.zip/a.jpg";
    const std::u16string y = storage + u"/1.zip/trip/day1/y.jpg";
    const std::u16string trip = storage + u"/1.zip/trip";
    const std::u16string taken = storage + u"/2.zip/taken.jpg";
    ASSERT_TRUE(m_root->PathExists(taken));

    struct Case {
        const char* what;
        std::u16string path;
        std::u16string destination;
        int result;
    };
    // The order matters, as the cases share the same containers. The refusals for a.jpg come
    // before its restore, and y.jpg leaves trip before trip itself is restored, so the folder
    // comes out without it.
    const Case cases[] = {
        {"a container is no item", storage + u"/0.zip", U16(back), kFolderNotSupported},
        {"outside the private folder", U16(m_dir.path() / "elsewhere.jpg"), U16(back), kFolderNotSupported},
        {"no such member", storage + u"/0.zip/none.jpg", U16(back), kFolderNotSupported},
        {"no destination", a, u"", kFolderNotSupported},
        {"a name the destination holds is never replaced", taken, U16(back), -12},
        {"a destination that is no folder", a, U16(back / "taken.jpg"), -13},
        {"a file", a, U16(back), 0},
        {"a file inside a stored folder comes out under its own name", y, U16(back), 0},
        {"a stored folder with what it holds", trip, U16(back), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(m_root->MoveItemOut(c.path, c.destination), c.result);
    }
    EXPECT_EQ(ReadFile(back / "a.jpg"), "picture a");
    EXPECT_EQ(ReadFile(back / "y.jpg"), "y");
    EXPECT_EQ(ReadFile(back / "trip" / "x.jpg"), "x");
    EXPECT_FALSE(fs::exists(back / "trip" / "day1" / "y.jpg")) << "restored before its folder";
    EXPECT_EQ(ReadFile(back / "taken.jpg"), "already here");
    // What came out is gone from the containers; what was refused stays in.
    EXPECT_FALSE(m_root->PathExists(a));
    EXPECT_FALSE(m_root->PathExists(trip));
    EXPECT_TRUE(m_root->PathExists(taken));
    EXPECT_EQ(Listed(), (std::set<std::u16string>{u"taken.jpg"}));
    std::set<std::string> left;
    for (const auto& item : fs::directory_iterator(back))
        left.insert(item.path().filename().string());
    // A temporary file or folder left by the restore would show up here as an extra name.
    EXPECT_EQ(left, (std::set<std::string>{"a.jpg", "taken.jpg", "trip", "y.jpg"})) << "no staging left";
    // Emptied containers go with their last item; the one that kept its item stays.
    std::set<std::string> containers;
    for (const auto& item : fs::directory_iterator(U8(storage)))
        containers.insert(item.path().filename().string());
    EXPECT_EQ(containers, (std::set<std::string>{"2.zip", "Restore.zip"}));
}

TEST_F(PrivateFolderTest, ItemsDeletedLeaveTheirContainersAndAnEmptiedContainerGoes)
{
    const fs::path photos = m_dir.path() / "photos";
    fs::create_directories(photos / "trip");
    WriteFile(photos / "a.jpg", "a");
    WriteFile(photos / "trip" / "x.jpg", "x");
    EXPECT_EQ(m_root->DeleteItem(U16(photos / "a.jpg")), kFolderNotSupported); // closed
    CreateWith("pw");
    ASSERT_EQ(m_root->MoveItemIn(U16(photos / "a.jpg")), 0);
    ASSERT_EQ(m_root->MoveItemIn(U16(photos / "trip")), 0);
    const std::u16string storage = m_root->GetStoragePath();
    struct Case {
        const char* what;
        std::u16string path;
        int result;
    };
    // The three refusals come first and must change nothing; the delete that works then empties
    // 1.zip.
    const Case cases[] = {
        {"a container is no item", storage + u"/0.zip", kFolderNotSupported},
        {"outside the private folder", U16(m_dir.path() / "photos"), kFolderNotSupported},
        {"no such member", storage + u"/0.zip/none.jpg", kFolderNotSupported},
        {"a stored folder with what it holds", storage + u"/1.zip/trip", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(m_root->DeleteItem(c.path), c.result);
    }
    EXPECT_FALSE(m_root->PathExists(storage + u"/1.zip/trip/x.jpg"));
    EXPECT_TRUE(m_root->PathExists(storage + u"/0.zip/a.jpg"));
    EXPECT_EQ(Listed(), (std::set<std::u16string>{u"a.jpg"}));
    // The container the delete emptied goes; the one still holding an item stays.
    EXPECT_FALSE(fs::exists(U8(storage) / "1.zip"));
    EXPECT_TRUE(fs::exists(U8(storage) / "0.zip"));
    ASSERT_EQ(m_root->DeleteItem(storage + u"/0.zip/a.jpg"), 0);
    EXPECT_EQ(Listed(), std::set<std::u16string>{});
    std::set<std::string> left;
    for (const auto& item : fs::directory_iterator(U8(storage)))
        left.insert(item.path().filename().string());
    // Restore.zip outlives the last item, because the storage folder still needs it to prove its
    // password.
    EXPECT_EQ(left, std::set<std::string>{"Restore.zip"});
    // A new item takes a fresh container.
    WriteFile(photos / "b.jpg", "b");
    ASSERT_EQ(m_root->MoveItemIn(U16(photos / "b.jpg")), 0);
    EXPECT_EQ(Listed(), std::set<std::u16string>{u"b.jpg"});
    // With both containers gone, number 0 is free again, and the new container records the folder
    // of its own first item.
    EXPECT_EQ(m_root->GetOriginalPathOf(storage + u"/0.zip/b.jpg"), U16(photos / "b.jpg"));
}

TEST_F(PrivateFolderTest, ANewFolderGoesIntoANewContainerDirectlyBelowThePrivateFolder)
{
    bool existed = true;
    const fs::path outside = m_dir.path() / "New Folder";
    EXPECT_FALSE(m_root->CreateFolder(U16(outside), existed)); // closed
    CreateWith("pw");
    const std::u16string storage = m_root->GetStoragePath();
    // The caller names the folder directly below the storage folder, although it is stored inside
    // 0.zip.
    ASSERT_TRUE(m_root->CreateFolder(storage + u"/New Folder", existed));
    EXPECT_FALSE(existed);
    EXPECT_EQ(Listed(), std::set<std::u16string>{u"New Folder"});
    EXPECT_TRUE(m_root->PathExists(storage + u"/0.zip/New Folder"));
    // Nothing was made in the clear: the storage folder holds only its archives.
    std::set<std::string> onDisk;
    for (const auto& item : fs::directory_iterator(U8(storage)))
        onDisk.insert(item.path().filename().string());
    EXPECT_EQ(onDisk, (std::set<std::string>{"0.zip", "Restore.zip"}));
    struct Case {
        const char* what;
        std::u16string path;
        bool existed;
    };
    const Case refused[] = {
        {"the name is taken", storage + u"/New Folder", true},
        {"two levels below", storage + u"/New Folder/Inner", false},
        {"outside the private folder", U16(outside), false},
        {"no name", storage + u"/", false},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        // The flag starts with the opposite of the expected value, so a call that does not set it
        // fails the check below.
        existed = !c.existed;
        EXPECT_FALSE(m_root->CreateFolder(c.path, existed));
        EXPECT_EQ(existed, c.existed);
    }
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_FALSE(fs::exists(U8(storage) / "1.zip")) << "a refused folder leaves no container";
    // Its path below the private folder names it inside its container; an unknown name, none.
    EXPECT_EQ(m_root->ItemPathOf(u"New Folder"), storage + u"/0.zip/New Folder");
    // Inner was never created: the first part of the path picks the container and the rest is
    // simply appended.
    EXPECT_EQ(m_root->ItemPathOf(u"New Folder/Inner"), storage + u"/0.zip/New Folder/Inner");
    EXPECT_EQ(m_root->ItemPathOf(u"Other"), u"");
    EXPECT_EQ(m_root->ItemPathOf(u""), u"");
    // A file moved in later keeps to its own container; the folder's stays.
    WriteFile(m_dir.path() / "a.jpg", "a");
    ASSERT_EQ(m_root->MoveItemIn(U16(m_dir.path() / "a.jpg")), 0);
    EXPECT_EQ(Listed(), (std::set<std::u16string>{u"New Folder", u"a.jpg"}));
}

// Listing a null folder succeeds with no entries, while changes are refused and leave the disk as
// it was.
TEST_F(PrivateFolderTest, ANullFolderListsAndChangesNothing)
{
    CNullFolder folder(m_manager.get());
    CDirRefTable table;
    EXPECT_TRUE(folder.ListContents({}, table, {}, nullptr));
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(folder.RenameItem(u"/a", u"b"), kFolderNotSupported);
    EXPECT_FALSE(folder.IsBrowsable());
    EXPECT_EQ(folder.GetFolderKind(), kFolderNull);
    bool existed = true;
    EXPECT_FALSE(folder.CreateFolder(U16(m_dir.path() / "new"), existed));
    EXPECT_FALSE(fs::exists(m_dir.path() / "new"));
}

} // namespace
} // namespace orquil::test
