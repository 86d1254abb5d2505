/*
 * Wraps the exempi XMP toolkit: a process-wide start and stop, and an object that owns one packet.
 * InitializeSDK must have succeeded before an object is made, and a mutex guards the flag that
 * records this. Reading methods return false or an empty list when a value is absent or of another
 * form, while failed writes throw a dng_exception. Most writers first look at the form of the
 * existing property and delete it if it cannot take the new value, and texts pass through
 * WellFormed on their way in.
 */
#include "platform/dng/dng_xmp_sdk.h"

#include "platform/base/Text.h"

#include <exempi/xmp.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace {

// Guards g_initialized and is held across the toolkit's start and stop, so two threads cannot
// start it twice.
std::mutex g_initLock;
bool g_initialized = false;

// The packet is handed round as void* and gets its toolkit type back here.
XmpPtr Packet(void* handle)
{
    return static_cast<XmpPtr>(handle);
}

struct XmpStringDeleter {
    void operator()(_XmpString* text) const { xmp_string_free(text); }
};
using XmpText = std::unique_ptr<_XmpString, XmpStringDeleter>;

// The result is never null, so callers can pass it on without a check, and it frees itself when an
// exception leaves the method.
XmpText NewText()
{
    XmpText text(xmp_string_new());
    if (!text)
        ThrowDngError(dng_error_memory, "XMP: out of memory");
    return text;
}

// Must come straight after the failed call, because another toolkit call could replace the error
// code that is read here.
[[noreturn]] void ThrowXmpError(const char* what, const char* path)
{
    ThrowDngError(dng_error_xmp, std::string("XMP: ") + what + " " + (path != nullptr ? path : "") +
                                     " failed (toolkit error " + std::to_string(xmp_get_error()) + ")");
}

/// The toolkit refuses ill-formed UTF-8 and leaves an empty node behind when it does.
std::string WellFormed(std::string_view value)
{
    // The round trip through UTF-16 rebuilds the bytes, so that what reaches the toolkit is newly
    // encoded UTF-8.
    return orquil::text::Utf16ToUtf8(orquil::text::Utf8ToUtf16(value));
}

// An empty text is blank too, and NUL bytes count as blank.
bool IsBlank(std::string_view text)
{
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\0')
            return false;
    }
    return true;
}

/// The toolkit keeps these as aliases of the "x-default" item of an alternative text; handed to
/// the alternative-text calls they would nest one alternative inside the other.
struct AltTextAlias {
    const char* ns;
    const char* path;
    const char* actualNs;
    const char* actualPath;
};
constexpr AltTextAlias kAltTextAliases[] = {
    {XMP_NS_TIFF, "tiff:ImageDescription", XMP_NS_DC, "dc:description"},
    {XMP_NS_TIFF, "tiff:Copyright", XMP_NS_DC, "dc:rights"},
};

void ResolveAltTextAlias(const char*& ns, const char*& path)
{
    for (const AltTextAlias& alias : kAltTextAliases) {
        if (std::strcmp(ns, alias.ns) == 0 && std::strcmp(path, alias.path) == 0) {
            ns = alias.actualNs;
            path = alias.actualPath;
            return;
        }
    }
}

// The toolkit's mark of a schema node, which the library's header names without defining.
constexpr std::uint32_t kSchemaNode = 0x80000000u;

// Fetches the form of a property without its value. The exists flag is needed beside the options
// because options of 0 also describe a plain simple property.
std::uint32_t PropertyOptions(XmpPtr packet, const char* ns, const char* path, bool& exists)
{
    std::uint32_t options = 0;
    exists = xmp_get_property(packet, ns, path, nullptr, &options);
    return options;
}

} // namespace

// Takes a table that ends with an entry whose fullName is null, or a null pointer for no extra
// namespaces. While the toolkit is running a further call returns at once, and its table is not
// registered.
void dng_xmp_sdk::InitializeSDK(const dng_xmp_namespace* extraNamespaces)
{
    std::lock_guard lock(g_initLock);
    if (g_initialized)
        return;
    if (!xmp_init())
        ThrowDngError(dng_error_xmp, "XMP: the toolkit did not start");
    for (const dng_xmp_namespace* entry = extraNamespaces; entry != nullptr && entry->fullName != nullptr; ++entry) {
        XmpText registered = NewText();
        // The toolkit reports prefixes with their colon, so "abc" is compared as "abc:".
        const std::string wanted = std::string(entry->shortName) + ":";
        // When a prefix is already taken the toolkit may succeed with a different one. Paths
        // written with the wanted prefix would then not resolve, so that counts as a failure as
        // well.
        if (!xmp_register_namespace(entry->fullName, entry->shortName, registered.get()) ||
            wanted != xmp_string_cstr(registered.get())) {
            // Stopping the toolkit matches the flag, which is still false, so a later call can
            // start afresh.
            xmp_terminate();
            ThrowDngError(dng_error_xmp, std::string("XMP: namespace prefix ") + entry->shortName + " not available");
        }
    }
    g_initialized = true;
}

