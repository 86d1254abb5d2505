// Values a picture's file carries, read through an uncatalogued entry of a data manager that has
// no catalogue open: the date taken and the GPS position of camera samples.

#include "filemodel/CDirEntry.h"
#include "filemodel/CAsset.h"
#include "filemodel/DirEntryMetadataView.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataValue.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

constexpr int kDateTaken = 83;
constexpr int kLatitude = 142;
constexpr int kLongitude = 144;

std::string Text(MetadataValue& value)
{
    std::u16string text;
    value.GetDisplayText(text);
    return orquil::text::Utf16ToUtf8(text);
}

std::string DateText(std::int64_t ticks)
{
    FILETIME time{static_cast<DWORD>(static_cast<std::uint64_t>(ticks) & 0xFFFFFFFFu),
                  static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32)};
    SYSTEMTIME parts{};
    if (!FileTimeToSystemTime(&time, &parts))
        return "not a time";
    char out[32];
    std::snprintf(out, sizeof out, "%04d:%02d:%02d %02d:%02d:%02d", parts.wYear, parts.wMonth, parts.wDay,
                  parts.wHour, parts.wMinute, parts.wSecond);
    return out;
}

class FileMetadataRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_samples = FixturesDir() / "camera-metadata";
        if (FixturesDir().empty() || !fs::is_directory(m_samples))
            GTEST_SKIP() << "no camera samples";
        m_plugIns = std::make_unique<DecoderPlugIns>(RawPlugIn());
        // As a benchmark or a tool makes one: no catalogue is ever opened.
        m_data = std::make_unique<CDataManager>(orquil::text::Utf8ToUtf16((m_dir.path() / "Catalog").string()),
                                                u"ORQVTAG", 0);
        m_data->InitRootsAndOnline();
    }
    static std::vector<std::string> RawPlugIn()
    {
#ifdef ID_DCRAW_PLUGIN_PATH
        return {ID_DCRAW_PLUGIN_PATH};
#else
        return {};
#endif
    }
    DirEntryRefCountPtr Entry(const char* name)
    {
        return m_data->GetDirEntryFromPath(orquil::text::Utf8ToUtf16((m_samples / name).string()), {});
    }

    fs::path m_samples;
    ScopedTempDir m_dir;
    std::unique_ptr<DecoderPlugIns> m_plugIns;
    std::unique_ptr<CDataManager> m_data;
};

