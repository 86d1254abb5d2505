// The readers of osap replies. Children are searched forward from the one found last, so a reply
// whose elements stand in another order than the tables give loses the later ones.

#include "onlineclient/COnlineStorageAccessProtocol.h"

#include "core/DebugPrint.h"
#include "core/Markup.h"
#include "imageio/Image.h"
#include "onlineclient/Base64.h"
#include "onlineclient/CMOImageSource.h"

#include <cstring>
#include <exception>

namespace {

// Equals 0x46464954, so the first letter, 'T' (0x54), sits in the lowest byte.
constexpr std::uint32_t kTiffFormatCode = 1179011412; // "TIFF"

using Proto = COnlineStorageAccessProtocol;

// A missing element returns false and leaves text as it was, so a record field keeps its default
// and a reused variable keeps its former value. An element that is present but empty still counts
// as found.
bool FindText(CMarkup& xml, const char16_t* name, CString& text)
{
    if (!xml.FindElem(name))
        return false;
    text = xml.GetData();
    return true;
}

// Leaves value alone when the element is missing. Text that is present but not a number counts as
// found and gives 0, so a caller cannot tell it from a real 0.
bool FindInteger(CMarkup& xml, const char16_t* name, std::int32_t& value)
{
    CString text;
    if (!FindText(xml, name, text))
        return false;
    value = Proto::ReadInteger(text);
    return true;
}

// Zero decoded bytes count as a failure, so callers can rely on bytes holding at least one byte
// after true.
bool DecodeBase64Element(const CString& text, std::vector<std::uint8_t>& bytes)
{
    return Base64DecodeToBytes(text.ToUtf8(), bytes) && !bytes.empty();
}

// Base64 of UTF-8 text, read up to its first zero and osap-unescaped; empty when it does not decode.
CString DecodeTextBlock(const CString& text)
{
    std::vector<std::uint8_t> bytes;
    if (!DecodeBase64Element(text, bytes))
        return CString();
    // The bytes 'a', 'b', 0, 'c' give a length of 2; without a zero byte the whole block is text.
    const void* zero = std::memchr(bytes.data(), 0, bytes.size());
    const std::size_t length = zero ? static_cast<const std::uint8_t*>(zero) - bytes.data() : bytes.size();
    // Unescaping comes last because the references belong to the text inside the block, not to the
    // XML around it: decoded bytes "A&#038;B" end as "A&B".
    return Proto::OsapUnescape(
        CString::FromUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), length)));
}

// Null only when the text yields no bytes. An image whose decoding throws is still returned, so
// callers that count images count that one too. The box is used for both width and height, and
// mode 0 keeps the request's default mode.
std::unique_ptr<Image> DecodeImage(const CString& text, int box, int mode)
{
    std::vector<std::uint8_t> bytes;
    if (!DecodeBase64Element(text, bytes))
        return nullptr;
    auto image = std::make_unique<Image>(new CMOImageSource(bytes.data(), bytes.size()), true);
    ImageDecodeRequest request;
    request.width = box;
    request.height = box;
    if (mode)
        request.mode = mode;
    try {
        if (image->GetFormatCode() == kTiffFormatCode) {
            // Asked for before the decode starts, because it sets the number of steps below.
            const int height = image->GetNativeHeight(-1);
            if (image->DecodeStart(request)) {
                // Rounds up to whole steps of 100: a height of 250 gives (250 + 99) / 100 = 3
                // steps, a height of 200 gives 2. A step that returns false ends the loop early,
                // and DecodeStop still follows.
                for (int step = 0; step < (height + 99) / 100; ++step)
                    if (!image->DecodeStep(100))
                        break;
                image->DecodeStop(true);
            }
        } else {
            image->Decode(request);
        }
    } catch (const std::exception&) {
        // Handed on undecoded: the caller shows a placeholder.
    }
    return image;
}

// The record's path: the listed folder and the unescaped name. An empty name drops the record.
bool ReadName(CMarkup& xml, const COSAItem& item, CString& path)
{
    CString name;
    // A record with no name element at all is kept, with its path left empty; only a name that is
    // present but empty drops it.
    if (!FindText(xml, u"name", name))
        return true;
    name = Proto::OsapUnescape(name);
    if (name.IsEmpty())
        return false;
    // Exactly one slash must join the two parts: folder "/a" or "/a/" with name "b" gives "/a/b",
    // and an empty folder gives "/b".
    CString folder = item.folderPath;
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != u'/')
        folder.AppendChar(u'/');
    path = folder + name;
    return true;
}

