#include "onlineclient/COnlineStorageAccessProtocol.h"

#include "onlineclient/Base64.h"
#include "onlineclient/CBlockArrayFile.h"
#include "onlineclient/TransferPayload.h"

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char16_t* kKindNames[] = {
    u"SignIn",
    u"SignOut",
    u"GetProfile",
    u"GetAssetsAndSubFolders",
    u"GetAssetsOnly",
    u"GetSubFoldersOnly",
    u"GetMultiAssetsMiniOriginals",
    u"GetAssetLargePreview",
    u"CopyMultiOnlineAssets",
    u"MoveMultiOnlineAssets",
    u"DeleteMultiOnlineAssets",
    u"RenameOnlineAsset",
    u"CopyOnlineFolder",
    u"MoveOnlineFolder",
    u"DeleteOnlineFolder",
    u"RenameOnlineFolder",
    u"CreateOnlineFolder",
    u"SetFolderPublic",
    u"Ping",
    u"MoveMultiOnlineFolders",
    u"DeleteMultiOnlineFolders",
    u"CreateUpload",
    u"UploadBlock",
    u"CreateDownload",
    u"DownloadBlock",
    u"RemoveDownload",
};

CString Decimal(std::int64_t value)
{
    return CString(std::to_string(static_cast<std::int32_t>(value)).c_str());
}

CString Flag(bool value)
{
    return value ? CString(u"1") : CString(u"0");
}

} // namespace

struct COnlineStorageAccessProtocol::Params {
    std::vector<std::pair<const char16_t*, CString>> elements;
    void Add(const char16_t* name, const CString& value) { elements.emplace_back(name, value); }
};

CString COnlineStorageAccessProtocol::GetProtocolName(int kind)
{
    if (kind < OSAP_SIGNIN || kind > OSAP_REMOVEDOWNLOAD)
        return CString();
    return CString(kKindNames[kind - OSAP_SIGNIN]);
}

int COnlineStorageAccessProtocol::GetProtocolKind(const CString& name)
{
    for (int kind = OSAP_SIGNIN; kind <= OSAP_REMOVEDOWNLOAD; ++kind)
        if (name.CompareNoCase(kKindNames[kind - OSAP_SIGNIN]) == 0)
            return kind;
    return OSAP_NONE;
}

CString COnlineStorageAccessProtocol::AssembleRequest(int kind, const Params& params)
{
    CString text = u"<?xml version='1.0'?>\r\n<osap version='1.1'>\r\n<protocol-id>";
    text += GetProtocolName(kind);
    text += u"</protocol-id>\r\n<protocol-params>\r\n";
    for (const auto& [name, value] : params.elements) {
        text += u"<";
        text += name;
        text += u">";
        text += value;
        text += u"</";
        text += name;
        text += u">\r\n";
    }
    text += u"</protocol-params>\r\n</osap>\r\n";
    return text;
}

void COnlineStorageAccessProtocol::BuildLoginParams(int kind, Params& params, const CString& clientVersion,
                                                    const CString& userName, const CString& password,
                                                    std::int32_t sessionId) const
{
    if (kind == OSAP_SIGNIN) {
        params.Add(u"online-client-version", clientVersion);
        params.Add(u"username", OsapEscape(userName));
        params.Add(u"password", OsapEscape(password));
    } else if (kind == OSAP_SIGNOUT || kind == OSAP_GETPROFILE) {
        params.Add(u"session-id", Decimal(sessionId));
    }
}

BOOL COnlineStorageAccessProtocol::BuildLoginRequest(int kind, CString& out, const CString& clientVersion,
                                                     const CString& userName, const CString& password,
                                                     std::int32_t sessionId) const
{
    Params params;
    BuildLoginParams(kind, params, clientVersion, userName, password, sessionId);
    out = AssembleRequest(kind, params);
    return TRUE;
}

