#!/usr/bin/env python3
"""Draws the shipped skin bitmaps into resources/ at 1x (name.png) and 2x (name@2x.png).

Usage: python3 resources/art/draw_skin.py [name-prefix ...]
Every picture is drawn from vectors at each scale, so the 2x copies are sharp, not upscaled.
One accent colour (ACCENT) ties the look together; neutrals are cool greys."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from raster import (Canvas, circle, hgrad, intersect, polygon, polyline, rrect, segment,  # noqa: E402
                    subtract, union, vgrad)

OUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))

ACCENT = '#2f6fd0'
ACCENT_DARK = '#1f4f9a'
ACCENT_LIGHT = '#dce7f8'
ACCENT_PALE = '#eef3fb'
INK = '#2a3140'
SLATE = '#4a5568'
MUTED = '#8a93a3'
LINE = '#c5ccd8'
FRAME_BG = '#e2e6ee'
DIALOG_BG = '#eceff4'
WHITE = '#ffffff'

PICTURES = {}


def picture(name, width, height):
    def register(draw):
        PICTURES[name] = (width, height, draw)
        return draw
    return register


class Pen:
    """Draws into a 20x20 (or given) icon box at (ox, oy) of a canvas."""

    def __init__(self, c, ox, oy, colour, alpha=1.0, size=20):
        self.c, self.ox, self.oy, self.col, self.alpha, self.size = c, ox, oy, colour, alpha, size
        self.box = (ox, oy, ox + size, oy + size)

    def _t(self, sdf):
        ox, oy = self.ox, self.oy
        return lambda x, y: sdf(x - ox, y - oy)

    def fill(self, sdf, colour=None, alpha=1.0):
        self.c.fill(self._t(sdf), colour or self.col, self.alpha * alpha, self.box)

    def stroke(self, sdf, width=1.6, colour=None, alpha=1.0):
        self.c.stroke(self._t(sdf), width, colour or self.col, self.alpha * alpha, self.box)

    def line(self, points, width=1.6, colour=None, alpha=1.0):
        self.fill(polyline(points, width), colour, alpha)


def inverse(p):
    """Colour of marks cut into a filled glyph: white, or the accent on a white glyph."""
    return ACCENT if p.col == WHITE else WHITE


# ---- icon glyphs (20x20 boxes) ---------------------------------------------------------------

def g_home(p):
    p.line([(3, 10), (10, 3.5), (17, 10)], 1.8)
    p.stroke(rrect(5.5, 9, 14.5, 16.5, 1), 1.6)
    p.fill(rrect(8.6, 12, 11.4, 16.5, 0.5))


def g_library(p):
    p.stroke(rrect(3, 5, 15, 15, 1.5), 1.5)
    p.line([(6, 17.5), (17.5, 17.5), (17.5, 7.5)], 1.5)
    p.fill(polygon([(4.5, 13.5), (8, 9), (10.5, 12), (12, 10.5), (14, 13.5)]))
    p.fill(circle(12, 7.8, 1.2))


def g_share(p):
    p.line([(6, 10), (14, 5)], 1.4)
    p.line([(6, 10), (14, 15)], 1.4)
    for cx, cy in ((5.5, 10), (14.5, 4.8), (14.5, 15.2)):
        p.fill(circle(cx, cy, 2.6))


def g_workshop(p):
    # a brush over a sparkle: creative projects
    p.line([(4, 16), (12.5, 7.5)], 2.2)
    p.fill(polygon([(11.3, 6.3), (14.5, 3.1), (16.9, 5.5), (13.7, 8.7)]))
    star = polygon([(15, 10.5), (15.9, 12.6), (18, 13.5), (15.9, 14.4), (15, 16.5), (14.1, 14.4),
                    (12, 13.5), (14.1, 12.6)])
    p.fill(star)
    p.fill(circle(5, 5, 1.2))


def g_sites(p):
    p.stroke(circle(10, 10, 7), 1.5)
    p.stroke(lambda x, y: math.hypot((x - 10) / 0.45, y - 10) * 0.45 - 7 * 0.45, 1.3)
    p.line([(3.2, 10), (16.8, 10)], 1.3)
    p.line([(4.6, 6.2), (15.4, 6.2)], 1.1)
    p.line([(4.6, 13.8), (15.4, 13.8)], 1.1)


def g_photo(p):
    p.stroke(rrect(2.5, 4, 17.5, 16, 2), 1.5)
    p.fill(polygon([(4.5, 14), (8.5, 8.5), (11.5, 12), (13, 10.5), (15.5, 14)]))
    p.fill(circle(13.2, 7.5, 1.3))


def g_video(p):
    p.stroke(rrect(2.5, 5, 13, 15, 2), 1.5)
    p.fill(polygon([(13.5, 9), (17.5, 6.5), (17.5, 13.5), (13.5, 11)]))
    p.fill(polygon([(6.5, 7.5), (10.3, 10), (6.5, 12.5)]))


def g_thumbs(p):
    for x, y in ((3.5, 3.5), (11, 3.5), (3.5, 11), (11, 11)):
        p.fill(rrect(x, y, x + 5.5, y + 5.5, 1.2))


def g_single(p):
    p.stroke(rrect(3, 3.5, 17, 16.5, 1.8), 1.5)
    p.fill(polygon([(5, 14.5), (9, 9), (12, 12.5), (13.5, 11), (15, 14.5)]))


def g_details(p):
    for y in (5, 10, 15):
        p.fill(rrect(3, y - 1.3, 6, y + 1.3, 0.6))
        p.line([(8, y), (17, y)], 1.6)


def g_map(p):
    pin = union(circle(10, 8, 5), polygon([(5.6, 10.3), (14.4, 10.3), (10, 17.5)]))
    p.fill(subtract(pin, circle(10, 8, 2)))


def g_timeline(p):
    p.stroke(rrect(3, 4.5, 17, 16.5, 1.8), 1.5)
    p.line([(3, 8.3), (17, 8.3)], 1.4)
    p.line([(7, 2.8), (7, 6)], 1.6)
    p.line([(13, 2.8), (13, 6)], 1.6)
    for x in (6.5, 10, 13.5):
        p.fill(rrect(x - 1.1, 10.5, x + 1.1, 12.7, 0.4))
    p.fill(rrect(5.4, 13.6, 7.6, 15.4, 0.4))


def g_edit(p):
    p.fill(polygon([(4, 16), (5, 12.5), (13.5, 4), (16, 6.5), (7.5, 15)]))
    p.line([(4, 18), (16, 18)], 1.2)


def g_slideshow(p):
    p.stroke(rrect(2.5, 3.5, 17.5, 14, 1.5), 1.5)
    p.line([(10, 14), (10, 17)], 1.5)
    p.line([(6.5, 17.3), (13.5, 17.3)], 1.5)
    p.fill(polygon([(8.3, 6.2), (12.6, 8.75), (8.3, 11.3)]))


def g_print(p):
    p.stroke(rrect(6, 2.5, 14, 7, 0.5), 1.4)
    p.stroke(rrect(2.5, 7, 17.5, 14, 1.8), 1.5)
    p.fill(rrect(6, 11.5, 14, 17.5, 0.5))
    p.fill(circle(14.8, 9.6, 0.9))


def g_email(p):
    p.stroke(rrect(2.5, 4.5, 17.5, 15.5, 1.8), 1.5)
    p.line([(3.5, 6), (10, 11), (16.5, 6)], 1.5)


def g_info(p):
    p.stroke(circle(10, 10, 7.2), 1.5)
    p.fill(circle(10, 6.6, 1.2))
    p.line([(10, 9.3), (10, 14.2)], 1.9)


def g_geotag(p):
    pin = union(circle(10, 7.5, 4.6), polygon([(6, 9.6), (14, 9.6), (10, 15.5)]))
    p.fill(subtract(pin, circle(10, 7.5, 1.8)))
    p.line([(4, 17.3), (16, 17.3)], 1.3)


def g_frame(p):
    p.stroke(rrect(2.5, 2.5, 17.5, 17.5, 1.5), 2.2)
    p.stroke(rrect(6.2, 6.2, 13.8, 13.8, 0.6), 1.0)


def g_prints(p):
    p.stroke(rrect(6, 2.5, 17.5, 12, 1.2), 1.3, alpha=0.6)
    p.fill(rrect(2.5, 6.5, 14, 17.5, 1.2))
    p.fill(polygon([(4.2, 15.5), (7.4, 11.2), (9.6, 13.7), (10.8, 12.5), (12.4, 15.5)]), inverse(p))


def g_rotate(p, clockwise):
    sgn = 1 if clockwise else -1
    cx = 10
    # a ring open on the arrow's side below the centre line
    arc = intersect(lambda x, y: abs(math.hypot(x - cx, y - 11) - 5.5) - 0.8,
                    lambda x, y: -(y - 11) - 1.0 if sgn * (x - cx) > 0 else -1)
    p.fill(arc)
    tip = (cx + sgn * 5.5, 11)
    p.fill(polygon([(tip[0] - 2.8, tip[1] - 0.5), (tip[0] + 2.8, tip[1] - 0.5), (tip[0], tip[1] + 3.2)]))
    p.fill(rrect(cx - sgn * 5.5 - 0.8, 9.5, cx - sgn * 5.5 + 0.8, 11.5, 0.6))


def g_folder_in(p):
    p.stroke(polygon([(2.5, 5), (7.5, 5), (9, 6.8), (17.5, 6.8), (17.5, 16), (2.5, 16)]), 1.5)
    p.line([(10, 8.8), (10, 13.8)], 1.6)
    p.line([(7.6, 11.6), (10, 14), (12.4, 11.6)], 1.6)


def g_camera(p):
    p.stroke(rrect(2.5, 6, 17.5, 16, 2), 1.5)
    p.fill(rrect(6.5, 3.5, 11, 6.5, 0.8))
    p.stroke(circle(10, 11, 3), 1.5)
    p.fill(circle(15, 8.4, 0.8))


def g_snapshot(p):
    g_camera(p)
    p.fill(circle(10, 11, 1.3))


def g_clapper(p):
    p.stroke(rrect(2.5, 8, 17.5, 16.5, 1.3), 1.5)
    p.fill(polygon([(2.5, 7), (16.5, 3), (17.2, 5.2), (3.2, 9.2)]))


def g_chevron(p, right):
    if right:
        p.line([(7.5, 4.5), (13, 10), (7.5, 15.5)], 2.0)
    else:
        p.line([(12.5, 4.5), (7, 10), (12.5, 15.5)], 2.0)


def g_arrow(p, right):
    s = 1 if right else -1
    p.line([(10 - s * 6, 10), (10 + s * 5.5, 10)], 1.8)
    p.line([(10 + s * 0.8, 5.2), (10 + s * 5.6, 10), (10 + s * 0.8, 14.8)], 1.8)


def g_album(p, plus):
    p.stroke(rrect(3, 3, 14.5, 17, 1.5), 1.5)
    p.line([(6, 3.5), (6, 16.5)], 1.2)
    sign = inverse(p)
    p.fill(circle(15, 14.5, 3.8))
    p.line([(13, 14.5), (17, 14.5)], 1.3, sign)
    if plus:
        p.line([(15, 12.5), (15, 16.5)], 1.3, sign)


def g_album_pick(p):
    p.stroke(rrect(3.5, 2.5, 15.5, 17.5, 1.5), 1.5)
    p.line([(6.5, 3), (6.5, 17)], 1.2)
    p.line([(9, 7), (13, 7)], 1.2)
    p.line([(9, 10), (13, 10)], 1.2)


def g_add_file(p):
    p.stroke(polygon([(4, 2.5), (11.5, 2.5), (15, 6), (15, 17.5), (4, 17.5)]), 1.4)
    p.line([(9.5, 8), (9.5, 14.5)], 1.6)
    p.line([(6.25, 11.25), (12.75, 11.25)], 1.6)


def g_remove(p):
    p.line([(5, 5), (15, 15)], 2.0)
    p.line([(15, 5), (5, 15)], 2.0)


def g_remove_all(p):
    p.stroke(rrect(5, 5.5, 15, 17.5, 1.2), 1.5)
    p.line([(3, 4), (17, 4)], 1.5)
    p.line([(8, 2.5), (12, 2.5)], 1.5)
    p.line([(8.3, 8.5), (8.3, 14.5)], 1.2)
    p.line([(11.7, 8.5), (11.7, 14.5)], 1.2)


def g_stop(p):
    p.fill(rrect(6, 6, 14, 14, 1.2))


def g_play(p):
    p.fill(polygon([(6.5, 4.5), (15.5, 10), (6.5, 15.5)]))


def g_pause(p):
    p.fill(rrect(5.5, 4.5, 8.5, 15.5, 0.8))
    p.fill(rrect(11.5, 4.5, 14.5, 15.5, 0.8))


def g_fit(p):
    p.stroke(rrect(3, 4, 17, 16, 1.2), 1.4)
    p.line([(6, 10), (14, 10)], 1.4)
    p.line([(8, 8), (6, 10), (8, 12)], 1.4)
    p.line([(12, 8), (14, 10), (12, 12)], 1.4)


def g_actual(p):
    p.stroke(rrect(3, 4, 17, 16, 1.2), 1.4)
    p.line([(7, 7.5), (8.5, 6.5), (8.5, 13.5)], 1.4)
    p.line([(12.5, 7.5), (14, 6.5), (14, 13.5)], 1.4)
    p.fill(circle(10.7, 8.5, 0.8))
    p.fill(circle(10.7, 12, 0.8))


def g_fullscreen(p):
    for sx, sy in ((1, 1), (-1, 1), (1, -1), (-1, -1)):
        cx, cy = 10 - sx * 6, 10 - sy * 5.5
        p.line([(cx, cy + sy * 3.5), (cx, cy), (cx + sx * 3.5, cy)], 1.6)


# ---- common pieces -----------------------------------------------------------------------------

def g_zoom(p, actual):
    p.stroke(circle(8.5, 8.5, 5.2), 1.6)
    p.line([(12.4, 12.4), (16.5, 16.5)], 2.0)
    if actual:
        p.c.text('1', p.ox + 5.5, p.oy + 4.5, 6, 8, 6.5, p.col, True, p.alpha, 'Center')
    else:
        p.line([(6, 8.5), (11, 8.5)], 1.4)
        p.line([(8.5, 6), (8.5, 11)], 1.4)


def hand(c, closed):
    """A small open or closed hand for the pan cursors, drawn at 16x16."""
    palm = rrect(4, 7, 13, 15, 2.5)
    if closed:
        fingers = union(*[rrect(x, 5, x + 2.2, 9, 1.1) for x in (4.5, 6.7, 8.9, 11.1)])
    else:
        fingers = union(*[rrect(x, 1.5 + abs(x - 8) * 0.3, x + 2.2, 9, 1.1) for x in (4.5, 6.7, 8.9, 11.1)])
    thumb = rrect(1.5, 8, 5, 10.5, 1.2)
    shape = union(palm, fingers, thumb)
    return shape


def push_cell(c, x0, w, h, state, radius=4, accent_pressed=True):
    """Background of one cell of a five-look button (normal, hover, focused, pressed, disabled)."""
    body = rrect(x0 + 0.5, 0.5, x0 + w - 0.5, h - 0.5, radius)
    inner = rrect(x0 + 1.5, 1.5, x0 + w - 1.5, h - 1.5, radius - 1)
    box = (x0, 0, x0 + w, h)
    tops = {0: ('#fbfcfd', '#e9edf3', '#b9c1ce'), 1: ('#ffffff', '#eef3fb', '#8fb0e3'),
            2: ('#fbfcfd', '#e9edf3', ACCENT), 3: ('#3b7ad8', '#2a63bd', ACCENT_DARK),
            4: ('#f5f6f8', '#f0f2f5', '#d9dde4')}
    if not accent_pressed and state == 3:
        tops[3] = ('#dfe5ee', '#eef1f6', '#9aa6b8')
    top, bottom, border = tops[state]
    c.fill(body, border, box=box)
    c.fill(inner, vgrad(0, h, top, bottom), box=box)
    if state == 2:
        c.stroke(rrect(x0 + 2, 2, x0 + w - 2, h - 2, radius - 1.5), 1.0, ACCENT, 0.45, box)


def tool_cell(c, x0, w, h, state):
    """Flat tool-button background: nothing at rest, a soft tint on hover, accent when pressed."""
    box = (x0, 0, x0 + w, h)
    shape = rrect(x0 + 1, 1, x0 + w - 1, h - 1, 5)
    if state == 1:
        c.fill(shape, ACCENT_LIGHT, box=box)
    elif state == 2:
        c.stroke(rrect(x0 + 1.5, 1.5, x0 + w - 1.5, h - 1.5, 4.5), 1.2, ACCENT, box=box)
    elif state == 3:
        c.fill(shape, vgrad(0, h, '#3b7ad8', '#2a63bd'), box=box)


def glyph_colour(state):
    return {0: SLATE, 1: ACCENT_DARK, 2: ACCENT_DARK, 3: WHITE, 4: SLATE}[state]


def glyph_alpha(state):
    return 0.35 if state == 4 else 1.0


def five_cells(w, h, draw_cell):
    def draw(c):
        for state in range(5):
            draw_cell(c, state * w, state)
    return draw


def tool_button(name, glyph, w=30, h=28):
    def cell(c, x0, state):
        tool_cell(c, x0, w, h, state)
        glyph(Pen(c, x0 + (w - 20) / 2, (h - 20) / 2, glyph_colour(state), glyph_alpha(state)))
    picture(name, 5 * w, h)(five_cells(w, h, cell))


def caption_button(name, glyph, w, h, ix):
    """A tool whose caption the program draws right of the glyph (ButtonMargins in the skin)."""
    def cell(c, x0, state):
        tool_cell(c, x0, w, h, state)
        glyph(Pen(c, x0 + ix, (h - 20) / 2, glyph_colour(state), glyph_alpha(state)))
    picture(name, 5 * w, h)(five_cells(w, h, cell))


def plain_button(name, w, h, radius=4):
    picture(name, 5 * w, h)(five_cells(w, h, lambda c, x0, s: push_cell(c, x0, w, h, s, radius)))


def nine_piece(prefix, corner, fill, border, radius=None, bw=1.0, edge=1, shadow=False, outside=None):
    """Corners and edges of a rounded panel. The program fills the whole area with the section's
    BackgroundColor first, so fill must equal it; outside paints the corners' outer parts opaque
    in the colour of what surrounds the panel."""
    r = radius if radius is not None else corner - 1.5
    big = corner * 4

    def panel(c, ox, oy):
        if outside:
            c.fill(lambda x, y: -1.0, outside)
        shape = rrect(ox + 0.5, oy + 0.5, ox + big - 0.5, oy + big - 0.5, r)
        if shadow:
            c.fill(rrect(ox + 0.5, oy + 1.5, ox + big - 0.5, oy + big + 0.5, r), '#000000', 0.06)
        c.fill(shape, border)
        c.fill(rrect(ox + 0.5 + bw, oy + 0.5 + bw, ox + big - 0.5 - bw, oy + big - 0.5 - bw,
                     max(0.5, r - bw)), fill)

    pieces = {'lt': (corner, corner, 0, 0), 'rt': (corner, corner, -3 * corner, 0),
              'lb': (corner, corner, 0, -3 * corner), 'rb': (corner, corner, -3 * corner, -3 * corner),
              't': (edge, corner, -2 * corner, 0), 'b': (edge, corner, -2 * corner, -3 * corner),
              'l': (corner, edge, 0, -2 * corner), 'r': (corner, edge, -3 * corner, -2 * corner)}
    for key, (w, h, ox, oy) in pieces.items():
        picture('%s_%s' % (prefix, key), w, h)(lambda c, ox=ox, oy=oy: panel(c, ox, oy))


def badge(c, x, y, size, colour, letters, radius=None):
    r = radius if radius is not None else size * 0.24
    c.fill(rrect(x + 0.5, y + 0.5, x + size - 0.5, y + size - 0.5, r),
           vgrad(y, y + size, colour[0], colour[1]), box=(x, y, x + size, y + size))
    point = size * (0.55 if len(letters) == 1 else 0.42)
    c.text(letters, x, y + size * 0.02, size, size, point, WHITE, True, gravity='Center')


# Neutral lettered badges for the web services (no company marks).
SERVICES = {
    'facebook': ('F', ('#5b7fc4', '#3f62a8'), 'Facebook'),
    'photobucket': ('Pb', ('#4f9fb8', '#357f98'), 'Photobucket'),
    'flickr': ('Fl', ('#c0648c', '#9e4a70'), 'Flickr'),
    'picasa': ('Pw', ('#6a9f5a', '#4f8242'), 'Picasa Web Albums'),
    'youtube': ('Yt', ('#c46a5b', '#a24f42'), 'YouTube'),
    'myspace': ('Ms', ('#5c6f8a', '#44556e'), 'MySpace'),
    'shutterfly': ('Sf', ('#d08a3f', '#b06f28'), 'Shutterfly'),
    'kodak': ('Kg', ('#c9a33a', '#a8861f'), 'Kodak Gallery'),
    'tinypic': ('Tp', ('#7d68b8', '#624f9a'), 'TinyPic'),
}


def define():
    # Mode tools of the top row and the media-type tools of the tree column.
    for name, glyph in (('mode_home', g_home), ('mode_library', g_library), ('mode_share', g_share),
                        ('mode_workshop', g_workshop), ('mode_sites', g_sites)):
        caption_button(name, glyph, 118, 36, 12)
    caption_button('media_photos', g_photo, 112, 30, 10)
    caption_button('media_videos', g_video, 112, 30, 10)

    # Tool buttons of the pages, views, strip and site browser.
    for name, glyph in (('tool_view_thumbs', g_thumbs), ('tool_view_single', g_single),
                        ('tool_view_details', g_details), ('tool_view_map', g_map),
                        ('tool_view_timeline', g_timeline), ('tool_edit', g_edit),
                        ('tool_slideshow', g_slideshow), ('tool_print', g_print),
                        ('tool_email', g_email), ('tool_properties', g_info),
                        ('tool_geotag', g_geotag), ('tool_framemaker', g_frame),
                        ('tool_order_prints', g_prints), ('tool_import_folder', g_folder_in),
                        ('tool_import_device', g_camera), ('tool_snapshot', g_snapshot),
                        ('tool_moviemaker', g_clapper), ('tool_play', g_play),
                        ('tool_pause', g_pause), ('tool_fit', g_fit),
                        ('tool_actual_size', g_actual), ('tool_fullscreen', g_fullscreen),
                        ('tool_rotate_left', lambda p: g_rotate(p, False)),
                        ('tool_rotate_right', lambda p: g_rotate(p, True)),
                        ('tool_scroll_left', lambda p: g_chevron(p, False)),
                        ('tool_scroll_right', lambda p: g_chevron(p, True)),
                        ('tool_back', lambda p: g_arrow(p, False)),
                        ('tool_forward', lambda p: g_arrow(p, True)),
                        ('tree_btn_album_add', lambda p: g_album(p, True)),
                        ('tree_btn_album_delete', lambda p: g_album(p, False))):
        tool_button(name, glyph)
    tool_button('treeprogr_btn_stop', g_stop, 22, 22)

    # Wide dialog button (the half-width one and the bottom-row one already exist).
    plain_button('wiz_btn_body_full', 170, 24)

    # Framed areas.
    nine_piece('dlg', 8, DIALOG_BG, '#d3d9e2', radius=6)
    nine_piece('tree_panel', 8, WHITE, '#d3d9e2', radius=7, shadow=True, outside=FRAME_BG)
    nine_piece('prog_panel', 6, ACCENT_PALE, '#c8d7ef', radius=5, outside=WHITE)
    nine_piece('page', 6, WHITE, '#cdd3dd', radius=5, outside=FRAME_BG)

    # Toolbar separator matching ctl_toolbar_*.
    @picture('ctl_toolbar_sep', 6, 32)
    def _(c):
        c.fill(segment(2.5, 7, 2.5, 25, 1), LINE)
        c.fill(segment(3.5, 7, 3.5, 25, 1), WHITE, 0.9)

    # Navigation tree rows: expander (6 frames), row body (2 frames), status (8 frames).
    row_h = 28

    def row_body(c, x0, w, selected, left_end, right_end):
        if not selected:
            c.fill(rrect(x0, 0, x0 + w, row_h, 0), WHITE, box=(x0, 0, x0 + w, row_h))
            return
        c.fill(rrect(x0, 0, x0 + w, row_h, 0), WHITE, box=(x0, 0, x0 + w, row_h))
        lx = x0 + 0.5 if left_end else x0 - 20
        rx = x0 + w - 0.5 if right_end else x0 + w + 20
        c.fill(rrect(lx, 1.5, rx, row_h - 1.5, 6), vgrad(0, row_h, '#3b7ad8', '#2a63bd'),
               box=(x0, 0, x0 + w, row_h))

    # Selected frames first: their rounded bodies reach beyond their boxes and the plain frames beside
    # them are drawn over the overlap.
    selected_first = sorted(range(8), key=lambda f: f % 2 == 0)

    @picture('tree_node_left', 6 * 18, row_h)
    def _(c):
        for frame in [f for f in selected_first if f < 6]:
            x0, sel = frame * 18, frame % 2 == 1
            row_body(c, x0, 18, sel, True, False)
            col = WHITE if sel else MUTED
            kind = frame // 2
            p = Pen(c, x0 - 1, 4, col)
            if kind == 0:
                p.line([(8, 6), (12, 10), (8, 14)], 1.8)
            elif kind == 1:
                p.line([(6, 8), (10, 12), (14, 8)], 1.8)

    @picture('tree_node_mid', 2 * 6, row_h)
    def _(c):
        # The selected frame's rounded body reaches left beyond its box; the plain frame is drawn over it.
        row_body(c, 6, 6, True, False, False)
        row_body(c, 0, 6, False, False, False)

    @picture('tree_node_right', 8 * 24, row_h)
    def _(c):
        for frame in selected_first:
            x0, sel = frame * 24, frame % 2 == 1
            row_body(c, x0, 24, sel, False, True)
            kind = frame // 2
            col = WHITE if sel else MUTED
            p = Pen(c, x0 + 1, 4, col)
            if kind == 0:     # idle transfer target: send to
                p.line([(10, 14.5), (10, 6.5)], 1.6)
                p.line([(6.6, 9.6), (10, 6.2), (13.4, 9.6)], 1.6)
                p.line([(5.5, 15.5), (14.5, 15.5)], 1.4, alpha=0.7)
            elif kind == 1:   # busy
                for i, cx in enumerate((5.5, 10, 14.5)):
                    p.fill(circle(cx, 10, 1.7), WHITE if sel else ACCENT, 0.5 + 0.25 * i)
            elif kind == 2:   # read-only: no transfers
                p.stroke(rrect(5.5, 9, 14.5, 15.5, 1.2), 1.4)
                p.stroke(lambda x, y: max(math.hypot(x - 10, y - 8.6) - 2.9, y - 9.5), 1.4)
            else:             # signed out
                p.stroke(circle(10, 7.5, 2.6), 1.4)
                p.stroke(lambda x, y: max(math.hypot(x - 10, y - 16.5) - 5, y - 16.2), 1.4)

    @picture('tree_label_left', 6, 22)
    def _(c):
        c.fill(rrect(0.5, 3.5, 20, 20.5, 5), vgrad(3, 21, '#f1f3f7', '#e6e9ef'))

    @picture('tree_label_mid', 4, 22)
    def _(c):
        c.fill(rrect(-5, 3.5, 10, 20.5, 0), vgrad(3, 21, '#f1f3f7', '#e6e9ef'))

    @picture('tree_label_right', 6, 22)
    def _(c):
        c.fill(rrect(-14, 3.5, 5.5, 20.5, 5), vgrad(3, 21, '#f1f3f7', '#e6e9ef'))

    # Source icons.
    @picture('icon_pc', 20, 20)
    def _(c):
        c.fill(rrect(1.5, 2.5, 18.5, 14, 2), vgrad(2, 14, '#5e6b80', '#434e60'))
        c.fill(rrect(3, 4, 17, 12.5, 1), vgrad(4, 12, '#8fb7ee', '#4f86d6'))
        c.fill(polygon([(8, 14), (12, 14), (13, 17), (7, 17)]), '#5e6b80')
        c.fill(rrect(5, 16.5, 15, 18, 0.7), '#434e60')

    @picture('icon_usb', 20, 20)
    def _(c):
        c.fill(rrect(7, 1.5, 13, 6, 0.8), '#aab3c2')
        c.fill(rrect(8.3, 2.6, 9.5, 3.8, 0.2), '#5e6b80')
        c.fill(rrect(10.5, 2.6, 11.7, 3.8, 0.2), '#5e6b80')
        c.fill(rrect(5.5, 5.5, 14.5, 18.5, 2), vgrad(5, 19, '#5e6b80', '#434e60'))
        c.fill(circle(10, 13.5, 1.3), ACCENT_LIGHT)

    @picture('icon_cd', 20, 20)
    def _(c):
        disc = subtract(circle(10, 10, 8.5), circle(10, 10, 1.6))
        c.fill(disc, '#9aa5b6')
        c.fill(subtract(circle(10, 10, 7.8), circle(10, 10, 1.6)),
               lambda x, y: ((0.86 + 0.1 * math.sin(math.atan2(y - 10, x - 10) * 2),) * 2 +
                             (0.93 + 0.05 * math.cos(math.atan2(y - 10, x - 10) * 2),)))
        c.stroke(circle(10, 10, 3.4), 1.0, '#9aa5b6')

    for key, (letters, colours, _title) in SERVICES.items():
        picture('icon_' + key, 20, 20)(
            lambda c, l=letters, col=colours: badge(c, 1, 1, 18, col, l))
    picture('icon_photo', 16, 16)(lambda c: g_photo(Pen(c, -2, -2, SLATE, size=20)))
    picture('icon_video', 16, 16)(lambda c: g_video(Pen(c, -2, -2, SLATE, size=20)))

    # Upload and order windows: badge and the service's name in plain type.
    logos = dict(SERVICES)
    logos['kodakgallery'] = logos.pop('kodak')
    for key, (letters, colours, title) in logos.items():
        def logo(c, l=letters, col=colours, t=title):
            badge(c, 4, 4, 32, col, l, radius=7)
            c.text(t, 44, 4, 136, 32, 13 if len(t) <= 12 else 10.5, INK, True)
        picture('wiz_logo_' + key, 180, 40)(logo)

    @picture('wiz_logo_ordershtfly', 180, 40)
    def _(c):
        badge(c, 4, 4, 32, SERVICES['shutterfly'][1], 'Sf', radius=7)
        c.text('Order prints', 44, 4, 136, 32, 13, INK, True)

    # Logo of the main frame's top row.
    @picture('frame_logo', 168, 40)
    def _(c):
        c.fill(circle(20, 20, 15), vgrad(5, 35, '#3b7ad8', '#2a63bd'))
        for i in range(6):
            a = i * math.pi / 3
            c.fill(segment(20 + 4 * math.cos(a), 20 + 4 * math.sin(a),
                           20 + 10 * math.cos(a + 0.9), 20 + 10 * math.sin(a + 0.9), 1.6), WHITE, 0.9)
        c.stroke(circle(20, 20, 10.5), 1.4, WHITE, 0.9)
        c.text('VynManager', 42, 6, 126, 28, 15, INK, True)

    # Barber-pole bar of the progress panels: 16 frames, one below the other.
    bar_w, bar_h = 120, 8

    @picture('treeprogr_barberbar_16', bar_w, bar_h * 16)
    def _(c):
        for frame in range(16):
            y0 = frame * bar_h
            track = rrect(0.5, y0 + 0.5, bar_w - 0.5, y0 + bar_h - 0.5, 3.5)
            box = (0, y0, bar_w, y0 + bar_h)
            c.fill(track, '#c8d7ef', box=box)
            stripes = lambda x, y, f=frame, y0=y0: (
                -1.0 if ((x + (y - y0) - f) % 16) < 8 else 1.0)
            inner = rrect(1.5, y0 + 1.5, bar_w - 1.5, y0 + bar_h - 1.5, 2.5)
            c.fill(inner, ACCENT, box=box)
            c.paint(lambda x, y, inner=inner, stripes=stripes, s=c.s:
                    max(0.0, min(1.0, 0.5 - inner(x, y) * s)) *
                    max(0.0, min(1.0, 0.5 - (abs(((x + (y - y0) - frame) % 16) - 4) - 3.5) * s)),
                    '#7fa8e6', box=box)

    # Page status bar and grid pieces.
    @picture('statusbar_bg', 4, 22)
    def _(c):
        c.fill(rrect(-1, 0, 5, 22, 0), vgrad(0, 22, '#f6f7fa', '#e8ebf1'))
        c.fill(rrect(-1, 0, 5, 1, 0), '#d3d9e2')

    @picture('grid_row', 4, 40)
    def _(c):
        c.fill(rrect(-1, 0, 5, 40, 0), WHITE)
        c.fill(rrect(-1, 39, 5, 40, 0), '#e7eaf0')

    @picture('grid_row_selected', 4, 40)
    def _(c):
        c.fill(rrect(-1, 0, 5, 40, 0), vgrad(0, 40, '#e3ecfa', '#d3e1f7'))
        c.fill(rrect(-1, 39, 5, 40, 0), '#b9cdee')

    @picture('grid_row_focused', 4, 40)
    def _(c):
        c.fill(rrect(-1, 0, 5, 40, 0), ACCENT_PALE)
        c.fill(rrect(-1, 0, 5, 1, 0), '#b9cdee')
        c.fill(rrect(-1, 39, 5, 40, 0), '#b9cdee')

    @picture('grid_thumb_bg', 52, 38)
    def _(c):
        c.fill(rrect(2.5, 2.5, 49.5, 36.5, 3), '#000000', 0.08)
        c.fill(rrect(2, 1.5, 50, 35.5, 3), '#d3d9e2')
        c.fill(rrect(3, 2.5, 49, 34.5, 2), '#f4f6f9')

    @picture('grid_title_bg', 4, 24)
    def _(c):
        c.fill(rrect(-1, 0, 5, 24, 0), vgrad(0, 24, '#f8f9fb', '#e9ecf2'))
        c.fill(rrect(-1, 23, 5, 24, 0), '#cdd3dd')

    @picture('labelbar_separator', 2, 24)
    def _(c):
        c.fill(rrect(0, 5, 1, 19, 0), '#cdd3dd')
        c.fill(rrect(1, 5, 2, 19, 0), WHITE)

    picture('sort_up', 9, 6)(lambda c: c.fill(polygon([(0.5, 5.5), (4.5, 0.5), (8.5, 5.5)]), SLATE))
    picture('sort_down', 9, 6)(lambda c: c.fill(polygon([(0.5, 0.5), (4.5, 5.5), (8.5, 0.5)]), SLATE))

    # Player bar and its progress track (video views).
    for name, (x0, x1) in (('player_left', (0.5, 40)), ('player_mid', (-10, 14)),
                           ('player_right', (-36, 3.5))):
        w = 4 if name == 'player_mid' else 4
        picture(name, w, 36)(lambda c, x0=x0, x1=x1: (
            c.fill(rrect(x0, 0.5, x1, 35.5, 6), '#cdd3dd'),
            c.fill(rrect(x0 + 1, 1.5, x1 - 1, 34.5, 5), vgrad(0, 36, '#fbfcfd', '#e9edf3'))))

    @picture('progress_handle', 12, 12)
    def _(c):
        c.fill(circle(6, 6.5, 5.2), '#000000', 0.12)
        c.fill(circle(6, 6, 5), '#9aa6b8')
        c.fill(circle(6, 6, 4), vgrad(1, 11, WHITE, '#e9edf3'))

    for side, piece in (('left', (0.5, 12)), ('mid', (-8, 12)), ('right', (-8, 3.5))):
        for when, colour in (('before', ACCENT), ('after', '#d3d9e2')):
            picture('progress_%s_%s' % (side, when), 4, 12)(
                lambda c, p=piece, col=colour: c.fill(rrect(p[0], 4, p[1], 8, 2), col))

    # The photo views: stepping and zoom tools, thumbnail frames, the timeline rows and the pan cursors.
    tool_button('tool_photo_previous', lambda p: g_arrow(p, False))
    tool_button('tool_photo_next', lambda p: g_arrow(p, True))
    tool_button('tool_zoom_fit', lambda p: g_zoom(p, False))
    tool_button('tool_zoom_actual', lambda p: g_zoom(p, True))
    nine_piece('thumb', 6, '#f7f8fa', '#d3d9e2', radius=5, outside=WHITE)
    nine_piece('thumb_sel', 6, ACCENT_LIGHT, '#9fbbe6', radius=5, outside=WHITE)
    nine_piece('thumb_focus', 6, '#c9dbf6', ACCENT, radius=5, bw=2.0, outside=WHITE)

    picture('timeline_background', 4, 26)(
        lambda c: (c.fill(lambda x, y: -1.0, vgrad(0, 26, '#f7f8fa', '#eceff4')),
                   c.fill(segment(-1, 25.5, 5, 25.5, 1), LINE)))
    for name, width in (('timeline_btn_all', 34), ('timeline_btn_year', 44), ('timeline_btn_month', 38),
                        ('timeline_btn_day', 24)):
        def cell(c, x0, state, width=width, name=name):
            push_cell(c, x0, width, 20, state, 4)
            if name == 'timeline_btn_all':
                colour = WHITE if state == 3 else MUTED if state == 4 else INK
                c.text('All', x0, 0, width, 20, 8, colour, True, 1.0, 'Center')
        picture(name, 5 * width, 20)(five_cells(width, 20, cell))

    # The wizards' strip: frames, the drop hint after the last frame, its background and toolbar tools.
    strip_h = 96
    for name, fill, border, bw in (('strip_frame', '#f7f8fa', '#d3d9e2', 1.0),
                                   ('strip_frame_sel', ACCENT_LIGHT, '#9fbbe6', 1.0),
                                   ('strip_frame_focus', '#c9dbf6', ACCENT, 2.0)):
        picture(name, 92, 80)(lambda c, f=fill, b=border, w=bw: (
            c.fill(rrect(0.5, 1.5, 91.5, 79.5, 5), '#000000', 0.06),
            c.fill(rrect(0.5, 0.5, 91.5, 78.5, 5), b),
            c.fill(rrect(0.5 + w, 0.5 + w, 91.5 - w, 78.5 - w, 5 - w), f)))

    @picture('strip_instruction', 80, 80)
    def _(c):
        dash = lambda x, y: -1.0 if ((x + y) % 8) < 4 else 1.0
        ring = rrect(2.5, 2.5, 77.5, 77.5, 8)
        c.paint(lambda x, y, s=c.s: max(0.0, min(1.0, 0.5 - (abs(ring(x, y)) - 0.7) * s)) *
                (1.0 if dash(x, y) < 0 else 0.0), MUTED)
        c.fill(polyline([(40, 22), (40, 50)], 3.0), MUTED)
        c.fill(polyline([(29, 40), (40, 51), (51, 40)], 3.0), MUTED)
        c.fill(polyline([(24, 58), (56, 58)], 3.0), MUTED)

    picture('strip_bkgd_left', 6, strip_h)(lambda c: (
        c.fill(lambda x, y: -1.0, vgrad(0, strip_h, '#f3f5f8', '#e6e9ef')),
        c.fill(segment(0.5, 0, 0.5, strip_h, 1), LINE)))
    picture('strip_bkgd_mid', 4, strip_h)(lambda c: (
        c.fill(lambda x, y: -1.0, vgrad(0, strip_h, '#f3f5f8', '#e6e9ef')),
        c.fill(segment(-1, strip_h - 0.5, 5, strip_h - 0.5, 1), LINE)))
    picture('strip_bkgd_right', 6, strip_h)(lambda c: (
        c.fill(lambda x, y: -1.0, vgrad(0, strip_h, '#f3f5f8', '#e6e9ef')),
        c.fill(segment(5.5, 0, 5.5, strip_h, 1), LINE)))
    for name, glyph in (('tool_strip_album', g_album_pick), ('tool_strip_add_file', g_add_file),
                        ('tool_strip_remove', g_remove), ('tool_strip_remove_all', g_remove_all)):
        tool_button(name, glyph)

    for name, closed in (('cursor_grab', False), ('cursor_grabbing', True)):
        picture(name, 16, 16)(lambda c, closed=closed: (
            c.fill(hand(c, closed), INK), c.fill(lambda x, y: hand(c, closed)(x, y) + 1.0, WHITE)))
        picture(name + '_mask', 16, 16)(lambda c, closed=closed: (
            c.fill(lambda x, y: -1.0, WHITE), c.fill(hand(c, closed), '#000000')))

    movie_maker()


def g_plus(p):
    p.line([(10, 4.5), (10, 15.5)], 2.0)
    p.line([(4.5, 10), (15.5, 10)], 2.0)


def g_minus(p):
    p.line([(4.5, 10), (15.5, 10)], 2.0)


def g_align(p, where):
    for i, length in enumerate((12, 8, 12, 8)):
        y = 5 + i * 3.4
        x0 = {'left': 4, 'center': 10 - length / 2, 'right': 16 - length}[where]
        p.line([(x0, y), (x0 + length, y)], 1.5)


def movie_maker():
    """The movie maker window: its tool and list buttons, tabs, wide buttons, separator and slider."""
    for name, glyph in (('btn_addlist', g_plus), ('btn_removelist', g_minus),
                        ('btn_rotate_left', lambda p: g_rotate(p, False)),
                        ('btn_rotate_right', lambda p: g_rotate(p, True)),
                        ('btn_text_alignleft', lambda p: g_align(p, 'left')),
                        ('btn_text_aligncenter', lambda p: g_align(p, 'center')),
                        ('btn_text_alignright', lambda p: g_align(p, 'right'))):
        tool_button(name, glyph, 26, 24)
    for name in ('fm_tab_one', 'fm_tab_two', 'fm_tab_three'):
        plain_button(name, 84, 26)

    # The frame strip: framed slots, the drop hint after the last one, a clip's play mark, the band behind.
    for name, border, fill in (('mmstrip_frame', '#c5ccd8', '#f7f8fa'), ('mmstrip_frame_sel', ACCENT, ACCENT_LIGHT)):
        picture(name, 120, 110)(lambda c, b=border, f=fill: (
            c.fill(rrect(1.5, 2.5, 118.5, 109.5, 6), '#000000', 0.08),
            c.fill(rrect(0.5, 0.5, 119.5, 108.5, 6), b),
            c.fill(rrect(2, 2, 118, 107, 5), f)))

    @picture('mmstrip_instruction', 110, 110)
    def _(c):
        for i in range(0, 100, 8):
            c.fill(segment(6 + i, 1.5, min(10 + i, 104), 1.5, 1.2), MUTED)
            c.fill(segment(6 + i, 108.5, min(10 + i, 104), 108.5, 1.2), MUTED)
            c.fill(segment(1.5, 6 + i, 1.5, min(10 + i, 104), 1.2), MUTED)
            c.fill(segment(108.5, 6 + i, 108.5, min(10 + i, 104), 1.2), MUTED)
        g_plus(Pen(c, 45, 36, MUTED))
        g_photo(Pen(c, 32, 62, MUTED))
        g_video(Pen(c, 58, 62, MUTED))

    @picture('mmstrip_play', 22, 22)
    def _(c):
        c.fill(circle(11, 11, 10), ACCENT)
        c.fill(polygon([(8.5, 6.5), (16, 11), (8.5, 15.5)]), WHITE)

    for name in ('mmstrip_bg_left', 'mmstrip_bg_mid', 'mmstrip_bg_right'):
        picture(name, 4, 130)(lambda c: (c.fill(lambda x, y: -1.0, vgrad(0, 130, '#eef1f6', '#dfe4ec')),
                                         c.fill(segment(-1, 129.5, 5, 129.5, 1), LINE)))

    @picture('slider_view_zoom', 180, 16)
    def _(c):
        c.fill(rrect(6, 6, 174, 10, 2), '#cdd3dd')
        c.fill(rrect(7, 7, 173, 9, 1), '#e9edf3')



def g_enhance(p):
    p.line([(4, 16), (12, 8)], 2.0)
    for cx, cy, r in ((14.5, 5.5, 2.2), (8, 4, 1.3), (16, 11, 1.3)):
        p.fill(polygon([(cx, cy - r * 1.6), (cx + r * 0.5, cy), (cx, cy + r * 1.6), (cx - r * 0.5, cy)]))
        p.fill(polygon([(cx - r * 1.6, cy), (cx, cy - r * 0.5), (cx + r * 1.6, cy), (cx, cy + r * 0.5)]))


def g_redeye(p):
    p.stroke(lambda x, y: max(abs(y - 10) - 5.5 + (x - 10) ** 2 / 14, -1e9), 1.5)
    p.fill(circle(10, 10, 3.2), '#d23b3b')
    p.fill(circle(10, 10, 1.3), '#2a3140')


def g_crop(p):
    p.line([(6, 2.5), (6, 14), (17.5, 14)], 1.8)
    p.line([(2.5, 6), (14, 6), (14, 17.5)], 1.8)


def g_resize(p):
    p.stroke(rrect(3, 9, 11, 17, 1), 1.4)
    p.line([(10, 10), (16.5, 3.5)], 1.6)
    p.line([(12, 3.5), (16.5, 3.5), (16.5, 8)], 1.6)


def g_flip(p, vertical):
    if vertical:
        p.fill(polygon([(4, 8.5), (16, 8.5), (10, 3)]))
        p.fill(polygon([(4, 11.5), (16, 11.5), (10, 17)]), alpha=0.55)
        p.line([(2.5, 10), (17.5, 10)], 1.0)
    else:
        p.fill(polygon([(8.5, 4), (8.5, 16), (3, 10)]))
        p.fill(polygon([(11.5, 4), (11.5, 16), (17, 10)]), alpha=0.55)
        p.line([(10, 2.5), (10, 17.5)], 1.0)


def slider_track(name, width, left, right, margin=24):
    @picture(name, width, 14)
    def _(c):
        c.fill(rrect(margin - 2, 4.5, width - margin + 2, 9.5, 2.5), '#b9c1ce')
        c.fill(rrect(margin - 1.3, 5.2, width - margin + 1.3, 8.8, 1.8), hgrad(margin, width - margin, left, right))
        c.fill(segment(width / 2, 2, width / 2, 12, 1), MUTED, 0.8)


def slider_handle(name):
    @picture(name, 12, 16)
    def _(c):
        shape = polygon([(1, 1), (11, 1), (11, 10.5), (6, 15), (1, 10.5)])
        c.fill(shape, ACCENT_DARK)
        c.fill(polygon([(2.2, 2.2), (9.8, 2.2), (9.8, 10), (6, 13.4), (2.2, 10)]), vgrad(2, 14, '#ffffff', '#dce7f8'))


def define_editor():
    """The photo editor's tools, tabs, sliders and separators."""
    for name, glyph in (('wiz_btn_autoenhance', g_enhance), ('wiz_btn_redeye', g_redeye),
                        ('wiz_btn_crop', g_crop), ('wiz_btn_resize', g_resize)):
        def cell(c, x0, state, glyph=glyph):
            push_cell(c, x0, 96, 26, state)
            glyph(Pen(c, x0 + 6, 3, glyph_colour(state), glyph_alpha(state)))
        picture(name, 5 * 96, 26)(five_cells(96, 26, cell))
    for name, glyph in (('wiz_btn_rotateleft', lambda p: g_rotate(p, False)),
                        ('wiz_btn_rotateright', lambda p: g_rotate(p, True)),
                        ('wiz_btn_flipV', lambda p: g_flip(p, True)),
                        ('wiz_btn_flipH', lambda p: g_flip(p, False))):
        tool_button(name, glyph)
    for name in ('wiz_tab_one', 'wiz_tab_three'):
        def tab(c, x0, state):
            box = (x0, 0, x0 + 96, 26)
            colour = {0: '#e3e7ee', 1: '#eef3fb', 2: '#e3e7ee', 3: WHITE, 4: '#eef0f3'}[state]
            c.fill(rrect(x0 + 0.5, 0.5, x0 + 95.5, 32, 6), '#c5ccd8', box=box)
            c.fill(rrect(x0 + 1.5, 1.5, x0 + 94.5, 32, 5), colour, box=box)
            if state == 3:
                c.fill(rrect(x0 + 8, 1.5, x0 + 88, 3.5, 1), ACCENT, box=box)
        picture(name, 5 * 96, 26)(five_cells(96, 26, tab))
    plain_button('wiz_btn_bottom', 90, 26)

    @picture('separator_edit', 180, 6)
    def _(c):
        c.fill(segment(6, 2.5, 174, 2.5, 1), LINE)
        c.fill(segment(6, 3.5, 174, 3.5, 1), WHITE, 0.9)

    for name, left, right in (('slider_brightness', '#202020', '#f4f4f4'), ('slider_contrast', '#9a9a9a', '#101010'),
                              ('slider_saturation', '#9a9a9a', '#e0342c'),
                              ('slider_temperature', '#3d7be0', '#f09a2a'), ('slider_tint', '#3cb04a', '#c63cc0'),
                              ('slider_strighten', '#c5ccd8', '#c5ccd8'), ('slider_sharpen', '#c5ccd8', '#4a5568')):
        slider_track(name, 180, left, right)
    slider_track('slider_edit_zoom', 200, '#c5ccd8', ACCENT, 16)
    slider_handle('slider_adjust_handle')
    slider_handle('slider_edit_zoom_handle')