// Expects the position on the list element and comes back to that level, so the caller can go on
// to the next sibling. Every IntoElem here is paired with an OutOfElem; an early exit between them
// would leave later searches looking among the wrong children.
void ReadFolders(CMarkup& xml, const COSAItem& item, COSAccessResults& results)
{
    xml.IntoElem();
    while (xml.FindElem(u"folder")) {
        COnlineFolderRec record;
        xml.IntoElem();
        FindInteger(xml, u"folder-id", record.folderId);
        // The verdict is only remembered here. The rest of the folder is still read and left in
        // the normal way, so a dropped record does not disturb the loop.
        const bool keep = ReadName(xml, item, record.path);
        FindText(xml, u"time-creation", record.creationTime);
        FindText(xml, u"time-modified", record.modificationTime);
        FindInteger(xml, u"folder-access", record.folderAccess);
        xml.OutOfElem();
        // Without a target vector the entries are read past and dropped. That can happen because
        // the reply's own kind picks the handler, while the request's kind decided which vectors
        // exist.
        if (keep && results.folderRecords)
            results.folderRecords->push_back(std::move(record));
    }
    xml.OutOfElem();
}

// Works like ReadFolders on the asset elements, with the same nesting and the same rule for empty
// names.
void ReadAssets(CMarkup& xml, const COSAItem& item, COSAccessResults& results)
{
    xml.IntoElem();
    while (xml.FindElem(u"asset")) {
        COnlineAssetRec record;
        xml.IntoElem();
        const bool keep = ReadName(xml, item, record.path);
        // One variable serves all the numbers below. It is used only after its element was found,
        // so a missing width cannot pick up the file size read before it.
        std::int32_t value = 0;
        if (FindInteger(xml, u"filesize-bytes", value))
            record.size = static_cast<std::uint32_t>(value);
        FindText(xml, u"time-creation", record.creationTime);
        FindText(xml, u"time-modified", record.modificationTime);
        if (FindInteger(xml, u"width", value))
            record.width = static_cast<std::uint32_t>(value);
        if (FindInteger(xml, u"height", value))
            record.height = static_cast<std::uint32_t>(value);
        // Only a positive number sets a flag; 0, a negative number or unreadable text clears it,
        // and a missing element keeps the record's default.
        if (FindInteger(xml, u"developed", value))
            record.developed = value > 0;
        if (FindInteger(xml, u"edited", value))
            record.edited = value > 0;
        xml.OutOfElem();
        if (keep && results.assetRecords)
            results.assetRecords->push_back(std::move(record));
    }
    xml.OutOfElem();
}

// Folders have to come before assets in the reply. If the asset list is missing the answer is
// FALSE although the folder records are already stored, so FALSE does not mean that results is
// untouched.
BOOL Handle_GetAssetsAndSubFolders(CMarkup& xml, const COSAItem& item, COSAccessResults& results)
{
    if (!xml.FindElem(u"folder-list"))
        return FALSE;
    ReadFolders(xml, item, results);
    if (!xml.FindElem(u"asset-list"))
        return FALSE;
    ReadAssets(xml, item, results);
    return TRUE;
}

// An empty list is a success with no records; only a missing list element is a failure.
BOOL Handle_GetAssetsOnly(CMarkup& xml, const COSAItem& item, COSAccessResults& results)
{
    if (!xml.FindElem(u"asset-list"))
        return FALSE;
    ReadAssets(xml, item, results);
    return TRUE;
}

BOOL Handle_GetSubFoldersOnly(CMarkup& xml, const COSAItem& item, COSAccessResults& results)
{
    if (!xml.FindElem(u"folder-list"))
        return FALSE;
    ReadFolders(xml, item, results);
    return TRUE;
}

