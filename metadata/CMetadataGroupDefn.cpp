/*
 * Sorts numeric metadata values into named classes. MetadataValue::IsInGroupDefn reads the value
 * in the form the definition's value kind asks for, and InRange compares it with the limits that
 * the range kind uses. The store's constructor builds the lists of classes by tag, and Get creates
 * the store on demand between InitLock and DeleteLock. One mutex guards the ready flag and the
 * store, but the pointers handed out are used after it is released, so they must not be kept
 * across Release or DeleteLock.
 */
#include "metadata/CMetadataGroupDefn.h"

#include "metadata/MetadataValue.h"
#include "platform/lang/LanguageBundle.h"

#include <mutex>

CMetadataGroupDefn::CMetadataGroupDefn(std::uint32_t nameId, std::int32_t lower, std::int32_t upper)
    : m_valueKind(kGroupValueInteger), m_name(orquil::lang::LoadString(nameId)), m_integerLower(lower),
      m_integerUpper(upper), m_rangeKind(kGroupRangeBetween)
{
}

// The type of the third argument tells this from the constructor above: a plain int there would be
// an upper limit. Just the bound is set, so the range kind must be one that reads it; with
// kGroupRangeBetween both limits would be 0 and nothing but 0 would match.
CMetadataGroupDefn::CMetadataGroupDefn(std::uint32_t nameId, std::int32_t bound, GroupDefnRangeKind rangeKind)
    : m_valueKind(kGroupValueInteger), m_name(orquil::lang::LoadString(nameId)), m_integerBound(bound),
      m_rangeKind(rangeKind)
{
}

CMetadataGroupDefn::CMetadataGroupDefn(std::uint32_t nameId, GroupDefnValueKind valueKind, double lower, double upper,
                                       GroupDefnRangeKind rangeKind)
    : m_valueKind(valueKind), m_name(orquil::lang::LoadString(nameId)), m_doubleLower(lower), m_doubleUpper(upper),
      m_rangeKind(rangeKind)
{
}

CMetadataGroupDefn::CMetadataGroupDefn(std::uint32_t nameId, GroupDefnValueKind valueKind, double bound,
                                       GroupDefnRangeKind rangeKind)
    : m_valueKind(valueKind), m_name(orquil::lang::LoadString(nameId)), m_doubleBound(bound), m_rangeKind(rangeKind)
{
}

namespace {

// Limits that the range kind does not use are ignored, whatever they hold. A NaN fails these
// comparisons and so is in no class.
template <typename T>
bool InRange(std::int32_t rangeKind, T v, T lower, T upper, T bound)
{
    switch (rangeKind) {
    case kGroupRangeBetween:
        return lower <= v && v <= upper;
    case kGroupRangeAtLeast:
        return v >= bound;
    case kGroupRangeAtMost:
        return v <= bound;
    case kGroupRangeUpTo:
        // Half open, so a shared limit belongs to the class above: 512000.0 is outside 307200 to
        // 512000 and inside 512000 to 1024000.
        return lower <= v && v < upper;
    case kGroupRangeBelow:
        return v < bound;
    default:
        return false;
    }
}

} // namespace

bool CMetadataGroupDefn::ContainsInteger(std::int64_t v) const
{
    // The template argument is spelled out because v has 64 bits and the limits 32, so T could not
    // be deduced.
    return InRange<std::int64_t>(m_rangeKind, v, m_integerLower, m_integerUpper, m_integerBound);
}

bool CMetadataGroupDefn::ContainsDouble(double v) const
{
    return InRange(m_rangeKind, v, m_doubleLower, m_doubleUpper, m_doubleBound);
}

bool MetadataValue::IsInGroupDefn(const CMetadataGroupDefn& definition) const
{
    switch (definition.GetValueKind()) {
    case kGroupValueInteger: {
        std::int32_t value = 0;
        return GetInt(value) && definition.ContainsInteger(value);
    }
    case kGroupValueDouble: {
        double value = 0;
        return GetDouble(value) && definition.ContainsDouble(value);
    }
    case kGroupValueRational: {
        double value = 0;
        // A value without a rational is in no class here, even if GetDouble could read it.
        return HasRational() && GetDouble(value) && definition.ContainsDouble(value);
    }
    default:
        return false;
    }
}

bool MetadataValue::MatchesRange(const CMetadataGroupDefn& range) const
{
    return IsInGroupDefn(range);
}

