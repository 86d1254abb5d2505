#pragma once
// The small base of the catalogue's interface objects: each holds the connection core it was made with.

#include "catalog/storage/DBResults.h"

class CDBConnectionCore;

class CDBInterfaceBase {
public:
    explicit CDBInterfaceBase(CDBConnectionCore& core) : m_core(core) {}
    virtual ~CDBInterfaceBase() = default;

    /// Rows written afterwards keep the identifiers the caller gives. Kinds: 0 asset, 1 category,
    /// 2 category root, 3 folder, 4 folder root, 5 file type, 6 lookup-list item, 7 asset type,
    /// 8 date info, 9 keyword; other kinds do nothing.
    int DisableAutoNumberingFor(int kind);

    CDBConnectionCore& GetCore() const { return m_core; }

private:
    CDBConnectionCore& m_core;
};
