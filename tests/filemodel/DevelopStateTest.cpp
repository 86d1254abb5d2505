// Develop settings of assets: sidecar names, where settings are written and read back (the
// item's own sidecar, the kept original's sidecar), the record left as it was after a failed
// write, and the developed size recorded in the settings text.

#include "FakeEntryServices.h"
#include "core/CParameterText.h"
#include "filemodel/CAsset.h"
#include "imaging/CDIBFactory.h"
#include "imaging/develop/ApplyDevelopProcessing.h"
#include "imaging/DevelopSettingsText.h"
#include "imageio/CFileSystemDataManager.h"
#include "imageio/COriginalsController.h"
#include "metadata/XmpNamespaces.h"
#include "platform/base/Text.h"
#include "platform/dng/dng_xmp_sdk.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

// Saves develop settings through an asset, then looks at the disk, at the in-memory record and at
// what a fresh reader gets back. The base fixture supplies a temporary folder, a fake data manager
// and a helper that reads the packet in a sidecar; the derived fixture adds a JPEG with a kept
// original. Tests that must prove that only the disk carries the settings use a child process or a
// new manager. A further group applies settings texts to a picture reported as 640 x 480 and
// compares the size written into the text with the size of a real render.
constexpr char16_t kCropSettings[] = u"<command><name>Develop</name><parameters>\n"
                                     u"\t\t<int id=\"Crop.Active\">1</int>\n"
                                     u"\t\t<float id=\"Crop.Left\">0.1</float>\n"
                                     u"\t\t<float id=\"Crop.Right\">0.6</float>\n"
                                     u"\t\t<float id=\"Crop.Top\">0</float>\n"
                                     u"\t\t<float id=\"Crop.Bottom\">0.5</float>\n"
                                     u"</parameters></command>";

class DevelopState : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The packets built and read here address properties through the orquil prefix, so the
        // namespaces are registered before any test touches one.
        RegisterXmpNamespaces();
        // One test continues in a child process that has dropped its privileges, and that process
        // must still be able to enter this folder.
        fs::permissions(m_dir.path(), fs::perms::all, fs::perm_options::add);
        m_folder = m_manager.Folder(U16(m_dir.path()));
    }

    DirEntryRefCountPtr File(const std::string& name, const std::string& bytes = "x")
    {
        // The file is on disk before its entry is requested. The default content is no picture at
        // all, so nothing here depends on decoding it.
        WriteFile(m_dir.path() / name, bytes);
        return m_manager.Child(m_folder, orquil::text::Utf8ToUtf16(name));
    }

    /// The program's develop properties in a packet file: (dpp as x-default, rawrppused, others present).
    struct PacketFacts {
        std::string dpp;
        bool dppIsAlt = false;
        std::string used;
        std::vector<std::string> others;
    };
    static PacketFacts Facts(const fs::path& sidecar)
    {
        PacketFacts facts;
        dng_xmp_sdk packet;
        EXPECT_TRUE(packet.Parse(ReadFile(sidecar)));
        // The return value tells whether the property has the localized form; the text itself goes
        // into dpp.
        facts.dppIsAlt = packet.GetLocalizedText(XMP_NS_ORQUIL, "orquil:dpp", facts.dpp);
        packet.GetProperty(XMP_NS_ORQUIL, "orquil:rawrppused", facts.used);
        // These properties are only tested for presence, so a test can require that saving wrote
        // none of them and can name the first one found.
        for (const char* other : {"orquil:rpp", "orquil:image_edited", "orquil:caption", "orquil:rating",
                                  "orquil:author", "orquil:notes", "orquil:tagged", "orquil:keywords"})
            if (packet.Exists(XMP_NS_ORQUIL, other))
                facts.others.push_back(other);
        return facts;
    }

    // Members are destroyed in reverse order, so the folder on disk outlives the manager and the
    // entries that refer to files in it.
    ScopedTempDir m_dir;
    FakeDataManager m_manager;
    DirEntryRefCountPtr m_folder;
};

