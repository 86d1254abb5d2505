#include "core/ReplaceFileSafely.h"
#include "imageio/EncodeParams.h"
#include "imageio/FileImageSource.h"
#include "imageio/FileMetadataWriter.h"
#include "metadata/CMetadataList.h"
#include "platform/base/Text.h"
#include "tests/imageio/saving/SavingTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace orquil::test;

namespace {

class MetadataWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!StartStandardPlugIns())
            GTEST_SKIP() << "the standard plug-in (IDE_ZELStd.qxm) is not built";
        m_jpeg = m_dir.path() / "photo.jpg";
        ExifMetadataItem* exif = MakeExifAscii(271, "OldMake");
        exif->next = MakeExifAscii(272, "OldModel");
        ASSERT_TRUE(WriteJpeg(m_jpeg, MakePicture(40, 30), exif));
        FreeExifChain(exif);
    }
    std::u16string jpeg() const { return U16(m_jpeg); }

    ScopedTempDir m_dir;
    fs::path m_jpeg;
};

TEST_F(MetadataWriterTest, RefusalsComeBeforeThePlugInAndLeaveTheFileAlone)
{
    const std::string before = ReadFile(m_jpeg);
    WriteFile(m_dir.path() / "noextension", "x");
    WriteFile(m_dir.path() / "locked.jpg", before);
    ::chmod((m_dir.path() / "locked.jpg").c_str(), 0444);
    ASSERT_EQ(::symlink("gone.jpg", (m_dir.path() / "lost.jpg").c_str()), 0);
    ExifMetadataItem* make = MakeExifAscii(271, "Other");
    auto writeMake = [make](const std::filesystem::path& path) {
        return WriteExifMetadata(U16(path).c_str(), 0, make, nullptr, nullptr);
    };
    CMetadataList* items = CMetadataList::Create();
    CBlobMetadataItem* audio = CBlobMetadataItem::Create(MetadataKind::AudioAnnotation, "RIFF", 4);
    items->AddItem(audio);
    audio->Release();
    CMetadataList* empty = CMetadataList::Create();
    struct Case {
        const char* what;
        int result;
    };
    const Case cases[] = {
        {"null path", WriteFileMetadataList(nullptr, 0, empty, nullptr, nullptr)},
        {"null items", WriteFileMetadataList(jpeg().c_str(), 0, nullptr, nullptr, nullptr)},
        {"null item", WriteFileMetadataItem(jpeg().c_str(), 0, nullptr, nullptr, nullptr)},
        {"no extension", WriteFileMetadataList(U16(m_dir.path() / "noextension").c_str(), 0, empty, nullptr, nullptr)},
        {"no such file", WriteFileMetadataList(U16(m_dir.path() / "missing.jpg").c_str(), 0, empty, nullptr, nullptr)},
        {"kind the format does not take", WriteFileMetadataList(jpeg().c_str(), 0, items, nullptr, nullptr)},
        {"vanished file", writeMake(m_dir.path() / "missing.jpg")},
        {"link that leads nowhere", writeMake(m_dir.path() / "lost.jpg")},
        {"read-only file", writeMake(m_dir.path() / "locked.jpg")},
    };
    // Whoever may write anything opens a read-only file too.
    const int readOnly = ::geteuid() == 0 ? 0 : -2;
    const int expected[] = {-7, -7, -7, -3, -1, -5, -1, -2, readOnly};
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].result, expected[i]) << cases[i].what;
    FreeExifChain(make);
    if (readOnly != 0) {
        EXPECT_EQ(ReadFile(m_dir.path() / "locked.jpg"), before);
    }
    items->Release();
    empty->Release();
    EXPECT_EQ(ReadFile(m_jpeg), before);
    EXPECT_EQ(CanWriteFileContentMetadata(jpeg().c_str()), 0);
    EXPECT_EQ(CanWriteExifMetadata(jpeg().c_str()), 1);
}

