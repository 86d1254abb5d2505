#pragma once
// Parameter blocks of two filters the develop stages drive: the perspective correction and the
// edge detection of the defringe step's edge mask. Each is declared beside its filter.

#include "imaging/develop/raw/CEdgeDetect.h"
#include "imaging/filters/blur/CPerspectiveCorrection.h"
