#!/usr/bin/env python3
"""Writes frame000.svg .. frame011.svg: the picture show behind the knob.

Twelve cartoon creatures, one per frame, each caught at the next step of a
single rotary gallop, so playing the frames in order (and wrapping from the
last back to the first) reads as one galloping loop.

Everything is drawn from one shared rig:
  * a fixed background (sky, hills, ground) that is byte-identical in every
    frame,
  * a gallop table giving every foot's position for each of the 12 steps,
  * two-bone legs solved towards those feet,
  * a flexing body (haunch + chest + belly) that bobs and rocks with the stride,
  * per-creature colours, proportions, heads, tails and extras.

The art is laid out in a 1920x1080 box; each file declares its own pixel
height and is stretched with preserveAspectRatio="none", so every frame looks
right once the player stretches it back to 16:9.

Python 3 standard library only.  Output is deterministic.
"""
import math
import os

W, H = 1920, 1080
HEIGHTS = [1080, 1036, 1036, 1044, 1044, 1035, 1035, 1035, 1032, 1031, 1031, 1012]
STEPS = 12
GROUND = 900
INK = '#2a1c14'
OW = 9           # visible outline width (the stroke is drawn at 2*OW under the fill)
HERE = os.path.dirname(os.path.abspath(__file__))


# ----------------------------------------------------------------- numbers

def n(v):
    s = '%.1f' % v
    if s.endswith('.0'):
        s = s[:-2]
    if s == '-0':
        s = '0'
    return s


def add(a, b):
    return (a[0] + b[0], a[1] + b[1])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1])


def mul(a, s):
    return (a[0] * s, a[1] * s)


def rot(v, ang):
    c, s = math.cos(ang), math.sin(ang)
    return (v[0] * c - v[1] * s, v[0] * s + v[1] * c)


def lerp(a, b, t):
    return a + (b - a) * t


def lerp2(a, b, t):
    return (lerp(a[0], b[0], t), lerp(a[1], b[1], t))


def wave(k, shift=0.0, turns=1.0):
    return math.cos(2 * math.pi * turns * (k - shift) / STEPS)


def swave(k, shift=0.0, turns=1.0):
    return math.sin(2 * math.pi * turns * (k - shift) / STEPS)


def shade(hexcol, f):
    """f < 0 darkens towards black, f > 0 lightens towards white."""
    r, g, b = (int(hexcol[i:i + 2], 16) for i in (1, 3, 5))
    if f < 0:
        r, g, b = (int(round(c * (1 + f))) for c in (r, g, b))
    else:
        r, g, b = (int(round(c + (255 - c) * f)) for c in (r, g, b))
    return '#%02x%02x%02x' % (r, g, b)


# ------------------------------------------------------------------ shapes

def poly(pts, closed=True):
    d = 'M' + ' '.join('%s,%s' % (n(x), n(y)) for x, y in pts)
    return d + ('Z' if closed else '')


def smooth(pts, closed=True, t=1 / 6.0):
    """Catmull-Rom through pts, as cubic Beziers."""
    m = len(pts)
    d = 'M%s,%s' % (n(pts[0][0]), n(pts[0][1]))
    last = m if closed else m - 1
    for i in range(last):
        p0 = pts[(i - 1) % m] if (closed or i > 0) else pts[i]
        p1 = pts[i]
        p2 = pts[(i + 1) % m]
        p3 = pts[(i + 2) % m] if (closed or i + 2 < m) else p2
        c1 = (p1[0] + (p2[0] - p0[0]) * t, p1[1] + (p2[1] - p0[1]) * t)
        c2 = (p2[0] - (p3[0] - p1[0]) * t, p2[1] - (p3[1] - p1[1]) * t)
        d += 'C%s,%s %s,%s %s,%s' % (n(c1[0]), n(c1[1]), n(c2[0]), n(c2[1]),
                                     n(p2[0]), n(p2[1]))
    return d + ('Z' if closed else '')


def bez(p0, p1, p2, p3, steps=18):
    out = []
    for i in range(steps + 1):
        t = i / float(steps)
        u = 1 - t
        out.append((u * u * u * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t * t * t * p3[0],
                    u * u * u * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t * t * t * p3[1]))
    return out


def taper(pts, w0, w1, round_tip=False):
    """A strip along a polyline whose width runs from w0 to w1.  w0 may
    instead be a function of the distance along (0..1) giving the width."""
    lens = [0.0]
    for a, b in zip(pts, pts[1:]):
        lens.append(lens[-1] + math.hypot(b[0] - a[0], b[1] - a[1]))
    total = lens[-1] or 1.0
    left, right = [], []
    for i, p in enumerate(pts):
        a = pts[max(i - 1, 0)]
        b = pts[min(i + 1, len(pts) - 1)]
        tx, ty = b[0] - a[0], b[1] - a[1]
        ln = math.hypot(tx, ty) or 1.0
        nx, ny = -ty / ln, tx / ln
        w = (w0(lens[i] / total) if callable(w0) else lerp(w0, w1, lens[i] / total)) / 2.0
        left.append((p[0] + nx * w, p[1] + ny * w))
        right.append((p[0] - nx * w, p[1] - ny * w))
    if round_tip and w1 > 1:
        end = pts[-1]
        a = pts[-2]
        ang = math.atan2(end[1] - a[1], end[0] - a[0])
        cap = [(end[0] + math.cos(ang + s) * w1 / 2, end[1] + math.sin(ang + s) * w1 / 2)
               for s in (math.pi / 3, 0, -math.pi / 3)]
        return poly(left + cap + right[::-1])
    return poly(left + right[::-1])


def capsule(a, ra, b, rb):
    """Two circles joined by their outer tangents."""
    dx, dy = b[0] - a[0], b[1] - a[1]
    d = math.hypot(dx, dy)
    if d <= abs(ra - rb) + 0.5:
        c, r = (a, ra) if ra >= rb else (b, rb)
        return circ_d(c, r)
    phi = math.atan2(dy, dx)
    al = math.acos(max(-1.0, min(1.0, (ra - rb) / d)))
    def on(c, r, ang):
        return (c[0] + r * math.cos(ang), c[1] + r * math.sin(ang))
    a1, a2 = on(a, ra, phi + al), on(a, ra, phi - al)
    b1, b2 = on(b, rb, phi + al), on(b, rb, phi - al)
    large_b = 1 if 2 * al > math.pi else 0
    large_a = 1 if (2 * math.pi - 2 * al) > math.pi else 0
    return ('M%s,%s L%s,%s A%s,%s 0 %d 0 %s,%s L%s,%s A%s,%s 0 %d 0 %s,%sZ' % (
        n(a1[0]), n(a1[1]), n(b1[0]), n(b1[1]), n(rb), n(rb), large_b, n(b2[0]), n(b2[1]),
        n(a2[0]), n(a2[1]), n(ra), n(ra), large_a, n(a1[0]), n(a1[1])))


def circ_d(c, r):
    return 'M%s,%s a%s,%s 0 1 0 %s,0 a%s,%s 0 1 0 %s,0Z' % (
        n(c[0] - r), n(c[1]), n(r), n(r), n(2 * r), n(r), n(r), n(-2 * r))


def ell_d(c, rx, ry, ang=0.0):
    pts = []
    for i in range(24):
        t = 2 * math.pi * i / 24
        p = rot((rx * math.cos(t), ry * math.sin(t)), math.radians(ang))
        pts.append((c[0] + p[0], c[1] + p[1]))
    return smooth(pts)


def path(d, fill, extra=''):
    return '<path d="%s" fill="%s"%s/>' % (d, fill, extra)


def line(pts, w=6, col=INK, smooth_it=False, extra=''):
    d = smooth(pts, closed=False) if smooth_it else poly(pts, closed=False)
    return ('<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" '
            'stroke-linejoin="round"%s/>' % (d, col, n(w), extra))


class Ink:
    """Collects SVG for one frame, with the outline-under-fill trick.

    inked() draws every shape first as a fat dark stroke and then the fills on
    top, so the pieces of one silhouette merge into a single clean outline.
    """

    def __init__(self):
        self.out = []
        self.defs = []
        self.ids = 0

    def add(self, s):
        self.out.append(s)

    def uid(self, stem):
        self.ids += 1
        return '%s%d' % (stem, self.ids)

    def inked(self, parts, w=OW, details=None, clip_parts=None):
        """parts: list of (d, fill).  details are clipped to the silhouette."""
        s = ['<g fill="%s" stroke="%s" stroke-width="%s" stroke-linejoin="round">' % (INK, INK, n(2 * w))]
        s += ['<path d="%s"/>' % d for d, _ in parts]
        s.append('</g>')
        s += ['<path d="%s" fill="%s"/>' % (d, f) for d, f in parts]
        if details:
            cid = self.uid('c')
            clip = clip_parts if clip_parts is not None else [d for d, _ in parts]
            self.defs.append('<clipPath id="%s">%s</clipPath>' % (
                cid, ''.join('<path d="%s"/>' % d for d in clip)))
            s.append('<g clip-path="url(#%s)">%s</g>' % (cid, ''.join(details)))
        return ''.join(s)


def eye(x, y, r, look=(0.35, 0.05), iris=None, kind='round', w=5):
    """A cartoon eye: white, iris, pupil (round, slit or bar) and a shine."""
    s = ['<g>']
    s.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="#fffdf6" stroke="%s" stroke-width="%s"/>'
             % (n(x), n(y), n(r), n(r * 1.12), INK, n(w)))
    px, py = x + look[0] * r, y + look[1] * r
    if iris:
        s.append('<circle cx="%s" cy="%s" r="%s" fill="%s"/>' % (n(px), n(py), n(r * 0.62), iris))
    if kind == 'round':
        s.append('<circle cx="%s" cy="%s" r="%s" fill="%s"/>' % (n(px), n(py), n(r * (0.34 if iris else 0.52)), INK))
    elif kind == 'slit':
        s.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s"/>' % (n(px), n(py), n(r * 0.14), n(r * 0.55), INK))
    elif kind == 'bar':
        s.append('<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="%s"/>' % (
            n(px - r * 0.42), n(py - r * 0.13), n(r * 0.84), n(r * 0.26), n(r * 0.1), INK))
    s.append('<circle cx="%s" cy="%s" r="%s" fill="#ffffff"/>' % (n(px + r * 0.12), n(py - r * 0.25), n(r * 0.17)))
    s.append('</g>')
    return ''.join(s)


