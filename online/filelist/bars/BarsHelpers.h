#pragma once
// Small conversions the online bars share.

#include "platform/base/WinTypes.h"

#include <QColor>
#include <QString>

#include <string>

namespace online_bars {

inline QString Q(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}
inline QColor Colour(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

} // namespace online_bars
