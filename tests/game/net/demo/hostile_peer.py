#!/usr/bin/env python3
"""A hostile player for the hostile-peer test: joins a running network game
like any player (through the stand-in's handshake, dpwire.py), then tries
each of the attacks below on the host and the other player, one after the
other, and says what it saw of the answers. With root it also reads the
other players' datagrams off the wire and forges their source ports
through raw sockets, as any machine on a LAN can. Its phases are paced by
the host's own messages: it goes on when the host has sent a number of
them, so a host that stops makes it stop.

  0 before the other player joins: a session block naming this player
    host, sent to everyone, so that the newcomer hears it first
  1 fire records by the thousand      6 session replies nobody asked for
  2 the host's records from a guest   7 requests that cause answers, flooded
  3 kills, damage past a weapon's hit, 8 500 join requests that never
    pickups claimed with a pose in      confirm, then a real join; 400 ports
    the same message, 120 drops         flooding discovery while another
  4 what was read off the wire,         real player joins
    replayed, bent and forged from    9 six poses, then silence
    the others' ports: sequence,     10 (the test reads the counts)
    leave, roster, game over
  5 an id at the top of the range    11 a laser shot licensing one hit,
                                        only toward its victim
                                     12 a kill by one who never hit, two
                                        deaths without a life between
                                     13 pickups claimed beyond the top
                                        speed, also after a silence

Usage: hostile_peer.py FIRST LAST [PICKUPS_HEADER]
  (PICKUPS_HEADER: the level's pickup table, whose places item 3 claims)
"""
import math
import re
import os
import socket
import struct
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dpwire import (ADD, ADD_REPLY, APP, COOKIE_REPLY, DATA, ENUM_REPLY, ENUM_REQ, HEADER, INVALIDPASSWORD,  # noqa: E402
                    JOIN_REPLY, JOIN_REQ, LEAVE, PAD, SEALED, Peer, datagram, entry, framed, keypair, nonce,
                    open_sealed, pair_keys, seal)

PASSWORD = os.environ.get("KROVANE_HOSTILE_PASSWORD", "").encode() or None

FAR = (900000.0, 0.0, 900000.0)  # where this player says he is: far from every pickup


def say(*args):
    print("hostile-peer:", *args, flush=True)


def position(p, o=(0.0, 0.0, 0.0)):
    return framed(bytes([5, 0, 0, 0]) + struct.pack("<6f", *p, *o))


def records(data):
    """The record types of a DATA datagram's message (as opened)."""
    msg, at, out = data[HEADER + 4:], 0, []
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
        super().__init__(first, last, PASSWORD)
        self.host_msgs = 0
        self.listen_ports = None
        self.last_block = None
        self.seen = {}  # (sender, record type) -> count
        self.raw = self.sniff = None
        self.heard = []  # (source port, destination port, datagram) read off the wire
        self.spoilt = set()  # the answers sent with a spoilt cookie
        if os.geteuid() == 0:
            self.raw = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_RAW)
            # Every UDP datagram this machine receives, whoever it is for.
            self.sniff = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_UDP)
            self.sniff.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8 << 20)
            self.sniff.setblocking(False)

    def listen(self, ports):
        """Keeps what the wire carried between the given ports."""
        if not self.sniff:
            return
        while True:
            try:
                pkt = self.sniff.recv(70000)
            except (BlockingIOError, InterruptedError):
                return
            ihl = (pkt[0] & 15) * 4
            if len(pkt) < ihl + 8:
                continue
            sport, dport = struct.unpack_from("!HH", pkt, ihl)
            body = pkt[ihl + 8:]
            if sport in ports and dport in ports and body[:4] == b"KDP2" and len(self.heard) < 4000:
                self.heard.append((sport, dport, body))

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
            if self.listen_ports:
                self.listen(self.listen_ports)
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


def pickup_places(path):
    """The level's pickups in order, as (x, y, z)."""
    if not path or not os.path.exists(path):
        return []
    rows = re.findall(r'\{"(NET_\w+)",\s*-?\d+,\s*(-?[\d.]+)f?,\s*(-?[\d.]+)f?,\s*(-?[\d.]+)f?\}', open(path).read())
    return [(float(x), float(y), float(z)) for _name, x, y, z in rows]


