#include "platform/base/Text.h"
#include "platform/xbase/Data4.h"
#include "platform/xbase/Relate4.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace orquil::xbase;
namespace fs = std::filesystem;
using orquil::test::ReadFile;
using orquil::test::ScopedTempDir;
using orquil::test::WriteFile;

namespace {

// FNV-1a of a file's bytes: the figures of the tests that pin what the engine writes.
std::uint64_t HashOf(const std::string& bytes)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : bytes)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

const char* kWords[] = {"apple", "Äpfel", "zebra", "éclair", "Ωmega", "straße", "Zürich", "banana", "ÅSA", "car"};

// The key rule of "LEFT(UPPER(NAME), 20)" done the program's way: upper-case, UTF-8, blank-pad.
std::string NameKey(const std::string& name)
{
    std::string upper = orquil::text::Utf16ToUtf8(orquil::text::ToUpper(orquil::text::Utf8ToUtf16(name)));
    upper.resize(30, ' ');
    return upper.substr(0, 20);
}

struct Row {
    long recno;
    std::string name;
    long group;
    bool deleted;
};

class BigIndexTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new ScopedTempDir;
        Code4 code;
        Data4 data(code);
        ASSERT_EQ(0, data.Create(dir->path() / "big", {{"NAME", 'C', 30}, {"ID", 'B', 8, 0, true}, {"GRP", 'I'}},
                                 {{"NAME_TAG", "LEFT(UPPER(NAME), 20)", ".NOT. DELETED()"},
                                  {"ID_TAG", "ID", "", true},
                                  {"PAIR_TAG", "STRZERO(GRP,10)+STRZERO(ID,10)", ".NOT. DELETED()"},
                                  {"GRP_DESC", "GRP", "", false, true}}));
        code.OptStart();
        ASSERT_EQ(0, data.LockAll());
        std::mt19937 rng(42);
        rows = new std::vector<Row>;
        for (long i = 1; i <= kRows; ++i) {
            std::string name = std::string(kWords[rng() % 10]) + " " + std::to_string(rng() % 5000);
            long group = long(rng() % 50);
            ASSERT_EQ(0, data.AppendStart());
            data.Blank();
            data.Field("NAME").Assign(name);
            data.Field("GRP").AssignLong(group);
            ASSERT_EQ(0, data.Append());
            bool deleted = i % 7 == 0;
            if (deleted)
                data.Delete();
            rows->push_back({i, name, group, deleted});
        }
        ASSERT_EQ(0, data.Unlock());
        code.OptSuspend();
    }
    static void TearDownTestSuite()
    {
        delete rows;
        delete dir;
    }
    void SetUp() override { ASSERT_EQ(0, data.Open(dir->path() / "big")); }

    static constexpr long kRows = 100000;
    static ScopedTempDir* dir;
    static std::vector<Row>* rows;
    Code4 code;
    Data4 data{code};
};

ScopedTempDir* BigIndexTest::dir = nullptr;
std::vector<Row>* BigIndexTest::rows = nullptr;

TEST_F(BigIndexTest, TagOrderMatchesASortedReferenceBothWays)
{
    std::vector<std::pair<std::string, long>> ref;
    for (auto& r : *rows)
        if (!r.deleted)
            ref.emplace_back(NameKey(r.name), r.recno);
    std::sort(ref.begin(), ref.end());
    data.TagSelect(data.Tag("NAME_TAG"));
    std::vector<long> forward;
    for (int rc = data.Top(); rc == 0; rc = data.Skip())
        forward.push_back(data.RecNo());
    ASSERT_EQ(ref.size(), forward.size());
    for (std::size_t i = 0; i < ref.size(); ++i)
        ASSERT_EQ(ref[i].second, forward[i]) << i;
    std::vector<long> backward;
    for (int rc = data.Bottom(); rc == 0; rc = data.Skip(-1))
        backward.push_back(data.RecNo());
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(0, data.Check());
}

TEST_F(BigIndexTest, TagsAreFoundByTheirNameInAnyCaseWithTrailingBlanks)
{
    struct Case {
        const char* asked;
        const char* found; // null: no tag
    };
    for (const Case& c : {Case{"NAME_TAG", "NAME_TAG"}, Case{"GRP_DESC", "GRP_DESC"}, Case{"name_tag", "NAME_TAG"},
                          Case{"Pair_Tag", "PAIR_TAG"}, Case{"ID_TAG  ", "ID_TAG"}, Case{"id_tag ", "ID_TAG"},
                          Case{"ID_TA", nullptr}, Case{"ID_TAGS", nullptr}, Case{" ID_TAG", nullptr},
                          Case{"", nullptr}, Case{"NAME_TAG\x01", nullptr}}) {
        Tag4* tag = data.Tag(c.asked);
        if (!c.found) {
            EXPECT_EQ(nullptr, tag) << '"' << c.asked << '"';
            continue;
        }
        ASSERT_NE(nullptr, tag) << '"' << c.asked << '"';
        EXPECT_EQ(c.found, tag->Name()) << '"' << c.asked << '"';
    }
}

TEST_F(BigIndexTest, SeeksFindTheLowerBound)
{
    std::vector<std::pair<std::string, long>> ref;
    for (auto& r : *rows)
        if (!r.deleted)
            ref.emplace_back(NameKey(r.name), r.recno);
    std::sort(ref.begin(), ref.end());
    data.TagSelect(data.Tag("NAME_TAG"));
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        // Exact names, prefixes (compared on their own length) and names that are absent.
        std::string probe = (*rows)[rng() % rows->size()].name;
        if (i % 3 == 1)
            probe = probe.substr(0, probe.find(' ') + 2);
        if (i % 3 == 2)
            probe += "~";
        std::string key = NameKey(probe);
        if (i % 3 == 1)
            key = key.substr(0, probe.size());
        auto it = std::lower_bound(ref.begin(), ref.end(), std::make_pair(key, 0L));
        int rc = data.Seek(key);
        if (it == ref.end()) {
            EXPECT_EQ(r4eof, rc);
            continue;
        }
        bool match = it->first.compare(0, key.size(), key) == 0;
        ASSERT_EQ(match ? r4success : r4after, rc) << probe;
        ASSERT_EQ(it->second, data.RecNo()) << probe;
        if (match) { // SeekNext walks the equal keys
            auto next = it + 1;
            int rn = data.SeekNext(key);
            if (next != ref.end() && next->first.compare(0, key.size(), key) == 0) {
                EXPECT_EQ(r4success, rn);
                EXPECT_EQ(next->second, data.RecNo());
            } else {
                EXPECT_NE(r4success, rn);
            }
        }
    }
    data.TagSelect(data.Tag("ID_TAG"));
    for (int i = 0; i < 2000; ++i) {
        long id = long(rng() % kRows) + 1;
        ASSERT_EQ(r4success, data.SeekDouble(double(id)));
        EXPECT_EQ(id, data.Field("ID").Int64());
        ASSERT_EQ(r4success, data.Seek(std::to_string(id))); // text seek on a numeric tag
        EXPECT_EQ(id, data.RecNo());
    }
    EXPECT_EQ(r4eof, data.SeekDouble(kRows + 1.0));
}

TEST_F(BigIndexTest, FilteredScansAndQueriesMatchTheReference)
{
    std::vector<long> ref;
    for (auto& r : *rows)
        if (!r.deleted && r.group == 7)
            ref.push_back(r.recno);
    // Through the compound tag: seek the group prefix and walk while it matches.
    data.TagSelect(data.Tag("PAIR_TAG"));
    std::vector<long> viaTag;
    for (int rc = data.Seek("0000000007"); rc == 0; rc = data.SeekNext("0000000007"))
        viaTag.push_back(data.RecNo());
    EXPECT_EQ(ref, viaTag);
    // Through a query over the natural order.
    data.TagSelect(nullptr);
    Relate4 query(data);
    ASSERT_EQ(0, query.QuerySet("GRP = 7 .AND. .NOT. DELETED()"));
    std::vector<long> viaQuery;
    for (int rc = query.Top(); rc == 0; rc = query.Skip())
        viaQuery.push_back(data.RecNo());
    EXPECT_EQ(ref, viaQuery);
    // The descending tag walks groups from high to low.
    data.TagSelect(data.Tag("GRP_DESC"));
    ASSERT_EQ(0, data.Top());
    EXPECT_EQ(49, data.Field("GRP").Long());
    ASSERT_EQ(0, data.Bottom());
    EXPECT_EQ(0, data.Field("GRP").Long());
}

