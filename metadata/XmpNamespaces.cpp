#include "metadata/XmpNamespaces.h"

#include "platform/dng/dng_xmp_sdk.h"

void RegisterXmpNamespaces()
{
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

const XmpExifMapping* FindXmpExifMapping(std::uint16_t tag)
{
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