// Images are stored in reply order without their paths. An asset without usable data adds nothing
// and moves the later images up one place; Perform notices this by comparing the number of images
// with the number of paths requested.
BOOL Handle_GetMultiAssetsMiniOriginals(CMarkup& xml, COSAccessResults& results)
{
    if (!xml.FindElem(u"asset-list"))
        return FALSE;
    xml.IntoElem();
    int count = 0;
    while (xml.FindElem(u"asset")) {
        xml.IntoElem();
        // Moves past the path, whose value is not needed; a missing path does not stop the image
        // from being read.
        xml.FindElem(u"assetpath");
        CString text;
        if (FindText(xml, u"asset-mini-original", text)) {
            if (std::unique_ptr<Image> image = DecodeImage(text, 240, 0); image && results.images) {
                results.images->push_back(std::move(image));
                ++count;
            }
        }
        xml.OutOfElem();
    }
    xml.OutOfElem();
    DebugPrintf(u"Handle_GetMultiAssetsMiniOriginals: %d images", count);
    return TRUE;
}

// Both parts are optional: once the asset element is found the answer is TRUE, even if no preview
// or metadata came with it. Code that uses previewImage has to allow for null.
BOOL Handle_GetAssetLargePreview(CMarkup& xml, COSAccessResults& results)
{
    if (!xml.FindElem(u"asset"))
        return FALSE;
    xml.IntoElem();
    xml.FindElem(u"assetpath");
    CString text;
    if (FindText(xml, u"asset-large-preview", text))
        results.previewImage = DecodeImage(text, 1024, 2);
    if (FindText(xml, u"metadata-xml", text))
        results.text = DecodeTextBlock(text);
    xml.OutOfElem();
    DebugPrintf(u"Handle_GetAssetLargePreview: DONE");
    return TRUE;
}

// Kinds 209-211, 220 and 221: one result word per item that has one.
BOOL HandleItemList(CMarkup& xml, const char16_t* list, const char16_t* entry, const char16_t* path,
                    COSAccessResults& results, const char16_t* handler)
{
    if (!xml.FindElem(list))
        return FALSE;
    xml.IntoElem();
    int count = 0;
    while (xml.FindElem(entry)) {
        xml.IntoElem();
        xml.FindElem(path);
        std::int32_t result = 0;
        // An entry without a result is left out of both the vector and the count. itemResults can
        // therefore be shorter than the list, and an index in it need not match the item's place
        // in the request.
        if (FindInteger(xml, u"action-result", result)) {
            if (results.itemResults)
                results.itemResults->push_back(result);
            DebugPrintf(u"%s: item %d result=%d", handler, count, result);
            ++count;
        }
        xml.OutOfElem();
    }
    xml.OutOfElem();
    DebugPrintf(u"%s: %d items", handler, count);
    return TRUE;
}

// Kinds 212-218: one element whose action result is the status; paths before it are read past.
BOOL HandleSingle(CMarkup& xml, const char16_t* element, std::initializer_list<const char16_t*> readPast,
                  COSAccessResults& results, const char16_t* handler, bool folderId)
{
    if (!xml.FindElem(element))
        return FALSE;
    xml.IntoElem();
    for (const char16_t* name : readPast)
        xml.FindElem(name);
    // Reset first, so a reply without a result reads as 0, which Perform does not take for
    // success. The missing result is no parse failure: the answer is still TRUE.
    results.status = 0;
    FindInteger(xml, u"action-result", results.status);
    if (folderId) {
        // Stays 0 when the reply names no id. Of the callers, only folder creation asks for this.
        results.newFolderId = 0;
        FindInteger(xml, u"folder-id", results.newFolderId);
    }
    xml.OutOfElem();
    DebugPrintf(u"%s: result=%d", handler, results.status);
    return TRUE;
}

} // namespace

// Steps from the root through protocol-id to protocol-results and leaves xml inside the latter,
// where each parser starts its own search. The root may have any name, but protocol-id has to
// stand before protocol-results.
int COnlineStorageAccessProtocol::OpenReply(const CString& reply, CMarkup& xml)
{
    if (!xml.SetDoc(reply) || !xml.FindElem() || !xml.IntoElem())
        return OSAP_NONE;
    CString name;
    if (!FindText(xml, u"protocol-id", name))
        return OSAP_NONE;
    // An unknown name gives 200 here as well. No parser accepts that kind, so it ends as FALSE
    // without a test of its own.
    const int kind = GetProtocolKind(name);
    if (!xml.FindElem(u"protocol-results") || !xml.IntoElem())
        return OSAP_NONE;
    return kind;
}

