#!/usr/bin/env bash
# Tests the checks themselves: plants offences in a scratch git tree that holds a copy of
# the check and a few empty headers of ours, and fails unless the check tells each one at
# its file and line. It also holds what the check must let pass (the application's engine
# headers, the toolkit's base in the XML layer, an include only in a comment or a
# string), and runs scripts/check-tidy.sh over a new file not yet added, with a compile
# database of its own. test.sh runs it beside the checks; it takes a few seconds.
# Needs git and clang-tidy (scripts/install-deps.sh); no build of the project.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# --- The layer check -------------------------------------------------------------------
tree="$scratch/layers"
mkdir -p "$tree/scripts"
cp "$here/scripts/check-layers.sh" "$tree/scripts/"
cd "$tree"
git init -q .
printf '/build/\n' >.gitignore
for f in frameWellCommon/Status.h platform/AvInput.h engine/runtime/Early.h engine/container/Late.h \
  engine/EncodeJob.h engine/sources/SourceLimits.h engine/sources/DirectShowFileSource.h xml/XmlTree.h \
  app/core/Rules.h app/gui/Window.h security/SecretPhrase.h; do
  mkdir -p "$(dirname "$f")"
  echo '#pragma once' >"$f"
done
mkdir -p build && echo '#pragma once' >build/Generated.h
git add -A

# What the layers allow, spelled in the ways the cases below must not be fooled by.
cat >engine/runtime/Allowed.cpp <<'EOF'
#include "engine/runtime/Early.h"
#include <libavutil/frame.h>
#include <vector>
// #include "engine/container/Late.h"
/* #include "engine/container/Late.h" */
/*
#include <wx/string.h>
*/
const char* kQuote = "#include \"engine/container/Late.h\" /*";
const char* kRaw = R"x(
#include "engine/container/Late.h"
)x";
int kCount = 1'000'000;
char kChar = '"';
#define SPELLED_OUT "engine/container/Late.h"  // named here, never included
EOF
printf '%s\n' '#include "engine/sources/SourceLimits.h"' '#include "engine/EncodeJob.h"' \
  '#include "xml/XmlTree.h"' '#include <wx/string.h>' '#include <wx/filename.h>' >app/core/Rules.cpp
printf '%s\n' '#include <wx/frame.h>' '#include "app/core/Rules.h"' '#include "security/SecretPhrase.h"' >app/gui/Window.cpp
printf '%s\n' '#include <wx/string.h>' >security/SecretPhrase.cpp
printf '%s\n' '#include <wx/string.h>' '#include <wx/log.h>' >xml/XmlTree.cpp
printf '%s\n' '#include <SDL.h>' '#include <libavformat/avformat.h>' >platform/AvInput.cpp
if ! out=$(scripts/check-layers.sh 2>&1); then fail "the layer check refuses a tree that keeps the layers:"$'\n'"$out"; fi

