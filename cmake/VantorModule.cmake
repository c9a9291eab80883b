# vantor_module(<folder> [DEPS targets...] [TEST_DEPS targets...])
#
# One static library `vantor_<folder>` from every .cpp below the folder except
# `*_test.cpp`, and one test executable `vantor_<folder>_tests` from the tests
# (with the shared test support of testing/), registered with ctest under the
# label <folder>. Sources are globbed so that adding a file needs no edit here.
# DEPS name only folders of lower layers (the order of VANTOR_MODULES).
function(vantor_module name)
  cmake_parse_arguments(VM "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  set(lib_sources "")
  set(test_sources "")
  foreach(src IN LISTS all_sources)
    if(src MATCHES "_test\\.cpp$")
      list(APPEND test_sources ${src})
    elseif(src MATCHES "/testdata/")
    else()
      list(APPEND lib_sources ${src})
    endif()
  endforeach()
  set(target vantor_${name})
  if(lib_sources)
    add_library(${target} STATIC ${lib_sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${VM_DEPS} Threads::Threads)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${VM_DEPS} Threads::Threads)
  endif()
  if(VANTOR_BUILD_TESTS AND test_sources)
    add_executable(${target}_tests ${test_sources})
    target_link_libraries(${target}_tests PRIVATE ${target} ${VM_TEST_DEPS} vantor_testing
                          PkgConfig::GMOCK PkgConfig::GTEST_MAIN PkgConfig::GTEST)
    target_compile_definitions(${target}_tests PRIVATE
                               VANTOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                               VANTOR_BINARY_DIR="${PROJECT_BINARY_DIR}")
    gtest_discover_tests(${target}_tests
                         PROPERTIES LABELS ${name}
                         DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
