# Sanitizer and fuzzer builds. Included before any target is defined, so the
# flags reach every target: the library, the program, the tests and the fuzzers.
#
#   TALLYSCOPE_SANITIZE  AddressSanitizer (with LeakSanitizer) and
#                        UndefinedBehaviorSanitizer; every report is fatal.
#   TALLYSCOPE_FUZZ      the libFuzzer targets in fuzz/ (clang only); turns the
#                        sanitizers on and instruments all code for coverage.
#   TALLYSCOPE_TSAN      ThreadSanitizer, for the code that runs worker threads;
#                        it cannot go with AddressSanitizer, so it is a build of
#                        its own.

option(TALLYSCOPE_SANITIZE "Build every target with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TALLYSCOPE_FUZZ "Build the libFuzzer targets in fuzz/ (clang only)" OFF)
option(TALLYSCOPE_TSAN "Build every target with ThreadSanitizer" OFF)

if(TALLYSCOPE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "TALLYSCOPE_FUZZ needs clang (libFuzzer); configure with CMAKE_CXX_COMPILER=clang++")
    endif()
    set(TALLYSCOPE_SANITIZE ON CACHE BOOL "" FORCE)
endif()

if(TALLYSCOPE_SANITIZE)
    # float-cast-overflow is named on its own: the view code turns doubles
    # into ints all the time, and an out-of-range conversion is exactly the
    # fault to catch there. Clang 14 counts it in "undefined"; gcc does not.
    # float-divide-by-zero stays off: a fraction with a zero denominator is
    # meant to give an infinity or NaN.
    set(TALLYSCOPE_SANITIZER_FLAGS
        -fsanitize=address,undefined,float-cast-overflow
        -fno-sanitize-recover=all
        -fno-omit-frame-pointer
        -fno-optimize-sibling-calls)
    add_compile_options(${TALLYSCOPE_SANITIZER_FLAGS})
    add_link_options(${TALLYSCOPE_SANITIZER_FLAGS})
endif()

if(TALLYSCOPE_TSAN)
    if(TALLYSCOPE_SANITIZE)
        message(FATAL_ERROR "TALLYSCOPE_TSAN and TALLYSCOPE_SANITIZE exclude each other: one sanitizer runtime per build")
    endif()
    set(TALLYSCOPE_TSAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
    add_compile_options(${TALLYSCOPE_TSAN_FLAGS})
    add_link_options(${TALLYSCOPE_TSAN_FLAGS})
endif()

if(TALLYSCOPE_FUZZ)
    # Coverage for everything; only the fuzz targets link libFuzzer's main().
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
