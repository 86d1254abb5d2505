#include "core/ColorProfileDetails.h"

#include <lcms2.h>
#include <lcms2_plugin.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

namespace {

const std::u16string& DetailLabel(const ColorProfileDetailLabels& labels, unsigned id)
{
    return labels[id - kFirstProfileDetailsLabel];
}

/// One en/US text of the profile; empty when the tag is absent or unreadable.
std::u16string ReadProfileInfo(cmsHPROFILE profile, cmsInfoType info)
{
    // Little CMS answers wide characters (UTF-32 here); a bounded buffer keeps a huge tag short.
    std::array<wchar_t, 1024> buffer{};
    const cmsUInt32Number bytes =
        cmsGetProfileInfo(profile, info, "en", "US", buffer.data(), static_cast<cmsUInt32Number>(sizeof buffer));
    std::u16string text;
    for (std::size_t i = 0; i < bytes / sizeof(wchar_t) && i < buffer.size() - 1 && buffer[i] != 0; ++i) {
        const auto code = static_cast<char32_t>(buffer[i]);
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            text.push_back(u'\uFFFD');
        } else if (code >= 0x10000) {
            text.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            text.push_back(static_cast<char16_t>(code));
        }
    }
    return text;
}

std::u16string DeviceClassText(cmsUInt32Number signature, const ColorProfileDetailLabels& labels)
{
    static constexpr std::pair<cmsProfileClassSignature, unsigned> kClasses[] = {
        {cmsSigInputClass, 896},    {cmsSigDisplayClass, 897},    {cmsSigOutputClass, 898},     {cmsSigLinkClass, 899},
        {cmsSigAbstractClass, 900}, {cmsSigColorSpaceClass, 901}, {cmsSigNamedColorClass, 902},
    };
    for (const auto& [sig, id] : kClasses)
        if (static_cast<cmsUInt32Number>(sig) == signature)
            return DetailLabel(labels, id);
    return DetailLabel(labels, 903);
}

std::u16string ColorSpaceText(cmsUInt32Number signature, const ColorProfileDetailLabels& labels)
{
    static constexpr std::pair<cmsColorSpaceSignature, const char16_t*> kSpaces[] = {
        {cmsSigXYZData, u"XYZ"}, {cmsSigLabData, u"Lab"},   {cmsSigLuvData, u"Luv"},   {cmsSigYCbCrData, u"YCbCr"},
        {cmsSigYxyData, u"Yxy"}, {cmsSigRgbData, u"RGB"},   {cmsSigGrayData, u"Gray"}, {cmsSigHsvData, u"Hsv"},
        {cmsSigHlsData, u"Hls"}, {cmsSigCmykData, u"CMYK"}, {cmsSigCmyData, u"CMY"},
    };
    for (const auto& [sig, text] : kSpaces)
        if (static_cast<cmsUInt32Number>(sig) == signature)
            return text;
    return DetailLabel(labels, 903);
}

void SilenceLittleCms(cmsContext, cmsUInt32Number, const char*) {}

// A forged count in a text tag makes the colour engine allocate hundreds of megabytes for a profile of a
// few hundred bytes. No block that a profile's tags describe can need more than a few times the profile's
// own size, so a larger one is refused and the profile reads as damaged.
std::size_t AllocationLimit(cmsContext context)
{
    // The engine allocates the context itself before the context knows its user data.
    const auto* limit = static_cast<const std::size_t*>(cmsGetContextUserData(context));
    return limit ? *limit : kMaxProfileDetailsFileSize;
}

void* LimitedMalloc(cmsContext context, cmsUInt32Number size)
{
    return size <= AllocationLimit(context) ? std::malloc(size) : nullptr;
}

void LimitedFree(cmsContext, void* block)
{
    std::free(block);
}

void* LimitedRealloc(cmsContext context, void* block, cmsUInt32Number size)
{
    return size <= AllocationLimit(context) ? std::realloc(block, size) : nullptr;
}

} // namespace

CString BuildColorProfileDetailsFromMemory(const CString& path, const void* bytes, std::size_t size,
                                           const ColorProfileDetailLabels& labels)
{
    if (!bytes || size == 0 || size > kMaxProfileDetailsFileSize)
        return {};
    // Damaged profiles are expected here: their errors are answered by an empty text, not logged.
    std::size_t allocationLimit = std::max<std::size_t>(size * 8, 1u << 20);
    cmsPluginMemHandler memory{};
    memory.base.Magic = cmsPluginMagicNumber;
    memory.base.ExpectedVersion = LCMS_VERSION;
    memory.base.Type = cmsPluginMemHandlerSig;
    memory.MallocPtr = &LimitedMalloc;
    memory.FreePtr = &LimitedFree;
    memory.ReallocPtr = &LimitedRealloc;
    cmsContext context = cmsCreateContext(&memory, &allocationLimit);
    if (!context)
        return {};
    cmsSetLogErrorHandlerTHR(context, &SilenceLittleCms);
    cmsHPROFILE profile = cmsOpenProfileFromMemTHR(context, bytes, static_cast<cmsUInt32Number>(size));
    if (!profile) {
        cmsDeleteContext(context);
        return {};
    }
    const std::u16string manufacturer = ReadProfileInfo(profile, cmsInfoManufacturer);
    const std::u16string model = ReadProfileInfo(profile, cmsInfoModel);
    const std::u16string description = ReadProfileInfo(profile, cmsInfoDescription);
    const cmsUInt32Number intent = cmsGetHeaderRenderingIntent(profile);
    // Header signatures of a damaged file need not be values of Little CMS's enums: kept as numbers.
    const auto deviceClass = static_cast<cmsUInt32Number>(cmsGetDeviceClass(profile));
    const auto space = static_cast<cmsUInt32Number>(cmsGetColorSpace(profile));
    cmsCloseProfile(profile);
    cmsDeleteContext(context);

    const std::u16string unknown = DetailLabel(labels, 903);
    std::u16string device;
    if (!manufacturer.empty())
        device = model.empty() ? manufacturer : manufacturer + u" - " + model;
    else
        device = description.empty() ? unknown : description;

    std::u16string text;
    text += DetailLabel(labels, 904) + u":\t\t" + path.Str() + u"\r\n";
    text += DetailLabel(labels, 905) + u":\t\t" + device + u"\r\n";
    text += DetailLabel(labels, 906) + u"\t" + (description.empty() ? unknown : description) + u"\r\n";
    text += DetailLabel(labels, 907) + u":\t\t" + (intent <= 3 ? DetailLabel(labels, 892 + intent) : unknown) + u"\r\n";
    text += DetailLabel(labels, 908) + u":\t\t" + DeviceClassText(deviceClass, labels) + u"\r\n";
    text += DetailLabel(labels, 901) + u":\t" + ColorSpaceText(space, labels);
    return CString(text);
}

CString BuildColorProfileDetails(const CString& path, const ColorProfileDetailLabels& labels)
{
    if (path.IsEmpty())
        return {};
    std::ifstream in(path.ToUtf8(), std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    const std::streamoff size = in.tellg();
    if (size <= 0 || static_cast<std::uint64_t>(size) > kMaxProfileDetailsFileSize)
        return {};
    std::vector<char> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(bytes.data(), size))
        return {};
    return BuildColorProfileDetailsFromMemory(path, bytes.data(), bytes.size(), labels);
}