# ---------------------------------------------------------------- the gait

# Foot path of one leg over the 12 steps, in leg lengths: (forward, lift).
# A hind foot lands under the belly, pushes back, kicks out behind, folds
# and swings forward again.  A fore foot lands reaching forward, sweeps
# back, flicks up behind the elbow, folds, and reaches out again.
HIND = [(0.42, 0.0), (0.18, 0.0), (-0.07, 0.0), (-0.32, 0.0), (-0.55, 0.13), (-0.64, 0.30),
        (-0.48, 0.47), (-0.18, 0.55), (0.12, 0.52), (0.38, 0.42), (0.54, 0.26), (0.55, 0.10)]
FORE = [(0.46, 0.0), (0.16, 0.0), (-0.14, 0.0), (-0.40, 0.0), (-0.56, 0.24), (-0.40, 0.50),
        (-0.10, 0.56), (0.24, 0.50), (0.54, 0.40), (0.74, 0.25), (0.70, 0.12), (0.56, 0.03)]

# Which row of the table each leg is on at step k (rotary gallop: near hind,
# far hind, far fore, near fore; suspensions at step 5 and step 11).
LAG = {'hind_near': 0, 'hind_far': 1, 'fore_far': 6, 'fore_near': 7}


def pose(cr, k):
    Lh, Lf = cr['Lh'], cr['Lf']
    flex = wave(k, 5)                  # +1 stretched out (step 5), -1 bunched up (step 11)
    hip_x = cr['hip_x'] - 24 * flex
    sh_x = cr['sh_x'] + 24 * flex
    lift = 0.028 * wave(k, 5, 2)       # highest in the two suspensions
    hip_h = Lh * (cr.get('stand', 0.8) - 0.04 * wave(k, 2) + lift)
    sh_h = Lf * (cr.get('stand', 0.8) - 0.04 * wave(k, 8) + lift)
    hip = (hip_x, GROUND - hip_h)
    sh = (sh_x, GROUND - sh_h)
    pitch = math.atan2(sh[1] - hip[1], sh[0] - hip[0])
    feet = {}
    for leg, lag in LAG.items():
        tab, L, root = (HIND, Lh, hip) if leg.startswith('hind') else (FORE, Lf, sh)
        u = (k - lag) % STEPS
        fx, fl = tab[u]
        feet[leg] = dict(u=u, root=root, foot=(root[0] + fx * L, GROUND - fl * L), lift=fl, L=L)
    return dict(k=k, flex=flex, hip=hip, sh=sh, pitch=pitch, feet=feet)


def ik(root, target, l1, l2, bend):
    dx, dy = target[0] - root[0], target[1] - root[1]
    d = math.hypot(dx, dy)
    d = max(abs(l1 - l2) + 1.0, min(d, (l1 + l2) * 0.995))
    a = math.atan2(dy, dx)
    cb = (l1 * l1 + d * d - l2 * l2) / (2 * l1 * d)
    b = math.acos(max(-1.0, min(1.0, cb)))
    ang = a + bend * b
    joint = (root[0] + l1 * math.cos(ang), root[1] + l1 * math.sin(ang))
    end = (root[0] + d * math.cos(a), root[1] + d * math.sin(a))
    return joint, end


def foot_shape(kind, end, ang, fr, col):
    """Foot outline around the ankle point 'end', turned by ang (0 = flat)."""
    def T(pts):
        return [add(end, rot(p, ang)) for p in pts]
    if kind == 'hoof':
        pts = T([(-fr * 0.8, -fr * 0.3), (fr * 0.85, -fr * 0.3), (fr * 1.25, fr * 0.92), (-fr * 0.95, fr * 0.92)])
        return [(poly(pts), col)], [line(T([(-fr * 0.7, fr * 0.05), (fr * 0.95, fr * 0.05)]), 4, shade(col, -0.35))]
    if kind == 'cloven':
        pts = T([(-fr * 0.75, -fr * 0.3), (fr * 0.7, -fr * 0.3), (fr * 1.2, fr * 0.92), (-fr * 0.9, fr * 0.92)])
        return [(poly(pts), col)], [line(T([(fr * 0.22, fr * 0.2), (fr * 0.3, fr * 0.95)]), 5, INK)]
    # paws and claws: an oval pointing forward
    pts = T([(-fr * 0.7, -fr * 0.2), (-fr * 0.55, -fr * 0.75), (fr * 0.4, -fr * 0.85), (fr * 1.35, -fr * 0.25),
             (fr * 1.5, fr * 0.45), (fr * 1.0, fr * 0.92), (-fr * 0.5, fr * 0.92), (-fr * 0.85, fr * 0.45)])
    det = [line(T([(fr * 0.55, fr * 0.15), (fr * 0.75, fr * 0.9)]), 4, INK),
           line(T([(fr * 0.05, fr * 0.2), (fr * 0.2, fr * 0.9)]), 4, INK)]
    shapes = [(smooth(pts), col)]
    if kind == 'claw':
        for cx in (fr * 0.45, fr * 1.0, fr * 1.45):
            tip = T([(cx - fr * 0.18, fr * 0.6), (cx + fr * 0.55, fr * 1.0), (cx + fr * 0.05, fr * 0.6)])
            shapes.append((poly(tip), '#f3ead2'))
    return shapes, det


def draw_leg(ink, cr, info, near, hind, p=None):
    """One leg as a single inked silhouette.  A near leg (given the pose p)
    also carries its thigh or shoulder muscle, which overlaps the body."""
    L = info['L']
    if hind:
        l1, l2, bend = L * 0.66, L * 0.34, +1      # hock points backwards
        r0, r1, r2 = cr['leg_r'][0] * 1.15, cr['leg_r'][1], cr['leg_r'][2]
    else:
        l1, l2, bend = L * 0.56, L * 0.44, -1      # wrist points forwards
        r0, r1, r2 = cr['leg_r'][0], cr['leg_r'][1] * 0.95, cr['leg_r'][2]
    fr = cr['foot_r']
    foot = info['foot']
    root = info['root']
    target = (foot[0], foot[1] - fr * 0.92)
    joint, end = ik(root, target, l1, l2, bend)
    down = math.atan2(end[1] - joint[1], end[0] - joint[0]) - math.pi / 2
    t = min(1.0, info['lift'] / 0.1)
    ang = down * t
    dark = -0.22 if not near else 0.0
    up_col = shade(cr['leg'], dark)
    lo_col = shade(cr.get('lower', cr['leg']), dark)
    ft_col = shade(cr.get('foot', cr.get('lower', cr['leg'])), dark)
    parts = []
    det = []
    if near and p is not None and not cr.get('legs_under'):
        if hind:
            rh = cr['rh']
            mc = add(root, rot((-rh * 0.08, -rh * 0.3), p['pitch']))
            knee = lerp2(root, joint, 0.5)
            parts.append((capsule(mc, rh * 0.64, knee, r0 * 1.1), cr.get('thigh', cr['body'])))
            det.append(path(ell_d(add(mc, (-rh * 0.2, rh * 0.42)), rh * 0.55, rh * 0.32, 20), cr['shade']))
            if 'thigh_marks' in cr:
                det += cr['thigh_marks'](ink, cr, mc)
        else:
            rc = cr['rc']
            mc = add(root, rot((rc * 0.05, -rc * 0.32), p['pitch']))
            elbow = lerp2(root, joint, 0.4)
            parts.append((capsule(mc, rc * 0.5, elbow, r0 * 1.1), cr.get('thigh', cr['body'])))
            det.append(path(ell_d(add(mc, (-rc * 0.28, rc * 0.45)), rc * 0.4, rc * 0.3, -20), cr['shade']))
    parts += [(capsule(root, r0, joint, r1), up_col),
              (capsule(joint, r1, end, r2), lo_col)]
    fshapes, fdet = foot_shape(cr['feet'], end, ang, fr, ft_col)
    if lo_col != up_col:
        det.append(path(capsule(joint, r1, end, r2), lo_col))
    ink.add(ink.inked(parts + fshapes, details=det + fdet))
    return dict(joint=joint, end=end, ang=ang)


# -------------------------------------------------------------- background

