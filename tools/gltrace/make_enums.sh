#!/bin/sh
# Writes gltrace_enums.inc: one GLT_ENUM(name) line for every constant of
# OpenGL 1.1 to 1.3 and ARB_multitexture that Debian's <GL/gl.h> defines. The
# values come from the header when the table is compiled; only the names are
# listed here, so that the trace parser can read enums by name.
# Usage: sh make_enums.sh [/usr/include/GL/gl.h] > gltrace_enums.inc
header=${1:-/usr/include/GL/gl.h}
echo "// Made by make_enums.sh from <GL/gl.h>; do not edit by hand."
awk '/GL_GLEXT_LEGACY/ { exit }
     /^#define GL_[A-Z0-9_]+[ \t]+(0x[0-9A-Fa-f]+|[0-9]+)/ {
       if ($2 ~ /^GL_VERSION_/ || $2 == "GL_ARB_imaging" || $2 == "GL_ARB_multitexture") next
       if (!seen[$2]++) print "GLT_ENUM(" $2 ")"
     }' "$header"
