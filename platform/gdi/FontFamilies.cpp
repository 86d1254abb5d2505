/*
 * Cuts a trailing bracketed suffix from each font family name and keeps only the first of equal
 * results, so variants from two foundries become one entry.
 */
#include "platform/gdi/FontFamilies.h"

#include <QFontDatabase>
#include <QSet>

namespace orquil::gdi {

QStringList UserFontFamilies(const QStringList& families)
{
    QStringList names;
    QSet<QString> seen;
    for (QString family : families) {
        // The database's form is "Family [Foundry]", the bracket last.
        const qsizetype open = family.lastIndexOf(QLatin1String(" ["));
        // An index above 0 leaves a name that is only a bracket, such as " [X]", whole instead of
        // emptying it.
        if (open > 0 && family.endsWith(QLatin1Char(']')))
            family.truncate(open);
        if (!family.isEmpty() && !seen.contains(family)) {
            seen.insert(family);
            names.push_back(family);
        }
    }
    return names;
}

QStringList InstalledFontFamilies()
{
    return UserFontFamilies(QFontDatabase::families());
}

} // namespace orquil::gdi
