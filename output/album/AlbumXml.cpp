/*
 * Reads, searches, builds and writes the album's XML documents on top of a library that is opened
 * when needed. Parsing and creating a document answer a failure with null, while adding elements
 * and serializing throw, so a builder can append many nodes and catch once. A document is built
 * with NewDocument and the append functions, turned into bytes by Serialize and stored by
 * WriteNewFile. The number and Base64 helpers convert values to and from element text.
 */
#include "output/album/AlbumXml.h"

#include "core/XmlLibrary.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace xml = orquil::xml;

namespace album {

namespace {

xml::IXmlLibrary* Library()
{
    // The reason is dropped here; a caller that wants to show it opens the library itself first.
    std::u16string error;
    return xml::OpenXmlLibrary(error);
}

/// The library, or XmlRefused when it cannot be opened.
xml::IXmlLibrary& NeededLibrary()
{
    xml::IXmlLibrary* library = Library();
    if (!library)
        throw XmlRefused{};
    return *library;
}

} // namespace

DocumentPtr ParseFile(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return nullptr;
    xml::IXmlLibrary* library = Library();
    if (!library)
        return nullptr;
    auto document = std::make_unique<xml::Document>();
    // A document without a root element counts as unreadable, so callers can use the root of a
    // non-null result.
    if (!library->ParseFile(path.string(), *document) || !document->DocumentElement())
        return nullptr;
    return document;
}

DocumentPtr NewDocument(const char16_t* rootName)
{
    xml::IXmlLibrary* library = Library();
    if (!library || !library->IsName(rootName))
        return nullptr;
    auto document = std::make_unique<xml::Document>();
    document->Append(document->Root(), xml::NodeType::Element, rootName);
    return document;
}

// Finds the first match among the descendants; the start node itself is not tested.
xml::Node* FindElement(const xml::Node* node, const char16_t* name)
{
    if (!node)
        return nullptr;
    // Depth-first in document order without recursion (documents are outside input).
    const xml::Node* current = node->firstChild;
    while (current) {
        if (current->type == xml::NodeType::Element && current->name == name)
            return const_cast<xml::Node*>(current);
        if (current->firstChild) {
            current = current->firstChild;
            continue;
        }
        // Climbs until a node has a next sibling. In a(b(c), d) the walk goes from c up to b and
        // on to d. Stopping at the start node keeps it from running into that node's own siblings.
        while (current && current != node && !current->nextSibling)
            current = current->parent;
        if (!current || current == node)
            break;
        current = current->nextSibling;
    }
    return nullptr;
}

std::optional<std::u16string> ValueOf(const xml::Node* element)
{
    // An element without children gives no value, which is different from an empty text.
    if (!element || !element->firstChild)
        return std::nullopt;
    return element->firstChild->value;
}

std::optional<std::u16string> FindValue(const xml::Node* node, const char16_t* name)
{
    return ValueOf(FindElement(node, name));
}

std::vector<xml::Node*> ChildElements(const xml::Node* parent, const char16_t* name)
{
    std::vector<xml::Node*> children;
    if (!parent)
        return children;
    // Direct children only, unlike FindElement, which goes to any depth.
    for (xml::Node* child = parent->firstChild; child; child = child->nextSibling)
        if (child->type == xml::NodeType::Element && child->name == name)
            children.push_back(child);
    return children;
}

// Reads as far as the text makes sense: " -12px" gives -12, and "abc" or an empty text gives 0.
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
    // One above the largest 32-bit value, so that -2147483648 can still be reached; a positive
    // result is cut to 2147483647 at the end.
    constexpr std::int64_t kLimit = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
        value = value * 10 + (text[at] - u'0');
        // Held down after every digit, so a very long number cannot overflow the 64-bit sum
        // either.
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

xml::Node* AppendElement(xml::Node* parent, const char16_t* name)
{
    // As the library's documents refuse it: a name is checked when its element is made.
    if (!NeededLibrary().IsName(name))
        throw XmlRefused{};
    return parent->owner->Append(*parent, xml::NodeType::Element, name);
}

xml::Node* AppendText(xml::Node* parent, const char16_t* name, const std::u16string& text)
{
    xml::Node* element = AppendElement(parent, name);
    // The text up to a first NUL, as the library takes a string.
    element->owner->Append(*element, xml::NodeType::Text, u"#text", std::u16string(text.c_str()));
    return element;
}

std::string Serialize(const xml::Document& document)
{
    std::string bytes;
    switch (NeededLibrary().WriteIndented(document, bytes)) {
    case xml::WriteResult::Written:
        break;
    case xml::WriteResult::Refused:
        throw XmlRefused{};
    case xml::WriteResult::OutOfMemory:
        throw XmlOutOfMemory{};
    }
    // The library sets the root's children apart with blank lines and starts with a line break;
    // the files start with the root and hold one element a line. Line breaks inside values are
    // written as character references, so every raw one is the indentation's.
    std::string lines;
    lines.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = bytes.find("\r\n", at);
        const std::size_t stop = end == std::string::npos ? bytes.size() : end;
        // Empty lines are dropped and each kept line gets its own break: "\r\n<a>\r\n\r\n<b>"
        // becomes "<a>\r\n<b>\r\n".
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
    // O_EXCL makes the call fail when the path exists, so an existing file is never overwritten
    // and the caller must clear the way first.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return false;
    std::size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        // A write may take only part of the bytes, so the loop goes on from where it stopped; one
        // interrupted by a signal is tried again.
        const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(written);
    }
    // Closing can report a write error that came late, so it counts towards the result.
    if (::close(descriptor) != 0)
        ok = false;
    if (!ok) {
        std::error_code ignored;
        // Only a file created by this call can be removed here, so no partial document is left
        // behind.
        std::filesystem::remove(path, ignored);
    }
    return ok;
}

std::u16string Base64Encode(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return {};
    xml::IXmlLibrary* library = Library();
    // An empty text also stands for a library that could not be opened.
    if (!library)
        return {};
    const std::string encoded = library->Base64Encode(data, size);
    // The codec ends every 76 columns with a bare line feed; the files keep a value on one line.
    std::u16string text;
    text.reserve(encoded.size());
    for (char c : encoded)
        if (c != '\n' && c != '\r')
            text.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return text;
}

std::optional<std::vector<std::uint8_t>> Base64Decode(const std::u16string& text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (char16_t c : text) {
        // Refused before narrowing, which would turn a wider character into some unrelated byte.
        if (c > 0x7F)
            return std::nullopt;
        bytes.push_back(static_cast<char>(c));
    }
    // Blank text is a valid, empty value and needs no library; nullopt is kept for text that
    // cannot be decoded.
    if (bytes.find_first_not_of(" \t\r\n") == std::string::npos)
        return std::vector<std::uint8_t>{};
    xml::IXmlLibrary* library = Library();
    std::vector<std::uint8_t> out;
    if (!library || !library->Base64Decode(bytes, out))
        return std::nullopt;
    return out;
}

} // namespace album
