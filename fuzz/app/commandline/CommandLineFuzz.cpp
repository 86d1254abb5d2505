// Command lines and forwarded requests come from other processes: every part of reading them
// must take any text, of any length, without reading outside it.

#include "app/ForwardedRequest.h"
#include "shell/services/CommandLine.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The text as UTF-16 code units, odd bytes and lone surrogates included.
    std::u16string text(size / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));

    for (const std::u16string& token : SplitCommandLine(text)) {
        const CommandLineSwitch which = ClassifyCommandLineToken(token);
        DeviceRequest request;
        if (which == CommandLineSwitch::Detect)
            ParseDetectSwitch(std::u16string_view(token).substr(8), request);
        else if (which == CommandLineSwitch::CreateVaultrine)
            ParseCreateVaultrineSwitch(std::u16string_view(token).substr(17), request);
        else if (which == CommandLineSwitch::None)
            NormaliseCommandLinePath(token, u"/home/u");
    }

    ForwardedRequestParts parts;
    if (ParseForwardedRequest(text, parts)) {
        if (ClassifyForwardedVerb(parts.verb) == ForwardedVerb::Open) {
            ParseOpenRequestPaths(parts.argument);
            ParseOpenRequestOptions(parts.verb, 2, 1);
        } else {
            SplitCommandLine(parts.argument);
        }
    }
    return 0;
}
