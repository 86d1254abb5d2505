/*
 * Keeps a path combo's history in the registry and brings it back. Saving optionally moves the
 * current entry to the top, turns the items into StringOrPIDL records, encodes them and writes one
 * value. Loading reads that value, decodes it completely and resolves each record to a directory
 * entry through the data manager before adding it. Between the two, a shell item's identifier list
 * travels as a byte array in the combo item's data, and an item without such data counts as plain
 * text.
 */
#include "app/ComboHistory.h"

#include "app/IShellDataManager.h"
#include "filemodel/CDirEntry.h"
#include "platform/registry/Registry.h"

#include <QByteArray>
#include <QComboBox>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint8_t kTextRecord = 1;
constexpr std::uint8_t kListRecord = 2;

void PutByte(std::vector<std::byte>& out, std::uint8_t value)
{
    out.push_back(static_cast<std::byte>(value));
}

void PutUInt32(std::vector<std::byte>& out, std::uint32_t value)
{
    // Lowest byte first, whatever the machine's byte order: 258 is written as 2, 1, 0, 0.
    for (int shift = 0; shift < 32; shift += 8)
        PutByte(out, static_cast<std::uint8_t>(value >> shift));
}

// Reads back what PutUInt32 wrote; the caller must have checked that four bytes are present from
// at on.
std::uint32_t GetUInt32(std::span<const std::byte> bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | std::to_integer<std::uint32_t>(bytes[at + i]);
    return value;
}

bool IsZeroPair(std::span<const std::byte> bytes, std::size_t at)
{
    return bytes[at] == std::byte{0} && bytes[at + 1] == std::byte{0};
}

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

// The counterpart of ItemList: a null list gives an invalid QVariant, which ItemList reads back as
// null. The byte array is a deep copy, so the combo does not depend on the caller's list.
QVariant ListData(LPCITEMIDLIST list)
{
    if (!list)
        return {};
    const auto bytes = PidlBytes(list);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

bool SameShellItem(LPCITEMIDLIST a, LPCITEMIDLIST b)
{
    // Two missing lists count as equal, so plain text items can match each other; a text item
    // never matches a shell item.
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
    // Text and list are copied out before the loop, because removing items can shift or delete the
    // selected one.
    UniquePidl list = selected >= 0 ? ItemList(combo, selected) : nullptr;
    // Runs from the end so that a removal does not shift the indices still to be visited.
    for (int i = combo->count() - 1; i >= 0; --i) {
        if (combo->itemText(i).compare(text, Qt::CaseInsensitive) != 0)
            continue;
        // Equal text alone is not enough: two different shell items may show the same name, and
        // both stay.
        if (SameShellItem(ItemList(combo, i).get(), list.get()))
            combo->removeItem(i);
    }
    combo->insertItem(0, text, ListData(list.get()));
    combo->setCurrentIndex(0);
}

} // namespace

std::vector<std::byte> EncodeStringOrPidlRecords(const std::vector<StringOrPIDL>& items)
{
    // Example: the single text "AB" becomes 1, 2 0 0 0, 65 0 66 0, 0 0 and then the closing 0 0,
    // 13 bytes in all. No items give just the closing pair.
    std::vector<std::byte> out;
    for (const StringOrPIDL& item : items) {
        // The list wins over the text: an item with both is stored as a list record and its text
        // is not written.
        if (item.list) {
            const auto bytes = PidlBytes(item.list.get());
            PutByte(out, kListRecord);
            PutUInt32(out, static_cast<std::uint32_t>(bytes.size()));
            out.insert(out.end(), bytes.begin(), bytes.end());
        } else {
            PutByte(out, kTextRecord);
            PutUInt32(out, static_cast<std::uint32_t>(item.text.size()));
            for (const char16_t c : item.text) {
                PutByte(out, static_cast<std::uint8_t>(c));
                PutByte(out, static_cast<std::uint8_t>(c >> 8));
            }
        }
        PutByte(out, 0);
        PutByte(out, 0);
    }
    PutByte(out, 0);
    PutByte(out, 0);
    return out;
}

