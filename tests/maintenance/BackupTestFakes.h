/*
 * Stands in for the catalogue and the zip writer a backup works through, so a run needs neither a
 * database nor a real archive. A test sets the public fields first, the backup calls the
 * overrides, and the test then reads back what was recorded, removed or named. The result fields
 * choose which step fails. The files written are tiny, but they are real files, so checks on the
 * backup folder find them.
 */
#pragma once
// What the backup tests share: a scripted catalogue and zip writer, and small file helpers.
#include "maintenance/CBackup.h"
#include "platform/base/Text.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace orquil::test::backupfakes {

namespace fs = std::filesystem;
using namespace orquil::backup;

inline std::u16string U(const fs::path& path)
{
    return text::Utf8ToUtf16(path.string());
}

inline void PutFile(const fs::path& path, const std::string& bytes)
{
    // An ofstream does not create folders, so the parents come first. The temporary stream closes
    // at the end of its statement, so the bytes are on disk on return.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}


class FakeCatalogue : public IBackupCatalogue {
public:
    std::vector<CBackupInfo> units;
    std::vector<CBackupAsset> assets;
    std::vector<CBackupAsset> recorded;
    std::vector<std::int64_t> removed;
    double catalogueBytes = 1000, thumbnailBytes = 0, fileBytes = 3000;
    int addUnitResult = kCatalogueOk;
    int addRowsResult = kCatalogueOk;
    int copyResult = kCatalogueOk;
    bool stoppedAsked = false;
    // The first unit added gets ID 40, the number a test can look for in removed.
    std::int64_t nextUnit = 40;

    int GetBackupList(std::vector<CBackupInfo>& out) override
    {
        out = units;
        return kCatalogueOk;
    }
    int GetBackupSize(CBackupInfo&, double& catalogue, double& thumbnails, double& files, std::int64_t& count) override
    {
        catalogue = catalogueBytes;
        thumbnails = thumbnailBytes;
        files = fileBytes;
        count = static_cast<std::int64_t>(assets.size());
        return kCatalogueOk;
    }
    int AddBackupUnit(std::int64_t previous, CBackupInfo& record) override
    {
        // A refused unit leaves the record untouched and uses up no ID.
        if (addUnitResult != kCatalogueOk)
            return addUnitResult;
        record.RootID = previous ? 1 : 2;
        record.UnitID = nextUnit++;
        return kCatalogueOk;
    }
    int RemoveBackupUnit(std::int64_t unitId) override
    {
        removed.push_back(unitId);
        return kCatalogueOk;
    }
    int GetBackupAssets(const CBackupInfo&, std::vector<CBackupAsset>& list) override
    {
        list = assets;
        return kCatalogueOk;
    }
    // Rows without a positive ID are passed over. The result is answered after the recording, so a
    // scripted failure still leaves the rows in recorded.
    int AddBackupAssetInfo(std::int64_t, const std::vector<CBackupAsset>& list) override
    {
        for (const CBackupAsset& entry : list)
            if (entry.AssetID > 0)
                recorded.push_back(entry);
        return addRowsResult;
    }
    int CopyCatalogue(const CBackupInfo&, const std::u16string& folder,
                      const std::function<bool(int)>& progress) override
    {
        const fs::path target(text::Utf16ToUtf8(folder));
        for (const char* name : {"Asset.dbf", "Asset.cdx", "Asset.fpt", "ver.bin", "ThumbDefn.dbf", "Thumb1.dbf"})
            PutFile(target / name, name);
        // True from progress means stop here. The files are already written by then, so a stopped
        // copy leaves something for the caller to clear away.
        for (const int percent : {30, 60, 100})
            if (progress(percent)) {
                stoppedAsked = true;
                return kCatalogueStopped;
            }
        return copyResult;
    }
};

class FakeArchiver : public IBackupArchiver {
public:
    Result result = Ok;
    bool stopEarly = false;
    std::vector<std::u16string> names;
    Result Zip(const std::u16string& zipPath, const std::vector<std::pair<std::u16string, std::u16string>>& files,
               const std::function<bool(std::int64_t, std::int64_t)>& progress) override
    {
        // These two results come before any file exists; any other failure leaves a zip behind.
        if (result == NoPlugIn || result == CannotCreate)
            return result;
        PutFile(fs::path(text::Utf16ToUtf8(zipPath)), "zip");
        for (const auto& file : files)
            names.push_back(file.second);
        // Here false means stop, the reverse of CopyCatalogue's callback.
        if (!progress(stopEarly ? 1 : 2, 2))
            return Failed;
        return result;
    }
};


} // namespace orquil::test::backupfakes
