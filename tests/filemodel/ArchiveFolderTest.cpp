// Archives as folders, over the zip and libarchive plug-ins of the build (and one that leaves file
// times to the host): what each directory level lists, member queries, renames of whole
// directories, extraction (reused copies, names that would leave the destination, files already in
// the destination), changes that fail, nested archives written back into their enclosing archive,
// and the password cache with its prompts asked with no lock held.

#include "ArchiveFolderTestSupport.h"
#include "FakeFolderServices.h"
#include "filemodel/folders/ArchiveImageSource.h"
#include "filemodel/folders/CArchiveFolder.h"
#include "filemodel/folders/FolderIcons.h"
#include "filemodel/roots/CRootDataManager.h"
#include "imageio/Image.h"
#include "platform/window/PromptService.h"
#include "tests/qxm/archives/ArchiveTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <future>
#include <random>
#include <set>
#include <sys/stat.h>
#include <zip.h>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;
using orquil::qxm::test::MakeZip;
using orquil::qxm::test::TestMember;
using Kind = orquil::qxm::test::TestMember::Kind;

/// The members of a zip on disk, and their contents.
std::map<std::string, std::string> ZipContents(const fs::path& path, const std::string& password = {})
{
    std::map<std::string, std::string> contents;
    int error = 0;
    // An archive that is missing or cannot be opened gives an empty map, so a comparison with the
    // expected members fails and shows the difference instead of ending the program.
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr)
        return contents;
    if (!password.empty())
        zip_set_default_password(archive, password.c_str());
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        // The buffer takes the member's uncompressed size up front. A directory member has size 0
        // and stays in the map as its name with the trailing slash and an empty string.
        std::string data(static_cast<std::size_t>(stat.size), '\0');
        if (zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0)) {
            zip_fread(file, data.data(), data.size());
            zip_fclose(file);
        }
        // Names are the keys, so tests compare contents without regard to the order of the members
        // in the zip.
        contents[stat.name] = data;
    }
    zip_close(archive);
    return contents;
}

// Lets a test see whether a file was created anew: a new file put in place of another has its own
// inode, while one left alone keeps its number. A path that cannot be examined gives 0.
ino_t InodeOf(const fs::path& path)
{
    struct stat item {};
    return ::stat(path.c_str(), &item) == 0 ? item.st_ino : 0;
}

// Each test writes archives into m_dir and opens them through Archive() or Inside(), which make a
// new folder object at each call. Passwords are kept apart from these objects, in a static cache
// that finds them by the archive's key and the data manager.
class ArchiveFolderTest : public ::testing::Test {
protected:
    // Members are set up in the order of their declaration: m_root needs the path of m_dir, and
    // m_manager needs m_root. The plug-ins are there before StaticInit runs in the body.
    ArchiveFolderTest() : m_root(U16(m_dir.path())), m_plugIns({AM_ZIP_PATH, AM_ARCHIVE_PATH, AM_TIMELESS_PATH}), m_manager(m_root)
    {
        CArchiveFolder::StaticInit();
    }
    // The cache tells managers apart by address, so the entries of this one go first, while
    // m_manager still lives; StaticTerm comes after that.
    ~ArchiveFolderTest() override
    {
        CArchiveFolder::CPasswordCache::RemoveForDataManager(&m_manager);
        CArchiveFolder::StaticTerm();
    }

    // The name is relative to m_root. No parent is passed, so this suits an archive that lies
    // directly on the disk.
    std::shared_ptr<CArchiveFolder> Archive(const std::u16string& name)
    {
        return std::make_shared<CArchiveFolder>(&m_manager, m_root, name, m_manager.Root());
    }
    // The path again starts at m_root and names the archive as well, as in b.zip/sub. The parent
    // may be the level above or, even for a deeper level, the archive itself.
    std::shared_ptr<CArchiveFolder> Inside(const std::shared_ptr<CArchiveFolder>& parent, const std::u16string& path)
    {
        return std::make_shared<CArchiveFolder>(&m_manager, m_root, path, m_manager.Root(), parent);
    }
    std::u16string Full(const std::u16string& relative) { return m_root + u"/" + relative; }

    /// The names a folder object lists for its entry, and the entries by name.
    std::set<std::u16string> List(CArchiveFolder& folder, const DirEntryRefCountPtr& entry,
                                  std::map<std::u16string, DirEntryRefCountPtr>* entries = nullptr,
                                  ListOptions options = {})
    {
        // The set hides a name listed twice, so a test that cares has to compare sizes with
        // GetCount itself. The entries map is added to, not cleared: the caller empties it before
        // using it for a second level.
        CDirRefTable table;
        EXPECT_TRUE(folder.ListContents(entry, table, options, nullptr));
        std::set<std::u16string> names;
        for (const DirEntryRefCountPtr& item : table) {
            names.insert(item->GetName());
            if (entries != nullptr)
                (*entries)[item->GetName()] = item;
        }
        return names;
    }

    ScopedTempDir m_dir;
    std::u16string m_root;
    BuiltArchivePlugIns m_plugIns;
    FakeFolderDataManager m_manager;
};

TEST_F(ArchiveFolderTest, EachLevelListsItsFilesAndFirstComponentsOfDeeperMembers)
{
    // sub and SUB are one folder, shown as first written. subway shares only letters with sub, not
    // a path component, and empty exists solely through its directory member.
    MakeZip(m_dir.path() / "b.zip", {{"top.jpg", "t"},
                                     {"sub/x.jpg", "x"},
                                     {"SUB/upper.jpg", "u"},
                                     {"sub/deeper/y.jpg", "y"},
                                     {"subway/x.jpg", "w"},
                                     {"empty/", "", Kind::Directory}});
    auto archive = Archive(u"b.zip");
    std::map<std::u16string, DirEntryRefCountPtr> entries;
    EXPECT_EQ(List(*archive, m_manager.Entry(u"b.zip"), &entries),
              (std::set<std::u16string>{u"top.jpg", u"sub", u"subway", u"empty"}));

    // b.zip/sub: its files (without regard to case) and deeper folders once; subway/x.jpg is not under it.
    auto sub = Inside(archive, u"b.zip/sub");
    EXPECT_EQ(List(*sub, entries.at(u"sub")), (std::set<std::u16string>{u"x.jpg", u"upper.jpg", u"deeper"}));

    struct Query {
        std::u16string path;
        bool container;
        bool exists;
    };
    // b.zip/su is a mere prefix of sub and must not match; other.zip/sub names a level that exists
    // here, but in another archive.
    const Query queries[] = {
        {u"b.zip/sub", true, true},        {u"b.zip/sub/deeper", true, true}, {u"b.zip/empty", true, true},
        {u"b.zip/sub/x.jpg", false, true}, {u"b.zip/su", false, false},       {u"b.zip/subway/y.jpg", false, false},
        {u"other.zip/sub", false, false},
    };
    for (const Query& q : queries) {
        SCOPED_TRACE(std::string(q.path.begin(), q.path.end()));
        EXPECT_EQ(archive->IsContainerItem(nullptr, nullptr, Full(q.path)), q.container);
        EXPECT_EQ(archive->PathExists(Full(q.path)), q.exists);
    }
    EXPECT_TRUE(archive->HasSubfolders({}, false, false, false));
    EXPECT_TRUE(sub->HasSubfolders({}, false, false, false));
    EXPECT_FALSE(Inside(archive, u"b.zip/subway")->HasSubfolders({}, false, false, false));
}

