#!/usr/bin/env bash
# Fails when a C++ file of the work tree includes a header its folder may not include.
# The files are the tracked ones and the new ones not yet added, but not those git
# ignores (the build directories among them): a file is checked before it is committed.
# The table below is the layering: each folder's row names every folder its files may
# include besides their own. An include is judged by the folder of the including file
# and the folder of the file it names; it names files from the repository root
# ("engine/ogg/x.h"), as every include here does, and one that names no such file that
# way is refused too, so a relative spelling cannot step round the table. <...> includes
# are judged the same way when they name a file of ours. Each offence is printed as
# file:line with the rule it breaks; the exit status is 1 when there is any, 0 when there
# is none. Needs only git, bash and awk; no build.
set -euo pipefail
cd "$(dirname "$0")/.."

# The engine's stages in the order they build on each other: a stage may include the
# stages before it and never one after it. The job owner and the factory (engine/ itself)
# stand on all of them.
engine_stages=(runtime streams ogg samples sources encoders container)

# Rows: "folder | folders it may include". "engine/*" is any stage of the engine;
# "@libraries" is every folder of a library (every row below outside tests/ and bench/);
# "tests/*" is the row for every test suite without a row of its own.
# frameWellCommon/windows is header only, over the toolkit's windows: only the two window
# folders may include it, so nothing that must run without a display can. The application
# reaches the engine through its headers, never the platform. tests/security and
# tests/xml share tests/app's small helpers (the wxString printer, the window support).
table=$(
  cat <<'EOF'
frameWellCommon         |
frameWellCommon/desktop | frameWellCommon
frameWellCommon/windows | frameWellCommon/desktop frameWellCommon
platform                | frameWellCommon
xml                     | frameWellCommon
security                | frameWellCommon/desktop xml frameWellCommon
security/gui            | security frameWellCommon/windows frameWellCommon/desktop xml frameWellCommon
app/core                | frameWellCommon/desktop xml engine engine/* frameWellCommon
app/gui                 | app/core frameWellCommon/windows frameWellCommon/desktop app/_images security security/gui xml engine engine/* frameWellCommon
bench                   | @libraries
tests/support           | @libraries
tests/*                 | tests/support @libraries
tests/security          | tests/support tests/app @libraries
tests/xml               | tests/support tests/app @libraries
EOF
  # The engine sits on the platform's media graph and the common layer; each stage also
  # on the stages before it.
  before="frameWellCommon platform"
  for stage in "${engine_stages[@]}"; do
    echo "engine/$stage | $before"
    before="$before engine/$stage"
  done
  echo "engine | $before"
)

# Tracked files still in the work tree, and new ones not ignored. A tracked file deleted
# but not yet committed is no longer there to include or to read.
files=$(git ls-files --cached --others --exclude-standard | sort -u | while IFS= read -r f; do
  if [ -f "$f" ]; then printf '%s\n' "$f"; fi
done)
mapfile -t sources < <(grep -E '\.(cpp|h)$' <<<"$files" || true)
[ ${#sources[@]} -eq 0 ] && exit 0
# Quoted includes, and <...> includes (judged below only when they name a file of ours).
includes=$(grep -nH -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "${sources[@]}") || [ $? -eq 1 ]

# Three inputs, in order: the table, the work tree's files, then "file:line:text" per include.
awk '
  function folder(path) { return path ~ /\// ? substr(path, 1, match(path, /\/[^\/]*$/) - 1) : "." }
  # The row that governs a folder: its own, else its pattern row ("tests/*").
  function rowOf(dir,    top) {
    if (dir in allowed) return dir
    top = substr(dir, 1, index(dir "/", "/") - 1)
    return (top "/*") in allowed ? top "/*" : ""
  }
  function mayInclude(row, dir,    n, i, items) {
    n = split(allowed[row], items, " ")
    for (i = 1; i <= n; ++i) {
      if (items[i] == dir) return 1
      if (items[i] == "@libraries" && (dir in library)) return 1
      if (items[i] ~ /\/\*$/ && index(dir, substr(items[i], 1, length(items[i]) - 1)) == 1) return 1
    }
    return 0
  }
  function offend(why) { printf "%s:%s: includes \"%s\": %s\n", file, line, inc, why; ++offences }

  FNR == 1 { ++part }
  part == 1 {
    split($0, cells, "|")
    dir = cells[1]; gsub(/[[:space:]]/, "", dir)
    list = cells[2]; gsub(/[[:space:]]+/, " ", list); gsub(/^ | $/, "", list)
    allowed[dir] = list
    if (dir !~ /^(tests|bench)(\/|$)/ && dir !~ /\*/) library[dir] = 1
    next
  }
  part == 2 { isOurs[$0] = 1; next }
  {
    file = $0; sub(/:.*/, "", file)
    line = substr($0, length(file) + 2); sub(/:.*/, "", line)
    text = substr($0, length(file) + length(line) + 3)
    inc = text; sub(/^[^"<]*["<]/, "", inc); sub(/[">].*$/, "", inc)
    if (!(inc in isOurs)) {
      if (text ~ /include[[:space:]]*"/)
        offend("names no file of the repository from its root (includes are spelled from the root)")
      next
    }
    from = folder(file); to = folder(inc)
    if (from == to) next
    row = rowOf(from)
    if (row == "") { offend("folder " from " has no row in the layer table"); next }
    if (!mayInclude(row, to))
      offend(from " may not include " to " (it may include: " (allowed[row] == "" ? "nothing outside itself" : allowed[row]) ")")
  }
  END {
    if (offences) {
      printf "%d include(s) break the layers; the table is in scripts/check-layers.sh.\n", offences > "/dev/stderr"
      exit 1
    }
  }
' <(printf '%s\n' "$table") <(printf '%s\n' "$files") <(printf '%s\n' "$includes")
