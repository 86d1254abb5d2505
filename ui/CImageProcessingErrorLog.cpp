/*
 * Gathers rows in memory and passes them to one callback shared by the whole program. AddError
 * loads its texts and goes through AddRecord; ShowIfAny shows nothing until SetShower has supplied
 * a callback.
 */
#include "ui/CImageProcessingErrorLog.h"

#include "platform/lang/LanguageBundle.h"

#include <utility>

namespace {

CImageProcessingErrorLog::Shower& TheShower()
{
    static CImageProcessingErrorLog::Shower shower;
    return shower;
}

} // namespace

void CImageProcessingErrorLog::SetShower(Shower shower)
{
    TheShower() = std::move(shower);
}

void CImageProcessingErrorLog::AddRecord(const CString& kind, const CString& message, const CString& context,
                                         const CString& file)
{
    AppendLogRow(m_records, kind, file, context, message);
}

void CImageProcessingErrorLog::AddError(UINT messageId, UINT contextId, const CString& file)
{
    AddRecord(CString(orquil::lang::LoadString(kProcessingErrorKindString)),
              CString(orquil::lang::LoadString(messageId)), CString(orquil::lang::LoadString(contextId)), file);
}

bool CImageProcessingErrorLog::ShowIfAny(const CString& title) const
{
    // An empty std::function throws when called, hence the second test.
    if (m_records.empty() || !TheShower())
        return false;
    // The rows are kept, so another call shows them again.
    TheShower()(m_parent, title, m_records);
    return true;
}
