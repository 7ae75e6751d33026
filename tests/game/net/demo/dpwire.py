"""The DirectPlay stand-in's datagrams as a Python peer speaks them.

Datagram: "KDP2", kind, 3 zero bytes, 16-byte session id, sender id (u32),
sequence (u64), payload. Kinds: 1 ENUM_REQ, 2 ENUM_REPLY, 3 JOIN_REQ,
4 JOIN_REPLY, 5 ADD_REQ, 6 ADD_REPLY, 7 ADD, 8 DATA, 9 PING, 10 LEAVE.
  ENUM_REQ   nonce(16), 160 zero bytes
  ENUM_REPLY nonce, cookie(16), session info
  JOIN_REQ   nonce, cookie, 160 zero bytes
  JOIN_REPLY nonce, cookie, result (u32), the host's public key (32), info
  ADD_REQ    nonce, cookie, the joiner's public key, name
  ADD_REPLY  result, nonce, new id, count, roster entries   (sealed)
  ADD        one roster entry                                (sealed)
  DATA       message number (u32), the game's message       (sealed)
  PING, LEAVE no payload                                     (sealed)
A roster entry: id (u32), port (u16), order (u32), host flag, public key
(32), name (length byte and bytes). A sealed datagram's payload is
XChaCha20-Poly1305 under the key of the sender's direction of the pair (the
X25519 key exchange of libsodium's crypto_kx, the smaller public key on the
client's side), the 36-byte header as associated data, the sequence (the
sender's count for the pair) as the nonce, and the 16-byte tag after it.
libsodium is reached through ctypes.
"""
import ctypes
import ctypes.util
import os
import socket
import struct
import time

APP = struct.pack("<IHH", 0x761FC481, 0xBD03, 0x11D1) + bytes([0x97, 0xA0, 0x44, 0x45, 0x53, 0x54, 0, 0])
HEADER = 36
PAD = 160
ENUM_REQ, ENUM_REPLY, JOIN_REQ, JOIN_REPLY, ADD_REQ, ADD_REPLY, ADD, DATA, PING, LEAVE = range(1, 11)
SEALED = (ADD_REPLY, ADD, DATA, PING, LEAVE)

_na = ctypes.CDLL(ctypes.util.find_library("sodium") or "libsodium.so.23")
if _na.sodium_init() < 0:
    raise SystemExit("libsodium does not start")
_ull = ctypes.c_ulonglong


def keypair():
    pk, sk = ctypes.create_string_buffer(32), ctypes.create_string_buffer(32)
    _na.crypto_kx_keypair(pk, sk)
    return pk.raw, sk.raw


def pair_keys(pk, sk, other):
    """(rx, tx) of our pair with the holder of other, or None."""
    if pk == other:
        return None
    rx, tx = ctypes.create_string_buffer(32), ctypes.create_string_buffer(32)
    # The smaller public key (as a little-endian number) is the client.
    client = int.from_bytes(pk, "little") < int.from_bytes(other, "little")
    fn = _na.crypto_kx_client_session_keys if client else _na.crypto_kx_server_session_keys
    if fn(rx, tx, pk, sk, other) != 0:
        return None
    return rx.raw, tx.raw


def _nonce(header):
    return header[28:36] + bytes(16)


def seal(plain, key):
    """Seals a datagram written in the clear (its sequence is the nonce)."""
    head, body = plain[:HEADER], plain[HEADER:]
    out = ctypes.create_string_buffer(len(body) + 16)
    n = _ull(0)
    _na.crypto_aead_xchacha20poly1305_ietf_encrypt(out, ctypes.byref(n), body, _ull(len(body)), head,
                                                   _ull(HEADER), None, _nonce(head), key)
    return head + out.raw[:n.value]


