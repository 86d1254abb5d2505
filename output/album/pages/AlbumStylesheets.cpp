// The album's stylesheet processor over the XSLT library, the module the programs open for it.
//
// Styles are downloaded and copied in by users, so a stylesheet is outside input: every file the
// processor parses for it (the stylesheet, its includes and imports, the files it opens with
// document()) is read here, from inside the style's folder only, and checked before the library
// sees it: no DTD that loads anything, no external entity, a bound on entity expansion, on the
// text a file may expand to and on how deep its elements nest. Nothing is fetched from the
// network, and a run whose templates call one another without end is stopped.

#include "output/album/AlbumStylesheets.h"

#include <xalanc/Include/PlatformDefinitions.hpp>
#include <xalanc/XSLT/StylesheetExecutionContext.hpp>
#include <xalanc/XSLT/TraceListener.hpp>
#include <xalanc/XSLT/TracerEvent.hpp>
#include <xalanc/XSLT/XSLTInputSource.hpp>
#include <xalanc/XSLT/XSLTResultTarget.hpp>
#include <xalanc/XalanTransformer/XalanTransformer.hpp>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <sstream>
#include <string>

namespace xc = XERCES_CPP_NAMESPACE;
namespace xl = XALAN_CPP_NAMESPACE;
namespace fs = std::filesystem;

namespace album {

namespace {

// Entity references one file may expand, and characters (text and attribute values) it may hold
// once expanded: far above any real style, far below what freezes or exhausts the program.
constexpr XMLSize_t kEntityExpansionLimit = 10000;
constexpr std::uint64_t kExpandedTextLimit = 64ull << 20;
// Elements nested in one file: real styles nest a few dozen deep; the library's time to compile a
// stylesheet grows with the square of its depth.
constexpr unsigned kElementDepthLimit = 1000;
// Entries on the run's variable stack: one for every template call still open and one for each of
// its parameters and variables. Thousands of levels of real recursion (walking a long text, say)
// fit; a template that calls itself without end reaches it within a second, in some 50 MB.
constexpr int kVariableStackLimit = 100000;
// Stylesheet steps between two calls of the caller's keep-going check.
constexpr unsigned kStepsPerCheck = 512;

void EnsureXalan()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The XML library counts its starts: this one is ended here, after the processor.
        xc::XMLPlatformUtils::Initialize();
        xl::XalanTransformer::initialize();
        std::atexit([] {
            xl::XalanTransformer::terminate();
            xc::XMLPlatformUtils::Terminate();
        });
    });
}

std::u16string ToText(const XMLCh* text)
{
    return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}

std::u16string ToText(const char* text)
{
    std::u16string result;
    for (const char* c = text ? text : ""; *c; ++c)
        result.push_back(static_cast<unsigned char>(*c));
    return result;
}

std::u16string DisplayName(const fs::path& path)
{
    return path.filename().u16string();
}

/// Thrown by the checks below; its text is the reason the user reads.
struct CRefused {
    std::u16string reason;
};

/// Thrown from inside a run when the caller asks it to stop.
struct CStopped {};

/// Thrown from inside a run whose templates go deeper than kVariableStackLimit.
struct CTooDeep {};

/// Reads one file for the checks and keeps nothing but a count.
class CCheckHandler final : public xc::DefaultHandler {
public:
    explicit CCheckHandler(const fs::path& file) : m_file(file) {}

    xc::InputSource* resolveEntity(const XMLCh* const, const XMLCh* const systemId) override
    {
        throw CRefused{DisplayName(m_file) + u" asks for an outside entity (" + ToText(systemId) + u")."};
    }
    void startDTD(const XMLCh* const, const XMLCh* const publicId, const XMLCh* const systemId) override
    {
        if ((publicId && *publicId) || (systemId && *systemId))
            throw CRefused{DisplayName(m_file) + u" names an outside DTD (" + ToText(systemId) + u")."};
    }
    void externalEntityDecl(const XMLCh* const name, const XMLCh* const, const XMLCh* const systemId) override
    {
        throw CRefused{DisplayName(m_file) + u" declares the outside entity " + ToText(name) + u" (" +
                       ToText(systemId) + u")."};
    }
    void unparsedEntityDecl(const XMLCh* const name, const XMLCh* const, const XMLCh* const systemId,
                            const XMLCh* const) override
    {
        externalEntityDecl(name, nullptr, systemId);
    }
    void characters(const XMLCh* const, const XMLSize_t length) override { Count(length); }
    void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const,
                      const xc::Attributes& attributes) override
    {
        if (++m_depth > kElementDepthLimit)
            throw CRefused{DisplayName(m_file) + u" nests its elements deeper than a style may (" +
                           ToText(std::to_string(kElementDepthLimit).c_str()) + u" levels)."};
        for (XMLSize_t i = 0; i < attributes.getLength(); ++i)
            Count(xc::XMLString::stringLen(attributes.getValue(i)));
    }
    void endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const) override { --m_depth; }
    void fatalError(const xc::SAXParseException& error) override
    {
        const std::u16string message = ToText(error.getMessage());
        // The expansion limit's report is the one a user can act on.
        throw CRefused{DisplayName(m_file) + u" cannot be read: " + message};
    }

