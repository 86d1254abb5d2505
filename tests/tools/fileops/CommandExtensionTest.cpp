// Running a command-extension command: the probe plug-in keeps the call record, its items and the
// answers of the call-backs it tries, so each can be read back after the call.

#include "tools/fileops/CommandExtensions.h"

#include "manage/CBrowser.h"
#include "manage/CCmdExtInfoList.h"
#include "tools/fileops/FileOperationDialogs.h"

#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "plugins/CX_PlugIn.h"
#include "filemodel/AssetRecord.h"
#include "filemodel/data/CThumbnailCache.h"
#include "imageio/PictureDeveloper.h"
#include "imaging/CDIBFactory.h"
#include "options/ModeOptions.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/DevelopedShot.h"
#include "tests/support/FakeBrowserFrame.h"
#ifdef ID_DCRAW_PLUGIN_PATH
#include "tests/support/TestDng.h"
#endif
#include "tests/support/TestApplication.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"

#include <QImageReader>
#include <QProcess>

#include <jpeglib.h>

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace command_extension_test {
namespace {

using namespace orquil::fileops;
using orquil::window::CScopedPromptService;
using orquil::window::CScriptedPromptService;
namespace fs = std::filesystem;

// The conversion keeps bytes that are not valid UTF-8, so a path with such a name can still be
// looked up and compared. The test with the oddly named file depends on this.
std::u16string Wide(const fs::path& path)
{
    return orquil::text::Utf8ToUtf16Lossless(path.string());
}

// Test and host share one copy of the probe library. A test sets the probe's exported variables,
// runs the command through Invoke, then reads what the probe stored: the call record, its items
// and the call-backs' answers. The host structure is filled with recorders in place of dialogs and
// refreshes.
class CommandExtensionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        // The test's own reference keeps the probe's memory while the host loads and unloads it.
        m_library = dlopen(PROBE_PLUGIN_PATH, RTLD_NOW);
        ASSERT_NE(m_library, nullptr) << dlerror();
        *Symbol<std::int32_t>("Probe_Script") = 0;
        *Symbol<std::int32_t>("Probe_Changed") = 0;
        *Symbol<std::int32_t>("Probe_Return") = 0;
        std::vector<std::string> extra;
#ifdef ID_DCRAW_PLUGIN_PATH
        extra.push_back(ID_DCRAW_PLUGIN_PATH); // camera RAW files
#endif
        // The list of extra plug-ins stays empty in a build without the RAW decoder.
        m_plugIns = std::make_unique<orquil::test::DecoderPlugIns>(extra);
        m_data = std::make_unique<CDataManager>(Wide(m_home.path() / "Catalog"), u"ORQVTAG", 0);
        // The creator makes no catalogue and only returns a number, so the tests run without one.
        // It is set before the roots are initialised.
        m_data->SetCatalogCreator([](const std::u16string&) { return 513; });
        m_data->InitRootsAndOnline();
        m_plugIn.SetPath(orquil::text::Utf8ToUtf16(PROBE_PLUGIN_PATH));
        m_host.data = m_data.get();
        // Path errors are collected here, so a test can check which path was named without a
        // dialog appearing.
        m_host.showPathError = [this](HWND, const std::u16string& path) { m_pathErrors.push_back(path); };
        m_host.entriesChanged = [this](const CDirRefTable& entries) {
            for (const DirEntryRefCountPtr& entry : entries)
                m_changed.push_back(entry->GetPath());
        };
    }
    // Runs even after a failed SetUp, hence the check on the library handle. The plug-in is
    // unloaded first, while the data manager and the test's own reference to the library still
    // exist.
    void TearDown() override
    {
        m_plugIn.Unload();
        m_data.reset();
        if (m_library)
            dlclose(m_library);
    }
    // Loading the same library twice yields the same memory, so this address is the one the host's
    // plug-in uses. The name must be one the probe exports, and T must match its real type.
    template <class T> T* Symbol(const char* name) { return static_cast<T*>(dlsym(m_library, name)); }
    // Answers are numbered in the order in which the probe's script tries the call-backs.
    std::int32_t Result(int i) { return Symbol<std::int32_t>("Probe_Results")[i]; }
    // The picture is 32 x 24, small enough to fit within 64 x 48, so a JPEG asked for at that size
    // is the file itself.
    DirEntryRefCountPtr Picture(const char* name)
    {
        const fs::path path = m_dir.path() / name;
        EXPECT_TRUE(orquil::test::WriteTestJpeg(path, 32, 24, 3));
        DirEntryRefCountPtr entry = m_data->GetDirEntryFromPath(Wide(path), {});
        EXPECT_FALSE(entry.IsNull());
        return entry;
    }
    // Runs command 0 and returns true if the plug-in reported changed files.
    bool Invoke(const CDirRefTable& entries)
    {
        return InvokeCommandExtension(m_plugIn, 0, true, nullptr, entries, m_host);
    }

    // The catalogue has a temporary folder of its own, apart from the pictures, so its files
    // cannot turn up among the test's items.
    orquil::test::ScopedTempDir m_home;
    orquil::test::ScopedTempDir m_dir;
    void* m_library = nullptr;
    std::unique_ptr<orquil::test::DecoderPlugIns> m_plugIns;
    std::unique_ptr<CDataManager> m_data;
    CX_PlugIn m_plugIn;
    CmdExtHost m_host;
    std::vector<std::u16string> m_pathErrors;
    std::vector<std::u16string> m_changed;
};