TEST_F(MetadataWriterTest, FileHeldByAnotherOpenIsRefused)
{
    const int fd = ::open(m_jpeg.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
    ExifMetadataItem* exif = MakeExifAscii(271, "Other");
    EXPECT_EQ(WriteExifMetadata(jpeg().c_str(), 0, exif, nullptr, nullptr), -2);
    EXPECT_EQ(CanWriteExifMetadata(jpeg().c_str()), 0);
    FreeExifChain(exif);
    ::close(fd);
}

TEST_F(MetadataWriterTest, WritingMetadataLeavesTheImageDataAsItWas)
{
    const std::string scan = JpegScanData(m_jpeg);
    ASSERT_FALSE(scan.empty());
    ExifMetadataItem* exif = MakeExifAscii(271, "NewMake");
    ASSERT_EQ(WriteExifMetadata(jpeg().c_str(), 0, exif, nullptr, nullptr), 0);
    FreeExifChain(exif);
    ASSERT_EQ(WriteStringMetadata(jpeg().c_str(), 0, u"A caption", nullptr, nullptr), 0);
    EXPECT_EQ(JpegScanData(m_jpeg), scan);
    if (!HaveExifTool())
        GTEST_SKIP() << "exiftool is not installed";
    EXPECT_EQ(ExifToolValue(m_jpeg, "Make"), "NewMake");
}

// Inside a batch the plug-in reads the picture through the trial open's descriptor and writes into
// the batch's own file: the files come out as a write outside a batch makes them, a second write of
// the same file in the batch builds on the first, and a lock held is still refused.
TEST_F(MetadataWriterTest, WritesInsideABatchMatchThoseOutsideIt)
{
    const fs::path alone = m_dir.path() / "alone.jpg";
    const fs::path locked = m_dir.path() / "locked.jpg";
    fs::copy_file(m_jpeg, alone);
    fs::copy_file(m_jpeg, locked);
    const std::string original = ReadFile(m_jpeg);
    ExifMetadataItem* exif = MakeExifAscii(271, "NewMake");
    auto writeBoth = [exif](const fs::path& path) {
        return WriteExifMetadata(U16(path).c_str(), 0, exif, nullptr, nullptr) == 0 &&
               WriteStringMetadata(U16(path).c_str(), 0, u"A caption", nullptr, nullptr) == 0;
    };
    ASSERT_TRUE(writeBoth(alone));
    const int held = ::open(locked.c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &lock), 0);
    {
        SafeReplaceBatch batch;
        EXPECT_TRUE(writeBoth(m_jpeg));
        EXPECT_EQ(WriteExifMetadata(U16(locked).c_str(), 0, exif, nullptr, nullptr), -2);
        EXPECT_TRUE(batch.Finish());
    }
    ::close(held);
    FreeExifChain(exif);
    EXPECT_EQ(ReadFile(m_jpeg), ReadFile(alone));
    EXPECT_NE(ReadFile(m_jpeg), original);
    EXPECT_EQ(ReadFile(locked), original);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.path()), {}), 3) << "a temporary file left";
    if (!HaveExifTool())
        GTEST_SKIP() << "exiftool is not installed";
    EXPECT_EQ(ExifToolValue(m_jpeg, "Make"), "NewMake");
    EXPECT_EQ(ExifToolValue(m_jpeg, "Comment"), "A caption");
}

