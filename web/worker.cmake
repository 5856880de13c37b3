# Writes the page's worker for one build: the list of the page's files and
# a cache name made from their contents, so that any change to any of them
# is a new cache.
#   cmake -DDIR=WEB_DIR -DFILES=a,b,... -DTEMPLATE=sw.js.in -DOUTPUT=sw.js -P worker.cmake
string(REPLACE "," ";" FILES "${FILES}")
set(digests "")
set(quoted "")
foreach(name ${FILES})
  if(NOT EXISTS ${DIR}/${name})
    message(FATAL_ERROR "The page's file ${DIR}/${name} is missing")
  endif()
  file(SHA256 ${DIR}/${name} digest)
  string(APPEND digests "${name} ${digest}\n")
  list(APPEND quoted "\"${name}\"")
endforeach()
string(SHA256 build "${digests}")
string(SUBSTRING ${build} 0 16 build)
set(WORKER_CACHE vpcdisk-${build})
list(JOIN quoted ", " WORKER_FILES)
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