// Reads the record as raw bytes at fixed offsets, because plug-ins depend on its layout: the
// marker at 0, the item count at 8, the call-backs from 32 to 192, then zero bytes up to 232.
// Moving a field would break this test.
TEST_F(CommandExtensionTest, ThePlugInGetsTheCallRecordWithItsItems)
{
    const DirEntryRefCountPtr a = Picture("a.jpg");
    fs::create_directories(m_dir.path() / "album");
    const DirEntryRefCountPtr album = m_data->GetDirEntryFromPath(Wide(m_dir.path() / "album"), {});
    ASSERT_FALSE(album.IsNull());
    CDirRefTable entries;
    entries.Add(a);
    entries.Add(album);
    EXPECT_FALSE(Invoke(entries)) << "the plug-in changed nothing";
    const std::uint8_t* record = Symbol<std::uint8_t>("Probe_Record");
    std::uint32_t marker = 0;
    std::int32_t count = 0;
    // Copied out with memcpy, as the byte buffer promises neither the type nor the alignment of
    // the fields.
    std::memcpy(&marker, record, 4);
    std::memcpy(&count, record + 8, 4);
    EXPECT_EQ(marker, 0x1FFFu);
    EXPECT_EQ(count, 2);
    // From 32 to 192 in steps of 8 makes 21 pointers, and each of them must be filled.
    for (std::size_t offset = 32; offset <= 192; offset += 8) {
        void* callBack = nullptr;
        std::memcpy(&callBack, record + offset, sizeof callBack);
        EXPECT_NE(callBack, nullptr) << "call-back at " << offset;
    }
    for (std::size_t offset = 200; offset < 232; ++offset)
        EXPECT_EQ(record[offset], 0) << offset;
    // Each path ends in a newline, and the order is that of the entries.
    EXPECT_EQ(std::string(Symbol<char>("Probe_Paths")),
              (m_dir.path() / "a.jpg").string() + "\n" + (m_dir.path() / "album").string() + "\n");
    EXPECT_EQ(Symbol<std::uint32_t>("Probe_Attributes")[0], kItemFile | kItemImage);
    EXPECT_EQ(Symbol<std::uint32_t>("Probe_Attributes")[1], kItemFolder);
    // The media kind: the catalogue's file-type number, here (no catalogue) above 1 for the picture
    // and 1 for the folder, as the catalogue numbers folders.
    EXPECT_EQ(Symbol<std::int32_t>("Probe_MediaKinds")[0], 2);
    EXPECT_EQ(Symbol<std::int32_t>("Probe_MediaKinds")[1], 1);
    EXPECT_FALSE(m_plugIn.IsLoaded()) << "unloaded when its last use ends";

    // Bit 0 or bit 1 of the result word: files changed.
    for (const std::int32_t word : {1, 2, 3}) {
        *Symbol<std::int32_t>("Probe_Changed") = word;
        EXPECT_TRUE(Invoke(entries)) << word;
    }
    *Symbol<std::int32_t>("Probe_Changed") = 4;
    // The value 4 has neither of the two low bits set, so it does not count as a change.
    EXPECT_FALSE(Invoke(entries));

    // No entries still calls the plug-in, with no items.
    const std::int32_t calls = *Symbol<std::int32_t>("Probe_Calls");
    EXPECT_FALSE(Invoke(CDirRefTable()));
    // The count rises by exactly one, which tells a call without items from no call at all.
    EXPECT_EQ(*Symbol<std::int32_t>("Probe_Calls"), calls + 1);
    std::memcpy(&count, record + 8, 4);
    EXPECT_EQ(count, 0);
}