TEST_F(DevelopState, SidecarNamesFollowTheKindOfFile)
{
    // File names on common Linux file systems end at 255 bytes, so this file can be created but
    // its sidecar cannot.
    const std::string longName = std::string(250, 'a') + ".jpg"; // 254 bytes; its sidecar would need 258
    // A camera RAW extension is replaced by .xmp, while other extensions stay and .xmp is
    // appended. A packet file is its own sidecar, and a name without an extension simply gains
    // one.
    const struct {
        std::string name;
        std::string sidecar; // empty: no sidecar can be named
    } cases[] = {
        {"photo.CR2", "photo.xmp"}, {"photo.jpg", "photo.jpg.xmp"}, {"photo.xmp", "photo.xmp"},
        {"photo", "photo.xmp"},     {longName, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 20));
        const DirEntryRefCountPtr entry = File(c.name);
        const std::u16string sidecar = entry->GetAsset()->GetXmpSidecarPath();
        if (c.sidecar.empty()) {
            EXPECT_TRUE(sidecar.empty()) << "the item's own path must never stand for its sidecar";
        } else {
            EXPECT_EQ(sidecar, U16(m_dir.path() / c.sidecar));
        }
        EXPECT_EQ(entry->GetAsset()->IsXmpFile(), c.name == "photo.xmp");
    }
}

