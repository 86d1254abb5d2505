// MD5 of a large buffer beside Qt's own, and name templates built per file.

#include "batch/engine/CBatchMD5.h"
#include "batch/tools/BatchOutputNames.h"
#include "bench/support/BenchRatios.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

std::vector<unsigned char> Buffer()
{
    const std::size_t size = orquil::bench::FullSize() ? (64u << 20) : (1u << 20);
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>((i * 2654435761u) >> 24);
    return bytes;
}

void BM_MD5_Ours(benchmark::State& state)
{
    const std::vector<unsigned char> bytes = Buffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(MD5Text(bytes.data(), static_cast<unsigned>(bytes.size())));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_MD5_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MD5_Qt(benchmark::State& state)
{
    const std::vector<unsigned char> bytes = Buffer();
    const QByteArray view = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<qsizetype>(bytes.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(QCryptographicHash::hash(view, QCryptographicHash::Md5).toHex());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_MD5_Qt)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("md5", "BM_MD5_Ours", "BM_MD5_Qt", Wall);

void BM_NameTemplates(benchmark::State& state)
{
    for (auto _ : state) {
        for (int n = 0; n < 1000; ++n) {
            std::u16string name;
            BuildOutputFileName(nullptr, u"IMG_0001.JPG", u"Trip_####_*", n, NAME_CASE_EXTENSION_LOWER, name, true);
            benchmark::DoNotOptimize(name);
        }
    }
}
BENCHMARK(BM_NameTemplates)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
