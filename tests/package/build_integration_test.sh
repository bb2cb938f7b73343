#!/usr/bin/env bash
# grivane-convert installed into a scratch prefix and used by small games, one built by a
# Makefile with -include of the depfiles, two by CMake and Ninja through find_package(Grivane),
# by hand and from a project file through grivane_add_sprites:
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

# The same game from a project file through grivane_add_sprites: one command for every sprite,
# its outputs from --list-outputs, the headers' folder on the target's include path.
project_game=$scratch/project
game "$project_game"
cat >"$project_game/sprites/game.toml" <<'TOML'
output = "../generated"
[defaults]
forms = ["h"]
palette = "grey.gpl"
[[sprite]]
picture = "ship.png"
[[sprite]]
picture = "rock.png"
[[sprite]]
picture = "walk.png"
TOML
cat >"$project_game/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(game C)
find_package(Grivane 0.1 REQUIRED)
add_executable(game main.c ship.c rock.c walk.c)
grivane_add_sprites(game sprites/game.toml)
CMAKE
cmake -S "$project_game" -B "$project_game/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    >/dev/null
cmake_game=$project_game
all_sprites="Converting the sprites of $project_game/sprites/game.toml"
project_ran() { ninja_ran | sed -e "s|^$all_sprites$|convert-all|" -e 's/^Re-running CMake...$/configure/'; }
expect "project, first build" "convert-all compile-main compile-ship compile-rock compile-walk \
    link" "$(project_ran)"
expect "project, second build" "" "$(project_ran)"
touch "$project_game/sprites/rock.png"
expect "project, rock.png touched" "convert-all" "$(project_ran)"
cp "$project_game/sprites/ship.png" "$project_game/sprites/rock.png"
expect "project, rock.png changed" "convert-all compile-rock link" "$(project_ran)"
touch "$project_game/sprites/grey.gpl"
expect "project, the palette file touched" "convert-all" "$(project_ran)"
# A sprite's form added to the project file: CMake configures again for the new output.
sed -i 's/forms = \["h"\]/forms = ["h", "bin"]/' "$project_game/sprites/game.toml"
expect "project, a form added" "configure convert-all" "$(project_ran)"
[ -f "$project_game/generated/walk.bin" ] || fail "project: the added form was not written"
expect "project, again" "" "$(project_ran)"

# The project file from a Makefile: its outputs from --list-outputs when make reads the
# Makefile, one grouped rule writing them all, its depfile included.
make_project=$scratch/make-project
game "$make_project"
# Beside the Makefile, so that the files it names are spelt as the Makefile spells them.
cat >"$make_project/game.toml" <<'TOML'
output = "generated"
[defaults]
forms = ["h"]
palette = "sprites/grey.gpl"
[[sprite]]
picture = "sprites/ship.png"
[[sprite]]
picture = "sprites/rock.png"
[[sprite]]
picture = "sprites/walk.png"
TOML
# The record of the run is written anew each time: its rule stands for the run, and the
# outputs, kept when their bytes stay, are made by it.
cat >"$make_project/Makefile" <<MAKEFILE
SPRITE_FILES := \$(shell "$convert" --project game.toml --list-outputs)
RECORD := generated/.game.outputs
game: main.o ship.o rock.o walk.o
	@echo link; cc -o \$@ \$^
%.o: %.c
	@echo compile-\$*; cc -Igenerated -c -o \$@ \$<
ship.o rock.o walk.o: %.o: generated/%.h
\$(RECORD): game.toml
	@echo convert-all; "$convert" -q --project game.toml --depfile generated/sprites.d
\$(filter-out \$(RECORD),\$(SPRITE_FILES)): \$(RECORD) ;
-include generated/sprites.d
MAKEFILE
expect "make project, first build" "convert-all compile-main compile-ship compile-rock \
    compile-walk link" "$(make -s -C "$make_project")"
expect "make project, second build" "" "$(make -s -C "$make_project")"
cp "$make_project/sprites/ship.png" "$make_project/sprites/rock.png"
expect "make project, rock.png changed" "convert-all compile-rock link" \
    "$(make -s -C "$make_project")"
expect "make project, again" "" "$(make -s -C "$make_project")"
touch "$make_project/sprites/walk.png"
expect "make project, walk.png touched" "convert-all" "$(make -s -C "$make_project")"
expect "make project, again" "" "$(make -s -C "$make_project")"

[ "$failures" -eq 0 ] || exit 1
echo "build integration: make and ninja rebuilt exactly what depends on each file"
