// The packing functions are inline in packing.h; the encoders call them once per value.
#include "packing.h"
