// Feeds arbitrary folder indexes and item lists to the reader of the oldest catalogues' image
// database. The input is split in two: the first two bytes give the length of the folder index
// block, the rest is one item list that every folder entry of the index points at. Loops, counts
// beyond their blocks and strings past their records must end in a failure, never in a crash or
// a hang, and the file must never change.

#include "catalog/conversion/ImageDB.h"
#include "core/CCachedBlockStore.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("imagedb-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    const std::filesystem::path file = folder / "ImageDB.ddf";
    const std::size_t indexSize = std::min<std::size_t>(size - 2, std::size_t(data[0]) | std::size_t(data[1]) << 8);
    {
        CCachedBlockStore store;
        store.SetMagic(imagedb::kSignature);
        if (store.Create(file.string().c_str(), 256) != 0)
            return 0;
        store.WriteBlock(data + 2, imagedb::kIndexBlockType, std::uint32_t(indexSize));
        store.WriteBlock(data + 2 + indexSize, imagedb::kItemListBlockType, std::uint32_t(size - 2 - indexSize));
        store.Close();
    }
    const std::string before = ReadAll(file);
    {
        imagedb::ImageDB db;
        if (db.Open(file) == 0) {
            for (std::int32_t i = 0; i < static_cast<std::int32_t>(db.Entries().size()); ++i) {
                db.Children(i);
                db.GetEntryPath(i);
                if (const imagedb::Folder* items = db.GetFolder(i)) {
                    std::size_t seen = 0;
                    items->ForEach([&](const imagedb::Item& item) {
                        ++seen;
                        items->LookupItem(item.name);
                    });
                    if (seen != items->Count())
                        std::abort();
                }
            }
            db.FindDisc("disc");
        }
    }
    if (ReadAll(file) != before)
        std::abort();
    return 0;
}
