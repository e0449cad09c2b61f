# One interface target carries the settings every target of the project shares.
add_library(morvex_options INTERFACE)
target_compile_features(morvex_options INTERFACE cxx_std_20)
target_compile_definitions(morvex_options INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
target_compile_options(morvex_options INTERFACE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
if(MORVEX_SANITIZE AND MORVEX_TSAN)
  message(FATAL_ERROR "MORVEX_SANITIZE and MORVEX_TSAN cannot be combined: build them in separate trees")
endif()
if(MORVEX_TSAN)
  target_compile_options(morvex_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(morvex_options INTERFACE -fsanitize=thread)
endif()
if(MORVEX_SANITIZE)
  target_compile_options(morvex_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                         -fno-sanitize-recover=undefined)
  target_link_options(morvex_options INTERFACE -fsanitize=address,undefined)
endif()