private:
    void Count(std::uint64_t length)
    {
        m_text += length;
        if (m_text > kExpandedTextLimit)
            throw CRefused{DisplayName(m_file) + u" expands to more text than a style may hold."};
    }

    fs::path m_file;
    std::uint64_t m_text = 0;
    unsigned m_depth = 0;
};

void CheckDocument(const std::string& bytes, const fs::path& file)
{
    std::unique_ptr<xc::SAX2XMLReader> reader(xc::XMLReaderFactory::createXMLReader());
    CCheckHandler handler(file);
    xc::SecurityManager security;
    security.setEntityExpansionLimit(kEntityExpansionLimit);
    reader->setFeature(xc::XMLUni::fgSAX2CoreValidation, false);
    reader->setFeature(xc::XMLUni::fgXercesLoadExternalDTD, false);
    reader->setFeature(xc::XMLUni::fgXercesDisableDefaultEntityResolution, true);
    reader->setProperty(xc::XMLUni::fgXercesSecurityManager, &security);
    reader->setContentHandler(&handler);
    reader->setLexicalHandler(&handler);
    reader->setDeclarationHandler(&handler);
    reader->setEntityResolver(&handler);
    reader->setErrorHandler(&handler);
    const std::u16string id = file.u16string();
    xc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(),
                                 reinterpret_cast<const XMLCh*>(id.c_str()));
    reader->parse(source);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string PercentDecoded(const std::string& text)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            result.push_back(static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2])));
            i += 2;
        } else {
            result.push_back(text[i]);
        }
    }
    return result;
}

/// The local file a system id names, a relative one taken from `base`; nothing for an address
/// of any other scheme.
std::optional<std::vector<fs::path>> LocalFile(const std::u16string& systemId, const fs::path& base)
{
    std::string id = fs::path(systemId).string();
    const std::size_t colon = id.find(':');
    const std::size_t slash = id.find('/');
    if (colon != std::string::npos && (slash == std::string::npos || colon < slash)) {
        std::string scheme = id.substr(0, colon);
        for (char& c : scheme)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (scheme != "file")
            return std::nullopt;
        id.erase(0, colon + 1);
        if (id.rfind("//", 0) == 0) {
            // file://host/path: only this machine's files.
            const std::size_t path = id.find('/', 2);
            const std::string host = id.substr(2, path == std::string::npos ? std::string::npos : path - 2);
            if (!host.empty() && host != "localhost")
                return std::nullopt;
            id = path == std::string::npos ? std::string() : id.substr(path);
        }
    }
    if (id.empty())
        return std::nullopt;
    if (id.front() != '/')
        id = (base / id).string();
    // The library hands some names back percent-encoded and some as they stand.
    std::vector<fs::path> candidates{fs::path(id)};
    const std::string decoded = PercentDecoded(id);
    if (decoded != id)
        candidates.emplace_back(decoded);
    return candidates;
}

bool Inside(const fs::path& file, const fs::path& folder)
{
    auto f = file.begin();
    for (auto d = folder.begin(); d != folder.end(); ++d, ++f) {
        if (d->empty() && std::next(d) == folder.end())
            break; // a folder written with a trailing separator
        if (f == file.end() || *f != *d)
            return false;
    }
    return f != file.end();
}