def open_sealed(data, key):
    """The datagram in the clear, or None when it does not open."""
    if len(data) < HEADER + 16:
        return None
    head, body = data[:HEADER], data[HEADER:]
    out = ctypes.create_string_buffer(len(body))
    n = _ull(0)
    if _na.crypto_aead_xchacha20poly1305_ietf_decrypt(out, ctypes.byref(n), None, body, _ull(len(body)), head,
                                                      _ull(HEADER), _nonce(head), key) != 0:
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
    """A player that joins through the stand-in's own handshake."""

    def __init__(self, first, last):
        self.first, self.last = first, last
        self.s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.s.bind(("127.0.0.1", 0))
        self.s.settimeout(0.05)
        self.port = self.s.getsockname()[1]
        self.session = self.host_port = self.me = None
        self.cookie = bytes(16)
        self.pk, self.sk = keypair()
        self.host_keys = None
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
        not open: not ours)."""
        data, src = self.recv_raw()
        if not data or data[4] not in SEALED:
            return data, src
        sender = struct.unpack_from("<I", data, 24)[0]
        p = self.players.get(sender)
        if p and p.port == src[1]:
            return open_sealed(data, p.rx), src
        if data[4] == ADD_REPLY and self.host_keys and src[1] == self.host_port:
            return open_sealed(data, self.host_keys[0]), src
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
                    break
        return self.session is not None

    def join(self, seconds=5):
        """JOIN_REQ: the host's key and a cookie for this port."""
        ask = nonce()
        self.s.sendto(datagram(JOIN_REQ, self.session, 0, 0, ask + self.cookie + bytes(PAD)),
                      ("127.0.0.1", self.host_port))
        end = time.time() + seconds
        while time.time() < end:
            data, src = self.recv()
            if data and data[4] == JOIN_REPLY and data[HEADER:HEADER + 16] == ask and src[1] == self.host_port:
                self.cookie = data[HEADER + 16:HEADER + 32]
                result = struct.unpack_from("<I", data, HEADER + 32)[0]
                host_pk = data[HEADER + 36:HEADER + 68]
                self.host_pk = host_pk
                self.host_keys = pair_keys(self.pk, self.sk, host_pk)
                return result
        return None

    def add_request(self, name, confirm=True, seconds=5, cookie=None):
        """JOIN_REQ, then ADD_REQ; with confirm the first sealed ping keeps
        the slot. Returns the result code (0 on success) or None without an
        answer."""
        if cookie is None:
            got = self.join(seconds)
            if got is None or got != 0:
                return got
        else:
            self.cookie = cookie
        ask = nonce()
        self.s.sendto(datagram(ADD_REQ, self.session, 0, 0, ask + self.cookie + self.pk + bytes([len(name)]) + name),
                      ("127.0.0.1", self.host_port))
        if self.host_keys is None:
            return None
        end = time.time() + seconds
        while time.time() < end:
            data, src = self.recv()
            if not data or data[4] != ADD_REPLY:
                continue
            result = struct.unpack_from("<I", data, HEADER)[0]
            if data[HEADER + 4:HEADER + 20] != ask:
                continue
            if result != 0:
                return result
            self.me = new_id = struct.unpack_from("<I", data, HEADER + 20)[0]
            host_seq = struct.unpack_from("<Q", data, 28)[0]
            for pid, port, host, key, pname in parse_roster(data, HEADER + 25, data[HEADER + 24]):
                if pid == new_id:
                    continue
                keys = self.host_keys if host else pair_keys(self.pk, self.sk, key)
                if keys:
                    self.players[pid] = Player(port, pname, host, key, keys)
                    if host:
                        self.players[pid].top = host_seq
            if confirm:
                self.ping_all()
            return 0
        return None

    def host_id(self):
        for pid, p in self.players.items():
            if p.host:
                return pid
        return None

    def absorb(self, data):
        """Learns players the host adds (data as opened)."""
        if data and data[4] == ADD:
            for pid, port, host, key, pname in parse_roster(data, HEADER, 1):
                keys = pair_keys(self.pk, self.sk, key)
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
