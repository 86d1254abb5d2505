#pragma once
// One XMP packet over the XMP toolkit (through exempi): parsing, reading and writing simple
// values, "x-default" alternative texts, arrays and structure fields, and serialising without
// packet wrapper or padding. Property paths carry their prefix ("dc:title"); structure fields
// are named by their own namespace and prefixed name ("exif:Fired").
//
// Reads never throw: a property that is absent or cannot be read answers false. Writes that the
// toolkit refuses throw dng_exception (dng_error_xmp), as does a failed start of the toolkit.
// Text in and out is UTF-8; ill-formed UTF-8 handed to a setter is repaired (U+FFFD) so that a
// stray byte never costs the whole packet.

#include "platform/dng/dng_exceptions.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The standard namespaces that the metadata mapping uses.
inline constexpr const char* XMP_NS_DC = "http://purl.org/dc/elements/1.1/";
inline constexpr const char* XMP_NS_PHOTOSHOP = "http://ns.adobe.com/photoshop/1.0/";
inline constexpr const char* XMP_NS_IPTC_CORE = "http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/";
inline constexpr const char* XMP_NS_XMP = "http://ns.adobe.com/xap/1.0/";
inline constexpr const char* XMP_NS_TIFF = "http://ns.adobe.com/tiff/1.0/";
inline constexpr const char* XMP_NS_EXIF = "http://ns.adobe.com/exif/1.0/";
inline constexpr const char* XMP_NS_AUX = "http://ns.adobe.com/exif/1.0/aux/";

/// One extra namespace to register at start-up; a table of them ends with an empty pair.
struct dng_xmp_namespace {
    const char* fullName;  // the URI
    const char* shortName; // the prefix, without colon
};

class dng_xmp_sdk {
public:
    /// Starts the toolkit once per process and registers the extra namespaces (a table ended by
    /// a null URI, or null). Later calls do nothing. Throws dng_exception when the toolkit does
    /// not start or a namespace cannot have its prefix.
    static void InitializeSDK(const dng_xmp_namespace* extraNamespaces = nullptr);
    /// Ends the toolkit when it was started; failures are ignored.
    static void TerminateSDK();
    static bool IsInitialized();

    /// An empty packet; throws dng_exception when the toolkit is not started or out of memory.
    dng_xmp_sdk();
    ~dng_xmp_sdk();
    dng_xmp_sdk(const dng_xmp_sdk&) = delete;
    dng_xmp_sdk& operator=(const dng_xmp_sdk&) = delete;

    /// Replaces the packet by the parsed text. False, with the packet left empty, when the text
    /// is not XMP: not well-formed, or holding no XMP at all although it is not blank.
    bool Parse(std::string_view text);
    /// True when the packet holds no property.
    bool IsEmpty() const;

    bool Exists(const char* ns, const char* path) const;
    /// Whether any property of the namespace is present.
    bool HoldsNamespace(const char* ns) const;
    /// The value of a simple property; false when absent or not simple.
    bool GetProperty(const char* ns, const char* path, std::string& value) const;
    /// The "x-default" item of an alternative text. tiff:ImageDescription and tiff:Copyright,
    /// which the toolkit keeps as aliases of dc:description and dc:rights, reach those.
    bool GetLocalizedText(const char* ns, const char* path, std::string& value) const;
    /// Array item index (from 1); false past the end or when the property is no array.
    bool GetArrayItem(const char* ns, const char* path, int index, std::string& value) const;
    /// Every item from index 1 until one cannot be read.
    std::vector<std::string> GetArrayItems(const char* ns, const char* path) const;
    bool GetStructField(const char* ns, const char* structPath, const char* fieldNs, const char* fieldPath,
                        std::string& value) const;

    /// Removes the property with everything below it; nothing when absent.
    void DeleteProperty(const char* ns, const char* path);
    /// A simple value; an array or structure of that name is replaced.
    void SetProperty(const char* ns, const char* path, std::string_view value);
    /// The "x-default" item of an alternative text; any other form of that name is replaced.
    void SetLocalizedText(const char* ns, const char* path, std::string_view value);
    /// Appends to a bag (or a seq when ordered), creating the array when missing.
    void AppendArrayItem(const char* ns, const char* path, std::string_view value, bool ordered);
    /// Deletes the property, then appends each item; an empty list only deletes it.
    void SetArray(const char* ns, const char* path, const std::vector<std::string>& items, bool ordered);
    /// A field of a structure, creating the structure when missing.
    void SetStructField(const char* ns, const char* structPath, const char* fieldNs, const char* fieldPath,
                        std::string_view value);

    /// The packet as UTF-8 text, without packet wrapper and without padding.
    std::string Serialize() const;
    /// The namespace and the prefixed name of each top-level property, in one pass over the
    /// packet (alias names never appear: the toolkit keeps their values under the actual names).
    std::vector<std::pair<std::string, std::string>> TopLevelProperties() const;
    /// The same with each nesting level indented by the given text (the toolkit's own newline).
    std::string Serialize(const char* indentText) const;

private:
    void* m_packet; // the toolkit's packet handle
};