// Calls are not counted: one call stops the toolkit however often InitializeSDK ran, and a second
// one does nothing.
void dng_xmp_sdk::TerminateSDK()
{
    std::lock_guard lock(g_initLock);
    if (!g_initialized)
        return;
    xmp_terminate();
    g_initialized = false;
}

bool dng_xmp_sdk::IsInitialized()
{
    std::lock_guard lock(g_initLock);
    return g_initialized;
}

dng_xmp_sdk::dng_xmp_sdk()
{
    if (!IsInitialized())
        ThrowDngError(dng_error_xmp, "XMP: the toolkit is not started");
    m_packet = xmp_new_empty();
    if (m_packet == nullptr)
        ThrowDngError(dng_error_memory, "XMP: out of memory");
}

dng_xmp_sdk::~dng_xmp_sdk()
{
    xmp_free(Packet(m_packet));
}

// Replaces the whole packet. If the text is refused the object is left with an empty packet, not
// its former one, and the result is false. Running out of memory throws and keeps the former
// packet.
bool dng_xmp_sdk::Parse(std::string_view text)
{
    XmpPtr fresh = xmp_new_empty();
    if (fresh == nullptr)
        ThrowDngError(dng_error_memory, "XMP: out of memory");
    // A blank text (an empty sidecar) is an empty packet, which the toolkit would refuse.
    bool parsed = IsBlank(text) || xmp_parse(fresh, text.data(), text.size());
    // The toolkit reads XMP only inside x:xmpmeta; any other non-blank text would come out as an
    // empty packet, and writing that back would lose what the text holds.
    if (parsed && !IsBlank(text) && text.find("xmpmeta") == std::string_view::npos) {
        // One successful step proves that the text yielded something; none turns the parse into a
        // failure. A text that mentions xmpmeta skips this test, so a proper packet without
        // properties is accepted.
        XmpIteratorPtr iterator = xmp_iterator_new(fresh, nullptr, nullptr, XMP_ITER_PROPERTIES);
        parsed = iterator != nullptr && xmp_iterator_next(iterator, nullptr, nullptr, nullptr, nullptr);
        if (iterator != nullptr)
            xmp_iterator_free(iterator);
    }
    if (!parsed) {
        xmp_free(fresh);
        // A new packet is made rather than the refused one reused, so nothing of the failed parse
        // can remain.
        fresh = xmp_new_empty();
        if (fresh == nullptr)
            ThrowDngError(dng_error_memory, "XMP: out of memory");
    }
    // The old packet is freed last, after everything that can throw, so m_packet never points to a
    // freed one.
    xmp_free(Packet(m_packet));
    m_packet = fresh;
    return parsed;
}

bool dng_xmp_sdk::IsEmpty() const
{
    XmpIteratorPtr iterator = xmp_iterator_new(Packet(m_packet), nullptr, nullptr, XMP_ITER_PROPERTIES);
    if (iterator == nullptr)
        return true;
    const bool any = xmp_iterator_next(iterator, nullptr, nullptr, nullptr, nullptr);
    xmp_iterator_free(iterator);
    return !any;
}

// Lists pairs of schema namespace and property path. Qualifiers are left out, and so are array
// items and struct fields, which belong to a property already listed.
std::vector<std::pair<std::string, std::string>> dng_xmp_sdk::TopLevelProperties() const
{
    std::vector<std::pair<std::string, std::string>> names;
    XmpIteratorPtr iterator = xmp_iterator_new(Packet(m_packet), nullptr, nullptr,
                                               static_cast<XmpIterOptions>(XMP_ITER_PROPERTIES | XMP_ITER_OMITQUALIFIERS));
    if (iterator == nullptr)
        return names;
    XmpText schema = NewText();
    XmpText path = NewText();
    std::uint32_t options = 0;
    while (xmp_iterator_next(iterator, schema.get(), path.get(), nullptr, &options)) {
        // A schema node is passed over without skipping its subtree, as the properties wanted here
        // lie below it.
        if ((options & kSchemaNode) != 0)
            continue;
        names.emplace_back(xmp_string_cstr(schema.get()), xmp_string_cstr(path.get()));
        // Keeps the iterator from descending into the property just listed and goes on with its
        // next sibling.
        xmp_iterator_skip(iterator, XMP_ITER_SKIPSUBTREE);
    }
    xmp_iterator_free(iterator);
    return names;
}

