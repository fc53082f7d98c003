# cmake --install <build> --prefix P puts the program into P/bin and its data into P/share, where the program
# finds them beside its own folder ("<executable's folder>/../share"): the resource and cabinet archives
# below P/share/QVN/Veloria/Marrowind/Resources, the user manual when the build made one (in
# P/share/doc/marrowind), a freedesktop desktop entry and the icon the art generator paints, so that the
# program starts from a desktop menu.

install(TARGETS marrowind RUNTIME DESTINATION bin)
install(DIRECTORY "${PROJECT_BINARY_DIR}/share/QVN" DESTINATION share)
install(FILES "${PROJECT_SOURCE_DIR}/Source/install/marrowind.desktop" DESTINATION share/applications)
install(FILES "${KAVARO_ICON_FILE}" DESTINATION share/icons/hicolor/256x256/apps)

# The manual is written by its own generator when the machine has its tools; it is installed when it exists.
install(CODE "
    file(GLOB_RECURSE manuals LIST_DIRECTORIES false \"${PROJECT_BINARY_DIR}/*User Manual.pdf\")
    if(manuals)
        list(GET manuals 0 manual)
        file(INSTALL \"\${manual}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/share/doc/marrowind\")
    else()
        message(STATUS \"No user manual in the build tree: none installed\")
    endif()
")
