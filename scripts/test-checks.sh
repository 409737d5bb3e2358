#!/usr/bin/env bash
# Tests the checks themselves, in three scratch trees:
# - the sources: a git tree that holds a copy of scripts/check-layers.sh, the layer table
#   and a few empty headers of ours; each offence is planted alone and the check must
#   tell it at its file and line. The tree also holds what the check must let pass (the
#   application's engine headers, the toolkit's base in the XML layer, an include only in
#   a comment or a string).
# - the build: a copy of the project, configured once without its suites; each CMake route
#   round the layers (a link, an include folder, a forced include, a precompiled header)
#   is planted alone and the configure must fail naming the target; then includes the
#   compiler must refuse, whatever the check of the sources says, are compiled alone.
# - clang-tidy: scripts/check-tidy.sh over a new file not yet added, with a compile
#   database of its own.
# test.sh runs it beside the checks; it takes some twenty seconds.
# Needs git, cmake, the project's packages and clang-tidy (scripts/install-deps.sh); no
# build of the project.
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
mkdir -p "$tree/scripts" "$tree/cmake"
cp "$here/scripts/check-layers.sh" "$tree/scripts/"
cp "$here/cmake/layers.table" "$tree/cmake/"
cd "$tree"
git init -q .
printf '/build/\n' >.gitignore
for f in frameWellCommon/Status.h platform/decoding/AvInput.h platform/graph/FilterGraph.h engine/runtime/Early.h engine/container/Late.h \
  engine/EncodeJob.h engine/sources/SourceLimits.h engine/sources/DirectShowFileSource.h xml/XmlTree.h \
  app/core/Rules.h app/gui/Window.h security/SecretPhrase.h; do
  mkdir -p "$(dirname "$f")"
  echo '#pragma once' >"$f"
done
mkdir -p build && echo '#pragma once' >build/Generated.h

# What the layers allow, spelled in the ways the cases below must not be fooled by.
cat >engine/runtime/Allowed.cpp <<'EOF'
#include "engine/runtime/Early.h"
#include <pthread.h>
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
printf '%s\n' '#include <libavformat/avformat.h>' '#include "platform/decoding/AvInput.h"' >platform/decoding/AvInput.cpp
mkdir -p platform/graph
printf '%s\n' '#include <SDL.h>' '#include <X11/Xutil.h>' '#include "platform/decoding/AvInput.h"' >platform/graph/NativeWindow.cpp
printf '%s\n' '#include <libxml/tree.h>' '#if __has_include(<libxml/xmlsave.h>)' '#endif' >xml/Xml.cpp
mkdir -p engine/encoders
printf '%s\n' '#include <ogg/ogg.h>' '#include <vorbis/codec.h>' '#include <theora/theoraenc.h>' \
  '#include <libavutil/frame.h>' >engine/encoders/Codecs.cpp
printf '%s\n' '#include <glib-object.h>' '#include <sys/stat.h>' '#include <unistd.h>' >>app/gui/Window.cpp
git add -A
git -c user.name=check -c user.email=check@localhost commit -qm "a tree that keeps the layers"
if ! out=$(scripts/check-layers.sh --sources-only 2>&1); then fail "the layer check refuses a tree that keeps the layers:"$'\n'"$out"; fi

