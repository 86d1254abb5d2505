// Catalogue information written into real files: a JPEG takes it in its own XMP, a RAW file in a
// sidecar beside it; files that cannot take it are left as they were and say why.

#include "manage/EmbedCatalogInfo.h"
#include "filemodel/CAsset.h"
#include "filemodel/CCategoryManager.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CKeywordManager.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/CMetadataLibWrapper.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;
using namespace orquil::embed;

constexpr int kRecordOnly = 3; // read mode: what the record holds

// Gives each test an empty picture folder and a data manager with a new catalogue in a second
// folder. The tests set information in an entry's record, call EmbedIntoFile, and read the result
// back with exiftool, so the check does not lean on the program's own XMP reader.
class EmbedIntoFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so no test meets the null m_data
        // this leaves behind.
        if (!HaveProgram("/usr/bin/convert") || !HaveProgram("/usr/bin/exiftool"))
            GTEST_SKIP() << "needs convert and exiftool";
        orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
        m_plugIns = std::make_unique<DecoderPlugIns>(RawPlugIn());
        m_data = std::make_unique<CDataManager>(orquil::text::Utf8ToUtf16((m_home.path() / "Catalog").string()),
                                                u"ORQVTAG", 0);
        // A new catalogue, made without asking: it binds the catalogue fields to their types.
        m_data->SetCatalogCreator([](const std::u16string&) { return 513; });
        // Comes after the creator is set, so that a catalogue that has to be made here finds it in
        // place.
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
    // Makes a 32 by 24 picture of one colour. ImageMagick takes the format from the extension, so
    // a name ending in .bmp gives a real BMP in spite of the method's name. The status starts at
    // -1, so a run that never sets it counts as failed.
    fs::path Jpeg(const char* name)
    {
        const fs::path path = m_dir.path() / name;
        int status = -1;
        RunProgram({"/usr/bin/convert", "-size", "32x24", "xc:teal", path.string()}, &status);
        EXPECT_EQ(status, 0);
        return path;
    }
    /// The entry of the file with a rating and a label set in its record, as the list sets them.
    DirEntryRefCountPtr Rated(const fs::path& path, int stars, const std::u16string& label)
    {
        DirEntryRefCountPtr entry = m_data->GetDirEntryFromPath(orquil::text::Utf8ToUtf16(path.string()), {});
        EXPECT_FALSE(entry.IsNull());
        // EXPECT does not stop the helper, and ASSERT cannot be used in a function that returns a
        // value, so the null entry has to be stepped around here.
        if (!entry.IsNull()) {
            entry->GetAsset()->SetRating(stars, kUpdateRecordOnly, false);
            entry->GetAsset()->SetLabel(label, kUpdateRecordOnly, false);
        }
        return entry;
    }
    // Reads one tag through exiftool; -s3 prints the bare value without its name. The line end is
    // cut so that values compare directly, and a tag the file does not have gives an empty string.
    static std::string Tag(const fs::path& path, const char* tag)
    {
        std::string out = RunProgram({"/usr/bin/exiftool", "-s3", std::string("-") + tag, path.string()});
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }
    // The whole file as bytes, for comparing before and after. Binary mode keeps it exact; a file
    // that cannot be opened gives an empty string.
    static std::string Bytes(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // Members are destroyed from the last to the first: the data manager goes before the plug-ins,
    // and both go before the folders that hold the catalogue and the pictures. Keep this order
    // when adding a member.
    ScopedTempDir m_home;
    ScopedTempDir m_dir;
    std::unique_ptr<DecoderPlugIns> m_plugIns;
    std::unique_ptr<CDataManager> m_data;
};

TEST_F(EmbedIntoFile, AJpegCarriesItsRatingAndLabelInItsOwnXmp)
{
    const fs::path path = Jpeg("beach.jpg");

    const DirEntryRefCountPtr entry = Rated(path, 4, u"Red");
    // The second argument allows a sidecar, the third limits the write to entries that wait for
    // one. Sidecars are allowed here on purpose: the JPEG must still take the values itself.
    ASSERT_EQ(orquil::embed::EmbedIntoFile(entry, true, false), kEmbedWritten);
    EXPECT_EQ(Tag(path, "XMP:Rating"), "4");
    EXPECT_EQ(Tag(path, "XMP:Label"), "Red");
    EXPECT_FALSE(fs::exists(path.string() + ".xmp")) << "a JPEG needs no sidecar";
    // Starts as true, so the expected false can come only from the call.
    bool pending = true;
    entry->GetAsset()->IsEmbedPending(pending, kRecordOnly);
    EXPECT_FALSE(pending) << "a written file waits for nothing more";
    EXPECT_EQ(Tag(path, "File:ImageWidth"), "32") << "the picture is whole";
}