// Inside a batch the bytes read through the trial go to the plug-in, which then reads the file no
// more: the file comes out as the plug-in's own read makes it. The bytes are trusted only while
// the file's status is the one they were read at: a file rewritten since (to the same size, with
// another time) is read again, one grown since is refused and left as it is.
TEST_F(MetadataWriterTest, TheBytesReadForTheListAreWrittenFromOnlyWhileTheFileIsUnchanged)
{
    const std::string original = ReadFile(m_jpeg);
    // The same size, another byte in the middle of the picture's scan (no marker made or broken).
    const std::string scan = JpegScanData(m_jpeg);
    const std::size_t scanAt = original.find(scan);
    ASSERT_FALSE(scan.empty());
    ASSERT_NE(scanAt, std::string::npos);
    std::size_t at = scanAt + scan.size() / 2;
    while (static_cast<unsigned char>(original[at]) >= 0xFE || static_cast<unsigned char>(original[at - 1]) == 0xFF)
        ++at;
    std::string altered = original;
    altered[at] = static_cast<char>(original[at] ^ 0x01);

    auto newItems = [] {
        CMetadataList* items = CMetadataList::Create();
        CStringMetadataItem* text = CStringMetadataItem::Create(MetadataKind::PageText, "A caption");
        items->AddItem(text);
        text->Release();
        return items;
    };
    // The write through a trial whose reader kept nothing: the plug-in reads the file itself.
    auto writtenByReading = [&](const std::string& bytes) {
        const fs::path reference = m_dir.path() / "reference.jpg";
        WriteFile(reference, bytes);
        CMetadataList* items = newItems();
        SafeReplaceBatch batch;
        const MetadataWriteTrial trial(U16(reference));
        const int result = WriteFileMetadataList(U16(reference).c_str(), 0, items, nullptr, nullptr, &trial);
        items->Release();
        const bool finished = batch.Finish();
        std::string written = result == 0 && finished ? ReadFile(reference) : std::string();
        fs::remove(reference);
        return written;
    };
    const std::string fromOriginal = writtenByReading(original);
    const std::string fromAltered = writtenByReading(altered);
    ASSERT_FALSE(fromOriginal.empty());
    ASSERT_FALSE(fromAltered.empty());
    ASSERT_NE(fromOriginal, fromAltered);

    enum class Change { None, KeptBytes, FileSameSize, FileGrown };
    struct Case {
        const char* what;
        Change change;
        int result;
        const std::string* written; // null: the file as it was left
    };
    const Case cases[] = {
        {"the file as read", Change::None, 0, &fromOriginal},
        {"the bytes read are what is written", Change::KeptBytes, 0, &fromAltered},
        {"rewritten since the read", Change::FileSameSize, 0, &fromAltered},
        {"grown since the read", Change::FileGrown, -8, nullptr},
    };
    for (const Case& c : cases) {
        WriteFile(m_jpeg, original);
        CMetadataList* items = newItems();
        std::string left = original;
        int result = 1;
        {
            SafeReplaceBatch batch;
            MetadataWriteTrial trial(jpeg());
            ASSERT_TRUE(trial.Held()) << c.what;
            {
                FileImageSource reader(jpeg().c_str(),
                                       FileImageSource::Descriptor{trial.Descriptor(), &trial.Status(), trial.Kept()});
                ASSERT_TRUE(reader.Open()) << c.what;
            }
            ASSERT_EQ(std::string(trial.KeptBytes().begin(), trial.KeptBytes().end()), original)
                << c.what << ": kept once the reader closed";
            if (c.change == Change::KeptBytes)
                (*trial.Kept())[at] = static_cast<std::uint8_t>(altered[at]);
            if (c.change == Change::FileSameSize || c.change == Change::FileGrown) {
                left = c.change == Change::FileSameSize ? altered : original + std::string(16, '\0');
                const int writer = ::open(m_jpeg.c_str(), O_WRONLY | O_CLOEXEC);
                ASSERT_GE(writer, 0);
                ASSERT_EQ(::pwrite(writer, left.data(), left.size(), 0), static_cast<ssize_t>(left.size()));
                // Another modification time for certain, however coarse the clock.
                timespec times[2] = {{0, UTIME_OMIT}, trial.Status().st_mtim};
                times[1].tv_sec -= 100;
                ASSERT_EQ(::futimens(writer, times), 0);
                ::close(writer);
            }
            result = WriteFileMetadataList(jpeg().c_str(), 0, items, nullptr, nullptr, &trial);
            EXPECT_TRUE(batch.Finish()) << c.what;
        }
        items->Release();
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(ReadFile(m_jpeg), c.written != nullptr ? *c.written : left) << c.what;
        EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.path()), {}), 1) << c.what << ": a temporary file left";
    }
}

