#!/usr/bin/env bash
# Times the rebuild of a 100-sprite game after one picture is touched (same bytes, new time),
# with make and with Ninja, each with and without --if-changed (and, for Ninja, restat): one rule
# a sprite writing its header with a depfile, one C file a sprite including it, one link; and
# the same game from one project file, one rule for all the sprites.
# Prints the median of RUNS rebuilds (default 9) for each way, and of the build after each with
# nothing touched, with the steps each ran, as a table.
# Usage: bench/rebuild_timings.sh [BUILD_DIR [RUNS]]   (default build; needs make, ninja, cc)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
runs=${2:-9}
convert=$build/src/cli/grivane-convert
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
python3 bench/four_grey_pngs.py --many "$scratch/pictures" 100 32 32 5000
sprites=$(cd "$scratch/pictures" && ls | sed 's/\.png$//')

# game FOLDER: the pictures and the C files.
game() {
    mkdir -p "$1/build"
    cp -r "$scratch/pictures" "$1/sprites"
    for sprite in $sprites; do
        printf '#include "%s.h"\nint %s_size(void) { return (int)sizeof %s; }\n' \
            "$sprite" "$sprite" "$sprite" >"$1/$sprite.c"
    done
    echo 'int main(void) { return 0; }' >"$1/main.c"
}

# make_game FOLDER EXTRA_OPTIONS
make_game() {
    game "$1"
    cat >"$1/Makefile" <<MAKEFILE
SPRITES := $(echo $sprites)
game: main.o \$(SPRITES:%=%.o)
	cc -o \$@ \$^
%.o: %.c
	cc -Ibuild -c -o \$@ \$<
\$(SPRITES:%=%.o): %.o: build/%.h
build/%.h: sprites/%.png
	$convert -q -f h -n \$* $2 -o \$@ --depfile build/\$*.d \$<
-include \$(SPRITES:%=build/%.d)
MAKEFILE
}

# ninja_game FOLDER EXTRA_OPTIONS RESTAT
ninja_game() {
    game "$1"
    {
        printf 'rule convert\n  command = %s -q -f h -n $name %s -o $out --depfile $out.d $in\n' \
            "$convert" "$2"
        printf '  depfile = $out.d\n  deps = gcc\n  restat = %s\n' "$3"
        printf 'rule cc\n  command = cc -Ibuild -MD -MF $out.d -c -o $out $in\n'
        printf '  depfile = $out.d\n  deps = gcc\n'
        printf 'rule link\n  command = cc -o $out $in\n'
        objects=main.o
        printf 'build main.o: cc main.c\n'
        for sprite in $sprites; do
            printf 'build build/%s.h: convert sprites/%s.png\n  name = %s\n' \
                "$sprite" "$sprite" "$sprite"
            printf 'build %s.o: cc %s.c || build/%s.h\n' "$sprite" "$sprite" "$sprite"
            objects="$objects $sprite.o"
        done
        printf 'build game: link %s\n' "$objects"
    } >"$1/build.ninja"
}

# project_game FOLDER: the same game from one project file, game.toml beside the build file.
project_game() {
    game "$1"
    {
        printf 'output = "build"\n[defaults]\nforms = ["h"]\n'
        for sprite in $sprites; do printf '[[sprite]]\npicture = "sprites/%s.png"\n' "$sprite"; done
    } >"$1/game.toml"
    local headers
    headers=$(for sprite in $sprites; do printf 'build/%s.h ' "$sprite"; done)
    cat >"$1/Makefile" <<MAKEFILE
SPRITES := $(echo $sprites)
RECORD := build/.game.outputs
game: main.o \$(SPRITES:%=%.o)
	cc -o \$@ \$^
%.o: %.c
	cc -Ibuild -c -o \$@ \$<
\$(SPRITES:%=%.o): %.o: build/%.h
\$(RECORD): game.toml
	$convert -q --project game.toml --depfile build/game.d
\$(SPRITES:%=build/%.h): \$(RECORD) ;
-include build/game.d
MAKEFILE
    {
        printf 'rule project\n  command = %s -q --project game.toml --depfile build/game.d\n' \
            "$convert"
        printf '  depfile = build/game.d\n  deps = gcc\n  restat = 1\n'
        printf 'rule cc\n  command = cc -Ibuild -MD -MF $out.d -c -o $out $in\n'
        printf '  depfile = $out.d\n  deps = gcc\n'
        printf 'rule link\n  command = cc -o $out $in\n'
        printf 'build %s build/.game.outputs: project game.toml\n' "$headers"
        objects=main.o
        printf 'build main.o: cc main.c\n'
        for sprite in $sprites; do
            printf 'build %s.o: cc %s.c || build/%s.h\n' "$sprite" "$sprite" "$sprite"
            objects="$objects $sprite.o"
        done
        printf 'build game: link %s\n' "$objects"
    } >"$1/build.ninja"
}

# median MS...: the median, in ms with one decimal.
median() {
    local middle
    middle=$(printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p")
    bc <<<"scale=1; $middle / 1000"
}

# measure NAME BUILD_COMMAND: RUNS rebuilds after touching one picture, then each time the build
# after it with nothing touched: the medians in ms and the steps (conversions, compilations,
# links) the last of each ran.
measure() {
    local name=$1
    shift
    "$@" >/dev/null  # the first build
    "$@" >/dev/null  # the rules of the first build's depfiles
    local touched=() after=() steps again start middle end
    for ((i = 0; i < runs; i++)); do
        touch sprites/sprite042.png
        start=$(date +%s%N)
        steps=$("$@" | grep -c -E '^(\[[0-9/]*\] )?(cc |[^ ]*grivane-convert )' || true)
        middle=$(date +%s%N)
        again=$("$@" | grep -c -E '^(\[[0-9/]*\] )?(cc |[^ ]*grivane-convert )' || true)
        end=$(date +%s%N)
        touched+=($(((middle - start) / 1000)))
        after+=($(((end - middle) / 1000)))
    done
    printf '| %s | %s ms, %d steps | %s ms, %d steps |\n' "$name" "$(median "${touched[@]}")" \
        "$steps" "$(median "${after[@]}")" "$again"
}

make_game "$scratch/make-plain" ""
make_game "$scratch/make-kept" "--if-changed"
ninja_game "$scratch/ninja-plain" "" 0
ninja_game "$scratch/ninja-restat" "--if-changed" 1
echo "cores: $(nproc); $runs rebuilds each, sprite042.png touched before each"
echo "| Build | After the touch | The build after it |"
echo "|---|---|---|"
project_game "$scratch/project"
(cd "$scratch/make-plain" && measure "make" make)
(cd "$scratch/make-kept" && measure "make, --if-changed" make)
(cd "$scratch/ninja-plain" && measure "ninja" ninja -v)
(cd "$scratch/ninja-restat" && measure "ninja, --if-changed and restat" ninja -v)
(cd "$scratch/project" && measure "make, one project rule" make)
(cd "$scratch/project" && rm -f build/*.h build/.game.outputs && measure "ninja, one project rule" ninja -v)
