/*
 * Throws a dng_exception built from the given code and message.
 */
#include "platform/dng/dng_exceptions.h"

void ThrowDngError(dng_error_code code, const std::string& message)
{
    throw dng_exception(code, message);
}
