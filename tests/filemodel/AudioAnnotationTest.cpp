// Spoken annotations beside images: finding the ".wav" in any letter case, the cached answer,
// copying and deleting it.

#include "FakeEntryServices.h"
#include "filemodel/CAsset.h"
#include "platform/base/Text.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

class AudioAnnotation : public ::testing::Test {
protected:
    void SetUp() override { m_folder = m_manager.Folder(U16(m_dir.path())); }
    DirEntryRefCountPtr File(const std::string& name)
    {
        WriteFile(m_dir.path() / name, "x");
        return m_manager.Child(m_folder, orquil::text::Utf8ToUtf16(name));
    }

    ScopedTempDir m_dir;
    FakeDataManager m_manager;
    DirEntryRefCountPtr m_folder;
};

TEST_F(AudioAnnotation, TheWaveBesideTheImageInAnyLetterCase)
{
    const struct {
        const char* image;
        const char* wave; // null: none written
        bool found;
    } cases[] = {
        {"IMG_1.JPG", "IMG_1.wav", true},
        {"IMG_2.JPG", "IMG_2.WAV", true},
        {"IMG_3.jpg", nullptr, false},
        {"IMG_4.jpg", "IMG_4.jpg.wav", false},
        {"noext", "noext.wav", true},
        {".hidden", ".hidden.wav", true},
        {"two.dots.png", "two.dots.wav", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        const DirEntryRefCountPtr entry = File(c.image);
        if (c.wave != nullptr)
            WriteFile(m_dir.path() / c.wave, "RIFF");
        std::u16string path;
        EXPECT_EQ(entry->GetAsset()->GetAudioAnnotationPath(path), c.found);
        if (c.found) {
            EXPECT_EQ(path, U16(m_dir.path() / c.wave));
        }
    }
}

TEST_F(AudioAnnotation, AFolderIsReadAgainOnlyOnceItChanged)
{
    // A folder last changed long ago: what was read of it stands while its time stays.
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
    const DirEntryRefCountPtr first = File("d1.jpg");
    const DirEntryRefCountPtr second = File("d2.jpg");
    fs::last_write_time(m_dir.path(), past);
    std::u16string path;
    EXPECT_FALSE(first->GetAsset()->GetAudioAnnotationPath(path));
    // A note slipped in behind the folder's time is not seen: the folder was not read again.
    WriteFile(m_dir.path() / "d2.WAV", "RIFF");
    fs::last_write_time(m_dir.path(), past);
    EXPECT_FALSE(second->GetAsset()->GetAudioAnnotationPath(path));
    // Once its time moves the folder is read again.
    fs::last_write_time(m_dir.path(), past + std::chrono::seconds(1));
    EXPECT_TRUE(second->GetAsset()->GetAudioAnnotationPath(path));
    EXPECT_EQ(path, U16(m_dir.path() / "d2.WAV"));
    // A folder changed a moment ago is read at every look: it may change again within the tick of
    // its clock, its time unchanged.
    fs::rename(m_dir.path() / "d2.WAV", m_dir.path() / "d1.Wav");
    EXPECT_FALSE(second->GetAsset()->GetAudioAnnotationPath(path));
    fs::rename(m_dir.path() / "d1.Wav", m_dir.path() / "d2.wAV");
    EXPECT_TRUE(second->GetAsset()->GetAudioAnnotationPath(path));
    EXPECT_EQ(path, U16(m_dir.path() / "d2.wAV"));
    EXPECT_FALSE(first->GetAsset()->GetAudioAnnotationPath(path));
}

TEST_F(AudioAnnotation, TheAnswerIsKeptUntilForced)
{
    const DirEntryRefCountPtr entry = File("a.jpg");
    EXPECT_FALSE(entry->GetAsset()->HasAudioAnnotation(false, false));
    WriteFile(m_dir.path() / "a.wav", "RIFF");
    EXPECT_FALSE(entry->GetAsset()->HasAudioAnnotation(false, false)) << "answered from the record";
    EXPECT_TRUE(entry->GetAsset()->HasAudioAnnotation(false, true));

    // Only images are looked at.
    const DirEntryRefCountPtr video = File("clip.mp4");
    WriteFile(m_dir.path() / "clip.wav", "RIFF");
    EXPECT_FALSE(video->GetAsset()->HasAudioAnnotation(false, true));
}

TEST_F(AudioAnnotation, DeletingAWaveAnnotation)
{
    const DirEntryRefCountPtr entry = File("b.jpg");
    EXPECT_FALSE(entry->GetAsset()->DeleteAudioAnnotation()) << "nothing to delete";
    WriteFile(m_dir.path() / "b.WAV", "RIFF");
    EXPECT_TRUE(entry->GetAsset()->DeleteAudioAnnotation());
    EXPECT_FALSE(fs::exists(m_dir.path() / "b.WAV"));
    EXPECT_TRUE(fs::exists(m_dir.path() / "b.jpg"));
}

TEST_F(AudioAnnotation, APathPastTheSystemLimitNamesNoAnnotation)
{
    const std::string name = std::string(252, 'n') + ".j"; // 254 bytes: with ".wav" 256
    const DirEntryRefCountPtr entry = File(name);
    std::u16string path;
    EXPECT_FALSE(entry->GetAsset()->GetAudioAnnotationPath(path));
}

} // namespace
} // namespace orquil::test

