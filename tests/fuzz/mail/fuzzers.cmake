# The SMTP sender's message building; its transfer (libcurl) is not called.
add_executable(MailTextFuzz ${CMAKE_CURRENT_LIST_DIR}/MailTextFuzz.cpp ${root}/platform/mail/SmtpMail.cpp
               ${root}/platform/mail/MimeMessageStream.cpp)
target_link_libraries(MailTextFuzz curl)
