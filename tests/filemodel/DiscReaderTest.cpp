// Disc readers over folders that stand in for mounted discs: which reader a disc gets, the
// headers they fill, and item paths below the reader's own mount point.

#include "FakeFolderServices.h"
#include "filemodel/folders/DiscFolderChoice.h"
#include "filemodel/folders/DiscFolderSelection.h"
#include "filemodel/folders/DiscReaders.h"
#include "filemodel/folders/VaultrineCataloguing.h"
#include "platform/window/PromptService.h"
#include "platform/base/Text.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

class FakePhotoCDToolkit final : public IPhotoCDToolkit {
public:
    int ReadDiscInfo(const std::string& infoPath, std::u16string& id, std::int64_t& created,
                     std::int32_t& images) override
    {
        if (!fs::exists(infoPath))
            return 1;
        id = u"PCD-0042";
        created = 1000000000;
        images = 3;
        return 0;
    }
};

class DiscReaderTest : public ::testing::Test {
protected:
    VolumeInfo Volume(bool optical, bool removable)
    {
        VolumeInfo volume;
        volume.root = U16(m_dir.path());
        volume.optical = optical;
        volume.removable = removable;
        volume.hasSerial = true;
        volume.serial = 0x00AB12CD;
        volume.label = u"HOLIDAY";
        return volume;
    }
    std::unique_ptr<DiscReader> Reader(bool optical, bool removable)
    {
        VolumeScope volumes(std::make_shared<FixedVolumes>(std::vector<VolumeInfo>{Volume(optical, removable)}));
        return CreateDiscReader(U16(m_dir.path()));
    }
    ScopedTempDir m_dir;
};

TEST_F(DiscReaderTest, EachDiscGetsTheReaderOfItsLayout)
{
    EXPECT_EQ(Reader(false, false), nullptr); // a fixed volume has no reader
    EXPECT_EQ(Reader(false, true), nullptr);  // a removable volume of no known layout
    auto generic = Reader(true, false);
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(generic->GetDiscKind(), kDiscGeneric);

    WriteFile(m_dir.path() / "Info.cd", "Disc = Kodak Picture CD\r\nDate = 2003-07-14 09:30:05\r\n");
    EXPECT_EQ(Reader(false, true), nullptr); // no Pictures folder yet
    fs::create_directory(m_dir.path() / "Pictures");
    auto picture = Reader(false, true);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetDiscKind(), kDiscPictureCD);

    FakePhotoCDToolkit toolkit;
    IPhotoCDToolkit* previous = SetPhotoCDToolkit(&toolkit);
    fs::create_directories(m_dir.path() / "PHOTO_CD" / "IMAGES");
    WriteFile(m_dir.path() / "PHOTO_CD" / "INFO.PCD", "i");
    auto photo = Reader(true, false);
    SetPhotoCDToolkit(previous);
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->GetDiscKind(), kDiscPhotoCD);
}

