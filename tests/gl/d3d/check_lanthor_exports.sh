#!/bin/sh
# Checks that the shared library exports exactly the names of the committed
# list: nothing missing, nothing more (no C++ names, no test hooks, no GLU).
# Usage: check_lanthor_exports.sh LIBRARY LIST
lib=$1
list=$2
out=${TMPDIR:-/tmp}/lanthor_exports.$$
nm -D --defined-only "$lib" | awk '{print $3}' | sed 's/@.*//' | grep -v '^$' | LC_ALL=C sort -u > "$out.have"
grep -v '^#' "$list" | grep -v '^$' | LC_ALL=C sort -u > "$out.want"
missing=$(LC_ALL=C comm -23 "$out.want" "$out.have")
extra=$(LC_ALL=C comm -13 "$out.want" "$out.have")
rm -f "$out.have" "$out.want"
status=0
if [ -n "$missing" ]; then
  echo "not exported:"; echo "$missing"; status=1
fi
if [ -n "$extra" ]; then
  echo "exported but not in the list:"; echo "$extra"; status=1
fi
[ $status -eq 0 ] && echo "$(grep -vc '^#' "$list") names exported, exactly the list"
exit $status
