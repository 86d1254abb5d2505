// OpenCL program of the develop pipeline's demosaic on the graphics processor.
// Every kernel takes the same arguments: the image buffer (four 16-bit channels per pixel, rows of
// width * 8 bytes), the width, the height, and a kernel-specific last argument. The work size is
// {width rounded up to the work-group size, height}: one work item per pixel.

// Scales the four channels of every pixel by the multipliers (or by their inverses to undo the
// balance), rounding to nearest with ties to even and saturating at 0..65535.
__kernel void ColorBalance(__global ushort4* image, int width, int height, float4 multipliers)
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= width || y >= height)
        return;
    const size_t at = (size_t)y * (size_t)width + (size_t)x;
    image[at] = convert_ushort4_sat_rte(convert_float4(image[at]) * multipliers);
}
