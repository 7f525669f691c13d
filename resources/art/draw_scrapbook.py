#!/usr/bin/env python3
"""Draws the scrapbook workshop's shipped pictures with ImageMagick's convert: page patterns
(Patterns/*.jpg), page frames (SBFrames/*.png: the corner piece on the left half, the edge piece on the
right half), crop shapes (SBTemplates/*.png: opaque around a transparent window) and the sample
scrapbook's photos (SBSamples/Summer Holiday/Images/). Run from anywhere; the results are checked in."""
import os
import subprocess

OUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
CONVERT = '/usr/bin/convert' if os.path.exists('/usr/bin/convert') else 'convert'


def convert(*args):
    subprocess.run([CONVERT, *args], check=True)


def out(*parts):
    path = os.path.join(OUT, *parts)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    return path


def placeholder(path, size):
    # A light tile crossed out: "none".
    convert('-size', size, 'xc:#f4f5f7', '-stroke', '#c0392b', '-strokewidth', '6', '-draw', 'line 8,8 %s' % corner(size),
            '-stroke', '#9aa3b0', '-strokewidth', '2', '-fill', 'none', '-draw', 'rectangle 2,2 %s' % corner(size, 3),
            '-strip', path)


def corner(size, inset=8):
    w, h = (int(v) for v in size.split('x'))
    return '%d,%d' % (w - inset, h - inset)


def patterns():
    placeholder(out('Patterns', 'A_nopattern.jpg'), '120x120')
    placeholder(out('Patterns', 'Default', 'A_nopattern.jpg'), '120x120')
    convert('-size', '120x120', 'xc:#fdf3e1', '-fill', '#f2b880', '-draw', 'circle 30,30 30,42',
            '-draw', 'circle 90,90 90,102', '-fill', '#e98a5c', '-draw', 'circle 90,30 90,36', '-draw', 'circle 30,90 30,96',
            '-quality', '92', '-strip', out('Patterns', 'Dots.jpg'))
    convert('-size', '160x160', 'xc:#e8f1fb', '-fill', '#bcd4f0', '-draw', 'rectangle 0,0 39,159',
            '-draw', 'rectangle 80,0 119,159', '-fill', '#9fc0e8', '-draw', 'rectangle 36,0 43,159', '-draw', 'rectangle 116,0 123,159',
            '-quality', '92', '-strip', out('Patterns', 'Stripes.jpg'))
    convert('-size', '100x100', 'xc:#eef6ea', '-fill', '#cfe5c4', '-draw', 'rectangle 0,0 49,49', '-draw', 'rectangle 50,50 99,99',
            '-quality', '92', '-strip', out('Patterns', 'Checks.jpg'))
    convert('-seed', '7', '-size', '240x240', 'xc:#f3ead8', '-attenuate', '0.25', '+noise', 'Uniform', '-colorspace', 'Gray',
            '-fill', '#f3ead8', '-tint', '100', '-blur', '0x1', '-quality', '90', '-strip', out('Patterns', 'Paper.jpg'))


def frame(name, corner_draw, edge_draw, size=160):
    half = size // 2
    corner_piece = out('SBFrames', '.corner.png')
    edge_piece = out('SBFrames', '.edge.png')
    convert('-size', '%dx%d' % (half, half), 'xc:none', *corner_draw, corner_piece)
    convert('-size', '%dx%d' % (half, half), 'xc:none', *edge_draw, edge_piece)
    convert(corner_piece, edge_piece, '+append', '-strip', out('SBFrames', name))
    os.remove(corner_piece)
    os.remove(edge_piece)