/// The files one stylesheet run may read, each read once and checked before the library sees it.
class CStyleFiles final : public xc::EntityResolver {
public:
    /// What the run of `stylesheet` may read: `folder`'s files and the page document. The library
    /// hands document()'s relative names over as they stand: they are taken from the stylesheet's
    /// folder.
    void Allow(const fs::path& folder, const fs::path& document, const fs::path& stylesheet)
    {
        m_base = stylesheet.parent_path();
        std::error_code error;
        m_folder = fs::weakly_canonical(folder, error);
        if (error)
            m_folder = folder.lexically_normal();
        m_document = fs::weakly_canonical(document, error);
    }

    /// The file's bytes once checked; throws CRefused.
    const std::string& Load(const fs::path& requested)
    {
        std::error_code error;
        const fs::path file = fs::weakly_canonical(requested, error);
        if (error || !(Inside(file, m_folder) || (!m_document.empty() && file == m_document)))
            throw CRefused{u"The style reads a file outside its folder (" + requested.u16string() + u")."};
        if (auto found = m_files.find(file); found != m_files.end())
            return found->second;
        std::ifstream stream(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << stream.rdbuf();
        if (!stream)
            throw CRefused{u"The style's file " + DisplayName(file) + u" cannot be read."};
        std::string text = bytes.str();
        if (file != m_document)
            CheckDocument(text, file);
        return m_files.emplace(file, std::move(text)).first->second;
    }

    xc::InputSource* resolveEntity(const XMLCh* const, const XMLCh* const systemId) override
    {
        const std::u16string id = ToText(systemId);
        try {
            const std::optional<std::vector<fs::path>> candidates = LocalFile(id, m_base);
            if (!candidates)
                throw CRefused{u"The style reaches for the network (" + id + u")."};
            fs::path file = candidates->front();
            for (const fs::path& candidate : *candidates) {
                std::error_code error;
                if (fs::exists(candidate, error)) {
                    file = candidate;
                    break;
                }
            }
            return Source(file);
        } catch (const CRefused& refused) {
            if (m_refusal.empty())
                m_refusal = refused.reason;
            // The library falls back on reading the address itself when it is given nothing.
            throw xc::SAXException(reinterpret_cast<const XMLCh*>(refused.reason.c_str()));
        }
    }

    xc::InputSource* Source(const fs::path& file)
    {
        const std::string& bytes = Load(file);
        const std::u16string id = fs::weakly_canonical(file).u16string();
        return new xc::MemBufInputSource(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(),
                                         reinterpret_cast<const XMLCh*>(id.c_str()));
    }

    std::u16string TakeRefusal() { return std::exchange(m_refusal, {}); }

private:
    fs::path m_folder;
    fs::path m_document;
    fs::path m_base;
    std::map<fs::path, std::string> m_files;
    std::u16string m_refusal;
};

/// Watches a run as it goes: stops it when its templates nest without end, and lets the caller's
/// window answer during a long run (stopping it when the caller is cancelled), where there is a caller.
class CRunWatch final : public xl::TraceListener {
public:
    CRunWatch(bool (*keepGoing)(void*), void* context) : m_keepGoing(keepGoing), m_context(context) {}
    void trace(const xl::TracerEvent& event) override
    {
        // The stack is the one the library keeps on the heap for its calls: a C stack does not
        // run out first.
        if (event.m_executionContext.getCurrentStackFrameIndex() > kVariableStackLimit)
            throw CTooDeep{};
        Step();
    }
    void selected(const xl::SelectionEvent&) override { Step(); }
    void generated(const xl::GenerateEvent&) override { Step(); }

private:
    void Step()
    {
        if (m_keepGoing && ++m_steps % kStepsPerCheck == 0 && !m_keepGoing(m_context))
            throw CStopped{};
    }

    bool (*m_keepGoing)(void*);
    void* m_context;
    unsigned m_steps = 0;
};

class CPageRun final : public IAlbumPageRun {
public:
    bool Parse(const std::u16string& document)
    {
        m_document = fs::path(document);
        m_transformer.setEscapeURLs(xl::XalanTransformer::eEscapeURLsNo);
        m_transformer.setEntityResolver(&m_files);
        m_transformer.setErrorStream(&m_messages);
        m_transformer.setWarningStream(&m_messages);
        try {
            return m_transformer.parseSource(xl::XSLTInputSource(document.c_str()), m_source) == 0 && m_source;
        } catch (...) {
            return false;
        }
    }
    ~CPageRun() override
    {
        for (auto& [path, compiled] : m_compiled)
            if (compiled)
                m_transformer.destroyStylesheet(compiled);
        if (m_source)
            m_transformer.destroyParsedSource(m_source);
    }

