# The linker.
#
# Links are never cached: a build from a warm compiler cache spends most of its time in them. With
# debug info in every object, lld links the test programs three times faster than the default ld.
#
# vyn_use_fast_linker()
function(vyn_use_fast_linker)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld VYN_HAVE_LLD)
  if(VYN_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endfunction()
