#pragma once
// The failures of a command that runs over many files: one record per file, in the order they
// came, shown together in the batch finish log when the command is done, so a run never stops
// on one file's failure.

#include "core/LogItem.h"
#include "platform/base/WinTypes.h"

#include <functional>

class QWidget;

/// The kind text of the records AddError makes.
inline constexpr UINT kProcessingErrorKindString = 647;

class CImageProcessingErrorLog {
public:
    /// Shows records modally over a parent under a title. The application installs the batch
    /// finish log; the log lies below it, so it reaches the dialog through this hook.
    using Shower = std::function<void(QWidget* parent, const CString& title, const BatchLogRows& records)>;

    explicit CImageProcessingErrorLog(QWidget* parent) : m_parent(parent) {}
    virtual ~CImageProcessingErrorLog() = default;
    CImageProcessingErrorLog(const CImageProcessingErrorLog&) = delete;
    CImageProcessingErrorLog& operator=(const CImageProcessingErrorLog&) = delete;

    /// Appends one record stamped with the current local time.
    void AddRecord(const CString& kind, const CString& message, const CString& context, const CString& file);
    /// A record of kind string 647 with the two strings as message and context.
    void AddError(UINT messageId, UINT contextId, const CString& file);
    /// Shows the records when there is at least one; false when nothing was shown.
    bool ShowIfAny(const CString& title) const;

    const BatchLogRows& Records() const { return m_records; }
    QWidget* Parent() const { return m_parent; }

    static void SetShower(Shower shower);

private:
    QWidget* m_parent;
    BatchLogRows m_records;
};