def frames():
    placeholder(out('SBFrames', 'A_noframe.png'), '160x80')
    placeholder(out('SBFrames', 'Default', 'A_noframe.png'), '160x80')
    # Wood: a dark band along the outer edge, the corner a square block.
    frame('Wood.png',
          ['-fill', '#7a4b26', '-draw', 'rectangle 0,0 79,79', '-fill', '#a9703f', '-draw', 'rectangle 8,8 71,71',
           '-fill', '#5b3419', '-draw', 'rectangle 30,30 49,49'],
          ['-fill', '#7a4b26', '-draw', 'rectangle 0,0 79,59', '-fill', '#a9703f', '-draw', 'rectangle 0,8 79,51',
           '-stroke', '#8b5a30', '-strokewidth', '2', '-draw', 'line 0,30 79,30'])
    # Ribbon: a soft red band with a rosette in the corner.
    frame('Ribbon.png',
          ['-fill', '#d64f5f', '-draw', 'rectangle 0,14 79,34', '-draw', 'rectangle 14,0 34,79',
           '-fill', '#f2a7b0', '-draw', 'circle 24,24 24,6', '-fill', '#d64f5f', '-draw', 'circle 24,24 24,14'],
          ['-fill', '#d64f5f', '-draw', 'rectangle 0,14 79,34', '-fill', '#e77b88', '-draw', 'rectangle 0,20 79,28'])
    # Gold: a thin double line.
    frame('Gold.png',
          ['-fill', 'none', '-stroke', '#c9a227', '-strokewidth', '6', '-draw', 'polyline 79,10 10,10 10,79',
           '-strokewidth', '3', '-draw', 'polyline 79,24 24,24 24,79', '-fill', '#c9a227', '-stroke', 'none', '-draw', 'circle 10,10 10,2'],
          ['-fill', 'none', '-stroke', '#c9a227', '-strokewidth', '6', '-draw', 'line 0,10 79,10',
           '-strokewidth', '3', '-draw', 'line 0,24 79,24'])


def shapes():
    # Opaque around, transparent inside: the photo shows through the window.
    windows = {
        'Oval.png': 'ellipse 200,200 170,190 0,360',
        'Circle.png': 'circle 200,200 200,15',
        'Rounded.png': 'roundrectangle 20,20 379,379 60,60',
        'Heart.png': 'path "M 200,370 C 40,250 10,150 70,80 C 120,25 180,45 200,100 C 220,45 280,25 330,80 C 390,150 360,250 200,370 Z"',
        'Star.png': 'polygon 200,15 247,140 380,143 275,225 313,355 200,278 87,355 125,225 20,143 153,140',
    }
    for name, draw in windows.items():
        convert('-size', '400x400', 'xc:#eef1f6',
                '(', '-size', '400x400', 'xc:white', '-fill', 'black', '-draw', draw, ')',
                '-alpha', 'off', '-compose', 'copy_opacity', '-composite', '-define', 'png:color-type=6', '-strip',
                out('SBTemplates', name))


def sample_photos():
    images = ('SBSamples', 'Summer Holiday', 'Images')
    convert('-size', '800x600', 'gradient:#7fb8e8-#f4e2b0', '-fill', '#e8c36a', '-draw', 'circle 620,160 620,220',
            '-fill', '#3d7a4a', '-draw', 'polygon 0,600 0,420 180,330 380,430 560,350 800,440 800,600',
            '-quality', '90', '-strip', out(*images, 'Hills.jpg'))
    convert('-size', '600x800', 'gradient:#f9d976-#f39f86', '-fill', '#2f6fd0', '-draw', 'rectangle 0,560 599,799',
            '-fill', '#ffffff', '-draw', 'polygon 300,180 300,520 470,520', '-fill', '#7a4b26', '-draw', 'rectangle 292,170 300,560',
            '-quality', '90', '-strip', out(*images, 'Sail.jpg'))
    convert('-size', '700x700', 'radial-gradient:#ffe680-#ff8c42', '-fill', '#ffffff', '-draw', 'circle 350,350 350,300',
            '-quality', '90', '-strip', out(*images, 'Sun.jpg'))


if __name__ == '__main__':
    patterns()
    frames()
    shapes()
    sample_photos()


def cells(source, scale):
    """The five state cells of a skin button picture."""
    path = os.path.join(OUT, source + ('@2x.png' if scale == 2 else '.png'))
    w = int(subprocess.run(['identify', '-format', '%w', path], check=True, capture_output=True, text=True).stdout)
    return path, w // 5


def suffix(scale):
    return '@2x.png' if scale == 2 else '.png'