TEST_F(FileMetadataRead, TheDateTakenComesFromTheFile)
{
    const struct {
        const char* file;
        const char* taken;
        bool raw;
    } cases[] = {
        {"Canon.jpg", "2003:12:04 06:46:52", false},
        {"GPS.jpg", "2002:07:13 15:58:28", false},
        {"CanonRaw.cr2", "2005:08:03 18:59:18", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
#ifndef ID_DCRAW_PLUGIN_PATH
        if (c.raw)
            continue;
#endif
        if (!fs::exists(m_samples / c.file))
            continue;
        const DirEntryRefCountPtr entry = Entry(c.file);
        ASSERT_FALSE(entry.IsNull());
        MetadataValue value;
        ASSERT_TRUE(entry->GetMetadata(kDateTaken, value, kReadCatalogThenFile, true)) << "no date taken";
        std::int64_t ticks = 0;
        ASSERT_TRUE(value.GetInt64(ticks));
        EXPECT_EQ(DateText(ticks), c.taken);
        FILETIME date{};
        EXPECT_TRUE(entry->GetExifDate(date, kReadCatalogThenFile));
    }
}

TEST_F(FileMetadataRead, TheGpsPositionComesFromTheFile)
{
    if (!fs::exists(m_samples / "GPS.jpg"))
        GTEST_SKIP() << "no GPS sample";
    const DirEntryRefCountPtr entry = Entry("GPS.jpg");
    ASSERT_FALSE(entry.IsNull());
    const struct {
        int tag;
        const char* start;
    } cases[] = {
        {kLatitude, "54, 59'"},
        {kLongitude, "1, 54'"},
        {kLatitude - 1, "N"},
        {kLongitude - 1, "W"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        MetadataValue value;
        ASSERT_TRUE(entry->GetMetadata(c.tag, value, kReadCatalogThenFile, true)) << "nothing read";
        EXPECT_EQ(Text(value).rfind(c.start, 0), 0u) << "[" << Text(value) << "]";
    }
    EXPECT_TRUE(entry->GetAsset()->HasGPSLocation(false));
    // A picture without a position answers nothing, not an empty position.
    if (fs::exists(m_samples / "Canon.jpg")) {
        MetadataValue none;
        EXPECT_FALSE(Entry("Canon.jpg")->GetMetadata(kLatitude, none, kReadCatalogThenFile, true) && none.IsSet() &&
                     !Text(none).empty());
    }
}

/// A folder's first sort reads each picture's value from its file: the order over pictures with a
/// date, tied dates (copies of one sample), pictures without one and a file that is no picture.
TEST_F(FileMetadataRead, AFolderSortedByAValueReadFromItsFilesKeepsItsOrder)
{
    const std::pair<const char*, const char*> copies[] = {
        {"Canon.jpg", "c1.jpg"}, {"GPS.jpg", "g.jpg"},   {"Canon.jpg", "c2.jpg"}, {"PNG.png", "p.png"},
        {"Nikon.jpg", "n.jpg"},  {"GIF.gif", "f.gif"},   {"Canon.jpg", "a.jpg"},  {"XMP.jpg", "x.jpg"},
    };
    const fs::path folder = m_dir.path() / "pictures";
    fs::create_directory(folder);
    for (auto [sample, name] : copies) {
        if (!fs::exists(m_samples / sample))
            GTEST_SKIP() << "no " << sample;
        fs::copy_file(m_samples / sample, folder / name);
    }
    WriteFile(folder / "broken.jpg", "not a picture at all");
    struct Case {
        int key;
        bool descending;
        const char* order;
    };
    const Case cases[] = {
        {0, false, "a.jpg broken.jpg c1.jpg c2.jpg f.gif g.jpg n.jpg p.png x.jpg "},
        {0, true, "x.jpg p.png n.jpg g.jpg f.gif c2.jpg c1.jpg broken.jpg a.jpg "},
        {kDateTaken, false, "x.jpg n.jpg g.jpg a.jpg c1.jpg c2.jpg broken.jpg f.gif p.png "},
        {kDateTaken, true, "c2.jpg c1.jpg a.jpg g.jpg n.jpg x.jpg p.png f.gif broken.jpg "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << (c.descending ? " descending" : " ascending"));
        // Fresh entries each time, as a folder shown for the first time.
        CDataManager data(orquil::text::Utf8ToUtf16((m_dir.path() / "Catalog2").string()), u"ORQVTAG", 0);
        data.InitRootsAndOnline();
        CDirRefTable list;
        for (const char* name : {"x.jpg", "broken.jpg", "c2.jpg", "f.gif", "g.jpg", "a.jpg", "p.png", "n.jpg",
                                 "c1.jpg"})
            list.Add(data.GetDirEntryFromPath(orquil::text::Utf8ToUtf16((folder / name).string()), {}));
        SortEntryList(list, &data, c.key, c.descending, 1, false, false, false, kReadCatalogThenFile);
        std::string names;
        for (int i = 0; i < list.GetCount(); ++i)
            names += orquil::text::Utf16ToUtf8(list.GetAt(i)->GetName()) + " ";
        EXPECT_EQ(names, c.order);
    }
}

/// Everything a scan of the file leaves in the entry's record: its image type and each field's
/// text (the folder's path as "<folder>"), with the file name the entry gives, as one line.
std::string RecordedValues(const DirEntryRefCountPtr& entry, const fs::path& folder)
{
    std::string out = "type " + std::to_string(entry->GetAsset()->GetRecord().IMAGE_TYPE) + ";";
    for (int tag = 1; tag < kMetadataTagCount; ++tag) {
        MetadataValue value;
        if (!entry->GetMetadata(tag, value, kReadRecordOnly, true) || !value.IsSet())
            continue;
        const std::string text = Text(value);
        out += std::to_string(tag) + "=" + (text == folder.string() ? "<folder>" : text) + ";";
    }
    return out;
}

std::uint64_t Fnv1a(const std::string& text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : text)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

/// The values a scan reads from each kind of file and keeps: the whole import (the first sort's
/// field) and a single field's scan, over JPEGs with EXIF, IPTC and XMP, a PNG, a GIF, a RAW and a
/// file that is no picture. The hashes are of the values as the scan first gave them.
TEST_F(FileMetadataRead, AScanKeepsEveryValueItReadsFromTheFile)
{
    const struct {
        const char* file;
        int tag;
        std::uint64_t hash;
    } cases[] = {
        {"Canon.jpg", 0, 8448707211943521406ull},
        {"Canon.jpg", kDateTaken, 8448707211943521406ull},
        {"GPS.jpg", 0, 6925875192853843425ull},
        {"XMP.jpg", 0, 10277167177189594268ull},
        {"IPTC.jpg", 0, 5856483646282180525ull},
        {"Nikon.jpg", kDateTaken, 11051404314363997305ull},
        {"PNG.png", 0, 14721366511544676747ull},
        {"PNG.png", kDateTaken, 14721366511544676747ull},
        {"GIF.gif", 0, 815534426949647129ull},
        {"CanonRaw.cr2", 0, 1038318287700739262ull}, // with a maker-note field (tag 196)
        {"broken.jpg", 0, 16641852814775256580ull},
        {"broken.jpg", kDateTaken, 16641852814775256580ull},
    };
    WriteFile(m_dir.path() / "broken.jpg", "not a picture at all");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " tag " << c.tag);
        const fs::path path = std::string(c.file) == "broken.jpg" ? m_dir.path() / c.file : m_samples / c.file;
#ifndef ID_DCRAW_PLUGIN_PATH
        if (path.extension() == ".cr2")
            continue;
#endif
        if (!fs::exists(path))
            continue;
        // A fresh data manager each time, so nothing is left from an earlier case's scan.
        CDataManager data(orquil::text::Utf8ToUtf16((m_dir.path() / "Catalog3").string()), u"ORQVTAG", 0);
        data.InitRootsAndOnline();
        const DirEntryRefCountPtr entry = data.GetDirEntryFromPath(orquil::text::Utf8ToUtf16(path.string()), {});
        ASSERT_FALSE(entry.IsNull());
        MetadataValue value;
        entry->GetMetadata(c.tag, value, kReadCatalogThenFile, true);
        const std::string values = RecordedValues(entry, path.parent_path());
        EXPECT_EQ(Fnv1a(values), c.hash) << values;
    }
}

} // namespace
} // namespace orquil::test
