# Run as: cmake -DROOT=<source tree> -P cmake/check_layering.cmake
#
# Fails, listing each one, when a file of the tree includes a folder that the
# layering table in cmake/Layering.cmake does not allow its folder.
if(NOT ROOT)
  message(FATAL_ERROR "check_layering: set ROOT to the source tree")
endif()
cmake_minimum_required(VERSION 3.25)  # the policies of the build, in script mode too
include("${CMAKE_CURRENT_LIST_DIR}/Layering.cmake")

tesselink_layering_violations("${ROOT}" violations)
if(violations)
  list(LENGTH violations count)
  string(REPLACE ";" "\n  " listed "${violations}")
  message(FATAL_ERROR "${count} include(s) break the layering of cmake/Layering.cmake:\n  ${listed}")
endif()
message(STATUS "Every include follows the layering of cmake/Layering.cmake")
