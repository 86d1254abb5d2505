#pragma once
// Registry writes where an ordinary user may not write. The writes are gathered into one list
// and handed to our small elevated helper program, run through pkexec, so the user confirms once
// for the whole list. The list travels on the helper's stdin; one result per entry comes back.
//
// The list, little-endian: "ORQELEV1", flags (u32, bit 0: stop at the first failure), count (u32),
// then per entry: kind (u32: 1 int32, 2 string, 3 binary), root number (u32, see RootNumber),
// key path and value name (each u32 count of UTF-16 units, then the units), then the value: an
// int32; a u32 count of UTF-16 units and the units; or a u32 byte count and the bytes.
// The answer: one line per entry tried, its HRESULT as eight hexadecimal digits.

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Admin {

/// The number a root key travels as: 0 classes root ... 8 performance NLS text; others 1.
std::uint32_t RootNumber(HKEY root);
HKEY RootFromNumber(std::uint32_t number);

/// The elevated object: writes are queued, Commit runs the helper once for all of them.
class CElevatedRegistry {
public:
    explicit CElevatedRegistry(std::string helperPath);
    HRESULT SetInt32(std::uint32_t root, const std::u16string& path, const std::u16string& name, std::int32_t value);
    HRESULT SetString(std::uint32_t root, const std::u16string& path, const std::u16string& name,
                      const std::u16string& value);
    HRESULT SetBinary(std::uint32_t root, const std::u16string& path, const std::u16string& name, const BYTE* data,
                      std::size_t length);
    /// Runs "pkexec helper" with the queued list; results receives one HRESULT per queued entry
    /// (E_ABORT for those not tried). A declined or failed prompt answers E_ACCESSDENIED.
    HRESULT Commit(bool stopAtFirstFailure, std::vector<HRESULT>& results);
    /// Drops the queued writes.
    void Discard()
    {
        m_entries.clear();
        m_count = 0;
    }
    const std::string& HelperPath() const { return m_helper; }

private:
    std::string m_helper;
    std::vector<BYTE> m_entries;
    std::uint32_t m_count = 0;
};

class RegDataEntry {
public:
    RegDataEntry(HKEY root, std::u16string path, std::u16string name)
        : m_root(root), m_path(std::move(path)), m_name(std::move(name))
    {
    }
    virtual ~RegDataEntry() = default;
    virtual BOOL Apply(CElevatedRegistry& object) = 0;

protected:
    HKEY m_root;
    std::u16string m_path;
    std::u16string m_name;
};

class Int32RegEntry : public RegDataEntry {
public:
    Int32RegEntry(HKEY root, std::u16string path, std::u16string name, std::int32_t value)
        : RegDataEntry(root, std::move(path), std::move(name)), m_value(value)
    {
    }
    BOOL Apply(CElevatedRegistry& object) override;

private:
    std::int32_t m_value;
};

class StringRegEntry : public RegDataEntry {
public:
    StringRegEntry(HKEY root, std::u16string path, std::u16string name, std::u16string value)
        : RegDataEntry(root, std::move(path), std::move(name)), m_value(std::move(value))
    {
    }
    BOOL Apply(CElevatedRegistry& object) override;

private:
    std::u16string m_value;
};

class BinaryRegEntry : public RegDataEntry {
public:
    BinaryRegEntry(HKEY root, std::u16string path, std::u16string name, const BYTE* data, std::size_t length)
        : RegDataEntry(root, std::move(path), std::move(name)), m_data(data, data + (data ? length : 0))
    {
    }
    BOOL Apply(CElevatedRegistry& object) override;

private:
    std::vector<BYTE> m_data;
};

} // namespace Admin

/// The owned entries in the order added.
class RegDataEntryList {
public:
    explicit RegDataEntryList(bool stopAtFirstFailure = false) : m_stopAtFirstFailure(stopAtFirstFailure) {}
    void SetStopAtFirstFailure(bool stop) { m_stopAtFirstFailure = stop; }
    void Add(std::unique_ptr<Admin::RegDataEntry> entry) { m_entries.push_back(std::move(entry)); }
    /// Applies every entry in one elevated run; TRUE when all succeeded.
    BOOL ApplyAll(Admin::CElevatedRegistry& object);
    void DeleteAll() { m_entries.clear(); }
    std::size_t Count() const { return m_entries.size(); }

private:
    std::vector<std::unique_ptr<Admin::RegDataEntry>> m_entries;
    bool m_stopAtFirstFailure;
};

BOOL AddInt32RegEntry(RegDataEntryList& list, HKEY root, const char16_t* path, const char16_t* name,
                      std::int32_t value);
BOOL AddStringRegEntry(RegDataEntryList& list, HKEY root, const char16_t* path, const char16_t* name,
                       const char16_t* value);
BOOL AddBinaryRegEntry(RegDataEntryList& list, HKEY root, const char16_t* path, const char16_t* name,
                       const BYTE* data, std::size_t length);

/// The elevated object over the helper installed beside the running program. There is no
/// window to own the prompt: the system's agent shows it. S_OK.
HRESULT CreateElevatedObject(HWND window, std::unique_ptr<Admin::CElevatedRegistry>& object);

namespace orquil::elevated {
/// The helper's side: applies a list read from stdin with the registry calls and answers the
/// result lines; false (nothing applied) when the list is damaged.
bool ApplyList(const std::vector<BYTE>& list, std::string& answer);
} // namespace orquil::elevated