def narrow_button(name, source, width, scale, overlay=None):
    """Each cell of the source cut to width: its left and right halves joined, so the rounded ends stay."""
    path, cell = cells(source, scale)
    width *= scale
    half = width // 2
    parts = []
    for i in range(5):
        left = i * cell
        parts += ['(', path, '-crop', '%dx+%d+0' % (half, left), '+repage', ')',
                  '(', path, '-crop', '%dx+%d+0' % (width - half, left + cell - (width - half)), '+repage', ')']
    target = out(name + suffix(scale))
    convert(*parts, '+append', '-strip', target)
    if overlay:
        overlay(target, width, scale)


def label_cells(target, texts, cell, scale, colour='#2a3140', point=9):
    args = [target, '-fill', colour, '-pointsize', str(point * scale), '-gravity', 'West']
    for i, text in enumerate(texts):
        args += ['-annotate', '+%d+0' % (i * cell + 12 * scale), text]
    convert(*args, target)


def skin():
    for scale in (1, 2):
        narrow_button('act_btn_body_third', 'wiz_btn_body_half', 50, scale)
        narrow_button('act_btn_body_quarter', 'wiz_btn_body_half', 36, scale)
        convert(os.path.join(OUT, 'wiz_btn_body_half' + suffix(scale)), out('act_btn_body_half' + suffix(scale)))
        convert(os.path.join(OUT, 'wiz_btn_body_full' + suffix(scale)), out('act_btn_body_full' + suffix(scale)))

        def glyph(text, colour='#2a3140', style=()):
            def draw(target, width, s):
                args = [target, '-fill', colour, '-pointsize', str(13 * s), '-gravity', 'NorthWest', *style]
                for i in range(5):
                    args += ['-annotate', '+%d+%d' % (i * width + 8 * s, 3 * s), text]
                convert(*args, target)
            return draw

        narrow_button('btn_font_bold', 'wiz_btn_body_half', 26, scale, glyph('B', style=('-weight', 'Bold')))
        narrow_button('btn_font_italic', 'wiz_btn_body_half', 26, scale, glyph('I', style=('-style', 'Italic')))
        narrow_button('btn_font_underline', 'wiz_btn_body_half', 26, scale, glyph('U', style=('-undercolor', 'none')))

        def swatch(target, width, s):
            args = [target, '-stroke', '#4a5568', '-strokewidth', str(s)]
            for i, colour in enumerate(('#d64f5f', '#e2894c', '#2f6fd0', '#1f4f9a', '#b8bec9')):
                x = i * width + 6 * s
                args += ['-fill', colour, '-draw', 'rectangle %d,%d %d,%d' % (x, 6 * s, x + 13 * s, 17 * s)]
            convert(*args, target)

        def cross(target, width, s):
            args = [target, '-stroke', '#c0392b', '-strokewidth', str(2 * s)]
            for i in range(5):
                x = i * width + 8 * s
                args += ['-draw', 'line %d,%d %d,%d' % (x, 7 * s, x + 9 * s, 16 * s),
                         '-draw', 'line %d,%d %d,%d' % (x + 9 * s, 7 * s, x, 16 * s)]
            convert(*args, target)

        narrow_button('btn_text_color', 'wiz_btn_body_half', 26, scale, swatch)
        narrow_button('wiz_btn_body_delete', 'wiz_btn_body_half', 26, scale, cross)

        tab, cell = cells('wiz_tab_one', scale)
        for name, text in (('projects', 'Projects'), ('design', 'Design'), ('edit', 'Edit'), ('clipart', 'Clip art'),
                           ('share', 'Share')):
            target = out('wiz_tab_%s%s' % (name, suffix(scale)))
            convert(tab, target)
            label_cells(target, [text] * 5, cell, scale)
        convert('-size', '%dx%d' % (130 * scale, 26 * scale), 'xc:none', '-fill', '#1f4f9a', '-pointsize', str(16 * scale),
                '-gravity', 'East', '-annotate', '+%d+0' % (4 * scale), 'Scrapbook', '-strip', out('logo_scrapbook' + suffix(scale)))
        convert('-size', '%dx%d' % (220 * scale, 2 * scale), 'xc:#c5ccd8', '-strip', out('separator_activity' + suffix(scale)))


if __name__ == '__main__':
    skin()
