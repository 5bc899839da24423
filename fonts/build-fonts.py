#!/usr/bin/python3
"""Regenerates the three pattern fonts from open-licensed fonts in Debian packages.

Run with Debian's Python (its fontforge module loads only there):

    /usr/bin/python3 fonts/build-fonts.py

Requirements (Debian 12): python3-fontforge, python3-pyclipper, python3-booleanoperations,
fonts-dejavu-core, fonts-roboto-slab, fonts-lobstertwo. The generated files are committed;
the program itself never runs this. `--check` only looks for slits in the fonts as they are.

What makes a face cut-safe: every glyph stands on a rail along the baseline that reaches
past both side bearings, so neighbouring letters always overlap; every part of a glyph
that floats free of the rest (dots of i and j, accents, the second stroke of ":") gets a
vertical bridge to the part below it; "." and "/" become a left and a right wing that
stand on the same rail. Kerning and substitutions are dropped so that nothing pulls a
letter off the rail, and spacing is tightened. Only Basic Latin and Latin-1 are kept.

No slit is left that a 0.5 mm blade cannot cut at 50 pt and more: every gap inside a glyph
narrower than that is filled, and each glyph's ink stays clear of its advance's edges so that
neighbours meet on the rail or leave the blade's width between them. Each run ends by setting
every pair of letters and wings side by side and listing the slits it finds, by the rule of
the program's cut check; the exit status is 1 when there are any.
"""
import os
import shutil
import sys

import math

import booleanOperations
import fontforge
import psMat
from fontTools.pens.pointPen import PointToSegmentPen, SegmentToPointPen
import pyclipper

HERE = os.path.dirname(os.path.abspath(__file__))

# Reproducible timestamps in the generated files.
os.environ.setdefault("SOURCE_DATE_EPOCH", "1767225600")  # 2026-01-01

VERSION = "1.000"
VENDOR_NOTE = "Kerfline Pattern Printer"

# Geometry in fractions of the em.
RAIL_BELOW = 0.075  # rail reaches this far under the baseline
RAIL_ABOVE = 0.035  # and this far up into the letters' feet
RAIL_REACH = 0.04  # past each side bearing, so neighbours' rails overlap
BRIDGE_WIDTH = 0.075  # bridges for dots and accents
BRIDGE_BITE = 0.06  # how far a bridge reaches into what it joins

# The saw's blade cannot cut a gap narrower than itself: a 0.5 mm blade is 0.0283 em at
# 50 pt, the smallest size a pattern face is made for. Every gap inside a glyph narrower
# than CLOSE_RADIUS twice is filled; between neighbours, the ink above the rail keeps
# SIDE_CLEAR from its advance's edge at every height, so two letters either touch on the
# rail or leave twice that between them.
CLOSE_RADIUS = 0.016
SIDE_CLEAR = 0.018
CHORD = 0.0002  # curves cut into chords no further than this from them
CLIP_UNIT = 1e6  # Clipper's integer coordinates per em

FACES = [
    {
        "family": "Kerfline",
        "file": "Kerfline.ttf",
        "source": "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
        "package": "fonts-dejavu-core",
        "licence_from": "/usr/share/doc/fonts-dejavu-core/copyright",
        "licence_to": "LICENSE-DejaVu.txt",
        "tighten": 0.4,  # share of each side bearing removed
        "embolden": 0.0,
    },
    {
        "family": "Kerfline02",
        "file": "Kerfline02.otf",
        "source": "/usr/share/fonts/opentype/roboto/slab/RobotoSlab-Bold.otf",
        "package": "fonts-roboto-slab",
        "licence_from": "/usr/share/doc/fonts-roboto-slab/copyright",
        "licence_to": "LICENSE-RobotoSlab.txt",
        "extra_licence": ("/usr/share/common-licenses/Apache-2.0", "LICENSE-Apache-2.0.txt"),
        "tighten": 0.25,
        "embolden": 0.0,
    },
    {
        "family": "Kerfline03",
        "file": "Kerfline03.otf",
        "source": "/usr/share/fonts/opentype/lobstertwo/LobsterTwo-Bold.otf",
        "package": "fonts-lobstertwo",
        "licence_from": "/usr/share/doc/fonts-lobstertwo/copyright",
        "licence_to": "LICENSE-LobsterTwo.txt",
        "tighten": 0.15,
        "embolden": 0.02,
        # The W's last stroke thins to under 1 mm at 50 pt below its top hook; a
        # little more for it keeps every join of the face at least 1 mm wide at
        # 50 pt, the narrowest bridge's default at the slider's smallest size.
        "embolden_glyphs": {"W": 0.026},
        # Where an accent's corner nearly meets a stem (ù), a closing by the usual disc
        # joins them with a neck that only just holds a 0.7 mm joint at 200 pt.
        "close_radius": 0.018,
    },
]

