#!/usr/bin/env python3
"""Makes the tunnel's course table (game/levels/tunnel/tun_course.cpp).

The course is laid toward the places the level puts its guns, Korvates,
cans, pipe, incinerator triggers, boost pads and event points, in their
order: between two places plain tunnel (or the stretch's features: doors,
fans, crushers, small-tunnel runs ...) runs straight while the next place
lies within a sixteenth turn ahead, and a bend turns toward it otherwise;
where a machine wants an exact line (the warehouse, the pipe, the U of
the event points) the stretch is laid to its x or z and turned by whole
bends. The stretch of the cans and the warehouse is the low tunnel (its
own kinds, below the common floor). Zero-length dressing brings the
visibility sections' segments to where the level's table wants them and
the sequence to its exact length. Each boost pad's place gets the
zero-length kind whose model carries the pad's plate, and the stretches
from an entry pad to its exit pad run without a bend, so that a boosting
vehicle crosses them. The result is written once and
committed; tests check its properties and that every unit stands in the
tube.

usage: make_tunnel_course.py OUT.cpp
"""
import math
import re
import sys

HERE = __file__.rsplit('/', 1)[0]
KINDS_H = HERE + '/../../game/levels/tunnel/tun_kinds.h'

COUNT = 559
DEBUG = False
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


# The centre line runs OFFSET to the right of the segments' origins (the
# bends' lengths are chords of their left-hand line).
OFFSET = 3133.0


def centre(c):
    return (c.x + OFFSET * math.cos(c.h), c.z - OFFSET * math.sin(c.h))


def small_run(body):
    """A small-tunnel run: TSMLSRT, its body and TSMLEND."""
    return [10] + body + [9]


# Zero-length dressing that brings a stretch to the segment index the
# level's visibility sections want there (turned, lit and marked small
# tunnel pieces).
PADS = [19, 20, 21, 22, 57, 58, 60, 61, 62, 63, 64]
FILLER = (1, 2, 3)   # TUNL2 .. TUNL4


# The kinds a stretch is laid with: its plain piece and its right and left
# bends. The low tunnel (TDWNBIT, TDWNR, TDWNL) runs below the common floor.
MODES = {'wide': ((1, 2, 3), 4, 5), 'small': ((6,), 7, 8), 'low': ((25,), 27, 28),
         'deep': ((16,), 7, 8)}
# The kinds whose floor lies below the common one: the low tunnel, its
# ramps (TROCK down, TDWNEND up), the cans, the warehouse and its ways.
LOW = {11, 17, 25, 27, 28, 41, 49, 50, 51}
# The deep tunnel of the event points, far below the common floor: its
# plain piece (GAST), bends (TSMLR, TSMLL), gas tank and lava pit, and its
# ramps (TSMLOPEN down, TSMLEND2 up).
DEEP = {7, 8, 16, 18, 38, 39, 40, 54, 33}


