#pragma once
// Moving the last element of a key-sorted array forward past every element with a greater key,
// so that it lands behind the elements with an equal key.

#include <utility>

template <class Item, class KeyOf> int SiftLastIntoPlace(Item** items, int count, KeyOf keyOf)
{
    int index = count - 1;
    for (; index > 0 && keyOf(*items[index]) < keyOf(*items[index - 1]); --index)
        std::swap(items[index], items[index - 1]);
    return index;
}
