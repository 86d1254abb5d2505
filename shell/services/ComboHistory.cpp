/*
 * Keeps a path combo box's history across runs by turning its items into stored records and back.
 * An item's visible text may carry an item-ID list as a byte array in its item data, and that list
 * takes precedence over the text in both directions. Saving can first move the current entry to
 * the top, then writes the leading items. Loading resolves each record through the data manager
 * and appends to what the combo already holds, so a second load adds the entries again.
 */
#include "shell/services/ComboHistory.h"

#include "shell/services/IShellDataManager.h"
#include "filemodel/CDirEntry.h"

#include <QByteArray>
#include <QComboBox>
#include <QString>
#include <QVariant>

#include <algorithm>

namespace {

std::u16string ToU16(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
}
QString ToQString(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

/// The item-ID list an item carries as its data, or null.
UniquePidl ItemList(QComboBox* combo, int index)
{
    const QByteArray bytes = combo->itemData(index).toByteArray();
    if (bytes.isEmpty())
        return nullptr;
    return PidlFromBytes(std::as_bytes(std::span(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
}

QVariant ListData(LPCITEMIDLIST list)
{
    if (!list)
        return {};
    const auto bytes = PidlBytes(list);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

bool SameShellItem(LPCITEMIDLIST a, LPCITEMIDLIST b)
{
    // Two missing lists count as equal, so plain text entries can replace each other.
    if (!a || !b)
        return !a && !b;
    return IsSamePidl(a, b) != 0;
}

void PromoteCurrent(QComboBox* combo)
{
    const int selected = combo->currentIndex();
    const QString text = selected <= 0 ? combo->currentText() : combo->itemText(selected);
    if (text.isEmpty())
        return;
    // Copied out before the loop, which may remove the very item that holds it.
    UniquePidl list = selected >= 0 ? ItemList(combo, selected) : nullptr;
    // Runs backwards so that a removal does not shift the indexes still to be visited.
    for (int i = combo->count() - 1; i >= 0; --i) {
        if (combo->itemText(i).compare(text, Qt::CaseInsensitive) != 0)
            continue;
        if (SameShellItem(ItemList(combo, i).get(), list.get()))
            combo->removeItem(i);
    }
    combo->insertItem(0, text, ListData(list.get()));
    combo->setCurrentIndex(0);
}

} // namespace

BOOL SaveComboHistory(QComboBox* combo, BOOL addCurrent, int maximum, const char16_t* key, const char16_t* valueName)
{
    if (!combo || !key)
        return FALSE;
    if (addCurrent)
        PromoteCurrent(combo);
    std::vector<StringOrPIDL> items;
    // A negative maximum becomes 0 and stores an empty history; maximum 10 with 3 items stores 3.
    const int count = std::min(std::max(maximum, 0), combo->count());
    for (int i = 0; i < count; ++i) {
        StringOrPIDL item;
        item.list = ItemList(combo, i);
        item.listSize = GetPidlSize(item.list.get());
        if (!item.list)
            item.text = ToU16(combo->itemText(i));
        items.push_back(std::move(item));
    }
    return WriteStringOrPidlValue(key, valueName, items) ? TRUE : FALSE;
}

BOOL LoadComboHistory(QComboBox* combo, const char16_t* key, const char16_t* valueName, IShellDataManager* dataManager)
{
    if (!combo || !key || !dataManager)
        return FALSE;
    std::vector<StringOrPIDL> items;
    if (!ReadStringOrPidlValue(key, valueName, items))
        return FALSE;
    for (const StringOrPIDL& item : items) {
        const DirEntryRefCountPtr entry =
            item.list ? dataManager->GetEntryFromPidl(item.list.get()) : dataManager->GetEntryFromPath(item.text);
        if (!entry || !entry->Exists())
            continue;
        // The text is the entry's present display path, and a record without a list stays a text
        // item.
        combo->addItem(ToQString(entry->GetDisplayPath()), ListData(item.list.get()));
    }
    return TRUE;
}