    void SetParameter(const std::u16string& name, const std::u16string& expression) override
    {
        m_parameters[name] = expression;
    }

    bool Transform(const std::u16string& stylesheet, const std::u16string& styleFolder, bool (*keepGoing)(void*),
                   void* context, std::string& page, std::u16string& error) override
    {
        m_files.Allow(fs::path(styleFolder), m_document, fs::path(stylesheet));
        m_files.TakeRefusal();
        m_messages.str({});
        CRunWatch watch(keepGoing, context);
        m_transformer.addTraceListener(&watch);
        struct Detach {
            xl::XalanTransformer& transformer;
            ~Detach() { transformer.removeTraceListeners(); }
        } detach{m_transformer};
        try {
            return Run(stylesheet, page, error);
        } catch (const CRefused& refused) {
            error = refused.reason;
        } catch (const CStopped&) {
            error = u"The album was cancelled.";
        } catch (const CTooDeep&) {
            error = DisplayName(fs::path(stylesheet)) +
                    u": its templates call one another without end (deeper than a style may go).";
        } catch (const xc::OutOfMemoryException&) {
            error = u"The style needs more memory than there is.";
        } catch (const std::bad_alloc&) {
            error = u"The style needs more memory than there is.";
        } catch (const xc::XMLException& exception) {
            error = ToText(exception.getMessage());
        } catch (const xc::SAXException& exception) {
            error = ToText(exception.getMessage());
        } catch (...) {
            error = u"The style's stylesheet failed.";
        }
        if (const std::u16string refusal = m_files.TakeRefusal(); !refusal.empty())
            error = refusal;
        return false;
    }

private:
    bool Run(const std::u16string& stylesheet, std::string& page, std::u16string& error)
    {
        const xl::XalanCompiledStylesheet*& compiled = m_compiled[stylesheet];
        if (!compiled) {
            const fs::path file = fs::weakly_canonical(fs::path(stylesheet));
            std::istringstream bytes(m_files.Load(file));
            xl::XSLTInputSource source(bytes);
            source.setSystemId(reinterpret_cast<const XMLCh*>(file.u16string().c_str()));
            if (m_transformer.compileStylesheet(source, compiled) != 0 || !compiled) {
                m_compiled.erase(stylesheet);
                error = Failure(stylesheet);
                return false;
            }
        }
        m_transformer.clearStylesheetParams();
        for (const auto& [name, expression] : m_parameters)
            m_transformer.setStylesheetParam(xl::XalanDOMString(name.c_str()), xl::XalanDOMString(expression.c_str()));
        std::ostringstream html;
        xl::XSLTResultTarget target(html);
        if (m_transformer.transform(*m_source, compiled, target) != 0) {
            error = Failure(stylesheet);
            return false;
        }
        // A file that document() was refused is only a warning to the library: it is a failure here.
        if (std::u16string refusal = m_files.TakeRefusal(); !refusal.empty()) {
            error = std::move(refusal);
            return false;
        }
        page = html.str();
        return true;
    }

    std::u16string Failure(const std::u16string& stylesheet)
    {
        if (std::u16string refusal = m_files.TakeRefusal(); !refusal.empty())
            return refusal;
        std::u16string reason = ToText(m_transformer.getLastError());
        if (reason.empty())
            reason = u"it failed";
        return DisplayName(fs::path(stylesheet)) + u": " + reason;
    }

    xl::XalanTransformer m_transformer;
    CStyleFiles m_files;
    std::ostringstream m_messages;
    fs::path m_document;
    const xl::XalanParsedSource* m_source = nullptr;
    std::map<std::u16string, const xl::XalanCompiledStylesheet*> m_compiled;
    std::map<std::u16string, std::u16string> m_parameters;
};

class CStylesheets final : public IAlbumStylesheets {
public:
    std::unique_ptr<IAlbumPageRun> Open(const std::u16string& document) override
    {
        EnsureXalan();
        auto run = std::make_unique<CPageRun>();
        if (!run->Parse(document))
            return nullptr;
        return run;
    }
};

} // namespace

} // namespace album

extern "C" __attribute__((visibility("default"))) album::IAlbumStylesheets* OrquilAlbumStylesheets()
{
    static album::CStylesheets stylesheets;
    return &stylesheets;
}