namespace orquil::test {
namespace {

TEST_F(AudioAnnotation, AFormatWithEmbeddedAudioNeverLosesTheWaveBesideIt)
{
    m_manager.imageTypes.extraJpegKinds = {MetadataKind::AudioAnnotation};
    const DirEntryRefCountPtr entry = File("c.jpg");
    WriteFile(m_dir.path() / "c.wav", "RIFF");
    entry->GetAsset()->DeleteAudioAnnotation();
    EXPECT_TRUE(fs::exists(m_dir.path() / "c.wav"));
}

} // namespace
} // namespace orquil::test

#include "filemodel/SharedRoutines.h"
#include "imaging/CDIBFactory.h"

namespace orquil::test {
namespace {

TEST_F(AudioAnnotation, UniquePathsNextToTakenNames)
{
    for (const char* taken :
         {"photo.jpg", "photo_2.jpg", "photo_9.jpg", "photo2.jpg", "photo_.jpg", "scan_12345678901.tif"})
        WriteFile(m_dir.path() / taken, "x");
    const struct {
        const char* given;
        const char* expected;
    } cases[] = {
        {"free.jpg", "free.jpg"},     {"photo.jpg", "photo_3.jpg"}, {"photo_9.jpg", "photo_10.jpg"},
        {"photo2.jpg", "photo2_2.jpg"}, {"photo_.jpg", "photo_1.jpg"},
        // Too many digits to count on from: a number of its own follows them.
        {"scan_12345678901.tif", "scan_12345678901_2.tif"},
    };
    for (const auto& c : cases) {
        std::u16string out;
        MakeUniqueEntryPath(U16(m_dir.path() / c.given), out, 0, &m_manager);
        EXPECT_EQ(out, U16(m_dir.path() / c.expected)) << c.given;
    }
    std::u16string untouched = u"unchanged";
    MakeUniqueEntryPath(U16(m_dir.path() / "photo.jpg"), untouched, 0, nullptr);
    EXPECT_EQ(untouched, u"unchanged");
}

TEST(FitDIBInBox, ShrinksButNeverEnlarges)
{
    CDIBFactory::CreateInstance();
    const struct {
        int width, height, box;
        int outWidth, outHeight;
    } cases[] = {{4000, 3000, 160, 160, 120}, {100, 50, 160, 100, 50}, {1000, 1, 160, 160, 1}};
    for (const auto& c : cases) {
        CDIBPtr source = CDIBFactory::Acquire()->GetDIB(c.width, c.height, 24);
        ASSERT_TRUE(source.IsValid());
        CDIBPtr fitted;
        ASSERT_TRUE(FitDIBInBox(source, 0, 0, c.box, true, fitted));
        EXPECT_EQ(fitted->GetWidth(), c.outWidth);
        EXPECT_EQ(fitted->GetHeight(), c.outHeight);
    }
    CDIBPtr none;
    CDIBPtr out;
    EXPECT_FALSE(FitDIBInBox(none, 160, 160, 0, false, out));
}

} // namespace
} // namespace orquil::test
