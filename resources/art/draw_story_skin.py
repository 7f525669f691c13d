#!/usr/bin/env python3
"""Draws the story maker's own skin pictures with ImageMagick's convert, in the look of the scrapbook's:
the size buttons, the Layout and Frames tabs and the page list's cover and page icons. Run from anywhere;
the results are checked in."""
import os

from draw_scrapbook import OUT, cells, convert, label_cells, narrow_button, out, suffix


def glyph(text):
    def draw(target, width, s):
        args = [target, '-fill', '#2a3140', '-pointsize', str(12 * s), '-gravity', 'NorthWest', '-weight', 'Bold']
        for i in range(5):
            args += ['-annotate', '+%d+%d' % (i * width + 4 * s, 4 * s), text]
        convert(*args, target)
    return draw


def page_icon(name, cover, scale):
    # 32 by 42: a sheet with lines; the cover is a coloured book with a title plate.
    w, h = 32 * scale, 42 * scale
    if cover:
        args = ['-size', '%dx%d' % (w, h), 'xc:none', '-fill', '#1f4f9a', '-stroke', '#163a72', '-strokewidth',
                str(scale), '-draw', 'roundrectangle %d,%d %d,%d %d,%d' % (scale, scale, w - 2 * scale, h - 2 * scale,
                                                                           3 * scale, 3 * scale),
                '-fill', '#f4f5f7', '-stroke', 'none', '-draw', 'rectangle %d,%d %d,%d' % (8 * scale, 9 * scale,
                                                                                         w - 7 * scale, 17 * scale),
                '-fill', '#d64f5f', '-draw', 'rectangle %d,%d %d,%d' % (4 * scale, scale, 6 * scale, h - 2 * scale)]
    else:
        args = ['-size', '%dx%d' % (w, h), 'xc:none', '-fill', 'white', '-stroke', '#8a93a3', '-strokewidth',
                str(scale), '-draw', 'rectangle %d,%d %d,%d' % (scale, scale, w - 2 * scale, h - 2 * scale),
                '-stroke', '#b8bec9']
        for y in range(10, 36, 5):
            args += ['-draw', 'line %d,%d %d,%d' % (6 * scale, y * scale, w - 7 * scale, y * scale)]
    convert(*args, '-strip', out(name + suffix(scale)))


def story():
    for scale in (1, 2):
        narrow_button('btn_text_smaller', 'wiz_btn_body_half', 26, scale, glyph('A-'))
        narrow_button('btn_text_bigger', 'wiz_btn_body_half', 26, scale, glyph('A+'))
        tab, cell = cells('wiz_tab_one', scale)
        for name, text in (('layout', 'Layout'), ('frames', 'Frames')):
            target = out('wiz_tab_%s%s' % (name, suffix(scale)))
            convert(tab, target)
            label_cells(target, [text] * 5, cell, scale)
        page_icon('book_cover', True, scale)
        page_icon('book_page', False, scale)


if __name__ == '__main__':
    os.chdir(OUT)
    story()