namespace {

struct GroupDefnStoreState {
    std::mutex lock;
    bool ready = false;
    std::unique_ptr<CMetadataGroupDefnStore> store;
};

GroupDefnStoreState& StoreState()
{
    // A function-local static is initialised once even when several threads call, so the mutex
    // exists before anyone locks it.
    static GroupDefnStoreState state;
    return state;
}

/// Classes from their lower bounds, listed in ascending or descending order: each runs up to the
/// lower bound of the class above it, the lowest is open below and the highest open above.
MetadataGroupDefnList ContiguousClasses(GroupDefnValueKind kind, bool descending,
                                        std::initializer_list<std::pair<std::uint32_t, double>> classes)
{
    MetadataGroupDefnList list;
    const auto* items = classes.begin();
    const int count = static_cast<int>(classes.size());
    const int step = descending ? -1 : 1;
    for (int i = 0; i < count; ++i) {
        const auto [nameId, lower] = items[i];
        // Index of the class with the next higher bound: the following item when ascending, the
        // one before when descending.
        const int above = i + step;
        const bool highest = above < 0 || above >= count;
        const bool lowest = descending ? i == count - 1 : i == 0;
        // The lowest class does not use its own bound: for tag 96 the first class holds whatever
        // is below 34.0, so 0.5 falls in it despite the 1.0 written there.
        if (highest)
            list.push_back(std::make_unique<CMetadataGroupDefn>(nameId, kind, lower, kGroupRangeAtLeast));
        else if (lowest)
            list.push_back(std::make_unique<CMetadataGroupDefn>(nameId, kind, items[above].second, kGroupRangeBelow));
        else
            list.push_back(std::make_unique<CMetadataGroupDefn>(nameId, kind, lower, items[above].second, kGroupRangeUpTo));
    }
    return list;
}

} // namespace

CMetadataGroupDefnStore::CMetadataGroupDefnStore()
{
    // The position in this list becomes the group value in CMetadataGrouper, so the order of the
    // rows matters.
    m_lists[8] = ContiguousClasses(kGroupValueDouble, false, {{17243, 0.0},
                                                      {17244, 307200.0},
                                                      {17218, 512000.0},
                                                      {17219, 1024000.0},
                                                      {17220, 2048000.0},
                                                      {17245, 4096000.0},
                                                      {17221, 8192000.0}});
    m_lists[96] = ContiguousClasses(kGroupValueDouble, false, {{17238, 1.0}, {17239, 34.0}, {17240, 67.0}});

    // Whole numbers with both ends included, so a class must start one above the end of the class
    // before: 149 is in the second, 150 in the third.
    auto& iso = m_lists[74];
    iso.push_back(std::make_unique<CMetadataGroupDefn>(17227, 74, kGroupRangeAtMost));
    iso.push_back(std::make_unique<CMetadataGroupDefn>(17228, 75, 149));
    iso.push_back(std::make_unique<CMetadataGroupDefn>(17235, 150, 299));
    iso.push_back(std::make_unique<CMetadataGroupDefn>(17236, 300, 599));
    iso.push_back(std::make_unique<CMetadataGroupDefn>(17237, 600, 1199));
    iso.push_back(std::make_unique<CMetadataGroupDefn>(17241, 1200, 2399));
    iso.push_back(std::make_unique<CMetadataGroupDefn>(17242, 2400, kGroupRangeAtLeast));

    // 30.0 is below 30.0001, so it falls in the second class, 21.5 to 30.0001, and not in the open
    // top one.
    m_lists[70] = ContiguousClasses(kGroupValueRational, true,
                                    {{17257, 30.0001},   {17258, 21.5},     {17259, 11.5},      {17260, 6.0},
                                     {17261, 3.0},       {17262, 1.5},      {17263, 0.75},      {17264, 0.375},
                                     {17265, 0.1875},    {17266, 0.09583},  {17267, 0.05},      {17268, 0.025},
                                     {17269, 0.0124},    {17270, 0.006},    {17271, 0.003},     {17272, 0.0015},
                                     {17273, 0.00075},   {17274, 0.000375}, {17275, 0.0001875}, {17276, 0.00012}});
    m_lists[71] = ContiguousClasses(kGroupValueRational, false,
                                   {{17277, 0.5},  {17278, 1.2},  {17279, 1.6},  {17280, 2.4},  {17281, 3.4},
                                    {17282, 4.8},  {17283, 6.8},  {17284, 9.5},  {17285, 13.5}, {17286, 19.0},
                                    {17287, 27.0}, {17288, 38.5}, {17289, 48.0}});
}

const MetadataGroupDefnList* CMetadataGroupDefnStore::FindDefinitions(METADATA_TAG tag) const
{
    auto it = m_lists.find(tag);
    return it == m_lists.end() ? nullptr : &it->second;
}

void CMetadataGroupDefnStore::InitLock()
{
    std::lock_guard guard(StoreState().lock);
    StoreState().ready = true;
}

// Clearing ready under the same lock as the store keeps a later Get from building it again.
void CMetadataGroupDefnStore::DeleteLock()
{
    std::lock_guard guard(StoreState().lock);
    StoreState().ready = false;
    StoreState().store.reset();
}

CMetadataGroupDefnStore* CMetadataGroupDefnStore::Get()
{
    auto& state = StoreState();
    std::lock_guard guard(state.lock);
    if (!state.ready)
        return nullptr;
    if (!state.store)
        state.store.reset(new CMetadataGroupDefnStore());
    return state.store.get();
}

// ready stays set, so the next Get builds a new store and loads the class names afresh.
void CMetadataGroupDefnStore::Release()
{
    std::lock_guard guard(StoreState().lock);
    StoreState().store.reset();
}