bool dng_xmp_sdk::Exists(const char* ns, const char* path) const
{
    return xmp_has_property(Packet(m_packet), ns, path);
}

bool dng_xmp_sdk::HoldsNamespace(const char* ns) const
{
    // One walk into the namespace's own node, where each property would be looked up by its path.
    XmpIteratorPtr iterator = xmp_iterator_new(Packet(m_packet), ns, nullptr, XMP_ITER_PROPERTIES);
    if (iterator == nullptr)
        return true;
    std::uint32_t options = 0;
    bool any = false;
    // The schema node itself does not count; the walk stops at the first real property below it.
    while (!any && xmp_iterator_next(iterator, nullptr, nullptr, nullptr, &options))
        any = (options & kSchemaNode) == 0;
    xmp_iterator_free(iterator);
    return any;
}

// Arrays and structs give false, as does an absent property, and value then keeps what it held.
bool dng_xmp_sdk::GetProperty(const char* ns, const char* path, std::string& value) const
{
    XmpText text = NewText();
    std::uint32_t options = 0;
    if (!xmp_get_property(Packet(m_packet), ns, path, text.get(), &options) || !XMP_IS_PROP_SIMPLE(options))
        return false;
    value = xmp_string_cstr(text.get());
    return true;
}

bool dng_xmp_sdk::GetLocalizedText(const char* ns, const char* path, std::string& value) const
{
    ResolveAltTextAlias(ns, path);
    XmpText text = NewText();
    XmpText language = NewText();
    // Asks for the "x-default" item. The language the toolkit chose is received in a buffer but
    // not passed on to the caller.
    if (!xmp_get_localized_text(Packet(m_packet), ns, path, "x-default", "x-default", language.get(), text.get(),
                                nullptr))
        return false;
    value = xmp_string_cstr(text.get());
    return true;
}

bool dng_xmp_sdk::GetArrayItem(const char* ns, const char* path, int index, std::string& value) const
{
    XmpText text = NewText();
    std::uint32_t options = 0;
    // Items count from 1, so 0 and negative numbers are refused before the toolkit sees them.
    if (index < 1 || !xmp_get_array_item(Packet(m_packet), ns, path, index, text.get(), &options) ||
        !XMP_IS_PROP_SIMPLE(options))
        return false;
    value = xmp_string_cstr(text.get());
    return true;
}

std::vector<std::string> dng_xmp_sdk::GetArrayItems(const char* ns, const char* path) const
{
    std::vector<std::string> items;
    std::string item;
    // Ends at the first index that gives no simple value, be it past the end or a struct. An
    // absent array gives an empty list.
    for (int index = 1; GetArrayItem(ns, path, index, item); ++index)
        items.push_back(item);
    return items;
}

// The field path carries its prefix, which the toolkit checks against the registered namespaces.
bool dng_xmp_sdk::GetStructField(const char* ns, const char* structPath, const char* /*fieldNs*/, const char* fieldPath,
                                 std::string& value) const
{
    // Joins the two into one toolkit path, such as "ex:Outer/ex:Inner".
    const std::string path = std::string(structPath) + "/" + fieldPath;
    return GetProperty(ns, path.c_str(), value);
}

// The toolkit leaves a packet without the property as it is: asking first would look it up twice.
void dng_xmp_sdk::DeleteProperty(const char* ns, const char* path)
{
    xmp_delete_property(Packet(m_packet), ns, path);
}

void dng_xmp_sdk::SetProperty(const char* ns, const char* path, std::string_view value)
{
    bool exists = false;
    const std::uint32_t options = PropertyOptions(Packet(m_packet), ns, path, exists);
    // The toolkit does not put a simple value on an array or struct, so such a property is deleted
    // first, with all it holds.
    if (exists && !XMP_IS_PROP_SIMPLE(options))
        xmp_delete_property(Packet(m_packet), ns, path);
    if (!xmp_set_property(Packet(m_packet), ns, path, WellFormed(value).c_str(), 0))
        ThrowXmpError("setting", path);
}

