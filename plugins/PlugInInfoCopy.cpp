/*
 * Copies a plug-in's information record into memory the host owns, and moves such copies to and
 * from the chunks of the information cache record. CopyFrom takes the plug-in's live record,
 * ReadChunks rebuilds the same state from cached bytes, and AppendChunks writes the head first and
 * then one chunk per item, so writer and reader must agree on the field order. A head is first
 * taken whole, pointer included; only the last step of a successful fill aims that pointer at the
 * owned array. After a false return a copy may be partly filled and is not to be read.
 */
#include "plugins/PlugInInfoCopy.h"

#include "plugins/InfoCacheRecord.h"

#include "core/ByteReaderWriter.h"

#include <cstring>

namespace {

/// The bytes of a list up to and including its empty terminating string; none when the list
/// does not end within the bound.
bool ListBlock(const char* list, std::string& block)
{
    block.clear();
    // A null list gives the same one-byte block as an empty list, so a kept extension list is
    // never null.
    if (list == nullptr) {
        block.push_back('\0');
        return true;
    }
    for (std::size_t i = 0; i < kMaxPlugInListBytes; ++i) {
        block.push_back(list[i]);
        // A zero at the very start, or one right after another zero, is the empty string that ends
        // the list: "jpg\0jpe\0\0" gives a block of 9 bytes.
        if (list[i] == '\0' && (i == 0 || list[i - 1] == '\0'))
            return true;
    }
    return false;
}

bool BoundedText(const char* text, std::string& out)
{
    out.clear();
    if (text == nullptr)
        return true;
    // strnlen returns the bound itself when it meets no zero, so the longest text accepted is one
    // byte shorter than the bound, 16383 bytes. A null text passes as an empty one.
    const std::size_t length = strnlen(text, kMaxPlugInListBytes);
    if (length == kMaxPlugInListBytes)
        return false;
    out.assign(text, length);
    return true;
}

/// The item count of a head read from a record, checked against the bytes that follow: each
/// item is at least its 2-byte chunk length, so a larger count cannot be true.
bool PlausibleCount(std::int32_t count, const CByteReader& reader)
{
    // The sign is tested before the cast, and the doubling is done in 64 bits so that a huge count
    // cannot wrap to a small one. With 10 bytes left, 5 items pass and 6 do not.
    return count >= 0 && static_cast<std::uint64_t>(count) * 2 <= reader.GetRemaining();
}

} // namespace

// The list must end with an empty string, as the blocks made by ListBlock and ReadChunks do;
// nothing else stops the walk. Null gives no extensions.
std::vector<std::string> SplitExtensionList(const char* list)
{
    std::vector<std::string> extensions;
    if (list == nullptr)
        return extensions;
    while (*list != '\0') {
        extensions.emplace_back(list);
        // Steps over the text and its zero to the start of the next string, or to the empty one
        // that ends the loop.
        list += extensions.back().size() + 1;
    }
    return extensions;
}

std::string FieldText(const char* field, std::size_t size)
{
    // A field filled to its last byte has no terminating zero; strnlen then stops at the field's
    // size.
    return std::string(field, strnlen(field, size));
}

// The length counts the terminating zeros, as the bytes are copied blindly. The returned pointer
// stays good while m_texts grows: growth moves the owning pointers, not the arrays they own.
const char* FormatInfoCopy::Keep(const char* text, std::size_t length)
{
    auto copy = std::make_unique<char[]>(length);
    std::memcpy(copy.get(), text, length);
    m_texts.push_back(std::move(copy));
    return m_texts.back().get();
}

void FormatInfoCopy::AddFormat(const IDP_FormatInfo& format, const std::string& extensionBlock,
                               const std::string& text80, bool emptyAsNull)
{
    IDP_FormatInfoS kept{};
    kept.info = format;
    // The record copied above still points into the plug-in's memory; both text pointers are
    // replaced here before the entry is stored.
    kept.info.extensions = Keep(extensionBlock.data(), extensionBlock.size());
    kept.info.text80 = emptyAsNull && text80.empty() ? nullptr : Keep(text80.c_str(), text80.size() + 1);
    m_formats.push_back(kept);
}

