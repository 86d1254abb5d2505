#pragma once
// What the hosted service pages may do to the program: navigation hooks that watch addresses
// (before-navigate, document-complete, progress, navigation errors) and the page call-backs of
// window.external with their argument shapes. Pages are outside input: a wrong argument count or
// type does nothing and answers an empty value.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <string>
#include <vector>

class IWebHookCallback {
public:
    virtual ~IWebHookCallback() = default;
    /// False cancels the navigation.
    virtual bool OnBeforeNavigate(int, const std::u16string&, int) { return true; }
    virtual void OnDocumentComplete(int, const std::u16string&, const std::u16string&) {}
    virtual void OnProgressChange(int, long, long) {}
    /// False stops the walk.
    virtual bool OnNavigateError(int, const std::u16string&, int) { return true; }
};

class WebNavigationHooks {
public:
    /// Each returns the new hook's identifier; 0 (and nothing added) for a null call-back.
    int AddBeforeNavigateHook(const std::u16string& pattern, IWebHookCallback* callback);
    int AddDocumentCompleteHook(const std::u16string& pattern, IWebHookCallback* callback);
    int AddProgressHook(IWebHookCallback* callback);
    int AddNavigateErrorHook(IWebHookCallback* callback);
    void RemoveHook(int id);

    /// Patterns match a lower-case copy; call-backs get the address as given. The first refusal wins.
    bool OnBeforeNavigate(const std::u16string& address);
    /// Only the first matching entry is called, with both addresses in lower case.
    void OnDocumentComplete(const std::u16string& current, const std::u16string& url);
    void OnProgressChange(long progress, long maximum);
    bool OnNavigateError(const std::u16string& address, int status);

private:
    struct Entry {
        int kind;
        int id;
        std::u16string pattern;
        IWebHookCallback* callback;
    };
    int Add(int kind, const std::u16string& pattern, IWebHookCallback* callback);

    std::vector<Entry> m_entries;
    int m_nextId = 1;
};

/// The owner's side of the page call-backs.
class IOnlineDomExtensionCalls {
public:
    virtual ~IOnlineDomExtensionCalls() = default;
    virtual bool LoginUser(const std::u16string&, const std::u16string&, bool) { return false; }
    virtual std::u16string GetUserEmail() { return {}; }
    virtual void SetCurrentFolder(const std::u16string&) {}
    virtual void FolderAction(const std::u16string&, const std::u16string&, const std::u16string&) {}
    virtual void SetCurrentLoggedInUserMD5(const std::u16string&) {}
    virtual void RefreshOnlineClientProfile() {}
    virtual void ModalDialogSetWindowSize(int, int) {}
    virtual void ModalDialogClose() {}
};

class OnlineDomExtension {
public:
    explicit OnlineDomExtension(IOnlineDomExtensionCalls* owner) : m_owner(owner) {}

    /// The dispatch identifier of a call-back name (exact case); -1 for an unknown one.
    static int GetIdOfName(const QString& name);
    /// The call-back names in table order: what an owner's control offers the page.
    static QStringList Names();
    /// Runs the call-back; an unknown name or unsuitable arguments give an empty value.
    QVariant Invoke(const QString& name, const QVariantList& args);

private:
    IOnlineDomExtensionCalls* m_owner;
};
