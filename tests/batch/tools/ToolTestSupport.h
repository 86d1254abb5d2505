#pragma once
// A tool host for the batch tool tests: entries by path, no refresh, every message accepted, and
// each question given the same answer (2, no, unless a test sets another).

#include "batch/tools/CBatchOperation.h"
#include "tests/batch/BatchFileTestSupport.h"

namespace batchtest {

class QuietToolHost : public IBatchToolHost {
public:
    DirEntryRefCountPtr GetEntryFromPath(const std::u16string& path) override { return BatchFileTest::EntryOf(path); }
    void RefreshEntry(const DirEntryRefCountPtr&, bool, bool) override {}
    int AskYesNoAll(const std::u16string&, const std::u16string&) override { return answer; }
    bool ShowMessage(unsigned, bool) override { return true; }
    int answer = 2;
};

} // namespace batchtest
