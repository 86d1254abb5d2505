// osap replies come from the network: every reader takes any text without reading outside it, and
// the XML cursor refuses what is not a plain document.

#include "core/Markup.h"
#include "imageio/Image.h"
#include "onlineclient/COnlineStorageAccessProtocol.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CMarkup xml;
    // The cursor is walked only after the document was accepted; a refused one goes straight to
    // the reply parsers below.
    if (xml.SetDocUtf8(bytes)) {
        while (xml.FindElem()) {
            xml.GetData();
            xml.GetAttrib(u"a");
            if (xml.IntoElem()) {
                xml.FindElem(u"protocol-id");
                // OutOfElem pairs with the successful IntoElem whether or not the child was found,
                // which puts the cursor back on the level the outer loop steps through.
                xml.OutOfElem();
            }
        }
    }
    const CString reply = CString::FromUtf8(bytes);
    COnlineStorageAccessProtocol protocol;
    COSLoginReply login;
    protocol.ParseLoginReply(reply, login);
    COSAItem item;
    item.accountId = u"u1";
    item.folderPath = u"//orquil-online-root/u1/A";
    COSAccessResults results;
    // Each of the four result lists is an empty vector before ParseStorageReply runs, so the
    // parser receives real containers.
    results.assetRecords = std::make_unique<std::vector<COnlineAssetRec>>();
    results.folderRecords = std::make_unique<std::vector<COnlineFolderRec>>();
    results.images = std::make_unique<std::vector<std::unique_ptr<Image>>>();
    results.itemResults = std::make_unique<std::vector<std::int32_t>>();
    protocol.ParseStorageReply(reply, item, results);
    std::int32_t value = 0, parent = 0, restart = 0, packageSize = 0;
    CString profile, payload, path;
    protocol.ParseUploadReply(reply, value, profile, parent, restart);
    // Reuses value, which still holds whatever ParseUploadReply left in it.
    protocol.ParseDownloadReply(reply, value, payload, path, packageSize);
    COnlineStorageAccessProtocol::OsapUnescape(reply);
    return 0;
}
