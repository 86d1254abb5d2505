#include "import/dialog/CImportMetadataHost.h"

#include "imageio/CMetadataLibWrapper.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataField.h"
#include "metadata/MetadataValue.h"

#include <vector>

namespace orquil::importdialog {

void CImportMetadataHost::ApplyFileMetadata(const std::u16string& path, const CImportFileMetadata& record,
                                            int /*counter*/)
{
    m_lastResult = -1;
    if (m_handler == nullptr)
        return;
    std::vector<std::uint32_t> slots;
    std::vector<MetadataValue> values;
    for (const CImportFileMetadata::Value& entry : record.Values()) {
        if (!CMetadataHandler::IsIptcTag(entry.tag))
            continue;
        const MetadataField* field = m_handler->GetField(entry.tag);
        if (field == nullptr || field->IsReadOnly())
            continue;
        MetadataValue value;
        if (MetadataField::IsListType(field->GetType())) {
            if (!value.SetListFromText(field, entry.text))
                continue;
        } else {
            value = MetadataValue(field, entry.text);
        }
        slots.push_back(static_cast<std::uint32_t>(entry.tag));
        values.push_back(value);
    }
    if (slots.empty())
        return;
    // A file the encoder cannot take keeps what it had; the import goes on.
    m_lastResult = CMetadataLibWrapper().SetIPTCMetadata(path, slots, values, *m_handler);
}

} // namespace orquil::importdialog
