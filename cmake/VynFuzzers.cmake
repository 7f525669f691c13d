# The libFuzzer programs (tests/fuzz) need clang and its fuzzer runtime while the suite builds with
# g++: they are a CMake build of their own, configured and built here as one step of the suite's build
# (through ccache; its own Ninja rebuilds only what changed), so a fuzz test spends its time fuzzing.
# Where clang, its fuzzer runtime or a tool an area needs is missing, that area's tests say so and are
# skipped.
if(VYN_SANITIZE)
  set(vyn_fuzzers_default OFF)  # the sanitizer build runs the pure tests only
else()
  set(vyn_fuzzers_default ON)
endif()
option(VYN_FUZZERS "Build the libFuzzer programs and run them as tests" ${vyn_fuzzers_default})

set(VYN_FUZZ_SKIPPED "")
if(NOT VYN_FUZZERS)
  set(VYN_FUZZ_SKIPPED "fuzzers are not built in this build (VYN_FUZZERS is off); skipped")
else()
  find_program(VYN_FUZZ_CLANG NAMES clang++-14 clang++)
  if(NOT VYN_FUZZ_CLANG)
    set(VYN_FUZZ_SKIPPED "clang++ is not installed; fuzzers skipped")
  else()
    set(probe ${CMAKE_BINARY_DIR}/fuzz-probe)
    file(WRITE ${probe}/probe.cpp
         "extern \"C\" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n")
    execute_process(COMMAND ${VYN_FUZZ_CLANG} -fsanitize=fuzzer,address,undefined ${probe}/probe.cpp
                            -o ${probe}/probe
                    RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
    if(NOT probe_result EQUAL 0)
      set(VYN_FUZZ_SKIPPED "clang cannot build libFuzzer programs here (libclang-rt missing?); fuzzers skipped")
    endif()
  endif()
endif()

if(NOT VYN_FUZZ_SKIPPED)
  # The wx programs only where the suite itself has wx (its tests live with the GUI folders).
  set(wx_config "")
  if(VYN_GUI)
    find_program(VYN_FUZZ_WX_CONFIG wx-config)
    set(wx_config ${VYN_FUZZ_WX_CONFIG})
  endif()
  find_program(VYN_FUZZ_LLD ld.lld)
  set(lld OFF)
  if(VYN_FUZZ_LLD)
    set(lld ON)
  endif()
  include(ExternalProject)
  ExternalProject_Add(fuzzers
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/tests/fuzz
    BINARY_DIR ${CMAKE_BINARY_DIR}/fuzzers
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${VYN_FUZZ_CLANG} -DCMAKE_BUILD_TYPE= -DVYN_ROOT=${CMAKE_SOURCE_DIR}
               -DVYN_FUZZ_WX_CONFIG=${wx_config} -DVYN_FUZZ_LLD=${lld}
    # Its own Ninja decides what is out of date; CMAKE_BUILD_PARALLEL_LEVEL (scripts/build) bounds its jobs.
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR>
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")
  set(VYN_FUZZ_PROGRAMS ${CMAKE_BINARY_DIR}/fuzzers/bin)
endif()

# vyn_fuzz_test(<test> SECONDS <per program> MAX_LEN <bytes> [SEEDS <folder or script>] [NEEDS wx lld]
#               [OPTIONS <libFuzzer options>...] PROGRAMS <program>...)
# Runs each program for the given time over a corpus of its own, kept from run to run and seeded from
# the folder, or by the script (tests/fuzz/run-fuzzers.sh), which makes its seeds at every run.
function(vyn_fuzz_test name)
  cmake_parse_arguments(ARG "" "SECONDS;MAX_LEN;SEEDS" "NEEDS;OPTIONS;PROGRAMS" ${ARGN})
  set(skipped "${VYN_FUZZ_SKIPPED}")
  if(NOT skipped AND "wx" IN_LIST ARG_NEEDS AND NOT VYN_FUZZ_WX_CONFIG)
    set(skipped "wx-config is not installed; fuzzers skipped")
  endif()
  if(NOT skipped AND "lld" IN_LIST ARG_NEEDS AND NOT VYN_FUZZ_LLD)
    set(skipped "lld is not installed; fuzzers skipped")
  endif()
  if(NOT ARG_SEEDS)
    set(ARG_SEEDS -)
  endif()
  if(skipped)
    add_test(NAME ${name} COMMAND sh -c "echo '${skipped}'; exit 77")
  else()
    add_test(NAME ${name}
      COMMAND sh ${CMAKE_SOURCE_DIR}/tests/fuzz/run-fuzzers.sh ${VYN_FUZZ_PROGRAMS} ${CMAKE_BINARY_DIR}/fuzz/${name}
              ${ARG_SECONDS} ${ARG_SEEDS} -max_len=${ARG_MAX_LEN} ${ARG_OPTIONS} -- ${ARG_PROGRAMS})
  endif()
  # libFuzzer stops each program after its time; the margin is for start-up and the last input.
  list(LENGTH ARG_PROGRAMS count)
  math(EXPR timeout "${ARG_SECONDS} * ${count} + 60 + 30 * ${count}")
  # Their length is known before the first run: ctest starts the longest first, so in a fresh clone (no
  # times recorded yet) a two-minute fuzz run does not start last and keep the pass waiting on it alone.
  math(EXPR cost "${ARG_SECONDS} * ${count}")
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT ${timeout} LABELS fuzz COST ${cost})
endfunction()