void dng_xmp_sdk::SetLocalizedText(const char* ns, const char* path, std::string_view value)
{
    // Resolved before the form is looked up, so that the check, the deletion and the write all
    // concern the same property.
    ResolveAltTextAlias(ns, path);
    bool exists = false;
    const std::uint32_t options = PropertyOptions(Packet(m_packet), ns, path, exists);
    // A property of another form, such as a simple text under dc:rights, gives way to an
    // alternative text. An existing one is kept, along with its other languages.
    if (exists && !XMP_IS_ARRAY_ALTTEXT(options))
        xmp_delete_property(Packet(m_packet), ns, path);
    if (!xmp_set_localized_text(Packet(m_packet), ns, path, "x-default", "x-default", WellFormed(value).c_str(), 0))
        ThrowXmpError("setting the alternative text", path);
}

void dng_xmp_sdk::AppendArrayItem(const char* ns, const char* path, std::string_view value, bool ordered)
{
    const std::uint32_t arrayOptions = ordered ? XMP_PROP_ARRAY_IS_ORDERED : XMP_PROP_VALUE_IS_ARRAY;
    bool exists = false;
    const std::uint32_t options = PropertyOptions(Packet(m_packet), ns, path, exists);
    // An ordered or unordered array is kept and grows by one item. A simple value, a struct or an
    // alternative is deleted, and the item then starts a new array.
    if (exists && (!XMP_IS_PROP_ARRAY(options) || XMP_IS_ARRAY_ALT(options)))
        xmp_delete_property(Packet(m_packet), ns, path);
    if (!xmp_append_array_item(Packet(m_packet), ns, path, arrayOptions, WellFormed(value).c_str(), 0))
        ThrowXmpError("appending to", path);
}

// An empty items list simply removes the property. If an item fails, the exception leaves the ones
// before it in the packet and the old array is gone.
void dng_xmp_sdk::SetArray(const char* ns, const char* path, const std::vector<std::string>& items, bool ordered)
{
    DeleteProperty(ns, path);
    // With the old property gone the first item makes the array and the others join it: no form to check.
    const std::uint32_t arrayOptions = ordered ? XMP_PROP_ARRAY_IS_ORDERED : XMP_PROP_VALUE_IS_ARRAY;
    for (const std::string& item : items)
        if (!xmp_append_array_item(Packet(m_packet), ns, path, arrayOptions, WellFormed(item).c_str(), 0))
            ThrowXmpError("appending to", path);
}

void dng_xmp_sdk::SetStructField(const char* ns, const char* structPath, const char* /*fieldNs*/, const char* fieldPath,
                                 std::string_view value)
{
    bool exists = false;
    const std::uint32_t options = PropertyOptions(Packet(m_packet), ns, structPath, exists);
    // An existing struct keeps its other fields; a property of another form is deleted so that the
    // write below can create the struct.
    if (exists && !XMP_IS_PROP_STRUCT(options))
        xmp_delete_property(Packet(m_packet), ns, structPath);
    const std::string path = std::string(structPath) + "/" + fieldPath;
    if (!xmp_set_property(Packet(m_packet), ns, path.c_str(), WellFormed(value).c_str(), 0))
        ThrowXmpError("setting the field", path.c_str());
}

std::string dng_xmp_sdk::Serialize() const
{
    XmpText text = NewText();
    // Leaves out the xpacket instructions around the XMP, so the text has neither that wrapper nor
    // its padding.
    if (!xmp_serialize(Packet(m_packet), text.get(), XMP_SERIAL_OMITPACKETWRAPPER, 0))
        ThrowXmpError("serialising", "the packet");
    return std::string(xmp_string_cstr(text.get()), xmp_string_len(text.get()));
}

// The same packet text with a chosen indent for each nesting level, "\n" as the line end and no
// base indent.
std::string dng_xmp_sdk::Serialize(const char* indentText) const
{
    XmpText text = NewText();
    if (!xmp_serialize_and_format(Packet(m_packet), text.get(), XMP_SERIAL_OMITPACKETWRAPPER, 0, "\n",
                                  indentText, 0))
        ThrowXmpError("serialising", "the packet");
    return std::string(xmp_string_cstr(text.get()), xmp_string_len(text.get()));
}
