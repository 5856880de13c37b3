# Checks every include of the programs and of the platform's layers against
# what each may see; run by CTest as: cmake -DROOT=<source dir> -P check_includes.cmake
#
# A program (and the kit) sees only what a DOS program of the period had:
# the console, keyboard, graphics, DOS services, memory and ports, program
# start. The platform's layers each see only the layers below them, and of
# another layer only its face: a header in an inner/ folder of a layer (or
# of one of its front ends' folders) is for that layer's own files and for
# tests and benchmarks, which look at the insides; no other layer, program,
# launcher, tool or the page includes it.

set(program_interface
  "platform/base/[a-z0-9_]+\\.h"
  "platform/machine/memory\\.h"
  "platform/machine/keyboard\\.h"
  "platform/video/[a-z0-9_]+\\.h"
  "platform/dos/dos\\.h"
  "platform/dos/random\\.h"
  "platform/host/host\\.h")

# folder: the include prefixes it may use besides the program interface (programs)
# or besides itself (layers).
set(sees_frostlin "frostlin/")
set(sees_tui "tui/")
set(sees_vortle "vortle/;tui/")
set(sees_tessarin "tessarin/;tui/")
set(layer_base "platform/base/")
set(layer_fonts "platform/fonts/;platform/base/")
set(layer_machine "platform/machine/;platform/base/")
set(layer_video "platform/video/;platform/machine/;platform/fonts/;platform/base/")
set(layer_dos "platform/dos/;platform/video/;platform/machine/;platform/base/")
set(layer_display "platform/display/;platform/machine/;platform/fonts/;platform/base/")
set(layer_host "platform/host/;platform/display/;platform/dos/;platform/video/;platform/machine/;platform/fonts/;platform/base/")
# The driver runs whole programs on a machine of the calling process: it
# stands above the host, for the tests, the tools and the icons.
set(layer_driver "platform/driver/;${layer_host}")

set(faults "")

# own_layer: the layer the file is of ("" outside the platform's layers);
# allowed_prefixes ANY: no rule but the inner folders'.
function(check_file file allowed_prefixes allow_program_interface allow_os own_layer)
  file(RELATIVE_PATH shown ${ROOT} ${file})
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
      set(header ${CMAKE_MATCH_1})
      # The C++ standard library's headers have no extension and no folder.
      if(NOT allow_os AND (header MATCHES "[./]"))
        string(APPEND faults "\n  ${shown}: <${header}> is an operating system or outside header")
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(header ${CMAKE_MATCH_1})
      if(header MATCHES "^platform/([a-z0-9_]+)/(.+/)?inner/" AND
         NOT CMAKE_MATCH_1 STREQUAL own_layer)
        string(APPEND faults "\n  ${shown}: \"${header}\" is inner to ${CMAKE_MATCH_1}/")
        continue()
      endif()
      set(ok FALSE)
      if(allowed_prefixes STREQUAL "ANY")
        set(ok TRUE)
      endif()
      foreach(prefix IN LISTS allowed_prefixes)
        string(FIND "${header}" "${prefix}" at)
        if(at EQUAL 0)
          set(ok TRUE)
        endif()
      endforeach()
      if(allow_program_interface)
        foreach(pattern IN LISTS program_interface)
          if(header MATCHES "^${pattern}$")
            set(ok TRUE)
          endif()
        endforeach()
      endif()
      if(NOT ok)
        string(APPEND faults "\n  ${shown}: \"${header}\" is not for it")
      endif()
    endif()
  endforeach()
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

foreach(program frostlin tui vortle tessarin)
  file(GLOB sources ${ROOT}/${program}/*.cpp ${ROOT}/${program}/*.h)
  foreach(file IN LISTS sources)
    check_file(${file} "${sees_${program}}" TRUE FALSE "")
  endforeach()
endforeach()

# A layer's folders (the display's front ends) are of the layer.
foreach(layer base fonts machine video dos display host driver)
  file(GLOB_RECURSE sources ${ROOT}/platform/${layer}/*.cpp ${ROOT}/platform/${layer}/*.h)
  foreach(file IN LISTS sources)
    check_file(${file} "${layer_${layer}}" FALSE TRUE ${layer})
  endforeach()
endforeach()

# A launcher stands apart from the virtual PC: it only prepares the user's
# drive and becomes the program, which brings its own machine. It sees the
# settings' declaration alone, for its help and the paths it anchors.
if(EXISTS ${ROOT}/launchers/launcher.cpp)
  check_file(${ROOT}/launchers/launcher.cpp "platform/host/settings.h" FALSE TRUE "")
endif()

# Whatever else builds on the platform (the icons, the tools, the page) may
# include any layer's face, but no layer's insides.
foreach(folder launchers tools web)
  file(GLOB_RECURSE sources ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.h)
  list(FILTER sources EXCLUDE REGEX "/tests/")
  foreach(file IN LISTS sources)
    check_file(${file} ANY FALSE TRUE "")
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes that cross the layers:${faults}")
endif()
message(STATUS "Every program and layer includes only what it may see")
