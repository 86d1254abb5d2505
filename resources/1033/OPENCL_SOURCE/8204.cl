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

// The demosaic passes. The buffer holds the mosaic in the processor path's layout: each site keeps
// its measured value in the channel of its colour index, k(y, x) = (P >> ((((y << 1) & 14) | (x & 1))
// << 1)) & 3. The processor path keeps two colour-difference planes beside the pixels; here a plane
// value is read back from the pixel it was written with (green minus that colour), and is 0 outside
// the rows and columns the interpolation passes cover, as the processor's zeroed planes are. That
// holds for the two-by-two patterns the host sends here, wherever no colour was clamped.

inline int SiteIndex(uint pattern, int y, int x)
{
    return (int)((pattern >> ((((y << 1) & 14) | (x & 1)) << 1)) & 3u);
}

inline int Channel(ushort4 pixel, int channel)
{
    return channel == 0 ? (int)pixel.x : (channel == 1 ? (int)pixel.y : (channel == 2 ? (int)pixel.z : (int)pixel.w));
}

inline int Clamp16(int value) { return clamp(value, 0, 65535); }

inline int RawValue(__global const ushort4* image, int width, uint pattern, int y, int x)
{
    return Channel(image[(size_t)y * (size_t)width + (size_t)x], SiteIndex(pattern, y, x));
}

inline bool InInterior(int width, int height, int y, int x)
{
    return y >= 2 && y <= height - 3 && x >= 2 && x <= width - 3;
}

// Plane 0 is green minus colour 0, plane 2 green minus colour 2.
inline int PlaneValue(__global const ushort4* image, int width, int height, int plane, int y, int x)
{
    if (!InInterior(width, height, y, x))
        return 0;
    const ushort4 pixel = image[(size_t)y * (size_t)width + (size_t)x];
    return (int)pixel.y - (plane == 0 ? (int)pixel.x : (int)pixel.z);
}

inline int MiddlePair(int a, int b, int c, int d)
{
    return a + b + c + d - max(max(a, b), max(c, d)) - min(min(a, b), min(c, d));
}

// The sum the interpolation takes from two opposite pairs: the closer pair when the pairs straddle
// their mean (strictly), else the middle two values.
inline int PairSum(int a1, int a2, int b1, int b2)
{
    const int mean = (a1 + a2 + b1 + b2) >> 2;
    const bool straddle = (a1 > mean && a2 > mean && b1 < mean && b2 < mean) ||
                          (a1 < mean && a2 < mean && b1 > mean && b2 > mean);
    if (straddle)
        return abs(a1 - a2) < abs(b1 - b2) ? a1 + a2 : b1 + b2;
    return MiddlePair(a1, a2, b1, b2);
}

inline ushort4 WithChannel(ushort4 pixel, int channel, int value)
{
    const ushort v = (ushort)value;
    if (channel == 0)
        pixel.x = v;
    else if (channel == 1)
        pixel.y = v;
    else if (channel == 2)
        pixel.z = v;
    else
        pixel.w = v;
    return pixel;
}

__kernel void InterpolateGreen(__global ushort4* image, int width, int height, uint pattern)
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= width || y >= height || !InInterior(width, height, y, x))
        return;
    const int index = SiteIndex(pattern, y, x);
    if (index != 0 && index != 2)
        return;
    const int p = RawValue(image, width, pattern, y, x);
    const int gl = RawValue(image, width, pattern, y, x - 1), gr = RawValue(image, width, pattern, y, x + 1);
    const int gu = RawValue(image, width, pattern, y - 1, x), gd = RawValue(image, width, pattern, y + 1, x);
    const int pl = RawValue(image, width, pattern, y, x - 2), pr = RawValue(image, width, pattern, y, x + 2);
    const int pu = RawValue(image, width, pattern, y - 2, x), pd = RawValue(image, width, pattern, y + 2, x);
    const int dh = abs(gl - gr) + abs(2 * p - pl - pr);
    const int dv = abs(gu - gd) + abs(2 * p - pu - pd);
    int g;
    if (dh < dv)
        g = ((gl + gr) >> 1) + ((2 * p - pl - pr) >> 2);
    else if (dv < dh)
        g = ((gu + gd) >> 1) + ((2 * p - pu - pd) >> 2);
    else
        g = ((gl + gr + gu + gd) >> 2) + ((4 * p - pl - pr - pu - pd) >> 3);
    const size_t at = (size_t)y * (size_t)width + (size_t)x;
    image[at].y = (ushort)Clamp16(g);
}

