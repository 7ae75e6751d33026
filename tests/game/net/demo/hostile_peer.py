#!/usr/bin/env python3
"""A hostile player for the hostile-peer test: joins a running network game
like any player (through the stand-in's handshake, dpwire.py), then tries
each of the attacks below on the host and the other player, one after the
other, and says what it saw of the answers. With root it also forges the
other players' source ports through a raw socket, as any machine on a LAN
can. Its phases are paced by the host's own messages: it goes on when the
host has sent a number of them, so a host that stops makes it stop.

  1 fire records by the thousand      6 session replies nobody asked for
  2 the host's records from a guest   7 requests that cause answers, flooded
  3 kills, damage, pickups and drops  8 every free slot taken by join requests
  4 forged ports: sequence, leave,     9 six poses, then silence
    roster                            10 (the test reads the counts)
  5 an id at the top of the range

Usage: hostile_peer.py FIRST LAST
"""
import os
import socket
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dpwire import (ADD, ADD_REPLY, DATA, ENUM_REPLY, HEADER, LEAVE, PING, Peer,  # noqa: E402
                    datagram, entry, framed)

FAR = (900000.0, 0.0, 900000.0)  # where this player says he is: far from every pickup


def say(*args):
    print("hostile-peer:", *args, flush=True)


def position(p, o=(0.0, 0.0, 0.0)):
    return framed(bytes([5, 0, 0, 0]) + struct.pack("<6f", *p, *o))


def records(data):
    """The record types of a DATA datagram's message."""
    msg, at, out = data[HEADER:], 0, []
    while at < len(msg):
        n = msg[at]
        at += 1
        if n == 0:
            if at + 2 > len(msg):
                break
            n = struct.unpack_from("<H", msg, at)[0]
            at += 2
            if n == 0:
                break
        if at + n > len(msg) or msg[at] == 0:
            break
        out.append((msg[at], msg[at:at + n]))
        at += n
    return out


class Hostile(Peer):
    def __init__(self, first, last):
        super().__init__(first, last)
        self.host_msgs = 0
        self.last_block = None
        self.seen = {}  # (sender, record type) -> count
        self.raw = None
        if os.geteuid() == 0:
            self.raw = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_RAW)

    def pump(self, until_host_msgs, limit=60.0, pose=True):
        """Keeps alive and listens until the host has sent that many more
        messages (False when it stopped sending)."""
        goal = self.host_msgs + until_host_msgs
        end = time.time() + limit
        next_ping = 0
        while self.host_msgs < goal:
            if time.time() > end:
                return False
            if time.time() > next_ping:
                self.ping_all()
                if pose:
                    self.send_all(DATA, position(FAR))
                next_ping = time.time() + 0.3
            data, src = self.recv()
            if not data:
                continue
            self.absorb(data)
            sender = struct.unpack_from("<I", data, 24)[0]
            if data[4] == DATA:
                if sender == self.host_id():
                    self.host_msgs += 1
                for t, rec in records(data):
                    self.seen[(sender, t)] = self.seen.get((sender, t), 0) + 1
                    if t == 16 and sender == self.host_id():
                        self.last_block = bytearray(rec)
        return True

    def forge(self, src_port, dst_port, payload):
        udp = struct.pack("!HHHH", src_port, dst_port, 8 + len(payload), 0) + payload
        ip = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 20 + len(udp), 0, 0, 64, 17, 0,
                         socket.inet_aton("127.0.0.1"), socket.inet_aton("127.0.0.1"))
        self.raw.sendto(ip + udp, ("127.0.0.1", 0))


