# Run by `cmake --install` before it copies anything (and by the install test on its own, with cmake -P):
# stops the install when a file it would copy from the build tree has not been built, so that a build made
# without one of them (the icon, the manual) installs nothing rather than half the program.
#   PYRAVIN_INSTALL_NEEDS   the files the install copies from the build tree
#   PYRAVIN_INSTALL_TARGETS the targets that build them
set(missing "")
foreach(file IN LISTS PYRAVIN_INSTALL_NEEDS)
    if(NOT EXISTS "${file}")
        string(APPEND missing "\n  ${file}")
    endif()
endforeach()
if(missing)
    list(JOIN PYRAVIN_INSTALL_TARGETS " " targets)
    message(FATAL_ERROR "Nothing was installed: the build has not made${missing}\n"
                        "Build them first: cmake --build <build folder> --target ${targets}")
endif()
