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

CEmailEditCtrl::CEmailEditCtrl(QWidget* parent) : CAddressBox(parent)
{
    // Without a contacts folder the book stays closed and every recipient is typed.
    m_book.Open(nullptr, orquil::address::CAddressBook::kAddressBook);
    Attach(&m_book, &m_recipients);
    setAcceptRichText(false);
    setTabChangesFocus(true);
    // Room for two lines of recipients; more scroll.
    setFixedHeight(fontMetrics().lineSpacing() * 2 + 2 * frameWidth() + 8);
}

void CEmailEditCtrl::GetRecipients(std::vector<Recipient>& out)
{
    m_book.ResolveNames(m_recipients, toPlainText().toStdU16String());
    Render();
    for (const std::unique_ptr<orquil::address::AddrInfo>& info : m_recipients) {
        if (!info)
            continue;
        if (!info->IsResolved()) {
            // A typed recipient keeps its own forms: "Name <address>" and lists with commas.
            const std::vector<Recipient> typed =
                RecipientsOf(ParseRecipientText(QString::fromStdU16String(info->DisplayText())));
            out.insert(out.end(), typed.begin(), typed.end());
            continue;
        }
        const QString name = QString::fromStdU16String(info->displayName);
        for (const std::u16string& address : info->addresses)
            if (!address.empty())
                out.emplace_back(name.isEmpty() ? QString::fromStdU16String(address) : name,
                                 QString::fromStdU16String(address));
    }
}

bool CEmailEditCtrl::PickRecipients()
{
    m_book.ResolveNames(m_recipients, toPlainText().toStdU16String());
    if (m_book.Open(nullptr, orquil::address::CAddressBook::kAddressBook) == orquil::address::CAddressBook::kNone) {
        Render();
        return false;
    }
    const bool picked = m_book.ShowAddressDialog(-1, m_recipients, &m_second);
    Render();
    return picked;
}
