/*
 * Forwards the sharpening of one row to RowSharpener::SharpenSamples with its arguments unchanged.
 */
#include "imaging/RowStreams.h"

#include "imaging/filters/adjust/RowSharpener.h"

void SharpenRow(const BYTE* below, const BYTE* centre, const BYTE* above, int width, int channels, BYTE* output)
{
    RowSharpener::SharpenSamples(below, centre, above, width, channels, output);
}
