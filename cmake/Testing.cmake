# wc_add_unit_test(NAME SOURCES src... LIBS lib... [LABELS label...])
# One GoogleTest executable, registered as one CTest test labelled "unit"
# (plus LABELS). Under a cross build CTest runs it through the emulator.
function(wc_add_unit_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    wc_strict(${name})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "unit;${T_LABELS}" TIMEOUT 300)
endfunction()
