# Third-party dependencies, all from Debian's archive. Nothing is vendored:
# the current LZMA SDK's coder files and Crypto++ for mingw come from the
# cache that scripts/setup.sh fills.

# zlib, linked statically into the stub (find_package picks the DLL import
# library on mingw unless told otherwise).
if(KRV_WINDOWS)
  set(ZLIB_USE_STATIC_LIBS ON)
endif()
find_package(ZLIB REQUIRED)

# The current LZMA SDK, from Debian's 7zip source package: scripts/setup.sh
# takes only the coder's C files (LzmaDec, LzmaEnc, LzFind, LzFindMt,
# LzFindOpt, Threads, CpuArch and their headers) out of it into the cache
# (src/lzma-sdk-VERSION/C); the rest of that tree is not unpacked.
file(GLOB KRV_LZMA_SDK_DIRS LIST_DIRECTORIES true ${KRV_DEPS_DIR}/src/lzma-sdk-*/C)
list(SORT KRV_LZMA_SDK_DIRS)
list(POP_BACK KRV_LZMA_SDK_DIRS KRV_LZMA_SDK_DIR)
if(NOT KRV_LZMA_SDK_DIR OR NOT EXISTS ${KRV_LZMA_SDK_DIR}/LzmaDec.c)
  message(FATAL_ERROR "LZMA SDK sources not found in ${KRV_DEPS_DIR}/src/lzma-sdk-*/C: run scripts/setup.sh")
endif()

# The decoder, which the stub and every reader of packages use. It is the
# SDK's current one rather than 9.22's (Debian's lzma-dev): it decodes the
# same streams about 13% faster (a 24 MiB mixed stream: 0.65 s against
# 0.75 s), for 2.6 KB more code in the stub.
add_library(krv_lzma_dec STATIC ${KRV_LZMA_SDK_DIR}/LzmaDec.c)
target_include_directories(krv_lzma_dec PUBLIC ${KRV_LZMA_SDK_DIR})
set_target_properties(krv_lzma_dec PROPERTIES POSITION_INDEPENDENT_CODE ON)
if(KRV_WINDOWS)
  # Unpacking is a hot path: the decoder is optimised for speed (see
  # KrvOptions), in sections of its own like our code.
  target_compile_options(krv_lzma_dec PRIVATE -ffunction-sections -fdata-sections -O2)
  target_compile_definitions(krv_lzma_dec PRIVATE _WIN32_WINNT=0x0601 WINVER=0x0601)
endif()

# The encoder packs sfxtool's entries (krv_packing); the stub links none of
# it. Its match finder (LzFindMt) runs on threads of its own beside the
# encoding one, and for given settings the stream does not depend on the
# number of threads (7zz -mmt=1 and -mmt=2 write the same bytes; sfxtool's
# packages are the same with any --jobs, natively and from sfxtool.exe under
# Wine). Measured with bench/extract_bench.sh's 366 MiB (level 5, 4 MiB
# dictionary): sfxtool build took 237 cpu s with 9.22's encoder, 120-134
# with this one, 7zz a -mmt=2 120-130. Of one entry's cpu time the match
# finder's two threads (hashing, binary tree) take about 70%, the encoding
# thread about 30%. With one thread the match finder costs more cpu per
# byte, not less (a 24 MiB mixed file: 11.6 s against 7.8 s with two), so
# sfxtool keeps two threads per entry even when all processors are busy.
# Threads.c uses pthreads natively and the Windows API under mingw; it
# compiles there without changes.
add_library(krv_lzma_enc STATIC
  ${KRV_LZMA_SDK_DIR}/LzmaEnc.c ${KRV_LZMA_SDK_DIR}/LzFind.c ${KRV_LZMA_SDK_DIR}/LzFindMt.c
  ${KRV_LZMA_SDK_DIR}/LzFindOpt.c ${KRV_LZMA_SDK_DIR}/Threads.c ${KRV_LZMA_SDK_DIR}/CpuArch.c)
target_include_directories(krv_lzma_enc PUBLIC ${KRV_LZMA_SDK_DIR})
target_compile_options(krv_lzma_enc PRIVATE -O2)
set_target_properties(krv_lzma_enc PROPERTIES POSITION_INDEPENDENT_CODE ON)
if(KRV_WINDOWS)
  target_compile_definitions(krv_lzma_enc PRIVATE _WIN32_WINNT=0x0601 WINVER=0x0601)
else()
  find_package(Threads REQUIRED)
  target_link_libraries(krv_lzma_enc PUBLIC Threads::Threads)
endif()

# Crypto++: big integers for DSA. Natively Debian's whole library; for mingw
# the subset built by scripts/setup.sh.
add_library(krv_cryptopp INTERFACE)
if(KRV_WINDOWS)
  set(KRV_CRYPTOPP_MINGW ${KRV_DEPS_DIR}/cryptopp-mingw-${CMAKE_SYSTEM_PROCESSOR})
  if(NOT EXISTS ${KRV_CRYPTOPP_MINGW}/lib/libcryptopp-integer.a)
    message(FATAL_ERROR "Crypto++ for mingw not found in ${KRV_CRYPTOPP_MINGW}: run scripts/setup.sh")
  endif()
  target_include_directories(krv_cryptopp SYSTEM INTERFACE ${KRV_CRYPTOPP_MINGW}/include)
  # The integer-only instantiation archive comes first, so that verify-only
  # programs do not pull in the signature-scheme code.
  target_link_libraries(krv_cryptopp INTERFACE
    ${KRV_CRYPTOPP_MINGW}/lib/libcryptopp-integer.a ${KRV_CRYPTOPP_MINGW}/lib/libcryptopp-subset.a)
  target_compile_definitions(krv_cryptopp INTERFACE CRYPTOPP_DEFAULT_NO_DLL)
else()
  find_library(KRV_CRYPTOPP_LIB NAMES cryptopp crypto++ REQUIRED)
  find_path(KRV_CRYPTOPP_INCLUDE cryptopp/integer.h REQUIRED)
  target_include_directories(krv_cryptopp SYSTEM INTERFACE ${KRV_CRYPTOPP_INCLUDE})
  target_link_libraries(krv_cryptopp INTERFACE ${KRV_CRYPTOPP_LIB})
endif()

if(KRV_BUILD_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/third_party/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

if(KRV_BUILD_BENCH AND NOT KRV_WINDOWS)
  find_package(benchmark REQUIRED)
endif()
