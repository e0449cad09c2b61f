# The English language file is kept as one fragment per subsystem under lang/en/ so that features
# add their texts without touching each other's lines; the build joins them, sorted by name, into
# lang_en.txt (UTF-8 with a byte-order mark) beside the executable. Other lang_*.txt files are
# copied as they are.
file(GLOB MORVEX_EN_FRAGMENTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/lang/en/*.txt)
list(SORT MORVEX_EN_FRAGMENTS)
file(GLOB MORVEX_PLAIN_LANGUAGE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/lang/lang_*.txt)

set(MORVEX_LANG_OUTPUTS ${CMAKE_BINARY_DIR}/bin/lang_en.txt)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/bin/lang_en.txt
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${CMAKE_BINARY_DIR}/bin/lang_en.txt
          -DFRAGMENT_DIR=${CMAKE_SOURCE_DIR}/lang/en -P ${CMAKE_SOURCE_DIR}/cmake/JoinLanguageFragments.cmake
  DEPENDS ${MORVEX_EN_FRAGMENTS} ${CMAKE_SOURCE_DIR}/cmake/JoinLanguageFragments.cmake
  COMMENT "Joining lang/en into lang_en.txt"
  VERBATIM)
foreach(file IN LISTS MORVEX_PLAIN_LANGUAGE_FILES)
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/bin/${name}
                     COMMAND ${CMAKE_COMMAND} -E copy ${file} ${CMAKE_BINARY_DIR}/bin/${name}
                     DEPENDS ${file})
  list(APPEND MORVEX_LANG_OUTPUTS ${CMAKE_BINARY_DIR}/bin/${name})
endforeach()
add_custom_target(morvex_language_files ALL DEPENDS ${MORVEX_LANG_OUTPUTS})
