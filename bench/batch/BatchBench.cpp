// MD5 of a large file beside md5sum reading the same file, and name templates built per file.

#include "batch/engine/CBatchMD5.h"
#include "batch/tools/BatchOutputNames.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/QuietTool.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// A file of pseudo-random bytes, made once and removed when the program ends. Both sides read
/// it from the disk (warm in the page cache after the first run), so each pays the same reading.
class DigestInput {
public:
    DigestInput()
    {
        const std::size_t size = orquil::bench::FullSize() ? (64u << 20) : (1u << 20);
        std::vector<char> bytes(size);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 2654435761u) >> 24);
        m_path = fs::temp_directory_path() / ("orquil-bench-md5-" + std::to_string(::getpid()) + ".bin");
        std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        m_ready = static_cast<bool>(out);
        m_size = size;
    }
    ~DigestInput()
    {
        std::error_code ignored;
        fs::remove(m_path, ignored);
    }
    DigestInput(const DigestInput&) = delete;
    DigestInput& operator=(const DigestInput&) = delete;

    bool Ready() const { return m_ready; }
    const fs::path& Path() const { return m_path; }
    std::size_t Size() const { return m_size; }

private:
    fs::path m_path;
    std::size_t m_size = 0;
    bool m_ready = false;
};

DigestInput& Input()
{
    static DigestInput input;
    return input;
}

/// The digest ours gave, for the check of the other side.
std::string& OursDigest()
{
    static std::string digest;
    return digest;
}

void BM_MD5_Ours(benchmark::State& state)
{
    const DigestInput& input = Input();
    if (!input.Ready()) {
        state.SkipWithError("the input file could not be written");
        return;
    }
    // Read and digested a piece at a time, as md5sum does.
    std::vector<char> piece(1u << 16);
    for (auto _ : state) {
        std::ifstream in(input.Path(), std::ios::binary);
        CBatchMD5 md5;
        std::size_t total = 0;
        while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
            const auto count = static_cast<unsigned>(in.gcount());
            md5.Update(reinterpret_cast<const unsigned char*>(piece.data()), count);
            total += count;
        }
        if (total != input.Size()) {
            state.SkipWithError("the input file could not be read");
            return;
        }
        CString text;
        md5.Final(text);
        benchmark::DoNotOptimize(text);
        OursDigest() = text.ToUtf8();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.Size()));
}
BENCHMARK(BM_MD5_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MD5_Md5sum(benchmark::State& state)
{
    const DigestInput& input = Input();
    const std::string program = "/usr/bin/md5sum";
    if (!input.Ready() || !fs::exists(program)) {
        state.SkipWithError("md5sum (coreutils) or the input file is missing");
        return;
    }
    for (auto _ : state) {
        orquil::bench::QuietTool tool({program, input.Path().string()});
        if (!tool.Run().succeeded) {
            state.SkipWithError("md5sum failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.Size()));
    // Once: the same digest (md5sum writes it in lower-case hexadecimal before the name).
    const std::string output = orquil::bench::ToolOutput({program, input.Path().string()}).value_or("");
    std::string digest = output.substr(0, output.find(' '));
    std::string ours = OursDigest();
    for (char& c : ours)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    orquil::bench::SidesAgree(state, orquil::bench::CompareBytes("the digest", ours.data(), ours.size(), digest.data(),
                                                                 digest.size()));
}
BENCHMARK(BM_MD5_Md5sum)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("md5", "BM_MD5_Ours", "BM_MD5_Md5sum", Wall);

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
