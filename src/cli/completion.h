// The bash and zsh completion scripts of grivane-convert, made from its option table.
#pragma once

#include <string>

namespace grivane {

// A script for bash's `complete`: option names, the values of -k, -f and --syntax, folders for
// -d, and file names with picture or data extensions where an option or a picture takes one.
std::string bashCompletion();

// The same for zsh's completion system, a `#compdef` file for _arguments.
std::string zshCompletion();

}  // namespace grivane
