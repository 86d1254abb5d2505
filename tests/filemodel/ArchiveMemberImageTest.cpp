// Pictures that lie inside archives open as image documents of their entries, and give their
// sizes: the folder that lists them reads the member's bytes out of the archive.
#include "filemodel/CAsset.h"
#include "filemodel/browse/CBrowseAndScanManager.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/folders/ArchiveServices.h"
#include "filemodel/folders/CArchiveFolder.h"
#include "imageio/Image.h"
#include "imaging/CDIBFactory.h"
#include "plugins/PlugInManager.h"
#include "ProgramArchivePlugIns.h"
#include "tests/qxm/archives/ArchiveTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;
using orquil::qxm::test::MakeZip;

class ArchiveMemberImage : public ::testing::Test {
protected:
    /// The archive plug-ins and the standard decoder of the build, found as the program finds them.
    static void SetUpTestSuite()
    {
        CDIBFactory::CreateInstance();
        StartProgramArchivePlugIns(AM_ZIP_PATH, {fs::path(ORQUIL_BIN_DIR) / "PlugIns" / "IDE_ZELStd.qxm"});
    }

    ArchiveMemberImage() { CArchiveFolder::StaticInit(); }
    void SetUp() override
    {
        if (!HaveProgram("/usr/bin/convert"))
            GTEST_SKIP() << "needs convert";
        ASSERT_TRUE(ThePlugInManager().IsArchiveExtension(u"zip"));
        m_previousHost = SetArchivePlugInHost(&m_host);
        m_manager = std::make_unique<CDataManager>((m_dir.path() / "Catalog").u16string(), u"ORQVTAG", 0);
        m_manager->SetCatalogCreator([](const std::u16string&) { return 513; });
        m_manager->InitRootsAndOnline();
    }
    void TearDown() override
    {
        m_listed.RemoveAll();
        if (m_manager) {
            CArchiveFolder::CPasswordCache::RemoveForDataManager(m_manager.get());
            m_manager.reset();
            SetArchivePlugInHost(m_previousHost);
        }
        CArchiveFolder::StaticTerm();
    }

    /// The bytes of a picture of the given size, made by convert.
    std::string Jpeg(int width, int height)
    {
        const fs::path path = m_dir.path() / "made.jpg";
        int status = -1;
        RunProgram({"/usr/bin/convert", "-size", std::to_string(width) + "x" + std::to_string(height), "xc:red",
                    path.string()},
                   &status);
        EXPECT_EQ(status, 0);
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fs::remove(path);
        return bytes;
    }

    /// The entry of a member, after its folder was listed as the browser lists it.
    DirEntryRefCountPtr Member(const std::string& folder, const std::string& member)
    {
        const DirEntryRefCountPtr listed = m_manager->GetDirEntryFromPath((m_dir.path() / folder).u16string(), {});
        EXPECT_FALSE(listed.IsNull());
        if (listed.IsNull() || !orquil::browse::ListPreviewEntries(listed, m_listed, nullptr))
            return {};
        return m_manager->GetDirEntryFromPath((m_dir.path() / folder / member).u16string(), {});
    }

    ScopedTempDir m_dir;
    CManagerArchivePlugInHost m_host{ThePlugInManager()};
    IArchivePlugInHost* m_previousHost = nullptr;
    CDirRefTable m_listed;
    std::unique_ptr<CDataManager> m_manager;
};

TEST_F(ArchiveMemberImage, APictureInAnArchiveOpensFromItsMember)
{
    MakeZip(m_dir.path() / "p.zip", {{"top.jpg", Jpeg(40, 30)}, {"sub/deep.jpg", Jpeg(24, 16)}, {"bad.jpg", "no"}});
    const struct {
        const char* folder;
        const char* member;
        int width; // 0: no picture
    } cases[] = {
        {"p.zip", "top.jpg", 40},
        {"p.zip/sub", "deep.jpg", 24},
        {"p.zip", "bad.jpg", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        const DirEntryRefCountPtr entry = Member(c.folder, c.member);
        ASSERT_FALSE(entry.IsNull());
        const AssetPtr asset = entry->GetAsset();
        ASSERT_TRUE(asset);
        const std::unique_ptr<Image> image = asset->OpenImage(2, true, true);
        // The list's size column reads the picture's facts from the file the same way.
        std::int32_t width = -1;
        const bool read = asset->GetWidth(width, kReadFileOnly);
        if (c.width == 0) {
            EXPECT_TRUE(!image || image->GetNativeWidth(-1) <= 0);
            EXPECT_TRUE(!read || width <= 0);
            continue;
        }
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetNativeWidth(-1), c.width);
        EXPECT_TRUE(read);
        EXPECT_EQ(width, c.width);
    }
    EXPECT_TRUE(fs::exists(m_dir.path() / "p.zip")) << "the archive is read, never changed";
}

} // namespace
} // namespace orquil::test