late='"engine/container/Late.h"'
# Cases: "file|line the offence is told at|content (printf's %b escapes)|how it is added".
# Each is planted alone, the check must fail and name file:line, then it is taken away.
# "how" is untracked (the default), tracked, symlink (content is where the link points),
# then:FILE|LINE|CONTENT (a second file, where the offence is told) or at:FILE:LINE (the
# file exists already and is changed; the offence is told where another file includes it).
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
  "engine/runtime/Planted.cpp|1|??=include $late"
  "engine/runtime/Planted.cpp|1|#pragma GCC dependency $late"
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
  "app/gui/Planted.cpp|1|#include \"platform/decoding/AvInput.h\""
  # The platform's folders, in their order: base, decoding, capture, graph.
  "platform/Planted.cpp|1|#include \"platform/decoding/AvInput.h\""
  "platform/decoding/Planted.cpp|1|#include \"platform/graph/FilterGraph.h\""
  "platform/capture/Planted.h|1|#include \"platform/graph/FilterGraph.h\""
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
  "platform/decoding/Planted.cpp|1|#include <SDL.h>"
  "platform/capture/Planted.cpp|1|#include <SDL_video.h>"
  # Every other library of the table, and a header of none.
  "security/Planted.cpp|1|#include <libxml/parser.h>"
  "app/core/Planted.cpp|1|#include <libxml2/libxml/tree.h>"
  "xml/Planted.cpp|1|#include <ogg/ogg.h>"
  "engine/runtime/Planted.cpp|1|#include <ogg/ogg.h>"
  "app/core/Planted.cpp|1|#include <vorbis/vorbisenc.h>"
  "engine/sources/Planted.cpp|1|#include <theora/theoraenc.h>"
  "engine/container/Planted.cpp|1|#include <vorbis/codec.h>"
  "engine/Planted.cpp|1|#include <X11/Xlib.h>"
  "app/gui/Planted.cpp|1|#include <X11/Xutil.h>"
  "app/core/Planted.cpp|1|#include <glib-object.h>"
  "security/gui/Planted.cpp|1|#include <glib-2.0/glib.h>"
  "app/gui/Planted.cpp|1|#include <gtk/gtk.h>"
  "app/gui/Planted.cpp|1|#include <gtk-3.0/gdk/gdkx.h>"
  "engine/Planted.cpp|1|#include <libavdevice/avdevice.h>"
  "platform/decoding/Planted.cpp|1|#include <libavdevice/avdevice.h>"
  "platform/capture/Planted.cpp|1|#include <X11/Xlib.h>"
  "app/core/Planted.cpp|1|#include <zlib.h>"
  "engine/Planted.cpp|1|#include <curl/curl.h>"
  # A bare name found through an extra include folder.
  "xml/Planted.cpp|1|#include <Late.h>"
  "app/core/Planted.cpp|1|#include <EncodeJob.h>"
  # __has_include asks for what it may not include.
  "xml/Planted.cpp|1|#if __has_include(<libavutil/md5.h>)\n#endif"
  "engine/runtime/Planted.cpp|1|#if 1 && __has_include ( $late )\n#endif"
  "app/core/Planted.cpp|2|int a;\n#if __has_include_next(<wx/frame.h>)\n#endif"
  # A symlink, tracked or not, to a higher layer's header, or anywhere.
  "xml/Planted.h|1|../engine/container/Late.h|symlink"
  "engine/runtime/Planted.h|1|/usr/include/stdio.h|symlink"
  # The compiler's search path set from the environment, by a preset or a script.
  "CMakePresets.json|3|{\n  \"buildPresets\": [\n    { \"name\": \"x\", \"environment\": { \"CPLUS_INCLUDE_PATH\": \"engine\" } }\n  ]\n}|tracked"
  "scripts/build.sh|2|#!/bin/sh\nexport CPATH=\"$PWD\"|tracked"
  # A header template of configure_file.
  "xml/Planted.h.in|1|#include $late"
  "engine/runtime/Planted.h.in|2|#pragma once\n#include <wx/string.h>|tracked"
  # A header the application may include brings FFmpeg (or X11) with it.
  "engine/sources/SourceLimits.h|1|#include <libavutil/frame.h>|at:app/core/Rules.cpp:1"
  "engine/EncodeJob.h|1|#include \"engine/runtime/Early.h\"|then:engine/runtime/Early.h|1|#include <X11/Xlib.h>"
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
  if [ "$how" = symlink ]; then
    ln -s "$content" "$file"
    git add -- "$file"
  else
    printf '%b\n' "$content" >"$file"
  fi
  [ "$how" = tracked ] && git add -- "$file"
  expected="$file:$line:"
  [ -n "$second" ] && expected="$second:$line2:"
  [[ "$how" == at:* ]] && expected="${how#at:}:"
  if out=$(scripts/check-layers.sh --sources-only 2>&1); then
    fail "not caught: $c"
  elif ! grep -qF -- "$expected" <<<"$out"; then
    fail "caught, but not at $expected: $c"$'\n'"$out"
  fi
  git reset -q --hard
  git clean -qfd
