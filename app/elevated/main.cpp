// The elevated registry helper: run through pkexec, it reads a list of registry writes on its
// stdin, applies them and answers one result line per write on its stdout.

#include "core/ElevatedRegistry.h"
#include "platform/registry/HiveJournals.h"

#include <cstdio>
#include <iostream>
#include <iterator>
#include <vector>

int main()
{
    std::vector<BYTE> list((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    std::string answer;
    const bool applied = orquil::elevated::ApplyList(list, answer);
    orquil::registry::FoldHiveJournals();
    if (!applied) {
        std::fputs("damaged list\n", stderr);
        return 2;
    }
    std::fputs(answer.c_str(), stdout);
    return 0;
}