def background():
    s = []
    s.append('<defs>'
             '<linearGradient id="sky" x1="0" y1="0" x2="0" y2="900" gradientUnits="userSpaceOnUse">'
             '<stop offset="0" stop-color="#bfe2f0"/><stop offset="0.62" stop-color="#e6f1ea"/>'
             '<stop offset="1" stop-color="#fcf2da"/></linearGradient>'
             '<linearGradient id="dirt" x1="0" y1="900" x2="0" y2="1080" gradientUnits="userSpaceOnUse">'
             '<stop offset="0" stop-color="#ecd9a9"/><stop offset="1" stop-color="#dcc08a"/></linearGradient>'
             '</defs>')
    s.append('<rect width="1920" height="1080" fill="url(#sky)"/>')
    # sun
    s.append('<circle cx="1700" cy="150" r="96" fill="#fff7d2"/>')
    s.append('<circle cx="1700" cy="150" r="66" fill="#ffe79a" stroke="#f2c75c" stroke-width="6"/>')
    # clouds
    for cx, cy, sc in ((250, 170, 1.0), (1080, 95, 0.75), (1430, 260, 0.6)):
        blobs = [(-90, 20, 46), (-40, -10, 62), (30, -25, 70), (95, 5, 52), (40, 30, 50), (-30, 30, 48)]
        s.append('<g fill="#ffffff" stroke="#d6e6ee" stroke-width="10">%s</g>' % ''.join(
            '<circle cx="%s" cy="%s" r="%s"/>' % (n(cx + x * sc), n(cy + y * sc), n(r * sc)) for x, y, r in blobs))
        s.append('<g fill="#ffffff">%s</g>' % ''.join(
            '<circle cx="%s" cy="%s" r="%s"/>' % (n(cx + x * sc), n(cy + y * sc), n(r * sc)) for x, y, r in blobs))
    # far hills
    hill1 = [(-40, 900), (-40, 800), (180, 745), (420, 790), (700, 730), (980, 785), (1250, 735),
             (1540, 790), (1760, 745), (1960, 780), (1960, 900)]
    s.append('<path d="%s" fill="#d3e4c4"/>' % poly(hill1))
    hill2 = [(-40, 900), (-40, 835), (260, 815), (560, 842), (900, 812), (1220, 846), (1560, 818),
             (1960, 840), (1960, 900)]
    s.append('<path d="%s" fill="#bcd6a6"/>' % poly(hill2))
    # ground
    s.append('<rect y="900" width="1920" height="180" fill="url(#dirt)"/>')
    s.append('<path d="M0,900 H1920" stroke="#6e5434" stroke-width="7"/>')
    # static marks on the ground: pebbles, cracks and grass tufts
    for x, y, r in ((120, 960, 10), (410, 1030, 7), (640, 950, 6), (880, 1045, 11), (1130, 975, 7),
                    (1350, 1035, 9), (1590, 955, 8), (1820, 1010, 10), (300, 1070, 6), (1000, 935, 5)):
        s.append('<ellipse cx="%d" cy="%d" rx="%d" ry="%s" fill="#c9ab77" stroke="#8f7149" stroke-width="3"/>'
                 % (x, y, r, n(r * 0.6)))
    for x, y, w in ((200, 990, 90), (760, 1000, 120), (1250, 960, 80), (1700, 1060, 110), (520, 935, 60)):
        s.append('<path d="M%d,%d h%d" stroke="#cdb07c" stroke-width="5" stroke-linecap="round"/>' % (x, y, w))
    for x in (60, 330, 590, 960, 1190, 1480, 1660, 1880):
        s.append('<path d="M%d,902 l-10,-26 M%d,902 l2,-34 M%d,902 l13,-24" stroke="#7e9d55" '
                 'stroke-width="5" stroke-linecap="round" fill="none"/>' % (x, x, x))
    return ''.join(s)


# ------------------------------------------------------------------ motion

def motion(cr, p, k):
    s = []
    # ground shadow
    mid = ((p['hip'][0] + p['sh'][0]) / 2, GROUND + 10)
    height = GROUND - (p['hip'][1] + p['sh'][1]) / 2
    s.append('<ellipse cx="%s" cy="%s" rx="%s" ry="16" fill="#5a4630" fill-opacity="0.16"/>'
             % (n(mid[0]), n(mid[1]), n(cr['shadow'] - height * 0.12)))
    # speed streaks drifting back and fading
    for i, (y0, x0, ln) in enumerate(((395, 560, 190), (470, 470, 150), (560, 520, 220),
                                      (640, 430, 160), (735, 500, 180))):
        ph = (k + i * 5) % STEPS
        x = x0 - ph * 26 - cr.get('streak_back', 0)
        op = math.sin(math.pi * (ph + 0.5) / STEPS) * 0.95
        s.append('<path d="M%s,%d h%d" stroke="#ffffff" stroke-opacity="%s" stroke-width="16" '
                 'stroke-linecap="round"/>' % (n(x), y0, -ln, n(op)))
        s.append('<path d="M%s,%d h%d" stroke="#7fa9bb" stroke-opacity="%s" stroke-width="6" '
                 'stroke-linecap="round"/>' % (n(x - 10), y0 + 12, -int(ln * 0.6), n(op * 0.7)))
    # dust kicked up where each foot left the ground, drifting back
    for leg in ('hind_near', 'hind_far', 'fore_far', 'fore_near'):
        for age in (1, 2, 3):
            q = pose(cr, (k - age) % STEPS)
            f = q['feet'][leg]
            if f['u'] != 3:
                continue
            drift = 0.27 * f['L'] * age
            x = f['foot'][0] - drift
            r = 20 + 13 * age
            op = 0.85 - 0.22 * age
            for j, (ox, oy, rs) in enumerate(((0, 0, 1.0), (-0.9, 0.25, 0.75), (0.8, 0.3, 0.62),
                                             (-0.2, -0.6, 0.7))):
                cx = x + ox * r * 0.9
                cy = GROUND - r * 0.35 + oy * r * 0.8 - age * 6
                s.append('<circle cx="%s" cy="%s" r="%s" fill="#e8d3a3" fill-opacity="%s" '
                         'stroke="#b59a69" stroke-opacity="%s" stroke-width="4"/>'
                         % (n(cx), n(cy), n(r * rs), n(op), n(op)))
    return ''.join(s)


# -------------------------------------------------------------------- body

def body_frame(cr, p):
    hip, sh, pitch = p['hip'], p['sh'], p['pitch']
    rh, rc = cr['rh'], cr['rc']
    hc = add(hip, rot((-rh * 0.12, -rh * cr.get('hip_up', 0.35)), pitch))
    cc = add(sh, rot((rc * 0.05, -rc * cr.get('sh_up', 0.3)), pitch))
    return hc, cc


def body_parts(cr, p):
    hip, sh, pitch = p['hip'], p['sh'], p['pitch']
    rh, rc = cr['rh'], cr['rc']
    hc, cc = body_frame(cr, p)
    ang = math.atan2(cc[1] - hc[1], cc[0] - hc[0])
    nrm = (math.sin(ang), -math.cos(ang))      # points up (back side)
    mid = lerp2(hc, cc, 0.5)
    D = math.hypot(cc[0] - hc[0], cc[1] - hc[1])
    axis = ((cc[0] - hc[0]) / D, (cc[1] - hc[1]) / D)

    def at(u, v):
        return (hc[0] + axis[0] * u + nrm[0] * v, hc[1] + axis[1] * u + nrm[1] * v)
    sag = cr.get('back', 8.0) + 8 * p['flex']
    tuck = cr.get('tuck', 30.0) - 12 * p['flex']
    top = [at(-0.1 * rh, rh * 0.98), at(0.38 * D, lerp(rh, rc, 0.38) * 0.94 - sag),
           at(0.72 * D, lerp(rh, rc, 0.72) * 0.97 - sag * 0.4), at(D + 0.15 * rc, rc * 0.97)]
    bot = [at(D + 0.2 * rc, -rc * 0.95), at(0.72 * D, -rc * 0.95 + tuck * 0.25),
           at(0.36 * D, -lerp(rh, rc, 0.36) * 0.78 + tuck), at(0.0, -rh * 0.9)]
    torso = smooth(top, closed=False) + 'L' + smooth(bot, closed=False)[1:] + 'Z'
    # neck from the chest up to the head
    na, nb = neck_ends(cr, p)
    neck = capsule(na, cr['neck_r'][0], nb, cr['neck_r'][1])
    return dict(hc=hc, cc=cc, torso=torso, neck=neck, nrm=nrm, mid=mid, ang=ang,
                parts=[circ_d(hc, rh), circ_d(cc, rc), torso, neck])


def neck_ends(cr, p):
    hc, cc = body_frame(cr, p)
    rc = cr['rc']
    na = add(cc, rot((rc * 0.35, -rc * 0.35), p['pitch']))
    return na, head_anchor(cr, p)


def head_anchor(cr, p):
    hc, cc = body_frame(cr, p)
    bob = 10 * swave(p['k'], 1)
    off = rot(cr['neck'], p['pitch'] * 0.5)
    return (cc[0] + off[0], cc[1] + off[1] + bob)


def head_angle(cr, p):
    return math.degrees(p['pitch']) * 0.5 + cr.get('head_tilt', 0) + 5 * swave(p['k'], 2)


def body_shading(cr, b):
    nrm, ang = b['nrm'], b['ang']
    rr = cr['rh'] + cr['rc']
    a = math.degrees(ang)
    det = [path(ell_d(sub(b['mid'], mul(nrm, rr * 0.62)), 520, rr * 0.4, a), cr['shade'])]
    if cr.get('belly'):
        det.append(path(ell_d(sub(b['mid'], mul(nrm, rr * 0.55)), 300, rr * 0.28, a), cr['belly']))
    det.append(path(ell_d(add(b['mid'], mul(nrm, rr * 0.5)), 330, 26, a), shade(cr['body'], 0.18)))
    return det


# ------------------------------------------------------------------ frame

def frame(cr, k):
    p = pose(cr, k)
    ink = Ink()
    ink.add(motion(cr, p, k))
    b = body_parts(cr, p)
    ctx = dict(p=p, b=b, k=k, cr=cr)
    if 'behind' in cr:
        ink.add(cr['behind'](ink, cr, ctx))
    # far legs, tucked behind the body in shadow
    draw_leg(ink, cr, p['feet']['hind_far'], False, True)
    draw_leg(ink, cr, p['feet']['fore_far'], False, False)
    if 'tail' in cr:
        ink.add(cr['tail'](ink, cr, ctx))
    if cr.get('legs_under'):
        draw_leg(ink, cr, p['feet']['hind_near'], True, True)
        draw_leg(ink, cr, p['feet']['fore_near'], True, False)
    # body silhouette with belly shade and back light
    det = []
    if not cr.get('plain'):
        det += body_shading(cr, b)
    if 'marks' in cr:
        det += cr['marks'](ink, cr, ctx)
    if 'body_parts' in cr:
        parts = cr['body_parts'](cr, ctx)
    else:
        parts = [(d, cr['body']) for d in b['parts']]
    ink.add(ink.inked(parts, details=det))
    if 'over_body' in cr:
        ink.add(cr['over_body'](ink, cr, ctx))
    if not cr.get('legs_under'):
        draw_leg(ink, cr, p['feet']['hind_near'], True, True, p)
        draw_leg(ink, cr, p['feet']['fore_near'], True, False, p)
    # head
    ha = head_anchor(cr, p)
    ink.add('<g transform="translate(%s %s) rotate(%s) scale(%s)">' % (
        n(ha[0]), n(ha[1]), n(head_angle(cr, p)), n(cr.get('head_scale', 1.0))))
    ink.add(cr['head'](ink, cr, ctx))
    ink.add('</g>')
    if 'front' in cr:
        ink.add(cr['front'](ink, cr, ctx))
    return ink


