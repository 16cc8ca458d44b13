# Install rules and the Debian package.
#
# `cmake --install BUILD --prefix DIR` puts the viewer in DIR/bin and its
# manual page in DIR/share/man/man1; the package adds the copyright and the
# changelog that Debian's policy asks for under share/doc/tesselink.
# `cpack -G DEB` in a build configured with CMAKE_INSTALL_PREFIX=/usr makes
# the .deb, whose dependencies dpkg-shlibdeps reads off the libraries the
# viewer really links (ncursesw, tinfo and the C++ runtime).
include(GNUInstallDirs)

# The manual page carries the version; Debian wants pages and changelogs
# compressed, with gzip's -n so that the bytes depend on the text alone.
find_program(GZIP_PROGRAM gzip REQUIRED)
configure_file(${PROJECT_SOURCE_DIR}/doc/tesselink.1 ${PROJECT_BINARY_DIR}/doc/tesselink.1 @ONLY)
add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/doc/tesselink.1.gz
    COMMAND ${GZIP_PROGRAM} -9n -c ${PROJECT_BINARY_DIR}/doc/tesselink.1 > ${PROJECT_BINARY_DIR}/doc/tesselink.1.gz
    DEPENDS ${PROJECT_BINARY_DIR}/doc/tesselink.1
    COMMENT "Compressing the manual page")
add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/doc/changelog.gz
    COMMAND ${GZIP_PROGRAM} -9n -c ${PROJECT_SOURCE_DIR}/doc/changelog > ${PROJECT_BINARY_DIR}/doc/changelog.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/doc/changelog
    COMMENT "Compressing the changelog")
add_custom_target(tesselink_docs ALL
    DEPENDS ${PROJECT_BINARY_DIR}/doc/tesselink.1.gz ${PROJECT_BINARY_DIR}/doc/changelog.gz)

install(TARGETS tesselink RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/doc/tesselink.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/doc/copyright ${PROJECT_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tesselink)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tesselink)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tesselink maintainers <maintainers@tesselink.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The synopsis line comes from the summary; this is the text below it.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tesselink shows the invoices of a store, kept in the binary files\n"
    "QZSALES.DAT, QZ.CNF and CAT.nnn, one at a time on an 80x25 colour text\n"
    "screen: the customer, the payment, the ordered items and the totals.\n"
    "It steps through them with PgUp and PgDn, shows an item's catalogue\n"
    "entry with Enter and prints an invoice through lp with F2. It only\n"
    "ever reads the store's files.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)
