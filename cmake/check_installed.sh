#!/usr/bin/env bash
# The kit as its users get it: installs the build into a scratch prefix, checks
# the libraries (versioned SONAME, RUNPATH from $ORIGIN) and the headers (each
# compiles alone, as C99 where its library has C exports, and as C++), builds
# the programs of examples/ against the prefix through the CMake package and
# through pkg-config, runs them without LD_LIBRARY_PATH, then copies the tree
# elsewhere and loads every library from the copy.
# Run as: check_installed.sh <build> <scratch> <examples> <generator> <cc> <c++> [flags]
set -euo pipefail
build=$1 scratch=$2 examples=$3 generator=$4 cc=$5 cxx=$6 flags=${7:-}
unset LD_LIBRARY_PATH
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$scratch"
mkdir -p "$scratch"
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log"
include=$prefix/include/clientkit
manifest=$build/installed_headers.txt

# Libraries.
mapfile -d '' libraries < <(find "$prefix" -type f -name '*.so.*' -print0 | sort -z)
[ ${#libraries[@]} -gt 0 ] || fail "no library installed"
for lib in "${libraries[@]}"; do
  dynamic=$(readelf -d "$lib")
  soname=$(sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p' <<<"$dynamic")
  [[ $soname =~ ^.+\.so\.[0-9]+$ ]] || fail "$lib: SONAME '$soname' has no major version"
  dir=$(dirname "$lib")
  [ -L "$dir/$soname" ] || fail "$lib: no $soname beside it"
  [ -L "$dir/${soname%.so.*}.so" ] || fail "$lib: no ${soname%.so.*}.so beside it"
  grep -q '(RUNPATH).*\$ORIGIN' <<<"$dynamic" || fail "$lib: no RUNPATH from \$ORIGIN"
done
echo "${#libraries[@]} libraries: versioned SONAME, RUNPATH from \$ORIGIN"

# Programs and libraries find the kit's libraries from where they are
# installed only: every RUNPATH entry starts with $ORIGIN and none is empty
# (the loader takes an empty entry for the working folder).
binaries=0
while IFS= read -r -d '' file; do
  readelf -h "$file" >/dev/null 2>&1 || continue
  runpath=$(readelf -d "$file" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  [ -n "$runpath" ] || fail "$file: no RUNPATH"
  [[ ! $runpath =~ (^|:)(:|$) ]] || fail "$file: RUNPATH '$runpath' has an empty entry"
  while IFS= read -r entry; do
    [[ $entry == '$ORIGIN'* ]] || fail "$file: RUNPATH entry '$entry' is not from \$ORIGIN"
  done < <(tr ':' '\n' <<<"$runpath")
  binaries=$((binaries + 1))
done < <(find "$prefix" -type f \( -name '*.so*' -o -perm -u+x \) -print0)
echo "$binaries programs and libraries: every RUNPATH entry from \$ORIGIN"

# Headers: only those of the deliverables, each compiling alone.
while IFS= read -r -d '' header; do
  rel=${header#"$include"/}
  grep -qE "^(c|cxx) $rel\$" "$manifest" || fail "installed but no deliverable's header: $rel"
done < <(find "$prefix/include" -type f -print0)
[ "$(find "$prefix/include" -mindepth 1 -maxdepth 1)" = "$include" ] ||
  fail "headers outside include/clientkit: $(ls "$prefix/include")"
checked=0
while read -r lang rel; do
  [ -f "$include/$rel" ] || fail "not installed: $rel"
  if [ "$lang" = c ]; then
    printf '#include <%s>\ntypedef int header_compiles_alone;\n' "$rel" |
      "$cc" -x c -std=c99 -pedantic-errors -Wall -Wextra -Werror -fsyntax-only -I"$include" - ||
      fail "$rel does not compile alone as C99"
  fi
  printf '#include <%s>\ntypedef int header_compiles_alone;\n' "$rel" |
    "$cxx" -x c++ -Wall -Wextra -Werror -fsyntax-only -I"$include" - ||
    fail "$rel does not compile alone as C++"
  checked=$((checked + 1))
done <"$manifest"
echo "$checked headers compile alone"

# The examples, through CMake and pkg-config.
pcdir=$(dirname "$(find "$prefix" -name '*.pc' -print -quit)")
consumer=$scratch/examples
PKG_CONFIG_PATH=$pcdir cmake -S "$examples" -B "$consumer" -G "$generator" \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$flags" >"$scratch/examples-configure.log" ||
  { cat "$scratch/examples-configure.log"; fail "examples do not configure"; }
cmake --build "$consumer" -j 2 >"$scratch/examples-build.log" ||
  { cat "$scratch/examples-build.log"; fail "examples do not build"; }
ran=0
while read -r program; do
  [ -n "$program" ] || continue
  work=$scratch/run/$(basename "$program")
  mkdir -p "$work"
  (cd "$work" && "$program" "$work") || fail "$(basename "$program") failed"
  ran=$((ran + 1))
done <"$consumer/programs.txt"
[ $ran -gt 0 ] || fail "no example built"
echo "$ran example programs ran"

# A copy of the tree elsewhere still loads every library.
moved=$scratch/moved
mv "$prefix" "$moved"
mapfile -d '' copies < <(find "$moved" -name '*.so' -print0)
"$consumer/load_libraries" "${copies[@]}" || fail "a library of the moved tree does not load"
echo "${#copies[@]} libraries load from a moved tree"

# ---- The reader selector, started from the (moved) installed tree ----------
# bin/dllprobe runs offscreen from a working directory without libraries and
# must list the kit's three reader libraries; a small library preloaded into
# it prints the entries of its list and cancels its dialog.
if [ -e "$moved/bin/dllprobe" ]; then
  lister=$(cd "$build" && pwd)/reader/dllprobe/libdllprobe_list_entries.so
  [ -f "$lister" ] || fail "no $lister to read dllprobe's list with"
  listed=$(cd "$scratch" &&
    QT_QPA_PLATFORM=offscreen LD_PRELOAD=$lister \
    ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0 \
    timeout 120 "$moved/bin/dllprobe" 2>"$scratch/dllprobe.log") ||
    { cat "$scratch/dllprobe.log"; fail "dllprobe did not run from the installed tree"; }
  for reader in QN_D8.so QN_MH.so pollex411dxq.so; do
    grep -qx "$reader" <<<"$listed" || fail "dllprobe does not list $reader (it lists: $listed)"
  done
  echo "dllprobe lists the reader libraries:" $listed
fi
# ---- end of the reader selector ----------------------------------------------

# Programs built exactly by the README's pkg-config recipe, one per example
# (C with cc, C++ with c++), and through the CMake package, against the tree
# where it was installed and against a moved copy of it: each runs without
# LD_LIBRARY_PATH.
#   cc host.c $(pkg-config --cflags --libs NAME...) -Wl,-rpath,$(pkg-config --variable=libdir NAME)...
cp -a "$moved" "$prefix"
recipe_consumers() {
  local tree=$1 out=$2 source name lang compiler uses libraries library rpaths
  export PKG_CONFIG_PATH=$tree/lib/pkgconfig
  mkdir -p "$out"
  for source in "$examples"/*.c "$examples"/*.cpp; do
    name=$(basename "${source%.*}")
    lang=${source##*.}
    compiler=$cc
    [ "$lang" = cpp ] && compiler=$cxx
    uses=$(sed -n 's/.*uses:\([A-Za-z0-9_ ]*\).*/\1/p' "$source")
    read -r -a libraries <<<"$name $uses"
    rpaths=()
    for library in "${libraries[@]}"; do
      rpaths+=("-Wl,-rpath,$(pkg-config --variable=libdir "$library")")
    done
    # shellcheck disable=SC2046,SC2086 # the recipe's word splitting
    "$compiler" $flags -o "$out/${name}_$lang" "$source" \
      $(pkg-config --cflags --libs "${libraries[@]}") "${rpaths[@]}" ||
      fail "$name.$lang does not build by the pkg-config recipe against $tree"
    mkdir -p "$out/run-${name}_$lang"
    (cd "$out/run-${name}_$lang" && "$out/${name}_$lang" "$out/run-${name}_$lang" >/dev/null) ||
      fail "${name}_$lang built by the pkg-config recipe against $tree failed"
  done
  unset PKG_CONFIG_PATH
}
recipe_consumers "$prefix" "$scratch/recipe"
recipe_consumers "$moved" "$scratch/recipe-moved"
echo "$(find "$examples" -maxdepth 1 -name '*.c*' | wc -l) programs built by the pkg-config recipe ran, in place and from a moved tree"

moved_consumer=$scratch/examples-moved
PKG_CONFIG_PATH=$moved/lib/pkgconfig cmake -S "$examples" -B "$moved_consumer" -G "$generator" \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_PREFIX_PATH="$moved" \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$flags" >"$scratch/examples-moved.log" 2>&1 &&
  cmake --build "$moved_consumer" -j 2 >>"$scratch/examples-moved.log" 2>&1 ||
  { cat "$scratch/examples-moved.log"; fail "examples do not build against a moved tree"; }
rm -rf "$prefix"
ran=0
while read -r program; do
  [ -n "$program" ] || continue
  work=$scratch/run-moved/$(basename "$program")
  mkdir -p "$work"
  (cd "$work" && "$program" "$work" >/dev/null) || fail "$(basename "$program") failed from a moved tree"
  ran=$((ran + 1))
done <"$moved_consumer/programs.txt"
echo "$ran example programs built with CMake (its package, and pkg-config) ran from a moved tree"

# Every library a program links has a consumer among the examples; the
# packages qnhost loads (they export QNPackageInitialize) are not linked.
for pc in "$moved"/lib/pkgconfig/*.pc; do
  module=$(basename "$pc" .pc)
  [ -f "$examples/$module.c" ] || [ -f "$examples/$module.cpp" ] && continue
  libdir=$(PKG_CONFIG_PATH=$moved/lib/pkgconfig pkg-config --variable=libdir "$module")
  link=$(sed -n 's/^Libs:.* -l\([^ ]*\).*/lib\1.so/p' "$pc")
  library=$libdir/${link:-$module.so}
  [ -f "$library" ] || fail "$module.pc names no installed library ($library)"
  nm -D --defined-only "$library" | grep -qw QNPackageInitialize ||
    fail "$module: no example program consumes it"
done
echo "every library a program links has an example consumer"
