#include "core/TextCodecs.h"

std::u16string StripRichTextCodes(std::u16string_view richText)
{
    std::u16string out;
    bool afterBackslash = false;
    bool inControlWord = false;
    for (const char16_t c : richText) {
        if (afterBackslash) {
            afterBackslash = false;
            if (c == u'\\' || c == u'{' || c == u'}') {
                out += c;
                continue;
            }
            inControlWord = true;
        }
        if (c == u'\\') {
            afterBackslash = true;
            inControlWord = false;
        } else if (c == u'{' || c == u'}') {
            inControlWord = false;
        } else if (inControlWord) {
            if (c == u' ')
                inControlWord = false;
        } else {
            out += c;
        }
    }
    return out;
}

int ParseListLineToken(std::u16string_view line, std::u16string& path, std::size_t capacity)
{
    std::u16string_view token;
    std::size_t consumed = 0;
    if (!line.empty() && line.front() == u'"') {
        const std::size_t close = line.find(u'"', 1);
        if (close == std::u16string_view::npos)
            return -1;
        token = line.substr(1, close - 1);
        consumed = close + 1;
    } else {
        const std::size_t end = line.find_first_of(u" \t");
        token = line.substr(0, end);
        consumed = token.size();
    }
    if (token.empty() || capacity == 0)
        return -1;
    path.assign(token.substr(0, capacity - 1));
    return static_cast<int>(consumed);
}
