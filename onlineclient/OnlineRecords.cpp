/*
 * Constructor and destructor are defaulted here because destroying the Image pointers needs the
 * complete type.
 */
#include "onlineclient/OnlineRecords.h"

#include "imageio/Image.h"

COSAccessResults::COSAccessResults() = default;
COSAccessResults::~COSAccessResults() = default;
