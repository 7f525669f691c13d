# The request digests beside OpenSSL's own one-shot calls on the same input.
if(TARGET vyn_sharing_crypto)
  vyn_benchmark(SharingCryptoBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/SharingCryptoBench.cpp
                LIBS vyn_sharing_crypto OpenSSL::Crypto)
endif()