// The file's list is read through the trial open's descriptor: a new item joins what the file
// holds, inside a batch and outside one alike, and the new version keeps the picture's mode (and,
// where the system lets us, its owner), which inside a batch the host gives it.
TEST_F(MetadataWriterTest, ANewItemJoinsTheFilesListAndTheFileKeepsItsModeAndOwner)
{
    const fs::path alone = m_dir.path() / "alone.jpg";
    fs::copy_file(m_jpeg, alone);
    const bool root = ::geteuid() == 0;
    // Root may give the file away; the write must then keep the other owner.
    const uid_t owner = root ? 4321 : ::geteuid();
    const gid_t group = root ? 4321 : ::getegid();
    for (const fs::path& path : {m_jpeg, alone}) {
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        if (root) {
            ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
        }
    }
    ASSERT_EQ(WriteStringMetadata(U16(alone).c_str(), 0, u"A caption", nullptr, nullptr), 0);
    {
        SafeReplaceBatch batch;
        EXPECT_EQ(WriteStringMetadata(jpeg().c_str(), 0, u"A caption", nullptr, nullptr), 0);
        EXPECT_TRUE(batch.Finish());
    }
    EXPECT_EQ(ReadFile(m_jpeg), ReadFile(alone));
    for (const fs::path& path : {m_jpeg, alone}) {
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u) << path;
        EXPECT_EQ(info.st_uid, owner) << path;
        EXPECT_EQ(info.st_gid, group) << path;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.path()), {}), 2) << "a temporary file left";
    if (!HaveExifTool())
        GTEST_SKIP() << "exiftool is not installed";
    for (const fs::path& path : {m_jpeg, alone}) {
        EXPECT_EQ(ExifToolValue(path, "Comment"), "A caption") << path;
        EXPECT_EQ(ExifToolValue(path, "Model"), "OldModel") << path << ": the file's own items are kept";
    }
}

// Inside a batch the new version is made with no more than the picture's permission bits (what the
// umask leaves of them) and given the picture's mode once written: whatever the umask took away,
// and the set-id bits, come back, and the content is the one a write outside a batch makes.
TEST_F(MetadataWriterTest, ABatchedWriteGivesTheNewVersionThePicturesModeWhateverTheUmask)
{
    struct Case {
        mode_t mode;
        mode_t umask;
    };
    const Case cases[] = {
        {0644, 077}, // the umask takes the group's and others' reading away
        {0666, 022}, // and the writing
        {0640, 0},   // nothing to take
        {0604, 027}, // others keep what the group loses
        {04755, 022}, // a set-id bit is never made at once
    };
    const std::string original = ReadFile(m_jpeg);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::oct << "mode " << c.mode << ", umask " << c.umask);
        const fs::path picture = m_dir.path() / "batched.jpg";
        const fs::path alone = m_dir.path() / "alone.jpg";
        for (const fs::path& path : {picture, alone}) {
            fs::remove(path);
            fs::copy_file(m_jpeg, path);
            ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        }
        ASSERT_EQ(WriteStringMetadata(U16(alone).c_str(), 0, u"A caption", nullptr, nullptr), 0);
        const mode_t before = ::umask(c.umask);
        bool finished = false;
        int written = -1;
        {
            SafeReplaceBatch batch;
            written = WriteStringMetadata(U16(picture).c_str(), 0, u"A caption", nullptr, nullptr);
            finished = batch.Finish();
        }
        ::umask(before);
        EXPECT_EQ(written, 0);
        EXPECT_TRUE(finished);
        struct stat info {};
        ASSERT_EQ(::stat(picture.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
        EXPECT_EQ(ReadFile(picture), ReadFile(alone));
        EXPECT_NE(ReadFile(picture), original);
        EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.path()), {}), 3) << "a temporary file left";
    }
}