// TRUE says that the reply was understood, not that the sign-in worked; the caller has to look at
// status and error as well.
BOOL COnlineStorageAccessProtocol::ParseLoginReply(const CString& reply, COSLoginReply& out) const
{
    CMarkup xml;
    const int kind = OpenReply(reply, xml);
    if (kind < OSAP_SIGNIN || kind > OSAP_GETPROFILE)
        return FALSE;
    if (!FindInteger(xml, u"action-result", out.status))
        return FALSE;
    CString text;
    if (kind == OSAP_SIGNIN) {
        if (out.status == 1) {
            // The test stops at the first missing element, and what was read before it stays in
            // out. After FALSE the contents of out may be a mixture and should not be used.
            if (!FindText(xml, u"uid", out.uid) || !FindInteger(xml, u"session-id", out.sessionId) ||
                !FindText(xml, u"session-secret", out.sessionSecret) || !FindText(xml, u"profile", text))
                return FALSE;
            out.profile = DecodeTextBlock(text);
            return TRUE;
        }
        std::int32_t code = 0;
        if (!FindInteger(xml, u"error-code", code))
            return FALSE;
        // These are error codes inside the reply, not message kinds, although the same numbers
        // occur in OsapKind. 201 becomes 5, 202 becomes 7, and any other code, such as 203,
        // becomes 6.
        if (code == 201) {
            out.error = 5;
        } else if (code == 202) {
            out.error = 7;
            // Emptied first, so a reply without a description does not keep an older one. The
            // description is optional; the error code is not.
            out.errorDescription.Empty();
            FindText(xml, u"error-description", out.errorDescription);
        } else {
            out.error = 6;
        }
        return TRUE;
    }
    // A sign-out, or a profile reply whose status is not 1, ends with the status alone and leaves
    // out.profile as it was.
    if (kind == OSAP_GETPROFILE && out.status == 1) {
        if (!FindText(xml, u"profile", text))
            return FALSE;
        out.profile = DecodeTextBlock(text);
    }
    return TRUE;
}

// The handler is picked by the kind the reply names, not by the kind that was requested.
// results.status is written only for kinds 212-219; for the lists and images it keeps what the
// caller put there.
BOOL COnlineStorageAccessProtocol::ParseStorageReply(const CString& reply, const COSAItem& item,
                                                     COSAccessResults& results) const
{
    CMarkup xml;
    const int kind = OpenReply(reply, xml);
    switch (kind) {
    case OSAP_GETASSETSANDSUBFOLDERS:
        return Handle_GetAssetsAndSubFolders(xml, item, results);
    case OSAP_GETASSETSONLY:
        return Handle_GetAssetsOnly(xml, item, results);
    case OSAP_GETSUBFOLDERSONLY:
        return Handle_GetSubFoldersOnly(xml, item, results);
    case OSAP_GETMULTIASSETSMINIORIGINALS:
        return Handle_GetMultiAssetsMiniOriginals(xml, results);
    case OSAP_GETASSETLARGEPREVIEW:
        return Handle_GetAssetLargePreview(xml, results);
    case OSAP_COPYMULTIONLINEASSETS:
        return HandleItemList(xml, u"asset-list", u"asset", u"assetpath", results, u"Handle_CopyMultiOnlineAssets");
    case OSAP_MOVEMULTIONLINEASSETS:
        return HandleItemList(xml, u"asset-list", u"asset", u"assetpath", results, u"Handle_MoveMultiOnlineAssets");
    case OSAP_DELETEMULTIONLINEASSETS:
        return HandleItemList(xml, u"asset-list", u"asset", u"assetpath", results,
                              u"Handle_DeleteMultiOnlineAssets");
    case OSAP_RENAMEONLINEASSET:
        return HandleSingle(xml, u"asset", {u"src-assetpath", u"target-assetpath"}, results,
                            u"Handle_RenameOnlineAsset", false);
    case OSAP_COPYONLINEFOLDER:
        return HandleSingle(xml, u"folder", {u"src-folderpath", u"dest-folderpath"}, results,
                            u"Handle_CopyOnlineFolder", false);
    case OSAP_MOVEONLINEFOLDER:
        return HandleSingle(xml, u"folder", {u"src-folderpath", u"dest-folderpath"}, results,
                            u"Handle_MoveOnlineFolder", false);
    case OSAP_DELETEONLINEFOLDER:
        return HandleSingle(xml, u"folder", {u"folderpath"}, results, u"Handle_DeleteOnlineFolder", false);
    case OSAP_RENAMEONLINEFOLDER:
        return HandleSingle(xml, u"folder", {u"src-folderpath", u"target-folderpath"}, results,
                            u"Handle_RenameOnlineFolder", false);
    case OSAP_CREATEONLINEFOLDER:
        return HandleSingle(xml, u"folder", {u"folderpath"}, results, u"Handle_CreateOnlineFolder", true);
    case OSAP_SETFOLDERPUBLIC:
        return HandleSingle(xml, u"folder", {u"folderpath"}, results, u"Handle_SetFolderPublic", false);
    // The ping result stands directly in protocol-results with no element around it, so
    // HandleSingle does not fit.
    case OSAP_PING:
        results.status = 0;
        FindInteger(xml, u"action-result", results.status);
        DebugPrintf(u"Handle_Ping: result=%d", results.status);
        return TRUE;
    case OSAP_MOVEMULTIONLINEFOLDERS:
        return HandleItemList(xml, u"folder-list", u"folder", u"folderpath", results,
                              u"Handle_MoveMultiOnlineFolders");
    case OSAP_DELETEMULTIONLINEFOLDERS:
        return HandleItemList(xml, u"folder-list", u"folder", u"folderpath", results,
                              u"Handle_DeleteMultiOnlineFolders");
    // Takes in the 200 from OpenReply as well as the login, upload and download kinds, which have
    // parsers of their own.
    default:
        return FALSE;
    }
}

