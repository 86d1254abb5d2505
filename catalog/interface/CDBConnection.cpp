/*
 * Fronts the connection core: calls are passed to it nearly unchanged, and its result codes come
 * back as they are. The connection itself keeps the folder path, the trace sink and one lazily
 * made interface object per entity. Those objects work on the core by reference, so they are
 * handed out only while it is connected and must go before it does.
 */
#include "catalog/interface/CDBConnection.h"

#include "catalog/requests/CDBContentInterfaces.h"
#include "catalog/requests/CDBDeviceInterfaces.h"
#include "catalog/requests/CDBLocalInterfaces.h"
#include "catalog/storage/CDBConnectionCore.h"
#include "core/DebugPrint.h"
#include "platform/base/Text.h"

// The core receives this pointer before the path, interface slots and sink are constructed, so its
// constructor must not call back into the connection.
CDBConnection::CDBConnection() : m_core(std::make_unique<CDBConnectionCore>(this)) {}

CDBConnection::~CDBConnection()
{
    // The interfaces refer to the core and go first. Resetting the core here, not in member
    // destruction, keeps the path and trace sink alive while it shuts down.
    for (auto& face : m_interfaces)
        face.reset();
    m_core.reset();
}

int CDBConnection::Connect(const std::u16string& folder, int accessMode)
{
    // Stored whatever the core answers and not cleared by Disconnect, so a filled path does not
    // prove an open catalogue; IsConnected does.
    m_path = folder;
    return m_core->Connect(&folder, accessMode, true);
}

std::u16string CDBConnection::GetDBPath() const
{
    return m_path;
}

int CDBConnection::GetAccessMode() const
{
    return m_core->GetAccessMode();
}

bool CDBConnection::IsOptimizing() const
{
    return m_core->IsOptimizing();
}

CDBInterfaceBase* CDBConnection::GetInterface(DBEntity entity)
{
    // Tested before the slot, so even an interface made earlier is withheld while disconnected.
    if (!m_core->IsConnected())
        return nullptr;
    // The enum value is the index: Asset is 0, Activity 11, the last of twelve slots. A new entity
    // needs a larger array and its own case. The reference lets the assignment below fill the
    // slot, which keeps ownership; callers must not delete the result.
    auto& face = m_interfaces[static_cast<std::size_t>(entity)];
    if (!face) {
        // Entities whose tables the catalogue does not have yet have no interface.
        switch (entity) {
        case DBEntity::FileType: face = std::make_unique<CDBFileTypeInterface>(*m_core); break;
        case DBEntity::Thumbnail: face = std::make_unique<CDBThumbnailInterface>(*m_core); break;
        case DBEntity::Maintenance: face = std::make_unique<CDBMaintenanceInterface>(*m_core); break;
        case DBEntity::Asset: face = std::make_unique<CDBAssetInterface>(*m_core); break;
        case DBEntity::Query: face = std::make_unique<CDBQueryInterface>(*m_core); break;
        case DBEntity::FieldSet: face = std::make_unique<CDBFieldSetInterface>(*m_core); break;
        case DBEntity::Folder: face = std::make_unique<CDBFolderInterface>(*m_core); break;
        case DBEntity::Category: face = std::make_unique<CDBCategoryInterface>(*m_core); break;
        case DBEntity::Keyword: face = std::make_unique<CDBKeywordInterface>(*m_core); break;
        case DBEntity::LookupList: face = std::make_unique<CDBLookupListInterface>(*m_core); break;
        case DBEntity::SyncDevice: face = std::make_unique<CDBSyncDeviceInterface>(*m_core); break;
        case DBEntity::Activity: face = std::make_unique<CDBActivityInterface>(*m_core); break;
        default: break;
        }
    }
    return face.get();
}

int CDBConnection::CreateCatalog(const std::u16string& folder, bool keepOpen, bool overwrite)
{
    return m_core->CreateCatalog(folder, keepOpen, overwrite);
}

int CDBConnection::Disconnect()
{
    return m_core->Disconnect(true);
}

int CDBConnection::DeleteCatalog(const std::u16string& folder)
{
    // Null stands for the connected catalogue; otherwise the core gets the address of the caller's
    // string.
    return m_core->DeleteCatalog(folder.empty() ? nullptr : &folder);
}

int CDBConnection::SetAccessMode(int mode)
{
    return m_core->SetAccessMode(mode);
}

int CDBConnection::StartOptimization(std::uint32_t flags)
{
    // Holding the asset rows without their list values is the asset table's own choice for a
    // change of columns: a caller's bulk mode always holds the whole asset group.
    return m_core->StartOptimization(flags & ~kOptimizeAssetColumnsOnly);
}

int CDBConnection::EndOptimization()
{
    return m_core->EndOptimization();
}

bool CDBConnection::IsConnected() const
{
    return m_core->IsConnected();
}

int CDBConnection::GetLastEngineError(bool clear)
{
    return m_core->GetLastEngineError(clear);
}

std::u16string CDBConnection::GetLastEngineErrorText(bool clear)
{
    return orquil::text::Utf8ToUtf16(m_core->GetLastEngineErrorText(clear));
}

int CDBConnection::GetLastSystemError(bool clear)
{
    return m_core->GetLastSystemError(clear);
}

std::u16string CDBConnection::GetLastSystemErrorText(bool clear)
{
    return orquil::text::Utf8ToUtf16(m_core->GetLastSystemErrorText(clear));
}

void CDBConnection::Trace(const std::u16string& source, const std::u16string& message, const std::u16string& timeStamp)
{
    // A sink replaces the debug output; a line never goes to both.
    if (m_traceSink) {
        m_traceSink(source, message, timeStamp);
        return;
    }
    DebugPrintf(u"%s: %s [%s]\n", source.c_str(), message.c_str(), timeStamp.c_str());
}
