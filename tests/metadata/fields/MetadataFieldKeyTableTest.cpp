/*
 * Checks the static table that maps field key names to tags: lookup by exact key, and the sorted
 * order of its records. Find returns a pointer into the same array that Records exposes, which one
 * test uses to work out positions.
 */
#include "metadata/MetadataFieldKeyTable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MetadataFieldKeyTableTest, FindsKeysExactly)
{
    struct Case {
        std::u16string key;
        std::int32_t tag;
        std::int32_t importable;
    };
    const Case cases[] = {
        {u"MDSF_DB_RATING", 21, 1},          {u"MDSF_EXIF_MAKE", 55, 0},      {u"MDSF_EXIF_USERCOMMENT", 99, 1},
        {u"MDSF_IPTC_PROVICESTATE", 498, 1}, {u"MDSF_MEDIA_TYPE", 172, 0},    {u"MDSF_EXIF_GPSLATITUDE", 142, 0},
        {u"MDSF_IMAGE_TYPE", 44, 0},         {u"MDSF_IPTC_CREATORCONTACTINFO_STATEPROVINCE", 518, 1},
    };
    for (const Case& c : cases) {
        const MetadataFieldKeyRecord* record = MetadataFieldKeyTable::Find(c.key);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->tag, c.tag);
        EXPECT_EQ(record->importable, c.importable);
    }
    // Matching respects case and the full length: the start of a key fails, and so does a key with
    // one letter too many.
    for (std::u16string_view missing : {u"mdsf_db_rating", u"", u"MDSF_DB", u"MDSF_DB_RATINGX"})
        EXPECT_EQ(MetadataFieldKeyTable::Find(missing), nullptr);
    // A key cut to 54 characters still finds nothing unless the cut key exists.
    EXPECT_EQ(MetadataFieldKeyTable::Find(std::u16string(60, u'M')), nullptr);
}

TEST(MetadataFieldKeyTableTest, WalksAllRecordsInKeyOrder)
{
    const auto records = MetadataFieldKeyTable::Records();
    ASSERT_EQ(MetadataFieldKeyTable::Count(), 188);
    EXPECT_EQ(std::u16string_view(records.front().key), u"MDSF_DB_AUTHOR");
    EXPECT_EQ(std::u16string_view(records.back().key), u"MDSF_MEDIA_TYPE");
    // Strictly less also rules out duplicate keys. A new record has to go in at its sorted place,
    // and the count above has to rise with it.
    for (std::size_t i = 1; i < records.size(); ++i)
        EXPECT_LT(std::u16string_view(records[i - 1].key), std::u16string_view(records[i].key));
    // Gives the record's index by pointer subtraction, so the key must exist; a null result would
    // make the difference meaningless.
    const auto position = [&](std::u16string_view key) {
        return MetadataFieldKeyTable::Find(key) - records.data();
    };
    EXPECT_LT(position(u"MDSF_MEDIA_MP3ID3_YEAR"), position(u"MDSF_MEDIA_SAMPLEPERSEC"));
}

} // namespace
