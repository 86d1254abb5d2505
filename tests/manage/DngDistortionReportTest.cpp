// The lens-distortion report: its row for each kind of file, a real DNG when the fixtures are
// there, and the rows as the processing log's records under the report's title.
#include "manage/DngDistortionReport.h"

#include "tests/support/TestSupport.h"
#include "ui/CImageProcessingErrorLog.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Appends the low `bytes` bytes of v, highest first, which is the order an "MM" TIFF and a DNG
// opcode list both use. PutBig(out, 42, 2) appends 0x00 0x2A; bits above the asked width are
// dropped by the cast.
void PutBig(Bytes& out, std::uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

/// An opcode list of one WarpRectilinear plane with the given kr1 and kt0.
Bytes WarpList(double kr1, double kt0)
{
    Bytes params;
    PutBig(params, 1, 4);
    // After the plane count come six coefficients, kr0 to kr3 and then kt0 and kt1, and last the
    // optical centre at 0.5, 0.5. With kr0 at 1 and the rest at 0 the warp moves nothing, so just
    // the two arguments decide what the report finds.
    for (double k : {1.0, kr1, 0.0, 0.0, kt0, 0.0, 0.5, 0.5})
        PutBig(params, std::bit_cast<std::uint64_t>(k), 8);
    Bytes list;
    PutBig(list, 1, 4);
    for (std::uint32_t field : {1u, 0x01030000u, 1u, std::uint32_t(params.size())})
        PutBig(list, field, 4);
    list.insert(list.end(), params.begin(), params.end());
    return list;
}

/// A big-endian TIFF whose IFD0 holds OpcodeList3, its value declared `declared` bytes long.
Bytes DngWith(const Bytes& list, std::uint32_t declared, std::uint16_t tag = 51022)
{
    Bytes out{'M', 'M', 0, 42};
    PutBig(out, 8, 4);
    PutBig(out, 1, 2);
    PutBig(out, tag, 2);
    // Type 7 is UNDEFINED, one byte per element, so the count that follows is a length in bytes.
    PutBig(out, 7, 2);
    PutBig(out, declared, 4);
    // The value starts right behind the directory: 8 bytes of header, 2 of entry count, 12 of
    // entry and 4 of next-directory offset make 26. Another entry would move this offset by 12.
    PutBig(out, 26, 4);
    PutBig(out, 0, 4);
    out.insert(out.end(), list.begin(), list.end());
    return out;
}

void Write(const fs::path& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
}

TEST(DngDistortionReport, EachFileGetsItsNameAndWhatItsWarpHolds)
{
    orquil::test::ScopedTempDir dir;
    struct ReportCase {
        const char* file;
        Bytes bytes;
        std::u16string text;
    };
    const Bytes radial = WarpList(-0.03, 0);
    // The length of `radial` serves for every list, since the coefficients do not change it. The
    // plain file carries the same warp under tag 256, where it is no opcode list. The cut file
    // declares 128 bytes at offset 26 but ends at 114.
    const std::vector<ReportCase> cases = {
        {"radial.dng", DngWith(radial, std::uint32_t(radial.size())), u"Has Radial = 1, Has Tangential = 0\n"},
        {"both.dng", DngWith(WarpList(0.01, 0.002), std::uint32_t(radial.size())),
         u"Has Radial = 1, Has Tangential = 1\n"},
        {"tangential.dng", DngWith(WarpList(0, 0.002), std::uint32_t(radial.size())),
         u"Has Radial = 0, Has Tangential = 1\n"},
        {"plain.dng", DngWith(radial, std::uint32_t(radial.size()), 256), u"Has Radial = 0, Has Tangential = 0"},
        {"photo.jpg", Bytes{0xFF, 0xD8, 0xFF, 0xD9}, u"Has Radial = 0, Has Tangential = 0"},
        {"cut.dng", DngWith(radial, std::uint32_t(radial.size()) + 40),
         u"The lens-distortion data of this file is damaged."},
    };
    std::vector<std::u16string> paths;
    for (const ReportCase& c : cases) {
        Write(dir.path() / c.file, c.bytes);
        paths.push_back((dir.path() / c.file).u16string());
    }
    // This path is never written, so it stands for a file that cannot be opened. It must still get
    // a row, the last one.
    paths.push_back((dir.path() / "gone.dng").u16string());
    const std::vector<DngDistortionRow> rows = MakeDngDistortionReport(paths);
    ASSERT_EQ(rows.size(), cases.size() + 1);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].file);
        // Rows come in the order of the paths and carry the bare file name, without its folder.
        EXPECT_EQ(rows[i].file, fs::path(cases[i].file).u16string());
        EXPECT_EQ(rows[i].text, cases[i].text);
    }
    EXPECT_EQ(rows.back().file, u"gone.dng");
    EXPECT_EQ(rows.back().text, u"The file could not be read.");
    // The report only reads: every file is as it was.
    for (const ReportCase& c : cases)
        EXPECT_EQ(fs::file_size(dir.path() / c.file), c.bytes.size());
}

TEST(DngDistortionReport, ARealDngWithoutAWarpSaysSo)
{
    const fs::path fixtures = orquil::test::FixturesDir();
    const fs::path dng = fixtures / "camera-metadata" / "DNG.dng";
    // Without the check for an empty folder the relative path would be looked up in the working
    // directory.
    if (fixtures.empty() || !fs::exists(dng))
        GTEST_SKIP() << "no DNG fixture";
    const std::vector<DngDistortionRow> rows = MakeDngDistortionReport({dng.u16string()});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].file, u"DNG.dng");
    EXPECT_EQ(rows[0].text, u"Has Radial = 0, Has Tangential = 0");
}

TEST(DngDistortionReport, TheRowsGoToTheProcessingLogUnderItsTitle)
{
    const std::vector<DngDistortionRow> rows = {
        {u"a.dng", u"Has Radial = 1, Has Tangential = 0\n"},
        {u"b.jpg", u"Has Radial = 0, Has Tangential = 0"},
    };
    CString title;
    std::vector<_LogItem> shown;
    // The shower is static and outlives this test, while the lambda refers to locals. It is
    // therefore taken out again before the first ASSERT that could leave the test early.
    CImageProcessingErrorLog::SetShower([&](QWidget*, const CString& t, const BatchLogRows& records) {
        title = t;
        for (const auto& record : records)
            shown.push_back(*record);
    });
    CImageProcessingErrorLog report(nullptr);
    AddDngDistortionRecords(report, rows);
    EXPECT_TRUE(report.ShowIfAny(CString(kDngDistortionTitle)));
    CImageProcessingErrorLog::SetShower({});
    EXPECT_EQ(title, CString(u"DNG Distortion Info"));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].file, CString(u"a.dng"));
    // The row's closing newline is gone in the record; the row without one arrives unchanged.
    EXPECT_EQ(shown[0].details, CString(u"Has Radial = 1, Has Tangential = 0"));
    EXPECT_EQ(shown[1].file, CString(u"b.jpg"));
    EXPECT_EQ(shown[1].details, CString(u"Has Radial = 0, Has Tangential = 0"));
}

} // namespace