// What value means depends on the reply: the upload's id after a create, the block's result after
// a block.
BOOL COnlineStorageAccessProtocol::ParseUploadReply(const CString& reply, std::int32_t& value, CString& profile,
                                                    std::int32_t& parentFolderId, std::int32_t& restart) const
{
    CMarkup xml;
    const int kind = OpenReply(reply, xml);
    if (kind == OSAP_CREATEUPLOAD) {
        if (!FindInteger(xml, u"clientupload-id", value))
            return FALSE;
        std::int32_t flag = 0;
        // The && binds before the ?:, so restart is 1 only when the element is present and not
        // zero. A missing element means 0, not a failure.
        restart = FindInteger(xml, u"clientuploadrestart", flag) && flag != 0 ? 1 : 0;
        return TRUE;
    }
    if (kind == OSAP_UPLOADBLOCK) {
        if (!FindInteger(xml, u"blockresult", value))
            return FALSE;
        // Only result 2 has to bring the profile and the parent folder. With other results those
        // two outputs stay as the caller left them.
        if (value == 2) {
            CString text;
            if (!FindText(xml, u"profile", text))
                return FALSE;
            profile = DecodeTextBlock(text);
            if (!FindInteger(xml, u"parentfolder-id", parentFolderId))
                return FALSE;
        }
        return TRUE;
    }
    return FALSE;
}

BOOL COnlineStorageAccessProtocol::ParseDownloadReply(const CString& reply, std::int32_t& value,
                                                      CString& blockPayload, CString& packagePath,
                                                      std::int32_t& packageSize) const
{
    CMarkup xml;
    const int kind = OpenReply(reply, xml);
    switch (kind) {
    case OSAP_CREATEDOWNLOAD:
        if (!FindText(xml, u"temp-download-package-apath", packagePath) ||
            !FindInteger(xml, u"temp-download-package-filesize", packageSize))
            return FALSE;
        // TRUE means only that both elements were there; value tells whether there is a package. A
        // path with size 0, or a size with an empty path, gives value 0.
        value = !packagePath.IsEmpty() && packageSize != 0 ? 1 : 0;
        return TRUE;
    case OSAP_DOWNLOADBLOCK:
        if (!FindInteger(xml, u"blockresult", value))
            return FALSE;
        // Cleared first, so a result other than 1 cannot leave the previous block's data in the
        // caller's string. A result of 1 without a payload also ends with an empty string and
        // TRUE. The payload is handed on as text, without decoding.
        blockPayload.Empty();
        if (value == 1)
            FindText(xml, u"blockpayload", blockPayload);
        return TRUE;
    case OSAP_REMOVEDOWNLOAD:
        return FindInteger(xml, u"action-result", value) ? TRUE : FALSE;
    default:
        return FALSE;
    }
}
