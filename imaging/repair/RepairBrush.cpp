#include "imaging/repair/RepairBrush.h"

#include <algorithm>

StrokeRects ComputeStrokeRects(const RECT& strokeRect, POINT offset, int width, int height)
{
    StrokeRects r;
    // In 64 bits: a hostile rectangle or offset near the ends of the int range must not wrap.
    long long dl = strokeRect.left, dt = strokeRect.top, dr = strokeRect.right, db = strokeRect.bottom;
    long long sl = dl + offset.x, st = dt + offset.y, sr = dr + offset.x, sb = db + offset.y;
    // A source past the left or top edge moves both left or top edges inward by the same amount.
    if (sl < 0) {
        dl -= sl;
        sl = 0;
    }
    if (st < 0) {
        dt -= st;
        st = 0;
    }
    // So does a destination past the left or top edge: its source moves with it.
    if (dl < 0) {
        sl -= dl;
        dl = 0;
    }
    if (dt < 0) {
        st -= dt;
        dt = 0;
    }
    sr = std::min<long long>(sr, width);
    sb = std::min<long long>(sb, height);
    dr = std::min<long long>(dr, width);
    db = std::min<long long>(db, height);
    // The same size: the wider of the two is shortened on its right or bottom.
    if (dr - dl < sr - sl)
        sr = sl + (dr - dl);
    else if (sr - sl < dr - dl)
        dr = dl + (sr - sl);
    if (db - dt < sb - st)
        sb = st + (db - dt);
    else if (sb - st < db - dt)
        db = dt + (sb - st);
    r.ok = dl < dr && dt < db && sl < sr && st < sb;
    if (!r.ok)
        return r;
    r.destination = RECT{static_cast<LONG>(dl), static_cast<LONG>(dt), static_cast<LONG>(dr), static_cast<LONG>(db)};
    r.source = RECT{static_cast<LONG>(sl), static_cast<LONG>(st), static_cast<LONG>(sr), static_cast<LONG>(sb)};
    return r;
}