TEST_F(DevelopState, WithoutADataManagerTheSidecarIsLookedForWhereTheSettingsAreWritten)
{
    // An asset on its own (a file opened outside any catalogue) still knows a camera RAW file by
    // its extension, so it finds the sidecar its develop settings were stored in. A file written
    // in its own format keeps its settings with its kept original instead.
    const struct {
        std::string name;
        std::string sidecar;
        bool settingsBeside;
    } cases[] = {{"IMG.dng", "IMG.xmp", true}, {"DSC.NEF", "DSC.xmp", true}, {"IMG.jpg", "IMG.jpg.xmp", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = m_dir.path() / c.name;
        WriteFile(file, "x");
        // With empty entries and a null pointer in place of the manager, the asset has little more
        // than its path to decide from.
        auto asset = std::make_shared<CAsset>(U16(file), DirEntryRefCountPtr(), DirEntryRefCountPtr(), nullptr, false, false);
        EXPECT_EQ(asset->GetXmpSidecarPath(), U16(m_dir.path() / c.sidecar));
        if (!c.settingsBeside)
            continue;
        // The same asset is asked before and after the sidecar is written, so its answer must
        // follow the disk; a remembered "no" would fail the second check.
        EXPECT_FALSE(asset->HasXmpSidecar(true));
        ASSERT_TRUE(StoreDevelopSettingsInXmp(U16(file), kCropSettings));
        EXPECT_TRUE(asset->HasXmpSidecar(true));
    }
}

TEST_F(DevelopState, RawSettingsGoToTheSidecarAsTwoPropertiesOnly)
{
    const DirEntryRefCountPtr raw = File("photo.CR2");
    // The text holds no crop or rotation, so no developed size is added to it and the packet can
    // be compared with it exactly, line break included.
    ASSERT_TRUE(raw->GetAsset()->SaveDevelopSettings(u"<parameters>\n</parameters>", raw, nullptr, false));
    const fs::path sidecar = m_dir.path() / "photo.xmp";
    ASSERT_TRUE(fs::exists(sidecar));
    EXPECT_FALSE(fs::exists(m_dir.path() / "photo.CR2.xmp"));
    const PacketFacts facts = Facts(sidecar);
    EXPECT_TRUE(facts.dppIsAlt);
    EXPECT_EQ(facts.dpp, "<parameters>\n</parameters>");
    EXPECT_EQ(facts.used, "False");
    EXPECT_TRUE(facts.others.empty()) << facts.others.front();
    EXPECT_EQ(ReadFile(m_dir.path() / "photo.CR2"), "x") << "a RAW file is never rewritten";

    // The checks above need no outside tool and have already run. Only the cross-check with a
    // second reader is skipped where exiftool is absent.
    if (!HaveProgram("/usr/bin/exiftool"))
        GTEST_SKIP() << "exiftool is not installed";
    const std::string shown = RunProgram({"/usr/bin/exiftool", "-s", "-XMP-orquil:all", sidecar.string()});
    EXPECT_NE(shown.find("Dpp"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Rawrppused"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Image_edited"), std::string::npos) << shown;
}

TEST_F(DevelopState, AFailedWriteLeavesTheRecordAsItWas)
{
    // A sidecar that is not XMP is kept rather than replaced, so the write fails.
    for (const bool wasLoaded : {false, true}) {
        SCOPED_TRACE(wasLoaded);
        const DirEntryRefCountPtr raw = File(wasLoaded ? "loaded.CR2" : "fresh.CR2");
        const fs::path sidecar = m_dir.path() / (wasLoaded ? "loaded.xmp" : "fresh.xmp");
        WriteFile(sidecar, "not xmp at all");
        // The second pass gives the record older settings that are marked as loaded, so the test
        // can tell a restored record from one that was merely cleared. The change is made between
        // LockRecord and UnlockRecord.
        if (wasLoaded) {
            AssetRecord* record = raw->GetAsset()->LockRecord();
            record->RPP = u"old";
            record->MarkLoaded(kFieldRpp);
            raw->GetAsset()->UnlockRecord();
        }
        EXPECT_FALSE(raw->GetAsset()->SaveDevelopSettings(kCropSettings, raw, nullptr, false));
        const AssetRecord after = raw->GetAsset()->GetRecord();
        EXPECT_EQ(after.RPP, wasLoaded ? u"old" : u"");
        EXPECT_EQ(after.IsLoaded(kFieldRpp), wasLoaded);
        // The bit for changed settings must be clear too, or the record would still report a
        // change that the failed write did not keep.
        EXPECT_EQ(after.changedMask & kFieldRpp, 0u);
        EXPECT_EQ(ReadFile(sidecar), "not xmp at all");
    }
}

TEST_F(DevelopState, SavedSettingsComeBackInAnotherProcess)
{
    const std::u16string settings = u"<parameters>\n\t\t<int id=\"Exposure.Active\">1</int>\n</parameters>";
    const fs::path folder = m_dir.path();
    // The file is written directly, not through File(), so the manager in this process has no
    // entry for it before the child has saved.
    WriteFile(folder / "photo.CR2", "x");
    // Whatever the child holds in memory ends with it, and both managers have their catalogue
    // closed, so the sidecar is the only way the settings can travel.
    const int saved = RunInChild([&] {
        FakeDataManager manager;
        manager.catalogOpen = false;
        DirEntryRefCountPtr entry = manager.Child(manager.Folder(U16(folder)), u"photo.CR2");
        // The result travels as the exit code, because a failed expectation inside the child would
        // not be counted in the parent.
        return entry->GetAsset()->SaveDevelopSettings(settings, entry, nullptr, false) ? 0 : 1;
    });
    ASSERT_EQ(saved, 0);
    m_manager.catalogOpen = false;
    const DirEntryRefCountPtr entry = m_manager.Child(m_folder, u"photo.CR2");
    std::u16string text;
    ASSERT_TRUE(entry->GetAsset()->GetDevelopSettings(text, kReadFileOnly, 0));
    EXPECT_EQ(text, settings);
    bool developed = false;
    EXPECT_TRUE(entry->GetAsset()->IsDeveloped(developed, kReadFileOnly, false));
    EXPECT_TRUE(developed);
}

TEST_F(DevelopState, OlderSidecarsAreReadThroughTheLegacyProperty)
{
    const DirEntryRefCountPtr raw = File("old.CR2");
    dng_xmp_sdk packet;
    // Only the older property is set, so the read can succeed only by falling back to it when
    // orquil:dpp is absent.
    packet.SetProperty(XMP_NS_ORQUIL, "orquil:rpp", "<parameters/>");
    WriteFile(m_dir.path() / "old.xmp", packet.Serialize());
    std::u16string text;
    ASSERT_TRUE(raw->GetAsset()->GetDevelopSettings(text, kReadFileOnly, 0));
    EXPECT_EQ(text, u"<parameters/>");
}

// Adds a JPEG and a copy of it in the originals folder, the place where settings of a format the
// program can write are kept.
class WritableFormatDevelop : public DevelopState {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because File() needs the folder entry it creates.
        DevelopState::SetUp();
        m_jpeg = File("photo.jpg");
        // The folder is taken from the function that names it, so these tests do not fix its name
        // themselves.
        const fs::path originals = fs::path(orquil::text::Utf16ToUtf8(GetOriginalsFolderPath(U16(m_dir.path() / "photo.jpg"))));
        fs::create_directories(originals);
        WriteFile(originals / "photo.jpg", "original");
        m_originals = originals;
    }

    DirEntryRefCountPtr m_jpeg;
    fs::path m_originals;
};

