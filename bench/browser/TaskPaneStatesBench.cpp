// Reading a 5 MB task-pane states document (UTF-16LE, as the program writes it) into its element
// tree, beside Expat parsing the same file with handlers that collect the same texts.
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "manage/TaskPaneData.h"

#include <expat.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Writes one XML document the first time its path is asked for, then times two readers over it and
// compares how many states they found. The first benchmark leaves its state count in a
// function-level static; the second counts the elements at depth two through Expat's callbacks and
// compares its result with that number. Ours_ReadStates therefore has to run before
// Expat_ReadStates in the same process, or the comparison sees -1.
constexpr std::size_t kDocumentBytes = 5u << 20;

const std::filesystem::path& StatesFile()
{
    // The lambda runs on the first call and its result is kept, so both benchmarks read the same
    // bytes. The process id in the name keeps two simultaneous runs from writing to one file.
    static const std::filesystem::path path = [] {
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("taskpane-bench-" + std::to_string(::getpid()) + ".xml");
        XMLTaskPane root;
        root.SetVersion(1.0);
        xmlBStringBuffer measure;
        std::size_t units = 0;
        // Lengths are in UTF-16 units of two bytes, so states are added until they reach 2,621,440
        // units, which is 5 MB. The root's own markup comes on top of that.
        for (int s = 0; units * 2 < kDocumentBytes; ++s) {
            auto state = std::make_unique<XMLTaskPaneState>();
            // The last letter cycles from A to Z, so state 26 carries the same name as state 0.
            state->SetStateName(u"FileList_MultipleImagesSelected_" + std::u16string(1, char16_t(u'A' + s % 26)));
            for (int g = 0; g < 4; ++g) {
                auto group = std::make_unique<XMLTaskGroup>();
                group->SetGroupName(u"Share & Create");
                group->SetCollapsed(g % 2 == 0);
                for (const char16_t* name : {u"EDIT_COPY", u"EDIT_MOVETOFOLDER", u"CREATE_SLIDESHOW", u"FILE_EMAIL"}) {
                    auto command = std::make_unique<XMLTaskCommand>();
                    command->SetCommandName(std::u16string(name));
                    group->AppendCommand(std::move(command));
                }
                state->AppendGroup(std::move(group));
            }
            xmlBStringBuffer one;
            // The state is written once just to measure it. This has to come before the move
            // below, which leaves the pointer null.
            state->Write(one);
            units += static_cast<std::size_t>(one.GetLength());
            root.AppendState(std::move(state));
        }
        std::FILE* stream = std::fopen(file.c_str(), "wb");
        xmlBFileBuffer buffer(stream);
        WriteTaskPaneDocument(root, buffer);
        // Closing writes out what stdio still buffers, before a reader opens the path.
        std::fclose(stream);
        return file;
    }();
    return path;
}

struct RemoveAtExit {
    ~RemoveAtExit()
    {
        std::error_code error;
        std::filesystem::remove(StatesFile(), error);
    }
} g_removeAtExit;

long long& OursStates()
{
    // Stays at -1 until our side has read the document. Expat's count starts at 0 and only grows,
    // so the two cannot match by chance.
    static long long states = -1;
    return states;
}

void Ours_ReadStates(benchmark::State& state)
{
    // Asking for the path here builds the document outside the timed loop.
    const std::u16string path = StatesFile().u16string();
    for (auto _ : state) {
        std::unique_ptr<XMLTaskPane> root = ReadTaskPaneDocument(path);
        if (!root) {
            state.SkipWithError("the document was rejected");
            return;
        }
        benchmark::DoNotOptimize(root->GetStateCount());
        OursStates() = root->GetStateCount();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(StatesFile())));
}
BENCHMARK(Ours_ReadStates)->Unit(benchmark::kMillisecond)->UseRealTime();

struct ExpatTexts {
    std::string text;
    std::size_t elements = 0;
    int depth = 0;
    long long states = 0; ///< the elements just below the root
};

void Expat_ReadStates(benchmark::State& state)
{
    long long states = 0;
    for (auto _ : state) {
        // A parser that has finished one document cannot take another without a reset, so each
        // iteration makes its own.
        XML_Parser parser = XML_ParserCreate(nullptr);
        ExpatTexts texts;
        XML_SetUserData(parser, &texts);
        // The lambdas capture nothing, which lets them convert to the plain function pointers
        // Expat takes; the counters reach them through the user data.
        XML_SetElementHandler(
            parser,
            [](void* data, const XML_Char*, const XML_Char**) {
                auto* texts = static_cast<ExpatTexts*>(data);
                ++texts->elements;
                // Depth is raised before the test, so the root is 1 and its children are 2. A root
                // with two children, one of which has a child of its own, gives depths 1, 2, 3, 2
                // and a count of 2.
                texts->states += ++texts->depth == 2;
            },
            [](void* data, const XML_Char*) { --static_cast<ExpatTexts*>(data)->depth; });
        // Expat may deliver one text in several pieces, without a terminating zero, so the pieces
        // are appended by length.
        XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int length) {
            static_cast<ExpatTexts*>(data)->text.append(text, static_cast<std::size_t>(length));
        });
        std::FILE* stream = std::fopen(StatesFile().c_str(), "rb");
        char chunk[65536];
        bool ok = true;
        for (;;) {
            const std::size_t read = std::fread(chunk, 1, sizeof chunk, stream);
            // A short read marks the final chunk. If the file is an exact multiple of 65,536
            // bytes, the next read returns 0 and Expat is told of the end with an empty chunk.
            const bool last = read < sizeof chunk;
            if (XML_Parse(parser, chunk, static_cast<int>(read), last) == XML_STATUS_ERROR) {
                ok = false;
                break;
            }
            if (last)
                break;
        }
        // The stream and the parser are released before the result is tested, so a rejected
        // document leaks neither.
        std::fclose(stream);
        XML_ParserFree(parser);
        if (!ok) {
            state.SkipWithError("Expat rejected the document");
            return;
        }
        benchmark::DoNotOptimize(texts.elements);
        // Copied out because texts ends with the iteration, while the comparison runs after the
        // loop.
        states = texts.states;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(StatesFile())));
    // Once: both read every state of the document.
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("states", OursStates(), states));
}
BENCHMARK(Expat_ReadStates)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("xmlb-vs-expat", "Ours_ReadStates", "Expat_ReadStates", Wall);

} // namespace
