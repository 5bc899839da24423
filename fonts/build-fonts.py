#!/usr/bin/python3
"""Regenerates the three pattern fonts from open-licensed fonts in Debian packages.

Run with Debian's Python (its fontforge module loads only there):

    /usr/bin/python3 fonts/build-fonts.py

Requirements (Debian 12): python3-fontforge, fonts-dejavu-core, fonts-roboto-slab,
fonts-lobstertwo. The generated files are committed; the program itself never runs this.

What makes a face cut-safe: every glyph stands on a rail along the baseline that reaches
past both side bearings, so neighbouring letters always overlap; every part of a glyph
that floats free of the rest (dots of i and j, accents, the second stroke of ":") gets a
vertical bridge to the part below it; "." and "/" become a left and a right wing that
stand on the same rail. Kerning and substitutions are dropped so that nothing pulls a
letter off the rail, and spacing is tightened. Only Basic Latin and Latin-1 are kept.
"""
import os
import shutil
import sys

import fontforge
import psMat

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
    glyph.width = int(round(width))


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
        g.correctDirection()  # outer contours all one way, so the rail unites with them
        reach = RAIL_REACH * em
        rail_top = RAIL_ABOVE * em
        if len(g.foreground) > 0 and g.unicode not in (LEFT_WING, RIGHT_WING):
            ymin = g.boundingBox()[1]
            if ymin > 0.005 * em:
                # A sign that floats over the baseline ("<", "x"...) would graze the rail with a
                # corner; keep it clear so that it gets a full bridge instead.
                rail_top = max(0.0, min(rail_top, ymin - 0.03 * em))
        g.foreground += rect(-reach, -RAIL_BELOW * em, g.width + reach, rail_top)
        if "cedilla" in g.glyphname:
            brace_hanging_mark(src, g, em)
            g.correctDirection()
        g.removeOverlap()
        g.correctDirection()
        bridge_islands(src, g, em)
        g.round()
        g.simplify(0.5)
        g.removeOverlap()
        g.correctDirection()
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


def main():
    only = set(sys.argv[1:])
    for face in FACES:
        if only and face["family"] not in only:
            continue
        build(face)


if __name__ == "__main__":
    main()
