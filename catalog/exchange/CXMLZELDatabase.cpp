#include "catalog/exchange/CXMLZELDatabase.h"

#include "catalog/storage/DBResults.h"
#include "core/CXercesLibrary.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLString.hpp>

#include <charconv>
#include <fstream>

namespace xc = XERCES_CPP_NAMESPACE;

namespace {

// Xerces' XMLCh is char16_t on this platform.
static_assert(sizeof(XMLCh) == sizeof(char16_t));
const XMLCh* X(const std::u16string& text)
{
    return reinterpret_cast<const XMLCh*>(text.c_str());
}
std::u16string U(const XMLCh* text)
{
    return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}

void CopyAttributes(const CXMLElement& from, xc::DOMElement& to)
{
    for (const auto& [name, value] : from.Attributes())
        to.setAttribute(X(name), X(value));
}

void ReadAttributes(const xc::DOMElement& from, CXMLElement& to)
{
    const xc::DOMNamedNodeMap* attributes = from.getAttributes();
    for (XMLSize_t i = 0; attributes && i < attributes->getLength(); ++i) {
        const xc::DOMNode* attribute = attributes->item(i);
        to.SetAttribute(U(attribute->getNodeName()), U(attribute->getNodeValue()));
    }
}

/// Child elements of parent named name.
template <class Visit> void ForEachChild(const xc::DOMElement& parent, const char16_t* name, Visit visit)
{
    for (xc::DOMNode* node = parent.getFirstChild(); node; node = node->getNextSibling())
        if (node->getNodeType() == xc::DOMNode::ELEMENT_NODE && U(node->getNodeName()) == name)
            visit(static_cast<xc::DOMElement&>(*node));
}

const xc::DOMElement* FirstChild(const xc::DOMElement& parent, const char16_t* name)
{
    const xc::DOMElement* found = nullptr;
    ForEachChild(parent, name, [&](const xc::DOMElement& child) {
        if (!found)
            found = &child;
    });
    return found;
}

class ThrowingErrors : public xc::HandlerBase {
public:
    void warning(const xc::SAXParseException&) override {}
};

} // namespace

void CXMLElement::SetAttribute(const std::u16string& name, const std::u16string& value)
{
    for (auto& [existing, held] : m_attributes) {
        if (existing == name) {
            held = value;
            return;
        }
    }
    m_attributes.emplace_back(name, value);
}

void CXMLElement::SetAttribute(const std::u16string& name, std::int64_t value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    SetAttribute(name, std::u16string(digits, end));
}

std::u16string CXMLElement::GetAttribute(const std::u16string& name) const
{
    for (const auto& [existing, value] : m_attributes)
        if (existing == name)
            return value;
    return {};
}

bool CXMLZELDatabase::Write(const std::filesystem::path& path) const
{
    CXercesLibrary::Ensure();
    try {
        xc::DOMImplementation* implementation = xc::DOMImplementationRegistry::getDOMImplementation(X(u"LS"));
        std::unique_ptr<xc::DOMDocument, void (*)(xc::DOMDocument*)> document(
            implementation->createDocument(nullptr, X(u"ZELDatabase"), nullptr),
            [](xc::DOMDocument* d) { d->release(); });
        xc::DOMElement* root = document->getDocumentElement();
        root->setAttribute(X(u"Version"), X(m_version));
        auto list = [&](const char16_t* listName, const char16_t* itemName, const auto& items) {
            xc::DOMElement* parent = document->createElement(X(listName));
            root->appendChild(parent);
            for (const auto& item : items) {
                xc::DOMElement* element = document->createElement(X(itemName));
                CopyAttributes(*item, *element);
                parent->appendChild(element);
                if constexpr (std::is_same_v<std::decay_t<decltype(*item)>, CXMLAsset>) {
                    for (const auto& keyword : item->Keywords()) {
                        xc::DOMElement* child = document->createElement(X(u"Keyword"));
                        child->setAttribute(X(u"Text"), X(keyword->GetText()));
                        element->appendChild(child);
                    }
                    for (const auto& category : item->Categories()) {
                        xc::DOMElement* child = document->createElement(X(u"Category"));
                        child->setAttribute(X(u"Text"), X(category->GetText()));
                        element->appendChild(child);
                    }
                }
            }
        };
        list(u"Keywords", u"Keyword", m_keywords);
        list(u"Categories", u"Category", m_categories);
        list(u"FolderRoots", u"FolderRoot", m_roots);
        list(u"Assets", u"Asset", m_assets);

        std::unique_ptr<xc::DOMLSSerializer, void (*)(xc::DOMLSSerializer*)> serializer(
            static_cast<xc::DOMImplementationLS*>(implementation)->createLSSerializer(),
            [](xc::DOMLSSerializer* s) { s->release(); });
        if (serializer->getDomConfig()->canSetParameter(xc::XMLUni::fgDOMWRTFormatPrettyPrint, true))
            serializer->getDomConfig()->setParameter(xc::XMLUni::fgDOMWRTFormatPrettyPrint, true);
        xc::MemBufFormatTarget target;
        std::unique_ptr<xc::DOMLSOutput, void (*)(xc::DOMLSOutput*)> output(
            static_cast<xc::DOMImplementationLS*>(implementation)->createLSOutput(),
            [](xc::DOMLSOutput* o) { o->release(); });
        output->setByteStream(&target);
        output->setEncoding(X(u"UTF-8"));
        if (!serializer->write(document.get(), output.get()))
            return false;

        std::filesystem::path temporary = path;
        temporary += ".tmp";
        {
            std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(target.getRawBuffer()), std::streamsize(target.getLen()));
            file.flush();
            if (!file)
                return false;
        }
        std::error_code ec;
        std::filesystem::rename(temporary, path, ec);
        if (ec)
            std::filesystem::remove(temporary, ec);
        return !ec;
    } catch (...) {
        return false;
    }
}

