/*
 * Answers questions about plug-in commands by linear search through the public vectors and arrays,
 * and holds the process-wide table of known extension rows.
 */
#include "ui/bars/CPlugInCommandList.h"

#include <QString>

#include <algorithm>

namespace {

QString FileNamePart(const std::u16string& path)
{
    const QString text = QString::fromStdU16String(path);
    // A search without a hit gives -1, so a path with no separator is returned whole. For
    // "a\b/c.dll" the hits are 3 and 1, and the text from 4 on, "c.dll", is returned.
    const qsizetype slash = std::max(text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\')));
    return text.mid(slash + 1);
}

std::vector<KnownCommandExtensionRow>& KnownRows()
{
    static std::vector<KnownCommandExtensionRow> rows;
    return rows;
}

} // namespace

bool CPlugInCommandList::HasPlugIn(std::u16string_view fileName, int kind) const
{
    const QString wanted = QString::fromUtf16(fileName.data(), static_cast<qsizetype>(fileName.size()));
    for (const PlugInCommandItem& item : items) {
        if (item.kind == kind && FileNamePart(item.path).compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

int CPlugInCommandList::GetMenuPosition(int logicalMenu) const
{
    if (logicalMenu < 0 || logicalMenu >= static_cast<int>(menuPositions.size()))
        return -1;
    return menuPositions[static_cast<std::size_t>(logicalMenu)];
}

const PlugInCommandItem* CPlugInCommandList::FindCommand(int commandId) const
{
    for (const PlugInCommandItem& item : items) {
        if (item.commandId == commandId)
            return &item;
    }
    return nullptr;
}

void SetKnownCommandExtensionRows(std::vector<KnownCommandExtensionRow> rows)
{
    // Replaces the whole table. References handed out by the getter stay valid and show the new
    // rows, but iterators into the old ones do not.
    KnownRows() = std::move(rows);
}

const std::vector<KnownCommandExtensionRow>& GetKnownCommandExtensionRows()
{
    return KnownRows();
}
