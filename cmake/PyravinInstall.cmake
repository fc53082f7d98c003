# cmake --install <build> --prefix P puts the program into P/bin and its data into P/share, where the program
# finds them beside its own folder ("<executable's folder>/../share"): the resource and cabinet archives
# below P/share/QVN/Veloria/Marrowind/Resources, the user manual, the licence and the third-party notices (in
# P/share/doc/marrowind), a freedesktop desktop entry and the icon the art generator paints, so that the
# program starts from a desktop menu.

# The targets that build what the install copies from the build tree (scripts/run-app.sh builds them); the
# install stops before its first copy when one of their files is missing.
set(PYRAVIN_INSTALL_TARGETS marrowind cabinet-archives kavaro-resources kavaro-icon user-manual)
set(PYRAVIN_INSTALL_NEEDS "$<TARGET_FILE:marrowind>" "${KAVARO_RESOURCES_DIR}/Commons.rsc"
    "${PROJECT_BINARY_DIR}/share/cabinet-archives.stamp" "${KAVARO_ICON_FILE}" "${KAVARO_MANUAL_FILE}")
install(CODE "set(PYRAVIN_INSTALL_NEEDS \"${PYRAVIN_INSTALL_NEEDS}\")
set(PYRAVIN_INSTALL_TARGETS \"${PYRAVIN_INSTALL_TARGETS}\")
include(\"${CMAKE_CURRENT_LIST_DIR}/PyravinInstallCheck.cmake\")")

install(TARGETS marrowind RUNTIME DESTINATION bin)
install(DIRECTORY "${PROJECT_BINARY_DIR}/share/QVN" DESTINATION share)
install(FILES "${PROJECT_SOURCE_DIR}/Source/install/marrowind.desktop" DESTINATION share/applications)
install(FILES "${KAVARO_ICON_FILE}" DESTINATION share/icons/hicolor/256x256/apps)

# The user manual the build writes (tools/manual) goes where the installed program looks for it.
install(FILES "${KAVARO_MANUAL_FILE}" DESTINATION share/doc/marrowind)
# The program's licence and the notices of the parts it embeds travel with it.
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" "${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES.md"
    DESTINATION share/doc/marrowind)
