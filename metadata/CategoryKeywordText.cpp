#include "metadata/MetadataIDTextBuilder.h"

std::unique_ptr<IMetadataIDTextBuilder> MakeMetadataIDTextBuilder(int, IMetadataCatalog*) { return nullptr; }
