/*
 * Gives the acquire tests their language strings and named scratch folders, with helpers that
 * write and read whole files as raw bytes. A folder is emptied when its Scratch is built and
 * removed when it goes, so two live objects must not share a name.
 */
#pragma once
// What the acquire tests share: the language bundle, scratch folders below the test's home.

#include "platform/lang/LanguageBundle.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace acquire_test {

inline void LoadStrings()
{
    // The static local runs the load on the first call; later calls find it done.
    static const bool loaded = orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
    (void)loaded;
}

class Scratch {
public:
    explicit Scratch(const std::string& name) : m_path(orquil::test::TestHome() / "acquire-scratch" / name)
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
        std::filesystem::create_directories(m_path);
    }
    ~Scratch()
    {
        std::error_code ec;
        // A destructor must not throw, so a failed removal lands in the ignored error code.
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& Path() const { return m_path; }
    std::u16string U16() const { return m_path.u16string(); }

private:
    std::filesystem::path m_path;
};

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace acquire_test
