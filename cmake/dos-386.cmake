# Toolchain file for MS-DOS on a 386 or later: Debian's g++ emitting 16-bit
# code (-m16, which still uses 386 instructions under operand- and
# address-size prefixes), no library of the host, GNU ld writing a small-model
# MZ executable through platform/dos/tarvo.ld.
#   cmake -S . -B build-dos -DCMAKE_TOOLCHAIN_FILE=cmake/dos-386.cmake
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# No exceptions, no run-time type information, no unwind tables, no position
# independence, no stack protector and no guard locks: nothing that calls into
# a runtime this program does not have. -fno-use-cxa-atexit: static objects'
# destructors go to atexit, which the DOS runtime ignores. Each function and
# object in its own section, so the linker drops what no one uses.
set(CMAKE_CXX_FLAGS_INIT "-m16 -march=i386 -fno-exceptions -fno-rtti \
-fno-asynchronous-unwind-tables -fno-unwind-tables -fno-pic -fno-pie -fno-stack-protector \
-fno-threadsafe-statics -fno-use-cxa-atexit -ffunction-sections -fdata-sections -fcallgraph-info=su \
-malign-data=abi")
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG" CACHE STRING "Flags of the release build" FORCE)
set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type")

set(TARVO_HOST dos CACHE STRING "Machine the program is built for" FORCE)
# The planes of the fast mask search need 32 KB of stack; DOS has a few KB.
set(TARVO_MASK_SEARCH IN_PLACE CACHE STRING "Mask search" FORCE)
# The 19 generators of degrees 32 to 68 serve no version: 1,102 bytes of
# the data segment go to the heap instead.
set(TARVO_GENERATORS OF_SYMBOLS CACHE STRING "Generator polynomials" FORCE)