class IndexTest : public ::testing::Test {
protected:
    void SetUp() override { code.lockAttempts = 1; }
    int MakeJoinTable()
    {
        int rc = data.Create(dir.path() / "join", {{"CAT_ID", 'B'}, {"ASSET_ID", 'B'}, {"ID", 'B', 8, 0, true}},
                             {{"ID_TAG", "ID", "", true},
                              {"CAJ_TAG", "STRZERO(CAT_ID, 10) + STRZERO(ASSET_ID, 10)", ".NOT. DELETED()"},
                              {"CAJDELTAG", "STRZERO(CAT_ID, 10) + STRZERO(ASSET_ID, 10)", "DELETED()"}});
        for (int i = 1; rc == 0 && i <= 50; ++i) {
            rc = data.AppendBlank();
            data.Field("CAT_ID").AssignDouble(12);
            data.Field("ASSET_ID").AssignDouble(300 + i);
        }
        return rc == 0 ? data.Flush() : rc;
    }
    ScopedTempDir dir;
    Code4 code;
    Data4 data{code};
};

TEST_F(IndexTest, ADenseNumericTagOfOneTagTableChecksSound)
{
    // Numeric keys pack about a hundred to a leaf: far more entries than pages in a small index.
    struct Case {
        const char* what;
        Field4Info field;
    };
    const Case cases[] = {
        {"integer keys", {"N", 'I'}},
        {"double keys", {"N", 'B', 8}},
        {"numeric text keys", {"N", 'N', 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = dir.path() / c.what;
        {
            Data4 table(code);
            ASSERT_EQ(0, table.Create(path, {c.field}, {{"N_TAG", "N"}}));
            for (long i = 1; i <= 1200; ++i) {
                ASSERT_EQ(0, table.AppendBlank());
                ASSERT_EQ(0, table.Field("N").AssignLong(i));
            }
            EXPECT_EQ(0, table.Check());
            ASSERT_EQ(0, table.Close());
        }
        // Left by a writer that ended uncleanly: a read-only open compares the index and answers from it.
        fs::path cdx = path;
        cdx += ".cdx";
        std::string index = ReadFile(cdx);
        index[17] = 1;
        WriteFile(cdx, index);
        Code4 reader;
        reader.readOnly = true;
        Data4 table(reader);
        ASSERT_EQ(0, table.Open(path));
        EXPECT_EQ(0, table.Check());
        table.TagSelect(table.Tag("N_TAG"));
        EXPECT_EQ(r4success, table.SeekDouble(1200));
    }
}

TEST_F(IndexTest, DeletedRecordsMoveBetweenFilteredTags)
{
    ASSERT_EQ(0, MakeJoinTable());
    data.TagSelect(data.Tag("CAJ_TAG"));
    ASSERT_EQ(r4success, data.Seek("00000000120000000345"));
    data.Delete();
    ASSERT_EQ(0, data.Flush());
    EXPECT_EQ(r4after, data.Seek("00000000120000000345"));
    data.TagSelect(data.Tag("CAJDELTAG"));
    ASSERT_EQ(r4success, data.Seek("00000000120000000345"));
    data.Recall();
    ASSERT_EQ(0, data.Flush());
    EXPECT_EQ(r4eof, data.Seek("00000000120000000345"));
    EXPECT_EQ(0, data.Check());
}

TEST_F(IndexTest, TagsSharingAFilterEachKeepTheirOwnEntries)
{
    ASSERT_EQ(0, data.Create(dir.path() / "shared", {{"CAT_ID", 'B'}, {"ASSET_ID", 'B'}},
                             {{"ASSET_LIVE", "ASSET_ID", ".NOT. DELETED()"},
                              {"CAT_LIVE", "CAT_ID", ".NOT. DELETED()"},
                              {"ASSET_GONE", "ASSET_ID", "DELETED()"},
                              {"CAT_BIG", "CAT_ID", "CAT_ID > 5 .AND. .NOT. DELETED()"},
                              {"ASSET_BIG", "ASSET_ID", "CAT_ID > 5 .AND. .NOT. DELETED()"}}));
    for (int i = 1; i <= 12; ++i) {
        ASSERT_EQ(0, data.AppendBlank());
        data.Field("CAT_ID").AssignDouble(i);
        data.Field("ASSET_ID").AssignDouble(100 + i);
    }
    ASSERT_EQ(0, data.Flush());
    auto entries = [&](const char* tag) {
        std::vector<long> recnos;
        data.TagSelect(data.Tag(tag));
        for (int rc = data.Top(); rc == 0 && !data.Eof(); rc = data.Skip(1))
            recnos.push_back(data.RecNo());
        return recnos;
    };
    // Out of every live tag, a new key while out, then back in; across the shared bigger filter.
    ASSERT_EQ(0, data.Go(3));
    data.Delete();
    ASSERT_EQ(0, data.Flush());
    ASSERT_EQ(0, data.Go(3));
    data.Field("ASSET_ID").AssignDouble(1);
    data.Field("CAT_ID").AssignDouble(20);
    ASSERT_EQ(0, data.Flush());
    ASSERT_EQ(0, data.Go(7));
    data.Field("CAT_ID").AssignDouble(2);
    ASSERT_EQ(0, data.Flush());
    ASSERT_EQ(0, data.Go(2));
    data.Field("CAT_ID").AssignDouble(9);
    ASSERT_EQ(0, data.Flush());
    EXPECT_EQ(0, data.Check());
    EXPECT_EQ((std::vector<long>{1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12}), entries("ASSET_LIVE"));
    EXPECT_EQ((std::vector<long>{1, 7, 4, 5, 6, 8, 2, 9, 10, 11, 12}), entries("CAT_LIVE"));
    EXPECT_EQ((std::vector<long>{3}), entries("ASSET_GONE"));
    EXPECT_EQ((std::vector<long>{6, 8, 2, 9, 10, 11, 12}), entries("CAT_BIG"));
    EXPECT_EQ((std::vector<long>{2, 6, 8, 9, 10, 11, 12}), entries("ASSET_BIG"));
    ASSERT_EQ(0, data.Go(3));
    data.Recall();
    ASSERT_EQ(0, data.Flush());
    EXPECT_EQ(0, data.Check());
    EXPECT_EQ((std::vector<long>{3, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12}), entries("ASSET_LIVE"));
    EXPECT_EQ((std::vector<long>{}), entries("ASSET_GONE"));
    EXPECT_EQ((std::vector<long>{6, 8, 2, 9, 10, 11, 12, 3}), entries("CAT_BIG"));
    EXPECT_EQ((std::vector<long>{3, 2, 6, 8, 9, 10, 11, 12}), entries("ASSET_BIG"));
}

TEST_F(IndexTest, UniqueTagsRefuseDuplicatesAndKeepTheTable)
{
    ASSERT_EQ(0, MakeJoinTable());
    data.SetAutoIncrement(false);
    ASSERT_EQ(0, data.AppendStart());
    data.Blank();
    data.Field("ID").AssignDouble(5);
    EXPECT_EQ(r4unique, data.Append());
    EXPECT_EQ(50, data.RecCount());
    // At the tag's right edge, where the rows appended in order end: the last key is still there,
    // a key past it is new, and then that one is the last.
    struct Case {
        double id;
        int want;
    } edge[] = {{50, r4unique}, {51, 0}, {51, r4unique}, {52, 0}, {50, r4unique}, {52, r4unique}};
    long count = 50;
    for (const Case& c : edge) {
        ASSERT_EQ(0, data.AppendStart());
        data.Blank();
        data.Field("ID").AssignDouble(c.id);
        EXPECT_EQ(c.want, data.Append()) << c.id;
        count += c.want == 0 ? 1 : 0;
        EXPECT_EQ(count, data.RecCount()) << c.id;
    }
    ASSERT_EQ(0, data.Flush());
    EXPECT_EQ(0, data.Check());
    ASSERT_EQ(0, data.Go(2));
    data.Field("ID").AssignDouble(1);
    EXPECT_EQ(r4unique, data.Write());
    EXPECT_EQ(2, data.Field("ID").Int64()); // the refused change is dropped
    code.errDefaultUnique = e4unique;
    data.Field("ID").AssignDouble(1);
    EXPECT_EQ(e4unique, data.Write());
    EXPECT_EQ(0, data.Check());
}

TEST_F(IndexTest, ATagAskedForAgainIsTheTableCurrentOneAfterItsIndexChanges)
{
    ASSERT_EQ(0, MakeJoinTable());
    auto current = [&](Tag4* tag) {
        const std::vector<Tag4*> tags = data.Tags();
        return tag && std::find(tags.begin(), tags.end(), tag) != tags.end();
    };
    Tag4* join = data.Tag("CAJDELTAG");
    ASSERT_TRUE(current(join));
    EXPECT_EQ(join, data.Tag("CAJDELTAG"));
    // A new index without that tag and in another order; then the table opened again.
    code.safety = false;
    ASSERT_EQ(0, data.IndexCreate({{"CAJ_TAG", "STRZERO(CAT_ID, 10) + STRZERO(ASSET_ID, 10)", ".NOT. DELETED()"},
                                   {"ID_TAG", "ID", "", true}}));
    EXPECT_EQ(nullptr, data.Tag("CAJDELTAG"));
    for (const char* name : {"ID_TAG", "CAJ_TAG", "ID_TAG"}) {
        Tag4* tag = data.Tag(name);
        ASSERT_TRUE(current(tag)) << name;
        EXPECT_EQ(name, tag->Name());
    }
    ASSERT_EQ(0, data.IndexCreate({{"ID_TAG", "ID", "", true}}));
    EXPECT_EQ(nullptr, data.Tag("CAJ_TAG"));
    ASSERT_TRUE(current(data.Tag("ID_TAG")));
    const fs::path file = data.FileName();
    ASSERT_EQ(0, data.Close());
    ASSERT_EQ(0, data.Open(file));
    Tag4* id = data.Tag("ID_TAG");
    ASSERT_TRUE(current(id));
    data.TagSelect(id);
    EXPECT_EQ(r4success, data.SeekDouble(7));
}

TEST_F(IndexTest, RebuildingTheIndexKeepsTheSelectedTag)
{
    ASSERT_EQ(0, MakeJoinTable());
    data.TagSelect(data.Tag("CAJ_TAG"));
    ASSERT_EQ(0, data.Reindex());
    ASSERT_NE(nullptr, data.TagSelected());
    EXPECT_EQ("CAJ_TAG", data.TagSelected()->Name());
    EXPECT_EQ(r4success, data.Seek("00000000120000000345"));
}

TEST_F(IndexTest, IndexPagesKeepTheirBytesWhetherAddedOneByOneOrBuilt)
{
    // The pages of a tag as this engine has always packed them: keys padded with blanks and with
    // zero bytes, shared heads shorter and longer than a machine word, keys of pad alone, keys
    // that fill their width, and record numbers needing wider entries as the table grows. The
    // figures are the index file's bytes (FNV-1a) after each way of writing it.
    auto fill = [](Data4& table, int i) {
        static const char* heads[] = {"", "a", "abcdefg", "abcdefgh", "abcdefghi", "abcdefghijklmnopq"};
        std::string name = std::string(heads[i % 6]) + (i % 5 == 0 ? "" : std::to_string(i * 7919 % 1000));
        if (i % 11 == 0)
            name = std::string(40, char('a' + i % 26)); // the whole width, nothing trails
        table.Field("NAME").Assign(name);
        table.Field("GRP").AssignLong(i % 9 == 0 ? 0 : (i * 37) % 300 - 150);
        table.Field("VAL").AssignDouble(i % 4 == 0 ? 0.0 : i * 0.25 - 100);
    };
    const std::vector<Tag4Info> tags{{"NAME_TAG", "UPPER(NAME)"},
                                    {"NAME_DESC", "NAME", "", false, true},
                                    {"GRP_TAG", "GRP"},
                                    {"VAL_TAG", "VAL", ".NOT. DELETED()"},
                                    {"PAIR_TAG", "STRZERO(GRP,10)+LEFT(NAME,12)"}};
    const std::vector<Field4Info> fields{{"NAME", 'C', 40}, {"GRP", 'I'}, {"VAL", 'B'}};
    ASSERT_EQ(0, data.Create(dir.path() / "pages", fields, tags));
    for (int i = 1; i <= 700; ++i) {
        ASSERT_EQ(0, data.AppendStart());
        data.Blank();
        fill(data, i);
        ASSERT_EQ(0, data.Append());
        if (i % 13 == 0)
            data.Delete();
    }
    ASSERT_EQ(0, data.Flush());
    ASSERT_EQ(0, data.Check());
    ASSERT_EQ(0, data.Close());
    EXPECT_EQ(3289967781964109569u, HashOf(ReadFile(dir.path() / "pages.cdx"))) << "appended one by one";
    ASSERT_EQ(0, data.Open(dir.path() / "pages"));
    ASSERT_EQ(0, data.Reindex());
    ASSERT_EQ(0, data.Close());
    EXPECT_EQ(4275364628575383846u, HashOf(ReadFile(dir.path() / "pages.cdx"))) << "built at once";
}

TEST_F(IndexTest, CutUpperCaseKeysFollowTheTextRuleWhereverItsNonAsciiBytesLie)
{
    ASSERT_EQ(0, data.Create(dir.path() / "cut", {{"NAME", 'C', 200}}, {{"NAME_TAG", "LEFT(UPPER(NAME), 20)"}}));
    const std::string e = "\xc3\xa9", omega = "\xce\xa9";
    const std::string names[] = {
        "img_0042",                                  // short, long padding
        "abcdefghijklmnopqrst",                      // exactly the cut
        e + "clair",                                 // past ASCII within the cut
        std::string(19, 'a') + e,                    // a character across the cut
        std::string(25, 'b') + e + "t" + e,          // past ASCII only after the cut
        std::string(150, 'c') + " " + omega,         // far after it
        std::string(200, 'd'),                       // the whole width
        std::string(70, 'f') + std::string(100, ' ') + "g", // padding inside, text at the end
        "",
    };
    Tag4* tag = data.Tag("NAME_TAG");
    ASSERT_NE(nullptr, tag);
    for (const std::string& name : names) {
        ASSERT_EQ(0, data.AppendBlank());
        ASSERT_EQ(0, data.Field("NAME").Assign(name));
        std::string upper = orquil::text::Utf16ToUtf8(orquil::text::ToUpper(orquil::text::Utf8ToUtf16(name)));
        upper.resize(200, ' ');
        std::string key;
        ASSERT_EQ(0, tag->Key(key));
        EXPECT_EQ(upper.substr(0, 20), key) << name;
    }
    ASSERT_EQ(0, data.Flush());
    EXPECT_EQ(0, data.Check());
}

TEST_F(IndexTest, AFullWidthKeyAmongShortOnesSplitsItsLeafWhereBothHalvesFit)
{
    // An even cut of a leaf holding one key without padding among short ones can leave that half
    // too full for its page: the index could then not be written at all.
    ASSERT_EQ(0, data.Create(dir.path() / "long", {{"NAME", 'C', 254}}, {{"NAME_TAG", "LEFT(UPPER(NAME), 240)"}}));
    for (int i = 0; i < 60; ++i) {
        ASSERT_EQ(0, data.AppendBlank());
        data.Field("NAME").Assign(i % 20 == 19 ? std::string(254, char('a' + i % 26)) : "IMG_" + std::to_string(i * 7919 % 1000));
        ASSERT_EQ(0, data.Write()) << i;
    }
    ASSERT_EQ(0, data.Flush());
    ASSERT_EQ(0, data.Check());
    ASSERT_EQ(0, data.Close());
    ASSERT_EQ(0, data.Open(dir.path() / "long"));
    EXPECT_EQ(0, data.Check());
    EXPECT_EQ(r4success, data.Seek(std::string(240, 'T')));
}

// The appends of AppendBytesTest: blanked and partly filled rows, a row carrying the previous
// one's values, memos, null and filled nullable columns, a unique tag refusing a clash. Mixed
// runs also write blank rows filled in afterwards and delete rows, which read the tags meanwhile.
const std::vector<Field4Info> kAppendFields{{"ID", 'B', 8, 0, true}, {"NAME", 'C', 254},  {"FOLDER_ID", 'B'},
                                            {"SORT", 'I'},           {"RATING", 'I'},     {"SIZE", 'N', 14},
                                            {"MODIFIED", '7'},       {"TAKEN", 'T'},      {"BORN", 'D'},
                                            {"SEEN", 'L'},           {"NOTES", 'M', 4},   {"LABEL", 'C', 20, 0, false, false, true},
                                            {"CODE", 'C', 12}};
const std::vector<Tag4Info> kAppendTags{{"ID_TAG", "ID", "", true},
                                        {"NAME_TAG", "LEFT(UPPER(NAME), 240)"},
                                        {"F_ID_TAG", "FOLDER_ID"},
                                        {"SORT_TAG", "SORT", ".NOT. DELETED()"},
                                        {"RATED", "RATING", "RATING>2 .AND. .NOT. DELETED()"},
                                        {"MOD_TAG", "MODIFIED"},
                                        {"TAKEN_TAG", "TAKEN", "", false, true},
                                        {"BORN_TAG", "BORN"},
                                        {"PAIR_TAG", "STRZERO(FOLDER_ID, 10) + STRZERO(SORT, 10)"},
                                        {"CODE_TAG", "CODE", "LEFT(CODE, 1) = \"C\"", true},
                                        {"LABEL_TAG", "LABEL"},
                                        {"UP_TAG", "LEFT(UPPER(CODE), 4)", "", false, true}};

void AppendRows(Data4& data, int first, int last, bool mixed)
{
    for (int i = first; i <= last; ++i) {
        if (mixed && i % 17 == 0) {
            // A blank row filled in afterwards.
            EXPECT_EQ(0, data.AppendBlank());
            data.Field("NAME").Assign("later " + std::to_string(i));
            data.Field("SORT").AssignLong(i);
            EXPECT_EQ(0, data.Write());
            continue;
        }
        EXPECT_EQ(0, data.AppendStart(i % 5 == 0));
        if (i % 7 != 0) {
            if (i % 3 == 0) {
                // Values and a memo set, then blanked again: nothing of them may stay.
                data.Field("LABEL").Assign("gone");
                data.Field("NOTES").Assign("gone too");
            }
            data.Blank();
        }
        std::string name = i % 11 == 0 ? "\xc3\xa9t\xc3\xa9 " + std::to_string(i) : "IMG_" + std::to_string(i * 7919 % 1000);
        if (i % 23 == 0)
            name = std::string(254, char('a' + i % 26));
        data.Field("NAME").Assign(name + ".jpg");
        data.Field("FOLDER_ID").AssignDouble(i % 4 == 0 ? 0 : 2 + i % 6);
        data.Field("SORT").AssignLong(i % 9 == 0 ? -1 : (i * 37) % 500);
        data.Field("RATING").AssignLong(i % 6);
        data.Field("SIZE").AssignDouble(1000.0 * i + 0.5);
        if (i % 8 != 0)
            data.Field("MODIFIED").AssignDateTime(2455000 + i % 40, (i * 1237) % 86400000);
        data.Field("TAKEN").AssignDateTime(2454000 + i % 13, (i % 24) * 3600000);
        data.Field("BORN").AssignDateTime(2440000 + i % 29, 0);
        data.Field("SEEN").AssignLogical(i % 2 == 0);
        if (i % 4 == 1)
            data.Field("NOTES").Assign("note " + std::string(std::size_t(i % 150), 'n'));
        else if (i % 4 == 2)
            data.Field("NOTES").Assign(""); // also over a carried entry
        if (i % 3 == 1)
            data.Field("LABEL").Assign(i % 2 ? "Red" : "");
        data.Field("CODE").Assign("C" + std::to_string(i % 400 == 399 ? 5 : i));
        const int rc = data.Append();
        if (i % 400 == 399) {
            EXPECT_EQ(r4unique, rc); // the code of row 5 again
            continue;
        }
        EXPECT_EQ(0, rc) << i;
        if (mixed && i % 13 == 0)
            data.Delete();
    }
}

// The context of the appending runs: one try at each lock, a unique clash refused, and for a table
// held alone, write buffering.
void PrepareAppendContext(Code4& code, bool heldAlone)
{
    code.lockAttempts = 1;
    code.errDefaultUnique = r4unique;
    if (heldAlone) {
        code.accessMode = OPEN4DENY_RW;
        code.OptStart();
    }
}

TEST(AppendBytesTest, TablesAppendedRowByRowKeepTheirBytes)
{
    // The files a run of appends leaves, as this engine has always written them: blanked and
    // partly filled rows, a row carrying the previous one's values, memos, null and filled
    // nullable columns, deleted rows, a unique tag refusing a clash, filtered and descending tags,
    // a long upper-cased name key, a short cut of one and a key on a nullable column. Once written
    // straight through, once buffered while the table is held alone, and once held alone with a
    // flush after every row (as a catalogue adding rows one at a time unlocks after each). The
    // figures are FNV-1a hashes of the files (the update date aside).
    auto hashOf = [](std::string bytes, bool dataFile) {
        if (dataFile && bytes.size() > 4)
            bytes.replace(1, 3, 3, '\0');
        return HashOf(bytes);
    };
    struct Case {
        const char* name;
        bool heldAlone;
        bool flushEachRow;
        std::uint64_t dbf, cdx, fpt;
    };
    const Case cases[] = {
        {"written through", false, false, 11012621825521932013u, 8323078025632008896u, 2501101757113955240u},
        {"buffered", true, false, 11012621825521932013u, 2246868344277162397u, 2501101757113955240u},
        {"buffered, flushed after every row", true, true, 11012621825521932013u, 7957398249447831254u, 2501101757113955240u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedTempDir dir;
        Code4 code;
        PrepareAppendContext(code, c.heldAlone);
        Data4 data(code);
        ASSERT_EQ(0, data.Create(dir.path() / "assets", kAppendFields, kAppendTags));
        if (c.flushEachRow) {
            for (int i = 1; i <= 900; ++i) {
                AppendRows(data, i, i, true);
                ASSERT_EQ(0, data.Flush()) << i;
            }
        } else {
            AppendRows(data, 1, 900, true);
        }
        ASSERT_EQ(0, data.Flush());
        ASSERT_EQ(0, data.Check());
        ASSERT_EQ(0, data.Close());
        EXPECT_EQ(c.dbf, hashOf(ReadFile(dir.path() / "assets.dbf"), true));
        EXPECT_EQ(c.cdx, hashOf(ReadFile(dir.path() / "assets.cdx"), false));
        EXPECT_EQ(c.fpt, hashOf(ReadFile(dir.path() / "assets.fpt"), false));
    }
}

TEST(AppendBytesTest, ABatchOfAppendsSeekingThroughItsTagsMeanwhileKeepsItsBytes)
{
    // One run of appends flushed once at its end, as the catalogue adds many rows: keys rising,
    // repeated, falling and with long shared heads (the join tables' kind), each looked for before
    // its row is added and after; the last row deleted now and then (its filtered entries go and
    // leave the separators above them as they were), a row's key moved back into the middle, and a
    // unique key refused. The answers are checked as they come; the figures are FNV-1a hashes of
    // the index file, written straight through and buffered while the table is held alone.
    const std::vector<Field4Info> fields{{"ID", 'B'}, {"NAME", 'C', 40}, {"GRP", 'I'}, {"SEQ", 'I'}};
    const std::vector<Tag4Info> tags{{"ID_TAG", "ID", "", true},
                                    {"NAME_TAG", "UPPER(NAME)"},
                                    {"GRP_TAG", "GRP"},
                                    {"SEQ_TAG", "SEQ", ".NOT. DELETED()"},
                                    {"ID_DESC", "ID", "", false, true},
                                    {"JOIN_TAG", "STRZERO(ID,17)+STRZERO(GRP,17)"}};
    auto zeroPadded = [](long value) {
        std::string digits = std::to_string(value);
        return std::string(17 - digits.size(), '0') + digits;
    };
    struct Case {
        const char* name;
        bool heldAlone;
        std::uint64_t cdx;
    };
    const Case cases[] = {
        {"written through", false, 13832841774012411176u},
        {"buffered", true, 18377401803178821729u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedTempDir dir;
        Code4 code;
        PrepareAppendContext(code, c.heldAlone);
        Data4 data(code);
        ASSERT_EQ(0, data.Create(dir.path() / "batch", fields, tags));
        std::vector<long> recnoOfId(1, 0); // by ID; 0 for none
        // Ends on a row added after the last was deleted: nothing past it moves the separators again.
        for (long i = 1; i <= 3001; ++i) {
            const bool refused = i % 97 == 0;
            const long id = refused ? i - 5 : i;
            const long group = i % 7;
            const std::string join = zeroPadded(i) + zeroPadded(group);
            data.TagSelect(data.Tag("JOIN_TAG"));
            EXPECT_EQ(r4eof, data.Seek(join)) << i;
            ASSERT_EQ(0, data.AppendStart());
            data.Blank();
            data.Field("ID").AssignDouble(double(id));
            data.Field("NAME").Assign(i % 13 == 0 ? "a" + std::to_string(i) : "IMG_" + zeroPadded(i));
            data.Field("GRP").AssignLong(group);
            // After the last row is deleted, a key below the one that went and above those left.
            data.Field("SEQ").AssignLong(i % 50 == 1 ? (i - 2) / 3 : i / 3);
            const int rc = data.Append();
            recnoOfId.push_back(0);
            if (refused) {
                EXPECT_EQ(r4unique, rc) << i;
                continue;
            }
            ASSERT_EQ(0, rc) << i;
            recnoOfId[std::size_t(i)] = data.RecNo();
            EXPECT_EQ(r4success, data.Seek(join)) << i;
            data.TagSelect(data.Tag("ID_TAG"));
            EXPECT_EQ(r4success, data.SeekDouble(double(i))) << i;
            EXPECT_EQ(recnoOfId[std::size_t(i)], data.RecNo()) << i;
            EXPECT_EQ(r4eof, data.SeekDouble(i + 0.5)) << i;
            const long half = i / 2;
            EXPECT_EQ(recnoOfId[std::size_t(half)] ? r4success : r4after, data.SeekDouble(double(half))) << i;
            if (i % 50 == 0) {
                ASSERT_EQ(0, data.Go(recnoOfId[std::size_t(i)]));
                data.Delete();
                ASSERT_EQ(0, data.Write());
            }
            if (i % 71 == 0 && recnoOfId[std::size_t(i / 3)]) {
                ASSERT_EQ(0, data.Go(recnoOfId[std::size_t(i / 3)]));
                data.Field("NAME").Assign("IMG_" + zeroPadded(i / 3) + "b");
                data.Field("SEQ").AssignLong(i / 9);
                ASSERT_EQ(0, data.Write());
            }
        }
        ASSERT_EQ(0, data.Flush());
        ASSERT_EQ(0, data.Check());
        ASSERT_EQ(0, data.Close());
        EXPECT_EQ(c.cdx, HashOf(ReadFile(dir.path() / "batch.cdx")));
    }
}

// A row a unique tag refuses gives back the number it took, and only that: the numbers of the rows
// added before it, still held unwritten in a buffered run, reach the file and are never used again
// after the table is opened anew.
TEST(AppendNumbersTest, ARefusedRowGivesBackItsNumberAndKeepsThoseBeforeIt)
{
    const std::vector<Field4Info> fields{{"ID", 'I', 0, 0, true}, {"CODE", 'C', 8}};
    const std::vector<Tag4Info> tags{{"CODE_TAG", "CODE", "", true}};
    struct Case {
        const char* name;
        bool heldAlone;
        std::vector<const char*> codes; // each appended in turn; a repeated one is refused
    };
    const Case cases[] = {
        {"written through", false, {"a", "a", "b"}},
        {"buffered, refused after an unwritten row", true, {"a", "a"}},
        {"buffered, refused twice", true, {"a", "b", "b", "a"}},
        {"buffered, refused first", true, {"a", "-flush", "a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedTempDir dir;
        std::vector<long> ids;
        {
            Code4 code;
            PrepareAppendContext(code, c.heldAlone);
            Data4 data(code);
            ASSERT_EQ(0, data.Create(dir.path() / "numbers", fields, tags));
            std::vector<std::string> seen;
            for (const char* codeValue : c.codes) {
                if (std::string(codeValue) == "-flush") {
                    ASSERT_EQ(0, data.Flush());
                    continue;
                }
                ASSERT_EQ(0, data.AppendStart());
                data.Blank();
                data.Field("CODE").Assign(codeValue);
                const bool repeated = std::find(seen.begin(), seen.end(), codeValue) != seen.end();
                EXPECT_EQ(repeated ? r4unique : 0, data.Append()) << codeValue;
                if (!repeated) {
                    seen.push_back(codeValue);
                    ids.push_back(data.Field("ID").Long());
                }
            }
            ASSERT_EQ(0, data.Close());
        }
        Code4 code;
        PrepareAppendContext(code, c.heldAlone);
        Data4 data(code);
        ASSERT_EQ(0, data.Open(dir.path() / "numbers"));
        ASSERT_EQ(0, data.AppendStart());
        data.Blank();
        data.Field("CODE").Assign("new");
        ASSERT_EQ(0, data.Append());
        ids.push_back(data.Field("ID").Long());
        for (std::size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(long(i) + 1, ids[i]) << "row " << i; // in order, none skipped or used twice
    }
}

// Keys landing anywhere in their tags: scattered, falling and grouped (a folder's rows, a word's
// joins), each row's key moved now and then into the middle of its tag, rows deleted out of and
// recalled into the filtered tags, long keys with shared heads among short ones, so that leaves
// take entries before their last, lose them, and split in the middle. The figures are FNV-1a
// hashes of the table (the update date aside) and of the index, as this engine writes them.
TEST(IndexChangeBytesTest, KeysLandingAnywhereKeepTheirTableAndIndexBytes)
{
    const std::vector<Field4Info> fields{{"ID", 'B'}, {"NAME", 'C', 120}, {"GRP", 'I'}, {"WORD", 'B'}, {"SEQ", 'I'}};
    const std::vector<Tag4Info> tags{{"ID_TAG", "ID", "", true},
                                    {"NAME_TAG", "LEFT(UPPER(NAME), 100)"},
                                    {"GRP_TAG", "GRP"},
                                    {"WORD_TAG", "WORD", ".NOT. DELETED()"},
                                    {"GONE_TAG", "SEQ", "DELETED()"},
                                    {"SEQ_DESC", "SEQ", "", false, true},
                                    {"JOIN_TAG", "STRZERO(GRP, 10) + STRZERO(WORD, 10)", ".NOT. DELETED()"}};
    enum class Order { Scattered, Falling, Grouped };
    struct Case {
        const char* name;
        Order order;
        bool heldAlone;
        std::uint64_t dbf, cdx;
    };
    const Case cases[] = {
        {"scattered, written through", Order::Scattered, false, 7250480742587788106u, 5007571493250422657u},
        {"scattered, buffered", Order::Scattered, true, 7250480742587788106u, 13991906551301893294u},
        {"falling, buffered", Order::Falling, true, 9899062053533971024u, 573022697001700536u},
        {"grouped, written through", Order::Grouped, false, 6128160933660808520u, 16113892661057762463u},
        {"grouped, buffered", Order::Grouped, true, 6128160933660808520u, 5164916017558383108u},
    };
    constexpr long kRows = 1800;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedTempDir dir;
        Code4 code;
        PrepareAppendContext(code, c.heldAlone);
        Data4 data(code);
        ASSERT_EQ(0, data.Create(dir.path() / "moves", fields, tags));
        auto keyOf = [&](long i) {
            switch (c.order) {
            case Order::Scattered: return (i * 7919) % 2003;
            case Order::Falling: return kRows - i;
            case Order::Grouped: return (i % 9) * 1000 + i / 9;
            }
            return i;
        };
        auto nameOf = [](long k, long i) {
            if (i % 29 == 0)
                return std::string(118, char('a' + k % 26)) + std::to_string(k % 10);
            return (k % 3 ? "img_" : "IMG_") + std::to_string(k) + (k % 5 ? ".jpg" : ".dng");
        };
        for (long i = 1; i <= kRows; ++i) {
            const long k = keyOf(i);
            ASSERT_EQ(0, data.AppendStart());
            data.Blank();
            data.Field("ID").AssignDouble(double(i));
            data.Field("NAME").Assign(nameOf(k, i));
            data.Field("GRP").AssignLong(c.order == Order::Grouped ? i % 9 : k % 4);
            data.Field("WORD").AssignDouble(double(k));
            data.Field("SEQ").AssignLong(k / 3);
            ASSERT_EQ(0, data.Append()) << i;
            if (i % 7 == 0) {
                // An earlier row's keys move into the middle of their tags.
                ASSERT_EQ(0, data.Go(i / 2));
                data.Field("NAME").Assign(nameOf(keyOf(i / 3), i) + "b");
                data.Field("WORD").AssignDouble(double(keyOf(i / 3)) + 0.5);
                data.Field("SEQ").AssignLong(keyOf(i / 5));
                ASSERT_EQ(0, data.Write()) << i;
            }
            if (i % 11 == 0) {
                ASSERT_EQ(0, data.Go(i - 6));
                data.Delete();
                ASSERT_EQ(0, data.Write()) << i;
            }
            if (i % 55 == 0) {
                ASSERT_EQ(0, data.Go(i / 4));
                data.Recall();
                ASSERT_EQ(0, data.Write()) << i;
            }
        }
        ASSERT_EQ(0, data.Flush());
        ASSERT_EQ(0, data.Check());
        ASSERT_EQ(0, data.Close());
        std::string table = ReadFile(dir.path() / "moves.dbf");
        ASSERT_GT(table.size(), 4u);
        table.replace(1, 3, 3, '\0');
        EXPECT_EQ(c.dbf, HashOf(table));
        EXPECT_EQ(c.cdx, HashOf(ReadFile(dir.path() / "moves.cdx")));
    }
}

// Every tag's records in its order.
std::vector<std::vector<long>> TagOrders(Data4& data)
{
    std::vector<std::vector<long>> orders;
    for (Tag4* tag : data.Tags()) {
        data.TagSelect(tag);
        std::vector<long>& order = orders.emplace_back();
        for (int rc = data.Top(); rc == 0 && !data.Eof(); rc = data.Skip(1))
            order.push_back(data.RecNo());
    }
    data.TagSelect(nullptr);
    return orders;
}

TEST(DeferredIndexTest, ATableFilledWithItsIndexBuiltOnceMatchesOneFilledRowByRow)
{
    // The same run of appends into two tables held alone and buffered, one growing its tags an
    // entry at a time, the other holding them back and building each once: the same records and
    // memos, the same tag orders, the same refusal of a clash on the unique tag. A mixed run reads
    // the tags halfway, which places what is held; what follows grows the tree as usual.
    // Afterwards the built index takes seeks, changes and a shared open like any other.
    for (const bool mixed : {false, true}) {
        SCOPED_TRACE(mixed ? "blank rows written and rows deleted meanwhile" : "appends only");
        ScopedTempDir dir;
        Code4 code;
        code.lockAttempts = 1;
        code.errDefaultUnique = r4unique;
        code.accessMode = OPEN4DENY_RW;
        code.OptStart();
        std::vector<std::vector<long>> orders[2];
        for (const bool deferred : {false, true}) {
            Data4 data(code);
            const fs::path path = dir.path() / (deferred ? "deferred" : "grown");
            ASSERT_EQ(0, data.Create(path, kAppendFields, kAppendTags));
            if (deferred) {
                ASSERT_EQ(0, data.DeferIndex(true));
            }
            AppendRows(data, 1, 450, mixed);
            if (deferred && !mixed) {
                // A seek in the middle of the run finds a held row; the rest is held again only
                // where a tag was not read.
                data.TagSelect(data.Tag("CODE_TAG"));
                EXPECT_EQ(r4success, data.Seek("C77"));
                EXPECT_EQ(77, data.RecNo());
                data.TagSelect(nullptr);
            }
            AppendRows(data, 451, 900, mixed);
            if (deferred) {
                ASSERT_EQ(0, data.DeferIndex(false));
            }
            ASSERT_EQ(0, data.Flush());
            EXPECT_EQ(0, data.Check());
            orders[deferred] = TagOrders(data);
            ASSERT_EQ(0, data.Close());
        }
        auto withoutDate = [](std::string bytes) { return bytes.replace(1, 3, 3, '\0'); };
        EXPECT_EQ(withoutDate(ReadFile(dir.path() / "grown.dbf")), withoutDate(ReadFile(dir.path() / "deferred.dbf")));
        EXPECT_EQ(ReadFile(dir.path() / "grown.fpt"), ReadFile(dir.path() / "deferred.fpt"));
        ASSERT_EQ(orders[0].size(), kAppendTags.size());
        for (std::size_t t = 0; t < kAppendTags.size(); ++t)
            EXPECT_EQ(orders[0][t], orders[1][t]) << kAppendTags[t].name;
        if (!mixed) { // full leaves: the index built once is the smaller
            EXPECT_LT(fs::file_size(dir.path() / "deferred.cdx"), fs::file_size(dir.path() / "grown.cdx"));
        }

        Code4 shared;
        shared.errDefaultUnique = r4unique;
        Data4 data(shared);
        ASSERT_EQ(0, data.Open(dir.path() / "deferred.dbf"));
        EXPECT_EQ(0, data.Check());
        data.TagSelect(data.Tag("NAME_TAG"));
        EXPECT_EQ(r4success, data.Seek("IMG_919.JPG"));
        data.TagSelect(data.Tag("CODE_TAG"));
        EXPECT_EQ(r4success, data.Seek("C398"));
        const long moved = data.RecNo();
        data.Field("CODE").Assign("C398 moved");
        ASSERT_EQ(0, data.Write());
        ASSERT_EQ(0, data.AppendStart(false));
        data.Field("CODE").Assign("C5");
        EXPECT_EQ(r4unique, data.Append());
        data.Field("CODE").Assign("C new");
        ASSERT_EQ(0, data.Append());
        EXPECT_EQ(r4success, data.Seek("C new"));
        EXPECT_EQ(data.RecCount(), data.RecNo());
        EXPECT_EQ(r4success, data.Seek("C398 moved"));
        EXPECT_EQ(moved, data.RecNo());
        EXPECT_EQ(0, data.Check());
    }
}

TEST(DeferredIndexTest, ARunCutShortLeavesATableWhoseIndexAgreesWithIt)
{
    // A process filling a table with its index held back dies: before anything was flushed,
    // after a flush but before closing, or in a power cut that lost the index pages of the flush
    // while the records survived. The table opens, its index agrees with its records, and every
    // row that reached the file is found through the tags.
    struct Case {
        const char* name;
        bool flushed, indexLost;
    };
    const Case cases[] = {
        {"killed before the first flush", false, false},
        {"killed after a flush, before closing", true, false},
        {"a power cut losing the index pages", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedTempDir dir;
        const fs::path path = dir.path() / "assets";
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Code4 code;
            code.errDefaultUnique = r4unique;
            code.accessMode = OPEN4DENY_RW;
            code.OptStart();
            Data4 data(code);
            if (data.Create(path, kAppendFields, kAppendTags) != 0)
                ::_exit(2);
            std::error_code ec;
            fs::copy_file(dir.path() / "assets.cdx", dir.path() / "before.cdx", ec);
            if (ec || data.DeferIndex(true) != 0)
                ::_exit(3);
            AppendRows(data, 1, 600, false);
            if (c.flushed && data.Flush() != 0)
                ::_exit(4);
            ::_exit(0);
        }
        int status = -1;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        if (c.indexLost)
            fs::copy_file(dir.path() / "before.cdx", dir.path() / "assets.cdx", fs::copy_options::overwrite_existing);

        Code4 code;
        code.errDefaultUnique = r4unique;
        Data4 data(code);
        ASSERT_EQ(0, data.Open(path.string() + ".dbf"));
        EXPECT_EQ(0, data.Check());
        const long rows = data.RecCount();
        if (c.flushed) {
            EXPECT_EQ(599, rows); // the clash on the unique tag is not among them
        }
        const auto orders = TagOrders(data);
        EXPECT_EQ(std::size_t(rows), orders[0].size());
        data.TagSelect(data.Tag("CODE_TAG"));
        EXPECT_EQ(rows >= 77 ? r4success : r4eof, data.Seek("C77"));
    }
}

TEST_F(IndexTest, RebuiltTagsKeepEqualKeysInRecordOrder)
{
    // Few distinct keys, arriving out of order: a rebuild sorts them, equal keys by record number
    // in both directions, and a pack renumbers without changing that rule.
    // VAL, a double below and above zero, rises with GRP: its tags walk in GRP's order.
    ASSERT_EQ(0, data.Create(dir.path() / "groups", {{"NAME", 'C', 12}, {"GRP", 'I'}, {"VAL", 'B'}},
                             {{"GRP_TAG", "GRP"}, {"GRP_DESC", "GRP", "", false, true},
                              {"VAL_TAG", "VAL"}, {"VAL_DESC", "VAL", "", false, true},
                              {"NAME_TAG", "UPPER(NAME)"}, {"NAME_DESC", "UPPER(NAME)", "", false, true}}));
    const char* names[] = {"b", "A", "a", "c", "B", "\xc3\xa9", "C", "a b"};
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(0, data.AppendBlank());
        data.Field("GRP").AssignLong((i * 7) % 5);
        data.Field("VAL").AssignDouble(((i * 7) % 5 - 2) * 1.5);
        data.Field("NAME").Assign(names[i % 8]);
        if (i % 9 == 4)
            data.Delete();
    }
    ASSERT_EQ(0, data.Flush());
    auto expected = [&](const char* tag, bool descending) {
        std::vector<std::pair<std::string, long>> rows;
        for (long r = 1; r <= data.RecCount(); ++r) {
            EXPECT_EQ(0, data.Go(r));
            const std::string key = !std::string(tag).starts_with("NAME")
                                        ? std::string(1, char('0' + data.Field("GRP").Long()))
                                        : orquil::text::Utf16ToUtf8(orquil::text::ToUpper(data.Field("NAME").Utf16()));
            rows.emplace_back(key, r);
        }
        std::stable_sort(rows.begin(), rows.end(), [descending](const auto& a, const auto& b) {
            return descending ? a.first > b.first : a.first < b.first;
        });
        std::vector<long> order;
        for (auto& row : rows)
            order.push_back(row.second);
        return order;
    };
    auto walked = [&](const char* tag) {
        data.TagSelect(data.Tag(tag));
        std::vector<long> order;
        for (int rc = data.Top(); rc == 0 && !data.Eof(); rc = data.Skip(1))
            order.push_back(data.RecNo());
        return order;
    };
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(0, round == 0 ? data.Reindex() : data.Pack());
        for (const char* tag : {"GRP_TAG", "GRP_DESC", "VAL_TAG", "VAL_DESC", "NAME_TAG", "NAME_DESC"}) {
            const bool descending = std::string(tag).ends_with("DESC");
            EXPECT_EQ(expected(tag, descending), walked(tag)) << tag << (round == 0 ? " reindexed" : " packed");
        }
        EXPECT_EQ(0, data.Check());
    }
    EXPECT_EQ(36, data.RecCount());
}

TEST_F(IndexTest, APackedTableOfManyRowsHasTheEntriesItsRecordsGiveInEveryKindOfTag)
{
    // Enough rows for several runs of records keyed side by side, and tags of every road a key or
    // filter takes: straight from the record's bytes, through the evaluator, and straight until a
    // row deep in the table needs the evaluator after all (the name past ASCII, the numeric text).
    ASSERT_EQ(0, data.Create(dir.path() / "many",
                             {{"NAME", 'C', 40},
                              {"ID", 'B', 8, 0, true},
                              {"GRP", 'I'},
                              {"VAL", 'B'},
                              {"AMOUNT", 'N', 10, 2},
                              {"TAKEN", 'T'},
                              {"FLAG", 'I'}},
                             {{"ID_TAG", "ID", "", true},
                              {"NAME_TAG", "LEFT(UPPER(NAME), 30)", ".NOT. DELETED()"},
                              {"NAME_DESC", "LEFT(UPPER(NAME), 30)", "", false, true},
                              {"GRP_TAG", "GRP"},
                              {"VAL_DESC", "VAL", "", false, true},
                              {"TAKEN_TAG", "TAKEN"},
                              {"FLAG_TAG", "FLAG", "FLAG > 0"},
                              {"DEL_TAG", "STRZERO(GRP, 6) + STR(VAL, 8)", "DELETED()"},
                              {"AMT_TAG", "STRZERO(GRP, 6) + STR(AMOUNT, 10, 2)"},
                              {"VAL_TAG", "STRZERO(GRP, 6) + STR(VAL, 10, 3)"},
                              {"SUM_TAG", "GRP + VAL"},
                              {"EVAL_TAG", "GRP", "GRP + VAL > 10"}}));
    code.OptStart();
    ASSERT_EQ(0, data.LockAll());
    std::mt19937 rng(11);
    constexpr long kRows = 7000;
    long live = 0;
    for (long i = 1; i <= kRows; ++i) {
        ASSERT_EQ(0, data.AppendStart());
        data.Blank();
        data.Field("NAME").Assign(i == 6500 ? std::string("\xc3\xa9" "clair 6500") : "img_" + std::to_string(rng() % 900));
        data.Field("GRP").AssignLong(long(rng() % 40));
        data.Field("VAL").AssignDouble(double(long(rng() % 2000)) / 8 - 100);
        data.Field("AMOUNT").AssignDouble(double(long(rng() % 100000)) / 100);
        data.Field("TAKEN").AssignDateTime(2450000 + std::int32_t(rng() % 3000), std::int32_t(rng() % 86400000));
        data.Field("FLAG").AssignLong(long(rng() % 3));
        ASSERT_EQ(0, data.Append());
        if (i % 10 == 3) {
            data.Delete();
            ASSERT_EQ(0, data.Write());
        } else {
            ++live;
        }
    }
    ASSERT_EQ(0, data.Unlock());
    code.OptSuspend();
    ASSERT_EQ(0, data.Pack());
    EXPECT_EQ(live, data.RecCount());
    // The check keys every record again one at a time through the evaluator's road.
    EXPECT_EQ(0, data.Check());
    data.TagSelect(data.Tag("NAME_DESC"));
    ASSERT_EQ(0, data.Top());
    EXPECT_TRUE(data.Field("NAME").Str().starts_with("\xc3\xa9" "clair 6500")) << data.Field("NAME").Str();
}

TEST_F(IndexTest, DamagedIndexIsDetectedAndRebuiltByReindex)
{
    ASSERT_EQ(0, MakeJoinTable());
    data.Close();
    const std::string good = ReadFile(dir.path() / "join.cdx");
    // A tag's node (the first tag's root leaf follows its 1024-byte header at 1024).
    std::string cdx = good;
    for (std::size_t i = 2048 + 24; i < 2048 + 512; ++i)
        cdx[i] = char(i * 7);
    WriteFile(dir.path() / "join.cdx", cdx);
    ASSERT_EQ(0, data.Open(dir.path() / "join"));
    EXPECT_NE(0, data.Check());
    ASSERT_EQ(0, data.Reindex());
    EXPECT_EQ(0, data.Check());
    data.TagSelect(data.Tag("CAJ_TAG"));
    EXPECT_EQ(r4success, data.Seek("00000000120000000345"));
    data.Close();
    // The tag list itself (the master tree at the end of the file): the open reports it.
    cdx = good;
    for (std::size_t i = cdx.size() - 500; i < cdx.size(); ++i)
        cdx[i] = char(i * 7);
    WriteFile(dir.path() / "join.cdx", cdx);
    EXPECT_EQ(e4index, data.Open(dir.path() / "join"));
    code.errOpen = false;
    EXPECT_EQ(r4noOpen, data.Open(dir.path() / "join"));
}

TEST_F(IndexTest, MissingIndexFileIsReportedAndCanBeCreatedAgain)
{
    ASSERT_EQ(0, MakeJoinTable());
    auto tags = data.TagInfo();
    data.Close();
    std::filesystem::remove(dir.path() / "join.cdx");
    // The header still names its structural index: the table opens without it, as other readers
    // open it, and says so.
    code.logFolder = dir.path();
    for (bool errOpen : {true, false}) {
        code.errOpen = errOpen;
        ASSERT_EQ(0, data.Open(dir.path() / "join")) << errOpen;
        EXPECT_TRUE(data.IndexMissing());
        EXPECT_FALSE(data.HasIndex());
        EXPECT_EQ(50, data.RecCount());
        ASSERT_EQ(0, data.Go(50));
        EXPECT_EQ(350, data.Field("ASSET_ID").Long());
        EXPECT_EQ(0, code.ErrorCode());
        data.Close();
    }
    EXPECT_NE(std::string::npos, ReadFile(dir.path() / "C4.LOG").find("structural index missing"));
    code.autoOpen = false;
    ASSERT_EQ(0, data.Open(dir.path() / "join"));
    EXPECT_FALSE(data.IndexMissing());
    code.safety = false;
    ASSERT_EQ(0, data.IndexCreate(tags));
    EXPECT_EQ(0, data.Check());
    data.Close();
    code.autoOpen = true;
    ASSERT_EQ(0, data.Open(dir.path() / "join"));
    EXPECT_FALSE(data.IndexMissing());
    EXPECT_EQ(3u, data.Tags().size());
}

TEST_F(IndexTest, BadTagDefinitionsAreRefused)
{
    ASSERT_EQ(0, data.Create(dir.path() / "t", {{"NAME", 'C', 250}, {"NOTES", 'M'}}));
    EXPECT_EQ(e4tagExpr, data.IndexCreate({{"LONGKEY", "NAME"}}));  // longer than 240
    EXPECT_EQ(e4tagExpr, data.IndexCreate({{"MEMOKEY", "NOTES"}})); // no fixed length
    EXPECT_EQ(e4unrecValue, data.IndexCreate({{"NOFIELD", "OTHER"}}));
    EXPECT_EQ(e4tagName, data.IndexCreate({{"MUCH_TOO_LONG", "LEFT(NAME,5)"}}));
    EXPECT_EQ(e4tagExpr, data.IndexCreate({{"BADFOR", "LEFT(NAME,5)", "NAME"}}));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "t.cdx"));
}

TEST_F(IndexTest, AUniqueTagBuiltOverEqualKeysKeepsTheFirstRowAndSaysSo)
{
    // Enough rows for the tags to be put in order on threads of their own; every thousandth row
    // repeats the code of row 7.
    constexpr int kRows = 30000;
    ASSERT_EQ(0, data.Create(dir.path() / "codes", {{"CODE", 'C', 8}, {"N", 'N', 8}}));
    ASSERT_EQ(0, data.LockAll());
    for (int i = 1; i <= kRows; ++i) {
        ASSERT_EQ(0, data.AppendStart(false));
        data.Blank();
        data.Field("CODE").Assign("K" + std::to_string(i % 1000 == 0 ? 7 : i));
        data.Field("N").AssignLong(kRows - i);
        ASSERT_EQ(0, data.Append());
    }
    ASSERT_EQ(0, data.Unlock());
    code.safety = false;
    struct Step {
        const char* what;
        std::function<int()> run;
        int expected; // a pack keeps the rows as they are and the index as it was made
    };
    const Step steps[] = {
        {"made",
         [&] {
             return data.IndexCreate({{"CODE_TAG", "CODE", "", true}, {"N_TAG", "N"}});
         },
         r4unique},
        {"rebuilt", [&] { return data.Reindex(); }, r4unique},
        {"packed", [&] { return data.Pack(); }, 0},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(step.expected, step.run()) << step.what;
        data.TagSelect(data.Tag("CODE_TAG"));
        long entries = 0;
        for (int rc = data.Top(); rc == 0 && !data.Eof(); rc = data.Skip())
            ++entries;
        EXPECT_EQ(kRows - kRows / 1000, entries) << step.what;
        ASSERT_EQ(r4success, data.Seek("K7")) << step.what;
        EXPECT_EQ(7, data.RecNo()) << step.what;
        data.TagSelect(data.Tag("N_TAG"));
        ASSERT_EQ(0, data.Top()) << step.what;
        EXPECT_EQ(kRows, data.RecNo()) << step.what;
    }
}

// A master related to a join table: an exact slave sees the first join row of each master only; a
// scanning slave gives one entry per join row, so a filter on the join's column finds every master
// whose rows include the value.
TEST(Relations, AScanningSlaveVisitsEveryJoinRowOfTheMaster)
{
    ScopedTempDir dir;
    Code4 code;
    Data4 master(code), join(code);
    ASSERT_EQ(0, master.Create(dir.path() / "master", {{"ID", 'B'}, {"FTYPE", 'B'}}, {{"ID_TAG", "ID"}}));
    ASSERT_EQ(0, join.Create(dir.path() / "join", {{"FTYPE", 'B'}, {"ATYPE", 'B'}}, {{"FT_TAG", "FTYPE"}}));
    // Masters 1-4 of file types 10, 20, 30, 10; type 10 is in asset types 1 and 2, type 20 in 2, 30 in none.
    for (auto [id, type] : {std::pair{1, 10}, {2, 20}, {3, 30}, {4, 10}}) {
        ASSERT_EQ(0, master.AppendBlank());
        master.Field("ID").AssignDouble(id);
        master.Field("FTYPE").AssignDouble(type);
        ASSERT_EQ(0, master.Write());
    }
    for (auto [type, asset] : {std::pair{10, 1}, {20, 2}, {10, 2}}) {
        ASSERT_EQ(0, join.AppendBlank());
        join.Field("FTYPE").AssignDouble(type);
        join.Field("ATYPE").AssignDouble(asset);
        ASSERT_EQ(0, join.Write());
    }
    auto run = [&](int match, int action, const char* filter) {
        master.TagSelect(master.Tag("ID_TAG"));
        Relate4 query(master);
        EXPECT_EQ(0, query.CreateSlave(join, "FTYPE", join.Tag("FT_TAG"), match));
        query.SetErrorAction(action);
        query.QuerySet(filter);
        std::vector<std::pair<long, long>> seen; // master ID, slave asset type (0 blank)
        for (int rc = query.Top(); rc == 0; rc = query.Skip())
            seen.emplace_back(master.Field("ID").Long(), join.Eof() ? 0 : join.Field("ATYPE").Long());
        return seen;
    };
    using Seen = std::vector<std::pair<long, long>>;
    EXPECT_EQ((Seen{{1, 1}, {2, 2}, {4, 1}}), run(relate4exact, relate4skipRec, ""));
    EXPECT_EQ((Seen{{2, 2}}), run(relate4exact, relate4skipRec, "JOIN->ATYPE = 2"));
    EXPECT_EQ((Seen{{1, 1}, {1, 2}, {2, 2}, {3, 0}, {4, 1}, {4, 2}}), run(relate4scan, relate4blank, ""));
    EXPECT_EQ((Seen{{1, 2}, {2, 2}, {4, 2}}), run(relate4scan, relate4skipRec, "JOIN->ATYPE = 2"));
}

} // namespace
