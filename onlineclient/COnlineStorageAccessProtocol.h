#pragma once
// The osap message format of the online storage service, version 1.1: builds request texts and
// reads replies. The class holds no state; a sender makes one for each exchange.

#include "core/PathFunctions.h"
#include "onlineclient/OnlineRecords.h"
#include "platform/base/CString.h"

#include <cstdint>

class CBlockArrayFile;
class CMarkup;
class COTMOutputPayload;

inline constexpr const char16_t* kOsapProtocolTag = u"2-0-0";

enum OsapKind : int {
    OSAP_NONE = 200,
    OSAP_SIGNIN = 201,
    OSAP_SIGNOUT = 202,
    OSAP_GETPROFILE = 203,
    OSAP_GETASSETSANDSUBFOLDERS = 204,
    OSAP_GETASSETSONLY = 205,
    OSAP_GETSUBFOLDERSONLY = 206,
    OSAP_GETMULTIASSETSMINIORIGINALS = 207,
    OSAP_GETASSETLARGEPREVIEW = 208,
    OSAP_COPYMULTIONLINEASSETS = 209,
    OSAP_MOVEMULTIONLINEASSETS = 210,
    OSAP_DELETEMULTIONLINEASSETS = 211,
    OSAP_RENAMEONLINEASSET = 212,
    OSAP_COPYONLINEFOLDER = 213,
    OSAP_MOVEONLINEFOLDER = 214,
    OSAP_DELETEONLINEFOLDER = 215,
    OSAP_RENAMEONLINEFOLDER = 216,
    OSAP_CREATEONLINEFOLDER = 217,
    OSAP_SETFOLDERPUBLIC = 218,
    OSAP_PING = 219,
    OSAP_MOVEMULTIONLINEFOLDERS = 220,
    OSAP_DELETEMULTIONLINEFOLDERS = 221,
    OSAP_CREATEUPLOAD = 222,
    OSAP_UPLOADBLOCK = 223,
    OSAP_CREATEDOWNLOAD = 224,
    OSAP_DOWNLOADBLOCK = 225,
    OSAP_REMOVEDOWNLOAD = 226,
};

/// What a login-manager reply carries.
struct COSLoginReply {
    std::int32_t status = 0;
    std::int32_t error = 0;
    CString uid;
    std::int32_t sessionId = 0;
    CString sessionSecret;
    CString profile;
    CString errorDescription;
};

class COnlineStorageAccessProtocol {
public:
    COnlineStorageAccessProtocol() = default;
    virtual ~COnlineStorageAccessProtocol() = default;

    /// The kind's name; empty outside 201-226.
    static CString GetProtocolName(int kind);
    /// The kind whose name equals the text without regard to case; 200 when none does.
    static int GetProtocolKind(const CString& name);

    BOOL BuildLoginRequest(int kind, CString& out, const CString& clientVersion, const CString& userName,
                           const CString& password, std::int32_t sessionId) const;
    BOOL BuildStorageRequest(int kind, CString& out, const COSAItem& item) const;
    /// blockIndex -1 and lastBlock 0 for CreateUpload.
    BOOL BuildUploadRequest(int kind, COTMOutputPayload& out, const CUploadJob& job, CBlockArrayFile& file,
                            std::int32_t blockIndex, BOOL lastBlock) const;
    BOOL BuildDownloadRequest(int kind, COTMOutputPayload& out, const CDownloadJob& job, const CBlockArrayFile& file,
                              std::int32_t blockIndex) const;

    BOOL ParseLoginReply(const CString& reply, COSLoginReply& out) const;
    BOOL ParseStorageReply(const CString& reply, const COSAItem& item, COSAccessResults& results) const;
    BOOL ParseUploadReply(const CString& reply, std::int32_t& value, CString& profile, std::int32_t& parentFolderId,
                          std::int32_t& restart) const;
    BOOL ParseDownloadReply(const CString& reply, std::int32_t& value, CString& blockPayload, CString& packagePath,
                            std::int32_t& packageSize) const;

    // Paths and escaping.
    static CString ToServicePath(const CString& localPath, const CString& accountFolder, bool asFolder);
    static CString ToLocalPath(const CString& servicePath, const CString& accountFolder);
    static void EnsureTrailingSlash(CString& text);
    /// "&", "<", ">", '"' and "'" as "&#NNN;" with three digits; nothing else changes.
    static CString OsapEscape(const CString& text);
    /// The five references osap escaping writes; other references stay; "&#" without ";" ends it.
    static CString OsapUnescape(const CString& text);
    /// Integers of replies: leading white space, an optional sign, digits; anything else 0.
    static std::int32_t ReadInteger(const CString& text);

private:
    struct Params;
    /// Loads the reply and enters "protocol-results"; the reply's own kind, 200 when it is no reply.
    static int OpenReply(const CString& reply, CMarkup& xml);
    static CString AssembleRequest(int kind, const Params& params);
    void BuildLoginParams(int kind, Params& params, const CString& clientVersion, const CString& userName,
                          const CString& password, std::int32_t sessionId) const;
    void BuildStorageParams(int kind, Params& params, const COSAItem& item) const;
    void BuildUploadParams(int kind, Params& params, const CUploadJob& job, const CBlockArrayFile& file,
                           std::int32_t blockIndex, BOOL lastBlock) const;
    void BuildDownloadParams(int kind, Params& params, const CDownloadJob& job, const CBlockArrayFile& file,
                             std::int32_t blockIndex) const;
};