// Must run after the last AddFormat, because a growing m_formats would move the array the head
// points to. SetKinds may still follow, since it changes an entry in place.
void FormatInfoCopy::Publish()
{
    m_head.itemCount = static_cast<std::int32_t>(m_formats.size());
    if (m_withKinds) {
        // With kinds the array consists of 104-byte IDP_FormatInfoS entries; without them readers
        // expect the plain records back to back, so those are gathered in an array of their own.
        m_head.items = m_formats.empty() ? nullptr : m_formats.data();
        return;
    }
    m_plainFormats.clear();
    for (const IDP_FormatInfoS& format : m_formats)
        m_plainFormats.push_back(format.info);
    m_head.items = m_plainFormats.empty() ? nullptr : m_plainFormats.data();
}

bool FormatInfoCopy::CopyFrom(const PlugInInfo& info)
{
    // No items with a null pointer is a valid record; a positive count with a null pointer is not.
    if (info.itemCount < 0 || (info.itemCount > 0 && info.items == nullptr))
        return false;
    m_head = info;
    const auto* formats = static_cast<const IDP_FormatInfo*>(info.items);
    std::string block;
    std::string text;
    for (std::int32_t i = 0; i < info.itemCount; ++i) {
        if (!ListBlock(formats[i].extensions, block) || !BoundedText(formats[i].text80, text))
            return false;
        AddFormat(formats[i], block, text, false);
    }
    Publish();
    return true;
}

void FormatInfoCopy::SetKinds(std::size_t format, const GUID* kinds, std::int32_t count)
{
    // An unknown format, a null array or a count of zero or less leaves the format as it was,
    // without kinds if none were set before.
    if (format >= m_formats.size() || kinds == nullptr || count <= 0)
        return;
    auto copy = std::make_unique<GUID[]>(static_cast<std::size_t>(count));
    std::memcpy(static_cast<void*>(copy.get()), kinds, sizeof(GUID) * static_cast<std::size_t>(count));
    m_formats[format].kinds = copy.get();
    m_formats[format].kindCount = count;
    m_kinds.push_back(std::move(copy));
}

bool FormatInfoCopy::AppendChunks(CByteWriter& writer) const
{
    if (!AppendChunk(writer, &m_head, kPlugInInfoHeadSize))
        return false;
    for (const IDP_FormatInfoS& format : m_formats) {
        CByteWriter item(256);
        const IDP_FormatInfo& f = format.info;
        std::string block;
        // The result needs no check: AddFormat stored this list from a complete block, so its end
        // is found within the same bound.
        ListBlock(f.extensions, block);
        // The fields are written one by one, with the list and the text in place of their
        // pointers. ReadChunks reads them in exactly this order, so a change here needs the same
        // change there.
        const bool written = item.WriteValue(f.flags) && item.WriteValue(f.formatId) &&
                             item.Write(f.description, sizeof f.description) &&
                             item.Write(f.shortName, sizeof f.shortName) &&
                             item.Write(block.data(), static_cast<std::uint32_t>(block.size())) &&
                             item.Write(f.shortText2, sizeof f.shortText2) && item.WriteValue(f.color) &&
                             item.WriteValue(f.value76) && item.WriteString(f.text80 != nullptr ? f.text80 : "");
        if (!written)
            return false;
        if (m_withKinds) {
            // The count is written even when it is zero, because the reader expects one for each
            // format when the copy has kinds.
            const std::int32_t count = format.kinds != nullptr ? format.kindCount : 0;
            if (!item.WriteValue(count) ||
                (count > 0 && !item.Write(format.kinds, static_cast<std::uint32_t>(count) * sizeof(GUID))))
                return false;
        }
        if (!AppendChunk(writer, item.GetData(), item.GetSize()))
            return false;
    }
    return true;
}