void COnlineStorageAccessProtocol::BuildStorageParams(int kind, Params& params, const COSAItem& item) const
{
    if (kind < OSAP_GETASSETSANDSUBFOLDERS || kind > OSAP_DELETEMULTIONLINEFOLDERS)
        return;
    const CString& account = item.accountId;
    auto folder = [&](const CString& path) { return ToServicePath(path, account, true); };
    auto asset = [&](const CString& path) { return ToServicePath(path, account, false); };
    params.Add(u"session-id", Decimal(item.sessionId));
    switch (kind) {
    case OSAP_GETASSETSANDSUBFOLDERS:
    case OSAP_GETASSETSONLY:
    case OSAP_GETSUBFOLDERSONLY:
    case OSAP_DELETEONLINEFOLDER:
    case OSAP_CREATEONLINEFOLDER:
        params.Add(u"folderpath", folder(item.folderPath));
        break;
    case OSAP_GETMULTIASSETSMINIORIGINALS:
    case OSAP_DELETEMULTIONLINEASSETS:
        for (const CString& path : item.assetPaths)
            params.Add(u"assetpath", asset(path));
        break;
    case OSAP_GETASSETLARGEPREVIEW:
        params.Add(u"assetpath", asset(item.assetPath));
        break;
    case OSAP_COPYMULTIONLINEASSETS:
    case OSAP_MOVEMULTIONLINEASSETS:
        for (const CString& path : item.assetPaths)
            params.Add(u"assetpath", asset(path));
        params.Add(u"folderpath", folder(item.folderPath));
        params.Add(u"overwrite", Flag(item.overwrite != 0));
        break;
    case OSAP_RENAMEONLINEASSET:
        params.Add(u"src-assetpath", asset(item.sourceAssetPath));
        params.Add(u"target-assetpath", asset(item.targetAssetPath));
        break;
    case OSAP_COPYONLINEFOLDER:
        params.Add(u"src-folderpath", folder(item.sourceFolderPath));
        params.Add(u"dest-folderpath", folder(item.destinationFolderPath));
        params.Add(u"overwrite", Flag(item.overwrite != 0));
        break;
    case OSAP_MOVEONLINEFOLDER:
        params.Add(u"src-folderpath", folder(item.sourceFolderPath));
        params.Add(u"dest-folderpath", folder(item.destinationFolderPath));
        params.Add(u"folder-newname", OsapEscape(item.newFolderName));
        params.Add(u"overwrite", Flag(item.overwrite != 0));
        break;
    case OSAP_RENAMEONLINEFOLDER:
        params.Add(u"src-folderpath", folder(item.sourceFolderPath));
        params.Add(u"target-folderpath", folder(item.targetFolderPath));
        break;
    case OSAP_SETFOLDERPUBLIC:
        params.Add(u"folderpath", folder(item.folderPath));
        params.Add(u"folder-access-flag", Decimal(item.folderAccessFlag));
        break;
    case OSAP_MOVEMULTIONLINEFOLDERS:
        for (std::size_t i = 0; i < item.folderPaths.size(); ++i) {
            params.Add(u"src-folderpath", folder(item.folderPaths[i]));
            // A caller gives one new name per folder; a missing one is sent empty.
            params.Add(u"folder-newname",
                       OsapEscape(i < item.newFolderNames.size() ? item.newFolderNames[i] : CString()));
        }
        params.Add(u"dest-folderpath", folder(item.folderPath));
        params.Add(u"overwrite", Flag(item.overwrite != 0));
        break;
    case OSAP_DELETEMULTIONLINEFOLDERS:
        for (const CString& path : item.folderPaths)
            params.Add(u"folderpath", folder(path));
        break;
    default:
        break;
    }
}

BOOL COnlineStorageAccessProtocol::BuildStorageRequest(int kind, CString& out, const COSAItem& item) const
{
    Params params;
    BuildStorageParams(kind, params, item);
    out = AssembleRequest(kind, params);
    return TRUE;
}

