# Installation and the Debian package.
#
# The install tree is the build tree under the prefix (default
# /opt/<brand>): the client, the daemon, the tools and the engines in
# <prefix>/bin, the maintenance tool and its components.xml in <prefix>.
# The files the system looks for in its own places (the daemon's systemd
# unit, the desktop entry, the icons, the documentation) go there with
# absolute destinations; install with DESTDIR to keep them in a folder:
#
#   DESTDIR=/tmp/root cmake --install build
#   cpack --config build/CPackConfig.cmake -B build/package     (the .deb)
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
    set(CMAKE_INSTALL_PREFIX "/opt/${VPN_BRAND}" CACHE PATH "Install prefix" FORCE)
endif()
set(VPN_INSTALL_APP_DIR "${CMAKE_INSTALL_PREFIX}/bin")
set(VPN_DOC_DIR "/usr/share/doc/${VPN_BRAND}")

# The programs.
set(vpn_programs vpnclient vpn-service killswitch dns netsetup)
if(TARGET themeditor)
    list(APPEND vpn_programs themeditor)
endif()
install(TARGETS ${vpn_programs} RUNTIME DESTINATION bin)
install(TARGETS wireguard-service RUNTIME DESTINATION bin/wireguard/bin)
# The engines of the system, reached through links where the client looks.
install(CODE "
    foreach(link \"openvpn/bin/openvpn=/usr/sbin/openvpn\" \"stunnel/bin/stunnel=/usr/bin/stunnel4\")
        string(REPLACE \"=\" \";\" parts \"\${link}\")
        list(GET parts 0 relative)
        list(GET parts 1 target)
        set(path \"\$ENV{DESTDIR}${VPN_INSTALL_APP_DIR}/\${relative}\")
        get_filename_component(folder \"\${path}\" DIRECTORY)
        file(MAKE_DIRECTORY \"\${folder}\")
        message(STATUS \"Installing: \${path} -> \${target}\")
        file(CREATE_LINK \"\${target}\" \"\${path}\" SYMBOLIC)
    endforeach()")
if(TARGET maintenancetool)
    install(TARGETS maintenancetool RUNTIME DESTINATION .)
endif()
if(EXISTS "${CMAKE_BINARY_DIR}/components.xml")
    install(FILES "${CMAKE_BINARY_DIR}/components.xml" DESTINATION .)
endif()

# The daemon's unit, the desktop entry, the icons and the documents.
configure_file("${CMAKE_SOURCE_DIR}/packaging/vpn-service.service.in"
               "${CMAKE_BINARY_DIR}/packaging/vpn-service.service" @ONLY)
configure_file("${CMAKE_SOURCE_DIR}/packaging/vpnclient.desktop.in"
               "${CMAKE_BINARY_DIR}/packaging/${VPN_BRAND}.desktop" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/packaging/vpn-service.service" DESTINATION /lib/systemd/system)
install(FILES "${CMAKE_BINARY_DIR}/packaging/${VPN_BRAND}.desktop" DESTINATION /usr/share/applications)

set(vpn_icon_sizes 16 24 32 48 64 128 256)
set(vpn_icon_pngs "")
foreach(size ${vpn_icon_sizes})
    set(png "${CMAKE_BINARY_DIR}/packaging/icons/${size}/${VPN_BRAND}.png")
    add_custom_command(OUTPUT "${png}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/packaging/icons/${size}"
        COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
                $<TARGET_FILE:iconrender> "${CMAKE_SOURCE_DIR}/resources/icons/src/app.svg" "${png}" ${size} ${size}
        DEPENDS iconrender "${CMAKE_SOURCE_DIR}/resources/icons/src/app.svg"
        COMMENT "Rendering the ${size} px application icon"
        VERBATIM)
    list(APPEND vpn_icon_pngs "${png}")
    install(FILES "${png}" DESTINATION "/usr/share/icons/hicolor/${size}x${size}/apps")
endforeach()
add_custom_target(package_icons ALL DEPENDS ${vpn_icon_pngs})
install(FILES "${CMAKE_SOURCE_DIR}/resources/icons/src/app.svg" DESTINATION /usr/share/icons/hicolor/scalable/apps
        RENAME "${VPN_BRAND}.svg")

configure_file("${CMAKE_SOURCE_DIR}/packaging/copyright.in" "${CMAKE_BINARY_DIR}/packaging/copyright" @ONLY)
set(VPN_PACKAGE_RELEASE 1)
file(WRITE "${CMAKE_BINARY_DIR}/packaging/changelog"
     "${VPN_BRAND} (${VPN_VERSION}-${VPN_PACKAGE_RELEASE}) stable; urgency=medium\n\n  * Release ${VPN_VERSION}.\n\n"
     " -- ${VPN_TITLE} <packages@${VPN_BRAND}.invalid>  Sun, 13 Dec 2026 00:00:00 +0000\n")
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz"
    COMMAND gzip -n -9 -c "${CMAKE_BINARY_DIR}/packaging/changelog" > "${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz"
    DEPENDS "${CMAKE_BINARY_DIR}/packaging/changelog"
    VERBATIM)
add_custom_target(package_changelog ALL DEPENDS "${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz")
install(FILES "${CMAKE_BINARY_DIR}/packaging/copyright" "${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz"
        "${CMAKE_SOURCE_DIR}/README.md" DESTINATION "${VPN_DOC_DIR}")
install(FILES "${CMAKE_SOURCE_DIR}/packaging/lintian-overrides" DESTINATION /usr/share/lintian/overrides
        RENAME "${VPN_BRAND}")

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${VPN_BRAND}")
set(CPACK_PACKAGE_VERSION "${VPN_VERSION}")
set(CPACK_PACKAGE_VENDOR "${VPN_TITLE}")
set(CPACK_PACKAGE_CONTACT "${VPN_TITLE} <packages@${VPN_BRAND}.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${VPN_TITLE} desktop VPN client")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Desktop VPN client with one big button\n One button switches the VPN on and off: OpenVPN over UDP or TCP, Stealth\n (OpenVPN through a local TLS wrapper) or WireGuard, with a kill switch, the\n VPN's DNS, automatic reconnection and a tray icon. A privileged service runs\n the engines for the members of the ${VPN_BRAND} group.")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VPN_PACKAGE_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${VPN_BRAND}.invalid/")
# The shared libraries come from dpkg-shlibdeps; the QML modules, the engines
# and the tools the programs run are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml-module-qtquick2, qml-module-qtquick-window2, qml-module-qtquick-controls2, qml-module-qtquick-templates2, qml-module-qtquick-dialogs, qml-module-qtquick-layouts, qml-module-qtgraphicaleffects, qml-module-qtqml-models2, openvpn, stunnel4, wireguard-go, wireguard-tools, nftables, net-tools, iproute2, procps, adduser")
set(vpn_maintainer_scripts "")
foreach(script postinst prerm postrm)
    configure_file("${CMAKE_SOURCE_DIR}/packaging/debian/${script}.in" "${CMAKE_BINARY_DIR}/packaging/debian/${script}"
                   @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                   WORLD_READ WORLD_EXECUTE)
    list(APPEND vpn_maintainer_scripts "${CMAKE_BINARY_DIR}/packaging/debian/${script}")
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${vpn_maintainer_scripts}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)
include(CPack)
