# Seeds for the XML file readers: <corpus folder> <program>. The first byte chooses the reader (0 the
# skin, 1 a scrapbook, 2 the sticker templates, 3 the bounded loader, 4 the stories and diaries, 5 a
# story page's rich-text field, 6 the gift catalogue: categories, a NUL, products); the files are small
# ones of the shape the program ships and writes.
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
stories='<?xml version="1.0" encoding="utf-8"?>
<projects>
 <project type="0" name="Summer" image="/p/beach.jpg" template="cover1" color="red" title="/s/Summer/0_title.xml" author="/s/Summer/0_author.xml" frame="">
  <chapter id="1" body="/s/Summer/1_body.xml" title="" template="page1" color="rgb(10, 20, 30)" frame="f.png"/>
  <chapter id="2" body="" title="" template="page2" color="" frame=""/>
 </project>
 <project type="1" name="Diary">
  <chapter id="Jan 05, 2024" body="" title="" template="d1" color="blue" frame="" date="/s/Diary/d.xml"/>
  <chapter id="Mar 01, 2023" body="" title="" template="d1" color="" frame="" date=""/>
  <chapter id="not a date"/>
 </project>
 <project type="0" name=".."/>
</projects>'
field='<?xml version="1.0" encoding="UTF-8"?>
<richtext version="1.0.0.0" xmlns="http://www.wxwidgets.org">
  <paragraphlayout textcolor="#000000" fontpointsize="10" fontfamily="70" fontstyle="90" fontweight="90" fontunderlined="0" fontface="Sans" alignment="1" parspacingafter="10" parspacingbefore="0" linespacing="10">
    <paragraph>
      <text>Our summer</text>
      <text fontweight="92">at the lake</text>
    </paragraph>
    <paragraph><text>""</text></paragraph>
  </paragraphlayout>
</richtext>'
categories='<?xml version="1.0" encoding="UTF-8"?>
<Catalogue>
  <Group><Name>Mugs</Name><Button>cat_mugs.png</Button><Options><o>Color</o><o>Size</o></Options><Images>2</Images></Group>
  <Cat><Name>Shirts</Name><Options><o>Size</o></Options><Images>1</Images></Cat>
</Catalogue>'
products='<?xml version="1.0" encoding="UTF-8"?>
<Products>
  <P Category="Mugs" MFGSku="M1" ProductName="Classic mug" ImageModel="https://example.invalid/pics/mug.jpg" BasePrice="19.9" AddImageCost="2.5">
    <V PropellSKU="M1-W-S" ProdSize="Small" Color="White" AddCostColor="0" ImageFront="front.png" ImageWidth="300" ImageHeight="200"/>
    <V PropellSKU="M1-B-L" ProdSize="Large" Color="Blue" AddCostColor="2.5" AddCostSize="-1" ImageBack="../back.png"/>
  </P>
  <P Category="Shirts" MFGSku="S1" ProductName="Shirt" BasePrice="1e309"><V PropellSKU="S1-M" ProdSize="M" Color="Grey"/></P>
</Products>'
bounded='<?xml version="1.0"?><!DOCTYPE a SYSTEM "x><!--"><a><b><c d="1"><e/></c></b><!-- note --><![CDATA[<f>]]></a>'
printf '\000%s' "$skin" >"$out/seed-skin"
printf '\001%s' "$scrapbook" >"$out/seed-scrapbook"
printf '\002%s' "$stickers" >"$out/seed-stickers"
printf '\003%s' "$bounded" >"$out/seed-bounded"
printf '\003<a><a><a><a><a><a><a><a><a>' >"$out/seed-deep-cut"
printf '\004%s' "$stories" >"$out/seed-stories"
printf '\005%s' "$field" >"$out/seed-story-field"
printf '\006%s\000%s' "$categories" "$products" >"$out/seed-gifts"
# A colour of a field file that is no colour: the toolkit's rich-text reader stops on an assertion.
printf '\005%s' "$(printf '%s' "$field" | sed 's/textcolor="#000000"/textcolor="#00project0000"/')" >"$out/seed-story-field-colour"
