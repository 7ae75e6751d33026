"""The DirectPlay stand-in's datagrams as a Python peer speaks them.

Datagram: "KDP2", kind, 3 zero bytes, 16-byte session id, sender id (u32),
sequence (u64), payload. Kinds: 1 ENUM_REQ, 2 ENUM_REPLY, 3 JOIN_REQ,
4 JOIN_REPLY, 5 ADD_REQ, 6 ADD_REPLY, 7 ADD, 8 DATA, 9 PING, 10 LEAVE,
11 COOKIE_REPLY.
  ENUM_REQ     nonce(16), 160 zero bytes
  ENUM_REPLY   nonce, cookie(16), session info
  JOIN_REQ     nonce, cookie, 160 zero bytes
  JOIN_REPLY   nonce, cookie, result (u32), session info
  COOKIE_REPLY nonce, a fresh cookie: the request's cookie did not hold
  ADD_REQ      nonce, cookie, the joiner's public key, name, zero bytes up
               to ADD_REQ_SIZE (the largest answer)
  ADD_REPLY    the host's public key for this join (32, in the clear),
               then sealed: result, nonce, new id, count, roster entries
  ADD          one roster entry                                (sealed)
  DATA         message number (u32), the game's message       (sealed)
  PING, LEAVE  no payload                                      (sealed)
A roster entry: id (u32), port (u16), order (u32), host flag, public key
(32), name (length byte and bytes). A sealed datagram's payload is
XChaCha20-Poly1305 under the key of the sender's direction of the pair (the
X25519 key exchange of libsodium's crypto_kx, the smaller public key on the
client's side; in a session with a password each key is then BLAKE2b of
it keyed with the password's key, Argon2id of the password salted with the
session id), the header and the kind's clear bytes as associated data, the
sequence (the sender's count for the pair) as the nonce, and the 16-byte
tag after it. The host makes a key pair for every join it answers.
libsodium is reached through ctypes.
"""
import ctypes
import ctypes.util
import hashlib
import os
import socket
import struct
import time

APP = struct.pack("<IHH", 0x761FC481, 0xBD03, 0x11D1) + bytes([0x97, 0xA0, 0x44, 0x45, 0x53, 0x54, 0, 0])
HEADER = 36
PAD = 160
ENUM_REQ, ENUM_REPLY, JOIN_REQ, JOIN_REPLY, ADD_REQ, ADD_REPLY, ADD, DATA, PING, LEAVE, COOKIE_REPLY = range(1, 12)
SEALED = (ADD_REPLY, ADD, DATA, PING, LEAVE)
ADD_REQ_SIZE = HEADER + 32 + 4 + 16 + 4 + 1 + 8 * (11 + 32 + 32) + 16
INVALIDPASSWORD = 0x88770000 | 340
PASSWORDREQUIRED = 0x400  # a session flag

_na = ctypes.CDLL(ctypes.util.find_library("sodium") or "libsodium.so.23")
if _na.sodium_init() < 0:
    raise SystemExit("libsodium does not start")
_ull = ctypes.c_ulonglong


def keypair():
    pk, sk = ctypes.create_string_buffer(32), ctypes.create_string_buffer(32)
    _na.crypto_kx_keypair(pk, sk)
    return pk.raw, sk.raw


def password_key(password, session):
    """The key a session's password mixes into every pair's keys."""
    out = ctypes.create_string_buffer(32)
    _na.crypto_pwhash_opslimit_interactive.restype = ctypes.c_size_t
    _na.crypto_pwhash_memlimit_interactive.restype = ctypes.c_size_t
    ops = _na.crypto_pwhash_opslimit_interactive()
    mem = _na.crypto_pwhash_memlimit_interactive() // 4
    if _na.crypto_pwhash(out, _ull(32), password, _ull(len(password)), session, _ull(ops), ctypes.c_size_t(mem),
                         _na.crypto_pwhash_alg_argon2id13()) != 0:
        raise SystemExit("crypto_pwhash failed")
    return out.raw


def pair_keys(pk, sk, other, mix=None):
    """(rx, tx) of our pair with the holder of other, or None; with mix
    (a password's key) each keyed with it."""
    if pk == other:
        return None
    rx, tx = ctypes.create_string_buffer(32), ctypes.create_string_buffer(32)
    # The smaller public key (as a little-endian number) is the client.
    client = int.from_bytes(pk, "little") < int.from_bytes(other, "little")
    fn = _na.crypto_kx_client_session_keys if client else _na.crypto_kx_server_session_keys
    if fn(rx, tx, pk, sk, other) != 0:
        return None
    if mix:
        return (hashlib.blake2b(rx.raw, digest_size=32, key=mix).digest(),
                hashlib.blake2b(tx.raw, digest_size=32, key=mix).digest())
    return rx.raw, tx.raw


def _nonce(header):
    return header[28:36] + bytes(16)


def _clear(data):
    """Bytes after the header in the clear: the host's key in ADD_REPLY."""
    return HEADER + (32 if len(data) > 4 and data[4] == ADD_REPLY else 0)


