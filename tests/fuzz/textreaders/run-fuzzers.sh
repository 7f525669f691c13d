#!/bin/sh
# Builds the service-reply, text-decoder, Flickr-, Facebook-, Picasa-, MySpace/Photobucket-, Shutterfly- and Kodak/TinyPic-reply libFuzzer targets with clang straight from the sources and
# runs each for a bounded time over its seed corpus. Usage: run-fuzzers.sh <source root> <work folder> <seconds>
set -eu
root=$1 work=$2 seconds=$3
. "$root/tests/fuzz/clang-fuzzer.sh"
if ! wx=$(wx-config --cxxflags base 2>/dev/null) || ! wxlibs=$(wx-config --libs base 2>/dev/null) ||
    ! wxxml=$(wx-config --libs base,xml 2>/dev/null); then
  echo "wx-config is not installed; fuzzers skipped"
  exit 77
fi
if ! command -v ld.lld >/dev/null; then
  echo "lld is not installed; fuzzers skipped"
  exit 77
fi
crypto="$root/sharing/crypto"
encoders="$root/app/common/TextEncoders.cpp $crypto/HexText.cpp $crypto/PasswordCipher.cpp $crypto/SecureRandom.cpp $crypto/Sha1.cpp"
# The signer's request joining lives with the whole web-source base; the reply lookup needs none of it,
# so unreferenced code is dropped at link time (lld honours the coverage tables' section links; GNU ld
# keeps every instrumented function alive).
"$clang" $flags $wx -ffunction-sections -fdata-sections "$root/tests/fuzz/textreaders/ReplyParameterFuzz.cpp" \
  "$root/sharing/OAuthSigner.cpp" $encoders -fuse-ld=lld -Wl,--gc-sections $wxlibs -lcrypto -o "$work/ReplyParameterFuzz"
"$clang" $flags $wx "$root/tests/fuzz/textreaders/TextDecodersFuzz.cpp" $encoders $wxlibs -lcrypto \
  -o "$work/TextDecodersFuzz"
"$clang" $flags $wx "$root/tests/fuzz/textreaders/FlickrReplyFuzz.cpp" "$root/sharing/flickr/FlickrReply.cpp" "$root/sharing/XmlReply.cpp" $wxxml \
  -o "$work/FlickrReplyFuzz"
"$clang" $flags $wx "$root/tests/fuzz/textreaders/FacebookReplyFuzz.cpp" "$root/sharing/facebook/FacebookReply.cpp" \
  "$root/sharing/facebook/XmlReplyStream.cpp" "$root/tests/sharing/FacebookTreeReply.cpp" "$root/sharing/XmlReply.cpp" $wxxml \
  -lexpat -o "$work/FacebookReplyFuzz"
"$clang" $flags $wx "$root/tests/fuzz/textreaders/PicasaReplyFuzz.cpp" "$root/sharing/google/PicasaReply.cpp" "$root/sharing/google/YouTubeReply.cpp" "$root/sharing/XmlReply.cpp" $wxxml \
  -o "$work/PicasaReplyFuzz"
"$clang" $flags $wx "$root/tests/fuzz/textreaders/OAuthServiceRepliesFuzz.cpp" "$root/sharing/myspace/MySpaceReply.cpp" \
  "$root/sharing/photobucket/PhotoBucketReply.cpp" "$root/sharing/XmlReply.cpp" $wxxml -o "$work/OAuthServiceRepliesFuzz"
"$clang" $flags $wx -ffunction-sections -fdata-sections "$root/tests/fuzz/textreaders/ShutterflyReplyFuzz.cpp" \
  "$root/sharing/shutterfly/ShutterflyProtocol.cpp" "$root/sharing/XmlReply.cpp" "$root/sharing/OAuthSigner.cpp" \
  $encoders -fuse-ld=lld -Wl,--gc-sections $wxxml -lcrypto -o "$work/ShutterflyReplyFuzz"
"$clang" $flags $wx "$root/tests/fuzz/textreaders/KodakReplyFuzz.cpp" "$root/sharing/kodak/KodakReply.cpp" \
  "$root/sharing/tinypic/TinyPicReply.cpp" "$root/sharing/XmlReply.cpp" $wxxml -o "$work/KodakReplyFuzz"
for target in ReplyParameterFuzz TextDecodersFuzz FlickrReplyFuzz FacebookReplyFuzz PicasaReplyFuzz OAuthServiceRepliesFuzz \
    ShutterflyReplyFuzz KodakReplyFuzz; do
  corpus="$work/corpus-$target"
  mkdir -p "$corpus"
  cp "$root/tests/data/fuzz/textreaders/"* "$corpus/"
  "$work/$target" -max_total_time="$seconds" -rss_limit_mb=1024 -max_len=65536 "$corpus"
done
