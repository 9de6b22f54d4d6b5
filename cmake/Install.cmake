# What `cmake --install` puts on a machine: wifi-connect with its DHCP script
# (component "runtime"), and for integrators the static libraries, their public
# headers, a CMake package and a pkg-config file (component "dev").
#
# Needs, from the including file: the targets below, and WC_DHCP_SCRIPT_SOURCE.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Debian's multiarch folders let the amd64 and armhf development files sit side
# by side on one build machine (GNUInstallDirs picks them only for the prefix
# /usr, and GoogleTest's own build may have fixed its choice already).
if(CMAKE_LIBRARY_ARCHITECTURE)
    set(WC_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}" CACHE PATH "Where the static libraries go")
else()
    set(WC_INSTALL_LIBDIR "${CMAKE_INSTALL_LIBDIR}" CACHE PATH "Where the static libraries go")
endif()

set(WC_PACKAGE WiFiDeviceLayer)
set(WC_INSTALL_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}/wifi-device-layer")
set(WC_INSTALL_CMAKEDIR "${WC_INSTALL_LIBDIR}/cmake/${WC_PACKAGE}")

# The static libraries of the development package, each before those it
# calls (the order of a static link). The one list of them: the installation,
# the pkg-config file and the package stage (scripts/test.d/50-packages.sh,
# through the file written below) take it from here.
set(WC_PACKAGE_LIBRARIES
    WiFiCardAdapterWPAPSKImp WiFiCardAdapterSupplicantImp supplicant_control supplicant_text WiFiCardAdapterImp
    wext_console_class HttpResponseImp HttpImp UpdaterProxyImp ThreadImp engine_disassociate engine_app FileStreamImp engine_http engine_updater engine_dhcp
    engine_wpa engine_scan engine_time engine_log engine_print)
# The interface targets exported with them: the engine services under one
# name, and the headers the engine hands us.
set(WC_PACKAGE_INTERFACES
    engine platform_headers storage_headers wifiengine_headers engine_headers engine_app_headers http_headers
    updater_headers proxies_headers)
list(JOIN WC_PACKAGE_LIBRARIES "\n" lines)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/packaging/libraries.txt CONTENT "${lines}\n")

# Each target names its public headers (its HEADERS file set); they all go to
# one folder, where two of one name would overwrite each other.
set(header_names)
foreach(target IN LISTS WC_PACKAGE_LIBRARIES WC_PACKAGE_INTERFACES)
    get_target_property(headers ${target} HEADER_SET)
    if(NOT headers)
        continue()
    endif()
    foreach(header IN LISTS headers)
        get_filename_component(name "${header}" NAME)
        if(name IN_LIST header_names)
            message(FATAL_ERROR "Two public headers are named ${name}: they would overwrite each other when installed")
        endif()
        list(APPEND header_names ${name})
    endforeach()
endforeach()

install(TARGETS ${WC_PACKAGE_LIBRARIES} ${WC_PACKAGE_INTERFACES}
        EXPORT ${WC_PACKAGE}Targets
        ARCHIVE DESTINATION ${WC_INSTALL_LIBDIR} COMPONENT dev
        FILE_SET HEADERS DESTINATION ${WC_INSTALL_INCLUDEDIR} COMPONENT dev
        INCLUDES DESTINATION ${WC_INSTALL_INCLUDEDIR})

# CMake package: find_package(WiFiDeviceLayer 1.0) then WiFiDeviceLayer::<target>.
install(EXPORT ${WC_PACKAGE}Targets
        NAMESPACE ${WC_PACKAGE}::
        DESTINATION ${WC_INSTALL_CMAKEDIR}
        COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/packaging/${WC_PACKAGE}Config.cmake.in
                              ${PROJECT_BINARY_DIR}/${WC_PACKAGE}Config.cmake
                              INSTALL_DESTINATION ${WC_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/${WC_PACKAGE}ConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/${WC_PACKAGE}Config.cmake ${PROJECT_BINARY_DIR}/${WC_PACKAGE}ConfigVersion.cmake
        DESTINATION ${WC_INSTALL_CMAKEDIR}
        COMPONENT dev)

# pkg-config: the prefix is the one of the installation (a package installs
# to /usr whatever this build was configured with), so the file is written at
# install time.
set(WC_PC_TEMPLATE ${PROJECT_SOURCE_DIR}/packaging/wifi-device-layer.pc.in)
set(WC_PC_FILE ${PROJECT_BINARY_DIR}/pkgconfig/wifi-device-layer.pc)
list(TRANSFORM WC_PACKAGE_LIBRARIES PREPEND -l OUTPUT_VARIABLE pc_libs)
list(JOIN pc_libs " " pc_libs)
install(CODE "
    set(PROJECT_VERSION \"${PROJECT_VERSION}\")
    set(WC_PC_LIBDIR \"${WC_INSTALL_LIBDIR}\")
    set(WC_PC_INCLUDEDIR \"${WC_INSTALL_INCLUDEDIR}\")
    set(WC_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    set(WC_PC_LIBS \"${pc_libs}\")
    configure_file(\"${WC_PC_TEMPLATE}\" \"${WC_PC_FILE}\" @ONLY)
" COMPONENT dev)
install(FILES ${WC_PC_FILE} DESTINATION ${WC_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

# The program and what it runs.
# It runs as root: every symbol is bound at start, so the relocations can be made read-only.
target_link_options(wifi-connect PRIVATE -Wl,-z,relro,-z,now)
install(TARGETS wifi-connect RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(PROGRAMS ${WC_DHCP_SCRIPT_SOURCE} DESTINATION lib/wifi-connect RENAME udhcpc-script COMPONENT runtime)
# Manual pages are read compressed, and gzip -n keeps the file the same from build to build.
set(WC_MAN_PAGE ${PROJECT_BINARY_DIR}/man/wifi-connect.1.gz)
install(CODE "
    file(MAKE_DIRECTORY \"${PROJECT_BINARY_DIR}/man\")
    execute_process(COMMAND gzip -9n -c \"${PROJECT_SOURCE_DIR}/tools/wifi-connect/wifi-connect.1\"
                    OUTPUT_FILE \"${WC_MAN_PAGE}\" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR \"compressing the manual page failed\")
    endif()
" COMPONENT runtime)
install(FILES ${WC_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)

# A stripped install (packages) also drops the compiler's notes. Plain
# stripping leaves archives alone (their symbol table is all a linker has), so
# only their debugging sections go.
function(wc_install_strip component pattern)
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            file(GLOB files \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${pattern}\")
            foreach(file IN LISTS files)
                execute_process(COMMAND \"${CMAKE_STRIP}\" ${ARGN} \"\${file}\" RESULT_VARIABLE rc)
                if(NOT rc EQUAL 0)
                    message(FATAL_ERROR \"${CMAKE_STRIP} ${ARGN} \${file} failed\")
                endif()
            endforeach()
        endif()
    " COMPONENT ${component})
endfunction()
if(CMAKE_STRIP)
    wc_install_strip(dev "${WC_INSTALL_LIBDIR}/*.a" --strip-debug --remove-section=.comment)
    wc_install_strip(runtime "${CMAKE_INSTALL_BINDIR}/wifi-connect" --remove-section=.comment
                     --remove-section=.note)
endif()
