/*
 * Checks and splits typed e-mail recipients, finds out the desktop's default mail program, and
 * runs a recipients box over an address book. The box holds its recipients twice, as text and as a
 * table: ResolveNames carries the text into the table and Render writes the table back as text.
 * Any step that reads the table or changes the book therefore resolves first and renders
 * afterwards. Recipients the book did not resolve go through the text parser, and the address test
 * is left to the caller.
 */
#include "online/mode/sharing/CEmailEditCtrl.h"

#include "core/DesktopEntry.h"
#include "online/mode/OnlineTexts.h"
#include "platform/kernel/CommandRunner.h"

#include <QMenu>
#include <QRegularExpression>

#include <filesystem>

namespace {

// One runner shared by all boxes, created on first use. While it is empty, ShowSourceMenu runs the
// real menu.
CEmailEditCtrl::MenuRunner& SourceMenuRunner()
{
    static CEmailEditCtrl::MenuRunner runner;
    return runner;
}

const QString kLocalExtras = QStringLiteral("!#$%&'*+-/=?^_`{|}~");
const QString kLabelExtras = QStringLiteral("-_~");

// Follows Unicode, so letters and digits outside ASCII pass as well.
bool IsLetterOrDigit(QChar c)
{
    return c.isLetter() || c.isDigit();
}

// An empty part passes, which is why callers test for emptiness first.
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
    // The split is at the first at sign. A second one lands in the domain, where no label may
    // contain it, so such an address fails.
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
    // The labels are known to be non-empty here, so front() and back() are valid. A hyphen passes
    // as a label character, but a domain starting with one fails here, and so does "b.c1", whose
    // last character is a digit.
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
        // Text without a separate address also serves as the address, so that a later validity
        // test sees what was typed instead of the entry vanishing.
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

int MailClientKindOfName(const QString& name)
{
    // The whole name must match, ignoring case: "windows mail" sits at index 2 and gives 3, while
    // a longer name containing it gives 6.
    if (name.isEmpty())
        return 0;
    static const char* const kNamed[] = {"Microsoft Outlook", "Outlook Express", "Windows Mail", "Netscape", "Eudora"};
    for (int i = 0; i < 5; ++i)
        if (name.compare(QLatin1String(kNamed[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    return 6;
}

// The kind is written only when the answer is true; callers set their own start value.
bool GetDefaultMailClient(int& kind)
{
    const orquil::CommandResult result =
        orquil::GetCommandRunner().Run("xdg-mime", {"query", "default", "x-scheme-handler/mailto"}, {});
    if (!result.started || result.exitStatus != 0)
        return false;
    const QString id = QString::fromUtf8(result.output).trimmed();
    if (id.isEmpty()) {
        kind = 0;
        return true;
    }
    // One entry id: a file name in an applications folder, nothing path-like.
    if (id.contains(u'\n') || id.contains(u'/') || id == QLatin1String(".") || id == QLatin1String(".."))
        return false;
    // The fallback name is the id without its eight-character ".desktop" ending, used when no
    // entry file supplies a name.
    QString name = id.endsWith(QLatin1String(".desktop")) ? id.chopped(8) : id;
    // The first data folder holding the entry file decides, even if that file has no Name; later
    // folders are not consulted.
    for (const std::filesystem::path& folder : XdgDataFolders()) {
        std::error_code error;
        const std::filesystem::path entry = folder / "applications" / id.toStdString();
        if (!std::filesystem::is_regular_file(entry, error))
            continue;
        if (const std::optional<std::string> shown = DesktopEntryValue(entry, "Name"); shown && !shown->empty())
            name = QString::fromStdString(*shown);
        break;
    }
    kind = MailClientKindOfName(name);
    return true;
}

CEmailEditCtrl::CEmailEditCtrl(QWidget* parent) : CAddressBox(parent)
{
    // The default mail program's own book when it has one, else the desktop's contacts; without
    // a contacts folder the book stays closed and every recipient is typed.
    int mailClient = 0;
    const bool known = GetDefaultMailClient(mailClient);
    m_book.Open(nullptr, known && mailClient == 1 ? orquil::address::CAddressBook::kMessaging
                                                  : orquil::address::CAddressBook::kAddressBook);
    m_sourceMenu = new QMenu(this);
    const std::pair<DWORD, std::pair<unsigned, const char*>> sources[] = {
        {kPickFromMessagingCommand, {22231, "Mail Program's Address Book..."}},
        {kPickFromAddressBookCommand, {22241, "Contacts..."}}};
    for (const auto& [command, text] : sources) {
        QAction* action = m_sourceMenu->addAction(OnlineText(text.first, text.second));
        action->setData(static_cast<uint>(command));
        // The kind is captured by value, so each menu item keeps its own book after the loop ends.
        const int kind = command == kPickFromMessagingCommand ? orquil::address::CAddressBook::kMessaging
                                                              : orquil::address::CAddressBook::kAddressBook;
        connect(action, &QAction::triggered, this, [this, kind] { PickRecipientsFrom(kind); });
    }
    Attach(&m_book, &m_recipients);
    setAcceptRichText(false);
    setTabChangesFocus(true);
    // Room for two lines of recipients; more scroll.
    setFixedHeight(fontMetrics().lineSpacing() * 2 + 2 * frameWidth() + 8);
}

// Appends without clearing the output. Resolving comes first because text typed last may not be in
// the table yet, and rendering then brings the visible text in line with it.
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
        // A resolved recipient gives one pair for each non-empty address, all under the same name,
        // or under the address itself when it has no name.
        const QString name = QString::fromStdU16String(info->displayName);
        for (const std::u16string& address : info->addresses)
            if (!address.empty())
                out.emplace_back(name.isEmpty() ? QString::fromStdU16String(address) : name,
                                 QString::fromStdU16String(address));
    }
}

bool CEmailEditCtrl::PickRecipientsFrom(int kind)
{
    // What was typed becomes recipients before the other book is opened, so none is lost.
    m_book.ResolveNames(m_recipients, toPlainText().toStdU16String());
    m_book.Close();
    // Open answers the kind it really opened, so anything else counts as failure. The text is
    // still rendered, since the table was changed by the resolving above.
    if (m_book.Open(nullptr, kind) != kind) {
        Render();
        return false;
    }
    m_book.ShowAddressDialog(-1, m_recipients, &m_second);
    Render();
    return true;
}

bool CEmailEditCtrl::PickRecipientsWithDefaultClient()
{
    int kind = 0;
    if (!GetDefaultMailClient(kind))
        return false;
    if (kind == 1)
        return PickRecipientsFrom(orquil::address::CAddressBook::kMessaging);
    // Kinds 2 to 5 share the general address book; 0 and 6 fall through to false, on which the
    // sharing dialog offers the source menu.
    if (kind >= 2 && kind <= 5)
        return PickRecipientsFrom(orquil::address::CAddressBook::kAddressBook);
    return false;
}

bool CEmailEditCtrl::ShowSourceMenu(QPoint screenPoint)
{
    // A replaced runner only answers an item, so its action is triggered below; triggering after
    // the real menu as well would open the picker twice.
    QAction* chosen =
        SourceMenuRunner() ? SourceMenuRunner()(*m_sourceMenu, screenPoint) : m_sourceMenu->exec(screenPoint);
    if (chosen == nullptr)
        return false;
    // A real menu has triggered the item already.
    if (SourceMenuRunner())
        chosen->trigger();
    return true;
}

void CEmailEditCtrl::SetMenuRunner(MenuRunner runner)
{
    SourceMenuRunner() = std::move(runner);
}
