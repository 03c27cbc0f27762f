#!/usr/bin/env bash
# The kit installed with `cmake --install`, moved elsewhere and made read-only, compiles a voice
# project from the command line with the user's folders pointing at a scratch home: it gives
# the same DAT file as build/kit and writes nothing under the prefix. Root ignores permissions,
# so the prefix's state (names, sizes, modes, times) is compared before and after as well.
# Usage: installed_kit_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
kit=$build/kit
here=$(cd "$(dirname "$0")" && pwd)
source "$here/kit_test_project.sh"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmora-installed-kit.XXXXXX")
trap 'chmod -R u+w "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if ! cmake --install "$build" --prefix "$scratch/prefix" > "$scratch/install.log" 2>&1; then
  cat "$scratch/install.log" >&2
  fail "cmake --install failed (is the whole kit built?)"
fi
# Where it was installed is not where it runs: the kit is found beside the program.
mv "$scratch/prefix" "$scratch/moved"
prefix=$scratch/moved
installed=$prefix/lib/velmora-kit

# Every file of build/kit but temp/ is installed, byte for byte (ChkList.ini holds the programs'
# sums, so a stripped or patched program fails the start-up check), and nothing else.
(cd "$kit" && find . -path ./temp -prune -o -type f -print | LC_ALL=C sort) > "$scratch/built"
(cd "$installed" && find . -type f -print | LC_ALL=C sort) > "$scratch/installed"
diff "$scratch/built" "$scratch/installed" || fail "installed program folder differs from build/kit"
while read -r file; do
  cmp -s "$kit/$file" "$installed/$file" || fail "$file is not the file of build/kit"
done < "$scratch/built"
[ ! -e "$installed/temp" ] || fail "temp/ was installed"
for file in bin/voxbox bin/voxwriter bin/qv7gen Velmora_Sound_Compiler; do
  [ -x "$installed/$file" ] || fail "$file is not an installed program"
done

link=$(readlink "$prefix/bin/Velmora_Sound_Compiler") || fail "no bin/Velmora_Sound_Compiler link"
[[ $link != /* ]] || fail "bin/Velmora_Sound_Compiler links to the absolute $link"
for file in share/applications/com.velmora.SoundCompiler.desktop \
    share/icons/hicolor/scalable/apps/com.velmora.SoundCompiler.svg \
    share/mime/packages/com.velmora.SoundCompiler.xml \
    share/metainfo/com.velmora.SoundCompiler.metainfo.xml lib/udev/rules.d/70-voxbox.rules; do
  [ -s "$prefix/$file" ] || fail "$file is not installed"
done
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' \
  "$prefix/share/applications/com.velmora.SoundCompiler.desktop")
[ -x "$prefix/bin/$exec_program" ] || fail "the desktop file starts $exec_program, not installed"
if command -v appstreamcli > /dev/null; then
  appstreamcli validate-tree --no-net "$prefix" > "$scratch/appstream.log" 2>&1 ||
    { cat "$scratch/appstream.log" >&2; fail "the installed desktop data does not validate"; }
fi

# The reference: the same project built by build/kit.
write_test_project "$kit" "$scratch/song"
mkdir -p "$scratch/out" "$scratch/home" "$scratch/tmp"
"$kit/Velmora_Sound_Compiler" --build "$scratch/song/song.vvp" --out "$scratch/out/built.dat" \
  > "$scratch/built.console" 2>&1 || { cat "$scratch/built.console" >&2; fail "build/kit's build failed"; }

chmod -R a-w "$prefix"
tree_state "$prefix" > "$scratch/before"
env HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/config" \
  XDG_CACHE_HOME="$scratch/home/cache" XDG_DATA_HOME="$scratch/home/data" TMPDIR="$scratch/tmp" \
  "$prefix/bin/Velmora_Sound_Compiler" --build "$scratch/song/song.vvp" \
  --out "$scratch/out/installed.dat" > "$scratch/installed.console" 2>&1 ||
  { cat "$scratch/installed.console" >&2; fail "the installed kit's build failed"; }
tree_state "$prefix" > "$scratch/after"
diff "$scratch/before" "$scratch/after" || fail "the build wrote under the installed prefix"

cmp "$scratch/out/built.dat" "$scratch/out/installed.dat" ||
  fail "the installed kit's DAT file differs from build/kit's"
[ -s "$scratch/out/installed.log" ] || fail "no setup log beside the DAT file"
[ -z "$(ls -A "$scratch/tmp")" ] || fail "the work folder was left in TMPDIR: $(ls "$scratch/tmp")"
echo "installed kit: built $(stat -c %s "$scratch/out/installed.dat") bytes, prefix untouched"
