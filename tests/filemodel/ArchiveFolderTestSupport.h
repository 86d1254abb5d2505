#pragma once
// The archive plug-ins of the build, installed as the archive folders look them up, and a
// password dialog that answers from a script (and can hold a caller until the test lets go).

#include "filemodel/folders/ArchiveServices.h"
#include "platform/base/Text.h"
#include "plugins/AM_PlugIn.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orquil::test {

class BuiltArchivePlugIns final : public IArchivePlugInHost {
public:
    explicit BuiltArchivePlugIns(const std::vector<std::string>& paths)
    {
        for (const std::string& path : paths) {
            auto plugIn = std::make_unique<AM_PlugIn>();
            plugIn->SetPath(orquil::text::Utf8ToUtf16(path));
            if (plugIn->Load() == 0 && plugIn->GetInfo() != nullptr)
                m_plugIns.push_back(std::move(plugIn));
        }
        m_previous = SetArchivePlugInHost(this);
    }
    ~BuiltArchivePlugIns() override { SetArchivePlugInHost(m_previous); }

    AM_PlugIn* FindArchiver(const std::u16string& path) override
    {
        const std::size_t dot = path.find_last_of(u'.');
        if (dot == std::u16string::npos || path.find(u'/', dot) != std::u16string::npos)
            return nullptr;
        const std::u16string extension = orquil::text::FoldCase(path.substr(dot + 1));
        for (const auto& plugIn : m_plugIns)
            for (std::size_t i = 0; i < plugIn->GetInfo()->Count(); ++i)
                for (const std::string& listed : plugIn->GetInfo()->Extensions(i))
                    if (orquil::text::FoldCase(orquil::text::Utf8ToUtf16(listed)) == extension)
                        return plugIn.get();
        return nullptr;
    }

private:
    std::vector<std::unique_ptr<AM_PlugIn>> m_plugIns;
    IArchivePlugInHost* m_previous = nullptr;
};

/// Answers from a queue: a password, or an empty string for Cancel. With the queue empty it
/// cancels. When held, a caller waits inside AskPassword until Release.
class ScriptedPasswordPrompt final : public IArchivePasswordPrompt {
public:
    ScriptedPasswordPrompt() : m_previous(SetArchivePasswordPrompt(this)) {}
    ~ScriptedPasswordPrompt() override { SetArchivePasswordPrompt(m_previous); }

    void Queue(std::string answer)
    {
        std::lock_guard guard(m_lock);
        m_answers.push_back(std::move(answer));
    }
    void Hold()
    {
        std::lock_guard guard(m_lock);
        m_held = true;
    }
    void Release()
    {
        std::lock_guard guard(m_lock);
        m_held = false;
        m_changed.notify_all();
    }
    /// Waits until a caller is inside AskPassword.
    void WaitForCaller()
    {
        std::unique_lock guard(m_lock);
        m_changed.wait(guard, [&] { return m_waiting > 0; });
    }
    std::vector<std::u16string> Names()
    {
        std::lock_guard guard(m_lock);
        return m_names;
    }

    bool AskPassword(const std::u16string& name, std::string& password) override
    {
        std::unique_lock guard(m_lock);
        m_names.push_back(name);
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait(guard, [&] { return !m_held; });
        --m_waiting;
        if (m_answers.empty())
            return false;
        password = m_answers.front();
        m_answers.pop_front();
        return !password.empty();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::string> m_answers;
    std::vector<std::u16string> m_names;
    bool m_held = false;
    int m_waiting = 0;
    IArchivePasswordPrompt* m_previous;
};

} // namespace orquil::test