class Builder(Course):
    """Lays the course toward the places the level puts its units, event
    points, pads and machines: between them plain tunnel (or the stretch's
    features) is laid straight while the next place lies within a sixteenth
    turn of the heading, and a bend turns toward it otherwise."""

    def __init__(self):
        super().__init__()
        self.pad = 0
        self.pending = []
        self.mode = 'wide'

    def length(self, ks):
        return sum(KINDS[k][2] for k in ks)

    def plain(self):
        kinds = MODES[self.mode][0]
        self.add(kinds[len(self.seq) % len(kinds)])

    def bend(self, right):
        self.add(MODES[self.mode][1 if right else 2])

    def goto(self, tx, tz, features=(), near=1500.0):
        """Steer toward (tx, tz); the features are laid, whole, on the way
        while they fit before it. Ends with the place just ahead."""
        queue = self.pending + list(features)
        while True:
            cx, cz = centre(self)
            dx, dz = tx - cx, tz - cz
            fwd = (-math.sin(self.h), -math.cos(self.h))
            right = (math.cos(self.h), -math.sin(self.h))
            f = dx * fwd[0] + dz * fwd[1]
            l = dx * right[0] + dz * right[1]
            if f < near:
                break
            a = math.atan2(l, f)
            if abs(a) > math.pi / 8 and f > 2200:
                self.bend(a > 0)
                continue
            fits = [i for i, ks in enumerate(queue) if self.length(ks) < f - near - 1000]
            if fits:
                self.extend(queue.pop(fits[0]))
                continue
            self.plain()
        self.pending = queue  # what did not fit goes on to the next stretch
        if DEBUG:
            print('goto', tx, tz, 'at', round(cx), round(cz), 'seg', len(self.seq), 'lateral', round(l),
                  'left', queue, file=sys.stderr)

    def straight_to(self, axis, value):
        """Plain pieces while they bring the centre's x (axis 0) or z
        (axis 1) nearer to value."""
        while True:
            before = abs(centre(self)[axis] - value)
            trial = Course()
            trial.x, trial.z, trial.h = self.x, self.z, self.h
            trial.add(MODES[self.mode][0][0])
            if abs(centre(trial)[axis] - value) >= before:
                return
            self.plain()

    def turn_to(self, heading):
        """Bends until the heading is the given one (a multiple of pi/4)."""
        while abs(self.h - heading) > 0.1:
            self.bend(heading < self.h)

    def index(self, n, since):
        """Brings the course to segment index n with dressing spread over
        the straight pieces of the common floor from index `since` on (a
        visibility section must end where the level's table says)."""
        assert not self.pending, ('features left at index', n, self.pending)
        need = n - len(self.seq)
        assert need >= 0, ('past index', n, len(self.seq))
        slots = [i for i in range(since, len(self.seq))
                 if KINDS[self.seq[i]][1] == 0 and KINDS[self.seq[i]][2] > 0 and self.seq[i] not in LOW | DEEP]
        assert len(slots) >= 1 or need == 0
        at = {}
        for p in range(need):
            s = slots[p * len(slots) // need]
            at.setdefault(s, []).append(PADS[self.pad % len(PADS)])
            self.pad += 1
        self.seq = [k for i, k0 in enumerate(self.seq) for k in at.get(i, []) + [k0]]

    def expect(self, n, done):
        """Segment n must lie where done(centre x, centre z) holds."""
        c = Course()
        c.extend(self.seq[:n])
        assert done(*centre(c)), ('segment', n, 'at', centre(c))


QUARTER = math.pi / 2
EAST, SOUTH, WEST, NORTH = -QUARTER, 0.0, QUARTER, math.pi


def build():
    c = Builder()
    c.extend(PREFIX)
    # Out of the laser pickup's pit to the flood's water, then east past
    # the first incinerator's trigger and the third spotlight.
    c.goto(58500, -101500)
    c.extend([31])                                 # the flood's water
    c.goto(68041, -114468)
    c.goto(75000, -122000)
    # South-west through the flooded stretch: its sprays, a door and the
    # gears, a crusher room and a fan.
    c.goto(62500, -180000, [small_run([6, 6, 53, 6, 6]), [32, 36, 2], [15, 24, 3],
                            small_run([6, 42, 6, 6])])
    c.turn_to(SOUTH)
    c.straight_to(1, -183900)
    # Down the rocks to the low tunnel, past the first can and a laser gun
    # south-west onto the warehouse's line.
    c.mode = 'low'
    c.extend([11, 41])                             # the ramp, the first can
    c.turn_to(WEST / 2)
    c.straight_to(0, 51300 + 1110)
    c.turn_to(SOUTH)
    c.straight_to(1, -201000)
    # The second can, the way into the warehouse (its crane, the rolling
    # rocks), the way out past the Korvates, the guns and the hanging gun.
    c.extend([41, 50, 49, 51])
    c.straight_to(1, -273600)
    c.turn_to(EAST)
    c.extend([41, 66, 25])                         # the last can, the pipe
    c.straight_to(0, 67000)
    c.extend([17])                                 # up to the common floor
    c.mode = 'wide'
    c.index(105, 40)
    c.straight_to(0, 82868 - 3791)
    c.turn_to(SOUTH)                               # south past the first pad
    c.goto(82868, -324379, [small_run([6, 4, 6, 5, 6]), [46, 0, 47], small_run([6, 6, 6])])
    c.goto(82868, -480000, [small_run([6, 22, 6, 55, 6]), [32, 2, 35],
                            small_run([6, 57, 6, 58, 6]), [44, 45], [2, 35],
                            small_run([6, 29, 6, 6]), [67, 1, 1, 68], small_run([6, 43, 6, 19, 6])])
    c.goto(82868, -494000)
    c.index(223, 160)
    # The U of the event points: down the east side and round to the
    # north, west, north again, and west over the lava; then south to the
    # second pad.
    c.straight_to(1, -509000)
    c.extend([54])                                 # down to the deep tunnel
    c.mode = 'deep'
    c.straight_to(1, -541300 + 3791)
    c.turn_to(NORTH)
    c.extend([18])                                 # a gas tank
    c.straight_to(1, -522000 - 3791)
    c.turn_to(WEST)
    c.straight_to(0, 57000 + 3791)
    c.turn_to(NORTH)
    c.straight_to(1, -498000 - 3791)
    c.turn_to(WEST)
    c.extend([38, 39, 40])                         # the lava pit
    c.bend(True)                                   # south-west and south
    c.plain()
    c.bend(True)
    c.straight_to(1, -512000)
    c.extend([33])                                 # up to the common floor
    c.mode = 'wide'
    c.goto(38300, -545000)
    rest = [small_run([6, 60, 6, 61]), [46, 3, 47], small_run([6, 62, 6, 63, 6]), [32, 3, 3],
            small_run([6, 64, 6, 56, 6]), [48, 65, 1], small_run([6, 6, 34, 6]), [2, 2],
            small_run([6, 42, 6, 6]), [32], small_run([6, 6, 6, 6]), [46, 0, 47, 43],
            [6, 6, 6, 6], [24, 15, 1], small_run([6, 55, 6, 6]), [32, 2],
            small_run([6, 6, 6, 6]), [46, 3, 45], small_run([6, 29, 6, 6]), [48, 65, 0],
            [6, 6, 6, 6], [2, 35], small_run([6, 6, 6, 6]), [44, 1], [6, 6, 6, 6],
            small_run([6, 6, 6]), small_run([6, 6, 6])]
    c.goto(38300, -1200000, rest)
    c.goto(38300, -1236000)
    c.turn_to(SOUTH)
    c.expect(299, lambda x, z: z < -542000)
    while c.z - 3281 > END_Z + 16000:
        c.add(6 if len(c.seq) % 2 else 0)
    steer(c, END_X)
    while c.z - 3281 > END_Z:
        c.add(6 if len(c.seq) % 2 else 0)
    return c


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


def finish(c):
    # Bring the TSML count to 233 by turning plain tunnel into small
    # tunnel (same length) and back, then pad the last stretch with
    # zero-length dressing before straight pieces.
    seq = c.seq
    tsml = seq.count(6)
    # TUNL2 stays where it is laid before the last stretch.
    for kinds in ((0, 2, 3), (1,)):
        for i in list(range(300, len(seq))) + list(range(len(PREFIX), 300)):
            if tsml < 233 and seq[i] in kinds and (i >= 300 or kinds != (1,)):
                seq[i] = 6
                tsml += 1
    i = len(seq) - 1
    while tsml > 233:
        if seq[i] == 6 and seq[i - 1] != 10 and seq[i + 1 if i + 1 < len(seq) else i] != 9:
            seq[i] = 1
            tsml -= 1
        i -= 1
    pads = COUNT - len(seq)
    assert pads >= 0, ('too long', len(seq))
    head, tail = seq[:300], seq[300:]
    out = []
    step = len(tail) / (pads + 1) if pads else 0
    p = 0
    for i, k in enumerate(tail):
        while p < pads and i >= (p + 1) * step and KINDS[k][1] == 0 and KINDS[k][2] > 0:
            out.append(PADS[(c.pad + p) % len(PADS)])
            p += 1
        out.append(k)
    while p < pads:
        out.insert(-1, PADS[(c.pad + p) % len(PADS)])
        p += 1
    return head + out


# The boost pads' places (the level's triggers) and the zero-length kind
# whose model carries the pad's glowing plate on the floor: it is laid
# before the segment nearest each pad, and nowhere else (its other uses
# become the same dressing under another name).
BOOST_PADS = [(82868, -324379), (82868, -506599), (40011, -528341), (40011, -1235888)]
PAD_KIND = 62     # TSMLRT3
PAD_STANDIN = 20  # TSMLRT: the same fitting by the right wall


def lay_pads(seq):
    """Puts PAD_KIND before the segment whose middle lies nearest each pad
    and takes out the first zero-length dressing after it in the same
    visibility section, so that every other segment keeps its index."""
    seq = [PAD_STANDIN if k == PAD_KIND else k for k in seq]
    for px, pz in BOOST_PADS:
        ps, _ = poses(seq)
        def middle(i):
            x, _, z, h = ps[i]
            half = KINDS[seq[i]][2] / 2
            c = Course()
            c.x, c.z, c.h = x - math.sin(h) * half, z - math.cos(h) * half, h
            return centre(c)
        laid = [i for i in range(len(seq)) if KINDS[seq[i]][2] > 0 and KINDS[seq[i]][1] == 0]
        at = min(laid, key=lambda i: math.hypot(middle(i)[0] - px, middle(i)[1] - pz))
        end = min(b for b in SECTIONS if b > at)
        drop = next(i for i in range(at + 1, end) if seq[i] in PADS and seq[i] != PAD_KIND)
        seq = seq[:at] + [PAD_KIND] + seq[at:drop] + seq[drop + 1:]
    return seq


def poses(seq):
    c = Course()
    result = []
    for k in seq:
        result.append((c.x, START[1], c.z, c.h))
        c.add(k)
    return result, (c.x, c.z)


def main():
    c = build()
    plain = finish(c)
    # The time pickups are laid along the course before the pads go in
    # (the pads take no length, so the places are the same).
    ps, end = poses(plain)
    seq = lay_pads(plain)
    assert len(seq) == COUNT
    assert seq[:len(PREFIX)] == PREFIX
    assert seq.count(PAD_KIND) == len(BOOST_PADS)
    pads = [i for i, k in enumerate(seq) if k == PAD_KIND]
    for entry, exit in ((pads[0], pads[1]), (pads[2], pads[3])):
        assert all(KINDS[k][1] == 0 for k in seq[entry:exit]), ('a bend on a boost straight', entry, exit)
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
    # The time pickups: the first fixed, the rest along the course 2000 to
    # the left of its middle above the floor (the low tunnel's lies lower),
    # the last six in the end room.
    times = [(56540, 162, -93053, 30)]
    for i in range(44):
        s = 20 + i * 12
        x, y, z, h = ps[s]
        x, z = x + (OFFSET - 2000) * math.cos(h), z - (OFFSET - 2000) * math.sin(h)
        y = 900 - (940 if plain[s] in LOW and plain[s] != 11 else 0)  # TROCK starts high
        y = 900 - 3970 if plain[s] in DEEP and plain[s] != 54 else y  # TSMLOPEN too
        times.append((round(x), y, round(z), 30 if len(times) == 6 else 15))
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