def g_page(p, landscape):
    if landscape:
        p.stroke(rrect(2.5, 5.5, 17.5, 14.5, 1), 1.5)
        p.fill(polygon([(4.5, 13), (8.5, 8.5), (11, 11), (12.5, 9.8), (15.5, 13)]))
    else:
        p.stroke(rrect(5.5, 2.5, 14.5, 17.5, 1), 1.5)
        p.fill(polygon([(7, 15.5), (9.5, 11.5), (11.2, 13.5), (12, 12.6), (13, 15.5)]))


def define_printing():
    """The print window's orientation and page buttons, the preview's paper frame, its sliders, and the
    map's small paging arrows."""
    tool_button('btn_landscape', lambda p: g_page(p, True))
    tool_button('btn_portrait', lambda p: g_page(p, False))
    tool_button('btn_previous', lambda p: g_chevron(p, False), 24, 24)
    tool_button('btn_next', lambda p: g_chevron(p, True), 24, 24)
    slider_track('slider_print', 170, '#c5ccd8', ACCENT, 12)
    nine_piece('printpreview_tmp', 6, WHITE, '#aab3c2', radius=1.5, shadow=True, outside=FRAME_BG)
    for short, full in (('l', 'left'), ('r', 'right'), ('t', 'top'), ('b', 'bot'), ('lt', 'top_left'),
                        ('lb', 'bot_left'), ('rt', 'top_right'), ('rb', 'bot_right')):
        PICTURES['printpreview_' + full] = PICTURES.pop('printpreview_tmp_' + short)
    for name, right in (('vq_btn_prev', False), ('vq_btn_next', True)):
        @picture(name, 20, 20)
        def _(c, right=right):
            c.fill(circle(10, 10, 9), ACCENT)
            g_chevron(Pen(c, 0, 0, WHITE), right)