// With script 1 the probe tries a series of call-backs, good and bad arguments mixed, and stores
// each answer. The numbers passed to Result follow that script, so a new step in the middle would
// shift all later checks.
TEST_F(CommandExtensionTest, CallBacksCheckWhatThePlugInPassesAndAnswerOnlyDuringTheCall)
{
    const DirEntryRefCountPtr a = Picture("a.jpg");
    // The rating is kept on the asset, so the entry needs one before the rating call-backs can be
    // tested.
    ASSERT_NE(a->GetAssetOrNull(), nullptr);
    CDirRefTable entries;
    entries.Add(a);
    *Symbol<std::int32_t>("Probe_Script") = 1;
    // A rendition whose path would not fit the plug-in's 260 bytes is not copied.
    m_host.makeJpeg = [](const std::u16string&, int, int, const void*) { return "/" + std::string(300, 'x'); };
    char* jpeg = Symbol<char>("Probe_Jpeg");
    // Cleared beforehand so that a first byte of 0 afterwards proves nothing was copied.
    std::memset(jpeg, 0, 300);
    const fs::path saved = m_dir.path() / "saved.jpg";
    // Set before the call, because the probe reads this path when it saves its bitmap.
    std::strcpy(Symbol<char>("Probe_SavePath"), saved.string().c_str());
    Invoke(entries);
    EXPECT_EQ(Result(0), kCxBadArgument) << "rating 9";
    EXPECT_EQ(Result(1), 0) << "rating 4";
    EXPECT_EQ(Result(2), kCxBadArgument) << "a text without its zero";
    EXPECT_EQ(Result(3), 0);
    EXPECT_EQ(std::string(Symbol<char>("Probe_Text")), "4");
    EXPECT_EQ(a->GetAsset()->GetRating(0), 4);
    // One report only: the accepted rating is announced, while the refused one announces nothing.
    EXPECT_EQ(m_changed, std::vector<std::u16string>{a->GetPath()});
    // "[Originals]" takes 11 bytes: a buffer of 11 holds no terminator, and stays as it was.
    EXPECT_EQ(Result(4), kCxNoEntry);
    EXPECT_EQ(Result(5), 0);
    EXPECT_EQ(Result(6), 0);
    EXPECT_EQ(std::string(Symbol<char>("Probe_Name")), "[Originals]");
    // The path made above is 301 characters long, so it is refused whole; a shortened path would
    // name a different file.
    EXPECT_EQ(Result(7), kCxNoEntry);
    EXPECT_EQ(jpeg[0], 0);
    EXPECT_EQ(Result(8), 0);
    EXPECT_EQ(*Symbol<std::int32_t>("Probe_Width"), 32);
    EXPECT_EQ(Result(9), 0);
    EXPECT_EQ(Result(10), kCxNotAvailable) << "a property no one knows";
    EXPECT_EQ(Result(11), kCxNotAvailable) << "a path without an entry";
    EXPECT_EQ(Result(12), 0);
    EXPECT_GT(*Symbol<std::int32_t>("Probe_FormatCount"), 0) << "the standard encoder's formats";
    EXPECT_EQ(Result(13), kCxBadArgument) << "no count to fill";
    EXPECT_EQ(Result(14), 0) << "the bitmap saved through the encoder";
    // Reading the file back proves that a real image of 4 x 2 was written, and not just that the
    // call answered 0.
    EXPECT_EQ(QImageReader(QString::fromStdString(saved.string())).size(), QSize(4, 2));
    EXPECT_EQ(Result(15), kCxBadArgument) << "no header";
    EXPECT_EQ(Result(16), kCxNotAvailable) << "a picture without keywords";
    EXPECT_EQ(Result(17), kCxNotAvailable) << "a picture without develop settings";
    EXPECT_EQ(Result(18), 0);
    EXPECT_EQ(Result(19), 1) << "no description is an empty text: one zero byte";

    // The host is cleared after the call: a call-back kept by the plug-in answers -1.
    auto late = reinterpret_cast<std::int32_t (*)()>(dlsym(m_library, "Probe_CallLate"));
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late(), kCxNoEntry);

    // The program's own rendition: a JPEG within the asked size is never enlarged, it is its own copy.
    m_host.makeJpeg = nullptr;
    Invoke(entries);
    ASSERT_EQ(Result(7), 0);
    EXPECT_EQ(std::string(jpeg), orquil::text::Utf16ToUtf8(a->GetPath()));
}

