#!/bin/sh
# Compiler launcher of the header check (cmake/headers.cmake). Each header is
# compiled syntax-only, and then an empty object is left so that ninja counts
# the step done and redoes it only when the header changes.
# The check runs with clang when it is there: its precompiled headers are read
# lazily and can hold their template instantiations, where GCC redoes the JSON
# library's instantiations in every unit (about a second each), so the check
# costs a third less. Both compilers read the same standard library and Qt
# headers, so a missing include fails with either. The precompiled headers are
# built by this launcher too (the -x c++-header steps), so they always match
# the compiler that reads them.
out=
prev=
for arg in "$@"; do
  [ "$prev" = -o ] && out=$arg
  prev=$arg
done
if ! command -v clang++ >/dev/null 2>&1; then
  case " $* " in
    *" -x c++-header "*) exec "$@" ;;
  esac
  "$@" -fsyntax-only || exit
  [ -z "$out" ] || : >"$out"
  exit 0
fi
header=0
case " $* " in
  *" -x c++-header "*) header=1 ;;
esac
shift  # the project's compiler
set -- "$@" END
prev=
while [ "$1" != END ]; do
  arg=$1
  shift
  case $arg in
    -fcoroutines | -Wno-subobject-linkage | -Winvalid-pch) continue ;;
  esac
  if [ "$prev" = -include ] && [ "$header" = 0 ] && [ "${arg%cmake_pch.hxx}" != "$arg" ]; then
    # Read the precompiled header itself: the -include before it is dropped.
    set -- "$@" -include-pch "$arg.gch"
    prev=
    continue
  fi
  if [ "$prev" = -include ]; then
    set -- "$@" -include "$arg"
  elif [ "$arg" != -include ]; then
    set -- "$@" "$arg"
  fi
  prev=$arg
done
shift  # END
if [ "$header" = 1 ]; then
  # clang would take an old one beside the header it is given for its own.
  [ -z "$out" ] || rm -f "$out"
  exec clang++ -fpch-instantiate-templates "$@"
fi
clang++ "$@" -fsyntax-only || exit
[ -z "$out" ] || : >"$out"