TEST_F(EmbedIntoFile, ANameThatIsNotUtf8TakesItAsWell)
{
    // A Latin-1 name: its path holds escapes that the standard library's conversions refuse.
    const fs::path path = Jpeg("caf\xE9 terrace.jpg");
    // Rated is not used here because it converts the path with the plain Utf8ToUtf16. The byte E9
    // followed by a space is not valid UTF-8, and the lossless conversion keeps it in a form that
    // leads back to the same file name.
    DirEntryRefCountPtr entry = m_data->GetDirEntryFromPath(orquil::text::Utf8ToUtf16Lossless(path.string()), {});
    ASSERT_FALSE(entry.IsNull());
    entry->GetAsset()->SetRating(2, kUpdateRecordOnly, false);
    entry->GetAsset()->SetLabel(u"Blue", kUpdateRecordOnly, false);
    ASSERT_EQ(orquil::embed::EmbedIntoFile(entry, true, false), kEmbedWritten);
    EXPECT_EQ(Tag(path, "XMP:Rating"), "2");
    EXPECT_EQ(Tag(path, "XMP:Label"), "Blue");
    EXPECT_TRUE(fs::exists(path)) << "the file keeps its name";
}

TEST_F(EmbedIntoFile, TheCatalogueNamesTheFilesStillWaitingUntilTheyAreWritten)
{
    // The volume brings its own data manager, and the entries here come from that one, not from
    // the fixture's m_data. The pictures must lie below the volume's folder.
    TestCatalogVolume volume(m_home.path());
    CDataManager& data = volume.Manager();
    CCatalogAccess* catalogue = data.GetCatalogGateway();
    ASSERT_NE(catalogue, nullptr);
    const fs::path pictures = m_home.path() / "volume" / "pics";
    fs::create_directories(pictures);
    std::vector<DirEntryRefCountPtr> entries;
    for (const char* name : {"first.jpg", "second.jpg", "written.jpg"}) {
        fs::copy_file(Jpeg(name), pictures / name);
        // Catalogued as a browse catalogues it: its folder first.
        DirEntryRefCountPtr folder = data.GetDirEntryFromPath(orquil::text::Utf8ToUtf16(pictures.string()), {});
        ASSERT_FALSE(folder.IsNull());
        std::int64_t folderId = 0;
        ASSERT_TRUE(folder->EnsureFolderCatalogID(folderId, true));
        DirEntryRefCountPtr entry =
            data.GetDirEntryFromPath(orquil::text::Utf8ToUtf16((pictures / name).string()), folder);
        ASSERT_FALSE(entry.IsNull()) << name;
        // The waiting list is compared by asset id further down, so each picture needs a non-zero
        // id first.
        ASSERT_NE(entry->GetAsset()->GetAssetID(2), 0) << name;
        entry->GetAsset()->SetRating(3, kUpdateStore, false);
        entries.push_back(entry);
    }
    const auto idOf = [](const DirEntryRefCountPtr& entry) { return entry->GetAsset()->GetAssetID(0); };
    // All three flags are set outright, so the result does not depend on what setting the rating
    // did to them. The third picture is catalogued and rated like the others and differs only in
    // not waiting.
    entries[0]->GetAsset()->SetEmbedPending(true);
    entries[1]->GetAsset()->SetEmbedPending(true);
    entries[2]->GetAsset()->SetEmbedPending(false);

    std::vector<std::int64_t> waiting;
    ASSERT_TRUE(catalogue->GetEmbedPendingAssets(waiting));
    // Both sides are sorted, so the test asks nothing about the order in which the catalogue names
    // the files.
    std::sort(waiting.begin(), waiting.end());
    std::vector<std::int64_t> expected{idOf(entries[0]), idOf(entries[1])};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(waiting, expected);

    entries[0]->GetAsset()->SetEmbedPending(false);
    // The vector still holds the two ids of the first call. The comparison with a single id
    // therefore also demands that the call replaces the contents instead of adding to them.
    ASSERT_TRUE(catalogue->GetEmbedPendingAssets(waiting));
    EXPECT_EQ(waiting, std::vector<std::int64_t>{idOf(entries[1])}) << "a written file waits no more";
}

