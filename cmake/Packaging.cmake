# The Debian package, made by CPack (scripts/package.sh):
# build/tonelift_VERSION_amd64.deb with everything `cmake --install` puts
# under /usr. Its dependencies are the shared libraries the programs link,
# as dpkg-shlibdeps finds them.

# What Debian wants in every package's documentation folder.
set(TONELIFT_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tonelift)
set(tonelift_changelog ${CMAKE_BINARY_DIR}/dist/changelog.gz)
add_custom_command(
  OUTPUT ${tonelift_changelog}
  COMMAND ${TONELIFT_GZIP} -9n -c ${CMAKE_SOURCE_DIR}/dist/debian/changelog > ${tonelift_changelog}
  DEPENDS ${CMAKE_SOURCE_DIR}/dist/debian/changelog
  COMMENT "Compressing the changelog")
add_custom_target(tonelift_changelog ALL DEPENDS ${tonelift_changelog})
install(FILES ${CMAKE_SOURCE_DIR}/dist/debian/copyright ${tonelift_changelog} DESTINATION ${TONELIFT_DOC_DIR})

# The global offset table read-only once the programs are loaded, as
# Debian builds its own packages.
foreach(program tonelift tonelift-cli tonelift-engine)
  if(TARGET ${program})
    target_link_options(${program} PRIVATE LINKER:-z,relro,-z,now)
  endif()
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tonelift)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tonelift developers")
set(CPACK_PACKAGE_CONTACT "The Tonelift developers <developers@tonelift.io>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "single-photo HDR enhancer")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tonelift opens one photo and gives it a high-dynamic-range look computed
from that photo alone: adaptive histogram equalisation of its lightness,
optional colour correction and a local-contrast enhancement. On top come
about twenty adjustments, per-colour hue, saturation and lightness, glow and
vignette, a brush that limits the effect to a painted region, and saving at
full size with the photo's metadata.

The package holds the desktop program, tonelift-cli, which renders photos
with a settings file from the command line, and tonelift-engine, the HDR
engine's two steps from file to file.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://tonelift.io)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its TIFF and WebP readers and writers as plugins, which
# dpkg-shlibdeps cannot see; everything else comes from the programs' links.
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-image-formats-plugins)
set(CPACK_TONELIFT_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageStrip.cmake)
# Folders as Debian has them, whatever the umask of the machine that packs.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