// A camera JPEG held on its side (EXIF orientation 6) with the camera's model.
bool WriteCameraJpeg(const fs::path& path, int width, int height)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    // The error manager has to be in place before the compressor is created, because creation
    // itself may report an error.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that has to be set first.
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    // Offsets count from the first 'I', after the six-byte name. The header takes 8 bytes, the
    // entry count 2, two entries 24 and the closing link 4, which puts the model text at 38.
    // Another entry would move the text and its offset by 12.
    const unsigned char exif[] = {'E', 'x', 'i', 'f', 0, 0,                  // marker name
                                  'I', 'I', 42, 0, 8, 0, 0, 0,               // little-endian TIFF, IFD at 8
                                  2, 0,                                      // two entries
                                  0x10, 0x01, 2, 0, 6, 0, 0, 0, 38, 0, 0, 0, // Model ASCII 6 at 38
                                  0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0,  // Orientation SHORT 6
                                  0, 0, 0, 0,                                // no next IFD
                                  'P', 'r', 'o', 'b', 'e', 0};
    // Extra markers are accepted only between the start of compression and the first scan line.
    // EXIF data belongs in APP1.
    jpeg_write_marker(&info, JPEG_APP0 + 1, exif, sizeof exif);
    // One grey row serves for the whole height, as the test looks only at size and metadata.
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3, 128);
    // The library advances next_scanline itself with each row written.
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Buffered data may reach the disk only at this point, so a failed close counts as a failed
    // write.
    return std::fclose(file) == 0;
}

// The options ask for plain numbers and bare values, one per line, so a picture with model Probe
// and orientation 1 gives "Probe\n1\n". A timeout gives an empty text, which makes the caller's
// comparison fail.
std::string ExifToolTags(const std::string& path)
{
    QProcess tool;
    tool.start(QStringLiteral("/usr/bin/exiftool"),
               {QStringLiteral("-n"), QStringLiteral("-s3"), QStringLiteral("-Model"), QStringLiteral("-Orientation"),
                QString::fromStdString(path)});
    if (!tool.waitForFinished(60000))
        return {};
    return tool.readAllStandardOutput().toStdString();
}