KEEP = set(range(0x20, 0x7F)) | set(range(0xA0, 0x100))
LEFT_WING = ord(".")
RIGHT_WING = ord("/")


def rect(x0, y0, x1, y1):
    c = fontforge.contour()
    c.moveTo(x0, y0)
    c.lineTo(x0, y1)
    c.lineTo(x1, y1)
    c.lineTo(x1, y0)
    c.closed = True
    return c


def polygon(points):
    c = fontforge.contour()
    c.moveTo(*points[0])
    for p in points[1:]:
        c.lineTo(*p)
    c.closed = True
    return c


def flatten(layer, em):
    """The layer's contours as Clipper polygons (CLIP_UNIT to the em), curves cut into chords."""
    k = CLIP_UNIT / em
    tol = CHORD * em
    paths = []
    for c in layer:
        pts = [(p.x, p.y, p.on_curve) for p in c]
        if not pts:
            continue
        start = next((i for i, p in enumerate(pts) if p[2]), None)
        if start is None:
            continue
        pts = pts[start:] + pts[:start] + [pts[start]]
        out = [pts[0][:2]]
        offs = []
        for x, y, on in pts[1:]:
            if not on:
                offs.append((x, y))
                continue
            p0 = out[-1]
            if not offs:
                out.append((x, y))
            elif len(offs) == 2 and not c.is_quadratic:
                out.extend(cubic_chords(p0, offs[0], offs[1], (x, y), tol))
            else:
                # Quadratic runs: an on-curve point implied between each two off-curve ones.
                for i, q in enumerate(offs):
                    end = (x, y) if i == len(offs) - 1 else ((q[0] + offs[i + 1][0]) / 2, (q[1] + offs[i + 1][1]) / 2)
                    a = out[-1]
                    out.extend(cubic_chords(a, (a[0] + 2 * (q[0] - a[0]) / 3, a[1] + 2 * (q[1] - a[1]) / 3),
                                            (end[0] + 2 * (q[0] - end[0]) / 3, end[1] + 2 * (q[1] - end[1]) / 3), end, tol))
            offs = []
        paths.append([(round(x * k), round(y * k)) for x, y in out[:-1]])
    return [p for p in paths if len(p) >= 3]


def cubic_chords(p0, p1, p2, p3, tol):
    dd = max(math.hypot(p0[0] - 2 * p1[0] + p2[0], p0[1] - 2 * p1[1] + p2[1]),
             math.hypot(p1[0] - 2 * p2[0] + p3[0], p1[1] - 2 * p2[1] + p3[1]))
    n = max(1, math.ceil(math.sqrt(0.75 * dd / tol)))
    out = []
    for i in range(1, n + 1):
        t = i / n
        u = 1 - t
        out.append((u * u * u * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t * t * t * p3[0],
                    u * u * u * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t * t * t * p3[1]))
    return out


def clip_rect(x0, y0, x1, y1):
    """A rectangle in em units as a Clipper polygon."""
    return [(round(x0 * CLIP_UNIT), round(y0 * CLIP_UNIT)), (round(x1 * CLIP_UNIT), round(y0 * CLIP_UNIT)),
            (round(x1 * CLIP_UNIT), round(y1 * CLIP_UNIT)), (round(x0 * CLIP_UNIT), round(y1 * CLIP_UNIT))]


