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
        if (rc != r4success && s.match == relate4exact) {
            matchedAll = false;
            if (!s.data->Eof())
                s.data->Bottom(), s.data->Skip(1); // stand on the blank end-of-file record
        } else if (rc == r4eof) {
            matchedAll = false;
        }
    }
    return matchedAll ? 1 : 0;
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
    std::vector<std::pair<std::string, long>> rows;
    for (rc = m_master.Top(); rc == r4success; rc = m_master.Skip(1)) {
        int matched = DoAll();
        if (matched < 0)
            return matched;
        if (matched == 0 && m_errorAction == relate4skipRec)
            continue;
        if (filter.IsValid()) {
            int t = filter.True();
            if (t < 0)
                return t;
            if (t == 0)
                continue;
        }
        std::string key;
        if (sort.IsValid() && (rc = sort.Key(key)) < 0)
            return rc;
        rows.emplace_back(std::move(key), m_master.RecNo());
    }
    if (rc < 0)
        return rc;
    if (sort.IsValid())
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    m_rows.clear();
    for (auto& r : rows)
        m_rows.push_back(r.second);
    m_built = true;
    return 0;
}

int Relate4::Position()
{
    if (m_pos < 0 || m_pos >= long(m_rows.size()))
        return r4eof;
    int rc = m_master.Go(m_rows[std::size_t(m_pos)]);
    if (rc != 0)
        return rc;
    rc = DoAll();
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