// A plug-in's JPEG copy is the upload packager's: the picture upright within the asked size, its
// metadata kept with orientation 1; a JPEG that fits already is handed over as it is.
TEST_F(CommandExtensionTest, APlugInsJpegCopyKeepsThePicturesMetadataAndStandsUpright)
{
    if (!fs::exists("/usr/bin/exiftool"))
        GTEST_SKIP() << "exiftool is not installed";
    // The copies go to a temporary folder of this test's own, which takes them away with it.
    const fs::path temporary = m_dir.path() / "tmp";
    fs::create_directories(temporary);
    // Set after the folder has been created and before the plug-in runs, so the copy is made where
    // the test can inspect it. The variable is restored when the test ends.
    const orquil::test::ScopedEnv tmpdir("TMPDIR", temporary.string());
    const fs::path camera = m_dir.path() / "camera.jpg";
    // Stored as 200 x 150 but meant to be turned, so it stands 150 x 200 when upright. Fitting
    // that into 64 x 48 is limited by the height: 48 / 200 = 0.24, which gives 36 x 48.
    ASSERT_TRUE(WriteCameraJpeg(camera, 200, 150));
    const DirEntryRefCountPtr entry = m_data->GetDirEntryFromPath(Wide(camera), {});
    ASSERT_FALSE(entry.IsNull());
    CDirRefTable entries;
    entries.Add(entry);
    *Symbol<std::int32_t>("Probe_Script") = 1;
    char* jpeg = Symbol<char>("Probe_Jpeg");
    std::memset(jpeg, 0, 300);
    Invoke(entries);
    ASSERT_EQ(Result(7), 0);
    const std::string made = jpeg;
    ASSERT_FALSE(made.empty());
    // The camera's file is too large and lies on its side, so it cannot serve as its own copy.
    EXPECT_NE(made, camera.string());
    EXPECT_EQ(ExifToolTags(made), "Probe\n1\n");
    QImageReader reader(QString::fromStdString(made));
    // Turns off Qt's own rotation, so the size is that of the stored pixels and shows that they
    // were really turned.
    reader.setAutoTransform(false);
    EXPECT_EQ(reader.size(), QSize(36, 48)) << "upright, within 64 x 48";
    // Its folder is the copy's own in the temporary folder, open to no one else.
    const fs::path folder = fs::path(made).parent_path();
    EXPECT_EQ(folder.parent_path(), temporary);
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);

    // A JPEG already within the size is its own copy.
    const DirEntryRefCountPtr small = Picture("small.jpg");
    CDirRefTable smallEntries;
    smallEntries.Add(small);
    // Removes the path left by the previous call, which could otherwise pass for this one's
    // answer.
    std::memset(jpeg, 0, 300);
    Invoke(smallEntries);
    ASSERT_EQ(Result(7), 0);
    EXPECT_EQ(std::string(jpeg), (m_dir.path() / "small.jpg").string());
    EXPECT_TRUE(fs::exists(m_dir.path() / "small.jpg"));

    // Such a picture whose path does not fit the plug-in's buffer is not handed over, and stays.
    fs::path deep = m_dir.path();
    // Each round adds a separator and 40 characters until the folder alone reaches 270, more than
    // the plug-in's 260 bytes. Many short names are used because file systems also limit the
    // length of a single name.
    while (deep.string().size() < 270)
        deep /= std::string(40, 'd');
    fs::create_directories(deep);
    const fs::path far = deep / "far.jpg";
    ASSERT_TRUE(orquil::test::WriteTestJpeg(far, 32, 24, 3));
    const DirEntryRefCountPtr farEntry = m_data->GetDirEntryFromPath(Wide(far), {});
    ASSERT_FALSE(farEntry.IsNull());
    CDirRefTable farEntries;
    farEntries.Add(farEntry);
    std::memset(jpeg, 0, 300);
    Invoke(farEntries);
    EXPECT_EQ(Result(7), kCxNoEntry);
    EXPECT_EQ(jpeg[0], 0);
    // Here the rendition is the user's own picture, so failing to hand it over must not end in
    // deleting it like a temporary copy.
    EXPECT_TRUE(fs::exists(far));
}

// Page 0 of a thumbnail is the frame's cached one, as the file list shows it: only ever reduced to
// fit, with the display gamma when it is for display. Another page is decoded from the file.
TEST_F(CommandExtensionTest, ThumbnailsComeFromTheFramesCacheReducedToFit)
{
    const DirEntryRefCountPtr a = Picture("a.jpg");
    // The frame holds a pointer to this cache, so the cache is declared first and outlives it.
    CThumbnailCache cache(m_data.get());
    orquil::test::FakeBrowserFrame frame(&cache);
    frame.SetDataManager(m_data.get());
    {
        // The options are reached through a guard whose scope ends before the call-backs need
        // them.
        auto guard = frame.GetOptions()->GetDisplayOptions().GetGuard();
        ASSERT_NE(guard.Lock(), nullptr);
        guard.Lock()->UseGamma = 1;
        guard.Lock()->GammaVal = 2.2;
    }
    // The cached picture is 130 x 97 while the file is only 32 x 24, so the size of a result
    // reveals which of the two it came from.
    CDIBPtr grey = CDIBFactory::Acquire()->GetDIB(130, 97, 24);
    ASSERT_TRUE(grey.IsValid());
    std::memset(grey->GetBits(), 128, grey->GetImageSize());
    ASSERT_TRUE(cache.Put(a, grey, true, true));
    m_host.frame = &frame;
    // The call-backs are used here without a running plug-in, so the current host is set by hand.
    // Restore clears it again even when an ASSERT leaves the test early.
    SetCurrentCmdExtHost(&m_host);
    struct Restore {
        ~Restore() { SetCurrentCmdExtHost(nullptr); }
    } restore;
    const CXInvokeRecord callBacks = MakeInvokeRecord(0, nullptr, 0, nullptr);
    const std::string path = (m_dir.path() / "a.jpg").string();

    struct Case {
        const char* what;
        std::uint32_t flags;
        std::int32_t page;
        std::int32_t maxSide;
        std::int32_t code;
        int width;
        int height;
        bool corrected;
    };
    // The first two cases differ only in flag 0x1: without it the limit of 65 is ignored, with it
    // 130 x 97 is halved to 65 x 49, the height of 48.5 being rounded up. A limit of 500 changes
    // nothing.
    const Case cases[] = {
        {"as cached", 0, 0, 65, 0, 130, 97, false},
        {"reduced to fit", 0x1, 0, 65, 0, 65, 49, false},
        {"never enlarged", 0x1, 0, 500, 0, 130, 97, false},
        {"for display: the display gamma", 0x2, 0, 0, 0, 130, 97, true},
        {"another page comes from the file, which has one", 0x1, 1, 65, kCxNoPage, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CXImageRequest request{};
        request.flags = c.flags;
        request.page = c.page;
        request.maxWidth = c.maxSide;
        request.maxHeight = c.maxSide;
        ASSERT_EQ(callBacks.GetFileThumbnail(path.c_str(), &request), c.code);
        // A refused request has no bitmap to inspect or free.
        if (c.code != 0)
            continue;
        // The answer is a global memory handle holding a packed bitmap. The caller owns it and has
        // to unlock and free it.
        const auto* made = static_cast<const BITMAPINFOHEADER*>(GlobalLock(request.result));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->biWidth, c.width);
        // The height is negative in a bitmap stored top-down, so only its magnitude is compared.
        EXPECT_EQ(std::abs(made->biHeight), c.height);
        const std::uint8_t first = reinterpret_cast<const std::uint8_t*>(made)[made->biSize];
        // A 24-bit bitmap has no colour table, so the pixels follow the header directly. Mid grey
        // is a useful probe, since a gamma curve moves it but would leave black and white where
        // they are.
        EXPECT_EQ(first != 128, c.corrected) << int(first);
        GlobalUnlock(request.result);
        GlobalFree(request.result);
    }
}

