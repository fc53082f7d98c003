# The typefaces the program embeds: Inter (Debian's fonts-inter) and the seven-segment DSEG7 (fonts-dseg),
# both under the SIL Open Font License. Their paths and sizes reach the resource unit as definitions; the
# unit links the files in with .incbin.

set(PYRAVIN_FONT_DIRS /usr/share/fonts/opentype/inter /usr/share/fonts/truetype/inter /usr/share/fonts/truetype/dseg)

function(pyravin_find_font variable file)
    find_file(${variable} NAMES ${file} PATHS ${PYRAVIN_FONT_DIRS} NO_DEFAULT_PATH)
    if(NOT ${variable})
        message(FATAL_ERROR "Font ${file} not found: install fonts-inter and fonts-dseg (scripts/setup-debian.sh)")
    endif()
endfunction()

pyravin_find_font(PYRAVIN_FONT_INTER_MEDIUM Inter-Medium.otf)
pyravin_find_font(PYRAVIN_FONT_INTER_BOLD Inter-Bold.otf)
pyravin_find_font(PYRAVIN_FONT_INTER_ITALIC Inter-MediumItalic.otf)
pyravin_find_font(PYRAVIN_FONT_LCD DSEG7Classic-Regular.ttf)

function(pyravin_embed_fonts target)
    set(definitions)
    foreach(pair "INTER_MEDIUM;${PYRAVIN_FONT_INTER_MEDIUM}" "INTER_BOLD;${PYRAVIN_FONT_INTER_BOLD}"
                 "INTER_ITALIC;${PYRAVIN_FONT_INTER_ITALIC}" "LCD;${PYRAVIN_FONT_LCD}")
        list(GET pair 0 name)
        list(GET pair 1 path)
        file(SIZE "${path}" size)
        list(APPEND definitions "KAVARO_FONT_${name}=\"${path}\"" "KAVARO_FONT_${name}_SIZE=${size}")
        set_property(SOURCE "${CMAKE_CURRENT_SOURCE_DIR}/graphics/resources/BinaryResourcesFonts.cpp"
            APPEND PROPERTY OBJECT_DEPENDS "${path}")
    endforeach()
    set_property(SOURCE "${CMAKE_CURRENT_SOURCE_DIR}/graphics/resources/BinaryResourcesFonts.cpp"
        APPEND PROPERTY COMPILE_DEFINITIONS ${definitions})
endfunction()
