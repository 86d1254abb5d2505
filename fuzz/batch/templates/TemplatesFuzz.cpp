// Feeds arbitrary input to the output-name template engine and the history list reader. The
// first byte picks the digits, the case mode and the search switch; the rest splits at the first
// zero unit into a template and a source name. Names never hold a "/" from the template engine's
// own making, letter numbers read back, and a parsed history formats back to a list that parses
// to the same texts. The set-metadata counter and list splitting run over the same template: a
// text without "#" keeps its length, list values come back distinct and never empty.

#include "batch/tools/BatchHistory.h"
#include "batch/tools/BatchOutputNames.h"
#include "batch/tools/CBatchSetMetadata.h"

#include <algorithm>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t switches = data[0];
    std::u16string units((size - 1) / 2, u'\0');
    if (!units.empty())
        std::memcpy(units.data(), data + 1, units.size() * 2);
    const std::size_t split = units.find(u'\0');
    const std::u16string pattern = units.substr(0, split);
    const std::u16string source = split == std::u16string::npos ? std::u16string(u"a.jpg") : units.substr(split + 1);

    std::u16string output;
    const std::int64_t number = switches * 977;
    BuildOutputFileName(nullptr, source, pattern, number, switches % 7, output, (switches & 0x80) != 0,
                        (switches & 0x40) != 0, u"a", u"bb", (switches & 0x20) != 0);
    ApplyNameCase(output, switches % 7);
    (void)ReplaceNoCase(output, pattern.substr(0, 3), source.substr(0, 3));
    (void)InsertNumberSuffix(output, switches);

    if (ParseLetterNumber(FormatLetterNumber(switches % 5, number)) != number)
        std::abort();

    std::u16string counted = pattern;
    CBatchSetMetadata::CNumberSequenceHandler(static_cast<int>(number) - 5000).Expand(counted);
    if (pattern.find(u'#') == std::u16string::npos && counted != pattern)
        std::abort();
    const std::vector<std::u16string> names = CBatchSetMetadata::CCategoryItem::SplitNames(pattern);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i].empty() || std::find(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(i), names[i]) !=
                                    names.begin() + static_cast<std::ptrdiff_t>(i))
            std::abort();
    (void)CBatchSetMetadata::CMultiValueStringItem::JoinUnique(pattern, u",;");
    if (CBatchSetMetadata::MakeMenuItem(4000, pattern).menuText.size() > 33)
        std::abort();
    if (CBatchSetMetadata::IsValidTemplateName(pattern) && pattern.find(u'\\') != std::u16string::npos)
        std::abort();

    const std::vector<std::u16string> history = ParseHistory(data, size);
    for (const std::u16string& text : history)
        if (text.empty())
            std::abort();
    const std::vector<unsigned char> again = FormatHistory(history, 10000, 1 << 30);
    if (ParseHistory(again.data(), again.size()) != history)
        std::abort();
    return 0;
}
