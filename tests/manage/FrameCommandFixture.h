#pragma once
// A Manage frame whose list shows files of a temporary folder through a real data manager, with
// message boxes scripted: the ground of the tests that run the frame's commands.

#include "BrowserFrameTestSupport.h"

#include "browser/CFileListController.h"
#include "manage/CBrowser.h"
#include "filemodel/data/CDataManager.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/TestSupport.h"
#ifdef ZELSTD_PLUGIN_PATH
#include "tests/support/DecoderPlugIns.h"
#endif
#include "ui/CImageProcessingErrorLog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QImage>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orquil::test {

/// While it lives, each modal dialog and pop-up that comes up is noted ("dialog "title"", "a
/// pop-up list") and closed at once, so a command that asks something runs to its end.
class ModalCloser {
public:
    explicit ModalCloser(std::vector<std::string>& seen)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [&seen] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                seen.push_back("dialog \"" + modal->windowTitle().toStdString() + "\"");
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
            if (QWidget* popup = QApplication::activePopupWidget()) {
                seen.push_back("a pop-up list");
                popup->close();
            }
        });
        m_timer.start(5);
    }

private:
    QTimer m_timer;
};

class FrameCommandFixture : public BrowserFrameFixture {
protected:
    /// Loads the language bundle and makes the photos folder; the test's own set-up writes its
    /// files there and then calls OpenListFrame.
    void SetUp() override
    {
        BrowserFrameFixture::SetUp();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        std::filesystem::create_directories(Photos());
        // The processing error log shows as one message of its lines, so the scripted prompts
        // read it: "kind: message context file" a line.
        CImageProcessingErrorLog::SetShower([](QWidget*, const CString& title, const BatchLogRows& records) {
            std::u16string text;
            for (const auto& record : records) {
                if (!text.empty())
                    text += u'\n';
                text += record->status.Str() + u": " + record->details.Str() + u" " + record->operation.Str() + u" " +
                        record->file.Str();
            }
            MessageBoxW(nullptr, text.c_str(), title.Str().c_str(), MB_OK | MB_ICONWARNING);
        });
    }

    /// The data manager over a new catalogue, and a frame whose shell data side it is.
    void OpenListFrame()
    {
        m_manager = MakeFrameDataManager(m_dir.path() / "Catalog");
        orquil::widgets::SetKeyStateProvider([](int) { return SHORT(0); });
        m_browser = OpenFrame();
        ASSERT_NE(m_browser, nullptr);
        static_cast<FakeShellDataManager*>(m_browser->GetFrameDataManager())->dataSide = m_manager.get();
    }

    void TearDown() override
    {
        orquil::widgets::SetKeyStateProvider({});
        CImageProcessingErrorLog::SetShower({});
        BrowserFrameFixture::TearDown();
        m_manager.reset();
        orquil::lang::UnloadBundle();
#ifdef ZELSTD_PLUGIN_PATH
        m_decoders.reset();
#endif
    }

    /// The standard decoder, so that the frame knows pictures on disk by their extensions; false
    /// when the build has none (the test then skips).
    bool LoadDecoders()
    {
#ifdef ZELSTD_PLUGIN_PATH
        m_decoders.emplace();
        return true;
#else
        return false;
#endif
    }

    /// Real one-colour JPEG pictures of these names in the photos folder; a picture already there
    /// is left as it is.
    void WritePictures(const std::vector<std::string>& names, QSize size = {32, 24}, QColor colour = Qt::darkCyan)
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(colour);
        for (const std::string& name : names)
            if (!std::filesystem::exists(Photos() / name))
                ASSERT_TRUE(picture.save(QString::fromStdString((Photos() / name).string()), "JPEG")) << name;
    }

    std::filesystem::path Photos() const { return m_dir.path() / "photos"; }
    CFileListController& List() { return *m_browser->GetFileListController(); }

    /// The photos folder as the frame's scope with these of its items in the list.
    void Show(const std::vector<std::string>& names)
    {
        ASSERT_FALSE(ShowFolderItems(*m_browser, *m_manager, Photos(), names).IsNull());
    }

    /// The listed entry of this file name; a failure when the list has none.
    DirEntryRefCountPtr Entry(const std::string& name)
    {
        CDirRefTable all;
        List().GetEntries(all, true, false);
        for (int i = 0; i < all.GetCount(); ++i)
            if (orquil::text::Utf16ToUtf8(all.GetAt(i)->GetName()) == name)
                return all.GetAt(i);
        ADD_FAILURE() << "no listed entry " << name;
        return {};
    }

    /// Selects the items of these names (none: an empty selection), the focus on the item named
    /// focus when there is one.
    void Select(const std::vector<std::string>& names, const std::string& focus = {})
    {
        std::vector<std::int32_t> ids;
        for (const std::string& name : names)
            if (const DirEntryRefCountPtr entry = Entry(name); !entry.IsNull())
                ids.push_back(entry->GetUniqueID());
        ASSERT_EQ(ids.size(), names.size());
        List().ClearSelection();
        if (!focus.empty())
            List().SelectItemsByIDWithFocus(ids, Entry(focus)->GetUniqueID());
        else if (!ids.empty())
            List().SelectItemsByID(ids);
        ProcessEvents();
    }

    bool Enabled(UINT command)
    {
        bool enabled = false;
        EXPECT_TRUE(m_browser->UpdateCommandState(static_cast<int>(command), enabled)) << command;
        return enabled;
    }

    /// The command as the menu sends it: through its update state.
    void Run(UINT command)
    {
        SendMessageW(m_browser->GetSafeHwnd(), WM_COMMAND, command, 0);
        ProcessEvents();
    }

    /// The command's handler itself, whatever its update state says.
    void RunHandler(UINT command)
    {
        m_browser->OnCmdMsg(command, CN_COMMAND, nullptr, nullptr);
        ProcessEvents();
    }

    /// The texts of the message boxes shown since the last call.
    std::vector<std::string> Messages()
    {
        std::vector<std::string> texts;
        const auto questions = m_prompts.Questions();
        for (std::size_t i = m_seen; i < questions.size(); ++i)
            texts.push_back(orquil::text::Utf16ToUtf8(questions[i].text));
        m_seen = questions.size();
        return texts;
    }

    ScopedTempDir m_dir;
    ScopedEnv m_data{"XDG_DATA_HOME", (m_dir.path() / "data").string()};
    std::unique_ptr<CDataManager> m_manager;
    orquil::window::CScriptedPromptService m_prompts;
    orquil::window::CScopedPromptService m_promptScope{&m_prompts};
    CBrowser* m_browser = nullptr;
    std::size_t m_seen = 0;
#ifdef ZELSTD_PLUGIN_PATH
    std::optional<DecoderPlugIns> m_decoders;
#endif
};

} // namespace orquil::test
