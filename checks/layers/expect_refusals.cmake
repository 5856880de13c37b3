# Runs the include check on a fixture tree that plants includes it must
# refuse, and holds what it says to the fixture's refused.txt: the check
# must fail, name every planted include, and name nothing else (a layer's
# own inner header stays its own).
# Run by CTest as: cmake -DCHECK=<check_includes.cmake> -DFIXTURE=<tree> -P expect_refusals.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(result EQUAL 0)
  message(FATAL_ERROR "The include check passed ${FIXTURE}, which includes inner headers")
endif()
string(REGEX MATCHALL "\n  [^\n]+" said "${out}${err}")
list(TRANSFORM said STRIP)
list(FILTER said INCLUDE REGEX "^[^ ]+: [\"<]")
list(SORT said)
file(STRINGS ${FIXTURE}/refused.txt expected)
list(SORT expected)
if(NOT said STREQUAL expected)
  string(REPLACE ";" "\n  " said "${said}")
  string(REPLACE ";" "\n  " expected "${expected}")
  message(FATAL_ERROR "The include check refused:\n  ${said}\nwhere the fixture plants:\n  ${expected}")
endif()
message(STATUS "The include check refuses every planted inner include, and only those")
