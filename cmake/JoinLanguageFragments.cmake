# cmake -DOUTPUT=file -DFRAGMENT_DIR=dir -P JoinLanguageFragments.cmake
# Writes the *.txt files of the folder, sorted by name, as one UTF-8 file with a byte-order mark;
# each fragment's own mark is dropped.
file(GLOB FRAGMENTS ${FRAGMENT_DIR}/*.txt)
list(SORT FRAGMENTS)
string(ASCII 239 187 191 bom)
set(content "${bom}")
foreach(fragment IN LISTS FRAGMENTS)
  file(READ ${fragment} text)
  string(REGEX REPLACE "^${bom}" "" text "${text}")
  if(NOT text MATCHES "\n$")
    string(APPEND text "\n")
  endif()
  string(APPEND content "${text}")
endforeach()
file(WRITE ${OUTPUT}.tmp "${content}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
