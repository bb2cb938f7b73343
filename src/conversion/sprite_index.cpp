// The index texts of a project's sprites, in C and in both assembler syntaxes.
#include "conversion/sprite_index.h"

#include "conversion/header_text.h"

#include <vector>

namespace grivane {

// The enum, the pointers and the sizes come from three passes over the same span in the same
// order, so an id picks the matching entry in both arrays. The includes must come first, because
// the arrays name symbols those files define.
std::string indexHeaderText(std::span<const std::string> includes,
                            std::span<const IndexedSprite> sprites, std::string_view name,
                            std::string_view guardName) {
    const std::string base(name);
    // An empty guardName falls back to the index's own name.
    const std::string guard = includeGuard(guardName.empty() ? name : guardName);
    std::string out = "/* The index of " + std::to_string(sprites.size()) +
                      " sprites, made by Grivane: " + base + "_data[" + base +
                      "_ID_s] holds the BIN\n   bytes of sprite s, " + base +
                      "_size[] their count. */\n#ifndef " + guard + "\n#define " + guard + "\n\n";
    for (const std::string& include : includes) out += "#include \"" + include + "\"\n";
    out += "\nenum " + base + "_id {\n";
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        // No comma follows the last entry, since C90 rejects a trailing one in an enum: sprites a
        // and b give "a,", then "b".
        out += "    " + base + "_ID_" + sprites[i].name + (i + 1 < sprites.size() ? ",\n" : "\n");
    }
    out += "};\n#define " + base + "_COUNT " + std::to_string(sprites.size()) + "\n\n";
    out += "static const unsigned char *const " + base + "_data[] = {\n";
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        out += "    " + sprites[i].name + (i + 1 < sprites.size() ? ",\n" : "\n");
    }
    out += "};\nstatic const unsigned long " + base + "_size[] = {\n";
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        // The C compiler counts the bytes from the included array itself, so the size field is not
        // used here.
        out += "    sizeof " + sprites[i].name + (i + 1 < sprites.size() ? ",\n" : "\n");
    }
    return out + "};\n\n#endif\n";
}

std::string indexAsmText(const TableDialect& dialect, std::span<const std::string> includes,
                         std::span<const IndexedSprite> sprites, std::string_view name) {
    const std::string base(name);
    // The dialect is recognised by its line end alone: a bare LF selects the GNU include syntax.
    const bool gnu = dialect.lineEnd == "\n";
    std::string out;
    for (const std::string& include : includes) {
        appendPattern(out, gnu ? "\t.include\t\"%N\"\n" : " include %N\n", dialect, include);
    }
    out += dialect.lineEnd;
    appendPattern(out, dialect.constant, dialect, base + "_COUNT", std::to_string(sprites.size()));
    std::vector<std::string> labels;
    std::vector<std::string> sizes;
    // Id constants are written at once, while labels and sizes are collected for the two lists
    // that follow them.
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        appendPattern(out, dialect.constant, dialect, base + "_ID_" + sprites[i].name,
                      std::to_string(i));
        // A Graphlib sprite starts with its light half, so ship is listed as ship_light, but a
        // Genlib one as plain ship.
        labels.push_back(sprites[i].name + (sprites[i].kind == SpriteKind::Genlib ? "" : "_light"));
        sizes.push_back(std::to_string(sprites[i].size));
    }
    appendList(out, dialect, dialect.addressesOpen, dialect.addressLine, dialect.addressPrefix,
               labels, base + "_data");
    // Sizes reuse the address list's patterns, which keeps both lists in step by id.
    appendList(out, dialect, dialect.addressesOpen, dialect.addressLine, "", sizes, base + "_size");
    return out;
}

}  // namespace grivane