def boolean(op, subject, clip=()):
    c = pyclipper.Pyclipper()
    if subject:
        c.AddPaths(subject, pyclipper.PT_SUBJECT, True)
    if clip:
        c.AddPaths(clip, pyclipper.PT_CLIP, True)
    return c.Execute(op, pyclipper.PFT_NONZERO, pyclipper.PFT_NONZERO)


def pieces(op, subject, clip=()):
    """The result of a Boolean operation as pieces, each its outer polygon and its holes."""
    c = pyclipper.Pyclipper()
    c.AddPaths(subject, pyclipper.PT_SUBJECT, True)
    if clip:
        c.AddPaths(clip, pyclipper.PT_CLIP, True)
    tree = c.Execute2(op, pyclipper.PFT_NONZERO, pyclipper.PFT_NONZERO)
    out = []

    def walk(node):
        for child in node.Childs:
            if not child.IsHole:
                out.append([child.Contour] + [h.Contour for h in child.Childs])
            walk(child)
    walk(tree)
    return out


def offset(paths, delta, arc):
    o = pyclipper.PyclipperOffset(2.0, arc)
    o.AddPaths(paths, pyclipper.JT_ROUND, pyclipper.ET_CLOSEDPOLYGON)
    return o.Execute(delta)


def narrow_gaps(paths, half, arc, noise):
    """What a closing by a disc of radius `half` adds to the united polygons (beyond `noise`
    of them), as pieces: every gap narrower than 2 * half."""
    closed = offset(offset(paths, half, arc), -half, arc)
    return pieces(pyclipper.CT_DIFFERENCE, closed, offset(paths, noise, arc))


def span(paths):
    xs = [p[0] for path in paths for p in path]
    ys = [p[1] for path in paths for p in path]
    return min(xs), min(ys), max(xs), max(ys)


def slits(paths, blade):
    """The gaps in `paths` (integer units) that a blade of width `blade` cannot cut, by the
    program's own rule: narrower than the blade, running further than twice the blade."""
    half = blade / 2
    arc = max(half / 40, CHORD * CLIP_UNIT / 2)
    found = []
    for piece in narrow_gaps(paths, half, arc, 2 * arc):
        x0, y0, x1, y1 = span([piece[0]])
        if math.hypot(x1 - x0, y1 - y0) > 2 * blade:
            found.append((x0, y0, x1, y1))
    return found


def contour_of(path, em):
    """A filled polygon as a FontForge contour, clockwise like the glyphs' outer contours."""
    if pyclipper.Orientation(path):
        path = path[::-1]
    c = fontforge.contour()
    k = em / CLIP_UNIT
    c.moveTo(path[0][0] * k, path[0][1] * k)
    for x, y in path[1:]:
        c.lineTo(x * k, y * k)
    c.closed = True
    return c


def close_gaps(glyph, em, rail_bottom, rail_top, radius=CLOSE_RADIUS):
    """Fills every gap inside the glyph narrower than 2 * CLOSE_RADIUS (a crotch between a
    bowl and the rail, an acute notch, the corner where a bridge meets a dot) with patches
    added to its outline: its curves stay as they are and none of its ink goes. The glyph
    stands on a long rail meanwhile, so that a tail under the rail is closed against the
    neighbours' rails too."""
    body = flatten(glyph.foreground, em)
    if not body:
        return
    # The neighbours' rails only: a hole in the glyph's own is a gap like any other.
    rails = [clip_rect(-1.0, rail_bottom / em, 0, rail_top / em),
             clip_rect(glyph.width / em, rail_bottom / em, glyph.width / em + 1.0, rail_top / em)]
    body = boolean(pyclipper.CT_UNION, body, rails)
    # Arcs within half a unit of a 1000-unit em: finer points would not survive rounding.
    arc = 0.0005 * CLIP_UNIT
    half = radius * CLIP_UNIT
    closed = offset(offset(body, half, arc), -half, arc)
    # Each patch reaches well into the ink it fills between, so that it unites with the
    # glyph's curves however they are rounded, but not past the closed outline.
    bound = offset(closed, CHORD * CLIP_UNIT, arc)
    added = 0
    for piece in pieces(pyclipper.CT_DIFFERENCE, closed, body):
        # Slivers along the outline are the chords' error, not gaps.
        if not offset(piece, -CHORD * CLIP_UNIT, arc):
            continue
        patch = boolean(pyclipper.CT_INTERSECTION, offset(piece, 0.004 * CLIP_UNIT, arc), bound)
        for path in pyclipper.CleanPolygons(patch, 0.0003 * CLIP_UNIT):
            if len(path) < 3:
                continue
            glyph.foreground += contour_of(path, em)
            added += 1
    if added:
        unite(glyph)
        # A patch under the long rail's ends beyond the glyph's own rail would float: keep
        # only what touches the glyph.
        layer = glyph.foreground
        if len(outer_contours(layer)) > 1:
            main = max(outer_contours(layer), key=lambda c: abs(area(c)))
            glyph.foreground = body_layer_of(layer, main)


