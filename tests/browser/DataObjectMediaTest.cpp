// The drop and paste reader: every format it takes, the order it prefers them in, and what it
// refuses of data from other programs.

#include "browser/DataObjectMedia.h"

#include "platform/base/Text.h"
#include "platform/dataxfer/ClipboardFormats.h"
#include "platform/dataxfer/OleDragDrop.h"

#include <QByteArray>
#include <QDir>
#include <QMimeData>
#include <QTemporaryDir>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {


// Gives the four bytes of v lowest first, whatever order the machine itself uses: Le32(20) is 14
// 00 00 00. A negative number goes in as its two's complement, so 0xFFFFFFFF stands for -1.
QByteArray Le32(std::uint32_t v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
}

// The eight-byte form, for ids and the custom-sort context. 5000000009 is 0x12A05F209 and gives 09
// F2 05 2A 01 00 00 00, so a reader that took just the low four bytes would return another number.
QByteArray Le64(std::uint64_t v)
{
    QByteArray b(8, '\0');
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
}

std::u16string U16(const std::string& s) { return orquil::text::Utf8ToUtf16(s); }

TEST(DataObjectMediaTest, TwoEightCharacterPathsMakeAFiftyEightByteWideList)
{
    // The size is 20 bytes of header, then 8 characters and a terminator per path at two bytes
    // each, then two bytes that close the list: 20 + 18 + 18 + 2 = 58.
    const QByteArray block = dataxfer::BuildDropFilesBlock({u"/a/b.jpg", u"/c/d.jpg"});
    ASSERT_EQ(block.size(), 58);
    EXPECT_EQ(block.left(4), Le32(20));
    // The field at byte 16 says that the names use two bytes a character.
    EXPECT_EQ(block.mid(16, 4), Le32(1));
    EXPECT_EQ(block.right(4), QByteArray(4, '\0'));
}

