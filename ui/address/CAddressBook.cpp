#include "ui/address/CAddressBook.h"

#include "platform/base/SpecialFolders.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/address/VCardReader.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace orquil::address {

namespace {

constexpr std::size_t kMaxCardFiles = 5000;

constexpr UINT kDialogCaption = 5373;
constexpr UINT kFieldsTitle = 5375;
constexpr UINT kFirstFieldTitle = 5371;
constexpr UINT kSecondFieldTitle = 5372;
constexpr int kRecipientRole = Qt::UserRole;

CAddressBook::DialogRunner& DialogRunnerSlot()
{
    static CAddressBook::DialogRunner runner;
    return runner;
}

QString BookText(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

QString ContactText(const AddrInfo& info)
{
    const QString name = QString::fromStdU16String(info.DisplayText());
    if (info.addresses.empty() || info.addresses.front() == info.DisplayText())
        return name;
    return name + QStringLiteral(" <") + QString::fromStdU16String(info.addresses.front()) + QLatin1Char('>');
}

std::u16string& FolderOverride()
{
    static std::u16string folder;
    return folder;
}

bool SameAddress(const std::u16string& a, const std::u16string& b)
{
    return QString::fromStdU16String(a).compare(QString::fromStdU16String(b), Qt::CaseInsensitive) == 0;
}

std::vector<std::u16string> Segments(const std::u16string& text)
{
    std::vector<std::u16string> segments;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find(u';', at);
        if (end == std::u16string::npos)
            end = text.size();
        std::u16string segment = text.substr(at, end - at);
        while (!segment.empty() && segment.back() == u' ')
            segment.pop_back();
        std::size_t first = 0;
        while (first < segment.size() && segment[first] == u' ')
            ++first;
        segment.erase(0, first);
        if (!segment.empty())
            segments.push_back(std::move(segment));
        at = end + 1;
    }
    return segments;
}

} // namespace

std::u16string AddrInfo::DisplayText() const
{
    if (!displayName.empty())
        return displayName;
    return addresses.empty() ? std::u16string() : addresses.front();
}

CAddressBook::~CAddressBook()
{
    Close();
}

void CAddressBook::SetContactsFolder(std::u16string folder)
{
    FolderOverride() = std::move(folder);
}

std::u16string CAddressBook::ContactsFolder()
{
    if (!FolderOverride().empty())
        return FolderOverride();
    const std::filesystem::path data = orquil::SpecialFolderPath(orquil::SpecialFolder::LocalAppData, false);
    return data.empty() ? std::u16string() : orquil::text::Utf8ToUtf16Lossless((data / "contacts").string());
}