TEST_F(DiscReaderTest, ReadersFillHeadersAndRecogniseTheirDisc)
{
    VolumeScope volumes(std::make_shared<FixedVolumes>(std::vector<VolumeInfo>{Volume(true, false)}));
    WriteFile(m_dir.path() / "Info.cd", "Disc = KODAK PICTURE CD\nDate = 2003-07-14 09:30:05\n");
    fs::create_directory(m_dir.path() / "Pictures");
    auto picture = CreateDiscReader(U16(m_dir.path()));
    ASSERT_NE(picture, nullptr);
    DiscIndexHeader header;
    std::u16string label;
    ASSERT_TRUE(picture->ReadDiscInfo(header, label));
    EXPECT_TRUE(header.HasMagic());
    EXPECT_EQ(header.DiscKind(), kDiscPictureCD);
    EXPECT_EQ(header.DiscID(), u"AB12-CD");
    EXPECT_EQ(label, u"HOLIDAY");
    EXPECT_EQ(header.Flags() & 1, 1u);
    EXPECT_EQ(header.DiscDate(), 127026486050000000ull);
    EXPECT_TRUE(picture->IsPresent());
    WriteFile(m_dir.path() / "Info.cd", "Disc = KODAK PICTURE CD\nDate = 2004-01-01 00:00:00\n");
    EXPECT_FALSE(picture->IsPresent()); // another disc in the drive

    fs::remove(m_dir.path() / "Info.cd");
    auto generic = CreateDiscReader(U16(m_dir.path()));
    ASSERT_NE(generic, nullptr);
    ASSERT_TRUE(generic->ReadDiscInfo(header, label));
    EXPECT_EQ(header.DiscID(), u"00AB-12CD");
    EXPECT_EQ(header.Serial(), 0x00AB12CDu);
    EXPECT_TRUE(generic->IsSameDisc(header));
    DiscIndexHeader other = header;
    FillDiscHeader(other, kDiscGeneric, 1, u"X", u"0000-0001", nullptr, u"");
    EXPECT_FALSE(generic->IsSameDisc(other));

    // An item catalogued from another drive resolves below this reader's mount point.
    FillDiscHeader(header, kDiscGeneric, 0x00AB12CD, u"HOLIDAY", u"00AB-12CD", nullptr, u"/media/sr0");
    PictItem item;
    item.texts[0] = u"/media/sr0/DCIM/a.jpg";
    EXPECT_EQ(generic->GetItemPath(item, header), U16(m_dir.path()) + u"/DCIM/a.jpg");
}

TEST_F(DiscReaderTest, AGenericDiscIsDatedByTheLatestFileAtItsRootNotByItsFolders)
{
    const auto dated = [](const fs::path& path, std::int64_t seconds) {
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    const auto fileTime = [](std::int64_t seconds) {
        return static_cast<std::uint64_t>(seconds + 11644473600) * 10000000u;
    };
    auto reader = Reader(true, false);
    ASSERT_NE(reader, nullptr);
    std::uint64_t date = 0;
    EXPECT_FALSE(reader->GetDiscDate(date)) << "an empty disc has no date";
    fs::create_directory(m_dir.path() / "DCIM");
    WriteFile(m_dir.path() / "a.jpg", "a");
    WriteFile(m_dir.path() / "b.jpg", "b");
    dated(m_dir.path() / "a.jpg", 1000000000);
    dated(m_dir.path() / "b.jpg", 1100000000);
    dated(m_dir.path() / "DCIM", 1500000000);
    ASSERT_TRUE(reader->GetDiscDate(date));
    EXPECT_EQ(date, fileTime(1100000000));
}

TEST(DiscFolderSelection, EveryFolderOnceWithItsParentAndWhetherImagesLieBelow)
{
    ScopedTempDir disc;
    for (const char* folder : {"DCIM/100", "DCIM/empty", "Docs"})
        fs::create_directories(disc.path() / folder);
    WriteFile(disc.path() / "DCIM/100/a.JPG", "x");
    WriteFile(disc.path() / "Docs/readme.txt", "x");
    WriteFile(disc.path() / "top.jpg", "x");
    fs::create_directory_symlink(disc.path() / "DCIM", disc.path() / "link"); // not followed
    const auto isImage = [](const std::u16string& name) {
        return name.size() > 4 && orquil::text::EqualsNoCase(name.substr(name.size() - 4), u".jpg");
    };
    const std::u16string root = U16(disc.path());

    std::vector<ImageFolder> folders(1);
    folders[0].name = root;
    EXPECT_TRUE(CollectFolders(root, folders, 0, isImage));
    struct Expected {
        const char16_t* name;
        std::int32_t parent, depth, hasImages;
    };
    const Expected expected[] = {{u"DCIM", 0, 1, 1}, {u"100", 1, 2, 1}, {u"empty", 1, 2, 0}, {u"Docs", 0, 1, 0}};
    ASSERT_EQ(folders.size(), std::size(expected) + 1);
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const ImageFolder& folder = folders[i + 1];
        EXPECT_EQ(folder.name, expected[i].name);
        EXPECT_EQ(folder.parentIndex, expected[i].parent) << i;
        EXPECT_EQ(folder.depth, expected[i].depth) << i;
        EXPECT_EQ(folder.hasImages, expected[i].hasImages) << i;
    }
    EXPECT_EQ(folders[2].parentPath, root + u"/DCIM");

    EXPECT_TRUE(HasImages(root, isImage));
    EXPECT_FALSE(HasImages(root + u"/Docs", isImage));
    EXPECT_EQ(CountSubfolders(root), 4);
    // No images anywhere: nothing is reported, the folders are still listed.
    std::vector<ImageFolder> docs;
    EXPECT_FALSE(CollectFolders(root + u"/Docs", docs, -1, isImage));
    EXPECT_TRUE(docs.empty());
    EXPECT_FALSE(CollectFolders(root + u"/missing", docs, -1, isImage));
}

