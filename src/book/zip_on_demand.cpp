// The ZIP library's functions that the book reader calls, each loading the
// library on its first use: loaded with the program, the library and what
// it needs (a cryptography library among them) would cost every run more
// than a megabyte of memory and its start-up time, archive or not.
//
// Each function here has the library's own name and signature, so the code
// that reads archives calls the library as usual. When the library cannot
// be loaded, opening an archive fails with a message that says so.
#include <dlfcn.h>
#include <zip.h>

#include <cstring>

namespace {

constexpr const char* LibraryName = "libzip.so.4";

void* Library() {
  static void* const handle = ::dlopen(LibraryName, RTLD_NOW | RTLD_LOCAL);
  return handle;
}

// The library's own function of that name, or null when it cannot be had.
template <typename F>
F Real(const char* name) {
  void* lib = Library();
  return lib ? reinterpret_cast<F>(::dlsym(lib, name)) : nullptr;
}

}  // namespace

// Defines the function `name` of this signature, forwarding to the
// library's, or giving `fallback` without it. `params` and `args` are
// whole parenthesised lists, so they go in bare.
#define QUIRE_ZIP_FORWARD(result, name, fallback, params, args)                                      \
  extern "C" result name params {                                                                    \
    static const auto real = Real<result(*) params>(#name); /* NOLINT(bugprone-macro-parentheses) */ \
    if (!real) return fallback;                                                                      \
    return real args;                                                                                \
  }

extern "C" zip_t* zip_open(const char* path, int flags, int* error) {
  static const auto real = Real<zip_t* (*)(const char*, int, int*)>("zip_open");
  if (!real) {
    if (error) *error = ZIP_ER_INTERNAL;
    return nullptr;
  }
  return real(path, flags, error);
}

extern "C" const char* zip_error_strerror(zip_error_t* error) {
  static const auto real = Real<const char* (*)(zip_error_t*)>("zip_error_strerror");
  if (!real) return "the ZIP library (libzip.so.4) cannot be loaded";
  return real(error);
}

extern "C" void zip_error_init_with_code(zip_error_t* error, int code) {
  static const auto real = Real<void (*)(zip_error_t*, int)>("zip_error_init_with_code");
  if (real) {
    real(error, code);
  } else {
    std::memset(error, 0, sizeof *error);
    error->zip_err = code;
  }
}

extern "C" void zip_error_fini(zip_error_t* error) {
  static const auto real = Real<void (*)(zip_error_t*)>("zip_error_fini");
  if (real) real(error);
}

extern "C" void zip_stat_init(zip_stat_t* stat) {
  static const auto real = Real<void (*)(zip_stat_t*)>("zip_stat_init");
  if (real) {
    real(stat);
  } else {
    std::memset(stat, 0, sizeof *stat);
  }
}

extern "C" void zip_discard(zip_t* archive) {
  static const auto real = Real<void (*)(zip_t*)>("zip_discard");
  if (real) real(archive);
}

// The rest are called only on an archive the library opened.
QUIRE_ZIP_FORWARD(const char*, zip_get_name, nullptr, (zip_t * a, zip_uint64_t i, zip_flags_t f), (a, i, f))
QUIRE_ZIP_FORWARD(zip_file_t*, zip_fopen_index, nullptr, (zip_t * a, zip_uint64_t i, zip_flags_t f), (a, i, f))
QUIRE_ZIP_FORWARD(int, zip_stat_index, -1, (zip_t * a, zip_uint64_t i, zip_flags_t f, zip_stat_t* s), (a, i, f, s))
QUIRE_ZIP_FORWARD(zip_int64_t, zip_name_locate, -1, (zip_t * a, const char* n, zip_flags_t f), (a, n, f))
QUIRE_ZIP_FORWARD(zip_int64_t, zip_get_num_entries, -1, (zip_t * a, zip_flags_t f), (a, f))
QUIRE_ZIP_FORWARD(zip_int8_t, zip_fseek, -1, (zip_file_t * z, zip_int64_t o, int w), (z, o, w))
QUIRE_ZIP_FORWARD(zip_int64_t, zip_fread, -1, (zip_file_t * z, void* b, zip_uint64_t n), (z, b, n))
QUIRE_ZIP_FORWARD(int, zip_file_get_external_attributes, -1,
                  (zip_t * a, zip_uint64_t i, zip_flags_t f, zip_uint8_t* o, zip_uint32_t* x), (a, i, f, o, x))
QUIRE_ZIP_FORWARD(int, zip_fclose, -1, (zip_file_t * z), (z))
QUIRE_ZIP_FORWARD(int, zip_compression_method_supported, 0, (zip_int32_t m, int c), (m, c))
