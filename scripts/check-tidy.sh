#!/usr/bin/env bash
# Runs clang-tidy with the checks in .clang-tidy over every .cpp outside tests/, tracked
# or new and not ignored (as scripts/check-layers.sh reads them, so a file is checked
# before it is added), and over our own headers they include; prints only the findings
# and fails on any.
#   scripts/check-tidy.sh [BUILD_DIR]      (default build/asan)
# It reads BUILD_DIR/compile_commands.json, which every preset writes (`cmake --preset
# asan` makes the default one; the asan build also holds bench/). The suites under tests/
# are left out: they are not shipped code, and what the checks find there is what tests
# do on purpose (setting the environment, small constant sizes multiplied in int, copies
# kept for a readable assertion), while reading them would double the run.
# Exit status: 0 clean, 1 findings, 2 when it cannot run.
set -euo pipefail

# A relative BUILD_DIR is taken from where the script was called.
build=$(realpath -m "${1:-$(dirname "$0")/../build/asan}")
cd "$(dirname "$0")/.."
root=$(pwd -P)

command -v run-clang-tidy >/dev/null || {
  echo "run-clang-tidy is not installed (scripts/install-deps.sh installs clang-tidy)" >&2
  exit 2
}
if [ ! -f "$build/compile_commands.json" ]; then
  echo "No compile_commands.json in $build: configure that build first (cmake --preset asan)." >&2
  exit 2
fi

regex_escape() { sed 's/[][\.*^$+?(){}|/]/\\&/g'; }

# Our files: tracked ones still in the work tree and new ones git does not ignore.
ours() {
  git ls-files -z --cached --others --exclude-standard "$@" ':(exclude)tests/' | sort -zu |
    while IFS= read -r -d '' f; do if [ -f "$f" ]; then printf '%s\n' "$f"; fi; done
}
mapfile -t sources < <(ours '*.cpp')
[ ${#sources[@]} -eq 0 ] && exit 0
# A file the build does not compile would silently go unchecked. The layers compile their
# sources from their include roots in the build tree (cmake/Layers.cmake), links to the
# files of the tree: each file is found in the database by where its entry leads.
compiled=$(printf '%s\n' "${sources[@]}" | python3 -c '
import json, os, sys
root, db = sys.argv[1], sys.argv[2]
known = {}
for e in json.load(open(db)):
    path = os.path.normpath(os.path.join(e["directory"], e["file"]))
    known.setdefault(os.path.realpath(path), path)
for line in sys.stdin:
    path = line.rstrip("\n")
    entry = known.get(os.path.join(root, path))
    print(("compiled\t" + entry) if entry else ("missing\t" + path))
' "$root" "$build/compile_commands.json")
missing=$(printf '%s\n' "$compiled" | sed -n 's/^missing\t//p')
if [ -n "$missing" ]; then
  echo "Not in $build/compile_commands.json (configure it with the asan preset, which builds bench/ too):" >&2
  echo "$missing" >&2
  exit 2
fi

# Each file as an anchored regular expression of the path it is compiled from; the
# headers of our own folders only, by absolute path in the tree or in an include root, so
# the toolkit's .../wx/xml/ headers stay out.
files=()
while IFS= read -r f; do files+=("^$(printf '%s' "$f" | regex_escape)\$"); done < <(printf '%s\n' "$compiled" | sed -n 's/^compiled\t//p')
folders=$(ours '*.h' '*.hh' '*.hpp' '*.hxx' '*.inl' '*.ipp' | cut -d/ -f1 -s | sort -u | paste -sd'|')
header_filter="^($(printf '%s' "$root" | regex_escape)|$(printf '%s' "$build" | regex_escape)/layers/[^/]+)/($folders)/"

status=0
output=$(run-clang-tidy -quiet -j"$(nproc)" -p "$build" -header-filter="$header_filter" "${files[@]}" 2>&1) || status=$?

# Keep the findings, each once (a header's is told by every file that includes it): drop
# the colour run-clang-tidy always asks for, each clang-tidy command line and the
# compiler's tallies.
findings=$(printf '%s\n' "$output" | sed 's/\x1b\[[0-9;]*m//g' | grep -v -E \
  -e '^clang-tidy(-[0-9]+)? ' \
  -e '^[0-9]+ (warnings?|errors?)( and [0-9]+ errors?)? (generated|treated as errors)\.?$' \
  -e '^Error while processing ' \
  -e '^$' | awk '
    /^[^ ].*:[0-9]+:[0-9]+: (warning|error): / { flush(); block = $0; next }
    { block = block == "" ? $0 : block "\n" $0 }
    function flush() { if (block != "" && !(block in seen)) { seen[block] = 1; print block } block = "" }
    END { flush() }' || true)

if [ -n "$findings" ]; then
  printf '%s\n' "$findings"
  echo "clang-tidy found the above (checks in .clang-tidy)." >&2
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "run-clang-tidy failed (exit $status) without a finding to show." >&2
  exit 1
fi
