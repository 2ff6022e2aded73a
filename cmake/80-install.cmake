# cmake --install: the program with its resources in one folder (it finds them
# beside its executable), a command on the search path, and the desktop entry
# and icon by which a file manager offers Marvolin for Markdown files. A file
# opened while Marvolin runs goes to the running program.
include(GNUInstallDirs)
set(MARVOLIN_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/marvolin")
set(MARVOLIN_INSTALLED_EXECUTABLE "${CMAKE_INSTALL_FULL_LIBDIR}/marvolin/marvolin")

install(TARGETS marvolin RUNTIME DESTINATION "${MARVOLIN_INSTALL_DIR}")
install(DIRECTORY "${MARVOLIN_RESOURCES_DIR}/" DESTINATION "${MARVOLIN_INSTALL_DIR}/resources")
install(CODE "
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}${CMAKE_INSTALL_FULL_BINDIR}\")
  file(CREATE_LINK \"${MARVOLIN_INSTALLED_EXECUTABLE}\" \"\$ENV{DESTDIR}${CMAKE_INSTALL_FULL_BINDIR}/marvolin\" SYMBOLIC)
")

configure_file("${CMAKE_SOURCE_DIR}/cmake/marvolin.desktop.in" "${CMAKE_BINARY_DIR}/marvolin.desktop" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/marvolin.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${CMAKE_SOURCE_DIR}/resources/images/icon512.png"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/512x512/apps" RENAME marvolin.png)
