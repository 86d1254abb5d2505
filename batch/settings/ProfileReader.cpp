#include "batch/settings/ProfileReader.h"

#include "core/CXercesLibrary.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/Wrapper4InputSource.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <vector>

namespace xc = XERCES_CPP_NAMESPACE;

namespace {

const char16_t* Chars(const XMLCh* text)
{
    return reinterpret_cast<const char16_t*>(text);
}

std::string Utf8(const XMLCh* text)
{
    return text ? CString(Chars(text)).ToUtf8() : std::string();
}

/// Records that an error was reported and writes the diagnostic; parsing goes on as far as the
/// library allows, the caller then refuses the document.
class XMLParserErrorHandler : public xc::DOMErrorHandler {
public:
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
    void Reset() { m_failed = false; }
    bool Failed() const { return m_failed; }

private:
    bool m_failed = false;
};

/// Every DTD, external entity or schema the document names resolves to nothing: a profile never
/// makes the reader open another file or an address.
class NoFetchResolver : public xc::DOMLSResourceResolver {
public:
    xc::DOMLSInput* resolveResource(const XMLCh*, const XMLCh*, const XMLCh*, const XMLCh*, const XMLCh*) override
    {
        return nullptr;
    }
};

struct ParserRelease {
    void operator()(xc::DOMLSParser* parser) const { parser->release(); }
};

} // namespace

void ProfileDocumentRelease::operator()(DOMDocument* document) const
{
    if (document)
        document->release();
}

ProfileDocument ParseProfileDocument(const CString& path)
{
    if (path.IsEmpty())
        return nullptr;
    const std::string shownPath = path.ToUtf8();
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::path(shownPath), error)) {
        std::cerr << "\nError during parsing: '" << shownPath << "'\nException message is:  \nnot a file" << std::endl;
        return nullptr;
    }
    CXercesLibrary::Ensure();
    try {
        static const XMLCh kLS[] = {u'L', u'S', 0};
        xc::DOMImplementation* implementation = xc::DOMImplementationRegistry::getDOMImplementation(kLS);
        if (!implementation)
            return nullptr;
        std::unique_ptr<xc::DOMLSParser, ParserRelease> parser(
            implementation->createLSParser(xc::DOMImplementationLS::MODE_SYNCHRONOUS, nullptr));
        XMLParserErrorHandler handler;
        NoFetchResolver resolver;
        xc::SecurityManager security;
        security.setEntityExpansionLimit(CXercesLibrary::kEntityExpansionLimit);
        xc::DOMConfiguration* config = parser->getDomConfig();
        config->setParameter(xc::XMLUni::fgDOMNamespaces, false);
        config->setParameter(xc::XMLUni::fgXercesSchema, false);
        config->setParameter(xc::XMLUni::fgXercesSchemaFullChecking, false);
        config->setParameter(xc::XMLUni::fgDOMValidateIfSchema, true);
        config->setParameter(xc::XMLUni::fgDOMDatatypeNormalization, true);
        config->setParameter(xc::XMLUni::fgDOMErrorHandler, &handler);
        config->setParameter(xc::XMLUni::fgDOMResourceResolver, &resolver);
        config->setParameter(xc::XMLUni::fgXercesLoadExternalDTD, false);
        config->setParameter(xc::XMLUni::fgXercesDisableDefaultEntityResolution, true);
        config->setParameter(xc::XMLUni::fgXercesSecurityManager, &security);
        config->setParameter(xc::XMLUni::fgXercesUserAdoptsDOMDocument, true);
        handler.Reset();
        parser->resetDocumentPool();
        // A local file source: a path holding blanks, "%" or "#" is never taken for an address.
        xc::Wrapper4InputSource input(new xc::LocalFileInputSource(reinterpret_cast<const XMLCh*>(path.GetString())),
                                      true);
        ProfileDocument document(parser->parse(&input));
        if (handler.Failed()) {
            std::cout << "\nErrors occurred, no output available\n" << std::flush;
            return nullptr;
        }
        return document;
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
    return nullptr;
}

CString GetElementPath(const DOMNode* node)
{
    std::vector<const XMLCh*> names;
    for (const DOMNode* at = node; at && at->getNodeType() != DOMNode::DOCUMENT_NODE; at = at->getParentNode())
        names.push_back(at->getNodeName());
    CString path;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (!path.IsEmpty())
            path += u'.';
        path += Chars(*name);
    }
    return path;
}

