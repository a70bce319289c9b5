# Project-wide compiler settings: warnings everywhere, optional -Werror and sanitizers.
add_library(quorvin_options INTERFACE)
# g++ 12 warns about members left out of designated initialisers, which the store's option structs
# are made for (every member has a default).
target_compile_options(quorvin_options INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(QUORVIN_WERROR)
  target_compile_options(quorvin_options INTERFACE -Werror)
endif()
if(QUORVIN_SANITIZE)
  target_compile_options(quorvin_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                   -fno-sanitize-recover=undefined)
  target_link_options(quorvin_options INTERFACE -fsanitize=address,undefined)
endif()
