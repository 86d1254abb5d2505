#include "onlineclient/COnlineStorageAccessProtocol.h"

namespace {

struct Escape {
    char16_t ch;
    const char16_t* reference;
    int number;
};

constexpr Escape kEscapes[] = {
    {u'&', u"&#038;", 38}, {u'<', u"&#060;", 60}, {u'>', u"&#062;", 62}, {u'"', u"&#034;", 34}, {u'\'', u"&#039;", 39},
};

} // namespace

CString COnlineStorageAccessProtocol::OsapEscape(const CString& text)
{
    CString out;
    for (char16_t ch : text.View()) {
        const Escape* escape = nullptr;
        for (const Escape& candidate : kEscapes)
            if (candidate.ch == ch)
                escape = &candidate;
        if (escape)
            out += escape->reference;
        else
            out.AppendChar(ch);
    }
    return out;
}

CString COnlineStorageAccessProtocol::OsapUnescape(const CString& text)
{
    const std::u16string_view in = text.View();
    CString out;
    std::size_t i = 0;
    while (i < in.size()) {
        if (in[i] == u'&' && i + 1 < in.size() && in[i + 1] == u'#') {
            const std::size_t semicolon = in.find(u';', i + 2);
            if (semicolon == std::u16string_view::npos)
                break;
            const std::int32_t number = ReadInteger(CString(in.substr(i + 2, semicolon - i - 2)));
            const Escape* escape = nullptr;
            for (const Escape& candidate : kEscapes)
                if (candidate.number == number)
                    escape = &candidate;
            if (escape) {
                out.AppendChar(escape->ch);
                i = semicolon + 1;
                continue;
            }
        }
        out.AppendChar(in[i]);
        ++i;
    }
    if (i < in.size())
        out += CString(in.substr(i));
    return out;
}

std::int32_t COnlineStorageAccessProtocol::ReadInteger(const CString& text)
{
    const std::u16string_view in = text.View();
    std::size_t i = 0;
    while (i < in.size() && (in[i] == u' ' || in[i] == u'\t' || in[i] == u'\r' || in[i] == u'\n' ||
                             in[i] == u'\v' || in[i] == u'\f'))
        ++i;
    bool negative = false;
    if (i < in.size() && (in[i] == u'+' || in[i] == u'-'))
        negative = in[i++] == u'-';
    std::int64_t value = 0;
    for (; i < in.size() && in[i] >= u'0' && in[i] <= u'9'; ++i) {
        value = value * 10 + (in[i] - u'0');
        // Saturate instead of overflowing; the service never sends such numbers.
        if (value > INT32_MAX)
            value = static_cast<std::int64_t>(INT32_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

void COnlineStorageAccessProtocol::EnsureTrailingSlash(CString& text)
{
    if (text.IsEmpty() || text[text.GetLength() - 1] != u'/')
        text.AppendChar(u'/');
}

CString COnlineStorageAccessProtocol::ToServicePath(const CString& localPath, const CString& accountFolder,
                                                    bool asFolder)
{
    // A path outside the account has no service path: an empty one is refused by the service
    // instead of naming some other folder.
    const int root = localPath.Find(kOnlineStorageRoot);
    if (root < 0)
        return CString();
    CString rest = localPath.Mid(root + static_cast<int>(std::char_traits<char16_t>::length(kOnlineStorageRoot)));
    const int account = accountFolder.IsEmpty() ? -1 : rest.Find(accountFolder.GetString());
    if (account < 0)
        return CString();
    rest = rest.Mid(account + accountFolder.GetLength());
    const int length = rest.GetLength();
    if (asFolder || length < 4 || rest[length - 4] != u'.')
        EnsureTrailingSlash(rest);
    return OsapEscape(rest);
}

CString COnlineStorageAccessProtocol::ToLocalPath(const CString& servicePath, const CString& accountFolder)
{
    return CString(kOnlineStorageRoot) + u"/" + accountFolder + servicePath;
}
