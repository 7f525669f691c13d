# The compiler cache, shared by the suite's builds and the fuzzers' build.
#
# ccache keys a compile on its command line, and the command lines hold the clone's absolute paths:
# with them, a clone in another folder (CI's) would reuse nothing the developer's build stored. Paths
# below the source root are hashed relative to it, the working folder is not hashed, and the paths
# written into objects (debug info, __FILE__) are made relative to the root, so neither pins the folder.
#
# vyn_use_compiler_cache(<source root>)
function(vyn_use_compiler_cache root)
  find_program(VYN_CCACHE_PROGRAM ccache)
  if(NOT VYN_CCACHE_PROGRAM)
    return()
  endif()
  set(launcher env
      CCACHE_BASEDIR=${root}
      CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      # A file using a precompiled header is keyed on the header's checksum file, which the launcher
      # writes beside it, not on the 200 MB header itself, which ccache would read whole for every file.
      CCACHE_PCH_EXTSUM=1
      # Room for the suite, its sanitizer build and the fuzzers of a few commits, bounded: the disk
      # may be small.
      CCACHE_MAXSIZE=10G
      ${root}/scripts/compile-cached ${VYN_CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher} PARENT_SCOPE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher} PARENT_SCOPE)
  add_compile_options(-ffile-prefix-map=${root}=.)
endfunction()
