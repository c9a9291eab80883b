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

# The folders (names of VANTOR_MODULES) whose libraries <target> links,
# directly or through other folder libraries, in VANTOR_MODULES order.
function(vantor_linked_folders target out)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue t)
    get_target_property(direct ${t} LINK_LIBRARIES)
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    foreach(dep IN LISTS direct iface)
      if(dep MATCHES "^vantor_([a-z_]+)$" AND CMAKE_MATCH_1 IN_LIST VANTOR_MODULES
         AND NOT CMAKE_MATCH_1 IN_LIST seen)
        list(APPEND seen ${CMAKE_MATCH_1})
        list(APPEND queue ${dep})
      endif()
    endforeach()
  endwhile()
  set(ordered "")
  foreach(m IN LISTS VANTOR_MODULES)
    if(m IN_LIST seen)
      list(APPEND ordered ${m})
    endif()
  endforeach()
  set(${out} ${ordered} PARENT_SCOPE)
endfunction()

# vantor_product(<executable>)
#
# Links every folder library of the executable whole (--whole-archive). The
# component types, template field readers and copiers register themselves
# from registrars beside their classes; an object file that nothing else
# references would otherwise be left out by the linker, and its types with
# it. Every registrar then runs before main, so before the first template is
# built.
#
# Also writes ${CMAKE_BINARY_DIR}/app/<executable>_component_types.txt, every
# component type that the sources of those folders register makeable by name
# (cmake/ListComponentTypes.cmake), which the tests under app/ make one by one
# in the executable.
function(vantor_product target)
  vantor_linked_folders(${target} folders)
  # Each archive once, ahead of the executable's own objects; the usual
  # (repeated) mentions later on the command line then add nothing, as every
  # member is already in. CMake's WHOLE_ARCHIVE feature would wrap the
  # repetitions too and define every symbol twice.
  set(whole "LINKER:--whole-archive")
  set(sources "")
  foreach(f IN LISTS folders)
    get_target_property(kind vantor_${f} TYPE)
    if(kind STREQUAL "STATIC_LIBRARY")
      list(APPEND whole "$<TARGET_FILE:vantor_${f}>")
    endif()
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${f}/*.cpp
         ${PROJECT_SOURCE_DIR}/${f}/*.h)
    list(APPEND sources ${found})
  endforeach()
  list(APPEND whole "LINKER:--no-whole-archive")
  target_link_options(${target} PRIVATE ${whole})

  set(list_file ${CMAKE_BINARY_DIR}/app/${target}_component_types.txt)
  list(JOIN folders "," folder_arg)
  add_custom_command(
    OUTPUT ${list_file}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DFOLDERS=${folder_arg}
            -DOUT=${list_file} -P ${PROJECT_SOURCE_DIR}/cmake/ListComponentTypes.cmake
    DEPENDS ${sources} ${PROJECT_SOURCE_DIR}/cmake/ListComponentTypes.cmake
    COMMENT "Listing the component types of ${target}"
    VERBATIM)
  add_custom_target(${target}_component_types DEPENDS ${list_file})
  add_dependencies(${target} ${target}_component_types)
endfunction()
