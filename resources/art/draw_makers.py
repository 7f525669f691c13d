#!/usr/bin/env python3
"""Draws the makers' data pictures into resources/: the sticker overlays (StickerTemplates/) and the clip art
(Clipart/<category>/), drawn for this program. One size each (they are data, not skin bitmaps).

Usage: python3 resources/art/draw_makers.py"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from raster import Canvas, circle, polygon, rrect, segment, subtract, union  # noqa: E402

OUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))


def save(relative, w, h, draw):
    c = Canvas(w, h, 1)
    draw(c)
    path = os.path.join(OUT, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    c.save(path)
    print(relative)


def everywhere(x, y):
    return -1.0


def outside(shape):
    return lambda x, y: -shape(x, y)


# Sticker overlays: the label's outline over the sticker, the paper outside a round label shaded.
def rect_overlay(w, h, r):
    def draw(c):
        c.stroke(rrect(1.5, 1.5, w - 1.5, h - 1.5, r), 2.0, '#6b7688', 0.9)
        c.fill(outside(rrect(0, 0, w, h, r + 1)), '#ffffff', 1.0)
    return draw


def round_overlay(size):
    def draw(c):
        ring = circle(size / 2, size / 2, size / 2 - 1.5)
        c.fill(outside(circle(size / 2, size / 2, size / 2 - 0.5)), '#f2f4f8', 0.92)
        c.stroke(ring, 2.0, '#6b7688', 0.9)
    return draw


def star(cx, cy, outer, inner, points=5, turn=-math.pi / 2):
    vertices = []
    for i in range(points * 2):
        radius = outer if i % 2 == 0 else inner
        angle = turn + i * math.pi / points
        vertices.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    return polygon(vertices)


def heart(cx, cy, s):
    return union(circle(cx - s * 0.5, cy - s * 0.2, s * 0.55), circle(cx + s * 0.5, cy - s * 0.2, s * 0.55),
                 polygon([(cx - s * 1.02, cy - s * 0.02), (cx + s * 1.02, cy - s * 0.02), (cx, cy + s * 1.2)]))


def clip(draw):
    return lambda c: draw(c)


def c_star(c):
    c.fill(star(60, 64, 54, 23), '#f2b705')
    c.stroke(star(60, 64, 54, 23), 3, '#b07d00')


def c_heart(c):
    c.fill(heart(60, 52, 42), '#e0344b')
    c.fill(circle(42, 38, 9), '#ffffff', 0.45)


def c_balloon(c):
    c.fill(segment(60, 84, 56, 116, 2), '#6b7688')
    c.fill(rrect(28, 8, 92, 88, 32), '#2f6fd0')
    c.fill(polygon([(54, 86), (66, 86), (60, 96)]), '#1f4f9a')
    c.fill(circle(46, 30, 8), '#ffffff', 0.4)


def c_sun(c):
    for i in range(12):
        a = i * math.pi / 6
        c.fill(segment(60 + 34 * math.cos(a), 60 + 34 * math.sin(a), 60 + 54 * math.cos(a), 60 + 54 * math.sin(a), 6),
               '#f59e0b')
    c.fill(circle(60, 60, 28), '#fbbf24')


def c_flower(c):
    for i in range(6):
        a = i * math.pi / 3
        c.fill(circle(60 + 26 * math.cos(a), 60 + 26 * math.sin(a), 19), '#ec6fa8')
    c.fill(circle(60, 60, 15), '#f7c948')


def c_cat(c):
    face = union(circle(60, 66, 40), polygon([(24, 50), (30, 8), (56, 32)]), polygon([(96, 50), (90, 8), (64, 32)]))
    c.fill(face, '#f08c2e')
    c.fill(circle(45, 60, 6), '#2a3140')
    c.fill(circle(75, 60, 6), '#2a3140')
    c.fill(polygon([(54, 74), (66, 74), (60, 81)]), '#c2410c')
    for dy in (-4, 4):
        c.fill(segment(20, 78 + dy, 44, 80, 1.6), '#2a3140')
        c.fill(segment(76, 80, 100, 78 + dy, 1.6), '#2a3140')


def c_paw(c):
    c.fill(rrect(36, 56, 84, 100, 22), '#6b4f3a')
    for x, y in ((30, 44), (50, 28), (70, 28), (90, 44)):
        c.fill(circle(x, y, 11), '#6b4f3a')


def c_fish(c):
    body = union(circle(54, 60, 30), polygon([(80, 60), (112, 34), (112, 86)]))
    c.fill(body, '#14b8a6')
    c.fill(circle(40, 54, 5), '#ffffff')
    c.fill(circle(40, 54, 2.5), '#2a3140')


def c_ribbon(c):
    c.fill(polygon([(20, 30), (100, 30), (86, 52), (100, 74), (20, 74), (34, 52)]), '#8b5cf6')
    c.fill(rrect(30, 36, 90, 68, 4), '#a78bfa')


def c_gift(c):
    c.fill(rrect(20, 46, 100, 110, 4), '#e0344b')
    c.fill(rrect(14, 34, 106, 50, 3), '#be123c')
    c.fill(rrect(54, 34, 66, 110, 1), '#fbbf24')
    c.fill(circle(46, 26, 10), '#fbbf24')
    c.fill(circle(74, 26, 10), '#fbbf24')


def main():
    save('StickerTemplates/label_address.png', 525, 200, rect_overlay(525, 200, 14))
    save('StickerTemplates/label_shipping.png', 400, 200, rect_overlay(400, 200, 12))
    save('StickerTemplates/label_round.png', 250, 250, round_overlay(250))
    for category, pictures in (('Shapes', (('star', c_star), ('heart', c_heart), ('ribbon', c_ribbon))),
                               ('Celebration', (('balloon', c_balloon), ('gift', c_gift), ('sun', c_sun))),
                               ('Nature', (('flower', c_flower), ('cat', c_cat), ('paw', c_paw), ('fish', c_fish)))):
        for name, draw in pictures:
            save('Clipart/%s/%s.png' % (category, name), 120, 120, draw)


if __name__ == '__main__':
    main()