// A picture named through a symbolic link, written once in a batch, then replaced by a picture of
// its own by another program and written again (the write making its own trial open): the second
// version goes to the picture the name holds now, and the file the link led to keeps the first.
TEST_F(MetadataWriterTest, ALinkReplacedByAFileBetweenTwoWritesInABatchHasTheSecondWriteGoToTheFile)
{
    using Write = int (*)(const fs::path& path, const char* text);
    const Write exifWrite = [](const fs::path& path, const char* text) {
        ExifMetadataItem* exif = MakeExifAscii(271, text);
        const int result = WriteExifMetadata(U16(path).c_str(), 0, exif, nullptr, nullptr);
        FreeExifChain(exif);
        return result;
    };
    const Write captionWrite = [](const fs::path& path, const char* text) {
        const std::string caption(text);
        return WriteStringMetadata(U16(path).c_str(), 0, std::u16string(caption.begin(), caption.end()).c_str(),
                                   nullptr, nullptr);
    };
    const struct {
        const char* what;
        Write write;
    } cases[] = {{"EXIF", exifWrite}, {"caption", captionWrite}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedTempDir dir;
        fs::create_directories(dir.path() / "elsewhere");
        const fs::path led = dir.path() / "elsewhere" / "led.jpg";
        const fs::path name = dir.path() / "name.jpg";
        const fs::path own = dir.path() / "own.jpg";
        fs::copy_file(m_jpeg, led);
        ASSERT_TRUE(WriteJpeg(own, MakePicture(24, 16)));
        // What each file should come to, written outside a batch.
        const fs::path ledAlone = dir.path() / "led-alone.jpg";
        const fs::path ownAlone = dir.path() / "own-alone.jpg";
        fs::copy_file(led, ledAlone);
        fs::copy_file(own, ownAlone);
        ASSERT_EQ(c.write(ledAlone, "First"), 0);
        ASSERT_EQ(c.write(ownAlone, "Second"), 0);
        fs::create_symlink(led, name);
        {
            SafeReplaceBatch batch;
            EXPECT_EQ(c.write(name, "First"), 0);
            fs::rename(own, name);
            EXPECT_EQ(c.write(name, "Second"), 0);
            EXPECT_TRUE(batch.Finish());
        }
        EXPECT_FALSE(fs::is_symlink(name));
        EXPECT_EQ(ReadFile(name), ReadFile(ownAlone)) << "the picture the name holds gets the second version";
        EXPECT_EQ(ReadFile(led), ReadFile(ledAlone)) << "the file the link led to keeps the first";
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 4) << "a temporary file left";
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "elsewhere"), {}), 1) << "a temporary file left";
    }
}

