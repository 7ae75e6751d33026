#!/usr/bin/env python3
"""Reads a pcap capture of the loopback interface and counts, for every
sender, the game records carried by the DirectPlay stand-in's data
datagrams, decoding the record framing on its own:

  datagram: "KDP2", kind (8 = data), 3 zero bytes, 16-byte session id,
            sender id (u32 LE), sequence (u64 LE), then sealed: the
            message number (u32 LE) and the game message;
  message:  records, each a length (one byte, or 0 and a u16 LE length)
            counting from the type byte, then the type byte 3..28; a zero
            length or type ends the message.

Data datagrams are sealed under the keys of each pair of players: the
processes write their keys to a key log (KROVANE_DPLAY_KEYLOG, one hex key
a line) and each datagram is opened with the key that opens it. One message
goes to every other player as its own datagram: copies with the same
sender and message number are counted once.

Usage: netcap_decode.py CAPTURE.pcap KEYLOG  -> one line per sender:
  "<id> <type>:<count> ..."
"""
import os
import struct
import sys
from collections import Counter, defaultdict

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dpwire import open_sealed  # noqa: E402


def packets(path):
    with open(path, "rb") as f:
        data = f.read()
    magic = struct.unpack_from("<I", data, 0)[0]
    if magic == 0xA1B2C3D4:
        endian = "<"
    elif magic == 0xD4C3B2A1:
        endian = ">"
    else:
        raise SystemExit("not a pcap file: %s" % path)
    linktype = struct.unpack_from(endian + "I", data, 20)[0]
    at = 24
    while at + 16 <= len(data):
        _, _, incl, _ = struct.unpack_from(endian + "IIII", data, at)
        at += 16
        yield linktype, data[at:at + incl]
        at += incl


def udp_payload(linktype, frame):
    if linktype == 1:  # Ethernet
        if len(frame) < 14 or struct.unpack_from(">H", frame, 12)[0] != 0x0800:
            return None
        ip = frame[14:]
    elif linktype == 113:  # Linux cooked capture
        if len(frame) < 16 or struct.unpack_from(">H", frame, 14)[0] != 0x0800:
            return None
        ip = frame[16:]
    elif linktype in (0, 108):  # BSD loopback
        ip = frame[4:]
    elif linktype == 101:  # raw IP
        ip = frame
    else:
        return None
    if len(ip) < 20 or ip[0] >> 4 != 4 or ip[9] != 17:
        return None
    ihl = (ip[0] & 15) * 4
    udp = ip[ihl:]
    if len(udp) < 8:
        return None
    length = struct.unpack_from(">H", udp, 4)[0]
    return struct.unpack_from(">H", udp, 2)[0], udp[8:length]


# The size of each record's fields from its type byte; chat (11, 28) is
# its text length + 11.
SIZES = {3: 12, 4: 8, 5: 28, 6: 8, 7: 1, 8: 8, 9: 1, 10: 8, 12: 2, 13: 9,
         14: 4, 15: 8, 16: 252, 17: 65, 18: 4, 19: 1, 20: 1, 21: 24, 22: 8,
         23: 1, 24: 1, 25: 8, 26: 65, 27: 1}


def records(msg):
    at = 0
    while at < len(msg):
        length = msg[at]
        at += 1
        if length == 0:
            if at + 2 > len(msg):
                return
            length = struct.unpack_from("<H", msg, at)[0]
            at += 2
            if length == 0:
                return
        if at >= len(msg) or at + length > len(msg):
            return
        rtype = msg[at]
        if rtype == 0:
            return
        step = length
        if rtype in (11, 28):
            if length >= 9:
                step = msg[at + 8] + 11
        elif rtype in SIZES and length >= SIZES[rtype]:
            step = SIZES[rtype]
        yield rtype
        at += step


def main():
    keys = [bytes.fromhex(line.strip()) for line in open(sys.argv[2]) if len(line.strip()) == 64]
    pair_key = {}  # (sender, receiving port) -> the key that opened its datagrams
    seen = set()
    counts = defaultdict(Counter)
    for linktype, frame in packets(sys.argv[1]):
        got = udp_payload(linktype, frame)
        if not got:
            continue
        port, p = got
        if len(p) < 36 + 16 or p[:4] != b"KDP2" or p[4] != 8:
            continue
        sender = struct.unpack_from("<I", p, 24)[0]
        plain = None
        if (sender, port) in pair_key:
            plain = open_sealed(p, pair_key[(sender, port)])
        else:
            for k in keys:
                plain = open_sealed(p, k)
                if plain:
                    pair_key[(sender, port)] = k
                    break
        if not plain or len(plain) < 40:
            continue
        message = struct.unpack_from("<I", plain, 36)[0]
        if (sender, message) in seen:
            continue
        seen.add((sender, message))
        for rtype in records(plain[40:]):
            counts[sender][rtype] += 1
    for sender in sorted(counts):
        c = counts[sender]
        print(sender, " ".join("%d:%d" % (t, c[t]) for t in sorted(c)))


if __name__ == "__main__":
    main()
