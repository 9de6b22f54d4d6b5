# Debian packages of the installation, made by `cpack -G DEB` in a build folder
# (native, or the armhf cross build):
#   wifi-connect              the program, its DHCP script, manual page, README
#   libwifi-device-layer-dev  static libraries, headers, CMake and pkg-config files
set(WC_PACKAGE_MAINTAINER "Seed 497fb0e5 maintainers <maintainers@users.noreply.c-seed-497fb0e5.example>"
    CACHE STRING "Maintainer named in the Debian packages")
set(WC_DEB_RUNTIME wifi-connect)
set(WC_DEB_DEV libwifi-device-layer-dev)

# Every package carries its copyright and changelog in /usr/share/doc/<package>.
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
set(WC_CHANGELOG_GZ ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
foreach(pair runtime=${WC_DEB_RUNTIME} dev=${WC_DEB_DEV})
    string(REGEX MATCH "^(.*)=(.*)$" _ "${pair}")
    set(component ${CMAKE_MATCH_1})
    set(docdir ${CMAKE_INSTALL_DATADIR}/doc/${CMAKE_MATCH_2})
    install(CODE "
        execute_process(COMMAND gzip -9n -c \"${PROJECT_BINARY_DIR}/packaging/changelog\"
                        OUTPUT_FILE \"${WC_CHANGELOG_GZ}\" RESULT_VARIABLE rc)
        if(NOT rc EQUAL 0)
            message(FATAL_ERROR \"compressing the changelog failed\")
        endif()
    " COMPONENT ${component})
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${WC_CHANGELOG_GZ} DESTINATION ${docdir}
            COMPONENT ${component})
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/README.${component} DESTINATION ${docdir} RENAME README
            COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wifi-device-layer)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${WC_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${WC_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SOURCE wifi-device-layer)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

# A cross build packages for its target, not for the machine that builds it.
if(CMAKE_CROSSCOMPILING AND CMAKE_LIBRARY_ARCHITECTURE)
    execute_process(COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                    OUTPUT_VARIABLE WC_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0 OR NOT WC_DEB_ARCH)
        message(WARNING "dpkg-architecture does not know ${CMAKE_LIBRARY_ARCHITECTURE}: no Debian packages")
        return()
    endif()
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${WC_DEB_ARCH})
endif()

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${WC_DEB_RUNTIME})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION net)
# The C and C++ run-time libraries come from dpkg-shlibdeps; the rest are
# programs that wifi-connect runs or talks to.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "wpasupplicant, busybox | busybox-static, iproute2")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "scan for WiFi networks and join one through the device layer
wifi-connect scans for access points through wpa_supplicant's control socket,
joins open and WEP networks on eth1 through the Linux Wireless Extensions and
obtains the IP configuration with busybox udhcpc, driving the device layer's
WiFi card adapter the way a connection engine does.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${WC_DEB_DEV})
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libiw-dev, libwpa-client-dev")
set(CPACK_DEBIAN_DEV_DESCRIPTION "WiFi device layer for a connection engine - development files
Static libraries and headers of the Linux device layer of a WiFi connection
engine: the WiFi card adapter and its Wireless Extensions console, threads,
file streams, the HTTP response store and request front, the updater proxy,
and the engine services that they call. A CMake package (WiFiDeviceLayer)
and a pkg-config file (wifi-device-layer) are included.")

include(CPack)
