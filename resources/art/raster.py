"""A small anti-aliased rasteriser for the skin bitmaps: signed-distance shapes, gradients and
text masks, written to 8-bit RGBA PNG. Needs only the Python standard library (and ImageMagick's
`convert` for text)."""
import math
import struct
import subprocess
import zlib


def hex_rgb(colour):
    colour = colour.lstrip('#')
    return tuple(int(colour[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


class Canvas:
    def __init__(self, width, height, scale):
        self.w, self.h, self.s = width * scale, height * scale, scale
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(self.w * self.h)]

    # Composites colour (a function of logical x, y or a colour) with per-pixel coverage.
    def paint(self, coverage, colour, alpha=1.0, box=None):
        s = self.s
        x0, y0, x1, y1 = (0, 0, self.w, self.h)
        if box:
            x0 = max(0, int(box[0] * s) - 2)
            y0 = max(0, int(box[1] * s) - 2)
            x1 = min(self.w, int(math.ceil(box[2] * s)) + 2)
            y1 = min(self.h, int(math.ceil(box[3] * s)) + 2)
        fixed = None if callable(colour) else hex_rgb(colour) if isinstance(colour, str) else colour
        for py in range(y0, y1):
            ly = (py + 0.5) / s
            row = py * self.w
            for px in range(x0, x1):
                lx = (px + 0.5) / s
                c = coverage(lx, ly)
                if c <= 0.0:
                    continue
                a = min(1.0, c) * alpha
                rgb = fixed if fixed else colour(lx, ly)
                p = self.px[row + px]
                out_a = a + p[3] * (1 - a)
                if out_a > 0:
                    for i in range(3):
                        p[i] = (rgb[i] * a + p[i] * p[3] * (1 - a)) / out_a
                p[3] = out_a

    def mask(self, sdf):
        """Coverage of a signed distance (logical units) at this scale, one device pixel wide."""
        s = self.s
        return lambda x, y: max(0.0, min(1.0, 0.5 - sdf(x, y) * s))

    def fill(self, sdf, colour, alpha=1.0, box=None):
        self.paint(self.mask(sdf), colour, alpha, box)

    def stroke(self, sdf, width, colour, alpha=1.0, box=None):
        half = width / 2.0
        self.fill(lambda x, y: abs(sdf(x, y)) - half, colour, alpha, box)

    def text(self, text, x, y, w, h, size, colour, bold=True, alpha=1.0, gravity='West'):
        s = self.s
        font = 'DejaVu-Sans-Bold' if bold else 'DejaVu-Sans'
        W, H = int(w * s), int(h * s)
        raw = subprocess.run(
            ['convert', '-size', '%dx%d' % (W, H), 'xc:black', '-font', font, '-pointsize',
             str(size * s), '-fill', 'white', '-gravity', gravity, '-annotate', '+0+0', text,
             '-depth', '8', 'gray:-'], check=True, capture_output=True).stdout
        ox, oy = int(round(x * s)), int(round(y * s))
        fixed = hex_rgb(colour)
        for py in range(H):
            for px in range(W):
                v = raw[py * W + px] / 255.0
                tx, ty = ox + px, oy + py
                if v <= 0 or not (0 <= tx < self.w and 0 <= ty < self.h):
                    continue
                p = self.px[ty * self.w + tx]
                a = v * alpha
                out_a = a + p[3] * (1 - a)
                for i in range(3):
                    p[i] = (fixed[i] * a + p[i] * p[3] * (1 - a)) / out_a
                p[3] = out_a

    def blit(self, other, x, y):
        """Copies another canvas of the same scale at logical (x, y)."""
        ox, oy = int(x * self.s), int(y * self.s)
        for py in range(other.h):
            for px in range(other.w):
                tx, ty = ox + px, oy + py
                if 0 <= tx < self.w and 0 <= ty < self.h:
                    self.px[ty * self.w + tx] = list(other.px[py * other.w + px])

    def save(self, path):
        raw = bytearray()
        for py in range(self.h):
            raw.append(0)
            for p in self.px[py * self.w:(py + 1) * self.w]:
                raw += bytes(int(round(max(0.0, min(1.0, v)) * 255)) for v in p)

        def chunk(kind, data):
            body = kind + data
            return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)

        png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b'')
        with open(path, 'wb') as out:
            out.write(png)


# Signed distance functions in logical units (negative inside).
def rrect(x0, y0, x1, y1, r):
    cx, cy, hx, hy = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2
    r = min(r, hx, hy)

    def f(x, y):
        qx, qy = abs(x - cx) - hx + r, abs(y - cy) - hy + r
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
    return f


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def segment(ax, ay, bx, by, width):
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy or 1e-9

    def f(x, y):
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) - width / 2
    return f


def polyline(points, width):
    parts = [segment(*points[i], *points[i + 1], width) for i in range(len(points) - 1)]
    return lambda x, y: min(p(x, y) for p in parts)


def polygon(points):
    n = len(points)

    def f(x, y):
        d = float('inf')
        inside = False
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            dx, dy = bx - ax, by - ay
            t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy or 1e-9)))
            d = min(d, math.hypot(x - ax - t * dx, y - ay - t * dy))
            if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
                inside = not inside
        return -d if inside else d
    return f


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def subtract(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def intersect(a, b):
    return lambda x, y: max(a(x, y), b(x, y))


def vgrad(y0, y1, top, bottom):
    a, b = hex_rgb(top), hex_rgb(bottom)
    return lambda x, y: mix(a, b, max(0.0, min(1.0, (y - y0) / ((y1 - y0) or 1))))


def hgrad(x0, x1, left, right):
    a, b = hex_rgb(left), hex_rgb(right)
    return lambda x, y: mix(a, b, max(0.0, min(1.0, (x - x0) / ((x1 - x0) or 1))))
