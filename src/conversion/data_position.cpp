// Positions and faults in sprite data, in words.
#include "conversion/data_position.h"

namespace grivane {

std::string describe(const DataPosition& position) {
    return (position.unit == DataPosition::Unit::Byte ? "byte " : "line ") +
           std::to_string(position.value);
}

std::string describe(const SpriteDataError& error) {
    return describe(error.at) + ": " + error.reason;
}

}  // namespace grivane