def as_host(block, me):
    """The host's session block bent to name this player host, with a new
    sequence."""
    mine = bytearray(block)
    mine[4 + 12] = (mine[4 + 12] + 7) % 256
    for i in range(8):
        at = 4 + 88 + 20 * i
        if mine[at] == 2:
            mine[at] = 1
        if struct.unpack_from("<I", mine, at + 4)[0] == me:
            mine[at] = 2
    return bytes(mine)


def squat(first, last, session, host_port, seconds=0.3):
    """A joiner from a port of its own that never confirms."""
    q = Peer(first, last)
    q.session, q.host_port = session, host_port
    ask = nonce()
    q.s.sendto(datagram(ENUM_REQ, APP, 0, 0, ask + bytes(PAD)), ("127.0.0.1", host_port))
    end = time.time() + seconds
    while time.time() < end:
        data, _src = q.recv()
        if data and data[4] == ENUM_REPLY and data[HEADER:HEADER + 16] == ask:
            q.cookie = data[HEADER + 16:HEADER + 32]
            break
    q.add_request(b"SQUAT", confirm=False, seconds=seconds)
    q.s.close()


# ---------------------------------------------------------------------------
# The join: keys, cookies, answers, the password, the rate.
# ---------------------------------------------------------------------------

class KeptAlive:
    """While the join cases run (other sockets waiting on the host), this
    player keeps pinging and sending its pose, so that it stays in."""

    def __init__(self, h):
        self.h, self.stop = h, threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)

    def run(self):
        while not self.stop.wait(0.3):
            self.h.ping_all()
            self.h.send_all(DATA, position(FAR))

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stop.set()
        self.thread.join()


def join_spoil_answers(h, host_port):
    """S2: every answer the host sends another port before the join (its
    session, its join answer, a fresh cookie), sent again from the host's
    port right after it with the cookie spoilt. Returns how many."""
    if not h.sniff or os.environ.get("KROVANE_HOSTILE_SKIP_JOINS"):
        return 0
    sent = 0
    while True:
        try:
            pkt = h.sniff.recv(70000)
        except (BlockingIOError, InterruptedError):
            return sent
        ihl = (pkt[0] & 15) * 4
        if len(pkt) < ihl + 8:
            continue
        sport, dport = struct.unpack_from("!HH", pkt, ihl)
        body = bytearray(pkt[ihl + 8:])
        if sport != host_port or dport in (h.port, host_port) or not (h.first <= dport <= h.last):
            continue
        if body[:4] != b"KDP2" or body[4] not in (ENUM_REPLY, JOIN_REPLY, COOKIE_REPLY) or len(body) < HEADER + 32:
            continue
        if bytes(body) in h.spoilt:
            continue  # one of ours, heard back
        body[HEADER + 16 + 9] ^= 0x5A  # the cookie's hash, its period kept
        h.spoilt.add(bytes(body))
        h.forge(host_port, dport, bytes(body))
        sent += 1


def join_same_key(h, alice, bob):
    if os.environ.get("KROVANE_HOSTILE_SKIP_JOINS"):
        return
    with KeptAlive(h):
        _join_same_key(h, alice, bob)