// Keywords and a category assigned as the list's commands assign them wait in the catalogue; the
// write of what waits puts them into the file's XMP, in the program's own properties.
TEST_F(EmbedIntoFile, AssignedKeywordsAndCategoriesReachTheFilesOwnXmp)
{
    TestCatalogVolume volume(m_home.path());
    CDataManager& data = volume.Manager();
    const fs::path pictures = m_home.path() / "volume" / "pics";
    fs::create_directories(pictures);
    const fs::path path = pictures / "beach.jpg";
    fs::copy_file(Jpeg("beach.jpg"), path);
    DirEntryRefCountPtr folder = data.GetDirEntryFromPath(orquil::text::Utf8ToUtf16(pictures.string()), {});
    ASSERT_FALSE(folder.IsNull());
    std::int64_t folderId = 0;
    // The folder gets its catalogue id before the picture is looked up with that folder as its
    // parent, and the picture's own id is then asked for below.
    ASSERT_TRUE(folder->EnsureFolderCatalogID(folderId, true));
    const DirEntryRefCountPtr entry = data.GetDirEntryFromPath(orquil::text::Utf8ToUtf16(path.string()), folder);
    ASSERT_FALSE(entry.IsNull());
    ASSERT_NE(entry->GetAsset()->GetAssetID(2), 0);

    CKeywordManager* keywords = data.GetKeywordManager();
    CCategoryManager* categories = data.GetCategoryManager();
    ASSERT_TRUE(keywords && categories);
    std::int64_t beach = 0;
    std::int64_t family = 0;
    ASSERT_TRUE(keywords->FindOrAddKeywordPath(u"Beach", beach, nullptr));
    ASSERT_TRUE(keywords->FindOrAddKeywordPath(u"Family", family, nullptr));
    std::int64_t root = 0;
    std::int64_t holidays = 0;
    std::uint32_t attributes = 0;
    ASSERT_TRUE(categories->AddCategory(nullptr, u"Holidays", 0, root, holidays, attributes));
    const EntryList list{entry};
    // No SetEmbedPending is called in this test. The write further down takes only what waits, so
    // it can succeed only if these assignments have marked the entry.
    ASSERT_TRUE(keywords->AssignKeywordToEntries(beach, list, nullptr));
    ASSERT_TRUE(keywords->AssignKeywordToEntries(family, list, nullptr));
    ASSERT_NE(holidays, 0);
    ASSERT_TRUE(categories->AddEntriesToCategory(holidays, list, nullptr));

    // As the whole catalogue's write takes it: only because it waits.
    ASSERT_EQ(orquil::embed::EmbedIntoFile(entry, false, true), kEmbedWritten);
    // -sep joins the list's items with a bar, so one comparison checks their number, their order
    // and their text. RunProgram is called directly, without Tag's trimming, which is why the
    // expected text ends in a newline.
    const std::string keywordText =
        RunProgram({"/usr/bin/exiftool", "-s3", "-sep", "|", "-XMP-orquil:Keywords", path.string()});
    EXPECT_EQ(keywordText, "Beach|Family\n") << RunProgram({"/usr/bin/exiftool", "-a", "-G1", "-s", path.string()});
    // The property holds markup around the name. Looking for this fragment alone checks the name
    // and its assigned mark without fixing the rest of the structure.
    EXPECT_NE(Tag(path, "XMP-orquil:Categories").find("Assigned=\"1\">Holidays<"), std::string::npos)
        << Tag(path, "XMP-orquil:Categories");
    bool pending = true;
    entry->GetAsset()->IsEmbedPending(pending, kRecordOnly);
    EXPECT_FALSE(pending);
}

