#pragma once
// Item deleters of owning tables.

#include <type_traits>

/// Deletes a non-null object through its virtual destructor.
template <class T> void DeleteVirtual(T* object)
{
    static_assert(std::has_virtual_destructor_v<T>, "DeleteVirtual needs a virtual destructor");
    delete object;
}

/// Deletes the object an owning pointer field holds, when there is one, and clears the field.
template <class T> void DeleteOwnedObject(T*& owned)
{
    delete owned;
    owned = nullptr;
}

/// Frees a non-null object of a class without a virtual destructor.
template <class T> void DeleteIfNotNull(T* object)
{
    delete object;
}

/// Frees a non-null array made with new[] (the strings that settings tables hold).
template <class T> void DeleteArray(T* block)
{
    delete[] block;
}
