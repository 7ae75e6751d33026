#!/bin/sh
# Checks, in a linked program or shared library, that each named function
# is defined there (nm) and that the functions that must use it refer to it
# in their own code: a call, a jump, or its address taken (objdump).
# Usage: check_callers.sh BINARY TABLE
# TABLE: one line each, "name|callers": callers an extended regular
# expression over the demangled names of the functions that refer to it
# (empty: the name need only be defined). Lines starting with # are notes.
binary=$1
table=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
nm -C "$binary" | awk '$2 ~ /^[TtWw]$/ {sub(/^[0-9a-f]+ [TtWw] /, ""); print}' | sort -u > "$work/defined"
objdump -d -C --no-show-raw-insn "$binary" > "$work/code"
fail=0
checked=0
while IFS='|' read -r name callers; do
  case "$name" in ''|'#'*) continue ;; esac
  checked=$((checked + 1))
  if ! grep -qx -e "$name" -e "$name(.*)" "$work/defined"; then
    echo "not defined: $name"; fail=1; continue
  fi
  [ -z "$callers" ] && continue
  # The bodies of the functions whose names match, each line prefixed by it.
  found=$(awk -v want="$callers" -v name="$name" '
    /^[0-9a-f]+ <.*>:$/ {
      fn = $0; sub(/^[0-9a-f]+ </, "", fn); sub(/>:$/, "", fn)
      inside = (fn ~ want); next
    }
    inside && index($0, "<" name ">") { print fn; exit }
    inside && index($0, "<" name "(") { print fn; exit }
  ' "$work/code")
  if [ -z "$found" ]; then
    echo "no function matching /$callers/ refers to $name"; fail=1
  else
    echo "$name <- $found"
  fi
done < "$table"
echo "$checked names checked in $(basename "$binary")"
exit $fail
