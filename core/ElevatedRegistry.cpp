#include "core/ElevatedRegistry.h"

#include "platform/kernel/CommandRunner.h"
#include "platform/registry/Registry.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

constexpr char kMagic[] = "ORQELEV1";
constexpr std::size_t kMagicSize = 8;
constexpr char kHelperName[] = "orquil-elevated-registry";
constexpr HRESULT E_ABORT_RESULT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_ACCESSDENIED_RESULT = static_cast<HRESULT>(0x80070005u);
// pkexec: 126 when the user declined or could not authenticate, 127 when not authorised.
constexpr int kPkexecDeclined = 126;
constexpr int kPkexecNotAuthorised = 127;
constexpr std::uint32_t kMaxField = 1u << 26;

const std::array<HKEY, 9>& Roots()
{
    static const std::array<HKEY, 9> roots = {HKEY_CLASSES_ROOT,     HKEY_CURRENT_USER,    HKEY_LOCAL_MACHINE,
                                              HKEY_USERS,            HKEY_PERFORMANCE_DATA, HKEY_CURRENT_CONFIG,
                                              HKEY_DYN_DATA,         HKEY_PERFORMANCE_TEXT, HKEY_PERFORMANCE_NLSTEXT};
    return roots;
}

void PutU32(std::vector<BYTE>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

void PutText(std::vector<BYTE>& out, const std::u16string& text)
{
    PutU32(out, static_cast<std::uint32_t>(text.size()));
    for (char16_t c : text) {
        out.push_back(static_cast<BYTE>(c));
        out.push_back(static_cast<BYTE>(c >> 8));
    }
}

void PutHeader(std::vector<BYTE>& out, std::uint32_t kind, std::uint32_t root, const std::u16string& path,
               const std::u16string& name)
{
    PutU32(out, kind);
    PutU32(out, root);
    PutText(out, path);
    PutText(out, name);
}

struct Reader {
    const std::vector<BYTE>& bytes;
    std::size_t at = 0;
    bool U32(std::uint32_t& value)
    {
        if (bytes.size() - at < 4)
            return false;
        value = static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
                (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
        at += 4;
        return true;
    }
    bool Bytes(std::uint32_t count, std::vector<BYTE>& out)
    {
        if (count > kMaxField || bytes.size() - at < count)
            return false;
        out.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
        at += count;
        return true;
    }
    bool Text(std::u16string& text)
    {
        std::uint32_t units = 0;
        std::vector<BYTE> raw;
        if (!U32(units) || units > kMaxField / 2 || !Bytes(units * 2, raw))
            return false;
        text.resize(units);
        for (std::uint32_t i = 0; i < units; ++i)
            text[i] = static_cast<char16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
        return true;
    }
};

struct DecodedEntry {
    std::uint32_t kind = 0, root = 0;
    std::u16string path, name, text;
    std::int32_t number = 0;
    std::vector<BYTE> data;
};

HRESULT ApplyDecoded(const DecodedEntry& entry)
{
    HKEY key = nullptr;
    LONG result = RegCreateKeyExW(Admin::RootFromNumber(entry.root), entry.path.c_str(), 0, nullptr,
                                  REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr);
    if (result == 0) {
        switch (entry.kind) {
        case 1:
            result = RegSetValueExW(key, entry.name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&entry.number), 4);
            break;
        case 2:
            result = RegSetValueExW(key, entry.name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(entry.text.c_str()),
                                    static_cast<DWORD>((entry.text.size() + 1) * 2));
            break;
        default:
            result = RegSetValueExW(key, entry.name.c_str(), 0, REG_BINARY, entry.data.data(),
                                    static_cast<DWORD>(entry.data.size()));
            break;
        }
        RegCloseKey(key);
    }
    return result == 0 ? S_OK : static_cast<HRESULT>(0x80070000u | (static_cast<std::uint32_t>(result) & 0xFFFF));
}

} // namespace

