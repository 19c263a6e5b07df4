# The Debian package (cpack -G DEB, or scripts/package): the install tree of
# a Release build under /usr. Depends holds only what the programs need to
# run: dpkg-shlibdeps finds the libraries they link to (Tk, ICU, FreeType,
# uchardet, ...); Tcl loads tkdnd at run time and the window's font is
# looked up by name, so those two are named here.
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_CONTACT "Velmora <hello@velmora.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "give subtitle files one style (TXT, SRT, ASS to ASS)")
# The long description, below the summary line that CPack puts first.
set(CPACK_PACKAGE_DESCRIPTION [=[Velmora turns TXT (one subtitle per line), SRT and ASS subtitle files into
ASS subtitles that all share one style: set up the look once or take it from
an ASS template, then convert files and whole folders in one go. The window
is in Chinese. velmora-convert does the same conversion from a shell.]=])
set(CPACK_PACKAGE_HOMEPAGE_URL "https://velmora.app")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "tkdnd, fonts-wqy-microhei | fonts-noto-cjk")

set(CPACK_GENERATOR DEB)
include(CPack)