__kernel void InterpolateInterpolateRedAtBlueBlueAtRed(__global ushort4* image, int width, int height, uint pattern)
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= width || y >= height || !InInterior(width, height, y, x))
        return;
    const int index = SiteIndex(pattern, y, x);
    if (index != 0 && index != 2)
        return;
    const int plane = index == 2 ? 0 : 2;
    const int s = PairSum(PlaneValue(image, width, height, plane, y - 1, x - 1),
                          PlaneValue(image, width, height, plane, y + 1, x + 1),
                          PlaneValue(image, width, height, plane, y - 1, x + 1),
                          PlaneValue(image, width, height, plane, y + 1, x - 1));
    const size_t at = (size_t)y * (size_t)width + (size_t)x;
    const ushort4 pixel = image[at];
    image[at] = WithChannel(pixel, plane, Clamp16((int)pixel.y - (s >> 1)));
}

__kernel void InterpolateRedAndBlueAtGreen(__global ushort4* image, int width, int height, uint pattern)
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= width || y >= height || !InInterior(width, height, y, x))
        return;
    if (SiteIndex(pattern, y, x) != 1)
        return;
    const size_t at = (size_t)y * (size_t)width + (size_t)x;
    ushort4 pixel = image[at];
    for (int plane = 2; plane >= 0; plane -= 2) {
        const int s = PairSum(PlaneValue(image, width, height, plane, y - 1, x),
                              PlaneValue(image, width, height, plane, y + 1, x),
                              PlaneValue(image, width, height, plane, y, x - 1),
                              PlaneValue(image, width, height, plane, y, x + 1));
        pixel = WithChannel(pixel, plane, Clamp16((int)pixel.y - (s >> 1)));
    }
    image[at] = pixel;
}

#ifdef cl_khr_fp64
#pragma OPENCL EXTENSION cl_khr_fp64 : enable
// The weighted green of the processor path, in double precision as there; each step is its own
// statement so the sum keeps the processor's order.
__kernel void EnhanceGreen(__global ushort4* image, int width, int height, uint pattern)
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= width || y >= height || !InInterior(width, height, y, x))
        return;
    const int n = SiteIndex(pattern, y, x);
    if (n != 0 && n != 2)
        return;
    const int p = RawValue(image, width, pattern, y, x);
    const int gl = RawValue(image, width, pattern, y, x - 1), gr = RawValue(image, width, pattern, y, x + 1);
    const int gu = RawValue(image, width, pattern, y - 1, x), gd = RawValue(image, width, pattern, y + 1, x);
    const int pl = RawValue(image, width, pattern, y, x - 2), pr = RawValue(image, width, pattern, y, x + 2);
    const int pu = RawValue(image, width, pattern, y - 2, x), pd = RawValue(image, width, pattern, y + 2, x);
    const int qu = Channel(image[(size_t)(y - 1) * (size_t)width + (size_t)x], n);
    const int qd = Channel(image[(size_t)(y + 1) * (size_t)width + (size_t)x], n);
    const int ql = Channel(image[(size_t)y * (size_t)width + (size_t)(x - 1)], n);
    const int qr = Channel(image[(size_t)y * (size_t)width + (size_t)(x + 1)], n);
    const int eu = ((p - pu) >> 1) + gu, ed = ((p - pd) >> 1) + gd;
    const int el = ((p - pl) >> 1) + gl, er = ((p - pr) >> 1) + gr;
    const double wu = 1.0 / (double)(abs(pu - p) + abs(qu - p) + abs(gu - gd) + 1);
    const double wd = 1.0 / (double)(abs(pd - p) + abs(qd - p) + abs(gu - gd) + 1);
    const double wl = 1.0 / (double)(abs(pl - p) + abs(ql - p) + abs(gl - gr) + 1);
    const double wr = 1.0 / (double)(abs(pr - p) + abs(qr - p) + abs(gl - gr) + 1);
    double sum = (double)eu * wu;
    sum = sum + (double)ed * wd;
    sum = sum + (double)el * wl;
    sum = sum + (double)er * wr;
    double weights = wu + wd;
    weights = weights + wl;
    weights = weights + wr;
    // Truncated as there, a quotient a rounding error short of a whole number taken as it.
    const double mean = sum / weights;
    const int g = (int)(mean + (mean < 0.0 ? -1e-7 : 1e-7));
    const size_t at = (size_t)y * (size_t)width + (size_t)x;
    // Kept within the four greens around, as there.
    image[at].y = (ushort)clamp(Clamp16(g), min(min(gl, gr), min(gu, gd)), max(max(gl, gr), max(gu, gd)));
}
#endif

// Columns one work item of the median's group keeps pending.
#define MEDIAN_COLUMNS_PER_ITEM 32

