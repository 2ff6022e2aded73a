# The preview page loads highlight.js with every language grammar, and the
# program's own tavlo grammar, as one file: one script to fetch and compile
# instead of nearly two hundred.
set(MARVOLIN_HIGHLIGHT_DIR "${MARVOLIN_WEB_MODULES}/@highlightjs/cdn-assets")
file(GLOB MARVOLIN_HIGHLIGHT_LANGUAGES CONFIGURE_DEPENDS "${MARVOLIN_HIGHLIGHT_DIR}/languages/*.min.js")
list(SORT MARVOLIN_HIGHLIGHT_LANGUAGES)
set(MARVOLIN_HIGHLIGHT_BUNDLE "${MARVOLIN_RESOURCES_DIR}/preview/highlight-all.min.js")

add_custom_command(
  OUTPUT "${MARVOLIN_HIGHLIGHT_BUNDLE}"
  COMMAND "${CMAKE_COMMAND}"
    "-DCORE=${MARVOLIN_HIGHLIGHT_DIR}/highlight.min.js"
    "-DLANGUAGES_DIR=${MARVOLIN_HIGHLIGHT_DIR}/languages"
    "-DEXTRA=${CMAKE_SOURCE_DIR}/resources/preview/highlight-tavlo.js"
    "-DOUTPUT=${MARVOLIN_HIGHLIGHT_BUNDLE}"
    -P "${CMAKE_SOURCE_DIR}/cmake/scripts/bundle-highlight.cmake"
  DEPENDS "${MARVOLIN_HIGHLIGHT_DIR}/highlight.min.js" ${MARVOLIN_HIGHLIGHT_LANGUAGES}
    "${CMAKE_SOURCE_DIR}/resources/preview/highlight-tavlo.js"
    "${CMAKE_SOURCE_DIR}/cmake/scripts/bundle-highlight.cmake"
  COMMENT "Bundling highlight.js with its grammars"
  VERBATIM)
add_custom_target(marvolin_preview_bundle ALL DEPENDS "${MARVOLIN_HIGHLIGHT_BUNDLE}")
add_dependencies(marvolin_resources marvolin_preview_bundle)
