# cmake --install: the program, its resources where Paths::resources looks for them from bin/
# (../share/marlow/resources), and the desktop entry with our icon, so that the desktop offers
# Marlow in "Open with" for the kinds of files it opens.
install(TARGETS marlow RUNTIME DESTINATION bin)
install(DIRECTORY ${MARLOW_RESOURCE_DIR}/ DESTINATION share/marlow/resources)
install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/marlow.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/marlow.svg
        DESTINATION share/icons/hicolor/scalable/apps)

# make package: a Debian package of the same install, with /usr as its prefix. Its library
# dependencies come from the linked libraries (dpkg-shlibdeps); the programs Marlow starts but
# does not link (LibreOffice for office documents, xdg-utils for "Open As..." and mail) are
# recommended.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME marlow)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Personal file manager with Wi-Fi transfer, remote storage and viewers")
set(CPACK_PACKAGE_CONTACT "Marlow developers <marlow@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON) # the build keeps its debug information, the package not
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "libreoffice-writer-nogui | libreoffice-writer, libreoffice-calc-nogui | libreoffice-calc, libreoffice-impress-nogui | libreoffice-impress, xdg-utils, qt6-image-formats-plugins")
include(CPack)
