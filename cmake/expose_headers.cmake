# SPDX-License-Identifier: MIT
# cubedemo_expose_headers(<target> <folder> [<subfolder>])
#
# Gives <target> an include directory of its own in the build tree holding
# only <folder>/, with a link to each header at the top of the target's source
# directory (subfolders are not exposed). Whoever links <target>, and <target>
# itself, includes them as "<folder>/name.h"; nothing else of the source tree
# is reachable through it, so a library cannot include headers of one it does
# not link. <folder> may have several levels, e.g. render/context. With
# <subfolder>, the headers come from that folder of the source directory.
#
#   add_library(render STATIC ...)
#   cubedemo_expose_headers(render render)   # "render/models.h"
function(cubedemo_expose_headers target folder)
  if(NOT TARGET ${target})
    message(FATAL_ERROR "cubedemo_expose_headers: no target named ${target}")
  endif()
  if(folder STREQUAL "" OR IS_ABSOLUTE "${folder}" OR folder MATCHES "(^|/)\\.\\.?(/|$)")
    message(FATAL_ERROR "cubedemo_expose_headers: '${folder}' is not a relative folder name")
  endif()

  get_target_property(source_dir ${target} SOURCE_DIR)
  if(ARGC GREATER 2)
    set(source_dir ${source_dir}/${ARGV2})
  endif()
  set(root ${PROJECT_BINARY_DIR}/exposed_headers/${target})
  file(GLOB headers CONFIGURE_DEPENDS ${source_dir}/*.h)

  # Made afresh at each configure, so a removed header loses its link.
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${root}/${folder}/${name} SYMBOLIC)
  endforeach()

  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${root}>)
  else()
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
  endif()
endfunction()
