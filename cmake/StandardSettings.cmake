# One interface target carries the warning and sanitizer flags for every
# target the project builds.
add_library(paperloom_standard_settings INTERFACE)
target_compile_options(paperloom_standard_settings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Wimplicit-fallthrough)
if(PAPERLOOM_WERROR)
  target_compile_options(paperloom_standard_settings INTERFACE -Werror)
endif()
if(PAPERLOOM_SANITIZE)
  target_compile_options(paperloom_standard_settings INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(paperloom_standard_settings INTERFACE -fsanitize=address,undefined)
  # The sanitizers' instrumentation makes g++'s flow-based warnings report
  # false positives inside the standard library (std::function, std::string);
  # the plain build still checks these two as errors.
  target_compile_options(paperloom_standard_settings INTERFACE -Wno-maybe-uninitialized -Wno-restrict)
endif()
