#include "browser/CPreviewOwner.h"

#include "app/UpdateTypes.h"
#include "filemodel/CDirEntry.h"

void CPreviewCtrl::SetEntry(const DirEntryRefCountPtr& entry)
{
    m_entry = entry;
    ++m_refreshes;
}

CPreviewOwner::~CPreviewOwner() = default;

CPreviewCtrl* CPreviewOwner::CreatePreviewCtrl()
{
    if (!m_pPreview)
        m_pPreview = std::make_unique<CPreviewCtrl>(m_pBrowser, this);
    return m_pPreview.get();
}

void CPreviewOwner::RefreshPreview()
{
    if (m_pPreview)
        m_pPreview->Refresh();
}

void CPreviewOwner::ReshowPreview()
{
    if (m_pPreview)
        m_pPreview->SetEntry(m_pPreview->GetEntry());
}

bool CPreviewOwner::Update(Observable*, void* hint)
{
    const auto* update = static_cast<const UpdateType*>(hint);
    if (!update || !m_pPreview)
        return false;
    const DirEntryRefCountPtr shown = m_pPreview->GetEntry();
    switch (update->GetCode()) {
    case 11:
    case 12: UpdateInfo(); return true;
    case 14:
    case 15:
    case 18: {
        // Only a change of the shown entry matters.
        if (shown.IsNull())
            return false;
        const CDirRefTable* entries = nullptr;
        if (update->GetCode() == 18)
            entries = &static_cast<const DirEntriesReplacedUT*>(update)->GetEntries();
        else if (update->GetCode() == 15)
            entries = &static_cast<const DirEntriesChangedUT*>(update)->GetEntries();
        else
            entries = &static_cast<const DirEntriesDeletedUT*>(update)->GetEntries();
        for (int i = 0; i < entries->GetCount(); ++i) {
            const DirEntryRefCountPtr entry = entries->GetAt(i);
            if (!entry.IsNull() && entry->GetUniqueID() == shown->GetUniqueID()) {
                RefreshPreview();
                return true;
            }
        }
        return false;
    }
    case 37:
    case 49: ReshowPreview(); return true;
    default: return false;
    }
}
