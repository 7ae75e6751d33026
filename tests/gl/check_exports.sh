#!/bin/sh
# Checks that every OpenGL 1.1 function of the function-name table is
# defined with C linkage (unmangled) in the given archive.
# Usage: check_exports.sh ARCHIVE TABLE
archive=$1
table=$2
nm "$archive" | awk '$2 == "T" {print $3}' | sort -u > exports.txt
grep -v '^#' "$table" | cut -d' ' -f1 | grep '^gl' | grep -v '^glDebugEntry$' | sort -u > wanted.txt
missing=$(comm -23 wanted.txt exports.txt)
if [ -n "$missing" ]; then
  echo "not exported unmangled:"; echo "$missing"; exit 1
fi
echo "$(wc -l < wanted.txt) OpenGL entries exported unmangled"