def main():
    first, last = int(sys.argv[1]), int(sys.argv[2])
    h = Hostile(first, last)
    # It starts with the games: a busy machine may take minutes to load them
    # and open the session, and the games' own frames bound the run.
    if not h.find(900):
        say("no session found")
        return 1
    if h.add_request(b"MALLORY", seconds=60) != 0:
        say("not let in")
        return 1
    alice = h.host_id()
    # The game runs once the host sends poses, and the other player is in.
    while h.seen.get((alice, 5), 0) < 5 or len(h.players) < 2:
        if not h.pump(1, limit=900):
            say("the game never ran")
            return 1
    bob = [pid for pid in h.players if pid != alice][0]
    say("joined as %d; host %d, other %d" % (h.me, alice, bob))
    h.pump(10)

    # 1: fire records by the thousand, then a steady stream of them.
    nukes = position(FAR) + framed(bytes([10, 0, 0, 0]) + struct.pack("<I", bob)) * 3500
    for _ in range(5):
        h.send_all(DATA, nukes)
    hundred = framed(bytes([10, 0, 0, 0, 0, 0, 0, 0])) * 100
    mixed = b"".join(framed(bytes([t, 0, 0, 0]) + struct.pack("<I", bob)) for t in (6, 8, 10)) * 300 + \
        (framed(bytes([7])) + framed(bytes([9]))) * 300
    for i in range(200):
        h.send_all(DATA, hundred if i % 2 else mixed)
    say("item 1: sent 17500 nukes in 5 messages and 200 messages of 100 to 1500 shots")
    h.pump(4)

    # 2: the host's records from a guest.
    host_only = (framed(bytes([26]) + bytes([5]) * 64) + framed(bytes([13]) + bytes([100]) * 8) +
                 framed(bytes([17]) + bytes([9]) * 64) + framed(bytes([25, 0, 0, 0]) + struct.pack("<f", 1.0)) +
                 framed(bytes([18, 77]) + struct.pack("<H", 999)))
    blocks = b""
    if h.last_block:
        old = bytearray(h.last_block)  # the host's own block, replayed with a new sequence
        old[4 + 12] = (old[4 + 12] + 5) % 256
        blocks += framed(bytes(old))
        mine = bytearray(h.last_block)  # one that makes this player the host
        mine[4 + 12] = (mine[4 + 12] + 7) % 256
        for i in range(8):
            at = 4 + 88 + 20 * i
            if mine[at] == 2:
                mine[at] = 1
            if struct.unpack_from("<I", mine, at + 4)[0] == h.me:
                mine[at] = 2
        blocks += framed(bytes(mine))
    for _ in range(20):
        h.send_all(DATA, host_only + blocks)
    say("item 2: sent game over, scores, kill tables, clock replies, heartbeats and %d session blocks"
        % (2 if blocks else 0))
    h.pump(4)

    # 3: kills, damage, pickups and drops that are not this player's to cause.
    h.send_all(DATA, framed(bytes([3, 0, 0, 0]) + struct.pack("<IH", bob, 65535) + b"\0\0") +
               framed(bytes([3, 0, 0, 0]) + struct.pack("<IH", alice, 65535) + b"\0\0"))
    h.send_all(DATA, framed(bytes([4, 0, 0, 0]) + struct.pack("<I", alice)) * 130)
    h.send_all(DATA, b"".join(framed(bytes([14, 0]) + struct.pack("<H", i)) for i in range(250)))
    drops = b"".join(framed(bytes([21, i, 0, 0]) + struct.pack("<I", bob) + bytes([200] * 4) +
                            struct.pack("<3f", 0.0, 0.0, 0.0)) for i in range(10))
    h.send_all(DATA, drops)
    h.send_all(DATA, b"".join(framed(bytes([22, 0]) + struct.pack("<HI", i, bob)) for i in range(100)))
    say("item 3: sent damage 65535, 130 kills naming the host, 250 pickups, 10 drops and 100 takings "
        "in another's name")
    h.pump(4)

    # 4 and 5: the other players' ports forged, without their tokens.
    if h.raw:
        bob_port, alice_port = h.players[bob][0], h.players[alice][0]
        chat = framed(bytes([11, 0, 0, 0, 0, 0, 0, 0, 7]) + b"FORGED\0")
        for _ in range(5):
            h.forge(bob_port, alice_port, datagram(DATA, h.session, bob, 0xFFFFFFFF, 0, chat))
            h.forge(bob_port, alice_port, datagram(DATA, h.session, bob, 0xFFFFFFFF, 0x12345678, chat))
            h.forge(alice_port, bob_port, datagram(LEAVE, h.session, alice, 0, 0))
            roster = struct.pack("<III", 0, 0, h.me) + bytes([1]) + entry(0xFFFFFFFF, h.port, 1, 1, 1, b"EVE")
            h.forge(alice_port, bob_port, datagram(ADD_REPLY, h.session, alice, 0, 0, roster))
            h.forge(alice_port, bob_port,
                    datagram(ADD, h.session, alice, 0, 0, entry(0xFFFFFFFF, h.port, 99, 0, 1, b"EVE")))
        say("item 4: forged a wild sequence, a leave and a roster from the others' ports")
        say("item 5: forged a player with id 0xFFFFFFFF")
    else:
        say("item 4: no raw socket (not root): forging skipped")
        say("item 5: no raw socket (not root): forging skipped")
    # Without any port forged: the system's id, and a wild sequence of our own.
    h.s.sendto(datagram(DATA, h.session, 0, 1, 0, framed(bytes([7]))), ("127.0.0.1", h.players[alice][0]))
    h.send_all(DATA, position(FAR), seq=0xFFFFFFFF)
    h.pump(4)

    # 6: replies to an enumeration nobody made, from this port, for the real
    # session and a fake one.
    info = h.session[:0] + struct.pack("<IHH", 0x761FC481, 0xBD03, 0x11D1) + \
        bytes([0x97, 0xA0, 0x44, 0x45, 0x53, 0x54, 0, 0]) + struct.pack("<III", 8, 1, 0) + bytes([5]) + b"ARENA"
    for p in range(first, last + 1):
        for seq in range(20):
            h.s.sendto(datagram(ENUM_REPLY, h.session, 0, seq, 0, info), ("127.0.0.1", p))
            h.s.sendto(datagram(ENUM_REPLY, b"F" * 16, 0, seq, 0, info), ("127.0.0.1", p))
    say("item 6: sent %d unasked enumeration replies" % (40 * (last - first + 1)))
    h.pump(4)

    # 7: 16000 session requests in one message, and heartbeats with a wrong
    # sequence to the other player; count the answers.
    before16 = h.seen.get((alice, 16), 0)
    before19 = h.seen.get((bob, 19), 0) + h.seen.get((bob, 20), 0)
    h.send_to(alice, DATA, framed(bytes([19])) * 16000)
    h.send_to(bob, DATA, framed(bytes([18, 200]) + struct.pack("<H", 999)) * 1000)
    h.pump(12)
    say("item 7: session blocks answered %d, requests from the other player %d"
        % (h.seen.get((alice, 16), 0) - before16,
           h.seen.get((bob, 19), 0) + h.seen.get((bob, 20), 0) - before19))

    # 8: eight join requests that never confirm, then a real player joins.
    squatters = []
    for _ in range(8):
        q = Peer(first, last)
        q.session, q.host_port = h.session, h.host_port
        q.add_request(b"SQUAT", confirm=False, seconds=0.3)
        squatters.append(q)
    real = Peer(first, last)
    real.session, real.host_port = h.session, h.host_port
    result = real.add_request(b"LATE")
    say("item 8: a player joining after 8 unconfirmed requests got %s"
        % ("in" if result == 0 else "refused %r" % result))
    h.pump(4)
    if result == 0:
        real.send_all(LEAVE)
    for q in squatters:
        q.s.close()
    h.pump(4)

    # 9: six poses moving fast, then none.
    p = None
    for i in range(6):
        p = (1000.0 + 3000.0 * i, 500.0, 2000.0 + 1500.0 * i)
        h.send_all(DATA, position(p))
        h.pump(1, pose=False)
    say("item 9: last pose %.1f %.1f %.1f" % p)
    # The host keeps sending while this player is silent: its frames go on.
    alive = h.pump(24, pose=False)
    say("host still sending after the attacks: %s" % ("yes" if alive else "no"))
    h.send_all(LEAVE)
    say("left")
    return 0


if __name__ == "__main__":
    sys.exit(main())