def write_frame(idx, cr):
    ink = frame(cr, idx)
    h = HEIGHTS[idx]
    body = ''.join(ink.out)
    svg = ('<?xml version="1.0" encoding="UTF-8"?>\n'
           '<!-- Gravelhound picture show, frame %d of %d: %s, gallop step %d. Made by make_svgs.py. -->\n'
           '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d" '
           'preserveAspectRatio="none">\n'
           '%s\n<defs>%s</defs>\n<g transform="translate(960 %d) scale(%s) translate(-960 -%d)">\n%s\n</g>\n</svg>\n'
           % (idx, STEPS, cr['name'], idx, W, h, W, H, background(), ''.join(ink.defs),
              GROUND, n(cr.get('scale', 1.12)), GROUND, body))
    with open(os.path.join(HERE, 'frame%03d.svg' % idx), 'w', encoding='utf-8') as f:
        f.write(svg)


# =============================================================== creatures
# Heads are drawn in their own space: origin where the neck meets the skull,
# facing right (+x), y down.

def tail_root(cr, ctx, dx=-0.9, dy=-0.45):
    p = ctx['p']
    hc = ctx['b']['hc']
    return add(hc, rot((cr['rh'] * dx, cr['rh'] * dy), p['pitch']))


def tail_curve(root, ang_deg, length, curl, k, wag=10, wag_shift=0):
    """A tail sweeping back from root at ang_deg (180 = straight back)."""
    a = math.radians(ang_deg + wag * swave(k, wag_shift))
    c = math.radians(ang_deg + curl + wag * 1.6 * swave(k, wag_shift + 1.5))
    p1 = add(root, (math.cos(a) * length * 0.4, math.sin(a) * length * 0.4))
    p2 = add(p1, (math.cos(c) * length * 0.35, math.sin(c) * length * 0.35))
    tip_a = math.radians(ang_deg + curl * 1.6 + wag * 2.2 * swave(k, wag_shift + 3))
    p3 = add(p2, (math.cos(tip_a) * length * 0.35, math.sin(tip_a) * length * 0.35))
    return bez(root, p1, p2, p3)


# ---- dog: a tan-and-white hound with a black saddle, ears flying, tongue out

def dog_head(ink, cr, ctx):
    k = ctx['k']
    s = []
    flap = 12 * swave(k, 0.5)
    s.append('<g transform="rotate(%s 18 -62)">' % n(-8 + flap))
    far_ear = smooth([(10, -70), (-20, -78), (-70, -52), (-92, -22), (-70, -18), (-30, -40)])
    s.append(ink.inked([(far_ear, '#6b3d1e')], w=6))
    s.append('</g>')
    head = smooth([(-28, 8), (-32, -38), (0, -78), (50, -92), (95, -80), (120, -56), (162, -48),
                   (192, -34), (200, -8), (186, 14), (150, 24), (108, 30), (60, 38), (8, 34)])
    white = smooth([(92, -86), (114, -56), (160, -50), (196, -34), (206, 0), (186, 22), (140, 34),
                    (96, 36), (82, 8), (98, -30)])
    det = [path(white, '#fbf6ea'),
           path(ell_d((20, 20), 60, 22, -10), shade(cr['body'], -0.12)),
           line([(192, 8), (160, 14), (128, 10)], 6, INK, True)]
    s.append(ink.inked([(head, cr['body'])], details=det))
    # open mouth and flapping tongue
    tongue_sw = 10 * swave(k, 2)
    mouth = smooth([(128, 12), (176, 14), (168, 40), (140, 46), (122, 30)])
    s.append(ink.inked([(mouth, '#7a2a24')], w=5))
    tongue = smooth([(140, 30), (168, 32), (162 + tongue_sw * 0.3, 64), (146 + tongue_sw, 94),
                     (128 + tongue_sw, 92), (130, 60)])
    s.append(ink.inked([(tongue, '#ee7b8c')], w=5, details=[line([(150, 40), (142 + tongue_sw * 0.5, 78)], 4, '#c9566a')]))
    s.append(ink.inked([(ell_d((194, -34), 18, 13, 10), '#1d1410')], w=4,
                       details=[path(ell_d((190, -40), 7, 4, 10), '#6d6a6a')]))
    s.append(eye(84, -50, 16, iris='#5a3518'))
    s.append(line([(62, -78), (86, -80), (106, -70)], 7, INK, True))
    # near ear: long and floppy, streaming behind
    s.append('<g transform="rotate(%s 34 -66)">' % n(flap))
    ear = smooth([(50, -78), (20, -84), (-20, -66), (-56, -30), (-60, 4), (-36, 6), (-6, -24), (30, -46)])
    s.append(ink.inked([(ear, '#7a4623')], w=7, details=[path(ell_d((-20, -40), 30, 14, -40), '#5e3318')]))
    s.append('</g>')
    return ''.join(s)


def dog_tail(ink, cr, ctx):
    root = tail_root(cr, ctx, -0.85, -0.6)
    pts = tail_curve(root, 215, 170, 30, ctx['k'], wag=12)
    t = taper(pts, 30, 10, True)
    tip = taper(pts[12:], 22, 10, True)
    return ink.inked([(t, cr['body']), (tip, '#fbf6ea')])


def dog_marks(ink, cr, ctx):
    b = ctx['b']
    m = lerp2(b['hc'], b['cc'], 0.4)
    nrm = b['nrm']
    c = add(m, mul(nrm, 80))
    a = math.degrees(b['ang'])
    saddle = ell_d(c, 200, 80, a)
    return [path(saddle, '#2d2420'), path(ell_d(add(c, mul(nrm, 25)), 160, 20, a), '#4a3d36'),
            path(ell_d(add(b['cc'], (60, 60)), 70, 90, -20), '#fbf6ea')]


DOG = dict(name='hound', Lh=330, Lf=320, rh=118, rc=114, hip_x=730, sh_x=1150,
           body='#cf8a46', shade='#a96a30', belly='#f4e6cc', leg='#cf8a46', lower='#fbf6ea',
           foot='#fbf6ea', feet='paw', leg_r=(34, 20, 17), foot_r=19,
           neck=(165, -120), neck_r=(62, 52), head_tilt=6, shadow=340,
           head=dog_head, tail=dog_tail, marks=dog_marks)


# ---- fox: orange, black stockings, bushy white-tipped brush

def fox_ears(ink, k, far):
    s = []
    tw = 4 * swave(k, 1)
    if far:
        ear = poly([(44, -64), (84, -128 + tw), (96, -52)])
        s.append(ink.inked([(ear, '#b4501c')], w=6))
    else:
        ear = smooth([(-4, -56), (6, -102), (22, -140 + tw), (44, -112), (58, -64)])
        inner = smooth([(10, -62), (18, -100), (24, -122 + tw), (38, -102), (44, -66)])
        s.append(ink.inked([(ear, '#e2742a')], w=7, details=[path(inner, '#2e2019'),
                                                              path(smooth([(16, -64), (22, -92), (34, -92), (38, -64)]), '#f6e9d4')]))
    return ''.join(s)


def fox_head(ink, cr, ctx):
    k = ctx['k']
    s = [fox_ears(ink, k, True)]
    head = smooth([(-26, 8), (-28, -36), (6, -70), (56, -78), (100, -60), (150, -34), (206, -16),
                   (214, 2), (196, 14), (140, 22), (84, 36), (24, 40)])
    cheek = smooth([(-30, 14), (10, 0), (50, -12), (96, -8), (150, -6), (220, -2), (210, 30),
                    (120, 50), (20, 60)])
    det = [path(cheek, '#fbf3e6'), line([(206, 6), (170, 14), (140, 12)], 6, INK, True)]
    s.append(ink.inked([(head, cr['body'])], details=det))
    s.append(ink.inked([(ell_d((208, -10), 11, 9, 0), '#1d1410')], w=4))
    s.append(eye(96, -42, 14, look=(0.4, 0.0), iris='#e0a022', kind='slit'))
    s.append(line([(74, -62), (96, -66), (118, -56)], 7, INK, True))
    s.append(fox_ears(ink, k, False))
    return ''.join(s)


def fox_tail(ink, cr, ctx):
    root = tail_root(cr, ctx, -0.85, -0.35)
    k = ctx['k']
    wag = 8 * swave(k, 0)
    pts = bez(root, add(root, (-90, -30 + wag)), add(root, (-200, -10 + wag * 2)),
              add(root, (-300, 20 + wag * 3)), 20)
    up = [add(p, (0, -math.sin(math.pi * i / 20) * 20)) for i, p in enumerate(pts)]
    body = taper(up, 40, 26, True)
    fluff = taper(up, 46, 70, True)
    tip = taper(up[13:], 66, 40, True)
    return ink.inked([(fluff, '#e2742a'), (body, '#e2742a'), (tip, '#fbf3e6')],
                     details=[line(up[2:14], 10, '#c65f1e', True)])


FOX = dict(name='fox', Lh=310, Lf=300, rh=106, rc=100, hip_x=740, sh_x=1140,
           body='#e2742a', shade='#bf5a1c', belly='#fbf3e6', leg='#e2742a', lower='#2e2019',
           foot='#2e2019', feet='paw', leg_r=(30, 17, 14), foot_r=17,
           neck=(170, -110), neck_r=(56, 46), head_tilt=4, shadow=320,
           head=fox_head, tail=fox_tail)


# ---- boar: bristly, tusked, front-heavy

def boar_head(ink, cr, ctx):
    k = ctx['k']
    s = []
    head = smooth([(-34, 10), (-28, -60), (20, -96), (80, -84), (130, -48), (178, -22), (192, 0),
                   (190, 40), (150, 56), (80, 62), (10, 56)])
    det = [path(ell_d((60, 40), 90, 30, -5), cr['shade']),
           line([(186, 30), (150, 40), (118, 34)], 6, INK, True),
           line([(70, -70), (100, -54)], 5, shade(cr['body'], -0.3))]
    s.append(ink.inked([(head, cr['body'])], details=det))
    snout = ell_d((192, 14), 17, 30, 0)
    s.append(ink.inked([(snout, '#d59a8e')], w=6, details=[
        path(ell_d((194, 2), 4, 7), INK), path(ell_d((194, 26), 4, 7), INK)]))
    tusk = taper(bez((146, 44), (160, 36), (170, 14), (162, -12)), 18, 5, True)
    s.append(ink.inked([(tusk, '#fbf4e2')], w=5))
    s.append(eye(98, -40, 11, look=(0.35, 0.1), iris='#7a2a12'))
    s.append(line([(80, -60), (100, -52), (118, -58)], 8, INK, True))
    flick = 8 * swave(k, 2)
    ear = poly([(4, -76), (-10, -132 + flick), (46, -92)])
    s.append(ink.inked([(ear, shade(cr['body'], -0.1))], w=6, details=[path(poly([(10, -84), (0, -118 + flick), (32, -92)]), '#b58a7a')]))
    return ''.join(s)