done
cd "$here"

# --- The build -------------------------------------------------------------------------
project="$scratch/project"
mkdir -p "$project"
git -C "$here" ls-files -z --cached --others --exclude-standard |
  (cd "$here" && xargs -0 cp --parents -P -t "$project" 2>/dev/null) || true
configure() { cmake -S "$project" -B "$project/build" -DFW_BUILD_TESTS=OFF -DFW_BUILD_BENCH=OFF >/dev/null 2>"$scratch/configure.err"; }
if ! configure; then
  fail "the copy of the project does not configure:"$'\n'"$(cat "$scratch/configure.err")"
fi
# Cases: "CMakeLists.txt to add to|what is added|what the configure must name".
cmake_cases=(
  # A library the row does not allow, through a link.
  'engine/CMakeLists.txt|target_link_libraries(fw_engine PRIVATE fw_wxbase)|fw_engine: links '"'"'fw_wxbase'"'"
  'xml/CMakeLists.txt|target_link_libraries(fw_xml PRIVATE PkgConfig::FFMPEG)|fw_xml: links '"'"'PkgConfig::FFMPEG'"'"
  'app/CMakeLists.txt|target_link_libraries(fw_app_core PRIVATE fw_platform)|fw_app_core: links '"'"'fw_platform'"'"
  'security/CMakeLists.txt|target_link_libraries(fw_security_core PRIVATE dl)|fw_security_core: links '"'"'dl'"'"
  # An allowed library, but public: it would reach every layer above.
  'engine/CMakeLists.txt|target_link_libraries(fw_engine PUBLIC PkgConfig::OGG)|fw_engine: passes '"'"'PkgConfig::OGG'"'"
  # Headers reached round the include roots.
  'xml/CMakeLists.txt|target_precompile_headers(fw_xml PRIVATE ${PROJECT_SOURCE_DIR}/engine/EncodeJob.h)|fw_xml: has PRECOMPILE_HEADERS'
  'xml/CMakeLists.txt|target_compile_options(fw_xml PRIVATE -include ${PROJECT_SOURCE_DIR}/engine/EncodeJob.h)|fw_xml: has COMPILE_OPTIONS '"'"'-include'"'"
  'engine/CMakeLists.txt|target_compile_options(fw_engine PRIVATE -Wp,-include,${PROJECT_SOURCE_DIR}/app/core/JobPlan.h)|fw_engine: has COMPILE_OPTIONS'
  'xml/CMakeLists.txt|target_include_directories(fw_xml PRIVATE ${PROJECT_SOURCE_DIR}/engine)|fw_xml: has INCLUDE_DIRECTORIES'
  'CMakeLists.txt|string(APPEND CMAKE_CXX_FLAGS " -I${PROJECT_SOURCE_DIR}")|CMAKE_CXX_FLAGS: the flag'
  'xml/CMakeLists.txt|set_source_files_properties(${CMAKE_BINARY_DIR}/layers/xml/xml/XmlTreeNode.cpp TARGET_DIRECTORY fw_xml PROPERTIES COMPILE_OPTIONS -isystem${PROJECT_SOURCE_DIR})|fw_xml: compiles'
  'engine/CMakeLists.txt|target_sources(fw_engine PRIVATE ${PROJECT_SOURCE_DIR}/app/core/JobPlan.cpp)|fw_engine: compiles'
  'CMakeLists.txt|target_include_directories(fw_wxbase INTERFACE ${PROJECT_SOURCE_DIR})|links fw_wxbase, which brings our folder'
  'xml/CMakeLists.txt|set_target_properties(fw_xml PROPERTIES COMPILE_FLAGS -I${PROJECT_SOURCE_DIR})|fw_xml: has COMPILE_FLAGS'
  'xml/CMakeLists.txt|string(APPEND CMAKE_CXX_FLAGS " -I${PROJECT_SOURCE_DIR}")|CMAKE_CXX_FLAGS: the flag'
  'CMakeLists.txt|set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR})|CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES: is'
  'xml/CMakeLists.txt|set(CMAKE_INCLUDE_CURRENT_DIR ON)|CMAKE_INCLUDE_CURRENT_DIR: is set'
  'xml/CMakeLists.txt|set_property(TARGET fw_xml PROPERTY CXX_COMPILER_LAUNCHER env CPATH=${PROJECT_SOURCE_DIR})|fw_xml: has CXX_COMPILER_LAUNCHER'
  'engine/CMakeLists.txt|set(CMAKE_CXX_COMPILER_LAUNCHER env CPATH=${PROJECT_SOURCE_DIR})|CMAKE_CXX_COMPILER_LAUNCHER: is'
  # The rules that make the commands, and a compiler of our own tree.
  'xml/CMakeLists.txt|set(CMAKE_CXX_COMPILE_OBJECT "<CMAKE_CXX_COMPILER> -I${PROJECT_SOURCE_DIR} <DEFINES> <INCLUDES> <FLAGS> -o <OBJECT> -c <SOURCE>")|CMAKE_CXX_COMPILE_OBJECT: adds'
  'app/CMakeLists.txt|set(CMAKE_CXX_LINK_EXECUTABLE "<CMAKE_CXX_COMPILER> <FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES> -lavformat")|CMAKE_CXX_LINK_EXECUTABLE: adds'
  'app/CMakeLists.txt|set(CMAKE_CXX_COMPILER ${PROJECT_SOURCE_DIR}/scripts/cxx)|CMAKE_CXX_COMPILER: is'
  # Libraries linked round the table.
  'xml/CMakeLists.txt|target_link_options(fw_xml PRIVATE -lavformat)|fw_xml: has LINK_OPTIONS'
  'xml/CMakeLists.txt|target_link_directories(fw_xml PRIVATE /usr/lib)|fw_xml: has LINK_DIRECTORIES'
  'CMakeLists.txt|string(APPEND CMAKE_EXE_LINKER_FLAGS " -lavformat")|CMAKE_EXE_LINKER_FLAGS: the flag'
  # Headers put into an include root, and a target the table does not name.
  'xml/CMakeLists.txt|file(CREATE_LINK ${PROJECT_SOURCE_DIR}/engine ${CMAKE_BINARY_DIR}/layers/xml/engine SYMBOLIC)|holds engine,'
  'xml/CMakeLists.txt|configure_file(${PROJECT_SOURCE_DIR}/engine/EncodeJob.h ${CMAKE_BINARY_DIR}/layers/xml/xml/Copy.h COPYONLY)|holds xml/Copy.h'
  'app/CMakeLists.txt|add_executable(fw_extra_tool ${PROJECT_SOURCE_DIR}/app/core/JobPlan.cpp)|fw_extra_tool: builds app/core/JobPlan.cpp'
)
for c in "${cmake_cases[@]}"; do
  IFS='|' read -r list added expected <<<"$c"
  cp "$project/$list" "$scratch/saved"
  printf '%s\n' "$added" >>"$project/$list"
  if configure; then
    fail "the configure lets pass: $c"
  elif ! grep -qF -- "$expected" "$scratch/configure.err"; then
    fail "the configure fails, but does not say \"$expected\": $c"$'\n'"$(cat "$scratch/configure.err")"
  fi
  cp "$scratch/saved" "$project/$list"
