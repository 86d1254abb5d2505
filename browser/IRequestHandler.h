#pragma once
// How a component asks a window for data of a kind: the kind is a GUID, the answer a request
// object the caller owns and frees through its virtual destructor.

#include "platform/base/WinTypes.h"
#include "plugins/CIDirEntryRefCountPtr.h"

#include <memory>
#include <vector>

class CIDirRefTable;

/// The metadata tags the browser offers.
inline constexpr GUID REQUEST_METADATA_TAG_LIST{0x2cba8902, 0x1e0c, 0x491a, {0xa8, 0x89, 0x1a, 0xd0, 0x5f, 0x4b, 0xca, 0xb6}};
/// The entries of the component host.
inline constexpr GUID REQUEST_HOST_ENTRIES{0xea00716e, 0xcfb2, 0x4d24, {0xa3, 0xeb, 0x38, 0xef, 0x44, 0xbf, 0xf0, 0x21}};
/// The focused entry.
inline constexpr GUID REQUEST_CURRENT_ENTRY{0xfbb6d064, 0xc5d7, 0x4f2a, {0x86, 0x59, 0xbf, 0xb8, 0x4e, 0xb3, 0xf8, 0x8a}};
/// The selected entries.
inline constexpr GUID REQUEST_SELECTED_ENTRIES{0x06457e5f, 0x5753, 0x4d24, {0x94, 0x8a, 0xc0, 0x41, 0xb4, 0xdd, 0xb3, 0xef}};

class RequestObjectBase {
public:
    virtual ~RequestObjectBase() = default;
    /// Set to 1 on construction for every kind.
    int m_version = 1;
};

class RequestObjectIDirEntry : public RequestObjectBase {
public:
    /// Empty when nothing is focused.
    CIDirEntryRefCountPtr m_entry;
};

/// Frees a component-side entry list through its own slot.
struct CIDirRefTableRelease {
    void operator()(CIDirRefTable* table) const;
};

class RequestObjectIDirRefTable : public RequestObjectBase {
public:
    /// Null when the answering window had no data manager to convert the entries with.
    std::unique_ptr<CIDirRefTable, CIDirRefTableRelease> m_table;
};

class RequestObjectMetadataTagList : public RequestObjectBase {
public:
    std::vector<DWORD> m_tags;
};

class IRequestHandler {
public:
    /// A new request object the caller owns, or null for a kind the window does not answer.
    virtual RequestObjectBase* HandleRequest(const GUID& kind, WPARAM wParam, LPARAM lParam) = 0;

protected:
    ~IRequestHandler() = default;
};
