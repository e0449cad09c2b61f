# Every translation is kept as one fragment per subsystem under lang/<code>/ so that features add
# their texts without touching each other's lines; the build joins each folder's fragments, sorted
# by name, into lang_<code>.txt (UTF-8 with a byte-order mark) beside the executable. Other
# lang_*.txt files (the Russian one, which needs no translations) are copied as they are.
file(GLOB MORVEX_LANGUAGE_FOLDERS LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/lang/*)
file(GLOB MORVEX_PLAIN_LANGUAGE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/lang/lang_*.txt)

set(MORVEX_LANG_OUTPUTS)
set(MORVEX_LANGUAGE_CODES)
foreach(folder IN LISTS MORVEX_LANGUAGE_FOLDERS)
  if(NOT IS_DIRECTORY ${folder})
    continue()
  endif()
  get_filename_component(code ${folder} NAME)
  file(GLOB fragments CONFIGURE_DEPENDS ${folder}/*.txt)
  if(NOT fragments)
    continue()
  endif()
  set(output ${CMAKE_BINARY_DIR}/bin/lang_${code}.txt)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DFRAGMENT_DIR=${folder} -P
            ${CMAKE_SOURCE_DIR}/cmake/JoinLanguageFragments.cmake
    DEPENDS ${fragments} ${CMAKE_SOURCE_DIR}/cmake/JoinLanguageFragments.cmake
    COMMENT "Joining lang/${code} into lang_${code}.txt"
    VERBATIM)
  list(APPEND MORVEX_LANG_OUTPUTS ${output})
  list(APPEND MORVEX_LANGUAGE_CODES ${code})
endforeach()
foreach(file IN LISTS MORVEX_PLAIN_LANGUAGE_FILES)
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/bin/${name}
                     COMMAND ${CMAKE_COMMAND} -E copy ${file} ${CMAKE_BINARY_DIR}/bin/${name}
                     DEPENDS ${file})
  list(APPEND MORVEX_LANG_OUTPUTS ${CMAKE_BINARY_DIR}/bin/${name})
endforeach()
add_custom_target(morvex_language_files ALL DEPENDS ${MORVEX_LANG_OUTPUTS})