TEST_F(WritableFormatDevelop, SettingsLiveInTheKeptOriginalsSidecar)
{
    ASSERT_TRUE(m_jpeg->GetAsset()->SaveDevelopSettings(kCropSettings, m_jpeg, nullptr, false));
    const fs::path sidecar = m_originals / "photo.jpg.xmp";
    ASSERT_TRUE(fs::exists(sidecar));
    EXPECT_FALSE(fs::exists(m_dir.path() / "photo.jpg.xmp"));
    dng_xmp_sdk packet;
    ASSERT_TRUE(packet.Parse(ReadFile(sidecar)));
    std::string edited;
    // Unlike a RAW file's sidecar, this one does carry image_edited, and its value is the word
    // False.
    EXPECT_TRUE(packet.GetProperty(XMP_NS_ORQUIL, "orquil:image_edited", edited));
    EXPECT_EQ(edited, "False");
    bool developed = false;
    EXPECT_TRUE(m_jpeg->GetAsset()->IsDeveloped(developed, kReadFileOnly, false));
    EXPECT_TRUE(developed);
    std::u16string kept;
    EXPECT_TRUE(m_jpeg->GetAsset()->GetOriginalDevelopSettings(kept));
    EXPECT_EQ(kept, kCropSettings) << "a writable format records no developed size of its own";

    // An empty text means that the settings are removed: the sidecar disappears and the record
    // changes to not developed.
    ASSERT_TRUE(m_jpeg->GetAsset()->SaveDevelopSettings(u"", m_jpeg, nullptr, false));
    EXPECT_FALSE(fs::exists(sidecar));
    EXPECT_EQ(m_jpeg->GetAsset()->GetRecord().DEVELOPED, kTriNo);
}

