#pragma once
// What the program's visual style asks of a bar: whether it paints its background in a colour of
// the current scheme, and which entry.

#include "platform/base/WinTypes.h"

class IOrquilSchemeBar {
public:
    virtual ~IOrquilSchemeBar() = default;
    virtual BOOL HasSchemeBackground() const = 0;
    /// The scheme colour of the bar's background; (COLORREF)-1 for none.
    virtual COLORREF GetBarSchemeColor() const = 0;
};

inline constexpr COLORREF kNoSchemeColor = static_cast<COLORREF>(-1);
