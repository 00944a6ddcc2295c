// A shared library opened when the program first calls into it, through
// functions of the library's own names and signatures that forward to it:
// a run that never uses the library never maps it, nor what it needs.
#pragma once

#include <dlfcn.h>

namespace quire {

// The library `file`, opened now (null when it cannot be). Each library
// keeps its handle in a function's static, opened by its first caller:
//   void* Library() { static void* const handle = OpenLibrary("libz.so.1"); return handle; }
inline void* OpenLibrary(const char* file) { return ::dlopen(file, RTLD_NOW | RTLD_LOCAL); }

// The function `name` of `library`, or null when it cannot be had.
template <typename F>
F LibraryFunction(void* library, const char* name) {
  return library ? reinterpret_cast<F>(::dlsym(library, name)) : nullptr;
}

}  // namespace quire

// Defines the C function `name` of this signature, forwarding to the one of
// that name in `library()`, or giving `fallback` without it. `params` and
// `args` are whole parenthesised lists, so they go in bare.
#define QUIRE_FORWARD_ON_DEMAND(library, result, name, fallback, params, args)                               \
  extern "C" result name params {                                                                            \
    static const auto real =                                                                                 \
        quire::LibraryFunction<result(*) params>(library(), #name); /* NOLINT(bugprone-macro-parentheses) */ \
    if (!real) return fallback;                                                                              \
    return real args;                                                                                        \
  }

// The same for a function that gives nothing back.
#define QUIRE_FORWARD_VOID_ON_DEMAND(library, name, params, args)                                          \
  extern "C" void name params {                                                                            \
    static const auto real =                                                                               \
        quire::LibraryFunction<void(*) params>(library(), #name); /* NOLINT(bugprone-macro-parentheses) */ \
    if (real) real args;                                                                                   \
  }
