#pragma once
// What the batch tool and engine tests share: the standard plug-in, the language bundle, the
// thread library, entries of files and small pictures written through the encoder.

#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/EncodeParams.h"
#include "imageio/Image.h"
#include "imageio/ImageEncoder.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestSupport.h"
#include "core/ThreadLib.h"
#ifdef ID_DCRAW_PLUGIN_PATH
#include "filemodel/AssetRecord.h"
#include "tests/support/TestDng.h"
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace batchtest {

inline constexpr std::uint32_t kJpg = 'J' | ('P' << 8) | ('G' << 16);
inline constexpr std::uint32_t kPng = 'P' | ('N' << 8) | ('G' << 16);
inline constexpr std::uint32_t kTif = 'T' | ('I' << 8) | ('F' << 16) | (static_cast<std::uint32_t>('F') << 24);

class BatchFileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static const DWORD mainThread = ThreadLib::Initialize();
        (void)mainThread;
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        if (!s_plugIns) {
            std::vector<std::string> extra;
#ifdef ID_DCRAW_PLUGIN_PATH
            extra.push_back(ID_DCRAW_PLUGIN_PATH); // camera RAW files
#endif
            s_plugIns = new orquil::test::DecoderPlugIns(extra);
        }
    }

    void SetUp() override
    {
        m_folder = orquil::test::TestHome() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }

    std::filesystem::path Folder() const { return m_folder; }

    /// A picture of width x height whose colour follows the seed.
    static CDIBPtr Picture(int width, int height, int seed = 0)
    {
        CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, 24);
        for (int y = 0; y < height; ++y) {
            BYTE* row = dib->GetScanLine(y);
            for (int x = 0; x < width * 3; ++x)
                row[x] = static_cast<BYTE>((x * 7 + y * 3 + seed * 50) & 0xFF);
        }
        return dib;
    }

    /// Writes pages pictures into one file of the format.
    static bool WriteImage(const std::filesystem::path& path, std::uint32_t format, int width, int height,
                           int pages = 1, int seed = 0)
    {
        std::unique_ptr<std::uint8_t[]> params(LoadDefaultEncodeParams(format));
        ImageEncoder encoder;
        if (encoder.Start(format, path.u16string().c_str(), ImageEncoder::ExistingPages::Replace) != 0)
            return false;
        for (int page = 0; page < pages; ++page) {
            const CDIBPtr dib = Picture(width, height, seed + page);
            EncodeImageRecord record{};
            record.header = dib->GetHeader();
            record.bits = dib->GetBits();
            record.pixelFormat = static_cast<std::uint32_t>(dib->GetPixelFormat());
            if (encoder.EncodePage(page, 1, &record, params.get(), nullptr, nullptr) != 0)
                return false;
        }
        return encoder.Finish(nullptr, nullptr, 0, nullptr, 0, 0, 0, nullptr) == 0;
    }

    struct Decoded {
        int width = 0;
        int height = 0;
        int pages = 0;
    };
    static Decoded Read(const std::filesystem::path& path)
    {
        Image image(path.u16string().c_str(), 0);
        Decoded decoded;
        if (image.ReadAllPageInfo() != 0)
            return decoded;
        decoded.pages = image.GetPageCount();
        decoded.width = image.GetWidth(0);
        decoded.height = image.GetHeight(0);
        return decoded;
    }

public:
    static DirEntryRefCountPtr EntryOf(const std::u16string& path)
    {
        return MakeDirEntry(std::make_shared<CAsset>(path, DirEntryRefCountPtr(), DirEntryRefCountPtr(), nullptr, false,
                                                     false),
                            DirEntryRefCountPtr(), nullptr);
    }

protected:
    static DirEntryRefCountPtr Entry(const std::filesystem::path& path) { return EntryOf(path.u16string()); }

    /// The pictures folder of a test catalogue volume over Folder() ("volume/pics").
    std::filesystem::path Pictures() const { return Folder() / "volume" / "pics"; }
    /// Pictures(), made and catalogued in the volume's data manager; null when it cannot be.
    DirEntryRefCountPtr CataloguePictures(CDataManager& data) const
    {
        std::filesystem::create_directories(Pictures());
        const DirEntryRefCountPtr folder = data.GetDirEntryFromPath(Pictures().u16string(), {});
        std::int64_t folderId = 0;
        return !folder.IsNull() && folder->EnsureFolderCatalogID(folderId, true) ? folder : DirEntryRefCountPtr();
    }

#ifdef ID_DCRAW_PLUGIN_PATH
    /// The entry of a camera RAW file written here (a 192 x 128 DNG) whose record holds the develop
    /// settings, as the catalogue holds them; empty when it cannot be made.
    static DirEntryRefCountPtr DevelopedRaw(const std::filesystem::path& path, const std::u16string& settings)
    {
        if (!orquil::test::WriteCfaDng(path, 192, 128, true))
            return {};
        const DirEntryRefCountPtr entry = Entry(path);
        AssetRecord* record = entry->LockAssetRecord();
        if (record == nullptr)
            return {};
        record->RPP = settings;
        record->MarkChanged(kFieldRpp);
        entry->UnlockAssetRecord();
        return entry;
    }
#endif

    /// Names in the folder that start with the temporary prefix.
    static std::vector<std::string> Leftovers(const std::filesystem::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& item : std::filesystem::recursive_directory_iterator(folder))
            if (item.path().filename().string().rfind("zel", 0) == 0)
                names.push_back(item.path().string());
        return names;
    }

private:
    static inline orquil::test::DecoderPlugIns* s_plugIns = nullptr;
    std::filesystem::path m_folder;
};

} // namespace batchtest
