#pragma once
// The error exception of the DNG services: thrown where a DNG service cannot do what it was
// asked (the XMP toolkit refused to start, to register a namespace or to write a property).
// Callers catch it at their module boundary.

#include <cstdint>
#include <exception>
#include <string>

enum dng_error_code : std::int32_t {
    dng_error_none = 0,
    dng_error_unknown = 100000,
    dng_error_memory,
    dng_error_bad_format,
    dng_error_xmp,
};

class dng_exception : public std::exception {
public:
    dng_exception(dng_error_code code, std::string message) : m_code(code), m_message(std::move(message)) {}

    dng_error_code ErrorCode() const noexcept { return m_code; }
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    dng_error_code m_code;
    std::string m_message;
};

[[noreturn]] void ThrowDngError(dng_error_code code, const std::string& message);
