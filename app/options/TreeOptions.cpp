/*
 * Three sibling option groups of the same shape: each hands its key path to the base class, then
 * calls Load from its constructor body.
 */
#include "app/options/TreeOptions.h"

#include <utility>

CBurnBasketOptions::CBurnBasketOptions(std::u16string keyPath)
    : COptionsTemplate(std::move(keyPath))
{
    // A virtual call made during construction resolves to this class's own Load, so an override in
    // a further derived class would not run here.
    Load();
}

CBurnBasketOptions::~CBurnBasketOptions() = default;

void CBurnBasketOptions::Load() {}

void CBurnBasketOptions::Save() {}

void CBurnBasketOptions::SetDefaults() {}

CCalendarViewOptions::CCalendarViewOptions(std::u16string keyPath)
    : COptionsTemplate(std::move(keyPath))
{
    Load();
}

CCalendarViewOptions::~CCalendarViewOptions() = default;

void CCalendarViewOptions::Load() {}

void CCalendarViewOptions::Save() {}

void CCalendarViewOptions::SetDefaults() {}

CCategoryTreeOptions::CCategoryTreeOptions(std::u16string keyPath)
    : COptionsTemplate(std::move(keyPath))
{
    Load();
}

CCategoryTreeOptions::~CCategoryTreeOptions() = default;

void CCategoryTreeOptions::Load() {}

void CCategoryTreeOptions::Save() {}

void CCategoryTreeOptions::SetDefaults() {}
