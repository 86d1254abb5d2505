#pragma once
// The selected rows of a list as one bit per row, walked in ascending order like an ordered set of
// row numbers: selecting every row of a long list sets bits instead of building a node per row.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

class CSelectedRows {
public:
    class const_iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = int;
        using difference_type = std::ptrdiff_t;
        using pointer = const int*;
        using reference = int;

        const_iterator() = default;
        int operator*() const { return m_row; }
        const_iterator& operator++()
        {
            m_row = m_rows->NextFrom(m_row + 1);
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            ++*this;
            return was;
        }
        const_iterator& operator--()
        {
            m_row = m_rows->PreviousBefore(m_row);
            return *this;
        }
        const_iterator operator--(int)
        {
            const_iterator was = *this;
            --*this;
            return was;
        }
        bool operator==(const const_iterator& other) const { return m_row == other.m_row; }
        bool operator!=(const const_iterator& other) const { return m_row != other.m_row; }

    private:
        friend class CSelectedRows;
        const_iterator(const CSelectedRows* rows, int row) : m_rows(rows), m_row(row) {}
        const CSelectedRows* m_rows = nullptr;
        int m_row = kEnd;
    };
    using iterator = const_iterator;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;
    using value_type = int;
    using size_type = std::size_t;

    const_iterator begin() const { return {this, NextFrom(0)}; }
    const_iterator end() const { return {this, kEnd}; }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    size_type size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    size_type count(int row) const { return Has(row) ? 1 : 0; }
    const_iterator lower_bound(int row) const { return {this, NextFrom(row < 0 ? 0 : row)}; }
    const_iterator upper_bound(int row) const { return row == kEnd ? end() : lower_bound(row + 1); }

    /// Adds a row (negative rows are no rows); true when it was not there yet.
    bool insert(int row)
    {
        if (row < 0 || row >= kEnd || Has(row))
            return false;
        const std::size_t word = static_cast<std::size_t>(row) / 64;
        if (word >= m_words.size())
            m_words.resize(word + 1, 0);
        m_words[word] |= Bit(row);
        ++m_count;
        return true;
    }
    size_type erase(int row)
    {
        if (!Has(row))
            return 0;
        m_words[static_cast<std::size_t>(row) / 64] &= ~Bit(row);
        --m_count;
        return 1;
    }
    void clear()
    {
        m_words.clear();
        m_count = 0;
    }

private:
    // The end of the walk lies past every row a list can hold.
    static constexpr int kEnd = std::numeric_limits<int>::max();

    static std::uint64_t Bit(int row) { return std::uint64_t{1} << (static_cast<unsigned>(row) % 64); }
    bool Has(int row) const
    {
        if (row < 0 || static_cast<std::size_t>(row) / 64 >= m_words.size())
            return false;
        return (m_words[static_cast<std::size_t>(row) / 64] & Bit(row)) != 0;
    }
    // The first row at or after `row`, or kEnd.
    int NextFrom(int row) const
    {
        if (row < 0 || row >= kEnd)
            return kEnd;
        std::size_t word = static_cast<std::size_t>(row) / 64;
        if (word >= m_words.size())
            return kEnd;
        std::uint64_t bits = m_words[word] & (~std::uint64_t{0} << (static_cast<unsigned>(row) % 64));
        while (bits == 0) {
            if (++word == m_words.size())
                return kEnd;
            bits = m_words[word];
        }
        return static_cast<int>(word * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
    }
    // The last row before `row` (kEnd: the last row of all); kEnd when none, as an ordered set's
    // begin() stepped back is no row either.
    int PreviousBefore(int row) const
    {
        std::size_t limit = row == kEnd ? m_words.size() * 64 : static_cast<std::size_t>(row < 0 ? 0 : row);
        limit = std::min(limit, m_words.size() * 64);
        if (limit == 0)
            return kEnd;
        std::size_t word = (limit - 1) / 64;
        const unsigned keep = static_cast<unsigned>((limit - 1) % 64) + 1;
        std::uint64_t bits = m_words[word] & (keep == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << keep) - 1);
        while (bits == 0) {
            if (word == 0)
                return kEnd;
            bits = m_words[--word];
        }
        return static_cast<int>(word * 64 + 63 - static_cast<std::size_t>(std::countl_zero(bits)));
    }

    std::vector<std::uint64_t> m_words;
    std::size_t m_count = 0;
};
