# Seeds for IniToRegistry: <corpus folder> <program>. Files as the camera's installer ships them: the
# driver's and engines' settings with strings, decimals and hex values; one naming keys outside the
# camera's own; one with lines the reader passes over.
set -eu
out=$1
printf '[Settings]\nRoot=SOFTWARE\\QN7310\nSection0=Driver\nSection1=Engine\\Isp\nmax_items=8\nmax_sections=4\n[Driver]\nItem0=Name,Vyn Cam 300\nItem1=Gain,12\nItem2=Mask,0x1F\nItem3=Empty,\n[Engine\\Isp]\nItem0=Gamma,220\nItem1=Path,/opt/vyn/isp\n' \
  >"$out/seed-camera"
printf '[Settings]\r\nRoot=SOFTWARE\\Other\r\nSection0=..\r\nSection1=Run\r\n[Run]\r\nItem0=x,1\r\n' >"$out/seed-outside"
printf '[Settings]\nRoot=SOFTWARE\\QN7310\nSection0=A\nmax_items=4294967295\n[A]\nno equals\nItem0=,\nItem1=big,4294967296\nItem2=h,0xFFFFFFFFF\n' \
  >"$out/seed-odd"