late='"engine/container/Late.h"'
# Cases: "file|line the offence is told at|content (printf's %b escapes)|how it is added".
# Each is planted alone, the check must fail and name file:line, then it is taken away.
cases=(
  # Files of every kind, tracked or only in the work tree.
  "engine/runtime/Planted.cpp|1|#include $late|untracked"
  "engine/runtime/Planted.cpp|1|#include $late|tracked"
  "engine/runtime/Planted.h|1|#include $late|untracked"
  "engine/runtime/Planted.hpp|1|#include $late|untracked"
  "engine/runtime/Planted.cc|1|#include $late|untracked"
  "engine/runtime/Planted.hh|1|#include $late|untracked"
  "engine/runtime/Planted.inl|1|#include $late|tracked"
  "engine/runtime/Planted.cxx|1|#include $late|untracked"
  "engine/runtime/Planted.ipp|1|#include $late|untracked"
  "engine/runtime/Planted.tpp|1|#include $late|untracked"
  "engine/runtime/Planted.HPP|1|#include $late|untracked"
  "engine/runtime/Planted é.cpp|1|#include $late|untracked"
  # A file of another kind that a C++ file includes.
  "engine/runtime/Planted.cpp|1|#include \"engine/runtime/table.def\"\n|then:engine/runtime/table.def|2|int a;\n#include $late"
  # Spelled another way.
  "engine/runtime/Planted.cpp|1|#include \"../container/Late.h\""
  "engine/runtime/Planted.cpp|1|#include \"container/Late.h\""
  "engine/runtime/Planted.cpp|1|#include <engine/container/Late.h>"
  "engine/runtime/Planted.cpp|1|#include \"engine//container/Late.h\""
  "engine/runtime/Planted.cpp|1|#include <engine/./container/Late.h>"
  "engine/runtime/Planted.cpp|1|#include <build/Generated.h>"
  "engine/runtime/Planted.cpp|2|#define LATE $late\n#include LATE"
  "engine/runtime/Planted.cpp|1|#include /*x*/ $late"
  "engine/runtime/Planted.cpp|1|# include $late"
  "engine/runtime/Planted.cpp|1|  #\t include\t$late"
  "engine/runtime/Planted.cpp|1|#/**/include $late"
  "engine/runtime/Planted.cpp|1|/* a */ #include $late // b"
  "engine/runtime/Planted.cpp|1|#include$late"
  "engine/runtime/Planted.cpp|2|int a;\n#inc\\\\\nlude $late"
  "engine/runtime/Planted.cpp|1|#include \\\\ \n  $late"
  "engine/runtime/Planted.cpp|1|#include /* over\n two lines */ $late"
  "engine/runtime/Planted.cpp|1|%:include $late"
  "engine/runtime/Planted.cpp|1|#include_next $late"
  "engine/runtime/Planted.cpp|1|#import $late"
  "engine/runtime/Planted.cpp|1|#include $late\r"
  "engine/runtime/Planted.cpp|4|int a;\r\rint b;\r#include $late\r"
  "engine/runtime/Planted.cpp|1|\0357\0273\0277#include $late"
  # After what would blind a reader that takes every quote or slash at face value.
  "engine/runtime/Planted.cpp|2|const char* s = \"/*\";\n#include $late"
  "engine/runtime/Planted.cpp|2|char c = '\"';\n#include $late"
  "engine/runtime/Planted.cpp|2|int n = 1'000;\n#include $late"
  "engine/runtime/Planted.cpp|4|auto r = R\"x(*/ \" /*\n)\" still raw\n)x\";\n#include $late"
  # The application reaches the engine only through the headers it may use.
  "app/core/Planted.cpp|1|#include \"engine/sources/DirectShowFileSource.h\""
  "app/core/Planted.cpp|1|#include \"engine/runtime/Early.h\""
  "app/gui/Planted.cpp|1|#include \"platform/AvInput.h\""
  # Third-party headers by layer: wx.
  "engine/runtime/Planted.cpp|1|#include <wx/string.h>"
  "engine/Planted.cpp|1|#include <wx-3.2/wx/string.h>"
  "platform/Planted.cpp|1|#include <wx/log.h>"
  "frameWellCommon/Planted.h|1|#include <wx/string.h>"
  "xml/Planted.cpp|1|#include <wx/frame.h>"
  "frameWellCommon/desktop/Planted.cpp|1|#include <wx/msgdlg.h>"
  "security/Planted.cpp|1|#include <wx/dialog.h>"
  "app/core/Planted.cpp|1|#include <wx/button.h>"
  # FFmpeg.
  "app/core/Planted.cpp|1|#include <libavformat/avformat.h>"
  "app/gui/Planted.cpp|1|#include <libavutil/frame.h>"
  "app/core/Planted.cpp|1|#include <x86_64-linux-gnu/libavutil/frame.h>"
  "security/Planted.cpp|1|#include <libavcodec/avcodec.h>"
  "security/Planted.cpp|1|#include <libavutil/md5.h>"
  "xml/Planted.cpp|1|#include <libswscale/swscale.h>"
  # SDL.
  "engine/sources/Planted.cpp|1|#include <SDL.h>"
  "app/gui/Planted.cpp|1|#include <SDL2/SDL_syswm.h>"
  "xml/Planted.cpp|1|#include <SDL_audio.h>"
)
for c in "${cases[@]}"; do
  IFS='|' read -r file line content how rest <<<"$c"
  # A second file planted with the first: "then:FILE|LINE|CONTENT" where the offence is told.
  second=""
  if [[ "$how" == then:* ]]; then
    second=${how#then:}
    IFS='|' read -r line2 content2 <<<"$rest"
    printf '%b\n' "$content2" >"$second"
    git add -- "$second"
  fi
  mkdir -p "$(dirname "$file")"
  printf '%b\n' "$content" >"$file"
  [ "$how" = tracked ] && git add -- "$file"
  expected="$file:$line:"
  [ -n "$second" ] && expected="$second:$line2:"
  if out=$(scripts/check-layers.sh 2>&1); then
    fail "not caught: $c"
  elif ! grep -qF -- "$expected" <<<"$out"; then
    fail "caught, but not at $expected: $c"$'\n'"$out"
  fi
  git rm -q --cached --ignore-unmatch -- "$file" ${second:+"$second"}
  rm -f -- "$file" ${second:+"$second"}
done
cd "$here"

# --- The clang-tidy check --------------------------------------------------------------
# A new folder with a new source and header, neither added: the finding is in the header,
# so it is told only when the new file is read and its folder's headers are in the filter.
tree="$scratch/tidy"
mkdir -p "$tree/scripts" "$tree/newstage" "$tree/build"
cp "$here/scripts/check-tidy.sh" "$tree/scripts/"
cp "$here/.clang-tidy" "$tree/"
cd "$tree"
git init -q .
printf '/build/\n' >.gitignore
printf '%s\n' '#pragma once' 'inline double half(int n) { return n / 2 * 1.0; }' >newstage/Planted.h
printf '%s\n' '#include "newstage/Planted.h"' 'double twice(int n) { return half(n) * 4; }' >newstage/Planted.cpp
printf '[{"directory": "%s", "file": "newstage/Planted.cpp", "command": "c++ -std=c++17 -I%s -c newstage/Planted.cpp"}]\n' \
  "$tree" "$tree" >build/compile_commands.json
if out=$(scripts/check-tidy.sh build 2>&1); then
  fail "check-tidy.sh passes a new file with a finding:"$'\n'"$out"
elif ! grep -q 'newstage/Planted.h:2:.*bugprone-integer-division' <<<"$out"; then
  fail "check-tidy.sh does not tell the new file's finding:"$'\n'"$out"
fi
cd "$here"

if [ "$failures" -ne 0 ]; then
  echo "$failures check test(s) failed." >&2
  exit 1
fi
echo "The checks catch every planted offence (${#cases[@]} layer cases, 1 clang-tidy case)."
