// The types kept by file name answer as the desktop's MIME database does, for the first asking, for
// every asking after it, and after the table started afresh.

#include "core/MimeTypeNames.h"

#include <QMimeDatabase>
#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The reference answer. MatchExtension makes the database judge by the name alone, so the files
// need not exist.
std::string FromDatabase(const std::u16string& name)
{
    return QMimeDatabase()
        .mimeTypeForFile(QString::fromStdU16String(name), QMimeDatabase::MatchExtension)
        .name()
        .toStdString();
}

TEST(MimeTypeNames, EveryNameAnswersAsTheDatabaseReadsItsExtension)
{
    const std::vector<std::u16string> names{
        u"DSC00001.jpg", u"DSC00001.JPG", u"scan.tif", u"logo.png", u"notes.txt", u"archive.tar.gz",
        u"archive.gz",   u"no extension", u".hidden",  u"odd.xyzzy", u"/a/folder/with.dots/photo.jpeg",
        u"café.png",     u""};
    // The first pass fills the table and the second is answered from it; both must agree with the
    // database.
    for (int pass = 0; pass < 2; ++pass)
        for (const std::u16string& name : names)
            EXPECT_EQ(orquil::core::MimeTypeOfFileName(name), FromDatabase(name))
                << "pass " << pass << ": " << QString::fromStdU16String(name).toStdString();
    // Fixed answers as well, so that the test does not rest only on two readings of the same
    // database. An unknown extension gives the general binary type.
    EXPECT_EQ(orquil::core::MimeTypeOfFileName(u"DSC00001.jpg"), "image/jpeg");
    EXPECT_EQ(orquil::core::MimeTypeOfFileName(u"odd.xyzzy"), "application/octet-stream");
}

TEST(MimeTypeNames, ManyNamesStartTheTableAfreshWithoutChangingAnAnswer)
{
    // Each name is new, so the table keeps growing until it starts afresh. Even numbers are .jpg
    // and odd ones .png, so an answer kept for the wrong name would show.
    for (int i = 0; i < 20000; ++i) {
        const std::u16string name = u"picture" + QString::number(i).toStdU16String() + (i % 2 ? u".png" : u".jpg");
        ASSERT_EQ(orquil::core::MimeTypeOfFileName(name), i % 2 ? "image/png" : "image/jpeg") << i;
    }
    EXPECT_EQ(orquil::core::MimeTypeOfFileName(u"archive.tar.gz"), FromDatabase(u"archive.tar.gz"));
}

} // namespace
