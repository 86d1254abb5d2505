#include "batch/tools/CBatchOperation.h"

#include "batch/tools/BatchOutputNames.h"
#include "core/FileSystem.h"
#include "core/RegistrySettings.h"
#include "filemodel/CDirEntry.h"
#include "imageio/FileBeside.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"

#include <unistd.h>

#include <climits>
#include <filesystem>

namespace {

constexpr unsigned IDS_OUTPUT_FOLDER_EMPTY = 4062;
constexpr unsigned IDS_OUTPUT_FOLDER_CREATE = 4105;
constexpr unsigned IDS_OUTPUT_FOLDER_NOT_WRITABLE = 4075;

std::u16string ExecutableFolder()
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    buffer[length] = 0;
    return FolderOfPath(orquil::text::Utf8ToUtf16(buffer));
}

} // namespace

std::u16string FileNameOfPath(const std::u16string& path)
{
    const std::size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::u16string FolderOfPath(const std::u16string& path)
{
    const std::size_t slash = path.rfind(u'/');
    if (slash == std::u16string::npos)
        return {};
    return slash == 0 ? std::u16string(u"/") : path.substr(0, slash);
}

CBatchOperation::CBatchOperation(IBatchToolHost* host, CDirRefTable* changed, CDirRefTable* added,
                                 CDirRefTable* removed, const std::u16string& helpFileName,
                                 CDirRefTable* replacedPairs)
    : m_changed(changed), m_added(added), m_removed(removed), m_replacedPairs(replacedPairs), m_host(host)
{
    const std::u16string folder = ExecutableFolder();
    m_helpFile = folder.empty() ? helpFileName : folder + u'/' + helpFileName;
}

CBatchOperation::~CBatchOperation() = default;

int CBatchOperation::GetEntryCount() const { return m_entries != nullptr ? m_entries->GetCount() : 0; }

DirEntryRefCountPtr CBatchOperation::GetEntry(int index) const
{
    if (m_entries == nullptr || index < 0 || index >= m_entries->GetCount())
        return {};
    return m_entries->GetAt(index);
}

void CBatchOperation::AddErrorText(const std::u16string& line)
{
    m_errors.push_back(line.size() > kMaxErrorLine ? line.substr(0, kMaxErrorLine) : line);
}

void CBatchOperation::AddErrorLine(unsigned stringId, const std::u16string& path)
{
    AddErrorText(FileNameOfPath(path) + u" : " + orquil::lang::LoadString(stringId));
}

void CBatchOperation::RefreshEntry(const DirEntryRefCountPtr& entry, bool dropThumbnail, bool rescan)
{
    if (entry && m_host != nullptr)
        m_host->RefreshEntry(entry, dropThumbnail, rescan);
}

bool CBatchOperation::ValidateOutputFolder(const std::u16string& path, const std::u16string& base,
                                           std::u16string* resolved)
{
    auto message = [this](unsigned id, bool withCancel) {
        return m_host == nullptr || m_host->ShowMessage(id, withCancel);
    };
    if (path.empty()) {
        message(IDS_OUTPUT_FOLDER_EMPTY, false);
        return false;
    }
    std::u16string folder = path;
    if (folder.front() != u'/')
        folder = (base.empty() ? FolderOfPath(GetEntry(0) ? GetEntry(0)->GetPath() : std::u16string()) : base) +
                 u'/' + folder;
    std::error_code error;
    if (!std::filesystem::is_directory(orquil::text::Utf16ToUtf8(folder), error)) {
        if (!message(IDS_OUTPUT_FOLDER_CREATE, true))
            return false;
        if (!CreateFolderPath(folder, true))
            return false;
        if (m_host != nullptr)
            RefreshEntry(m_host->GetEntryFromPath(folder), false, false);
    }
    // Writable: a fresh file can be made there.
    const std::string probe = orquil::imageio::TemporaryNameBeside(orquil::text::Utf16ToUtf8(folder + u"/probe"));
    if (probe.empty()) {
        message(IDS_OUTPUT_FOLDER_NOT_WRITABLE, false);
        return false;
    }
    ::unlink(probe.c_str());
    if (resolved != nullptr)
        *resolved = folder;
    return true;
}

int CBatchOperation::IsDecoderExifRotateOn()
{
    CRegistrySettings settings;
    if (settings.SetReadKey(HKEY_CURRENT_USER, u"Software\\ZEL Systems\\PlugIns\\IDE_ZELStd") != 0)
        return 1;
    return settings.ReadInt(u"ExifRotate", 1);
}
