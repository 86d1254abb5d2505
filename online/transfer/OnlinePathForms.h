#pragma once
// The tree and the request service spell an online path the same way ("//orquil-online-root/u1/a.jpg");
// these only change the string type between the two sides.

#include "platform/base/CString.h"

#include <string>

inline CString ServicePath(const std::u16string& treePath) { return CString(treePath); }

inline std::u16string TreePath(const CString& servicePath) { return servicePath.Str(); }
