/*
 * Builds one field handler on first use and shares it, and writes flag values in the form a field
 * expects.
 */
#include "imageio/OwnFieldsHandler.h"

#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataField.h"
#include "metadata/MetadataValue.h"

#include <cstdint>

CMetadataHandler& OwnFieldsMetadataHandler()
{
    // Never destroyed: writers may still run while statics go away at exit.
    static CMetadataHandler* const handler = [] {
        auto* built = new CMetadataHandler(nullptr);
        built->Build();
        return built;
    }();
    return *handler;
}

MetadataValue ProgramFlagValue(const MetadataField* field, bool on)
{
    // A null field takes the text form, as no type is known for it.
    if (field != nullptr && field->GetType() == kFieldTypeBoolean)
        return MetadataValue(field, std::int64_t{on ? 1 : 0});
    return MetadataValue(field, std::u16string_view(on ? u"True" : u"False"));
}
