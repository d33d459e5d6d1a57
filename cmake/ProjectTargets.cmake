# Helpers shared by every folder of the project.

# Adds each direct subfolder of DIR that holds a CMakeLists.txt, in name order.
function(add_component_dirs dir)
  set(base ${PROJECT_SOURCE_DIR}/${dir})
  if(NOT IS_DIRECTORY ${base})
    return()
  endif()
  if(EXISTS ${base}/CMakeLists.txt)
    add_subdirectory(${base})
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${base}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child})
      if(EXISTS ${child}/CMakeLists.txt)
        add_subdirectory(${child})
      else()
        # one more level (tests/foundation/dbf and the like)
        file(GLOB grandchildren LIST_DIRECTORIES true CONFIGURE_DEPENDS ${child}/*)
        list(SORT grandchildren)
        foreach(g IN LISTS grandchildren)
          if(IS_DIRECTORY ${g} AND EXISTS ${g}/CMakeLists.txt)
            add_subdirectory(${g})
          endif()
        endforeach()
      endif()
    endif()
  endforeach()
endfunction()

# The warnings of all project code; errors in the test build (VEL_WERROR).
if(NOT TARGET project_warnings)
  add_library(project_warnings INTERFACE)
  target_compile_options(project_warnings INTERFACE -Wall -Wextra -Wshadow)
  if(VEL_WERROR)
    target_compile_options(project_warnings INTERFACE -Werror)
  endif()
endif()

# The environment of every project test in a sanitizer build, as ctest's
# ENVIRONMENT_MODIFICATION entries: leak checks with the suppressions of
# outside libraries, stack traces and a stop at the first undefined behaviour.
# The options go before any the caller's environment holds, so those win.
set(VEL_TEST_ENVIRONMENT "")
if(VEL_SANITIZE)
  set(VEL_TEST_ENVIRONMENT
    "ASAN_OPTIONS=path_list_prepend:detect_leaks=1:abort_on_error=0"
    "LSAN_OPTIONS=path_list_prepend:suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=path_list_prepend:print_stacktrace=1:halt_on_error=1")
endif()

# add_project_library(name SOURCES a.cpp ... DEPS lib ...)
function(add_project_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  target_link_libraries(${name} PRIVATE project_warnings)
endfunction()

# add_project_test(name SOURCES a_test.cpp ... DEPS lib ... [LABELS interop ...]
#                  [TIMEOUT seconds])
# Each GoogleTest case becomes one ctest test.
function(add_project_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest_main GTest::gmock project_warnings)
  target_compile_definitions(${name} PRIVATE
    PROJECT_SOURCE_DIR="${PROJECT_SOURCE_DIR}" PROJECT_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # A hung test fails after five minutes (or its own TIMEOUT) instead of
  # holding up the run.
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  set(props PROPERTIES TIMEOUT ${A_TIMEOUT})
  if(A_LABELS)
    list(APPEND props LABELS "${A_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_TESTS ${props})
  # The environment goes on the cases once ctest has listed them: a list value
  # does not survive gtest_discover_tests' PROPERTIES.
  if(VEL_TEST_ENVIRONMENT)
    set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
    file(WRITE ${env_file}
      "if(${name}_TESTS)\n"
      "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT_MODIFICATION [==[${VEL_TEST_ENVIRONMENT}]==])\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
  endif()
endfunction()

# add_pooled_test(name OF test)
# The sanitizer build compiles the block pool out, so that AddressSanitizer
# sees every block come and go. NAME is the test target TEST built once more
# from its sources and those of every project library under it, without
# AddressSanitizer (undefined behaviour is still checked), so that its cases
# also run with the pool on; they are listed as "pooled.<case>". Other builds
# have the pool on already and make nothing.
function(add_pooled_test name)
  cmake_parse_arguments(A "" "OF" "" ${ARGN})
  if(NOT VEL_SANITIZE)
    return()
  endif()
  set(sources)
  set(outside)
  set(seen)
  set(pending ${A_OF})
  while(pending)
    list(POP_FRONT pending t)
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(dir ${t} SOURCE_DIR)
    get_target_property(own ${t} SOURCES)
    foreach(s IN LISTS own)
      cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${dir})
      list(APPEND sources ${s})
    endforeach()
    get_target_property(links ${t} LINK_LIBRARIES)
    foreach(l IN LISTS links)
      if(TARGET ${l})
        get_target_property(type ${l} TYPE)
        get_target_property(imported ${l} IMPORTED)
        if(type STREQUAL "STATIC_LIBRARY" AND NOT imported)
          list(APPEND pending ${l})
          continue()
        endif()
      endif()
      list(APPEND outside ${l})
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES outside)
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${outside})
  target_compile_definitions(${name} PRIVATE
    PROJECT_SOURCE_DIR="${PROJECT_SOURCE_DIR}" PROJECT_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set_property(TARGET ${name} PROPERTY COMPILE_OPTIONS
    -fsanitize=undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  set_property(TARGET ${name} PROPERTY LINK_OPTIONS -fsanitize=undefined)
  gtest_discover_tests(${name} TEST_PREFIX "pooled." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    TEST_LIST ${name}_TESTS PROPERTIES TIMEOUT 300
    ENVIRONMENT_MODIFICATION "UBSAN_OPTIONS=path_list_prepend:print_stacktrace=1:halt_on_error=1")
endfunction()