def unite(glyph):
    """Removes the glyph's overlaps; FontForge's own way trips over edges that run along
    curves, as a patch's do, and this one keeps every curve it does not cut."""
    contours = [PointDrawn(c) for c in glyph.foreground]
    width = glyph.width  # a new drawing resets it
    glyph.clear()
    booleanOperations.BooleanOperationManager.union(contours, PointToSegmentPen(glyph.glyphPen()))
    glyph.width = width
    glyph.correctDirection()


class PointDrawn:
    """A FontForge contour as the union wants it, drawn point by point."""

    def __init__(self, contour):
        self.contour = contour

    def __len__(self):
        return len(self.contour)

    def drawPoints(self, pen):
        self.contour.draw(SegmentToPointPen(pen))


def area(contour):
    pts = [(p.x, p.y) for p in contour if p.on_curve]
    return sum(pts[i - 1][0] * pts[i][1] - pts[i][0] * pts[i - 1][1] for i in range(len(pts))) / 2


def body_layer_of(layer, keep):
    """The outer contour `keep` and the holes inside it."""
    kx0, ky0, kx1, ky1 = keep.boundingBox()
    out = fontforge.layer()
    for c in layer:
        if c is keep:
            out += c
        elif not c.isClockwise():
            x0, y0, x1, y1 = c.boundingBox()
            if x0 >= kx0 and x1 <= kx1 and y0 >= ky0 and y1 <= ky1:
                out += c
    return out


def ink_span_off_rail(glyph, em):
    """Leftmost and rightmost ink above the rail or below it (font units), or None."""
    body = flatten(glyph.foreground, em)
    if not body:
        return None
    off = boolean(pyclipper.CT_INTERSECTION, body,
                  [clip_rect(-4, RAIL_ABOVE, 4, 4), clip_rect(-4, -4, 4, -RAIL_BELOW)])
    if not off:
        return None
    x0, _, x1, _ = span(off)
    return x0 * em / CLIP_UNIT, x1 * em / CLIP_UNIT


def outer_contours(layer):
    return [c for c in layer if c.isClockwise()]


def scratch_bbox(font, contours):
    """Bounding box of the intersection of the given contours, or None when empty."""
    g = font.createChar(-1, "kerfline.scratch")
    layer = fontforge.layer()
    for c in contours:
        layer += c
    g.foreground = layer
    g.intersect()
    box = None
    if len(g.foreground) > 0:
        box = g.foreground.boundingBox()
    g.clear()
    return box


def body_layer(layer, island):
    """Every contour but the island's outer contour and the holes inside it."""
    ix0, iy0, ix1, iy1 = island.boundingBox()
    out = fontforge.layer()
    for c in layer:
        if c is island:
            continue
        if not c.isClockwise():
            x0, y0, x1, y1 = c.boundingBox()
            if x0 >= ix0 and x1 <= ix1 and y0 >= iy0 and y1 <= iy1:
                continue  # a hole of the island itself
        out += c
    return out


def merged_layer(layer):
    layer = layer.dup()
    layer.removeOverlap()
    layer.correctDirection()
    return layer


def main_contour(layer):
    return max(outer_contours(layer), key=lambda c: c.boundingBox()[2] - c.boundingBox()[0])


