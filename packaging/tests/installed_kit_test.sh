#!/usr/bin/env bash
# The kit installed with `cmake --install`, moved elsewhere and made read-only, compiles a voice
# project from the command line with the user's folders pointing at a scratch home: it gives
# the same DAT file as build/kit and writes nothing under the prefix. Root ignores permissions,
# so the prefix's state (names, sizes, modes, times) is compared before and after as well.
# Run as root (as CI does), it then builds and checks again as an unprivileged user (nobody),
# with the kit root-owned and read-only as a package installs it: the tools must only read
# the kit's files and a DAT file that user may not write.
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

# Readable by everyone, writable by no one, as a package installs it.
chmod -R a+rX,a-w "$prefix"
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

# An ordinary user of a root-owned, read-only kit: the build reads the kit's device program
# files and the project, and voxchk checks a DAT file that user may only read.
if [ "$(id -u)" -ne 0 ]; then
  echo "installed kit: not root, so the build as another user is skipped"
elif ! command -v setpriv > /dev/null; then
  fail "setpriv (util-linux) is needed to build as an unprivileged user"
else
  chmod 755 "$scratch"
  chmod -R a+rX "$scratch/song" "$scratch/out"
  mkdir -p "$scratch/user/out" "$scratch/user/home" "$scratch/user/tmp"
  chown -R nobody:nogroup "$scratch/user"
  as_user() {
    setpriv --reuid=nobody --regid=nogroup --clear-groups \
      env HOME="$scratch/user/home" XDG_CONFIG_HOME="$scratch/user/home/config" \
      XDG_CACHE_HOME="$scratch/user/home/cache" XDG_DATA_HOME="$scratch/user/home/data" \
      TMPDIR="$scratch/user/tmp" "$@"
  }
  [ "$(stat -c %U "$installed/bin/voxgen")" = root ] || fail "the installed kit is not root's"
  as_user "$prefix/bin/Velmora_Sound_Compiler" --build "$scratch/song/song.vvp" \
    --out "$scratch/user/out/song.dat" > "$scratch/user.console" 2>&1 ||
    { cat "$scratch/user.console" >&2; fail "an unprivileged user cannot build with the kit"; }
  cmp "$scratch/out/built.dat" "$scratch/user/out/song.dat" ||
    fail "the unprivileged user's DAT file differs from build/kit's"
  chmod 444 "$scratch/out/built.dat"
  as_user "$prefix/lib/velmora-kit/bin/voxchk" "$scratch/out/built.dat" 010000 \
    > "$scratch/check.console" 2>&1 ||
    { cat "$scratch/check.console" >&2; fail "voxchk cannot check a DAT file the user may only read"; }
  grep -q "Verify OK" "$scratch/check.console" || fail "voxchk did not verify the read-only DAT file"
  tree_state "$prefix" > "$scratch/after-user"
  diff "$scratch/before" "$scratch/after-user" || fail "the user's build wrote under the prefix"
  echo "installed kit: built and checked as nobody with the kit read-only"
fi
echo "installed kit: built $(stat -c %s "$scratch/out/installed.dat") bytes, prefix untouched"
