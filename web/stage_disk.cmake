# Drive A: of the page, from the native build's disk: the documents and the
# sample setups as they are, and for each program linked into the page a
# short file of its name (the program itself is in the module).
file(REMOVE_RECURSE ${TO})
file(MAKE_DIRECTORY ${TO})
file(GLOB files ${FROM}/*.DOC ${FROM}/*.VTL)
if(NOT files)
  message(FATAL_ERROR "No documents in ${FROM}: build the native disk first")
endif()
file(COPY ${files} DESTINATION ${TO})
string(REPLACE "," ";" programs "${PROGRAMS}")
foreach(program ${programs})
  file(WRITE ${TO}/${program} "${program}: this program runs in the page's module.\r\n")
endforeach()
