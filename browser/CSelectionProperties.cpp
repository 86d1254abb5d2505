#include "browser/CSelectionProperties.h"

#include "filemodel/CDirEntry.h"

void CSelectionProperties::Reset()
{
    m_nCount = m_nFiles = m_nFolders = m_nImages = m_nShortcuts = 0;
    m_scopeKind = 0;
    m_bAllFiles = m_bAllFolders = m_bAllImages = m_bAllWritable = m_bAllShortcuts = TRUE;
}

void CSelectionProperties::Compute(const CDirRefTable& entries, std::uint32_t scopeKind)
{
    Reset();
    m_scopeKind = scopeKind;
    for (int i = 0; i < entries.GetCount(); ++i) {
        const DirEntryRefCountPtr entry = entries.GetAt(i);
        if (entry.IsNull())
            continue;
        ++m_nCount;
        const bool folder = entry->IsFolder(0, true);
        const bool image = !folder && entry->IsImage();
        const bool shortcut = entry->IsShortcut();
        m_nFolders += folder ? 1 : 0;
        m_nFiles += folder ? 0 : 1;
        m_nImages += image ? 1 : 0;
        m_nShortcuts += shortcut ? 1 : 0;
        m_bAllFiles = m_bAllFiles && !folder;
        m_bAllFolders = m_bAllFolders && folder;
        m_bAllImages = m_bAllImages && image;
        m_bAllShortcuts = m_bAllShortcuts && shortcut;
        m_bAllWritable = m_bAllWritable && !entry->IsReadOnly();
    }
}
