# Warnings for the kit's own targets; generated sources (flex, bison, moc) get kit_relax_warnings().
add_library(kit_warnings INTERFACE)
target_compile_options(kit_warnings INTERFACE -Wall -Wextra)
if(KIT_WERROR)
  target_compile_options(kit_warnings INTERFACE -Werror)
endif()

if(KIT_SANITIZE OR KIT_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
