set(crypto ${root}/sharing/crypto)
add_library(fuzz_text_encoders OBJECT ${root}/app/common/TextEncoders.cpp ${crypto}/HexText.cpp
            ${crypto}/PasswordCipher.cpp ${crypto}/SecureRandom.cpp ${crypto}/Sha1.cpp)
add_library(fuzz_xml_reply OBJECT ${root}/sharing/XmlReply.cpp ${root}/app/common/TextUtils.cpp
            ${root}/platform/text/Utf8Decoder.cpp)
target_compile_options(fuzz_text_encoders PUBLIC ${wx_cxxflags} PRIVATE -ffunction-sections -fdata-sections)
target_compile_options(fuzz_xml_reply PUBLIC ${wx_cxxflags})
target_link_libraries(fuzz_text_encoders INTERFACE crypto)
target_link_libraries(fuzz_xml_reply INTERFACE ${wx_xml} expat)

# The signer's request joining lives with the whole web-source base; the reply lookup needs none of
# it (fuzz_drop_unused).
add_executable(ReplyParameterFuzz ${CMAKE_CURRENT_LIST_DIR}/ReplyParameterFuzz.cpp ${root}/sharing/OAuthSigner.cpp
               ${root}/app/common/TextUtils.cpp ${root}/platform/text/Utf8Decoder.cpp)
target_link_libraries(ReplyParameterFuzz fuzz_text_encoders ${wx_base})
fuzz_drop_unused(ReplyParameterFuzz)
add_executable(TextDecodersFuzz ${CMAKE_CURRENT_LIST_DIR}/TextDecodersFuzz.cpp)
target_link_libraries(TextDecodersFuzz fuzz_text_encoders ${wx_base})
add_executable(FlickrReplyFuzz ${CMAKE_CURRENT_LIST_DIR}/FlickrReplyFuzz.cpp ${root}/sharing/flickr/FlickrReply.cpp)
target_link_libraries(FlickrReplyFuzz fuzz_xml_reply)
add_executable(FacebookReplyFuzz ${CMAKE_CURRENT_LIST_DIR}/FacebookReplyFuzz.cpp
               ${root}/sharing/facebook/FacebookReply.cpp ${root}/sharing/facebook/XmlReplyStream.cpp
               ${root}/tests/sharing/FacebookTreeReply.cpp)
target_link_libraries(FacebookReplyFuzz fuzz_xml_reply)
add_executable(PicasaReplyFuzz ${CMAKE_CURRENT_LIST_DIR}/PicasaReplyFuzz.cpp ${root}/sharing/google/PicasaReply.cpp
               ${root}/sharing/google/YouTubeReply.cpp)
target_link_libraries(PicasaReplyFuzz fuzz_xml_reply)
add_executable(OAuthServiceRepliesFuzz ${CMAKE_CURRENT_LIST_DIR}/OAuthServiceRepliesFuzz.cpp
               ${root}/sharing/myspace/MySpaceReply.cpp ${root}/sharing/photobucket/PhotoBucketReply.cpp)
target_link_libraries(OAuthServiceRepliesFuzz fuzz_xml_reply)
add_executable(ShutterflyReplyFuzz ${CMAKE_CURRENT_LIST_DIR}/ShutterflyReplyFuzz.cpp
               ${root}/sharing/shutterfly/ShutterflyProtocol.cpp ${root}/sharing/OAuthSigner.cpp)
target_link_libraries(ShutterflyReplyFuzz fuzz_xml_reply fuzz_text_encoders)
fuzz_drop_unused(ShutterflyReplyFuzz)
add_executable(KodakReplyFuzz ${CMAKE_CURRENT_LIST_DIR}/KodakReplyFuzz.cpp ${root}/sharing/kodak/KodakReply.cpp
               ${root}/sharing/tinypic/TinyPicReply.cpp)
target_link_libraries(KodakReplyFuzz fuzz_xml_reply)
