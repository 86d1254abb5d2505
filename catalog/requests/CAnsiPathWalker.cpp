#include "catalog/requests/CAnsiPathWalker.h"

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <iconv.h>
#include <mutex>
#include <optional>

namespace {

std::mutex g_codePageLock;
std::string g_codePage = "WINDOWS-1252";

/// Strict conversion: nullopt for a sequence the source or target cannot represent.
std::optional<std::string> ConvertStrict(const std::string& text, const char* to, const char* from)
{
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string input = text;
    char* in = input.data();
    std::size_t inLeft = input.size();
    std::string out;
    char buffer[256];
    bool ok = true;
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t result = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, sizeof buffer - outLeft);
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            ok = false;
            break;
        }
    }
    ::iconv_close(cd);
    if (!ok)
        return std::nullopt;
    return out;
}

} // namespace

CAnsiPathWalker::CAnsiPathWalker(const char* path) : m_path(path ? path : "") {}

CAnsiPathWalker::CAnsiPathWalker(const char* path, const char* subPath) : CAnsiPathWalker(path)
{
    if (m_path.empty() || !subPath || !*subPath)
        return;
    if (m_path.back() != m_separator)
        m_path.push_back(m_separator);
    m_path += subPath;
}

void CAnsiPathWalker::SetLegacyCodePage(std::string name)
{
    std::lock_guard guard(g_codePageLock);
    g_codePage = name.empty() ? std::string("WINDOWS-1252") : std::move(name);
}

std::string CAnsiPathWalker::GetLegacyCodePage()
{
    std::lock_guard guard(g_codePageLock);
    return g_codePage;
}

std::string CAnsiPathWalker::GetLastComponent() const
{
    const auto last = m_path.rfind(m_separator);
    return last == std::string::npos ? m_path : m_path.substr(last + 1);
}

bool CAnsiPathWalker::ToUtf8(std::string& out) const
{
    auto converted = ConvertStrict(m_path, "UTF-8", GetLegacyCodePage().c_str());
    if (!converted)
        return false;
    out = std::move(*converted);
    return true;
}

std::size_t CAnsiPathWalker::GetFullPath(std::string& out) const
{
    std::string utf8;
    if (!ToUtf8(utf8))
        return 0;
    for (char& c : utf8)
        if (c == m_separator)
            c = '/';
    std::error_code error;
    const auto full = std::filesystem::absolute(std::filesystem::path(utf8), error).lexically_normal();
    if (error)
        return 0;
    auto back = ConvertStrict(full.string(), GetLegacyCodePage().c_str(), "UTF-8");
    if (!back)
        return 0;
    for (char& c : *back)
        if (c == '/')
            c = m_separator;
    out = std::move(*back);
    return out.size();
}

bool CAnsiPathWalker::IsUnder(const char* prefix) const
{
    if (!prefix || !*prefix)
        return false;
    const std::string p(prefix);
    if (m_path.size() < p.size())
        return false;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(m_path[i])) != std::toupper(static_cast<unsigned char>(p[i])))
            return false;
    return m_path.size() == p.size() || m_path[p.size()] == m_separator;
}

int CAnsiPathWalker::StartAfter(const char* prefix)
{
    if (!prefix)
        return 0;
    if (!*prefix) {
        m_cursor = 0;
        return 1;
    }
    if (!IsUnder(prefix))
        return 0;
    const std::size_t length = std::string(prefix).size();
    m_cursor = length < m_path.size() ? length + 1 : m_path.size();
    if (m_cursor >= m_path.size())
        m_cursor = std::string::npos; // nothing follows the prefix
    return 1;
}

int CAnsiPathWalker::NextSegment(std::string& out)
{
    if (m_cursor == std::string::npos)
        return 0;
    if (m_cursor == 0) {
        if (!m_path.empty() && m_path[0] == m_separator && !(m_flags & 1)) {
            // A leading separator starts a network path: the walk begins at the separator found
            // from the second character on.
            const auto server = m_path.find(m_separator, 1);
            if (server == std::string::npos) {
                m_cursor = std::string::npos;
                return 0;
            }
            m_cursor = server;
        }
        while (m_cursor < m_path.size() && m_path[m_cursor] == m_separator)
            ++m_cursor;
    }
    // Each segment ends at the next separator, so a walk gives one segment per level.
    const auto next = m_path.find(m_separator, m_cursor);
    if (next == std::string::npos) {
        out = m_path.substr(m_cursor);
        m_cursor = std::string::npos;
    } else {
        out = m_path.substr(m_cursor, next - m_cursor);
        m_cursor = next + 1;
    }
    if (m_cursor != std::string::npos && m_cursor >= m_path.size())
        m_cursor = std::string::npos;
    return 1;
}