namespace Admin {

std::uint32_t RootNumber(HKEY root)
{
    const auto& roots = Roots();
    for (std::uint32_t i = 0; i < roots.size(); ++i)
        if (roots[i] == root)
            return i;
    return 1;
}

HKEY RootFromNumber(std::uint32_t number)
{
    return number < Roots().size() ? Roots()[number] : HKEY_CURRENT_USER;
}

CElevatedRegistry::CElevatedRegistry(std::string helperPath) : m_helper(std::move(helperPath)) {}

HRESULT CElevatedRegistry::SetInt32(std::uint32_t root, const std::u16string& path, const std::u16string& name,
                                    std::int32_t value)
{
    PutHeader(m_entries, 1, root, path, name);
    PutU32(m_entries, static_cast<std::uint32_t>(value));
    ++m_count;
    return S_OK;
}

HRESULT CElevatedRegistry::SetString(std::uint32_t root, const std::u16string& path, const std::u16string& name,
                                     const std::u16string& value)
{
    PutHeader(m_entries, 2, root, path, name);
    PutText(m_entries, value);
    ++m_count;
    return S_OK;
}

HRESULT CElevatedRegistry::SetBinary(std::uint32_t root, const std::u16string& path, const std::u16string& name,
                                     const BYTE* data, std::size_t length)
{
    if (length > kMaxField || (length && !data))
        return E_INVALIDARG;
    PutHeader(m_entries, 3, root, path, name);
    PutU32(m_entries, static_cast<std::uint32_t>(length));
    if (length)
        m_entries.insert(m_entries.end(), data, data + length);
    ++m_count;
    return S_OK;
}

HRESULT CElevatedRegistry::Commit(bool stopAtFirstFailure, std::vector<HRESULT>& results)
{
    results.assign(m_count, E_ABORT_RESULT);
    std::vector<BYTE> list(kMagic, kMagic + kMagicSize);
    PutU32(list, stopAtFirstFailure ? 1u : 0u);
    PutU32(list, m_count);
    list.insert(list.end(), m_entries.begin(), m_entries.end());
    m_entries.clear();
    m_count = 0;
    const orquil::CommandResult run = orquil::GetCommandRunner().Run(
        "pkexec", {m_helper}, std::string_view(reinterpret_cast<const char*>(list.data()), list.size()));
    if (!run.started || run.exitStatus == kPkexecDeclined || run.exitStatus == kPkexecNotAuthorised)
        return E_ACCESSDENIED_RESULT;
    std::size_t index = 0, start = 0;
    while (index < results.size() && start < run.output.size()) {
        std::size_t end = run.output.find('\n', start);
        if (end == std::string::npos)
            end = run.output.size();
        unsigned value = 0;
        if (std::sscanf(run.output.substr(start, end - start).c_str(), "%8x", &value) == 1)
            results[index++] = static_cast<HRESULT>(value);
        start = end + 1;
    }
    return run.exitStatus == 0 || index > 0 ? S_OK : E_FAIL;
}

BOOL Int32RegEntry::Apply(CElevatedRegistry& object)
{
    return object.SetInt32(RootNumber(m_root), m_path, m_name, m_value) == S_OK;
}

BOOL StringRegEntry::Apply(CElevatedRegistry& object)
{
    return object.SetString(RootNumber(m_root), m_path, m_name, m_value) == S_OK;
}

BOOL BinaryRegEntry::Apply(CElevatedRegistry& object)
{
    return object.SetBinary(RootNumber(m_root), m_path, m_name, m_data.data(), m_data.size()) == S_OK;
}

} // namespace Admin

BOOL RegDataEntryList::ApplyAll(Admin::CElevatedRegistry& object)
{
    for (const auto& entry : m_entries)
        if (!entry->Apply(object)) {
            object.Discard();
            return FALSE;
        }
    std::vector<HRESULT> results;
    if (object.Commit(m_stopAtFirstFailure, results) != S_OK)
        return FALSE;
    for (HRESULT result : results)
        if (result != S_OK)
            return FALSE;
    return TRUE;
}

BOOL AddInt32RegEntry(RegDataEntryList& list, HKEY root, const char16_t* path, const char16_t* name,
                      std::int32_t value)
{
    list.Add(std::make_unique<Admin::Int32RegEntry>(root, path ? path : u"", name ? name : u"", value));
    return TRUE;
}

BOOL AddStringRegEntry(RegDataEntryList& list, HKEY root, const char16_t* path, const char16_t* name,
                       const char16_t* value)
{
    list.Add(std::make_unique<Admin::StringRegEntry>(root, path ? path : u"", name ? name : u"", value ? value : u""));
    return TRUE;
}

BOOL AddBinaryRegEntry(RegDataEntryList& list, HKEY root, const char16_t* path, const char16_t* name,
                       const BYTE* data, std::size_t length)
{
    list.Add(std::make_unique<Admin::BinaryRegEntry>(root, path ? path : u"", name ? name : u"", data, length));
    return TRUE;
}

HRESULT CreateElevatedObject(HWND, std::unique_ptr<Admin::CElevatedRegistry>& object)
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path helper = error ? std::filesystem::path(kHelperName) : self.parent_path() / kHelperName;
    object = std::make_unique<Admin::CElevatedRegistry>(helper.string());
    return S_OK;
}

bool orquil::elevated::ApplyList(const std::vector<BYTE>& list, std::string& answer)
{
    answer.clear();
    if (list.size() < kMagicSize || std::memcmp(list.data(), kMagic, kMagicSize) != 0)
        return false;
    Reader reader{list, kMagicSize};
    std::uint32_t flags = 0, count = 0;
    if (!reader.U32(flags) || !reader.U32(count))
        return false;
    // The whole list is checked before anything is written.
    std::vector<DecodedEntry> entries;
    for (std::uint32_t i = 0; i < count; ++i) {
        DecodedEntry entry;
        std::uint32_t number = 0, length = 0;
        if (!reader.U32(entry.kind) || !reader.U32(entry.root) || !reader.Text(entry.path) || !reader.Text(entry.name))
            return false;
        switch (entry.kind) {
        case 1:
            if (!reader.U32(number))
                return false;
            entry.number = static_cast<std::int32_t>(number);
            break;
        case 2:
            if (!reader.Text(entry.text))
                return false;
            break;
        case 3:
            if (!reader.U32(length) || !reader.Bytes(length, entry.data))
                return false;
            break;
        default: return false;
        }
        entries.push_back(std::move(entry));
    }
    if (reader.at != list.size())
        return false;
    for (const DecodedEntry& entry : entries) {
        const HRESULT result = ApplyDecoded(entry);
        char line[16];
        std::snprintf(line, sizeof line, "%08X\n", static_cast<unsigned>(result));
        answer += line;
        if (result != S_OK && (flags & 1))
            break;
    }
    return true;
}
