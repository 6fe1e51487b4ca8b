# Prints the compiler that CMake chose for one language in a build folder,
# read from the toolchains object of CMake's file API, which the folder must
# have been configured to write (an empty .cmake/api/v1/query/toolchains-v1):
#
#   cmake -DBUILD=build/release -DLANGUAGE=CXX -P release/toolchain.cmake
file(GLOB replies "${BUILD}/.cmake/api/v1/reply/toolchains-v1-*.json")
list(LENGTH replies count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "${BUILD} holds ${count} toolchains replies of CMake's file API, not one")
endif()
file(READ "${replies}" reply)
string(JSON toolchains LENGTH "${reply}" toolchains)
math(EXPR last "${toolchains} - 1")
foreach(i RANGE ${last})
  string(JSON language GET "${reply}" toolchains ${i} language)
  if(language STREQUAL LANGUAGE)
    string(JSON path GET "${reply}" toolchains ${i} compiler path)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${path}")
    return()
  endif()
endforeach()
message(FATAL_ERROR "${BUILD} has no ${LANGUAGE} compiler")
