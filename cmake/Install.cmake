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

# The deliverables, the engine services that a program links with them, and
# the interface libraries that carry the engine's headers.
set(WC_INSTALL_TARGETS
    WiFiCardAdapterImp WiFiCardAdapterWPAPSKImp supplicant_text wext_console_class ThreadImp FileStreamImp
    HttpResponseImp HttpImp UpdaterProxyImp
    engine engine_log engine_time engine_scan engine_wpa engine_dhcp engine_disassociate engine_app
    engine_http engine_updater
    platform_headers storage_headers wifiengine_headers engine_headers engine_app_headers http_headers
    updater_headers proxies_headers)
# Headers that sit beside public ones but belong to the code that includes
# them: the adapter's reader of the system's IP files, its scope trace, the
# constants and supplicant texts its source files share, and a parser helper.
set(WC_PRIVATE_HEADERS InterfaceIPConfig.h trace_log_adapter.h AdapterConstants.h SupplicantText.h HexDigit.h)

# The system libraries' imported names in the installed package; the build
# links the files it found.
set(WC_SYSTEM_LIBRARIES)
if(IW_LIB)
    list(APPEND WC_SYSTEM_LIBRARIES "${IW_LIB}=${WC_PACKAGE}::libiw")
endif()
if(WPA_CLIENT_LIB)
    list(APPEND WC_SYSTEM_LIBRARIES "${WPA_CLIENT_LIB}=${WC_PACKAGE}::libwpa_client")
endif()

set(installed)
set(header_dirs)
foreach(target IN LISTS WC_INSTALL_TARGETS)
    if(NOT TARGET ${target})
        message(FATAL_ERROR "The package names ${target}, which this build does not define")
    endif()
    list(APPEND installed ${target})

    # Source folders hold for this build only; the installed package has one
    # folder of headers.
    get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
    if(dirs)
        set(rewritten)
        foreach(dir IN LISTS dirs)
            if(IS_ABSOLUTE "${dir}")
                list(APPEND header_dirs "${dir}")
                list(APPEND rewritten "$<BUILD_INTERFACE:${dir}>")
            else()
                if(dir MATCHES "^\\$<BUILD_INTERFACE:(/[^>]*)>$")
                    list(APPEND header_dirs "${CMAKE_MATCH_1}")
                endif()
                list(APPEND rewritten "${dir}")
            endif()
        endforeach()
        set_property(TARGET ${target} PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${rewritten}")
    endif()

    get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
    if(links)
        foreach(pair IN LISTS WC_SYSTEM_LIBRARIES)
            string(REGEX MATCH "^(.*)=(.*)$" _ "${pair}")
            string(REPLACE "${CMAKE_MATCH_1}" "$<BUILD_INTERFACE:${CMAKE_MATCH_1}>$<INSTALL_INTERFACE:${CMAKE_MATCH_2}>"
                           links "${links}")
        endforeach()
        set_property(TARGET ${target} PROPERTY INTERFACE_LINK_LIBRARIES "${links}")
    endif()
endforeach()

install(TARGETS ${installed}
        EXPORT ${WC_PACKAGE}Targets
        ARCHIVE DESTINATION ${WC_INSTALL_LIBDIR} COMPONENT dev
        INCLUDES DESTINATION ${WC_INSTALL_INCLUDEDIR})

list(REMOVE_DUPLICATES header_dirs)
set(headers)
foreach(dir IN LISTS header_dirs)
    file(GLOB found CONFIGURE_DEPENDS "${dir}/*.h")
    list(APPEND headers ${found})
endforeach()
set(public_headers)
set(header_names)
foreach(header IN LISTS headers)
    get_filename_component(name "${header}" NAME)
    if(name IN_LIST WC_PRIVATE_HEADERS)
        continue()
    endif()
    if(name IN_LIST header_names)
        message(FATAL_ERROR "Two public headers are named ${name}: they would overwrite each other when installed")
    endif()
    list(APPEND header_names ${name})
    list(APPEND public_headers "${header}")
endforeach()
install(FILES ${public_headers} DESTINATION ${WC_INSTALL_INCLUDEDIR} COMPONENT dev)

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
install(CODE "
    set(PROJECT_VERSION \"${PROJECT_VERSION}\")
    set(WC_PC_LIBDIR \"${WC_INSTALL_LIBDIR}\")
    set(WC_PC_INCLUDEDIR \"${WC_INSTALL_INCLUDEDIR}\")
    set(WC_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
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
