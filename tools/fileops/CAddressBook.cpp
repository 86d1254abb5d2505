#include "tools/fileops/CAddressBook.h"

#include "platform/base/SpecialFolders.h"
#include "platform/base/Text.h"
#include "tools/fileops/VCardReader.h"

#include <QString>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace orquil::fileops {

namespace {

constexpr std::size_t kMaxCardFiles = 5000;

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

} // namespace orquil::fileops