def bridge_islands(font, glyph, em):
    """Joins every free-floating part of the glyph to what lies below (or above) it."""
    bw = BRIDGE_WIDTH * em
    bite = BRIDGE_BITE * em
    for _ in range(8):
        layer = merged_layer(glyph.foreground)
        outers = outer_contours(layer)
        if len(outers) <= 1:
            glyph.foreground = layer
            return
        main = main_contour(layer)
        # The island furthest from the rail first: lower ones may carry it.
        islands = sorted((c for c in outers if c is not main), key=lambda c: -abs(c.boundingBox()[1]))
        island = islands[-1]
        x0, y0, x1, y1 = island.boundingBox()
        cx = (x0 + x1) / 2
        body = body_layer(layer, island)
        probe = bw / 4
        big = 4 * em
        # Where the island is lowest (or highest) on its centre line.
        below = y0 > 0
        col = rect(cx - probe, -big, cx + probe, big)
        ib = scratch_bbox(font, [island, col])
        if ib is None:
            ib = (x0, y0, x1, y1)
        if below:
            bb = scratch_bbox(font, list(body) + [rect(cx - probe, -big, cx + probe, ib[1])])
            top = ib[1] + min(bite, (ib[3] - ib[1]) / 2)
            bottom = (bb[3] if bb else RAIL_ABOVE * em) - bite
        else:
            bb = scratch_bbox(font, list(body) + [rect(cx - probe, ib[3], cx + probe, big)])
            bottom = ib[3] - min(bite, (ib[3] - ib[1]) / 2)
            top = (bb[1] if bb else -RAIL_BELOW * em) + bite
        glyph.foreground += rect(cx - bw / 2, bottom, cx + bw / 2, top)
    raise RuntimeError("glyph %s keeps loose parts" % glyph.glyphname)


WING_SHAPE = [
    # (share of the wing's width from its tip side, share of the cap height); None = rail bottom
    (1.00, None), (1.00, 0.62), (0.80, 0.90), (0.00, 1.04),
    (0.30, 0.76), (0.06, 0.70), (0.38, 0.50), (0.14, 0.42),
    (0.46, 0.26), (0.22, 0.14), (0.50, 0.05), (0.45, None),
]


def brace_hanging_mark(font, glyph, em):
    """A mark hanging under the rail (the cedilla) meets it with a thin neck and ends in a thin
    tail: a bar down its middle from the rail into the mark holds it, and the glyph's strokes
    are thickened a little."""
    bottom = -RAIL_BELOW * em
    box = scratch_bbox(font, list(merged_layer(glyph.foreground)) + [rect(-4 * em, -4 * em, 4 * em, bottom - 0.01 * em)])
    if box is None:
        return
    cx = (box[0] + box[2]) / 2
    bw = BRIDGE_WIDTH * em
    glyph.foreground += rect(cx - bw / 2, (box[1] + box[3]) / 2, cx + bw / 2, bottom + BRIDGE_BITE * em)
    # Its curled tail thins out: thicken the whole mark's strokes a little.
    embolden(glyph, 0.015 * em)


def make_wing(glyph, em, cap, right):
    """A feathered wing rooted on the name's side, its tip high and away from the name."""
    width = 0.62 * em
    glyph.clear()
    pts = []
    for x, y in WING_SHAPE:
        px = (1.0 - x) * width if right else x * width
        py = -RAIL_BELOW * em if y is None else y * cap
        pts.append((px, py))
    glyph.foreground += polygon(pts)
    glyph.correctDirection()
    # Its root stands clear of the name's first (or last) letter like any letter's side.
    clear = math.ceil(SIDE_CLEAR * em)
    if right:
        glyph.transform(psMat.translate(clear, 0))
    glyph.width = int(round(width)) + clear


def keep_clear(glyph, em):
    """Moves the glyph and widens its advance so that its ink above and below the rail stays
    SIDE_CLEAR from both edges: without kerning, two neighbours then leave at least twice that
    between them off the rail."""
    ink = ink_span_off_rail(glyph, em)
    if ink is None:
        return
    clear = SIDE_CLEAR * em
    if ink[0] < clear:
        shift = math.ceil(clear - ink[0])
        glyph.transform(psMat.translate(shift, 0))
        glyph.width += shift
        ink = (ink[0] + shift, ink[1] + shift)
    if glyph.width - ink[1] < clear:
        glyph.width = int(math.ceil(ink[1] + clear))


