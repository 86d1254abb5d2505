#include "online/mode/sharing/CEmailEditCtrl.h"

#include <QRegularExpression>

namespace {

const QString kLocalExtras = QStringLiteral("!#$%&'*+-/=?^_`{|}~");
const QString kLabelExtras = QStringLiteral("-_~");

bool IsLetterOrDigit(QChar c)
{
    return c.isLetter() || c.isDigit();
}

bool AllOf(const QString& part, const QString& extras)
{
    for (QChar c : part)
        if (!IsLetterOrDigit(c) && !extras.contains(c))
            return false;
    return true;
}

} // namespace

bool IsValidEmailAddress(const QString& address)
{
    const qsizetype at = address.indexOf(u'@');
    if (at < 0)
        return false;
    const QString local = address.left(at);
    const QString domain = address.mid(at + 1);
    if (local.isEmpty() || domain.isEmpty())
        return false;
    for (const QString& atom : local.split(u'.'))
        if (atom.isEmpty() || !AllOf(atom, kLocalExtras))
            return false;
    const QStringList labels = domain.split(u'.');
    if (labels.size() < 2)
        return false;
    // Every label must hold something: "a@b..com" names no host.
    for (const QString& label : labels)
        if (label.isEmpty() || !AllOf(label, kLabelExtras))
            return false;
    return IsLetterOrDigit(labels.front().front()) && labels.back().back().isLetter();
}

std::vector<AddrInfo> ParseRecipientText(const QString& text)
{
    static const QRegularExpression named(QStringLiteral("^(.*)<([^<>]*)>$"));
    std::vector<AddrInfo> entries;
    for (const QString& piece : text.split(QRegularExpression(QStringLiteral("[,;]")))) {
        const QString trimmed = piece.trimmed();
        if (trimmed.isEmpty())
            continue;
        const QRegularExpressionMatch match = named.match(trimmed);
        if (match.hasMatch()) {
            AddrInfo entry{match.captured(1).trimmed(), {match.captured(2).trimmed()}};
            entries.push_back(entry);
        } else {
            entries.push_back({trimmed, {}});
        }
    }
    return entries;
}

std::vector<Recipient> RecipientsOf(const std::vector<AddrInfo>& entries)
{
    std::vector<Recipient> out;
    for (const AddrInfo& entry : entries) {
        if (entry.addresses.isEmpty()) {
            if (!entry.display.isEmpty())
                out.emplace_back(entry.display, entry.display);
            continue;
        }
        for (const QString& address : entry.addresses)
            if (!address.isEmpty())
                out.emplace_back(entry.display.isEmpty() ? address : entry.display, address);
    }
    return out;
}

CEmailEditCtrl::CEmailEditCtrl(QWidget* parent) : QLineEdit(parent)
{
}

void CEmailEditCtrl::GetRecipients(std::vector<Recipient>& out) const
{
    const std::vector<Recipient> recipients = RecipientsOf(ParseRecipientText(text()));
    out.insert(out.end(), recipients.begin(), recipients.end());
}
