// Feeds arbitrary bytes to the exchange reader as an exchange file and imports what it reads into a
// catalogue: the keyword and category trees, roots (one key mapped to a root), then assets with
// their folders, keywords and categories. Malformed locations,
// unknown roots, quotes and over-long texts must end in a result code, never in a crash or a
// filter changed by the input.

#include "catalog/exchange/CXMLZELDatabase.h"
#include "catalog/exchange/CatalogExchange.h"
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

/// An empty catalogue, made once. Each input is imported into a fresh copy of it, opened for that
/// input and closed after it. libFuzzer runs an input a second time and scans the whole heap
/// whenever the input ends holding more memory than it began with; one catalogue kept open across
/// inputs grew its index pages with every import, so most inputs paid for that scan. A fresh copy
/// also makes an input's finding independent of the inputs replayed before it.
struct Target {
    std::filesystem::path home;
    std::filesystem::path empty;
    std::u16string catalog;
};

const Target& Scratch()
{
    static const Target* target = [] {
        auto* t = new Target;
        t->home = orquil::fuzz::ScratchFolder("exchange", true);
        ::setenv("ORQUIL_HOME", t->home.c_str(), 1);
        t->empty = t->home / "Empty";
        t->catalog = orquil::text::Utf8ToUtf16((t->home / "Catalog").string());
        CDBConnection maker;
        if (maker.CreateCatalog(orquil::text::Utf8ToUtf16(t->empty.string()), false, true) != kDBSuccess)
            std::abort();
        return t;
    }();
    return *target;
}

void RestoreEmptyCatalog(const Target& target)
{
    const std::filesystem::path folder = target.home / "Catalog";
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::copy(target.empty, folder, std::filesystem::copy_options::recursive, ec);
    if (ec)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Target& target = Scratch();
    const std::filesystem::path file = target.home / "input.xml";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    std::unique_ptr<CXMLZELDatabase> document = CXMLZELDatabase::Parse(file);
    if (!document)
        return 0;
    RestoreEmptyCatalog(target);
    CDBConnection connection;
    if (connection.Connect(target.catalog, 2) != kDBSuccess)
        std::abort();
    CDBTableManager& manager = *connection.GetCore().GetTableManager();
    // Whatever version the input names, the merge of its trees, roots and assets is what is tried.
    document->SetVersion(orquil::text::Utf8ToUtf16(manager.GetConfigTable().GetVersionText()));
    catalogexchange::ImportRequest request;
    request.myDocuments = u"<Local\\FUZZ>\\home\\user\\Documents\\";
    request.desktop = u"<Local\\FUZZ>\\home\\user\\Desktop\\";
    request.driveMap[u"LOCAL\\MAPPED"] = 1;
    catalogexchange::ImportExchangeDocument(manager, *document, request, nullptr);
    return 0;
}