TEST_F(WritableFormatDevelop, ASidecarThatCannotBeDeletedAnswersZero)
{
    ASSERT_TRUE(m_jpeg->GetAsset()->SaveDevelopSettings(kCropSettings, m_jpeg, nullptr, false));
    const fs::path folder = m_dir.path();
    // Deleting a file needs write permission on its folder, not on the file, so taking that away
    // from the originals folder makes the removal fail.
    fs::permissions(m_originals, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const int outcome = RunInChild([&] {
        // Root ignores permission bits, so the child must first become an ordinary user. Code 77
        // reports that it could not, and the test is then skipped.
        if (!DropPrivileges())
            return 77;
        FakeDataManager manager;
        DirEntryRefCountPtr entry = manager.Child(manager.Folder(U16(folder)), u"photo.jpg");
        AssetRecord* record = entry->GetAsset()->LockRecord();
        // The record starts as developed, so a failed removal that had already switched it to "no"
        // would be noticed.
        record->DEVELOPED = kTriYes;
        entry->GetAsset()->UnlockRecord();
        const bool saved = entry->GetAsset()->SaveDevelopSettings(u"", entry, nullptr, false);
        if (saved)
            return 1;
        // Exit code 1 means that the save claimed success, and 2 that it failed but still changed
        // the record.
        return entry->GetAsset()->GetRecord().DEVELOPED == kTriYes ? 0 : 2;
    });
    // Write permission returns before the skip and the checks below, either of which may end the
    // test, so that the temporary folder can be emptied.
    fs::permissions(m_originals, fs::perms::owner_all, fs::perm_options::add);
    if (outcome == 77)
        GTEST_SKIP() << "cannot run without privileges here";
    EXPECT_EQ(outcome, 0);
    EXPECT_TRUE(fs::exists(m_originals / "photo.jpg.xmp"));
}

TEST_F(WritableFormatDevelop, CleanUpRemovesTheSidecarOfAVanishedOriginal)
{
    ASSERT_TRUE(m_jpeg->GetAsset()->SaveDevelopSettings(kCropSettings, m_jpeg, nullptr, false));
    fs::remove(m_originals / "photo.jpg");
    // Starting from true shows that the call really writes its answer. Its return value only says
    // that an answer was found, and here that answer is no.
    bool developed = true;
    EXPECT_TRUE(m_jpeg->GetAsset()->IsDeveloped(developed, kReadFileOnly, false));
    EXPECT_FALSE(developed);
    EXPECT_TRUE(fs::exists(m_originals / "photo.jpg.xmp")) << "without clean-up the orphan stays";
    // The last argument asks for clean-up, and this call is the one that deletes the orphaned
    // sidecar.
    EXPECT_TRUE(m_jpeg->GetAsset()->IsDeveloped(developed, kReadCatalogThenFile, true));
    EXPECT_FALSE(developed);
    EXPECT_FALSE(fs::exists(m_originals / "photo.jpg.xmp"));
}

// The developed size recorded in the settings text.

int CountOf(const std::u16string& text, std::u16string_view what)
{
    int count = 0;
    // The search resumes one unit after the start of a match, not after its end, so overlapping
    // matches count as well: "aa" occurs twice in "aaa".
    for (std::size_t at = text.find(what); at != std::u16string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

TEST_F(DevelopState, CropAndRotationRecordTheDevelopedPicturesSize)
{
    const DirEntryRefCountPtr raw = File("size.CR2"); // the fake decoder reports 640 x 480
    auto settings = [](const char16_t* body) {
        return u"<command><name>Develop</name><parameters>\n" + std::u16string(body) + u"</parameters></command>";
    };
    // Straightening truncates its bounding box (713.6 x 583.8 here), and perspective changes the
    // size as well: the size recorded is the picture the develop makes of the same settings.
    const struct {
        // The crop keeps 0.6 - 0.1 of 640 and 0.5 of 480, giving 320 x 240; a quarter turn swaps
        // the sides. At 10 degrees the width is 640 cos 10 + 480 sin 10, or 713.6, and the height
        // is 640 sin 10 + 480 cos 10, or 583.8. A width of 0 means that no fixed size is expected
        // and only the render decides.
        std::u16string settings;
        int width;
        int height;
    } cases[] = {
        {kCropSettings, 320, 240},
        {settings(u"\t\t<int id=\"Rotation.Active\">1</int>\n\t\t<int id=\"Rotation.Rotate90\">1</int>\n"), 480,
         640},
        {settings(u"\t\t<int id=\"Rotation.Active\">1</int>\n\t\t<float id=\"Rotation.StraightenAngle\">10</float>\n"),
         713, 583},
        {settings(u"\t\t<int id=\"Rotation.Active\">1</int>\n\t\t<int id=\"Perspective.Active\">1</int>\n"
                  u"\t\t<int id=\"Perspective.Vertical\">40</int>\n"),
         0, 0},
    };
    // The factory instance has to exist before Acquire() is called in the loop.
    CDIBFactory::CreateInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(orquil::text::Utf16ToUtf8(c.settings));
        std::u16string text = c.settings;
        // Applying twice must give the same text as once: the second pass meets the size stored by
        // the first and has to replace it, which the counts of 1 confirm.
        raw->GetAsset()->ApplyDevelopSettingsText(text);
        raw->GetAsset()->ApplyDevelopSettingsText(text);
        EXPECT_EQ(CountOf(text, u"CroppedRotatedWidth"), 1) << orquil::text::Utf16ToUtf8(text);
        EXPECT_EQ(CountOf(text, u"CroppedRotatedHeight"), 1);
        // The image document reads the developed size through the same reader.
        int width = 0, height = 0;
        EXPECT_TRUE(CParameterText(text.c_str()).GetCroppedRotatedSize(width, height));
        if (c.width != 0) {
            EXPECT_EQ(width, c.width);
            EXPECT_EQ(height, c.height);
        }
        DevelopRenderArguments arguments;
        // The render gets the settings as they were before a size was recorded, so it cannot
        // simply repeat the recorded numbers. The pointer borrows from the case, which outlives
        // the call.
        arguments.settingsText = c.settings.c_str();
        const CDIBPtr developed = ApplyDevelopProcessing(CDIBFactory::Acquire()->GetDIB(640, 480, 24), arguments);
        ASSERT_TRUE(developed.IsValid());
        EXPECT_EQ(width, developed->GetWidth());
        EXPECT_EQ(height, developed->GetHeight());
        if (c.width == 0)
            EXPECT_NE(std::pair(width, height), std::pair(640, 480)) << "perspective changes the size";
    }
}

TEST_F(DevelopState, SettingsWithoutGeometryStayByteForByteAndOpenNothing)
{
    const DirEntryRefCountPtr raw = File("plain.CR2");
    // The counter is compared with its value before the loop, so picture reads made while the
    // entry was set up do not matter.
    const int readsBefore = m_manager.formatHost.imageReads;
    for (const std::u16string input : {u"<parameters>\n\t\t<int id=\"Crop.Active\">0</int>\n</parameters>", u""}) {
        std::u16string text = input;
        raw->GetAsset()->ApplyDevelopSettingsText(text);
        EXPECT_EQ(text, input);
    }
    EXPECT_EQ(m_manager.formatHost.imageReads, readsBefore);
    // Texts cut short get no new element, whatever the parser made of them.
    for (const std::u16string input : {u"<parameters>\n\t\t<int id=\"Crop.Active\">1</int>\n",
                                       u"<parameters><int id=\"Crop.Active\">1</int></parameters"}) {
        // The first text lacks its closing tag and the second only the final bracket. Both have an
        // active crop, so a complete text would have gained a size.
        std::u16string text = input;
        raw->GetAsset()->ApplyDevelopSettingsText(text);
        EXPECT_EQ(text, input);
    }
}

TEST_F(DevelopState, AStoredSizeIsReplacedWhereItStands)
{
    const DirEntryRefCountPtr raw = File("root.CR2");
    // Crop.Left is missing and counts as 0, so the width is 0.5 of 640, which is 320. The stored 7
    // must give way to it in the same element.
    std::u16string text = u"<command><parameters><int id=\"Crop.Active\">1</int><float id=\"Crop.Right\">0.5</float>"
                          u"<int id=\"CroppedRotatedWidth\">7</int></parameters></command>";
    raw->GetAsset()->ApplyDevelopSettingsText(text);
    EXPECT_NE(text.find(u"<int id=\"CroppedRotatedWidth\">320</int>"), std::u16string::npos)
        << orquil::text::Utf16ToUtf8(text);
    EXPECT_EQ(CountOf(text, u"CroppedRotatedWidth"), 1);
}

TEST_F(DevelopState, AHugeTokenOrGarbageParsesWithoutHarm)
{
    CDevelopParams params(0);
    DevelopGroupMask groups;
    // Ten thousand nines fit no integer type. The parse must still succeed, because one absurd
    // value does not make the whole text unusable.
    const std::u16string huge = u"<parameters><int id=\"Rotation.Rotate90\">" + std::u16string(10000, u'9') +
                                u"</int></parameters>";
    EXPECT_TRUE(ParseDevelopSettingsGroups(huge, params, groups));
    // The result is deliberately not checked: garbage may be refused or accepted, as long as the
    // call returns.
    ParseDevelopSettingsGroups(u"<<<>>>", params, groups);
    // A crop that ends before it starts records the picture's own size rather than none.
    const DirEntryRefCountPtr raw = File("garbage.CR2");
    std::u16string text = u"<command><name>Develop</name><parameters>\n\t\t<int id=\"Crop.Active\">1</int>\n"
                          u"\t\t<float id=\"Crop.Left\">5</float>\n\t\t<float id=\"Crop.Right\">-5</float>\n"
                          u"</parameters></command>";
    raw->GetAsset()->ApplyDevelopSettingsText(text);
    int width = 0, height = 0;
    EXPECT_TRUE(CParameterText(text.c_str()).GetCroppedRotatedSize(width, height)) << orquil::text::Utf16ToUtf8(text);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
}

} // namespace
} // namespace orquil::test

