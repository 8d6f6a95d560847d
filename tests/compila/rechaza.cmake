# Compiles campos_texto.cpp: without CASO as it is, which must succeed; with
# -DCASO=<name> with that case's store, which must fail with an error on the
# case's own line.
#   cmake -DCXX=<compiler> "-DINCLUDES=<dir>|<dir>" [-DCASO=<name>] -P rechaza.cmake
set(fuente ${CMAKE_CURRENT_LIST_DIR}/campos_texto.cpp)
string(REPLACE "|" ";" dirs "${INCLUDES}")
set(opciones -std=c++20 -fsyntax-only -Wall -Wextra)
foreach(d ${dirs})
  list(APPEND opciones -I${d})
endforeach()

if(NOT DEFINED CASO)
  execute_process(COMMAND ${CXX} ${opciones} ${fuente} RESULT_VARIABLE r ERROR_VARIABLE e)
  if(NOT r EQUAL 0)
    message(FATAL_ERROR "the accepted stores do not compile:\n${e}")
  endif()
  return()
endif()

# The case's line: the one that ends in "// caso:<name>".
file(READ ${fuente} texto)
string(FIND "${texto}" "// caso:${CASO}\n" pos)
if(pos EQUAL -1)
  message(FATAL_ERROR "no line ends in // caso:${CASO}")
endif()
string(SUBSTRING "${texto}" 0 ${pos} antes)
string(REGEX MATCHALL "\n" saltos "${antes}")
list(LENGTH saltos linea)
math(EXPR linea "${linea} + 1")

execute_process(COMMAND ${CXX} ${opciones} -DCASO_${CASO} ${fuente}
                RESULT_VARIABLE r ERROR_VARIABLE e)
if(r EQUAL 0)
  message(FATAL_ERROR "a text field took it: line ${linea} (${CASO}) compiles")
endif()
if(NOT e MATCHES "campos_texto\\.cpp:${linea}:[0-9]+: +(error|required from here|note: in instantiation)")
  message(FATAL_ERROR "line ${linea} (${CASO}) is not where the compilation fails:\n${e}")
endif()
