# The WPA key derivation of wifi-connect, with OpenSSL's libcrypto (the
# device's supplicant already carries it).
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
add_library(wifi_connect_psk STATIC ${CMAKE_CURRENT_LIST_DIR}/psk.cpp)
wc_strict(wifi_connect_psk)
target_include_directories(wifi_connect_psk PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(wifi_connect_psk PUBLIC platform_headers PRIVATE OpenSSL::Crypto)
