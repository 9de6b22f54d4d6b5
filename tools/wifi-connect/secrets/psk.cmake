# The WPA key derivation of wifi-connect, with OpenSSL's libcrypto (the
# device's supplicant already carries it). Found like the other libraries, so
# that a cross build takes the target's copy.
find_library(CRYPTO_LIB NAMES crypto REQUIRED)
find_path(OPENSSL_EVP_INCLUDE openssl/evp.h REQUIRED)
add_library(wifi_connect_psk STATIC ${CMAKE_CURRENT_LIST_DIR}/psk.cpp)
wc_strict(wifi_connect_psk)
target_include_directories(wifi_connect_psk PUBLIC ${CMAKE_CURRENT_LIST_DIR}/.. PRIVATE ${OPENSSL_EVP_INCLUDE})
target_link_libraries(wifi_connect_psk PUBLIC platform_headers PRIVATE ${CRYPTO_LIB})
