# cmake -DOUTPUT=file -DFRAGMENTS=a;b;c -P JoinLanguageFragments.cmake
# Writes one UTF-8 file with a byte-order mark; each fragment's own mark is dropped.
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
