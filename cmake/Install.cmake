# cmake --install: the program, its resources where Paths::resources looks for them from bin/
# (../share/marlow/resources), and the desktop entry with our icon, so that the desktop offers
# Marlow in "Open with" for the kinds of files it opens.
install(TARGETS marlow RUNTIME DESTINATION bin)
install(DIRECTORY ${MARLOW_RESOURCE_DIR}/ DESTINATION share/marlow/resources)
install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/marlow.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/marlow.svg
        DESTINATION share/icons/hicolor/scalable/apps)
