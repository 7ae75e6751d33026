"""The DirectPlay stand-in's datagrams as a Python peer speaks them.

Datagram: "KDP1", kind, 3 zero bytes, 16-byte session id, sender id (u32),
sequence (u32), token (u32), payload. Kinds: 1 ENUM_REQ, 2 ENUM_REPLY,
3 JOIN_REQ, 4 JOIN_REPLY, 5 ADD_REQ, 6 ADD_REPLY, 7 ADD, 8 DATA, 9 PING,
10 LEAVE. A roster entry: id (u32), port (u16), order (u32), host flag,
token (u32), name (length byte and bytes). ENUM_REQ and JOIN_REQ carry a
nonce in their sequence number that the reply gives back; every datagram
after the join carries the token of its pair of players.
"""
import os
import socket
import struct
import time

APP = struct.pack("<IHH", 0x761FC481, 0xBD03, 0x11D1) + bytes([0x97, 0xA0, 0x44, 0x45, 0x53, 0x54, 0, 0])
HEADER = 36
ENUM_REQ, ENUM_REPLY, JOIN_REQ, JOIN_REPLY, ADD_REQ, ADD_REPLY, ADD, DATA, PING, LEAVE = range(1, 11)


def datagram(kind, guid, sender, seq, token=0, payload=b""):
    return b"KDP1" + bytes([kind, 0, 0, 0]) + guid + struct.pack("<III", sender, seq, token) + payload


def framed(rec):
    if len(rec) <= 255:
        return bytes([len(rec)]) + rec
    return b"\0" + struct.pack("<H", len(rec)) + rec


def entry(pid, port, order, host, token, name):
    return struct.pack("<IHIBI", pid, port, order, host, token) + bytes([len(name)]) + name


def parse_roster(data, at, count):
    out = []
    for _ in range(count):
        pid, port, _order, host, token = struct.unpack_from("<IHIBI", data, at)
        at += 15
        n = data[at]
        name = data[at + 1:at + 1 + n]
        at += 1 + n
        out.append((pid, port, host, token, name))
    return out


def nonce():
    while True:
        v = struct.unpack("<I", os.urandom(4))[0]
        if v:
            return v


class Peer:
    """A player that joins through the stand-in's own handshake."""

    def __init__(self, first, last):
        self.first, self.last = first, last
        self.s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.s.bind(("127.0.0.1", 0))
        self.s.settimeout(0.05)
        self.port = self.s.getsockname()[1]
        self.session = self.host_port = self.me = None
        self.players = {}  # id -> (port, token, name, host)
        self.seq = 0

    def recv(self):
        try:
            data, src = self.s.recvfrom(70000)
        except socket.timeout:
            return None, None
        if data[:4] != b"KDP1" or len(data) < HEADER:
            return None, None
        return data, src

    def find(self, seconds=10):
        end = time.time() + seconds
        while self.session is None and time.time() < end:
            ask = nonce()
            for p in range(self.first, self.last + 1):
                self.s.sendto(datagram(ENUM_REQ, APP, 0, ask), ("127.0.0.1", p))
            until = time.time() + 0.5
            while time.time() < until:
                data, src = self.recv()
                if data and data[4] == ENUM_REPLY and struct.unpack_from("<I", data, 28)[0] == ask:
                    self.session, self.host_port = data[8:24], src[1]
                    break
        return self.session is not None

    def add_request(self, name, confirm=True, seconds=5):
        """ADD_REQ; with confirm the first ping with the token keeps the slot.
        Returns the result code (0 on success) or None without an answer."""
        ask = nonce()
        self.s.sendto(datagram(ADD_REQ, self.session, 0, 0, 0, struct.pack("<I", ask) + bytes([len(name)]) + name),
                      ("127.0.0.1", self.host_port))
        end = time.time() + seconds
        while time.time() < end:
            data, src = self.recv()
            if not data or data[4] != ADD_REPLY:
                continue
            result, got, new_id = struct.unpack_from("<III", data, HEADER)
            if got != ask:
                continue
            if result != 0:
                return result
            self.me = new_id
            for pid, port, host, token, pname in parse_roster(data, HEADER + 13, data[HEADER + 12]):
                if pid != new_id:
                    self.players[pid] = (port, token, pname, host)
            if confirm:
                self.ping_all()
            return 0
        return None

    def host_id(self):
        for pid, (_port, _token, _name, host) in self.players.items():
            if host:
                return pid
        return None

    def absorb(self, data):
        """Learns players the host adds."""
        if data and data[4] == ADD:
            for pid, port, host, token, pname in parse_roster(data, HEADER, 1):
                self.players[pid] = (port, token, pname, host)

    def send_all(self, kind, payload=b"", seq=None):
        if seq is None:
            self.seq += 1
            seq = self.seq
        for pid, (port, token, _name, _host) in list(self.players.items()):
            self.s.sendto(datagram(kind, self.session, self.me, seq, token, payload), ("127.0.0.1", port))

    def send_to(self, pid, kind, payload=b""):
        self.seq += 1
        port, token, _name, _host = self.players[pid]
        self.s.sendto(datagram(kind, self.session, self.me, self.seq, token, payload), ("127.0.0.1", port))

    def ping_all(self):
        self.send_all(PING, seq=0)
