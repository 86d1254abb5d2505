/*
 * Keeps both trees in memory. Category and keyword requests go through one find-or-create helper
 * that draws ids from a shared counter, so an id belongs to one node across both trees. Assigning
 * looks the id up again and logs the name, while removing only logs the call and leaves the maps
 * as they were.
 */
#pragma once
// Category and keyword trees that record what the receivers do.

#include "metadata/CategoryKeywordText.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class RecordingTrees : public ICategoryKeywordTrees {
public:
    bool catalogued = true;
    std::vector<std::string> calls;
    std::map<std::pair<std::int64_t, std::u16string>, std::int64_t> categories, keywords;
    std::map<std::int64_t, std::u16string> names;
    std::vector<std::u16string> assigned;
    std::int64_t nextId = 1;

    bool CanCatalogue() override { return catalogued; }
    void RemoveAllCategories() override { calls.push_back("remove categories"); }
    void RemoveAllKeywords() override { calls.push_back("remove keywords"); }
    std::int64_t FindOrCreateCategory(std::int64_t parent, const std::u16string& name) override
    {
        return FindOrCreate(categories, parent, name);
    }
    std::int64_t FindOrCreateKeyword(std::int64_t parent, const std::u16string& name) override
    {
        return FindOrCreate(keywords, parent, name);
    }
    // An id that was never handed out is recorded as an empty name, because operator[] adds the
    // missing entry.
    void AssignCategory(std::int64_t id) override { assigned.push_back(names[id]); }
    void AssignKeyword(std::int64_t id) override { assigned.push_back(names[id]); }

private:
    std::int64_t FindOrCreate(std::map<std::pair<std::int64_t, std::u16string>, std::int64_t>& tree,
                              std::int64_t parent, const std::u16string& name)
    {
        // The id is spent only on insertion: the first {0, u"a"} stores 1 and moves the counter to
        // 2, and a repeat returns 1.
        auto [it, made] = tree.try_emplace({parent, name}, nextId);
        if (made) {
            names[nextId] = name;
            ++nextId;
        }
        return it->second;
    }
};
