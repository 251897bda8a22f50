#pragma once

// A function of a library loaded at its first use, called by its own name:
// the library's lazy header defines each function's name as
// ZEM_LAZY_FUNCTION(lookup, name), which asks lookup("name") for the address
// once and keeps it, typed as the function in the library's own header.
#define ZEM_LAZY_FUNCTION(lookup, name)                                      \
    ([] {                                                                    \
        using Type = decltype(&::name);                                      \
        static const Type f = reinterpret_cast<Type>(lookup(#name));         \
        return f;                                                            \
    }())