def boar_behind(ink, cr, ctx):
    # a ridge of bristles along the spine
    b = ctx['b']
    s = []
    nrm = b['nrm']
    hc, cc = b['hc'], b['cc']
    pts = []
    for i in range(15):
        t = i / 14.0
        base = lerp2(add(hc, mul(nrm, cr['rh'] * 0.9)), add(cc, mul(nrm, cr['rc'] * 0.95)), t)
        base = add(base, mul(nrm, math.sin(math.pi * t) * 26))
        ln = 34 + 22 * math.sin(math.pi * min(1, t * 1.4))
        sweep = rot(mul(nrm, ln), -0.5)
        pts += [add(base, rot(mul(nrm, 6), 1.5)), add(base, sweep)]
    na, nb = neck_ends(cr, ctx['p'])
    for i in range(6):
        t = i / 5.0
        base = lerp2(add(cc, mul(nrm, cr['rc'] * 0.95)), add(nb, (-10, -50)), t)
        pts += [base, add(base, rot((0, -50 + 8 * i), -0.6))]
    s.append(ink.inked([(poly(pts[::-1] + [add(hc, mul(nrm, cr['rh'] * 0.5))]), '#3b2a20')], w=6))
    return ''.join(s)


def boar_tail(ink, cr, ctx):
    root = tail_root(cr, ctx, -0.92, -0.4)
    k = ctx['k']
    pts = tail_curve(root, 200, 90, -60, k, wag=14)
    t = taper(pts, 12, 6)
    tuft = ell_d(pts[-1], 14, 20, 30 * swave(k))
    return ink.inked([(t, cr['body']), (tuft, '#3b2a20')])


BOAR = dict(name='boar', Lh=285, Lf=280, rh=122, rc=138, hip_x=770, sh_x=1110, head_scale=1.25,
            body='#7a5a44', shade='#5a3f2e', leg='#6a4c38', lower='#4d372a', foot='#2e241e',
            feet='cloven', leg_r=(34, 19, 16), foot_r=17, stand=0.78,
            neck=(150, -40), neck_r=(90, 74), head_tilt=10, shadow=340, sh_up=0.36,
            head=boar_head, behind=boar_behind, tail=boar_tail,
            marks=lambda ink, cr, ctx: [path(ell_d(add(ctx['b']['cc'], (30, 20)), 90, 110, 0), shade(cr['body'], 0.12))])


# ---- horse: chestnut with a flowing dark mane, white blaze and stockings

def horse_head(ink, cr, ctx):
    k = ctx['k']
    s = []
    flick = 6 * swave(k, 1)
    far_ear = smooth([(34, -66), (44, -118 + flick), (64, -66)])
    s.append(ink.inked([(far_ear, shade(cr['body'], -0.2))], w=6))
    head = smooth([(-30, -4), (-18, -54), (30, -72), (84, -58), (150, -38), (206, -24), (226, 4),
                   (212, 34), (176, 44), (126, 36), (64, 40), (6, 40), (-24, 24)])
    blaze = smooth([(46, -76), (70, -60), (120, -40), (180, -26), (216, -14), (214, -2), (176, -10),
                    (116, -24), (60, -42)])
    det = [path(blaze, '#fbf5ea'), path(ell_d((30, 18), 50, 26, 0), cr['shade']),
           path(ell_d((204, 14), 24, 26, 0), shade(cr['body'], -0.25)),
           line([(214, 30), (186, 32), (168, 26)], 6, INK, True)]
    s.append(ink.inked([(head, cr['body'])], details=det))
    s.append(path(ell_d((206, 6), 7, 10, 20), INK))
    s.append(eye(62, -40, 14, look=(0.4, 0.0), iris='#3d1d0e'))
    s.append(line([(44, -60), (64, -62), (80, -54)], 6, INK, True))
    ear = smooth([(-2, -56), (10, -118 + flick), (40, -66)])
    s.append(ink.inked([(ear, cr['body'])], w=7, details=[path(smooth([(8, -62), (14, -100 + flick), (30, -66)]), shade(cr['body'], -0.3))]))
    forelock = taper(bez((14, -66), (40, -84), (60, -74), (80, -56 + flick)), 30, 6, True)
    s.append(ink.inked([(forelock, cr['mane'])], w=6))
    return ''.join(s)


def horse_mane(ink, cr, ctx):
    p = ctx['p']
    k = ctx['k']
    na, nb = neck_ends(cr, p)
    s = []
    for i in range(6):
        t = i / 5.0
        base = lerp2(add(na, (-30, -cr['neck_r'][0] * 0.8)), add(nb, (-16, -40)), t)
        fl = 14 * swave(k, i * 0.8)
        tip = add(base, (-110 + 10 * t, 30 + fl))
        strand = taper(bez(base, add(base, (-40, -20)), add(tip, (20, -30)), tip), 44 - 3 * i, 6, True)
        s.append(ink.inked([(strand, cr['mane'])], w=6, details=[line([add(base, (-10, 0)), add(tip, (26, -16))], 4, shade(cr['mane'], 0.3), False)]))
    return ''.join(s)


def horse_tail(ink, cr, ctx):
    root = tail_root(cr, ctx, -0.9, -0.7)
    k = ctx['k']
    parts, det = [], []
    for j, (a, ln, w) in enumerate(((200, 270, 62), (212, 240, 46), (190, 250, 42), (222, 200, 36))):
        pts = tail_curve(root, a, ln, 24 + 6 * j, k, wag=9, wag_shift=j * 0.7)
        parts.append((taper(pts, w, 6, True), cr['mane']))
        det.append(line(pts[4:16], 5, shade(cr['mane'], 0.28), True))
    return ink.inked(parts, details=det)


HORSE = dict(name='horse', Lh=370, Lf=370, rh=130, rc=134, hip_x=730, sh_x=1160, stand=0.8, scale=1.05,
             body='#b45b2a', shade='#8d421c', leg='#b45b2a', lower='#b45b2a', foot='#3a302c',
             mane='#3a2218', feet='hoof', leg_r=(34, 17, 15), foot_r=18,
             neck=(130, -190), neck_r=(80, 56), head_tilt=22, shadow=360, back=14,
             head=horse_head, tail=horse_tail, over_body=horse_mane)


# ---- cat: blue-grey tabby, white socks, whiskers, slit pupils

def cat_head(ink, cr, ctx):
    k = ctx['k']
    s = []
    far_ear = poly([(62, -80), (104, -136), (114, -62)])
    s.append(ink.inked([(far_ear, shade(cr['body'], -0.2))], w=6))
    head = smooth([(-26, 8), (-26, -44), (10, -80), (66, -88), (112, -66), (134, -36), (150, -14),
                   (146, 8), (120, 26), (70, 36), (20, 36)])
    det = [path(smooth([(96, -6), (130, -20), (160, -6), (150, 30), (110, 34), (88, 18)]), '#f7f2ea'),
           line([(40, -86), (46, -64)], 7, cr['stripe']), line([(62, -88), (64, -66)], 7, cr['stripe']),
           line([(18, -78), (28, -58)], 7, cr['stripe']),
           line([(-20, -20), (10, -14)], 7, cr['stripe']), line([(-18, 4), (12, 6)], 7, cr['stripe'])]
    s.append(ink.inked([(head, cr['body'])], details=det))
    s.append(ink.inked([(poly([(140, -20), (156, -18), (148, -6)]), '#f08aa0')], w=4))
    s.append(line([(148, -6), (146, 6), (132, 12)], 5, INK, True))
    s.append(line([(146, 6), (150, 14)], 5, INK))
    wh = 4 * swave(k, 3)
    for dy, a in ((-4, -10), (6, 0), (16, 10)):
        s.append(line([(140, dy), (200, dy + a + wh)], 3.5, INK))
    s.append(eye(94, -40, 17, look=(0.35, 0.0), iris='#7dc24a', kind='slit'))
    s.append(line([(74, -64), (96, -66), (114, -58)], 6, INK, True))
    ear = poly([(2, -70), (16, -140), (64, -84)])
    s.append(ink.inked([(ear, cr['body'])], w=7, details=[path(poly([(14, -78), (22, -122), (50, -86)]), '#f0a7b4')]))
    return ''.join(s)


def cat_tail(ink, cr, ctx):
    root = tail_root(cr, ctx, -0.9, -0.5)
    pts = tail_curve(root, 200, 280, 75, ctx['k'], wag=10)
    bands = []
    for j in range(3, 18, 4):
        bands.append(line([pts[j], pts[j + 1]], 26, cr['stripe']))
    return ink.inked([(taper(pts, 30, 18, True), cr['body'])], details=bands)


def cat_marks(ink, cr, ctx):
    b = ctx['b']
    s = []
    for i in range(6):
        t = 0.12 + i * 0.15
        base = lerp2(b['hc'], b['cc'], t)
        top = add(base, mul(b['nrm'], 140))
        mid = add(base, mul(b['nrm'], 40))
        s.append(line([top, add(lerp2(top, mid, 0.5), (-10, 0)), mid], 16, cr['stripe'], True))
    return s


def cat_thigh(ink, cr, th):
    return [line([add(th, (-30, -50)), add(th, (10, -30)), add(th, (30, -10))], 12, cr['stripe'], True),
            line([add(th, (-44, -10)), add(th, (0, 8)), add(th, (20, 30))], 12, cr['stripe'], True)]


