/* Included before libjpeg-turbo's jerror.c in the page, which has no process to end: the
   library's default error exit is replaced by the loader's (picture/jpeg_decoder.cpp) and never
   called, and without this the module would import WASI's proc_exit for it. */
#include <stdlib.h>
#define exit(code) __builtin_trap()
