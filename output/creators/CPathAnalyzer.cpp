/*
 * Checks whether a file can be written at an output path: its folder must exist, accept a new file
 * and have room. Analyze derives the folder and tries it out, while IsFolder and HasFreeSpace ask
 * the file system again at each call. With m_reportErrors set, a missing folder, a refused test
 * file or too little room leaves as a CPathAnalyzerException, whose code PathErrorStringId can
 * turn into a message.
 */
#include "output/creators/CPathAnalyzer.h"

#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace orquil::creators {

namespace fs = std::filesystem;

namespace {

std::optional<std::uint64_t> SystemFreeSpace(const std::string& folder)
{
    struct statvfs st {};
    if (::statvfs(folder.c_str(), &st) != 0)
        return std::nullopt;
    // f_bavail counts blocks of f_frsize bytes; both are widened before multiplying, so 2,000,000
    // blocks of 4,096 bytes give 8,192,000,000 without wrapping at 32 bits.
    return static_cast<std::uint64_t>(st.f_bavail) * static_cast<std::uint64_t>(st.f_frsize);
}

} // namespace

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
    // A bare file name has no parent, so m_folder becomes empty and IsFolder turns it down. For
    // "/out.pdf" the parent is "/", which keeps its single separator.
    const std::u16string folder = fs::path(outputPath).parent_path().u16string();
    m_folder = folder.empty() ? std::u16string() : WithTrailingSeparator(folder);
    if (!IsFolder())
        return false;
    // A name that is not there yet, so the test never touches a file that existed before.
    const std::string base = orquil::text::Utf16ToUtf8(m_folder);
    m_writable = false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = base + (attempt == 0 ? "Test.tst" : "Test" + std::to_string(attempt) + ".tst");
        // O_EXCL makes open fail with EEXIST on a taken name, which leads on to Test1.tst and so
        // on up to Test99.tst. Any other error ends the search, as another name would not help.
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
    // An unknown amount counts as enough, so a file system that gives no figure does not stop the
    // output.
    if (!free)
        return true;
    if (m_reportErrors && *free < required)
        throw CPathAnalyzerException(kPathNoSpace);
    return *free > required;
}

} // namespace orquil::creators
