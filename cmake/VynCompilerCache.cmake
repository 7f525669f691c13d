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
      # A file using a precompiled header is keyed on the header's checksum file (vyn_checksum_pch),
      # not on the 200 MB header itself, which ccache would read whole for every such file.
      CCACHE_PCH_EXTSUM=1
      # The suite, its sanitizer build and the fuzzers together pass ccache's default 5 GB.
      CCACHE_MAXSIZE=25G
      ${VYN_CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher} PARENT_SCOPE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher} PARENT_SCOPE)
  add_compile_options(-ffile-prefix-map=${root}=.)
endfunction()

# vyn_checksum_pch(<target whose header it is> <targets compiled with it>...): writes the checksum file
# beside the target's precompiled header and has every file of the targets wait for it.
function(vyn_checksum_pch owner)
  if(NOT VYN_CCACHE_PROGRAM)
    return()
  endif()
  get_target_property(dir ${owner} BINARY_DIR)
  set(pch ${dir}/CMakeFiles/${owner}.dir/cmake_pch.hxx.gch)
  get_property(done GLOBAL PROPERTY VYN_PCH_SUM_${owner})
  if(NOT done)
    set_property(GLOBAL PROPERTY VYN_PCH_SUM_${owner} ON)
    add_custom_command(OUTPUT ${pch}.sum
                       COMMAND sh -c "\"$0\" --checksum-file \"$1\" > \"$1.sum\"" ${VYN_CCACHE_PROGRAM} ${pch}
                       DEPENDS ${pch} VERBATIM)
    # Its own target builds it; files of programs in other folders wait for it by name (Ninja).
    target_sources(${owner} PRIVATE ${pch}.sum)
  endif()
  foreach(user IN LISTS ARGN)
    get_target_property(sources ${user} SOURCES)
    foreach(source IN LISTS sources)
      if(source MATCHES "\\.(cpp|cc|cxx|c)$")
        set_property(SOURCE ${source} TARGET_DIRECTORY ${user} APPEND PROPERTY OBJECT_DEPENDS ${pch}.sum)
      endif()
    endforeach()
  endforeach()
endfunction()
