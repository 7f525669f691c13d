#!/usr/bin/env python3
"""Draws the story and diary maker's shipped pictures with ImageMagick's convert: the layout thumbnails
(StoryTemplates/ and DiaryTemplates/, cover layouts in 1_Covers/, page layouts in 2_Pages/, each named after
its template), the picture frames (StoryFrames/*.png: corner piece on the left half, edge piece on the right
half) and the picture a new page shows in its picture area (StoryPictures/story_picture.jpg). With --xml it prints the
skin's "RovezEdedi" templates for Controls.xml from the same layouts.

Usage: python3 resources/art/draw_story.py [--xml]"""
import os
import sys

OUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from draw_scrapbook import convert, out  # noqa: E402

# The page editor's page is 402 by 496; -1 reaches to 40 pixels (the frame) before the edge.
PAGE = (402, 496)
COVERS = {
    'CoverBook': [('title', 40, 56, -1, 70), ('Image', 70, 140, 262, 200), ('author', 40, 366, -1, 48)],
    'CoverDiary': [('title', 40, 56, -1, 70), ('Image', 70, 140, 262, 200), ('author', 40, 366, -1, 48)],
    'CoverPlain': [('title', 40, 150, -1, 100), ('author', 40, 290, -1, 48)],
}
PAGES = {
    'BookPage': [('title', 40, 44, -1, 44), ('Image', 80, 96, 242, 150), ('body', 40, 258, -1, -1)],
    'BookText': [('title', 40, 44, -1, 44), ('body', 40, 100, -1, -1)],
    'DiaryPage': [('date', 40, 42, -1, 28), ('title', 40, 72, -1, 40), ('Image', 80, 120, 242, 140),
                  ('body', 40, 272, -1, -1)],
    'DiaryText': [('date', 40, 42, -1, 28), ('title', 40, 72, -1, 40), ('body', 40, 120, -1, -1)],
}
BOOK = {'1_Covers': ['CoverBook', 'CoverPlain'], '2_Pages': ['BookPage', 'BookText']}
DIARY = {'1_Covers': ['CoverDiary', 'CoverPlain'], '2_Pages': ['DiaryPage', 'DiaryText', 'BookText']}

# The rich-text each field starts with; %s is its placeholder (the date for the date field).
STYLE = {
    'title': ('2', '#1f4f9a', '18', '700'),
    'author': ('2', '#4a5568', '11', '400'),
    'date': ('3', '#1f4f9a', '10', '700'),
    'body': ('1', '#2a3140', '10', '400'),
}


def content(field):
    alignment, colour, size, weight = STYLE[field]
    return ('<?xml version="1.0" encoding="UTF-8"?><richtext version="1.0.0.0" xmlns="http://www.wxwidgets.org">'
            '<paragraphlayout textcolor="#000000" fontpointsize="10" fontfamily="70" fontstyle="90" '
            'fontweight="400" fontunderlined="0" alignment="1">'
            '<paragraph alignment="%s"><text textcolor="%s" fontpointsize="%s" fontweight="%s">%%s</text>'
            '</paragraph></paragraphlayout></richtext>' % (alignment, colour.upper(), size, weight))


def xml():
    lines = ['  <RovezEdedi>']
    for key, templates, diary_default, book_default in (('CoverTemplates', COVERS, 'CoverDiary', 'CoverBook'),
                                                        ('Templates', PAGES, 'DiaryPage', 'BookPage')):
        lines.append('    <%s>' % key)
        lines.append('      <default name="%s"/>' % diary_default)
        lines.append('      <defaultBook name="%s"/>' % book_default)
        for name, items in templates.items():
            lines.append('      <template name="%s">' % name)
            lines.append('        <layout>')
            for src, x, y, w, h in items:
                if src == 'Image':
                    lines.append('          <item type="Image" posX="%d" posY="%d" width="%d" height="%d" '
                                 'src="StoryPictures/story_picture.jpg"/>' % (x, y, w, h))
                else:
                    lines.append('          <item type="RichText" posX="%d" posY="%d" width="%d" height="%d" '
                                 'src="%s"/>' % (x, y, w, h, src))
            lines.append('        </layout>')
            for src, *_ in items:
                if src != 'Image':
                    lines.append('        <%s><![CDATA[%s]]></%s>' % (src, content(src), src))
            lines.append('      </template>')
        lines.append('    </%s>' % key)
    lines += ['    <Calendar>',
              '      <HighlightForColor Red="255" Green="255" Blue="255"/>',
              '      <HighlightBackColor Red="31" Green="79" Blue="154"/>',
              '      <Font Face="Arial" Family="SWISS" Size="9">',
              '        <TextColor1 Red="255" Green="255" Blue="255"/>',
              '        <TextColor2 Red="214" Green="95" Blue="64"/>',
              '      </Font>',
              '    </Calendar>',
              '  </RovezEdedi>']
    return '\n'.join(lines)


