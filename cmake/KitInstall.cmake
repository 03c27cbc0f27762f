# Installing the kit as a desktop program. `cmake --install build --prefix P` gives
#
#   P/lib/velmora-kit/                  the program folder as build/kit holds it (the workbench,
#                                       setup.ini, Language/, bin/ with the tools, voxbox, the
#                                       device folders, sounds, cipher key and ChkList.ini, and
#                                       samples/), without temp/
#   P/bin/Velmora_Sound_Compiler        a relative link to the workbench
#   P/share/applications, icons, mime, metainfo   the desktop integration (packaging/)
#   P/lib/udev/rules.d/70-voxbox.rules  the writer box rule
#
# Every program finds its kit beside its own executable (the link resolved), so the installed
# tree may be moved as a whole. Without temp/ in it, the workbench keeps its work files in the
# user's cache folder and never writes into the installed folder. The programs are copied byte
# for byte: ChkList.ini holds their sums, so they must not be stripped (no --strip, no
# CPACK_STRIP_FILES).
#
# `cpack -G DEB` in the build folder packs the same tree under /usr as velmora-kit_*.deb, with
# the libraries' packages found by dpkg-shlibdeps and the sound plug-ins Qt loads at run time.
include(GNUInstallDirs)

set(KIT_INSTALL_DIR "lib/velmora-kit" CACHE STRING "Program folder below the install prefix")
set(KIT_APP_ID com.velmora.SoundCompiler)

get_property(kit_tools GLOBAL PROPERTY KIT_TOOLS)
install(TARGETS Velmora_Sound_Compiler RUNTIME DESTINATION ${KIT_INSTALL_DIR})
install(TARGETS ${kit_tools} RUNTIME DESTINATION ${KIT_INSTALL_DIR}/bin)
install(FILES ${KIT_DIR}/setup.ini DESTINATION ${KIT_INSTALL_DIR})
install(DIRECTORY ${KIT_DIR}/Language ${KIT_DIR}/samples DESTINATION ${KIT_INSTALL_DIR})
install(FILES ${KIT_BIN_DIR}/ChkList.ini ${KIT_BIN_DIR}/cipher.key ${KIT_BIN_DIR}/Play.wav
              ${KIT_BIN_DIR}/SystemDefault.wav ${KIT_BIN_DIR}/SystemHand.wav
        DESTINATION ${KIT_INSTALL_DIR}/bin)
# The device folders (bin/<n>x<p>/: description, device program files, application note).
install(DIRECTORY ${KIT_BIN_DIR}/ DESTINATION ${KIT_INSTALL_DIR}/bin
        FILES_MATCHING REGEX "/[0-9]x[0-9]/[^/]+$")

# A relative link, made here and installed as it is, so it holds under any prefix and DESTDIR.
file(RELATIVE_PATH kit_link_target /prefix/${CMAKE_INSTALL_BINDIR}
     /prefix/${KIT_INSTALL_DIR}/Velmora_Sound_Compiler)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install-links)
file(CREATE_LINK ${kit_link_target} ${CMAKE_BINARY_DIR}/install-links/Velmora_Sound_Compiler
     SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/install-links/Velmora_Sound_Compiler
        DESTINATION ${CMAKE_INSTALL_BINDIR})

set(kit_packaging ${CMAKE_SOURCE_DIR}/packaging)
install(FILES ${kit_packaging}/${KIT_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${kit_packaging}/${KIT_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${kit_packaging}/${KIT_APP_ID}.mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME ${KIT_APP_ID}.xml)
install(FILES ${kit_packaging}/${KIT_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_BINARY_DIR}/udev/70-voxbox.rules DESTINATION lib/udev/rules.d)

# The Debian package.
get_directory_property(kit_sw_version DIRECTORY ${CMAKE_SOURCE_DIR}/kitdata DEFINITION KIT_SW_VERSION)
string(REGEX REPLACE "^[Vv]" "" kit_package_version "${kit_sw_version}")
set(CPACK_PACKAGE_NAME velmora-kit)
set(CPACK_PACKAGE_VERSION ${kit_package_version})
set(CPACK_PACKAGE_VENDOR Velmora)
set(CPACK_PACKAGE_CONTACT "Velmora kit maintainers <kit@velmora.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "development kit for Velmora eVOX OTP voice chips")
# The extended description, in lines of Debian's width (lintian wants at most 80 characters).
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "The Velmora Sound Compiler workbench arranges sound files of any common format"
  "(WAV, AIFF, FLAC, Ogg Vorbis, Opus, MP3) into the voice groups of a"
  "one-time-programmable voice chip, compiles them into the chip's ROM image and"
  "burns and verifies chips through a USB writer box."
  "."
  "The package holds the workbench, the console tools it runs (compiler, image"
  "linker and checker, writer and firmware updater), voxdump and voxconv, and"
  "voxbox, an emulator that stands in for the writer box.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: Qt Multimedia's GStreamer back end
# needs these to play WAV files.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good")
# Qt draws no text without a font; a desktop has one, a minimal system may not.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, desktop-file-utils, shared-mime-info")
include(CPack)
