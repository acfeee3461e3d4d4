# Generates one Qt resource file from everything under qml/ and resources/, so
# a new file needs no hand-edited .qrc. The icon sources are left out (the
# build renders them, cmake/Icons.cmake); the Qt Quick Controls configuration
# goes to the root, where Qt looks for it.
#   vpn_generate_qrc(<out-variable>)
function(vpn_generate_qrc out)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE "${CMAKE_SOURCE_DIR}"
        "${CMAKE_SOURCE_DIR}/qml/*"
        "${CMAKE_SOURCE_DIR}/resources/*")
    list(FILTER files EXCLUDE REGEX "(^|/)\\.|~$|^resources/icons/src/")
    list(SORT files)
    set(qrc "${CMAKE_BINARY_DIR}/vpnclient.qrc")
    set(text "<RCC>\n  <qresource prefix=\"/\">\n")
    foreach(f ${files})
        set(alias "${f}")
        if(f STREQUAL "resources/qtquickcontrols2.conf")
            set(alias "qtquickcontrols2.conf")
        endif()
        string(APPEND text "    <file alias=\"${alias}\">${CMAKE_SOURCE_DIR}/${f}</file>\n")
    endforeach()
    string(APPEND text "  </qresource>\n</RCC>\n")
    file(CONFIGURE OUTPUT "${qrc}" CONTENT "${text}")
    set(${out} "${qrc}" PARENT_SCOPE)
endfunction()

# Compiles every QML and JavaScript file of a resource file ahead of time
# (qmlcachegen) and gives the sources to build in its place: the compiled
# units, their loader and the same resources under another name (the loader
# initialises them under the original name). The QML sources stay in the
# resources: the engine takes a compiled unit where one matches the running
# Qt and compiles the source otherwise (another Qt version, or a directory
# import, which lists the files).
#   vpn_compile_qml(<out-variable> <qrc>)
function(vpn_compile_qml out qrc)
    get_target_property(qmake Qt5::qmake IMPORTED_LOCATION)
    get_filename_component(qt_bin "${qmake}" DIRECTORY)
    set(qmlcachegen "${qt_bin}/qmlcachegen")
    get_target_property(rcc ${Qt5Core_RCC_EXECUTABLE} IMPORTED_LOCATION)
    get_filename_component(base "${qrc}" NAME_WE)
    set(renamed "${CMAKE_CURRENT_BINARY_DIR}/${base}_sources.qrc")
    configure_file("${qrc}" "${renamed}" COPYONLY)
    execute_process(COMMAND "${rcc}" -list "${qrc}" OUTPUT_VARIABLE listed)
    string(REGEX REPLACE "[\r\n]+" ";" listed "${listed}")
    set(units)
    foreach(file ${listed})
        if(file MATCHES "\\.(qml|js|mjs)$")
            file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${file}")
            string(REGEX REPLACE "[/.]" "_" name "${relative}")
            set(unit "${CMAKE_CURRENT_BINARY_DIR}/qmlcache/${name}.cpp")
            add_custom_command(OUTPUT "${unit}"
                COMMAND "${qmlcachegen}" "--resource=${qrc}" "${file}" -o "${unit}"
                DEPENDS "${file}" "${qrc}" VERBATIM)
            list(APPEND units "${unit}")
        endif()
    endforeach()
    # qmlcachegen writes a loader when the output is named like this.
    set(loader "${CMAKE_CURRENT_BINARY_DIR}/qmlcache/qmlcache_loader.cpp")
    add_custom_command(OUTPUT "${loader}"
        COMMAND "${qmlcachegen}" "--resource-file-mapping=${qrc}=${renamed}" "${qrc}" -o "${loader}"
        DEPENDS "${qrc}" VERBATIM)
    set(${out} "${renamed}" ${units} "${loader}" PARENT_SCOPE)
endfunction()
