# Project-wide compiler settings: warnings everywhere, optional -Werror and sanitizers.
add_library(quorvin_options INTERFACE)
if(CMAKE_CXX_COMPILER_FRONTEND_VARIANT STREQUAL "MSVC")
  # clang-cl (the Windows preset for the Visual C++ runtime) takes Visual C++'s options. Sources are
  # UTF-8. The C runtime's warnings against its own standard functions (getenv, fopen) are not ours.
  target_compile_options(quorvin_options INTERFACE /W4 /utf-8 /permissive- /EHsc -Wno-missing-field-initializers)
  target_compile_definitions(quorvin_options INTERFACE _CRT_SECURE_NO_WARNINGS)
  if(QUORVIN_WERROR)
    target_compile_options(quorvin_options INTERFACE /WX)
  endif()
  return()
endif()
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
