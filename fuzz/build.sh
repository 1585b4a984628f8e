#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer) into
# ${FUZZ_BUILD_DIR:-build-fuzz}, apart from the main build's compiler.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${FUZZ_BUILD_DIR:-$root/build-fuzz}
mkdir -p "$out/obj"
cxx=${FUZZ_CXX:-clang++}
launcher=()
command -v ccache >/dev/null && launcher=(ccache)
read -r -a qt <<<"$(pkg-config --cflags Qt6Core gumbo)"
read -r -a libs <<<"$(pkg-config --libs Qt6Core gumbo icu-uc)"
flags=(-std=c++20 -O1 -g -fPIC -DQT_NO_KEYWORDS -fno-omit-frame-pointer -I"$root/src" "${qt[@]}")
# The sources the readers need; none of them pulls in widgets or the app.
sources=(
  data/emoji_refs.cpp data/html_fragment.cpp data/json_read.cpp data/link_preview.cpp
  data/markdown_marks.cpp data/mentions.cpp data/message_content.cpp data/message_markup.cpp
  data/shared_contact.cpp data/spoiler_text.cpp data/text_cut.cpp data/text_entities.cpp
  data/text_styles.cpp features/chat/message_html.cpp
  matrix_client/event.cpp matrix_client/matrix_error.cpp matrix_client/sync_update.cpp matrix_client/types.cpp
)
objects=()
pids=()
for s in "${sources[@]}"; do
  o="$out/obj/$(echo "$s" | tr '/' '_').o"
  objects+=("$o")
  if [ ! -f "$o" ] || [ "$root/src/$s" -nt "$o" ] || [ -n "$(find "$root/src" -name '*.h' -newer "$o" -print -quit)" ]; then
    "${launcher[@]}" "$cxx" "${flags[@]}" -fsanitize=fuzzer-no-link,address -c "$root/src/$s" -o "$o" &
    pids+=($!)
    if [ ${#pids[@]} -ge "${JOBS:-3}" ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
  fi
done
for p in "${pids[@]}"; do wait "$p"; done
for target in fuzz_message_html fuzz_markdown fuzz_content fuzz_sync_text; do
  "${launcher[@]}" "$cxx" "${flags[@]}" -fsanitize=fuzzer,address "$root/fuzz/$target.cpp" "${objects[@]}" \
    "${libs[@]}" -o "$out/$target"
done