def seal(plain, key):
    """Seals a datagram written in the clear (its sequence is the nonce)."""
    ad = _clear(plain)
    head, body = plain[:ad], plain[ad:]
    out = ctypes.create_string_buffer(len(body) + 16)
    n = _ull(0)
    _na.crypto_aead_xchacha20poly1305_ietf_encrypt(out, ctypes.byref(n), body, _ull(len(body)), head,
                                                   _ull(len(head)), None, _nonce(head), key)
    return head + out.raw[:n.value]


def open_sealed(data, key):
    """The datagram in the clear, or None when it does not open."""
    ad = _clear(data)
    if len(data) < ad + 16:
        return None
    head, body = data[:ad], data[ad:]
    out = ctypes.create_string_buffer(len(body))
    n = _ull(0)
    if _na.crypto_aead_xchacha20poly1305_ietf_decrypt(out, ctypes.byref(n), None, body, _ull(len(body)), head,
                                                      _ull(len(head)), _nonce(head), key) != 0:
        return None
    return head + out.raw[:n.value]


def datagram(kind, guid, sender, seq, payload=b""):
    return b"KDP2" + bytes([kind, 0, 0, 0]) + guid + struct.pack("<IQ", sender, seq) + payload


def framed(rec):
    if len(rec) <= 255:
        return bytes([len(rec)]) + rec
    return b"\0" + struct.pack("<H", len(rec)) + rec


def entry(pid, port, order, host, key, name):
    return struct.pack("<IHIB", pid, port, order, host) + key + bytes([len(name)]) + name


def parse_roster(data, at, count):
    out = []
    for _ in range(count):
        pid, port, _order, host = struct.unpack_from("<IHIB", data, at)
        at += 11
        key = data[at:at + 32]
        at += 32
        n = data[at]
        name = data[at + 1:at + 1 + n]
        at += 1 + n
        out.append((pid, port, host, key, name))
    return out


def nonce():
    return os.urandom(16)


class Player:
    """Another player as a peer knows it: port, name, host flag, public key,
    the pair's keys, our count of datagrams sealed for it."""

    def __init__(self, port, name, host, key, keys):
        self.port, self.name, self.host, self.key = port, name, host, key
        self.rx, self.tx = keys
        self.sent = 0
        self.top = 0


