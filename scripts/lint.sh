#!/usr/bin/env bash
# Checks the tree's own C++ sources against the house style: clang-format in check mode
# (.clang-format) and clang-tidy (.clang-tidy) with the build's compile_commands.json.
#   scripts/lint.sh [build-dir]   (default: build; configure it first)
# Exits non-zero when a file is not formatted or clang-tidy reports a finding.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
jobs=${KIT_LINT_JOBS:-2}

if [ ! -f "$build_dir/compile_commands.json" ]; then
  echo "lint: $build_dir/compile_commands.json is missing; configure the build first" >&2
  exit 2
fi

status=0
mapfile -t sources < <(git ls-files '*.cpp' '*.h')

echo "lint: clang-format over ${#sources[@]} files"
if ! printf '%s\0' "${sources[@]}" | xargs -0 -P"$jobs" -n20 clang-format-14 --dry-run --Werror; then
  status=1
fi

# clang-tidy reads the translation units of the build's own source folders (not the generated
# parser, scanner and moc files); headers are checked through the files that include them.
modules='toollib|linker|checker|compiler|writer|updater|voxbox|kitdata|workbench'
echo "lint: clang-tidy over the translation units of $build_dir/compile_commands.json"
if ! run-clang-tidy-14 -quiet -j "$jobs" -p "$build_dir" "^$PWD/($modules)/" \
    > "$build_dir/clang-tidy.log" 2>&1; then
  status=1
fi
if grep -q "warning:\|error:" "$build_dir/clang-tidy.log"; then
  grep "warning:\|error:" "$build_dir/clang-tidy.log" | sort -u
  status=1
fi

exit $status
