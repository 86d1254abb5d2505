#pragma once
// What the tests of the display, browser and file list pages share: the application-wide group
// the pages reach through their service, a count of decoder reloads, a pinned locale and a
// dialog opened at a page.
#include "shell/options/COptionsDlg.h"
#include "shell/options/OptionsFieldPickers.h"
#include "shell/options/OptionsPageServices.h"
#include "core/LocaleFormat.h"
#include "options/COptions.h"
#include "options/GlobalOptions.h"
#include "platform/registry/Registry.h"

#include "tests/shell/options/OptionsPageTestSupport.h"

#include <QAbstractButton>
#include <QTreeWidget>

#include <memory>

namespace orquil::test {

inline constexpr char16_t kMainPagesTestKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";

class OptionsMainPagesFixture : public OptionsPageFixture {
protected:
    void SetUp() override
    {
        OptionsPageFixture::SetUp();
        ClearProgramKey();
        orquil::locale::SetUserLocale(orquil::locale::LocaleDataFor("en_US"));
        m_global = std::make_unique<CGlobalOptions>(kMainPagesTestKey);
        m_globalRef.Reset(m_global.get());
        orquil::options::SetOptionsGlobalOptionsSource([this] { return m_globalRef; });
        orquil::options::SetOptionsDecoderReloader([this] { ++reloads; });
    }
    void TearDown() override
    {
        orquil::options::SetOptionsGlobalOptionsSource({});
        orquil::options::SetOptionsDecoderReloader({});
        orquil::options::SetOptionsFolderPicker({});
        orquil::options::SetOptionsFieldPickers({});
        orquil::locale::SetUserLocale(orquil::locale::LocaleDataFor("en_US"));
        // As the application does: the group goes first, then the holder.
        m_global.reset();
        m_globalRef.Release();
        OptionsPageFixture::TearDown();
    }

    CGlobalOptions& Global() { return *m_global; }

    /// Option groups save themselves when destroyed: each case starts from an empty program key.
    static void ClearProgramKey()
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\ZEL Systems\\Orquil Vantor", 0, KEY_ALL_ACCESS, &key) ==
            ERROR_SUCCESS) {
            RegDeleteTreeW(key, u"70");
            RegCloseKey(key);
        }
    }

    /// A browser's dialog shown at the page.
    static std::unique_ptr<orquil::options::COptionsDlg> OpenAt(COptions& options, int pageId)
    {
        auto dlg = std::make_unique<orquil::options::COptionsDlg>(nullptr, &options, true);
        dlg->SetStartPage(pageId);
        if (!dlg->Create(nullptr))
            return nullptr;
        return dlg;
    }
    static bool Checked(const orquil::options::COptionsDlgTemplate* page, int id)
    {
        const auto* button = qobject_cast<const QAbstractButton*>(page->GetDlgItem(id));
        return button && button->isChecked();
    }
    static void Click(orquil::options::COptionsDlgTemplate* page, int id)
    {
        if (auto* button = qobject_cast<QAbstractButton*>(page->GetDlgItem(id)))
            button->click();
    }

    int reloads = 0;

private:
    std::unique_ptr<CGlobalOptions> m_global;
    LockedSharedRef<CGlobalOptions> m_globalRef;
};

} // namespace orquil::test
