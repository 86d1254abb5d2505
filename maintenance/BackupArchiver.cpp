// The zip writer of the backup over the archive plug-in host's zip plug-in.
#include "maintenance/CBackup.h"

#include "filemodel/folders/ArchiveServices.h"
#include "plugins/AM_PlugIn.h"
#include "platform/base/Text.h"
#include "platform/qxm/ArchivePlugInRecords.h"

#include <functional>
#include <vector>

namespace orquil::backup {

namespace {

using Progress = std::function<bool(std::int64_t, std::int64_t)>;

// Bridges the plug-in's plain function pointer to the caller's Progress, whose address travels in
// context. 1 means go on and 0 means stop; a missing or empty Progress counts as go on.
std::int32_t OnArchiveProgress(std::intptr_t context, std::int32_t, std::int64_t done, std::int64_t total)
{
    const auto* progress = reinterpret_cast<const Progress*>(context);
    return progress == nullptr || !*progress || (*progress)(done, total) ? 1 : 0;
}

// Holds no state between calls: a Zip call looks up the plug-in, creates the archive, adds the
// files and closes it again.
class CPlugInArchiver : public IBackupArchiver {
public:
    Result Zip(const std::u16string& zipPath, const std::vector<std::pair<std::u16string, std::u16string>>& files,
               const Progress& progress) override
    {
        IArchivePlugInHost* host = GetArchivePlugInHost();
        // A plug-in that only reads zips cannot write the backup's: the one that writes them, in the
        // format it names.
        std::uint32_t zipFormat = 0;
        AM_PlugIn* plugIn = host ? host->FindZipArchivePlugIn(zipFormat) : nullptr;
        if (!plugIn)
            return NoPlugIn;

        // Parameters only when the plug-in has a block of its own for the format.
        std::uint32_t size = 0;
        // The first call passes no buffer and expects the "too small" answer together with the
        // size needed. Any other answer, a size of 0 or one above 4096 leaves the vector empty,
        // and AddFiles then gets 0 for its parameters.
        std::vector<std::uint8_t> parameters;
        if (plugIn->GetDefaultAddParams(static_cast<std::int32_t>(zipFormat), reinterpret_cast<std::intptr_t>(&size),
                                        0) == AMP_ERROR_BUFFER_TOO_SMALL &&
            size > 0 && size <= 4096) {
            parameters.resize(size);
            if (plugIn->GetDefaultAddParams(static_cast<std::int32_t>(zipFormat),
                                            reinterpret_cast<std::intptr_t>(&size),
                                            reinterpret_cast<std::intptr_t>(parameters.data())) != AMP_OK)
                parameters.clear();
        }

        const std::string path = text::Utf16ToUtf8(zipPath);
        // The request only points into path, so path has to stay alive and unchanged during
        // CreateArchive.
        AMP_CreateRequest request{0, 0, path.c_str(), zipFormat, 0, nullptr, nullptr};
        std::intptr_t handle = 0;
        if (plugIn->CreateArchive(reinterpret_cast<std::intptr_t>(&request), reinterpret_cast<std::intptr_t>(&handle)) !=
                AMP_OK ||
            handle == 0)
            return CannotCreate;

        // All strings are stored before a c_str() is taken: a growing vector moves its strings,
        // and the characters of a short string move with it, which would leave earlier pointers
        // dangling.
        std::vector<std::string> disks;
        std::vector<std::string> names;
        for (const auto& [disk, name] : files) {
            disks.push_back(text::Utf16ToUtf8(disk));
            names.push_back(text::Utf16ToUtf8(name));
        }
        std::vector<const char*> diskList;
        std::vector<const char*> nameList;
        for (std::size_t i = 0; i < disks.size(); ++i) {
            diskList.push_back(disks[i].c_str());
            nameList.push_back(names[i].c_str());
        }
        // A null pointer ends each list, so two files make lists of three entries.
        diskList.push_back(nullptr);
        nameList.push_back(nullptr);

        AMP_AddRequest add{0, diskList.data(), nameList.data(), &OnArchiveProgress,
                           reinterpret_cast<std::intptr_t>(&progress)};
        std::uint64_t added = 0;
        // An empty file list counts as added without calling the plug-in.
        const bool addedAll =
            files.empty() ||
            plugIn->AddFiles(handle, parameters.empty() ? 0 : reinterpret_cast<std::intptr_t>(parameters.data()),
                             reinterpret_cast<std::intptr_t>(&add), reinterpret_cast<std::intptr_t>(&added)) == AMP_OK;
        AMP_CloseRequest close{};
        // The archive is closed even when adding failed, so the handle is given back either way;
        // Ok needs both steps to succeed.
        const bool closed = plugIn->CloseArchive(handle, reinterpret_cast<std::intptr_t>(&close)) == AMP_OK;
        return addedAll && closed ? Ok : Failed;
    }
};

} // namespace

std::unique_ptr<IBackupArchiver> MakePlugInArchiver()
{
    return std::make_unique<CPlugInArchiver>();
}

} // namespace orquil::backup