TEST_F(EmbedIntoFile, FilesThatCannotTakeItStayAsTheyWere)
{
    // Sidecars are allowed in both cases, so neither refusal comes from a missing permission to
    // write one: the locked JPEG is turned down for its mode, the XMP file for being a sidecar
    // itself.
    const struct {
        const char* name;
        bool readOnly;
        bool sidecars;
        int status;
    } cases[] = {
        {"locked.jpg", true, true, kEmbedFileReadOnly},
        {"sidecar.xmp", false, true, kEmbedSkipped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path path = m_dir.path() / c.name;
        if (fs::path(c.name).extension() == ".jpg")
            path = Jpeg(c.name);
        else
            std::ofstream(path) << "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
        // Taken before the rating and label are set, so the comparison covers those calls as well
        // as the embedding.
        const std::string before = Bytes(path);
        if (c.readOnly)
            ::chmod(path.c_str(), 0444);
        const DirEntryRefCountPtr entry = Rated(path, 2, u"Blue");
        EXPECT_EQ(orquil::embed::EmbedIntoFile(entry, c.sidecars, false), c.status);
        // The write permission is given back after this check, so that each round leaves an
        // ordinary file behind.
        EXPECT_EQ(Bytes(path), before) << "the file is untouched";
        ::chmod(path.c_str(), 0644);
    }
    EXPECT_FALSE(EmbedStatusText(kEmbedFileReadOnly).empty()) << "every failure has its reason";
}

// A picture whose format holds no XMP takes the information in a sidecar beside it when sidecars
// are asked for, and stays as it was, saying why, when they are not.
TEST_F(EmbedIntoFile, AFormatWithoutRoomGetsASidecarOnlyWhenAskedFor)
{
    for (const bool sidecars : {false, true}) {
        SCOPED_TRACE(sidecars);
        // Each round has its own file name, so the round with sidecars starts from a fresh picture
        // and an unrated record.
        const fs::path path = Jpeg(sidecars ? "with.bmp" : "without.bmp");
        // Here the sidecar's name is the full file name with .xmp added, as in with.bmp.xmp. For a
        // RAW file the extension is replaced instead: DSC_0042.NEF goes with DSC_0042.xmp.
        const fs::path sidecar = path.string() + ".xmp";
        const std::string before = Bytes(path);
        const DirEntryRefCountPtr entry = Rated(path, 4, u"Blue");
        // The two rounds differ only in the permission: without it the answer is kEmbedNoPlace and
        // no sidecar appears, with it the same kind of file counts as written.
        EXPECT_EQ(orquil::embed::EmbedIntoFile(entry, sidecars, false), sidecars ? kEmbedWritten : kEmbedNoPlace);
        EXPECT_EQ(Bytes(path), before) << "the picture itself is untouched";
        EXPECT_EQ(fs::exists(sidecar), sidecars);
        if (sidecars)
            EXPECT_EQ(Tag(sidecar, "XMP:Rating"), "4");
    }
}

TEST_F(EmbedIntoFile, ARawFileKeepsItsBytesAndGetsASidecar)
{
#ifndef ID_DCRAW_PLUGIN_PATH
    GTEST_SKIP() << "no RAW decoder in the build";
#else
    const fs::path sample = FixturesDir() / "camera-metadata" / "Nikon.nef";
    // FixturesDir may be empty, and the relative path would then be searched for in the working
    // directory.
    if (FixturesDir().empty() || !fs::exists(sample))
        GTEST_SKIP() << "no RAW sample";
    const fs::path path = m_dir.path() / "DSC_0042.NEF";
    fs::copy_file(sample, path);
    // Read once ahead of both attempts, so the comparison after the second one also covers the
    // refused first one.
    const std::string before = Bytes(path);
    // The refusal comes first, while no sidecar exists yet; in the other order the check that none
    // was made could not hold.
    EXPECT_EQ(orquil::embed::EmbedIntoFile(Rated(path, 5, u"Green"), false, false), kEmbedNoPlace)
        << "no sidecar may be written";
    EXPECT_FALSE(fs::exists(m_dir.path() / "DSC_0042.xmp"));
    ASSERT_EQ(orquil::embed::EmbedIntoFile(Rated(path, 5, u"Green"), true, false), kEmbedWritten);
    EXPECT_EQ(Bytes(path), before) << "the RAW file itself is never rewritten";
    const fs::path sidecar = m_dir.path() / "DSC_0042.xmp";
    ASSERT_TRUE(fs::exists(sidecar));
    EXPECT_EQ(Tag(sidecar, "XMP:Rating"), "5");
    EXPECT_EQ(Tag(sidecar, "XMP:Label"), "Green");
#endif
}

} // namespace
} // namespace orquil::test
