#!/usr/bin/env python3
"""A hostile player for the network demo: joins the session on 127.0.0.1
through the DirectPlay stand-in's datagrams (dpwire.py), sends a burst of
malformed game messages to every player, keeps itself alive, then leaves.

Usage: hostile_sender.py FIRST LAST WAIT BURST STAY
  (ports, seconds before the burst, of the burst, after it; STAY may be a
  file's path instead: it stays until the file exists, so that whoever runs
  it lets it go once the players were seen to keep their state)
"""
import math
import os
import random
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dpwire import DATA, LEAVE, Peer, framed  # noqa: E402


def hostile_messages(me):
    nan = struct.pack("<f", math.nan)
    inf = struct.pack("<f", math.inf)
    bad_session = bytearray(252)
    bad_session[0] = 16
    bad_session[4 + 12] = 99  # a new sequence byte
    bad_session[4 + 13] = 200  # a member count past the table
    for i in range(8):  # names without their NUL
        bad_session[4 + 88 + 20 * i + 8:4 + 88 + 20 * i + 16] = b"ABCDEFGH"
    msgs = [
        b"\x05\x00\x00",                                   # zero lengths
        bytes([200, 5]) + b"\x01" * 20,                    # a length past the message
        framed(bytes([40]) + b"\x07" * 10) + framed(bytes([0xFF, 1, 2])),  # types outside 3..28
        framed(bytes([5, 0, 0, 0]) + nan * 3 + inf * 3),   # a position of non-finite floats
        framed(bytes([25, 0, 0, 0]) + nan),                # a clock reply of NaN
        framed(bytes(bad_session)),                        # a session block that is not valid
        framed(bytes([13, 1, 2])),                         # team scores short of their fields
        framed(bytes([17]) + b"\x05" * 10),                # a kill table short of its fields
        framed(bytes([4, 0, 0, 0]) + struct.pack("<I", 0xDEAD)),  # a kill by an absent player
        framed(bytes([6, 0, 0, 0]) + struct.pack("<I", 0xBEEF)),  # a shot at an absent player
        framed(bytes([11, 0, 0, 0, 0, 0, 0, 0, 250]) + b"X" * 20),  # chat without its NUL
        framed(bytes([28, 0, 0, 0, 0, 0, 0, 0, 0])),         # dialog chat of length 0
        b"\x00\xff\xff" + bytes([16]) + b"\x00" * 100,       # a 16-bit length past the end
        b"\x07" + b"A" * 32001,                              # a 32001-byte message
    ]
    random.seed(26)
    for _ in range(40):  # random garbage
        msgs.append(bytes(random.randrange(256) for _ in range(random.randrange(1, 300))))
    return msgs


def main():
    first, last, wait, burst, stay = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]), \
        float(sys.argv[4]), sys.argv[5]
    peer = Peer(first, last)
    if not peer.find(60):  # a busy machine answers late
        print("hostile: no session found")
        return 1
    result = peer.add_request(b"MALLORY", seconds=60)
    if result is None:
        print("hostile: no answer to the join")
        return 1
    if result != 0:
        print("hostile: refused", hex(result))
        return 1
    print("hostile: joined as %d, players on ports %s" % (peer.me, [p.port for p in peer.players.values()]),
          flush=True)

    def idle(seconds):
        end = time.time() + seconds
        while time.time() < end:
            peer.ping_all()
            until = time.time() + 0.3
            while time.time() < until:
                data, _src = peer.recv()
                peer.absorb(data)

    # The burst goes once every other player plays (each has sent a pose),
    # however slowly the processes started.
    posed = set()
    end = time.time() + 120
    while len(posed) < len(peer.players) and time.time() < end:
        peer.ping_all()
        until = time.time() + 0.3
        while time.time() < until:
            data, _src = peer.recv()
            peer.absorb(data)
            if data and data[4] == DATA and b"\x1c\x05" in data[40:]:
                posed.add(struct.unpack_from("<I", data, 24)[0])
    idle(wait)
    sent = 0
    msgs = hostile_messages(peer.me)
    end = time.time() + burst
    while time.time() < end:
        for m in msgs:
            if len(m) <= 65000:
                peer.send_all(DATA, m)
                sent += 1
        peer.ping_all()
        time.sleep(0.05)
    print("hostile: sent %d hostile messages" % sent, flush=True)
    try:
        idle(float(stay))
    except ValueError:
        while not os.path.exists(stay):
            idle(0.3)
    peer.send_all(LEAVE)
    print("hostile: left", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
