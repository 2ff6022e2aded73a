# Assembles the web libraries the pages load from web/node_modules (installed
# by `npm ci` from the committed lock file) into resources/web. Nothing is
# fetched while the program runs.
if(NOT EXISTS "${MARVOLIN_WEB_MODULES}/.package-lock.json")
  message(FATAL_ERROR "The web libraries are missing: run `npm ci` in ${CMAKE_SOURCE_DIR}/web (the README's commands do this).")
endif()

# Each entry: <path in node_modules>|<path under resources/web>.
set(MARVOLIN_WEB_FILES
  "bootstrap/dist/css/bootstrap.min.css|bootstrap/bootstrap.min.css"
  "bootstrap/dist/js/bootstrap.bundle.min.js|bootstrap/bootstrap.bundle.min.js"
  "bootstrap/LICENSE|bootstrap/LICENSE"
  "dompurify/dist/purify.min.js|dompurify/purify.min.js"
  "dompurify/LICENSE|dompurify/LICENSE"
  "marked/lib/marked.umd.js|marked/marked.umd.js"
  "marked/LICENSE|marked/LICENSE"
  "marked-chat/lib/marked.umd.js|marked-chat/marked.umd.js"
  "mark.js/dist/mark.min.js|markjs/mark.min.js"
  "mark.js/LICENSE|markjs/LICENSE"
  "@highlightjs/cdn-assets/highlight.min.js|highlightjs/highlight.min.js"
  "@highlightjs/cdn-assets/languages|highlightjs/languages"
  "@highlightjs/cdn-assets/styles/vs.min.css|highlightjs/styles/vs.min.css"
  "@highlightjs/cdn-assets/styles/github-dark.min.css|highlightjs/styles/github-dark.min.css"
  "@highlightjs/cdn-assets/LICENSE|highlightjs/LICENSE"
  "jquery/dist/jquery.min.js|jquery/jquery.min.js"
  "jquery/MIT-LICENSE.txt|jquery/MIT-LICENSE.txt"
  "ace-builds/src-noconflict|ace/src-noconflict"
  "ace-builds/LICENSE|ace/LICENSE"
  "prettier/standalone.js|prettier/standalone.js"
  "prettier/plugins/markdown.js|prettier/plugins/markdown.js"
  "prettier/LICENSE|prettier/LICENSE"
  "@fortawesome/fontawesome-free/LICENSE.txt|fontawesome/LICENSE.txt")
set(MARVOLIN_WEB_FILES "${MARVOLIN_WEB_FILES}" CACHE INTERNAL "")

add_custom_target(marvolin_web ALL
  COMMAND "${CMAKE_COMMAND}"
    "-DMODULES_DIR=${MARVOLIN_WEB_MODULES}"
    "-DTARGET_DIR=${MARVOLIN_RESOURCES_DIR}/web"
    "-DENTRIES=${MARVOLIN_WEB_FILES}"
    -P "${CMAKE_SOURCE_DIR}/cmake/scripts/copy-web-libraries.cmake"
  COMMENT "Assembling web libraries"
  VERBATIM)
add_dependencies(marvolin_resources marvolin_web)
