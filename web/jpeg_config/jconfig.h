/* libjpeg-turbo's configuration for the page's build (wasm32-wasi, no SIMD): the settings of
   Debian's libjpeg62-turbo that the desktop loader links, whose version scripts/build-web
   checks against the source it compiles. */
#define JPEG_LIB_VERSION 62
#define LIBJPEG_TURBO_VERSION 2.1.5
#define LIBJPEG_TURBO_VERSION_NUMBER 2001005
#define C_ARITH_CODING_SUPPORTED 1
#define D_ARITH_CODING_SUPPORTED 1
#define MEM_SRCDST_SUPPORTED 1
#define BITS_IN_JSAMPLE 8
