# The help documents: docs/<name>.<language>.md turned by pandoc into .docx files beside the
# executable, under the names the program looks for: the Russian design names and, for English,
# their translations in lang/en/about.txt.
find_program(PANDOC_EXECUTABLE pandoc REQUIRED)

set(MORVEX_ABOUT_FRAGMENT ${CMAKE_SOURCE_DIR}/lang/en/about.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MORVEX_ABOUT_FRAGMENT})
file(STRINGS ${MORVEX_ABOUT_FRAGMENT} MORVEX_ABOUT_LINES ENCODING UTF-8)

function(morvex_english_name key out)
  string(LENGTH "${key}=" prefix_length)
  foreach(line IN LISTS MORVEX_ABOUT_LINES)
    string(FIND "${line}" "${key}=" position)
    if(position EQUAL 0)
      string(SUBSTRING "${line}" ${prefix_length} -1 value)
      set(${out} "${value}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "lang/en/about.txt has no English name for \"${key}\"")
endfunction()

set(MORVEX_MANUAL_NAME "Руководство пользователя к программе.docx")
set(MORVEX_HISTORY_NAME "Обновления программы поиска по БД.docx")
morvex_english_name("${MORVEX_MANUAL_NAME}" MORVEX_MANUAL_NAME_EN)
morvex_english_name("${MORVEX_HISTORY_NAME}" MORVEX_HISTORY_NAME_EN)

# Screenshots taken by scripts/take-screenshots; pandoc embeds them into the documents.
file(GLOB MORVEX_HELP_IMAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/images/*.png)

set(MORVEX_HELP_OUTPUTS)
foreach(document IN ITEMS "user-manual.ru|${MORVEX_MANUAL_NAME}" "user-manual.en|${MORVEX_MANUAL_NAME_EN}"
                          "update-history.ru|${MORVEX_HISTORY_NAME}" "update-history.en|${MORVEX_HISTORY_NAME_EN}")
  string(REPLACE "|" ";" parts "${document}")
  list(GET parts 0 source)
  list(GET parts 1 name)
  set(output "${CMAKE_BINARY_DIR}/bin/${name}")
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
