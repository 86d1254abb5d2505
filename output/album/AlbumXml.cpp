#include "output/album/AlbumXml.h"

#include "core/CXercesLibrary.h"

#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/Base64.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/sax/HandlerBase.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace xc = XERCES_CPP_NAMESPACE;

namespace album {

void DocumentDeleter::operator()(xc::DOMDocument* document) const
{
    if (document)
        document->release();
}

DocumentPtr ParseFile(const std::filesystem::path& path)
{
    CXercesLibrary::Ensure();
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return nullptr;
    try {
        xc::XercesDOMParser parser;
        xc::SecurityManager security;
        CXercesLibrary::ApplySafeSettings(parser, security);
        xc::HandlerBase quiet;
        parser.setErrorHandler(&quiet);
        parser.parse(path.string().c_str());
        if (parser.getErrorCount() > 0)
            return nullptr;
        DocumentPtr document(parser.adoptDocument());
        if (!document || !document->getDocumentElement())
            return nullptr;
        return document;
    } catch (const xc::XMLException&) {
    } catch (const xc::DOMException&) {
    } catch (const xc::SAXException&) {
    } catch (const xc::OutOfMemoryException&) {
    }
    return nullptr;
}

DocumentPtr NewDocument(const char16_t* rootName)
{
    CXercesLibrary::Ensure();
    xc::DOMImplementation* implementation = xc::DOMImplementationRegistry::getDOMImplementation(u"Core");
    if (!implementation)
        return nullptr;
    DocumentPtr document(implementation->createDocument(nullptr, rootName, nullptr));
    if (!document || !document->getDocumentElement())
        return nullptr;
    return document;
}

xc::DOMElement* FindElement(const xc::DOMNode* node, const char16_t* name)
{
    if (!node)
        return nullptr;
    // Depth-first in document order without recursion (documents are outside input).
    const xc::DOMNode* current = node->getFirstChild();
    while (current) {
        if (current->getNodeType() == xc::DOMNode::ELEMENT_NODE &&
            xc::XMLString::equals(current->getNodeName(), name))
            return const_cast<xc::DOMElement*>(static_cast<const xc::DOMElement*>(current));
        if (current->getFirstChild()) {
            current = current->getFirstChild();
            continue;
        }
        while (current && current != node && !current->getNextSibling())
            current = current->getParentNode();
        if (!current || current == node)
            break;
        current = current->getNextSibling();
    }
    return nullptr;
}

std::optional<std::u16string> ValueOf(const xc::DOMElement* element)
{
    if (!element)
        return std::nullopt;
    const xc::DOMNode* first = element->getFirstChild();
    if (!first)
        return std::nullopt;
    const XMLCh* value = first->getNodeValue();
    return std::u16string(value ? value : u"");
}

std::optional<std::u16string> FindValue(const xc::DOMNode* node, const char16_t* name)
{
    return ValueOf(FindElement(node, name));
}

std::vector<xc::DOMElement*> ChildElements(const xc::DOMElement* parent, const char16_t* name)
{
    std::vector<xc::DOMElement*> children;
    if (!parent)
        return children;
    for (xc::DOMNode* child = parent->getFirstChild(); child; child = child->getNextSibling())
        if (child->getNodeType() == xc::DOMNode::ELEMENT_NODE && xc::XMLString::equals(child->getNodeName(), name))
            children.push_back(static_cast<xc::DOMElement*>(child));
    return children;
}

std::int32_t LenientInt(const std::u16string& text)
{
    std::size_t at = 0;
    while (at < text.size() && (text[at] == u' ' || text[at] == u'\t' || text[at] == u'\r' || text[at] == u'\n'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+')) {
        negative = text[at] == u'-';
        ++at;
    }
    std::int64_t value = 0;
    constexpr std::int64_t kLimit = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
        value = value * 10 + (text[at] - u'0');
        if (value > kLimit)
            value = kLimit;
    }
    if (negative)
        return static_cast<std::int32_t>(-value);
    return static_cast<std::int32_t>(std::min<std::int64_t>(value, std::numeric_limits<std::int32_t>::max()));
}

std::u16string DecimalText(std::int64_t value)
{
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

xc::DOMElement* AppendElement(xc::DOMElement* parent, const char16_t* name)
{
    xc::DOMElement* element = parent->getOwnerDocument()->createElement(name);
    parent->appendChild(element);
    return element;
}

xc::DOMElement* AppendText(xc::DOMElement* parent, const char16_t* name, const std::u16string& text)
{
    xc::DOMElement* element = AppendElement(parent, name);
    element->appendChild(parent->getOwnerDocument()->createTextNode(text.c_str()));
    return element;
}

std::string Serialize(const xc::DOMDocument& document)
{
    xc::DOMImplementation* implementation = xc::DOMImplementationRegistry::getDOMImplementation(u"LS");
    if (!implementation)
        throw xc::DOMException(xc::DOMException::NOT_SUPPORTED_ERR);
    xc::DOMLSSerializer* serializer = static_cast<xc::DOMImplementationLS*>(implementation)->createLSSerializer();
    struct Release {
        xc::DOMLSSerializer* serializer;
        ~Release() { serializer->release(); }
    } release{serializer};
    serializer->setNewLine(u"\r\n");
    xc::DOMConfiguration* configuration = serializer->getDomConfig();
    if (configuration->canSetParameter(xc::XMLUni::fgDOMWRTFormatPrettyPrint, true))
        configuration->setParameter(xc::XMLUni::fgDOMWRTFormatPrettyPrint, true);
    if (configuration->canSetParameter(xc::XMLUni::fgDOMXMLDeclaration, false))
        configuration->setParameter(xc::XMLUni::fgDOMXMLDeclaration, false);
    xc::MemBufFormatTarget target;
    xc::DOMLSOutput* output = static_cast<xc::DOMImplementationLS*>(implementation)->createLSOutput();
    struct ReleaseOutput {
        xc::DOMLSOutput* output;
        ~ReleaseOutput() { output->release(); }
    } releaseOutput{output};
    output->setEncoding(u"UTF-8");
    output->setByteStream(&target);
    if (!serializer->write(document.getDocumentElement(), output))
        throw xc::DOMException(xc::DOMException::INVALID_STATE_ERR);
    // The library sets the root's children apart with blank lines and starts with a line break;
    // the files start with the root and hold one element a line. Line breaks inside values are
    // written as character references, so every raw one is the indentation's.
    std::string bytes(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
    std::string lines;
    lines.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = bytes.find("\r\n", at);
        const std::size_t stop = end == std::string::npos ? bytes.size() : end;
        if (stop > at) {
            lines.append(bytes, at, stop - at);
            lines += "\r\n";
        }
        at = end == std::string::npos ? bytes.size() : end + 2;
    }
    return lines;
}

bool WriteNewFile(const std::filesystem::path& path, const std::string& bytes)
{
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return false;
    std::size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(written);
    }
    if (::close(descriptor) != 0)
        ok = false;
    if (!ok) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    return ok;
}

std::u16string Base64Encode(const std::uint8_t* data, std::size_t size)
{
    CXercesLibrary::Ensure();
    if (size == 0)
        return {};
    XMLSize_t length = 0;
    XMLByte* encoded = xc::Base64::encode(data, size, &length);
    if (!encoded)
        return {};
    // The codec ends every 76 columns with a bare line feed; the files keep a value on one line.
    std::u16string text;
    text.reserve(length);
    for (XMLSize_t i = 0; i < length; ++i)
        if (encoded[i] != '\n' && encoded[i] != '\r')
            text.push_back(static_cast<char16_t>(encoded[i]));
    xc::XMLPlatformUtils::fgMemoryManager->deallocate(encoded);
    return text;
}

std::optional<std::vector<std::uint8_t>> Base64Decode(const std::u16string& text)
{
    CXercesLibrary::Ensure();
    std::string bytes;
    bytes.reserve(text.size());
    for (char16_t c : text) {
        if (c > 0x7F)
            return std::nullopt;
        bytes.push_back(static_cast<char>(c));
    }
    if (bytes.find_first_not_of(" \t\r\n") == std::string::npos)
        return std::vector<std::uint8_t>{};
    XMLSize_t length = 0;
    XMLByte* decoded = xc::Base64::decode(reinterpret_cast<const XMLByte*>(bytes.c_str()), &length, nullptr,
                                          xc::Base64::Conf_RFC2045);
    if (!decoded)
        return std::nullopt;
    std::vector<std::uint8_t> out(decoded, decoded + length);
    xc::XMLPlatformUtils::fgMemoryManager->deallocate(decoded);
    return out;
}

} // namespace album
