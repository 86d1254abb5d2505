#pragma once
// The question asked before a sheet file or image map replaces an existing file.

#include <QString>

class QWidget;

namespace orquil::print {

class COverwriteWarning {
public:
    explicit COverwriteWarning(QWidget* owner) : m_owner(owner) {}

    /// Runs the question modally: IDYES, kAnswerYesToAll, IDNO, or IDCANCEL (also for Escape and
    /// the close box).
    int Ask(const QString& message);

private:
    QWidget* m_owner;
};

} // namespace orquil::print
