#pragma once
// Transfer payloads: an osap text plus an optional run of raw bytes behind a header line
// "doff=N&dl=M\r\n" (only "\r\n" without data). The session cipher encrypts the whole byte form.

#include "platform/base/CString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CBinaryBlock {
public:
    CBinaryBlock() = default;
    CBinaryBlock(const void* bytes, std::size_t length) { SetBytes(bytes, length); }
    virtual ~CBinaryBlock() = default;
    CBinaryBlock(const CBinaryBlock&) = default;
    CBinaryBlock& operator=(const CBinaryBlock&) = default;

    void SetBytes(const void* bytes, std::size_t length);
    const std::uint8_t* GetData() const { return m_bytes.data(); }
    std::size_t GetLength() const { return m_bytes.size(); }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    std::vector<std::uint8_t>& Bytes() { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

class COTMPayload {
public:
    COTMPayload() = default;
    virtual ~COTMPayload() = default;
    COTMPayload(const COTMPayload&) = default;
    COTMPayload& operator=(const COTMPayload&) = default;

    void SetData(const void* bytes, std::size_t length) { m_data.SetBytes(bytes, length); }
    void SetText(const CString& text) { m_text = text; }
    const CBinaryBlock& GetData() const { return m_data; }
    const CString& GetText() const { return m_text; }

protected:
    CBinaryBlock m_data;
    CString m_text;
};

class COTMOutputPayload : public COTMPayload {
public:
    ~COTMOutputPayload() override = default;
    void Serialize(CBinaryBlock& out) const;
};

class COTMInputPayload : public COTMPayload {
public:
    COTMInputPayload() = default;
    /// Empty when the header or its lengths do not fit the bytes; bytes after the data are ignored.
    COTMInputPayload(const std::uint8_t* bytes, std::size_t length);
    ~COTMInputPayload() override = default;
};
