# Warnings for the kit's own targets; generated sources (flex, bison, moc) get kit_relax_warnings().
add_library(kit_warnings INTERFACE)
target_compile_options(kit_warnings INTERFACE -Wall -Wextra)
if(KIT_WERROR)
  target_compile_options(kit_warnings INTERFACE -Werror)
  # gcc 12's optimiser reports out-of-bounds copies inside std::string's own concatenation
  # (gcc bugs 105329, 105651) for some lengths of the compile-time paths a test joins, so whether
  # a build fails would depend on the folder it is cloned into: these stay warnings.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
    target_compile_options(kit_warnings INTERFACE
      -Wno-error=array-bounds -Wno-error=stringop-overflow -Wno-error=restrict)
  endif()
endif()

if(KIT_SANITIZE OR KIT_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