CAT = dict(name='cat', Lh=280, Lf=260, rh=102, rc=94, hip_x=740, sh_x=1130, head_scale=1.1,
           body='#8e9bb0', shade='#6f7b90', belly='#eef0f2', stripe='#5a6478', leg='#8e9bb0',
           lower='#8e9bb0', foot='#f7f2ea', feet='paw', leg_r=(30, 16, 13), foot_r=16,
           neck=(150, -100), neck_r=(50, 44), head_tilt=0, shadow=300, back=-6,
           head=cat_head, tail=cat_tail, marks=cat_marks, thigh_marks=cat_thigh)


# ---- hare: long ears streaming back, powerful hind legs, cotton tail

def hare_head(ink, cr, ctx):
    k = ctx['k']
    s = []
    stream = 8 * swave(k, 0)
    far = smooth([(30, -64), (-10, -100), (-100, -136 + stream), (-150, -128 + stream),
                  (-110, -106 + stream), (-20, -74)])
    s.append(ink.inked([(far, shade(cr['body'], -0.2))], w=6))
    head = smooth([(-26, 10), (-26, -36), (10, -66), (60, -72), (110, -54), (150, -26), (160, 0),
                   (140, 20), (90, 32), (30, 36)])
    det = [path(ell_d((130, 12), 40, 24, 0), '#f8f1e4'), path(ell_d((20, 26), 50, 18, 0), cr['shade'])]
    s.append(ink.inked([(head, cr['body'])], details=det))
    s.append(ink.inked([(poly([(126, 20), (140, 20), (138, 38), (126, 38)]), '#ffffff')], w=4))
    s.append(ink.inked([(ell_d((158, -10), 9, 8), '#e78b9b')], w=4))
    s.append(line([(156, 0), (152, 12), (136, 18)], 5, INK, True))
    wh = 4 * swave(k, 2)
    for dy, a in ((-6, -14), (4, -2), (14, 10)):
        s.append(line([(146, dy), (206, dy + a + wh)], 3.5, INK))
    s.append(eye(76, -34, 19, look=(0.35, 0.0), iris='#6b3a1a'))
    near = smooth([(50, -70), (10, -112), (-80, -162 + stream * 1.3), (-140, -162 + stream * 1.3),
                   (-100, -134 + stream), (0, -76)])
    inner = smooth([(30, -80), (-10, -110), (-80, -150 + stream * 1.3), (-118, -150 + stream * 1.3),
                    (-84, -132 + stream), (-10, -88)])
    s.append(ink.inked([(near, cr['body'])], w=7, details=[path(inner, '#eda7b0'),
                                                            path(ell_d((-138, -154 + stream * 1.3), 26, 14, 0), '#4a3424')]))
    return ''.join(s)


def hare_tail(ink, cr, ctx):
    root = tail_root(cr, ctx, -0.95, -0.55)
    bob = 4 * swave(ctx['k'], 1)
    blobs = [circ_d(add(root, (x, y + bob)), r) for x, y, r in ((-10, 0, 30), (-28, -14, 22), (-22, 16, 20), (4, -20, 18))]
    return ink.inked([(d, '#fbf8f2') for d in blobs])


HARE = dict(name='hare', Lh=330, Lf=230, rh=122, rc=88, hip_x=750, sh_x=1130, stand=0.74, head_scale=1.1,
            body='#bf9462', shade='#9b7246', belly='#f5ead8', leg='#bf9462', lower='#bf9462',
            foot='#e9dcc4', feet='paw', leg_r=(34, 15, 13), foot_r=17,
            neck=(140, -90), neck_r=(44, 40), head_tilt=-4, shadow=300, tuck=40, hip_up=0.45,
            head=hare_head, tail=hare_tail)


# ---- goat: white nanny with a beard and swept-back horns

def goat_head(ink, cr, ctx):
    k = ctx['k']
    s = []
    horn_far = taper(bez((40, -60), (20, -120), (-40, -150), (-86, -120)), 26, 6, True)
    s.append(ink.inked([(horn_far, '#a98a5b')], w=6))
    head = smooth([(-22, 4), (-16, -46), (22, -70), (70, -64), (130, -34), (172, -14), (178, 10),
                   (158, 28), (112, 30), (60, 32), (12, 36)])
    det = [path(ell_d((20, 20), 50, 20, 0), cr['shade']), line([(174, 14), (150, 18), (136, 14)], 5, INK, True)]
    s.append(ink.inked([(head, cr['body'])], details=det))
    beard_sw = 8 * swave(k, 2)
    beard = smooth([(100, 26), (146, 24), (130, 60), (112 - beard_sw, 104), (100, 64)])
    s.append(ink.inked([(beard, '#e1d8c4')], w=6, details=[line([(120, 36), (114 - beard_sw * 0.6, 86)], 4, '#c2b69c')]))
    s.append(path(ell_d((166, -6), 5, 8, 20), INK))
    s.append(eye(70, -34, 15, look=(0.3, 0.0), iris='#e2b93a', kind='bar'))
    s.append(line([(52, -54), (72, -56), (90, -48)], 6, INK, True))
    ear = smooth([(10, -44), (-30, -30), (-70, -8 + beard_sw * 0.5), (-34, -6), (4, -20)])
    s.append(ink.inked([(ear, cr['body'])], w=6, details=[path(ell_d((-30, -18), 26, 7, 20), '#e8b5b0')]))
    horn = taper(bez((56, -62), (40, -130), (-20, -172), (-74, -140)), 32, 7, True)
    s.append(ink.inked([(horn, '#c9a76e')], w=7, details=[line(bez((50, -70), (38, -128), (-18, -162), (-66, -138), 10), 5, '#9a7b4b', True)]))
    return ''.join(s)


def goat_tail(ink, cr, ctx):
    root = tail_root(cr, ctx, -0.85, -0.75)
    pts = tail_curve(root, 235, 70, 20, ctx['k'], wag=16)
    return ink.inked([(taper(pts, 26, 14, True), cr['body'])], w=7)


GOAT = dict(name='goat', Lh=320, Lf=320, rh=110, rc=110, hip_x=740, sh_x=1140,
            body='#f1ebdd', shade='#d5cbb6', leg='#f1ebdd', lower='#e6dcc7', foot='#4a3b30',
            feet='cloven', leg_r=(30, 15, 13), foot_r=15,
            neck=(140, -140), neck_r=(52, 42), head_tilt=14, shadow=320,
            head=goat_head, tail=goat_tail,
            marks=lambda ink, cr, ctx: [path(ell_d(add(ctx['b']['mid'], mul(ctx['b']['nrm'], 100)), 200, 40, math.degrees(ctx['b']['ang'])), '#e6dcc7')])


# ---- lizard: long, low and green, with a crest and a whip of a tail

def lizard_head(ink, cr, ctx):
    k = ctx['k']
    s = []
    head = smooth([(-26, 14), (-24, -28), (16, -54), (80, -54), (140, -36), (190, -14), (196, 8),
                   (176, 24), (120, 34), (50, 38), (0, 36)])
    det = [path(smooth([(-30, 20), (40, 12), (120, 12), (200, 6), (190, 50), (-20, 60)]), cr['belly']),
           path(circ_d((30, -30), 9), cr['spot']), path(circ_d((4, -10), 7), cr['spot']),
           path(circ_d((120, -34), 6), cr['spot'])]
    s.append(ink.inked([(head, cr['body'])], details=det))
    # toothy grin
    s.append(line([(188, 6), (150, 16), (100, 14), (70, 2)], 6, INK, True))
    s.append(line([(66, -4), (74, 8)], 5, INK))
    s.append(path(ell_d((184, -16), 4, 6), INK))
    # tongue flicks out on some steps
    if k % 3 == 0:
        s.append(ink.inked([(poly([(188, 8), (236, 4), (254, -6), (244, 6), (258, 14), (238, 12), (190, 14)]), '#e2506a')], w=4))
    s.append(ink.inked([(circ_d((74, -56), 26), cr['body'])], w=7))
    s.append(eye(78, -60, 17, look=(0.35, 0.0), iris='#f2c230'))
    return ''.join(s)


def lizard_behind(ink, cr, ctx):
    b = ctx['b']
    na, nb = neck_ends(cr, ctx['p'])
    spikes = []
    nrm = b['nrm']
    pts = []
    for i in range(11):
        t = i / 10.0
        base = lerp2(add(b['hc'], mul(nrm, cr['rh'] * 0.95)), add(b['cc'], mul(nrm, cr['rc'] * 0.95)), t)
        pts.append(base)
    for i in range(4):
        pts.append(lerp2(add(b['cc'], mul(nrm, cr['rc'] * 0.9)), add(nb, (0, -40)), (i + 1) / 4.0))
    for i, base in enumerate(pts):
        h = 30 + 14 * math.sin(math.pi * i / len(pts))
        up = mul(nrm, h)
        spikes.append(poly([add(base, rot(mul(nrm, 14), 1.5)), add(base, up), add(base, rot(mul(nrm, 14), -1.5))]))
    return ink.inked([(d, cr['crest']) for d in spikes], w=6)


def lizard_tail(ink, cr, ctx):
    root = tail_root(cr, ctx, -0.7, -0.05)
    k = ctx['k']
    w = 20 * swave(k, 0)
    pts = bez(root, add(root, (-160, -10 + w)), add(root, (-300, 40 - w)), add(root, (-470, -30 + w * 2)), 24)
    spots = [path(circ_d(pts[i], 10 - i * 0.3), cr['spot']) for i in (3, 8, 13)]
    return ink.inked([(taper(pts, 78, 6), cr['body'])], details=spots)


def lizard_marks(ink, cr, ctx):
    b = ctx['b']
    out = []
    for i, (t, h, r) in enumerate(((0.1, 40, 16), (0.3, 60, 20), (0.5, 30, 14), (0.7, 56, 18), (0.9, 34, 15),
                                   (0.2, 5, 10), (0.6, 10, 12))):
        c = add(lerp2(b['hc'], b['cc'], t), mul(b['nrm'], h))
        out.append(path(circ_d(c, r), cr['spot']))
    return out


