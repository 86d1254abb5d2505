#include "maintenance/ImageTypeMap.h"

#include "catalog/interface/CLocalDatabase.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "platform/base/Text.h"
#include "plugins/ID_PlugIn.h"
#include "plugins/PlugInInfoCopy.h"
#include "plugins/PlugInManager.h"

namespace orquil::maintenance {

namespace {

constexpr int kRequestOk = 513;

} // namespace

std::map<std::u16string, int> BuildImageTypeMap()
{
    std::map<std::u16string, int> types;
    for (ID_PlugIn* decoder : ThePlugInManager().GetDecoderPlugIns()) {
        const FormatInfoCopy* info = decoder ? decoder->GetInfo() : nullptr;
        if (!info || !decoder->IsEnabled() || decoder->IsExcluded())
            continue;
        for (std::size_t i = 0; i < info->Count(); ++i) {
            const int type = static_cast<int>(info->Format(i).info.formatId);
            for (const std::string& extension : info->Extensions(i))
                if (!extension.empty())
                    types[text::ToLower(text::Utf8ToUtf16(extension))] = type;
        }
    }
    return types;
}

int ImportWithImageTypeMap(CAssetDatabase& catalogue, const std::map<std::u16string, int>& imageTypes,
                           const std::function<int(CAssetDatabase* handle)>& import)
{
    CDatabaseRequestManager& manager = CDatabaseRequestManager::Global();
    // The map lives with one connection: the session keeps the import on that connection.
    CLocalDatabase session(catalogue.GetPath(), catalogue.GetProtocols());
    std::int32_t token = 0;
    const int begun = manager.BeginExclusiveSession(&session, &token);
    if (begun != kRequestOk)
        return begun;
    session.SetSessionToken(token);
    manager.SetImageTypeMap(&session, &imageTypes);
    auto* handle = new CLocalDatabase(catalogue.GetPath(), catalogue.GetProtocols());
    handle->SetSessionToken(token);
    const int rc = import(handle);
    manager.SetImageTypeMap(&session, nullptr);
    manager.EndExclusiveSession(&session);
    return rc;
}

} // namespace orquil::maintenance
