#pragma once
// The two spellings of an online path: the tree's, with backslashes, and the request service's,
// with forward slashes.

#include "platform/base/CString.h"

#include <algorithm>
#include <string>

inline CString ServicePath(const std::u16string& treePath)
{
    std::u16string path = treePath;
    std::replace(path.begin(), path.end(), u'\\', u'/');
    return CString(path);
}

inline std::u16string TreePath(const CString& servicePath)
{
    std::u16string path = servicePath.Str();
    std::replace(path.begin(), path.end(), u'/', u'\\');
    return path;
}
