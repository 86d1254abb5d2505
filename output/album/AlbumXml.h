#pragma once
// The small DOM functions the album's settings, style and page documents share: a parse of a local
// file with the program's safe parser settings, the lookup rule of the album files (the first
// element of a name among all descendants, its value the text of its first child) and the one
// way every album document is written (UTF-8, CR LF, indented, no declaration).

#include <xercesc/dom/DOM.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace album {

/// An owned parsed or built document.
struct DocumentDeleter {
    void operator()(XERCES_CPP_NAMESPACE::DOMDocument* document) const;
};
using DocumentPtr = std::unique_ptr<XERCES_CPP_NAMESPACE::DOMDocument, DocumentDeleter>;

/// Parses a local file; null when it cannot be read, is not well formed or has no root.
DocumentPtr ParseFile(const std::filesystem::path& path);
/// A new document with the root "Doc" from the "Core" implementation; null on failure.
DocumentPtr NewDocument(const char16_t* rootName);

/// The first element of that name among the descendants of node, in document order; null when none.
XERCES_CPP_NAMESPACE::DOMElement* FindElement(const XERCES_CPP_NAMESPACE::DOMNode* node, const char16_t* name);
/// The text of the element's first child; nothing when the element or its first child is missing.
std::optional<std::u16string> ValueOf(const XERCES_CPP_NAMESPACE::DOMElement* element);
/// ValueOf(FindElement(node, name)).
std::optional<std::u16string> FindValue(const XERCES_CPP_NAMESPACE::DOMNode* node, const char16_t* name);
/// The element children of parent with that name, in order.
std::vector<XERCES_CPP_NAMESPACE::DOMElement*> ChildElements(const XERCES_CPP_NAMESPACE::DOMElement* parent,
                                                             const char16_t* name);

/// Leading blanks, a sign and decimal digits, saturated to the 32-bit range; no digits gives 0.
std::int32_t LenientInt(const std::u16string& text);
std::u16string DecimalText(std::int64_t value);

/// Appends <name>text</name> to parent and answers the new element.
XERCES_CPP_NAMESPACE::DOMElement* AppendText(XERCES_CPP_NAMESPACE::DOMElement* parent, const char16_t* name,
                                             const std::u16string& text);
XERCES_CPP_NAMESPACE::DOMElement* AppendElement(XERCES_CPP_NAMESPACE::DOMElement* parent, const char16_t* name);

/// The document's root as bytes: UTF-8, CR LF, pretty-printed, no declaration. Throws DOMException
/// or OutOfMemoryException of the library.
std::string Serialize(const XERCES_CPP_NAMESPACE::DOMDocument& document);

/// Writes bytes to a new file that must not exist yet; a failed write removes what it made.
bool WriteNewFile(const std::filesystem::path& path, const std::string& bytes);

/// Base64 with the standard alphabet; the decoder accepts line breaks. Nothing for bad input.
std::u16string Base64Encode(const std::uint8_t* data, std::size_t size);
std::optional<std::vector<std::uint8_t>> Base64Decode(const std::u16string& text);

} // namespace album
