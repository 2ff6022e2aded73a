# The icon collection: the SVG documents of Font Awesome Free's "brands",
# "solid" and "regular" icons as one JSON text, generated from the npm package
# and compiled into marvolin_core as the Qt resource ":/icons/fontawesome.json".
find_program(MARVOLIN_NODE node REQUIRED)
set(MARVOLIN_ICON_SVGS "${MARVOLIN_WEB_MODULES}/@fortawesome/fontawesome-free/svgs")
set(MARVOLIN_ICON_DIR "${CMAKE_BINARY_DIR}/generated/icons")
set(MARVOLIN_ICON_JSON "${MARVOLIN_ICON_DIR}/fontawesome.json")

add_custom_command(
  OUTPUT "${MARVOLIN_ICON_JSON}"
  COMMAND "${MARVOLIN_NODE}" "${CMAKE_SOURCE_DIR}/cmake/scripts/icon-collection.js"
    "${MARVOLIN_ICON_SVGS}" "${MARVOLIN_ICON_JSON}"
  DEPENDS "${CMAKE_SOURCE_DIR}/cmake/scripts/icon-collection.js"
    "${MARVOLIN_WEB_MODULES}/@fortawesome/fontawesome-free/package.json"
  COMMENT "Building the icon collection"
  VERBATIM)
set_source_files_properties("${MARVOLIN_ICON_JSON}" PROPERTIES GENERATED TRUE)
qt_add_resources(marvolin_core marvolin_icons
  PREFIX "/icons"
  BASE "${MARVOLIN_ICON_DIR}"
  FILES "${MARVOLIN_ICON_JSON}")
