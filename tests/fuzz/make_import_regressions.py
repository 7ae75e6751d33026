#!/usr/bin/env python3
"""Makes the two importer inputs that once crashed their readers:

regressions/flt/switch_mask_words_2_to_30.flt
    a switch record whose word count per mask is 2^30 (four bytes a word
    overflowed int and the reader divided by zero);
regressions/obj/face_of_most_negative_indices.obj
    a face of three indices -9223372036854775808 in a file with no
    vertices (negating the index overflowed and the face read no vertex).
"""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def rec(opcode, body):
    return struct.pack(">HH", opcode, 4 + len(body)) + body


def flt_switch():
    header = bytearray(320)
    header[0:2] = b"db"
    struct.pack_into(">I", header, 8, 1570)  # revision (offset 12 of the record)
    out = rec(1, bytes(header))
    out += rec(10, b"")
    # name, reserved, current mask, mask count 1, words per mask 2^30, one word
    body = b"sw".ljust(8, b"\0") + bytes(4) + struct.pack(">iiiI", 0, 1, 1 << 30, 0xFFFFFFFF)
    out += rec(96, body)
    out += rec(11, b"")
    return out


def obj_face():
    n = "-9223372036854775808"
    return ("# no vertices\nf %s %s %s\n" % (n, n, n)).encode()


def write(rel, data):
    path = os.path.join(here, "regressions", rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


write("flt/switch_mask_words_2_to_30.flt", flt_switch())
write("obj/face_of_most_negative_indices.obj", obj_face())
