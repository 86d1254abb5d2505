#pragma once
// A catalogue handle: the protocols object that serves it, its catalogue folder and its kind.

#include <cstdint>
#include <string>

class CProtocols;

class CAssetDatabase {
public:
    CAssetDatabase(std::u16string name, std::u16string path, CProtocols* protocols)
        : m_protocols(protocols), m_path(std::move(path)), m_name(std::move(name))
    {
    }
    virtual ~CAssetDatabase() = default;
    CAssetDatabase(const CAssetDatabase&) = delete;
    CAssetDatabase& operator=(const CAssetDatabase&) = delete;

    std::int32_t GetKind() const { return m_kind; }
    CProtocols* GetProtocols() const { return m_protocols; }
    const std::u16string& GetPath() const { return m_path; }
    void SetPath(std::u16string path) { m_path = std::move(path); }
    const std::u16string& GetName() const { return m_name; }

    /// The session the handle holds with the connection pool; 0 none. Only local handles hold one.
    virtual std::int32_t GetSessionToken() const { return 0; }
    virtual void SetSessionToken(std::int32_t token) { (void)token; }
    virtual std::int32_t* GetSessionTokenField() { return nullptr; }

private:
    std::int32_t m_kind = 1;
    CProtocols* m_protocols;
    std::u16string m_path;
    std::u16string m_name;
};
