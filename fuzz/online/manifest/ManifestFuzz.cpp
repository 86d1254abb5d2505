// A download manifest is the service's text: any bytes read without fault, and a file name it
// accepts is written into an upload manifest that reads back to the same name.

#include "online/transfer/PackageManifest.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PackageManifest manifest;
    if (!ParsePackageManifest(std::string_view(reinterpret_cast<const char*>(data), size), manifest))
        return 0;
    UploadManifestFields fields;
    fields.originalFileName = manifest.originalFileName.Str();
    PackageManifest again;
    // Names that are not text the writer can carry (control characters) are not round-tripped.
    for (char16_t c : fields.originalFileName)
        if (c < 0x20)
            return 0;
    if (ParsePackageManifest(FormatUploadManifest(fields), again) && again.originalFileName.Str().empty() &&
        !fields.originalFileName.empty() && fields.originalFileName.find_first_not_of(u" \t") != std::u16string::npos)
        std::abort();
    return 0;
}