int CAddressBook::Open(HWND /*owner*/, int preferredKind)
{
    if (m_kind != kNone)
        return m_kind;
    const std::u16string folder = ContactsFolder();
    std::error_code error;
    const std::filesystem::path path(orquil::text::Utf16ToUtf8(folder));
    if (folder.empty() || !std::filesystem::is_directory(path, error))
        return kNone;
    m_contacts.clear();
    std::size_t files = 0;
    for (std::filesystem::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
        if (++files > kMaxCardFiles)
            break;
        const std::filesystem::path& card = it->path();
        std::string extension = card.extension().string();
        for (char& c : extension)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::error_code sizeError;
        if ((extension != ".vcf" && extension != ".vcard") || !it->is_regular_file(sizeError) ||
            it->file_size(sizeError) > kVCardMaxBytes)
            continue;
        std::ifstream in(card, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        for (VCardContact& contact : ParseVCards(bytes))
            if (m_contacts.size() < kVCardMaxContacts)
                m_contacts.push_back(std::move(contact));
    }
    m_kind = preferredKind == kMessaging ? kMessaging : kAddressBook;
    return m_kind;
}

bool CAddressBook::Close()
{
    m_kind = kNone;
    m_contacts.clear();
    return true;
}

std::unique_ptr<AddrInfo> CAddressBook::FromContact(const VCardContact& contact, std::set<std::string>& expanded) const
{
    auto info = std::make_unique<AddrInfo>();
    info->displayName = contact.displayName;
    info->entryId.assign(contact.uid.begin(), contact.uid.end());
    if (info->entryId.empty())
        info->entryId.push_back(0);
    if (!contact.isGroup) {
        info->addresses = contact.emails;
        if (info->addresses.empty())
            info->addresses.push_back(contact.displayName);
        return info;
    }
    // A group gives all its members' addresses, each once; every group is expanded once at most,
    // so groups naming each other end.
    expanded.insert(contact.uid);
    const auto add = [&info](const std::u16string& address) {
        if (std::find(info->addresses.begin(), info->addresses.end(), address) == info->addresses.end())
            info->addresses.push_back(address);
    };
    for (const std::u16string& address : contact.memberEmails) {
        add(address);
        info->memberNames.push_back(address);
    }
    for (const std::string& uid : contact.memberUids) {
        if (expanded.count(uid) != 0)
            continue;
        for (const VCardContact& member : m_contacts)
            if (member.uid == uid) {
                const std::unique_ptr<AddrInfo> resolved = FromContact(member, expanded);
                for (const std::u16string& address : resolved->addresses)
                    add(address);
                info->memberNames.push_back(resolved->DisplayText());
                break;
            }
    }
    return info;
}

std::unique_ptr<AddrInfo> CAddressBook::Resolve(const std::u16string& name) const
{
    if (m_kind != kNone) {
        const VCardContact* found = nullptr;
        int matches = 0;
        for (const VCardContact& contact : m_contacts) {
            bool match = contact.displayName == name;
            for (const std::u16string& address : contact.emails)
                match = match || SameAddress(address, name);
            if (match) {
                found = &contact;
                ++matches;
            }
        }
        // Several contacts of that name: none is taken for the user.
        if (matches == 1) {
            std::set<std::string> expanded;
            return FromContact(*found, expanded);
        }
    }
    auto typed = std::make_unique<AddrInfo>();
    typed->displayName = name;
    typed->addresses.push_back(name);
    return typed;
}

void CAddressBook::ResolveNames(AddrTable& table, const std::u16string& text)
{
    AddrTable resolved;
    for (const std::u16string& segment : Segments(text)) {
        bool kept = false;
        for (std::unique_ptr<AddrInfo>& info : table)
            if (info && info->IsResolved() && info->DisplayText() == segment) {
                resolved.push_back(std::move(info));
                kept = true;
                break;
            }
        if (!kept)
            resolved.push_back(Resolve(segment));
    }
    table = std::move(resolved);
}

void CAddressBook::SetDialogRunner(DialogRunner runner)
{
    DialogRunnerSlot() = std::move(runner);
}

bool CAddressBook::ShowAddressDialog(int focusedField, AddrTable& first, AddrTable* second)
{
    if (m_kind == kNone)
        return false;
    const bool both = focusedField != -1 && second != nullptr;
    QDialog dialog;
    dialog.setWindowTitle(BookText(kDialogCaption));
    auto* grid = new QGridLayout(&dialog);
    auto* contacts = new QListWidget(&dialog);
    contacts->setObjectName(QStringLiteral("Contacts"));
    contacts->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Each row carries its contact's place; the recipients made from it are built on OK.
    for (std::size_t i = 0; i < m_contacts.size(); ++i) {
        std::set<std::string> expanded;
        auto* row = new QListWidgetItem(ContactText(*FromContact(m_contacts[i], expanded)), contacts);
        row->setData(kRecipientRole, static_cast<qulonglong>(i));
    }
    grid->addWidget(contacts, 0, 0, both ? 4 : 2, 1);
    grid->addWidget(new QLabel(BookText(kFieldsTitle), &dialog), 0, 1, 1, 2);
    // A field row's data: the contact's place, or past the contacts the place of a kept recipient.
    std::vector<AddrInfo*> kept;
    const auto fieldList = [&](const char* name, AddrTable* table) {
        auto* list = new QListWidget(&dialog);
        list->setObjectName(QLatin1String(name));
        if (table)
            for (const std::unique_ptr<AddrInfo>& info : *table) {
                auto* row = new QListWidgetItem(ContactText(*info), list);
                row->setData(kRecipientRole, static_cast<qulonglong>(m_contacts.size() + kept.size()));
                kept.push_back(info.get());
            }
        return list;
    };
    QListWidget* fields[2] = {fieldList("First", &first), both ? fieldList("Second", second) : nullptr};
    const UINT titles[2] = {kFirstFieldTitle, kSecondFieldTitle};
    for (int f = 0; f < (both ? 2 : 1); ++f) {
        auto* add = new QPushButton(BookText(titles[f]) + QStringLiteral(" ->"), &dialog);
        add->setObjectName(f == 0 ? QStringLiteral("AddFirst") : QStringLiteral("AddSecond"));
        QListWidget* target = fields[f];
        QObject::connect(add, &QPushButton::clicked, &dialog, [contacts, target] {
            for (QListWidgetItem* picked : contacts->selectedItems())
            {
                auto* row = new QListWidgetItem(picked->text(), target);
                row->setData(kRecipientRole, picked->data(kRecipientRole));
            }
        });
        grid->addWidget(add, 1 + 2 * f, 1);
        grid->addWidget(target, 1 + 2 * f, 2, 2, 1);
    }
    if (fields[both ? focusedField : 0])
        fields[both ? focusedField : 0]->setFocus();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    grid->addWidget(buttons, both ? 5 : 3, 0, 1, 3);

    const int answer = DialogRunnerSlot() ? DialogRunnerSlot()(dialog) : dialog.exec();
    if (answer != QDialog::Accepted)
        return false;
    AddrTable* tables[2] = {&first, both ? second : nullptr};
    AddrTable results[2];
    for (int f = 0; f < 2; ++f) {
        if (!fields[f])
            continue;
        for (int row = 0; row < fields[f]->count(); ++row) {
            const std::size_t place = fields[f]->item(row)->data(kRecipientRole).toULongLong();
            if (place < m_contacts.size()) {
                std::set<std::string> expanded;
                results[f].push_back(FromContact(m_contacts[place], expanded));
            } else if (place - m_contacts.size() < kept.size()) {
                results[f].push_back(std::make_unique<AddrInfo>(*kept[place - m_contacts.size()]));
            }
        }
    }
    for (int f = 0; f < 2; ++f)
        if (tables[f])
            *tables[f] = std::move(results[f]);
    return true;
}

} // namespace orquil::address
