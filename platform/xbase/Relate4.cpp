#include "platform/xbase/Relate4.h"

#include <algorithm>

namespace orquil::xbase {

Relate4::Relate4(Data4& master) : m_master(master) {}
Relate4::~Relate4() = default;

int Relate4::CreateSlave(Data4& slave, std::string_view masterExpr, Tag4* slaveTag, int matchType)
{
    if (!slaveTag)
        return m_master.CodeBase().Error(e4relate, 0, slave.FileName().string(), "slave tag missing");
    Slave s{&slave, Expr4(), slaveTag, matchType};
    int rc = s.expr.Parse(m_master, masterExpr);
    if (rc < 0)
        return m_master.CodeBase().Error(rc, 0, m_master.FileName().string(), std::string(masterExpr));
    m_slaves.push_back(std::move(s));
    m_built = false;
    return 0;
}

int Relate4::QuerySet(std::string_view filter)
{
    m_filterSource.assign(filter);
    m_built = false;
    return 0;
}

int Relate4::SortSet(std::string_view sortExpr)
{
    m_sortSource.assign(sortExpr);
    m_built = false;
    return 0;
}

int Relate4::DoAll()
{
    bool matchedAll = true;
    for (auto& s : m_slaves) {
        Value v;
        int rc = s.expr.Evaluate(v);
        if (rc < 0)
            return rc;
        s.data->TagSelect(s.tag);
        std::string key;
        switch (v.type) {
        case ExprType::Character: key = v.text; break;
        case ExprType::Numeric: rc = s.data->SeekDouble(v.number); break;
        case ExprType::Date: rc = s.data->SeekDouble(v.julian); break;
        case ExprType::DateTime: rc = s.data->SeekDouble(DateTimeKeyValue(v.julian, v.ms)); break;
        case ExprType::Logical: key = v.logical ? "T" : "F"; break;
        }
        if (v.type == ExprType::Character || v.type == ExprType::Logical)
            rc = s.data->Seek(key);
        if (rc < 0)
            return rc;
        if (rc != r4success && s.match != relate4approx) {
            matchedAll = false;
            if (!s.data->Eof())
                s.data->Bottom(), s.data->Skip(1); // stand on the blank end-of-file record
        } else if (rc == r4eof) {
            matchedAll = false;
        }
    }
    return matchedAll ? 1 : 0;
}

int Relate4::ScanMatches(Slave& slave, std::vector<long>& records)
{
    records.clear();
    Data4& data = *slave.data;
    if (data.Eof() || data.RecNo() <= 0)
        return 0;
    Value v;
    int rc = slave.expr.Evaluate(v);
    if (rc < 0)
        return rc;
    // DoAll stood the slave on the first match; the rest follow under the same key.
    for (rc = r4success; rc == r4success;) {
        records.push_back(data.RecNo());
        switch (v.type) {
        case ExprType::Character: rc = data.SeekNext(v.text); break;
        case ExprType::Logical: rc = data.SeekNext(v.logical ? "T" : "F"); break;
        case ExprType::Numeric: rc = data.SeekNextDouble(v.number); break;
        case ExprType::Date: rc = data.SeekNextDouble(v.julian); break;
        case ExprType::DateTime: rc = data.SeekNextDouble(DateTimeKeyValue(v.julian, v.ms)); break;
        }
    }
    return rc < 0 ? rc : 0;
}

int Relate4::StandOn(const Row& row)
{
    int rc = m_master.Go(row.master);
    if (rc != 0)
        return rc;
    if ((rc = DoAll()) < 0)
        return rc;
    std::size_t next = 0;
    for (auto& s : m_slaves) {
        if (s.match != relate4scan)
            continue;
        const long record = next < row.scans.size() ? row.scans[next] : 0;
        ++next;
        if (record > 0 && (rc = s.data->Go(record)) < 0)
            return rc;
    }
    return r4success;
}

int Relate4::AddCombinations(std::size_t slaveIndex, std::vector<long>& chosen,
                             const std::vector<std::vector<long>>& matches, Expr4& filter, Expr4& sort,
                             std::vector<std::pair<std::string, Row>>& rows)
{
    if (slaveIndex == matches.size()) {
        Row row{m_master.RecNo(), chosen};
        int rc = 0;
        if (!matches.empty() && (rc = StandOn(row)) < 0)
            return rc;
        if (filter.IsValid()) {
            const int t = filter.True();
            if (t <= 0)
                return t;
        }
        std::string key;
        if (sort.IsValid() && (rc = sort.Key(key)) < 0)
            return rc;
        rows.emplace_back(std::move(key), std::move(row));
        return 0;
    }
    if (matches[slaveIndex].empty()) {
        chosen.push_back(0);
        const int rc = AddCombinations(slaveIndex + 1, chosen, matches, filter, sort, rows);
        chosen.pop_back();
        return rc;
    }
    for (long record : matches[slaveIndex]) {
        chosen.push_back(record);
        const int rc = AddCombinations(slaveIndex + 1, chosen, matches, filter, sort, rows);
        chosen.pop_back();
        if (rc < 0)
            return rc;
    }
    return 0;
}

int Relate4::Build()
{
    Expr4 filter, sort;
    int rc = 0;
    if (!m_filterSource.empty()) {
        if ((rc = filter.Parse(m_master, m_filterSource)) < 0)
            return m_master.CodeBase().Error(rc, 0, m_master.FileName().string(), m_filterSource);
        if (filter.Type() != ExprType::Logical)
            return m_master.CodeBase().Error(e4typeSub, 0, m_master.FileName().string(), m_filterSource);
    }
    if (!m_sortSource.empty() && (rc = sort.Parse(m_master, m_sortSource)) < 0)
        return m_master.CodeBase().Error(rc, 0, m_master.FileName().string(), m_sortSource);
    std::vector<std::pair<std::string, Row>> rows;
    std::vector<std::vector<long>> matches;
    std::vector<long> chosen;
    for (rc = m_master.Top(); rc == r4success; rc = m_master.Skip(1)) {
        int matched = DoAll();
        if (matched < 0)
            return matched;
        if (matched == 0 && m_errorAction == relate4skipRec)
            continue;
        matches.clear();
        for (auto& s : m_slaves) {
            if (s.match != relate4scan)
                continue;
            matches.emplace_back();
            if ((rc = ScanMatches(s, matches.back())) < 0)
                return rc;
        }
        const long master = m_master.RecNo();
        if ((rc = AddCombinations(0, chosen, matches, filter, sort, rows)) < 0)
            return rc;
        // The walk goes on from the master record, wherever the combinations left the slaves.
        if (!matches.empty() && (rc = m_master.Go(master)) < 0)
            return rc;
    }
    if (rc < 0)
        return rc;
    if (sort.IsValid())
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    m_rows.clear();
    for (auto& r : rows)
        m_rows.push_back(std::move(r.second));
    m_built = true;
    return 0;
}

int Relate4::Position()
{
    if (m_pos < 0 || m_pos >= long(m_rows.size()))
        return r4eof;
    const int rc = StandOn(m_rows[std::size_t(m_pos)]);
    return rc < 0 ? rc : r4success;
}

int Relate4::Top()
{
    int rc = Build();
    if (rc < 0)
        return rc;
    m_pos = 0;
    return Position();
}

int Relate4::Bottom()
{
    if (!m_built) {
        int rc = Build();
        if (rc < 0)
            return rc;
    }
    m_pos = long(m_rows.size()) - 1;
    return m_rows.empty() ? r4eof : Position();
}

int Relate4::Skip(long count)
{
    if (!m_built)
        return Top();
    m_pos += count;
    if (m_pos < 0) {
        m_pos = 0;
        int rc = Position();
        return rc < 0 ? rc : r4bof;
    }
    if (m_pos >= long(m_rows.size())) {
        m_pos = long(m_rows.size());
        return r4eof;
    }
    return Position();
}

} // namespace orquil::xbase
