#!/bin/sh
# Compiler launcher of the header check (cmake/headers.cmake): runs the
# compile it is given syntax-only and then leaves an empty object, so that
# ninja counts the step done and redoes it only when the header changes.
out=
prev=
for arg in "$@"; do
  [ "$prev" = -o ] && out=$arg
  prev=$arg
done
"$@" -fsyntax-only || exit
[ -z "$out" ] || : >"$out"
