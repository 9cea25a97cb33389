# Installation and packaging.
#
# Everything a desktop needs goes into the Runtime component: the program, its
# desktop entry, its icons, its AppStream metainfo, its manual page, the
# package's copyright and changelog files and the sample point files. The
# Debian package is made from that component alone, so nothing else that some
# other directory installs (tests, benchmarks, fuzzers, the static libraries)
# can slip into it.
include(GNUInstallDirs)

set(TALLYSCOPE_APP_ID org.tallyscope.Tallyscope)
set(TALLYSCOPE_PACKAGE tallyscope)
set(TALLYSCOPE_HOMEPAGE https://tallyscope.org)
set(TALLYSCOPE_PACKAGE_MAINTAINER "The Tallyscope developers <developers@tallyscope.org>"
    CACHE STRING "Maintainer named in the Debian package")

set(packaging_source ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(packaging_binary ${CMAKE_CURRENT_BINARY_DIR}/packaging)
set(icon_svg ${packaging_source}/${TALLYSCOPE_APP_ID}.svg)

# Symbols bound at load time, so that the relocation table can be made
# read-only before the program runs (Debian's "bindnow" hardening; its
# compiler already links with -z relro and makes position-independent code).
target_link_options(tallyscope PRIVATE LINKER:-z,now)

install(TARGETS tallyscope RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
# A stripped install (cpack's, or `cmake --install --strip`) also drops the
# compiler's version notes, as Debian's own packaging tools do.
if(CMAKE_STRIP)
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:tallyscope>\"
                            RESULT_VARIABLE status)
            if(status)
                message(FATAL_ERROR \"removing the notes from the program failed: \${status}\")
            endif()
        endif()" COMPONENT Runtime)
endif()
install(FILES ${packaging_source}/${TALLYSCOPE_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT Runtime)
install(FILES ${icon_svg}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT Runtime)

configure_file(${packaging_source}/${TALLYSCOPE_APP_ID}.metainfo.xml.in
               ${packaging_binary}/${TALLYSCOPE_APP_ID}.metainfo.xml @ONLY)
install(FILES ${packaging_binary}/${TALLYSCOPE_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT Runtime)

# The manual page and the package's changelog are installed compressed, as
# Debian wants them; -n leaves the name and the time out of the gzip header, so
# that the same source always gives the same bytes.
find_program(GZIP_PROGRAM gzip)
if(NOT GZIP_PROGRAM)
    message(FATAL_ERROR "gzip not found: it compresses the manual page and the changelog")
endif()
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${TALLYSCOPE_PACKAGE})
set(compressed_docs "")
foreach(doc tallyscope.1 changelog)
    set(copy ${packaging_binary}/compressed/${doc})
    add_custom_command(OUTPUT ${copy}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${packaging_source}/${doc} ${copy}
        COMMAND ${GZIP_PROGRAM} -9nf ${copy}
        DEPENDS ${packaging_source}/${doc}
        COMMENT "Compressing ${doc}"
        VERBATIM)
    list(APPEND compressed_docs ${copy}.gz)
endforeach()
add_custom_target(tallyscope_docs ALL DEPENDS ${compressed_docs})
install(FILES ${packaging_binary}/compressed/tallyscope.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Runtime)
install(FILES ${packaging_binary}/compressed/changelog.gz DESTINATION ${doc_dir} COMPONENT Runtime)
# The sample point files, left uncompressed so that the program opens them as
# they are installed.
set(TALLYSCOPE_EXAMPLES rose.csv primes.csv thomae.csv)
list(TRANSFORM TALLYSCOPE_EXAMPLES PREPEND ${PROJECT_SOURCE_DIR}/examples/ OUTPUT_VARIABLE example_files)
install(FILES ${example_files} DESTINATION ${doc_dir}/examples COMPONENT Runtime)

# The copyright file in Debian's machine-readable form, its holders and its
# licence text taken from LICENSE: the text follows the "Copyright (c)" line,
# one space in on every line and a lone "." standing for an empty one.
set(license_file ${PROJECT_SOURCE_DIR}/LICENSE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${license_file})
file(READ ${license_file} license)
if(NOT license MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.*)$")
    message(FATAL_ERROR "${license_file} has no \"Copyright (c)\" line followed by the licence text")
endif()
set(license_copyright ${CMAKE_MATCH_1})
string(STRIP "${CMAKE_MATCH_2}" license_text)
string(REPLACE "\n" "\n " license_text " ${license_text}")
string(REPLACE "\n \n" "\n .\n" license_text "${license_text}")
configure_file(${packaging_source}/copyright.in ${packaging_binary}/copyright @ONLY)
install(FILES ${packaging_binary}/copyright DESTINATION ${doc_dir} COMPONENT Runtime)

# Bitmap icons for desktops that do not scale the SVG themselves, and for the
# windows' title bars, rendered by ImageMagick. The small sizes have sources of
# their own, drawn on their pixel grid (the large icon scaled down to them is a
# dark blob); the others are rendered from the large icon. Some machines have a
# `convert` that is not ImageMagick's, so the version banner decides.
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
        set(TALLYSCOPE_ICON_SIZES 16 24 32 48 64 128 256)
    else()
        message(WARNING "ImageMagick not found: only the SVG icon is installed, and the windows carry none")
    endif()
endif()

set(TALLYSCOPE_SMALL_ICON_SIZES 16 24 32)
set(icon_pngs "")
foreach(size ${TALLYSCOPE_ICON_SIZES})
    set(png ${packaging_binary}/icons/${size}x${size}/${TALLYSCOPE_APP_ID}.png)
    if(size IN_LIST TALLYSCOPE_SMALL_ICON_SIZES)
        # Its own source, whose edges all lie on the pixel grid: rendered at
        # sixteen times the size and sampled once in the middle of each pixel,
        # which gives its colours exactly (ImageMagick's renderer spills a
        # shape a device pixel past its edge, which the sample does not meet).
        set(source ${packaging_source}/${TALLYSCOPE_APP_ID}-${size}.svg)
        math(EXPR density "96 * 16")
        set(scaling -define sample:offset=50 -sample ${size}x${size})
    else()
        # Rendered at four times the size and scaled down, which smooths the
        # edges that ImageMagick's own SVG renderer leaves hard. 96 dpi is its
        # 1:1 density.
        set(source ${icon_svg})
        math(EXPR density "96 * 4 * ${size} / 128")
        set(scaling -resize ${size}x${size})
    endif()
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_binary}/icons/${size}x${size}
        COMMAND ${IMAGEMAGICK_CONVERT} -background none -density ${density} ${source}
                ${scaling} -strip PNG32:${png}
        DEPENDS ${source}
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
set(CPACK_PACKAGE_NAME ${TALLYSCOPE_PACKAGE})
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

# What the package holds, and nothing else, is built for it. cpack and the
# install target do not build everything first (the tests and the benchmarks
# take minutes): they take what the runtime target built, which the run
# script builds. The deb target builds that, then packs it.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
add_custom_target(runtime)
add_dependencies(runtime tallyscope tallyscope_docs)
if(TARGET tallyscope_icons)
    add_dependencies(runtime tallyscope_icons)
endif()
add_custom_target(deb
    COMMAND ${CMAKE_CPACK_COMMAND} --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    COMMENT "Packing the program, its icons and its documents into a Debian package"
    VERBATIM USES_TERMINAL)
add_dependencies(deb runtime)
