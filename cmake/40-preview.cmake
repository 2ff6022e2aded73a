# The preview page loads highlight.js with the grammars of common languages
# and the program's own tavlo grammar as one file, and every other grammar as
# a second one, only when a code block needs it: one script to fetch and
# compile instead of nearly two hundred, and most documents never need the
# second.
set(MARVOLIN_HIGHLIGHT_DIR "${MARVOLIN_WEB_MODULES}/@highlightjs/cdn-assets")
file(GLOB MARVOLIN_HIGHLIGHT_LANGUAGES CONFIGURE_DEPENDS "${MARVOLIN_HIGHLIGHT_DIR}/languages/*.min.js")
list(SORT MARVOLIN_HIGHLIGHT_LANGUAGES)
set(MARVOLIN_HIGHLIGHT_TAVLO "${CMAKE_SOURCE_DIR}/resources/preview/highlight-tavlo.js")
set(MARVOLIN_HIGHLIGHT_COMMON "${MARVOLIN_RESOURCES_DIR}/preview/highlight-common.min.js")
set(MARVOLIN_HIGHLIGHT_GRAMMARS "${MARVOLIN_RESOURCES_DIR}/preview/highlight-grammars.min.js")

# The common grammars embed two others (HTML's script element may hold
# Handlebars; Perl's templates, Mojolicious): without them the page could not
# tell that a JavaScript or HTML block needs nothing more, and would load
# every grammar for it.
set(MARVOLIN_HIGHLIGHT_EMBEDDED
  "${MARVOLIN_HIGHLIGHT_DIR}/languages/handlebars.min.js"
  "${MARVOLIN_HIGHLIGHT_DIR}/languages/mojolicious.min.js")
list(JOIN MARVOLIN_HIGHLIGHT_EMBEDDED "|" MARVOLIN_HIGHLIGHT_EMBEDDED_PARTS)
add_custom_command(
  OUTPUT "${MARVOLIN_HIGHLIGHT_COMMON}"
  COMMAND "${CMAKE_COMMAND}"
    "-DPARTS=${MARVOLIN_HIGHLIGHT_DIR}/highlight.min.js|${MARVOLIN_HIGHLIGHT_EMBEDDED_PARTS}|${MARVOLIN_HIGHLIGHT_TAVLO}"
    "-DOUTPUT=${MARVOLIN_HIGHLIGHT_COMMON}"
    -P "${CMAKE_SOURCE_DIR}/cmake/scripts/bundle-highlight.cmake"
  DEPENDS "${MARVOLIN_HIGHLIGHT_DIR}/highlight.min.js" ${MARVOLIN_HIGHLIGHT_EMBEDDED} "${MARVOLIN_HIGHLIGHT_TAVLO}"
    "${CMAKE_SOURCE_DIR}/cmake/scripts/bundle-highlight.cmake"
  COMMENT "Bundling highlight.js with the grammars of common languages"
  VERBATIM)
# The tavlo grammar comes last again, so that the grammars stand in the order
# highlight.js tries them in when it guesses a language as they would with
# every grammar loaded at once.
list(JOIN MARVOLIN_HIGHLIGHT_LANGUAGES "|" MARVOLIN_HIGHLIGHT_LANGUAGE_PARTS)
add_custom_command(
  OUTPUT "${MARVOLIN_HIGHLIGHT_GRAMMARS}"
  COMMAND "${CMAKE_COMMAND}"
    "-DPARTS=${MARVOLIN_HIGHLIGHT_LANGUAGE_PARTS}|${MARVOLIN_HIGHLIGHT_TAVLO}"
    "-DOUTPUT=${MARVOLIN_HIGHLIGHT_GRAMMARS}"
    -P "${CMAKE_SOURCE_DIR}/cmake/scripts/bundle-highlight.cmake"
  DEPENDS ${MARVOLIN_HIGHLIGHT_LANGUAGES} "${MARVOLIN_HIGHLIGHT_TAVLO}"
    "${CMAKE_SOURCE_DIR}/cmake/scripts/bundle-highlight.cmake"
  COMMENT "Bundling every highlight.js grammar"
  VERBATIM)
add_custom_target(marvolin_preview_bundle ALL DEPENDS "${MARVOLIN_HIGHLIGHT_COMMON}" "${MARVOLIN_HIGHLIGHT_GRAMMARS}")
add_dependencies(marvolin_resources marvolin_preview_bundle)