#ifdef ID_DCRAW_PLUGIN_PATH
// A global, because the developer is installed as a plain function and cannot carry any state of
// its own.
std::vector<std::u16string> g_developedWith;

// Notes the settings of each call, with an empty text when there are none, so the number of
// entries is also the number of calls.
CDIBPtr RecordingDeveloper(const PictureDevelopInput& input)
{
    g_developedWith.push_back(input.settings ? *input.settings : std::u16string());
    return CDIBPtr(); // the page keeps its pixels
}

// A camera RAW file's thumbnail is developed with the settings kept for it, as the program shows
// it everywhere else; the image call-back decodes the file as it is.
TEST_F(CommandExtensionTest, ARawFilesThumbnailIsDevelopedWithItsOwnSettings)
{
    const fs::path dng = m_dir.path() / "shot.dng";
    ASSERT_TRUE(orquil::test::WriteCfaDng(dng, 192, 128, false));
    const DirEntryRefCountPtr entry = m_data->GetDirEntryFromPath(Wide(dng), {});
    ASSERT_FALSE(entry.IsNull());
    ASSERT_FALSE(entry->HasEncoderPlugIn());
    const std::u16string settings = orquil::test::DevelopedShotSettings(true);
    // The record is changed between lock and unlock, and MarkChanged names the field just written.
    // The settings are therefore in place before any thumbnail is asked for.
    AssetRecord* record = entry->LockAssetRecord();
    ASSERT_NE(record, nullptr);
    record->RPP = settings;
    record->MarkChanged(kFieldRpp);
    entry->UnlockAssetRecord();

    SetPictureDeveloper(&RecordingDeveloper);
    SetCurrentCmdExtHost(&m_host);
    // Developer and host are global, so they are reset on every way out of the test, failed
    // ASSERTs included.
    struct Restore {
        ~Restore()
        {
            SetPictureDeveloper(nullptr);
            SetCurrentCmdExtHost(nullptr);
            g_developedWith.clear();
        }
    } restore;
    const CXInvokeRecord callBacks = MakeInvokeRecord(0, nullptr, 0, nullptr);
    const std::string path = dng.string();
    struct Case {
        const char* name;
        CXGetFileImage call;
        std::vector<std::u16string> developedWith;
    };
    // Both call-backs have the same signature and get the same request, so only the use of the
    // developer differs: once with the file's settings for the thumbnail, not at all for the
    // image.
    for (const Case& c : {Case{"thumbnail", callBacks.GetFileThumbnail, {settings}},
                          Case{"image", callBacks.GetFileImage, {}}}) {
        SCOPED_TRACE(c.name);
        // Without this the thumbnail's entry would still be there when the image is checked.
        g_developedWith.clear();
        CXImageRequest request{};
        request.flags = 0x1;
        request.maxWidth = 96;
        request.maxHeight = 96;
        ASSERT_EQ(c.call(path.c_str(), &request), 0);
        ASSERT_NE(request.result, nullptr);
        const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(request.result));
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->biBitCount, 24);
        // The file is 192 wide, so staying within 96 shows that the limit was applied.
        EXPECT_LE(header->biWidth, 96);
        GlobalUnlock(request.result);
        GlobalFree(request.result);
        // Compared whole but not printed: a settings text runs to pages.
        EXPECT_EQ(g_developedWith.size(), c.developedWith.size());
        EXPECT_TRUE(g_developedWith == c.developedWith);
    }
}
#endif