void AddElementToTable(const DOMElement* element, CXTable& table, int32_t mode)
{
    if (!element)
        return;
    const bool elements = (mode & (ADD_ELEMENTS_AND_ATTRIBUTES | ADD_ELEMENTS)) != 0;
    const bool attributes = (mode & (ADD_ELEMENTS_AND_ATTRIBUTES | ADD_ATTRIBUTES)) != 0;
    // Depth first in document order, without recursion, so a deeply nested file cannot exhaust
    // the stack; each node carries its own path.
    struct Pending {
        const DOMNode* node;
        CString path;
        int depth;
    };
    std::vector<Pending> stack;
    stack.push_back({element, GetElementPath(element), 0});
    while (!stack.empty()) {
        Pending at = std::move(stack.back());
        stack.pop_back();
        if (at.node->getNodeType() != DOMNode::ELEMENT_NODE)
            continue;
        if (elements) {
            table.AppendString(0, at.path);
            table.Append(1, new CXTNull);
        }
        if (attributes) {
            if (const xc::DOMNamedNodeMap* map = at.node->getAttributes()) {
                for (XMLSize_t i = 0; i < map->getLength(); ++i) {
                    const DOMNode* attribute = map->item(i);
                    table.AppendString(0, at.path + u"@" + Chars(attribute->getNodeName()));
                    table.Append(1, new CXTStr(CString(Chars(attribute->getNodeValue()))));
                }
            }
        }
        if (at.depth >= kMaxElementDepth)
            continue;
        std::vector<Pending> children;
        for (const DOMNode* child = at.node->getFirstChild(); child; child = child->getNextSibling())
            if (child->getNodeType() == DOMNode::ELEMENT_NODE)
                children.push_back({child, at.path + u"." + Chars(child->getNodeName()), at.depth + 1});
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            stack.push_back(std::move(*child));
    }
}

bool CBatchReader::Begin(CBatchProOperation* target, const DOMElement* element, const CString& prefix)
{
    if (!target || !element)
        return false;
    m_target = target;
    m_prefix = prefix;
    Clear();
    AddElementToTable(element, *this, ADD_ELEMENTS_AND_ATTRIBUTES);
    return true;
}

std::optional<CString> CBatchReader::LookupText(const CString& key) const
{
    CXTData* value = Lookup(FullKey(key));
    if (!value)
        return std::nullopt;
    return value->GetText();
}

void CBatchReader::Note(const char16_t* what, const CString& key, const CString& text)
{
    m_target->AppendDebugInfo(CString(what) + FullKey(key) + u" = " + text);
}

void CBatchReader::ReadBool(const CString& key, int32_t& field)
{
    CXTData* value = Lookup(FullKey(key));
    if (!value)
        return;
    try {
        field = value->GetBool();
    } catch (const CXTException&) {
        Note(u"invalid value : ", key, value->GetText());
    }
}

void CBatchReader::ReadInt(const CString& key, int32_t& field)
{
    ReadInt(key, [&field](int32_t number) { field = number; });
}

void CBatchReader::ReadInt(const CString& key, const std::function<void(int32_t)>& setter)
{
    CXTData* value = Lookup(FullKey(key));
    if (!value)
        return;
    try {
        setter(value->GetInt());
    } catch (const CXTException&) {
        Note(u"invalid value : ", key, value->GetText());
    }
}

void CBatchReader::ReadDouble(const CString& key, double& field)
{
    CXTData* value = Lookup(FullKey(key));
    if (!value)
        return;
    try {
        field = value->GetDouble();
    } catch (const CXTException&) {
        Note(u"invalid value : ", key, value->GetText());
    }
}

void CBatchReader::ReadText(const CString& key, const std::function<bool(const CString&)>& setter)
{
    const auto text = LookupText(key);
    if (!text)
        return;
    if (!setter(*text))
        Note(u"unknown name : ", key, *text);
}

void CBatchReader::ReadCode(const CString& key, int32_t& field, int32_t fallback, const CString& namePrefix)
{
    ReadText(key, [&](const CString& text) {
        const int32_t code = m_target->FindCode(namePrefix + text);
        field = code > 0 ? code : fallback;
        return code > 0;
    });
}
