#include "online/client/OnlineRecords.h"

#include "imageio/Image.h"

COSAccessResults::COSAccessResults() = default;
COSAccessResults::~COSAccessResults() = default;
