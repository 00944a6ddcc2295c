// The ZIP library's functions that the book reader calls, each loading the
// library on its first use: loaded with the program, the library and what
// it needs (a cryptography library among them) would cost every run more
// than a megabyte of memory and its start-up time, archive or not. The
// compression library's functions that read members come the same way,
// from the compression library the ZIP library itself loads: a book on disk
// needs neither.
//
// Each function here has the library's own name and signature, so the code
// that reads archives calls the library as usual. When the library cannot
// be loaded, opening an archive fails with a message that says so.
#include <zip.h>
#include <zlib.h>

#include <cstring>

#include "system/library_on_demand.h"

namespace {

void* Library() {
  static void* const handle = quire::OpenLibrary("libzip.so.4");
  return handle;
}

template <typename F>
F Real(const char* name) {
  return quire::LibraryFunction<F>(Library(), name);
}

}  // namespace

#define QUIRE_ZIP_FORWARD(...) QUIRE_FORWARD_ON_DEMAND(Library, __VA_ARGS__)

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

// The compression library's, called only on the members of an archive the
// ZIP library opened, so it is loaded by then; without it a member reads as
// damaged.
QUIRE_ZIP_FORWARD(uLong, crc32_z, 0, (uLong c, const Bytef* b, z_size_t n), (c, b, n))
QUIRE_ZIP_FORWARD(uLong, crc32_combine, 0, (uLong a, uLong b, z_off_t n), (a, b, n))
QUIRE_ZIP_FORWARD(int, inflateInit2_, Z_VERSION_ERROR, (z_streamp s, int w, const char* v, int n), (s, w, v, n))
QUIRE_ZIP_FORWARD(int, inflate, Z_STREAM_ERROR, (z_streamp s, int f), (s, f))
QUIRE_ZIP_FORWARD(int, inflateEnd, Z_STREAM_ERROR, (z_streamp s), (s))
QUIRE_ZIP_FORWARD(int, inflateReset, Z_STREAM_ERROR, (z_streamp s), (s))
QUIRE_ZIP_FORWARD(int, inflatePrime, Z_STREAM_ERROR, (z_streamp s, int b, int v), (s, b, v))
QUIRE_ZIP_FORWARD(int, inflateSetDictionary, Z_STREAM_ERROR, (z_streamp s, const Bytef* d, uInt n), (s, d, n))
QUIRE_ZIP_FORWARD(int, inflateGetDictionary, Z_STREAM_ERROR, (z_streamp s, Bytef* d, uInt* n), (s, d, n))
