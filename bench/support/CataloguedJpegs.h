#pragma once
// Copies of one small JPEG in a catalogued folder of a private temporary folder, each with its
// catalogue entry, for benchmarks that write metadata into catalogued files; every run starts from
// the files as written (Restore).

#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/TestJpeg.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace orquil::bench {

struct CataloguedJpegs {
    std::filesystem::path root;
    std::filesystem::path pictures;
    std::string blank;
    std::vector<std::filesystem::path> files;
    std::unique_ptr<orquil::test::TestCatalogVolume> catalogue;
    DirEntryRefCountPtr folder;
    /// The files' entries, each with its catalogue record, in the order of files.
    CDirRefTable entries;
    bool ok = false;

    /// name makes the temporary folder's name ("orquil-NAME-bench-…").
    CataloguedJpegs(const std::string& name, int count)
    {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / ("orquil-" + name + "-bench-XXXXXX")).string();
        if (!mkdtemp(pattern.data()))
            return;
        root = pattern;
        pictures = root / "catalogue" / "volume" / "pics";
        fs::create_directories(pictures);
        const fs::path first = pictures / "photo0000.jpg";
        if (!orquil::test::WriteTestJpeg(first, 64, 48, 1))
            return;
        std::ifstream in(first, std::ios::binary);
        blank.assign(std::istreambuf_iterator<char>(in), {});
        for (int i = 0; i < count; ++i)
            files.push_back(pictures / FileName(i));
        Restore();
        catalogue = std::make_unique<orquil::test::TestCatalogVolume>(root / "catalogue");
        CDataManager& manager = catalogue->Manager();
        folder = manager.GetDirEntryFromPath(pictures.u16string(), {});
        std::int64_t folderId = 0;
        if (folder.IsNull() || !folder->EnsureFolderCatalogID(folderId, true))
            return;
        for (const fs::path& path : files) {
            const DirEntryRefCountPtr entry = manager.GetDirEntryFromPath(path.u16string(), folder);
            if (entry.IsNull() || entry->GetAssetID(2) <= 0)
                return;
            entries.Add(entry);
        }
        ok = true;
    }
    ~CataloguedJpegs()
    {
        entries.RemoveAll();
        folder = {};
        catalogue.reset();
        std::error_code error;
        if (!root.empty())
            std::filesystem::remove_all(root, error);
    }
    CataloguedJpegs(const CataloguedJpegs&) = delete;
    CataloguedJpegs& operator=(const CataloguedJpegs&) = delete;

    static std::string FileName(int i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "photo%04d.jpg", i);
        return name;
    }
    /// Writes the picture as first written over each of paths.
    void Restore(const std::vector<std::filesystem::path>& paths) const
    {
        for (const std::filesystem::path& path : paths)
            std::ofstream(path, std::ios::binary | std::ios::trunc) << blank;
    }
    void Restore() const { Restore(files); }
};

} // namespace orquil::bench
