// Feeds arbitrary bytes to the slideshow project reader as a ".kvd" file's text. Wrong element
// names, huge numbers, bad font texts and broken XML must end in a refused project or values
// read within their bounds, never in a crash.

#include "output/presentations/SlidoraWizard.h"

#include "core/ProgramKey.h"
#include "platform/base/Text.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static orquil::presentations::CSlidoraWizard wizard(kProgramRegistryKey);
    const std::u16string text =
        orquil::text::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
    int kind = 0;
    int missing = 0;
    if (wizard.ReadProjectText(text, kind, missing))
        (void)wizard.ProjectText();
    return 0;
}
