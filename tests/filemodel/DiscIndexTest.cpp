// Disc indexes read from bytes (whole, short, damaged, with names over the system's limits),
// item paths below the disc's own drive, disc IDs and identification modes, unique Vaultrine
// names, and the values of a Picture CD's information file.

#include "filemodel/folders/DiscIndex.h"
#include "core/CMappedBlockStore.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

void Put(std::string& out, std::size_t at, std::uint64_t value, int bytes)
{
    if (out.size() < at + static_cast<std::size_t>(bytes))
        out.resize(at + static_cast<std::size_t>(bytes), '\0');
    for (int i = 0; i < bytes; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutText(std::string& out, std::size_t at, const std::u16string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i)
        Put(out, at + 2 * i, text[i], 2);
}

std::string Header(std::int32_t kind, std::uint32_t count)
{
    std::string header(kDiscIndexHeaderSize, '\0');
    Put(header, 0, kDiscIndexMagic, 8);
    Put(header, 8, kDiscIndexHeaderSize, 4);
    Put(header, 16, static_cast<std::uint32_t>(kind), 4);
    Put(header, 20, 0x00AB12CD, 4);
    PutText(header, 24, u"HOLIDAY");
    PutText(header, 48, u"00AB-12CD");
    Put(header, 112, count, 4);
    PutText(header, 476, u"/media/cdrom");
    return header;
}

void AppendLengthText(std::string& out, const std::u16string& text)
{
    std::string length;
    Put(length, 0, text.size() * 2, 2);
    out += length;
    std::string bytes;
    PutText(bytes, 0, text);
    out += bytes;
}

std::string Item(std::int32_t number, const std::u16string& path, bool fourth)
{
    std::string record(kDiscIndexItemSize, '\0');
    Put(record, 0, kDiscIndexItemSize, 4);
    Put(record, 4, fourth ? 3 : 1, 4);
    Put(record, 8, static_cast<std::uint32_t>(number), 4);
    Put(record, 12, 0xFFFFFFFF, 4);
    Put(record, 16, 0xFFFFFFFF, 4);
    Put(record, 356, 3072, 2);
    Put(record, 358, 2048, 2);
    AppendLengthText(record, path);
    AppendLengthText(record, u"");
    AppendLengthText(record, u"note");
    if (fourth)
        AppendLengthText(record, u"more");
    return record;
}

std::string FolderFile(const std::vector<std::pair<std::u16string, std::u16string>>& folders,
                       std::int32_t parentOfSecond = 0)
{
    std::string out;
    Put(out, 0, kDiscFolderMagic, 8);
    Put(out, 8, folders.size(), 4);
    for (std::size_t i = 0; i < folders.size(); ++i) {
        std::string record;
        Put(record, 0, 1, 4);
        Put(record, 4, 1, 4);
        Put(record, 8, i, 4);
        Put(record, 12, static_cast<std::uint32_t>(i == 0 ? -1 : parentOfSecond), 4);
        Put(record, 16, folders[i].first.size() * 2, 4);
        Put(record, 20, folders[i].second.size() * 2, 4);
        PutText(record, 24, folders[i].first);
        PutText(record, 24 + folders[i].first.size() * 2, folders[i].second);
        out += record;
    }
    return out;
}

TEST(DiscIndex, ReadsHeaderItemsAndFoldersThatAreWhole)
{
    const std::string main = Header(kDiscGeneric, 2) + Item(0, u"/media/cdrom/DCIM/a.jpg", false) +
                             Item(7, u"/media/cdrom/DCIM/b.jpg", true);
    CDiscIndex index;
    ASSERT_EQ(index.LoadFromBytes(CDiscIndex::kLoadHeader | CDiscIndex::kLoadItems, main,
                                  FolderFile({{u"cdrom", u""}, {u"DCIM", u"/media/cdrom"}})),
              0);
    EXPECT_TRUE(index.IsHeaderValid());
    EXPECT_TRUE(index.AreItemsRead());
    EXPECT_EQ(index.Header().DiscID(), u"00AB-12CD");
    EXPECT_EQ(index.Header().VolumeLabel(), u"HOLIDAY");
    EXPECT_EQ(index.Header().Serial(), 0x00AB12CDu);
    ASSERT_EQ(index.Items().size(), 2u);
    EXPECT_EQ(index.Items()[1].ItemNumber(), 7);
    EXPECT_EQ(index.Items()[1].texts[0], u"/media/cdrom/DCIM/b.jpg");
    EXPECT_EQ(index.Items()[1].texts[2], u"note");
    EXPECT_EQ(index.Items()[1].texts[3], u"more");
    EXPECT_EQ(index.Items()[0].texts[3], u"");
    EXPECT_EQ(index.Items()[0].Width(), 3072);
    ASSERT_EQ(index.Folders().size(), 2u);
    EXPECT_EQ(index.Folders()[1].name, u"DCIM");
    EXPECT_EQ(index.Folders()[1].parentPath, u"/media/cdrom");
}

TEST(DiscIndex, RefusesWhatTheBytesDoNotHold)
{
    const std::string item = Item(0, u"Pictures/a.jpg", false);
    std::string oddText = Header(kDiscPictureCD, 1) + item;
    Put(oddText, kDiscIndexHeaderSize + kDiscIndexItemSize, 3, 2);
    std::string wrongMagic = Header(kDiscPictureCD, 0);
    wrongMagic[0] ^= 1;
    std::string longText = Header(kDiscPictureCD, 1) + item;
    Put(longText, kDiscIndexHeaderSize + kDiscIndexItemSize, 0xFFFF, 2);

    struct Case {
        const char* what;
        std::string main;
        std::optional<std::string> folders;
        bool headerValid;
        std::size_t items;
    };
    const Case cases[] = {
        {"empty", "", std::nullopt, false, 0},
        {"short header", Header(kDiscPictureCD, 0).substr(0, kDiscIndexHeaderSize - 1), std::nullopt, false, 0},
        {"wrong magic", wrongMagic, std::nullopt, false, 0},
        {"count beyond the bytes", Header(kDiscPictureCD, 0xFFFFFFFF) + item, std::nullopt, true, 1},
        {"short record", Header(kDiscPictureCD, 1) + item.substr(0, 100), std::nullopt, true, 0},
        {"odd text length", oddText, std::nullopt, true, 0},
        {"text beyond the bytes", longText, std::nullopt, true, 0},
        {"generic without folder file", Header(kDiscGeneric, 0), std::nullopt, true, 0},
        {"folder name over 255", Header(kDiscGeneric, 0), FolderFile({{std::u16string(256, u'n'), u""}}), true, 0},
        {"parent path over 4095", Header(kDiscGeneric, 0), FolderFile({{u"a", std::u16string(4096, u'p')}}), true, 0},
        {"folder count beyond the bytes", Header(kDiscGeneric, 0),
         FolderFile({{u"a", u""}}).substr(0, 8) + std::string("\xFF\xFF\xFF\x7F", 4), true, 0},
        {"parent index ahead", Header(kDiscGeneric, 0), FolderFile({{u"a", u""}, {u"b", u"a"}}, 5), true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDiscIndex index;
        EXPECT_EQ(index.LoadFromBytes(CDiscIndex::kLoadHeader | CDiscIndex::kLoadItems, c.main, c.folders), -1);
        EXPECT_EQ(index.IsHeaderValid(), c.headerValid);
        EXPECT_EQ(index.Items().size(), c.items);
    }
    // Names at the limits are taken.
    CDiscIndex index;
    EXPECT_EQ(index.LoadFromBytes(CDiscIndex::kLoadHeader, Header(kDiscGeneric, 0),
                                  FolderFile({{std::u16string(255, u'n'), std::u16string(4095, u'p')}})),
              0);
}

TEST(DiscIndex, ReadsIndexFilesWithTheirFolderFile)
{
    ScopedTempDir dir;
    WriteFile(dir.path() / "disc.dat", Header(kDiscGeneric, 1) + Item(0, u"/media/cdrom/a.jpg", false));
    CDiscIndex index;
    index.SetIndexPath(orquil::text::Utf8ToUtf16((dir.path() / "disc.dat").string()));
    EXPECT_EQ(index.LoadIndex(CDiscIndex::kLoadItems), -1); // no folder file
    WriteFile(dir.path() / "disc.DFT", FolderFile({{u"cdrom", u""}}));
    EXPECT_EQ(index.LoadIndex(CDiscIndex::kLoadItems), 0);
    EXPECT_EQ(index.Items().size(), 1u);
    EXPECT_EQ(index.SiblingPath(u"DTF"), orquil::text::Utf8ToUtf16((dir.path() / "disc.DTF").string()));
}

TEST(DiscIndex, ItemsResolveBelowTheReadersOwnDrive)
{
    struct Case {
        std::u16string readerRoot, stored, recorded, expected;
    };
    const Case cases[] = {
        {u"/media/sr1", u"PHOTO_CD\\IMAGES\\IMG0001.PCD", u"", u"/media/sr1/PHOTO_CD/IMAGES/IMG0001.PCD"},
        {u"/media/sr1/", u"Pictures/a.jpg", u"/media/sr0", u"/media/sr1/Pictures/a.jpg"},
        {u"/media/sr1", u"/media/sr0/DCIM/a.jpg", u"/media/sr0", u"/media/sr1/DCIM/a.jpg"},
        {u"/media/sr1", u"E:\\DCIM\\a.jpg", u"E:\\", u"/media/sr1/DCIM/a.jpg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveDiscItemPath(c.readerRoot, c.stored, c.recorded), c.expected);
}

TEST(Vaultrines, DiscIdsModesNamesAndInfoValues)
{
    EXPECT_EQ(FormatVaultrineDiscID(0x00AB12CD), u"00AB-12CD");
    EXPECT_EQ(FormatVaultrineDiscID(0xFFFFFFFF), u"FFFF-FFFF");
    struct Normalised {
        std::u16string in, out;
    };
    for (const Normalised& n : {Normalised{u"AB-12CD", u"00AB-12CD"}, Normalised{u"00AB-12CD", u"00AB-12CD"},
                                Normalised{u"1234-56789", u"1234-6789"}}) {
        std::u16string id = n.in;
        NormalizeVaultrineDiscID(id);
        EXPECT_EQ(id, n.out);
    }

    const std::u16string id = u"00AB-12CD", other = u"0000-0001", label = u"HOLIDAY", otherLabel = u"WORK";
    struct Mode {
        std::int32_t mode;
        bool sameIdOtherLabel, otherIdSameLabel, both;
    };
    for (const Mode& m : {Mode{0, false, true, true}, Mode{1, true, false, true}, Mode{2, false, false, true}}) {
        SetVaultrineIdMode(m.mode);
        EXPECT_EQ(VaultrineKeysMatch(id, label, &id, &otherLabel), m.sameIdOtherLabel) << m.mode;
        EXPECT_EQ(VaultrineKeysMatch(id, label, &other, &label), m.otherIdSameLabel) << m.mode;
        EXPECT_EQ(VaultrineKeysMatch(id, label, &id, &label), m.both) << m.mode;
    }
    SetVaultrineIdMode(1);

    EXPECT_EQ(MakeUniqueVaultrineName(u"photos", {u"Photos"}), u"photos_2");
    // Taken again after the first suffix, whatever the order: still unique at the end.
    EXPECT_EQ(MakeUniqueVaultrineName(u"a", {u"A_2_2", u"a", u"A_2"}), u"a_2_2_2");
    EXPECT_EQ(MakeUniqueVaultrineName(u"new", {u"old"}), u"new");

    const std::string info = "Disc = KODAK PICTURE CD\r\nDate = 2003-07-14 09:30:05\r\nbroken line\n=x\n";
    EXPECT_EQ(ReadInfoValue(info, u"disc"), std::u16string(u"KODAK PICTURE CD"));
    const auto date = ReadInfoValue(info, u"Date");
    ASSERT_TRUE(date);
    EXPECT_EQ(ParsePictureCDDate(*date), std::optional<std::uint64_t>(127026486050000000ull));
    EXPECT_FALSE(ReadInfoValue(info, u"Missing"));
    EXPECT_FALSE(ParsePictureCDDate(u"2003-07-14 09:30"));
}

TEST(DiscIndex, ThumbnailsComeFromTheStoreBesideTheIndex)
{
    CDIBFactory::CreateInstance();
    ScopedTempDir dir;
    const fs::path indexPath = dir.path() / "disc.idx";
    // A 4 x 2 24-bit bitmap whose colours-used claims a table it does not carry.
    std::string bitmap;
    Put(bitmap, 0, 40, 4);
    Put(bitmap, 4, 4, 4);
    Put(bitmap, 8, 2, 4);
    Put(bitmap, 12, 1, 2);
    Put(bitmap, 14, 24, 2);
    Put(bitmap, 32, 5, 4);
    bitmap.resize(40 + 2 * 12, '\x7F');
    int good = 0, damaged = 0, unknown = 0;
    {
        CMappedBlockStore store;
        ASSERT_EQ(store.Create((dir.path() / "disc.DTF").c_str(), 0), 0);
        good = store.WriteBlock(bitmap.data(), CDiscIndex::kThumbnailPackedDib, static_cast<std::uint32_t>(bitmap.size()));
        damaged = store.WriteBlock(bitmap.data(), CDiscIndex::kThumbnailPackedDib, 50);
        unknown = store.WriteBlock(bitmap.data(), 7, static_cast<std::uint32_t>(bitmap.size()));
        ASSERT_GE(good, 0);
        ASSERT_GE(damaged, 0);
        ASSERT_GE(unknown, 0);
    }
    const auto itemWith = [](std::int32_t first, std::int32_t second) {
        std::string item = Item(0, u"/media/cdrom/a.jpg", false);
        Put(item, 12, static_cast<std::uint32_t>(first), 4);
        Put(item, 16, static_cast<std::uint32_t>(second), 4);
        return item;
    };
    const std::string main =
        Header(kDiscPictureCD, 3) + itemWith(good, -1) + itemWith(damaged, good) + itemWith(unknown, 9999);
    CDiscIndex index;
    index.SetIndexPath(orquil::text::Utf8ToUtf16(indexPath.string()));
    ASSERT_EQ(index.LoadFromBytes(CDiscIndex::kLoadHeader | CDiscIndex::kLoadItems, main, std::nullopt), 0);
    EXPECT_TRUE(index.GetThumbnailImage(0, 0, {100, 100}).IsNull()); // no store open yet
    ASSERT_EQ(index.OpenThumbnailStore(), 0);

    struct Case {
        std::size_t item;
        int which;
        SIZE box;
        bool found;
        SIZE size;
    };
    const Case cases[] = {
        {0, 0, {100, 100}, true, {4, 2}}, // never enlarged
        {0, 0, {2, 2}, true, {2, 1}},     // fitted, keeping the aspect
        {0, 1, {100, 100}, false, {}},    // has no second thumbnail
        {1, 1, {100, 100}, true, {4, 2}},
        {1, 0, {100, 100}, false, {}},    // shorter than its bitmap
        {2, 0, {100, 100}, false, {}},    // a kind of block no reader writes
        {2, 1, {100, 100}, false, {}},    // no such block
        {7, 0, {100, 100}, false, {}},
    };
    for (const Case& c : cases) {
        const CDIBPtr thumbnail = index.GetThumbnailImage(c.item, c.which, c.box);
        ASSERT_EQ(!thumbnail.IsNull(), c.found) << c.item << " " << c.which;
        if (c.found) {
            EXPECT_EQ(thumbnail->GetWidth(), c.size.cx);
            EXPECT_EQ(thumbnail->GetHeight(), c.size.cy);
        }
    }
    // Unreadable thumbnails are forgotten.
    EXPECT_TRUE(index.IsChanged());
    EXPECT_EQ(index.Items()[1].FirstThumbnail(), -1);
    EXPECT_EQ(index.Items()[1].SecondThumbnail(), good);
    EXPECT_EQ(index.Items()[2].SecondThumbnail(), -1);

    // No store beside the index: an empty one is made.
    CDiscIndex other;
    other.SetIndexPath(orquil::text::Utf8ToUtf16((dir.path() / "other.idx").string()));
    EXPECT_EQ(other.OpenThumbnailStore(), 0);
    EXPECT_TRUE(fs::exists(dir.path() / "other.DTF"));
}

} // namespace
} // namespace orquil::test
