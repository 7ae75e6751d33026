#!/usr/bin/env python3
"""The results screen's score code, written from its description alone.

Reads lines "level value" on standard input and prints, per line, the code
(10 characters) or "-" when the level gives none.
"""
import sys

ALPHABET = "123456ABCDEFGHIJKLMN9PQRSTUVWXYZ"


def asr(v, n):
    # Python's >> on negative numbers is arithmetic already.
    return v >> n


def code(level, value):
    value = ((value + 2**31) % 2**32) - 2**31  # as a signed 32-bit word
    if level == 0:
        first = "R"
    elif level == 2:
        first = "N"
    else:
        return "-"
    out = [first]
    for n in (20, 15, 10, 5, 0):
        out.append(ALPHABET[asr(value, n) & 31])
    out.append(ALPHABET[asr(value, 12) & 31])
    out.append(ALPHABET[asr(value, 14) & 31])
    out.append(ALPHABET[asr(value, 3) & 31])
    out.append(ALPHABET[(asr(value, 12) + asr(value, 14) + asr(value, 3)) & 31])
    return "".join(out)


for line in sys.stdin:
    if line.strip():
        level, value = (int(x) for x in line.split())
        print(code(level, value))