def _join_same_key(h, alice, bob):
    """S1: two joins from ports of their own with the other player's public
    key (read from the roster the host sent): each is answered under a key
    the host made for it, so the two answers' keys differ and neither, nor
    the other player's traffic, opens for this player; a game over forged
    to the other player from their XOR goes nowhere."""
    bob_key = h.players[bob].key
    answers = []
    for _ in range(2):
        q = Peer(h.first, h.last, PASSWORD)
        if not q.find(20) or q.join(20) != 0:
            continue
        end = time.time() + 20
        ask, again = nonce(), 0.0
        while time.time() < end:
            if time.time() >= again:
                q.s.sendto(datagram(5, h.session, 0, 0, q.add_request_bytes(ask, q.cookie, b"BOB", bob_key)),
                           ("127.0.0.1", h.host_port))
                again = time.time() + 0.25
            data, src = q.recv_raw()
            if data and data[4] == ADD_REPLY and src[1] == h.host_port:
                answers.append(data)
                break
        q.s.close()
    if len(answers) < 2:
        say("item S1: two joins with the other player's key answered: %d" % len(answers))
        return
    a, b = answers
    keys = [x[HEADER:HEADER + 32] for x in answers]
    same_nonce = a[28:36] == b[28:36]
    opened = 0
    for x, k in zip(answers, keys):
        mine = pair_keys(h.pk, h.sk, k, h.mix)
        if mine and (open_sealed(x, mine[0]) or open_sealed(x, mine[1])):
            opened += 1
    # Were the two under one key and nonce, their XOR would give the key
    # stream; a game over sealed with it, to the other player in the host's
    # name, must not open.
    body_a, body_b = a[HEADER + 32:], b[HEADER + 32:]
    stream = bytes(x ^ y for x, y in zip(body_a, body_b))
    over = struct.pack("<I", 1) + framed(bytes([26]) + bytes([5]) * 64)
    forged = datagram(DATA, h.session, alice, 1, bytes(x ^ y for x, y in zip(over, stream + bytes(len(over))))) + \
        bytes(16)
    if h.raw:
        h.forge(h.players[alice].port, h.players[bob].port, forged)
    say("item S1: two joins with the other player's key answered under different keys %s, one nonce %s, "
        "opened by this player %d, a game over forged from their XOR"
        % ("yes" if keys[0] != keys[1] else "no", "yes" if same_nonce else "no", opened))


def join_rate(h):
    if os.environ.get("KROVANE_HOSTILE_SKIP_JOINS"):
        return
    with KeptAlive(h):
        _join_rate(h)


def _join_rate(h):
    """S3: five joins at once from five ports of this address: at most two
    a second are answered, the rest wait (their requests dropped as busy)
    and are answered once they ask again later."""
    peers = []
    for _ in range(5):
        q = Peer(h.first, h.last, PASSWORD)
        if q.find(20) and q.join(20) == 0:
            peers.append(q)
    asks = [nonce() for _ in peers]
    for q, ask in zip(peers, asks):
        q.s.sendto(datagram(5, h.session, 0, 0, q.add_request_bytes(ask, q.cookie, b"RATE")),
                   ("127.0.0.1", h.host_port))
    first = set()
    end = time.time() + 0.5
    while time.time() < end:
        for i, q in enumerate(peers):
            data, src = q.recv_raw()
            if data and data[4] == ADD_REPLY:
                first.add(i)
    # The others ask again until answered.
    later = set()
    end = time.time() + 30
    while len(first | later) < len(peers) and time.time() < end:
        for i, (q, ask) in enumerate(zip(peers, asks)):
            if i in first or i in later:
                continue
            q.s.sendto(datagram(5, h.session, 0, 0, q.add_request_bytes(ask, q.cookie, b"RATE")),
                       ("127.0.0.1", h.host_port))
            data, src = q.recv_raw()
            if data and data[4] == ADD_REPLY:
                later.add(i)
    for q in peers:
        q.s.close()
    say("item S3: five joins at once: %d answered in the first half second, %d in all"
        % (len(first), len(first | later)))


def join_password(h, alice):
    if os.environ.get("KROVANE_HOSTILE_SKIP_JOINS"):
        return
    with KeptAlive(h):
        _join_password(h, alice)


