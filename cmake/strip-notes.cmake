# SPDX-License-Identifier: MIT
# Run by CPack on the staged files: drops the .comment and .note sections the
# plain strip leaves in the binary, as Debian's dh_strip does.
foreach(file IN LISTS CPACK_CUBEDEMO_STRIP_FILES)
  set(path "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${file}")
  execute_process(
    COMMAND "${CPACK_CUBEDEMO_STRIP}" --remove-section=.comment --remove-section=.note "${path}"
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "could not strip ${path}")
  endif()
endforeach()
