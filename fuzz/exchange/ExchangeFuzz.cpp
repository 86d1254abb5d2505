// Feeds arbitrary bytes to the exchange reader as an exchange file and imports what it reads into a
// catalogue: roots, then assets with their folders, keywords and categories. Malformed locations,
// unknown roots, quotes and over-long texts must end in a result code, never in a crash or a
// filter changed by the input.

#include "catalog/exchange/CXMLZELDatabase.h"
#include "catalog/interface/CDBConnection.h"
#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBTableManager.h"
#include "catalog/tables/CDBContentTables.h"
#include "catalog/tables/CDBTables.h"
#include "fuzz/support/ScratchFolder.h"
#include "platform/base/Text.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

struct Target {
    std::filesystem::path home;
    CDBConnection connection;
};

Target& Catalog()
{
    static Target* target = [] {
        auto* t = new Target;
        t->home = orquil::fuzz::ScratchFolder("exchange");
        ::setenv("ORQUIL_HOME", t->home.c_str(), 1);
        const std::u16string folder = orquil::text::Utf8ToUtf16((t->home / "Catalog").string());
        if (t->connection.CreateCatalog(folder, true, true) != kDBSuccess)
            std::abort();
        return t;
    }();
    return *target;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Target& target = Catalog();
    const std::filesystem::path file = target.home / "input.xml";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    std::unique_ptr<CXMLZELDatabase> document = CXMLZELDatabase::Parse(file);
    if (!document)
        return 0;
    CDBTableManager& manager = *target.connection.GetCore().GetTableManager();
    auto& roots = static_cast<CDBFolderRootTable&>(manager.GetTable(DBTable::FolderRoot));
    std::map<std::u16string, std::int64_t> map;
    roots.ImportRootsFromXML(nullptr, *document, map);
    manager.GetAssetTable().ImportAssetsFromXML(nullptr, *document, false, u"<Local/FUZZ>/home/user/Documents/",
                                                u"<Local/FUZZ>/home/user/Desktop/", map);
    return 0;
}
