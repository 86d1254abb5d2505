/*
 * Makes uniformly filled 8-bit masks and 24-bit pictures, creating the shared factory on first use
 * so that a test needs no setup of its own.
 */
#pragma once
// Small pictures and masks for the edit session's tests.

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <cstring>

namespace edit_test {

inline CDIBFactoryRef Factory()
{
    if (!CDIBFactory::Acquire())
        CDIBFactory::CreateInstance();
    return CDIBFactory::Acquire();
}

inline CDIBPtr MakeMask(int width, int height, BYTE fill)
{
    CDIBPtr mask = Factory()->GetGreyDIB(width, height);
    // GetImageSize includes the row padding, so the padding bytes hold the fill value too.
    std::memset(mask->GetBits(), fill, mask->GetImageSize());
    return mask;
}

inline CDIBPtr MakeImage(int width, int height, BYTE fill)
{
    CDIBPtr image = Factory()->GetDIB(width, height, 24);
    std::memset(image->GetBits(), fill, image->GetImageSize());
    return image;
}

} // namespace edit_test
