#pragma once
// What the image document and the page decoder keep of a RAW decoder's render settings: the
// develop pipeline's description of RAW camera data.

#include "imaging/develop/RAWRenderSettings.h"
