// The XML library over Xerces-C, the module the programs open for it: documents cross as plain
// data (core/XmlDocument.h), so no parser type reaches the programs.

#include "core/XmlDocument.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/Wrapper4InputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/Base64.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLChar.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>

namespace xc = XERCES_CPP_NAMESPACE;

namespace orquil::xml {

namespace {

// Starts Xerces-C on first use, once, even with several threads calling. If Initialize throws, the
// flag stays unset and the next call tries again. Each method of CXmlLibrary calls this before it
// touches the library, whose objects must not be used before the start.
void EnsureLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The library counts its starts; this one is ended when the program ends.
        xc::XMLPlatformUtils::Initialize();
        std::atexit([] { xc::XMLPlatformUtils::Terminate(); });
    });
}

// XMLCh is char16_t on this platform.
const char16_t* Chars(const XMLCh* text) { return reinterpret_cast<const char16_t*>(text); }
// Null becomes an empty string, since the DOM gives null for a value a node does not have, such as
// an element's.
std::u16string Text(const XMLCh* text) { return text ? std::u16string(Chars(text)) : std::u16string(); }

// Converts by hand and needs no started library; ParseProfile relies on that when it converts its
// path before EnsureLibrary.
std::string Utf8(const XMLCh* text)
{
    if (!text)
        return {};
    std::string out;
    const std::u16string wide(Chars(text));
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        // Joins a surrogate pair into one code point and steps over its second half. D83D DE00
        // gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written below as F0 9F 98 80. A half without
        // its partner becomes FFFD in the next branch, so the output stays valid UTF-8.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

/// The parsed document's nodes copied as they are, depth first without recursion.
void Copy(const xc::DOMDocument& from, Document& to)
{
    if (const xc::DOMDocumentType* type = from.getDoctype()) {
        to.doctypePublicId = Text(type->getPublicId());
        to.doctypeSystemId = Text(type->getSystemId());
    }
    struct Pending {
        const xc::DOMNode* node;
        Node* parent;
    };
    // Siblings are pushed last to first, so the first is popped first, and a node's children land
    // on top of its remaining siblings. For an element a holding b and c the order is a, b,
    // everything under b, then c, so appending rebuilds document order.
    std::vector<Pending> stack;
    for (const xc::DOMNode* child = from.getLastChild(); child; child = child->getPreviousSibling())
        stack.push_back({child, &to.Root()});
    while (!stack.empty()) {
        const Pending at = stack.back();
        stack.pop_back();
        // The cast carries the DOM's number over unchanged, so NodeType must number its kinds as
        // the DOM does (element 1, text 3, CDATA 4, comment 8). The returned pointer goes on the
        // stack as a parent and must stay valid while further nodes are appended.
        Node* made = to.Append(*at.parent, static_cast<NodeType>(at.node->getNodeType()), Text(at.node->getNodeName()),
                               Text(at.node->getNodeValue()));
        if (at.node->getNodeType() == xc::DOMNode::ELEMENT_NODE)
            if (const xc::DOMNamedNodeMap* map = at.node->getAttributes())
                for (XMLSize_t i = 0; i < map->getLength(); ++i)
                    made->attributes.emplace_back(Text(map->item(i)->getNodeName()), Text(map->item(i)->getNodeValue()));
        for (const xc::DOMNode* child = at.node->getLastChild(); child; child = child->getPreviousSibling())
            stack.push_back({child, made});
    }
}

/// The safe settings of the programs' DOM parses.
void ApplySafeSettings(xc::XercesDOMParser& parser, xc::SecurityManager& security)
{
    parser.setValidationScheme(xc::XercesDOMParser::Val_Never);
    // With namespaces off, a prefixed name such as a:b stays one plain name, which Copy takes over
    // and Build writes back.
    parser.setDoNamespaces(false);
    parser.setDoSchema(false);
    parser.setLoadExternalDTD(false);
    parser.setSkipDTDValidation(true);
    // No resolver is set on these parsers, so this setting is what keeps the library from opening
    // an external entity by its default lookup.
    parser.setDisableDefaultEntityResolution(true);
    // References are replaced by their expansion, so Copy meets the content itself and no
    // reference nodes.
    parser.setCreateEntityReferenceNodes(false);
    // Bounds nested entities, whose expansion can grow exponentially; passing the limit is an
    // error that ends the parse.
    security.setEntityExpansionLimit(IXmlLibrary::kEntityExpansionLimit);
    // The parser keeps only the pointer, so the caller's object must live until parse has
    // returned.
    parser.setSecurityManager(&security);
}

// Turns the first error into an exception that leaves parse at once and reaches ParseText with its
// message. Warnings are dropped and parsing goes on.
class SilentErrors : public xc::HandlerBase {
public:
    void warning(const xc::SAXParseException&) override {}
    void error(const xc::SAXParseException& e) override { throw e; }
    void fatalError(const xc::SAXParseException& e) override { throw e; }
};

/// Records that an error was reported and writes the diagnostic; parsing goes on as far as the
/// library allows, the caller then refuses the document.
class XMLParserErrorHandler : public xc::DOMErrorHandler {
public:
    // Warnings are printed but leave m_failed alone. Returning true asks the parser to continue,
    // so one run may print several problems, and the caller learns of them only through Failed.
    bool handleError(const xc::DOMError& error) override
    {
        const char* heading = "\nWarning at file ";
        if (error.getSeverity() == xc::DOMError::DOM_SEVERITY_ERROR) {
            heading = "\nError at file ";
            m_failed = true;
        } else if (error.getSeverity() == xc::DOMError::DOM_SEVERITY_FATAL_ERROR) {
            heading = "\nFatal Error at file ";
            m_failed = true;
        }
        const xc::DOMLocator* where = error.getLocation();
        std::cerr << heading << (where ? Utf8(where->getURI()) : std::string()) << ", line "
                  << (where ? where->getLineNumber() : 0) << ", char " << (where ? where->getColumnNumber() : 0)
                  << "\n  Message: " << Utf8(error.getMessage()) << std::endl;
        return true;
    }
    bool Failed() const { return m_failed; }

private:
    // Not reset anywhere, so each parse needs its own handler.
    bool m_failed = false;
};

/// Every DTD, external entity or schema a profile names resolves to nothing: a profile never
/// makes the reader open another file or an address.
class NoFetchResolver : public xc::DOMLSResourceResolver {
public:
    // Null alone would send the library to its default lookup; ParseProfile disables that lookup
    // as well, and the two settings are needed together.
    xc::DOMLSInput* resolveResource(const XMLCh*, const XMLCh*, const XMLCh*, const XMLCh*, const XMLCh*) override
    {
        return nullptr;
    }
};

// DOM objects are ended by their own release, not by delete. The template lets one deleter serve
// documents, parsers, serializers and outputs.
struct Released {
    template <class T>
    void operator()(T* object) const
    {
        object->release();
    }
};

/// The plain document as a DOM document of the "Core" implementation.
std::unique_ptr<xc::DOMDocument, Released> Build(const Document& document)
{
    // The subtree of the document element is all that gets built; the doctype and nodes beside the
    // root are not carried over.
    const Node* root = document.DocumentElement();
    xc::DOMImplementation* implementation = xc::DOMImplementationRegistry::getDOMImplementation(u"Core");
    // Both writers call Build inside their try blocks, so this exception ends there as Refused.
    if (!root || !implementation)
        throw xc::DOMException(xc::DOMException::NOT_SUPPORTED_ERR);
    // createDocument already makes the root element, so the walk starts with it on the stack and
    // only adds its attributes and children.
    std::unique_ptr<xc::DOMDocument, Released> built(implementation->createDocument(nullptr, root->name.c_str(), nullptr));
    struct Pending {
        const Node* node;
        xc::DOMElement* into;
    };
    std::vector<Pending> stack{{root, built->getDocumentElement()}};
    while (!stack.empty()) {
        const Pending at = stack.back();
        stack.pop_back();
        // A later attribute of the same name replaces an earlier one. A name that is not valid XML
        // throws, which the writers report as Refused.
        for (const auto& [name, value] : at.node->attributes)
            at.into->setAttribute(name.c_str(), value.c_str());
        std::vector<Pending> children;
        for (const Node* child = at.node->firstChild; child; child = child->nextSibling) {
            switch (child->type) {
            case NodeType::Element: {
                xc::DOMElement* element = built->createElement(child->name.c_str());
                at.into->appendChild(element);
                children.push_back({child, element});
                break;
            }
            case NodeType::CData:
                at.into->appendChild(built->createCDATASection(child->value.c_str()));
                break;
            case NodeType::Comment:
                at.into->appendChild(built->createComment(child->value.c_str()));
                break;
            default:
                // Besides text, every kind without a case above lands here and is written as text
                // of its value.
                at.into->appendChild(built->createTextNode(child->value.c_str()));
                break;
            }
        }
        // The elements are already attached in order; pushing them reversed only makes the first
        // child the next one visited.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return built;
}

// Keeps no state between calls: each parse or write creates its own library objects and hands the
// result over in plain types, so nothing returned depends on a parser still being alive.
class CXmlLibrary final : public IXmlLibrary {
public:
    // Answers without a reason. The plain HandlerBase ignores warnings and errors but throws on a
    // fatal error, which the catch clauses turn into false.
    bool ParseFile(const std::string& path, Document& document) override
    {
        EnsureLibrary();
        try {
            xc::XercesDOMParser parser;
            xc::SecurityManager security;
            ApplySafeSettings(parser, security);
            xc::HandlerBase quiet;
            parser.setErrorHandler(&quiet);
            parser.parse(path.c_str());
            // An ordinary error passes HandlerBase silently, so the count is the only sign of it.
            if (parser.getErrorCount() > 0)
                return false;
            const xc::DOMDocument* parsed = parser.getDocument();
            if (!parsed || !parsed->getDocumentElement())
                return false;
            // Must happen while the parser lives, because the parsed document belongs to it and is
            // destroyed with it.
            Copy(*parsed, document);
            return true;
        } catch (const xc::XMLException&) {
        } catch (const xc::DOMException&) {
        } catch (const xc::SAXException&) {
        } catch (const xc::OutOfMemoryException&) {
        }
        return false;
    }

    // Refused carries the library's message; Malformed and Failed leave message untouched. The
    // document is filled only after parse has come through.
    ParseResult ParseText(std::string_view bytes, Document& document, std::string& message) override
    {
        EnsureLibrary();
        try {
            xc::XercesDOMParser parser;
            xc::SecurityManager security;
            ApplySafeSettings(parser, security);
            SilentErrors errors;
            parser.setErrorHandler(&errors);
            // The bytes are read in place, so the view must stay valid during parse; the size is
            // passed, so no terminator is needed. The last argument only names the source.
            xc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(), "categories");
            parser.parse(source);
            // Errors normally leave as exceptions from SilentErrors; this catches a count that
            // rose without one.
            if (parser.getErrorCount() != 0)
                return ParseResult::Malformed;
            if (const xc::DOMDocument* parsed = parser.getDocument())
                Copy(*parsed, document);
            return ParseResult::Read;
        } catch (const xc::SAXParseException& e) {
            message = Utf8(e.getMessage());
            return ParseResult::Refused;
        } catch (const xc::XMLException& e) {
            message = Utf8(e.getMessage());
            return ParseResult::Refused;
        } catch (...) {
            return ParseResult::Failed;
        }
    }

    // Reads through the DOM's load-and-save parser and, unlike ParseFile, prints diagnostics for
    // reported errors and exceptions.
    bool ParseProfile(const std::u16string& path, Document& document) override
    {
        // Made before the try block so that the catch clauses can name the file.
        const std::string shownPath = Utf8(path.c_str());
        EnsureLibrary();
        try {
            static const XMLCh kLS[] = {u'L', u'S', 0};
            xc::DOMImplementation* implementation = xc::DOMImplementationRegistry::getDOMImplementation(kLS);
            if (!implementation)
                return false;
            std::unique_ptr<xc::DOMLSParser, Released> parser(
                implementation->createLSParser(xc::DOMImplementationLS::MODE_SYNCHRONOUS, nullptr));
            XMLParserErrorHandler handler;
            NoFetchResolver resolver;
            xc::SecurityManager security;
            security.setEntityExpansionLimit(kEntityExpansionLimit);
            xc::DOMConfiguration* config = parser->getDomConfig();
            config->setParameter(xc::XMLUni::fgDOMNamespaces, false);
            config->setParameter(xc::XMLUni::fgXercesSchema, false);
            config->setParameter(xc::XMLUni::fgXercesSchemaFullChecking, false);
            config->setParameter(xc::XMLUni::fgDOMValidateIfSchema, true);
            config->setParameter(xc::XMLUni::fgDOMDatatypeNormalization, true);
            // The configuration keeps pointers, so handler, resolver and security must all live
            // until parse has returned.
            config->setParameter(xc::XMLUni::fgDOMErrorHandler, &handler);
            config->setParameter(xc::XMLUni::fgDOMResourceResolver, &resolver);
            config->setParameter(xc::XMLUni::fgXercesLoadExternalDTD, false);
            config->setParameter(xc::XMLUni::fgXercesDisableDefaultEntityResolution, true);
            config->setParameter(xc::XMLUni::fgXercesSecurityManager, &security);
            // Hands the returned document to the caller. Without it the parser would stay the
            // owner and the release through parsed would free the document twice.
            config->setParameter(xc::XMLUni::fgXercesUserAdoptsDOMDocument, true);
            parser->resetDocumentPool();
            // A local file source: a path holding blanks, "%" or "#" is never taken for an address.
            xc::Wrapper4InputSource input(new xc::LocalFileInputSource(reinterpret_cast<const XMLCh*>(path.c_str())),
                                          true);
            std::unique_ptr<xc::DOMDocument, Released> parsed(parser->parse(&input));
            // Because the handler asks to continue, parse may return a document even after an
            // error; this test comes first so that such a tree is not copied.
            if (handler.Failed()) {
                std::cout << "\nErrors occurred, no output available\n" << std::flush;
                return false;
            }
            if (!parsed)
                return false;
            Copy(*parsed, document);
            return true;
        } catch (const xc::XMLException& error) {
            std::cerr << "\nError during parsing: '" << shownPath << "'\nException message is:  \n"
                      << Utf8(error.getMessage()) << std::endl;
        } catch (const xc::DOMException& error) {
            std::cerr << "\nDOM Error during parsing: '" << shownPath << "'\nDOMException code is:  " << error.code
                      << std::endl;
            if (error.getMessage())
                std::cerr << "Message is: " << Utf8(error.getMessage()) << std::endl;
        } catch (...) {
            std::cerr << "\nUnexpected exception during parsing: '" << shownPath << "'\n" << std::endl;
        }
        return false;
    }

    bool IsName(const std::u16string& name) override
    {
        EnsureLibrary();
        // The empty string is refused before the library is asked. By the XML 1.0 rules a1 and a:b
        // are names, while 1a is not, since a digit cannot come first.
        return !name.empty() && xc::XMLChar1_0::isValidName(name.c_str());
    }

    // The bytes are replaced only after a successful write, so Refused and OutOfMemory leave them
    // as they were.
    WriteResult WriteIndented(const Document& document, std::string& bytes) override
    {
        EnsureLibrary();
        try {
            auto built = Build(document);
            xc::DOMImplementation* implementation = xc::DOMImplementationRegistry::getDOMImplementation(u"LS");
            if (!implementation)
                return WriteResult::Refused;
            auto* ls = static_cast<xc::DOMImplementationLS*>(implementation);
            std::unique_ptr<xc::DOMLSSerializer, Released> serializer(ls->createLSSerializer());
            serializer->setNewLine(u"\r\n");
            xc::DOMConfiguration* configuration = serializer->getDomConfig();
            // Setting an unsupported parameter throws, which would end in Refused; asking first
            // merely leaves the indentation out.
            if (configuration->canSetParameter(xc::XMLUni::fgDOMWRTFormatPrettyPrint, true))
                configuration->setParameter(xc::XMLUni::fgDOMWRTFormatPrettyPrint, true);
            // XML without a declaration is read as UTF-8, the encoding set on the output below.
            if (configuration->canSetParameter(xc::XMLUni::fgDOMXMLDeclaration, false))
                configuration->setParameter(xc::XMLUni::fgDOMXMLDeclaration, false);
            xc::MemBufFormatTarget target;
            std::unique_ptr<xc::DOMLSOutput, Released> output(ls->createLSOutput());
            output->setEncoding(u"UTF-8");
            output->setByteStream(&target);
            if (!serializer->write(built->getDocumentElement(), output.get()))
                return WriteResult::Refused;
            // Copied by length while target, which owns the buffer, is still in scope.
            bytes.assign(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
            return WriteResult::Written;
        } catch (const xc::OutOfMemoryException&) {
            // Must stand before the catch-all, or lack of memory would be reported as Refused.
            return WriteResult::OutOfMemory;
        } catch (...) {
            return WriteResult::Refused;
        }
    }

    // Builds the same tree as WriteIndented but leaves pretty printing off and returns UTF-16 text
    // instead of UTF-8 bytes.
    WriteResult WriteString(const Document& document, std::u16string& text) override
    {
        EnsureLibrary();
        try {
            auto built = Build(document);
            xc::DOMImplementation* implementation = xc::DOMImplementationRegistry::getDOMImplementation(u"Core");
            if (!implementation)
                return WriteResult::Refused;
            std::unique_ptr<xc::DOMLSSerializer, Released> serializer(
                static_cast<xc::DOMImplementationLS*>(implementation)->createLSSerializer());
            serializer->setNewLine(u"\r\n");
            XMLCh* written = serializer->writeToString(built->getDocumentElement());
            if (!written)
                return WriteResult::Refused;
            text = Text(written);
            // The library allocated this string, so it is also freed through the library, and only
            // after the copy.
            xc::XMLString::release(&written);
            return WriteResult::Written;
        } catch (const xc::OutOfMemoryException&) {
            return WriteResult::OutOfMemory;
        } catch (...) {
            return WriteResult::Refused;
        }
    }

    // Three bytes give four characters: 4D 61 6E becomes TWFu. A null from the library is answered
    // with an empty string.
    std::string Base64Encode(const std::uint8_t* data, std::size_t size) override
    {
        EnsureLibrary();
        XMLSize_t length = 0;
        XMLByte* encoded = xc::Base64::encode(data, size, &length);
        if (!encoded)
            return {};
        std::string text(reinterpret_cast<const char*>(encoded), length);
        xc::XMLPlatformUtils::fgMemoryManager->deallocate(encoded);
        return text;
    }

    // Reverses Base64Encode: TWFu gives 4D 61 6E. The RFC 2045 mode skips white space, so text
    // wrapped over several lines is accepted. On false, bytes keeps its former content.
    bool Base64Decode(const std::string& text, std::vector<std::uint8_t>& bytes) override
    {
        EnsureLibrary();
        XMLSize_t length = 0;
        XMLByte* decoded = xc::Base64::decode(reinterpret_cast<const XMLByte*>(text.c_str()), &length, nullptr,
                                              xc::Base64::Conf_RFC2045);
        if (!decoded)
            return false;
        bytes.assign(decoded, decoded + length);
        xc::XMLPlatformUtils::fgMemoryManager->deallocate(decoded);
        return true;
    }
};

} // namespace

} // namespace orquil::xml

// C linkage keeps the name plain for lookup by string, and the attribute keeps it visible outside
// the module. The object is made on the first call and shared by all callers; it belongs to the
// module, so callers must not delete it or use it after unloading.
extern "C" __attribute__((visibility("default"))) orquil::xml::IXmlLibrary* OrquilXmlLibrary()
{
    static orquil::xml::CXmlLibrary library;
    return &library;
}
