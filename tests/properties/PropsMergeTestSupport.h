#pragma once
// A real catalogue in a test folder with catalogued files in one folder, for the merging and the
// pane tests.

#include "filemodel/CDirEntry.h"
#include "filemodel/CKeywordManager.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/data/CDataManager.h"
#include "platform/base/Text.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace orquil::test {

class CatalogueFiles {
public:
    CatalogueFiles()
    {
        std::filesystem::create_directories(Pictures());
        m_catalog = std::make_unique<TestCatalogVolume>(m_dir.path());
    }
    ~CatalogueFiles() { m_catalog.reset(); }

    CDataManager& Data() { return m_catalog->Manager(); }
    std::filesystem::path Pictures() const { return m_dir.path() / "volume" / "pics"; }

    /// A file with the bytes, catalogued unless told otherwise.
    DirEntryRefCountPtr File(const std::string& name, bool catalogued = true, const std::string& bytes = "x")
    {
        std::ofstream(Pictures() / name, std::ios::binary) << bytes;
        const std::u16string path = (Pictures() / name).u16string();
        if (catalogued) {
            std::int64_t folderId = 0;
            DirEntryRefCountPtr folder = Data().GetDirEntryFromPath(Pictures().u16string(), {});
            EXPECT_TRUE(folder->EnsureFolderCatalogID(folderId, true));
            std::int64_t id = 0;
            EXPECT_TRUE(Data().GetCatalogGateway()->AddAsset(orquil::text::Utf8ToUtf16(name), folderId, id, 2));
        }
        DirEntryRefCountPtr entry = Data().GetDirEntryFromPath(path, {});
        // A listed entry knows its catalogue row.
        if (catalogued && !entry.IsNull())
            entry->GetAssetID(1);
        return entry;
    }

    /// A file of a folder left out of the catalogue: it cannot carry organising data.
    DirEntryRefCountPtr ExcludedFile(const std::string& name)
    {
        const std::filesystem::path folder = Pictures() / "excluded";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / name, std::ios::binary) << "x";
        DirEntryRefCountPtr entry = Data().GetDirEntryFromPath(folder.u16string(), {});
        EXPECT_TRUE(!entry.IsNull() && entry->SetOutsideCatalog(true));
        return Data().GetDirEntryFromPath((folder / name).u16string(), {});
    }

    std::int64_t Keyword(const std::u16string& path)
    {
        std::int64_t id = 0;
        EXPECT_TRUE(Data().GetKeywordManager()->FindOrAddKeywordPath(path, id, nullptr));
        return id;
    }
    void Assign(std::int64_t keyword, const DirEntryRefCountPtr& entry)
    {
        EXPECT_TRUE(Data().GetKeywordManager()->AssignKeywordsToEntries({keyword}, {entry}, nullptr, false));
    }

private:
    ScopedTempDir m_dir;
    std::unique_ptr<TestCatalogVolume> m_catalog;
};

} // namespace orquil::test
