// Sprite names as labels.
#include "cli/sprite_label.h"

#include "cli/message_text.h"

namespace grivane {

namespace {

// Plain ASCII ranges keep the answer independent of the locale; bytes above 127 match none of
// them.
bool isLetterOrUnderscore(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool isLabel(std::string_view name) {
    // The empty test comes first because front() on an empty view is undefined.
    if (name.empty() || !isLetterOrUnderscore(name.front())) return false;
    for (const char c : name) {
        if (!isLetterOrUnderscore(c) && !isDigit(c)) return false;
    }
    return true;
}

std::string labelFromFileName(std::string_view baseName) {
    std::string label;
    // This prefix makes every result pass isLabel, even for an empty name.
    if (baseName.empty() || isDigit(baseName.front())) label += '_';
    for (const char c : baseName) label += isLetterOrUnderscore(c) || isDigit(c) ? c : '_';
    return label;
}

bool hasControlCharacter(std::string_view name) {
    for (std::size_t at = 0; at < name.size();) {
        const TextPiece piece = pieceAt(name, at);
        if (piece.control) return true;
        // Advances by whole pieces, not bytes, so the loop relies on pieceAt giving a nonzero
        // length.
        at += piece.length;
    }
    return false;
}

}  // namespace grivane
