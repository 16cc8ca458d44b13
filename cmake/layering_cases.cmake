# Run as: cmake -DWORK=<scratch folder> -P cmake/layering_cases.cmake
#
# The layering check run over a small tree made for the purpose: each case is
# one file holding one line, and says whether the check lets the file through
# (allowed) or names it (refused). WORK is emptied and refilled on every run.
if(NOT WORK)
  message(FATAL_ERROR "layering_cases: set WORK to a scratch folder")
endif()
cmake_minimum_required(VERSION 3.25)  # the policies of the build, in script mode too
include("${CMAKE_CURRENT_LIST_DIR}/Layering.cmake")

# file | the line it holds | verdict
set(cases
  # A library includes its own folder, those below it and system headers;
  # nothing above it or beside it.
  [[store/own.cpp|#include "store/category.h"|allowed]]
  [[store/down.cpp|#include "number/decimal_number.h"|allowed]]
  [[store/system.cpp|#include <cstdint>|allowed]]
  [[store/beside.cpp|#include "category.h"|allowed]]
  [[store/upward.cpp|#include "sales/invoice.h"|refused]]
  [[store/angled.cpp|#include <viewer/viewer.h>|refused]]
  [[store/spaced.cpp|  #  include   "screen/toolkit.h"|refused]]
  [[store/commented.cpp|// #include "app/viewer.h"|allowed]]
  [[store/sub/nested.h|#include "picklist/pick_list.h"|refused]]
  [[number/upward.cpp|#include "store/category.h"|refused]]
  [[screen/sideways.cpp|#include "date/calendar_date.h"|refused]]
  [[screen/upward.cpp|#include "terminal/terminal_backend.h"|refused]]
  [[screen/status_user.cpp|#include "base/status.h"|allowed]]
  [[date/sideways.cpp|#include "store/category.h"|refused]]
  [[screen/gtest_user.cpp|#include <gtest/gtest.h>|allowed]]
  [[sales/down.cpp|#include "store/category.h"|allowed]]
  [[sales/upward.cpp|#include "invoice/invoice_summary.h"|refused]]
  [[terminal/down.cpp|#include "screen/backend.h"|allowed]]
  [[terminal/sideways.cpp|#include "store/category.h"|refused]]
  # picklist adds screen; the views use the model but not the terminal nor
  # each other; app may use every library but not the tools.
  [[picklist/down.cpp|#include "screen/toolkit.h"|allowed]]
  [[picklist/sideways.cpp|#include "store/category.h"|refused]]
  [[picklist/upward.h|#include "app/viewer.h"|refused]]
  [[viewer/model.cpp|#include "invoice/invoice_summary.h"|allowed]]
  [[viewer/terminal.cpp|#include "terminal/terminal_backend.h"|refused]]
  [[export/model.cpp|#include "invoice/invoice_summary.h"|allowed]]
  [[export/viewer.cpp|#include "viewer/viewer.h"|refused]]
  [[export/toolkit.cpp|#include "screen/toolkit.h"|refused]]
  [[app/down.cpp|#include "picklist/pick_list.h"|allowed]]
  [[app/store_user.cpp|#include "store/category.h"|allowed]]
  [[app/terminal_user.cpp|#include "terminal/terminal_backend.h"|allowed]]
  [[app/tool_user.cpp|#include "tools/demo_store.h"|refused]]
  [[tools/terminal.cpp|#include "terminal/terminal_backend.h"|refused]]
  # Test files follow their folder's row, and may also use testing/.
  [[screen/pty_test.cpp|#include "testing/pseudo_terminal.h"|allowed]]
  [[store/category_helper_test.cpp|#include "testing/scratch_folder.h"|allowed]]
  [[store/category_test_support.h|#include "testing/scratch_folder.h"|refused]]
  [[screen/pty.cpp|#include "testing/pseudo_terminal.h"|refused]]
  [[screen/upward_test.cpp|#include "app/viewer.h"|refused]]
  [[testing/pseudo_terminal.h|#include "screen/backend.h"|allowed]]
  [[bench/soak.cpp|#include "testing/operands.h"|allowed]]
  [[tools/maker.cpp|#include "testing/operands.h"|refused]]
  # A folder without a row fails; hidden folders and build trees are not read.
  [[newmodule/thing.cpp|#include "store/category.h"|refused]]
  [[.hidden/thing.cpp|#include "app/viewer.h"|allowed]]
  [[built/CMakeCache.txt||allowed]]
  [[built/CMakeFiles/id.cpp|#include "app/viewer.h"|allowed]]
  [[out/gcc/CMakeCache.txt||allowed]]
  [[out/gcc/CMakeFiles/id.cpp|#include "app/viewer.h"|allowed]]
)

file(REMOVE_RECURSE "${WORK}")
set(files)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 path)
  list(GET fields 1 line)
  if(path IN_LIST files)
    message(FATAL_ERROR "layering_cases: ${path} is named by two cases")
  endif()
  list(APPEND files "${path}")
  file(WRITE "${WORK}/${path}" "${line}\n")
endforeach()

tesselink_layering_violations("${WORK}" violations)

set(failures)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 path)
  list(GET fields 2 verdict)
  set(named FALSE)
  foreach(violation IN LISTS violations)
    string(FIND "${violation}" "${path}: " at)
    if(at EQUAL 0)
      set(named TRUE)
    endif()
  endforeach()
  if(verdict STREQUAL "refused" AND NOT named)
    list(APPEND failures "${path} should be refused but passed")
  elseif(verdict STREQUAL "allowed" AND named)
    list(APPEND failures "${path} should pass but was refused")
  endif()
endforeach()

if(failures)
  string(REPLACE ";" "\n  " listed "${failures}")
  string(REPLACE ";" "\n  " reported "${violations}")
  message(FATAL_ERROR "layering check:\n  ${listed}\nIt reported:\n  ${reported}")
endif()
list(LENGTH cases count)
message(STATUS "The layering check judged all ${count} cases as expected")
