#pragma once
// The host's deep copies of a plug-in's information record, and their chunks in the
// information cache record. A copy owns everything its head points to; the head and the item
// array keep the plug-in interface's layout, so windows that read the record see what the
// plug-in handed over.

#include "platform/qxm/PlugInInterface.h"

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CByteReader;
class CByteWriter;

/// A decoder format as the host keeps it: the plug-in's record and its supported metadata kinds.
struct IDP_FormatInfoS {
    IDP_FormatInfo info;
    const GUID* kinds;
    std::int32_t kindCount;
};
static_assert(sizeof(IDP_FormatInfoS) == 104);

/// Longest extension list or text taken from a plug-in (the cache chunk must hold it).
inline constexpr std::size_t kMaxPlugInListBytes = 16 * 1024;

/// The extensions of a list (zero-terminated strings ended by an empty one).
std::vector<std::string> SplitExtensionList(const char* list);
/// A fixed character field as text (up to its first zero or its end).
std::string FieldText(const char* field, std::size_t size);

/// Decoder (with metadata kinds) and archive formats.
class FormatInfoCopy {
public:
    explicit FormatInfoCopy(bool withKinds) : m_withKinds(withKinds) {}
    FormatInfoCopy(const FormatInfoCopy&) = delete;
    FormatInfoCopy& operator=(const FormatInfoCopy&) = delete;

    /// False when the record cannot be taken (a count below zero, unterminated lists).
    bool CopyFrom(const PlugInInfo& info);
    void SetKinds(std::size_t format, const GUID* kinds, std::int32_t count);

    const PlugInInfo& Head() const { return m_head; }
    std::size_t Count() const { return m_formats.size(); }
    const IDP_FormatInfoS& Format(std::size_t index) const { return m_formats[index]; }
    std::vector<std::string> Extensions(std::size_t index) const
    {
        return SplitExtensionList(m_formats[index].info.extensions);
    }

    bool AppendChunks(CByteWriter& writer) const;
    bool ReadChunks(CByteReader& reader);

private:
    const char* Keep(const char* text, std::size_t length);
    /// A null text of offset 80 from the plug-in is kept as an empty one; an empty one read
    /// from the cache becomes null.
    void AddFormat(const IDP_FormatInfo& format, const std::string& extensionBlock, const std::string& text80,
                   bool emptyAsNull);
    void Publish();

    bool m_withKinds;
    PlugInInfo m_head{};
    std::vector<IDP_FormatInfoS> m_formats;
    std::vector<AMP_FormatInfo> m_plainFormats;
    std::vector<std::unique_ptr<char[]>> m_texts;
    std::vector<std::unique_ptr<GUID[]>> m_kinds;
};

/// Encoder formats, camera devices and commands: items copied flat.
template <class Item> class FlatInfoCopy {
public:
    bool CopyFrom(const PlugInInfo& info);
    const PlugInInfo& Head() const { return m_head; }
    std::size_t Count() const { return m_items.size(); }
    const Item& At(std::size_t index) const { return m_items[index]; }
    bool AppendChunks(CByteWriter& writer) const;
    bool ReadChunks(CByteReader& reader);

private:
    PlugInInfo m_head{};
    std::vector<Item> m_items;
};

/// The pane extension's record and its variable-size pane records.
class PaneInfoCopy {
public:
    bool CopyFrom(const PXP_PlugInInfo& info);
    const PXP_PlugInInfo& Head() const { return m_head; }
    std::size_t Count() const { return m_panes.size(); }
    const std::vector<std::uint8_t>& Pane(std::size_t index) const { return m_panes[index]; }
    bool AppendChunks(CByteWriter& writer) const;
    bool ReadChunks(CByteReader& reader);

private:
    void Publish();

    PXP_PlugInInfo m_head{};
    std::vector<std::vector<std::uint8_t>> m_panes;
    std::vector<const void*> m_pointers;
};
