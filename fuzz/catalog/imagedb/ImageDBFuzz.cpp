// Feeds arbitrary folder indexes and item lists to the reader of the oldest catalogues' image
// database and to their conversion. The input is split in two: the first two bytes give the
// length of the folder index block, the rest is one item list that every folder entry of the
// index points at. Loops, counts beyond their blocks and strings past their records must end in
// a failure, never in a crash or a hang, and the file must never change. Every input is then
// converted into a catalogue of the run, made anew now and then so that it stays small.

#include "catalog/conversion/CDB4XConverter.h"
#include "catalog/conversion/ImageDB.h"
#include "catalog/interface/CDBConnection.h"
#include "catalog/interface/CDBRecords.h"
#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/DBResults.h"
#include "core/CCachedBlockStore.h"
#include "fuzz/support/ScratchFolder.h"
#include "platform/base/Text.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>

namespace {

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// The catalogue the conversions write to: a fresh one every 64 inputs.
CDBConnection* Target(const std::filesystem::path& home)
{
    static std::unique_ptr<CDBConnection> connection;
    static int uses = 0;
    if (connection && ++uses < 64)
        return connection.get();
    uses = 0;
    if (connection)
        connection->Disconnect();
    connection.reset();
    const std::filesystem::path folder = home / "Target";
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    const std::u16string path = orquil::text::Utf8ToUtf16(folder.string());
    {
        CDBConnection maker;
        if (maker.CreateCatalog(path, false, false) != kDBSuccess)
            return nullptr;
    }
    connection = std::make_unique<CDBConnection>();
    if (connection->Connect(path, kDBAccessExclusive) != kDBSuccess) {
        connection.reset();
        return nullptr;
    }
    return connection.get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::filesystem::path& folder = orquil::fuzz::ScratchFolder("imagedb");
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
    if (CDBConnection* target = Target(folder)) {
        CDB4XConverter::PathTable paths;
        CDB4XConverter(target->GetCore(), file, nullptr, &paths).Convert();
        CDB4XConverter(target->GetCore(), file, nullptr).ConvertDisc(u"D1", u"disc");
        std::vector<CDBFolderRootRec> roots;
        ListOldImageDBLocalRoots(file, roots);
    }
    if (ReadAll(file) != before)
        std::abort();
    return 0;
}