// The trial open made ahead of a write reads, inside a batch, the version the write goes over: a
// version the batch holds back for the file goes in place first, whether the file is named as it
// is or through a symbolic link (which stays a link). What cannot be written is not held.
TEST_F(MetadataWriterTest, ATrialInsideABatchReadsTheVersionTheWriteGoesOver)
{
    const fs::path linked = m_dir.path() / "linked.jpg";
    const fs::path link = m_dir.path() / "link.jpg";
    const fs::path held = m_dir.path() / "held.jpg";
    const fs::path pipe = m_dir.path() / "pipe.jpg";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    struct Case {
        const char* what;
        fs::path name; // what the trial is given
        fs::path file; // the file it reaches
        bool pending;  // a new version of it waits in the batch
        bool expectHeld;
    };
    const Case cases[] = {
        {"a picture", m_jpeg, m_jpeg, false, true},
        {"a picture with a version waiting", m_jpeg, m_jpeg, true, true},
        {"a link", link, linked, false, true},
        {"a link whose picture has a version waiting", link, linked, true, true},
        {"a held picture", held, held, false, false},
        {"a vanished picture", m_dir.path() / "gone.jpg", m_dir.path() / "gone.jpg", false, false},
        {"a FIFO", pipe, pipe, false, false},
    };
    for (const bool inBatch : {false, true}) {
        for (const Case& c : cases) {
            if (c.pending && !inBatch)
                continue;
            SCOPED_TRACE(std::string(c.what) + (inBatch ? ", in a batch" : ""));
            const std::string original = "old version of " + c.file.filename().string();
            if (c.file != pipe && c.file.filename() != "gone.jpg")
                WriteFile(c.file, original);
            fs::remove(link);
            fs::create_symlink(linked, link);
            int lock = -1;
            if (c.file == held) {
                lock = ::open(held.c_str(), O_RDWR);
                ASSERT_GE(lock, 0);
                struct flock range {};
                range.l_type = F_WRLCK;
                range.l_whence = SEEK_SET;
                ASSERT_EQ(::fcntl(lock, F_OFD_SETLK, &range), 0);
            }
            std::optional<SafeReplaceBatch> batch;
            if (inBatch)
                batch.emplace();
            const std::string newer = "new version of " + c.file.filename().string();
            if (c.pending) {
                std::u16string resolved;
                const std::u16string made = MakeReplacementFile(U16(c.name), resolved);
                ASSERT_FALSE(made.empty());
                WriteFile(fs::path(orquil::text::Utf16ToUtf8(made)), newer);
                ASSERT_TRUE(SafeReplaceBatch::Defer(U16(c.name), made));
            }
            {
                const MetadataWriteTrial trial(U16(c.name));
                EXPECT_EQ(trial.Held(), c.expectHeld);
                if (trial.Held()) {
                    const std::string expected = c.pending ? newer : original;
                    std::string seen(expected.size() + 8, '\0');
                    const ssize_t got = ::pread(trial.Descriptor(), seen.data(), seen.size(), 0);
                    ASSERT_GE(got, 0);
                    seen.resize(static_cast<std::size_t>(got));
                    EXPECT_EQ(seen, expected);
                    EXPECT_EQ(trial.Status().st_size, static_cast<off_t>(expected.size()));
                }
            }
            if (batch) {
                EXPECT_TRUE(batch->Finish());
            }
            EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
            if (c.pending) {
                EXPECT_EQ(ReadFile(c.file), newer);
            }
            if (lock >= 0)
                ::close(lock);
        }
    }
}

// A FIFO or a folder under a picture's name opens for the trial without waiting, or not at all;
// either way it is refused, inside a batch and outside one, and nothing is left behind.
TEST_F(MetadataWriterTest, AFileThatIsNotAPictureIsRefusedWithoutWaiting)
{
    const fs::path pipe = m_dir.path() / "pipe.jpg";
    const fs::path folder = m_dir.path() / "folder.jpg";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    fs::create_directory(folder);
    ExifMetadataItem* make = MakeExifAscii(271, "NewMake");
    struct Case {
        const char* what;
        fs::path path;
        int result;
    };
    const Case cases[] = {
        {"a FIFO without a reader", pipe, -8},
        {"a folder", folder, -2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WriteExifMetadata(U16(c.path).c_str(), 0, make, nullptr, nullptr), c.result) << c.what;
        {
            SafeReplaceBatch batch;
            EXPECT_EQ(WriteExifMetadata(U16(c.path).c_str(), 0, make, nullptr, nullptr), c.result)
                << c.what << " in a batch";
            EXPECT_TRUE(batch.Finish());
        }
        EXPECT_EQ(CanWriteExifMetadata(U16(c.path).c_str()), 0) << c.what;
    }
    FreeExifChain(make);
    struct stat info {};
    ASSERT_EQ(::lstat(pipe.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.path()), {}), 3) << "a temporary file left";
}

} // namespace
