#!/bin/sh
# Counts the product's mutable state with static storage, per folder, from the object
# files of a build (default: build): every object in .data, .bss or their thread-local
# forms, leaving out what the compiler and the standard library make (exception
# personality references, the guards of function-local statics, iostream's start-up
# object).  Then the mutable variables that headers declare extern.  The tests,
# benchmarks and fuzz harnesses are not the product and are left out.
#   scripts/count-state.sh [BUILD_DIR] [--list]
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
list=${2:-}
objects=$(find "$build" -name '*.o' -path '*CMakeFiles*' | grep -v -e '/tests/' -e '/bench/' -e '/fuzz/' -e 'CompilerId' | sort)
[ -n "$objects" ] || { echo "count-state: no object files under $build (build it first)" >&2; exit 1; }
table=$(for o in $objects; do
  objdump -t "$o" | awk -v f="$o" '$3 == "O" && $4 ~ /^\.(data|bss|tdata|tbss)(\.|$)/ && $4 !~ /rel\.ro/ && $NF !~ /^(DW\.ref\.|_ZGV|_ZStL8__ioinit)/ { print f, $NF }'
done | sed "s|^$build/||; s|CMakeFiles/[^/]*\.dir/||")
echo "mutable static objects: $(printf '%s\n' "$table" | grep -c . || true)"
printf '%s\n' "$table" | awk 'NF { d = $1; sub(/\/[^\/]*$/, "", d); n[d]++ } END { for (k in n) printf "  %4d  %s\n", n[k], k }' | sort -k2
if [ "$list" = "--list" ]; then printf '%s\n' "$table" | c++filt | sed 's/^/    /'; fi
externs=$(git grep -nE '^\s*extern\s' -- '*.h' | grep -v 'extern "C"' | grep -vE 'extern\s+(const|constexpr)\s' | grep -v '(' || true)
echo "mutable extern variables in headers: $(printf '%s\n' "$externs" | grep -c . || true)"
printf '%s\n' "$externs" | grep . | sed 's/^/    /' || true