def define_makers():
    """The sticker maker's own pictures (the makers share the scrapbook's tabs, buttons and text tools)."""
    tool_button('act_btn_crop', g_crop)

    def tab(c, x0, state):
        box = (x0, 0, x0 + 96, 26)
        colour = {0: '#e3e7ee', 1: '#eef3fb', 2: '#e3e7ee', 3: WHITE, 4: '#eef0f3'}[state]
        c.fill(rrect(x0 + 0.5, 0.5, x0 + 95.5, 32, 6), '#c5ccd8', box=box)
        c.fill(rrect(x0 + 1.5, 1.5, x0 + 94.5, 32, 5), colour, box=box)
        if state == 3:
            c.fill(rrect(x0 + 8, 1.5, x0 + 88, 3.5, 1), ACCENT, box=box)
        c.text('Print', x0 + 12, 4, 80, 18, 8.5, MUTED if state == 4 else INK, False, 1.0)
    picture('wiz_tab_print', 5 * 96, 26)(five_cells(96, 26, tab))

    # The frame maker's upload buttons: the wide body with the service's lettered badge at the left.
    for key in ('facebook', 'flickr', 'picasa', 'photobucket', 'myspace'):
        letters, colour, _ = SERVICES[key]

        def upload_cell(c, x0, state, letters=letters, colour=colour):
            push_cell(c, x0, 170, 24, state)
            badge(c, x0 + 4, 3, 18, colour, letters)
        picture('wiz_btn_' + key, 5 * 170, 24)(five_cells(170, 24, upload_cell))

    @picture('logo_stickers', 150, 32)
    def _(c):
        points = []
        for i in range(10):
            radius = 12 if i % 2 == 0 else 5.2
            angle = -math.pi / 2 + i * math.pi / 5
            points.append((16 + radius * math.cos(angle), 17 + radius * math.sin(angle)))
        c.fill(polygon(points), '#f2b705')
        c.text('Stickers', 32, 4, 116, 26, 15, INK, True)


def main(argv):
    define()
    define_editor()
    define_printing()
    define_makers()
    wanted = argv[1:]
    for name, (w, h, draw) in sorted(PICTURES.items()):
        if wanted and not any(name.startswith(p) for p in wanted):
            continue
        for scale, suffix in ((1, ''), (2, '@2x')):
            canvas = Canvas(w, h, scale)
            draw(canvas)
            canvas.save(os.path.join(OUT, name + suffix + '.png'))
        print(name)


if __name__ == '__main__':
    main(sys.argv)
