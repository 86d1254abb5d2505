#pragma once
// One catalogue connection: owns its connection core and forwards to it. Trace lines of the
// core arrive here as (source, message, time stamp).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CDBConnectionCore;
class CDBInterfaceBase;

/// The entity interfaces a connection hands out.
enum class DBEntity {
    Asset,
    Query,
    FieldSet,
    Thumbnail,
    Folder,
    FileType,
    Category,
    Keyword,
    LookupList,
    Maintenance,
    SyncDevice,
    Activity
};

class CDBConnection {
public:
    CDBConnection();
    virtual ~CDBConnection();
    CDBConnection(const CDBConnection&) = delete;
    CDBConnection& operator=(const CDBConnection&) = delete;

    /// Access modes: 0 shared read-write, 1 shared read-only, 2 exclusive, 3 exclusive without opening tables.
    virtual int Connect(const std::u16string& folder, int accessMode);
    virtual int CreateCatalog(const std::u16string& folder, bool keepOpen, bool overwrite);
    virtual int Disconnect();
    /// An empty folder means the connected one.
    virtual int DeleteCatalog(const std::u16string& folder = {});
    int SetAccessMode(int mode);
    virtual int StartOptimization(std::uint32_t flags);
    virtual int EndOptimization();
    virtual bool IsConnected() const;
    /// The connected catalogue folder, as given to Connect.
    virtual std::u16string GetDBPath() const;
    virtual int GetAccessMode() const;
    virtual bool IsOptimizing() const;
    /// The connection's interface object of an entity, or null when it has none.
    virtual CDBInterfaceBase* GetInterface(DBEntity entity);

    int GetLastEngineError(bool clear = false);
    std::u16string GetLastEngineErrorText(bool clear = false);
    int GetLastSystemError(bool clear = false);
    std::u16string GetLastSystemErrorText(bool clear = false);

    /// Where trace lines go; by default the debug output.
    using TraceSink = std::function<void(const std::u16string& source, const std::u16string& message,
                                         const std::u16string& timeStamp)>;
    void SetTraceSink(TraceSink sink) { m_traceSink = std::move(sink); }
    virtual void Trace(const std::u16string& source, const std::u16string& message, const std::u16string& timeStamp);

    CDBConnectionCore& GetCore() { return *m_core; }

private:
    std::unique_ptr<CDBConnectionCore> m_core;
    std::u16string m_path;
    std::unique_ptr<CDBInterfaceBase> m_interfaces[12]; // by DBEntity, made on first use
    TraceSink m_traceSink;
};
