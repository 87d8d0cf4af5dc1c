# The release folder of the automation server, run as a script:
#   cmake -DWINDOWS_BUILD=DIR -DTYPELIB_HELP=PROGRAM -DVERSION=V -DOUTPUT=DIR -P cmake/windows-dist.cmake
# writes OUTPUT/fendrel-V-windows.zip: both servers and setup programs (x64/, x86/ from
# WINDOWS_BUILD), the help document, README-windows.txt with the error numbers and the
# named calendars' holiday lists (holidays/NAME.csv).
foreach(variable WINDOWS_BUILD TYPELIB_HELP VERSION OUTPUT)
  if(NOT ${variable})
    message(FATAL_ERROR "set ${variable}")
  endif()
endforeach()
get_filename_component(ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

set(NAME fendrel-${VERSION}-windows)
set(STAGE ${WINDOWS_BUILD}/dist/${NAME})
file(REMOVE_RECURSE ${STAGE})
foreach(bitness x64 x86)
  file(COPY ${WINDOWS_BUILD}/${bitness}/fendrel.dll ${WINDOWS_BUILD}/${bitness}/fendrel-setup.exe
       DESTINATION ${STAGE}/${bitness})
endforeach()

# The texts end their lines as the platform's editors expect.
function(write_windows_text path text)
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${path} "${text}")
endfunction()

execute_process(COMMAND ${TYPELIB_HELP} text ${WINDOWS_BUILD}/dist/help.txt COMMAND_ERROR_IS_FATAL ANY)
file(READ ${WINDOWS_BUILD}/dist/help.txt help)
write_windows_text(${STAGE}/fendrel-help.txt "${help}")

execute_process(COMMAND ${TYPELIB_HELP} errors ${WINDOWS_BUILD}/dist/error-numbers.txt COMMAND_ERROR_IS_FATAL ANY)
file(READ ${WINDOWS_BUILD}/dist/error-numbers.txt ERROR_NUMBERS)
string(REGEX REPLACE "\n$" "" ERROR_NUMBERS "${ERROR_NUMBERS}")
file(READ ${ROOT}/windows/README-windows.txt readme)
string(CONFIGURE "${readme}" readme @ONLY)
write_windows_text(${STAGE}/README-windows.txt "${readme}")

# Each named calendar's holidays, to paste as a sheet's holiday range.
file(MAKE_DIRECTORY ${WINDOWS_BUILD}/dist/holidays ${STAGE}/holidays)
execute_process(COMMAND ${TYPELIB_HELP} holidays ${WINDOWS_BUILD}/dist/holidays COMMAND_ERROR_IS_FATAL ANY)
file(GLOB holiday_lists ${WINDOWS_BUILD}/dist/holidays/*.csv)
foreach(list ${holiday_lists})
  get_filename_component(list_name ${list} NAME)
  file(READ ${list} dates)
  write_windows_text(${STAGE}/holidays/${list_name} "${dates}")
endforeach()

file(MAKE_DIRECTORY ${OUTPUT})
get_filename_component(ZIP ${OUTPUT}/${NAME}.zip ABSOLUTE)
file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip ${NAME}
                WORKING_DIRECTORY ${WINDOWS_BUILD}/dist COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "${ZIP}")
