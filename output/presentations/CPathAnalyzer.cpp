/*
 * Checks, before a build writes its output, that the target folder exists, takes a new file and
 * has room, and offers text helpers that split and join paths. Analyze sets m_folder, which
 * IsFolder and HasFreeSpace then read, so the constructor runs it at once. With m_reportErrors on,
 * as it starts, a failed check throws its code instead of returning false, and ShowPathError turns
 * the code into a message.
 */
#include "output/presentations/CPathAnalyzer.h"

#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

namespace orquil::creators {

namespace {

std::optional<std::uint64_t> SystemFreeSpace(const std::string& folder)
{
    struct statvfs st {};
    if (::statvfs(folder.c_str(), &st) != 0)
        return std::nullopt;
    // Widened before multiplying: 2,000,000 blocks of 4096 bytes are 8,192,000,000, more than 32
    // bits hold.
    return static_cast<std::uint64_t>(st.f_bavail) * static_cast<std::uint64_t>(st.f_frsize);
}

} // namespace

// "/out/a.pdf" gives "/out", "/a.pdf" gives "/", and a bare "a.pdf" gives an empty text, which
// Analyze treats as no folder.
std::u16string FolderOfPath(const std::u16string& path)
{
    const std::size_t slash = path.rfind(u'/');
    if (slash == std::u16string::npos)
        return {};
    return slash == 0 ? std::u16string(u"/") : path.substr(0, slash);
}

std::u16string FileNameOfPath(const std::u16string& path)
{
    const std::size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::u16string ExtensionOfPath(const std::u16string& path)
{
    // The dot is looked for in the file name alone, so "/x.d/file" has no extension; nor has
    // ".profile", whose dot comes first.
    const std::u16string name = FileNameOfPath(path);
    const std::size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos || dot == 0 ? std::u16string() : name.substr(dot);
}

std::u16string ReplaceExtension(const std::u16string& path, const std::u16string& extension)
{
    const std::u16string current = ExtensionOfPath(path);
    return path.substr(0, path.size() - current.size()) + extension;
}

bool PathExists(const std::u16string& path)
{
    struct stat st {};
    // lstat does not follow links, so a link whose target is gone still counts as there.
    return !path.empty() && ::lstat(orquil::text::Utf16ToUtf8(path).c_str(), &st) == 0;
}

std::u16string WithTrailingSeparator(const std::u16string& text)
{
    if (!text.empty() && text.back() == u'/')
        return text;
    return text + u'/';
}

UINT PathErrorStringId(int code)
{
    switch (code) {
    case kPathNoSpace: return IDS_PATH_NO_SPACE;
    case kPathNotWritable: return IDS_PATH_NOT_WRITABLE;
    case kPathNotFolder: return IDS_PATH_NOT_FOLDER;
    default: return IDS_PDF_BUILD_FAILED;
    }
}

void ShowPathError(int code, HWND owner)
{
    const std::u16string text = orquil::lang::LoadString(PathErrorStringId(code));
    MessageBoxW(owner, text.c_str(), nullptr, MB_OK);
}

CPathAnalyzer::CPathAnalyzer(const std::u16string& outputPath, FreeSpaceProbe probe) : m_probe(std::move(probe))
{
    if (!m_probe)
        m_probe = SystemFreeSpace;
    Analyze(outputPath);
}

bool CPathAnalyzer::Analyze(const std::u16string& outputPath)
{
    const std::u16string folder = FolderOfPath(outputPath);
    // An empty folder stays empty, since adding the separator would turn it into the root.
    m_folder = folder.empty() ? std::u16string() : WithTrailingSeparator(folder);
    if (!IsFolder())
        return false;
    // A name that is not there yet, so the test never touches a file that existed before.
    const std::string base = orquil::text::Utf16ToUtf8(m_folder);
    m_writable = false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = base + (attempt == 0 ? "Test.tst" : "Test" + std::to_string(attempt) + ".tst");
        // O_EXCL makes the call fail on a name in use; then Test1.tst to Test99.tst are tried in
        // turn. Another error ends the search, and having all hundred names taken counts as not
        // writable.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(name.c_str());
            m_writable = true;
            break;
        }
        if (errno != EEXIST)
            break;
    }
    if (!m_writable && m_reportErrors)
        throw CPathAnalyzerException(kPathNotWritable);
    return m_writable;
}

bool CPathAnalyzer::IsFolder()
{
    bool folder = false;
    if (!m_folder.empty()) {
        struct stat st {};
        folder = ::stat(orquil::text::Utf16ToUtf8(m_folder).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    if (!folder && m_reportErrors)
        throw CPathAnalyzerException(kPathNotFolder);
    return folder;
}

bool CPathAnalyzer::HasFreeSpace(std::uint64_t required)
{
    if (!IsFolder())
        return false;
    const std::optional<std::uint64_t> free = m_probe(orquil::text::Utf16ToUtf8(m_folder));
    if (!free)
        return true;
    // With 100 bytes required, 99 free throws, 100 returns false and 101 returns true.
    if (m_reportErrors && *free < required)
        throw CPathAnalyzerException(kPathNoSpace);
    return *free > required;
}

} // namespace orquil::creators
