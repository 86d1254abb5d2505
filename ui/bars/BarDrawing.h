#pragma once
// Small conversions the bars share.

#include "platform/base/WinTypes.h"
#include "platform/lang/LanguageBundle.h"

#include <QColor>
#include <QString>

namespace orquil::ui::bars {

inline QColor ToQColor(COLORREF color)
{
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

/// A string of the bundle; empty when it is missing.
inline QString BundleText(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

} // namespace orquil::ui::bars
