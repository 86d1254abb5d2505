#pragma once
// Keeps the parallel loops a thread starts to that one thread while the scope lives.

#include <omp.h>

/// For work on many small buffers, where starting a thread team costs more than the work, and for
/// strips of a strip run, which already share the processors among themselves.
class OneThreadScope {
public:
    OneThreadScope() : m_threads(omp_get_max_threads()) { omp_set_num_threads(1); }
    ~OneThreadScope() { omp_set_num_threads(m_threads); }
    OneThreadScope(const OneThreadScope&) = delete;
    OneThreadScope& operator=(const OneThreadScope&) = delete;

private:
    int m_threads;
};
