#!/usr/bin/env python3
"""Draws the frame maker's frames with ImageMagick's convert: FrameMaker/<category>/<name>.png (the frame, opaque
around a transparent window with a soft edge) and <name>.jpg beside it (its preview over a sample picture).
Run from anywhere; the results are checked in."""
import os
import random
import subprocess
import tempfile

OUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'FrameMaker'))
CONVERT = '/usr/bin/convert' if os.path.exists('/usr/bin/convert') else 'convert'


def convert(*args):
    subprocess.run([CONVERT, *args], check=True)


def frame(category, name, size, body, window):
    """body: convert arguments drawing the opaque frame on a canvas of size; window: -draw primitives (black on
    white) of the transparent part."""
    folder = os.path.join(OUT, category)
    os.makedirs(folder, exist_ok=True)
    w, h = size
    png = os.path.join(folder, name + '.png')
    with tempfile.TemporaryDirectory() as scratch:
        art = os.path.join(scratch, 'art.png')
        mask = os.path.join(scratch, 'mask.png')
        convert('-size', '%dx%d' % size, *body, art)
        convert('-size', '%dx%d' % size, 'xc:white', '-fill', 'black', '-stroke', 'none', *window,
                '-blur', '0x1.2', mask)
        convert(art, mask, '-alpha', 'off', '-compose', 'CopyOpacity', '-composite', '-depth', '8', '-strip', png)
        sample = os.path.join(scratch, 'sample.png')
        convert('-size', '%dx%d' % size, 'gradient:#9cc7ef-#f1e3c2', '-fill', '#6b9a4a',
                '-draw', 'ellipse %d,%d %d,%d 0,360' % (w // 2, h, w // 1.6, h // 3), sample)
        convert(sample, png, '-compose', 'Over', '-composite', '-resize', '160x120!', '-quality', '90', '-strip',
                os.path.join(folder, name + '.jpg'))
    print(category, name)


def wood():
    w, h = 1200, 900
    frame('Classic', 'Wood', (w, h),
          ['xc:#7a4b26', '-seed', '3', '-attenuate', '0.5', '+noise', 'Multiplicative', '-motion-blur', '0x14+0', '+dither', '-colors', '40',
           '-fill', 'none', '-stroke', '#4a2912', '-strokewidth', '8', '-draw', 'rectangle 4,4 %d,%d' % (w - 5, h - 5),
           '-stroke', '#c48a52', '-strokewidth', '5', '-draw', 'rectangle 92,92 %d,%d' % (w - 93, h - 93),
           '-stroke', '#5b3419', '-strokewidth', '2', '-draw', 'line 0,0 100,100',
           '-draw', 'line %d,0 %d,100' % (w, w - 100), '-draw', 'line 0,%d 100,%d' % (h, h - 100),
           '-draw', 'line %d,%d %d,%d' % (w, h, w - 100, h - 100)],
          ['-draw', 'rectangle 100,100 %d,%d' % (w - 101, h - 101)])


def gilded():
    w, h = 1200, 900
    ornaments = []
    for x, y in ((70, 70), (w - 70, 70), (70, h - 70), (w - 70, h - 70)):
        ornaments += ['-fill', '#fff1b8', '-draw', 'circle %d,%d %d,%d' % (x, y, x + 26, y),
                      '-fill', '#b8861f', '-draw', 'circle %d,%d %d,%d' % (x, y, x + 14, y)]
    frame('Classic', 'Gilded', (w, h),
          ['gradient:#f6d77a-#9c6a12', '-fill', 'none', '-stroke', '#fff4c4', '-strokewidth', '6',
           '-draw', 'ellipse %d,%d %d,%d 0,360' % (w // 2, h // 2, w // 2 - 110, h // 2 - 110),
           '-stroke', '#7a520c', '-strokewidth', '3',
           '-draw', 'ellipse %d,%d %d,%d 0,360' % (w // 2, h // 2, w // 2 - 135, h // 2 - 135),
           '-stroke', 'none', *ornaments],
          ['-draw', 'ellipse %d,%d %d,%d 0,360' % (w // 2, h // 2, w // 2 - 140, h // 2 - 140)])


def confetti():
    w, h = 1200, 900
    rng = random.Random(11)
    colours = ['#e74c3c', '#f1c40f', '#2ecc71', '#3498db', '#9b59b6', '#e67e22']
    dots = []
    for _ in range(260):
        x, y = rng.randrange(0, w), rng.randrange(0, h)
        if 120 < x < w - 120 and 120 < y < h - 120:
            continue
        r = rng.randrange(6, 16)
        dots += ['-fill', rng.choice(colours), '-draw', 'circle %d,%d %d,%d' % (x, y, x + r, y)]
    frame('Celebration', 'Confetti', (w, h),
          ['xc:#fff8e8', *dots, '-fill', 'none', '-stroke', '#e0a23a', '-strokewidth', '4',
           '-draw', 'roundrectangle 106,106 %d,%d 30,30' % (w - 107, h - 107)],
          ['-draw', 'roundrectangle 110,110 %d,%d 28,28' % (w - 111, h - 111)])


def balloons():
    w, h = 900, 1200
    body = ['xc:#dff0fb']
    rng = random.Random(5)
    for i, (x, y) in enumerate(((90, 1080), (200, 1130), (w - 110, 1070), (w - 220, 1140), (120, 110), (w - 120, 120))):
        colour = ['#e74c3c', '#f39c12', '#8e44ad', '#27ae60', '#2980b9', '#e84393'][i]
        body += ['-stroke', '#7f8c8d', '-strokewidth', '2', '-fill', 'none',
                 '-draw', 'line %d,%d %d,%d' % (x, y + 60, x + rng.randrange(-20, 20), y + 140),
                 '-stroke', 'none', '-fill', colour, '-draw', 'ellipse %d,%d 46,60 0,360' % (x, y),
                 '-fill', '#ffffff', '-draw', 'ellipse %d,%d 10,16 0,360' % (x - 16, y - 22)]
    frame('Celebration', 'Balloons', (w, h),
          body + ['-fill', 'none', '-stroke', '#5dade2', '-strokewidth', '5',
                  '-draw', 'roundrectangle 116,196 %d,%d 40,40' % (w - 117, h - 197)],
          ['-draw', 'roundrectangle 120,200 %d,%d 36,36' % (w - 121, h - 201)])


def leaves():
    w, h = 1200, 900
    rng = random.Random(8)
    shapes = []
    for _ in range(150):
        x, y = rng.randrange(0, w), rng.randrange(0, h)
        if 130 < x < w - 130 and 130 < y < h - 130:
            continue
        colour = rng.choice(['#2e7d32', '#43a047', '#66bb6a', '#1b5e20', '#9ccc65'])
        shapes += ['-fill', colour,
                   '-draw', 'translate %d,%d rotate %d ellipse 0,0 34,13 0,360' % (x, y, rng.randrange(0, 180))]
    frame('Nature', 'Leaves', (w, h),
          ['xc:#f1f8e9', *shapes, '-fill', 'none', '-stroke', '#33691e', '-strokewidth', '4',
           '-draw', 'roundrectangle 136,136 %d,%d 60,60' % (w - 137, h - 137)],
          ['-draw', 'roundrectangle 140,140 %d,%d 56,56' % (w - 141, h - 141)])


def main():
    wood()
    gilded()
    confetti()
    balloons()
    leaves()


if __name__ == '__main__':
    main()