bool FormatInfoCopy::ReadChunks(CByteReader& reader)
{
    m_formats.clear();
    m_texts.clear();
    m_kinds.clear();
    if (!ReadChunk(reader, &m_head, sizeof m_head))
        return false;
    // A pointer value from the cache means nothing in this process; it stays null until Publish
    // sets it.
    m_head.items = nullptr;
    if (!PlausibleCount(m_head.itemCount, reader))
        return false;
    for (std::int32_t i = 0; i < m_head.itemCount; ++i) {
        const int length = PeekChunkLength(reader);
        // Peeking leaves the 2-byte length in place, so it is skipped by hand before the item's
        // bytes are read.
        if (length < 0 || !reader.Skip(2))
            return false;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
        if (!reader.Read(bytes.data(), static_cast<std::uint32_t>(length)))
            return false;
        // A reader of its own keeps a damaged item from reading on into the next chunk.
        CByteReader item(bytes.data(), static_cast<std::uint32_t>(length));
        IDP_FormatInfo format{};
        std::string block(1, '\0');
        std::string text80;
        std::int32_t kindCount = 0;
        std::vector<GUID> kinds;
        bool ok = item.ReadValue(format.flags) && item.ReadValue(format.formatId) &&
                  item.Read(format.description, sizeof format.description) &&
                  item.Read(format.shortName, sizeof format.shortName);
        if (ok) {
            // A list that does not end inside its chunk reads as an empty list.
            if (auto list = item.ReadMultiString()) {
                block.clear();
                for (const std::string& extension : *list)
                    block.append(extension).push_back('\0');
                // Restores the closing empty string, so the block has the form ListBlock produces.
                block.push_back('\0');
                ok = item.Read(format.shortText2, sizeof format.shortText2) && item.ReadValue(format.color) &&
                     item.ReadValue(format.value76);
                if (ok) {
                    auto text = item.ReadString();
                    ok = text.has_value();
                    if (ok)
                        text80 = *text;
                }
                if (ok && m_withKinds) {
                    // The count is held against the bytes left before anything is allocated. At 16
                    // bytes a GUID, 40 remaining bytes allow 2 kinds but not 3.
                    ok = item.ReadValue(kindCount) && kindCount >= 0 &&
                         static_cast<std::uint64_t>(kindCount) * sizeof(GUID) <= item.GetRemaining();
                    if (ok && kindCount > 0) {
                        kinds.resize(static_cast<std::size_t>(kindCount));
                        ok = item.Read(kinds.data(), static_cast<std::uint32_t>(kindCount) * sizeof(GUID));
                    }
                }
            }
        }
        if (!ok)
            return false;
        AddFormat(format, block, text80, true);
        // Addresses the format just added by its index, so it has to come after AddFormat.
        if (!kinds.empty())
            SetKinds(m_formats.size() - 1, kinds.data(), kindCount);
    }
    Publish();
    return true;
}

template <class Item> bool FlatInfoCopy<Item>::CopyFrom(const PlugInInfo& info)
{
    if (info.itemCount < 0 || (info.itemCount > 0 && info.items == nullptr))
        return false;
    m_head = info;
    const auto* items = static_cast<const Item*>(info.items);
    m_items.assign(items, items + info.itemCount);
    m_head.items = m_items.empty() ? nullptr : m_items.data();
    return true;
}

// A command whose first byte has bit 0 clear carries only its first 236 bytes.
template <> bool FlatInfoCopy<CXP_CommandInfo>::CopyFrom(const PlugInInfo& info)
{
    if (info.itemCount < 0 || (info.itemCount > 0 && info.items == nullptr))
        return false;
    m_head = info;
    const auto* bytes = static_cast<const std::uint8_t*>(info.items);
    // All records start zeroed, so the tail of a short command reads as zeros and not as whatever
    // the plug-in's memory held there.
    m_items.assign(static_cast<std::size_t>(info.itemCount), CXP_CommandInfo{});
    for (std::int32_t i = 0; i < info.itemCount; ++i) {
        // Short commands still take a full slot in the plug-in's array; only the number of bytes
        // copied from the slot differs.
        const std::uint8_t* command = bytes + static_cast<std::size_t>(i) * sizeof(CXP_CommandInfo);
        const std::size_t length = (command[0] & 1) ? sizeof(CXP_CommandInfo) : kCommandInfoShortSize;
        std::memcpy(m_items[static_cast<std::size_t>(i)].bytes, command, length);
    }
    m_head.items = m_items.empty() ? nullptr : m_items.data();
    return true;
}