def embolden(glyph, amount):
    """Grows the outline by `amount` all round (a round-pen stroke united with the glyph), so
    no hairline or sharp tip is thinner than twice `amount`."""
    if amount <= 0 or len(glyph.foreground) == 0:
        return
    # Stroke one clean outline: overlapping or opposed contours leave stray bands behind.
    glyph.removeOverlap()
    glyph.correctDirection()
    original = glyph.foreground.dup()
    glyph.stroke("circular", 2 * amount, "round", "round")
    glyph.foreground += original
    glyph.removeOverlap()
    glyph.correctDirection()


def build(face):
    src = fontforge.open(face["source"])
    # Work on cubic outlines whatever the source; TrueType output converts back.
    src.layers["Fore"].is_quadratic = False
    em = src.em
    cap = src.capHeight if src.capHeight > 0 else 0.7 * em

    # Only the characters a name can use.
    for g in list(src.glyphs()):
        if g.glyphname == ".notdef":
            continue
        if g.unicode not in KEEP or g.altuni:
            if g.unicode not in KEEP:
                src.removeGlyph(g)
    for g in src.glyphs():
        g.unlinkRef()
    for lookup in src.gsub_lookups + src.gpos_lookups:
        src.removeLookup(lookup)

    for g in list(src.glyphs()):
        if g.glyphname == ".notdef":
            continue
        if g.unicode == LEFT_WING or g.unicode == RIGHT_WING:
            make_wing(g, em, cap, g.unicode == RIGHT_WING)
        else:
            embolden(g, face.get("embolden_glyphs", {}).get(g.glyphname, face["embolden"]) * em)
            if len(g.foreground) > 0:
                xmin, _, xmax, _ = g.boundingBox()
                lsb, rsb = xmin, g.width - xmax
                cut_l = max(0.0, lsb * face["tighten"])
                cut_r = max(0.0, rsb * face["tighten"])
                g.transform(psMat.translate(-cut_l, 0))
                g.width = int(round(g.width - cut_l - cut_r))
                keep_clear(g, em)
        g.correctDirection()  # outer contours all one way, so the rail unites with them
        reach = RAIL_REACH * em
        rail_top = RAIL_ABOVE * em
        if len(g.foreground) > 0 and g.unicode not in (LEFT_WING, RIGHT_WING):
            ymin = g.boundingBox()[1]
            if ymin > 0.005 * em:
                # A sign that floats over the baseline ("<", "x"...) would graze the rail with a
                # corner; keep it a blade's width clear so that it gets a full bridge instead.
                rail_top = max(0.0, min(rail_top, ymin - 2 * SIDE_CLEAR * em))
        g.foreground += rect(-reach, -RAIL_BELOW * em, g.width + reach, rail_top)
        if "cedilla" in g.glyphname:
            brace_hanging_mark(src, g, em)
            g.correctDirection()
        g.removeOverlap()
        g.correctDirection()
        bridge_islands(src, g, em)
        g.round()
        g.simplify(0.5)
        unite(g)
        close_gaps(g, em, -RAIL_BELOW * em, rail_top, face.get("close_radius", CLOSE_RADIUS))
        g.round()
        if len(outer_contours(g.foreground)) > 1:
            # Rounding can fold a small hole's edge over itself.
            unite(g)
            g.round()
        outers = outer_contours(g.foreground)
        if len(g.foreground) > 0 and len(outers) != 1:
            raise RuntimeError("%s: %d outer contours after clean-up" % (g.glyphname, len(outers)))
        g.manualHints = False
        if hasattr(g, "ttinstrs"):
            g.ttinstrs = b""
    if "kerfline.scratch" in src:
        src.removeGlyph("kerfline.scratch")

    # Names: the family, nothing of the source's reserved or trademarked names.
    family = face["family"]
    original = src.copyright
    src.sfnt_names = ()
    src.fontname = family + "-Regular"
    src.familyname = family
    src.fullname = family
    src.weight = "Regular"
    src.os2_weight = 400
    src.macstyle = 0
    src.os2_stylemap = 0x40
    src.version = VERSION
    src.os2_vendor = "KERF"
    src.copyright = original
    src.comment = "Cut-safe pattern face; see FONTLOG.txt"
    lang = "English (US)"
    names = {
        "Copyright": original + " Modified for Kerfline Pattern Printer, see FONTLOG.txt.",
        "Family": family,
        "SubFamily": "Regular",
        "UniqueID": "%s %s" % (family, VERSION),
        "Fullname": family,
        "Version": "Version " + VERSION,
        "PostScriptName": family + "-Regular",
        "Descriptor": "Cut-safe pattern face for fretwork names, a modified version of an "
        "open-licensed font. See FONTLOG.txt for its source and the changes.",
        "Manufacturer": VENDOR_NOTE,
        "License": "See %s beside this font." % face["licence_to"],
        "Preferred Family": family,
        "Preferred Styles": "Regular",
    }
    for key, value in names.items():
        src.appendSFNTName(lang, key, value)

    out = os.path.join(HERE, face["file"])
    flags = ("opentype", "omit-instructions", "no-hints", "no-FFTM-table")
    src.generate(out, flags=flags)
    src.close()
    shutil.copyfile(face["licence_from"], os.path.join(HERE, face["licence_to"]))
    if "extra_licence" in face:
        s, d = face["extra_licence"]
        shutil.copyfile(s, os.path.join(HERE, d))
    print("wrote", out)


