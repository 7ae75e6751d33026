#!/usr/bin/env python3
"""Makes the tunnel's course table (game/levels/tunnel/tun_course.cpp).

The course is laid feature by feature: each feature (a door, a fan, a
crusher, a small-tunnel run ...) wants to begin near a z of its own, and
plain tunnel fills the way to it. Bend pairs keep the heading within a
quarter turn of straight ahead and steer x back toward the end room's
entry. Zero-length dressing kinds bring the sequence to its exact length.
The result is written once and committed; a test checks its properties.

usage: make_tunnel_course.py OUT.cpp
"""
import math
import re
import sys

HERE = __file__.rsplit('/', 1)[0]
KINDS_H = HERE + '/../../game/levels/tunnel/tun_kinds.h'

COUNT = 559
START = (40951.0, 1474.0, -66202.0)
END_Z = -1273070.0
END_X = 46200.0
PREFIX = [37, 2, 26, 4, 0, 4, 26, 5, 5, 3, 12, 13, 32]
SECTIONS = [0, 10, 29, 84, 111, 164, 223, 299, 340, 367, 398, 429, 460, 488, 518, 558]


def read_kinds():
    text = open(KINDS_H).read()
    body = text[text.index('TunnelKinds[TUNNEL_KINDS] = {'):]
    rows = re.findall(r'\{"(\w+)",\s*([-\w.]+),\s*([\d.]+)f?\}', body)
    kinds = []
    for name, turn, length in rows:
        t = {'0': 0.0, '-TUNNEL_BEND': -0.392699, 'TUNNEL_BEND': 0.392699}[turn]
        kinds.append((name, t, float(length)))
    assert len(kinds) == 69, len(kinds)
    return kinds


KINDS = read_kinds()


class Course:
    def __init__(self):
        self.seq = []
        self.x, self.z, self.h = START[0], START[2], 0.0

    def add(self, k):
        # the step out of a segment uses its own kind, as the builder does
        _, turn, length = KINDS[k]
        self.seq.append(k)
        self.h += turn
        self.x -= math.sin(self.h) * length
        self.z -= math.cos(self.h) * length
        self.h += turn

    def extend(self, ks):
        for k in ks:
            self.add(k)


# Features by the z near which they begin (the course runs toward -z).
# Each small-tunnel run is TSMLSRT, its body and TSMLEND; the bodies
# share out the 233 TSML segments.
def small_run(body):
    return [10] + body + [9]


FEATURES = [
    (-104000, [31]),                          # the flood's water
    (-112000, small_run([6, 6, 53, 6, 6])),   # sprays in the flooded stretch
    (-125000, [32, 36, 25]),                  # a door and the gears
    (-140000, small_run([6, 7, 6, 8, 6])),
    (-160000, [41, 46, 0, 47]),               # the first can gun, hills
    (-190000, small_run([6, 42, 6, 6])),      # a fan
    (-205000, [11, 44, 45]),                  # rocks, a bar
    (-225000, [67, 1, 1, 68]),                # the rolling rocks' stretch
    (-245000, small_run([6, 29, 6, 6])),
    (-262000, [32, 2, 35]),
    (-275000, small_run([6, 43, 6, 19, 6])),
    (-292000, [49]),                          # the warehouse
    (-335000, small_run([50, 6, 6, 51])),
    (-350000, [15, 24, 3]),                   # a crusher room
    (-372000, small_run([6, 20, 6, 21, 6])),
    (-390000, [16, 18, 16]),                  # gas tanks
    (-410000, small_run([6, 22, 6, 55, 6])),
    (-430000, [27, 28, 17]),
    (-450000, small_run([6, 57, 6, 58, 6])),
    (-470000, [38, 39, 40, 66]),              # pits and the pipe
    (-490000, small_run([6, 60, 6, 61])),     # over the magma
    (-505000, [41, 46, 3, 47]),
    (-525000, small_run([6, 62, 6, 63, 6])),
    (-545000, [32, 3, 3]),
    (-565000, small_run([6, 64, 6, 56, 6])),
    (-590000, [48, 65, 1]),                   # the second crusher
    (-610000, small_run([33, 6, 34, 6])),
    (-640000, [2, 2]),
    (-660000, small_run([6, 42, 6, 6])),
    (-690000, [54, 32]),
    (-710000, small_run([6, 7, 6, 8, 6])),
    (-740000, [46, 0, 47, 43]),
    (-770000, [6, 6, 6, 6]),
    (-800000, [24, 15, 1]),
    (-830000, small_run([6, 55, 6, 6])),
    (-860000, [41, 32, 2]),                   # the last can gun
    (-890000, small_run([6, 6, 6, 6])),
    (-930000, [46, 3, 45]),
    (-960000, small_run([6, 29, 6, 6])),
    (-1000000, [48, 65, 0]),
    (-1040000, [6, 6, 6, 6]),
    (-1080000, [2, 35]),
    (-1120000, small_run([6, 6, 6, 6])),
    (-1160000, [11, 44, 1]),
    (-1200000, [6, 6, 6, 6]),
    (-1240000, small_run([6, 6, 6])),
]
# Zero-length dressing that pads the count (turned, lit and marked small
# tunnel pieces).
PADS = [19, 20, 21, 22, 57, 58, 60, 61, 62, 63, 64]


