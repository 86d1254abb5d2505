#pragma once
// Intermediate results that an interactive filter keeps between runs on the same image: a blurred
// copy keyed by the blur radius, a derived grey map keyed by an integer setting, and a per-pixel
// hue, saturation and lightness table. None of them checks which image it was made from: the
// owning filter clears them whenever its input changes.

#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"

#include <memory>

class CachedBlur {
public:
    static constexpr float kEmpty = -99999.0f;

    CachedBlur() = default;
    ~CachedBlur();
    CachedBlur(const CachedBlur&) = delete;
    CachedBlur& operator=(const CachedBlur&) = delete;

    /// Releases the buffer and marks the cache empty.
    void Clear();
    /// The source blurred with this radius: the held buffer when it was made with a radius within
    /// 0.00001, else a new Gaussian blur (integerKernel selects the integer tent; the progress runs
    /// over rangeStart .. rangeEnd of a longer task). Null when the blur fails; the cache is then empty.
    CDIBPtr GetBlurred(const CDIBPtr& source, float radius, int integerKernel, ImagingProgress progress, void* user,
                       double rangeStart = 0.0, double rangeEnd = 1.0);
    /// True when a buffer is held and its radius is within 0.00001 of this one.
    bool IsCachedFor(float radius) const;
    float GetRadius() const { return m_radius; }

private:
    CDIBPtr m_blurred;
    float m_radius = kEmpty;
};

class CachedGreyMap {
public:
    static constexpr int kEmpty = -99999;

    CachedGreyMap() = default;
    ~CachedGreyMap();
    CachedGreyMap(const CachedGreyMap&) = delete;
    CachedGreyMap& operator=(const CachedGreyMap&) = delete;

    /// Releases the buffer; the key becomes kEmpty.
    void Clear();
    /// Holds a map made with this setting (a null map leaves the cache empty).
    void Store(const CDIBPtr& map, int setting);
    /// The held map, or null.
    const CDIBPtr& Get() const { return m_map; }
    /// True when a map is held and was made with this setting.
    bool IsCachedFor(int setting) const { return m_map.IsValid() && m_setting == setting; }
    int GetSetting() const { return m_setting; }

private:
    CDIBPtr m_map;
    int m_setting = kEmpty;
};

/// One entry of the pixel HSL table: hue in turns (0..1, -1 for grey), saturation and lightness 0..1.
struct PixelHSL {
    float hue;
    float saturation;
    float lightness;
};
static_assert(sizeof(PixelHSL) == 12);

/// width x height entries, rows in the buffer's memory order; null until built.
using PixelHSLTable = std::unique_ptr<PixelHSL[]>;

/// The table of a 24 or 64-bit source, built into the slot on first use (rows in parallel; the
/// calling thread reports (user, rows done, height), and a zero answer stops the build). A slot that
/// already holds a table is returned as it is. Null, with the slot left empty, for another format, a
/// table that cannot be allocated or a cancel.
PixelHSL* GetPixelHSL(PixelHSLTable& slot, const CDIBPtr& source, ImagingProgress progress, void* user);
/// Frees the table a slot holds; the slot becomes empty.
void FreePixelHSL(PixelHSLTable& slot);
