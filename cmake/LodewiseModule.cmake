# One static library per layer of the program (a folder of src/), linked in
# the direction in which the layers build on each other, so a wrong-way
# dependency does not link.
#
# Each layer's headers are reached through an include folder of its own in
# the build tree that holds only a link to that layer, and a library sees the
# include folders of the layers it links and no others: a header of a layer
# above or beside (core including tui/, cli including tui/) is not found, so a
# wrong-way include fails to compile even when it needs nothing linked.

add_library(lodewise_options INTERFACE)
target_compile_options(lodewise_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow
                       -Wconversion -Wno-sign-conversion -Wnon-virtual-dtor)
# Each function and object in a section of its own, so that the program's
# link leaves out what it never uses (--gc-sections, src/CMakeLists.txt).
target_compile_options(lodewise_options INTERFACE -ffunction-sections -fdata-sections)
# GCC 12 at -O3 reports overlapping copies inside std::string that
# cannot happen (GCC bug 105329, fixed in 13) for the plainest
# "text" + std::string(...): it comes from the library's own inlined code,
# wherever strings are joined, so the check is off for those compilers only.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(lodewise_options INTERFACE -Wno-restrict)
endif()
if(LODEWISE_WERROR)
  target_compile_options(lodewise_options INTERFACE -Werror)
endif()
if(LODEWISE_SANITIZE)
  target_compile_options(lodewise_options INTERFACE -fsanitize=address,undefined
                         -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(lodewise_options INTERFACE -fsanitize=address,undefined)
endif()

# lodewise_module(NAME name [SOURCES files...] DEPS libs...)
# Without SOURCES, every .cpp of the calling folder and its sub-folders is compiled.
function(lodewise_module)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES AND NOT "SOURCES" IN_LIST ARG_KEYWORDS_MISSING_VALUES)
    file(GLOB_RECURSE ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  # "core/error.h" is found as <root>/core/error.h, <root>/core being a link to src/core.
  file(RELATIVE_PATH layer ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${PROJECT_BINARY_DIR}/layers/${layer})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${layer} SYMBOLIC)
  if(ARG_SOURCES)
    add_library(${ARG_NAME} STATIC ${ARG_SOURCES})
    target_include_directories(${ARG_NAME} PUBLIC ${root})
    target_link_libraries(${ARG_NAME} PUBLIC lodewise_options ${ARG_DEPS})
  else()
    add_library(${ARG_NAME} INTERFACE)
    target_include_directories(${ARG_NAME} INTERFACE ${root})
    target_link_libraries(${ARG_NAME} INTERFACE lodewise_options ${ARG_DEPS})
  endif()
endfunction()

# lodewise_test(NAME name DEPS libs...): every *_test.cpp of the calling
# folder in one GoogleTest executable, each test registered with CTest.
function(lodewise_test)
  cmake_parse_arguments(ARG "" "NAME" "DEPS;SOURCES" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT tests)
    return()
  endif()
  add_executable(${ARG_NAME} ${tests} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE lodewise_options ${ARG_DEPS} GTest::gtest_main GTest::gmock)
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  gtest_discover_tests(${ARG_NAME} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "LODEWISE_BINARY=${PROJECT_BINARY_DIR}/lodewise")
endfunction()
