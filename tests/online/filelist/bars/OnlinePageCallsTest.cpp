// The page call-backs the online pages use for folders, the signed-in user, the profile and the
// modal dialog: their dispatch identifiers and the argument shapes each accepts.

#include "online/mode/OnlineWebHooks.h"

#include <QString>
#include <QVariant>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace online_page_calls_test {

class Host : public IOnlineDomExtensionCalls {
public:
    void SetCurrentFolder(const std::u16string& path) override { log.push_back(u"folder " + path); }
    void FolderAction(const std::u16string& a, const std::u16string& b, const std::u16string& c) override
    {
        log.push_back(u"action " + a + u"," + b + u"," + c);
    }
    void SetCurrentLoggedInUserMD5(const std::u16string& digest) override { log.push_back(u"md5 " + digest); }
    void RefreshOnlineClientProfile() override { log.push_back(u"refresh"); }
    void ModalDialogSetWindowSize(int w, int h) override
    {
        log.push_back(u"size " + QString::number(w).toStdU16String() + u"x" + QString::number(h).toStdU16String());
    }
    void ModalDialogClose() override { log.push_back(u"close"); }
    std::vector<std::u16string> log;
};

TEST(OnlinePageCalls, DispatchIdentifiers)
{
    const std::pair<const char*, int> ids[] = {{"SetCurrentFolder", 7},          {"FolderAction", 8},
                                               {"SetCurrentLoggedInUserMD5", 9}, {"RefreshOnlineClientProfile", 11},
                                               {"ModalDialogSetWindowSize", 12}, {"ModalDialogClose", 13}};
    for (const auto& [name, id] : ids)
        EXPECT_EQ(OnlineDomExtension::GetIdOfName(QString::fromLatin1(name)), id) << name;
}

TEST(OnlinePageCalls, ArgumentShapes)
{
    const QString a = QStringLiteral("a");
    const QString c = QStringLiteral("c");
    const struct {
        const char* name;
        QVariantList args;
        std::vector<std::u16string> log;
    } cases[] = {
        {"FolderAction", {a, 7, c}, {u"action a,7,c"}},
        {"FolderAction", {a, -7, c}, {u"action a,-7,c"}},
        {"FolderAction", {a, QStringLiteral("text"), c}, {u"action a,text,c"}},
        {"FolderAction", {a, 7.25, c}, {}},
        {"FolderAction", {a, true, c}, {}},
        {"FolderAction", {a, QVariant(), c}, {}},
        {"FolderAction", {a, 4294967296.0, c}, {}},
        {"FolderAction", {7, 7, c}, {}},
        {"FolderAction", {a, 7, c, c}, {}},
        {"SetCurrentFolder", {QStringLiteral("\\\\orquil-online-root\\A")}, {u"folder \\\\orquil-online-root\\A"}},
        {"SetCurrentFolder", {a, a}, {}},
        {"SetCurrentFolder", {7}, {}},
        {"SetCurrentLoggedInUserMD5", {}, {}},
        {"RefreshOnlineClientProfile", {a}, {}},
        {"ModalDialogSetWindowSize", {QStringLiteral("640"), 480}, {}},
        {"ModalDialogSetWindowSize", {640, 480}, {u"size 640x480"}},
        {"ModalDialogClose", {a}, {}},
    };
    for (const auto& c2 : cases) {
        Host host;
        OnlineDomExtension extension(&host);
        EXPECT_FALSE(extension.Invoke(QString::fromLatin1(c2.name), c2.args).isValid()) << c2.name;
        EXPECT_EQ(host.log, c2.log) << c2.name;
    }
}

} // namespace online_page_calls_test
