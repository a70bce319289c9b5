# Project-wide compiler settings: warnings everywhere, optional -Werror and sanitizers.
add_library(quorvin_options INTERFACE)
target_compile_options(quorvin_options INTERFACE -Wall -Wextra -Wpedantic)
if(QUORVIN_WERROR)
  target_compile_options(quorvin_options INTERFACE -Werror)
endif()
if(QUORVIN_SANITIZE)
  target_compile_options(quorvin_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                   -fno-sanitize-recover=undefined)
  target_link_options(quorvin_options INTERFACE -fsanitize=address,undefined)
endif()
