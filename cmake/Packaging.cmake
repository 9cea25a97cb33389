# Installation and packaging.
#
# Everything a desktop needs goes into the Runtime component: the program, its
# desktop entry, its icon and its AppStream metainfo. The Debian package is made
# from that component alone, so nothing else that some other directory installs
# (tests, benchmarks, fuzzers, the static libraries) can slip into it.
include(GNUInstallDirs)

set(TALLYSCOPE_APP_ID org.tallyscope.Tallyscope)
set(TALLYSCOPE_HOMEPAGE https://tallyscope.org)
set(TALLYSCOPE_PACKAGE_MAINTAINER "The Tallyscope developers <developers@tallyscope.org>"
    CACHE STRING "Maintainer named in the Debian package")

set(packaging_source ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(packaging_binary ${CMAKE_CURRENT_BINARY_DIR}/packaging)
set(icon_svg ${packaging_source}/${TALLYSCOPE_APP_ID}.svg)

install(TARGETS tallyscope RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
install(FILES ${packaging_source}/${TALLYSCOPE_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT Runtime)
install(FILES ${icon_svg}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT Runtime)

configure_file(${packaging_source}/${TALLYSCOPE_APP_ID}.metainfo.xml.in
               ${packaging_binary}/${TALLYSCOPE_APP_ID}.metainfo.xml @ONLY)
install(FILES ${packaging_binary}/${TALLYSCOPE_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT Runtime)

# Bitmap icons for desktops that do not scale the SVG themselves, rendered from
# it by ImageMagick. Some machines have a `convert` that is not ImageMagick's,
# so the version banner decides.
option(TALLYSCOPE_PNG_ICONS "Render PNG icons from the SVG icon with ImageMagick" ON)
set(TALLYSCOPE_ICON_SIZES "")
if(TALLYSCOPE_PNG_ICONS)
    find_program(IMAGEMAGICK_CONVERT convert)
    set(convert_banner "")
    if(IMAGEMAGICK_CONVERT)
        execute_process(COMMAND ${IMAGEMAGICK_CONVERT} -version
                        OUTPUT_VARIABLE convert_banner ERROR_QUIET)
    endif()
    if(convert_banner MATCHES "ImageMagick")
        set(TALLYSCOPE_ICON_SIZES 16 32 48 64 128 256)
    else()
        message(STATUS "ImageMagick not found: only the SVG icon is installed")
    endif()
endif()

set(icon_pngs "")
foreach(size ${TALLYSCOPE_ICON_SIZES})
    set(png ${packaging_binary}/icons/${size}x${size}/${TALLYSCOPE_APP_ID}.png)
    # Rendered at four times the size and scaled down, which smooths the edges
    # that ImageMagick's own SVG renderer leaves hard. 96 dpi is its 1:1 density.
    math(EXPR density "96 * 4 * ${size} / 128")
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_binary}/icons/${size}x${size}
        COMMAND ${IMAGEMAGICK_CONVERT} -background none -density ${density} ${icon_svg}
                -resize ${size}x${size} -strip PNG32:${png}
        DEPENDS ${icon_svg}
        COMMENT "Rendering the ${size}x${size} icon"
        VERBATIM)
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            COMPONENT Runtime)
    list(APPEND icon_pngs ${png})
endforeach()
if(icon_pngs)
    add_custom_target(tallyscope_icons ALL DEPENDS ${icon_pngs})
endif()

# The Debian package. Its dependencies come from a scan of the program's shared
# libraries (dpkg-shlibdeps), so they name the Qt packages of the system it is
# built on.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tallyscope)
set(CPACK_PACKAGE_VENDOR "The Tallyscope developers")
set(CPACK_PACKAGE_CONTACT ${TALLYSCOPE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_HOMEPAGE_URL ${TALLYSCOPE_HOMEPAGE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for patterns of integers on a number plane")
# Debian wants the long description in lines of under 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Tallyscope plots integer patterns on a black number plane that can be"
    "zoomed, scrolled and panned with the keyboard and the mouse: the"
    "divisibility lattice, a family of a thousand coloured parabolas, and point"
    "sets read from comma-separated text files. Clicking a point reports its"
    "coordinates in a console window, which also runs a small command language.")
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};Runtime;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TALLYSCOPE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TALLYSCOPE_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
