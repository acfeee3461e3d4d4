# Lays out a folder like the install tree around a test program: the daemon,
# the tools and the engines beside it, because the daemon starts only the
# programs of its own folder and the client finds them beside itself.
#
#   vpn_test_app_dir(<target> <folder>)
include(EngineLinks)
function(vpn_test_app_dir target dir)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${dir}")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:vpn-service> $<TARGET_FILE:dns>
                $<TARGET_FILE:killswitch> $<TARGET_FILE:netsetup> "${dir}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}/wireguard/bin"
        COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:wireguard-service>
                "${dir}/wireguard/bin/wireguard-service")
    add_dependencies(${target} vpn-service dns killswitch netsetup wireguard-service)
    vpn_engine_links("${dir}")
endfunction()

# An end-to-end test program run in such a folder inside the lab, with its own daemon.
#   vpn_add_lab_service_test(<name> <folder> SOURCES ... DEPS ... [TIMEOUT s] [LABELS e2e])
function(vpn_add_lab_service_test name dir)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt5::Test ${ARG_DEPS})
    target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests/lib")
    target_compile_definitions(${name} PRIVATE VPN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    vpn_apply_warnings(${name})
    vpn_test_app_dir(${name} "${dir}")
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    if(NOT ARG_LABELS)
        set(ARG_LABELS e2e)
    endif()
    add_test(NAME ${name} COMMAND bash "${CMAKE_SOURCE_DIR}/tests/lib/labservice.sh" "${CMAKE_SOURCE_DIR}" "${dir}"
        "${dir}/${name}")
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" RUN_SERIAL TRUE SKIP_RETURN_CODE 77
        TIMEOUT ${ARG_TIMEOUT})
endfunction()
