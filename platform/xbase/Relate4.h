#pragma once
// Relations and queries: a master table walked in its selected order, slave tables positioned
// for each master record through a tag, and a filter (and optional sort) over the set.

#include "platform/xbase/Data4.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orquil::xbase {

inline constexpr int relate4exact = 0;   ///< the slave key must match, else the slave is blank
inline constexpr int relate4approx = 1;  ///< the slave stands on the first key not below
/// One-to-many: the set holds one entry per matching slave record (a master without one: as relate4exact).
inline constexpr int relate4scan = 2;
inline constexpr int relate4blank = 0;   ///< a master without a slave match stays in the set
inline constexpr int relate4skipRec = 1; ///< a master without a slave match is left out

class Relate4 {
public:
    explicit Relate4(Data4& master);
    ~Relate4();

    /// Relates slave: for each master record masterExpr is evaluated and sought in slaveTag.
    int CreateSlave(Data4& slave, std::string_view masterExpr, Tag4* slaveTag, int matchType = relate4exact);
    void SetErrorAction(int action) { m_errorAction = action; }
    /// Filter over master and slave fields (alias->field); empty for none.
    int QuerySet(std::string_view filter);
    /// Order of the result by this expression; empty keeps the master's order.
    int SortSet(std::string_view sortExpr);

    int Top();
    int Bottom();
    int Skip(long count = 1);
    bool Eof() const { return m_pos >= long(m_rows.size()); }
    /// Positions the slaves for the master's current record.
    int DoAll();
    long Count() const { return long(m_rows.size()); }

private:
    struct Slave {
        Data4* data;
        Expr4 expr;
        Tag4* tag;
        int match;
    };
    /// One entry of the set: the master record and, for each scan slave in order, its record (0: blank).
    struct Row {
        long master;
        std::vector<long> scans;
    };
    int Build();
    int Position();
    /// The records of a scan slave holding the key DoAll just sought (empty when none).
    int ScanMatches(Slave& slave, std::vector<long>& records);
    int AddCombinations(std::size_t slaveIndex, std::vector<long>& chosen,
                        const std::vector<std::vector<long>>& matches, Expr4& filter, Expr4& sort,
                        std::vector<std::pair<std::string, Row>>& rows);
    int StandOn(const Row& row);
    Data4& m_master;
    std::vector<Slave> m_slaves;
    std::string m_filterSource, m_sortSource;
    std::vector<Row> m_rows;
    long m_pos = 0;
    int m_errorAction = relate4blank;
    bool m_built = false;
};

} // namespace orquil::xbase
