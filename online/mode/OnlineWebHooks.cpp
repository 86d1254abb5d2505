/*
 * Routes browser events to registered call-backs and calls from page script to an owner object.
 * WebNavigationHooks keeps one list of entries in order of registration; an event walks it, picks
 * the entries of its kind and, for the two address kinds, tests their pattern. OnlineDomExtension
 * turns a script name into a number through a fixed table, checks the count and types of the
 * arguments, and only then calls the owner. The two classes share no state, only the small helpers
 * at the top.
 */
#include "online/mode/OnlineWebHooks.h"

#include "platform/base/Text.h"

#include <algorithm>
#include <array>

namespace {

// Stored with an entry at registration and compared at an event, so that one list serves four
// events.
enum HookKind { kBeforeNavigate = 1, kDocumentComplete = 2, kProgress = 4, kNavigateError = 5 };

std::u16string Lower(const std::u16string& text)
{
    return orquil::text::ToLower(text);
}

bool IsText(const QVariant& value)
{
    return value.typeId() == QMetaType::QString;
}

// True for a number that fits an int unchanged: 3.0 passes, 3.5 fails because the cast cuts it to
// 3, and 2147483648.0 is out of range. Texts and booleans are refused, not converted.
bool IsInt32(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int: return true;
    case QMetaType::Double:
    case QMetaType::LongLong: {
        // Script numbers arrive as doubles: only whole numbers within 32 bits count.
        const double number = value.toDouble();
        return number == static_cast<double>(static_cast<long long>(number)) && number >= -2147483648.0
            && number <= 2147483647.0;
    }
    default: return false;
    }
}

std::u16string Text(const QVariant& value)
{
    return value.toString().toStdU16String();
}

struct CallEntry {
    const char* name;
    int id;
};

// The numbers must agree with the cases in Invoke; a name added here without a case there is
// listed by Names but does nothing.
constexpr std::array<CallEntry, 9> kCalls{{
    {"LoginUser", 1},
    {"LoginUserExt", 2},
    {"GetUserEmail", 5},
    {"SetCurrentFolder", 7},
    {"FolderAction", 8},
    {"SetCurrentLoggedInUserMD5", 9},
    {"RefreshOnlineClientProfile", 11},
    {"ModalDialogSetWindowSize", 12},
    {"ModalDialogClose", 13},
}};

} // namespace

// Answers the id that RemoveHook takes, or 0 when there is no call-back and nothing was stored.
// The pattern is lowered here once because the events search in lowered addresses. Only the
// pointer is kept, so the call-back has to outlive its entry.
int WebNavigationHooks::Add(int kind, const std::u16string& pattern, IWebHookCallback* callback)
{
    if (!callback)
        return 0;
    const int id = m_nextId++;
    m_entries.push_back({kind, id, Lower(pattern), callback});
    return id;
}

int WebNavigationHooks::AddBeforeNavigateHook(const std::u16string& pattern, IWebHookCallback* callback)
{
    return Add(kBeforeNavigate, pattern, callback);
}

int WebNavigationHooks::AddDocumentCompleteHook(const std::u16string& pattern, IWebHookCallback* callback)
{
    return Add(kDocumentComplete, pattern, callback);
}

int WebNavigationHooks::AddProgressHook(IWebHookCallback* callback)
{
    return Add(kProgress, {}, callback);
}

int WebNavigationHooks::AddNavigateErrorHook(IWebHookCallback* callback)
{
    return Add(kNavigateError, {}, callback);
}

void WebNavigationHooks::RemoveHook(int id)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry& e) { return e.id == id; });
    if (it != m_entries.end())
        m_entries.erase(it);
}

bool WebNavigationHooks::OnBeforeNavigate(const std::u16string& address)
{
    const std::u16string lower = Lower(address);
    // A copy, so that a call-back may add or remove hooks.
    const std::vector<Entry> entries = m_entries;
    for (const Entry& entry : entries) {
        // The pattern may stand anywhere in the address, and an empty one matches every address.
        // The first call-back that answers false stops the navigation, and later ones are not
        // asked. They get the address in its own case.
        if (entry.kind == kBeforeNavigate && lower.find(entry.pattern) != std::u16string::npos
            && !entry.callback->OnBeforeNavigate(entry.id, address, 0))
            return false;
    }
    return true;
}

