// The make rule of a run: every file it wrote depends on every file it read, in the syntax
// compilers write for make, which ninja and CMake's DEPFILE read too.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace grivane {

// The path as make reads it in a rule: a space, a tab or a '#' after a backslash (and the
// backslashes before it doubled), '$' as "$$". Everything else stands as it is.
std::string makeEscaped(std::string_view path);

// The first path make cannot read in a rule whatever the escaping: one holding a line end.
std::optional<std::string> unnameableInRule(std::span<const std::string> paths);

// "TARGET...: \" and one prerequisite a line after it, then an empty rule of each prerequisite,
// so that make does not stop on a prerequisite since removed (a renamed picture) but runs the
// rule again. Prerequisites named twice are named once.
std::string dependencyRule(std::span<const std::string> targets,
                           std::span<const std::string> prerequisites);

}  // namespace grivane
