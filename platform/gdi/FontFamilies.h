#pragma once
// The font families as a user names them. The font database tells families of one name from
// different foundries apart with a " [foundry]" suffix ("C059 [UKWN]"); a face list shows and
// stores the family's own name, which the font system resolves to the best of them.

#include <QStringList>

namespace orquil::gdi {

/// The families without the foundry suffix, each name once, in the order given.
QStringList UserFontFamilies(const QStringList& families);
/// The installed families, as UserFontFamilies gives them.
QStringList InstalledFontFamilies();

} // namespace orquil::gdi