#include "imageio/CFileSystemDataManager.h"

namespace orquil::test {
namespace {

TEST_F(DevelopState, TheSaversFileSystemEntriesKeepSettingsInXmp)
{
    WriteFile(m_dir.path() / "shot.CR2", "x");
    {
        // The block ends this manager's life before the sidecar is checked, so the later read
        // cannot be answered from its memory.
        CFileSystemDataManager manager;
        SaverEntryPtr entry = manager.GetDirEntryFromPath(U16(m_dir.path() / "shot.CR2"));
        // The setter answers with a number, and 1 stands for success.
        ASSERT_EQ(entry->SetDevelopSettings(u"<parameters/>", nullptr, 0), 1);
    }
    EXPECT_TRUE(fs::exists(m_dir.path() / "shot.xmp"));
    // A new data manager (nothing in memory) reads them back.
    CFileSystemDataManager later;
    SaverEntryPtr entry = later.GetDirEntryFromPath(U16(m_dir.path() / "shot.CR2"));
    EXPECT_EQ(entry->GetDevelopSettings(), u"<parameters/>");
    ASSERT_EQ(entry->SetDevelopSettings(u"", nullptr, 0), 1);
    // A third manager, which lives until the end of this statement, confirms that the removal
    // reached the disk and not just the memory of the second one.
    EXPECT_EQ(CFileSystemDataManager().GetDirEntryFromPath(U16(m_dir.path() / "shot.CR2"))->GetDevelopSettings(), u"");
}

} // namespace
} // namespace orquil::test