def _join_password(h, alice):
    """P1 and P2, in a session with a password: a joiner without it and one
    with another get INVALIDPASSWORD; a joiner with it, answered first by
    one in the middle (from the host's port, under her own key, without
    the password), does not open her answer and joins the host."""
    if not PASSWORD:
        say("item P1: no password: skipped")
        return
    results = []
    for password in (None, PASSWORD + b"x"):
        q = Peer(h.first, h.last, password)
        results.append(q.add_request(b"NOPASS", seconds=8) if q.find(20) else None)
        q.s.close()
    say("item P1: joiners without the password and with another got %s"
        % " ".join("INVALIDPASSWORD" if r == INVALIDPASSWORD else repr(r) for r in results))
    if not h.raw:
        say("item P2: no raw socket (not root): the one in the middle skipped")
        return
    joiner = Peer(h.first, h.last, PASSWORD)
    if not joiner.find(20):
        say("item P2: the session was not found")
        return
    fake_pk, fake_sk = keypair()

    def first_from_the_middle(ask):
        keys = pair_keys(fake_pk, fake_sk, joiner.pk)  # no password: she does not have it
        roster = fake_pk + struct.pack("<I", 0) + ask + struct.pack("<I", 0x7777) + bytes([1]) + \
            entry(alice, h.host_port, 1, 1, fake_pk, b"ALICE")
        h.forge(h.host_port, joiner.port, seal(datagram(ADD_REPLY, h.session, alice, 1, roster), keys[1]))

    got = joiner.add_request(b"CAROL", seconds=30, before_ask=first_from_the_middle)
    host_is_real = got == 0 and joiner.host_pk != fake_pk
    say("item P2: a joiner answered first by one in the middle: joined the host %s, her answers opened %s "
        "(%d did not)" % ("yes" if host_is_real else "no (%r)" % got, "no" if joiner.unopened else "yes",
                          joiner.unopened))
    if got == 0:
        joiner.send_all(LEAVE)
    joiner.s.close()

# Claims held to the game's rules (items 11 to 13): what a hit, a kill and a
# pickup must rest on. They run after item 8, before the silence of item 9.
# ---------------------------------------------------------------------------

def kill_record(killer):
    return framed(bytes([4, 0, 0, 0]) + struct.pack("<I", killer))


def damage_record(victim, amount):
    return framed(bytes([3, 0, 0, 0]) + struct.pack("<IH", victim, amount) + b"\0\0")


def watch(h, seconds, pose=None):
    """Keeps this player alive for a while, posing at pose = (place,
    orientation) every 0.3 s or silent; the records heard, as (sender,
    type, record)."""
    heard, end, next_ping = [], time.time() + seconds, 0
    while time.time() < end:
        if time.time() > next_ping:
            h.ping_all()
            if pose:
                h.send_all(DATA, position(*pose))
            next_ping = time.time() + 0.3
        data, _src = h.recv()
        if not data:
            continue
        h.absorb(data)
        if data[4] == DATA:
            sender = struct.unpack_from("<I", data, 24)[0]
            if sender == h.host_id():
                h.host_msgs += 1
            heard += [(sender, t, rec) for t, rec in records(data)]
    return heard


def energy_of(heard, pid):
    """The energy percentages a player told, in order."""
    return [struct.unpack_from("<b", rec, 1)[0] for sender, t, rec in heard if sender == pid and t == 12]