// A plug-in receives its paths as UTF-8, so a name that is not valid UTF-8 cannot be passed on.
// The whole call is given up, even though the first entry is a good picture.
TEST_F(CommandExtensionTest, APathThatCannotCrossStopsTheCallBeforeThePlugInLoads)
{
    const DirEntryRefCountPtr a = Picture("a.jpg");
    const fs::path folder = m_dir.path() / "trip";
    fs::create_directories(folder);
    // The byte E9 would have to be followed by continuation bytes in UTF-8; here a plain letter
    // and a dot follow, so the name is invalid.
    const fs::path odd = folder / "\xE9t\xE9.jpg";
    // The temporary stream closes at the end of the statement, so the file exists before the
    // folder is looked up.
    std::ofstream(odd) << "x";
    const DirEntryRefCountPtr trip = m_data->GetDirEntryFromPath(Wide(folder), {});
    const std::int32_t calls = *Symbol<std::int32_t>("Probe_Calls");
    const struct {
        const char* name;
        DirEntryRefCountPtr entry;
        std::u16string named;
    } cases[] = {
        {"a file that is not UTF-8", m_data->GetDirEntryFromPath(Wide(odd), {}), Wide(odd)},
        {"a folder holding one", trip, Wide(odd)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.entry.IsNull());
        m_pathErrors.clear();
        CDirRefTable entries;
        entries.Add(a);
        entries.Add(c.entry);
        EXPECT_FALSE(Invoke(entries));
        // For the folder the error names the file inside it, so the user learns which name has to
        // be changed.
        EXPECT_EQ(m_pathErrors, std::vector<std::u16string>{c.named});
        EXPECT_EQ(*Symbol<std::int32_t>("Probe_Calls"), calls);
        EXPECT_FALSE(m_plugIn.IsLoaded());
    }
}

// Takes the route of a frame's command and not the direct Invoke, to show that the installed call
// is what runs.
TEST_F(CommandExtensionTest, TheFramesCommandsRunThroughTheInstalledCall)
{
    CDirRefTable entries;
    entries.Add(Picture("a.jpg"));
    // The other tests leave loading to the call; here the plug-in is already loaded when the
    // command starts.
    ASSERT_EQ(m_plugIn.Load(), PLUGIN_LOAD_OK);
    CCmdExtInfo info;
    info.plugIn = &m_plugIn;
    info.commandIndex = 0;
    // Clears all 232 bytes of the record, so a marker found later must come from this call.
    std::memset(Symbol<std::uint8_t>("Probe_Record"), 0, 232);
    InstallFileOperationDialogs();
    *Symbol<std::int32_t>("Probe_Changed") = 1;
    const CmdExtResult result = RunCmdExtCommand(info, nullptr, entries, nullptr);
    // The invoker and the browser's services are global. Both are removed before the checks, so
    // later tests do not inherit them.
    SetCmdExtInvoker({});
    CBrowser::SetSyncServices({});
    EXPECT_EQ(result, CmdExtResult::FilesChanged);
    std::uint32_t marker = 0;
    std::memcpy(&marker, Symbol<std::uint8_t>("Probe_Record"), 4);
    EXPECT_EQ(marker, 0x1FFFu) << "the call record, not the plain request of paths";
}