def thumbnail(path, items):
    # 80 by 99: the page at a fifth of its size.
    s = 80.0 / PAGE[0]
    draw = ['-size', '80x99', 'xc:white', '-fill', 'none', '-stroke', '#9aa3b0', '-draw', 'rectangle 0,0 79,98',
            '-stroke', 'none']
    for src, x, y, w, h in items:
        w = PAGE[0] - 40 - x if w == -1 else w
        h = PAGE[1] - 40 - y if h == -1 else h
        x0, y0, x1, y1 = x * s, y * s, (x + w) * s, (y + h) * s
        if src == 'Image':
            draw += ['-fill', '#cfe0f5', '-draw', 'rectangle %.1f,%.1f %.1f,%.1f' % (x0, y0, x1, y1),
                     '-fill', '#6f9a4c', '-draw', 'polygon %.1f,%.1f %.1f,%.1f %.1f,%.1f' % (
                         x0 + 2, y1 - 1, (x0 + x1) / 2, y0 + (y1 - y0) * 0.35, x1 - 2, y1 - 1),
                     '-fill', '#f2b705', '-draw', 'circle %.1f,%.1f %.1f,%.1f' % (x1 - 8, y0 + 6, x1 - 5, y0 + 6)]
        elif src == 'body':
            row = y0 + 2
            while row + 2 < y1:
                draw += ['-fill', '#b8bfca', '-draw', 'rectangle %.1f,%.1f %.1f,%.1f' % (x0, row, x1, row + 1)]
                row += 4
        else:
            colour = {'title': '#1f4f9a', 'author': '#4a5568', 'date': '#d65f40'}[src]
            cy = (y0 + y1) / 2
            half = {'title': 2.0, 'author': 1.2, 'date': 1.0}[src]
            draw += ['-fill', colour, '-draw', 'rectangle %.1f,%.1f %.1f,%.1f' % (
                x0 + (x1 - x0) * 0.2, cy - half, x1 - (x1 - x0) * 0.2, cy + half)]
    convert(*draw, '-strip', path)


def frame(name, corner_draw, edge_draw, size=400):
    half = size // 2
    corner_piece = out('StoryFrames', '.corner.png')
    edge_piece = out('StoryFrames', '.edge.png')
    convert('-size', '%dx%d' % (half, half), 'xc:none', *corner_draw, corner_piece)
    convert('-size', '%dx%d' % (half, half), 'xc:none', *edge_draw, edge_piece)
    convert(corner_piece, edge_piece, '+append', '-define', 'png:color-type=6', '-strip', out('StoryFrames', name))
    os.remove(corner_piece)
    os.remove(edge_piece)


def no_frame(path):
    convert('-size', '400x200', 'xc:#f4f5f7', '-stroke', '#c0392b', '-strokewidth', '12', '-draw', 'line 20,20 380,180',
            '-stroke', '#9aa3b0', '-strokewidth', '4', '-fill', 'none', '-draw', 'rectangle 4,4 395,195', '-strip', path)


def frames():
    no_frame(out('StoryFrames', 'A_noframe.png'))
    no_frame(out('StoryFrames', 'Default', 'A_noframe.png'))
    # Album: a navy band with a thin gold line inside, the corner a gold square.
    frame('Album.png',
          ['-fill', '#1f3b66', '-draw', 'rectangle 0,0 199,199', '-fill', 'none', '-stroke', '#d6b24c', '-strokewidth',
           '10', '-draw', 'polyline 199,150 150,150 150,199', '-stroke', 'none', '-fill', '#d6b24c',
           '-draw', 'rectangle 40,40 120,120'],
          ['-fill', '#1f3b66', '-draw', 'rectangle 0,0 199,199', '-fill', '#d6b24c', '-draw', 'rectangle 0,145 199,155'])
    # Leaves: a green vine along the edge, a leaf in the corner.
    frame('Leaves.png',
          ['-fill', '#5c8a3a', '-draw', 'rectangle 60,60 199,84', '-draw', 'rectangle 60,60 84,199',
           '-fill', '#86b45a', '-draw', 'ellipse 72,72 60,30 45,225', '-draw', 'ellipse 72,72 30,60 45,225'],
          ['-fill', '#5c8a3a', '-draw', 'rectangle 0,60 199,84', '-fill', '#86b45a',
           '-draw', 'ellipse 50,50 34,16 0,360', '-draw', 'ellipse 150,96 34,16 0,360'])
    # Lace: soft pink scallops.
    frame('Lace.png',
          ['-fill', '#f4c6d0', '-draw', 'rectangle 0,0 199,100', '-draw', 'rectangle 0,0 100,199',
           '-draw', 'circle 150,100 150,130', '-draw', 'circle 100,150 130,150', '-draw', 'circle 100,100 100,135',
           '-fill', '#e58aa0', '-draw', 'rectangle 40,40 199,52', '-draw', 'rectangle 40,40 52,199',
           '-draw', 'circle 46,46 46,26'],
          ['-fill', '#f4c6d0', '-draw', 'rectangle 0,0 199,100', '-draw', 'circle 50,100 50,130',
           '-draw', 'circle 150,100 150,130', '-fill', '#e58aa0', '-draw', 'rectangle 0,40 199,52'])


def picture():
    # Stands in the picture area until the user chooses a photo: a landscape with a sun.
    convert('-size', '262x200', 'xc:#dce9f8', '-fill', '#6f9a4c', '-draw', 'polygon 0,200 90,90 160,170 200,130 262,200',
            '-fill', '#f2b705', '-draw', 'circle 210,55 210,30', '-fill', 'none', '-stroke', '#9aa3b0', '-strokewidth', '2',
            '-draw', 'rectangle 1,1 260,198', '-quality', '90', '-strip', out('StoryPictures', 'story_picture.jpg'))


def thumbnails():
    layouts = dict(COVERS, **PAGES)
    for root, kinds in (('StoryTemplates', BOOK), ('DiaryTemplates', DIARY)):
        for folder, names in kinds.items():
            for name in names:
                thumbnail(out(root, folder, name + '.png'), layouts[name])


def main():
    if '--xml' in sys.argv:
        print(xml())
        return
    thumbnails()
    frames()
    picture()


if __name__ == '__main__':
    main()