std::unique_ptr<CXMLZELDatabase> CXMLZELDatabase::Parse(const std::filesystem::path& path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return nullptr;
    CXercesLibrary::Ensure();
    try {
        xc::XercesDOMParser parser;
        xc::SecurityManager security;
        CXercesLibrary::ApplySafeSettings(parser, security);
        ThrowingErrors errors;
        parser.setErrorHandler(&errors);
        parser.parse(path.c_str());
        if (parser.getErrorCount() != 0)
            return nullptr;
        const xc::DOMDocument* document = parser.getDocument();
        const xc::DOMElement* root = document ? document->getDocumentElement() : nullptr;
        if (!root || U(root->getTagName()) != u"ZELDatabase")
            return nullptr;
        return ZELXMLDBAcceptor_(*root);
    } catch (...) {
        return nullptr;
    }
}

std::unique_ptr<CXMLZELDatabase> CXMLZELDatabase::ZELXMLDBAcceptor_(const XERCES_CPP_NAMESPACE::DOMElement& root)
{
    auto database = std::make_unique<CXMLZELDatabase>();
    database->SetVersion(U(root.getAttribute(X(u"Version"))));
    auto read = [&](const char16_t* listName, const char16_t* itemName, auto make) {
        if (const xc::DOMElement* list = FirstChild(root, listName))
            ForEachChild(*list, itemName, make);
    };
    read(u"Keywords", u"Keyword", [&](const xc::DOMElement& e) {
        auto element = std::make_unique<CXMLElement>();
        ReadAttributes(e, *element);
        database->AddKeyword(std::move(element));
    });
    read(u"Categories", u"Category", [&](const xc::DOMElement& e) {
        auto element = std::make_unique<CXMLElement>();
        ReadAttributes(e, *element);
        database->AddCategory(std::move(element));
    });
    read(u"FolderRoots", u"FolderRoot", [&](const xc::DOMElement& e) {
        auto element = std::make_unique<CXMLFolderRoot>();
        ReadAttributes(e, *element);
        database->AddFolderRoot(std::move(element));
    });
    read(u"Assets", u"Asset", [&](const xc::DOMElement& e) {
        auto asset = std::make_unique<CXMLAsset>();
        ReadAttributes(e, *asset);
        ForEachChild(e, u"Keyword", [&](const xc::DOMElement& k) {
            asset->AddKeyword(std::make_unique<CXMLAssetKeyword>(U(k.getAttribute(X(u"Text")))));
        });
        ForEachChild(e, u"Category", [&](const xc::DOMElement& c) {
            asset->AddCategory(std::make_unique<CXMLAssetCategory>(U(c.getAttribute(X(u"Text")))));
        });
        database->AddAsset(std::move(asset));
    });
    return database;
}

int CheckExchangeFile(const std::filesystem::path& path, const std::u16string& versionText)
{
    const auto document = CXMLZELDatabase::Parse(path);
    return document && document->GetVersion() == versionText ? kDBSuccess : kDBImportUnusable;
}
