#!/bin/sh
# Checks that the shared library exports every OpenGL 1.1 function of the
# function-name table, and the wgl and GDI names, unmangled, and nothing
# with C++ linkage.
# Usage: check_lanthor_exports.sh LIBRARY TABLE
lib=$1
table=$2
nm -D --defined-only "$lib" | awk '{print $3}' | sed 's/@.*//' | sort -u > lanthor_exports.txt
grep -v '^#' "$table" | cut -d' ' -f1 | grep '^gl' | grep -v '^glDebugEntry$' | sort -u > lanthor_wanted.txt
for n in wglCreateContext wglMakeCurrent wglDeleteContext wglGetCurrentContext wglGetProcAddress \
         ChoosePixelFormat DescribePixelFormat GetPixelFormat SetPixelFormat SwapBuffers \
         glBindTextureEXT glGenTexturesEXT d3dReinit d3dRelease d3dMsgSet; do
  echo "$n" >> lanthor_wanted.txt
done
sort -u -o lanthor_wanted.txt lanthor_wanted.txt
missing=$(comm -23 lanthor_wanted.txt lanthor_exports.txt)
if [ -n "$missing" ]; then
  echo "not exported unmangled:"; echo "$missing"; exit 1
fi
if grep -q '^_Z' lanthor_exports.txt; then
  echo "C++ symbols exported:"; grep '^_Z' lanthor_exports.txt | head; exit 1
fi
echo "$(wc -l < lanthor_wanted.txt) names exported unmangled"