template <class Item> bool FlatInfoCopy<Item>::AppendChunks(CByteWriter& writer) const
{
    if (!AppendChunk(writer, &m_head, kPlugInInfoHeadSize))
        return false;
    for (const Item& item : m_items) {
        if (!AppendChunk(writer, &item, sizeof item))
            return false;
    }
    return true;
}

template <class Item> bool FlatInfoCopy<Item>::ReadChunks(CByteReader& reader)
{
    m_items.clear();
    if (!ReadChunk(reader, &m_head, sizeof m_head))
        return false;
    m_head.items = nullptr;
    if (!PlausibleCount(m_head.itemCount, reader))
        return false;
    m_items.assign(static_cast<std::size_t>(m_head.itemCount), Item{});
    for (Item& item : m_items) {
        if (!ReadChunk(reader, &item, sizeof item))
            return false;
    }
    m_head.items = m_items.empty() ? nullptr : m_items.data();
    return true;
}

// The member templates are defined in this file, so a new item type needs its own line here to
// link. The CopyFrom specialization for commands has to stay above its instantiation.
template class FlatInfoCopy<IEP_FormatInfo>;
template class FlatInfoCopy<DCP_DeviceInfo>;
template class FlatInfoCopy<CXP_CommandInfo>;

// Rebuilds the pointer array from scratch and must run after the last pane is added, since the
// head points into m_pointers.
void PaneInfoCopy::Publish()
{
    m_pointers.clear();
    for (const auto& pane : m_panes)
        m_pointers.push_back(pane.data());
    m_head.paneCount = static_cast<std::int32_t>(m_panes.size());
    m_head.panes = m_pointers.empty() ? nullptr : m_pointers.data();
}

bool PaneInfoCopy::CopyFrom(const PXP_PlugInInfo& info)
{
    if (info.paneCount < 0 || (info.paneCount > 0 && info.panes == nullptr))
        return false;
    m_head = info;
    m_panes.clear();
    for (std::int32_t i = 0; i < info.paneCount; ++i) {
        const void* pane = info.panes[i];
        if (pane == nullptr)
            return false;
        std::uint32_t size = 0;
        // The first 4 bytes of a pane hold its total size, these 4 included. They are copied out,
        // which makes no demand on the pane's alignment.
        std::memcpy(&size, pane, 4);
        // The cache keeps a pane's size in 16 bits.
        if (size < 4 || size > 0xFFFF)
            return false;
        const auto* bytes = static_cast<const std::uint8_t*>(pane);
        m_panes.emplace_back(bytes, bytes + size);
    }
    Publish();
    return true;
}

bool PaneInfoCopy::AppendChunks(CByteWriter& writer) const
{
    if (!AppendChunk(writer, &m_head, kPaneInfoHeadSize))
        return false;
    for (const auto& pane : m_panes) {
        if (!AppendChunk(writer, pane.data(), pane.size()))
            return false;
    }
    return true;
}

bool PaneInfoCopy::ReadChunks(CByteReader& reader)
{
    m_panes.clear();
    if (!ReadChunk(reader, &m_head, sizeof m_head))
        return false;
    m_head.panes = nullptr;
    if (!PlausibleCount(m_head.paneCount, reader))
        return false;
    for (std::int32_t i = 0; i < m_head.paneCount; ++i) {
        const int length = PeekChunkLength(reader);
        // The 2 bytes are the length prefix, which peeking has not consumed; ReadChunk below reads
        // it together with the pane. The test comes before the allocation.
        if (length < 0 || static_cast<std::uint32_t>(length) + 2 > reader.GetRemaining())
            return false;
        std::vector<std::uint8_t> pane(static_cast<std::size_t>(length));
        if (!ReadChunk(reader, pane.data(), pane.size()))
            return false;
        m_panes.push_back(std::move(pane));
    }
    Publish();
    return true;
}
