#!/usr/bin/env python3
"""A hostile player for the network demo: joins the session on 127.0.0.1
through the DirectPlay stand-in's datagrams, sends a burst of malformed
game messages to every player, keeps itself alive, then leaves.

Datagram: "KDP1", kind, 3 zero bytes, 16-byte session id, sender id (u32),
sequence (u32), payload. Kinds: 1 ENUM_REQ, 2 ENUM_REPLY, 5 ADD_REQ,
6 ADD_REPLY, 7 ADD, 8 DATA, 9 PING, 10 LEAVE.

Usage: hostile_sender.py FIRST LAST WAIT BURST STAY
  (ports, seconds before the burst, of the burst, after it)
"""
import math
import random
import socket
import struct
import sys
import time

APP = struct.pack("<IHH", 0x761FC481, 0xBD03, 0x11D1) + bytes([0x97, 0xA0, 0x44, 0x45, 0x53, 0x54, 0, 0])


def datagram(kind, guid, sender, seq, payload=b""):
    return b"KDP1" + bytes([kind, 0, 0, 0]) + guid + struct.pack("<II", sender, seq) + payload


def framed(rec):
    if len(rec) <= 255:
        return bytes([len(rec)]) + rec
    return b"\0" + struct.pack("<H", len(rec)) + rec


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
        float(sys.argv[4]), float(sys.argv[5])
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 0))
    s.settimeout(0.05)
    session, host_port = None, None
    deadline = time.time() + 60  # a busy machine answers late
    while session is None and time.time() < deadline:
        for p in range(first, last + 1):
            s.sendto(datagram(1, APP, 0, 0), ("127.0.0.1", p))
        end = time.time() + 0.5
        while time.time() < end:
            try:
                data, src = s.recvfrom(70000)
            except socket.timeout:
                continue
            if data[:4] == b"KDP1" and data[4] == 2:
                session, host_port = data[8:24], src[1]
                break
    if session is None:
        print("hostile: no session found")
        return 1
    nonce = 0x4B52
    s.sendto(datagram(5, session, 0, 0, struct.pack("<I", nonce) + bytes([7]) + b"MALLORY"),
             ("127.0.0.1", host_port))
    me, ports = None, []
    deadline = time.time() + 60
    while me is None and time.time() < deadline:
        try:
            data, src = s.recvfrom(70000)
        except socket.timeout:
            continue
        if data[:4] == b"KDP1" and data[4] == 6:
            result, got_nonce, new_id = struct.unpack_from("<III", data, 32)
            if got_nonce != nonce or result != 0:
                print("hostile: refused", hex(result))
                return 1
            me = new_id
            count, at = data[44], 45
            for _ in range(count):
                pid, port, _order, _host = struct.unpack_from("<IHIB", data, at)
                at += 11
                at += 1 + data[at]
                if pid != me:
                    ports.append(port)
    if me is None:
        print("hostile: no answer to the join")
        return 1
    print("hostile: joined as %d, players on ports %s" % (me, ports), flush=True)
    seq = 0

    def send_all(kind, payload=b""):
        nonlocal seq
        seq += 1
        for p in ports:
            s.sendto(datagram(kind, session, me, seq, payload), ("127.0.0.1", p))

    def idle(seconds):
        end = time.time() + seconds
        while time.time() < end:
            send_all(9)
            time.sleep(0.3)

    idle(wait)
    sent = 0
    msgs = hostile_messages(me)
    end = time.time() + burst
    while time.time() < end:
        for m in msgs:
            if len(m) <= 65000:
                send_all(8, m)
                sent += 1
        send_all(9)
        time.sleep(0.05)
    print("hostile: sent %d hostile messages" % sent, flush=True)
    idle(stay)
    send_all(10)
    print("hostile: left", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
