# The layering of the source tree: which folders the files of each folder may
# include. The repository root is every module's include root, so the
# compiler would let store/ include app/; this table, checked by the test
# Layering.SourceTreeFollowsTheTable (cmake/check_layering.cmake), is what
# keeps the dependencies pointing one way.
#
# A row is a top-level folder, a colon, and the project folders its files may
# include. Dependencies point one way, from the program down to the files:
#
#   base      code page 437 text, writing whole buffers and the one failure
#             value (Status) every module reports with; includes nothing
#   date      calendar rules and date values
#   number    DecimalNumber, Extended and the money format
#   store     the store's files: file streams, QZ.CNF, the CAT.nnn category
#             files and their upkeep
#   sales     the sales file QZSALES.DAT: its records, reading and writing
#             them, resolving an invoice's lines against the categories
#   invoice   the invoice model: what one invoice shows, its totals and texts
#   screen    the window toolkit and its headless back end
#   terminal  the terminal back end on ncursesw, the only one to link it
#   picklist  the pick list, on the toolkit
#   viewer    the viewer's views: the browse loop, the invoice screen, the
#             item window, the printout and the totals window (on report)
#   export    the export's view: the store's invoices as CSV, JSON lines, a
#             SQLite database and an xlsx workbook
#   check     the check's view: everything damaged or odd in the store, as
#             findings
#   report    the report's figures over one or more stores, as text and HTML
#   app       the program: main, the command line, the exit statuses and one
#             file per command
#
# The programs and tests around the libraries (tools, tests, bench, fuzz)
# may use them all; tools/ holds the demo store generator, which never needs
# the terminal, and tests, benchmarks and fuzz targets may build stores with
# it.
#
# testing/ is the home of test-support headers shared across modules: any
# module's test files may include it, a library file never may. Its own
# headers may use every library, since only tests reach them.
#
# What a row governs: every .h and .cpp file below the folder, in subfolders
# too. Test files (*_test.cpp) belong to their folder and follow its row,
# and may also include the folders of TESSELINK_TEST_ONLY_FOLDERS. An
# include counts when its first path part is a folder of the table, in
# quotes or angle brackets; one without a folder (a header beside the file)
# and system and library headers always pass. A top-level folder that holds
# sources but has no row fails the check, so a new folder gets its rule when
# it is made.
set(TESSELINK_LAYERS
  "base:     base"
  "date:     date"
  "number:   number"
  "store:    store number base"
  "sales:    sales store number date base"
  "invoice:  invoice sales store number date base"
  "screen:   screen base"
  "terminal: terminal screen base"
  "picklist: picklist screen"
  "viewer:   viewer report invoice sales store number date base picklist screen"
  "export:   export invoice sales store number date base"
  "check:    check invoice sales store number date base"
  "report:   report invoice sales store number date base"
  "app:      app viewer export check report invoice sales store number date base picklist screen terminal"
  "testing:  testing app viewer export check report invoice sales store number date base picklist screen terminal"
  "tools:    tools viewer export report invoice sales store number date base picklist screen"
  "tests:    tests testing tools app viewer export check report invoice sales store number date base picklist screen terminal"
  "bench:    bench testing tools app viewer export check report invoice sales store number date base picklist screen terminal"
  "fuzz:     fuzz testing tools app viewer export check report invoice sales store number date base picklist screen terminal"
)
set(TESSELINK_TEST_ONLY_FOLDERS testing)
set(TESSELINK_TEST_FILE_REGEX "_test\\.cpp$")

# tesselink_layering_violations(ROOT OUT_VAR)
#
# Sets OUT_VAR to one line per include in the tree at ROOT that the table
# does not allow, each "FILE: what is wrong" with FILE relative to ROOT;
# empty when the tree follows the table. Hidden folders and build trees (a
# top-level folder holding a CMakeCache.txt, or any folder below one that
# does) are not read.
function(tesselink_layering_violations root out_var)
  set(folders)
  foreach(row IN LISTS TESSELINK_LAYERS)
    if(NOT row MATCHES "^([A-Za-z0-9_-]+):(.*)$")
      message(FATAL_ERROR "layering table: row '${row}' is not 'folder: folders...'")
    endif()
    set(folder "${CMAKE_MATCH_1}")
    string(STRIP "${CMAKE_MATCH_2}" allowed)
    string(REGEX REPLACE "[ \t]+" ";" allowed "${allowed}")
    list(APPEND folders "${folder}")
    set(allowed_${folder} ${allowed})
  endforeach()

  set(violations)
  file(GLOB children RELATIVE "${root}" LIST_DIRECTORIES true "${root}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(NOT IS_DIRECTORY "${root}/${child}" OR child MATCHES "^\\." OR
       EXISTS "${root}/${child}/CMakeCache.txt")
      continue()
    endif()
    file(GLOB_RECURSE sources RELATIVE "${root}" "${root}/${child}/*.h" "${root}/${child}/*.cpp")
    file(GLOB_RECURSE caches RELATIVE "${root}" "${root}/${child}/*/CMakeCache.txt")
    set(build_trees)
    foreach(cache IN LISTS caches)
      get_filename_component(build_tree "${cache}" DIRECTORY)
      list(APPEND build_trees "${build_tree}/")
    endforeach()
    list(SORT sources)
    foreach(source IN LISTS sources)
      set(in_build_tree FALSE)
      foreach(build_tree IN LISTS build_trees)
        string(FIND "${source}" "${build_tree}" at)
        if(at EQUAL 0)
          set(in_build_tree TRUE)
        endif()
      endforeach()
      if(in_build_tree)
        continue()
      endif()
      if(NOT child IN_LIST folders)
        list(APPEND violations "${source}: the folder ${child} has no row in the layering table")
        continue()
      endif()
      set(allowed ${allowed_${child}})
      if(source MATCHES "${TESSELINK_TEST_FILE_REGEX}")
        list(APPEND allowed ${TESSELINK_TEST_ONLY_FOLDERS})
      endif()
      file(STRINGS "${root}/${source}" lines REGEX "^[ \t]*#[ \t]*include")
      foreach(line IN LISTS lines)
        if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
          continue()
        endif()
        set(header "${CMAKE_MATCH_1}")
        if(NOT header MATCHES "^([^/]+)/")
          continue()
        endif()
        set(included "${CMAKE_MATCH_1}")
        if(included IN_LIST folders AND NOT included IN_LIST allowed)
          string(REPLACE ";" " " allowed_text "${allowed}")
          list(APPEND violations
               "${source}: includes ${header}, but ${child} may include only ${allowed_text}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(${out_var} ${violations} PARENT_SCOPE)
endfunction()