inline int Median3(int a, int b, int c) { return max(min(a, b), min(max(a, b), c)); }

inline int MultistageMedian(__global const ushort4* image, int width, int height, int plane, int y, int x)
{
    const int c = PlaneValue(image, width, height, plane, y, x);
    const int v = Median3(PlaneValue(image, width, height, plane, y - 1, x), c,
                          PlaneValue(image, width, height, plane, y + 1, x));
    const int h = Median3(PlaneValue(image, width, height, plane, y, x - 1), c,
                          PlaneValue(image, width, height, plane, y, x + 1));
    const int d = Median3(PlaneValue(image, width, height, plane, y - 1, x - 1), c,
                          PlaneValue(image, width, height, plane, y + 1, x + 1));
    const int a = Median3(PlaneValue(image, width, height, plane, y - 1, x + 1), c,
                          PlaneValue(image, width, height, plane, y + 1, x - 1));
    return clamp(c, min(min(v, h), min(d, a)), max(max(v, h), max(d, a)));
}

// The size-3 multistage median. Its results replace the pixels its neighbours read, so the first
// work group alone walks the rows in order and writes each row one row late, once no item reads it
// any more; the other groups end at once. The host sends no image wider than the group can hold.
__kernel void Median(__global ushort4* image, int width, int height, uint pattern)
{
    if (get_group_id(0) != 0 || get_group_id(1) != 0)
        return;
    const int item = get_local_id(0);
    const int items = get_local_size(0);
    ushort4 pending[MEDIAN_COLUMNS_PER_ITEM];
    for (int y = 5; y <= height - 5; ++y) {
        ushort4 fresh[MEDIAN_COLUMNS_PER_ITEM];
        if (y <= height - 6)
            for (int c = 0; c < MEDIAN_COLUMNS_PER_ITEM; ++c) {
                const int x = 5 + item + c * items;
                if (x > width - 6)
                    break;
                const int d0 = MultistageMedian(image, width, height, 0, y, x);
                const int d2 = MultistageMedian(image, width, height, 2, y, x);
                ushort4 pixel = image[(size_t)y * (size_t)width + (size_t)x];
                // The measured colour stays; at red and blue green takes half of what it gives.
                const int n = SiteIndex(pattern, y, x);
                if (n == 0) {
                    const int g = Clamp16(((int)pixel.y + (int)pixel.x + d0 + 1) >> 1);
                    pixel.y = (ushort)g;
                    pixel.z = (ushort)Clamp16(g - d2);
                } else if (n == 2) {
                    const int g = Clamp16(((int)pixel.y + (int)pixel.z + d2 + 1) >> 1);
                    pixel.y = (ushort)g;
                    pixel.x = (ushort)Clamp16(g - d0);
                } else {
                    const int c0 = Clamp16((int)pixel.y - d0);
                    const int c2 = Clamp16((int)pixel.y - d2);
                    pixel.x = (ushort)c0;
                    pixel.z = (ushort)c2;
                    pixel.y = (ushort)Clamp16((c0 + c2 + d0 + d2) >> 1);
                }
                fresh[c] = pixel;
            }
        barrier(CLK_GLOBAL_MEM_FENCE);
        for (int c = 0; c < MEDIAN_COLUMNS_PER_ITEM; ++c) {
            const int x = 5 + item + c * items;
            if (x > width - 6)
                break;
            if (y > 5)
                image[(size_t)(y - 1) * (size_t)width + (size_t)x] = pending[c];
            pending[c] = fresh[c];
        }
        barrier(CLK_GLOBAL_MEM_FENCE);
    }
}

__kernel void InterpolateBorder(__global ushort4* image, int width, int height, uint pattern)
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= width || y >= height)
        return;
    if (!(y < 3 || y >= height - 3 || x < 3 || x >= width - 3))
        return;
    int sum[4] = {0, 0, 0, 0};
    int count[4] = {0, 0, 0, 0};
    for (int yy = max(0, y - 1); yy <= min(height - 1, y + 1); ++yy)
        for (int xx = max(0, x - 1); xx <= min(width - 1, x + 1); ++xx) {
            const int index = SiteIndex(pattern, yy, xx);
            sum[index] += Channel(image[(size_t)yy * (size_t)width + (size_t)xx], index);
            ++count[index];
        }
    const int own = SiteIndex(pattern, y, x);
    const size_t at = (size_t)y * (size_t)width + (size_t)x;
    ushort4 pixel = image[at];
    for (int n = 0; n < 3; ++n)
        if (n != own && count[n] != 0)
            pixel = WithChannel(pixel, n, sum[n] / count[n]);
    image[at] = pixel;
}
