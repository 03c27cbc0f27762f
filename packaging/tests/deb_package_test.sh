#!/usr/bin/env bash
# `cpack -G DEB` (in a scratch folder) makes velmora-kit_*.deb: its control data declares the
# libraries' packages and the run-time sound plug-ins, it holds the kit under /usr and nothing
# elsewhere, with a manual page per program, the changelog and the copyright file; lintian
# reports nothing but the overrides the package gives reasons for; and the kit unpacked from it
# compiles a voice project as build/kit does.
# Usage: deb_package_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
kit=$build/kit
here=$(cd "$(dirname "$0")" && pwd)
source "$here/kit_test_project.sh"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmora-deb.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/pack" > "$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  fail "cpack -G DEB failed (is the whole kit built?)"
fi
debs=("$scratch"/pack/velmora-kit_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single velmora-kit_*.deb made"
deb=${debs[0]}

dpkg-deb --info "$deb" > "$scratch/info"
field() { sed -n "s/^ $1: //p" "$scratch/info"; }
[ "$(field Package)" = velmora-kit ] || fail "package name: $(field Package)"
[ -n "$(field Version)" ] || fail "no version"
depends=$(field Depends)
for package in libc6 libstdc++6 libqt6widgets6 libqt6multimedia6 libhidapi-hidraw0 libnettle8 \
    libsndfile1 libsoxr0 libebur128-1 gstreamer1.0-plugins-base gstreamer1.0-plugins-good; do
  [[ ", $depends," == *", $package"[\ ,]* ]] || fail "Depends lacks $package: $depends"
done

dpkg-deb --contents "$deb" > "$scratch/contents"
paths=$(awk '{print $6}' "$scratch/contents")
outside=$(grep -v '^\./usr/' <<< "$paths" | grep -vx '\./' || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"
for path in ./usr/lib/velmora-kit/Velmora_Sound_Compiler ./usr/lib/velmora-kit/setup.ini \
    ./usr/lib/velmora-kit/Language/English.ini ./usr/lib/velmora-kit/bin/ChkList.ini \
    ./usr/lib/velmora-kit/bin/voxwriter ./usr/lib/velmora-kit/bin/voxbox \
    ./usr/lib/velmora-kit/bin/1x1/1x1.ini ./usr/lib/udev/rules.d/70-voxbox.rules \
    ./usr/share/applications/com.velmora.SoundCompiler.desktop \
    ./usr/share/mime/packages/com.velmora.SoundCompiler.xml \
    ./usr/share/metainfo/com.velmora.SoundCompiler.metainfo.xml \
    ./usr/share/icons/hicolor/scalable/apps/com.velmora.SoundCompiler.svg; do
  grep -qx "$path" <<< "$paths" || fail "$path is not in the package"
done
grep -q ' \./usr/bin/Velmora_Sound_Compiler -> \.\./lib/velmora-kit/Velmora_Sound_Compiler$' \
  "$scratch/contents" || fail "no relative /usr/bin/Velmora_Sound_Compiler link"
! grep -q '^\./usr/lib/velmora-kit/temp' <<< "$paths" || fail "temp/ is in the package"

for page in Velmora_Sound_Compiler qv7gen voxgen voxchk voxdump voxconv voxwriter Update voxbox; do
  grep -qx "\./usr/share/man/man1/$page\.1\.gz" <<< "$paths" || fail "no manual page $page.1.gz"
done
for path in ./usr/share/doc/velmora-kit/copyright ./usr/share/doc/velmora-kit/changelog.gz \
    ./usr/share/lintian/overrides/velmora-kit; do
  grep -qx "$path" <<< "$paths" || fail "$path is not in the package"
done

# lintian: no error, no warning, nothing but the overridden tags (each with its reason in the
# overrides file). Informational tags, pedantic ones and the overridden ones are listed.
command -v lintian > /dev/null || fail "lintian is missing: run scripts/setup.sh"
lintian -I --show-overrides "$deb" > "$scratch/lintian.log" 2>&1 || true
sed 's/^/lintian: /' "$scratch/lintian.log"
! grep -Eq '^[EW]: ' "$scratch/lintian.log" || fail "lintian reports errors or warnings (above)"
grep -q '^O: velmora-kit: unstripped-binary-or-object' "$scratch/lintian.log" ||
  fail "the unstripped programs are not shown as overridden"

# The unpacked kit at work, against build/kit's DAT file for the same project.
dpkg-deb -x "$deb" "$scratch/root"
write_test_project "$kit" "$scratch/song"
mkdir -p "$scratch/out" "$scratch/home"
"$kit/Velmora_Sound_Compiler" --build "$scratch/song/song.vvp" --out "$scratch/out/built.dat" \
  > "$scratch/built.console" 2>&1 || { cat "$scratch/built.console" >&2; fail "build/kit's build failed"; }
env HOME="$scratch/home" XDG_CACHE_HOME= XDG_CONFIG_HOME= XDG_DATA_HOME= \
  "$scratch/root/usr/bin/Velmora_Sound_Compiler" --build "$scratch/song/song.vvp" \
  --out "$scratch/out/packaged.dat" > "$scratch/packaged.console" 2>&1 ||
  { cat "$scratch/packaged.console" >&2; fail "the packaged kit's build failed"; }
cmp "$scratch/out/built.dat" "$scratch/out/packaged.dat" || fail "the packaged kit's DAT differs"
echo "package $(basename "$deb"): $(stat -c %s "$deb") bytes; Depends: $depends"