/// Every entry below folder, level by level, one line each: its path, whether it is a folder, its
/// size, its three times as the record keeps them (local) and its read-only and hidden marks.
void DumpLevels(const std::shared_ptr<CArchiveFolder>& folder, const DirEntryRefCountPtr& entry,
                const std::u16string& path, std::string& out,
                const std::function<std::shared_ptr<CArchiveFolder>(const std::u16string&)>& inside)
{
    // ASSERT leaves just this call, so a level that cannot be listed ends its own branch while the
    // callers go on; the failure is still recorded.
    CDirRefTable table;
    ASSERT_TRUE(folder->ListContents(entry, table, {}, nullptr));
    // A sorted map makes the dump independent of the table's order. The size check below shows at
    // the same time that no name was listed twice, since a second entry would replace the first in
    // the map.
    std::map<std::u16string, DirEntryRefCountPtr> byName;
    for (const DirEntryRefCountPtr& item : table)
        byName[item->GetName()] = item;
    ASSERT_EQ(byName.size(), static_cast<std::size_t>(table.GetCount()));
    for (const auto& [name, item] : byName) {
        const std::u16string itemPath = path + u"/" + name;
        // The record is read between LockRecord and UnlockRecord only, and the lock is released
        // before going down a level, so this function never holds two records at once.
        const AssetRecord* record = item->GetAsset()->LockRecord();
        // A FILETIME is one 64-bit count kept in two 32-bit halves; the cast comes before the
        // shift, since shifting a 32-bit value by 32 is undefined.
        const auto ticks = [](const FILETIME& time) {
            return std::to_string((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
        };
        out += orquil::text::Utf16ToUtf8(itemPath) + "|" + std::to_string(item->IsFolder(0)) + "|" +
               std::to_string(static_cast<std::uint64_t>(record->SIZE)) + "|" + ticks(record->FTMODIFIED) + "|" +
               ticks(record->FTCREATED) + "|" + ticks(record->FTACCESSED) + "|" + std::to_string(record->ISREADONLY) +
               std::to_string(record->ISHIDDEN) + "\n";
        item->GetAsset()->UnlockRecord();
        if (item->IsFolder(0))
            DumpLevels(inside(itemPath), item, itemPath, out, inside);
    }
}

TEST_F(ArchiveFolderTest, EveryLevelListsItsEntriesWithTheirSizesAndLocalTimes)
{
    // Winter and summer times a zone apart, names that fold longer, members differing only in
    // case, a directory member and folders known only from deeper members.
    const ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    // The zone above is fixed because the records hold local times: on a machine in another zone
    // the same archive would give another dump and another hash.
    const struct {
        const char* name;
        std::string data;
        std::int64_t mtime;
    } members[] = {
        {"top.jpg", "t", 1600000000},          {"Straße/Sub/a.jpg", "aa", 1610000000},
        {"STRASSE/b.jpg", "bbb", 1620000000},  {"straße/Sub/c.jpg", "c", 1590000000},
        {"ﬃ/x/y/z.jpg", "zzzz", 1580000000},   {"Photo.JPG", "first", 1570000000},
        {"photo.jpg", "second", 1560000000},   {"deep/er/est/file.raw", std::string(3000, 'r'), 1550000000},
        {"Mixed/Case/Name.TIF", "m", 1640000000}, {"mixed/case/other.tif", "o", 1650000000},
        {"ΣΊΣΥΦΟΣ/σ.jpg", "s", 1660000000},     {"dir/", "", 1670000000},
    };
    {
        int error = 0;
        zip_t* zip = zip_open((m_dir.path() / "t.zip").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(zip, nullptr);
        // Taken by reference for a reason: zip_source_buffer is told not to take over the data and
        // keeps just the pointer, and libzip reads it as late as zip_close. members must stay as
        // it is until then.
        for (const auto& member : members) {
            const std::string name = member.name;
            // A trailing slash marks a directory, which libzip adds through a call of its own. The
            // flag tells libzip that names such as Straße are given in UTF-8.
            const zip_int64_t index =
                name.back() == '/'
                    ? zip_dir_add(zip, name.c_str(), ZIP_FL_ENC_UTF_8)
                    : zip_file_add(zip, name.c_str(), zip_source_buffer(zip, member.data.data(), member.data.size(), 0),
                                   ZIP_FL_ENC_UTF_8);
            ASSERT_GE(index, 0) << name;
            ASSERT_EQ(zip_file_set_mtime(zip, static_cast<zip_uint64_t>(index), member.mtime, 0), 0);
        }
        // zip_close is the step that writes the file, so a failure to write shows up here and not
        // at the adds.
        ASSERT_EQ(zip_close(zip), 0);
    }
    auto archive = Archive(u"t.zip");
    std::string dump;
    DumpLevels(archive, m_manager.Entry(u"t.zip"), u"t.zip", dump,
               [&](const std::u16string& path) { return Inside(archive, path); });
    // The listing as it was before the listing was made faster, byte for byte.
    std::uint64_t hash = 14695981039346656037ull;
    // Each byte is mixed in by exclusive or and a multiplication that wraps at 64 bits. The bytes
    // are taken as unsigned; signed ones above 0x7F, as in the UTF-8 names, would be extended with
    // one bits and change the hash. On a mismatch the whole dump is printed.
    for (const unsigned char c : dump)
        hash = (hash ^ c) * 1099511628211ull;
    EXPECT_EQ(hash, 17357980314147325274ull) << dump;
}

TEST_F(ArchiveFolderTest, MembersWhosePathsAreNotPlainAreLeftOutOfTheListing)
{
    // Whole components count, not dots as such: a/../b.jpg is dropped and not resolved to b.jpg,
    // while .hidden and a.b..c are ordinary names. A component that starts with a letter and a
    // colon drops its member at any depth, as in sub/c:y.jpg.
    const std::vector<TestMember> members = {
        {"ok.jpg", "o"},     {"../up.jpg", "u"},  {"a/../b.jpg", "b"},   {"./dot.jpg", "d"},      {"x/./y.jpg", "y"},
        {"back\\slash.jpg", "s"}, {"dbl//s.jpg", "s"}, {"C:/drive.jpg", "c"}, {"d:x.jpg", "x"},
        {"sub/c:y.jpg", "y"}, {"sub/.hidden", "h"}, {"sub/a.b..c", "a"},   {"plain/ok2.jpg", "p"},
    };
    MakeZip(m_dir.path() / "n.zip", members);
    orquil::qxm::test::MakeTar(m_dir.path() / "n.tar", members);
    for (const std::u16string name : {u"n.zip", u"n.tar"}) {
        SCOPED_TRACE(orquil::text::Utf16ToUtf8(name));
        // The plug-ins tidy "." parts, doubled and backward slashes themselves; what still leads
        // up or names a drive never shows.
        auto archive = Archive(name);
        std::map<std::u16string, DirEntryRefCountPtr> entries;
        EXPECT_EQ(List(*archive, m_manager.Entry(name), &entries),
                  (std::set<std::u16string>{u"back", u"dbl", u"dot.jpg", u"ok.jpg", u"plain", u"sub", u"x"}));
        const std::pair<std::u16string, std::set<std::u16string>> levels[] = {
            {u"plain", {u"ok2.jpg"}}, {u"sub", {u".hidden", u"a.b..c"}}, {u"x", {u"y.jpg"}}};
        for (const auto& [level, names] : levels) {
            ASSERT_TRUE(entries.count(level)) << orquil::text::Utf16ToUtf8(level);
            EXPECT_EQ(List(*Inside(archive, name + u"/" + level), entries.at(level)), names);
        }
    }
}

TEST_F(ArchiveFolderTest, ALevelWhoseNameFoldsLongerListsItsSubfoldersByTheirOwnNames)
{
    // "ß" folds to "ss" and "ﬃ" to "ffi": each level's folded path is longer than its name, and
    // the deepest member's name is shorter than its folded level.
    MakeZip(m_dir.path() / "f.zip",
            {{"Straße/Sub/a.jpg", "a"}, {"Straße/b.jpg", "b"}, {"ﬃﬃ/x/y/z.jpg", "z"}, {"ﬃﬃﬃ/a/b", "c"}});
    // In numbers: Straße has 6 characters and folds to 7. ﬃﬃﬃ has 3 and folds to 9, more than the
    // 7 of the full member path ﬃﬃﬃ/a/b, so an offset taken from the folded form would point past
    // the end of that path.
    auto archive = Archive(u"f.zip");
    std::map<std::u16string, DirEntryRefCountPtr> entries;
    EXPECT_EQ(List(*archive, m_manager.Entry(u"f.zip"), &entries),
              (std::set<std::u16string>{u"Straße", u"ﬃﬃ", u"ﬃﬃﬃ"}));
    const struct {
        std::u16string folder;
        std::set<std::u16string> names;
    } levels[] = {
        {u"Straße", {u"Sub", u"b.jpg"}},
        {u"ﬃﬃ", {u"x"}},
        {u"ﬃﬃﬃ", {u"a"}},
    };
    for (const auto& level : levels) {
        SCOPED_TRACE(orquil::text::Utf16ToUtf8(level.folder));
        auto inside = Inside(archive, u"f.zip/" + level.folder);
        std::map<std::u16string, DirEntryRefCountPtr> listed;
        EXPECT_EQ(List(*inside, entries.at(level.folder), &listed), level.names);
        // b.jpg is the one file among the listed names; Sub, x and a exist only as parts of deeper
        // members and must be marked as folders.
        for (const auto& [name, entry] : listed)
            EXPECT_EQ(entry->IsFolder(0), name != u"b.jpg") << orquil::text::Utf16ToUtf8(name);
    }
}

TEST_F(ArchiveFolderTest, OfMembersThatDifferOnlyInCaseTheFirstWrittenIsListed)
{
    // Written out of order, so the listing sorts them; the sort keeps the writing order of equals.
    MakeZip(m_dir.path() / "c.zip", {{"z.jpg", "z"},
                                     {"Photo.jpg", "first"},
                                     {"b.jpg", "b"},
                                     {"photo.jpg", "second one"},
                                     {"PHOTO.JPG", "third"},
                                     {"a/B/x.jpg", "x"},
                                     {"A/b/y.jpg", "y"}});
    auto archive = Archive(u"c.zip");
    std::map<std::u16string, DirEntryRefCountPtr> entries;
    EXPECT_EQ(List(*archive, m_manager.Entry(u"c.zip"), &entries),
              (std::set<std::u16string>{u"z.jpg", u"Photo.jpg", u"b.jpg", u"a"}));
    // "first" has 5 bytes and "second one" 10, so the size rules out the second member. "third"
    // also has 5; the bytes read further down settle that.
    std::uint64_t size = 0;
    ASSERT_TRUE(entries.at(u"Photo.jpg")->GetFileSize(size, kReadRecordOnly));
    EXPECT_EQ(size, 5u);
    // Folders follow the same rule: a/B was written before A/b, so the levels are called a and B.
    auto inside = Inside(archive, u"c.zip/a");
    EXPECT_EQ(List(*inside, entries.at(u"a")), (std::set<std::u16string>{u"B"}));
    std::string bytes;
    ASSERT_TRUE(archive->ReadMember(Full(u"c.zip/PHOTO.jpg"), bytes, false));
    EXPECT_EQ(bytes, "first");
}

TEST_F(ArchiveFolderTest, ANameListedAsAFileAndAsAFolderShowsOnceAsItsFirstMember)
{
    // Names that sort between a file's name and the same name as a folder ("c d", "c-d", "c.txt"
    // before "c/"), at the top and at a deeper level.
    const std::vector<std::string> written = {"c/x.jpg", "c.txt",   "c", "c-d/y.jpg", "C.TXT",
                                              "c d",     "b/z.jpg", "B", "b!/q.jpg",  "b/w.jpg"};
    // Sizes are the length of "file " plus the name: 5 + 1 = 6 for B, 5 + 5 = 10 for c.txt. B and
    // c are listed as files although b/z.jpg and c/x.jpg were written before them, so here the
    // file wins over the folder whatever the order.
    const struct {
        const char* name;
        bool folder;
        std::uint64_t size;
    } expected[] = {{"B", false, 6},   {"b!", true, 0},  {"c", false, 6},
                    {"c d", false, 8}, {"c-d", true, 0}, {"c.txt", false, 10}};
    for (const std::string prefix : {"", "Deep/er/"}) {
        SCOPED_TRACE(prefix);
        const std::u16string zip = prefix.empty() ? u"top.zip" : u"deep.zip";
        std::vector<TestMember> members;
        for (const std::string& name : written)
            members.push_back({prefix + name, "file " + name});
        MakeZip(m_dir.path() / orquil::text::Utf16ToUtf8(zip), members);
        auto archive = Archive(zip);
        DirEntryRefCountPtr entry = m_manager.Entry(zip);
        std::shared_ptr<CArchiveFolder> folder = archive;
        // The level is reached step by step: each listing supplies the entry for the next, and
        // each folder object gets the one above it as parent.
        if (!prefix.empty()) {
            std::map<std::u16string, DirEntryRefCountPtr> entries;
            List(*archive, entry, &entries);
            folder = Inside(archive, zip + u"/Deep");
            entry = entries.at(u"Deep");
            // List adds to the map, so the names of the level above are removed first. entry was
            // taken out before and keeps its own reference.
            entries.clear();
            List(*folder, entry, &entries);
            folder = Inside(folder, zip + u"/Deep/er");
            entry = entries.at(u"er");
        }
        CDirRefTable table;
        ASSERT_TRUE(folder->ListContents(entry, table, {}, nullptr));
        std::map<std::string, DirEntryRefCountPtr> listed;
        for (const DirEntryRefCountPtr& item : table)
            listed[orquil::text::Utf16ToUtf8(item->GetName())] = item;
        EXPECT_EQ(listed.size(), static_cast<std::size_t>(table.GetCount()));
        ASSERT_EQ(listed.size(), std::size(expected));
        for (const auto& want : expected) {
            SCOPED_TRACE(want.name);
            ASSERT_TRUE(listed.count(want.name));
            const DirEntryRefCountPtr& item = listed.at(want.name);
            EXPECT_EQ(item->IsFolder(0), want.folder);
            std::uint64_t size = 0;
            if (!want.folder) {
                ASSERT_TRUE(item->GetFileSize(size, kReadRecordOnly));
                EXPECT_EQ(size, want.size);
            }
        }
    }
}

TEST_F(ArchiveFolderTest, EveryMemberIsFoundByItsPathWhateverOrderItWasWrittenIn)
{
    // Paths that share a start and differ just after it, within and beyond the first eight
    // characters after it, or end inside them; names differing only in case, written later,
    // give way to the first.
    std::vector<std::pair<std::string, std::string>> unique = {
        {"IMG_", "bare"},          {"IMG_1.jpg", "1"},         {"IMG_1234567.jpg", "s"},  {"IMG_12345677.jpg", "7"},
        {"IMG_12345678.jpg", "8"}, {"IMG_123456789.jpg", "9"}, {"IMG_1234567a.jpg", "a"}, {"IMG_1234567b.jpg", "b"},
        {"IMG_SS.jpg", "SS"},      {"IMG_0/inner.jpg", "in"},  {"IMG_0.jpg", "zero"},     {"IMG_12345678/x.jpg", "x"},
    };
    // 7919 and 1000 share no factor, so the 40 numbers are all different: 0, 919, 838, 757 and so
    // on. They add many names that part just after IMG_, in no sorted order.
    for (int i = 0; i < 40; ++i)
        unique.push_back({"IMG_" + std::to_string(i * 7919 % 1000) + "_n.jpg", "n" + std::to_string(i)});
    std::vector<std::pair<std::string, std::string>> later;
    for (const auto& [name, data] : unique) {
        // The twin swaps the case of each letter, so IMG_1.jpg becomes img_1.JPG: the same path
        // without regard to case, but other bytes in the zip.
        std::string twin = name;
        for (char& c : twin)
            c = static_cast<char>(std::islower(static_cast<unsigned char>(c)) ? std::toupper(c) : std::tolower(c));
        later.push_back({twin, "twin " + data});
    }
    // ß folds to ss, so this name equals IMG_SS.jpg from the first list and must give way as well.
    later.push_back({"IMG_ß.jpg", "eszett"});
    // A fixed seed repeats the same order at each run. The two lists are shuffled separately and
    // joined afterwards, so that each first name still stands before its twin.
    std::mt19937 shuffle(7);
    std::shuffle(unique.begin(), unique.end(), shuffle);
    std::shuffle(later.begin(), later.end(), shuffle);
    std::vector<TestMember> members;
    for (const auto& [name, data] : unique)
        members.push_back({name, data});
    for (const auto& [name, data] : later)
        members.push_back({name, data});
    MakeZip(m_dir.path() / "s.zip", members);

    auto archive = Archive(u"s.zip");
    for (const auto& [name, data] : unique) {
        SCOPED_TRACE(name);
        std::string bytes;
        EXPECT_TRUE(archive->ReadMember(Full(u"s.zip/" + orquil::text::Utf8ToUtf16(name)), bytes, false));
        EXPECT_EQ(bytes, data);
    }
    // The later names are found, hence EXPECT_TRUE, but lead to the data of the first member;
    // their own data must never come back.
    for (const auto& [name, data] : later) {
        SCOPED_TRACE(name);
        std::string bytes;
        EXPECT_TRUE(archive->ReadMember(Full(u"s.zip/" + orquil::text::Utf8ToUtf16(name)), bytes, false));
        EXPECT_NE(bytes, data);
    }
}

TEST_F(ArchiveFolderTest, MembersTakeTheirIconsByNameOnly)
{
    MakeZip(m_dir.path() / "b.zip", {{"sub/x.jpg", "x"}, {"inner.zip", "z"}});
    auto archive = Archive(u"b.zip");
    std::vector<std::tuple<std::u16string, bool, bool>> asked;
    // The provider is asked with the bare name, not the path in the archive. It returns 7 for
    // anything, so a 7 below shows that its answer was passed on.
    SetFileIconIndexProvider([&](const std::u16string& name, bool folder, bool open) {
        asked.emplace_back(name, folder, open);
        return 7;
    });
    EXPECT_EQ(archive->GetSystemIconIndex(false, false, nullptr, Full(u"b.zip/sub/x.jpg"), {}), 7);
    EXPECT_EQ(archive->GetSystemIconIndex(true, true, nullptr, Full(u"b.zip/sub"), {}), 7);
    // A nested archive is shown as the file it is, though it opens as a folder.
    EXPECT_EQ(archive->GetSystemIconIndex(false, true, nullptr, Full(u"b.zip/inner.zip"), {}), 7);
    // The lambda refers to the local asked, so it is removed before the test ends; without a
    // provider the index is -1.
    SetFileIconIndexProvider({});
    EXPECT_EQ(asked, (std::vector<std::tuple<std::u16string, bool, bool>>{
                         {u"x.jpg", false, false}, {u"sub", true, true}, {u"inner.zip", false, false}}));
    EXPECT_EQ(archive->GetSystemIconIndex(false, false, nullptr, Full(u"b.zip/sub/x.jpg"), {}), -1);
}

TEST_F(ArchiveFolderTest, RenamingADirectoryRenamesEveryMemberBelowItAndRefusesBadNames)
{
    const fs::path zip = m_dir.path() / "r.zip";
    // ab/keep.jpg begins with the letter a, but not with the component a, and must keep its name.
    MakeZip(
        zip,
        {{"a/", "", Kind::Directory}, {"a/x.jpg", "x"}, {"a/c/y.jpg", "y"}, {"ab/keep.jpg", "k"}, {"taken.jpg", "t"}});
    auto archive = Archive(u"r.zip");
    EXPECT_EQ(archive->RenameItem(Full(u"r.zip/a"), u"b"), 0);
    EXPECT_EQ(ZipContents(zip),
              (std::map<std::string, std::string>{
                  {"b/", ""}, {"b/x.jpg", "x"}, {"b/c/y.jpg", "y"}, {"ab/keep.jpg", "k"}, {"taken.jpg", "t"}}));
    // The listing was read again: the new names answer at once.
    EXPECT_TRUE(archive->PathExists(Full(u"r.zip/b/c/y.jpg")));
    EXPECT_FALSE(archive->PathExists(Full(u"r.zip/a/x.jpg")));

    struct Case {
        std::u16string newName;
        int result;
    };
    // All four are tried on b/x.jpg, which must still be there afterwards. The lone surrogate
    // 0xD800 is half of a UTF-16 pair and has no UTF-8 form, so such a name cannot be stored.
    const Case cases[] = {
        {u"wh?t.jpg", kArchiveBadName},
        {u"a:b.jpg", kArchiveBadName},
        {u"C", kArchiveNameTaken}, // b/c exists, compared without regard to case
        {std::u16string(u"bad") + char16_t(0xD800) + u".jpg", kArchiveNotStorable},
    };
    for (const Case& c : cases)
        EXPECT_EQ(archive->RenameItem(Full(u"r.zip/b/x.jpg"), c.newName), c.result);
    EXPECT_EQ(archive->RenameItem(Full(u"r.zip/missing.jpg"), u"n.jpg"), kFolderNotSupported);
    EXPECT_EQ(ZipContents(zip).count("b/x.jpg"), 1u);
}

// Members under a folder of another case are renamed with it; folding can change a name's length,
// so what follows the folder is found by its components, not by the length of the name asked for.
TEST_F(ArchiveFolderTest, RenamingAFolderKeepsTheRestOfEachPathWhateverTheCaseOfItsFolder)
{
    struct Case {
        const char* what;
        std::vector<std::string> members;
        std::u16string folder;
        std::map<std::string, std::string> after;
    };
    // The literals are split after \x9f because a hex escape takes every hex digit that follows,
    // and the e of Straße is one. In the first case, cutting the 6 characters of Straße from
    // STRASSE/y.jpg would leave E/y.jpg; in the second, ßß/b has 4 characters, exactly as many as
    // SSSS, so nothing would be left.
    const Case cases[] = {
        {"a longer folded form", {"Stra\xc3\x9f" "e/x.jpg", "STRASSE/y.jpg"}, u"Stra\u00dfe",
         {{"Road/x.jpg", "m"}, {"Road/y.jpg", "m"}}},
        {"a member path shorter than the name asked for", {"SSSS/a.jpg", "\xc3\x9f\xc3\x9f/b"}, u"SSSS",
         {{"Road/a.jpg", "m"}, {"Road/b", "m"}}},
        {"a deeper folder", {"top/Stra\xc3\x9f" "e/in/x.jpg", "top/STRASSE/y.jpg", "top/keep.jpg"},
         u"top/Stra\u00dfe", {{"top/Road/in/x.jpg", "m"}, {"top/Road/y.jpg", "m"}, {"top/keep.jpg", "m"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path zip = m_dir.path() / "case.zip";
        // Every round reuses the file name, so the archive of the round before is removed first.
        fs::remove(zip);
        std::vector<TestMember> members;
        for (const std::string& name : c.members)
            members.push_back({name, "m"});
        MakeZip(zip, members);
        auto archive = Archive(u"case.zip");
        EXPECT_EQ(archive->RenameItem(Full(u"case.zip/" + c.folder), u"Road"), 0);
        EXPECT_EQ(ZipContents(zip), c.after);
    }
}

TEST_F(ArchiveFolderTest, ASecondExtractionReusesTheCopyUntilItChanges)
{
    MakeZip(m_dir.path() / "e.zip", {{"x.jpg", "picture"}});
    auto archive = Archive(u"e.zip");
    std::u16string local;
    ASSERT_TRUE(archive->GetCatalogPath(Full(u"e.zip/x.jpg"), local));
    const fs::path copy = orquil::text::Utf16ToUtf8(local);
    EXPECT_EQ(copy.parent_path(), fs::path(orquil::text::Utf16ToUtf8(archive->GetTempFolder())));
    EXPECT_EQ(ReadFile(copy), "picture");

    // The plug-in writes a new file each time; the same inode shows it was not called.
    const ino_t first = InodeOf(copy);
    ASSERT_TRUE(archive->GetCatalogPath(Full(u"e.zip/x.jpg"), local));
    EXPECT_EQ(InodeOf(copy), first);

    // The new text has 15 bytes and the member 7, so the copy no longer matches and has to be
    // extracted again.
    WriteFile(copy, "changed on disk");
    ASSERT_TRUE(archive->GetCatalogPath(Full(u"e.zip/x.jpg"), local));
    EXPECT_EQ(ReadFile(copy), "picture");

    // Closing the listing empties the temporary folder for every object of the archive.
    archive->Invalidate();
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(fs::is_directory(copy.parent_path()));
}

TEST_F(ArchiveFolderTest, MemberNamesNeverLeadOutOfTheDestination)
{
    ScopedTempDir outside;
    // The destination is a subfolder of a temporary folder, so ../evil would land in a place the
    // test can look at.
    const fs::path destination = outside.path() / "dest";
    fs::create_directory(destination);
    MakeZip(m_dir.path() / "evil.zip", {{"../evil", "e"}, {"/abs", "a"}, {"ok/fine.txt", "f"}});
    auto archive = Archive(u"evil.zip");

    struct Case {
        std::u16string member;
    };
    // The third name is not in the archive; it goes down one level and up two. Each is tried
    // without a destination and with one.
    for (const Case& c : {Case{u"../evil"}, Case{u"/abs"}, Case{u"ok/../../evil"}}) {
        std::u16string outPath;
        std::int32_t status = 0;
        bool present = false;
        EXPECT_FALSE(archive->ExtractMember(c.member, {}, outPath, status, present));
        EXPECT_FALSE(archive->ExtractMember(c.member, U16(destination), outPath, status, present));
    }
    CArchiveFolder::ExtractAllResult result;
    // Members that would leave the destination do not fail the whole run: it returns true and
    // counts the one file written.
    ASSERT_TRUE(archive->ExtractAll(U16(destination), result));
    EXPECT_EQ(result.extracted, 1);
    EXPECT_FALSE(fs::exists(outside.path() / "evil"));
    EXPECT_FALSE(fs::exists(fs::path(orquil::text::Utf16ToUtf8(CArchiveFolder::ExtractionRoot())) / "evil"));
    EXPECT_FALSE(fs::exists("/abs"));
    EXPECT_EQ(ReadFile(destination / "ok/fine.txt"), "f");
}

TEST_F(ArchiveFolderTest, ExtractAllWritesEveryFileWithItsBytesAndTimeBelowTheDestination)
{
    ScopedTempDir destination;
    const std::vector<TestMember> members = {
        {"top.jpg", std::string(70000, 't')},
        {"a/b/deep.jpg", "deep picture"},
        {"a/empty.txt", ""},
        {"caf\xC3\xA9/\xC3\xBC.jpg", "not ascii"},
    };
    MakeZip(m_dir.path() / "all.zip", members);
    auto archive = Archive(u"all.zip");
    CArchiveFolder::ExtractAllResult result;
    ASSERT_TRUE(archive->ExtractAll(U16(destination.path()) + u"/", result));
    EXPECT_EQ(result.extracted, 4);
    EXPECT_EQ(result.kept, 0);
    EXPECT_TRUE(result.failed.empty());
    std::map<fs::path, ino_t> inodes;
    for (const TestMember& member : members) {
        SCOPED_TRACE(member.name);
        const fs::path file = destination.path() / member.name;
        EXPECT_EQ(ReadFile(file), member.data);
        struct stat item {};
        ASSERT_EQ(::stat(file.c_str(), &item), 0);
        EXPECT_EQ(item.st_mtim.tv_sec, 1600000000);
        EXPECT_EQ(item.st_mtim.tv_nsec, 0);
        inodes[file] = item.st_ino;
    }
    // Again: the files are the same ones, counted and not written again.
    CArchiveFolder::ExtractAllResult again;
    // The extracted count covers files that are in place, not just files written: the second run
    // reports 4 again, while the unchanged inodes show that nothing was created.
    ASSERT_TRUE(archive->ExtractAll(U16(destination.path()), again));
    EXPECT_EQ(again.extracted, 4);
    EXPECT_TRUE(again.failed.empty());
    for (const auto& [file, inode] : inodes)
        EXPECT_EQ(InodeOf(file), inode) << file;
}

TEST_F(ArchiveFolderTest, FilesOfAPlugInThatLeavesTheirTimesAloneGetTheirMembersTimes)
{
    // The zip plug-in gives the files it writes their times itself; this one does not, so the
    // archive folder must, for the first file and for every one after it.
    ScopedTempDir destination;
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // when it is opened. The two members come from the plug-in, not from these three bytes; each
    // holds its own name as content.
    std::ofstream(m_dir.path() / "plain.tla") << "any";
    auto archive = Archive(u"plain.tla");
    CArchiveFolder::ExtractAllResult result;
    ASSERT_TRUE(archive->ExtractAll(U16(destination.path()) + u"/", result));
    EXPECT_EQ(result.extracted, 2);
    EXPECT_TRUE(result.failed.empty());
    for (const char* name : {"first.jpg", "second.jpg"}) {
        SCOPED_TRACE(name);
        const fs::path file = destination.path() / name;
        EXPECT_EQ(ReadFile(file), name);
        struct stat item {};
        ASSERT_EQ(::stat(file.c_str(), &item), 0);
        EXPECT_EQ(item.st_mtim.tv_sec, 1609459200);
        EXPECT_EQ(item.st_mtim.tv_nsec, 0);
    }
}

TEST_F(ArchiveFolderTest, ExtractAllKeepsADifferentFileUnlessTheUserSaysReplace)
{
    ScopedTempDir destination;
    MakeZip(m_dir.path() / "all.zip", {{"x.jpg", "from the archive"}, {"y.jpg", "y"}});
    auto archive = Archive(u"all.zip");
    struct Case {
        int answer;
        std::string expected;
        int kept;
    };
    const Case cases[] = {
        {0, "mine", 1}, // no one to ask: kept
        {IDNO, "mine", 1},
        {IDYES, "from the archive", 0},
    };
    for (const Case& c : cases) {
        // Put back each round, since the round with IDYES replaces it and each round must start
        // from a file that differs from the member.
        WriteFile(destination.path() / "x.jpg", "mine");
        orquil::window::CScriptedPromptService prompts;
        // With a null service there is nobody to ask. prompts is declared first so that it
        // outlives the scope that points to it.
        orquil::window::CScopedPromptService scope(c.answer == 0 ? nullptr : &prompts);
        if (c.answer != 0)
            prompts.QueueAnswer(c.answer);
        CArchiveFolder::ExtractAllResult result;
        ASSERT_TRUE(archive->ExtractAll(U16(destination.path()), result));
        EXPECT_EQ(ReadFile(destination.path() / "x.jpg"), c.expected);
        EXPECT_EQ(result.kept, c.kept);
        // From the second round on y.jpg is there already, equal to the member. It is not counted
        // as kept, or kept would be one higher.
        EXPECT_EQ(ReadFile(destination.path() / "y.jpg"), "y");
    }
}

// A progress call-back that answers 0, which stops the operation at its first report.
std::int32_t StopAtOnce(std::intptr_t, std::int32_t, std::int64_t, std::int64_t)
{
    return 0;
}

TEST_F(ArchiveFolderTest, CopiesOfCataloguedItemsKeepTheirCatalogueInformation)
{
    MakeZip(m_dir.path() / "b.zip", {{"x.jpg", "x"}, {"y.jpg", "y"}});
    fs::create_directory(m_dir.path() / "out");
    WriteFile(m_dir.path() / "z.jpg", "z");
    FakeCatalog catalog;
    // The catalogue is a local and the manager a fixture member, so the pointer is set back to
    // null at the end of the test, before the catalogue goes.
    m_manager.catalogAccess = &catalog;
    auto archive = Archive(u"b.zip");
    std::map<std::u16string, DirEntryRefCountPtr> members;
    // Listing makes the members known to the test's data manager, which the lookup of b.zip/x.jpg
    // below relies on.
    List(*archive, m_manager.Entry(u"b.zip"), &members);
    // x.jpg in the archive and z.jpg beside it are catalogued; y.jpg is not.
    for (const std::u16string& path : {Full(u"b.zip/x.jpg"), Full(u"z.jpg")}) {
        DirEntryRefCountPtr entry = m_manager.GetDirEntryFromPathString(path, {});
        ASSERT_FALSE(entry.IsNull());
        const std::int64_t folderId = entry->GetFolderID(false);
        ASSERT_GT(folderId, 0);
        AssetRecord row;
        row.FOLDER_ID = folderId;
        row.NAME = entry->GetName();
        catalog.AddRow(folderId, row);
    }
    CArchiveFolder::ExtractAllResult result;
    ASSERT_TRUE(archive->ExtractAll(Full(u"out"), result));
    EXPECT_EQ(result.extracted, 2);
    // Two files are extracted, but just x.jpg has a row to copy, so the catalogue is called once.
    EXPECT_EQ(catalog.copyCalls, 1);
    const std::int64_t outFolder = m_manager.GetDirEntryFromPathString(Full(u"out/x.jpg"), {})->GetFolderID(false);
    bool found = false;
    std::int64_t copied = 0;
    ASSERT_TRUE(catalog.FindAssetID(outFolder, u"x.jpg", copied, found));
    EXPECT_TRUE(found);
    ASSERT_TRUE(catalog.FindAssetID(outFolder, u"y.jpg", copied, found));
    EXPECT_FALSE(found);

    // Copied in: the new member takes the file's catalogue information. (The test's data manager
    // knows a member's entry once it is listed: the copy is made again after a listing.)
    EXPECT_EQ(archive->CopyFileIn(Full(u"z.jpg"), Full(u"b.zip/z.jpg")), 0);
    List(*archive, m_manager.Entry(u"b.zip"), &members);
    bool replaced = false;
    EXPECT_EQ(archive->CopyFileIn(Full(u"z.jpg"), Full(u"b.zip/z.jpg"), &replaced), 0);
    EXPECT_TRUE(replaced);
    EXPECT_EQ(catalog.copyCalls, 2);
    const std::int64_t inFolder = m_manager.GetDirEntryFromPathString(Full(u"b.zip/z.jpg"), {})->GetFolderID(false);
    ASSERT_TRUE(catalog.FindAssetID(inFolder, u"z.jpg", copied, found));
    EXPECT_TRUE(found);

    // The private folder's containers take nothing along.
    archive->KeepOutOfCatalog();
    // The file itself is still copied; just the catalogue is left out, so copyCalls stays at 2
    // here and after the extraction of all three members.
    EXPECT_EQ(archive->CopyFileIn(Full(u"z.jpg"), Full(u"b.zip/z.jpg")), 0);
    fs::create_directory(m_dir.path() / "out2");
    CArchiveFolder::ExtractAllResult again;
    ASSERT_TRUE(archive->ExtractAll(Full(u"out2"), again));
    EXPECT_EQ(again.extracted, 3);
    EXPECT_EQ(catalog.copyCalls, 2);
    m_manager.catalogAccess = nullptr;
}

TEST_F(ArchiveFolderTest, CopyingInReplacesAMemberOnlyWhenTheAddSucceeds)
{
    const fs::path zip = m_dir.path() / "c.zip";
    MakeZip(zip, {{"x.jpg", "old"}});
    WriteFile(m_dir.path() / "new.jpg", "new");
    auto archive = Archive(u"c.zip");
    // Starts as true, so that the false expected after the failed add must have been written by
    // CopyFileIn.
    bool replaced = true;

    // A failed add (here the progress call-back stops it) leaves the old member.
    EXPECT_EQ(archive->CopyFileIn(Full(u"new.jpg"), Full(u"c.zip/x.jpg"), &replaced, &StopAtOnce, 0), -1);
    EXPECT_EQ(ZipContents(zip), (std::map<std::string, std::string>{{"x.jpg", "old"}}));
    EXPECT_FALSE(replaced);
    EXPECT_EQ(archive->CopyFileIn(Full(u"missing.jpg"), Full(u"c.zip/x.jpg")), -1);
    EXPECT_EQ(ZipContents(zip), (std::map<std::string, std::string>{{"x.jpg", "old"}}));

    EXPECT_EQ(archive->CopyFileIn(Full(u"new.jpg"), Full(u"c.zip/x.jpg"), &replaced), 0);
    EXPECT_TRUE(replaced);
    // sub needs no directory member of its own; the path of y.jpg is enough to make the folder.
    EXPECT_EQ(archive->CopyFileIn(Full(u"new.jpg"), Full(u"c.zip/sub/y.jpg"), &replaced), 0);
    EXPECT_FALSE(replaced);
    EXPECT_EQ(ZipContents(zip), (std::map<std::string, std::string>{{"x.jpg", "new"}, {"sub/y.jpg", "new"}}));

    // Two refusals with codes of their own: a target outside this archive, and a name with a
    // question mark, which RenameItem reports as a bad name instead.
    EXPECT_EQ(archive->CopyFileIn(Full(u"new.jpg"), Full(u"elsewhere/x.jpg")), kArchiveNotInside);
    EXPECT_EQ(archive->CopyFileIn(Full(u"new.jpg"), Full(u"c.zip/a?.jpg")), kArchiveNotStorable);

    std::vector<std::u16string> deleted;
    EXPECT_EQ(archive->DeleteItems({Full(u"c.zip/nothing")}, deleted), kFolderNotSupported);
    // Deleting sub takes the member below it along, while the deleted list names just the path
    // that was asked for.
    EXPECT_EQ(archive->DeleteItems({Full(u"c.zip/sub")}, deleted), 0);
    EXPECT_EQ(deleted, std::vector<std::u16string>{Full(u"c.zip/sub")});
    EXPECT_EQ(ZipContents(zip), (std::map<std::string, std::string>{{"x.jpg", "new"}}));
}

TEST_F(ArchiveFolderTest, ACopyOverAMemberTellsOfTheChangeAndTakesTheRecordOnlyWhenAsked)
{
    MakeZip(m_dir.path() / "d.zip", {{"x.jpg", "old"}});
    WriteFile(m_dir.path() / "z.jpg", "z");
    FakeCatalog catalog;
    m_manager.catalogAccess = &catalog;
    auto archive = Archive(u"d.zip");
    List(*archive, m_manager.Entry(u"d.zip"));
    // z.jpg beside the archive is catalogued.
    const DirEntryRefCountPtr source = m_manager.GetDirEntryFromPathString(Full(u"z.jpg"), {});
    ASSERT_FALSE(source.IsNull());
    AssetRecord row;
    row.FOLDER_ID = source->GetFolderID(false);
    row.NAME = source->GetName();
    ASSERT_GT(row.FOLDER_ID, 0);
    catalog.AddRow(row.FOLDER_ID, row);

    struct Case {
        const char* what;
        std::u16string member;
        AMP_ProgressCallback progress;
        bool copyRecord;
        int result;
        std::vector<std::u16string> changed; // what the data manager hears of
        int copies;                           // catalogue copies so far
    };
    // The copies column is a running total, so it depends on the order of the cases: the one
    // replacement with a record brings it to 1, and it must stay there.
    const Case cases[] = {
        {"a failed add over a member changes nothing", u"d.zip/x.jpg", &StopAtOnce, true, -1, {}, 0},
        {"a replaced member is told of", u"d.zip/x.jpg", nullptr, true, 0, {Full(u"d.zip/x.jpg")}, 1},
        // (The test's data manager has no entry yet for a member not listed: no record either.)
        {"a new member is not", u"d.zip/n.jpg", nullptr, true, 0, {}, 1},
        {"a copy that is to take no record", u"d.zip/x.jpg", nullptr, false, 0, {Full(u"d.zip/x.jpg")}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_manager.changedEntries.clear();
        bool replaced = false;
        EXPECT_EQ(archive->CopyFileIn(Full(u"z.jpg"), Full(c.member), &replaced, c.progress, 0, c.copyRecord), c.result);
        EXPECT_EQ(m_manager.changedEntries, c.changed);
        EXPECT_EQ(catalog.copyCalls, c.copies);
        // The test's data manager knows members once they are listed.
        List(*archive, m_manager.Entry(u"d.zip"));
    }
    EXPECT_EQ(ZipContents(m_dir.path() / "d.zip"), (std::map<std::string, std::string>{{"x.jpg", "z"}, {"n.jpg", "z"}}));
    m_manager.catalogAccess = nullptr;
}

TEST_F(ArchiveFolderTest, AChangeInsideANestedArchiveIsWrittenBackIntoTheOuterOne)
{
    const fs::path inner = m_dir.path() / "inner-source.zip";
    MakeZip(inner, {{"a.txt", "alpha"}});
    const fs::path outer = m_dir.path() / "outer.zip";
    MakeZip(outer, {{"inner.zip", ReadFile(inner)}, {"other.txt", "o"}});
    WriteFile(m_dir.path() / "new.txt", "fresh");

    auto outerFolder = Archive(u"outer.zip");
    auto innerFolder = Inside(outerFolder, u"outer.zip/inner.zip");
    // Role Nested sets an archive within an archive apart from Inside, a mere folder of one.
    ASSERT_EQ(innerFolder->GetRole(), CArchiveFolder::Role::Nested);
    EXPECT_TRUE(innerFolder->PathExists(Full(u"outer.zip/inner.zip/a.txt")));
    // One call changes two archives: b.txt goes into the inner one, which then takes the place of
    // inner.zip in the outer one.
    ASSERT_EQ(innerFolder->CopyFileIn(Full(u"new.txt"), Full(u"outer.zip/inner.zip/b.txt")), 0);

    const auto contents = ZipContents(outer);
    ASSERT_EQ(contents.count("inner.zip"), 1u);
    EXPECT_EQ(contents.at("other.txt"), "o");
    const fs::path check = m_dir.path() / "check.zip";
    // ZipContents reads from disk, so the inner archive is written out to a file before its
    // members can be compared.
    WriteFile(check, contents.at("inner.zip"));
    EXPECT_EQ(ZipContents(check), (std::map<std::string, std::string>{{"a.txt", "alpha"}, {"b.txt", "fresh"}}));
}

TEST_F(ArchiveFolderTest, AnImageSourceReadsAMemberOnlyAsFarAsAsked)
{
    std::string large(600000, '\0');
    // Bytes from a random generator hardly compress and the fixed seed repeats them, so a stream
    // cut short or joined wrongly does not pass for the right one.
    std::mt19937 random(7);
    for (char& c : large)
        c = static_cast<char>(random());
    MakeZip(m_dir.path() / "i.zip", {{"big.jpg", large}, {"empty.jpg", ""}, {"folder/", "", Kind::Directory}});
    orquil::qxm::test::MakeTar(m_dir.path() / "i.tar", {{"big.jpg", large}});
    for (const std::u16string name : {u"i.zip", u"i.tar"}) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        auto archive = Archive(name);
        ArchiveImageSource source(archive, Full(name + u"/big.jpg"), false);
        ASSERT_TRUE(source.Open());
        EXPECT_EQ(source.GetTotalSize(), large.size());
        // The size asked for is a lower bound: at least 1000 bytes must be there, and reading
        // ahead is allowed as long as it stops short of the 600000.
        ASSERT_TRUE(source.EnsureAvailable(1000));
        EXPECT_GE(source.GetAvailableSize(), 1000u);
        EXPECT_LT(source.GetAvailableSize(), large.size()); // only part of it was read
        ASSERT_TRUE(source.EnsureAvailable(large.size()));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(source.GetData()), large.size()), large);
        // Asking for one byte beyond the end is a failure, not a shorter success.
        EXPECT_FALSE(source.EnsureAvailable(large.size() + 1));
        // The flag comes back as 1 for a member: big.jpg is a name to show, not a file that can be
        // opened on disk.
        BOOL notAFile = 0;
        EXPECT_EQ(std::u16string(source.GetName(&notAFile)), u"big.jpg");
        EXPECT_EQ(notAFile, 1);
        source.Close();
    }
    auto archive = Archive(u"i.zip");
    ArchiveImageSource empty(archive, Full(u"i.zip/empty.jpg"), false);
    // An empty member is still a file and opens with size 0, whereas a directory member and a
    // missing one do not open at all.
    ASSERT_TRUE(empty.Open());
    EXPECT_EQ(empty.GetTotalSize(), 0u);
    EXPECT_FALSE(ArchiveImageSource(archive, Full(u"i.zip/folder"), false).Open());
    EXPECT_FALSE(ArchiveImageSource(archive, Full(u"i.zip/missing.jpg"), false).Open());
    EXPECT_EQ(OpenArchiveMemberImage(archive, Full(u"i.zip/folder"), false), nullptr);
    EXPECT_NE(OpenArchiveMemberImage(archive, Full(u"i.zip/big.jpg"), false), nullptr);
}

/// A zip of one member written with the given compression method.
void MakeZipWithMethod(const fs::path& path, const std::string& name, const std::string& data, zip_int32_t method)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    // The 0 at the end leaves the data with the caller: libzip reads it in zip_close, so data has
    // to live until then, as the parameter does.
    zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
    ASSERT_GE(index, 0);
    ASSERT_EQ(zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), method, 0), 0);
    ASSERT_EQ(zip_close(archive), 0);
}

/// Puts size into the uncompressed-size field of every local and central header of a zip.
void ForgeZipSizes(const fs::path& path, std::uint32_t size)
{
    std::string bytes = ReadFile(path);
    auto put = [&](std::size_t at) {
        // Zip fields are little-endian, lowest byte first: 0x30000000 is written as 00 00 00 30.
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    };
    // Headers are found by their signature, not by walking the structure, so the members' data
    // must not contain these four bytes; the one-letter member this is used on does not.
    for (std::size_t at = bytes.find("PK\x03\x04"); at != std::string::npos; at = bytes.find("PK\x03\x04", at + 4))
        put(at + 22);
    for (std::size_t at = bytes.find("PK\x01\x02"); at != std::string::npos; at = bytes.find("PK\x01\x02", at + 4))
        put(at + 24);
    WriteFile(path, bytes);
}

TEST_F(ArchiveFolderTest, AMemberClaimingMoreThanItsArchiveCanHoldTakesNoMemoryOnItsWord)
{
    MakeZipWithMethod(m_dir.path() / "f.zip", "x.jpg", "y", ZIP_CM_STORE);
    // 0x30000000 is 805306368 bytes, claimed by a stored member that holds one.
    ForgeZipSizes(m_dir.path() / "f.zip", 0x30000000);
    auto archive = Archive(u"f.zip");
    std::string bytes;
    // Whether the plug-in refuses the member or gives what it really holds, the claimed 800 MB
    // are never set aside.
    if (archive->ReadMember(Full(u"f.zip/x.jpg"), bytes, false)) {
        EXPECT_EQ(bytes, "y");
    }
    // Capacity, not size: memory reserved on the strength of the claim would not show in size().
    EXPECT_LT(bytes.capacity(), 64u * 1024);
    CArchiveFolder::MemberRead read;
    if (archive->BeginMemberRead(Full(u"f.zip/x.jpg"), false, read)) {
        EXPECT_EQ(std::string(read.buffer.begin(), read.buffer.end()), "y");
    }
    EXPECT_LT(read.buffer.capacity(), 64u * 1024);
}

TEST_F(ArchiveFolderTest, AMemberPackedTighterThanDeflateStillReadsWhole)
{
    const std::string zeros(8 << 20, '\0');
    MakeZipWithMethod(m_dir.path() / "z.zip", "zeros.raw", zeros, ZIP_CM_BZIP2);
    // Deflate packs at most about 1032 to 1, so these 8388608 zeros would need about 8128 bytes.
    // The file is smaller, which makes sure that a limit derived from deflate alone would turn the
    // member down.
    ASSERT_LT(fs::file_size(m_dir.path() / "z.zip"), zeros.size() / 1032); // tighter than deflate can pack
    auto archive = Archive(u"z.zip");
    std::string bytes;
    ASSERT_TRUE(archive->ReadMember(Full(u"z.zip/zeros.raw"), bytes, false));
    // Compared inside EXPECT_TRUE so that a failure does not print eight megabytes of zeros.
    EXPECT_TRUE(bytes == zeros);
    CArchiveFolder::MemberRead read;
    ASSERT_TRUE(archive->BeginMemberRead(Full(u"z.zip/zeros.raw"), false, read));
    // Beginning a read need not bring the whole member; ContinueMemberRead goes on until the given
    // number of bytes is there.
    ASSERT_TRUE(archive->ContinueMemberRead(read, zeros.size()));
    EXPECT_EQ(read.available, zeros.size());
    EXPECT_TRUE(std::string(read.buffer.begin(), read.buffer.end()) == zeros);
}

TEST_F(ArchiveFolderTest, TheRootsManagerMakesArchiveFoldersForArchivesAndWhatLiesInThem)
{
    MakeZip(m_dir.path() / "b.zip", {{"sub/x.jpg", "x"}});
    fs::create_directory(m_dir.path() / "folder.zip");
    CRootDataManager manager;
    CRootManager& roots = manager.Roots();
    struct Case {
        std::u16string path;
        FolderKind kind;
    };
    // The last case is a real directory with an archive's name: the kind follows what is on the
    // disk, not the extension.
    const Case cases[] = {{u"b.zip", kFolderArchive}, {u"b.zip/sub", kFolderArchive}, {u"folder.zip", kFolderFile}};
    for (const Case& c : cases)
        EXPECT_EQ(roots.GetFolder(m_root, c.path)->GetFolderKind(), c.kind);
    auto sub = std::dynamic_pointer_cast<CArchiveFolder>(roots.GetFolder(m_root, u"b.zip/sub"));
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->GetRole(), CArchiveFolder::Role::Inside);
    EXPECT_TRUE(sub->PathExists(Full(u"b.zip/sub/x.jpg")));
}

