#pragma once
// What the search tests share: a temporary folder of their own and reading a file whole.

#include "platform/base/Text.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace search_test {

class TempFolder {
public:
    TempFolder()
    {
        char pattern[] = "/tmp/savedsearch-XXXXXX";
        m_path = ::mkdtemp(pattern);
    }
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    /// The folder with its trailing "/", as saved-search folders are kept.
    std::u16string Folder() const { return orquil::text::Utf8ToUtf16(m_path.string() + "/"); }
    std::filesystem::path File(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

inline std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace search_test
