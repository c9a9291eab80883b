# cmake -DSOURCE_DIR=<tree> -DFOLDERS=<a,b,...> -DOUT=<file> -P ListComponentTypes.cmake
#
# Writes, one a line, the full type name of every component type that the
# product sources of the given folders register with the component factory
# makeable by name: ENGINE_REGISTER_COMPONENT(X) or
# ComponentFactory::Register<X>(). Abstract bases, registered with
# ENGINE_REGISTER_ABSTRACT_COMPONENT or ComponentFactory::RegisterAbstract, are
# left out. Tests (*_test.cpp, *test_support*, testdata/) are not product
# sources.
#
# X is matched to its ENGINE_TYPE(X, "Full.Name") declaration by its last name;
# when several folders declare a class of that name, the declaration in the
# registering file's own folder wins. A registration that names no declared
# type (a template parameter, say) fails the build: registrations name their
# class, so that this list stays complete.
cmake_minimum_required(VERSION 3.25)

string(REPLACE "," ";" FOLDERS "${FOLDERS}")
set(sources "")
foreach(folder IN LISTS FOLDERS)
  file(GLOB_RECURSE found "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
  foreach(f IN LISTS found)
    if(f MATCHES "_test\\.cpp$" OR f MATCHES "test_support" OR f MATCHES "/testdata/")
      continue()
    endif()
    list(APPEND sources "${f}")
  endforeach()
endforeach()

set(ws "[ \t\r\n]*")
set(id "[A-Za-z_][A-Za-z0-9_]*")
set(qid "(::)?${id}(${ws}::${ws}${id})*")

# Declarations: TYPE_<class> holds "folder|Full.Name" entries.
set(classes "")
foreach(f IN LISTS sources)
  file(READ "${f}" text)
  file(RELATIVE_PATH rel "${SOURCE_DIR}" "${f}")
  string(REGEX MATCH "^[^/]+" folder "${rel}")
  string(REGEX MATCHALL "ENGINE_TYPE\\(${ws}${id}${ws},${ws}\"[^\"]+\"" decls "${text}")
  foreach(d IN LISTS decls)
    string(REGEX REPLACE "ENGINE_TYPE\\(${ws}(${id})${ws},${ws}\"([^\"]+)\"" "\\1" cls "${d}")
    string(REGEX REPLACE "ENGINE_TYPE\\(${ws}(${id})${ws},${ws}\"([^\"]+)\"" "\\2" full "${d}")
    list(APPEND TYPE_${cls} "${folder}|${full}")
    list(APPEND classes "${cls}")
  endforeach()
endforeach()

set(names "")
set(errors "")
foreach(f IN LISTS sources)
  file(READ "${f}" text)
  file(RELATIVE_PATH rel "${SOURCE_DIR}" "${f}")
  string(REGEX MATCH "^[^/]+" folder "${rel}")
  # Comments and macro definitions are not registrations.
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")
  string(REGEX REPLACE "#define([^\n]*\\\\\n)*[^\n]*" "" text "${text}")
  string(REGEX MATCHALL "ENGINE_REGISTER_COMPONENT\\(${ws}${qid}${ws}\\)" by_macro "${text}")
  string(REGEX MATCHALL "ComponentFactory${ws}::${ws}Register${ws}<${ws}${qid}${ws}>${ws}\\(\\)"
         by_call "${text}")
  foreach(r IN LISTS by_macro by_call)
    string(REGEX REPLACE "^(ENGINE_REGISTER_COMPONENT\\(|ComponentFactory${ws}::${ws}Register${ws}<)"
           "" inner "${r}")
    string(REGEX REPLACE "${ws}(\\)|>${ws}\\(\\))$" "" inner "${inner}")
    string(REGEX MATCH "${id}$" cls "${inner}")
    set(candidates "${TYPE_${cls}}")
    list(LENGTH candidates n)
    if(n GREATER 1)
      list(FILTER candidates INCLUDE REGEX "^${folder}\\|")
      list(REMOVE_DUPLICATES candidates)
      list(LENGTH candidates n)
    endif()
    if(NOT n EQUAL 1)
      list(APPEND errors "${rel}: '${inner}' matches ${n} ENGINE_TYPE declarations")
      continue()
    endif()
    string(REGEX REPLACE "^[^|]*\\|" "" full "${candidates}")
    list(APPEND names "${full}")
  endforeach()
endforeach()

if(errors)
  list(JOIN errors "\n  " text)
  message(FATAL_ERROR "component registrations that name no single type:\n  ${text}")
endif()
list(REMOVE_DUPLICATES names)
list(SORT names)
list(JOIN names "\n" text)
file(WRITE "${OUT}.tmp" "${text}\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