TEST_F(ArchiveFolderTest, ArchiveFoldersFromTheRootsManagerWriteBelowTheFolderThatHoldsThem)
{
    MakeZip(m_dir.path() / "b.zip", {{"sub/x.jpg", "x"}});
    CRootDataManager manager;
    CRootManager& roots = manager.Roots();
    struct Case {
        std::u16string folder;
        std::u16string item;
        bool writable;
    };
    // Items are relative to m_root except the last, which starts with a slash, is passed on as it
    // is and lies outside the archive.
    const Case cases[] = {
        {u"b.zip", u"b.zip/sub", true},
        {u"b.zip/sub", u"b.zip/sub/x.jpg", true},
        {u"b.zip", u"/elsewhere/y.jpg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(orquil::text::Utf16ToUtf8(c.folder + u" " + c.item));
        auto folder = std::dynamic_pointer_cast<CArchiveFolder>(roots.GetFolder(m_root, c.folder));
        ASSERT_TRUE(folder);
        const std::u16string item = c.item.front() == u'/' ? c.item : Full(c.item);
        std::u16string reason;
        EXPECT_EQ(folder->CanWriteFiles(item, reason), c.writable);
        EXPECT_EQ(folder->CanRename(nullptr, nullptr, item), c.writable);
        EXPECT_EQ(folder->CanDelete(nullptr, nullptr, item), c.writable);
    }
    // Asked again, the cached object answers.
    EXPECT_EQ(roots.GetFolder(m_root, u"b.zip"), roots.GetFolder(m_root, u"b.zip"));
}

class ArchivePasswordTest : public ArchiveFolderTest {
protected:
    // The base fixture is complete by now, so m_dir is there to write into. Both members are
    // encrypted with one password.
    ArchivePasswordTest() { MakeZip(m_dir.path() / "p.zip", {{"one.jpg", "1"}, {"two.jpg", "2"}}, "secret"); }
    // Extracts without naming a destination and drops the resulting path and the flag for a copy
    // already present; status is filled in when a pointer is given, also after a failure.
    bool Extract(CArchiveFolder& folder, const std::u16string& member, std::int32_t* status = nullptr)
    {
        std::u16string outPath;
        std::int32_t code = 0;
        bool present = false;
        const bool ok = folder.ExtractMember(member, {}, outPath, code, present);
        if (status != nullptr)
            *status = code;
        return ok;
    }
    // Records a name for each prompt, so the size of Names() counts the questions asked. A prompt
    // that finds no queued answer is cancelled, which the tests use as the user's Cancel.
    ScriptedPasswordPrompt m_prompt;
};

TEST_F(ArchivePasswordTest, AfterACancelNothingIsAskedUntilTheArchiveIsListedAgain)
{
    auto archive = Archive(u"p.zip");
    std::int32_t status = 0;
    // Nothing is queued, so this prompt is cancelled. The refusal is remembered for the whole
    // archive: the two calls that follow fail with no second prompt.
    EXPECT_FALSE(Extract(*archive, u"one.jpg", &status)); // cancelled
    EXPECT_EQ(status, AMP_ERROR_CANCELLED);
    EXPECT_FALSE(Extract(*archive, u"two.jpg"));
    std::string bytes;
    EXPECT_FALSE(archive->ReadMember(Full(u"p.zip/two.jpg"), bytes, true));
    EXPECT_EQ(m_prompt.Names().size(), 1u);

    // Listing lifts the refusal, so the next extraction may ask again.
    List(*archive, m_manager.Entry(u"p.zip"));
    m_prompt.Queue("secret");
    EXPECT_TRUE(Extract(*archive, u"two.jpg"));
    EXPECT_EQ(m_prompt.Names().size(), 2u);
    // Known now: no more questions.
    EXPECT_TRUE(archive->ReadMember(Full(u"p.zip/one.jpg"), bytes, true));
    EXPECT_EQ(bytes, "1");
    EXPECT_EQ(m_prompt.Names().size(), 2u);
}

TEST_F(ArchivePasswordTest, AWrongPasswordOffersARetry)
{
    auto archive = Archive(u"p.zip");
    orquil::window::CScriptedPromptService boxes;
    orquil::window::CScopedPromptService scope(&boxes);
    // Prompt and box alternate: the wrong password, the box offering a retry, IDYES, then the
    // right password. Hence two prompts and one box.
    m_prompt.Queue("wrong");
    m_prompt.Queue("secret");
    boxes.QueueAnswer(IDYES);
    EXPECT_TRUE(Extract(*archive, u"one.jpg"));
    EXPECT_EQ(m_prompt.Names().size(), 2u);
    EXPECT_EQ(boxes.Questions().size(), 1u);

    // A No to the retry box ends the attempt and refuses further questions.
    archive->Invalidate();
    // The password accepted above is still in the cache, so it is cleared and the archive listed
    // again; otherwise the next extraction could succeed without a prompt.
    CArchiveFolder::CPasswordCache::ClearPassword(
        CArchiveFolder::CPasswordCache::FindOrAdd(archive->GetArchiveKey(), &m_manager, {}));
    List(*archive, m_manager.Entry(u"p.zip"));
    m_prompt.Queue("wrong again");
    boxes.QueueAnswer(IDNO);
    EXPECT_FALSE(Extract(*archive, u"two.jpg"));
    // The second attempt fails without asking: the third prompt in the count is the one before the
    // No.
    EXPECT_FALSE(Extract(*archive, u"two.jpg"));
    EXPECT_EQ(m_prompt.Names().size(), 3u);
}

TEST_F(ArchivePasswordTest, AWorkerWaitingForAPasswordHoldsNoLock)
{
    auto archive = Archive(u"p.zip");
    auto sub = Archive(u"p.zip");
    // Hold comes before the worker starts, so that its prompt is sure to wait; WaitForCaller
    // returns once the worker has arrived there.
    m_prompt.Hold();
    m_prompt.Queue("secret");
    auto worker = std::async(std::launch::async, [&] { return Extract(*archive, u"one.jpg"); });
    m_prompt.WaitForCaller();

    // The archive is listed, queried and opened by others while the worker waits.
    auto other = std::async(std::launch::async, [&] {
        const bool exists = sub->PathExists(Full(u"p.zip/two.jpg"));
        CDirRefTable table;
        ListOptions options;
        // Without this the listing could put a question of its own to the held prompt and wait as
        // well.
        options.noPasswordPrompt = true;
        return exists && sub->ListContents(m_manager.Entry(u"p.zip"), table, options, nullptr) && table.GetCount() == 2;
    });
    // The result is stored here and must be checked after Release: a future from std::async waits
    // in its destructor for its thread, so leaving the test with the worker still held would hang
    // it.
    const bool finished = other.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    m_prompt.Release();
    ASSERT_TRUE(finished);
    EXPECT_TRUE(other.get());
    EXPECT_TRUE(worker.get());
}

TEST_F(ArchivePasswordTest, TheCacheFollowsARenameAndGoesWithItsDataManager)
{
    auto archive = Archive(u"p.zip");
    archive->SetPassword(u"secret");
    EXPECT_TRUE(Extract(*archive, u"one.jpg"));
    EXPECT_TRUE(m_prompt.Names().empty());

    fs::rename(m_dir.path() / "p.zip", m_dir.path() / "q.zip");
    // The file is renamed on disk first; OnPathChanged then takes the object, and its cached
    // password, over to the new name.
    archive->OnPathChanged(u"q.zip");
    EXPECT_EQ(archive->GetPassword(), u"secret");
    EXPECT_TRUE(Extract(*archive, u"two.jpg"));
    EXPECT_TRUE(m_prompt.Names().empty());

    // Once the entries of this manager are gone, GetPassword finds nothing stored and has to ask.
    CArchiveFolder::CPasswordCache::RemoveForDataManager(&m_manager);
    EXPECT_EQ(archive->GetPassword(), u""); // asked, and cancelled
    EXPECT_EQ(m_prompt.Names().size(), 1u);
}

TEST_F(ArchivePasswordTest, EncryptedSevenZipMembersAreUnreadableNeverAWrongPassword)
{
    if (!HaveProgram("/usr/bin/7z"))
        GTEST_SKIP() << "7z is not installed";
    WriteFile(m_dir.path() / "a.txt", "alpha");
    int status = -1;
    // With -mhe=off the names stay readable and just the contents are encrypted, so PathExists
    // works without a password.
    RunProgram({"/usr/bin/7z", "a", "-psecret", "-mhe=off", (m_dir.path() / "enc.7z").string(),
                (m_dir.path() / "a.txt").string()},
               &status);
    ASSERT_EQ(status, 0);
    auto archive = Archive(u"enc.7z");
    ASSERT_TRUE(archive->PathExists(Full(u"enc.7z/a.txt")));
    std::int32_t code = 0;
    EXPECT_FALSE(Extract(*archive, u"a.txt", &code));
    EXPECT_EQ(code, -1001);
    EXPECT_TRUE(m_prompt.Names().empty());
    CArchiveFolder::ExtractAllResult result;
    ScopedTempDir destination;
    // The member that cannot be read lands in the failed list; the run as a whole still returns
    // true and is not marked as cancelled.
    EXPECT_TRUE(archive->ExtractAll(U16(destination.path()), result));
    EXPECT_EQ(result.failed, std::vector<std::u16string>{u"a.txt"});
    EXPECT_FALSE(result.cancelled);
}

} // namespace
} // namespace orquil::test
