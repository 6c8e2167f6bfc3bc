# Fails when a test program's slots differ from the slots CTest runs one by one (SLOTS, separated
# by commas), so that a slot added to such a program can never go unrun.
#   cmake -DPROGRAM=... -DSLOTS=a,b,c -P CheckSlots.cmake
cmake_policy(SET CMP0007 NEW)
execute_process(COMMAND "${PROGRAM}" -functions OUTPUT_VARIABLE listed RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} -functions failed: ${status}")
endif()
string(REGEX REPLACE "\\(\\)" "" listed "${listed}")
string(REGEX REPLACE "[\r\n]+" ";" listed "${listed}")
list(TRANSFORM listed STRIP)
list(REMOVE_ITEM listed "")
list(SORT listed)
string(REPLACE "," ";" expected "${SLOTS}")
list(SORT expected)
if(NOT listed STREQUAL expected)
  message(FATAL_ERROR "the program has the slots '${listed}', CTest runs '${expected}': "
                      "name every slot in tests/CMakeLists.txt")
endif()
