/* libjpeg-turbo's internal configuration for wasm32-wasi: 32-bit size_t, no threads, no
   environment (the memory bound is the loader's, never JPEGMEM's). */
#define BUILD "grivane-page"
#undef inline
#define INLINE __inline__ __attribute__((always_inline))
#define THREAD_LOCAL
#define PACKAGE_NAME "libjpeg-turbo"
#define VERSION "2.1.5"
#define SIZEOF_SIZE_T 4
#define HAVE_BUILTIN_CTZL
#define NO_GETENV
#define NO_PUTENV
#if defined(__has_attribute)
#if __has_attribute(fallthrough)
#define FALLTHROUGH __attribute__((fallthrough));
#else
#define FALLTHROUGH
#endif
#else
#define FALLTHROUGH
#endif
