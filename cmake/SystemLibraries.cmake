# The system libraries the layer links, found once for the whole build:
#   WiFiDeviceLayer::libiw          the Wireless Tools library (libiw-dev)
#   WiFiDeviceLayer::libwpa_client  the supplicant's control library (libwpa-client-dev)
# Static archives first, like the device's own programs. The names are the
# ones the installed CMake package defines, so the exported targets link them
# as they stand.
function(wc_import_system_library name header)
    set(target WiFiDeviceLayer::lib${name})
    if(TARGET ${target})
        return()
    endif()
    find_library(WC_${name}_LIBRARY NAMES lib${name}.a ${name} REQUIRED)
    find_path(WC_${name}_INCLUDE_DIR ${header} REQUIRED)
    add_library(${target} UNKNOWN IMPORTED)
    set_target_properties(${target} PROPERTIES IMPORTED_LOCATION "${WC_${name}_LIBRARY}"
                                               INTERFACE_INCLUDE_DIRECTORIES "${WC_${name}_INCLUDE_DIR}")
endfunction()

wc_import_system_library(iw iwlib.h)
wc_import_system_library(wpa_client wpa_ctrl.h)