def steer(c, target_x):
    """A right/left (or left/right) bend pair with diagonal tunnel between,
    moving x toward target_x by about the error."""
    err = target_x - c.x
    if abs(err) < 2500:
        return
    n = max(0, min(6, int(round((abs(err) - 2221) / 2320))))
    first, second = (4, 5) if err > 0 else (5, 4)
    c.add(first)
    c.extend([0] * n)
    c.add(second)


def build():
    c = Course()
    c.extend(PREFIX)
    for i, (z, ks) in enumerate(FEATURES):
        while c.z - 3281 > z:
            if c.z < -300000 and len(c.seq) % 40 == 0 and abs(END_X - c.x) >= 2500:
                steer(c, END_X)
            else:
                c.add(1 + len(c.seq) % 3)   # TUNL2 .. TUNL4
        c.extend(ks)
    while c.z - 3281 > END_Z:
        c.add(6 if len(c.seq) % 2 else 0)
    steer(c, END_X)
    return c


def finish(c):
    # Bring the TSML count to 233 by turning plain tunnel into small
    # tunnel (same length), then pad with zero-length dressing.
    seq = c.seq
    tsml = seq.count(6)
    i = len(PREFIX)
    while tsml < 233:
        if seq[i] in (0, 1, 2, 3) and i > 60:
            seq[i] = 6
            tsml += 1
        i += 1
    while tsml > 233:
        i = len(seq) - 1
        while seq[i] != 6:
            i -= 1
        seq[i] = 1
        tsml -= 1
    pads = COUNT - len(seq)
    assert pads >= 0, ('too long', len(seq))
    out = []
    step = len(seq) / (pads + 1) if pads else 0
    p = 0
    for i, k in enumerate(seq):
        out.append(k)
        while p < pads and i >= len(PREFIX) and i >= (p + 1) * step:
            out.append(PADS[p % len(PADS)])
            p += 1
    while p < pads:
        out.insert(-1, PADS[p % len(PADS)])
        p += 1
    return out


def poses(seq):
    c = Course()
    result = []
    for k in seq:
        result.append((c.x, START[1], c.z, c.h))
        c.add(k)
    return result, (c.x, c.z)


def main():
    c = build()
    seq = finish(c)
    assert len(seq) == COUNT
    assert seq[:len(PREFIX)] == PREFIX
    ps, end = poses(seq)
    counts = {k: seq.count(k) for k in set(seq)}
    print('end', end, 'count', len(seq), 'TSML', counts.get(6), 'SRT', counts.get(10),
          'END', counts.get(9), 'fans', sum(counts.get(k, 0) for k in (42, 43, 55, 56)),
          'hills', counts.get(46, 0) + counts.get(47, 0), 'doors', counts.get(32),
          'cans', counts.get(41), 'kinds', len(counts), file=sys.stderr)
    zs = [ps[s][2] for s in SECTIONS]
    assert all(a > b for a, b in zip(zs, zs[1:])), zs
    # The doppler points: the three first, then evenly down to the end.
    dop = [-88420, -95672, -103088]
    for i in range(1, 115):
        dop.append(round(-103088 + (-1272592 + 103088) * i / 114))
    # The time pickups: the first two fixed, the rest along the course on
    # the segments' axes above the floor, the last six in the end room.
    times = [(56540, 162, -93053, 30)]
    for i in range(44):
        s = 20 + i * 12
        x, y, z, _ = ps[s]
        times.append((round(x), 900, round(z), 30 if len(times) == 6 else 15))
    for i in range(6):
        a = 2 * math.pi * i / 6
        times.append((round(46400 + 900 * math.cos(a)), 900,
                      round(-1271003 - (1279599 - 1271003) * i / 5), 15))
    with open(sys.argv[1], 'w') as f:
        f.write('// Generated by tools/tunnel_course/make_tunnel_course.py; do not edit.\n')
        f.write('// The tunnel\'s course: the segment kinds in track order (ended by -1),\n')
        f.write('// the doppler points (ended by -1) and the time pickups.\n\n')
        f.write('#include "tun_local.h"\n\n')
        f.write('const signed char TunnelSequence[TUNNEL_SEGMENTS + 1] = {\n')
        for i in range(0, len(seq), 20):
            f.write('    ' + ', '.join(str(k) for k in seq[i:i + 20]) + ',\n')
        f.write('    -1};\n\n')
        f.write('const float DopplerPoints[TUNNEL_DOPPLER_POINTS + 1] = {\n')
        for i in range(0, len(dop), 8):
            f.write('    ' + ', '.join('%d' % v for v in dop[i:i + 8]) + ',\n')
        f.write('    -1};\n\n')
        f.write('const TunnelTimePickup TunnelTimePickups[TUNNEL_TIME_PICKUPS] = {\n')
        for x, y, z, v in times:
            f.write('    {{%d, %d, %d}, %d},\n' % (x, y, z, v))
        f.write('};\n')


main()
