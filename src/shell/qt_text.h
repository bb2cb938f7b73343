// qText: the core's UTF-8 texts (the status texts, the encoders' messages) as Qt strings.
#pragma once

#include <string_view>

#include <QString>

namespace grivane {

inline QString qText(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace grivane
