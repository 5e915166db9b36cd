# One interface target carries the warning and sanitizer flags for every
# target the project builds.
# The flags are GCC's and Clang's; another compiler (MSVC) gets /W4 instead.
add_library(paperloom_standard_settings INTERFACE)
target_compile_features(paperloom_standard_settings INTERFACE cxx_std_20)
set(gccOrClang "$<OR:$<CXX_COMPILER_ID:GNU>,$<CXX_COMPILER_ID:Clang>,$<CXX_COMPILER_ID:AppleClang>>")
target_compile_options(paperloom_standard_settings INTERFACE
  "$<${gccOrClang}:-Wall;-Wextra;-Wpedantic;-Wshadow;-Wconversion;-Wsign-conversion>"
  "$<${gccOrClang}:-Wnon-virtual-dtor;-Wold-style-cast;-Woverloaded-virtual;-Wimplicit-fallthrough>"
  "$<$<CXX_COMPILER_ID:MSVC>:/W4>")
if(PAPERLOOM_WERROR)
  target_compile_options(paperloom_standard_settings INTERFACE "$<IF:$<CXX_COMPILER_ID:MSVC>,/WX,-Werror>")
endif()
if(PAPERLOOM_SANITIZE)
  target_compile_options(paperloom_standard_settings INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(paperloom_standard_settings INTERFACE -fsanitize=address,undefined)
  # The sanitizers' instrumentation makes g++'s flow-based warnings report
  # false positives inside the standard library (std::function, std::string);
  # the plain build still checks these two as errors.
  target_compile_options(paperloom_standard_settings INTERFACE
    "$<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized;-Wno-restrict>")
endif()