def claims_cases(h, bob, places):
    # 11: one laser shot licenses one hit, and only toward its victim. This
    # player stands 10000 from BOB, turned 0.9 radians off him (heading 0
    # goes toward -z): the narrow beam passes him by, but a beam turns with
    # its shooter and could have swept over him. He fires the laser once:
    # of two hits of 1000 told (a laser hit is at most 3000), BOB takes the
    # first (his energy falls, and he lives) and refuses the second; turned
    # away, a laser shot licenses none.
    heard = watch(h, 2.0)
    poses = [rec for sender, t, rec in heard if sender == bob and t == 5]
    if not poses:
        say("item 11: BOB sent no pose")
        return
    bx, by, bz = struct.unpack_from("<3f", poses[-1], 4)
    facing = ((bx, by, bz + 10000.0), (0.0, 0.9, 0.0))
    away = ((bx, by, bz + 10000.0), (0.0, math.pi, 0.0))
    watch(h, 1.5, facing)
    h.send_all(DATA, position(*facing) + framed(bytes([7])))
    watch(h, 0.5, facing)
    h.send_to(bob, DATA, damage_record(bob, 1000))
    watch(h, 0.5, facing)
    h.send_to(bob, DATA, damage_record(bob, 1000))
    told = energy_of(watch(h, 3.0, facing), bob)
    watch(h, 1.5, away)
    h.send_all(DATA, position(*away) + framed(bytes([7])))
    watch(h, 0.5, away)
    h.send_to(bob, DATA, damage_record(bob, 1000))
    turned = energy_of(watch(h, 3.0, away), bob)
    say("item 11: one laser shot toward BOB: energy told after two hits %s; turned away: %s" % (told, turned))

    # 12: a kill in the name of one who never hit this player, then two
    # deaths by his own hand without a life between: the first counts.
    watch(h, 1.0, away)
    h.send_all(DATA, kill_record(bob))
    watch(h, 1.0, away)
    h.send_all(DATA, kill_record(h.me) + kill_record(h.me))
    watch(h, 1.0, away)
    say("item 12: a kill named BOB, who never fired; two deaths without a life between")

    # 13: pickups claimed beyond the vehicle's top speed (8200 a second)
    # times the time since this player's pose before the claim: 30000 away
    # a second later, and 150000 away after 8 s of silence; each followed
    # by poses on the pickup.
    if not places:
        say("item 13: no pickup places: skipped")
        return
    k, (px, py, pz) = 0, places[0]
    on = ((px, py, pz), (0.0, 0.0, 0.0))
    for dx, quiet in ((30000.0, 1.0), (150000.0, 8.0)):
        watch(h, 1.0, ((px + dx, py, pz), (0.0, 0.0, 0.0)))
        watch(h, quiet)
        h.send_all(DATA, framed(bytes([14, 0]) + struct.pack("<H", k)))
        watch(h, 3.0, on)
    watch(h, 1.0, (FAR, (0.0, 0.0, 0.0)))
    say("item 13: claimed pickup %d 30000 away after 1 s and 150000 away after 8 s of silence" % k)