LIZARD = dict(name='lizard', Lh=210, Lf=200, rh=92, rc=86, hip_x=680, sh_x=1190, stand=0.78,
              body='#6cb23e', shade='#4f8d2a', belly='#e9df7a', spot='#3f7a23', crest='#e7923a',
              leg='#6cb23e', lower='#6cb23e', foot='#6cb23e', feet='claw', leg_r=(30, 18, 14), foot_r=17,
              neck=(160, -70), neck_r=(56, 46), head_tilt=-2, shadow=360, back=-4, tuck=10,
              head=lizard_head, behind=lizard_behind, tail=lizard_tail, marks=lizard_marks)


# ---- bear: bulky, humped, round ears, claws

def bear_head(ink, cr, ctx):
    k = ctx['k']
    s = []
    s.append(ink.inked([(circ_d((60, -86), 22), shade(cr['body'], -0.2))], w=6))
    head = smooth([(-30, 12), (-30, -48), (14, -86), (72, -90), (116, -62), (156, -40), (180, -20),
                   (178, 6), (150, 24), (100, 36), (40, 44), (-6, 40)])
    det = [path(smooth([(110, -46), (156, -40), (184, -18), (184, 10), (150, 28), (110, 26), (98, -10)]), cr['muzzle']),
           path(ell_d((10, 24), 56, 22, 0), cr['shade'])]
    s.append(ink.inked([(head, cr['body'])], details=det))
    s.append(ink.inked([(ell_d((176, -24), 16, 12, 10), '#1d1410')], w=4, details=[path(ell_d((172, -30), 6, 3, 10), '#6d6a6a')]))
    s.append(line([(176, -10), (172, 6), (150, 16), (128, 12)], 6, INK, True))
    s.append(eye(86, -50, 12, look=(0.35, 0.0), iris='#3a2010'))
    s.append(line([(70, -68), (88, -70), (104, -62)], 7, INK, True))
    s.append(ink.inked([(circ_d((22, -80), 26), cr['body'])], w=7, details=[path(circ_d((26, -76), 12), cr['muzzle'])]))
    return ''.join(s)


def bear_tail(ink, cr, ctx):
    root = tail_root(cr, ctx, -0.98, -0.45)
    return ink.inked([(ell_d(root, 26, 20, 20 * swave(ctx['k'])), cr['body'])], w=7)


def bear_parts(cr, ctx):
    b = ctx['b']
    hump = add(b['cc'], add(mul(b['nrm'], cr['rc'] * 0.7), (-30, 0)))
    return [(d, cr['body']) for d in b['parts']] + [(circ_d(hump, cr['rc'] * 0.62), cr['body'])]


def bear_marks(ink, cr, ctx):
    b = ctx['b']
    out = []
    for i in range(10):
        t = 0.05 + i * 0.1
        c = add(lerp2(b['hc'], b['cc'], t), mul(b['nrm'], 60 + 40 * math.sin(i * 1.7)))
        d = rot(mul(b['nrm'], 26), -0.6)
        out.append(line([c, add(c, d)], 6, shade(cr['body'], -0.25)))
    return out


BEAR = dict(name='bear', Lh=270, Lf=270, rh=140, rc=146, hip_x=750, sh_x=1120, stand=0.76, head_scale=1.2,
            body='#80502c', shade='#613a1e', muzzle='#d4a874', leg='#80502c', lower='#6e4424',
            foot='#6e4424', feet='claw', leg_r=(44, 30, 24), foot_r=24,
            neck=(140, -60), neck_r=(90, 70), head_tilt=8, shadow=360, sh_up=0.4,
            head=bear_head, tail=bear_tail, body_parts=bear_parts, marks=bear_marks)


# ---- ram: a cloud of wool, black face and legs, curled horns

def ram_head(ink, cr, ctx):
    k = ctx['k']
    s = []
    head = smooth([(-18, 8), (-14, -40), (26, -62), (76, -52), (136, -24), (164, -2), (160, 24),
                   (124, 34), (70, 34), (16, 34)])
    det = [path(ell_d((150, 10), 16, 16), shade(cr['face'], 0.12))]
    s.append(ink.inked([(head, cr['face'])], details=det))
    s.append(line([(158, 16), (140, 22)], 5, '#ffffff'))
    s.append(path(ell_d((156, -6), 4, 7, 20), '#ffffff'))
    s.append(eye(86, -30, 14, look=(0.3, 0.0), iris='#d9a12a', kind='bar'))
    s.append(line([(70, -50), (88, -50), (104, -42)], 6, '#ffffff', True))
    ear = smooth([(12, -30), (-30, -6), (-56, 14), (-26, 14), (10, -10)])
    s.append(ink.inked([(ear, cr['face'])], w=6))
    # wool cap
    cap = [circ_d((x, y), r) for x, y, r in ((10, -56, 26), (40, -66, 22), (-14, -38, 24), (62, -60, 16))]
    s.append(ink.inked([(d, cr['body']) for d in cap], w=6))
    # curled horn: a tapering spiral
    pts = []
    for i in range(40):
        t = i / 39.0
        a = math.radians(-60 - 400 * t)
        r = 62 * (1 - 0.72 * t)
        pts.append((30 + r * math.cos(a) * 1.05, -26 + r * math.sin(a)))
    horn = taper(pts, 44, 12, True)
    ridges = [line([pts[i], add(pts[i], mul(sub(pts[i], (30, -26)), -0.25))], 4, '#8c6a3c') for i in range(4, 36, 4)]
    s.append(ink.inked([(horn, '#d6b57c')], w=7, details=ridges))
    return ''.join(s)


def ram_wool(cr, ctx):
    b = ctx['b']
    hc, cc, nrm = b['hc'], b['cc'], b['nrm']
    parts = [(d, cr['body']) for d in b['parts'][:3]]
    k = ctx['k']
    low = shade(cr['body'], -0.06)
    for i in range(13):
        a = 2 * math.pi * i / 13
        for c, r in ((hc, cr['rh']), (cc, cr['rc'])):
            q = add(c, (math.cos(a) * r * 0.95, math.sin(a) * r * 0.95))
            parts.append((circ_d(q, 30 + 4 * ((i + k) % 3)), cr['body']))
    for i in range(1, 6):
        t = i / 6.0
        for side in (1, -1):
            base = lerp2(hc, cc, t)
            off = cr['rh'] * 0.95 if side > 0 else -cr['rh'] * 0.85
            parts.append((circ_d(add(base, mul(nrm, off)), 32), cr['body'] if side > 0 else low))
    na, nb = neck_ends(cr, ctx['p'])
    parts.append((capsule(na, cr['neck_r'][0], nb, cr['neck_r'][1]), cr['body']))
    return parts


