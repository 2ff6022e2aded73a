# The source editor's script bundle: Ace's core, the extensions the editor uses
# and the program's own "tavlo" mode, in one file that every editor page loads.
# Modes, themes, snippets and key-binding sets stay separate files that Ace
# loads from resources/web/ace/src-noconflict when they are first chosen.
set(MARVOLIN_ACE_DIR "${MARVOLIN_WEB_MODULES}/ace-builds/src-noconflict")
set(MARVOLIN_EDITOR_BUNDLE "${MARVOLIN_RESOURCES_DIR}/editor/ace-bundle.js")
# Every extension but those that must not run here: old_ie switches Ace into
# Internet Explorer mode, chromevox polls for a screen reader that is not
# there, emmet needs a library Ace does not carry, textarea replaces text areas.
set(MARVOLIN_EDITOR_BUNDLE_PARTS "${MARVOLIN_ACE_DIR}/ace.js")
foreach(extension beautify elastic_tabstops_lite error_marker keybinding_menu language_tools linking modelist
        searchbox settings_menu spellcheck split static_highlight statusbar themelist whitespace)
  list(APPEND MARVOLIN_EDITOR_BUNDLE_PARTS "${MARVOLIN_ACE_DIR}/ext-${extension}.js")
endforeach()
list(APPEND MARVOLIN_EDITOR_BUNDLE_PARTS "${CMAKE_SOURCE_DIR}/resources/editor/tavlo-mode.js")

add_custom_command(
  OUTPUT "${MARVOLIN_EDITOR_BUNDLE}"
  COMMAND "${CMAKE_COMMAND}"
    "-DOUTPUT=${MARVOLIN_EDITOR_BUNDLE}"
    "-DPARTS=${MARVOLIN_EDITOR_BUNDLE_PARTS}"
    -P "${CMAKE_SOURCE_DIR}/cmake/scripts/concatenate.cmake"
  DEPENDS ${MARVOLIN_EDITOR_BUNDLE_PARTS} "${CMAKE_SOURCE_DIR}/cmake/scripts/concatenate.cmake"
  COMMENT "Assembling the editor's script bundle"
  VERBATIM)
add_custom_target(marvolin_editor_bundle DEPENDS "${MARVOLIN_EDITOR_BUNDLE}")
add_dependencies(marvolin_resources marvolin_editor_bundle)