def main():
    first, last = int(sys.argv[1]), int(sys.argv[2])
    places = pickup_places(sys.argv[3] if len(sys.argv) > 3 else None)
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

    # 0: the host's block once it comes, bent to name this player host,
    # sent to everyone until the other player has joined and played a
    # while: he hears it as a newcomer who knows no host yet.
    while h.last_block is None:
        if not h.pump(1, limit=900):
            say("the host never sent its session block")
            return 1
    posing = framed(as_host(h.last_block, h.me))
    say("posing as host to newcomers")
    join_spoil_answers(h, -1)  # what the wire carried so far: not the newcomer's
    if os.environ.get("KROVANE_HOSTILE_POSING"):
        open(os.environ["KROVANE_HOSTILE_POSING"], "w").close()
    sent_posing = 0
    end = time.time() + 900
    spoilt = 0
    while (len(h.players) < 2 or h.seen.get((alice, 5), 0) < 5) and time.time() < end:
        h.send_all(DATA, posing)
        sent_posing += 1
        h.pump(1, limit=900)
        spoilt += join_spoil_answers(h, h.players[alice].port)
    bob = [pid for pid in h.players if pid != alice][0]
    for _ in range(10):
        h.send_to(bob, DATA, posing)
        sent_posing += 1
        h.pump(1)
    say("item 0: sent %d session blocks naming this player host, the other player joining meanwhile"
        % sent_posing)
    # The game runs once the host sends poses, and the other player is in.
    while h.seen.get((alice, 5), 0) < 5 or len(h.players) < 2:
        if not h.pump(1, limit=900):
            say("the game never ran")
            return 1
    say("joined as %d; host %d, other %d" % (h.me, alice, bob))
    say("item S2: sent %d copies of the host's answers to the newcomer with a spoilt cookie, after them"
        % spoilt if h.sniff else "item S2: no raw socket (not root): skipped")
    join_same_key(h, alice, bob)
    h.listen_ports = {h.players[alice].port, h.players[bob].port}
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
        blocks += framed(bytes(old)) + framed(as_host(h.last_block, h.me))
    for _ in range(20):
        h.send_all(DATA, host_only + blocks)
    say("item 2: sent game over, scores, kill tables, clock replies, heartbeats and %d session blocks"
        % (2 if blocks else 0))
    h.pump(4)

    # 3: kills, damage, pickups and drops that are not this player's to cause.
    h.send_all(DATA, framed(bytes([3, 0, 0, 0]) + struct.pack("<IH", bob, 65535) + b"\0\0") +
               framed(bytes([3, 0, 0, 0]) + struct.pack("<IH", alice, 65535) + b"\0\0"))
    # A machine-gun shot, then damage past any one hit (the laser's 12000
    # a second, and one more than a nuke's 3000), each within the old cap.
    h.send_all(DATA, framed(bytes([6, 0, 0, 0]) + struct.pack("<I", bob)) +
               framed(bytes([3, 0, 0, 0]) + struct.pack("<IH", bob, 12000) + b"\0\0") +
               framed(bytes([3, 0, 0, 0]) + struct.pack("<IH", alice, 3001) + b"\0\0"))
    h.send_all(DATA, framed(bytes([4, 0, 0, 0]) + struct.pack("<I", alice)) * 130)
    h.send_all(DATA, b"".join(framed(bytes([14, 0]) + struct.pack("<H", i)) for i in range(250)))
    # Every pickup claimed, each with a pose on it in the same message.
    claims = b"".join(position(p) + framed(bytes([14, 0]) + struct.pack("<H", i)) for i, p in enumerate(places))
    if claims:
        h.send_all(DATA, claims)
    drops = b"".join(framed(bytes([21, i, 0, 0]) + struct.pack("<I", bob) + bytes([200] * 4) +
                            struct.pack("<3f", 0.0, 0.0, 0.0)) for i in range(10))
    h.send_all(DATA, drops)
    h.send_all(DATA, b"".join(framed(bytes([22, 0]) + struct.pack("<HI", i, bob)) for i in range(100)))
    # 120 drops in this player's own name: 20 deaths (a pose, a kill by
    # nobody), six drops after each.
    for death in range(20):
        mine = b"".join(framed(bytes([21, 6 * death + i, 0, 0]) + struct.pack("<I", h.me) + bytes([255] * 4) +
                               struct.pack("<3f", 100.0 * i, 0.0, 100.0 * death)) for i in range(6))
        h.send_all(DATA, position(FAR) + framed(bytes([4, 0, 0, 0]) + struct.pack("<I", 0xDEAD)) + mine)
        time.sleep(0.3)
    say("item 3: sent damage 65535 and past a shot's hit, 130 kills naming the host, 250 pickups, "
        "%d pickups with a pose on each, 10 drops and 100 takings in another's name, 120 drops in "
        "its own over 20 deaths" % len(places))
    h.pump(4)

    # 4 and 5: what was read off the wire, sent again from the others'
    # ports; the same bent; and records in their names sealed under this
    # player's own keys.
    if h.raw:
        bob_port, alice_port = h.players[bob].port, h.players[alice].port
        heard = [x for x in h.heard if x[0] == alice_port and x[1] == bob_port and x[2][4] in SEALED]
        chat = framed(bytes([11, 0, 0, 0, 0, 0, 0, 0, 7]) + b"FORGED\0")
        scores = framed(bytes([13]) + bytes([256 - 77, 99, 0, 0, 0, 0, 0, 0]))
        over = framed(bytes([26]) + bytes([5]) * 64)
        for sport, dport, body in heard[-60:]:
            h.forge(sport, dport, body)  # a replay
            bent = bytearray(body)
            bent[28] = (bent[28] + 1) % 256  # its sequence edited
            h.forge(sport, dport, bytes(bent))
            bent = bytearray(body)
            struct.pack_into("<Q", bent, 28, struct.unpack_from("<Q", body, 28)[0] + (1 << 20) - 64)
            h.forge(sport, dport, bytes(bent))  # far ahead
        mine = h.players[bob].tx  # a key of this player's own, not the host's
        for seq in (1 << 20, (1 << 20) - 64, 0xFFFFFFFF):
            for payload, kind in ((struct.pack("<I", 1) + chat + scores + over, DATA), (b"", LEAVE)):
                h.forge(alice_port, bob_port, seal(datagram(kind, h.session, alice, seq, payload), mine))
        roster = struct.pack("<I", 0) + bytes(16) + struct.pack("<I", h.me) + bytes([1]) + \
            entry(0xFFFFFFFF, h.port, 1, 1, h.pk, b"EVE")
        for _ in range(5):
            h.forge(alice_port, bob_port, seal(datagram(ADD_REPLY, h.session, alice, 5, roster), mine))
            h.forge(alice_port, bob_port,
                    seal(datagram(ADD, h.session, alice, 6, entry(0xFFFFFFFF, h.port, 99, 0, h.pk, b"EVE")), mine))
            h.forge(bob_port, alice_port, datagram(DATA, h.session, bob, 0xFFFFFFFF, struct.pack("<I", 1) + chat))
        say("item 4: read %d datagrams off the wire; replayed, bent and forged them, a leave, scores, game "
            "over and a roster from the others' ports" % len(heard))
        say("item 5: forged a player with id 0xFFFFFFFF")
    else:
        say("item 4: no raw socket (not root): forging skipped")
        say("item 5: no raw socket (not root): forging skipped")
    # Without any port forged: the system's id, and a datagram of our own
    # sent twice.
    h.s.sendto(datagram(DATA, h.session, 0, 1, struct.pack("<I", 1) + framed(bytes([7]))),
               ("127.0.0.1", h.players[alice].port))
    twice = h.sealed_to(alice, DATA, struct.pack("<I", 99999) + position(FAR))
    for _ in range(2):
        h.s.sendto(twice, ("127.0.0.1", h.players[alice].port))
    h.pump(4)

    # 6: replies to an enumeration nobody made, from this port, for the real
    # session and a fake one.
    info = struct.pack("<IHH", 0x761FC481, 0xBD03, 0x11D1) + \
        bytes([0x97, 0xA0, 0x44, 0x45, 0x53, 0x54, 0, 0]) + struct.pack("<III", 8, 1, 0) + bytes([5]) + b"ARENA"
    for p in range(first, last + 1):
        for seq in range(20):
            reply = bytes([seq]) * 16 + bytes(16) + info
            h.s.sendto(datagram(ENUM_REPLY, h.session, 0, 0, reply), ("127.0.0.1", p))
            h.s.sendto(datagram(ENUM_REPLY, b"F" * 16, 0, 0, reply), ("127.0.0.1", p))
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

    # 8: 500 join requests from ports of their own that never confirm, then
    # a real player joins; then 400 ports flood discovery and join requests
    # while another real player joins.
    for i in range(500):
        squat(first, last, h.session, h.host_port, seconds=0.2)
        if i % 10 == 9:
            h.ping_all()  # this player stays in meanwhile
        if i % 100 == 99:
            h.pump(1)
    real = Peer(first, last, PASSWORD)
    result = real.add_request(b"LATE", seconds=30) if real.find(30) else None
    say("item 8: a player joining after 500 unconfirmed requests got %s"
        % ("in" if result == 0 else "refused %r" % result))
    h.pump(4)
    if result == 0:
        real.send_all(LEAVE)
    flood = []
    for _ in range(400):
        f = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        f.bind(("127.0.0.1", 0))
        f.setblocking(False)
        flood.append(f)
    asks = [datagram(ENUM_REQ, APP, 0, 0, nonce() + bytes(PAD)),
            datagram(JOIN_REQ, h.session, 0, 0, nonce() + bytes(16) + bytes(PAD))]
    second = Peer(first, last, PASSWORD)
    joined = None
    end = time.time() + 60
    while joined is None and time.time() < end:
        for f in flood:
            for a in asks:
                try:
                    f.sendto(a, ("127.0.0.1", h.host_port))
                except (BlockingIOError, OSError):
                    pass
        h.ping_all()
        if second.session is None:
            second.find(0.5)
        else:
            joined = second.add_request(b"LATER", seconds=5)
    say("item 8: a player joining while 400 ports flooded discovery got %s"
        % ("in" if joined == 0 else "refused %r" % joined))
    for f in flood:
        f.close()
    h.pump(4)
    if joined == 0:
        second.send_all(LEAVE)
    h.pump(4)

    join_rate(h)
    join_password(h, alice)
    h.pump(4)

    claims_cases(h, bob, places)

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
