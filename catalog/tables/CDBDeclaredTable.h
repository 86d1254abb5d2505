#pragma once
// A catalogue table whose fields and tags are one declared schema (CatalogSchema).

#include "catalog/storage/CDBTableBase.h"
#include "catalog/storage/CatalogSchema.h"

#include <cstdint>
#include <functional>
#include <string>

enum class DBTable;

/// A table whose fields and tags are one declared schema.
class CDBDeclaredTable : public CDBTableBase {
public:
    CDBDeclaredTable(CDBConnectionCore& core, const TableSchema& schema, std::string name = {})
        : CDBTableBase(core), m_schema(schema), m_name(name.empty() ? schema.name : std::move(name))
    {
    }

    int CreateTable(int flags) override { return DefineAndCreate(m_name.c_str(), flags); }
    /// Declares the fields and tags and creates the files (a temporary open table for a null name).
    virtual int DefineAndCreate(const char* fileName, int flags);
    using CDBTableBase::OpenTable;
    int OpenTable() override { return OpenTable(m_name); }
    void DescribeTags(std::vector<Tag4Info>& tags, std::string& idFieldName, int& tableFlags) const override;
    std::string TableName() const override { return m_name; }
    const TableSchema& Schema() const { return m_schema; }

    /// Appends one row: blank, filled by fill (a catalogue result), numbered by the engine; newId gets the
    /// identifier of the row.
    int AppendRow(const std::function<int()>& fill, std::int64_t* newId = nullptr);
    /// Right after AppendRow: selects the identifier tag on the row just appended, as FindByID(id) would
    /// find it, without seeking it again; found is false when the current row is not that row.
    int SelectAppendedRow(std::int64_t id, bool& found);
    /// Live rows in natural order.
    int ForEachLiveRow(const std::function<int()>& visit);
    /// Rows of the selected tag whose key starts with key, live ones only, in tag order; visit may stop the
    /// walk by answering anything but 1013 (returned), or set stop.
    int ForEachKeyRow(const char* tagName, const std::string& key, const std::function<int(bool& stop)>& visit);
    /// The same walk for a numeric key.
    int ForEachNumberRow(const char* tagName, double key, const std::function<int(bool& stop)>& visit);
    /// Deletes the live rows of a numeric key that which picks (it reads the current row). The rows are
    /// found under one read lock and each is read again before it goes, so a row changed meanwhile (its
    /// keyField no longer key, or which no longer picking it) stays; any tells whether one went.
    int DeleteNumberRows(const char* tagName, const char* keyField, std::int64_t key, const std::function<bool()>& which,
                         bool* any = nullptr);
    /// Another table of the same connection; null when the connection has no table manager.
    CDBTableBase* Sibling(DBTable table) const;

private:
    const TableSchema& m_schema;
    std::string m_name;
};
