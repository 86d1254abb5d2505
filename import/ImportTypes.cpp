/*
 * Builds message texts by loading a pattern by its id and putting the inserts into its numbered
 * places in one pass.
 */
#include "import/ImportTypes.h"

#include "platform/lang/LanguageBundle.h"

namespace orquil::import {

std::u16string FillInserts(std::u16string_view pattern, const std::vector<std::u16string>& inserts)
{
    std::u16string out;
    out.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char16_t c = pattern[i];
        if (c == u'%' && i + 1 < pattern.size()) {
            const char16_t next = pattern[i + 1];
            if (next == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            if (next >= u'1' && next <= u'9') {
                const std::size_t index = static_cast<std::size_t>(next - u'1');
                // "%2" takes inserts[1]; a number past the list adds nothing. Inserted text is not
                // scanned again, so a file name containing "%1" stays as it is.
                if (index < inserts.size())
                    out += inserts[index];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

std::u16string FormatImportMessage(UINT id, const std::vector<std::u16string>& inserts)
{
    std::u16string pattern = orquil::lang::LoadString(id);
    if (pattern.empty()) {
        // Without a stored text, two inserts produce the pattern "%1 %2", so the values still
        // reach the user.
        for (std::size_t i = 0; i < inserts.size(); ++i) {
            pattern += i == 0 ? u"" : u" ";
            pattern += u'%';
            pattern += static_cast<char16_t>(u'1' + i);
        }
    }
    return FillInserts(pattern, inserts);
}

} // namespace orquil::import
