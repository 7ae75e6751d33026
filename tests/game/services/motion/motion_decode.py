#!/usr/bin/env python3
"""Decodes a motion base's serial stream: packets of the tag "BRNC" and
three 16-bit little-endian axis words. Prints one line per packet, the three
words as unsigned decimals. Bytes that are not part of a whole packet are
reported on standard error and the exit status is 1."""
import struct
import sys

TAG = b"BRNC"
SIZE = 10


def main(path):
    data = open(path, "rb").read()
    ok = True
    i = 0
    while i < len(data):
        if data[i:i + 4] == TAG and i + SIZE <= len(data):
            words = struct.unpack("<3H", data[i + 4:i + SIZE])
            print(" ".join(str(w) for w in words))
            i += SIZE
        else:
            sys.stderr.write("stray byte 0x%02x at %d\n" % (data[i], i))
            ok = False
            i += 1
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
