/*
 * Starts and ends the XMP toolkit, reads texts and arrays that other writers may have stored as
 * plain text, and finds mapping rows by tag or key. RegisterXmpNamespaces has to run before
 * packets are read. The lookups scan the constant tables from the front and return pointers into
 * them, or null.
 */
#include "metadata/XmpNamespaces.h"

#include "platform/dng/dng_xmp_sdk.h"

#include <utility>

void RegisterXmpNamespaces()
{
    // The row of null pointers ends the list, since InitializeSDK is given no count.
    static const dng_xmp_namespace kProgramNamespaces[] = {
        {XMP_NS_ORQUIL, "orquil"},
        {XMP_NS_ORQUIL_PRESETS, "orquilmp"},
        {nullptr, nullptr},
    };
    dng_xmp_sdk::InitializeSDK(kProgramNamespaces);
}

void ShutDownXmpToolkit()
{
    dng_xmp_sdk::TerminateSDK();
}

bool GetXmpAltText(const dng_xmp_sdk& packet, const char* ns, const char* path, std::string& text)
{
    // The plain text is asked first: the toolkit fails the alternative-text call on it noisily.
    // An alias of an "x-default" item answers that item here, as the alternative would.
    return packet.GetProperty(ns, path, text) || packet.GetLocalizedText(ns, path, text);
}

std::vector<std::string> GetXmpArrayItems(const dng_xmp_sdk& packet, const char* ns, const char* path)
{
    std::vector<std::string> items = packet.GetArrayItems(ns, path);
    std::string text;
    if (items.empty() && packet.GetProperty(ns, path, text) && !text.empty())
        items.push_back(std::move(text));
    return items;
}

const XmpExifMapping* FindXmpExifMapping(std::uint16_t tag)
{
    // Tag 41989 has two rows, and the scan stops at exif:FocalLengthIn35mmFilm, the earlier one.
    for (const XmpExifMapping& row : kXmpExifMap) {
        if (row.tag == tag)
            return &row;
    }
    return nullptr;
}

const XmpIptcMapping* FindXmpIptcMapping(std::int32_t key)
{
    for (const XmpIptcMapping& row : kXmpIptcMap) {
        if (row.key == key)
            return &row;
    }
    return nullptr;
}

const XmpZelMapping* FindXmpZelMapping(std::int32_t key)
{
    for (const XmpZelMapping& row : kXmpZelMap) {
        if (row.key == key)
            return &row;
    }
    return nullptr;
}
