# Seeds for the XML file readers: <corpus folder> <program>. The first byte chooses the reader (0 the
# skin, 1 a scrapbook, 2 the sticker templates, 3 the bounded loader); the files are small ones of the
# shape the program ships and writes.
set -eu
out=$1
skin='<?xml version="1.0" encoding="utf-8"?>
<Controls>
  <PageA>
    <MinSize Width="300" Height="200"/>
    <Title Text="Photos" Alignment="LEFT CENTER_VERTICAL" Padding="ALL" Margin="4" Font="TitleFont"/>
    <TitleFont Face="Sans" Family="SWISS" Style="ITALIC" Weight="BOLD" Size="11" UseShadow="1">
      <TextColor1 Red="16" Green="32" Blue="48"/>
    </TitleFont>
    <Button Width="80" Height="24"><ButtonMargins Left="3" Top="2"/>
      <ITEM Type="LEFT" Graphic="l.png"/><ITEM Type="MID" Graphic="m.png"/><MARGINS Top="1" Left="2" Bottom="3" Right="4"/>
    </Button>
    <StatusBar Graphic="status.png" VerticalMargin="2" LeftMargin="5"><Font Face="Arial" Size="9"/></StatusBar>
  </PageA>
  <FontMap><Arial Unix="DejaVu Sans"><Size Base="8" Unix="9"/><Size Base="12" Unix="13"/></Arial></FontMap>
  <EditEffects><Effect Name="Sepia"/><Effect Name="Grey"/></EditEffects>
  <Counter Value="-12"/>
</Controls>'
scrapbook='<?xml version="1.0" encoding="utf-8"?>
<ScrapBook Name="Holiday" Width="8500" Height="11000">
 <Page Name="Page 1" Background="bg1.jpg">
  <Image File="beach.jpg" X="100" Y="200" Width="3000" Height="2000" Angle="90"/>
  <Text X="10" Y="20" Font="Sans" Size="24" Color="#ff8000">Sun &amp; sea</Text>
 </Page>
 <Page Name="Page 2"/>
</ScrapBook>'
stickers='<?xml version="1.0" encoding="utf-8"?>
<Stickers>
 <Sticker Name="Avery 5160" Width="2625" Height="1000" Columns="3" Rows="10" MarginLeft="188" MarginTop="500" SpaceH="125" SpaceV="0" Template="5160.png"/>
 <Sticker Name="Round" Width="2000" Height="2000" Columns="2147483647" Rows="2147483647"/>
</Stickers>'
bounded='<?xml version="1.0"?><!DOCTYPE a SYSTEM "x><!--"><a><b><c d="1"><e/></c></b><!-- note --><![CDATA[<f>]]></a>'
printf '\000%s' "$skin" >"$out/seed-skin"
printf '\001%s' "$scrapbook" >"$out/seed-scrapbook"
printf '\002%s' "$stickers" >"$out/seed-stickers"
printf '\003%s' "$bounded" >"$out/seed-bounded"
printf '\003<a><a><a><a><a><a><a><a><a>' >"$out/seed-deep-cut"
