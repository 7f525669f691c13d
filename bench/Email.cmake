# E-mail photos: the copies the wizard makes (ten 12 MP photos fitted into the Medium box) beside
# ImageMagick's convert -sample, and ten 1 MB attachments sent to the loopback SMTP server beside curl.
if(TARGET vyn_sharing AND TARGET vyn_test_peers)
  vyn_benchmark(email_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/EmailBench.cpp LIBS vyn_sharing vyn_test_peers)
endif()
