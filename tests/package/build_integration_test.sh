#!/usr/bin/env bash
# grivane-convert installed into a scratch prefix and used by two small games, one built by a
# Makefile with -include of the depfiles, one by CMake and Ninja through find_package(Grivane):
# after a picture or the palette file is touched exactly what depends on it runs again, and a
# second build runs nothing.
#   tests/package/build_integration_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
convert=$prefix/bin/grivane-convert

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
# expect WHAT EXPECTED ACTUAL: the lines that ran, sorted, against those expected.
expect() {
    local expected actual
    expected=$(tr ' ' '\n' <<<"$2" | sed '/^$/d' | sort)
    actual=$(sed '/^$/d' <<<"$3" | sort)
    [ "$expected" = "$actual" ] || fail "$1: ran [$(echo $actual)], expected [$(echo $expected)]"
}

# Three sprites in the four greys, a palette file of those greys, and a C file a sprite.
game() {
    mkdir -p "$1/sprites"
    cp "$source/tests/data/golden/graphlib_black8/picture.png" "$1/sprites/ship.png"
    cp "$source/tests/data/golden/genlib_black16/picture.png" "$1/sprites/rock.png"
    cp "$source/tests/data/golden/masked_every_level8/picture.png" "$1/sprites/walk.png"
    printf 'GIMP Palette\n255 255 255 w\n192 192 192 l\n128 128 128 d\n0 0 0 b\n' \
        >"$1/sprites/grey.gpl"
    for sprite in ship rock walk; do
        printf '#include "%s.h"\nint %s_size(void) { return (int)sizeof %s; }\n' \
            "$sprite" "$sprite" "$sprite" >"$1/$sprite.c"
    done
    printf 'int ship_size(void);\nint rock_size(void);\nint walk_size(void);\n%s\n' \
        'int main(void) { return ship_size() + rock_size() + walk_size() > 0 ? 0 : 1; }' \
        >"$1/main.c"
}

# The Makefile game: each recipe says what it made, so that a build's output is what ran.
make_game=$scratch/make
game "$make_game"
cat >"$make_game/Makefile" <<MAKEFILE
SPRITES := ship rock walk
game: main.o \$(SPRITES:%=%.o)
	@echo link; cc -o \$@ \$^
%.o: %.c
	@echo compile-\$*; cc -Ibuild -c -o \$@ \$<
\$(SPRITES:%=%.o): %.o: build/%.h
build/%.h: sprites/%.png
	@echo convert-\$*; mkdir -p build
	@"$convert" -q -k graphlib -f h -n \$* --palette-file sprites/grey.gpl -o \$@ \\
	    --depfile build/\$*.d \$<
-include \$(SPRITES:%=build/%.d)
MAKEFILE
ran=$(make -s -C "$make_game")
expect "make, first build" "convert-ship convert-rock convert-walk compile-main compile-ship \
    compile-rock compile-walk link" "$ran"
expect "make, second build" "" "$(make -s -C "$make_game")"
touch "$make_game/sprites/rock.png"
expect "make, rock.png touched" "convert-rock compile-rock link" "$(make -s -C "$make_game")"
touch "$make_game/sprites/grey.gpl"
expect "make, the palette file touched" "convert-ship convert-rock convert-walk compile-ship \
    compile-rock compile-walk link" "$(make -s -C "$make_game")"
expect "make, again" "" "$(make -s -C "$make_game")"

# The CMake game on Ninja: the imported program in custom commands with DEPFILE, kept outputs
# (--if-changed) and Ninja's restat.
cmake_game=$scratch/cmake
game "$cmake_game"
cat >"$cmake_game/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(game C)
find_package(Grivane REQUIRED)
set(headers)
foreach(sprite ship rock walk)
    set(header ${CMAKE_CURRENT_BINARY_DIR}/sprites/${sprite}.h)
    add_custom_command(OUTPUT ${header}
        COMMAND Grivane::grivane-convert -q -f h -n ${sprite} --if-changed
            --palette-file ${CMAKE_CURRENT_SOURCE_DIR}/sprites/grey.gpl -o ${header}
            --depfile ${CMAKE_CURRENT_BINARY_DIR}/sprites/${sprite}.d
            ${CMAKE_CURRENT_SOURCE_DIR}/sprites/${sprite}.png
        DEPFILE ${CMAKE_CURRENT_BINARY_DIR}/sprites/${sprite}.d
        COMMENT "convert-${sprite}" VERBATIM)
    list(APPEND headers ${header})
endforeach()
add_custom_target(sprites DEPENDS ${headers})
add_executable(game main.c ship.c rock.c walk.c)
add_dependencies(game sprites)
target_include_directories(game PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/sprites)
CMAKE
mkdir -p "$cmake_game/build/sprites"
# What ran: each step's description, "convert-rock", "compile-rock" or "link".
ninja_ran() {
    ninja -C "$cmake_game/build" | sed -n 's/^\[[0-9]*\/[0-9]*\] //p' |
        sed -e 's/^Building C object CMakeFiles\/game.dir\/\(.*\)\.c\.o$/compile-\1/' \
            -e 's/^Linking C executable game$/link/'
}
cmake -S "$cmake_game" -B "$cmake_game/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
expect "ninja, first build" "convert-ship convert-rock convert-walk compile-main compile-ship \
    compile-rock compile-walk link" "$(ninja_ran)"
expect "ninja, second build" "" "$(ninja_ran)"
# A picture touched converts again, to the same bytes: nothing that includes it compiles.
touch "$cmake_game/sprites/rock.png"
expect "ninja, rock.png touched" "convert-rock" "$(ninja_ran)"
expect "ninja, again" "" "$(ninja_ran)"
# A picture changed: its sprite compiles again, the others do not.
cp "$cmake_game/sprites/ship.png" "$cmake_game/sprites/rock.png"
expect "ninja, rock.png changed" "convert-rock compile-rock link" "$(ninja_ran)"
touch "$cmake_game/sprites/grey.gpl"
expect "ninja, the palette file touched" "convert-ship convert-rock convert-walk" "$(ninja_ran)"
expect "ninja, again" "" "$(ninja_ran)"

[ "$failures" -eq 0 ] || exit 1
echo "build integration: make and ninja rebuilt exactly what depends on each file"
