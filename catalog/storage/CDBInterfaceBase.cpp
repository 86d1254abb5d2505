/*
 * Turns a kind number into a catalogue table and stops that table numbering new rows by itself,
 * reached through the connection core's table manager.
 */
#include "catalog/storage/CDBInterfaceBase.h"

#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBTableBase.h"
#include "catalog/storage/CDBTableManager.h"

int CDBInterfaceBase::DisableAutoNumberingFor(int kind)
{
    // The position in this list is the kind number, so the order must stay.
    static constexpr DBTable kKinds[] = {
        DBTable::Asset,    DBTable::Category,       DBTable::CategoryRoot, DBTable::Folder,   DBTable::FolderRoot,
        DBTable::FileType, DBTable::LookupListItem, DBTable::AssetType,    DBTable::DateInfo, DBTable::Keyword};
    CDBTableManager* tables = m_core.GetTableManager();
    if (tables && kind >= 0 && kind < int(std::size(kKinds)))
        tables->GetTable(kKinds[kind]).DisableAutoNumbering();
    return kDBSuccess;
}
