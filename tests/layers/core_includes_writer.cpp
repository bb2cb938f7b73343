// Must not compile: the core links no writer, so it cannot see the writer's headers.
#include "files/file_output.h"
