# The help documents: docs/<name>.<language>.md turned by pandoc into .docx files beside the
# executable, under the names the program looks for: the Russian design names and, for every other
# language, their translations in lang/<language>/about.txt. A language whose documents are not
# written yet gets the English ones under its own names, so that Help still opens a manual.
find_program(PANDOC_EXECUTABLE pandoc REQUIRED)

set(MORVEX_MANUAL_NAME "Руководство пользователя к программе.docx")
set(MORVEX_HISTORY_NAME "Обновления программы поиска по БД.docx")

# The translation of the design name in the language's about.txt; empty when there is none.
function(morvex_translated_name about_fragment key out)
  set(${out} "" PARENT_SCOPE)
  file(STRINGS ${about_fragment} lines ENCODING UTF-8)
  string(LENGTH "${key}=" prefix_length)
  foreach(line IN LISTS lines)
    string(FIND "${line}" "${key}=" position)
    if(position EQUAL 0)
      string(SUBSTRING "${line}" ${prefix_length} -1 value)
      string(STRIP "${value}" value)
      get_filename_component(value "${value}" NAME)
      set(${out} "${value}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# Screenshots taken by scripts/take-screenshots; pandoc embeds them into the documents.
file(GLOB MORVEX_HELP_IMAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/images/*.png)

# "source|name" pairs: Russian first, then English, then the languages that have documents of their
# own, then those that borrow the English ones; the first document of a name wins.
set(MORVEX_HELP_DOCUMENTS "user-manual.ru|${MORVEX_MANUAL_NAME}" "update-history.ru|${MORVEX_HISTORY_NAME}")
set(borrowed)
file(GLOB MORVEX_ABOUT_FRAGMENTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/lang/*/about.txt)
list(SORT MORVEX_ABOUT_FRAGMENTS)
list(FIND MORVEX_ABOUT_FRAGMENTS ${CMAKE_SOURCE_DIR}/lang/en/about.txt english_index)
if(english_index LESS 0)
  message(FATAL_ERROR "lang/en/about.txt is missing")
endif()
list(REMOVE_AT MORVEX_ABOUT_FRAGMENTS ${english_index})
list(PREPEND MORVEX_ABOUT_FRAGMENTS ${CMAKE_SOURCE_DIR}/lang/en/about.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MORVEX_ABOUT_FRAGMENTS})
foreach(fragment IN LISTS MORVEX_ABOUT_FRAGMENTS)
  get_filename_component(folder ${fragment} DIRECTORY)
  get_filename_component(code ${folder} NAME)
  foreach(document IN ITEMS "user-manual|${MORVEX_MANUAL_NAME}" "update-history|${MORVEX_HISTORY_NAME}")
    string(REPLACE "|" ";" parts "${document}")
    list(GET parts 0 stem)
    list(GET parts 1 design_name)
    morvex_translated_name(${fragment} "${design_name}" name)
    if(name STREQUAL "")
      if(code STREQUAL "en")
        message(FATAL_ERROR "lang/en/about.txt has no English name for \"${design_name}\"")
      endif()
      continue()
    endif()
    if(EXISTS ${CMAKE_SOURCE_DIR}/docs/${stem}.${code}.md)
      list(APPEND MORVEX_HELP_DOCUMENTS "${stem}.${code}|${name}")
    else()
      list(APPEND borrowed "${stem}.en|${name}")
    endif()
  endforeach()
endforeach()
list(APPEND MORVEX_HELP_DOCUMENTS ${borrowed})
# A document added later must make the build look again.
file(GLOB MORVEX_HELP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md)

set(MORVEX_HELP_OUTPUTS)
foreach(document IN LISTS MORVEX_HELP_DOCUMENTS)
  string(REPLACE "|" ";" parts "${document}")
  list(GET parts 0 source)
  list(GET parts 1 name)
  set(output "${CMAKE_BINARY_DIR}/bin/${name}")
  if(output IN_LIST MORVEX_HELP_OUTPUTS)
    continue()
  endif()
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${PANDOC_EXECUTABLE} --from markdown --to docx --resource-path "${CMAKE_SOURCE_DIR}/docs"
            --output "${output}" "${CMAKE_SOURCE_DIR}/docs/${source}.md"
    DEPENDS "${CMAKE_SOURCE_DIR}/docs/${source}.md" ${MORVEX_HELP_IMAGES}
    COMMENT "Writing ${name}"
    VERBATIM)
  list(APPEND MORVEX_HELP_OUTPUTS "${output}")
endforeach()
add_custom_target(morvex_help_documents ALL DEPENDS ${MORVEX_HELP_OUTPUTS})