def check_pairs(path, sizes=(50, 75, 120, 200), blade_mm=0.5):
    """Sets every pair of letters and wings side by side as a name sets them and finds the
    slits a blade cannot cut, by the same rule as the program's cut check. Returns the faults
    as text lines."""
    font = fontforge.open(path)
    em = font.em
    names = [chr(c) for c in range(ord("A"), ord("Z") + 1)] + [chr(c) for c in range(ord("a"), ord("z") + 1)]
    glyphs = {}
    for g in font.glyphs():
        if g.unicode in KEEP and len(g.foreground) > 0:
            glyphs[chr(g.unicode)] = (flatten(g.foreground, em), g.width * CLIP_UNIT / em)
    font.close()
    faults = []
    for size in sizes:
        blade = blade_mm / (size * 25.4 / 72) * CLIP_UNIT
        alone = {}
        # Every glyph by itself, and the letters and wings in pairs.
        for ch, (paths, _) in glyphs.items():
            alone[ch] = slits(boolean(pyclipper.CT_UNION, paths), blade)
            for box in alone[ch]:
                faults.append("%d pt: '%s' alone, %s" % (size, ch, em_box(box)))
        firsts = ["."] + names
        for a in firsts:
            for b in names + ["/"]:
                pa, wa = glyphs[a]
                pb = [[(x + round(wa), y) for x, y in path] for path in glyphs[b][0]]
                for box in slits(boolean(pyclipper.CT_UNION, pa + pb), blade):
                    if not any(within(box, own) for own in alone[a]) and \
                            not any(within(box, shifted(own, round(wa))) for own in alone[b]):
                        faults.append("%d pt: '%s%s' %s" % (size, a, b, em_box(box)))
    return faults


def shifted(box, dx):
    return (box[0] + dx, box[1], box[2] + dx, box[3])


def within(box, other, slack=0.002 * CLIP_UNIT):
    return box[0] >= other[0] - slack and box[1] >= other[1] - slack and \
        box[2] <= other[2] + slack and box[3] <= other[3] + slack


def em_box(box):
    return "at (%.3f, %.3f)-(%.3f, %.3f) em" % tuple(v / CLIP_UNIT for v in box)


def main():
    args = sys.argv[1:]
    check = "--check" in args
    only = set(a for a in args if a != "--check")
    found = 0
    for face in FACES:
        if only and face["family"] not in only:
            continue
        if not check:
            build(face)
        out = os.path.join(HERE, face["file"])
        faults = check_pairs(out)
        for line in faults:
            print("%s: %s" % (face["family"], line))
        print("%s: %d slits in letters and pairs" % (face["family"], len(faults)))
        found += len(faults)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
