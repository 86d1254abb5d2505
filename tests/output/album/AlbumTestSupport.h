/*
 * The fixture prepares threads, language texts and plug-ins before a suite's first test, then
 * gives each test an empty folder for what it writes. WriteImage() and Read() work as a pair: one
 * encodes a computed picture to a file, the other reports the size and format found there.
 * TestGenerator overrides the generator's lookups with maps, so a test decides what an entry
 * contains.
 */
#pragma once
// What the album tests share: the language bundle, the standard image plug-in, picture files
// written through it, entries of files, and a generator whose entry model the test sets.

#include "output/album/CAlbumGenerator.h"
#include "output/album/CSettings.h"
#include "output/album/CStyle.h"
#include "output/album/AlbumStylesheetsModule.h"
#include "output/album/AlbumXml.h"

#include "core/ThreadLib.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "imageio/EncodeParams.h"
#include "imageio/Image.h"
#include "imageio/ImageEncoder.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace albumtest {

inline constexpr std::uint32_t kJpg = AlbumFormatId('J', 'P', 'G');
inline constexpr std::uint32_t kPng = AlbumFormatId('P', 'N', 'G');
inline constexpr std::uint32_t kGif = AlbumFormatId('G', 'I', 'F');
inline constexpr std::uint32_t kBmp = AlbumFormatId('B', 'M', 'P');

// Binary mode keeps CR LF pairs as they are, which the byte comparisons depend on. A missing file
// reads as an empty string.
inline std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Creates missing parent folders and replaces an existing file. The stream is a temporary that
// closes at the end of its statement, so the file can be read as soon as this returns.
inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

class AlbumTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // This function runs once for each suite derived from the fixture, but a local static is
        // initialised only once in the process. The check on s_plugIns does the same for the
        // plug-ins, which stay loaded until the program exits.
        static const DWORD mainThread = ThreadLib::Initialize();
        (void)mainThread;
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        if (!s_plugIns)
            s_plugIns = new orquil::test::DecoderPlugIns();
        // The stylesheet processor's module of the build, which is not beside this test program.
        album::SetAlbumStylesheetsModule(orquil::text::Utf8ToUtf16(ORQUIL_ALBUM_PAGES_MODULE));
    }

    void SetUp() override
    {
        m_folder = orquil::test::TestHome() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Files left by an earlier run have to go, because CSettings::Save fails when its target
        // exists. The folder is named after the test alone, without its suite.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }

    std::filesystem::path Folder() const { return m_folder; }

    // Writes a 24-bit picture whose bytes follow from position and seed: x 10, y 2 and seed 1 give
    // 50 + 6 + 40 = 96. Sums above 255 wrap, so seeds that differ by 32 produce the same picture.
    static bool WriteImage(const std::filesystem::path& path, std::uint32_t format, int width, int height, int seed = 0)
    {
        std::filesystem::create_directories(path.parent_path());
        CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, 24);
        for (int y = 0; y < height; ++y) {
            BYTE* row = dib->GetScanLine(y);
            for (int x = 0; x < width * 3; ++x)
                row[x] = static_cast<BYTE>((x * 5 + y * 3 + seed * 40) & 0xFF);
        }
        // The array form of unique_ptr takes over the block and frees it with delete[].
        std::unique_ptr<std::uint8_t[]> params(LoadDefaultEncodeParams(format));
        // The encoder returns 0 for success. The temporary path string lives until the call has
        // finished, so its pointer stays valid throughout.
        return EncodeDIBToFile(dib, format, params.get(), path.u16string().c_str(), nullptr, nullptr) == 0;
    }

    struct Size {
        int width = 0;
        int height = 0;
        std::uint32_t format = 0;
        bool operator==(const Size&) const = default;
    };
    // Returns all zeros when the page information cannot be read, so a comparison with a real size
    // fails instead of the helper throwing.
    static Size Read(const std::filesystem::path& path)
    {
        Image image(path.u16string().c_str(), 0);
        if (image.ReadAllPageInfo() != 0)
            return {};
        return {image.GetWidth(0), image.GetHeight(0), image.GetFormatCode()};
    }

    static DirEntryRefCountPtr Entry(const std::filesystem::path& path)
    {
        return MakeDirEntry(std::make_shared<CAsset>(path.u16string(), DirEntryRefCountPtr(), DirEntryRefCountPtr(),
                                                     nullptr, false, false),
                            DirEntryRefCountPtr(), nullptr);
    }

private:
    // Being inline, the member can be defined in a header that several source files include.
    static inline orquil::test::DecoderPlugIns* s_plugIns = nullptr;
    std::filesystem::path m_folder;
};

/// A generator over an entry model of the test's: fields by path and tag, developed twins by path.
class TestGenerator : public CAlbumGenerator {
public:
    TestGenerator() : CAlbumGenerator(nullptr) {}
    // Keys must be spelt exactly as the entry's GetPath(true) returns the path, or the lookup
    // finds nothing.
    std::map<std::pair<std::u16string, int>, std::u16string> values;
    std::map<std::u16string, std::u16string> developed;

protected:
    std::u16string DevelopedImagePath(const DirEntryRefCountPtr& entry) override
    {
        const auto it = developed.find(entry->GetPath(true));
        return it == developed.end() ? std::u16string() : it->second;
    }
    // A missing key returns false and leaves text untouched, whereas a key with an empty value
    // counts as found.
    bool TagValue(const DirEntryRefCountPtr& entry, int tag, std::u16string& text) override
    {
        const auto it = values.find({entry->GetPath(true), tag});
        if (it == values.end())
            return false;
        text = it->second;
        return true;
    }
    // The names depend only on the number, tag 4 being "Field 4", so expected pages do not vary
    // with the language bundle.
    std::u16string TagName(const DirEntryRefCountPtr&, int tag) override
    {
        return u"Field " + album::DecimalText(tag);
    }
};

} // namespace albumtest
