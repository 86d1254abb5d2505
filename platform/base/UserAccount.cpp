/*
 * Looks up the effective user's account entry and turns its comment field into a trimmed UTF-16
 * full name.
 */
#include "platform/base/UserAccount.h"

#include "platform/base/Text.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace orquil {

std::u16string FullNameOfAccountComment(std::string_view comment)
{
    // Without a comma find gives npos, so the whole comment is taken.
    std::string_view name = comment.substr(0, comment.find(','));
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t'))
        name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.remove_suffix(1);
    return orquil::text::Utf8ToUtf16(std::string(name));
}

std::u16string UserFullName()
{
    // sysconf gives -1 when the system names no limit.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    // The entry's strings point into buffer, so it must outlive the conversion below.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_gecos)
        return {};
    return FullNameOfAccountComment(found->pw_gecos);
}

} // namespace orquil