bool DecodeStringOrPidlRecords(std::span<const std::byte> bytes, std::vector<StringOrPIDL>& items)
{
    // Records gather here first, so a failure halfway leaves the caller's items as they were.
    std::vector<StringOrPIDL> decoded;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto kind = std::to_integer<std::uint8_t>(bytes[at]);
        // The closing zero pair ends the loop here, since 0 is neither kind. Running out of bytes
        // right after a record also ends it successfully, as does empty input.
        if (kind != kTextRecord && kind != kListRecord)
            break;
        // One kind byte and four count bytes must be present before the count is read.
        if (bytes.size() - at < 5)
            return false;
        const std::uint64_t count = GetUInt32(bytes, at + 1);
        // Worked out in 64 bits, because doubling a large 32-bit character count would wrap and
        // slip past the check below.
        const std::uint64_t payload = kind == kTextRecord ? count * 2 : count;
        at += 5;
        // Compared with what is left, including the two closing bytes, before anything is
        // allocated. In the "AB" example the payload is 4, and 4 + 2 fits in the 8 bytes after the
        // header.
        if (payload + 2 > bytes.size() - at)
            return false;
        StringOrPIDL item;
        if (kind == kTextRecord) {
            item.text.resize(count);
            for (std::size_t i = 0; i < count; ++i)
                item.text[i] = static_cast<char16_t>(std::to_integer<std::uint16_t>(bytes[at + 2 * i]) |
                                                     (std::to_integer<std::uint16_t>(bytes[at + 2 * i + 1]) << 8));
        } else {
            item.list = PidlFromBytes(bytes.subspan(at, payload));
            if (!item.list)
                return false;
            item.listSize = static_cast<UINT>(payload);
        }
        at += payload;
        if (!IsZeroPair(bytes, at))
            return false;
        at += 2;
        decoded.push_back(std::move(item));
    }
    items = std::move(decoded);
    return true;
}

BOOL SaveComboHistory(QComboBox* combo, BOOL addCurrent, int maximum, const char16_t* key, const char16_t* valueName)
{
    if (!combo || !key)
        return FALSE;
    // Must come before the items are counted and read, so that the promoted entry is stored first
    // and an old one past the maximum drops out.
    if (addCurrent)
        PromoteCurrent(combo);
    std::vector<StringOrPIDL> items;
    // A negative maximum counts as zero; the value is then still written, as an empty history.
    const int count = std::min(std::max(maximum, 0), combo->count());
    for (int i = 0; i < count; ++i) {
        StringOrPIDL item;
        item.list = ItemList(combo, i);
        item.listSize = GetPidlSize(item.list.get());
        if (!item.list)
            item.text = ToU16(combo->itemText(i));
        items.push_back(std::move(item));
    }
    const std::vector<std::byte> value = EncodeStringOrPidlRecords(items);
    HKEY handle = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr) !=
        ERROR_SUCCESS)
        return FALSE;
    const LONG result = RegSetValueExW(handle, valueName, 0, REG_BINARY, reinterpret_cast<const BYTE*>(value.data()),
                                       static_cast<DWORD>(value.size()));
    RegCloseKey(handle);
    return result == ERROR_SUCCESS;
}

BOOL LoadComboHistory(QComboBox* combo, const char16_t* key, const char16_t* valueName, IShellDataManager* dataManager)
{
    if (!combo || !key || !dataManager)
        return FALSE;
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return FALSE;
    DWORD type = 0;
    DWORD size = 0;
    std::vector<std::byte> value;
    // The first query only asks for the size, the second fetches the data. If the value grew in
    // between, the second one fails and nothing is loaded.
    LONG result = RegQueryValueExW(handle, valueName, nullptr, &type, nullptr, &size);
    if (result == ERROR_SUCCESS) {
        value.resize(size);
        result = RegQueryValueExW(handle, valueName, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size);
        // Trims the buffer if the value became shorter between the two queries.
        value.resize(size);
    }
    RegCloseKey(handle);
    std::vector<StringOrPIDL> items;
    // Decoding finishes before the combo is touched, so a damaged value adds no items.
    if (result != ERROR_SUCCESS || type != REG_BINARY || !DecodeStringOrPidlRecords(value, items))
        return FALSE;
    for (const StringOrPIDL& item : items) {
        const DirEntryRefCountPtr entry =
            item.list ? dataManager->GetEntryFromPidl(item.list.get()) : dataManager->GetEntryFromPath(item.text);
        // Entries that cannot be resolved or no longer exist are left out of the combo, and
        // loading goes on with the next.
        if (!entry || !entry->Exists())
            continue;
        // Items already in the combo stay, as nothing is cleared here. The text shown is the
        // entry's display path, not the stored text.
        combo->addItem(ToQString(entry->GetDisplayPath()), ListData(item.list.get()));
    }
    return TRUE;
}
