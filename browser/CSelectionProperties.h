#pragma once
// A summary of the selected entries that command enabling reads: how many of each kind are
// selected and which properties all of them share.

#include "filemodel/CDirRefTable.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

class CSelectionProperties {
public:
    CSelectionProperties() { Reset(); }

    /// Every common flag true, every count zero.
    void Reset();
    /// Recomputes the summary from the entries; scopeKind is the browse scope's kind flags.
    void Compute(const CDirRefTable& entries, std::uint32_t scopeKind);

    int m_nCount = 0;
    int m_nFiles = 0;
    int m_nFolders = 0;
    int m_nImages = 0;
    int m_nShortcuts = 0;
    std::uint32_t m_scopeKind = 0;
    BOOL m_bAllFiles = TRUE;
    BOOL m_bAllFolders = TRUE;
    BOOL m_bAllImages = TRUE;
    BOOL m_bAllWritable = TRUE;
    BOOL m_bAllShortcuts = TRUE;
};