void COnlineStorageAccessProtocol::BuildUploadParams(int kind, Params& params, const CUploadJob& job,
                                                     const CBlockArrayFile& file, std::int32_t blockIndex,
                                                     BOOL lastBlock) const
{
    const CString assetPath = ToServicePath(job.onlinePath, job.uid, false);
    if (kind == OSAP_CREATEUPLOAD) {
        const std::u16string& metadata = job.metadataText.Str();
        std::vector<std::uint8_t> utf16le;
        utf16le.reserve(metadata.size() * 2);
        for (char16_t unit : metadata) {
            utf16le.push_back(static_cast<std::uint8_t>(unit & 0xFF));
            utf16le.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
        params.Add(u"session-id", Decimal(job.sessionId));
        params.Add(u"assetpath", assetPath);
        params.Add(u"completedblocks", Decimal(job.blockTable.CountDone()));
        params.Add(u"totalblocks", Decimal(file.GetBlockCount()));
        params.Add(u"assetsize", Decimal(static_cast<std::int64_t>(file.GetFileLength())));
        params.Add(u"blocksize", Decimal(CBlockArrayFile::kBlockSize));
        params.Add(u"metadata-xml", CString(Base64EncodeToString(utf16le.data(), utf16le.size()).c_str()));
        params.Add(u"time-modified", job.fileTime);
    } else if (kind == OSAP_UPLOADBLOCK) {
        params.Add(u"session-id", Decimal(job.sessionId));
        params.Add(u"multithumbs-package", u"1");
        params.Add(u"assetpath", assetPath);
        params.Add(u"blockindex", Decimal(blockIndex));
        params.Add(u"totalblocks", Decimal(file.GetBlockCount()));
        params.Add(u"assetsize", Decimal(static_cast<std::int64_t>(file.GetFileLength())));
        params.Add(u"blocksize", Decimal(CBlockArrayFile::kBlockSize));
        params.Add(u"lastblock", Flag(lastBlock == 1));
    }
}

BOOL COnlineStorageAccessProtocol::BuildUploadRequest(int kind, COTMOutputPayload& out, const CUploadJob& job,
                                                      CBlockArrayFile& file, std::int32_t blockIndex,
                                                      BOOL lastBlock) const
{
    Params params;
    BuildUploadParams(kind, params, job, file, blockIndex, lastBlock);
    out.SetText(AssembleRequest(kind, params));
    if (kind == OSAP_UPLOADBLOCK && blockIndex >= 0) {
        const auto index = static_cast<std::uint32_t>(blockIndex);
        std::vector<std::uint8_t> block(file.GetBlockSize(index), 0);
        if (!block.empty())
            file.ReadBlock(index, block.data(), block.size());
        out.SetData(block.data(), block.size());
    }
    return TRUE;
}

void COnlineStorageAccessProtocol::BuildDownloadParams(int kind, Params& params, const CDownloadJob& job,
                                                       const CBlockArrayFile& file, std::int32_t blockIndex) const
{
    if (kind < OSAP_CREATEDOWNLOAD || kind > OSAP_REMOVEDOWNLOAD)
        return;
    params.Add(u"session-id", Decimal(job.sessionId));
    params.Add(u"assetpath", ToServicePath(job.onlinePath, job.uid, false));
    if (kind == OSAP_DOWNLOADBLOCK) {
        params.Add(u"temp-download-package-apath", job.servicePackagePath);
        params.Add(u"blockindex", Decimal(blockIndex));
        params.Add(u"totalblocks", Decimal(file.GetBlockCount()));
        params.Add(u"blocksize", Decimal(CBlockArrayFile::kBlockSize));
    } else if (kind == OSAP_REMOVEDOWNLOAD) {
        params.Add(u"temp-download-package-apath", job.servicePackagePath);
    }
}

BOOL COnlineStorageAccessProtocol::BuildDownloadRequest(int kind, COTMOutputPayload& out, const CDownloadJob& job,
                                                        const CBlockArrayFile& file, std::int32_t blockIndex) const
{
    Params params;
    BuildDownloadParams(kind, params, job, file, blockIndex);
    out.SetText(AssembleRequest(kind, params));
    return TRUE;
}