class Peer:
    """A player that joins through the stand-in's own handshake (with the
    session's password, when given)."""

    def __init__(self, first, last, password=None):
        self.first, self.last = first, last
        self.s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.s.bind(("127.0.0.1", 0))
        self.s.settimeout(0.05)
        self.port = self.s.getsockname()[1]
        self.session = self.host_port = self.me = None
        self.cookie = bytes(16)
        self.password = password
        self.flags = 0  # the session's, as its answer said
        self.mix = None
        self.pk, self.sk = keypair()
        self.host_keys = self.host_pk = None
        self.answers = []  # every answer to our joins as it came: (host's key, datagram)
        self.unopened = 0  # answers from the host's port our keys did not open
        self.players = {}  # id -> Player
        self.message = 0

    def recv_raw(self):
        try:
            data, src = self.s.recvfrom(70000)
        except socket.timeout:
            return None, None
        if data[:4] != b"KDP2" or len(data) < HEADER:
            return None, None
        return data, src

    def recv(self):
        """The next datagram, sealed ones opened (None for one that does
        not open: not ours). An answer to our join opens under our pair
        with the host's key that heads it."""
        data, src = self.recv_raw()
        if not data or data[4] not in SEALED:
            return data, src
        if data[4] == ADD_REPLY and src[1] == self.host_port and len(data) > HEADER + 32:
            host_pk = data[HEADER:HEADER + 32]
            keys = pair_keys(self.pk, self.sk, host_pk, self.mix)
            plain = open_sealed(data, keys[0]) if keys else None
            if plain is None:
                self.unopened += 1
                return None, None
            self.answers.append((host_pk, data))
            return plain, src
        sender = struct.unpack_from("<I", data, 24)[0]
        p = self.players.get(sender)
        if p and p.port == src[1]:
            return open_sealed(data, p.rx), src
        return None, None

    def find(self, seconds=10):
        end = time.time() + seconds
        while self.session is None and time.time() < end:
            ask = nonce()
            for p in range(self.first, self.last + 1):
                self.s.sendto(datagram(ENUM_REQ, APP, 0, 0, ask + bytes(PAD)), ("127.0.0.1", p))
            until = time.time() + 0.5
            while time.time() < until:
                data, src = self.recv()
                if data and data[4] == ENUM_REPLY and data[HEADER:HEADER + 16] == ask:
                    self.session, self.host_port = data[8:24], src[1]
                    self.cookie = data[HEADER + 16:HEADER + 32]
                    self.flags = struct.unpack_from("<I", data, HEADER + 56)[0]
                    break
        if self.session is not None and self.password:
            self.mix = password_key(self.password, self.session)
        return self.session is not None

    def ask(self, kind, payload_of, answer_kinds, seconds):
        """Sends a request (payload_of(nonce, cookie)) until its first
        answer of answer_kinds comes; a fresh cookie is taken and asked
        with again. The answer as opened, or None."""
        end = time.time() + seconds
        while time.time() < end:
            ask = nonce()
            again = 0.0
            fresh = None
            while time.time() < end and fresh is None:
                if time.time() >= again:
                    self.s.sendto(datagram(kind, self.session, 0, 0, payload_of(ask, self.cookie)),
                                  ("127.0.0.1", self.host_port))
                    again = time.time() + 0.25
                data, src = self.recv()
                if not data or src[1] != self.host_port:
                    continue
                if data[4] == COOKIE_REPLY and data[HEADER:HEADER + 16] == ask:
                    fresh = data[HEADER + 16:HEADER + 32]
                elif data[4] in answer_kinds:
                    at = HEADER + (36 if data[4] == ADD_REPLY else 0)
                    if data[at:at + 16] == ask:
                        return data
            if fresh is None:
                return None
            self.cookie = fresh
        return None

    def join(self, seconds=5):
        """JOIN_REQ: the session's answer and a cookie for this port. The
        result code, or None without an answer."""
        data = self.ask(JOIN_REQ, lambda ask, cookie: ask + cookie + bytes(PAD), (JOIN_REPLY,), seconds)
        if data is None:
            return None
        self.cookie = data[HEADER + 16:HEADER + 32]
        return struct.unpack_from("<I", data, HEADER + 32)[0]

    def add_request_bytes(self, ask, cookie, name, key=None):
        body = ask + cookie + (key or self.pk) + bytes([len(name)]) + name
        return body + bytes(ADD_REQ_SIZE - HEADER - len(body))

    def add_request(self, name, confirm=True, seconds=5, cookie=None, before_ask=None):
        """JOIN_REQ, then ADD_REQ; with confirm the first sealed ping keeps
        the slot. Returns the result code (0 on success) or None without an
        answer (INVALIDPASSWORD when only answers our keys do not open
        came). before_ask(nonce) runs before each ADD_REQ goes."""
        if self.flags & PASSWORDREQUIRED and not self.password:
            return INVALIDPASSWORD
        if cookie is None:
            got = self.join(seconds)
            if got is None or got != 0:
                return got
        else:
            self.cookie = cookie
        self.unopened = 0
        def payload(ask, cookie):
            if before_ask:
                before_ask(ask)
            return self.add_request_bytes(ask, cookie, name)
        data = self.ask(ADD_REQ, payload, (ADD_REPLY,), seconds)
        if data is None:
            return INVALIDPASSWORD if self.unopened else None
        self.host_pk = data[HEADER:HEADER + 32]
        self.host_keys = pair_keys(self.pk, self.sk, self.host_pk, self.mix)
        result = struct.unpack_from("<I", data, HEADER + 32)[0]
        if result != 0:
            return result
        self.me = new_id = struct.unpack_from("<I", data, HEADER + 52)[0]
        host_seq = struct.unpack_from("<Q", data, 28)[0]
        for pid, port, host, key, pname in parse_roster(data, HEADER + 57, data[HEADER + 56]):
            if pid == new_id:
                continue
            keys = self.host_keys if host else pair_keys(self.pk, self.sk, key, self.mix)
            if keys:
                self.players[pid] = Player(port, pname, host, key, keys)
                if host:
                    self.players[pid].top = host_seq
        if confirm:
            self.ping_all()
        return 0

    def host_id(self):
        for pid, p in self.players.items():
            if p.host:
                return pid
        return None

    def absorb(self, data):
        """Learns players the host adds (data as opened)."""
        if data and data[4] == ADD:
            for pid, port, host, key, pname in parse_roster(data, HEADER, 1):
                keys = pair_keys(self.pk, self.sk, key, self.mix)
                if keys:
                    self.players[pid] = Player(port, pname, host, key, keys)

    def sealed_to(self, pid, kind, payload=b"", seq=None):
        """A datagram to a player sealed under the pair's key, with our next
        sequence number for it (or seq)."""
        p = self.players[pid]
        if seq is None:
            p.sent += 1
            seq = p.sent
        return seal(datagram(kind, self.session, self.me, seq, payload), p.tx)

    def send_all(self, kind, payload=b""):
        if kind == DATA:
            self.message += 1
            payload = struct.pack("<I", self.message) + payload
        for pid, p in list(self.players.items()):
            self.s.sendto(self.sealed_to(pid, kind, payload), ("127.0.0.1", p.port))

    def send_to(self, pid, kind, payload=b""):
        if kind == DATA:
            self.message += 1
            payload = struct.pack("<I", self.message) + payload
        self.s.sendto(self.sealed_to(pid, kind, payload), ("127.0.0.1", self.players[pid].port))

    def ping_all(self):
        self.send_all(PING)
