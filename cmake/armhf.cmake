# Cross build for the ARM (armhf) device with Debian's cross compiler:
#   cmake -S . -B build-armhf -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/armhf.cmake \
#         -DWC_GTEST_FROM_SOURCE=ON -DWC_BUILD_BENCH=OFF
# The armhf libraries come from Debian's multiarch packages (libiw-dev:armhf,
# libwpa-client-dev:armhf). CTest runs the ARM test programs under qemu-arm.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(WC_ARM_TRIPLE arm-linux-gnueabihf)
set(CMAKE_C_COMPILER ${WC_ARM_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${WC_ARM_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${WC_ARM_TRIPLE})
# Everything is built by one compiler: GCC's notes on the argument passing it
# changed in 7.1 concern only code mixed with older builds.
set(CMAKE_C_FLAGS_INIT "-Wno-psabi")
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")

# The cross compiler's own runtime; the multiarch libraries live under / in
# lib/arm-linux-gnueabihf, which the library-architecture setting selects.
set(WC_ARM_SYSROOT /usr/${WC_ARM_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${WC_ARM_SYSROOT} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Run the programs with the same runtime they were linked against: -L maps the
# loader into the sysroot, and the library path keeps ld.so from taking the
# host's multiarch copies instead.
find_program(WC_QEMU_ARM qemu-arm REQUIRED)
# WC_EMULATOR tells a test what it runs under, for what the emulator cannot do.
set(CMAKE_CROSSCOMPILING_EMULATOR ${WC_QEMU_ARM} -L ${WC_ARM_SYSROOT} -E LD_LIBRARY_PATH=/lib -E WC_EMULATOR=qemu-arm)
