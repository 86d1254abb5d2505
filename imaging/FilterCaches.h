#pragma once
// Intermediate results that an interactive filter keeps between runs on the same image: a blurred
// copy keyed by the blur radius, a derived grey map keyed by an integer setting, and a per-pixel
// hue, saturation and lightness table. None of them checks which image it was made from: the
// owning filter clears them whenever its input changes.

#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"

#include <array>
#include <cstring>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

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

class CFilterParams;

// The result caches of the texture and effect filters other filters use as layers. Each holds one
// result and the key it was made with; Get hands the held result out while the key matches, and
// otherwise runs the filter again (through the callable it is given) and keeps a non-null result
// with its key. A failed or cancelled run leaves the cache empty.

/// Keyed by one to three ints; kEmpty marks no key.
template <int N> class NumericResultCache {
public:
    static constexpr int kEmpty = -99999;
    using Key = std::array<int, N>;

    NumericResultCache() { m_key.fill(kEmpty); }
    NumericResultCache(const NumericResultCache&) = delete;
    NumericResultCache& operator=(const NumericResultCache&) = delete;

    template <class Make> CDIBPtr Get(const Key& key, Make make)
    {
        if (m_result.IsValid() && m_key == key)
            return m_result;
        Free();
        CDIBPtr made = make();
        if (made.IsValid()) {
            m_result = made;
            m_key = key;
        }
        return m_result;
    }
    void Free()
    {
        m_result = CDIBPtr();
        m_key.fill(kEmpty);
    }
    bool IsEmpty() const { return !m_result.IsValid(); }

private:
    CDIBPtr m_result;
    Key m_key;
};

namespace orquil::imaging {

/// Two settings equal bit for bit: floating-point ones by their bytes (0.0 and -0.0 differ, a NaN
/// equals the same NaN), everything else by its own equality (pointers by address).
template <class T> bool SameBits(const T& a, const T& b)
{
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_floating_point_v<V>)
        return std::memcmp(&a, &b, sizeof(V)) == 0;
    else
        return a == b;
}

template <class Tuple, std::size_t... I> bool SameBitsOfTuples(const Tuple& a, const Tuple& b, std::index_sequence<I...>)
{
    return (SameBits(std::get<I>(a), std::get<I>(b)) && ...);
}

/// Every own setting of two blocks of one class equal bit for bit; the base part is ignored.
template <class Params> bool SameBlockSettings(const Params& a, const Params& b)
{
    const auto ta = Params::Members(a);
    const auto tb = Params::Members(b);
    return SameBitsOfTuples(ta, tb, std::make_index_sequence<std::tuple_size_v<decltype(ta)>>{});
}

} // namespace orquil::imaging

/// Keyed by a copy of the whole parameter block; Free keeps the copy (it counts only with a result).
class BlockResultCache {
public:
    BlockResultCache() = default;
    BlockResultCache(const BlockResultCache&) = delete;
    BlockResultCache& operator=(const BlockResultCache&) = delete;

    template <class Params, class Make> CDIBPtr Get(const Params& block, Make make)
    {
        const auto* stored = dynamic_cast<const Params*>(m_block.get());
        if (m_result.IsValid() && stored && orquil::imaging::SameBlockSettings(*stored, block))
            return m_result;
        m_result = CDIBPtr();
        CDIBPtr made = make();
        if (made.IsValid()) {
            auto copy = std::make_unique<Params>(block);
            copy->outputDIB = CDIBPtr(); // the key holds no buffer
            copy->progress = nullptr;
            copy->progressUser = nullptr;
            m_block = std::move(copy);
            m_result = made;
        }
        return m_result;
    }
    void Free() { m_result = CDIBPtr(); }
    bool IsEmpty() const { return !m_result.IsValid(); }

private:
    CDIBPtr m_result;
    std::unique_ptr<CFilterParams> m_block;
};

/// Valid for as long as it holds a result.
class UnkeyedResultCache {
public:
    UnkeyedResultCache() = default;
    UnkeyedResultCache(const UnkeyedResultCache&) = delete;
    UnkeyedResultCache& operator=(const UnkeyedResultCache&) = delete;

    template <class Make> CDIBPtr Get(Make make)
    {
        if (!m_result.IsValid())
            m_result = make();
        return m_result;
    }
    void Free() { m_result = CDIBPtr(); }
    bool IsEmpty() const { return !m_result.IsValid(); }

private:
    CDIBPtr m_result;
};