def ram_marks(ink, cr, ctx):
    b = ctx['b']
    out = []
    for i in range(11):
        t = 0.08 + (i % 4) * 0.28 + (0.14 if i >= 4 and i < 8 else 0)
        if t > 1.02:
            continue
        h = (i // 4) * 60 - 30
        c = add(lerp2(b['hc'], b['cc'], t), mul(b['nrm'], h))
        out.append('<path d="M%s,%s a14,14 0 1 1 20,8" fill="none" stroke="%s" stroke-width="5" stroke-linecap="round"/>'
                   % (n(c[0]), n(c[1]), shade(cr['body'], -0.15)))
    return out


def ram_tail(ink, cr, ctx):
    root = tail_root(cr, ctx, -1.05, -0.4)
    pts = tail_curve(root, 230, 60, 30, ctx['k'], wag=12)
    return ink.inked([(taper(pts, 40, 24, True), cr['body'])], w=8)


RAM = dict(name='ram', Lh=310, Lf=300, rh=126, rc=118, hip_x=740, sh_x=1130, stand=0.8, head_scale=1.3, plain=True,
           body='#f2ead2', shade='#dccfae', face='#35302f', leg='#35302f', lower='#35302f',
           foot='#1d1816', feet='cloven', leg_r=(24, 15, 13), foot_r=15, legs_under=True,
           neck=(150, -60), neck_r=(70, 50), head_tilt=18, shadow=340,
           head=ram_head, tail=ram_tail, body_parts=ram_wool, marks=ram_marks)


# ---- wolf: cool grey, dark saddle, ruff, yellow eyes and a snarl

def wolf_head(ink, cr, ctx):
    k = ctx['k']
    s = []
    far_ear = poly([(40, -66), (74, -132), (90, -58)])
    s.append(ink.inked([(far_ear, shade(cr['body'], -0.25))], w=6))
    # lower jaw, a little open
    jaw = smooth([(40, 30), (110, 22), (180, 16), (192, 30), (150, 44), (80, 50)])
    s.append(ink.inked([(jaw, cr['belly'])], w=7))
    head = smooth([(-28, 12), (-28, -40), (4, -74), (56, -80), (100, -60), (150, -40), (204, -26),
                   (214, -4), (200, 12), (150, 18), (90, 26), (20, 40)])
    det = [path(smooth([(-30, 20), (30, 0), (90, 0), (140, 8), (220, 0), (210, 40), (-20, 60)]), cr['belly']),
           path(smooth([(20, -80), (70, -76), (120, -52), (200, -34), (190, -60), (60, -110)]), cr['saddle'])]
    s.append(ink.inked([(head, cr['body'])], details=det))
    for x in (176, 150):
        s.append(ink.inked([(poly([(x, 12), (x + 10, 12), (x + 5, 30)]), '#ffffff')], w=3))
    s.append(ink.inked([(ell_d((208, -20), 12, 10, 10), '#1d1410')], w=4))
    s.append(eye(98, -42, 14, look=(0.4, 0.0), iris='#f0c02a'))
    s.append(line([(76, -56), (100, -56), (122, -48)], 8, INK, True))
    ear = poly([(-6, -62), (18, -142 + 4 * swave(k, 1)), (54, -74)])
    s.append(ink.inked([(ear, cr['body'])], w=7, details=[path(poly([(6, -68), (20, -120), (40, -74)]), '#3b3f48')]))
    # ruff behind the cheek
    ruff = poly([(-20, -50), (-50, -36), (-30, -18), (-62, 0), (-32, 10), (-54, 32), (-14, 30), (-18, 50), (10, 40)])
    s.append(ink.inked([(ruff, cr['body'])], w=6, details=[line([(-40, -20), (-20, -10)], 4, cr['shade']), line([(-36, 20), (-14, 16)], 4, cr['shade'])]))
    return ''.join(s)


def wolf_tail(ink, cr, ctx):
    root = tail_root(cr, ctx, -0.88, -0.45)
    k = ctx['k']
    w = 8 * swave(k, 0)
    pts = bez(root, add(root, (-90, 10 + w)), add(root, (-190, 40 + w)), add(root, (-270, 74 + w * 2)), 24)

    def bushy(t):
        return 34 + 58 * math.sin(math.pi * min(1.0, t * 1.1)) ** 0.6 if t < 0.97 else 20
    tip = pts[15:]
    return ink.inked([(taper(pts, bushy, 0), cr['body']),
                      (taper(tip, lambda t: 70 * math.sin(math.pi * (0.35 + 0.65 * t)) ** 0.5 + 6, 0), cr['saddle'])],
                     details=[line(pts[3:15], 9, cr['saddle'], True)])


def wolf_marks(ink, cr, ctx):
    b = ctx['b']
    c = add(lerp2(b['hc'], b['cc'], 0.5), mul(b['nrm'], 90))
    return [path(ell_d(c, 270, 70, math.degrees(b['ang'])), cr['saddle'])]


WOLF = dict(name='wolf', Lh=330, Lf=330, rh=110, rc=120, hip_x=730, sh_x=1150,
            body='#9297a3', shade='#6d7280', belly='#e8e6e0', saddle='#5b5f6b', leg='#9297a3',
            lower='#b4b7be', foot='#b4b7be', feet='paw', leg_r=(32, 17, 15), foot_r=18,
            neck=(160, -100), neck_r=(70, 54), head_tilt=10, shadow=340,
            head=wolf_head, tail=wolf_tail, marks=wolf_marks)


# ---- dragon: red, horned, winged, spiked, puffing smoke

def dragon_head(ink, cr, ctx):
    k = ctx['k']
    s = []
    horn_far = taper(bez((50, -60), (40, -110), (10, -140), (-30, -150)), 24, 4)
    s.append(ink.inked([(horn_far, '#c9b38a')], w=6))
    head = smooth([(-28, 12), (-26, -36), (14, -66), (72, -70), (120, -48), (186, -34), (212, -14),
                   (208, 14), (170, 28), (100, 36), (30, 40)])
    det = [path(smooth([(-30, 22), (40, 16), (120, 20), (214, 10), (200, 50), (-20, 60)]), cr['belly']),
           path(ell_d((70, -64), 50, 14, 0), shade(cr['body'], 0.2))]
    s.append(ink.inked([(head, cr['body'])], details=det))
    for x in (120, 150, 178):
        s.append(ink.inked([(poly([(x, 16), (x + 12, 16), (x + 6, 32)]), '#ffffff')], w=3))
    s.append(line([(206, 14), (150, 18), (96, 16)], 6, INK, True))
    s.append(path(ell_d((196, -20), 5, 8, 30), INK))
    s.append(eye(90, -40, 15, look=(0.4, 0.0), iris='#ffd23a', kind='slit'))
    s.append(line([(66, -62), (96, -64), (120, -52)], 9, INK, True))
    horn = taper(bez((16, -54), (6, -110), (-30, -150), (-80, -160)), 30, 4)
    s.append(ink.inked([(horn, '#e8d6ae')], w=7, details=[line([(8, -82), (30, -86)], 4, '#b49c70'), line([(-4, -108), (14, -118)], 4, '#b49c70')]))
    # smoke puffs from the nostril drifting back
    for i in range(3):
        ph = (k + i * 4) % STEPS
        cx = 214 + 10 - ph * 7 - i * 3
        cy = -40 - ph * 7
        r = 8 + ph * 1.8
        op = 0.9 * (1 - ph / 12.0)
        s.append('<circle cx="%s" cy="%s" r="%s" fill="#e9e6e0" fill-opacity="%s" stroke="#9a9590" stroke-opacity="%s" stroke-width="4"/>'
                 % (n(cx), n(cy), n(r), n(op), n(op)))
    return ''.join(s)


def dragon_wing(ink, cr, ctx, near):
    """A bat wing: arm up to the wrist, three fingers fanning back, and a
    scalloped membrane.  It beats once per stride."""
    b = ctx['b']
    k = ctx['k']
    root = add(b['cc'], add(mul(b['nrm'], cr['rc'] * 0.55), mul(sub(b['cc'], b['hc']), -0.12)))
    if not near:
        root = add(root, (34, -18))
    beat = 24 * swave(k, 1) + (0 if near else -10) + math.degrees(b['ang'])
    sc = 1.0 if near else 0.9
    elbow = (-40 * sc, -150 * sc)
    wrist = (-110 * sc, -270 * sc)
    fingers = [(-300 * sc, -250 * sc), (-330 * sc, -130 * sc), (-260 * sc, -20 * sc)]
    back = (-130 * sc, 6)
    edge = [wrist]
    prev = wrist
    d = 'M0,0 L%s,%s L%s,%s' % (n(elbow[0]), n(elbow[1]), n(wrist[0]), n(wrist[1]))
    d += ' L%s,%s' % (n(fingers[0][0]), n(fingers[0][1]))
    prev = fingers[0]
    for f in fingers[1:] + [back]:
        m = lerp2(prev, f, 0.5)
        c = lerp2(m, wrist, 0.42)
        d += ' Q%s,%s %s,%s' % (n(c[0]), n(c[1]), n(f[0]), n(f[1]))
        prev = f
    d += 'Z'
    col = cr['wing'] if near else shade(cr['wing'], -0.28)
    bone = shade(cr['body'], -0.05 if near else -0.3)
    bones = [line([wrist, f], 9, shade(col, -0.3)) for f in fingers]
    bones.append(path(smooth([(-60 * sc, -120 * sc), (-150 * sc, -150 * sc), (-200 * sc, -60 * sc),
                              (-120 * sc, -40 * sc)]), shade(col, 0.12)))
    arm = taper([(0, 0), elbow, wrist], 34, 14, True)
    claw = poly([add(wrist, (-6, 4)), add(wrist, (10, -30)), add(wrist, (12, 2))])
    return ('<g transform="translate(%s %s) rotate(%s)">' % (n(root[0]), n(root[1]), n(beat)) +
            ink.inked([(d, col)], w=7, details=bones) +
            ink.inked([(arm, bone), (claw, '#f3ead2')], w=6) + '</g>')


def dragon_behind(ink, cr, ctx):
    b = ctx['b']
    nrm = b['nrm']
    spikes = []
    for i in range(7):
        t = i / 6.0
        base = lerp2(add(b['hc'], mul(nrm, cr['rh'] * 0.96)), add(b['cc'], mul(nrm, cr['rc'] * 0.96)), t)
        base = add(base, mul(nrm, math.sin(math.pi * t) * 14))
        h = 40 + 10 * math.sin(math.pi * t)
        spikes.append(poly([add(base, rot(mul(nrm, 22), 1.4)), add(base, rot(mul(nrm, h), -0.35)),
                            add(base, rot(mul(nrm, 22), -1.4))]))
    return dragon_wing(ink, cr, ctx, False) + ink.inked([(d, cr['spike']) for d in spikes], w=6)


def dragon_tail(ink, cr, ctx):
    root = tail_root(cr, ctx, -0.8, -0.2)
    k = ctx['k']
    w = 16 * swave(k, 0)
    pts = bez(root, add(root, (-150, -20 + w)), add(root, (-250, 60 - w)), add(root, (-380, -40 + w * 1.5)), 24)
    tip = pts[-1]
    d = sub(pts[-1], pts[-3])
    ang = math.atan2(d[1], d[0])
    spade = [add(tip, rot(q, ang)) for q in ((-4, 0), (-16, -24), (12, -30), (54, 0), (12, 30), (-16, 24))]
    spikes = []
    for i in range(3, 20, 4):
        a, c = pts[i], pts[i + 1]
        dd = sub(c, a)
        ln = math.hypot(*dd) or 1
        nn = (dd[1] / ln, -dd[0] / ln)
        spikes.append(poly([a, add(lerp2(a, c, 0.3), mul(nn, 34 - i)), c]))
    return ink.inked([(s, cr['spike']) for s in spikes], w=5) + \
        ink.inked([(taper(pts, 70, 12), cr['body']), (smooth(spade), cr['spike'])],
                  details=[line(pts[2:20], 14, cr['belly'], True, ' transform="translate(0 20)"')])


def dragon_marks(ink, cr, ctx):
    b = ctx['b']
    out = []
    for i in range(8):
        t = 0.1 + i * 0.11
        c = add(lerp2(b['hc'], b['cc'], t), mul(b['nrm'], -cr['rh'] * 0.72))
        out.append(line([add(c, mul(b['nrm'], 30)), sub(c, mul(b['nrm'], 30))], 5, '#c9952e'))
    for i in range(6):
        t = 0.15 + i * 0.14
        c = add(lerp2(b['hc'], b['cc'], t), mul(b['nrm'], 40 + 30 * (i % 2)))
        out.append('<path d="M%s,%s q12,-12 24,0" fill="none" stroke="%s" stroke-width="5" stroke-linecap="round"/>'
                   % (n(c[0]), n(c[1]), shade(cr['body'], -0.25)))
    return out


DRAGON = dict(name='dragon', Lh=290, Lf=270, rh=116, rc=110, hip_x=730, sh_x=1150,
              body='#d9483b', shade='#ad3027', belly='#f3c95a', spike='#f2a33a', wing='#8a5bc4',
              leg='#d9483b', lower='#d9483b', foot='#d9483b', feet='claw', leg_r=(34, 20, 16), foot_r=19,
              neck=(160, -120), neck_r=(62, 48), head_tilt=2, shadow=340,
              head=dragon_head, behind=dragon_behind, tail=dragon_tail, marks=dragon_marks,
              front=lambda ink, cr, ctx: dragon_wing(ink, cr, ctx, True))


CAST = [DOG, FOX, BOAR, HORSE, CAT, HARE, GOAT, LIZARD, BEAR, RAM, WOLF, DRAGON]


def main():
    assert len(CAST) == STEPS == len(HEIGHTS)
    for i, cr in enumerate(CAST):
        write_frame(i, cr)


if __name__ == '__main__':
    main()
