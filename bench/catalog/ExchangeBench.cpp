// Writing and reading a catalogue exchange file of 2,000 assets (100,000 with
// ORQUIL_BENCH_FULL=1), with their folder root, keywords and categories, beside Xerces-C: its DOM
// serializer writing the same document and its SAX2 reader reading the same file.

#include "bench/BenchFolder.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "catalog/exchange/CXMLZELDatabase.h"

#include <benchmark/benchmark.h>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/LocalFileFormatTarget.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;
namespace xc = XERCES_CPP_NAMESPACE;

int Assets()
{
    return orquil::bench::FullSize() ? 100000 : 2000;
}

// Widens each char on its own, which is right here because to_string yields only ASCII digits and
// perhaps a minus sign: 37 gives u"37".
std::u16string Number(int n)
{
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

/// The document an export of a catalogue of that many pictures makes.
const CXMLZELDatabase& Document()
{
    // The lambda runs on the first call alone, and later calls return the same object. Callers
    // take the reference before their timed loop, so building the document stays out of the
    // measurement.
    static const std::unique_ptr<CXMLZELDatabase> document = [] {
        auto made = std::make_unique<CXMLZELDatabase>();
        made->SetVersion(u"1.11");
        auto top = std::make_unique<CXMLKeyword>();
        top->SetName(u"Places");
        top->SetAttributes(0);
        // The children are named Place 0 to Place 49, which are the names the assets below reach
        // with i % 50. A change to one number needs the same change to the other.
        for (int i = 0; i < 50; ++i) {
            auto child = std::make_unique<CXMLKeyword>();
            child->SetName(u"Place " + Number(i));
            child->SetAttributes(0);
            top->AddKeyword(std::move(child));
        }
        made->AddKeyword(std::move(top));
        auto category = std::make_unique<CXMLCategory>();
        category->SetName(u"Trips");
        category->SetAttributes(0);
        category->SetIconID(3);
        made->AddCategory(std::move(category));
        for (int i = 0; i < Assets(); ++i) {
            auto asset = std::make_unique<CXMLAsset>();
            asset->SetName(u"IMG_" + Number(i) + u".JPG");
            // Spreads the assets over twenty folders, 2000 to 2019: asset 25 goes to
            // Local\1234ABCD\Pictures\2005\. The first two parts must stay equal to the DBRootPath
            // given to the folder root below.
            asset->SetFolder(u"Local\\1234ABCD\\Pictures\\" + Number(2000 + i % 20) + u"\\");
            asset->SetFileType(u"JPEG Files");
            asset->SetImageType(u"JPEG");
            asset->SetCRC(100000 + i);
            // The day runs from 10 to 27, so it has two digits without padding and exists in May:
            // asset 20 gets 2013-05-12.
            asset->SetDBDate(u"2013-05-" + Number(10 + i % 18) + u" 12:30:00");
            // The ampersand cannot stand bare in XML text, so these captions make the writers
            // escape and the readers unescape in each asset.
            asset->SetCaption(u"At the \"sea\" & beach, day " + Number(i % 365));
            asset->SetRating(i % 6);
            asset->AddKeyword(std::make_unique<CXMLAssetKeyword>(u"Places\\Place " + Number(i % 50)));
            asset->AddKeyword(std::make_unique<CXMLAssetKeyword>(u"Holiday"));
            asset->AddCategory(std::make_unique<CXMLAssetCategory>(u"Trips"));
            made->AddAsset(std::move(asset));
        }
        auto root = std::make_unique<CXMLFolderRoot>();
        root->SetName(u"/media/photos");
        root->SetDiscID(u"1234ABCD");
        root->SetRootType(u"Local");
        root->SetSysPath(u"/media/photos");
        root->SetDBRootPath(u"Local\\1234ABCD");
        root->SetVolumeLabel(u"PHOTOS");
        root->SetFileSystemType(u"ext4");
        made->AddFolderRoot(std::move(root));
        return made;
    }();
    return *document;
}

fs::path Folder()
{
    return orquil::bench::ScratchFolder("exchange");
}

/// The file both readers read, written once.
const fs::path& ExchangeFile()
{
    static const fs::path file = [] {
        const fs::path path = Folder() / "export.txt";
        Document().Write(path);
        return path;
    }();
    return file;
}

// Ties the Xerces library's start and end to an object's lifetime. No other Xerces call may come
// before Initialize or after Terminate.
struct XercesLife {
    XercesLife() { xc::XMLPlatformUtils::Initialize(); }
    ~XercesLife() { xc::XMLPlatformUtils::Terminate(); }
};

void EnsureXerces()
{
    // Being a local static, it initializes Xerces on the first call only and terminates it at
    // program exit, after the parsers and readers local to the benchmarks are gone.
    static XercesLife life;
}

/// The exchange file names no encoding: it is UTF-16LE without a byte-order mark.
std::unique_ptr<xc::LocalFileInputSource> Source(const fs::path& path)
{
    const std::u16string name = path.u16string();
    auto source = std::make_unique<xc::LocalFileInputSource>(name.c_str());
    source->setEncoding(u"UTF-16LE");
    return source;
}

void BM_ExchangeWrite_Ours(benchmark::State& state)
{
    const CXMLZELDatabase& document = Document();
    const fs::path target = Folder() / "ours.txt";
    // Each pass overwrites the same target. The file left by the last one is read back by
    // BM_ExchangeWrite_XercesDom, so it must stay in place.
    for (auto _ : state)
        if (!document.Write(target)) {
            state.SkipWithError("the write failed");
            break;
        }
    state.SetItemsProcessed(state.iterations() * Assets());
}
BENCHMARK(BM_ExchangeWrite_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExchangeWrite_XercesDom(benchmark::State& state)
{
    EnsureXerces();
    xc::XercesDOMParser parser;
    // Parsing happens before the loop, so only serializing the finished tree is timed. The
    // temporary source lives until the end of this statement, long enough for the parse.
    parser.parse(*Source(ExchangeFile()));
    // The parser keeps ownership of the document, so it must outlive the loop and dom must not be
    // released here.
    xc::DOMDocument* dom = parser.getDocument();
    if (!dom || parser.getErrorCount() != 0) {
        state.SkipWithError("Xerces could not read the file");
        return;
    }
    xc::DOMImplementation* implementation = xc::DOMImplementationRegistry::getDOMImplementation(u"LS");
    xc::DOMLSSerializer* serializer = implementation->createLSSerializer();
    xc::DOMLSOutput* output = implementation->createLSOutput();
    // The same encoding as the exchange file, so that both sides produce the same kind of text and
    // assetsIn can read either file.
    output->setEncoding(u"UTF-16LE");
    const std::u16string target = (Folder() / "xerces.txt").u16string();
    for (auto _ : state) {
        // Made anew in each pass, so opening the file, flushing it and closing it all count in the
        // time.
        xc::LocalFileFormatTarget file(target.c_str());
        // The output holds a plain pointer to the target, which dies at the end of the pass, so it
        // has to be set again each time.
        output->setByteStream(&file);
        if (!serializer->write(dom, output)) {
            state.SkipWithError("Xerces could not write the file");
            break;
        }
    }
    // Objects made by the DOM implementation are given back with release, not delete. A failed
    // write breaks out of the loop and still gets here.
    output->release();
    serializer->release();
    state.SetItemsProcessed(state.iterations() * Assets());
    // Once: both files read back through our reader as the whole catalogue.
    if (!state.error_occurred()) {
        const auto assetsIn = [](const fs::path& file) {
            const auto document = CXMLZELDatabase::Parse(file);
            return document ? static_cast<long long>(document->GetAssetCount()) : -1LL;
        };
        // This file comes from BM_ExchangeWrite_Ours, which is registered earlier and so runs
        // first. A file that does not parse counts as -1, which can never equal the expected
        // number.
        const long long ours = assetsIn(Folder() / "ours.txt");
        const long long theirs = assetsIn(Folder() / "xerces.txt");
        std::string difference = orquil::bench::CompareCounts("assets written", ours, theirs);
        // An empty string means the counts agree. The second comparison is made only then, so that
        // the first difference found is the one reported.
        if (difference.empty())
            difference = orquil::bench::CompareCounts("assets in the catalogue", theirs, Assets());
        orquil::bench::SidesAgree(state, difference);
    }
}
BENCHMARK(BM_ExchangeWrite_XercesDom)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExchangeRead_Ours(benchmark::State& state)
{
    const fs::path& file = ExchangeFile();
    for (auto _ : state) {
        // The document is destroyed at the end of each pass, so freeing it is part of the measured
        // time.
        auto document = CXMLZELDatabase::Parse(file);
        if (!document || document->GetAssetCount() != Assets()) {
            state.SkipWithError("the file did not read back");
            break;
        }
        benchmark::DoNotOptimize(document.get());
    }
    state.SetItemsProcessed(state.iterations() * Assets());
}
BENCHMARK(BM_ExchangeRead_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Keeps each element's text, as a reader that builds the document must, and counts the assets.
class TextCollector : public xc::DefaultHandler {
public:
    void startElement(const XMLCh*, const XMLCh*, const XMLCh* name, const xc::Attributes&) override
    {
        ++elements;
        // Compares the whole qualified name, so an element whose name merely begins with Asset
        // adds 0.
        assets += std::u16string_view(name) == u"Asset";
        text.clear();
    }
    // SAX may deliver one run of text in several calls, so the pieces are appended rather than
    // assigned.
    void characters(const XMLCh* chars, const XMLSize_t length) override { text.append(chars, length); }
    // The sum only gives the gathered text a use, through DoNotOptimize; no check compares it.
    void endElement(const XMLCh*, const XMLCh*, const XMLCh*) override { kept += text.size(); }
    // The base class throws here. Recording the failure instead lets the loop stop with its own
    // message.
    void fatalError(const xc::SAXParseException&) override { failed = true; }

    std::u16string text;
    std::size_t elements = 0;
    std::size_t assets = 0;
    std::size_t kept = 0;
    bool failed = false;
};

void BM_ExchangeRead_XercesSax(benchmark::State& state)
{
    EnsureXerces();
    const fs::path& file = ExchangeFile();
    std::unique_ptr<xc::SAX2XMLReader> reader(xc::XMLReaderFactory::createXMLReader());
    std::size_t assets = 0;
    for (auto _ : state) {
        // A new handler starts each pass with its counts at zero and failed unset. The reader,
        // made once, must therefore be pointed at it again before parsing.
        TextCollector handler;
        reader->setContentHandler(&handler);
        reader->setErrorHandler(&handler);
        reader->parse(*Source(file));
        if (handler.failed || handler.elements == 0) {
            state.SkipWithError("Xerces could not read the file");
            break;
        }
        benchmark::DoNotOptimize(handler.kept);
        // Carried out of the loop because the handler ends with the pass; the comparison after the
        // loop needs the count.
        assets = handler.assets;
    }
    state.SetItemsProcessed(state.iterations() * Assets());
    // Once: Xerces met every asset that ours read back (ours stops its own run when it does not).
    if (!state.error_occurred())
        orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("assets read", Assets(),
                                                                      static_cast<long long>(assets)));
}
BENCHMARK(BM_ExchangeRead_XercesSax)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// The benchmarks are named by strings, which the compiler does not check against the functions, so
// renaming one means changing it here too.
ORQUIL_BENCH_RATIO("exchange_write_vs_xerces", "BM_ExchangeWrite_Ours", "BM_ExchangeWrite_XercesDom", Wall);
ORQUIL_BENCH_RATIO("exchange_read_vs_xerces_sax", "BM_ExchangeRead_Ours", "BM_ExchangeRead_XercesSax", Wall);