TEST(DataObjectMediaTest, EveryFormatReadsBackWithItsValue)
{
    // Shared by the path rows, and cut or altered by the refused ones. With 10 characters a path
    // it has 20 + 22 + 22 + 2 = 66 bytes; the first 30 hold the header and five characters without
    // a terminator.
    const QByteArray twoFiles = dataxfer::BuildDropFilesBlock({u"/p/one.jpg", u"/p/two.jpg"});
    // Each row offers one format and states what the getters must return. An absent category,
    // keyword or custom-sort context reads as 0, an absent rating or label as -1, because a rating
    // of 0 can be dropped while a category of 0 counts as not found.
    struct Case {
        const char* name;
        QString type;
        QByteArray block;
        bool acceptFilesToCategory;
        // True can go with no paths: a value or a custom-sort context alone is enough for
        // ExtractItems to succeed.
        bool found;
        int paths;
        std::int64_t category;
        std::int64_t keyword;
        int rating;
        int label;
        std::uint64_t customSort;
    } cases[] = {
        {"hdrop", QString::fromLatin1(dataobject::kHDropMimeType), twoFiles, false, true, 2, 0, 0, -1, -1, 0},
        {"hdrop under the registered name", RegisterClipboardFormat(dataxfer::kFormatHDrop), twoFiles, false, true, 2,
         0, 0, -1, -1, 0},
        {"own entries", QString::fromLatin1(dataobject::kDragDropMimeType), twoFiles, false, true, 2, 0, 0, -1, -1, 0},
        {"files to category, accepted", QString::fromLatin1(dataobject::kFilesToCategoryMimeType), twoFiles, true, true, 2, 0, 0,
         -1, -1, 0},
        {"files to category, not accepted", QString::fromLatin1(dataobject::kFilesToCategoryMimeType), twoFiles, false, false, 0,
         0, 0, -1, -1, 0},
        {"uri list", QString::fromLatin1(dataxfer::kUriListMimeType), "file:///p/one.jpg\r\nfile:///p/two.jpg\r\n",
         false, true, 2, 0, 0, -1, -1, 0},
        {"file managers' copied files", QString::fromLatin1(dataxfer::kGnomeCopiedFilesMimeType),
         "cut\nfile:///p/one.jpg", false, true, 1, 0, 0, -1, -1, 0},
        {"category past 32 bits", QString::fromLatin1(dataobject::kCategoryDropMimeType), Le64(5000000009ull), false, true, 0,
         5000000009, 0, -1, -1, 0},
        {"category 0", QString::fromLatin1(dataobject::kCategoryDropMimeType), Le64(0), false, false, 0, 0, 0, -1, -1, 0},
        {"keyword", QString::fromLatin1(dataobject::kKeywordDropMimeType), Le64(31), false, true, 0, 0, 31, -1, -1, 0},
        {"keyword in four bytes", QString::fromLatin1(dataobject::kKeywordDropMimeType), Le32(31), false, false, 0, 0, 0, -1, -1, 0},
        {"rating 0", QString::fromLatin1(dataobject::kRatingDropMimeType), Le32(0), false, true, 0, 0, 0, 0, -1, 0},
        {"rating 5", QString::fromLatin1(dataobject::kRatingDropMimeType), Le32(5), false, true, 0, 0, 0, 5, -1, 0},
        {"rating 6", QString::fromLatin1(dataobject::kRatingDropMimeType), Le32(6), false, false, 0, 0, 0, -1, -1, 0},
        {"rating -1", QString::fromLatin1(dataobject::kRatingDropMimeType), Le32(0xFFFFFFFFu), false, false, 0, 0, 0, -1, -1, 0},
        {"label 3", QString::fromLatin1(dataobject::kLabelDropMimeType), Le32(3), false, true, 0, 0, 0, -1, 3, 0},
        {"label in three bytes", QString::fromLatin1(dataobject::kLabelDropMimeType), Le32(3).left(3), false, false, 0, 0, 0, -1,
         -1, 0},
        {"custom sort", QString::fromLatin1(dataobject::kCustomSortMimeType), Le64(0x1122334455667788ull), false, true, 0, 0, 0,
         -1, -1, 0x1122334455667788ull},
        {"hdrop whose header lies", QString::fromLatin1(dataobject::kHDropMimeType), Le32(4000) + twoFiles.mid(4), false, false, 0,
         0, 0, -1, -1, 0},
        {"hdrop with a parent step", QString::fromLatin1(dataobject::kHDropMimeType),
         dataxfer::BuildDropFilesBlock({u"/p/../etc/passwd"}), false, false, 0, 0, 0, -1, -1, 0},
        {"hdrop cut short", QString::fromLatin1(dataobject::kHDropMimeType), twoFiles.left(30), false, false, 0, 0, 0, -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before media, so it is destroyed after it; Attach takes a pointer. A new pair
        // for each row keeps a value of one row from showing in the next.
        QMimeData data;
        data.setData(c.type, c.block);
        DataObjectMedia media;
        media.Attach(&data);
        EXPECT_EQ(media.ExtractItems(false, c.acceptFilesToCategory), c.found);
        // The other getters are checked along with the one the row is about, so a value put in the
        // wrong slot fails just as a lost one does.
        EXPECT_EQ(media.GetPathCount(), c.paths);
        EXPECT_EQ(media.GetCategoryID(), c.category);
        EXPECT_EQ(media.GetKeywordID(), c.keyword);
        EXPECT_EQ(media.GetRating(), c.rating);
        EXPECT_EQ(media.GetLabel(), c.label);
        EXPECT_EQ(media.GetCustomSortContext(), c.customSort);
    }
}

TEST(DataObjectMediaTest, ThePreferenceOrderAndTheEffectAndOnlineItems)
{
    {
        SCOPED_TRACE("the desktop's files win over the DROPFILES list, values come only without paths");
        QMimeData data;
        // The two path formats name different files, so the result shows which one was read; a
        // merge of both would give two paths.
        data.setData(QString::fromLatin1(dataxfer::kUriListMimeType), "file:///p/shell.jpg\n");
        data.setData(QString::fromLatin1(dataobject::kHDropMimeType), dataxfer::BuildDropFilesBlock({u"/p/hdrop.jpg"}));
        data.setData(QString::fromLatin1(dataobject::kCategoryDropMimeType), Le64(7));
        data.setData(QString::fromLatin1(dataobject::kRatingDropMimeType), Le32(2));
        DataObjectMedia media;
        media.Attach(&data);
        ASSERT_TRUE(media.ExtractItems(false, false));
        EXPECT_EQ(media.GetPaths(), std::vector<std::u16string>{u"/p/shell.jpg"});
        EXPECT_EQ(media.GetCategoryID(), 0);
        EXPECT_EQ(media.GetRating(), -1);
    }
    {
        SCOPED_TRACE("the first present value is taken: category before rating");
        QMimeData data;
        // The rating goes in first, so the order of insertion cannot be what lets the category
        // win.
        data.setData(QString::fromLatin1(dataobject::kRatingDropMimeType), Le32(2));
        data.setData(QString::fromLatin1(dataobject::kCategoryDropMimeType), Le64(7));
        DataObjectMedia media;
        media.Attach(&data);
        ASSERT_TRUE(media.ExtractItems(false, false));
        EXPECT_EQ(media.GetCategoryID(), 7);
        EXPECT_EQ(media.GetRating(), -1);
    }
    {
        SCOPED_TRACE("a later drop without a custom-sort context reports none");
        QMimeData sorted;
        sorted.setData(QString::fromLatin1(dataobject::kHDropMimeType), dataxfer::BuildDropFilesBlock({u"/p/a.jpg"}));
        sorted.setData(QString::fromLatin1(dataobject::kCustomSortMimeType), Le64(99));
        QMimeData plain;
        plain.setData(QString::fromLatin1(dataobject::kHDropMimeType), dataxfer::BuildDropFilesBlock({u"/p/a.jpg"}));
        DataObjectMedia media;
        // The same object is attached to a second offer without a Clear between. The 99 read from
        // the first must be gone, or files of the plain drop would be tied to a foreign sort
        // context.
        media.Attach(&sorted);
        ASSERT_TRUE(media.ExtractItems(false, false));
        EXPECT_EQ(media.GetCustomSortContext(), 99u);
        media.Attach(&plain);
        ASSERT_TRUE(media.ExtractItems(false, false));
        EXPECT_EQ(media.GetCustomSortContext(), 0u);
    }
    {
        SCOPED_TRACE("preferred effect: own block, the file managers' mark, none");
        // "present" is the expected return and "effect" the value left in the out parameter, which
        // starts at 0. A plain URI list says nothing of copying or moving, so there it stays 0.
        struct Effect {
            const char* type;
            QByteArray block;
            bool present;
            DWORD effect;
        } effects[] = {
            {dataobject::kPreferredDropEffectMimeType, Le32(DROPEFFECT_MOVE), true, DROPEFFECT_MOVE},
            {dataxfer::kGnomeCopiedFilesMimeType, "cut\nfile:///p/a.jpg", true, DROPEFFECT_MOVE},
            {dataxfer::kGnomeCopiedFilesMimeType, "copy\nfile:///p/a.jpg", true, DROPEFFECT_COPY},
            {dataxfer::kUriListMimeType, "file:///p/a.jpg", false, 0},
        };
        for (const Effect& e : effects) {
            QMimeData data;
            data.setData(QString::fromLatin1(e.type), e.block);
            DataObjectMedia media;
            media.Attach(&data);
            DWORD effect = 0;
            EXPECT_EQ(media.GetPreferredDropEffect(effect), e.present) << e.type;
            EXPECT_EQ(effect, e.effect) << e.type;
            // The std::string makes this a comparison of text and not of pointers. An effect alone
            // is no medium: it tells how to transfer, not what.
            EXPECT_EQ(media.HasAnyMedium(), e.type != std::string(dataobject::kPreferredDropEffectMimeType)) << e.type;
        }
    }
    {
        SCOPED_TRACE("online items only when nothing else was found");
        QMimeData data;
        data.setData(QString::fromLatin1(dataobject::kOnlineFilesMimeType), "items");
        DataObjectMedia media;
        media.Attach(&data);
        // Nothing can be handed out until ExtractItems has run. The question may be asked with a
        // null pointer.
        EXPECT_FALSE(media.GetOnlineItems(nullptr));
        ASSERT_TRUE(media.ExtractItems(false, false));
        QByteArray items;
        ASSERT_TRUE(media.GetOnlineItems(&items));
        EXPECT_EQ(items, QByteArray("items"));
    }
}

TEST(DataObjectMediaTest, VirtualFileNamesStayInsideTheirTemporaryFolder)
{
    // Both kinds of slash separate steps, and the last step that is neither empty, "." nor ".." is
    // kept: "sub/./.." gives "sub". When no step is left the name is empty.
    struct Name {
        std::u16string sent;
        std::u16string safe;
    } names[] = {
        {u"photo.jpg", u"photo.jpg"},
        {u"../x", u"x"},
        {u"..\\..\\evil.jpg", u"evil.jpg"},
        {u"/etc/passwd", u"passwd"},
        {u"sub/./..", u"sub"},
        {u"..", u""},
        {u"", u""},
    };
    for (const Name& n : names)
        EXPECT_EQ(dataobject::SafeVirtualFileName(n.sent), n.safe) << orquil::text::Utf16ToUtf8(n.sent);

    QTemporaryDir outside;
    // An existing file outside the reader's folder, whose full path is sent below as a file name.
    // It must survive the writing and the clean-up.
    const std::filesystem::path victim = std::filesystem::path(outside.path().toStdString()) / "keep.jpg";
    std::ofstream(victim) << "precious";

    QMimeData data;
    // One name climbs by a parent step, the other is the absolute path of the victim. Reduced to
    // their last steps they are x and keep.jpg.
    data.setData(QString::fromLatin1(dataobject::kFileGroupDescriptorMimeType), dataobject::BuildFileGroupDescriptor({u"../x", U16(victim.string())}));
    // The number after the prefix is the position in the descriptor, so "first" belongs to x and
    // "second" to keep.jpg.
    data.setData(QString::fromLatin1(dataobject::kFileContentsMimePrefix) + "0", "first");
    data.setData(QString::fromLatin1(dataobject::kFileContentsMimePrefix) + "1", "second");
    DataObjectMedia media;
    media.Attach(&data);

    // While the drag is over a target: the folder is made and the would-be paths are listed.
    ASSERT_TRUE(media.ExtractItems(false, false));
    const std::filesystem::path folder(orquil::text::Utf16ToUtf8(media.GetTempFolder()));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(folder.filename().string().rfind("ZEL-DD", 0), 0u);
    ASSERT_EQ(media.GetPathCount(), 2);
    EXPECT_EQ(media.GetFlags() & (DataObjectMedia::MEDIA_VIRTUAL_FILES | DataObjectMedia::MEDIA_TEMP_FILES),
              DataObjectMedia::MEDIA_VIRTUAL_FILES | DataObjectMedia::MEDIA_TEMP_FILES);

    // At the drop the files are written, all inside the folder.
    ASSERT_TRUE(media.ExtractItems(true, false));
    // The folder is asked for again, since the second extraction may have made a new one. Clear
    // must remove both.
    const std::filesystem::path written(orquil::text::Utf16ToUtf8(media.GetTempFolder()));
    ASSERT_EQ(media.GetPathCount(), 2);
    // The parent has to be the folder itself, so a file in a sub-folder of it would fail too.
    for (const std::u16string& path : media.GetPaths())
        EXPECT_EQ(std::filesystem::path(orquil::text::Utf16ToUtf8(path)).parent_path(), written);
    std::ifstream x(written / "x");
    std::string text;
    x >> text;
    EXPECT_EQ(text, "first");

    media.Clear();
    EXPECT_FALSE(std::filesystem::exists(written));
    EXPECT_FALSE(std::filesystem::exists(folder));
    std::ifstream kept(victim);
    // If the file were gone the read would leave "first" in text, and the comparison below would
    // still fail.
    kept >> text;
    EXPECT_EQ(text, "precious");
}

TEST(DataObjectMediaTest, DescriptorsPastTheirBytesAreRefused)
{
    const QByteArray one = dataobject::BuildFileGroupDescriptor({u"a.jpg"});
    // The blocks start with a four-byte count, followed by fixed-size records. Count 2 over one
    // record and count 0xFFFFFFFF must both be refused against the bytes present, and three bytes
    // cannot even hold the count. A record filled with 'A' is accepted although its name never
    // ends.
    struct Case {
        const char* name;
        QByteArray block;
        bool ok;
    } cases[] = {
        {"one", one, true},
        {"count past the bytes", Le32(2) + one.mid(4), false},
        {"huge count", Le32(0xFFFFFFFFu) + one.mid(4), false},
        {"three bytes", one.left(3), false},
        {"name without terminator", Le32(1) + QByteArray(static_cast<qsizetype>(dataobject::kFileDescriptorSize), 'A'), true},
    };
    for (const Case& c : cases) {
        std::vector<std::u16string> names;
        EXPECT_EQ(dataobject::ParseFileGroupDescriptor(c.block, names), c.ok) << c.name;
        if (c.ok) {
            // For the unterminated name this is the real check: the reader must stop at the end of
            // the name field and not run on into whatever follows.
            for (const std::u16string& name : names)
                EXPECT_LE(name.size(), dataobject::kFileDescriptorNameLength) << c.name;
        }
    }
}

TEST(DataObjectMediaTest, PasteableItemsAreAnyFormatButTheEffectOrAnImage)
{
    struct Case {
        const char* type;
        bool excludeImages;
        bool pasteable;
    } cases[] = {
        {dataobject::kPreferredDropEffectMimeType, false, false},
        {dataobject::kRatingDropMimeType, true, true},
        {"image/png", false, true},
        {"image/png", true, false},
        {"text/plain", false, false},
    };
    for (const Case& c : cases) {
        QMimeData data;
        // Every row carries the same four bytes, which are no PNG, so the answer rests on the
        // format's name and not on its content.
        data.setData(QString::fromLatin1(c.type), Le32(1));
        EXPECT_EQ(DataHasPasteableItems(&data, c.excludeImages), c.pasteable) << c.type;
    }
}

} // namespace
