#!/usr/bin/env python3
"""Draws the pictures of the shipped gift catalogue into resources/GiftGenerator/, drawn for this program:
one picture per product (ImageModel in Products.xml names the file), and the category buttons of the gift
wizard into resources/ (Button in GiftCategories.xml names the file): five looks side by side (normal,
hover, focused, selected, disabled), each the category's picture over its name.

Usage: python3 resources/art/draw_gifts.py"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from raster import Canvas, circle, intersect, polygon, rrect, subtract, union  # noqa: E402

OUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'GiftGenerator'))
GRAPHICS = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
SIZE = 140


def save(name, draw):
    c = Canvas(SIZE, SIZE, 1)
    c.fill(rrect(0, 0, SIZE, SIZE, 0), '#f4f6f9')
    draw(c)
    os.makedirs(OUT, exist_ok=True)
    c.save(os.path.join(OUT, name))
    print(name)


def photo(c, x0, y0, x1, y1):
    # The customer's photo stands in as a small landscape: sky, a hill and a sun.
    c.fill(rrect(x0, y0, x1, y1, 2), '#8ec5f0')
    frame = rrect(x0, y0, x1, y1, 2)
    c.fill(intersect(circle((x0 + x1) / 2, y1 + (y1 - y0) * 0.45, (x1 - x0) * 0.7), frame), '#4f9d4a')
    c.fill(circle(x1 - (x1 - x0) * 0.25, y0 + (y1 - y0) * 0.3, (y1 - y0) * 0.14), '#fcd34d')


def mug(colour):
    def draw(c):
        handle = subtract(rrect(88, 46, 122, 96, 16), rrect(96, 56, 112, 86, 8))
        c.fill(handle, colour)
        c.fill(rrect(24, 30, 100, 118, 8), colour)
        c.fill(rrect(24, 28, 100, 36, 4), '#d1d5db')
        photo(c, 36, 50, 88, 92)
    return draw


def shirt(c):
    body = union(polygon([(36, 26), (104, 26), (130, 50), (114, 66), (104, 58), (104, 124), (36, 124), (36, 58),
                          (26, 66), (10, 50)]))
    c.fill(subtract(body, circle(70, 24, 14)), '#e5e7eb')
    c.stroke(subtract(body, circle(70, 24, 14)), 2, '#9ca3af')
    photo(c, 48, 52, 92, 88)


def calendar(c):
    c.fill(rrect(22, 16, 118, 128, 4), '#ffffff')
    c.stroke(rrect(22, 16, 118, 128, 4), 2, '#9ca3af')
    photo(c, 30, 26, 110, 74)
    for row in range(4):
        for col in range(6):
            x, y = 32 + col * 13, 84 + row * 10
            c.fill(rrect(x, y, x + 9, y + 6, 1), '#e0344b' if (row, col) == (1, 4) else '#cbd5e1')
    for x in (46, 94):
        c.fill(circle(x, 16, 4), '#4b5563')


class Shifted:
    """The drawing calls of a canvas, moved by (ox, oy) and kept inside one button cell."""

    def __init__(self, c, ox, oy, box):
        self.c, self.ox, self.oy, self.box = c, ox, oy, box

    def fill(self, sdf, colour, alpha=1.0, box=None):
        ox, oy = self.ox, self.oy
        paint = (lambda x, y: colour(x - ox, y - oy)) if callable(colour) else colour
        self.c.fill(lambda x, y: sdf(x - ox, y - oy), paint, alpha, self.box)

    def stroke(self, sdf, width, colour, alpha=1.0, box=None):
        half = width / 2.0
        self.fill(lambda x, y: abs(sdf(x, y)) - half, colour, alpha)


CELL_W, CELL_H = 150, 176
# Per look: cell fill, border, border width, label colour, picture opacity.
LOOKS = [('#ffffff', '#c5ccd8', 1.0, '#2a3140', 1.0),
         ('#eef3fb', '#8fb0e3', 1.5, '#1f4f9a', 1.0),
         ('#ffffff', '#2f6fd0', 2.0, '#1f4f9a', 1.0),
         ('#dce7f8', '#2f6fd0', 3.0, '#1f4f9a', 1.0),
         ('#f5f6f8', '#d9dde4', 1.0, '#8a93a3', 0.4)]


def category_button(name, label, draw):
    c = Canvas(5 * CELL_W, CELL_H, 1)
    for look, (fill, border, width, ink, opacity) in enumerate(LOOKS):
        x0 = look * CELL_W
        box = (x0, 0, x0 + CELL_W, CELL_H)
        c.fill(rrect(x0 + 1, 1, x0 + CELL_W - 1, CELL_H - 1, 10), border, box=box)
        c.fill(rrect(x0 + 1 + width, 1 + width, x0 + CELL_W - 1 - width, CELL_H - 1 - width, 10 - width), fill,
               box=box)
        icon = Canvas(SIZE, SIZE, 1)
        draw(icon)
        # The picture goes over the cell with its own coverage, dimmed for the disabled look.
        for py in range(SIZE):
            for px in range(SIZE):
                r, g, b, a = icon.px[py * SIZE + px]
                if a <= 0:
                    continue
                p = c.px[(py + 6) * c.w + x0 + 5 + px]
                a *= opacity
                out_a = a + p[3] * (1 - a)
                for i, v in enumerate((r, g, b)):
                    p[i] = (v * a + p[i] * p[3] * (1 - a)) / out_a
                p[3] = out_a
        c.text(label, x0 + 4, 146, CELL_W - 8, 24, 13, ink, bold=True, gravity='Center')
    c.save(os.path.join(GRAPHICS, name))
    print(name)


def main():
    save('mug_classic.png', mug('#ffffff'))
    save('mug_travel.png', mug('#2f6fd0'))
    save('shirt_photo.png', shirt)
    save('calendar_wall.png', calendar)
    category_button('gift_category_mugs.png', 'Mugs', mug('#e0803a'))
    category_button('gift_category_shirts.png', 'T-Shirts', shirt)
    category_button('gift_category_calendars.png', 'Calendars', calendar)


if __name__ == '__main__':
    main()