/// 0 disc top (no images of its own), 1 A (none), 2 A/deep (images), 3 B (images), 4 B/x (images),
/// 5 C (no images anywhere: not shown).
std::vector<ImageFolder> ChoiceTree()
{
    std::vector<ImageFolder> folders(6);
    const std::int32_t parents[] = {-1, 0, 1, 0, 3, 0};
    const std::int32_t hasImages[] = {1, 1, 1, 1, 1, 0};
    for (std::size_t i = 0; i < folders.size(); ++i) {
        folders[i].name = u"f" + std::u16string(1, static_cast<char16_t>(u'0' + i));
        folders[i].parentIndex = parents[i];
        folders[i].hasImages = hasImages[i];
    }
    return folders;
}

TEST(DiscFolderChoice, ChecksSpreadUpAndUnchecksRelaxTheTree)
{
    using C = CDiscFolderChoice;
    const std::vector<bool> own = {false, false, true, true, true, false};
    std::vector<ImageFolder> folders = ChoiceTree();
    C choice(folders, own);
    EXPECT_EQ(choice.Shown(), (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(choice.GetState(5), C::kNone);
    EXPECT_EQ(choice.ShownParent(2), 1);

    struct Step {
        const char* what;
        std::function<void(C&)> act;
        std::vector<C::State> states; // folders 0 to 4
    };
    const Step steps[] = {
        {"start", [](C&) {}, {C::kNoImages, C::kNoImages, C::kUnselected, C::kUnselected, C::kUnselected}},
        {"check the deep folder", [](C& c) { c.Toggle(2); },
         {C::kPartly, C::kPartly, C::kSelected, C::kUnselected, C::kUnselected}},
        {"a folder without images stays", [](C& c) { c.Toggle(1); },
         {C::kPartly, C::kPartly, C::kSelected, C::kUnselected, C::kUnselected}},
        {"check B/x", [](C& c) { c.Check(4); }, {C::kPartly, C::kPartly, C::kSelected, C::kPartly, C::kSelected}},
        {"uncheck the only child of B", [](C& c) { c.Toggle(4); },
         {C::kPartly, C::kPartly, C::kSelected, C::kUnselected, C::kUnselected}},
        {"uncheck the deep folder", [](C& c) { c.Uncheck(2); },
         {C::kNoImages, C::kNoImages, C::kUnselected, C::kUnselected, C::kUnselected}},
        {"select all", [](C& c) { c.SelectAll(); }, {C::kPartly, C::kPartly, C::kSelected, C::kSelected, C::kSelected}},
        {"partly B checked itself", [](C& c) { c.Uncheck(4); c.Toggle(3); c.Check(4); c.Uncheck(3); },
         {C::kPartly, C::kPartly, C::kSelected, C::kPartly, C::kSelected}},
        {"clear all", [](C& c) { c.ClearAll(); },
         {C::kNoImages, C::kNoImages, C::kUnselected, C::kUnselected, C::kUnselected}},
    };
    for (const Step& step : steps) {
        step.act(choice);
        for (std::size_t i = 0; i < step.states.size(); ++i)
            EXPECT_EQ(choice.GetState(i), step.states[i]) << step.what << ", folder " << i;
    }

    // The choice goes back to the folders; those not shown keep their flag.
    choice.Check(2);
    choice.Check(3);
    folders[5].selected = 1;
    folders[4].selected = 1;
    choice.Apply(folders);
    const std::int32_t selected[] = {0, 0, 1, 1, 0, 1};
    for (std::size_t i = 0; i < folders.size(); ++i)
        EXPECT_EQ(folders[i].selected, selected[i]) << i;

    // Selected flags given at the start are shown checked, with their ancestors partly.
    C again(folders, own);
    EXPECT_EQ(again.GetState(0), C::kPartly);
    EXPECT_EQ(again.GetState(2), C::kSelected);
    EXPECT_EQ(again.GetState(3), C::kSelected);
}

class ScriptedDriveChooser final : public IDiscDriveChooser {
public:
    ScriptedDriveChooser() : m_previous(SetDiscDriveChooser(this)) {}
    ~ScriptedDriveChooser() override { SetDiscDriveChooser(m_previous); }
    int ChooseDrive(const std::vector<std::u16string>& drives) override
    {
        offered = drives;
        return answer;
    }
    int answer = -1;
    std::vector<std::u16string> offered;

private:
    IDiscDriveChooser* m_previous;
};

TEST(VaultrineDiscDrive, AReadyDiscIsFoundOrAskedFor)
{
    ScopedTempDir first, second;
    const auto volume = [](const ScopedTempDir& dir, bool optical) {
        VolumeInfo info;
        info.root = U16(dir.path());
        info.optical = optical;
        info.hasSerial = true;
        info.serial = 0x00AB12CD;
        return info;
    };
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService promptScope(&prompts);
    ScriptedDriveChooser chooser;
    struct Case {
        const char* what;
        std::vector<VolumeInfo> volumes;
        std::u16string given;
        int promptKind;
        std::vector<int> answers;
        int chosen;
        bool found;
        std::u16string drive;
        std::vector<UINT> questions; // button sets asked
    };
    const Case cases[] = {
        {"nothing, retried then cancelled", {}, u"", 0, {IDRETRY, IDCANCEL}, -1, false, u"",
         {MB_RETRYCANCEL, MB_RETRYCANCEL}},
        {"nothing, catalogue prompt", {}, u"", 1, {IDCANCEL}, -1, false, u"", {MB_OKCANCEL}},
        {"one ready disc", {volume(first, true)}, u"", 0, {}, -1, true, U16(first.path()), {}},
        {"a fixed volume is not a disc", {volume(first, false)}, U16(first.path()), 0, {IDCANCEL}, -1, false,
         U16(first.path()), {MB_RETRYCANCEL}},
        {"two discs, the second chosen", {volume(first, true), volume(second, true)}, u"", 0, {}, 1, true,
         U16(second.path()), {}},
        {"two discs, chooser cancelled", {volume(first, true), volume(second, true)}, u"", 0, {}, -1, false, u"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VolumeScope volumes(std::make_shared<FixedVolumes>(c.volumes));
        const std::size_t before = prompts.Questions().size();
        for (int answer : c.answers)
            prompts.QueueAnswer(answer);
        chooser.answer = c.chosen;
        std::unique_ptr<DiscReader> reader;
        std::u16string drive = c.given;
        EXPECT_EQ(ChooseVaultrineDiscDrive(reader, drive, nullptr, 17108, c.promptKind), c.found);
        EXPECT_EQ(reader != nullptr, c.found);
        EXPECT_EQ(drive, c.drive);
        const auto questions = prompts.Questions();
        ASSERT_EQ(questions.size() - before, c.questions.size());
        for (std::size_t i = 0; i < c.questions.size(); ++i)
            EXPECT_EQ(questions[before + i].type & MB_TYPEMASK, c.questions[i]);
    }
    EXPECT_EQ(chooser.offered, (std::vector<std::u16string>{U16(first.path()), U16(second.path())}));
}

} // namespace
} // namespace orquil::test