TEST_F(CommandExtensionTest, CancellingWhileTheItemsArePreparedCallsNothing)
{
    CDirRefTable entries;
    entries.Add(Picture("a.jpg"));
    entries.Add(Picture("b.jpg"));
    std::vector<int> shown;
    m_host.progress = [&shown](const std::u16string&, int index, int count) {
        shown.push_back(index);
        EXPECT_EQ(count, 2);
        // Item 0 is allowed and item 1 refused, so the preparation stops with the second picture.
        return index < 1;
    };
    const std::int32_t calls = *Symbol<std::int32_t>("Probe_Calls");
    EXPECT_FALSE(Invoke(entries));
    EXPECT_EQ(shown, (std::vector<int>{0, 1}));
    EXPECT_EQ(*Symbol<std::int32_t>("Probe_Calls"), calls);
    EXPECT_FALSE(m_plugIn.IsLoaded());
    // Not cancelled: each item, then the end.
    shown.clear();
    m_host.progress = [&shown](const std::u16string&, int index, int) {
        shown.push_back(index);
        return true;
    };
    Invoke(entries);
    // The last index equals the number of items: after 0 and 1 for the pictures, 2 reports the
    // end.
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(*Symbol<std::int32_t>("Probe_Calls"), calls + 1);
}

// An unusable plug-in is passed over in silence, while other error codes bring up one message.
TEST_F(CommandExtensionTest, ThePlugInsErrorCodeIsShownUnlessItIsUnusable)
{
    CDirRefTable entries;
    entries.Add(Picture("a.jpg"));
    const struct {
        std::int32_t code;
        bool shown;
    } cases[] = {{kCxPlugInUnusable, false}, {-5, true}, {-1000, true}};
    for (const auto& c : cases) {
        CScriptedPromptService prompts;
        CScopedPromptService scope(&prompts);
        // Queued even where no prompt is expected, so an unwanted message is answered and shows up
        // in the count.
        prompts.QueueAnswer(IDOK);
        *Symbol<std::int32_t>("Probe_Return") = c.code;
        *Symbol<std::int32_t>("Probe_Changed") = 1;
        // The probe also claims that files changed, but an error code outweighs that claim and the
        // result is false.
        EXPECT_FALSE(Invoke(entries)) << c.code;
        // Fatal on purpose, as the checks below read the first question.
        ASSERT_EQ(prompts.Questions().size(), c.shown ? 1u : 0u) << c.code;
        if (c.shown) {
            EXPECT_EQ(prompts.Questions()[0].caption, orquil::lang::LoadString(978));
            EXPECT_FALSE(prompts.Questions()[0].text.empty());
        }
    }
}

// The component manager is the Manage frame's; a frame without one (the viewer) says so instead of
// handing the plug-in a null pointer as a success.
TEST_F(CommandExtensionTest, TheComponentManagerIsTheFramesOrNotAvailable)
{
    // Replaces only the manager lookup, so one frame can play both the viewer and the Manage
    // frame.
    struct ManagingFrame : orquil::test::FakeBrowserFrame {
        CComponentManager* manager = nullptr;
        CComponentManager* GetComponentManager() override { return manager; }
    };
    CComponentManager components;
    ManagingFrame frame;
    SetCurrentCmdExtHost(&m_host);
    struct Restore {
        ~Restore() { SetCurrentCmdExtHost(nullptr); }
    } restore;
    const CXInvokeRecord callBacks = MakeInvokeRecord(0, nullptr, 0, nullptr);

    const struct {
        const char* what;
        IBrowser* hostFrame;
        CComponentManager* manager;
        std::int32_t code;
    } cases[] = {
        {"no frame", nullptr, nullptr, kCxNotAvailable},
        {"a frame without components", &frame, nullptr, kCxNotAvailable},
        {"the Manage frame", &frame, &components, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_host.frame = c.hostFrame;
        frame.manager = c.manager;
        // Starts as a non-null address, so null afterwards proves that the call-back cleared it
        // and did not just leave it alone.
        void* answer = &frame;
        EXPECT_EQ(callBacks.GetComponentManager(&answer, 0, 0, 0), c.code);
        // Cast to the interface before void*, because a base class may lie at another address than
        // the whole object, and the plug-in expects the interface's address.
        EXPECT_EQ(answer, c.manager ? static_cast<void*>(static_cast<IComponentManager*>(c.manager)) : nullptr);
    }
    m_host.frame = &frame;
    frame.manager = &components;
    // The manager is available here, so a null destination is accepted and the answer is still 0.
    EXPECT_EQ(callBacks.GetComponentManager(nullptr, 0, 0, 0), 0) << "nowhere to write the answer";
}

} // namespace
} // namespace command_extension_test