done

# A header the generate step writes into an include root, after the configure judged them.
cp "$project/xml/CMakeLists.txt" "$scratch/saved"
printf '%s\n' 'file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/layers/xml/xml/Generated.h CONTENT "#include <libavformat/avformat.h>\n")' \
  >>"$project/xml/CMakeLists.txt"
if ! configure; then
  fail "the configure refuses a header the generate step writes:"$'\n'"$(cat "$scratch/configure.err")"
elif out=$("$here/scripts/check-layers.sh" --roots "$project/build" 2>&1); then
  fail "not caught: a header the generate step writes into an include root"
elif ! grep -qF "layers/xml/xml/Generated.h" <<<"$out"; then
  fail "a generated header is caught, but not named:"$'\n'"$out"
fi
cp "$scratch/saved" "$project/xml/CMakeLists.txt"

# Includes the compiler refuses, each file compiled alone with the command of its folder:
# "file|content", or "file|content|header of ours to change first|its new line". A file
# that exists already (the application lists its sources) gets the content at its end.
compile_cases=(
  # First what must compile, so that a failure below is the include's.
  "ok:xml/PlantedAllowed.cpp|#include \"xml/XmlHelpers.h\"\n#include \"frameWellCommon/Status.h\""
  "ok:app/core/JobPlan.cpp|#include \"engine/sources/SourceLimits.h\"\n#include \"engine/EncodeJob.h\""
  "xml/PlantedFromRoot.cpp|#include \"engine/runtime/aeEvent.h\""
  "xml/PlantedRelative.cpp|#include \"../engine/runtime/aeEvent.h\""
  "xml/PlantedMacro.cpp|#define H <engine/runtime/aeEvent.h>\n#include H"
  "engine/runtime/PlantedStage.cpp|#include \"../container/HFrameOutput.h\""
  "engine/ogg/PlantedNext.cpp|#include_next <engine/sources/SourceLimits.h>"
  "security/PlantedHas.cpp|#if __has_include(\"app/core/JobPlan.h\")\n#include \"app/core/JobPlan.h\"\n#endif\nstatic_assert(__has_include(\"app/core/JobPlan.h\"));"
  "platform/decoding/PlantedGraph.cpp|#include \"platform/graph/FilterGraph.h\""
  "platform/PlantedDecoding.cpp|#include \"platform/decoding/SourceClock.h\""
  "app/core/JobPlan.cpp|#include \"platform/DsTypes.h\""
  "app/core/JobPaths.cpp|#include \"engine/sources/DirectShowFileSource.h\""
  "app/core/JobValidator.cpp||engine/sources/SourceLimits.h|#include \"platform/DsTypes.h\""
)
refused=0
for c in "${compile_cases[@]}"; do
  IFS='|' read -r file content changed line <<<"$c"
  must_compile=0
  if [[ "$file" == ok:* ]]; then
    must_compile=1
    refused=$((refused - 1))
    file=${file#ok:}
  fi
  refused=$((refused + 1))
  existed=0
  if [ -f "$project/$file" ]; then
    existed=1
    cp "$project/$file" "$scratch/saved-source"
  fi
  printf '%b\n' "$content" >>"$project/$file"
  if [ -n "$changed" ]; then
    cp "$project/$changed" "$scratch/saved"
    printf '%s\n' "$line" >>"$project/$changed"
  fi
  if ! configure; then
    fail "the configure refuses a planted source: $c"$'\n'"$(cat "$scratch/configure.err")"
  else
    # The folder's compile command, for the planted file, without an object.
    command=$(python3 - "$project/build/compile_commands.json" "$file" <<'EOF'
import json, shlex, sys
entries, planted = json.load(open(sys.argv[1])), sys.argv[2]
for e in entries:
    if e["file"].endswith("/" + planted):
        args = shlex.split(e["command"])
        out = args.index("-o")
        del args[out:out + 2]
        print(shlex.join(args + ["-fsyntax-only"]))
        break
EOF
    )
    if [ -z "$command" ]; then
      fail "the build does not compile the planted $file"
    elif [ "$must_compile" -eq 1 ]; then
      if ! out=$(cd "$project/build" && eval "$command" 2>&1); then fail "the compiler refuses what the layers allow: $c"$'\n'"$out"; fi
    elif out=$(cd "$project/build" && eval "$command" 2>&1); then
      fail "the compiler lets pass: $c"
    elif ! grep -q "No such file\|#include nested\|static assertion failed" <<<"$out"; then
      fail "the compiler fails for another reason: $c"$'\n'"$out"
    fi
  fi
  if [ "$existed" -eq 1 ]; then cp "$scratch/saved-source" "$project/$file"; else rm -f "$project/$file"; fi
  if [ -n "$changed" ]; then cp "$scratch/saved" "$project/$changed"; fi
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
echo "The checks catch every planted offence (${#cases[@]} in the sources, ${#cmake_cases[@]} in the build's" \
  "CMake files, 1 by its generate step, $refused by the compiler, 1 clang-tidy case)."
