# Writes the files PARTS (a list) one after the other into OUTPUT, each
# followed by a line break, replacing OUTPUT only once it is complete.
get_filename_component(output_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${output_dir}")
set(partial "${OUTPUT}.partial")
file(WRITE "${partial}" "")
foreach(part IN LISTS PARTS)
  file(READ "${part}" content)
  file(APPEND "${partial}" "${content}\n;\n")
endforeach()
file(RENAME "${partial}" "${OUTPUT}")