void WebNavigationHooks::OnDocumentComplete(const std::u16string& current, const std::u16string& url)
{
    const std::u16string lowerCurrent = Lower(current);
    const std::u16string lowerUrl = Lower(url);
    // Changes a call-back makes to the list count from the next event on.
    const std::vector<Entry> entries = m_entries;
    for (const Entry& entry : entries) {
        if (entry.kind != kDocumentComplete)
            continue;
        if (entry.pattern.empty() || lowerCurrent.find(entry.pattern) != std::u16string::npos
            || lowerUrl.find(entry.pattern) != std::u16string::npos) {
            // Only the first matching entry hears of the document, so the order of registration
            // decides. Unlike the navigation call-backs, it gets both addresses in lower case.
            entry.callback->OnDocumentComplete(entry.id, lowerCurrent, lowerUrl);
            return;
        }
    }
}

void WebNavigationHooks::OnProgressChange(long progress, long maximum)
{
    const std::vector<Entry> entries = m_entries;
    for (const Entry& entry : entries) {
        if (entry.kind == kProgress)
            entry.callback->OnProgressChange(entry.id, progress, maximum);
    }
}

bool WebNavigationHooks::OnNavigateError(const std::u16string& address, int status)
{
    const std::vector<Entry> entries = m_entries;
    for (const Entry& entry : entries) {
        // No pattern is tested: the hooks of this kind are asked in turn until one answers false.
        if (entry.kind == kNavigateError && !entry.callback->OnNavigateError(entry.id, address, status))
            return false;
    }
    return true;
}

// The case of the name matters. An unknown name gives -1, which Invoke lets fall to its default.
int OnlineDomExtension::GetIdOfName(const QString& name)
{
    for (const CallEntry& call : kCalls) {
        if (name == QLatin1String(call.name))
            return call.id;
    }
    return -1;
}

QStringList OnlineDomExtension::Names()
{
    QStringList names;
    for (const CallEntry& call : kCalls)
        names << QLatin1String(call.name);
    return names;
}

// A wrong count or type of arguments is ignored without an error: the script gets an empty value,
// as it also does from calls that have no result.
QVariant OnlineDomExtension::Invoke(const QString& name, const QVariantList& args)
{
    if (!m_owner)
        return {};
    switch (GetIdOfName(name)) {
    case 1:
        if (args.size() == 2 && IsText(args[0]) && IsText(args[1]))
            return QVariant(m_owner->LoginUser(Text(args[0]), Text(args[1]), false));
        break;
    case 2:
        if (args.size() == 3 && IsText(args[0]) && IsText(args[1]) && args[2].typeId() == QMetaType::Bool)
            return QVariant(m_owner->LoginUser(Text(args[0]), Text(args[1]), args[2].toBool()));
        break;
    case 5:
        if (args.isEmpty())
            return QVariant(QString::fromStdU16String(m_owner->GetUserEmail()));
        break;
    case 7:
        if (args.size() == 1 && IsText(args[0]))
            m_owner->SetCurrentFolder(Text(args[0]));
        break;
    case 8:
        if (args.size() == 3 && IsText(args[0]) && IsText(args[2])) {
            // The middle argument may be a text or a whole number; the owner takes text, so 5.0
            // arrives as "5". Anything else, such as 5.5, makes no call.
            if (IsText(args[1]))
                m_owner->FolderAction(Text(args[0]), Text(args[1]), Text(args[2]));
            else if (IsInt32(args[1]))
                m_owner->FolderAction(Text(args[0]), QString::number(static_cast<int>(args[1].toDouble())).toStdU16String(),
                                      Text(args[2]));
        }
        break;
    case 9:
        if (args.size() == 1 && IsText(args[0]))
            m_owner->SetCurrentLoggedInUserMD5(Text(args[0]));
        break;
    case 11:
        if (args.isEmpty())
            m_owner->RefreshOnlineClientProfile();
        break;
    case 12:
        if (args.size() == 2 && IsInt32(args[0]) && IsInt32(args[1]))
            m_owner->ModalDialogSetWindowSize(static_cast<int>(args[0].toDouble()), static_cast<int>(args[1].toDouble()));
        break;
    case 13:
        if (args.isEmpty())
            m_owner->ModalDialogClose();
        break;
    default: break;
    }
    return {};
}
